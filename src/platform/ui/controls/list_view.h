// The system list view (class "SysListView32"): items with sub-items shown as a report (rows under
// a column header), a list, or a grid of small or large icons. A program creates one with
// CreateWindowExW(.., WC_LISTVIEWW, ..) without registering the class.
//
// Views (LVS_TYPEMASK): LVS_REPORT shows one row per item, its sub-items in the columns of a
// header control ("SysHeader32", controls/header.h) that the list makes in its WM_CREATE, as child
// id 0, after the window's object is attached, so the list's own procedure gets the header's
// WM_PARENTNOTIFY; LVS_NOCOLUMNHEADER hides that header (HDS_HIDDEN, no height), LVS_NOSORTHEADER
// makes its items plain captions instead of buttons. The header is the store of the column widths:
// what a drag of its dividers, HDM_SETITEMW or an HDN_ENDTRACKW answer leaves is what the rows use.
// The rows start under the header's bottom edge (wherever a subclass of the header placed it).
// LVS_LIST lays the items out in columns from top to bottom (LVM_SETCOLUMNWIDTH 0 sets their
// width); LVS_ICON and LVS_SMALLICON in rows of equal cells from left to right (the layout is kept
// simple: LVS_ALIGNLEFT and LVS_AUTOARRANGE change nothing). SetWindowLongW sends no message: a new
// view or header style takes effect at the next message the list gets (a paint is one).
//
// Items: item 0 .. count - 1, each with a text and an image per sub-item (sub-item 0 is the item's
// own label, sub-item c shows in column c; a sub-item needs its column, except in a list without
// columns, an item store, which keeps up to 256), a state (LVIS_*), an indent and a value of the
// caller's (lParam, kept whole). LVS_SORTASCENDING / LVS_SORTDESCENDING insert each new item at its
// place by label (ignoring case); LVM_SORTITEMS sorts with the caller's compare function, which
// gets the items' lParam values (and may send the list messages; a sort during which the items are
// added or deleted is given up). Images come from the image lists the caller sets (LVSIL_SMALL,
// whose height the report rows take when it is higher than the text; LVSIL_NORMAL; LVSIL_STATE);
// the list never destroys them: the caller frees them. Item and sub-item images are drawn in the
// report with LVS_EX_SUBITEMIMAGES for the sub-items; an item has no image (I_IMAGENONE) until
// given one.
//
// Selection: a press on an item selects it alone (Ctrl toggles it, Shift selects the range from the
// selection mark; LVS_SINGLESEL keeps one selected), a press on no item clears the selection (not
// with Ctrl). In the report a press counts on the first column's cell, or anywhere in the row with
// LVS_EX_FULLROWSELECT (which also highlights the whole row); otherwise only the label is
// highlighted. The keyboard moves the focused item (Up, Down, Page Up, Page Down, Home, End;
// Left/Right scroll the report sideways), selecting it alone (Shift: the range from the mark; Ctrl:
// only the focus moves, Ctrl+Space toggles), and scrolls it into view; Enter activates it.
// Selected items show in the highlight colours while the list has the focus, and with
// LVS_SHOWSELALWAYS in the button face colour without it. The window's own scroll bars scroll by
// rows (report, icon views) or columns (list view) and pixels sideways in the report;
// LVS_NOSCROLL shows none and never scrolls. A timer of the list's own that changes its picture
// would have id kListViewTimerId; the list has none today.
//
// Notifications (WM_NOTIFY to the parent, also for a hidden list; an NMLISTVIEW unless said):
// - LVN_ITEMCHANGING (non-zero answer: the change is refused) and LVN_ITEMCHANGED for a change of
//   an item's state (uChanged LVIF_STATE, uOldState / uNewState), and of its own text, image or
//   value through LVM_SETITEMW (uChanged what changes);
// - LVN_INSERTITEM after an insertion, LVN_DELETEITEM before an item goes, LVN_DELETEALLITEMS
//   (iItem -1; a non-zero answer spares the LVN_DELETEITEM of each item) when all go, also when
//   the window is destroyed with items left (a deletion asked for during these is carried out
//   without further notifications);
// - LVN_COLUMNCLICK (iSubItem the column) for a click on a header button;
// - LVN_KEYDOWN (NMLVKEYDOWN) for every key pressed, before the list moves;
// - LVN_ITEMACTIVATE (NMITEMACTIVATE) on a double click on an item and on Enter;
// - LVN_BEGINDRAG when the pointer moves kListViewDragThreshold pixels with the left button held
//   after a press on an item (the press then ends: no NM_CLICK);
// - NM_CLICK, NM_DBLCLK, NM_RCLICK (NMITEMACTIVATE: iItem and iSubItem of the cell pressed, -1 for
//   none; ptAction in client coordinates) after the release of a press, on the double click, after
//   the release of a right press;
// - with LVS_EX_TRACKSELECT: LVN_HOTTRACK when the item under the pointer changes (iItem -1 when
//   none: also when the pointer leaves; a non-zero answer keeps the hot item), and NM_HOVER (an
//   NMHDR) when the pointer rests on the list for the hover time (LVM_SETHOVERTIME); an answer of 0
//   selects the hot item alone, as a click would.
//
// Painting: only in WM_PAINT. Into the window it fills its background colour (LVM_SETBKCOLOR;
// CLR_NONE: none) and draws the visible rows only; WM_PAINT with a caller's context in wParam
// paints into that context without the background fill, so what the caller put there shows
// around the items, whose cells are filled with the text background colour (LVM_SETTEXTBKCOLOR;
// CLR_NONE: none). A subclass that paints first leaves the default paint nothing to draw.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/controls/header.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/winuser.h"

#define WC_LISTVIEWW u"SysListView32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;  // the list never frees its image lists either way
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;  // kept as a style: labels are not edited in place
constexpr DWORD LVS_ALIGNTOP = 0x0000;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles (LVM_SETEXTENDEDLISTVIEWSTYLE).
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;  // kept; no lines are drawn
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002;
constexpr DWORD LVS_EX_TRACKSELECT = 0x0008;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;  // gives the header HDS_DRAGDROP
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

// ---- items ---------------------------------------------------------------------------------
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;  // (image index + 1) << 12 in the state image list
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

constexpr int I_IMAGENONE = -2;

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    char16_t* pszText;  // LVM_GETITEMW / LVM_GETITEMTEXTW: a buffer of cchTextMax units
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};

// ---- columns -------------------------------------------------------------------------------
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;

constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;  // without LVCF_WIDTH a new column is as wide as its caption
    char16_t* pszText;
    int cchTextMax;
    int iSubItem;  // LVM_GETCOLUMNW: the column's own number
};

// LVM_SETCOLUMNWIDTH's special widths (report view).
constexpr int LVSCW_AUTOSIZE = -1;            // the widest cell
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;  // the widest cell or the caption; the last column fills the rest

// ---- hit test, rectangles, searching -----------------------------------------------------------
struct LVHITTESTINFO {
    POINT pt;  // client coordinates
    UINT flags;
    int iItem;
    int iSubItem;  // LVM_SUBITEMHITTEST
};
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

// LVM_GETITEMRECT's RECT::left, LVM_GETSUBITEMRECT's RECT::left (its top: the sub-item).
constexpr int LVIR_BOUNDS = 0;  // the whole item (in the report: the whole row)
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

// LVM_GETNEXTITEM's flags: a state the item must have, and the direction (in index order).
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;

// LVM_SETIMAGELIST / LVM_GETIMAGELIST.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// LVM_SORTITEMS: negative, 0 or positive as the first item goes before, with or after the second.
using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortValue);

// ---- messages ------------------------------------------------------------------------------
// Indexes in wParam are signed; an index out of range fails (FALSE, -1 or 0) and changes nothing.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;    // lParam the colour or CLR_NONE; TRUE
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;  // wParam LVSIL_*
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;  // wParam LVSIL_*, lParam the list; result the previous one
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;      // wParam index; TRUE / FALSE
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;  // TRUE
// wParam the item to start after (-1: from the first), lParam LVNI_*; result the item or -1.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;    // wParam index, lParam RECT* (left: LVIR_*); TRUE / FALSE
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;        // lParam LVHITTESTINFO*; result the item or -1
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;  // wParam index, lParam TRUE: partly shown is enough
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;         // wParam dx, lParam dy (pixels; list view: dx in columns)
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;    // wParam first, lParam last
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;   // wParam column (column 0 only when it is the last)
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;  // wParam column, lParam width or LVSCW_*
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;       // the header window
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;        // wParam index: drawn again
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;  // wParam index (-1: every item), lParam LVITEMW* (state, stateMask)
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;  // wParam index, lParam the mask
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;     // wParam the sort value, lParam PFNLVCOMPARE; TRUE / FALSE
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
// wParam the styles to change (0: all), lParam their values; result the previous styles.
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// wParam index, lParam RECT* (top: the sub-item, left: LVIR_BOUNDS / ICON / LABEL); TRUE / FALSE.
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;  // lParam LVHITTESTINFO*; result the item or -1
constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;      // wParam index; result the previous hot item
constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;  // lParam index; result the previous mark
constexpr UINT LVM_SETHOVERTIME = LVM_FIRST + 71;      // lParam ms (-1: the system's); result the previous
constexpr UINT LVM_GETHOVERTIME = LVM_FIRST + 72;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;  // lParam LVITEMW*; TRUE / FALSE
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;  // lParam LVITEMW*; TRUE / FALSE (a missing item: FALSE)
constexpr UINT LVM_INSERTITEMW =
    LVM_FIRST + 77;  // lParam LVITEMW* (iItem past the end: at the end); result the index or -1
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;  // wParam index, lParam LVCOLUMNW*; result the index or -1
// wParam index, lParam LVITEMW* (iSubItem, pszText, cchTextMax); result the length copied.
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;  // wParam index, lParam LVITEMW* (iSubItem, pszText)

// ---- notifications (WM_NOTIFY) -----------------------------------------------------------------
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;  // the item's value
};

struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;  // LVKF_*
};
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

constexpr UINT NM_HOVER = NM_FIRST - 13;

constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_HOTTRACK = LVN_FIRST - 21;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

namespace plat::ui {
// Pixels the pointer moves with the left button held after a press on an item before a drag
// begins.
constexpr int kListViewDragThreshold = 4;
// The id of a timer of the list's own that changes its picture (a skinned list repaints on it).
constexpr UINT_PTR kListViewTimerId = 43;
}  // namespace plat::ui
