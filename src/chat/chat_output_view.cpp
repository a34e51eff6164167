/*
 * Turns clicks in a chat pane's page into messages for the room host. The page starts from one of
 * two chat heads and an empty body; a left click is cancelled there and sorted by its link's
 * scheme. A right click on a user link stores that member as the selection and opens the user
 * menu, elsewhere it opens the edit menu. A menu choice comes back as WM_COMMAND with 16 bits of
 * the item id, and OnMenuCommand applies it to the stored selection, so the selection has to be
 * set before the menu opens.
 */
#include "chat/chat_output_view.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/room_host.h"
#include "app/skin_colors.h"
#include "chat/chat_html.h"
#include "chat/vcx_link.h"
#include "foundation/util/browser.h"
#include "platform/base/text.h"
#include "platform/ui/web/chat_view.h"
#include "platform/ui/web/web_engine.h"
#include "session/client_application.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/user_object.h"

namespace {

constexpr std::u16string_view kUserScheme = u"ormaid://";

struct ItemText {
    UINT id;  // 0: a separator
    const char16_t* text;
};

// The second kick item and the auto-ban item are absent here because ShowUserMenu appends them
// according to the member's rights each time the menu opens.
constexpr ItemText kUserItems[] = {
    {CChatOutputView::kItemUserDialog, u"看看这家伙的老底"},
    {CChatOutputView::kItemCopyNumber, u"复制用户号码"},
    {CChatOutputView::kItemCopyNickname, u"复制用户昵称"},
    {CChatOutputView::kItemLocate, u"定位"},
    {0, nullptr},
    {CChatOutputView::kItemRequestVideo, u"请求私聊，看看长的怎样"},
    {CChatOutputView::kItemVote, u"投她一票"},
    {CChatOutputView::kItemAddManager, u"这小子是这里常客，把他加管理吧"},
    {CChatOutputView::kItemPutOnMic, u"递麦"},
    {CChatOutputView::kItemTakeMic, u"收麦"},
    {0, nullptr},
    {CChatOutputView::kItemBlacklist, u"加入黑名单"},
    {CChatOutputView::kItemMute, u"禁言十分钟,这个人很烦"},
    {CChatOutputView::kItemBlock, u"屏蔽他，这个人很烦"},
    {CChatOutputView::kItemKick, u"踢出房间，这个人违规"},
};
constexpr char16_t kBlockText[] = u"屏蔽他，这个人很烦";
constexpr char16_t kUnblockText[] = u"解除屏蔽";
constexpr char16_t kKick2Text[] = u"大踢，这个人违规";
constexpr char16_t kAutoBanText[] = u"自动封号";

constexpr ItemText kEditItems[] = {
    {CChatOutputView::kItemCut, u"剪切"},
    {CChatOutputView::kItemCopy, u"复制"},
    {CChatOutputView::kItemPaste, u"粘贴"},
};

// The user menu's commands: the message sent after WM_UI_SET_TARGET_USER, and its wParam.
struct UserCommand {
    UINT command;
    UINT message;
    WPARAM wParam;
};
// Each command is an item id cut to 16 bits: 100001 & 0xFFFF is 34465. Copy, locate and auto-ban
// have no row because OnMenuCommand handles them before it searches this table.
constexpr UserCommand kUserCommands[] = {
    {34465, WM_UI_USER_DIALOG, 0},    {34466, WM_UI_REQUEST_VIDEO, 0}, {34467, WM_UI_PUT_ON_MIC, 1},
    {34468, WM_UI_PUT_ON_MIC, 0},     {34469, WM_UI_KICK_USER, 0},     {34470, WM_UI_TOGGLE_BLOCK_USER, 0},
    {34471, WM_UI_BLACKLIST_USER, 0}, {34472, WM_UI_ADD_MANAGER, 0},   {34473, WM_UI_FWD_7441, 0},
    {34474, WM_UI_FWD_7442, 0},       {34475, WM_UI_MUTE_USER, 0},     {34476, WM_UI_USER_MENU_744F, 1},
    {34477, WM_UI_VOTE, 0},           {34483, WM_UI_KICK_USER_2, 0},
};
// These two checks tie the literal numbers above to the item constants at both ends of the command
// range, so renumbering either end stops the build instead of misrouting commands.
static_assert(CChatOutputView::CommandOf(CChatOutputView::kItemUserDialog) == 34465);
static_assert(CChatOutputView::CommandOf(CChatOutputView::kItemAutoBan) == 34484);

bool HasRight(int level, int targetLevel, int right) { return CheckUserRight(level, targetLevel, right, nullptr); }

}  // namespace

BEGIN_MESSAGE_MAP(CChatOutputView, CHTMLWnd)
ON_WM_CREATE()
ON_COMMAND_RANGE(CChatOutputView::CommandOf(CChatOutputView::kItemUserDialog),
                 CChatOutputView::CommandOf(CChatOutputView::kItemAutoBan), OnMenuCommand)
END_MESSAGE_MAP()

CChatOutputView::CChatOutputView() = default;

CChatOutputView::~CChatOutputView() = default;

void CChatOutputView::SetRoomContext(CClientRoomObject* room, CUserObject* ownUser)
{
    m_room = room;
    m_ownUser = ownUser;
}

CClientRoomObject* CChatOutputView::Room() const
{
    // A room given through SetRoomContext wins over the session's. The result is null when neither
    // exists, so callers test it.
    if (m_room) return m_room;
    return g_pClientApp && g_pClientApp->RoomManager() ? g_pClientApp->RoomManager()->Room() : nullptr;
}

CUserObject* CChatOutputView::OwnUser() const
{
    if (m_ownUser) return m_ownUser;
    return SessionOwnUser();
}

LRESULT CChatOutputView::SendToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_host ? m_host->UserCommand(message, wParam, lParam) : 0;
}

int CChatOutputView::OnCreate(CREATESTRUCTW* cs)
{
    // The base class goes first, and its -1 is passed on so that window creation fails before any
    // menu is built.
    if (CHTMLWnd::OnCreate(cs) == -1) return -1;
    BuildMenus();
    return 0;
}

std::u16string CChatOutputView::InitialDocument()
{
    // The 0022 is the length of kSavedFromUrl, 22 characters; an address of another length needs
    // another count. The head flag is read here, so changing it later leaves a document already
    // built as it is.
    return std::u16string(u"<!-- saved from url=(0022)") + kSavedFromUrl + u" -->\n<HTML>\n" +
           (m_noScrollHead ? GetChatHtmlHeadNoScroll() : GetChatHtmlHead()) + u"<BODY></BODY>";
}

void CChatOutputView::BuildMenus()
{
    m_userMenu.CreatePopupMenu();
    for (const ItemText& item : kUserItems) {
        if (item.id)
            m_userMenu.AppendMenu(MF_STRING, item.id, item.text);
        else
            m_userMenu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    }
    m_editMenu.CreatePopupMenu();
    for (const ItemText& item : kEditItems) m_editMenu.AppendMenu(MF_STRING, item.id, item.text);
}

void CChatOutputView::ColourMenus()
{
    for (CMenuEx* menu : {&m_userMenu, &m_editMenu}) ColorMenuFromSkin(*menu);
}

void CChatOutputView::OnLinkClicked(const std::u16string& url, BOOL* cancel, bool memberLine)
{
    if (cancel) *cancel = TRUE;  // nothing replaces the log
    const std::u16string scheme = plat::ui::web::SchemeOf(url);
    if (scheme == u"ormaid") {
        const std::size_t at = url.find(u"://");
        const std::int32_t id = at == std::u16string::npos ? 0 : _wtoi(url.c_str() + at + 3);
        SendToFrame(WM_UI_SET_TARGET_USER, 0, static_cast<LPARAM>(id));
        return;
    }
    if (scheme == u"vcx") {
        // Call links come only from the program's own lines.
        CClientRoomObject* room = Room();
        if (memberLine || !room) return;
        VideoCallRecord record;
        bool refuse = false;
        if (!ParseVcxLink(url, record, refuse)) return;
        std::uint32_t status = 0;
        if (room->QueryUserStatus(static_cast<std::int32_t>(VcxCallee(record)), &status) != 0) return;
        // Either bit is enough: a status of 0x300 passes through 0x200, while 0x100 sends nothing.
        // The record is a local variable, so its address is good only until SendToFrame returns.
        if (status & (0x200 | 0x400))
            SendToFrame(WM_VIDEO_CALL_ACCEPT, refuse ? 1 : 0, reinterpret_cast<LPARAM>(&record));
        return;
    }
    if (scheme == u"http" || scheme == u"https") OpenUrlInBrowser(url);
}

void CChatOutputView::OnContextMenu(const std::u16string& href, const std::u16string& text, POINT point)
{
    ClientToScreen(&point);
    // The scheme is matched in lower case and anywhere in the address, not just at its start.
    const std::size_t at = href.find(kUserScheme);
    if (at == std::u16string::npos) {
        ShowEditMenu(point);
        return;
    }
    m_selectedUserId = _wtoi(href.c_str() + at + kUserScheme.size());
    m_selectedNickname = text;
    SendToFrame(WM_UI_SET_TARGET_USER, 0, static_cast<LPARAM>(m_selectedUserId));
    ShowUserMenu(point);
}

void CChatOutputView::ShowUserMenu(POINT screen)
{
    if (!m_userMenu.GetSafeHmenu()) return;
    CClientRoomObject* room = Room();
    const bool blocked = room && room->IsUserChatBlocked(m_selectedUserId);
    m_userMenu.ModifyMenu(kItemBlock, kItemBlock, blocked ? kUnblockText : kBlockText);
    // Both levels stay 0 when the user is not found, and the rights below are then checked with
    // that 0.
    int ownLevel = 0, selectedLevel = 0;
    if (CUserObject* own = OwnUser()) ownLevel = own->level;
    if (room) {
        if (CRefPtr<CUserObject> user = room->GetUser(m_selectedUserId)) selectedLevel = user->level;
    }
    // The same menu object serves every right click, so the items appended last time are removed
    // first; otherwise a second opening would list them twice.
    m_userMenu.RemoveMenu(kItemKick2);
    m_userMenu.RemoveMenu(kItemAutoBan);
    if (HasRight(ownLevel, selectedLevel, 76)) m_userMenu.AppendMenu(MF_STRING, kItemKick2, kKick2Text);
    // The target level is a fixed 0 here, so this item depends on the own level alone, unlike the
    // one above.
    if (HasRight(ownLevel, 0, 79)) m_userMenu.AppendMenu(MF_STRING, kItemAutoBan, kAutoBanText);
    ColourMenus();
    m_userMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CChatOutputView::ShowEditMenu(POINT screen)
{
    if (!m_editMenu.GetSafeHmenu() || !GetBrowserWindow()) return;
    // The selection's kind comes from the page; the menu opens once it is known (from the view's
    // own message, outside the engine).
    const HWND self = m_hWnd;
    plat::ui::web::ChatViewSelectionIsText(GetBrowserWindow(), [this, self, screen](BOOL ok, long long text) {
        // The answer may arrive after the window is destroyed. The handle was copied into the
        // lambda so that it can be tested before any member is touched through `this`.
        if (!IsWindow(self)) return;
        m_editMenu.EnableMenuItem(kItemCut, MF_BYCOMMAND | MF_GRAYED);
        m_editMenu.EnableMenuItem(kItemPaste, MF_BYCOMMAND | MF_GRAYED);
        // Copy needs both a successful query and selected text; a failed query greys it whatever
        // `text` holds.
        m_editMenu.EnableMenuItem(kItemCopy, MF_BYCOMMAND | (ok && text ? MF_ENABLED : MF_GRAYED));
        ColourMenus();
        m_editMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    });
}

void CChatOutputView::OnMenuCommand(UINT id)
{
    const LPARAM user = static_cast<LPARAM>(m_selectedUserId);
    switch (id) {
    case CommandOf(kItemCopy):
        if (GetBrowserWindow()) plat::ui::web::ChatViewCopy(GetBrowserWindow());
        return;
    case CommandOf(kItemLocate): SendToFrame(WM_UI_LOCATE_USER, 0, user); return;
    case CommandOf(kItemAutoBan):
        SendToFrame(WM_UI_SET_TARGET_USER, 0, user);
        // The wParam is the address of the view's own string, which the next right click on a user
        // link overwrites.
        SendToFrame(WM_UI_AUTO_BAN, reinterpret_cast<WPARAM>(&m_selectedNickname), user);
        return;
    default: break;
    }
    // A command in the range but without a row, such as 34482, leaves the loop with nothing sent.
    for (const UserCommand& c : kUserCommands) {
        if (c.command != id) continue;
        SendToFrame(WM_UI_SET_TARGET_USER, 0, user);
        SendToFrame(c.message, c.wParam, user);
        return;
    }
}
