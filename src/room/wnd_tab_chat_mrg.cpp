// The room management dialog's automatic-chat page.
#include "room/wnd_tab_chat_mrg.h"

#include "app/config_values.h"
#include "app/local_database.h"
#include "app/skin_colors.h"
#include "chat/chat_edit_ctrl.h"
#include "chat/chat_markup.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/msgbox.h"
#include "room/auto_chat_table.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kNothingWritten[] = u"您还没有编辑好内容。";
constexpr char16_t kTooLong[] = u"您输入的文字或表情符号过长。";
constexpr char16_t kListFull[] = u"已经保存了%d条内容，请先删除旧的内容。";
constexpr char16_t kAlreadyKept[] = u"您已经保存了该条内容。";
constexpr char16_t kDatabaseFull[] = u"数据库已经保存了%d条内容，请先删除旧的内容。";
constexpr char16_t kChooseLine[] = u"请选择需要删除的内容。";
constexpr char16_t kAskSave[] = u"您是否想保存编辑的内容？";
constexpr char16_t kAskCaption[] = u"提示：";

// A message with its "%d" replaced by `count`.
std::u16string WithCount(std::u16string_view format, int count)
{
    // Only the first "%d" is replaced, and a format without one comes back unchanged. The count is
    // inserted as text, so no printf-style call is involved.
    std::u16string text(format);
    const std::size_t at = text.find(u"%d");
    if (at != std::u16string::npos) text.replace(at, 2, plat::Utf8ToUtf16(std::to_string(count)));
    return text;
}

// Blanks at both ends go.
std::u16string Trimmed(const std::u16string& text)
{
    constexpr std::u16string_view blanks = u" \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::u16string::npos) return {};
    // A non-blank character exists at this point, so `last` is never npos. For two blanks, "ab"
    // and one blank, first is 2 and last is 3, which keeps 2 characters.
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A negative height asks for the character height rather than the cell height. The caller owns the
// font and must delete it.
HFONT MakeTahoma(LONG height)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    const std::u16string_view face = u"Tahoma";
    // The copy brings no terminator; the zeroed structure supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// The bytes are taken over as they are, cbSize included, so the record must already hold a valid
// CHARFORMATW. The assertion stops the build if the two sizes ever differ.
CHARFORMATW FormatOfRoomFont(const RoomFontRecord& font)
{
    CHARFORMATW cf{};
    static_assert(sizeof cf == sizeof font);
    std::memcpy(&cf, &font, sizeof cf);
    return cf;
}

// The database when it is open; null otherwise.
CLocalDatabase* OpenDatabase()
{
    CLocalDatabase* database = CLocalDatabase::GetInstance();
    return database && database->IsOpen() ? database : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndTabChatMrg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_COMMAND(CWndTabChatMrg::kAddButton, AddLine)
ON_COMMAND(CWndTabChatMrg::kDeleteButton, DeleteLine)
ON_COMMAND_RANGE(CWndTabChatMrg::kEditCut, CWndTabChatMrg::kEditPaste, OnEditCommand)
END_MESSAGE_MAP()

CWndTabChatMrg::CWndTabChatMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

// OnDestroy normally has removed the editor already. If not, it goes before its font, because
// WM_SETFONT leaves the ownership of the font with this class.
CWndTabChatMrg::~CWndTabChatMrg()
{
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->DestroyWindow();
    m_edit.reset();
    if (m_editFont) DeleteObject(m_editFont);
    if (m_listFont) DeleteObject(m_listFont);
}

void CWndTabChatMrg::LoadAutoChat(std::vector<std::u16string>* lines)
{
    if (!lines) return;
    // Emptied before the member is looked up, so a caller never keeps old lines when nobody is
    // logged in.
    lines->clear();
    CUserObject* own = SessionOwnUser();
    if (own) autochat::LoadAutoChat(OpenDatabase(), own->userid, lines);
}

// ---- creation and layout -----------------------------------------------------------------------------

int CWndTabChatMrg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_addButton = GetDlgItem(kAddButton);
    m_deleteButton = GetDlgItem(kDeleteButton);

    // The editor's menu: a bar whose one popup holds the clipboard commands.
    m_editMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_editMenu);
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuW(popup, MF_STRING, kEditCut, u"剪切");
    ::AppendMenuW(popup, MF_STRING, kEditCopy, u"复制");
    ::AppendMenuW(popup, MF_STRING, kEditPaste, u"粘贴");
    // Appended with MF_POPUP, the popup belongs to the bar and is destroyed along with it.
    m_editMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"11");

    m_edit = std::make_unique<CChatEditCtrl>();
    // Created with an empty rectangle; the OnSize call at the end of this method gives it its
    // place.
    if (!m_edit->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | ES_WANTRETURN |
                            ES_MULTILINE,
                        RECT{0, 0, 0, 0}, this, kEditorId)) {
        m_edit.reset();
        return -1;
    }
    // Tahoma, 10 points.
    if (!m_editFont) m_editFont = MakeTahoma(-13);
    m_edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_editFont), TRUE);
    m_edit->SendMessage(EM_AUTOURLDETECT, 1);
    // A limit of 0 sets the rich edit's default maximum, not "no text". The real length check is
    // in AddLine.
    m_edit->SendMessage(EM_EXLIMITTEXT, 0, 0);
    // Detach gives up the handle, so the destructor of m_editMenu does not destroy the menu the
    // editor goes on using. The chosen commands arrive in OnEditCommand.
    m_edit->SetContextMenu(m_editMenu.Detach(), GetSafeHwnd());
    const CHARFORMATW cf = FormatOfRoomFont(g_clientSettings.roomFont);
    m_edit->SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));

    if (CComboBox* list = LineList()) {
        if (!m_listFont) m_listFont = MakeTahoma(-11);
        list->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont), TRUE);
    }

    // Without a room the page is not made, and with it not the dialog.
    CUserObject* own = SessionOwnUser();
    if (!m_room || !m_room->RoomObject() || !own) return -1;
    // Storing and clearing lines use this id, not the session's current member.
    m_userId = own->userid;
    m_roomId = static_cast<std::int32_t>(m_room->RoomObject()->roomid);

    // An existing table answers false as well: the page goes on either way.
    m_tables = autochat::TablesToCreate();
    // The order matters: the table must exist before the member's row can be made, and the row
    // before its lines are read.
    if (CLocalDatabase* database = OpenDatabase()) database->CreateTable(m_tables);
    EnsureMemberRow();
    FillLineList();

    RECT client{};
    GetClientRect(&client);
    // OnSize skips the editor while it does not exist, so the layout is run by hand once it does.
    OnSize(0, client.right, client.bottom);
    return 0;
}

void CWndTabChatMrg::OnDestroy()
{
    // The window is destroyed before its object is released, and the null pointer left behind
    // turns later sizing, editing and adding into no-ops.
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->DestroyWindow();
    m_edit.reset();
    CSkinBaseWnd::OnDestroy();
}

void CWndTabChatMrg::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // Margins are 20 at each side, 77 above and 93 below: a client area of 640 x 480 gives an
    // editor of 600 x 310.
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->MoveWindow(20, 77, cx - 40, cy - 170);
}

// Null when the skin has no such control or it is not a combo box; the callers test for it.
CComboBox* CWndTabChatMrg::LineList() const { return dynamic_cast<CComboBox*>(GetDlgItem(kLineList)); }

void CWndTabChatMrg::OnEditCommand(UINT id)
{
    if (!LineList() || !m_edit || !m_edit->GetSafeHwnd()) return;
    // The message map passes only 2000 to 2002, so what is neither cut nor copy is paste.
    const UINT message = id == kEditCut ? WM_CUT : id == kEditCopy ? WM_COPY : WM_PASTE;
    m_edit->SendMessage(message, 0, 0);
}

BOOL CWndTabChatMrg::PreTranslateMessage(MSG* msg)
{
    // Enter is consumed after either answer, so it cannot put a line break into the text. On yes,
    // AddLine makes its usual checks and may refuse the line.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (::MessageBoxW(GetSafeHwnd(), kAskSave, kAskCaption, MB_YESNO) == IDYES) AddLine();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

// ---- the lines ---------------------------------------------------------------------------------------------

void CWndTabChatMrg::EnsureMemberRow() { autochat::EnsureMemberRow(OpenDatabase(), m_userId, m_roomId); }

void CWndTabChatMrg::FillLineList()
{
    CComboBox* list = LineList();
    if (!list) return;
    std::vector<std::u16string> lines;
    autochat::LoadAutoChat(OpenDatabase(), m_userId, &lines);
    // The list is not emptied first, so a second call would show every line twice.
    for (const std::u16string& line : lines) list->AddString(line.c_str());
}

void CWndTabChatMrg::AddLine()
{
    CComboBox* list = LineList();
    if (!m_edit || !m_edit->GetSafeHwnd() || !list) return;
    const std::u16string text = Trimmed(m_edit->GetWindowText());
    if (text.empty()) {
        ShowSkinnedMessage(this, kNothingWritten);
        return;
    }
    // Five emoticon codes already add 400, which leaves 50 for the rest. Exactly 450 still passes.
    if (GetTextLengthWithEmoticons(text, u"@@", 80) > kMaxLineLength) {
        ShowSkinnedMessage(this, kTooLong);
        return;
    }
    if (list->GetCount() >= autochat::kLineCount) {
        ShowSkinnedMessage(this, WithCount(kListFull, autochat::kLineCount));
        return;
    }
    // The search covers the whole list and ignores case, so "Hello" is refused when "hello" is
    // there.
    if (list->FindStringExact(-1, text.c_str()) != CB_ERR) {
        ShowSkinnedMessage(this, kAlreadyKept);
        return;
    }
    const int index = list->AddString(text.c_str());
    list->SetCurSel(index);
    // A drop list has no edit box: this changes nothing.
    list->SendMessage(WM_CLEAR);
    // `text` is a copy, so emptying the editor before storing loses nothing.
    m_edit->ClearAll();
    StoreLine(text);
}

// Only a full row is reported to the member; any other result passes without a message.
void CWndTabChatMrg::StoreLine(const std::u16string& text)
{
    // The line stays in the list until the page is made again.
    if (autochat::StoreLine(OpenDatabase(), m_userId, text) == autochat::StoreResult::kFull)
        ShowSkinnedMessage(this, WithCount(kDatabaseFull, autochat::kLineCount));
}

void CWndTabChatMrg::DeleteLine()
{
    CComboBox* list = LineList();
    if (!list) return;
    const int selected = list->GetCurSel();
    if (selected == CB_ERR) {
        // With an empty list there is nothing to choose, so the button does nothing.
        if (list->GetCount() > 0) ShowSkinnedMessage(this, kChooseLine);
        return;
    }
    std::u16string text;
    // The text has to be read before the entry is deleted, as afterwards the index belongs to the
    // following entry.
    list->GetLBText(selected, text);
    list->DeleteString(static_cast<UINT>(selected));
    ClearLine(text);
}

// The stored line is looked up by its text, not by its position in the list, so the two orders
// need not agree.
void CWndTabChatMrg::ClearLine(const std::u16string& text) { autochat::ClearLine(OpenDatabase(), m_userId, text); }
