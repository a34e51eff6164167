// The room wait popup.
#include "lobby/wnd_wait_join_room.h"

#include "platform/base/files.h"
#include "skinui/web/html_ctrl.h"
#include "skinui/web/html_ctrl_creator.h"

#include <string>

namespace {
constexpr UINT kPage = 1222;
constexpr UINT kCancelButton = 1223;
}  // namespace

BEGIN_MESSAGE_MAP(CWndWaitToJoinRoom, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kCancelButton, OnCancel)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndWaitToJoinRoom::CWndWaitToJoinRoom(CWnd* parent) : CSkinBaseWnd(parent)
{
    // Its page is a skin HTML control.
    SkinKit::InstallHtmlCtrlCreator();
}

CWndWaitToJoinRoom::~CWndWaitToJoinRoom() = default;

int CWndWaitToJoinRoom::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    CenterWindow();
    if (auto* page = dynamic_cast<SkinKit::CHtmlCtrl*>(GetDlgItem(kPage))) {
        const std::u16string path = plat::ModuleFolderW() + u"\\skins\\ui\\coming.htm";
        page->Navigate(path.c_str());
    }
    return 0;
}

// Without a modal run of its own the layer's EndDialog only hides the window.
void CWndWaitToJoinRoom::OnCancel() { EndDialog(0); }

void CWndWaitToJoinRoom::OnLButtonDown(UINT flags, CPoint point)
{
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}
