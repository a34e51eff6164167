// The lobby's navigation pane: a pane on the left of the lobby, white with a one-pixel border,
// holding one browser pane (child 10011) inset by a pixel. Its page links to room groups and
// games (opened in the room list), web games and outside pages (web_links.h decides every link).
//
// Which thread calls: the UI thread.
#pragma once

#include "lobby/lobby_link_host.h"
#include "skinui/skin_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <string>

class CWndNavigate : public CSkinWnd {
public:
    static constexpr UINT kBrowserId = 10011;
    static constexpr COLORREF kBorderColour = RGB(186, 42, 198);

    CWndNavigate();
    ~CWndNavigate() override;

    using CWnd::Create;
    void SetLobby(CWndLobby* lobby) { m_host.SetLobby(lobby); }

    // Stores `address` and, with the own user record, opens "<address>&time=<seconds>&nettype=
    // <line>"; without one only stores it.
    void SetPage(const std::u16string& address);
    const std::u16string& Page() const { return m_page; }
    CWndWebBrowser& Browser() { return m_browser; }

protected:
    void OnLayout() override;
    void OnDraw(CDC* dc, const CRect& clip) override;

    int OnCreate(CREATESTRUCTW* cs);
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunPending(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
    std::u16string m_page;
    CLobbyLinkHost m_host{this};
};
