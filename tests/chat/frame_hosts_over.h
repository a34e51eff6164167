// The main frame's two hosts as the chat's tests give them to the chat windows: over a stand-in
// window, to which what the windows ask goes as the frame's numbered messages (the member
// actions, the questions with their answer's address), as the real frame sends them to itself.
// The rest of the frame does nothing here; flashes are counted.
#pragma once

#include "app/frame_host.h"
#include "app/room_host.h"
#include "platform/ui/winuser.h"

class FrameHostsOver : public IFrameHost, public IRoomHost {
public:
    explicit FrameHostsOver(HWND window = nullptr) : m_window(window) { }
    void SetWindow(HWND window) { m_window = window; }

    HWND FrameWindow() const override { return m_window; }
    void DragFrame(POINT) override { }
    void ToggleMaximize() override { }
    void MinimizeFrame() override { }
    bool IsFrameMinimized() const override { return false; }
    void FlashFrame() override { ++flashes; }
    void ShowLobby() override { }
    void LeaveRoomOrClose() override { }
    void EnterRoom(DWORD, DWORD, DWORD, WORD, const char16_t*) override { }
    DWORD OpenRoomId() const override { return 0; }

    void SetMicState(int) override { }
    HMENU NavigationMenu() override { return nullptr; }
    bool NavigationLink(int, int, std::u16string&) const override { return false; }
    void BalanceChanged(int) override { }
    LRESULT UserCommand(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_window ? SendMessageW(m_window, message, wParam, lParam) : 0;
    }
    DWORD AskFrame(UINT question, LPARAM value) override
    {
        DWORD answer = 0;
        if (m_window) SendMessageW(m_window, question, reinterpret_cast<WPARAM>(&answer), value);
        return answer;
    }

    int flashes = 0;

private:
    HWND m_window;
};
