// The room control bar.
#include "room/wnd_room_control.h"

#include "app/config_values.h"
#include "app/room_host.h"
#include "app/skin_colors.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "foundation/util/browser.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_manager.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstdio>
#include <string>

namespace {

constexpr char16_t kNoRight[] = u"<font color=green>对不起,您没有权限!</font>";
constexpr char16_t kMicForbidden[] = u"<font color=green>房间当前禁止上麦，请与导播或管理员联系!</font>";
constexpr char16_t kOnPublicMic[] = u"<font color=green>您已经在公麦上了!</font>";
constexpr char16_t kOnPrivateMic[] = u"<font color=green>您已经在私麦上了!</font>";
constexpr char16_t kOnFriendMic[] = u"<font color=green>您已经在好友麦上了!</font>";

// Per kind 0..3: the right it needs, the status bit it sets and its menu item.
struct MicKind {
    int right;
    std::uint32_t bit;
    UINT item;
    const char16_t* already;
};
// The row number is the kind, so the rows must stay in the order of the menu commands. The order
// also decides which item is ticked when several bits are set: a status of 0x101 matches row 0
// first and ticks the public item. Leaving the microphone, kind 4, has no row.
constexpr MicKind kMicKinds[4] = {
    {11, 0x1, CWndRoomControl::kItemPublicMic, kOnPublicMic},
    {12, 0x100, CWndRoomControl::kItemPrivateMic, kOnPrivateMic},
    {69, 0x200, CWndRoomControl::kItemFriendMic2, kOnFriendMic},
    {69, 0x400, CWndRoomControl::kItemFriendMic, kOnFriendMic},
};
constexpr UINT kAllMicItems[5] = {CWndRoomControl::kItemFriendMic2, CWndRoomControl::kItemPublicMic,
                                  CWndRoomControl::kItemPrivateMic, CWndRoomControl::kItemFriendMic,
                                  CWndRoomControl::kItemLeaveMic};

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// True only when the lookup succeeds and gives a value other than 0; a failed lookup counts as no
// right.
bool Granted(int level, int right)
{
    int value = 0;
    return CheckUserRight(level, 0, right, &value) && value != 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndRoomControl, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(CWndRoomControl::kMicButton, OnMicMenu)
ON_COMMAND(CWndRoomControl::kManageButton, OnRoomManage)
ON_COMMAND(CWndRoomControl::kRechargeButton, OnRecharge)
ON_COMMAND(CWndRoomControl::kWebNavButton, OnWebNavMenu)
ON_COMMAND(CWndRoomControl::kIconButton, OnIconExplain)
ON_COMMAND_RANGE(34465, 34469, OnMicCommand)
// Every id the navigation menu can give, sub-menus of its later entries included (the microphone
// items above come first; no menu id falls on them).
ON_COMMAND_RANGE(kNavFirstEntryCommand, kNavLastEntryCommand, OnNavCommand)
ON_COMMAND_RANGE(kNavFirstItemCommand, kNavLastItemCommand, OnNavCommand)
END_MESSAGE_MAP()

CWndRoomControl::CWndRoomControl(CWndMainRoom* room) : m_icoExplain(this), m_room(room) { }

CWndRoomControl::~CWndRoomControl() = default;

int CWndRoomControl::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    BuildMicMenu();
    return 0;
}

void CWndRoomControl::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    m_micMenu.RemoveAllItems();
    m_micMenu.DestroyMenu();
    // A dialog still in its modal loop must not be deleted here, because DoModal would return into
    // a destroyed object. OnRoomManage releases it after the loop when ForgetRoomManager has
    // marked it.
    if (m_roomManager && m_roomManager->GetSafeHwnd() && !m_managerRunning) m_roomManager.reset();
    if (m_icoExplain.GetSafeHwnd()) m_icoExplain.EndDialog(0);
}

CClientRoomObject* CWndRoomControl::Room() const { return m_room ? m_room->RoomObject() : nullptr; }

CUserObject* CWndRoomControl::OwnUser() const { return m_room ? m_room->OwnUser() : nullptr; }

// Without a room window or its chat window the line is dropped silently.
void CWndRoomControl::ShowLine(const std::u16string& html)
{
    if (m_room && m_room->ChatWindow()) {
        m_room->ChatWindow()->AppendChatLine(html, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
    }
}

void CWndRoomControl::BuildMicMenu()
{
    m_micMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_micMenu);
    m_micMenu.AppendMenu(MF_STRING, kItemPublicMic, u"上公麦");
    m_micMenu.AppendMenu(MF_STRING, kItemPrivateMic, u"上私麦");
    m_micMenu.AppendMenu(MF_STRING, kItemFriendMic, u"好友麦");
    m_micMenu.AppendMenu(MF_STRING, kItemLeaveMic, u"下麦");
}

void CWndRoomControl::CheckItem(UINT item, bool checked)
{
    m_micMenu.CheckMenuItem(item, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CWndRoomControl::UncheckMicItems()
{
    for (UINT item : kAllMicItems) CheckItem(item, false);
}

// Builds the tick afresh from the member's status at each opening, so a tick that TakeMic set for
// a request that had no effect does not last.
void CWndRoomControl::OnMicMenu()
{
    UncheckMicItems();
    CClientRoomObject* room = Room();
    CUserObject* own = OwnUser();
    std::uint32_t status = 0;
    // A result of 0 means that the status was read; otherwise no item is ticked.
    if (room && own && room->QueryUserStatus(own->userid, &status) == 0) {
        for (const MicKind& kind : kMicKinds) {
            if (status & kind.bit) {
                CheckItem(kind.item, true);
                break;
            }
        }
    }
    CWnd* button = GetDlgItem(kMicButton);
    if (!button) return;
    // The menu's lower left corner is put on the button's upper left one, so it opens upwards.
    // TrackPopupMenu wants screen coordinates, which GetWindowRect gives. The choice comes back to
    // this window as a command.
    RECT r{};
    button->GetWindowRect(&r);
    ::TrackPopupMenu(m_micMenu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.top, 0, GetSafeHwnd(),
                     nullptr);
}

// Turns the command into a kind: 34465 gives 0, the public microphone, and 34469 gives 4, leaving.
void CWndRoomControl::OnMicCommand(UINT id) { TakeMic(static_cast<int>(id) - 34465); }

// Two gates come before a request: the right of the kind itself, then either right 57 or a room
// with the free microphone flag. A member with right 11 but not 57 is refused in a room without
// the flag. Kind 4 passes both, so a member can leave the microphone whatever the rights.
void CWndRoomControl::TakeMic(int kind)
{
    CUserObject* own = OwnUser();
    if (!m_room || !own || kind < 0 || kind > 4) return;
    if (kind < 4 && !Granted(own->level, kMicKinds[kind].right)) {
        ShowLine(kNoRight);
        return;
    }
    CClientRoomObject* room = Room();
    if (!Granted(own->level, 57) && kind != 4 && (!room || !(room->flags & kRoomFlagFreeMic))) {
        ShowLine(kMicForbidden);
        return;
    }
    // Stays 0 when there is no room, which reads as not being on any microphone.
    std::uint32_t status = 0;
    if (room) room->QueryUserStatus(own->userid, &status);
    // The tick moves to the asked item before the test for being there already, so it ends up the
    // same in both cases. Kind 4 leaves every item without a tick.
    UncheckMicItems();
    if (kind < 4) {
        CheckItem(kMicKinds[kind].item, true);
        if (status & kMicKinds[kind].bit) {
            ShowLine(kMicKinds[kind].already);
            return;
        }
    }
    HandMicToFrame(kind);
}

void CWndRoomControl::OnRoomManage()
{
    CClientRoomObject* room = Room();
    if (!room) return;
    // Copied at each press with a room, before the right is checked, so the copy is renewed even
    // when the dialog is then refused.
    CopyRoomProperties(*room, m_properties);

    CUserObject* own = OwnUser();
    if (!own) return;
    if (!Granted(own->level, 29)) {
        ShowLine(kNoRight);
        return;
    }
    if (!m_roomManager) m_roomManager = std::make_unique<CWndRoomManager>(m_room);
    // DoModal handles messages while it runs, so this handler can be entered again; the flag keeps
    // the same dialog from being run twice.
    if (m_managerRunning) return;
    m_managerRunning = true;
    const int result = m_roomManager->DoModal();
    m_managerRunning = false;
    // A dialog forgotten while it ran (the room closed) goes now that its loop has returned.
    if (result != 0 || m_managerForgotten) {
        // A result other than 0 drops the dialog, and the next press makes a new one. After 0 the
        // object is kept and run again.
        m_roomManager.reset();
        m_managerForgotten = false;
    }
}

// Safe to call in any state of the dialog: without one it does nothing, and an idle one is deleted
// at once. A running one is only marked and ended with 0; the mark is needed because OnRoomManage
// would otherwise keep a dialog that ended with 0.
void CWndRoomControl::ForgetRoomManager()
{
    if (!m_roomManager) return;
    if (m_managerRunning) {
        m_managerForgotten = true;
        m_roomManager->EndWithZero();
        return;
    }
    m_roomManager.reset();
}

void CWndRoomControl::OnRecharge()
{
    const std::u16string page(g_clientSettings.rechargePage);
    CUserObject* own = OwnUser();
    // Opens nothing when the settings have no recharge page or there is no own member.
    if (page.empty() || !own) return;
    const std::u16string url = page + u"&nuserid=" + Decimal(own->userid) + u"&cpassword=" +
                               plat::Utf8ToUtf16(Md5HexOfString(own->password)) + u"&roomid=" +
                               Decimal(m_room ? m_room->RoomId() : 0);
    OpenUrlInBrowser(url);
}

void CWndRoomControl::OnWebNavMenu()
{
    CWnd* button = GetDlgItem(kWebNavButton);
    // The menu belongs to the host, so it is only shown here and not destroyed.
    HMENU menu = Host() ? Host()->NavigationMenu() : nullptr;
    if (!button || !menu) return;
    // Centred under the button: edges at 100 and 140 put the middle of the menu at 120, its top at
    // the button's bottom.
    RECT r{};
    button->GetWindowRect(&r);
    ::TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_TOPALIGN, (r.left + r.right) / 2, r.bottom, 0, GetSafeHwnd(), nullptr);
}

void CWndRoomControl::OnIconExplain() { m_icoExplain.DoModal(); }

void CWndRoomControl::OnNavCommand(UINT id)
{
    if (Host()) Host()->NavigationCommand(id);
}

// ---- what the bar asks of the frame -----------------------------------------------------------

IRoomHost* CWndRoomControl::Host() const { return m_room ? m_room->RoomHost() : nullptr; }

// Without a host the request is dropped; the tick set by TakeMic then lasts until the menu is next
// opened.
void CWndRoomControl::HandMicToFrame(int kind)
{
    IRoomHost* host = Host();
    if (!host) return;
    host->SetMicState(kind);
}
// The number is kept only as the field's text, which GetShownMoney reads back; a call without a
// window is lost.
void CWndRoomControl::ShowMoney(int coins)
{
    if (CWnd* field = GetSafeHwnd() ? GetDlgItem(kMoneyField) : nullptr) field->SetWindowText(Decimal(coins).c_str());
}

void CWndRoomControl::ShowGiftMoney(int giftCoins)
{
    if (CWnd* field = GetSafeHwnd() ? GetDlgItem(kGiftMoneyField) : nullptr) {
        field->SetWindowText(Decimal(giftCoins).c_str());
    }
}

// Reads a balance back from its field; -1 stands for a missing field, an empty text or one that is
// not a plain number. A negative balance also gives -1, since its minus sign is not a digit.
int CWndRoomControl::ShownValue(UINT id) const
{
    CWnd* field = GetSafeHwnd() ? GetDlgItem(id) : nullptr;
    if (!field) return -1;
    const std::u16string text = field->GetWindowText();
    // Ten digits are enough for the largest int and cannot overflow the long long. The last test
    // then sorts out the rest: 2147483647 is returned, 2147483648 gives -1.
    if (text.empty() || text.size() > 10) return -1;
    long long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value > 0x7FFFFFFF ? -1 : static_cast<int>(value);
}

int CWndRoomControl::GetShownMoney() const { return ShownValue(kMoneyField); }

int CWndRoomControl::GetShownGiftMoney() const { return ShownValue(kGiftMoneyField); }
