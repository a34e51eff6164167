// The private window messages of the skin library, by which a skinned window, its controls and
// the program's window classes talk to each other, and the records some of them carry.
//
// Which thread calls: the UI thread (every message here is sent between windows of that thread).
#pragma once

#include "platform/ui/winuser.h"

namespace SkinKit {

// To a skinned window: wParam 1 asks the x, 2 the y of its resize point (client coordinates of
// the window); lParam the asking control's window. Other wParam values get the default answer.
constexpr UINT WM_GET_RESIZING_POINT = 0x0469;
// To a control, from the factory: wParam 1 when the control's rectangle crosses the window's
// resize point (the window's answer to WM_RECT_CROSSES_RESIZING_POINT), else 0.
constexpr UINT WM_SET_CROSSES_RESIZING_POINT = 0x046A;
// To a skinned window: wParam a RECT* in the window's client coordinates; 1 when the resize
// point's y lies within [top, bottom] or its x within [left, right] (both ends included), else 0.
constexpr UINT WM_RECT_CROSSES_RESIZING_POINT = 0x046F;
// From a skinned window to itself on every resize, per control: lParam the control's window.
// A non-zero answer lets the control move (the base answers 1); a window class answers 0 to keep
// a control where it is.
constexpr UINT WM_CAN_MOVE_CHILD = 0x0470;
// From a skinned control to its parent before it handles a mouse message: wParam
// MAKELONG(mouse message, control id), lParam the mouse message's lParam. The answer is not used.
constexpr UINT WM_CHILD_MOUSE_BUTTON = 0x0474;
// From a skinned control to its parent before it paints: wParam the control id, lParam a
// DRAWITEMSTRUCT* whose hDC is the context to paint. Non-zero: the parent has painted the
// control, which then draws nothing of its own.
constexpr UINT WM_CHILD_OWNER_DRAW = 0x0475;

// From a skinned control to its parent before it shows a tooltip: wParam a std::u16string* holding
// the text the control means to show, which the parent may change; lParam the control's window.
// The answer is not used.
constexpr UINT WM_GET_TOOLTIP_TEXT = 0x05F5;
// From a skinned list to its parent at the start of each paint that shows the skin: wParam the
// list's paint context (CPaintDC*), lParam the list's window. Non-zero: the parent has painted
// the list, which then only finishes its default processing. (The same number is a message of
// the session's windows too: it is only ever meant here, between a list and its parent.)
constexpr UINT WM_LIST_PREPAINT = 0x07E9;

// WM_NOTIFY code of a skinned button about to draw its caption; lParam a NmDrawButtonText*.
// A non-zero answer: the parent has drawn the caption.
constexpr UINT NM_DRAWBUTTONTEXT = static_cast<UINT>(-31);

struct NmDrawButtonText {
    NMHDR hdr;    // hwndFrom the button, idFrom its id, code NM_DRAWBUTTONTEXT
    HDC dc;       // the context the caption goes to (the button's memory picture)
    RECT rect;    // the text rectangle
    UINT format;  // the DrawText format
};

}  // namespace SkinKit
