// The main frame's two hosts as a window test gives them to the window it makes, without a real
// frame: everything a window asks is written down, in order, and what the frame would do with its
// own window is left to the stand-in window the test names (the window's parent, the owner of its
// message boxes). As the real frame does, the member actions and the questions go to that window
// as the frame's numbered messages (the questions with their answer's address), so a test's
// window procedure sees what the frame's message map would.
#pragma once

#include "app/frame_host.h"
#include "app/room_host.h"
#include "platform/ui/winuser.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingHosts : public IFrameHost, public IRoomHost {
public:
    explicit RecordingHosts(HWND window = nullptr) : m_window(window) { }
    void SetWindow(HWND window) { m_window = window; }

    // ---- IFrameHost
    HWND FrameWindow() const override { return m_window; }
    void DragFrame(POINT point) override { drags.push_back(point); }
    void ToggleMaximize() override { ++maximizeToggles; }
    void MinimizeFrame() override { ++minimizes; }
    bool IsFrameMinimized() const override { return m_window && IsIconic(m_window); }
    void FlashFrame() override { ++flashes; }
    void ShowLobby() override { ++lobbyShows; }
    void LeaveRoomOrClose() override { ++leaves; }
    void EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password) override
    {
        entries.push_back(Entry{roomId, ownerId, address, port, password ? password : u""});
    }
    DWORD OpenRoomId() const override { return openRoomId; }

    // ---- IRoomHost
    void SetMicState(int kind) override { micKinds.push_back(kind); }
    HMENU NavigationMenu() override { return navigationMenu; }
    void NavigationCommand(UINT id) override { navigationCommands.push_back(id); }
    void BalanceChanged(int amount) override { balanceChanges.push_back(amount); }
    LRESULT UserCommand(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(Command{message, wParam, lParam});
        return m_window ? SendMessageW(m_window, message, wParam, lParam) : 0;
    }
    DWORD AskFrame(UINT question, LPARAM value) override
    {
        questions.emplace_back(question, value);
        DWORD answer = 0;
        if (m_window) SendMessageW(m_window, question, reinterpret_cast<WPARAM>(&answer), value);
        return answer;
    }
    void SendGift(int receiverId, int giftId, int count, int value, int kind) override
    {
        gifts.push_back(Gift{receiverId, giftId, count, value, kind});
    }
    CClientMediaManager* MediaManager() override { return mediaManager; }
    void RequestVideoCall(DWORD targetId, DWORD extra) override { calls.push_back(Call{targetId, extra, -1}); }
    void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode) override
    {
        calls.push_back(Call{targetId, extra, actionCode});
    }

    struct Entry {
        DWORD roomId, ownerId, address;
        WORD port;
        std::u16string password;
    };
    struct Command {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // A video call asked (code -1) or a signal sent (its action code).
    struct Call {
        DWORD targetId, extra;
        int code;
    };
    struct Gift {
        int receiverId, giftId, count, value, kind;
    };

    // What the windows asked, in order.
    std::vector<POINT> drags;
    std::vector<Gift> gifts;
    int maximizeToggles = 0;
    int minimizes = 0;
    int flashes = 0;
    int lobbyShows = 0;
    int leaves = 0;
    std::vector<Entry> entries;
    std::vector<int> micKinds;
    std::vector<int> balanceChanges;
    std::vector<Command> commands;
    std::vector<std::pair<UINT, LPARAM>> questions;
    std::vector<Call> calls;

    // What the stand-in frame answers with.
    DWORD openRoomId = 0;
    HMENU navigationMenu = nullptr;
    std::vector<UINT> navigationCommands;  // the navigation menu's commands handed on
    CClientMediaManager* mediaManager = nullptr;

private:
    HWND m_window;
};

}  // namespace testsupport
