// Menu objects: attachment to menu handles and the owner-draw hand-over.
#include "platform/ui/cmenu.h"

#include <unordered_map>

namespace {
// Maps each attached handle to its object without owning either. Attach and Detach keep it in step
// with m_hMenu.
std::unordered_map<HMENU, CMenu*> g_menuObjects;
}  // namespace

CMenu::~CMenu()
{
    if (m_hMenu) {
        // Detaching first takes the entry out of the map, so no lookup finds an object that is
        // going away.
        const HMENU h = Detach();
        ::DestroyMenu(h);
    }
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    auto it = g_menuObjects.find(menu);
    return it == g_menuObjects.end() ? nullptr : it->second;
}

BOOL CMenu::Attach(HMENU menu)
{
    // Keeps the pairing one to one: a null handle, an object that already holds a menu and a
    // handle with another object are all refused.
    if (!menu || m_hMenu || FromHandlePermanent(menu)) return FALSE;
    m_hMenu = menu;
    g_menuObjects[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    const HMENU h = m_hMenu;
    if (h) g_menuObjects.erase(h);
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu) return FALSE;
    // If no menu could be made, Attach refuses the null handle and the result is FALSE.
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) { }
void CMenu::DrawItem(LPDRAWITEMSTRUCT) { }

BOOL CMenu::HandleOwnerDraw(UINT message, LPARAM lParam)
{
    if (!lParam) return FALSE;
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_MENU) return FALSE;
        // The menu is not taken from the measure record but from the menu layer, which knows the
        // one being measured.
        CMenu* menu = FromHandlePermanent(plat::ui::MenuBeingMeasured());
        if (!menu) return FALSE;
        menu->MeasureItem(measure);
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType != ODT_MENU) return FALSE;
        // For a menu item, hwndItem carries the menu handle instead of a window.
        CMenu* menu = FromHandlePermanent(reinterpret_cast<HMENU>(draw->hwndItem));
        if (!menu) return FALSE;
        menu->DrawItem(draw);
        return TRUE;
    }
    return FALSE;
}
