// The chat panes' view: a CHTMLWnd whose document carries the chat head, whose user links and
// video-call links become messages to the main frame, with the user menu and the edit menu.
//
// API (stable):
//   class CChatOutputView : public CHTMLWnd {
//     void SetHeadFlag(BOOL noScroll);            // the head without scrolling (before Create)
//     void SetRoomContext(CClientRoomObject* room, CUserObject* ownUser);
//     void SetRoomHost(IRoomHost* host);           // what its links and menus ask of the frame
//     std::int32_t GetSelectedUserId() const;
//     const std::u16string& GetSelectedNickname() const;
//     CMenuEx& GetUserMenu(); CMenuEx& GetEditMenu();
//   };
//
// The frame's messages go through the room host (IRoomHost::UserCommand; none: nothing is sent):
// - a click on a user link ("ormaid://N"): WM_UI_SET_TARGET_USER (0, N);
// - a click on a video-call link ("vcx://", any case) of a system line, when a room is open and
//   the callee's status has 0x200 or 0x400: WM_VIDEO_CALL_ACCEPT (1 for the "refuse" link, else
//   0; the address of a VideoCallRecord filled from the link, vcx_link.h, valid during the
//   call). Each such link works once;
// - http and https links open in the member's browser (OpenUrlInBrowser); nothing else opens,
//   and the view's document never changes by a click;
// - a right click on a user link selects the member (WM_UI_SET_TARGET_USER first) and opens the
//   user menu; elsewhere the edit menu opens (copy enabled only over selected text). A command of
//   the user menu sends WM_UI_SET_TARGET_USER (0, id) and then its message with lParam the id:
//     34465 WM_UI_USER_DIALOG       34466 WM_UI_REQUEST_VIDEO     34467 WM_UI_PUT_ON_MIC (1)
//     34468 WM_UI_PUT_ON_MIC (0)    34469 WM_UI_KICK_USER         34470 WM_UI_TOGGLE_BLOCK_USER
//     34471 WM_UI_BLACKLIST_USER    34472 WM_UI_ADD_MANAGER       34473 WM_UI_FWD_7441
//     34474 WM_UI_FWD_7442          34475 WM_UI_MUTE_USER         34476 WM_UI_USER_MENU_744F (1)
//     34477 WM_UI_VOTE              34483 WM_UI_KICK_USER_2
//     34484 WM_UI_AUTO_BAN (wParam: the address of the selected nickname, a std::u16string)
//   34481 sends WM_UI_LOCATE_USER (0, id) alone; 34478 copies the selection; 34482 does nothing.
//
// The room and the own user come from SetRoomContext, else from the session (g_pClientApp).
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/html_wnd.h"
#include "skinui/menu_ex.h"

#include <cstdint>
#include <string>

class CClientRoomObject;
class CUserObject;
class IRoomHost;

class CChatOutputView : public CHTMLWnd {
public:
    // Menu items (the command is the item id's low 16 bits).
    static constexpr UINT kItemUserDialog = 100001;
    static constexpr UINT kItemRequestVideo = 100002;
    static constexpr UINT kItemPutOnMic = 100003;
    static constexpr UINT kItemTakeMic = 100004;
    static constexpr UINT kItemKick = 100005;
    static constexpr UINT kItemBlock = 100006;
    static constexpr UINT kItemBlacklist = 100007;
    static constexpr UINT kItemAddManager = 100008;
    static constexpr UINT kItemCopyNumber = 100009;
    static constexpr UINT kItemCopyNickname = 100010;
    static constexpr UINT kItemMute = 100011;
    static constexpr UINT kItemVote = 100013;
    static constexpr UINT kItemCopy = 100014;
    static constexpr UINT kItemCut = 100015;
    static constexpr UINT kItemPaste = 100016;
    static constexpr UINT kItemLocate = 100017;
    static constexpr UINT kItemKick2 = 100019;
    static constexpr UINT kItemAutoBan = 100020;
    static constexpr UINT CommandOf(UINT item) { return item & 0xFFFF; }

    // The "saved from url" address of the document's first line.
    static constexpr char16_t kSavedFromUrl[] = u"http://www.orma.local/";

    CChatOutputView();
    ~CChatOutputView() override;

    void SetHeadFlag(BOOL noScroll) { m_noScrollHead = noScroll ? 1 : 0; }
    void SetRoomContext(CClientRoomObject* room, CUserObject* ownUser);
    void SetRoomHost(IRoomHost* host) { m_host = host; }

    std::int32_t GetSelectedUserId() const { return m_selectedUserId; }
    const std::u16string& GetSelectedNickname() const { return m_selectedNickname; }
    CMenuEx& GetUserMenu() { return m_userMenu; }
    CMenuEx& GetEditMenu() { return m_editMenu; }

protected:
    std::u16string InitialDocument() override;
    void OnLinkClicked(const std::u16string& url, BOOL* cancel, bool memberLine) override;
    void OnContextMenu(const std::u16string& href, const std::u16string& text, POINT point) override;

    int OnCreate(CREATESTRUCTW* cs);
    void OnMenuCommand(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    CClientRoomObject* Room() const;
    CUserObject* OwnUser() const;
    void BuildMenus();
    void ColourMenus();
    void ShowUserMenu(POINT screen);
    void ShowEditMenu(POINT screen);
    LRESULT SendToFrame(UINT message, WPARAM wParam, LPARAM lParam);

    std::int32_t m_selectedUserId = 0;
    std::u16string m_selectedNickname;
    BYTE m_noScrollHead = 0;
    CMenuEx m_userMenu;
    CMenuEx m_editMenu;
    CClientRoomObject* m_room = nullptr;
    CUserObject* m_ownUser = nullptr;
    IRoomHost* m_host = nullptr;
};
