// The room management dialog's automatic-chat page.
#include "room/wnd_tab_chat_mrg.h"

#include "app/local_database.h"
#include "room/auto_chat_table.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/user_object.h"

BEGIN_MESSAGE_MAP(CWndTabChatMrg, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CWndTabChatMrg::CWndTabChatMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabChatMrg::~CWndTabChatMrg() = default;

void CWndTabChatMrg::LoadAutoChat(std::vector<std::u16string>* lines)
{
    if (!lines) return;
    lines->clear();
    CUserObject* own = SessionOwnUser();
    CLocalDatabase* database = CLocalDatabase::GetInstance();
    if (own && database && database->IsOpen()) autochat::LoadAutoChat(database, own->userid, lines);
}

int CWndTabChatMrg::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // Without a room the page is not made, and with it not the dialog.
    if (!m_room || !m_room->RoomObject() || !SessionOwnUser()) return -1;
    return 0;
}
