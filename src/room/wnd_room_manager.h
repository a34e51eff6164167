// The room management dialog (skin window 1127): four pages chosen by the radios 1130-1133 (the
// member lists, the notice and welcome text, the room's properties, the own automatic chat
// lines), each guarded by a right of the member's level (31, 30, 31, 32). The room control bar
// makes it, runs it modally and deletes it after a run that ended with a non-zero result: 1128
// saves the property and declaration pages and ends with 1, 1129 and 1063 end with 1 without
// saving, WM_DESTROY ends with 0. A save that cannot go out because a text the server sent fills
// its request field (a room name, second text, notice or welcome text without room for its
// terminating zero) is no save: 1128 then tells the member which text is too long and stays
// open with his edits, and a switch of pages is refused with the same message.
//
// A switch between pages first asks the property page and then the declaration page whether
// their unsaved changes may be saved; the page is shown only when both agree. A member without
// the clicked page's right lands on the automatic-chat page when he has right 32, else goes back
// to the page he came from and is told "对不起，您不能使用该功能！" once.
//
// Escape closes nothing: the dialog keys turn it into IDCANCEL for the page (or the dialog) that
// holds the focus, and neither answers it.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_tab_chat_mrg.h"
#include "room/wnd_tab_declare_mrg.h"
#include "room/wnd_tab_property_mrg.h"
#include "room/wnd_tab_user_mrg.h"
#include "skinui/skinkit/skin_base_wnd.h"

class CWndMainRoom;

class CWndRoomManager : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kSaveButton = 1128;
    static constexpr UINT kCancelButton = 1129;
    static constexpr UINT kCloseButton = 1063;
    static constexpr UINT kRadioUsers = 1130;
    static constexpr UINT kRadioDeclare = 1131;
    static constexpr UINT kRadioProperty = 1132;
    static constexpr UINT kRadioAutoChat = 1133;
    // The pages' control ids.
    static constexpr UINT kPropertyPageId = 10007;
    static constexpr UINT kDeclarePageId = 10008;
    static constexpr UINT kUserPageId = 10009;
    static constexpr UINT kChatPageId = 10010;
    // The rights of the pages.
    static constexpr int kRightDeclare = 30;
    static constexpr int kRightUsersAndProperty = 31;
    static constexpr int kRightAutoChat = 32;

    explicit CWndRoomManager(CWndMainRoom* room = nullptr);
    ~CWndRoomManager() override;

    void SetSkinWindowID() override { m_skinWindowId = 1127; }

    // Ends a running modal loop with 0 and closes the window; nothing without a window.
    void EndWithZero();

    CWndTabPropertyMrg& PropertyPage() { return m_propertyPage; }
    CWndTabDeclareMrg& DeclarePage() { return m_declarePage; }
    CWndTabUserMrg& UserPage() { return m_userPage; }
    CWndTabChatMrg& ChatPage() { return m_chatPage; }
    // The radio of the page last shown (1130-1133).
    int LastShownRadio() const { return m_lastRadio; }

    void OnTabUsers();
    void OnTabDeclare();
    void OnTabProperty();
    void OnTabAutoChat();
    void OnSaveAndClose();
    void OnCloseDialog();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool OwnHas(int right) const;
    bool HasOwnUser() const;
    // The switch to `radio`'s page once its right is granted: asks the two pages, then shows.
    void ShowPage(int radio, CWnd& page);
    // The fallback of a refused page; runs the last radio's switch once.
    void FallBack();
    void EndRun(int result);

    CWndTabPropertyMrg m_propertyPage;
    CWndTabDeclareMrg m_declarePage;
    CWndTabUserMrg m_userPage;
    CWndTabChatMrg m_chatPage;
    CWnd* m_radioUsers = nullptr;
    int m_lastRadio = kRadioUsers;
    CWndMainRoom* m_room;
    // Set while the fallback runs the last radio's switch: a second fallback inside it stops.
    bool m_fallingBack = false;
};
