// The room's user list pane (skin window 1038, child 20008 of the room window): three tabs over
// three panes, all members of the room (list window 10013), the members of managing rank (list
// window 10014) and the room's information page. The room window and the frame's handlers add,
// refresh and remove members through it; rows are ordered by rank.
//
// Which thread calls: the UI thread.
#pragma once

#include "app/room_host.h"
#include "chat/wnd_tab_user_list.h"
#include "foundation/socket/refptr.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <cstdint>

class CClientRoomObject;
class CUserObject;

class CWndUserList : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kAllTab = 1039;
    static constexpr UINT kManagersTab = 1040;
    static constexpr UINT kRoomTab = 1041;
    static constexpr UINT kAllListId = 10013;
    static constexpr UINT kManagersListId = 10014;
    static constexpr UINT kRoomPageId = 1050;
    // Members with this id are never listed.
    static constexpr std::int32_t kUnlistedId = 40110;

    explicit CWndUserList(IRoomHost* host = nullptr);
    ~CWndUserList() override;

    void SetSkinWindowID() override { m_skinWindowId = 1038; }
    using CSkinBaseWnd::Create;

    // The own member and the room, set before the pane is made and before any member is added.
    void SetOwnUser(CUserObject* own) { m_ownUser = own; }
    void SetRoom(CClientRoomObject* room) { m_room = room; }

    // Adds the member's row to the all-members list, and to the managers' list for a level with
    // right 65, or refreshes the rows the member has. `state` is the state icon (0: none given,
    // then `secondBit` 1 gives 6); true also for a member who is not to be listed.
    bool AddUser(const CRefPtr<CUserObject>& user, int state, int secondBit);
    void RemoveUser(std::int32_t userId);
    void SetUserState(int state, int secondBit, std::int32_t userId);
    // Selects the member's row of the all-members list alone and scrolls to it; the row or -1.
    int SelectUser(std::int32_t userId);
    void ClearLists();
    void UpdateTabCaptions();
    void ReloadLevelIcons();

    CWndTabUserList& AllList() { return m_allList; }
    CWndTabUserList& ManagersList() { return m_managersList; }
    CWndWebBrowser& RoomPage() { return m_roomPage; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnAllTab();
    void OnManagersTab();
    void OnRoomTab();
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Step 6 of adding for one list: inserts the row (sorted) or refreshes the one there.
    bool AddRow(CWndTabUserList& list, const CRefPtr<CUserObject>& user, int state, std::uint32_t sortKey, bool redraw);
    void ShowTab(UINT tab);
    // The member's rank order; false when the level records cannot be had.
    static bool RankOf(const CUserObject& user, std::uint32_t& key);

    CWndTabUserList m_allList;
    CWndTabUserList m_managersList;
    CWndWebBrowser m_roomPage;
    CUserObject* m_ownUser = nullptr;
    CClientRoomObject* m_room = nullptr;
    bool m_tabsCaptioned = false;
};
