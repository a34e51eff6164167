// A window's own scroll bars: WS_VSCROLL and WS_HSCROLL give a window a vertical bar at the right
// and a horizontal bar at the bottom of its non-client area (GetSystemMetrics(SM_CXVSCROLL) and
// SM_CYHSCROLL wide: 17 pixels), inside its border; the client area is that much smaller.
//
// A bar holds a range (nMin..nMax, 0..100 at first), a page (the part shown at once, 0: no page)
// and a position, kept between nMin and nMax - nPage + 1. Setting a range or page that leaves
// nothing to scroll hides the bar (the style bit goes), unless SIF_DISABLENOSCROLL keeps it shown
// and disabled; a range that can scroll shows it again. The bars paint in the window's frame
// (WM_NCPAINT); WM_NCHITTEST answers HTVSCROLL / HTHSCROLL over them.
//
// The mouse on a bar sends the window itself WM_VSCROLL / WM_HSCROLL (lParam 0): the arrows
// SB_LINEUP / SB_LINEDOWN, the track above / below the thumb SB_PAGEUP / SB_PAGEDOWN, both
// repeated while the button stays down on them (first after kScrollRepeatDelayMs, then every
// kScrollRepeatIntervalMs, on the process clock); dragging the thumb SB_THUMBTRACK with the
// position it shows (GetScrollInfo's nTrackPos while dragging) and, on release, SB_THUMBPOSITION;
// every release ends with SB_ENDSCROLL. The window moves the position itself (SetScrollInfo).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// WM_VSCROLL / WM_HSCROLL codes (wParam's low word; the high word the position of the thumb
// codes).
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// Styles of a scroll bar control: horizontal unless SBS_VERT; SBS_SIZEBOX a size box instead.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_SIZEBOX = 0x0008;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// Sets what fMask names; returns the position after clamping. `redraw` repaints the bar.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// Fills what fMask names; FALSE for a window of another thread or a bad bar.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// Returns the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
// min == max hides the bar.
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// `arrows`: ESB_... for the bar(s) (SB_HORZ, SB_VERT, SB_BOTH).
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

namespace plat::ui {
constexpr UINT kScrollRepeatDelayMs = 250;
constexpr UINT kScrollRepeatIntervalMs = 50;
}  // namespace plat::ui
