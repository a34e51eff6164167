// The menu handle table and the calls that make, change and destroy menus.
#include "platform/ui/menu_internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

using plat::ui::detail::MenuItem;
using plat::ui::detail::MenuRecord;

namespace {

// Handles are never given out twice, so a stale one stays stale. They stay below 2^31: an item
// that opens a sub-menu carries the handle as its 32-bit id, as the owner-draw records do.
std::unordered_map<std::uintptr_t, std::unique_ptr<MenuRecord>> g_menus;
std::uintptr_t g_nextHandle = 0x10000;

struct ItemRef {
    HMENU handle = nullptr;  // the menu that holds the item
    MenuRecord* menu = nullptr;
    std::size_t index = 0;
    MenuItem* operator->() const { return &menu->items[index]; }
    explicit operator bool() const { return menu != nullptr; }
};

// The item at a position, or the first one with the id (depth first through the sub-menus).
ItemRef FindItem(HMENU handle, UINT position, UINT flags, int depth = 0)
{
    MenuRecord* menu = plat::ui::detail::FindMenu(handle);
    if (!menu || depth > 64) return {};
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size()) return {};
        return {handle, menu, position};
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        if (static_cast<UINT>(menu->items[i].id) == position) return {handle, menu, i};
        if (menu->items[i].IsPopup()) {
            if (ItemRef inner = FindItem(menu->items[i].subMenu, position, flags, depth + 1)) return inner;
        }
    }
    return {};
}

// Whether `menu` is `target` or opens it, directly or through its sub-menus.
bool Holds(HMENU menu, HMENU target, int depth = 0)
{
    if (menu == target) return true;
    MenuRecord* r = plat::ui::detail::FindMenu(menu);
    if (!r || depth > 64) return false;
    for (const MenuItem& item : r->items) {
        if (item.IsPopup() && Holds(item.subMenu, target, depth + 1)) return true;
    }
    return false;
}

// The item that AppendMenuW and ModifyMenuW make from their arguments; false when they describe
// none (an unknown kind, or a sub-menu that is not a menu or would hold `parent`).
bool MakeItem(HMENU parent, UINT flags, UINT_PTR id, const char16_t* text, MenuItem& out)
{
    constexpr UINT kKnown = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR;
    if (flags & ~(kKnown | MF_BYPOSITION)) return false;  // bitmaps and menu breaks are not offered
    out = MenuItem{};
    out.flags = flags & kKnown;
    out.id = id;
    if (out.IsPopup()) {
        auto* sub = reinterpret_cast<HMENU>(id);
        if (!plat::ui::detail::FindMenu(sub) || Holds(sub, parent)) return false;
        out.subMenu = sub;
    }
    if (out.IsOwnerDrawn()) {
        out.data = reinterpret_cast<DWORD_PTR>(text);
    } else if (!out.IsSeparator() && text) {
        out.text = text;
    }
    return true;
}

}  // namespace

namespace plat::ui::detail {

MenuRecord* FindMenu(HMENU menu)
{
    auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(menu));
    return it == g_menus.end() ? nullptr : it->second.get();
}

}  // namespace plat::ui::detail

using plat::ui::detail::FindMenu;

HMENU CreatePopupMenu()
{
    const std::uintptr_t handle = g_nextHandle++;
    g_menus[handle] = std::make_unique<MenuRecord>();
    return reinterpret_cast<HMENU>(handle);
}

BOOL DestroyMenu(HMENU menu)
{
    auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (it == g_menus.end()) return FALSE;
    // The record leaves the table first, so a cycle could not bring us back here.
    std::unique_ptr<MenuRecord> record = std::move(it->second);
    g_menus.erase(it);
    plat::ui::detail::NoteMenuDestroyed(menu);
    for (const MenuItem& item : record->items) {
        if (item.IsPopup()) DestroyMenu(item.subMenu);
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* item)
{
    MenuRecord* r = FindMenu(menu);
    MenuItem made;
    if (!r || !MakeItem(menu, flags, id, item, made)) return FALSE;
    r->items.push_back(std::move(made));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* item)
{
    ItemRef at = FindItem(menu, position, flags);
    MenuItem made;
    if (!at || !MakeItem(at.handle, flags, id, item, made)) return FALSE;
    const HMENU oldSub = at->IsPopup() ? at->subMenu : nullptr;
    *at.operator->() = std::move(made);
    if (oldSub && oldSub != at->subMenu) DestroyMenu(oldSub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    ItemRef at = FindItem(menu, position, flags);
    if (!at) return FALSE;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    MenuRecord* r = FindMenu(menu);
    return r ? static_cast<int>(r->items.size()) : -1;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    ItemRef at = FindItem(menu, item, check);
    if (!at) return static_cast<DWORD>(-1);
    const DWORD previous = at->flags & MF_CHECKED;
    at->flags = (at->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    ItemRef at = FindItem(menu, item, enable);
    if (!at) return -1;
    const BOOL previous = static_cast<BOOL>(at->flags & (MF_GRAYED | MF_DISABLED));
    at->flags = (at->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    ItemRef at = FindItem(menu, item, flags);
    if (!at) return static_cast<UINT>(-1);
    if (at->IsPopup()) {
        const int count = GetMenuItemCount(at->subMenu);
        return (at->flags & 0xFF) | (static_cast<UINT>(count < 0 ? 0 : count) << 8);
    }
    return at->flags;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || static_cast<size_t>(position) >= r->items.size()) return nullptr;
    const MenuItem& item = r->items[static_cast<size_t>(position)];
    return item.IsPopup() ? item.subMenu : nullptr;
}

namespace plat::ui {
int LiveMenuCount() { return static_cast<int>(g_menus.size()); }
}  // namespace plat::ui
