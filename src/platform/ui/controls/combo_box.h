// The system combo box (class "ComboBox") with its list (class "ComboLBox"). A program creates
// one with CreateWindowExW(.., u"ComboBox", ..) without registering the class.
//
// Kinds: CBS_SIMPLE (an edit over a list that is always shown), CBS_DROPDOWN (an edit and a
// button that opens the list), CBS_DROPDOWNLIST (a face showing the chosen item and a button).
// The edit of CBS_SIMPLE and CBS_DROPDOWN is the combo's first child, class "Edit", id
// kComboEditId (it may be subclassed); it gets ES_AUTOHSCROLL, ES_UPPERCASE, ES_LOWERCASE from
// CBS_AUTOHSCROLL, CBS_UPPERCASE, CBS_LOWERCASE, and asks its colours of the combo, which passes
// WM_CTLCOLOREDIT (and the list's WM_CTLCOLORLISTBOX) on to its own parent; the framework's
// reflection can answer there for the edit.
//
// Heights: a drop-down combo's window is as high as its closed box, 13/8 of its font's line height
// (21 pixels for a 13-pixel font), recomputed when the font changes; the height it is created or
// sized with, less the closed height, is the height of the list when it opens (at least one item).
// The button at the right is GetSystemMetrics(SM_CXVSCROLL) wide (17) inside a 2-pixel border;
// the edit fills the field left of it, 3 pixels in from the top, left and bottom.
//
// The list opens (CBN_DROPDOWN first) on a press on the button (or anywhere on a
// CBS_DROPDOWNLIST face), F4, Alt+Down or Alt+Up, CB_SHOWDROPDOWN; it is a topmost popup under
// the combo (above it when the screen ends below) that takes the capture: moving highlights the
// item under the pointer, the wheel scrolls it, a release on an item chooses it (a press dragged
// from the face and released on an item too). A choice sets the selection and the edit text and
// closes the list: CBN_SELCHANGE (when the selection changed), CBN_SELENDOK, CBN_CLOSEUP. Esc, a
// click outside the list and the combo, and the focus leaving the combo close it without a
// choice: CBN_SELENDCANCEL, CBN_CLOSEUP. While it is open, Up / Down / PageUp / PageDown / Home /
// End move the selection, Enter closes it as a choice.
// A closed combo: Up / Down (and the wheel) select the previous / next item (CBN_SELCHANGE); a
// CBS_DROPDOWNLIST also takes Home / End and a typed character (the next item starting with it).
// Typing in the edit sends CBN_EDITUPDATE and CBN_EDITCHANGE and selects the item whose text
// equals the edit's (ignoring case), or none.
// CBS_SORT keeps the items added with CB_ADDSTRING in order, comparing without regard to case;
// CB_FINDSTRINGEXACT and CB_FINDSTRING compare without regard to case, searching from the item
// after the start (-1: from the first) to the end and on from the first.
// Focus: CBN_SETFOCUS / CBN_KILLFOCUS when the focus enters / leaves the combo and its edit; a
// combo with an edit gives the focus to the edit, which selects its text.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

// ---- styles --------------------------------------------------------------------------------
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;  // the list shows its scroll bar even when all fits
constexpr DWORD CBS_UPPERCASE = 0x2000;
constexpr DWORD CBS_LOWERCASE = 0x4000;

// The id of the combo's edit.
constexpr int kComboEditId = 1001;

// ---- messages ------------------------------------------------------------------------------
// Results: an index, a count or a length; CB_ERR for a bad index or nothing found.
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr UINT CB_GETEDITSEL = 0x0140;    // as EM_GETSEL of the edit
constexpr UINT CB_LIMITTEXT = 0x0141;     // wParam: as EM_LIMITTEXT of the edit
constexpr UINT CB_SETEDITSEL = 0x0142;    // lParam MAKELPARAM(start, end)
constexpr UINT CB_ADDSTRING = 0x0143;     // lParam text; result its index
constexpr UINT CB_DELETESTRING = 0x0144;  // wParam index; result the count left
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;  // result the selection or CB_ERR
constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam index, lParam buffer (CB_GETLBTEXTLEN + 1 units)
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;  // wParam index (-1: at the end), lParam text; never sorted
constexpr UINT CB_RESETCONTENT = 0x014B;  // removes every item, the selection and the edit text
constexpr UINT CB_FINDSTRING = 0x014C;    // wParam start, lParam prefix
constexpr UINT CB_SELECTSTRING = 0x014D;  // wParam start, lParam prefix: selects what it finds
// wParam index (-1: none); sets the edit text; no notification. Result the index or CB_ERR.
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;  // wParam TRUE opens, FALSE closes (no choice made)
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;            // wParam index, lParam the value
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;  // lParam RECT*: the open list, screen coordinates
// wParam -1: the selection field (the closed box is 6 pixels higher), 0: the items.
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;  // wParam TRUE: Down opens the list, F4 does not
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;

// ---- notifications (WM_COMMAND's high word) ------------------------------------------------
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;
