// The room management dialog's automatic-chat page (skin window 1174): the member's own canned
// chat lines, at most 20, kept in the local database's table "Tab_Automatic_Chat". The member
// writes a line in the editor (2003), adds it (1176) and deletes lines (1177) from the list of
// stored ones (combo 1175). The chat input offers the lines as preset phrases through
// LoadAutoChat.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>
#include <vector>

class CWndMainRoom;

class CWndTabChatMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kLineList = 1175;
    static constexpr UINT kAddButton = 1176;
    static constexpr UINT kDeleteButton = 1177;
    static constexpr UINT kEditorId = 2003;

    explicit CWndTabChatMrg(CWndMainRoom* room = nullptr);
    ~CWndTabChatMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1174; }

    // Empties `lines`, then appends the own member's non-empty lines, str1 to str20 in order.
    // Needs no page window; without the database or the own member the list stays empty.
    static void LoadAutoChat(std::vector<std::u16string>* lines);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    DECLARE_MESSAGE_MAP()

    CWndMainRoom* m_room;
};
