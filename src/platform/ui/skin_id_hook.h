// The skin window id of a window, for tools that list the program's windows (the inspection
// channel). Skinned windows live above the platform, so the skin library installs the reader.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

namespace plat::ui {

// Gives a window's skin window id, or 0 for a window that has none.
using SkinIdReader = int (*)(HWND window);
void SetSkinIdReader(SkinIdReader reader);
// 0 when no reader is installed or the window has no skin window id.
int SkinIdOf(HWND window);

}  // namespace plat::ui
