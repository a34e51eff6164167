/*
 * Builds and runs one member list: a list control, a popup menu and a card window, all made in
 * OnCreate and taken down in OnDestroy. Each row's item data holds the pointer to a heap record
 * that the row owns, while m_rowsById keeps a second, non-owning pointer to it by member id. Mouse
 * notifications turn a row into a member id in m_currentUser, and clicks and menu commands pass
 * that id to the host through Send. InsertRow, RemoveRow and ClearRows change rows and map
 * together, because FindUserItem trusts the map to decide whether a member has a row.
 */
#include "chat/wnd_tab_user_list.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/skin_colors.h"
#include "chat/user_list_item_data.h"
#include "foundation/util/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/imagelist.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_loader.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kRightBigKick = 76;
constexpr int kRightAutoBan = 79;
constexpr char16_t kBlockText[] = u"屏蔽他，这个人很烦";
constexpr char16_t kUnblockText[] = u"解除屏蔽";
constexpr char16_t kBigKickText[] = u"大踢，这个人违规";
constexpr char16_t kAutoBanText[] = u"自动封号";

// What each member command sends the frame after the target: its message and wParam.
struct MemberCommand {
    UINT item;
    UINT message;
    WPARAM wParam;
};
// OnMenuCommand searches this table by menu id, so a menu item without an entry here does nothing
// when chosen. Giving and taking the microphone share one message and differ only in wParam: 1 for
// kItemMicOn, 0 for kItemMicOff.
constexpr MemberCommand kCommands[] = {
    {CWndTabUserList::kItemUserDialog, WM_UI_USER_DIALOG, 0},
    {CWndTabUserList::kItemCopyName, WM_UI_FWD_7442, 0},
    {CWndTabUserList::kItemCopyId, WM_UI_FWD_7441, 0},
    {CWndTabUserList::kItemRequestVideo, WM_UI_REQUEST_VIDEO, 0},
    {CWndTabUserList::kItemVote, WM_UI_VOTE, 0},
    {CWndTabUserList::kItemAddManager, WM_UI_ADD_MANAGER, 0},
    {CWndTabUserList::kItemMicOn, WM_UI_PUT_ON_MIC, 1},
    {CWndTabUserList::kItemMicOff, WM_UI_PUT_ON_MIC, 0},
    {CWndTabUserList::kItemBlacklist, WM_UI_BLACKLIST_USER, 0},
    {CWndTabUserList::kItemMute, WM_UI_MUTE_USER, 0},
    {CWndTabUserList::kItemBlock, WM_UI_TOGGLE_BLOCK_USER, 0},
    {CWndTabUserList::kItemKick, WM_UI_KICK_USER, 0},
    {CWndTabUserList::kItemBigKick, WM_UI_KICK_USER_2, 0},
    {CWndTabUserList::kItemAutoBan, WM_UI_AUTO_BAN, 0},
};

// Only the yes or no of the check matters here; the value it writes through the pointer is
// dropped.
bool Granted(int level, int targetLevel, int right)
{
    int value = 0;
    return CheckUserRight(level, targetLevel, right, &value);
}

}  // namespace

// The command range runs from kItemUserDialog (10001) to kItemAutoBan (10018). A new menu id must
// lie within these bounds, or the range must be widened, for OnMenuCommand to receive it.
BEGIN_MESSAGE_MAP(CWndTabUserList, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_TIMER()
ON_NOTIFY(NM_CLICK, CWndTabUserList::kListId, OnClick)
ON_NOTIFY(NM_DBLCLK, CWndTabUserList::kListId, OnDoubleClick)
ON_NOTIFY(NM_RCLICK, CWndTabUserList::kListId, OnRightClick)
ON_NOTIFY(LVN_HOTTRACK, CWndTabUserList::kListId, OnHotTrack)
ON_NOTIFY(NM_HOVER, CWndTabUserList::kListId, OnHover)
ON_COMMAND_RANGE(CWndTabUserList::kItemUserDialog, CWndTabUserList::kItemAutoBan, OnMenuCommand)
END_MESSAGE_MAP()

CWndTabUserList::CWndTabUserList(IRoomHost* host) : m_host(host) { }

CWndTabUserList::~CWndTabUserList()
{
    // DestroyWindow runs OnDestroy while this object's members still exist. OnDestroy sets both
    // handles to null, so the two lines below free them only if it has not done so.
    if (GetSafeHwnd()) DestroyWindow();
    if (m_images) ImageList_Destroy(m_images);
    if (m_font) DeleteObject(m_font);
}

// Both pointers are only borrowed and are used later without a further check of their lifetime, so
// room and own member must outlive their use here or be replaced by another call. The list control
// is given the same room.
void CWndTabUserList::SetContext(CClientRoomObject* room, CUserObject* own)
{
    m_room = room;
    m_own = own;
    m_list.SetRoom(room);
}

// ---- creation -----------------------------------------------------------------------------------

int CWndTabUserList::OnCreate(CREATESTRUCTW* cs)
{
    // Returning -1 from any step makes the creation of the window fail. The list comes before the
    // menu and card, and the timer starts last, once everything its handler looks at exists.
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (!BuildList()) return -1;
    BuildMenu();
    if (!m_card.Create(this, kCardId)) return -1;
    SetTimer(kCardTimer, kCardTimerMs);
    return 0;
}

// Creates the control with an empty rectangle, since OnSize gives it its place, then sets its
// font, colours, header pictures, row images and columns. False comes back only when the control
// itself cannot be created.
bool CWndTabUserList::BuildList()
{
    const RECT none{0, 0, 0, 0};
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, none, this, kListId)) return false;

    LOGFONTW lf{};
    // A negative height asks for characters 11 units high, without the extra leading that a
    // positive cell height would include.
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    // Seven units are the six letters of the name and the terminating zero.
    std::copy_n(u"Tahoma", 7, lf.lfFaceName);
    // WM_SETFONT does not hand over ownership, so m_font has to live as long as the list and its
    // header use it. OnDestroy deletes it after the list window.
    m_font = CreateFontIndirectW(&lf);
    m_list.SetFont(m_font, FALSE);
    m_list.GetSkinHeader().SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_list.SetItemFont(m_font);

    m_list.SetHotColor(g_skinColors[USERLIST_HIGH_BG]);
    m_list.SetSelectedColor(g_skinColors[USERLIST_SELECT_BG]);
    m_list.SetBandColor(g_skinColors[USERLIST_BG]);
    m_list.SetTextColor(RGB(0, 0, 0));

    auto skin = [](const char16_t* name) { return SkinKit::LoadSkinImage(name); };
    m_list.GetSkinHeader().SetBitmaps(skin(u"IDB_USERLIST_HEADER.bmp"), skin(u"IDB_USERLIST_HEADER.bmp"),
                                      skin(u"IDB_USERLIST_HEADER.bmp"), skin(u"IDB_USERLIST_HEADER.bmp"),
                                      skin(u"IDB_USERLIST_HEADER_SEP.bmp"));

    // The state pictures as the list's small images: they give the rows their height.
    m_images =
        ImageList_Create(CSkinUserListCtrl::kIconSize, CSkinUserListCtrl::kIconSize, ILC_COLOR24 | ILC_MASK, 40, 20);
    // If the strip cannot be loaded, the image list stays without pictures but keeps its icon
    // size.
    if (HBITMAP strip = SkinKit::LoadBitmapFile(
            plat::Utf8ToUtf16(plat::ResolvePath(std::u16string_view(CSkinUserListCtrl::kStateStripFile))))) {
        // Pure magenta (255, 0, 255) becomes the transparent colour. The pixels are copied into
        // the image list, so the bitmap can be deleted at once.
        ImageList_AddMasked(m_images, strip, RGB(255, 0, 255));
        DeleteObject(strip);
    }
    m_list.SetImageList(m_images, LVSIL_SMALL);

    // The column numbers are fixed in other methods: InsertRow puts the state image in 1, the
    // nickname in 2 and the id in 3, and RowUserId reads the id back from 3. Dragging a header
    // changes only the display order, not these numbers.
    m_list.InsertColumn(0, u"等级", LVCFMT_LEFT, 30);
    m_list.InsertColumn(1, u"视频", LVCFMT_LEFT, 30);
    m_list.InsertColumn(2, u"昵称", LVCFMT_LEFT, 90);
    m_list.InsertColumn(3, u"号码", LVCFMT_LEFT, 80);
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // Sub-item images are needed because the state picture sits in column 1 rather than the first
    // column. The current style bits are read first so that those already set are kept.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_SUBITEMIMAGES | LVS_EX_TRACKSELECT |
                            LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    m_list.LoadLevelIcons();
    return true;
}

// The menu is built once and reused for each right click. The last two items must stay last:
// ShowMenu removes them and appends them again by right, which would move them to the end from any
// other place.
void CWndTabUserList::BuildMenu()
{
    m_menu.CreatePopupMenu();
    ColorMenuFromSkin(m_menu);
    m_menu.AppendMenu(MF_STRING, kItemUserDialog, u"看看这家伙的老底");
    m_menu.AppendMenu(MF_STRING, kItemCopyName, u"复制用户昵称");
    m_menu.AppendMenu(MF_STRING, kItemCopyId, u"复制用户号码");
    m_menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    m_menu.AppendMenu(MF_STRING, kItemRequestVideo, u"请求私聊，看看长的怎样");
    m_menu.AppendMenu(MF_STRING, kItemVote, u"投她一票");
    m_menu.AppendMenu(MF_STRING, kItemAddManager, u"这小子是这里常客，把他加管理吧");
    m_menu.AppendMenu(MF_STRING, kItemMicOn, u"递麦");
    m_menu.AppendMenu(MF_STRING, kItemMicOff, u"收麦");
    m_menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    m_menu.AppendMenu(MF_STRING, kItemBlacklist, u"加入黑名单");
    m_menu.AppendMenu(MF_STRING, kItemMute, u"禁言十分钟,这个人很烦");
    m_menu.AppendMenu(MF_STRING, kItemBlock, kBlockText);
    m_menu.AppendMenu(MF_STRING, kItemKick, u"踢出房间，这个人违规");
    m_menu.AppendMenu(MF_STRING, kItemBigKick, kBigKickText);
    m_menu.AppendMenu(MF_STRING, kItemAutoBan, kAutoBanText);
}

// The order matters. ClearRows needs the living list control, because the row records are reached
// through its item data. The list window goes before the image list and font it draws with, and
// the handles are then set to null so that the destructor does not free them twice.
void CWndTabUserList::OnDestroy()
{
    KillTimer(kCardTimer);
    ClearRows();
    if (m_menu.GetSafeHmenu()) {
        m_menu.RemoveAllItems();
        m_menu.DestroyMenu();
    }
    if (m_card.GetSafeHwnd()) m_card.DestroyWindow();
    if (m_list.GetSafeHwnd()) m_list.DestroyWindow();
    if (m_images) ImageList_Destroy(m_images);
    m_images = nullptr;
    if (m_font) DeleteObject(m_font);
    m_font = nullptr;
    CSkinBaseWnd::OnDestroy();
}

// Its owner lays it out at any size, down to none at all: the skin's picture is no minimum.
void CWndTabUserList::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CSkinBaseWnd::OnGetMinMaxInfo(info);
    if (info) info->ptMinTrackSize = POINT{0, 0};
}

void CWndTabUserList::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // Leaves a border of one pixel on each side: a client width of 200 gives a list 198 wide, and
    // a width of 1 gives 0 instead of a negative size. A size message can arrive before the list
    // has been created, hence the check.
    if (m_list.GetSafeHwnd()) m_list.MoveWindow(1, 1, std::max(0, cx - 2), std::max(0, cy - 2), TRUE);
}

// ---- rows ---------------------------------------------------------------------------------------

std::int32_t CWndTabUserList::RowUserId(int row)
{
    if (row < 0 || !m_list.GetSafeHwnd()) return 0;
    char16_t text[64] = {};
    m_list.GetItemText(row, 3, text, 64);
    // Blank text reads as 0, the same value as for no row.
    return _wtoi(text);
}

// Takes the member's record from the map and searches for its rank as a lower bound. With five
// rows and the member in row 3, lo and hi go from 0 and 5 to 3 and 5 (mid 2 ranks before), then 3
// and 4 (mid 4 does not), then 3 and 3. The rows must be in the order of userlist::Compare for
// this to land on the right one.
int CWndTabUserList::FindUserItem(std::uint32_t userId)
{
    if (!m_list.GetSafeHwnd()) return -1;
    // Every row comes through InsertRow: a member it does not know has none.
    const auto found = m_rowsById.find(userId);
    if (found == m_rowsById.end()) return -1;
    const int count = m_list.GetItemCount();
    // The first row not ranked before the member's is the member's, when its id reads so.
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const auto* data = reinterpret_cast<const UserListItemData*>(m_list.GetItemData(mid));
        if (data && userlist::Compare(data, found->second) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search compares ranks, not ids, so the id in the row found is checked. If it belongs to
    // another member, the loop below reads every row until the id matches.
    if (lo < count && static_cast<std::uint32_t>(RowUserId(lo)) == userId) return lo;
    for (int row = 0; row < count; ++row)
        if (static_cast<std::uint32_t>(RowUserId(row)) == userId) return row;
    return -1;
}

// Expects a member who has no row yet, since it does not look for an earlier one. The caller keeps
// ownership of the record when the result is -1.
int CWndTabUserList::InsertRow(UserListItemData* data, const std::u16string& nickname)
{
    if (!data || !m_list.GetSafeHwnd()) return -1;
    // The rows are kept in rank order: the new one goes before the first row ranked after it.
    const int count = m_list.GetItemCount();
    int lo = 0, hi = count;
    // Narrows to the first row that does not compare before the new record, so where Compare
    // returns 0 the new row goes in front of its equals. FindUserItem uses the same test, and the
    // two must change together.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const auto* at = reinterpret_cast<const UserListItemData*>(m_list.GetItemData(mid));
        if (at && userlist::Compare(at, data) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, lo, u"", 0, 0, 0, reinterpret_cast<LPARAM>(data));
    if (row < 0) return -1;
    // The map entry is made only after the insertion has succeeded; otherwise it would keep
    // pointing at a record the caller is about to delete.
    m_rowsById[data->id] = data;
    const std::u16string id = plat::Utf8ToUtf16(std::to_string(data->id));
    m_list.SetColumnImage(row, 1, data->state);
    m_list.SetItemText(row, 2, nickname.c_str());
    m_list.SetItemText(row, 3, id.c_str());
    return row;
}

// Works from the list's own row to the record, then the map, then the memory. The erase has to
// come before the delete because it reads the id out of the record.
bool CWndTabUserList::RemoveRow(std::uint32_t userId)
{
    const int row = FindUserItem(userId);
    if (row < 0) return false;
    auto* data = reinterpret_cast<UserListItemData*>(m_list.GetItemData(row));
    // Clearing the item data first means that the control no longer holds the pointer while it
    // deletes the row.
    m_list.SetItemData(row, 0);
    m_list.DeleteItem(row);
    if (data) m_rowsById.erase(data->id);
    delete data;
    return true;
}

// The map is emptied even when there is no list window. Records are freed row by row before
// DeleteAllItems, because afterwards the item data that leads to them is gone.
void CWndTabUserList::ClearRows()
{
    m_rowsById.clear();
    if (!m_list.GetSafeHwnd()) return;
    const int count = m_list.GetItemCount();
    for (int row = 0; row < count; ++row) {
        delete reinterpret_cast<UserListItemData*>(m_list.GetItemData(row));
        m_list.SetItemData(row, 0);
    }
    m_list.DeleteAllItems();
}

// ---- the member's actions -------------------------------------------------------------------------

LRESULT CWndTabUserList::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a host the command is dropped and 0 returned.
    return m_host ? m_host->UserCommand(message, wParam, lParam) : 0;
}

// Shared first step of the three click handlers. A click on the empty part of the list reports
// item -1: the current member stays as it was and the host is told nothing.
bool CWndTabUserList::TakeClickedRow(NMHDR* nm)
{
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(nm);
    if (!activate || activate->iItem < 0) return false;
    m_currentUser = RowUserId(activate->iItem);
    Send(WM_UI_SET_TARGET_USER, 0, m_currentUser);
    return true;
}

void CWndTabUserList::OnClick(NMHDR* nm, LRESULT*) { TakeClickedRow(nm); }

void CWndTabUserList::OnDoubleClick(NMHDR* nm, LRESULT*)
{
    if (TakeClickedRow(nm)) Send(WM_UI_REQUEST_VIDEO, 0, m_currentUser);
}

void CWndTabUserList::OnRightClick(NMHDR* nm, LRESULT*)
{
    if (TakeClickedRow(nm)) ShowMenu();
}

void CWndTabUserList::ShowMenu()
{
    if (!m_room || !m_menu.GetSafeHmenu()) return;
    // A member who has left has no menu.
    CRefPtr<CUserObject> member = m_room->GetUser(m_currentUser);
    if (!member) return;
    // The caption is set anew at each opening, since the member's blocked state may differ from
    // that of the last one clicked.
    m_menu.ModifyMenu(kItemBlock, kItemBlock, m_room->IsUserChatBlocked(m_currentUser) ? kUnblockText : kBlockText);
    const int ownLevel = m_own ? m_own->level : 0;
    // Removing before the check leaves each item in the menu at most once, and only if the right
    // is held for this member. Without an own member, level 0 is used.
    m_menu.RemoveMenu(kItemBigKick);
    if (Granted(ownLevel, member->level, kRightBigKick)) m_menu.AppendMenu(MF_STRING, kItemBigKick, kBigKickText);
    m_menu.RemoveMenu(kItemAutoBan);
    // The target level is 0 here, so unlike the item above this one does not depend on the clicked
    // member's level.
    if (Granted(ownLevel, 0, kRightAutoBan)) m_menu.AppendMenu(MF_STRING, kItemAutoBan, kAutoBanText);
    POINT at{};
    GetCursorPos(&at);
    m_menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
}

void CWndTabUserList::OnMenuCommand(UINT id)
{
    const auto* command =
        std::find_if(std::begin(kCommands), std::end(kCommands), [id](const MemberCommand& c) { return c.item == id; });
    if (command == std::end(kCommands)) return;
    // The id is copied first so that both messages name the same member, even if handling the
    // first one changes m_currentUser. For member 5001 and kItemMicOn the host gets the target
    // message with 5001, then WM_UI_PUT_ON_MIC with wParam 1 and 5001.
    const std::int32_t member = m_currentUser;
    Send(WM_UI_SET_TARGET_USER, 0, member);
    Send(command->message, command->wParam, member);
}

// ---- the user card --------------------------------------------------------------------------------

void CWndTabUserList::OnHotTrack(NMHDR* nm, LRESULT*)
{
    const auto* track = reinterpret_cast<const NMLISTVIEW*>(nm);
    if (track && track->iItem < 0) HideCard();
}

void CWndTabUserList::OnHover(NMHDR*, LRESULT*) { ShowCard(m_list.GetHotItem()); }

void CWndTabUserList::HideCard()
{
    if (m_card.GetSafeHwnd() && m_card.IsWindowVisible()) m_card.ShowWindow(SW_HIDE);
}

// Makes the hovered member current without telling the host, unlike a click; OnMenuCommand
// therefore sends the target again before its own message. A negative row hides the card and
// resets the current member to 0.
void CWndTabUserList::ShowCard(int row)
{
    if (row < 0) {
        HideCard();
        m_currentUser = 0;
        return;
    }
    const auto* data = reinterpret_cast<const UserListItemData*>(m_list.GetItemData(row));
    // A member who is already current, through a click or an earlier hover, is passed over, so the
    // page is not loaded again.
    if (!data || static_cast<std::int32_t>(data->id) == m_currentUser || !m_card.GetSafeHwnd()) return;
    m_currentUser = static_cast<std::int32_t>(data->id);
    const std::u16string page(g_clientSettings.userCardPage);
    const std::string md5 = m_own ? Md5HexOfString(m_own->password) : std::string();
    // The fixed text takes 33 characters and three ints at most 11 each, so 66 and the terminator
    // fit well within 128.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "&userid=%d&selfid=%d&time=%d&cpassword=", m_currentUser,
                  m_own ? m_own->userid : 0, static_cast<int>(static_cast<std::int32_t>(plat_time(nullptr))));
    m_card.Navigate(page + plat::Utf8ToUtf16(numbers) + plat::Utf8ToUtf16(md5));
    RECT r{};
    m_list.GetItemRect(row, &r, LVIR_BOUNDS);
    m_list.ClientToScreen(&r);
    // For a row whose left top corner is at 400, 300 on the screen, the card goes to 245, 280.
    // Being 150 wide it ends at 395, just left of the row.
    m_card.SetWindowPos(nullptr, r.left - kCardOffsetX, r.top - kCardOffsetY, kCardWidth, kCardHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown without activation, so the keyboard focus stays where it was.
    m_card.ShowWindow(SW_SHOWNOACTIVATE);
}

void CWndTabUserList::OnTimer(UINT_PTR id)
{
    if (id == kCardTimer) {
        // Catches the pointer leaving the list altogether, which brings no hot-track notice. The
        // card stays while a row is hot or the pointer is over the card itself, so one can move
        // onto it and use it.
        if (m_card.GetSafeHwnd() && m_card.IsWindowVisible() && m_list.GetHotItem() < 0) {
            POINT at{};
            GetCursorPos(&at);
            CRect card;
            m_card.GetWindowRect(&card);
            if (!card.PtInRect(at)) HideCard();
        }
        return;
    }
    CSkinBaseWnd::OnTimer(id);
}
