// The room password prompt (skin window 1062): one box (1064) and three buttons. 1065 keeps
// the box's text as the entered password and ends the modal run with 1; 1063 and 1066 end it
// with 0. The caller compares the entered password with the room's after a result of 1.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>

class CWndRoomPasswd : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kPasswordBox = 1064;
    static constexpr UINT kOkButton = 1065;
    static constexpr UINT kCloseButton = 1063;
    static constexpr UINT kCancelButton = 1066;

    explicit CWndRoomPasswd(CWnd* parent = nullptr);
    ~CWndRoomPasswd() override;

    void SetSkinWindowID() override { m_skinWindowId = 1062; }

    // The text of the box at the last confirmation; kept between runs.
    const std::u16string& EnteredPassword() const { return m_password; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnOK();
    void CloseDialogWithZero();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::u16string m_password;
    CWnd* m_box = nullptr;
};
