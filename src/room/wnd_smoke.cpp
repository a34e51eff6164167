// The fireworks dialog.
#include "room/wnd_smoke.h"

#include "app/config_values.h"
#include "foundation/util/browser.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstdio>

namespace {

constexpr char16_t kChooseKind[] = u"请选择您要使用的烟花！";
constexpr char16_t kNoSiteWide[] = u"您的全站烟花数量不够!";
constexpr char16_t kNoRoom[] = u"您的房间烟花数量不够!";
constexpr char16_t kBuyLink[] = u"点此处购买";

// The member's fireworks stock by item: site-wide and room shows.
constexpr std::int32_t kSiteWideItem = 1;
constexpr std::int32_t kRoomItem = 2;

// Height in client pixels of the strip at the top that OnLButtonDown treats as a title bar for
// dragging.
constexpr int kCaptionHeight = 24;

// The digits are plain ASCII, so the UTF-8 conversion merely widens them.
std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// A control the skin lacks gives a null pointer and counts as not ticked, so callers can pass
// GetDlgItem results straight in.
bool Ticked(CWnd* button) { return button && button->SendMessage(BM_GETCHECK) == BST_CHECKED; }

// The first `count` characters of `text`, never half of a surrogate pair.
std::u16string FirstCharacters(const std::u16string& text, std::size_t count)
{
    // `end` counts UTF-16 units while `n` counts characters. With count 2 and a text of "a", one
    // surrogate pair and "b", `end` goes 0, 1, 3 and the result has three units.
    std::size_t end = 0;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
        // A high surrogate with no low one behind it counts as one character; the test of end + 1
        // comes first so the look ahead stays inside the text.
        const bool pair = text[end] >= 0xD800 && text[end] <= 0xDBFF && end + 1 < text.size() &&
                          text[end + 1] >= 0xDC00 && text[end + 1] <= 0xDFFF;
        end += pair ? 2 : 1;
    }
    return text.substr(0, end);
}

}  // namespace

// OnBlessingFocus and OnFire recognise the hint by comparing the edit's text with this string, so
// OnCreate must show exactly this text.
const char16_t CWndSmoke::kHint[] = u"请输入祝福语，限19个字，也可以不写。";

BEGIN_MESSAGE_MAP(CWndSmoke, CRoomDialog)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndSmoke::kFireButton, OnFire)
ON_COMMAND(CWndSmoke::kBuyButton, OnBuy)
ON_CONTROL(EN_SETFOCUS, CWndSmoke::kBlessingEdit, OnBlessingFocus)
END_MESSAGE_MAP()

CWndSmoke::CWndSmoke(CWndMainRoom* room) : CRoomDialog(room, 1113, {kDialogCloseButton}), m_room(room) { }

int CWndSmoke::OnCreate(CREATESTRUCTW* cs)
{
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    m_blessing = GetDlgItem(kBlessingEdit);
    m_countText = GetDlgItem(kCountText);
    m_siteWide = GetDlgItem(kSiteWideCheck);
    m_firstKind = GetDlgItem(kFirstKind);
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    // Without a room or the own member there are no counts to show, and -1 makes the window
    // creation fail.
    if (!own) return -1;
    m_siteWideCount = own->GetProtechnyCount(kSiteWideItem);
    m_roomCount = own->GetProtechnyCount(kRoomItem);
    ShowCounts();
    for (UINT id = kFirstKind; id <= kLastKind; ++id) {
        // BM_SETCHECK does not untick the other radio buttons of a group, so each kind is set by
        // hand and the first alone starts ticked.
        if (CWnd* kind = GetDlgItem(id)) kind->SendMessage(BM_SETCHECK, id == kFirstKind ? BST_CHECKED : BST_UNCHECKED);
    }
    // With no room fireworks left the dialog starts on the site-wide stock, even if that is empty
    // too; OnFire checks the count again.
    if (m_roomCount == 0 && m_siteWide) m_siteWide->SendMessage(BM_SETCHECK, BST_CHECKED);
    if (m_blessing) m_blessing->SetWindowText(kHint);
    return 0;
}

void CWndSmoke::ShowCounts()
{
    if (!m_countText) return;
    const std::u16string text =
        u"您有" + Decimal(m_siteWideCount) + u"个全站烟花，" + Decimal(m_roomCount) + u"个房间烟花。";
    m_countText->SetWindowText(text.c_str());
}

void CWndSmoke::OnBlessingFocus()
{
    if (!m_blessing) return;
    // The hint goes at the first click; one shown again at a later opening goes as well.
    if (m_hint || m_blessing->GetWindowText() == kHint) {
        m_blessing->SetWindowText(u"");
        // From here on the focus clears the edit only if its text equals the hint, so a blessing
        // already typed survives leaving and coming back.
        m_hint = 0;
    }
}

std::u16string CWndSmoke::ShopLink() const
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    // The empty string means no link; OnBuy then opens no browser.
    if (!own) return {};
    return std::u16string(g_clientSettings.shopPage) + u"&nuserid=" + Decimal(own->userid) + u"&cpassword=" +
           plat::Utf8ToUtf16(Md5HexOfString(own->password));
}

void CWndSmoke::OnFire()
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    CClientRoomObject* room = m_room ? m_room->RoomObject() : nullptr;
    if (!own || !room) return;
    // Reset first, so a kind found by an earlier press that ended in a message is not taken over.
    m_kindIndex = -1;
    for (UINT id = kFirstKind; id <= kLastKind; ++id) {
        if (Ticked(GetDlgItem(id))) {
            m_kindIndex = static_cast<int>(id - kFirstKind);
            break;
        }
    }
    if (m_kindIndex < 0) {
        MessageBoxW(nullptr, kChooseKind, g_szAppName, MB_OK);
        return;
    }
    const bool siteWide = Ticked(m_siteWide);
    // Only the stock chosen by the box counts: with 0 site-wide and 5 room fireworks a ticked box
    // is refused. The dialog stays open after the message, so the member can change the choice.
    if ((siteWide && m_siteWideCount < 1) || (!siteWide && m_roomCount < 1)) {
        CWndMessageBox box(this);
        box.SetTexts(siteWide ? kNoSiteWide : kNoRoom, kBuyLink, ShopLink());
        box.DoModal();
        return;
    }
    std::u16string blessing = m_blessing ? m_blessing->GetWindowText() : std::u16string();
    // An untouched hint must not go out as a blessing.
    if (blessing == kHint) blessing.clear();
    blessing = FirstCharacters(blessing, kMaxBlessing);

    RoomEffectFields fields;
    fields.roomId = m_room->RoomId();
    fields.ownId = static_cast<std::uint32_t>(own->userid);
    fields.ownNickname = own->nickname;
    fields.targetId = 0;
    fields.count = 1;
    // The request numbers kinds from 1: button 1119 gives index 2 and is sent as 3.
    fields.kind = static_cast<std::uint32_t>(m_kindIndex + 1);
    fields.siteWide = siteWide ? 1 : 0;
    fields.blessing = blessing;
    CClientInputMsg* requests = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    if (requests) requests->SendEffect(BuildRoomEffect(fields));
    EndDialog(1);
}

void CWndSmoke::OnBuy()
{
    const std::u16string link = ShopLink();
    if (!link.empty()) OpenUrlInBrowser(link);
}

void CWndSmoke::OnLButtonDown(UINT flags, CPoint point)
{
    // SC_MOVE with HTCAPTION starts the system's move loop as if a real caption had been gripped.
    // The call returns when the drag is over, and only then does the base class see the click.
    if (point.y < kCaptionHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CRoomDialog::OnLButtonDown(flags, point);
}
