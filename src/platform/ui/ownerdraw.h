// Owner-drawn items: the records WM_MEASUREITEM and WM_DRAWITEM carry to the window that owns
// the items (a menu's owner, an owner-drawn control's parent), with the item kinds, actions and
// states. For a menu item the measuring record's CtlID is 0 and the drawing record's hwndItem is
// the menu's handle (cast); the item's data is what the item was given when it was made.
//
// Kept in a header of its own, under one guard name, so that every user of these records
// includes the same definitions.
//
// Which thread calls: the UI thread.
#pragma once
#ifndef ORMA_PLATFORM_UI_OWNERDRAW_RECORDS
#define ORMA_PLATFORM_UI_OWNERDRAW_RECORDS

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"

// WM_DRAWITEM (0x002B) is in winuser.h with the other window messages.
constexpr UINT WM_MEASUREITEM = 0x002C;

// Item kinds (CtlType).
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODT_HEADER = 100;
constexpr UINT ODT_LISTVIEW = 102;

// What is to be drawn (itemAction).
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;

// The item's state (itemState).
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

// WM_MEASUREITEM's lParam: the owner fills in the item's width and height.
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    DWORD_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// WM_DRAWITEM's lParam: the owner draws the item into hDC, inside rcItem.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

#endif  // ORMA_PLATFORM_UI_OWNERDRAW_RECORDS
