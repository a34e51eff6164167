// The system tree view (class "SysTreeView32"): a hierarchy of items, each with a text, images, a
// state and a value of the caller's, shown one item per row, children indented under their parent
// while it is expanded. A program creates one with CreateWindowExW(.., WC_TREEVIEWW, ..) without
// registering the class.
//
// Items: an HTREEITEM names one item of one tree. Handles are numbers never used twice in the
// process, so a handle of a deleted item (or of another tree) names nothing: every message refuses
// it (FALSE, null or 0) and changes nothing. TVM_INSERTITEMW puts an item under hParent (TVI_ROOT
// or null: at the top level) after hInsertAfter: TVI_FIRST, TVI_LAST, TVI_SORT (at its place by
// text, ignoring case, after the items of equal text) or a child of that parent (a handle that is
// not one gives the end). An item has a text (LPSTR_TEXTCALLBACKW is kept as no text: the tree
// never asks for it), an image and a selected image (indexes into the TVSIL_NORMAL list; negative:
// none), a state (TVIS_*; TVIS_SELECTED and TVIS_DROPHILITED follow TVM_SELECTITEM; TVIS_EXPANDED
// set with TVM_SETITEMW opens or closes the item without notifications, TVM_INSERTITEMW ignores
// these three), a value (lParam, kept whole) and a children flag
// (cChildren: 1 shows a button and lets the item expand, so the parent can fill it in
// TVN_ITEMEXPANDINGW; 0 follows the real children). Deleting an item deletes its children first,
// each with TVN_DELETEITEMW (itemOld names it) to the parent; a deletion asked for during these
// notifications is carried out without further notifications.
//
// Rows: the visible items (top-level items and the children of expanded visible items) lie in
// rows of the item height (TVM_SETITEMHEIGHT; -1 or less: the font's line and 3 pixels, at least the
// image height; an odd height is made even unless TVS_NONEVENHEIGHT). An item's content starts at
// its level times the indent (TVM_SETINDENT; level = depth, + 1 with TVS_LINESATROOT and lines or
// buttons): the state image (TVSIL_STATE, state image index from TVIS_STATEIMAGEMASK), the image,
// then the text in a rectangle kTreeViewTextPadX wider than the text on each side. The button of an
// item with children lies in the indent slot before it (TVS_HASBUTTONS). TVM_GETITEMRECT gives the
// whole row (client width) or, with wParam TRUE, the text rectangle; FALSE for an item that is not
// visible (inside a collapsed branch); scrolled-away rows give rectangles outside the client.
//
// Scrolling: the window's own bars, vertical in rows (nMax = visible items - 1, nPage = rows that
// fit whole, at most nMax + 1, so a tree whose rows fit has nPage = nMax + 1 and no bar), horizontal
// in pixels (nMax = the widest row's right edge - 1); TVS_NOHSCROLL has no horizontal bar,
// TVS_NOSCROLL none at all and never scrolls. The bars follow every change at once, so
// GetScrollInfo read after any message is current. The wheel scrolls kTreeViewWheelRows rows a
// notch.
//
// Selection: one item holds the caret (TVGN_CARET, TVIS_SELECTED). TVM_SELECTITEM with TVGN_CARET
// sends TVN_SELCHANGINGW (a non-zero answer refuses the change) and TVN_SELCHANGEDW (action
// TVC_BYMOUSE, TVC_BYKEYBOARD or TVC_UNKNOWN; itemOld / itemNew with handle, state and lParam),
// expands the item's collapsed ancestors and scrolls it into view; TVGN_DROPHILITE marks the drop
// target (TVIS_DROPHILITED); TVGN_FIRSTVISIBLE scrolls the item to the top. Collapsing a branch that
// holds the caret moves it to the collapsed item (TVC_UNKNOWN); deleting the caret item moves it to
// the next sibling, else the previous one, else the parent (TVC_UNKNOWN; refused, no item holds it).
//
// Expansion: TVM_EXPAND (TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE; TVE_COLLAPSERESET with TVE_COLLAPSE
// also deletes the children) sends TVN_ITEMEXPANDINGW (non-zero answer: nothing changes) and
// TVN_ITEMEXPANDEDW for each change, whether a message, a click or a key asked for it; an item
// without children and without the children flag does not expand. TVS_SINGLEEXPAND: a click that
// selects an item expands it and collapses the previously selected one when it is not an ancestor.
//
// The mouse: a press on a button toggles the item; a release of a press on a row sends NM_CLICK
// (NMHDR; a non-zero answer keeps the selection) and selects the item under the press (TVC_BYMOUSE;
// on its icons or text, anywhere in the row with TVS_FULLROWSELECT); the press takes the focus. The
// pointer moving kTreeViewDragThreshold pixels with the left (right) button held after a press on an
// item sends TVN_BEGINDRAGW (TVN_BEGINRDRAGW) with itemNew and ptDrag, and the press ends there
// (no click), unless TVS_DISABLEDRAGDROP. A double click sends NM_DBLCLK; answered 0 it toggles the
// item under it. A right press and release sends NM_RCLICK. With TVS_INFOTIP, when the pointer rests
// on an item's icons or text for the tooltip's initial delay, the tree asks its parent with
// TVN_GETINFOTIPW (a buffer of 1024 units holding the item's text) and shows the answer in a
// tooltip of its own (not with TVS_NOTOOLTIPS).
//
// The keyboard: every key pressed sends TVN_KEYDOWN (NMTVKEYDOWN) first. Up / Down: the previous /
// next visible item; Home / End: the first / last; Page Up / Page Down: a page of rows; Left:
// collapses an expanded item, else selects its parent; Right: expands a collapsed item that has
// children, else selects its first child; Backspace: the parent. Each selects by keyboard and
// scrolls into view.
//
// Painting: only in WM_PAINT: the background colour, lines (TVS_HASLINES), buttons, images, texts,
// the caret item's text rectangle in the highlight colours while the tree has the focus (in the
// button face colour without it, only with TVS_SHOWSELALWAYS; the whole row with
// TVS_FULLROWSELECT and no lines), drop-highlighted items as selected. TVS_CHECKBOXES and TVS_EDITLABELS are
// kept as styles: no check boxes are drawn and labels are not edited in place. TVS_TRACKSELECT is
// kept as a style. WM_SETREDRAW 0 stops painting until redraw is turned on again.
//
// Colours: TVM_GETBKCOLOR / TVM_GETTEXTCOLOR give the colour in use (the system's window and
// window-text colours until set); TVM_SET... with CLR_NONE (-1) goes back to the system's; both
// return the previous setting (CLR_NONE while it was the system's). Image lists belong to the
// caller, who frees them.
//
// A timer of the tree's own that changes its picture would have id kTreeViewTimerId; the tree has
// none today.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/winuser.h"

#define WC_TREEVIEWW u"SysTreeView32"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;  // kept as a style: labels are not edited in place
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_RTLREADING = 0x0040;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;  // kept as a style: no check boxes are drawn
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;
constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

// ---- items ---------------------------------------------------------------------------------
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

// The special places of TVINSERTSTRUCTW (and TVI_ROOT for TVM_DELETEITEM: every item).
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD));

// TVITEMW's mask: which fields count.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_FOCUSED = 0x0001;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_EXPANDPARTIAL = 0x0080;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;  // (state image index) << 12; 0: none
constexpr UINT TVIS_USERMASK = 0xF000;

constexpr int I_CHILDRENCALLBACK = -1;  // kept as "has children"
constexpr int I_IMAGECALLBACK = -1;     // kept as no image

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    char16_t* pszText;  // TVM_GETITEMW: a buffer of cchTextMax units
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;  // TVM_GETITEMW: 1 when the item has children or the children flag
    LPARAM lParam;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};

// TVM_EXPAND's wParam.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_EXPANDPARTIAL = 0x4000;
constexpr UINT TVE_COLLAPSERESET = 0x8000;
constexpr UINT TVE_ACTIONMASK = 0x0003;

// TVM_GETNEXTITEM's and TVM_SELECTITEM's wParam.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// What made the selection change (NMTREEVIEWW::action of TVN_SELCHANGING/ED).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// TVM_SETIMAGELIST / TVM_GETIMAGELIST.
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// ---- hit test ------------------------------------------------------------------------------
struct TVHITTESTINFO {
    POINT pt;  // client coordinates
    UINT flags;
    HTREEITEM hItem;
};
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// ---- sorting -------------------------------------------------------------------------------
// Negative, 0 or positive as the first item goes before, with or after the second; gets the items'
// lParam values and the caller's lParam of TVSORTCB.
using PFNTVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortValue);
struct TVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};

// ---- messages ------------------------------------------------------------------------------
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;  // lParam the item (TVI_ROOT or null: all); TRUE / FALSE
constexpr UINT TVM_EXPAND = TV_FIRST + 2;      // wParam TVE_*, lParam the item; TRUE when it changed
// wParam TRUE: the text rectangle, FALSE: the row; lParam RECT* whose first bytes hold the item on
// input (as the framework writes it: *(HTREEITEM*)rect = item); TRUE / FALSE.
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;         // wParam pixels; TRUE
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;      // wParam TVSIL_*
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;      // wParam TVSIL_*, lParam the list; result the previous one
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;      // wParam TVGN_*, lParam the item; result the item or null
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;       // wParam TVGN_CARET / DROPHILITE / FIRSTVISIBLE, lParam the item
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;  // rows that fit whole in the client
constexpr UINT TVM_HITTEST = TV_FIRST + 17;          // lParam TVHITTESTINFO*; result the item or null
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;     // wParam TRUE: the whole branch, lParam the parent (null: top)
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;    // lParam the item; TRUE / FALSE
constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;   // wParam TRUE: the whole branch, lParam TVSORTCB*
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;    // wParam pixels (-1: the default); result the previous
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;    // lParam the colour (CLR_NONE: the system's); the previous
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;  // as TVM_SETBKCOLOR
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;  // wParam the item, lParam the mask
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;   // lParam TVINSERTSTRUCTW*; result the item or null
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;      // lParam TVITEMW* (hItem); TRUE / FALSE
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;      // lParam TVITEMW* (hItem); TRUE / FALSE

// ---- notifications (WM_NOTIFY to the parent) ------------------------------------------------------
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;  // TVC_* for the selection, TVE_* for the expansion
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;  // client coordinates
};

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

struct NMTVGETINFOTIPW {
    NMHDR hdr;
    char16_t* pszText;  // the tree's buffer, holding the item's text on the way in
    int cchTextMax;
    HTREEITEM hItem;
    LPARAM lParam;
};

constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_GETINFOTIPW = TVN_FIRST - 14;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAGW = TVN_FIRST - 57;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;

namespace plat::ui {
// Pixels the pointer moves with a button held after a press on an item before a drag begins.
constexpr int kTreeViewDragThreshold = 4;
// Rows a wheel notch scrolls.
constexpr int kTreeViewWheelRows = 3;
// Pixels between an item's text and the sides of its text rectangle.
constexpr int kTreeViewTextPadX = 2;
// The indent of a new tree.
constexpr int kTreeViewDefaultIndent = 19;
// The id of a timer of the tree's own that changes its picture (a skinned tree repaints on it).
constexpr UINT_PTR kTreeViewTimerId = 43;
}  // namespace plat::ui
