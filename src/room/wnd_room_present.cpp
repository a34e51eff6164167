#include "room/wnd_room_present.h"

CWndRoomPresent::CWndRoomPresent(IRoomHost* host) : m_host(host) { }

CWndRoomPresent::~CWndRoomPresent() = default;

BOOL CWndRoomPresent::Create(CWnd* parent, UINT id)
{
    RECT none{};
    return CSkinBaseWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, none,
                                parent, id);
}

void CWndRoomPresent::AddRecentReceiver(std::int32_t, const std::u16string&) { }

void CWndRoomPresent::RemoveRecentReceiver(std::int32_t) { }
