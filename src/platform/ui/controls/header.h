// The system header control (class "SysHeader32"): a row of column captions, one item per column,
// as a list view in report view shows above its rows. A program creates one with
// CreateWindowExW(.., WC_HEADERW, ..) without registering the class; a list view makes its own
// (controls/list_view.h).
//
// Items: a text, a format (HDF_LEFT / HDF_RIGHT / HDF_CENTER alignment, HDF_RTLREADING, HDF_STRING,
// HDF_BITMAP with a bitmap the caller keeps and frees), a width, and a value of the caller's. The
// items lie left to right from x 0, each as wide as its width; they fill the client height. An item
// shows its bitmap (HDF_BITMAP) at its left, then its text, on one line, vertically centred, cut
// with "..." when it does not fit.
//
// Layout: HDM_LAYOUT with an HDLAYOUT answers where the header goes inside the rectangle given (at
// its top, its full width, as high as its font's line and 4 pixels, 0 with HDS_HIDDEN) and takes
// that height off the rectangle's top; the owner then places the header there. The header sends
// the owner nothing about its own size.
//
// The mouse:
// - Over a divider (within kHeaderDividerGrip pixels of an item's right edge) the cursor is the
//   east-west sizing cursor. A press there sends HDN_BEGINTRACKW (non-zero answer: no tracking),
//   then each move HDN_TRACKW with the width the pointer gives (non-zero answer: the tracking
//   ends without a change); with HDS_FULLDRAG the width changes at once on each move
//   (HDN_ITEMCHANGINGW / HDN_ITEMCHANGEDW), otherwise a line shows where the divider will go. The
//   release sends HDN_ENDTRACKW with an HDITEMW whose cxy the receiver may change (it may cut the
//   width; a non-zero answer keeps the width as it was), and the width then set is that cxy. A lost
//   capture ends the tracking as it stands.
// - With HDS_BUTTONS the items are buttons: a press shows the item pushed while the pointer stays on
//   it, and a release on it sends HDN_ITEMCLICKW.
// - HDM_SETITEMW sends HDN_ITEMCHANGINGW (non-zero answer: the item stays as it is) and
//   HDN_ITEMCHANGEDW.
// Every notification is WM_NOTIFY with an NMHEADERW to the parent; its pitem names what changes.
// HDS_DRAGDROP and HDS_HOTTRACK are kept as styles; the header does not reorder its items.
//
// The header paints only in WM_PAINT (the button face, each item raised or pushed, the captions in
// the font of WM_SETFONT), so a subclass that paints first leaves it nothing to draw.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#define WC_HEADERW u"SysHeader32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD HDS_HORZ = 0x0000;
constexpr DWORD HDS_BUTTONS = 0x0002;
constexpr DWORD HDS_HOTTRACK = 0x0004;
constexpr DWORD HDS_HIDDEN = 0x0008;  // HDM_LAYOUT gives the header no height
constexpr DWORD HDS_DRAGDROP = 0x0040;
constexpr DWORD HDS_FULLDRAG = 0x0080;

// ---- items ---------------------------------------------------------------------------------
// HDITEMW's mask: which fields count.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_HEIGHT = HDI_WIDTH;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;

// The format (fmt).
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_RTLREADING = 0x0004;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;

struct HDITEMW {
    UINT mask;
    int cxy;            // the width
    char16_t* pszText;  // HDM_GETITEMW: a buffer of cchTextMax units
    HBITMAP hbm;        // shown with HDF_BITMAP; the caller keeps and frees it
    int cchTextMax;
    int fmt;
    LPARAM lParam;
};

struct HDLAYOUT {
    RECT* prc;         // in: the area to place the header in; out: what is left below it
    WINDOWPOS* pwpos;  // out: where the header goes
};

// HDM_HITTEST's record: pt in, flags and iItem out.
struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};
constexpr UINT HHT_NOWHERE = 0x0001;
constexpr UINT HHT_ONHEADER = 0x0002;
constexpr UINT HHT_ONDIVIDER = 0x0004;
constexpr UINT HHT_ABOVE = 0x0100;
constexpr UINT HHT_BELOW = 0x0200;
constexpr UINT HHT_TORIGHT = 0x0400;
constexpr UINT HHT_TOLEFT = 0x0800;

// ---- messages ------------------------------------------------------------------------------
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;  // wParam index; TRUE / FALSE
constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;      // lParam HDLAYOUT*; TRUE
// lParam HDHITTESTINFO*; result the item whose area or divider holds pt, or -1.
constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;  // wParam index, lParam RECT*; TRUE / FALSE
// wParam index (at or past the count: at the end), lParam HDITEMW*; result the index, or -1.
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;  // wParam index, lParam HDITEMW*; TRUE / FALSE
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;  // wParam index, lParam HDITEMW*; TRUE / FALSE

// ---- notifications (WM_NOTIFY) ---------------------------------------------------------------
struct NMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;  // 0: the left button
    HDITEMW* pitem;
};
constexpr UINT HDN_FIRST = static_cast<UINT>(-300);
constexpr UINT HDN_ITEMCHANGINGW = HDN_FIRST - 20;
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;
constexpr UINT HDN_BEGINTRACKW = HDN_FIRST - 26;
constexpr UINT HDN_ENDTRACKW = HDN_FIRST - 27;
constexpr UINT HDN_TRACKW = HDN_FIRST - 28;

namespace plat::ui {
// How near an item's right edge, on either side, the pointer takes the divider.
constexpr int kHeaderDividerGrip = 4;
}  // namespace plat::ui
