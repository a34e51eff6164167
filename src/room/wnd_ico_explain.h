// The icon explanation window (skin window 1111): a small skinned window with a browser pane
// (1107) on the page that explains the icons of the room's user list, the page of the settings
// block. Buttons 1112 and 1093 close it; a press in its top 24 pixels drags it. The room control
// bar owns one and runs it.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

class CWndIcoExplain : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kBrowserId = 1107;
    static constexpr UINT kCloseButton = 1112;
    static constexpr UINT kCloseCross = 1093;
    static constexpr int kDragBand = 24;

    explicit CWndIcoExplain(CWnd* parent = nullptr) : CSkinBaseWnd(parent) { }
    void SetSkinWindowID() override { m_skinWindowId = 1111; }

    CWndWebBrowser& Browser() { return m_browser; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnCloseCommand();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
};
