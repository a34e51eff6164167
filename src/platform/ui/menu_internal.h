// The menu records behind the handles (menu.cpp), read by the popup that shows a menu
// (menu_popup.cpp).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/menu.h"

#include <string>
#include <vector>

namespace plat::ui::detail {

struct MenuItem {
    UINT flags = 0;           // MF_ bits as made (MF_BYPOSITION never kept)
    UINT_PTR id = 0;          // the command id; for an item that opens a sub-menu, its handle
    std::u16string text;      // MF_STRING items
    DWORD_PTR data = 0;       // MF_OWNERDRAW items: the data handed back to the owner
    HMENU subMenu = nullptr;  // MF_POPUP items

    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    bool IsOwnerDrawn() const { return (flags & MF_OWNERDRAW) != 0; }
    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    // An item the member can choose or open: no separator, neither grayed nor disabled.
    bool IsSelectable() const { return !IsSeparator() && !(flags & (MF_GRAYED | MF_DISABLED)); }
};

struct MenuRecord {
    std::vector<MenuItem> items;
};

// The record of a live menu; null for a stale or foreign handle.
MenuRecord* FindMenu(HMENU menu);
// A menu was destroyed: a menu being tracked that shows it ends (menu_popup.cpp).
void NoteMenuDestroyed(HMENU menu);

}  // namespace plat::ui::detail
