// The room wait popup: its skin window carries the page; nothing of its own yet.
#include "lobby/wnd_wait_join_room.h"

CWndWaitToJoinRoom::CWndWaitToJoinRoom(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndWaitToJoinRoom::~CWndWaitToJoinRoom() = default;
