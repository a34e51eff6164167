// What the room list and the navigation pane give the link decisions: the own user record, the
// lobby (saved page, game windows, entering a room), message boxes and the user's browser.
// Whatever opens a window (entering a room, a message box, a game window) is queued and run
// from a message posted to the pane, after the browser's callback has returned; a pane that goes
// first drops what is queued.
//
// Which thread calls: the UI thread.
#pragma once

#include "lobby/web_links.h"
#include "platform/ui/cwnd.h"

#include <deque>
#include <functional>
#include <string>

class CWndLobby;

// Posted by a pane to itself to run the queued actions.
constexpr UINT WM_LOBBY_RUN_PENDING = WM_USER + 0x0C51;

class CLobbyLinkHost : public ILobbyLinkHost {
public:
    explicit CLobbyLinkHost(CWnd* pane) : m_pane(pane) { }

    void SetLobby(CWndLobby* lobby) { m_lobby = lobby; }
    CWndLobby* Lobby() const { return m_lobby; }

    bool HasOwnUser() const override;
    int OwnNetworkLine() const override;
    int OwnUserId() const override;
    void SetHiddenEntry(bool hidden) override;
    void EnterRoom(int roomId, int ownerId, uint32_t address, int port, const std::u16string& password) override;
    void ShowMessage(const std::u16string& text) override;
    void OpenInBrowser(const std::u16string& url) override;
    bool HasLobby() const override;
    void SetGamePage(int number, int kind) override;
    void OpenFlashGame(const std::u16string& keyValueText) override;

    // Runs what was queued, in order (the pane's WM_LOBBY_RUN_PENDING).
    void RunPending();

private:
    void Queue(std::function<void()> action);

    CWnd* m_pane;
    CWndLobby* m_lobby = nullptr;
    std::deque<std::function<void()>> m_pending;
};
