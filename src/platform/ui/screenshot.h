// Screenshots of windows: the client area as it shows now, and saving it (tests, the snapshot and
// recording features, the demo).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <string>

namespace plat::ui {
// (The picture itself, GrabClient, is in window_internal.h.)
// Saves the grab as PNG (or by the name's extension); false when the window or file fails.
bool SaveClientShot(HWND hwnd, const std::string& path);
}  // namespace plat::ui
