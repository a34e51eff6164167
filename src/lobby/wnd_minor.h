// The age notice (skin window 1178), run modally at start-up until the member switches it off.
// Its box 1182 ("do not remind me") starts checked, and the switch is written to
// "usersetting.ini" (section "ROOMFONT", key "NoRemind") at creation and on every toggle, so the
// notice shows once unless the member unchecks the box. 1181 confirms (result 1); 1179, 1180 and
// the system Close refuse (result 0).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndMinor : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndMinor(CWnd* parent = nullptr);
    ~CWndMinor() override;

    void SetSkinWindowID() override { m_skinWindowId = 1178; }

    BOOL RemindState() const { return m_remindState; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnToggleNoRemind();
    void OnConfirm();
    void OnRefuse();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // "NoRemind" := the flag, in "usersetting.ini" beside the executable.
    void WriteNoRemind();

    CWnd* m_checkBox = nullptr;
    BOOL m_remindState = 1;
};
