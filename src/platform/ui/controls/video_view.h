// The video view (class "OrmaVideoView"): a child window that shows the last picture given to it,
// scaled into its client area, black while it has none. The video display of a window creates one
// and hands it each decoded picture. Mouse input passes through it (it answers HTTRANSPARENT) to
// the window it sits in, so a click on the picture is a click on the control that hosts it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

// Shows a 24-bit picture of B, G, R bytes, rows of width * 3 bytes, the bottom row first (the
// decoder's layout). FALSE for a window that is not a video view or a picture of no size.
BOOL VideoViewSetPicture(HWND view, const BYTE* bgrBottomUp, int width, int height);
// Back to black.
BOOL VideoViewClear(HWND view);
