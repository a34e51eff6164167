// The popup shown by the main frame while a room is being entered (skin window 1221): a local
// page in its HTML control. The frame creates, shows, hides and destroys it.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndWaitToJoinRoom : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndWaitToJoinRoom(CWnd* parent = nullptr);
    ~CWndWaitToJoinRoom() override;

    void SetSkinWindowID() override { m_skinWindowId = 1221; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnCancel();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
