// The room management dialog's member-lists page.
#include "room/wnd_tab_user_mrg.h"

#include "room/wnd_main_room.h"

CWndTabUserMrg::CWndTabUserMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabUserMrg::~CWndTabUserMrg() = default;

void CWndTabUserMrg::ReloadLists() { }
