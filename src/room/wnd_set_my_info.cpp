// The personal settings dialog: creation, the checks of a save and the requests it sends.
#include "room/wnd_set_my_info.h"

#include "app/config_values.h"
#include "chat/chat_input_text.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kDefaultColourLine[] = u"<font color=green>请勿修改系统默认颜色!</font>";
constexpr char16_t kNicknameLength[] = u"昵称不能 超过10个字,少于2个字!";
constexpr char16_t kNicknameForbidden[] = u"昵称中含有非法字符!";
constexpr char16_t kSignatureLength[] = u"个性签名不能超过40个字!";

// The pieces no nickname may hold, tested in this order; the pack's file adds its terms between
// the two halves.
constexpr const char16_t* kForbiddenBefore[] = {u".",    u"www", u"WWW", u"http", u"HTTP",
                                                u"\\\\", u"\\",  u";",   u"<",    u">"};
constexpr const char16_t* kForbiddenAfter[] = {u"'",    u"全房请客", u"全站请客", u"巡查", u"巡管",   u"巡警",
                                               u"巡察", u"巡房",     u"客服",     u"警察", u"管理员", u"违规"};

// The level right that lets the member choose a colour.
constexpr int kRightChooseColour = 20;

// Presses this close to the top edge drag the window.
constexpr int kCaptionHeight = 24;

// A failed lookup counts as a refusal, just like a value of 0.
bool Granted(int level, int right)
{
    int value = 0;
    return CheckUserRight(level, 0, right, &value) && value != 0;
}

HFONT MakeTahoma(LONG height)
{
    // Zeroing the structure keeps the face name terminated after the copy. The caller owns the
    // font and has to delete it.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// Drops the ASCII space and the ideographic space U+3000 wherever they stand, not only at the
// ends. Tabs and other white space stay.
std::u16string WithoutBlanks(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u' ' && c != 0x3000) out += c;
    return out;
}

// The pack's further forbidden pieces: one a line, UTF-8; blank lines and a byte-order mark are
// no pieces.
std::vector<std::u16string> PackTerms()
{
    std::vector<std::u16string> terms;
    // A file that cannot be read gives no terms, and only the built-in pieces apply.
    std::string bytes;
    if (!plat::ReadFile(plat::ResolvePath(std::u16string_view(CWndSetMyInfo::kForbiddenTermsFile)), bytes))
        return terms;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::size_t start = 0;
    // Running up to and including the size is harmless: "ab\n" gives "ab", then an empty line at
    // position 3, which is skipped, and start becomes 4. A last line without a line feed is still
    // taken.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Files with CRLF line ends would otherwise leave a carriage return in each term, which
        // then would match no nickname.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) terms.push_back(plat::Utf8ToUtf16(line));
        start = end + 1;
    }
    return terms;
}

// A piece counts anywhere in the nickname, in its exact letter case. The pack's file is read anew
// on each call that gets past the first list.
bool HoldsForbiddenPiece(const std::u16string& nickname)
{
    for (const char16_t* piece : kForbiddenBefore)
        if (nickname.find(piece) != std::u16string::npos) return true;
    for (const std::u16string& piece : PackTerms())
        if (nickname.find(piece) != std::u16string::npos) return true;
    for (const char16_t* piece : kForbiddenAfter)
        if (nickname.find(piece) != std::u16string::npos) return true;
    return false;
}

// `text` as UTF-8 into a zero-filled field of `size` bytes, its zero kept and no character cut.
template <std::size_t N>
void PutUtf8(std::uint8_t (&field)[N], const std::u16string& text)
{
    std::memset(field, 0, N);
    const std::string bytes = plat::Utf16ToUtf8(text);
    // One byte is kept for the zero. When the text is too long, the loop below steps back to the
    // start of a character: nine bytes of three Chinese characters in a field of 8 start at length
    // 7, where byte 7 is a continuation byte, and stop at 6, so two whole characters are copied.
    std::size_t length = std::min(bytes.size(), N - 1);
    while (length > 0 && length < bytes.size() && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
    std::memcpy(field, bytes.data(), length);
}

}  // namespace

// Red sits in the high byte (0xFF0000 is the red entry), the reverse of a COLORREF. The value
// becomes the combo's item data, is compared with the member's decocolor and goes out in the save
// request.
const CWndSetMyInfo::ColourScheme CWndSetMyInfo::kColourSchemes[kSchemeCount] = {
    {u"黑色沉静", 0x000000}, {u"红色热情", 0xFF0000}, {u"蓝色开朗", 0x0000FF}, {u"桃色浪漫", 0xFF00FF},
    {u"绿色青春", 0x009900}, {u"青色清爽", 0x009999}, {u"紫色拘谨", 0x990099}, {u"暗夜兴奋", 0x990000},
    {u"深蓝忧郁", 0x000099}, {u"卡其制服", 0x999900}, {u"镏金岁月", 0xFF9900}, {u"湖波荡漾", 0x0099FF},
    {u"发亮蓝紫", 0x9900FF}, {u"爱的暗示", 0xFF0099}, {u"墨绿深沉", 0x006600}, {u"灰色轨迹", 0x333333},
    {u"伦敦灰雾", 0x999999},
};

const char16_t CWndSetMyInfo::kForbiddenTermsFile[] = u"\\resource\\nickname_terms.txt";

namespace {
// The time of the last successful save, for the whole process (seconds since 1970; 0 none yet).
std::int64_t g_lastSave = 0;
}  // namespace

// The closing buttons have no entry here because CRoomDialog::OnCommand matches their ids before
// it passes a command on.
BEGIN_MESSAGE_MAP(CWndSetMyInfo, CRoomDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndSetMyInfo::kSaveButton, OnSave)
ON_COMMAND(CWndSetMyInfo::kGiftFlagBox, OnGiftFlag)
END_MESSAGE_MAP()

CWndSetMyInfo::CWndSetMyInfo(CWndMainRoom* room)
    // Escape reaches the dialog as IDCANCEL (the dialog keys) and closes it as the close button
    // does, except in the signature edit, which swallows it (PreTranslateMessage).
    : CRoomDialog(room, 1094, {kDialogCloseButton, kCloseButton, IDCANCEL}), m_room(room)
{ }

CWndSetMyInfo::~CWndSetMyInfo()
{
    // The fonts belong to the object and not to the window, so they are released here and not in
    // OnDestroy.
    if (m_comboFont) DeleteObject(m_comboFont);
    if (m_signatureFont) DeleteObject(m_signatureFont);
}

CComboBox* CWndSetMyInfo::Combo(UINT id) const { return dynamic_cast<CComboBox*>(GetDlgItem(id)); }

int CWndSetMyInfo::OnCreate(CREATESTRUCTW* cs)
{
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    // The test keeps the fonts of an earlier run when the same object is opened again; making new
    // ones would leak the old.
    if (!m_comboFont) m_comboFont = MakeTahoma(-11);
    // Tahoma, 10 points.
    if (!m_signatureFont) m_signatureFont = MakeTahoma(-13);
    for (UINT id : {kColourCombo, kIdentityCombo})
        if (CWnd* combo = GetDlgItem(id)) combo->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_comboFont), TRUE);
    CWnd* signature = GetDlgItem(kSignatureEdit);
    if (signature) signature->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_signatureFont), TRUE);
    if (CWnd* box = GetDlgItem(kGiftFlagBox))
        box->SendMessage(BM_SETCHECK, g_clientSettings.giftPreference ? BST_CHECKED : BST_UNCHECKED);

    CComboBox* colours = Combo(kColourCombo);
    if (colours) {
        colours->ResetContent();
        for (const ColourScheme& scheme : kColourSchemes) {
            const int index = colours->AddString(scheme.name);
            colours->SetItemData(index, scheme.rgb);
        }
        colours->SetCurSel(0);
    }
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    // Failing the creation keeps the dialog from opening without a member whose settings it could
    // show.
    if (!own) return -1;

    if (CWnd* nickname = GetDlgItem(kNicknameEdit)) nickname->SetWindowText(own->nickname.c_str());
    if (colours) {
        // A colour outside the schemes leaves none selected.
        int chosen = -1;
        for (int i = 0; i < colours->GetCount(); ++i) {
            // Going through the unsigned 32-bit type keeps a negative colour from being
            // sign-extended to a 64-bit value that could not equal the item data.
            if (colours->GetItemData(i) == static_cast<DWORD_PTR>(static_cast<std::uint32_t>(own->decocolor))) {
                chosen = i;
                break;
            }
        }
        // With -1 nothing is selected, and OnSave then refuses until the member picks a colour.
        colours->SetCurSel(chosen);
        // A level without the right may still choose while a colour end time is set. A disabled
        // list keeps its selection, and that colour is still sent with a save.
        colours->EnableWindow(Granted(own->level, kRightChooseColour) || !own->decocolorendtime.empty());
    }
    if (signature) signature->SetWindowText(own->idiograph.c_str());
    if (g_pResourceMrg.load()) FillIdentities();
    return 0;
}

void CWndSetMyInfo::FillIdentities()
{
    CComboBox* identities = Combo(kIdentityCombo);
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    IResourceMrg* pack = g_pResourceMrg.load();
    if (!identities || !own || !pack) return;
    identities->ResetContent();
    std::vector<std::int32_t> added;
    for (std::int32_t level : {own->userlevel, own->templevel, own->auxlevel1, own->auxlevel2}) {
        // Zero is no level, and a level held twice is listed once: 5, 0, 5 and 7 give entries for
        // 5 and 7.
        if (level == 0 || std::find(added.begin(), added.end(), level) != added.end()) continue;
        std::u16string name;
        // A level the pack has no name for is left out, so the member's current level may be
        // missing from the list.
        if (!pack->GetLevelName(name, level) || name.empty()) continue;
        const int index = identities->AddString(name.c_str());
        identities->SetItemData(index, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(level)));
        added.push_back(level);
    }
    // The first entry stays selected when the current level is not listed.
    identities->SetCurSel(0);
    for (int i = 0; i < identities->GetCount(); ++i) {
        if (static_cast<std::int32_t>(identities->GetItemData(i)) == own->level) {
            identities->SetCurSel(i);
            break;
        }
    }
    // OnSave compares with this value to tell the member's own choice from the preselection.
    m_shownIdentity = SelectedIdentity();
}

// Gives the level stored with the selected entry, or -1 without a combo or a selection.
std::int32_t CWndSetMyInfo::SelectedIdentity() const
{
    CComboBox* identities = Combo(kIdentityCombo);
    const int index = identities ? identities->GetCurSel() : -1;
    return index >= 0 ? static_cast<std::int32_t>(identities->GetItemData(index)) : -1;
}

void CWndSetMyInfo::RemoveComboEntry(int level)
{
    CComboBox* identities = Combo(kIdentityCombo);
    if (!identities) return;
    // The loop runs backwards because DeleteString moves the later entries down, and a forward
    // loop would skip the one after each deletion.
    for (int i = identities->GetCount() - 1; i >= 0; --i) {
        if (static_cast<std::int32_t>(identities->GetItemData(i)) == level) identities->DeleteString(i);
    }
    // The selection returns to the first entry even when another one was removed. Remembering it
    // as the shown identity keeps OnSave from taking this forced change for the member's choice.
    identities->SetCurSel(0);
    m_shownIdentity = SelectedIdentity();
}

void CWndSetMyInfo::OnDestroy()
{
    CRoomDialog::OnDestroy();
    // A window that goes while its run is still up ends the run as closed.
    if (IsModal() && ContinueModal()) EndModalLoop(0);
}

BOOL CWndSetMyInfo::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        CWnd* signature = GetDlgItem(kSignatureEdit);
        const HWND focus = ::GetFocus();
        // The focus may be on the signature control itself or on a window inside it, so both are
        // tested.
        if (signature && focus && (focus == signature->GetSafeHwnd() || ::IsChild(signature->GetSafeHwnd(), focus)))
            return TRUE;
    }
    return CRoomDialog::PreTranslateMessage(msg);
}

// The line goes to the room's chat and not to the dialog, because both callers close the dialog
// right after it.
void CWndSetMyInfo::AppendPrivateLine(const std::u16string& line)
{
    CWndChatWindow* chat = m_room ? m_room->ChatWindow() : nullptr;
    if (chat && chat->GetSafeHwnd())
        chat->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPrivatePane);
}

void CWndSetMyInfo::ShowBox(const char16_t* text) { MessageBoxW(GetSafeHwnd(), text, g_szAppName, MB_OK); }

// Checks the colour, the nickname, the signature and the waiting time in this order, and sends
// only when all pass. A bad nickname or signature shows a box and leaves the dialog open for
// correction; a missing colour or a save too soon writes a chat line and ends the run with 0.
void CWndSetMyInfo::OnSave()
{
    CUserObject* own = m_room ? m_room->OwnUser() : nullptr;
    CClientRoomObject* room = m_room ? m_room->RoomObject() : nullptr;
    if (!own || !room) return;

    CComboBox* colours = Combo(kColourCombo);
    const int colourIndex = colours ? colours->GetCurSel() : -1;
    if (colourIndex < 0) {
        AppendPrivateLine(kDefaultColourLine);
        EndDialog(0);
        return;
    }

    CWnd* nicknameEdit = GetDlgItem(kNicknameEdit);
    const std::u16string nickname = WithoutBlanks(nicknameEdit ? nicknameEdit->GetWindowText() : std::u16string());
    // The length is counted in UTF-16 units after the blanks are gone: "a b" counts as 2 and is
    // sent as "ab".
    if (nickname.size() < kMinNickname || nickname.size() > kMaxNickname) {
        ShowBox(kNicknameLength);
        return;
    }
    if (HoldsForbiddenPiece(nickname)) {
        ShowBox(kNicknameForbidden);
        return;
    }

    CWnd* signatureEdit = GetDlgItem(kSignatureEdit);
    // Only the ends are trimmed here; blanks inside the signature stay. An empty signature passes
    // and is sent as an empty field.
    const std::u16string signature = chatinput::Trim(signatureEdit ? signatureEdit->GetWindowText() : std::u16string());
    if (signature.size() > kMaxSignature) {
        ShowBox(kSignatureLength);
        return;
    }

    const std::int64_t now = plat_time(nullptr);
    // Before the first save g_lastSave is 0, so the difference is the whole time since 1970 and
    // the check passes.
    const std::int64_t elapsed = now - g_lastSave;
    if (elapsed < kSaveInterval) {
        // When the clock was set back, elapsed is negative; taking it as 0 keeps the announced
        // wait from exceeding kSaveInterval.
        const std::u16string wait =
            plat::Utf8ToUtf16(std::to_string(kSaveInterval - std::max<std::int64_t>(elapsed, 0)));
        AppendPrivateLine(u"<font color=green>请再过 " + wait + u"秒后设置昵称!</font>");
        EndDialog(0);
        return;
    }
    // The time is set only after all the checks, so a refused save does not start a new wait.
    g_lastSave = now;

    ModifyUserInfoRecord record{};
    record.roomId = m_room->RoomId();
    record.userId = static_cast<std::uint32_t>(own->userid);
    PutUtf8(record.nickname, nickname);
    // The combo cannot be null here, since without it colourIndex would be -1 and the save would
    // have ended above.
    record.itemData = static_cast<std::uint32_t>(colours->GetItemData(colourIndex));
    PutUtf8(record.signature, signature);
    CClientInputMsg* requests = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    if (requests) requests->SendModifyUserInfo(record);

    const std::int32_t level = SelectedIdentity();
    // A request goes out only for a level the member picked himself. If his level 5 is not listed
    // and 3 was preselected, leaving 3 as it is asks for no change.
    if (level >= 0 && level != own->level && level != m_shownIdentity && requests)
        requests->SendMsg108C(m_room->RoomId(), static_cast<std::uint32_t>(level));
    EndDialog(1);
}

void CWndSetMyInfo::OnGiftFlag()
{
    CWnd* box = GetDlgItem(kGiftFlagBox);
    // The preference changes at the click and does not wait for a save, so closing the dialog does
    // not undo it. A missing box counts as unchecked.
    g_clientSettings.giftPreference = box && box->SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
}

void CWndSetMyInfo::OnLButtonDown(UINT flags, CPoint point)
{
    // SendMessage returns only when the move has ended, so the base class sees the press after the
    // drag.
    if (point.y < kCaptionHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CRoomDialog::OnLButtonDown(flags, point);
}
