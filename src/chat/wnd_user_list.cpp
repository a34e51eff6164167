/*
 * Runs a pane of three tabs over two member lists and a web page, all created at once and switched
 * by showing one and hiding the others. A member passes through AddUser, which filters, works out
 * a sort key and hands over to AddRow for one or both lists. Each list holds its own record of the
 * member, so removals and state changes go to both. Changes to the rows end in UpdateTabCaptions,
 * which shows the row counts. The own member and the room must be set first: OnCreate passes them
 * on to the lists, and AddUser refuses without them.
 */
#include "chat/wnd_user_list.h"

#include "app/config_values.h"
#include "chat/user_list_item_data.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_button.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kRightSeeHidden = 15;
constexpr int kRightManagerRank = 65;

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// Reduces the check to yes or no; the value written through the pointer is not used.
bool Granted(int level, int targetLevel, int right)
{
    int value = 0;
    return CheckUserRight(level, targetLevel, right, &value);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndUserList, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_COMMAND(CWndUserList::kAllTab, OnAllTab)
ON_COMMAND(CWndUserList::kManagersTab, OnManagersTab)
ON_COMMAND(CWndUserList::kRoomTab, OnRoomTab)
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
END_MESSAGE_MAP()

CWndUserList::CWndUserList(IRoomHost* host) : m_allList(host), m_managersList(host) { }

CWndUserList::~CWndUserList()
{
    // The body runs before the members are destroyed, so the lists and the page still exist while
    // their windows are taken down.
    if (GetSafeHwnd()) DestroyWindow();
}

// ---- creation and tabs --------------------------------------------------------------------------

int CWndUserList::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (!m_roomPage.Create(this, kRoomPageId)) return -1;
    // Without a room the page is asked for with id 0.
    const std::u16string address =
        std::u16string(g_clientSettings.roomInfoPage) + Decimal(m_room ? static_cast<long long>(m_room->roomid) : 0);
    m_roomPage.Navigate(address.c_str());
    const RECT none{0, 0, 0, 0};
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The panes start empty in size and without WS_VISIBLE; OnSize places them and ShowTab decides
    // which one is seen. The context is set before Create so that each list has it from the start.
    for (auto [list, id] : {std::pair{&m_allList, kAllListId}, std::pair{&m_managersList, kManagersListId}}) {
        list->SetContext(m_room, m_ownUser);
        if (!list->Create(nullptr, nullptr, style, none, this, id)) return -1;
    }
    // The three tab buttons are not created here, so they must exist once the base class has run.
    // If one is absent, the pane is not created.
    if (!GetDlgItem(kAllTab) || !GetDlgItem(kManagersTab) || !GetDlgItem(kRoomTab)) return -1;
    ShowTab(kAllTab);
    UpdateTabCaptions();
    return 0;
}

void CWndUserList::OnDestroy()
{
    if (m_roomPage.GetSafeHwnd()) m_roomPage.DestroyWindow();
    CSkinBaseWnd::OnDestroy();
}

// Its owner lays it out at any size, down to none at all: the skin's picture is no minimum.
void CWndUserList::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CSkinBaseWnd::OnGetMinMaxInfo(info);
    if (info) info->ptMinTrackSize = POINT{0, 0};
}

void CWndUserList::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // The panes sit one pixel in from the sides, 20 below the top and 2 above the bottom: a client
    // area of 200 by 300 gives 198 by 278 at (1, 20). If either measure would be zero or less,
    // both are set to 0.
    const int w = cx - 2, h = cy - 22;
    const bool fits = w > 0 && h > 0;
    for (CWnd* pane :
         {static_cast<CWnd*>(&m_allList), static_cast<CWnd*>(&m_managersList), static_cast<CWnd*>(&m_roomPage)}) {
        if (pane->GetSafeHwnd()) pane->MoveWindow(1, 20, fits ? w : 0, fits ? h : 0, TRUE);
    }
}

// Also serves as the handler of each tab click. Setting all three check marks undoes the toggle
// that a click makes on a check box, so clicking the open tab leaves it ticked.
void CWndUserList::ShowTab(UINT tab)
{
    auto show = [](CWnd& pane, bool on) {
        if (pane.GetSafeHwnd()) pane.ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    show(m_roomPage, tab == kRoomTab);
    show(m_allList, tab == kAllTab);
    show(m_managersList, tab == kManagersTab);
    // The tabs are check boxes: the chosen one alone stays ticked.
    for (UINT id : {kAllTab, kManagersTab, kRoomTab})
        if (CWnd* button = GetDlgItem(id)) button->SendMessage(BM_SETCHECK, id == tab ? BST_CHECKED : BST_UNCHECKED);
}

void CWndUserList::OnAllTab() { ShowTab(kAllTab); }

void CWndUserList::OnManagersTab() { ShowTab(kManagersTab); }

void CWndUserList::OnRoomTab()
{
    // A page already shown is fetched again: the room's information changes while one watches.
    if (m_roomPage.GetSafeHwnd() && !m_roomPage.GetContentBrowser().GetLocationURL().empty())
        m_roomPage.GetContentBrowser().Refresh();
    ShowTab(kRoomTab);
}

// Links inside the room page are followed there.
LRESULT CWndUserList::OnWebNavigate(WPARAM, LPARAM) { return 0; }

// Called after each change of the rows, and harmless before the pane is complete: with a button
// absent it returns, and a list without a window counts as 0.
void CWndUserList::UpdateTabCaptions()
{
    auto* all = dynamic_cast<SkinKit::CSkinButton*>(GetDlgItem(kAllTab));
    auto* managers = dynamic_cast<SkinKit::CSkinButton*>(GetDlgItem(kManagersTab));
    auto* room = dynamic_cast<SkinKit::CSkinButton*>(GetDlgItem(kRoomTab));
    if (!all || !managers || !room) return;
    auto count = [](CWndTabUserList& list) { return list.List().GetSafeHwnd() ? list.List().GetItemCount() : 0; };
    // A button whose caption stays is left alone: a caption set repaints the button at once,
    // and a room's arrivals would repaint all three each time.
    const bool first = !m_tabsCaptioned;
    // Set only once all three buttons have been found, so an earlier call that returned above does
    // not use up the first pass.
    m_tabsCaptioned = true;
    auto caption = [first](SkinKit::CSkinButton* button, const std::u16string& text, const char16_t* tip) {
        // The first pass goes on even if the caption already matches, because the tooltip is set
        // further down and would otherwise be left out.
        if (!first && button->GetWindowText() == text) return;
        button->SetWindowText(text.c_str());
        button->SetToolTips(tip ? tip : text.c_str());
        button->Invalidate();
    };
    // With 12 rows the caption reads 用户(12). A null tip makes the tooltip repeat the caption, so
    // it follows the count.
    caption(all, u"用户(" + Decimal(count(m_allList)) + u")", nullptr);
    caption(managers, u"管理(" + Decimal(count(m_managersList)) + u")", nullptr);
    caption(room, u"房间", u"显示当前房间信息");
}

// ---- members ------------------------------------------------------------------------------------

bool CWndUserList::RankOf(const CUserObject& user, std::uint32_t& key)
{
    IResourceMrg* mgr = g_pResourceMrg.load();
    LevelInfoRecord level;
    // On failure the key is left untouched, and AddUser then adds no row.
    if (!mgr || !mgr->GetLevelInfo(level, user.level)) return false;
    std::uint32_t rank = level.sortOrder;
    // When the level in effect is the auxiliary one, the second part of the key comes from
    // userlevel. With level 50, auxlevel1 50 and userlevel 20, the key joins the sort orders of
    // levels 50 and 20; with auxlevel1 0 it uses that of level 50 twice.
    if (user.auxlevel1 != 0 && user.auxlevel1 == user.level) {
        LevelInfoRecord own;
        if (!mgr->GetLevelInfo(own, user.userlevel)) return false;
        rank = own.sortOrder;
    }
    key = userlist::SortKey(level.sortOrder, rank);
    return true;
}

// The checks run from cheap to costly: missing context gives false, members not to be listed give
// true without a row, and a missing level record gives false. The result reflects the all-members
// list only, not the managers' list.
bool CWndUserList::AddUser(const CRefPtr<CUserObject>& user, int state, int secondBit)
{
    if (!user || !m_ownUser || !m_room || !m_allList.List().GetSafeHwnd()) return false;
    state = userlist::StoredState(state, secondBit);
    const bool self = user->userid == m_ownUser->userid;
    // The own member passes even when hidden, so one always sees oneself here. Others who are
    // hidden need right 15, weighed against their level.
    if (!self && user->ishide != 0 && !Granted(m_ownUser->level, user->level, kRightSeeHidden)) return true;
    if (user->userid == kUnlistedId) return true;
    std::uint32_t key = 0;
    if (!RankOf(*user, key)) return false;
    const bool added = AddRow(m_allList, user, state, key, true);
    // This asks about the member's own level, not the viewer's, with 0 as the target.
    if (Granted(user->level, 0, kRightManagerRank)) {
        AddRow(m_managersList, user, state, key, false);
        m_managersList.List().Invalidate();
    }
    UpdateTabCaptions();
    return added;
}

// Looks for the member first, so a second call for the same id refreshes the row instead of adding
// another.
bool CWndUserList::AddRow(CWndTabUserList& list, const CRefPtr<CUserObject>& user, int state, std::uint32_t sortKey,
                          bool redraw)
{
    CSkinUserListCtrl& control = list.List();
    if (!control.GetSafeHwnd()) return false;
    const std::u16string id = Decimal(user->userid);
    int row = list.FindUserItem(static_cast<std::uint32_t>(user->userid));
    if (row >= 0) {
        // A refresh: the texts only; the record and the row's place stay.
        control.SetColumnImage(row, 1, state);
        control.SetItemText(row, 2, user->nickname.c_str());
        control.SetItemText(row, 3, id.c_str());
        return true;
    }
    // The nothrow form returns null when memory runs out, which the next line turns into false.
    auto* data = new (std::nothrow) UserListItemData;
    if (!data) return false;
    data->userId = static_cast<std::uint32_t>(user->userid);
    data->sortKey = sortKey;
    data->state = state;
    data->id = static_cast<std::uint32_t>(user->userid);
    data->nameColour = static_cast<std::uint32_t>(user->decocolor);
    data->user = user;
    // The row owns the record from a successful insertion on; only when that fails must it be
    // deleted here.
    if (list.InsertRow(data, user->nickname) < 0) {
        delete data;
        return false;
    }
    // AddUser passes false for the managers' list because it repaints that list itself.
    if (redraw) control.Invalidate();
    return true;
}

// A member may have a row in both lists, one or none; only a list that lost a row is repainted.
void CWndUserList::RemoveUser(std::int32_t userId)
{
    for (CWndTabUserList* list : {&m_allList, &m_managersList}) {
        if (list->RemoveRow(static_cast<std::uint32_t>(userId))) list->List().Invalidate();
    }
    UpdateTabCaptions();
}

// Writes the state into the record of each list that has the member, since the two lists do not
// share records. A member without a row is skipped.
void CWndUserList::SetUserState(int state, int secondBit, std::int32_t userId)
{
    state = userlist::StoredState(state, secondBit);
    for (CWndTabUserList* list : {&m_allList, &m_managersList}) {
        CSkinUserListCtrl& control = list->List();
        const int row = list->FindUserItem(static_cast<std::uint32_t>(userId));
        if (row < 0) continue;
        if (auto* data = reinterpret_cast<UserListItemData*>(control.GetItemData(row))) data->state = state;
        control.Invalidate();
    }
    UpdateTabCaptions();
}

int CWndUserList::SelectUser(std::int32_t userId)
{
    CSkinUserListCtrl& control = m_allList.List();
    if (!control.GetSafeHwnd()) return -1;
    // Clears each selected row and continues from it, so several selected rows are all released.
    // This happens before the lookup: for an unknown member the result is -1 and nothing remains
    // selected.
    for (int row = control.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = control.GetNextItem(row, LVNI_SELECTED))
        control.SetItemState(row, 0, LVIS_SELECTED);
    const int row = m_allList.FindUserItem(static_cast<std::uint32_t>(userId));
    if (row < 0) return -1;
    control.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    // FALSE means a partly visible row does not count as visible, so the list scrolls until the
    // whole row shows.
    control.EnsureVisible(row, FALSE);
    return row;
}

// The captions are updated after both lists are empty, so both counts drop to 0.
void CWndUserList::ClearLists()
{
    m_allList.ClearRows();
    m_managersList.ClearRows();
    UpdateTabCaptions();
}

// A list without a window is skipped; it loads the icons itself when it is created.
void CWndUserList::ReloadLevelIcons()
{
    for (CWndTabUserList* list : {&m_allList, &m_managersList}) {
        if (!list->List().GetSafeHwnd()) continue;
        list->List().LoadLevelIcons();
        list->List().Invalidate();
    }
}
