// The system static control (class "Static"): a text label or a frame. A program creates one
// with CreateWindowExW(.., u"Static", ..) without registering the class.
//
// What it does:
// - Text (SS_LEFT, SS_CENTER, SS_RIGHT, SS_LEFTNOWORDWRAP, SS_SIMPLE; SS_CENTERIMAGE centres one
//   line vertically; SS_NOPREFIX, SS_ENDELLIPSIS, SS_PATHELLIPSIS): the background is the brush
//   the parent answers to WM_CTLCOLORSTATIC, the text is drawn in the text colour and background
//   mode the parent left in the context, in the window's font; a disabled static greys its text.
// - SS_BLACKFRAME, SS_GRAYFRAME, SS_WHITEFRAME draw a one-pixel frame and nothing else;
//   SS_BLACKRECT, SS_GRAYRECT, SS_WHITERECT fill the window. SS_SUNKEN adds a sunken edge inside
//   the window; WS_EX_CLIENTEDGE and WS_BORDER frames are the window's own.
// - SS_NOTIFY: a left press tells the parent STN_CLICKED, a double click STN_DBLCLK, enabling and
//   disabling STN_ENABLE / STN_DISABLE. Without SS_NOTIFY the static is transparent to the mouse
//   (WM_NCHITTEST answers HTTRANSPARENT): the window under it gets the mouse.
// - The static paints only in WM_PAINT and only what is still invalid: a subclass that paints
//   itself and then runs the default WM_PAINT inside its own open paint gets nothing drawn over
//   it. WM_SETTEXT and WM_ENABLE invalidate.
// - GWL_USERDATA is the program's own (the skin keeps its owner-draw item data there).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_GRAYRECT = 0x0005;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_GRAYFRAME = 0x0008;
constexpr DWORD SS_WHITEFRAME = 0x0009;
constexpr DWORD SS_SIMPLE = 0x000B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr DWORD SS_ENDELLIPSIS = 0x4000;
constexpr DWORD SS_PATHELLIPSIS = 0x8000;

// ---- notifications (WM_COMMAND's high word; SS_NOTIFY only) ---------------------------------
constexpr WORD STN_CLICKED = 0;
constexpr WORD STN_DBLCLK = 1;
constexpr WORD STN_ENABLE = 2;
constexpr WORD STN_DISABLE = 3;
