// The room management dialog's member-lists page.
#include "room/wnd_tab_user_mrg.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/room_host.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/list_ctrl.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Lets the member browse the room's level lists and its blacklist, muted and kicked lists, and add
// or remove people by user id. The combo box entries carry list numbers: level lists count up from
// 1, and the three punishment lists follow them. Choosing a list fills the rows from the room
// object, and a click on a row remembers the id that a removal will use. Additions and removals go
// out as requests or through the frame, and the row is changed at once without waiting for the
// server's answer. ReloadLists later rebuilds the rows from the room object.
constexpr char16_t kNoSuchUser[] = u"该用户不存在!";
constexpr char16_t kAlreadyListed[] = u"该用户已经存在列表中!";
constexpr char16_t kServerBusy[] = u"服务器忙,请稍后再尝试。";
constexpr char16_t kNoRightBlacklist[] = u"对不起，您没有权限删除黑名单。";
constexpr char16_t kNoRightUnmute[] = u"对不起，您没有权限解禁言。";
constexpr char16_t kNoRightUnkick[] = u"对不起，您没有权限解踢。";

// The rights of the punishment lists' removals (asked with the own level and 0).
constexpr int kRightRemoveBlacklist = 44;
constexpr int kRightRemoveMuted = 36;
constexpr int kRightRemoveKicked = 34;

// The three levels the page knows by name, with their rules.
struct LevelRule {
    // Must equal the resource pack's level name exactly, since RuleOf finds the rule by this text.
    const char16_t* name;
    int addRight;     // asked with the own level and the member's
    int removeRight;  // asked with the own level and 0
    int cap;          // the most members, on top of the level's quota
    // Written to follow the member's nickname, which AddToLevel puts in front.
    const char16_t* ownerRefusal;
    const char16_t* addRefusal;
    // Holds one "%d", which WithNumber replaces with the limit in force.
    const char16_t* limitRefusal;
    const char16_t* removeRefusal;
};

constexpr LevelRule kLevelRules[] = {
    {u"房间管理员", 41, 42, 300, u"是房主, 不能加为管理员!", u"对不起，您不能加对方为管理员!",
     u"房间管理人数不能超过%d个，请先去掉一些人员。", u"对不起，您没有权限删除房管。"},
    {u"副房主", 39, 40, 2, u"是房主, 不能加为副房主!", u"对不起，您不能加对方为副房主!",
     u"副房主人数不能超过%d个，请先去掉一些人员。", u"对不起，您没有权限删除副房主。"},
    {u"房主", 37, 38, 1, u"是房主, 不能加为房主!", u"对不起，您不能加对方为房主!",
     u"第二房主人数不能超过%d个，请先去掉一些人员。", u"对不起，您没有权限删除房主。"},
};

const LevelRule* RuleOf(const std::u16string& name)
{
    for (const LevelRule& rule : kLevelRules)
        if (name == rule.name) return &rule;
    // A level whose name has no rule is still listed, but AddToLevel and RemoveFromLevel return
    // false for it without a message.
    return nullptr;
}

std::u16string Num(std::int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// `pattern` with its one "%d" replaced by `n`.
std::u16string WithNumber(const char16_t* pattern, std::int64_t n)
{
    std::u16string text(pattern);
    const std::size_t at = text.find(u"%d");
    if (at != std::u16string::npos) text.replace(at, 2, Num(n));
    return text;
}

// Granted when the query answers and its value is non-zero.
bool OwnHas(int targetLevel, int right)
{
    CUserObject* own = SessionOwnUser();
    int value = 0;
    return own && CheckUserRight(own->level, targetLevel, right, &value) && value != 0;
}

IResourceMrg* Pack() { return g_pResourceMrg.load(); }

// Null until the application object exists, so callers must test it or rely on a caller that has.
CClientInputMsg* Requests() { return g_pClientApp ? g_pClientApp->InputMsg() : nullptr; }

}  // namespace

BEGIN_MESSAGE_MAP(CWndTabUserMrg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_CONTROL(CBN_SELCHANGE, CWndTabUserMrg::kKindCombo, OnKindChanged)
ON_COMMAND(CWndTabUserMrg::kAddButton, OnAddMember)
ON_COMMAND(CWndTabUserMrg::kRemoveButton, OnRemoveMember)
ON_NOTIFY(NM_CLICK, CWndTabUserMrg::kMemberList, OnListClick)
ON_NOTIFY(NM_DBLCLK, CWndTabUserMrg::kMemberList, OnListClick)
ON_NOTIFY(NM_RCLICK, CWndTabUserMrg::kMemberList, OnListClick)
END_MESSAGE_MAP()

CWndTabUserMrg::CWndTabUserMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabUserMrg::~CWndTabUserMrg()
{
    if (GetSafeHwnd()) DestroyWindow();
    if (m_comboFont) DeleteObject(m_comboFont);
}

int CWndTabUserMrg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // The cast also gives null when the control is of another class, so the page treats a wrong
    // control like a missing one.
    m_kinds = dynamic_cast<CComboBox*>(GetDlgItem(kKindCombo));
    m_userIdBox = GetDlgItem(kUserIdBox);
    m_addButton = GetDlgItem(kAddButton);
    m_removeButton = GetDlgItem(kRemoveButton);
    m_list = dynamic_cast<CListCtrl*>(GetDlgItem(kMemberList));
    if (m_kinds) {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = 400;
        std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
        if (!m_comboFont) m_comboFont = CreateFontIndirectW(&lf);
        m_kinds->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_comboFont), TRUE);
    }
    FillListKinds();
    if (m_list) m_list->InsertColumn(0, u"用户号码", LVCFMT_CENTER, kColumnWidth);
    return 0;
}

void CWndTabUserMrg::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    m_kinds = nullptr;
    m_userIdBox = m_addButton = m_removeButton = nullptr;
    m_list = nullptr;
}

// Asks the room window each time instead of keeping the pointer, so the page follows whatever room
// object the window holds now.
CClientRoomObject* CWndTabUserMrg::Room() const { return m_room ? m_room->RoomObject() : nullptr; }

int CWndTabUserMrg::FillListKinds()
{
    if (!m_kinds || !Room()) return 0;
    m_levels.clear();
    m_kinds->ResetContent();
    std::vector<std::int32_t> levels;
    IResourceMrg* pack = Pack();
    if (pack && pack->GetLevels(levels)) {
        // Sorting makes the list numbers rise with the level values, whatever order the pack
        // returns them in.
        std::sort(levels.begin(), levels.end());
        for (std::int32_t level : levels) {
            int flag = 0;
            std::u16string name;
            if (!pack->GetLevelFlag(flag, level) || flag != 1 || !pack->GetLevelName(name, level)) continue;
            // Counting starts at 1 because ChosenList uses 0 for no selection. Skipped levels take
            // no number, so the numbers have no gaps.
            const auto number = static_cast<std::uint32_t>(m_levels.size() + 1);
            m_levels[number] = static_cast<std::uint32_t>(level);
            const int entry = m_kinds->AddString((name + u"列表").c_str());
            // The number travels with the entry, so ChosenList does not depend on the entry's
            // position in the combo box.
            if (entry >= 0) m_kinds->SetItemData(entry, number);
        }
    }
    // With three level lists, the blacklist gets 4, the muted list 5 and the kicked list 6. The
    // same offsets are used when filling, adding and removing, so a change here must be made there
    // too.
    const std::uint32_t n = LevelListCount();
    const std::pair<const char16_t*, std::uint32_t> fixed[] = {
        {u"黑名单列表", n + 1}, {u"被禁言列表", n + 2}, {u"被踢列表", n + 3}};
    for (const auto& [text, number] : fixed) {
        const int entry = m_kinds->AddString(text);
        if (entry >= 0) m_kinds->SetItemData(entry, number);
    }
    m_kinds->SetCurSel(0);
    // Setting the selection from code sends no selection-change notification, so the rows have to
    // be filled directly.
    FillMemberList();
    return 0;
}

std::uint32_t CWndTabUserMrg::ChosenList() const
{
    if (!m_kinds) return 0;
    const int chosen = m_kinds->GetCurSel();
    return chosen < 0 ? 0 : static_cast<std::uint32_t>(m_kinds->GetItemData(chosen));
}

void CWndTabUserMrg::FillMemberList()
{
    // Forgotten before any early return, so a removal can't act on a member clicked in the
    // previous list.
    m_clickedUser = 0;
    CClientRoomObject* room = Room();
    if (!m_list || !room) return;
    m_list->DeleteAllItems();
    m_chosenList = ChosenList();
    const std::uint32_t n = LevelListCount();
    // A copy of the chosen ids, held in a set, so the rows come out in ascending order. It stays
    // empty for list number 0 or a level nobody holds.
    std::set<std::int32_t> ids;
    if (m_chosenList >= 1 && m_chosenList <= n) {
        const auto& lists = room->ManagerLists();
        const auto level = lists.find(m_levels[m_chosenList]);
        if (level != lists.end()) ids = level->second;
    } else if (m_chosenList == n + 1) {
        ids = room->Blacklist();
    } else if (m_chosenList == n + 2) {
        ids = room->MutedList();
    } else if (m_chosenList == n + 3) {
        ids = room->KickedList();
    }
    for (std::int32_t id : ids) AppendRow(id);
}

void CWndTabUserMrg::ReloadLists()
{
    // The frame reloads the page on every answer and notice of the server that changes a list,
    // while the member works on one: the list he chose stays chosen, and the member he clicked
    // stays clicked (his row selected again) as long as the list still holds him.
    const std::int32_t clicked = m_clickedUser;
    // This resets the clicked member, which is why the id was copied first.
    FillMemberList();
    const int row = clicked > 0 ? RowOf(clicked) : -1;
    if (row < 0 || !m_list) return;
    m_clickedUser = clicked;
    m_list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CWndTabUserMrg::OnListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(nm);
    // A click outside the rows reports a negative index and leaves the remembered member as it
    // was.
    if (!item || item->iItem < 0 || !m_list) return;
    // One unit longer than the length passed to the call, so the zeroed last unit ends the text in
    // any case.
    char16_t text[65] = {};
    m_list->GetItemText(item->iItem, 0, text, 64);
    m_clickedUser = _wtoi(text);
}

int CWndTabUserMrg::RowOf(std::int32_t userId) const
{
    if (!m_list) return -1;
    // Rows store no id of their own, only its decimal text, so the search compares text in the
    // form AppendRow writes.
    const std::u16string text = Num(userId);
    for (int row = m_list->GetItemCount() - 1; row >= 0; --row)
        if (m_list->GetItemText(row, 0) == text) return row;
    return -1;
}

void CWndTabUserMrg::AppendRow(std::int32_t userId)
{
    if (m_list) m_list->InsertItem(m_list->GetItemCount(), Num(userId).c_str());
}

void CWndTabUserMrg::Tell(const std::u16string& text) { ShowSkinnedMessage(this, text); }

void CWndTabUserMrg::OnAddMember()
{
    CClientRoomObject* room = Room();
    if (!m_list || !room || !m_kinds || !m_userIdBox) return;
    const std::uint32_t list = ChosenList();
    // Text that doesn't start with a number reads as 0 and is refused together with negative ids.
    const std::int32_t userId = _wtoi(m_userIdBox->GetWindowText().c_str());
    if (userId <= 0) {
        Tell(kNoSuchUser);
        return;
    }
    // Reset before the remaining checks, so an id refused further down is cleared from the box as
    // well.
    m_userIdBox->SetWindowText(u"0");
    if (!SessionOwnUser()) return;
    // The member has to be found in the room; an id the room doesn't know is refused even if such
    // a user exists elsewhere.
    if (!room->GetUser(userId)) {
        Tell(kNoSuchUser);
        return;
    }
    if (RowOf(userId) >= 0) {
        Tell(kAlreadyListed);
        return;
    }
    const std::uint32_t n = LevelListCount();
    bool added = false;
    if (list >= 1 && list <= n) {
        added = AddToLevel(m_levels[list], userId);
    } else if (list >= n + 1 && list <= n + 3) {
        // The punishment lists have no request of their own here: the frame carries out the
        // command that matches the list. The room window can't be null, since Room() got its
        // object through it.
        const UINT message = list == n + 1 ? WM_UI_BLACKLIST_USER : list == n + 2 ? WM_UI_MUTE_USER : WM_UI_KICK_USER;
        IRoomHost* host = m_room->RoomHost();
        // The frame shows its own refusals; only its 0 says the request went out.
        added = host && host->UserCommand(message, 0, userId) == 0;
    }
    // The frame's handling ran loops of its own: the page may have gone meanwhile.
    if (added && m_list) AppendRow(userId);
}

bool CWndTabUserMrg::AddToLevel(std::uint32_t level, std::int32_t userId)
{
    CClientRoomObject* room = Room();
    IResourceMrg* pack = Pack();
    int quota = 0;
    std::u16string name;
    // Both the quota and the name are needed: the name selects the rule, and the quota can lower
    // that rule's cap.
    if (!room || !pack || !pack->GetLevelLimit(quota, static_cast<int>(level)) ||
        !pack->GetLevelName(name, static_cast<int>(level)))
        return false;
    const LevelRule* rule = RuleOf(name);
    if (!rule) return false;
    const CRefPtr<CUserObject> user = room->GetUser(userId);
    // The owner is tested before the right, so the member learns the real reason even when he also
    // lacks the right.
    if (static_cast<std::uint32_t>(userId) == room->OwnerId()) {
        Tell((user ? user->nickname : std::u16string()) + rule->ownerRefusal);
        return false;
    }
    // The right depends on the target's level too; a member who can't be found counts as level 0.
    if (!OwnHas(user ? user->level : 0, rule->addRight)) {
        Tell(rule->addRefusal);
        return false;
    }
    // The smaller bound wins: a quota of 500 against a cap of 300 gives 300, while a quota of 1
    // against a cap of 2 gives 1.
    const int limit = std::min(quota, rule->cap);
    // Counts the rows on display, so the list shown must be the one for this level, and the caller
    // must have checked that the list control exists. A list already at the limit is refused.
    if (m_list->GetItemCount() >= limit) {
        Tell(WithNumber(rule->limitRefusal, limit));
        return false;
    }
    CClientInputMsg* requests = Requests();
    CUserObject* own = SessionOwnUser();
    if (!requests || !own) return false;
    requests->SendAddRoomManager(room->roomid, static_cast<std::uint32_t>(own->userid),
                                 static_cast<std::uint32_t>(userId), level);
    // True means the request was handed over, not that the server agreed.
    return true;
}

bool CWndTabUserMrg::RemoveFromLevel(std::uint32_t level, std::int32_t userId)
{
    CClientRoomObject* room = Room();
    IResourceMrg* pack = Pack();
    std::u16string name;
    if (!room || !pack || !pack->GetLevelName(name, static_cast<int>(level))) return false;
    const LevelRule* rule = RuleOf(name);
    if (!rule) return false;
    if (!OwnHas(0, rule->removeRight)) {
        Tell(rule->removeRefusal);
        return false;
    }
    // Neither pointer is tested here: OwnHas grants nothing without an own user, and
    // OnRemoveMember has already checked the request object.
    CUserObject* own = SessionOwnUser();
    Requests()->SendRemoveRoomManager(room->roomid, static_cast<std::uint32_t>(own->userid),
                                      static_cast<std::uint32_t>(userId), level);
    return true;
}

void CWndTabUserMrg::OnRemoveMember()
{
    CClientRoomObject* room = Room();
    if (!m_kinds || !m_list || !room || !Requests() || !SessionOwnUser() || m_clickedUser <= 0) return;
    const std::uint32_t list = ChosenList();
    const std::uint32_t n = LevelListCount();
    // Copied because message boxes and the frame's handling can let a reload run, which may change
    // the clicked member before the row is deleted.
    const std::int32_t userId = m_clickedUser;
    bool removed = false;
    if (list >= 1 && list <= n) {
        removed = RemoveFromLevel(m_levels[list], userId);
    } else if (list == n + 1) {
        // Unlike additions, where the frame does the refusing, removals from these three lists
        // check the own right here first.
        if (!OwnHas(0, kRightRemoveBlacklist)) {
            Tell(kNoRightBlacklist);
            return;
        }
        Requests()->SendMsg103F(room->roomid, static_cast<std::uint32_t>(userId));
        removed = true;
    } else if (list == n + 2) {
        if (!OwnHas(0, kRightRemoveMuted)) {
            Tell(kNoRightUnmute);
            return;
        }
        Requests()->SendMsg107A(room->roomid, static_cast<std::uint32_t>(userId));
        removed = true;
    } else if (list == n + 3) {
        if (!OwnHas(0, kRightRemoveKicked)) {
            Tell(kNoRightUnkick);
            return;
        }
        IRoomHost* host = m_room->RoomHost();
        // Lifting a kick goes through the frame rather than the request object. A missing host and
        // a non-zero answer both end in the busy message, with the row left in place.
        if (!host || host->UserCommand(WM_ROOM_MGR_7465, 0, userId) != 0) {
            Tell(kServerBusy);
            return;
        }
        removed = true;
    }
    if (!removed || !m_list) return;
    // Looked up by id now rather than remembered from the click, since the rows may have been
    // refilled in between; a negative result means the row has already gone.
    const int row = RowOf(userId);
    if (row >= 0) m_list->DeleteItem(row);
    // Cleared so that a second press of the button doesn't send the same removal again.
    m_clickedUser = 0;
}
