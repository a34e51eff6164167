// The system trackbar (class "msctls_trackbar32", TRACKBAR_CLASSW): a thumb that slides along a
// channel between a minimum and a maximum. A program creates one with CreateWindowExW(..,
// TRACKBAR_CLASSW, ..) without registering the class.
//
// What it does:
// - A range (0..100 at first), a position kept inside it, a line size (1) and a page size (a
//   fifth of the range until TBM_SETPAGESIZE sets one). A horizontal trackbar has its minimum at
//   the left, a vertical one (TBS_VERT) at the top. Range arithmetic is 64-bit: ranges up to the
//   int limits place the thumb and map the pointer without overflow; a minimum above the maximum
//   keeps the position at the minimum.
// - Keys (the trackbar wants the arrows): Left/Up a line towards the minimum (TB_LINEUP),
//   Right/Down a line towards the maximum (TB_LINEDOWN), PageUp / PageDown a page (TB_PAGEUP /
//   TB_PAGEDOWN), Home the minimum (TB_TOP), End the maximum (TB_BOTTOM); the key's release sends
//   TB_ENDTRACK.
// - Mouse: a press takes the focus. On the thumb it starts a drag: the thumb follows the pointer
//   (keeping where it was grabbed), each new position sends TB_THUMBTRACK; the release sends
//   TB_THUMBPOSITION and TB_ENDTRACK. On the channel beside the thumb it pages towards the pointer
//   (TB_PAGEUP / TB_PAGEDOWN), again after kTrackbarRepeatDelayMs and then every
//   kTrackbarRepeatIntervalMs while the button stays down, until the thumb reaches the pointer;
//   the release sends TB_ENDTRACK. Every release of a press sends WM_NOTIFY NM_RELEASEDCAPTURE.
//   A lost capture ends the drag or the paging with TB_ENDTRACK.
// - The codes go to the parent as WM_HSCROLL (horizontal) or WM_VSCROLL (vertical): wParam
//   MAKEWPARAM(code, position) for TB_THUMBTRACK and TB_THUMBPOSITION, MAKEWPARAM(code, 0) for the
//   others; lParam the trackbar. The position has changed before the message is sent.
// - Painting (WM_PAINT only): the background with the brush the parent answers to
//   WM_CTLCOLORSTATIC (laid from the brush origin the parent set; a pattern brush shows its
//   picture), then, unless the owner draws them itself, the tics (at the minimum and the maximum,
//   below a horizontal channel / right of a vertical one, TBS_TOP / TBS_LEFT on the other side,
//   TBS_BOTH on both, none with TBS_NOTICKS), the channel, and the thumb; a focus rectangle while
//   focused by the keyboard (the focus came other than by a click, or a key moved the thumb).
//   WM_ERASEBKGND paints nothing.
// - Custom draw (custom_draw.h): the paint first offers the whole control (CDDS_PREPAINT, the
//   client rectangle); CDRF_SKIPDEFAULT leaves everything after the background out. Answered with
//   CDRF_NOTIFYITEMDRAW, each part is offered in the order TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB
//   (CDDS_ITEMPREPAINT, rc the part's rectangle); CDRF_SKIPDEFAULT there leaves out that part's
//   own drawing. The thumb's state: CDIS_SELECTED while dragged, CDIS_HOT while the pointer is
//   over it; every part has CDIS_DISABLED when the window is disabled and CDIS_FOCUS while it has
//   the focus.
// - What the trackbar invalidates while it paints (an owner asking TBM_GETTHUMBRECT from its
//   custom draw and redrawing) belongs to that paint: it brings no further paint.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/controls/custom_draw.h"
#include "platform/ui/winuser.h"

#define TRACKBAR_CLASSW u"msctls_trackbar32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_BOTTOM = 0x0000;  // tics below (horizontal)
constexpr DWORD TBS_RIGHT = 0x0000;   // tics at the right (vertical)
constexpr DWORD TBS_TOP = 0x0004;     // tics above
constexpr DWORD TBS_LEFT = 0x0004;    // tics at the left
constexpr DWORD TBS_BOTH = 0x0008;    // tics on both sides
constexpr DWORD TBS_NOTICKS = 0x0010;

// ---- messages ------------------------------------------------------------------------------
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
// wParam TRUE: redraw; lParam the position. The position is kept inside the range.
constexpr UINT TBM_SETPOS = WM_USER + 5;
// wParam TRUE: redraw; lParam MAKELPARAM(minimum, maximum), 16-bit signed each.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;   // wParam redraw, lParam the 32-bit minimum
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;   // wParam redraw, lParam the 32-bit maximum
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;  // lParam the size; result the previous one
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;  // lParam the size; result the previous one
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;    // lParam RECT*: the thumb (client coordinates)
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;  // lParam RECT*: the channel (client coordinates)

// ---- scroll codes (WM_HSCROLL / WM_VSCROLL low word) -----------------------------------------
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---- custom draw parts (NMCUSTOMDRAW::dwItemSpec) --------------------------------------------
constexpr DWORD_PTR TBCD_TICS = 0x0001;
constexpr DWORD_PTR TBCD_THUMB = 0x0002;
constexpr DWORD_PTR TBCD_CHANNEL = 0x0003;

// WM_NOTIFY: a control let go of the mouse capture it took for a press.
constexpr UINT NM_RELEASEDCAPTURE = NM_FIRST - 16;

namespace plat::ui {
constexpr UINT kTrackbarRepeatDelayMs = 400;
constexpr UINT kTrackbarRepeatIntervalMs = 100;
}  // namespace plat::ui
