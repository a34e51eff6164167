// The menu object of the window framework: a C++ object that holds a menu handle, with the
// menu calls as members and the two owner-draw operations a class overrides to measure and draw
// its owner-drawn items.
//
// A window object (CWnd) that receives WM_MEASUREITEM or WM_DRAWITEM for a menu item and has no
// handler of its own for the message finds the CMenu object that holds the item's menu (the
// object attached to the handle) and calls its MeasureItem or DrawItem.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/ownerdraw.h"

class CMenu {
public:
    CMenu() = default;
    // Destroys the menu it still holds.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // The object attached to a menu handle, or null.
    static CMenu* FromHandlePermanent(HMENU menu);
    BOOL Attach(HMENU menu);
    HMENU Detach();

    // Makes a popup menu and attaches it (FALSE when the object holds one already).
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char16_t* item = nullptr)
    {
        return ::AppendMenuW(m_hMenu, flags, id, item);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, const char16_t* item = nullptr)
    {
        return ::ModifyMenuW(m_hMenu, position, flags, id, item);
    }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
    UINT EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr)
    {
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->GetSafeHwnd() : nullptr, rect);
    }

    // Owner-drawn items: the defaults do nothing.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

    // The window framework's default handling of WM_MEASUREITEM and WM_DRAWITEM (lParam the
    // record): a menu item goes to the CMenu object of its menu. TRUE when one took it.
    static BOOL HandleOwnerDraw(UINT message, LPARAM lParam);
};
