// The system hot key control (class "msctls_hotkey32", HOTKEY_CLASSW): a field in which the user
// presses a key combination, shown as text ("Ctrl + Alt + A"). A program creates one with
// CreateWindowExW(.., HOTKEY_CLASSW, ..) without registering the class.
//
// What it does:
// - A left press takes the focus. While it has the focus, the modifiers held show as they are
//   pressed ("Ctrl + Shift + "); a key other than a modifier, with the modifiers held, becomes the
//   hot key and the parent gets WM_COMMAND EN_CHANGE. Backspace or Delete without modifiers clears
//   it ("None"); Tab, Enter and Esc without modifiers are left to the dialog keys. A combination the
//   rules (HKM_SETRULES) call invalid takes the rules' modifiers instead of those held.
// - The text names the modifiers in the order Ctrl, Shift, Alt, joined by " + ", then the key;
//   WM_GETTEXT answers that text.
// - Every window of the class has a two-pixel frame (WS_EX_CLIENTEDGE is added while it is made).
// - Painting: the background is erased in WM_ERASEBKGND (the window colour); WM_PAINT draws the
//   text (transparent, in the window text colour, grey when disabled) and the caret after it while
//   focused, without erasing again, so a subclass that paints the background on WM_ERASEBKGND
//   keeps it under the text.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define HOTKEY_CLASSW u"msctls_hotkey32"

// ---- the modifiers (the high byte of the hot key) ---------------------------------------------
constexpr WORD HOTKEYF_SHIFT = 0x01;
constexpr WORD HOTKEYF_CONTROL = 0x02;
constexpr WORD HOTKEYF_ALT = 0x04;
constexpr WORD HOTKEYF_EXT = 0x08;

// ---- combinations the rules may call invalid -------------------------------------------------
constexpr WORD HKCOMB_NONE = 0x0001;  // no modifier
constexpr WORD HKCOMB_S = 0x0002;
constexpr WORD HKCOMB_C = 0x0004;
constexpr WORD HKCOMB_A = 0x0008;
constexpr WORD HKCOMB_SC = 0x0010;
constexpr WORD HKCOMB_SA = 0x0020;
constexpr WORD HKCOMB_CA = 0x0040;
constexpr WORD HKCOMB_SCA = 0x0080;

// ---- messages ------------------------------------------------------------------------------
// wParam MAKEWORD(virtual key, HOTKEYF_ modifiers); 0 clears. No EN_CHANGE.
constexpr UINT HKM_SETHOTKEY = WM_USER + 1;
constexpr UINT HKM_GETHOTKEY = WM_USER + 2;  // result MAKEWORD(virtual key, modifiers)
// wParam the HKCOMB_ combinations that are invalid; lParam's low word the HOTKEYF_ modifiers used
// instead.
constexpr UINT HKM_SETRULES = WM_USER + 3;
