// The lobby's room list: a pane on the right of the lobby holding one browser pane (child 10012)
// that fills it. Its page is the community's room list; a room link in it enters the room, a
// group or game page of the navigation pane reopens it (web_links.h decides every link).
//
// Which thread calls: the UI thread.
#pragma once

#include "lobby/lobby_link_host.h"
#include "skinui/skin_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <string>

class CWndRoomList : public CSkinWnd {
public:
    static constexpr UINT kBrowserId = 10012;

    CWndRoomList();
    ~CWndRoomList() override;

    using CWnd::Create;
    // The lobby that holds the pane (its saved page, its game windows, entering a room).
    void SetLobby(CWndLobby* lobby) { m_host.SetLobby(lobby); }

    // Stores `address` and opens "<address>&time=<seconds>" in the browser.
    void SetPage(const std::u16string& address);
    // With the own user record: the game page (kind non-zero) or group page (kind 0) of `number`
    // with the open room's id (0 without a room window), the user id and the password digest.
    void OpenGamePage(int number, int kind);
    // The stored address.
    const std::u16string& Page() const { return m_page; }
    CWndWebBrowser& Browser() { return m_browser; }

protected:
    void OnLayout() override;
    void OnDraw(CDC* dc, const CRect& clip) override;

    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunPending(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
    std::u16string m_page;
    CLobbyLinkHost m_host{this};
};
