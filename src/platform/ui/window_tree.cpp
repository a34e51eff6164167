// Window data and relations: window longs (id, styles, user data), parents, children, owners,
// dialog ids and the window text.
#include "platform/ui/window_internal.h"

#include <algorithm>

using plat::ui::detail::Window;

namespace {
Window* W(HWND h) { return plat::ui::detail::Find(h); }
}  // namespace

// Zero is the answer for an unknown handle or index, but also for a value that is really zero, so
// callers can't tell them apart.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_ID: return w->id;
    case GWL_STYLE: {
        DWORD s = w->style;
        // A child counts by its own hidden flag, so it still reports WS_VISIBLE while its parent
        // is hidden; a top-level window has to be really shown.
        if (w->widget && (w->IsChild() ? !w->widget->isHidden() : w->widget->isVisible())) s |= WS_VISIBLE;
        // Going through LONG extends the sign: a style with WS_POPUP (0x80000000) comes back
        // negative, and casting it to DWORD restores the same bits.
        return static_cast<LONG_PTR>(static_cast<LONG>(s));
    }
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA: return w->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // Read before anything is stored, because the style is partly derived from the widget; it is
    // both the result and the visibility compared below.
    const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWL_ID: w->id = value; break;
    case GWL_STYLE: {
        const DWORD s = static_cast<DWORD>(value);
        const bool vis = s & WS_VISIBLE;
        // WS_VISIBLE stays in the kept style as the window's own visibility flag.
        w->style = s;
        if (w->widget) {
            w->widget->setEnabled(!(s & WS_DISABLED));
            if (vis != static_cast<bool>(old & WS_VISIBLE)) w->widget->setVisible(vis);
        }
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        // The colour key lives only as long as WS_EX_LAYERED. A window with a shape keeps its mask
        // when the key goes.
        if (!(w->exStyle & WS_EX_LAYERED) && w->colourKey) {
            w->colourKey = false;
            if (w->widget && !w->shape) w->widget->clearMask();
        }
        break;
    case GWL_USERDATA: w->userData = value; break;
    default: return 0;
    }
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

// Searches direct children only and returns the first match in list order; entries that are not
// child windows are skipped.
HWND GetDlgItem(HWND parent, int id)
{
    Window* p = W(parent);
    if (!p) return nullptr;
    for (HWND c : p->children) {
        if (Window* cw = W(c); cw && cw->IsChild() && cw->id == id) return c;
    }
    return nullptr;
}

HWND GetParent(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->parent : nullptr;
}

// Climbs until a window is no child or its parent no longer resolves, so a top-level window
// returns itself.
HWND GetAncestorTopLevel(HWND hwnd)
{
    Window* w = W(hwnd);
    while (w && w->IsChild() && W(w->parent)) {
        hwnd = w->parent;
        w = W(hwnd);
    }
    return w ? hwnd : nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Window* w = W(hwnd);
    if (!w) return nullptr;
    auto kids = [](Window* p) {
        std::vector<HWND> v;
        for (HWND c : p->children) {
            if (Window* cw = W(c); cw && cw->IsChild()) v.push_back(c);
        }
        return v;
    };
    if (cmd == GW_CHILD) {
        auto v = kids(w);
        return v.empty() ? nullptr : v.front();
    }
    if (cmd == GW_OWNER) return w->IsChild() ? nullptr : w->parent;
    // Only child windows have siblings here; for a top-level window the sibling commands give
    // null.
    Window* p = w->IsChild() ? W(w->parent) : nullptr;
    if (!p) return nullptr;
    auto v = kids(p);
    auto it = std::find(v.begin(), v.end(), hwnd);
    if (it == v.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    // With children A, B, C: next of B is C, next of C is null, and previous of A is null.
    case GW_HWNDNEXT: return (it + 1) == v.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd, GW_CHILD); }

// The climb stops at the first window that is not a child, so an owned popup is no child of its
// owner, nor a window of itself.
BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* w = W(hwnd);
    while (w && w->IsChild()) {
        if (w->parent == parent) return TRUE;
        w = W(w->parent);
    }
    return FALSE;
}

HWND SetParent(HWND child, HWND newParent)
{
    // The message layer moves the window under its new parent, so it is destroyed with that
    // one; a window cannot become a child of itself or of its own descendant.
    Window* w = W(child);
    Window* np = W(newParent);
    if (!w || !np || !w->IsChild() || child == newParent || IsChild(child, newParent)) return nullptr;
    HWND old = w->parent;
    // Asked first: if the message layer refuses, the lists and the widget are still untouched.
    if (!plat::SetParentWindow(child, newParent)) return nullptr;
    // Removing before appending keeps the child listed once, even when old and new parent are the
    // same; it then moves to the end.
    if (Window* op = W(old))
        op->children.erase(std::remove(op->children.begin(), op->children.end(), child), op->children.end());
    w->parent = newParent;
    np->children.push_back(child);
    if (w->widget && np->widget) {
        // Qt hides a widget when its parent changes, so its own flag is saved here and put back
        // once it is placed.
        const bool visible = !w->widget->isHidden();
        w->widget->setParent(np->widget);
        plat::ui::detail::PlaceWidget(w);
        w->widget->setVisible(visible);
    }
    return old;
}

// Null text is sent as an empty string, and the result is the window procedure's answer to
// WM_SETTEXT.
BOOL SetWindowTextW(HWND hwnd, const char16_t* text)
{
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    // Terminated before sending, so the caller has an empty string even if nothing answers
    // WM_GETTEXT.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
