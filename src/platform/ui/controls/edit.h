// The system edit control (class "Edit"): its styles, messages and notifications. A program
// creates one with CreateWindowExW(.., u"Edit", ..) without registering the class; it sends the
// notifications to its parent as WM_COMMAND (MAKEWPARAM(id, code), the edit's handle) and asks
// its parent for its colours with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or
// disabled): the background is the answered brush, laid from the brush origin the parent set,
// the text is in the text colour it left. Keys and characters reach the window's procedure as
// WM_KEYDOWN and WM_CHAR first, so a subclassing procedure sees them before the edit; text
// committed by an input method arrives as WM_CHAR per UTF-16 unit, and the whole commit makes one
// EN_UPDATE and one EN_CHANGE.
//
// Editing: the caret and the selection follow the mouse (press, drag, Shift+click, double click)
// and the keys (arrows, Home, End, PageUp, PageDown, with Shift to select); Backspace and Delete;
// Ctrl+A selects all; Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z send WM_COPY, WM_CUT, WM_PASTE and
// EM_UNDO to the edit itself (so a subclass sees them), which use the system clipboard. Pasted
// and typed text follows ES_UPPERCASE / ES_LOWERCASE, ES_NUMBER (typed only) and the limit; a
// single-line edit pastes up to the first line break. A password edit does not copy or cut.
// A multi-line edit wraps its lines at the edit's width unless ES_AUTOHSCROLL or WS_HSCROLL;
// with WS_VSCROLL it has the window's own vertical bar (always shown, disabled while everything
// fits), whose range is the edit's lines, its page the lines shown and its position the first
// line shown; WM_VSCROLL scrolls it. Without ES_AUTOVSCROLL (or WS_VSCROLL) a multi-line edit
// takes no more lines than it shows, and without ES_AUTOHSCROLL a single-line edit no more text
// than its width: what does not fit is refused with EN_MAXTEXT, as is text beyond the limit.
//
// WM_GETDLGCODE: DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS, and DLGC_WANTMESSAGE for
// Enter in a multi-line edit with ES_WANTRETURN; the edit of an open combo box also wants Enter
// and Esc. The edit of a combo box passes Up, Down, PageUp, PageDown, F4 and Alt+Up / Alt+Down
// (and Enter and Esc while the list is open) to the combo box, and the wheel to its parent.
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
// The formatting rectangle (client coordinates): where the text is laid out. EM_SETRECT with a
// null rectangle goes back to the whole client area.
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SETRECT = 0x00B3;
constexpr UINT EM_SETRECTNP = 0x00B4;
constexpr UINT EM_SCROLLCARET = 0x00B7;  // scrolls the caret into view
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
// wParam the character shown for each one typed (0: the text itself, and ES_PASSWORD goes);
// ES_PASSWORD starts with U+25CF.
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
// wParam EC_LEFTMARGIN | EC_RIGHTMARGIN, lParam MAKELPARAM(left, right): blank pixels inside the
// formatting rectangle. EM_GETMARGINS gives MAKELONG(left, right).
constexpr UINT EM_SETMARGINS = 0x00D3;
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
constexpr WPARAM EC_USEFONTINFO = 0xFFFF;

// The clipboard messages of a window (the edit answers them).
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

// ---- notifications (WM_COMMAND's high word) ------------------------------------------------
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
// The text changed by the user, EM_REPLACESEL or (single line) WM_SETTEXT: EN_UPDATE before it
// is shown, EN_CHANGE after.
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;  // text refused: beyond the limit or the edit's room
constexpr WORD EN_VSCROLL = 0x0602;  // the user scrolled with the vertical bar
