// Cursors and icons. The stock cursors the windows use map to Qt's cursor shapes; SetCursor
// shows one over the window under the mouse (or the capture window) until the next WM_SETCURSOR.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/gdi/gdi_objects.h"

#include <cstdint>

namespace plat {
// Defined in cursor_internal.h (a Qt cursor shape, an icon picture).
struct UiCursor;
struct UiIcon;
}  // namespace plat

using HCURSOR = plat::UiCursor*;
using HICON = plat::UiIcon*;

// Resource ids travel as small integers in a name pointer, as on Windows.
inline const char16_t* MAKEINTRESOURCEW(int id)
{
    return reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(const char16_t* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

// Stock cursors only (instance ignored); an unknown id gives null.
HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The program's icon is resource 128 (IDI_APPLICATION gives the same): a shared 32 x 32 picture
// (a round blue badge with a white centre, transparent around it; the file "icons/128.png" in
// the program's folder, which the build generates) that lives for the process; DestroyIcon
// refuses it. Other ids give null.
HICON LoadIconW(HINSTANCE instance, const char16_t* name);
BOOL DestroyIcon(HICON icon);
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
// Draws the icon at (x, y), scaled to cx x cy (0: the icon's own size, or the system icon size
// with DI_DEFAULTSIZE). DI_NORMAL composes it over the destination by its mask; DI_IMAGE copies
// its colours without the mask; DI_MASK alone blackens the icon's opaque pixels. With a flicker
// brush the icon's rectangle is filled with the brush first, as the off-screen drawing does.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

namespace plat::ui {
// Icons made by CreateIconFromImage (and image lists' GetIcon) and not yet destroyed.
int LiveIcons();
}  // namespace plat::ui
