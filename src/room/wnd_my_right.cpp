// The rights dialog.
#include "room/wnd_my_right.h"

#include "app/config_values.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <algorithm>
#include <iterator>
#include <string>

BEGIN_MESSAGE_MAP(CWndMyRight, CRoomDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndMyRight::CWndMyRight(CWnd* parent) : CRoomDialog(parent, 1092, {kDialogCloseButton, kCloseCross}) { }

int CWndMyRight::OnCreate(CREATESTRUCTW* cs)
{
    // Returning -1 makes the creation of the window fail, here when the base refuses and below
    // when there is no own member or no browser pane.
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    CUserObject* own = SessionOwnUser();
    if (!own) return -1;
    // Without its browser the window has nothing to show: its creation fails.
    if (!m_browser.Create(this, kBrowserId)) return -1;
    const char16_t* page = g_clientSettings.rightsPage;
    // The page field is read up to its first null, or to its full size when it has none. The ids
    // are appended with "&", so the page itself must already hold the start of a query.
    const std::u16string address =
        std::u16string(page, std::find(page, page + std::size(g_clientSettings.rightsPage), u'\0')) + u"&userid=" +
        plat::Utf8ToUtf16(std::to_string(own->userid)) + u"&levelid=" + plat::Utf8ToUtf16(std::to_string(own->level));
    m_browser.Navigate(address.c_str());
    return 0;
}

void CWndMyRight::OnSize(UINT type, int cx, int cy)
{
    CRoomDialog::OnSize(type, cx, cy);
    // A size message can arrive before the pane exists, hence the handle test. The place is fixed
    // and does not follow cx and cy.
    if (m_browser.GetSafeHwnd()) m_browser.MoveWindow(7, 30, 286, 258);
}

void CWndMyRight::OnLButtonDown(UINT flags, CPoint point)
{
    // A press at y = 23 moves the window and stops here; one at y = 24 goes to the base.
    if (point.y < kDragBand) {
        SendMessage(WM_SYSCOMMAND, 0xF012, MAKELPARAM(point.x, point.y));
        return;
    }
    CRoomDialog::OnLButtonDown(flags, point);
}
