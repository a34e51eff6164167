// The user information window.
#include "room/wnd_user_information.h"

#include "app/config_values.h"
#include "foundation/util/browser.h"
#include "foundation/util/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <algorithm>
#include <iterator>

namespace {

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// Copies up to the first NUL or, in a completely filled field, all N characters, so an
// unterminated field is not read past its end.
template <std::size_t N>
std::u16string PageAddress(const char16_t (&field)[N])
{
    return std::u16string(field, std::find(field, field + N, u'\0'));
}

// Seconds since 1970 by the process clock, as the site reads them: the low 32 bits, signed.
std::int32_t NowSeconds() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(plat_time(nullptr))); }

// The hexadecimal MD5 text of the own record's password, the form both page addresses below send.
std::u16string PasswordDigest(const CUserObject& own) { return plat::Utf8ToUtf16(Md5HexOfString(own.password)); }

}  // namespace

BEGIN_MESSAGE_MAP(CWndUserInformation, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_COMMAND(CWndUserInformation::kOpenInBrowserButton, OnOpenInBrowser)
ON_COMMAND(CWndUserInformation::kOkButton, OnEnd)
ON_COMMAND(CWndUserInformation::kCloseCross, OnEnd)
END_MESSAGE_MAP()

int CWndUserInformation::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // Without its browser the window has nothing to show: its creation fails.
    if (!m_browser.Create(this, kBrowserId)) return -1;
    CUserObject* own = SessionOwnUser();
    if (!own) return -1;
    // The parameters are appended with & from the first one on, so the configured page address has
    // to carry the start of its query already.
    const std::u16string address = PageAddress(g_clientSettings.userInfoPage) + u"&time=" + Decimal(NowSeconds()) +
                                   u"&userid=" + Decimal(own->userid) + u"&password=" + PasswordDigest(*own) +
                                   u"&showid=" + Decimal(m_showUserId);
    m_browser.Navigate(address.c_str());
    return 0;
}

void CWndUserInformation::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // WM_SIZE can arrive before OnCreate has made the browser, hence the handle test. The pane's
    // place is fixed and does not follow cx and cy.
    if (m_browser.GetSafeHwnd()) m_browser.MoveWindow(7, 30, 286, 258);
}

void CWndUserInformation::OnOpenInBrowser()
{
    CUserObject* own = SessionOwnUser();
    if (!own) return;
    // This page takes the same values under other parameter names, nuserid and cpassword, and gets
    // no id of a member to show.
    OpenUrlInBrowser(PageAddress(g_clientSettings.secondUserPage) + u"&time=" + Decimal(NowSeconds()) + u"&nuserid=" +
                     Decimal(own->userid) + u"&cpassword=" + PasswordDigest(*own));
}

void CWndUserInformation::OnEnd() { EndDialog(1); }

// The send runs the system's move loop and returns when the drag is over, so the base class sees
// the press only afterwards.
void CWndUserInformation::OnLButtonDown(UINT flags, CPoint point)
{
    // Any point of the window drags it.
    SendMessage(WM_SYSCOMMAND, 0xF012, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndUserInformation::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    // Since the id goes with the window, SetShowUserId has to be called before each run; OnCreate
    // would otherwise send showid=0.
    m_showUserId = 0;
}
