// The system button control (class "Button"): push buttons, check boxes and radio buttons. A
// program creates one with CreateWindowExW(.., u"Button", ..) without registering the class.
//
// What it does:
// - A left press takes the focus and the capture and shows the button pushed; moving off the
//   button shows it up again, moving back pushed; the release inside clicks it (outside: nothing).
//   Space pressed and released on the focused button clicks it too; BM_CLICK clicks it at once.
// - A click of BS_AUTOCHECKBOX toggles its check, of BS_AUTO3STATE cycles unchecked, checked,
//   indeterminate, of BS_AUTORADIOBUTTON checks it and unchecks the other automatic radio buttons
//   of its group (siblings from one with WS_GROUP up to the next one). Then the parent gets
//   WM_COMMAND (MAKEWPARAM(id, BN_CLICKED), the button).
// - Arrow keys on a radio button move the focus to the previous / next radio button of its group
//   and click it.
// - Every change of look (check, pushed state, focus, text, enabling) is shown by invalidating:
//   the button paints only in WM_PAINT and only what is still invalid, so a subclass that paints
//   the whole button first leaves the default paint nothing to draw, and WM_SETREDRAW FALSE
//   suppresses every paint. The look changes go through BM_SETSTATE and BM_SETCHECK sent to the
//   window itself, so a subclass sees them.
// - Colours: a check box or radio button fills its background with the brush its parent answers
//   to WM_CTLCOLORSTATIC and writes its text in the colour the parent left; a push button paints
//   the system's button face.
// - WM_GETDLGCODE: DLGC_BUTTON with DLGC_DEFPUSHBUTTON or DLGC_UNDEFPUSHBUTTON for a push button,
//   DLGC_RADIOBUTTON and DLGC_WANTARROWS for a radio button.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;  // the dialog's default button: a heavier frame
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_LEFTTEXT = 0x0020;  // check box / radio button: the box right of the text
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_MULTILINE = 0x2000;  // the text wraps at the button's width

// ---- messages ------------------------------------------------------------------------------
constexpr UINT BM_GETCHECK = 0x00F0;  // result BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
// wParam the check state; ignored by push buttons. Checking a radio button gives it WS_TABSTOP,
// unchecking takes it away (the group's tab stop is its checked button).
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;  // check state | BST_PUSHED | BST_FOCUS
constexpr UINT BM_SETSTATE = 0x00F3;  // wParam TRUE: show pushed; FALSE: show up
constexpr UINT BM_SETSTYLE = 0x00F4;  // wParam the new button type and flags, lParam TRUE: redraw
constexpr UINT BM_CLICK = 0x00F5;     // clicks an enabled button as the user would

constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr WPARAM BST_INDETERMINATE = 0x0002;
constexpr WPARAM BST_PUSHED = 0x0004;
constexpr WPARAM BST_FOCUS = 0x0008;

// ---- notifications (WM_COMMAND's high word) ------------------------------------------------
constexpr WORD BN_CLICKED = 0;
