// The room management dialog's member-lists page (skin window 1134): a combo (1135) chooses a
// list (each managed level of the pack, then the blacklist, the muted and the kicked list), a
// list control (1141) shows its user ids, a box (1136) takes an id to add, 1137 adds and 1139
// removes the clicked row's member.
//
// The lists are numbered 1..n for the managed levels in ascending level order, then n + 1 the
// blacklist, n + 2 the muted list and n + 3 the kicked list; each combo entry carries its number
// as item data. A level list is changed with the manager request (0x1015); the punishment lists
// are added to through the frame (blacklist, mute, kick) and emptied with their own requests
// (0x103F, 0x107A) or, for the kicked list, through the frame again. What the page adds or
// removes shows at once; the room record learns it only from the server, and the frame has
// ReloadLists show the record again whenever the server's answers (refusals included) and
// notices change a list, so a refused addition leaves no row and another manager's change shows.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <map>
#include <string>

class CWndMainRoom;
class CClientRoomObject;
class CComboBox;
class CListCtrl;

class CWndTabUserMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kKindCombo = 1135;
    static constexpr UINT kUserIdBox = 1136;
    static constexpr UINT kAddButton = 1137;
    static constexpr UINT kRemoveButton = 1139;
    static constexpr UINT kMemberList = 1141;
    static constexpr int kColumnWidth = 120;

    explicit CWndTabUserMrg(CWndMainRoom* room = nullptr);
    ~CWndTabUserMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1134; }

    // Shows the chosen list's members again from the room record, keeping the clicked member
    // while the list still holds him.
    void ReloadLists();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnKindChanged() { FillMemberList(); }
    void OnListClick(NMHDR* nm, LRESULT* result);
    void OnAddMember();
    void OnRemoveMember();
    DECLARE_MESSAGE_MAP()

    CWndMainRoom* m_room;

private:
    // The combo's entries from the pack's managed levels and the three punishment lists; 0.
    int FillListKinds();
    // The chosen list's ids from the room record.
    void FillMemberList();

    CClientRoomObject* Room() const;
    // The chosen entry's list number; 0 without a choice.
    std::uint32_t ChosenList() const;
    // The number of managed levels (the level lists come first).
    std::uint32_t LevelListCount() const { return static_cast<std::uint32_t>(m_levels.size()); }
    // The last row showing `userId`, or -1.
    int RowOf(std::int32_t userId) const;
    void AppendRow(std::int32_t userId);
    // Adds to a level list after the level's checks; true when the request went out.
    bool AddToLevel(std::uint32_t level, std::int32_t userId);
    // Removes from a level list after the level's right; true when the request went out.
    bool RemoveFromLevel(std::uint32_t level, std::int32_t userId);
    void Tell(const std::u16string& text);

    CComboBox* m_kinds = nullptr;
    CWnd* m_userIdBox = nullptr;
    CWnd* m_addButton = nullptr;
    CWnd* m_removeButton = nullptr;
    CListCtrl* m_list = nullptr;
    // The id of the row last clicked; 0 none.
    std::int32_t m_clickedUser = 0;
    // The list number of the chosen kind.
    std::uint32_t m_chosenList = 0;
    // List number (1..n) -> managed level.
    std::map<std::uint32_t, std::uint32_t> m_levels;
    HFONT m_comboFont = nullptr;
};
