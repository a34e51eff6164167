// The room management dialog's property page.
#include "room/wnd_tab_property_mrg.h"

#include "app/config_values.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/msgbox.h"
#include "room/room_properties.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <cstdio>
#include <iterator>

namespace {

// Fills the room's name, password, owner, number and option boxes from the properties record, and
// saves edits back through it. LoadFields and FlagsFromBoxes translate the option bits in opposite
// directions, so both must follow the same bit table. SaveFields checks the input step by step,
// updates the record and hands it to SendStoredProperties; ConfirmSave puts a question in front of
// that. A web pane sits on the page at a fixed place, and creating the page needs a signed-in
// user.
constexpr char16_t kNameTooLong[] = u"您的房间名称太长啦,15字符就够了!";
constexpr char16_t kPasswordsDiffer[] = u"两次密码不一致,请重新输入!";
constexpr char16_t kPasswordTooLong[] = u"您的房间密码太长啦,15个字节就够了!";
constexpr char16_t kSaveQuestion[] = u"您当前页面的设置已经更改,是否保存设置?";

// HasAllControls requires these boxes to exist before a save.
constexpr UINT kTextBoxes[] = {CWndTabPropertyMrg::kNameBox, CWndTabPropertyMrg::kPasswordBox,
                               CWndTabPropertyMrg::kPasswordAgainBox, CWndTabPropertyMrg::kOwnerBox,
                               CWndTabPropertyMrg::kValue1Box};

// The check boxes and their bits, 1154 apart (checked when its bit is clear).
struct OptionBox {
    UINT id;
    std::uint32_t bit;
};
// The free microphone box is left out because its meaning is inverted; code that walks this table
// has to treat it separately.
constexpr OptionBox kSetWhenChecked[] = {{CWndTabPropertyMrg::kNoPrivateChat, CWndTabPropertyMrg::kNoPrivateChatBit},
                                         {CWndTabPropertyMrg::kNoPublicChat, CWndTabPropertyMrg::kNoPublicChatBit},
                                         {CWndTabPropertyMrg::kNoGuestChat, CWndTabPropertyMrg::kNoGuestChatBit},
                                         {CWndTabPropertyMrg::kNoBroadcast, CWndTabPropertyMrg::kNoBroadcastBit}};

std::u16string Decimal(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::u16string FieldText(const char16_t* field, std::size_t capacity)
{
    // Stops at the capacity as well as at a zero, so a field filled to its last character is read
    // without running past it.
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndTabPropertyMrg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWndTabPropertyMrg::CWndTabPropertyMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabPropertyMrg::~CWndTabPropertyMrg()
{
    if (GetSafeHwnd()) DestroyWindow();
}

int CWndTabPropertyMrg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (!m_webPane.Create(this, kWebPaneId)) return -1;
    m_webPane.MoveWindow(30, 204, 280, 45, TRUE);
    const CUserObject* own = SessionOwnUser();
    // Answering -1 to the create message makes the window's creation fail, so the page does not
    // exist without a user.
    if (!own) return -1;
    // The longest result fits: 26 characters of fixed text, two numbers of up to 11 and a 32-digit
    // digest make 80, plus the terminator.
    char query[160];
    std::snprintf(query, sizeof query, "&userid=%d&password=%s&roomid=%d", own->userid,
                  Md5HexOfString(own->password).c_str(), m_room ? static_cast<int>(m_room->RoomId()) : 0);
    const std::u16string page =
        FieldText(g_clientSettings.roomPropertyPage, std::size(g_clientSettings.roomPropertyPage)) +
        plat::Utf8ToUtf16(query);
    m_webPane.Navigate(page.c_str());

    // This default lasts only when there is no record; otherwise LoadFields below sets the box
    // from its bit.
    SetChecked(kNoBroadcast, true);
    if (CWnd* owner = GetDlgItem(kOwnerBox)) owner->SendMessage(EM_SETREADONLY, 1);
    // The request's password field: at most 15 characters typed (and 15 bytes saved, see
    // SaveFields).
    for (UINT id : {kPasswordBox, kPasswordAgainBox})
        if (CWnd* box = GetDlgItem(id)) box->SendMessage(EM_LIMITTEXT, kPasswordMostBytes);
    LoadFields();
    return 0;
}

void CWndTabPropertyMrg::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // The pane keeps its rectangle whatever the new size. The handle is tested because a size
    // message can arrive before the pane has been created.
    if (m_webPane.GetSafeHwnd()) m_webPane.MoveWindow(30, 204, 280, 45, TRUE);
}

void CWndTabPropertyMrg::OnDestroy()
{
    if (m_webPane.GetSafeHwnd()) m_webPane.DestroyWindow();
    CSkinBaseWnd::OnDestroy();
}

RoomPropertiesRecord* CWndTabPropertyMrg::Record() const
{
    return m_room ? &m_room->RoomControl().EditedProperties() : nullptr;
}

std::u16string CWndTabPropertyMrg::Text(UINT id) const
{
    // A missing page or box reads as empty text, which looks the same as a box the member cleared;
    // HasAllControls tells the two apart.
    const CWnd* box = GetSafeHwnd() ? GetDlgItem(id) : nullptr;
    return box ? box->GetWindowText() : std::u16string();
}

bool CWndTabPropertyMrg::Checked(UINT id) const
{
    const CWnd* box = GetSafeHwnd() ? GetDlgItem(id) : nullptr;
    // Any non-zero state counts as checked, and a missing box counts as unchecked.
    return box && box->SendMessage(BM_GETCHECK) != 0;
}

void CWndTabPropertyMrg::SetChecked(UINT id, bool checked)
{
    if (CWnd* box = GetSafeHwnd() ? GetDlgItem(id) : nullptr)
        box->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CWndTabPropertyMrg::HasAllControls() const
{
    // Without this test a save would take missing boxes for empty texts and cleared options, and
    // write those into the record.
    if (!GetSafeHwnd()) return false;
    for (UINT id : kTextBoxes)
        if (!GetDlgItem(id)) return false;
    for (const OptionBox& box : kSetWhenChecked)
        if (!GetDlgItem(box.id)) return false;
    return GetDlgItem(kNoFreeMic) != nullptr;
}

std::uint32_t CWndTabPropertyMrg::FlagsFromBoxes(std::uint32_t flags) const
{
    // With 0x2001 coming in and just 1151 and 1154 checked, the loop sets 0x4000 and gives 0x6001.
    // The return then clears 0x2000, leaving 0x4001 with the unrelated low bit intact.
    for (const OptionBox& box : kSetWhenChecked) flags = Checked(box.id) ? (flags | box.bit) : (flags & ~box.bit);
    return Checked(kNoFreeMic) ? (flags & ~kFreeMicBit) : (flags | kFreeMicBit);
}

void CWndTabPropertyMrg::LoadFields()
{
    const RoomPropertiesRecord* record = Record();
    if (!record || !GetSafeHwnd()) return;
    // Numbers are shown as signed, so a stored 0xFFFFFFFF appears as -1 and _wtoi reads it back to
    // the same bits.
    const auto set = [this](UINT id, const std::u16string& text) {
        if (CWnd* box = GetDlgItem(id)) box->SetWindowText(text.c_str());
    };
    set(kNameBox, record->roomName);
    set(kPasswordBox, record->password);
    set(kPasswordAgainBox, record->password);
    set(kOwnerBox, Decimal(static_cast<std::int32_t>(record->extra[3])));
    set(kValue1Box, Decimal(static_cast<std::int32_t>(record->value1)));
    const std::uint32_t flags = record->extra[4];
    for (const OptionBox& box : kSetWhenChecked) SetChecked(box.id, (flags & box.bit) != 0);
    SetChecked(kNoFreeMic, (flags & kFreeMicBit) == 0);
}

bool CWndTabPropertyMrg::IsChanged() const
{
    const RoomPropertiesRecord* record = Record();
    if (!record || !GetSafeHwnd()) return false;
    if (Text(kNameBox) != record->roomName) return true;
    // Either password box is enough to count as a change, so a half-finished repeat reaches the
    // mismatch check in SaveFields instead of being passed over.
    if (Text(kPasswordBox) != record->password || Text(kPasswordAgainBox) != record->password) return true;
    if (_wtoi(Text(kOwnerBox).c_str()) != static_cast<int>(record->extra[3])) return true;
    // Bits without a check box come through unchanged on both sides, so they can't make the page
    // look edited.
    return FlagsFromBoxes(record->extra[4]) != record->extra[4];
}

void CWndTabPropertyMrg::Tell(const char16_t* text) { MessageBoxW(GetSafeHwnd(), text, g_szAppName, MB_OK); }

void CWndTabPropertyMrg::SelectAll(UINT id, bool scroll)
{
    CWnd* box = GetDlgItem(id);
    if (!box) return;
    box->SetFocus();
    box->SendMessage(EM_SETSEL, 0, -1);
    if (scroll) box->SendMessage(EM_SCROLLCARET);
}

int CWndTabPropertyMrg::SaveFields(bool tell)
{
    RoomPropertiesRecord* record = Record();
    if (!record || !IsChanged()) return 1;
    if (!HasAllControls()) return 0;

    const std::u16string name = Text(kNameBox);
    // The size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two of the 15.
    if (name.size() > kNameMost) {
        Tell(kNameTooLong);
        SelectAll(kNameBox, true);
        return 0;
    }
    record->roomName = name;

    // The repeat is compared before the length is measured. The length counts UTF-8 bytes: five
    // Chinese characters of three bytes make 15 and pass, six make 18 and are refused although the
    // box accepts them.
    const std::u16string password = Text(kPasswordBox);
    if (password != Text(kPasswordAgainBox)) {
        Tell(kPasswordsDiffer);
        return 0;
    }
    // The request holds 15 bytes of password: a longer one is refused rather than cut.
    if (plat::Utf16ToUtf8(password).size() > kPasswordMostBytes) {
        Tell(kPasswordTooLong);
        SelectAll(kPasswordBox, false);
        return 0;
    }
    record->password = password;
    record->extra[3] = static_cast<std::uint32_t>(_wtoi(Text(kOwnerBox).c_str()));
    // Starts from the stored flags so that bits this page doesn't show survive the save.
    record->extra[4] = FlagsFromBoxes(record->extra[4]);

    if (SendStoredProperties(*record)) return 1;
    if (tell && record->unsent != RoomPropertiesText::None)
        ShowSkinnedMessage(this, TextTooLongMessage(record->unsent));
    return 0;
}

int CWndTabPropertyMrg::ConfirmSave()
{
    if (!IsChanged()) return 1;
    if (MessageBoxW(GetSafeHwnd(), kSaveQuestion, g_szAppName, MB_YESNO) == IDYES) return SaveFields();
    // Declining restores the record's values, so the same edits are not asked about again.
    LoadFields();
    return 1;
}
