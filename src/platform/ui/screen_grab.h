// Grabs of a screen area as a 32-bit bottom-up DIB (B, G, R, X bytes, rows of width x 4), the
// form the recorder writes.
//
// Which thread calls: the UI thread (widgets are painted there).
#pragma once

#include "platform/ui/winuser.h"

#include <cstdint>
#include <vector>

namespace plat::ui {

// The area (screen coordinates) as `source` shows it: its client area with its children, the
// part that lies inside `area`. An all-zero area is the whole screen, whatever the source, which
// only an X11 display can give. The result is width x height of the area; parts outside the
// source stay black. False when nothing can be grabbed.
bool GrabScreenArea(HWND source, const RECT& area, int width, int height, std::vector<std::uint8_t>& dib);

// The size such a grab has (the area's, or the screen's for an all-zero area); false when none.
bool GrabAreaSize(HWND source, const RECT& area, int& width, int& height);

// The whole X screen at its own pixels (on a HiDPI screen more than its logical size), as a DIB
// of width x height; false without an X11 display.
bool GrabScreenPixels(std::vector<std::uint8_t>& dib, int& width, int& height);

}  // namespace plat::ui
