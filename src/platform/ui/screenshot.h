// Screenshots of windows: the client area as it shows now, and saving it (tests, the snapshot and
// recording features, the demo).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <QImage>

#include <string>

namespace plat::ui {
// The window's client area with its children, painted first where invalid. Null for a stale
// handle.
QImage GrabClient(HWND hwnd);
// Saves the grab as PNG (or by the name's extension); false when the window or file fails.
bool SaveClientShot(HWND hwnd, const std::string& path);
}  // namespace plat::ui
