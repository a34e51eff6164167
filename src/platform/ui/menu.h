// Popup menus: menus are handles of one table (a destroyed menu's handle is stale and every call
// with it fails), filled with items, and shown with TrackPopupMenu.
//
// TrackPopupMenu shows the menu in a frameless window of the layer and runs the layer's nested
// modal loop until the member chooses an item or cancels:
// - the owner is asked for the size of each owner-drawn item (WM_MEASUREITEM) each time a
//   popup opens, and draws them (WM_DRAWITEM, with the popup's painting context) whenever the
//   popup paints; the popup is as wide as its widest item, an owner-drawn item counting 12
//   pixels (a check mark's width) more than its owner measured, as on the system the owners
//   were written for;
// - the pointer highlights the item under it and opens a sub-menu at once; a click on an item
//   chooses it (the left button, and the right one too with TPM_RIGHTBUTTON), a press outside
//   every popup of the menu cancels; separators, grayed and disabled items are never chosen;
// - while the menu is up the keyboard is the menu's: Up and Down move to the previous and next
//   item that can be chosen (skipping separators, grayed and disabled items, wrapping around),
//   Right and Enter open a sub-menu, Left and Esc close one, Enter chooses, Esc on the outermost
//   popup cancels;
// - the chosen item's command reaches the owner as a posted WM_COMMAND whose wParam is the low
//   16 bits of the item's id (lParam 0); with TPM_RETURNCMD nothing is posted and the call
//   returns the whole id instead. Cancelling returns TRUE (0 with TPM_RETURNCMD) and posts
//   nothing.
// The menu is cancelled when its owner is destroyed, the menu is destroyed, or another window
// takes the mouse capture while it is up. One menu is tracked at a time: a call made while
// another menu is up fails.
//
// Which thread calls: the UI thread (menus belong to it, as its windows do).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/ownerdraw.h"
#include "platform/ui/winuser.h"

#include <vector>

// ---- item flags ----------------------------------------------------------------------------
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

// ---- TrackPopupMenu flags ------------------------------------------------------------------
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;  // x is the menu's horizontal centre
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;  // y is the menu's bottom edge
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
// Destroys the menu and the sub-menus its items open (an item's sub-menu belongs to the menu
// until the item is removed).
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// Appends an item. flags: MF_STRING (the text is copied), MF_SEPARATOR, MF_OWNERDRAW (`item` is
// the item's data, handed back in the owner-draw records), MF_POPUP (`id` is the sub-menu's
// handle, which must be a menu and must not hold this one), combined with MF_CHECKED, MF_GRAYED,
// MF_DISABLED.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* item);
// Replaces the item at `position` (MF_BYPOSITION: its index; otherwise the first item whose id
// is `position`, searched in the sub-menus too) with the item the other arguments describe, as
// AppendMenuW does. A sub-menu the old item opened is destroyed unless the new item opens it.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* item);
// Takes the item out (found as ModifyMenuW finds it); a sub-menu it opened is not destroyed.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The number of items, -1 for a stale handle.
int GetMenuItemCount(HMENU menu);
// Sets MF_CHECKED or MF_UNCHECKED (check also holds MF_BYPOSITION or MF_BYCOMMAND); returns the
// previous check state, (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Sets MF_ENABLED, MF_GRAYED or MF_DISABLED; returns the previous state, -1 when there is no such
// item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The item's flags (for an item that opens a sub-menu: the flags' low byte, and the sub-menu's
// item count in the high byte); (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The menu that the item at `position` opens; null when that item opens none or there is none.
HMENU GetSubMenu(HMENU menu, int position);

// Shows the menu at (x, y) on the screen: its top-left corner there (with TPM_RIGHTALIGN its
// top-right corner, with TPM_CENTERALIGN the middle of its top edge; with TPM_BOTTOMALIGN the
// bottom edge stands at y instead of the top), moved or flipped to stay on the screen. `reserved` and `rect` are not used.
// Fails (0) for a stale menu, an empty one, an owner that is not a window, or while another
// menu is up.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// The screen rectangle of the item at zero-based position `item` of a menu that is showing now
// (the outermost popup or an open sub-menu), as the popup measured and placed it. `window` is
// not used (a popup menu is found by its handle). Fails (FALSE) when the menu is not showing or
// has no such item.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, RECT* rect);

namespace plat::ui {
// While WM_MEASUREITEM for a menu item is being sent: the menu that holds the item (the
// measuring record itself does not name it); null otherwise.
HMENU MenuBeingMeasured();

// Test and tool entries.
// The windows of the menu being tracked now, the outermost popup first (empty when none).
std::vector<HWND> OpenMenuWindows();
// Menus made and not yet destroyed.
int LiveMenuCount();
// The menus of the popups being tracked now, the outermost first (empty when none): with
// GetMenuItemRect, where a test finds an item to click.
std::vector<HMENU> OpenMenus();
}  // namespace plat::ui
