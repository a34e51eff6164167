// The system up-down control (class "msctls_updown32", UPDOWN_CLASSW): two arrows that count a
// position up and down inside a range, usually beside a "buddy" window (an edit) that shows it. A
// program creates one with CreateWindowExW(.., UPDOWN_CLASSW, ..) without registering the class.
//
// What it does:
// - A range between a lower and an upper end (lower 100, upper 0 at first: until a range is set,
//   the up arrow counts down) and a position kept inside it. The up arrow (the upper half; with
//   UDS_HORZ the right half) moves the position one step towards the upper end, the down arrow
//   (the lower half; the left half) one step towards the lower end.
// - A left press on an arrow takes the capture and counts once; while the button stays down on that
//   arrow it counts again after kUpDownRepeatDelayMs and then every kUpDownRepeatIntervalMs (on the
//   process clock); the release sends the parent WM_VSCROLL (WM_HSCROLL with UDS_HORZ)
//   SB_ENDSCROLL. The arrow pressed and still under the pointer shows pushed; with UDS_HOTTRACK the
//   arrow under the pointer shows lit.
// - Each count: the parent first gets WM_NOTIFY UDN_DELTAPOS (an NMUPDOWN with the position and
//   the step; a non-zero answer cancels the count, and the parent may change the step), then the
//   position moves, kept inside the range or, with UDS_WRAP, carried round to the other end; with
//   UDS_SETBUDDYINT the buddy's text becomes the position (decimal, thousands separated by "," unless
//   UDS_NOTHOUSANDS); then the parent gets WM_VSCROLL / WM_HSCROLL SB_THUMBPOSITION with the new
//   position in the high word and the up-down in lParam. With UDS_SETBUDDYINT the count starts from
//   the number the buddy shows (what the user typed), when it is one.
// - The buddy: UDM_SETBUDDY, or with UDS_AUTOBUDDY the window made just before the up-down in its
//   parent. UDS_ALIGNRIGHT / UDS_ALIGNLEFT place the up-down at the buddy's right / left edge, as
//   high as the buddy, and narrow the buddy by the up-down's width. With UDS_ARROWKEYS the Up and
//   Down keys count, in the buddy (the up-down sees its keys first) and in the up-down itself; the
//   key's release sends SB_ENDSCROLL.
// - Every change of look is shown by invalidating; the up-down paints only in WM_PAINT, so a
//   subclass that paints both halves itself keeps the counting of the control.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define UPDOWN_CLASSW u"msctls_updown32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;

// ---- messages ------------------------------------------------------------------------------
// lParam MAKELPARAM(upper, lower), 16-bit signed each.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;  // result MAKELONG(upper, lower)
// lParam the position (16-bit signed); result the previous one.
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position in the low word; the high word is non-zero when the buddy's text (UDS_SETBUDDYINT)
// is not a number of the range.
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;  // wParam the buddy (or null); result the previous one
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam the lower end, lParam the upper end
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam int* lower, lParam int* upper
constexpr UINT UDM_SETPOS32 = WM_USER + 113;    // lParam the position; result the previous one
constexpr UINT UDM_GETPOS32 = WM_USER + 114;    // lParam BOOL*: TRUE when the buddy's text is not one

// ---- notifications ---------------------------------------------------------------------------
constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;    // the position before the count
    int iDelta;  // the step the count proposes (the parent may change it)
};

namespace plat::ui {
constexpr UINT kUpDownRepeatDelayMs = 500;
constexpr UINT kUpDownRepeatIntervalMs = 100;
}  // namespace plat::ui
