// The keyboard and the active window: a Qt key event becomes WM_KEYDOWN / WM_SYSKEYDOWN with
// its WM_CHARs (after pre-translation), focus (WM_SETFOCUS / WM_KILLFOCUS) and activation
// (WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE) of top-level windows.
#include "platform/ui/window_internal.h"

#include "platform/base/clock.h"
#include "platform/ui/ui_loop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace plat::ui::detail;

namespace {

Window* W(HWND h) { return Find(h); }

constexpr int kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD, kVkOemPeriod = 0xBE,
              kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE;
// A key that only carries text (a layout's "中", "é" or "ß", or what an input method composed): its
// WM_KEYDOWN carries this, its WM_CHARs the characters.
constexpr int kVkPacket = 0xE7;

int VirtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Punctuation is named by its key on a US keyboard: a shifted digit by the digit, the rest by
    // the OEM keys. Their Qt values would otherwise read as navigation keys ('$' as VK_HOME, '.'
    // as VK_DELETE).
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return kVkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return kVkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return kVkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return kVkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return kVkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return kVkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return kVkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return kVkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return kVkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return kVkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return kVkOem7;
    default: return 0;
    }
}

}  // namespace

namespace plat::ui::detail {

void SetPreTranslateHook(PreTranslateHook hook) { Input().preTranslate = hook; }

void DispatchKeyMessage(const MSG* msg)
{
    std::u16string chars;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        chars.swap(Input().pendingChars);
    }
    SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    for (char16_t c : chars) {
        if (!IsWindow(msg->hwnd)) break;
        SendMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam);
    }
}

void TranslateKey(HWND hwnd, QKeyEvent* e, bool down)
{
    // A key may open a popup at its window: the window is where the window system has it.
    FollowWindowSystemNow();
    if (!Find(hwnd)) return;
    NoteInputState(QGuiApplication::mouseButtons(), e->modifiers());
    int vk = VirtualKey(e->key());
    if (vk == 0 && !e->text().isEmpty() && !e->text().at(0).isNull()) vk = kVkPacket;
    if (vk <= 0 || vk > 255) return;
    const bool wasDown = Input().keyDown[vk];
    Input().keyDown[vk] = down;
    HWND target = (Input().focus && (Input().focus == hwnd || IsChild(GetAncestorTopLevel(hwnd), Input().focus)))
                      ? Input().focus
                      : hwnd;
    if (!IsInputEnabled(target)) return;
    const bool alt = (e->modifiers() & Qt::AltModifier) && vk != VK_MENU;
    const UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lp = 1 | ((e->nativeScanCode() & 0xFF) << 16);
    if (alt) lp |= 1u << 29;
    if (!down || wasDown || e->isAutoRepeat()) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    Input().pendingChars.clear();
    if (down) {
        const QString text = e->text();
        if ((e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier) && vk >= 'A' && vk <= 'Z') {
            // Ctrl with a letter types its control character (Ctrl+C: 3), whatever text Qt gives.
            Input().pendingChars.push_back(static_cast<char16_t>(vk - 'A' + 1));
        } else {
            for (QChar c : text) {
                Input().pendingChars.push_back(c.unicode());
            }
        }
        if (Input().pendingChars.empty() && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)) {
            Input().pendingChars.push_back(vk == VK_RETURN   ? u'\r'
                                           : vk == VK_ESCAPE ? u'\x1b'
                                           : vk == VK_TAB    ? u'\t'
                                                             : u'\b');
        }
    }
    MSG m{target, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp), GetTickCount(), Input().cursor};
    if (Input().preTranslate && Input().preTranslate(&m)) {
        Input().pendingChars.clear();
        return;
    }
    DispatchKeyMessage(&m);
}

std::vector<MSG> KeyMessagesOfEvent(HWND hwnd, QKeyEvent* e, bool down)
{
    NoteInputState(QGuiApplication::mouseButtons(), e->modifiers());
    int vk = VirtualKey(e->key());
    if (vk == 0 && !e->text().isEmpty() && !e->text().at(0).isNull()) vk = kVkPacket;
    if (vk <= 0 || vk > 255) return {};
    const bool wasDown = Input().keyDown[vk];
    Input().keyDown[vk] = down;
    const bool alt = (e->modifiers() & Qt::AltModifier) && vk != VK_MENU;
    DWORD lp = 1 | ((e->nativeScanCode() & 0xFF) << 16);
    if (alt) lp |= 1u << 29;
    if (!down || wasDown || e->isAutoRepeat()) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    std::vector<MSG> out;
    const UINT keyMsg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back(MSG{hwnd, keyMsg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp), GetTickCount(), Input().cursor});
    if (!down) return out;
    std::u16string chars;
    if ((e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier) && vk >= 'A' && vk <= 'Z') {
        chars.push_back(static_cast<char16_t>(vk - 'A' + 1));
    } else {
        for (QChar c : e->text()) {
            if (!c.isNull()) chars.push_back(c.unicode());
        }
    }
    if (chars.empty() && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)) {
        chars.push_back(vk == VK_RETURN ? u'\r' : vk == VK_ESCAPE ? u'\x1b' : vk == VK_TAB ? u'\t' : u'\b');
    }
    for (char16_t c : chars) {
        out.push_back(MSG{hwnd, alt ? static_cast<UINT>(WM_SYSCHAR) : static_cast<UINT>(WM_CHAR), c,
                          static_cast<LPARAM>(lp), GetTickCount(), Input().cursor});
    }
    return out;
}

bool PreTranslateKeyMessage(MSG* msg)
{
    // A dialog manager on the way dispatches the message itself: nothing of the layer's own key
    // may ride along with it.
    Input().pendingChars.clear();
    return Input().preTranslate && Input().preTranslate(msg);
}

namespace {

// The enabled window of `owner`'s that takes the activation the window system gave the disabled
// owner: the active window when it is one of its owned windows, else the innermost modal run of
// one of them.
HWND ActivePopupOf(HWND owner)
{
    auto usable = [owner](HWND h) {
        const Window* w = Find(h);
        return w && !w->IsChild() && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE) && w->widget && Owns(owner, h);
    };
    if (usable(Input().active)) return Input().active;
    const std::vector<HWND> runs = plat::ui::ModalWindows();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (usable(*it)) return *it;
    }
    return nullptr;
}

}  // namespace

void TranslateActivation(HWND hwnd, bool active)
{
    Window* w = Find(hwnd);
    if (!w || w->IsChild()) return;
    // A disabled window is never the active one: a window manager activated it (the member
    // clicked the owner of a modal dialog), and the activation goes back to the window it owns
    // that has it, which keeps the keyboard, as the system would give it. (Without one, only Qt
    // passes the activation on, to the window a modal run's end then activates as it should.)
    if (active && (w->style & WS_DISABLED) && WindowManagerRunning()) {
        if (HWND popup = ActivePopupOf(hwnd)) {
            Window* p = Find(popup);
            RaiseTopLevel(p);
            p->widget->activateWindow();
            if (Input().active != popup) {
                const HWND old = Input().active;
                Input().active = popup;
                SendActivate(old, popup);
            }
            return;
        }
    }
    if (!active && Input().active == hwnd && WindowManagerRunning()) {
        // Qt deactivates the window after it activated the disabled owner that gives the
        // activation back to it: the window stays active.
        const Window* next = Find(HandleOfWidget(QApplication::activeWindow()));
        if (next && next->hwnd != hwnd && (next->style & WS_DISABLED) && ActivePopupOf(next->hwnd) == hwnd) return;
    }
    if (active && Input().active != hwnd) {
        HWND old = Input().active;
        Input().active = hwnd;
        SendActivate(old, hwnd);
    } else if (!active) {
        // Qt activates the next window before it deactivates this one: when that is one of the
        // layer's windows, its activation has been sent already. No active window at all: the
        // application lost the activation.
        if (!QApplication::activeWindow()) {
            if (HWND old = Input().active) {
                Input().active = nullptr;
                SendActivate(old, nullptr);
            }
            SetAppActive(false);
        } else if (Input().active == hwnd) {
            Input().active = nullptr;
            SendActivate(hwnd, nullptr);
        }
    }
}

// Every top-level window hears when the application as a whole gains or loses activation.
void SetAppActive(bool active)
{
    if (Input().appActive == active) {
        return;
    }
    Input().appActive = active;
    for (HWND h : std::vector<HWND>(TopLevels())) {
        if (IsWindow(h)) SendMessageW(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }
}

void SendActivate(HWND oldActive, HWND newActive)
{
    if (newActive && IsWindow(newActive)) {
        SetAppActive(true);
    }
    if (oldActive && IsWindow(oldActive)) {
        Window* o = W(oldActive);
        if (o && Input().focus && (Input().focus == oldActive || IsChild(oldActive, Input().focus))) {
            o->lastFocus = Input().focus;
            HWND f = Input().focus;
            Input().focus = nullptr;
            SendMessageW(f, WM_KILLFOCUS, 0, 0);
        }
        SendMessageW(oldActive, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(oldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(newActive));
    }
    if (newActive && IsWindow(newActive)) {
        SendMessageW(newActive, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(newActive, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(oldActive));
        Window* n = W(newActive);
        if (n && !Input().focus) {
            HWND target = (n->lastFocus && IsWindow(n->lastFocus)) ? n->lastFocus : newActive;
            SetFocus(target);
        }
    }
}

}  // namespace plat::ui::detail

// =============================================================================================
// Focus and activation

HWND SetFocus(HWND hwnd)
{
    HWND old = Input().focus;
    if (hwnd == old) return old;
    if (hwnd && !W(hwnd)) return nullptr;
    if (hwnd) {
        HWND top = GetAncestorTopLevel(hwnd);
        if (top && top != Input().active) {
            SetActiveWindow(top);
            if (Input().focus == hwnd) return old;
            old = Input().focus;
        }
    }
    Input().focus = hwnd;
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && Input().focus == hwnd && IsWindow(hwnd)) {
        if (QWidget* wid = WidgetOf(hwnd)) wid->setFocus(Qt::OtherFocusReason);
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() { return Input().focus; }

BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == GetAncestorTopLevel(hwnd); }
HWND GetForegroundWindow() { return Input().active; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND top = GetAncestorTopLevel(hwnd);
    Window* w = W(top);
    if (!w) return nullptr;
    HWND old = Input().active;
    if (old == top) {
        // Qt may have made it active without raising it (a late focus event): bring it up.
        RaiseTopLevel(w);
        return old;
    }
    Input().active = top;
    if (w->widget) {
        RaiseTopLevel(w);
        if (w->widget->isVisible()) w->widget->activateWindow();
    }
    SendActivate(old, top);
    return old;
}

HWND GetActiveWindow() { return Input().active; }
