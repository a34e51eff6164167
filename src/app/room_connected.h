// The main frame's room-connected flag: 1 while the room server has greeted the client, 0 at the
// frame's creation and once a room is left or closed. Written by the UI thread; read also by the
// media engine's video thread (decoded pictures) and audio threads (level feeds).
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>

extern std::atomic<BOOL> g_bRoomConnected;
