// The room window's creation.
#include "room/wnd_main_room.h"

BEGIN_MESSAGE_MAP(CWndMainRoom, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CWndMainRoom::CWndMainRoom(CClientRoomObject* room, std::uint32_t roomId) : m_roomObject(room), m_roomId(roomId) { }

CWndMainRoom::~CWndMainRoom() = default;

int CWndMainRoom::OnCreate(CREATESTRUCTW* cs)
{
    if (cs) m_creationRect = RECT{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_maxButton = GetDlgItem(kMaximizeButton);
    return 0;
}

// Filled by the room window's own leaving logic; the frame already calls both.
void CWndMainRoom::SendLeaveRoom(int /*sendLeave*/) { }

void CWndMainRoom::CloseRoom() { }
