// One list of the room's user list (skin window 1050): the members' list control, the member
// menu and the user card. A click makes the member the target of the room's actions, a double
// click asks for the member's video, a right click opens the member menu, whose commands go to
// the main frame; hovering a row shows the member's card beside the list. The pane that holds
// two of these (all members, managers) fills and empties them.
//
// What it asks of the frame goes through the room host it is given: every member action first
// sends WM_UI_SET_TARGET_USER with the member's id, then its own message.
//
// Which thread calls: the UI thread.
#pragma once

#include "app/room_host.h"
#include "chat/skin_user_list_ctrl.h"
#include "chat/wnd_avatar.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CClientRoomObject;
class CUserObject;
struct UserListItemData;

class CWndTabUserList : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kListId = 10000;
    static constexpr UINT kCardId = 10015;
    static constexpr UINT_PTR kCardTimer = 10014;
    static constexpr UINT kCardTimerMs = 1000;
    // The card beside the hovered row: this far left of the row and up from it, this large.
    static constexpr int kCardOffsetX = 155;
    static constexpr int kCardOffsetY = 20;
    static constexpr int kCardWidth = 150;
    static constexpr int kCardHeight = 312;
    // The member menu's commands.
    static constexpr UINT kItemUserDialog = 10001;
    static constexpr UINT kItemRequestVideo = 10002;
    static constexpr UINT kItemMicOn = 10003;
    static constexpr UINT kItemMicOff = 10004;
    static constexpr UINT kItemKick = 10005;
    static constexpr UINT kItemBlock = 10006;
    static constexpr UINT kItemBlacklist = 10007;
    static constexpr UINT kItemAddManager = 10008;
    static constexpr UINT kItemCopyId = 10009;
    static constexpr UINT kItemCopyName = 10010;
    static constexpr UINT kItemMute = 10011;
    static constexpr UINT kItemVote = 10013;
    static constexpr UINT kItemBigKick = 10017;
    static constexpr UINT kItemAutoBan = 10018;

    explicit CWndTabUserList(IRoomHost* host = nullptr);
    ~CWndTabUserList() override;

    void SetSkinWindowID() override { m_skinWindowId = 1050; }
    using CSkinBaseWnd::Create;

    // The room and the own member the menu and the card read (set before rows are added).
    void SetContext(CClientRoomObject* room, CUserObject* own);

    CSkinUserListCtrl& List() { return m_list; }
    CWndAvatar& Card() { return m_card; }
    CMenuEx& Menu() { return m_menu; }
    // The member last clicked or hovered (0: none).
    std::int32_t CurrentUser() const { return m_currentUser; }

    // The first row whose id column reads `userId`; -1 when none.
    int FindUserItem(std::uint32_t userId);
    // The row's member id, read back from its id column (0 for no row).
    std::int32_t RowUserId(int row);
    // Inserts the row of `data` (which the row then owns) where its rank puts it, with the state
    // image, the nickname and the id; the row, or -1 (the record is not taken then).
    int InsertRow(UserListItemData* data, const std::u16string& nickname);
    // Deletes the member's row and frees its record; false when the member has none.
    bool RemoveRow(std::uint32_t userId);
    // Frees every row's record and deletes the rows.
    void ClearRows();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnTimer(UINT_PTR id);
    void OnClick(NMHDR* nm, LRESULT* result);
    void OnDoubleClick(NMHDR* nm, LRESULT* result);
    void OnRightClick(NMHDR* nm, LRESULT* result);
    void OnHotTrack(NMHDR* nm, LRESULT* result);
    void OnHover(NMHDR* nm, LRESULT* result);
    void OnMenuCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    bool BuildList();
    void BuildMenu();
    // Makes the clicked row's member the current one and tells the frame; false when no row.
    bool TakeClickedRow(NMHDR* nm);
    void ShowMenu();
    void ShowCard(int row);
    void HideCard();
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

    IRoomHost* m_host;
    CSkinUserListCtrl m_list;
    CMenuEx m_menu;
    HIMAGELIST m_images = nullptr;
    HFONT m_font = nullptr;
    CWndAvatar m_card;
    std::int32_t m_currentUser = 0;
    // The rows' records by member id: rows stay in rank order, so a member's row is found by
    // a binary search over the ranks instead of reading every row.
    std::unordered_map<std::uint32_t, const UserListItemData*> m_rowsById;
    CClientRoomObject* m_room = nullptr;
    CUserObject* m_own = nullptr;
};
