// The rights dialog (skin window 1092): the rights page of the community's site for the
// member's own level, in a browser pane (1107) at (7, 30), 286 x 258. Buttons 1063 and 1093
// close it; a press in its top 24 pixels drags it. The room window owns it and runs it modally
// from its button 1017.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"
#include "skinui/web/wnd_web_browser.h"

class CWndMyRight : public CRoomDialog {
public:
    static constexpr UINT kBrowserId = 1107;
    static constexpr UINT kCloseCross = 1093;
    static constexpr int kDragBand = 24;

    explicit CWndMyRight(CWnd* parent = nullptr);

    CWndWebBrowser& Browser() { return m_browser; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
};
