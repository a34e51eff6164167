// The registration window and its "tolsoft" link.
#include "lobby/wnd_reg.h"

#include "foundation/crypt/base64.h"
#include "foundation/util/text_utils.h"
#include "lobby/login_side.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/ui/web/variant.h"
#include "skinui/web/wnd_web_browser.h"

#include <string>

namespace {

constexpr UINT kCloseButton = 1205;
constexpr char kLinkKey[] = "pulsekit739%";
constexpr std::size_t kMaxPasswordBytes = 511;
constexpr std::size_t kMaxPathLength = 260;

// The longest prefix of UTF-8 bytes within `limit` that does not cut a character.
std::string CutUtf8(std::string bytes, std::size_t limit)
{
    if (bytes.size() <= limit) return bytes;
    // bytes[end] is the first byte to be dropped; while it is a continuation byte the cut moves
    // back to the character's lead byte. With limit 4, "abc" plus the two bytes C3 A9 steps from 4
    // to 3 and keeps "abc". The index is valid because the size exceeds the limit here.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.resize(end);
    return bytes;
}

std::u16string DecodeLinkParameter(const std::u16string& encoded)
{
    std::string bytes = Base64DecodeString(plat::Utf16ToUtf8(encoded));
    if (bytes.empty()) return {};
    // The routine works on a zero-terminated text and stops at the first zero.
    bytes.push_back('\0');
    SubtractRepeatingKey(bytes.data(), kLinkKey);
    // Drops the added terminator, and whatever follows an earlier zero if the subtraction produced
    // one.
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return plat::Utf8ToUtf16(CutUtf8(std::move(bytes), kMaxPasswordBytes));
}

}  // namespace

RegisteredAccount ParseRegistrationLink(const std::u16string& url)
{
    RegisteredAccount out;
    const std::size_t user = url.find(u"nuserid");
    const std::size_t pass = url.find(u"cpaswd");
    if (url.find(u"tolsoft") == std::u16string::npos || user == std::u16string::npos || pass == std::u16string::npos)
        return out;
    // 8 is the seven letters of "nuserid" plus one separator. In
    // "tolsoft?nuserid=123&cpaswd=QUJD##" the name is found at 8, the text from 16 is
    // "123&cpaswd=QUJD##", and the cut leaves "123". The test keeps substr from throwing when the
    // link ends right after the name.
    if (user + 8 <= url.size()) {
        std::u16string account = url.substr(user + 8);
        const std::size_t end = account.find(u"&cpaswd");
        if (end != std::u16string::npos) account.resize(end);
        out.account = account;
    }
    // Likewise six letters plus a separator, so the same link yields "QUJD" for decoding. Without
    // "##" the value runs to the end of the link.
    if (pass + 7 <= url.size()) {
        std::u16string encoded = url.substr(pass + 7);
        const std::size_t end = encoded.find(u"##");
        if (end != std::u16string::npos) encoded.resize(end);
        if (!encoded.empty()) out.password = DecodeLinkParameter(encoded);
    }
    return out;
}

BEGIN_MESSAGE_MAP(CWndReg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(kCloseButton, OnCloseButton)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
END_MESSAGE_MAP()

CWndReg::CWndReg(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndReg::~CWndReg() = default;

int CWndReg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    RECT place{client.left + 5, client.top + 30, client.right - 5, client.bottom - 5};
    // The margins take 10 pixels across and 35 down, so a client 35 pixels high or less gives an
    // empty rectangle.
    if (place.right - place.left < 1 || place.bottom - place.top < 1) place = RECT{0, 0, 0, 0};
    m_browser = CreateWebBrowserPane(this, place, kBrowserId);
    // Without its page the window has nothing to show: creation fails.
    if (!m_browser) return -1;
    m_created = 1;
    m_browser->Navigate(m_pageUrl.c_str());
    return 0;
}

void CWndReg::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    m_created = 0;
    // Ends the modal run with the close button's result when the window is destroyed without
    // EndDialog.
    if (IsModal()) EndDialog(0);
}

void CWndReg::OnCloseButton() { EndDialog(0); }

void CWndReg::OnLButtonDown(UINT flags, CPoint point)
{
    DragThroughMainWindow(this, point);
    (void)flags;
}

LRESULT CWndReg::OnWebNavigate(WPARAM wParam, LPARAM lParam)
{
    const std::u16string url = VariantText(reinterpret_cast<const VARIANT*>(lParam));
    if (url.find(u"tolsoft") == std::u16string::npos) return 0;
    // The link is ours, never a page to open.
    if (BOOL* cancel = reinterpret_cast<BOOL*>(wParam)) *cancel = TRUE;
    RegisteredAccount found = ParseRegistrationLink(url);
    // An incomplete link is still cancelled above, but it records nothing and the login window
    // hears nothing.
    if (found.account.empty() || found.password.empty()) return 0;
    // Comes before the login window test, so the registration is recorded even when there is no
    // window to tell.
    WriteRegisteredFlag();
    if (m_loginWindow && m_loginWindow->GetSafeHwnd()) {
        // The message is handled after this method returns, when `found` is gone, so it carries
        // heap copies. The two deleters let the layer free them if it cannot be delivered.
        plat::PostMessageWithDeleters(
            m_loginWindow->GetSafeHwnd(), WM_REG_DONE, reinterpret_cast<WPARAM>(new std::u16string(found.account)),
            reinterpret_cast<LPARAM>(new std::u16string(found.password)),
            [](WPARAM p) { delete reinterpret_cast<std::u16string*>(p); },
            [](LPARAM p) { delete reinterpret_cast<std::u16string*>(p); });
    }
    return 0;
}

void CWndReg::WriteRegisteredFlag()
{
    const std::u16string path = plat::ModuleFolderW() + u"\\usersetting.ini";
    if (path.size() > kMaxPathLength) return;
    WritePrivateProfileStringW(u"ROOMFONT", u"RSS", u"1", path.c_str());
}
