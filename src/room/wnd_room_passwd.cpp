// The room password prompt.
#include "room/wnd_room_passwd.h"

BEGIN_MESSAGE_MAP(CWndRoomPasswd, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(CWndRoomPasswd::kOkButton, OnOK)
ON_COMMAND(CWndRoomPasswd::kCloseButton, CloseDialogWithZero)
ON_COMMAND(CWndRoomPasswd::kCancelButton, CloseDialogWithZero)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndRoomPasswd::CWndRoomPasswd(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndRoomPasswd::~CWndRoomPasswd() = default;

int CWndRoomPasswd::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_box = GetDlgItem(kPasswordBox);
    return 0;
}

void CWndRoomPasswd::OnOK()
{
    // Without the box nothing is stored and the prompt stays open.
    CWnd* box = GetDlgItem(kPasswordBox);
    if (!box) return;
    // The text is copied before the run ends, so the caller can read it after DoModal has
    // returned.
    m_password = box->GetWindowText();
    EndDialog(1);
}

// The stored password stays as the last confirmation left it, so callers must go by the result of
// 0, not by an empty text.
void CWndRoomPasswd::CloseDialogWithZero() { EndDialog(0); }

void CWndRoomPasswd::OnLButtonDown(UINT flags, CPoint point)
{
    // A press anywhere moves the window.
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}
