// The user information window (skin window 1058): another member's page of the community's site
// in a browser pane (1107) at (7, 30), 286 x 258, addressed with the viewer's id and password
// digest and the id of the member to show. 1061 opens the viewer's second page of the site in
// the default browser; 1059 and 1060 end the run with 1; a press anywhere drags the window. The
// main frame holds one, stores the member to show and runs it when a user menu or a video window
// asks for a member's information. Without an own user record (not logged in) it is not created.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <cstdint>
#include <string>

class CWndUserInformation : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kBrowserId = 1107;
    static constexpr UINT kOkButton = 1059;
    static constexpr UINT kCloseCross = 1060;
    static constexpr UINT kOpenInBrowserButton = 1061;

    explicit CWndUserInformation(CWnd* parent = nullptr) : CSkinBaseWnd(parent) { }
    void SetSkinWindowID() override { m_skinWindowId = 1058; }

    // The member the next run shows; cleared when the window goes.
    void SetShowUserId(std::int32_t userId) { m_showUserId = userId; }
    std::int32_t ShowUserId() const { return m_showUserId; }

    CWndWebBrowser& Browser() { return m_browser; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnOpenInBrowser();
    void OnEnd();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
    std::int32_t m_showUserId = 0;
};
