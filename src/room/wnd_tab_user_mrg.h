// The room management dialog's member-lists page (skin window 1134): a combo (1135) chooses a
// list (each managed level of the pack, then the blacklist, the muted and the kicked list), a
// list control (1141) shows its user ids, a box (1136) takes an id to add, 1137 adds and 1139
// removes the clicked row's member.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndMainRoom;

class CWndTabUserMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kKindCombo = 1135;
    static constexpr UINT kUserIdBox = 1136;
    static constexpr UINT kAddButton = 1137;
    static constexpr UINT kRemoveButton = 1139;
    static constexpr UINT kMemberList = 1141;

    explicit CWndTabUserMrg(CWndMainRoom* room = nullptr);
    ~CWndTabUserMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1134; }

    // Selects the first list kind and shows its members again from the room record.
    void ReloadLists();

protected:
    CWndMainRoom* m_room;
};
