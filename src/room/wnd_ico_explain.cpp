#include "room/wnd_ico_explain.h"

#include "app/config_values.h"

BEGIN_MESSAGE_MAP(CWndIcoExplain, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndIcoExplain::kCloseButton, OnCloseCommand)
ON_COMMAND(CWndIcoExplain::kCloseCross, OnCloseCommand)
END_MESSAGE_MAP()

int CWndIcoExplain::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // Without its browser the window has nothing to show: its creation fails.
    if (!m_browser.Create(this, kBrowserId)) return -1;
    m_browser.Navigate(g_clientSettings.iconExplanationPage);
    return 0;
}

void CWndIcoExplain::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    if (m_browser.GetSafeHwnd()) m_browser.MoveWindow(7, 30, 286, 258);
}

void CWndIcoExplain::OnCloseCommand()
{
    // EndDialog ends the modal run as well when there is one.
    EndDialog(0);
}

void CWndIcoExplain::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kDragBand) {
        SendMessage(WM_SYSCOMMAND, 0xF012, MAKELPARAM(point.x, point.y));
        return;
    }
    CSkinBaseWnd::OnLButtonDown(flags, point);
}
