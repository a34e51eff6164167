// The system progress bar (class "msctls_progress32", PROGRESS_CLASSW): a bar filled in
// proportion to a position inside a range. A program creates one with CreateWindowExW(..,
// PROGRESS_CLASSW, ..) without registering the class.
//
// What it does:
// - A range (0..100 at first), a position kept inside it (0), and a step (10). Every message that
//   moves the position keeps it inside the range; PBM_DELTAPOS and PBM_STEPIT add in 64 bits, so
//   adding past either end of the int range is defined (PBM_DELTAPOS stops at the end, PBM_STEPIT
//   starts over from the other end, as a bar that counts round does). A range whose high end lies
//   below its low end keeps the position at the low end and shows an empty bar.
// - Every window of the class has a one-pixel frame in its non-client area (WS_EX_STATICEDGE is
//   added while it is made): WM_NCPAINT draws it, so a subclass may draw its own there.
// - Painting (WM_PAINT only): the button face, and the filled part in the highlight colour from
//   the left (PBS_VERTICAL: from the bottom), (position - low) / (high - low) of the length; in
//   blocks with gaps unless PBS_SMOOTH. WM_ERASEBKGND paints nothing.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define PROGRESS_CLASSW u"msctls_progress32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

// ---- messages ------------------------------------------------------------------------------
// lParam MAKELPARAM(low, high), 16-bit unsigned each; result the previous range, MAKELONG(low,
// high) cut to 16 bits.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;      // wParam the position; result the previous one
constexpr UINT PBM_DELTAPOS = WM_USER + 3;    // wParam the amount added; result the previous position
constexpr UINT PBM_SETSTEP = WM_USER + 4;     // wParam the step; result the previous one
constexpr UINT PBM_STEPIT = WM_USER + 5;      // adds the step; result the previous position
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam the low end, lParam the high end; result as PBM_SETRANGE
// wParam TRUE: result the low end, FALSE: the high end; lParam PBRANGE* (or null) gets both.
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
    int iLow;
    int iHigh;
};
