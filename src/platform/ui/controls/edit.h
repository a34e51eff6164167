// The system edit control (class "Edit"): its styles, messages and notifications. A program
// creates one with CreateWindowExW(.., u"Edit", ..) without registering the class; it sends the
// notifications to its parent as WM_COMMAND (MAKEWPARAM(id, code), the edit's handle) and asks
// its parent for its colours with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or
// disabled). Keys and characters reach the window's procedure as WM_KEYDOWN and WM_CHAR first, so
// a subclassing procedure sees them before the edit; text committed by an input method arrives
// as WM_CHAR per UTF-16 unit, and the whole commit makes one EN_CHANGE.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;  // single line: text may run past the right edge
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;  // typed characters: digits only

// ---- messages ------------------------------------------------------------------------------
// wParam, lParam: DWORD* receiving the start and end (either may be null); result
// MAKELONG(start, end). Positions count UTF-16 units, a line break of a multi-line edit as two
// ("\r\n", as WM_GETTEXT gives the text).
constexpr UINT EM_GETSEL = 0x00B0;
// wParam start, lParam end: -1 as start removes the selection, -1 as end selects to the end; the
// caret goes to the end given.
constexpr UINT EM_SETSEL = 0x00B1;
// wParam: may be undone (ignored); lParam: the text that replaces the selection.
constexpr UINT EM_REPLACESEL = 0x00C2;
// wParam: the most UTF-16 units the user may enter (0: the largest). Text set with WM_SETTEXT
// is not cut.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam TRUE / FALSE; keeps ES_READONLY in the style
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// ---- notifications (WM_COMMAND's high word) ------------------------------------------------
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
// The text changed by the user, EM_REPLACESEL or (single line) WM_SETTEXT.
constexpr WORD EN_CHANGE = 0x0300;
