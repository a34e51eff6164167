// The plain window class of the room's effect windows: redrawn whole on any size change, the
// arrow cursor, the white stock brush. Each effect registers it under its own name.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

// TRUE when the class exists afterwards (an earlier registration counts).
BOOL RegisterEffectWindowClass(const char16_t* className);
