// Dialog keys in a window of controls: Tab and Shift+Tab over the tab stops, arrows within a
// group, Enter for the default push button, Esc for IDCANCEL (IsDialogMessageW, see winuser.h).
#include "platform/ui/window_internal.h"

#include <algorithm>
#include <vector>

namespace {

// Handles the keyboard for a window whose children are controls. IsDialogMessageW receives the
// messages, asks the target with WM_GETDLGCODE which keys it keeps, and turns the rest of Tab,
// arrows, Enter and Esc into focus moves or WM_COMMAND messages. The two GetNextDlg functions
// choose the next control from the window tree, which they read afresh at each call, so nothing is
// cached between keys. The recursive helpers stop at a fixed depth.
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }
DWORD ExStyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)); }
bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// The tab stops under `parent` in creation order; a child with WS_EX_CONTROLPARENT is looked into
// instead of being a stop itself.
void CollectTabStops(HWND parent, std::vector<HWND>& out, int depth = 0)
{
    // Depths 0 to 16 are searched; anything nested deeper yields no stops.
    if (depth > 16) return;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Skipping an unusable container skips everything inside it too.
        if (!Usable(c)) continue;
        // Tested before WS_TABSTOP, so a container with both styles still contributes only its
        // contents.
        if (ExStyleOf(c) & WS_EX_CONTROLPARENT)
            CollectTabStops(c, out, depth + 1);
        else if (StyleOf(c) & WS_TABSTOP)
            out.push_back(c);
    }
}

// The direct child of `dialog` that is or holds `h`.
HWND ChildOf(HWND dialog, HWND h)
{
    while (h && GetParent(h) != dialog && (StyleOf(h) & WS_CHILD)) h = GetParent(h);
    // The climb also ends at a window without WS_CHILD or at the top; only a real direct child of
    // the dialog counts.
    return h && GetParent(h) == dialog ? h : nullptr;
}

// A child anywhere below `parent` with the id (GetDlgItem looks at the direct children only).
HWND FindById(HWND parent, int id, int depth = 0)
{
    // Direct children are tried before any subtree, so with duplicate ids under one parent the
    // shallower match wins.
    if (HWND h = GetDlgItem(parent, id)) return h;
    if (depth > 16) return nullptr;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (HWND h = FindById(c, id, depth + 1)) return h;
    }
    return nullptr;
}

// The push button below `parent` that calls itself the default one.
HWND FindDefaultButton(HWND parent, int depth = 0)
{
    if (depth > 16) return nullptr;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The control is asked by message, not by its style bits, and a parent is asked before its
        // own children.
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
        if (HWND h = FindDefaultButton(c, depth + 1)) return h;
    }
    return nullptr;
}

// Gives focus and, for a control that reports DLGC_HASSETSEL, selects its whole text (0 to -1).
// Focus handlers can destroy the window, hence the IsWindow test before the next message.
void FocusControl(HWND h)
{
    SetFocus(h);
    if (IsWindow(h) && (SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessageW(h, EM_SETSEL, 0, -1);
}

// Enter: the focused push button, else the default one.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode)
{
    // With no default found anywhere, IDOK is still sent, with a null control handle.
    int id = IDOK;
    HWND from = nullptr;
    // focusCode is the answer the caller already got for this key; either bit marks a push button.
    if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        from = focus;
        id = GetDlgCtrlID(focus);
    } else {
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        // The high word is a marker and the low word the id: 0x534B0001 means a default id of 1.
        if (HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID) {
            id = LOWORD(static_cast<DWORD>(def));
            from = FindById(dialog, id);
        } else if (HWND button = FindDefaultButton(dialog)) {
            from = button;
            id = GetDlgCtrlID(button);
        }
    }
    if (from && !IsWindowEnabled(from)) return;  // a disabled default button does nothing
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(from));
}

}  // namespace

// Finds the neighbouring tab stop, wrapping at both ends. A control inside a stop, such as the
// edit field of a combo box, counts as that stop; one outside all stops gives the first stop, or
// the last when going back.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    if (stops.empty()) return nullptr;
    auto it = std::find_if(stops.begin(), stops.end(), [&](HWND s) { return s == control || IsChild(s, control); });
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    const std::size_t at = static_cast<std::size_t>(it - stops.begin());
    // Adding the size first keeps the unsigned index from wrapping below zero: of 3 stops, going
    // back from 0 gives (0 + 3 - 1) % 3 = 2.
    return stops[previous ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size()];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    const HWND child = ChildOf(dialog, control);
    if (!child) return nullptr;
    HWND first = child;
    // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
    for (HWND h = child; h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (StyleOf(h) & WS_GROUP) break;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The next WS_GROUP starts another group; the first member may carry the style itself.
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        // The starting child stays in even when hidden or disabled, so that its position can be
        // found below.
        if (h == child || Usable(h)) group.push_back(h);
    }
    const auto at = static_cast<std::size_t>(std::find(group.begin(), group.end(), child) - group.begin());
    if (group.size() < 2 || at >= group.size()) return child;
    return group[previous ? (at + group.size() - 1) % group.size() : (at + 1) % group.size()];
}

// FALSE means the message is not for this dialog and the caller must dispatch it. TRUE means it
// has been dealt with here, so dispatching it again would deliver it twice.
BOOL IsDialogMessageW(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The key and the message go along, so a control can answer differently for each key.
        const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const int vk = static_cast<int>(msg->wParam);
        const bool wantsAll = code & DLGC_WANTALLKEYS;
        if (vk == VK_TAB && !wantsAll && !(code & DLGC_WANTTAB)) {
            const HWND focus = GetFocus();
            const HWND next = GetNextDlgTabItem(dialog, focus && IsChild(dialog, focus) ? focus : msg->hwnd,
                                                GetKeyState(VK_SHIFT) < 0);
            if (next) FocusControl(next);
            return TRUE;
        }
        if ((vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) && !wantsAll &&
            !(code & DLGC_WANTARROWS) && msg->hwnd != dialog) {
            const HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, vk == VK_LEFT || vk == VK_UP);
            // A group of one returns the same child; the arrow key is then consumed without a
            // move.
            if (next && next != ChildOf(dialog, msg->hwnd)) {
                SetFocus(next);
                // A radio button is also clicked, so the choice follows the focus.
                if (IsWindow(next) && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                    SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        if (vk == VK_RETURN && !wantsAll) {
            PressDefault(dialog, msg->hwnd != dialog ? msg->hwnd : nullptr, code);
            return TRUE;
        }
        if (vk == VK_ESCAPE && !wantsAll) {
            const HWND cancel = FindById(dialog, IDCANCEL);
            // Without a Cancel control the command is still sent, with a null handle; a disabled
            // one blocks it, though the key is consumed.
            if (!cancel || IsWindowEnabled(cancel)) {
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            }
            return TRUE;
        }
    }
    // Everything else is dispatched here, as the dialog manager does.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        plat::ui::detail::DispatchKeyMessage(msg);
    } else {
        SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    }
    return TRUE;
}
