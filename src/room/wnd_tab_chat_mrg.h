// The room management dialog's automatic-chat page (skin window 1174): the member's own canned
// chat lines, at most 20, kept in the local database's table "Tab_Automatic_Chat". The member
// writes a line in the editor (2003), adds it (1176) and deletes lines (1177) from the list of
// stored ones (combo 1175). The chat input offers the lines as preset phrases through
// LoadAutoChat. Without the database the list still takes additions and deletions; nothing is
// written then.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CWndMainRoom;
class CChatEditCtrl;
class CComboBox;

class CWndTabChatMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kLineList = 1175;
    static constexpr UINT kAddButton = 1176;
    static constexpr UINT kDeleteButton = 1177;
    static constexpr UINT kEditorId = 2003;
    static constexpr UINT kEditCut = 2000;
    static constexpr UINT kEditCopy = 2001;
    static constexpr UINT kEditPaste = 2002;
    // The longest line, counting each emoticon code as 80 more.
    static constexpr int kMaxLineLength = 450;

    explicit CWndTabChatMrg(CWndMainRoom* room = nullptr);
    ~CWndTabChatMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1174; }

    // Empties `lines`, then appends the own member's non-empty lines, str1 to str20 in order.
    // Needs no page window; without the database or the own member the list stays empty.
    static void LoadAutoChat(std::vector<std::u16string>* lines);

    // Enter asks whether to keep the edited line (and never reaches the editor); Escape is
    // consumed, so the dialog does not close by it.
    BOOL PreTranslateMessage(MSG* msg) override;

    CChatEditCtrl* Editor() const { return m_edit.get(); }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnEditCommand(UINT id);
    DECLARE_MESSAGE_MAP()

    // The member's row, made on his first visit with twenty free lines.
    void EnsureMemberRow();
    // The member's stored lines into the list.
    void FillLineList();
    // The editor's text as a new line: checked, put into the list and stored.
    void AddLine();
    // The selected line out of the list and the database.
    void DeleteLine();
    void StoreLine(const std::u16string& text);
    void ClearLine(const std::u16string& text);

    CComboBox* LineList() const;

    CWndMainRoom* m_room;
    std::unique_ptr<CChatEditCtrl> m_edit;
    CMenuEx m_editMenu;
    CWnd* m_addButton = nullptr;
    CWnd* m_deleteButton = nullptr;
    std::map<std::u16string, std::u16string> m_tables;
    HFONT m_editFont = nullptr;
    HFONT m_listFont = nullptr;
    std::int32_t m_userId = 0;
    std::int32_t m_roomId = 0;
};
