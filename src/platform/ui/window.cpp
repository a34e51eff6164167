// Windows as Qt widgets on handles of the message layer; Qt events become numbered messages.
#include "platform/ui/window_internal.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace plat::ui::detail {

// The Qt side of one window. Its handlers turn Qt events into messages for hwnd and look the
// window record up again with Find(hwnd). The handle is empty until LayerProc sees the creation
// call, and Cleanup empties it again before the widget's delayed deletion, so events that arrive
// before or after the window's life find no record.
class WindowWidget : public QWidget {
public:
    WindowWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
    {
        // paintEvent covers the frame and the client area from images the layer keeps, so Qt need
        // not fill a background first. With a fill the window would flicker between the background
        // and its picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Qt reports moves without a pressed button only to widgets that track the mouse.
        // WM_MOUSEMOVE, the hit test, the hover time and the cursor choice all depend on those
        // moves.
        setMouseTracking(true);
        // Clicks and the Tab key must not move Qt's focus on their own. The layer keeps its own
        // focus in g_focus, and SetFocus hands Qt's focus to the matching widget explicitly.
        setFocusPolicy(Qt::NoFocus);
    }
    HWND hwnd = nullptr;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Mouse(QMouseEvent* e);
    void Wheel(QWheelEvent* e);
    void Key(QKeyEvent* e, bool down);
    void Activation(bool active);
};

// Shows what was drawn over a window and its children; the mouse goes through it.
class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage image;                       // ARGB32 premultiplied, client coordinates
    // One flag shared by every overlay, so overlays of child windows stay out of the picture as
    // well. GetOverChildrenDC sets it around GrabClient. Without it, earlier overlay drawing would
    // become part of the base picture, and an inverting tracker drawn a second time could no
    // longer cancel itself out.
    static inline bool hidden = false;  // while the picture under it is taken

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (hidden || image.isNull()) return;
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

}  // namespace plat::ui::detail

using plat::ui::detail::OverlayWidget;
using plat::ui::detail::Window;
using plat::ui::detail::WindowClass;
using plat::ui::detail::WindowWidget;

namespace {

// A window holds a shared pointer to its class record, and lookups go through Lower(), so class
// names match without regard to ASCII case.
std::map<std::u16string, std::shared_ptr<WindowClass>> g_classes;  // lower-case names
int g_liveWindows = 0;
// These four handles own nothing. Cleanup clears whichever of them names the window that is going
// away, and code that sends a message to one of them first checks that it is still a window.
HWND g_capture = nullptr;
// The layer's focus, which can differ from Qt's. Key() reads it to choose the window that gets a
// key, whichever widget Qt delivered the event to.
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_underMouse = nullptr;
// Screen position taken from the last mouse or wheel event, or from SetCursorPos. GetCursorPos,
// hover tracking and drags read this copy and do not ask Qt.
POINT g_cursor{0, 0};
// Indexed by virtual key code. It reflects the input events handled so far, not the state of the
// hardware at the moment of asking.
bool g_keyDown[256] = {};
plat::ui::detail::PreTranslateHook g_preTranslate = nullptr;
// Characters of the key press being handled. Key() fills it before the pre-translate hook runs and
// DispatchKeyMessage takes it, so the WM_CHARs go out only if the key message is really
// dispatched.
std::u16string g_pendingChars;
// A hidden message window that owns the hover timers. The id of a timer is the handle value of the
// window it watches, so several windows can be tracked at the same time.
HWND g_hoverHelper = nullptr;
plat::ui::detail::CreateHook g_createHook = nullptr;
std::vector<HWND> g_topLevels;  // creation order
bool g_appActive = false;       // one of the layer's windows is the active window

// The hover rectangle and time of TrackMouseEvent, as the system parameters give them.
constexpr UINT kHoverWidth = 4;
constexpr UINT kHoverHeight = 4;
constexpr UINT kHoverTime = 400;

// The layer's own move/size drag of a frameless window.
struct Drag {
    // Null means that no drag is running. Mouse() tests this first and, during a drag, passes
    // nothing on to the windows.
    HWND hwnd = nullptr;
    LRESULT zone = HTNOWHERE;  // HTCAPTION: move; HTLEFT..HTBOTTOMRIGHT: size
    // The start point and start rectangle stay fixed for the whole drag. Each move is computed
    // from them, so rounding or a size limit hit on the way leaves no error behind.
    POINT start{0, 0};
    QRect startRect;
} g_drag;

// Double-click detection of our own (see Mouse()).
struct LastPress {
    HWND hwnd = nullptr;
    Qt::MouseButton button = Qt::NoButton;
    quint64 timestamp = 0;
    QPoint pos;
    // Set when this press was the second half of a double click, so that the next press cannot
    // pair with it. Four quick presses thus give down, double, down, double.
    bool consumedDouble = false;
} g_lastPress;

// A null name becomes an empty one. RegisterClassW refuses empty names, so looking up a null class
// name finds nothing.
std::u16string Lower(const char16_t* s) { return s ? plat::ToLowerAscii(std::u16string_view(s)) : std::u16string(); }

// Gives null for a dead handle. Sending a message can destroy the window and free its record, so
// code that goes on after a SendMessageW must look the record up again and not keep the old
// pointer.
Window* W(HWND h) { return plat::ui::detail::Find(h); }

QRect WorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Screen position of a window's client origin.
QPoint ClientOriginOnScreen(const Window* w)
{
    // A child's rectangle is relative to its parent's client area, so the origins add up. A
    // top-level window at (100, 50) with a one-pixel border has its client origin at (101, 51); a
    // child at (10, 20) in it with a two-pixel edge has its own at (113, 73). An owned popup is
    // not a child: its rectangle is in screen coordinates already and the climb stops there.
    QPoint p = w->rect.topLeft() + QPoint(w->Border(), w->Border());
    if (w->IsChild()) {
        if (const Window* parent = W(w->parent)) {
            p += ClientOriginOnScreen(parent);
        }
    }
    return p;
}

void PlaceWidget(Window* w)
{
    if (!w->widget) {
        return;
    }
    if (w->IsChild()) {
        const Window* parent = W(w->parent);
        // The child's rectangle counts from the parent's client corner, but Qt counts from the
        // outer corner of the parent widget, frame included. The parent's border width makes up
        // the difference.
        const int b = parent ? parent->Border() : 0;
        w->widget->setGeometry(w->rect.translated(b, b));
    } else {
        w->widget->setGeometry(w->rect);
    }
}

// The frame ring of a bordered window: everything of the window rectangle outside the client.
QRegion FrameRing(const Window* w)
{
    return QRegion(QRect(0, 0, w->rect.width(), w->rect.height())) - QRegion(w->ClientRectLocal());
}

// Keeps the frame image in step with the window size. A window without a border has none; a new
// image starts grey and sets ncDirty so that the next NcPaintNow has the real frame drawn. The
// size is at least 1 by 1, because an empty QImage could not be painted on.
void ResizeFrame(Window* w)
{
    if (w->Border() <= 0) {
        w->frame = QImage();
        return;
    }
    const QSize size = w->rect.size().expandedTo(QSize(1, 1));
    if (w->frame.size() == size) {
        return;
    }
    w->frame = QImage(size, QImage::Format_RGB32);
    w->frame.fill(QColor(0x80, 0x80, 0x80));
    w->ncDirty = true;
}

// Replaces the client image when the client size changes. The old picture is copied to the top
// left corner and the rest is white, so the window shows its former contents until the next
// WM_PAINT.
void ResizeBacking(Window* w)
{
    ResizeFrame(w);
    const QSize size = w->ClientRectLocal().size().expandedTo(QSize(0, 0));
    if (w->backing.size() == size) {
        return;
    }
    QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!w->backing.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, w->backing);
    }
    w->backing = next;
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

// Overwrites the button and modifier entries from what the current event reports. A release that
// went to another application is thereby made good at the next event here.
void NoteInputState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    g_keyDown[VK_LBUTTON] = buttons & Qt::LeftButton;
    g_keyDown[VK_RBUTTON] = buttons & Qt::RightButton;
    g_keyDown[VK_MBUTTON] = buttons & Qt::MiddleButton;
    g_keyDown[VK_SHIFT] = mods & Qt::ShiftModifier;
    g_keyDown[VK_CONTROL] = mods & Qt::ControlModifier;
    g_keyDown[VK_MENU] = mods & Qt::AltModifier;
}

// Returns 0 for a key without a code, which makes Key() drop it. Qt reports Shift+Tab as a key of
// its own, Backtab; it maps to VK_TAB as well, and the program tells the two apart by the state of
// VK_SHIFT.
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
    default: return key < 0x80 ? (key & 0x7F) : 0;
    }
}

// Every top-level window hears when the application as a whole gains or loses activation.
void SetAppActive(bool active)
{
    if (g_appActive == active) {
        return;
    }
    g_appActive = active;
    // Runs over a copy of the list, because a handler may create or destroy top-level windows. The
    // IsWindow test skips those that went in the meantime.
    for (HWND h : std::vector<HWND>(g_topLevels)) {
        if (IsWindow(h)) SendMessageW(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }
}

// Tells the two windows about a change of activation: application first, then the old window, then
// the new one. Callers set g_active before they call, so a handler that asks for the active window
// gets the new state.
void SendActivate(HWND oldActive, HWND newActive)
{
    if (newActive && IsWindow(newActive)) {
        SetAppActive(true);
    }
    if (oldActive && IsWindow(oldActive)) {
        Window* o = W(oldActive);
        if (o && g_focus && (g_focus == oldActive || IsChild(oldActive, g_focus))) {
            // Remembers which control had the focus so that it gets it back when the window is
            // activated again. g_focus is emptied before WM_KILLFOCUS goes out, so the handler
            // already sees no focus.
            o->lastFocus = g_focus;
            HWND f = g_focus;
            g_focus = nullptr;
            SendMessageW(f, WM_KILLFOCUS, 0, 0);
        }
        SendMessageW(oldActive, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(oldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(newActive));
    }
    if (newActive && IsWindow(newActive)) {
        SendMessageW(newActive, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(newActive, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(oldActive));
        Window* n = W(newActive);
        // A handler of WM_ACTIVATE may have set the focus itself, and that choice stands.
        // Otherwise the remembered control gets it, or the window itself when that control no
        // longer exists.
        if (n && !g_focus) {
            HWND target = (n->lastFocus && IsWindow(n->lastFocus)) ? n->lastFocus : newActive;
            SetFocus(target);
        }
    }
}

// Ends tracking once the mouse has left. The request is used up by one notice, as with
// TrackMouseEvent on Windows, so the window has to ask again on a later move. WM_MOUSELEAVE is
// posted, so no handler runs in the middle of the caller's work.
void LeaveIfTracked(HWND hwnd)
{
    Window* w = W(hwnd);
    if (w && (w->track & TME_LEAVE)) {
        w->track &= ~(TME_LEAVE | TME_HOVER);
        PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    }
    if (w) {
        KillTimer(g_hoverHelper, reinterpret_cast<UINT_PTR>(hwnd));
    }
}

LRESULT HoverHelperProc(HWND, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_TIMER) {
        KillTimer(g_hoverHelper, wp);
        HWND target = reinterpret_cast<HWND>(wp);
        Window* w = W(target);
        // The timer may fire after the window has gone, the request was cancelled or the mouse
        // moved on to another window, so all three are checked again. TME_HOVER is cleared before
        // the message: one request gives one hover.
        if (w && (w->track & TME_HOVER) && g_underMouse == target) {
            w->track &= ~TME_HOVER;
            POINT pt = g_cursor;
            ScreenToClient(target, &pt);
            WPARAM keys = (g_keyDown[VK_LBUTTON] ? MK_LBUTTON : 0) | (g_keyDown[VK_RBUTTON] ? MK_RBUTTON : 0);
            PostMessageW(target, WM_MOUSEHOVER, keys, MAKELPARAM(pt.x, pt.y));
        }
    }
    return 0;
}

void ArmHover(Window* w)
{
    if (!g_hoverHelper) {
        g_hoverHelper = plat::CreateMessageWindow(&HoverHelperProc);
    }
    SetTimer(g_hoverHelper, reinterpret_cast<UINT_PTR>(w->hwnd), w->hoverTime, nullptr);
}

bool IsInputEnabled(HWND hwnd)
{
    // A disabled window, or one inside a disabled window, takes no mouse or keyboard input.
    for (Window* w = W(hwnd); w; w = w->IsChild() ? W(w->parent) : nullptr) {
        if (w->style & WS_DISABLED) return false;
    }
    return W(hwnd) != nullptr;
}

// Raises a top-level window's owned popups above it (and theirs above them), then the topmost
// windows above everything: nothing else keeps that order when no window manager runs.
void RaiseOwnedOf(HWND owner, int depth = 0)
{
    // For a top-level window the parent field holds the owner, so this walks the chains of owned
    // popups. The depth limit ends the recursion even if the owner links formed a ring.
    if (depth > 32) return;
    for (HWND h : std::vector<HWND>(g_topLevels)) {
        Window* p = W(h);
        if (!p || p->parent != owner || !p->widget || !p->widget->isVisible()) continue;
        p->widget->raise();
        RaiseOwnedOf(h, depth + 1);
    }
}

void RaiseTopLevel(Window* w)
{
    if (!w || !w->widget || w->IsChild()) return;
    w->widget->raise();
    RaiseOwnedOf(w->hwnd);
    // Raising an ordinary window has just put it above the topmost ones, so they are raised again
    // after it, along with their popups. A window that is topmost itself may stay above the
    // others.
    if (!(w->exStyle & WS_EX_TOPMOST)) {
        for (HWND h : std::vector<HWND>(g_topLevels)) {
            Window* t = W(h);
            if (t && (t->exStyle & WS_EX_TOPMOST) && t->widget && t->widget->isVisible()) {
                t->widget->raise();
                RaiseOwnedOf(h);
            }
        }
    }
}

void ApplyDrag(const POINT& now)
{
    Window* w = W(g_drag.hwnd);
    if (!w) {
        g_drag = Drag{};
        return;
    }
    const int dx = now.x - g_drag.start.x;
    const int dy = now.y - g_drag.start.y;
    QRect r = g_drag.startRect;
    // A move keeps the size, so the limits from WM_GETMINMAXINFO are not asked for.
    if (g_drag.zone == HTCAPTION) {
        SetWindowPos(g_drag.hwnd, nullptr, r.x() + dx, r.y() + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The right and bottom edges are kept as left plus width and top plus height, because QRect's
    // right() and bottom() lie one pixel further in.
    int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    const LRESULT z = g_drag.zone;
    if (z == HTLEFT || z == HTTOPLEFT || z == HTBOTTOMLEFT) l += dx;
    if (z == HTRIGHT || z == HTTOPRIGHT || z == HTBOTTOMRIGHT) rr += dx;
    if (z == HTTOP || z == HTTOPLEFT || z == HTTOPRIGHT) t += dy;
    if (z == HTBOTTOM || z == HTBOTTOMLEFT || z == HTBOTTOMRIGHT) b += dy;
    // The window's limits come from WM_GETMINMAXINFO; a left or top edge stops where the limit is.
    MINMAXINFO mmi{};
    const QRect wa = WorkArea();
    mmi.ptMaxSize = {wa.width(), wa.height()};
    mmi.ptMaxPosition = {wa.x(), wa.y()};
    mmi.ptMinTrackSize = {1, 1};
    mmi.ptMaxTrackSize = {wa.width(), wa.height()};
    SendMessageW(g_drag.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The upper limit is raised to the lower one when a window reports a maximum below its
    // minimum; std::clamp requires its bounds in order.
    int width = std::clamp<int>(rr - l, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    int height = std::clamp<int>(b - t, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    // When the left or top edge is dragged, the opposite edge must stay put. With a window from x
    // 100 to 400 and a minimum width of 120, dragging the left edge 250 to the right asks for a
    // width of 50; it becomes 120, and the left edge stops at 280.
    if (z == HTLEFT || z == HTTOPLEFT || z == HTBOTTOMLEFT) l = rr - width;
    if (z == HTTOP || z == HTTOPLEFT || z == HTTOPRIGHT) t = b - height;
    SetWindowPos(g_drag.hwnd, nullptr, l, t, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Starts a move or size drag of the top-level window around hwnd, unless that one is maximised. It
// merely records the starting state; Mouse() then feeds each move to ApplyDrag and ends the drag
// at a button release.
void StartDrag(HWND hwnd, LRESULT zone)
{
    HWND top = GetAncestorTopLevel(hwnd);
    Window* w = W(top);
    if (!w || w->maximized) {
        return;
    }
    g_drag.hwnd = top;
    g_drag.zone = zone;
    g_drag.start = g_cursor;
    g_drag.startRect = w->rect;
}

void Maximise(Window* w)
{
    if (w->maximized || w->IsChild()) {
        return;
    }
    const QRect wa = WorkArea();
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {wa.width(), wa.height()};
    mmi.ptMaxPosition = {wa.x(), wa.y()};
    mmi.ptMinTrackSize = {1, 1};
    mmi.ptMaxTrackSize = {wa.width(), wa.height()};
    SendMessageW(w->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The old rectangle must be saved before SetWindowPos overwrites it, since Restore returns to
    // it. The maximised flag is set before the call too, because the WM_SIZE that follows from it
    // reads the flag to report SIZE_MAXIMIZED.
    w->restoreRect = w->rect;
    w->maximized = true;
    w->minimized = false;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    SetWindowPos(w->hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Restore(Window* w)
{
    // Minimising comes off first and leaves the maximised state alone. A window that was maximised
    // and then minimised therefore comes back maximised, and a second restore brings the normal
    // size.
    if (w->minimized) {
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        if (w->widget) w->widget->showNormal();
        SendMessageW(w->hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(w->ClientRectLocal().width(), w->ClientRectLocal().height()));
        return;
    }
    if (w->maximized) {
        w->maximized = false;
        w->style &= ~WS_MAXIMIZE;
        const QRect r = w->restoreRect;
        SetWindowPos(w->hwnd, nullptr, r.x(), r.y(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Minimise(Window* w)
{
    if (w->minimized) {
        return;
    }
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    // The stored rectangle is left as it is, so Restore can report the former client size without
    // having saved it separately.
    if (w->widget && !w->IsChild()) w->widget->showMinimized();
    SendMessageW(w->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

// The end of a window, run after its procedure has handled WM_NCDESTROY. It removes the handle
// from the parent, the shared state and the list of top-level windows, then frees the record, so
// the caller must not touch w afterwards.
void Cleanup(Window* w)
{
    HWND h = w->hwnd;
    if (Window* parent = W(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
    }
    if (g_capture == h) g_capture = nullptr;
    if (g_focus == h) g_focus = nullptr;
    if (g_active == h) g_active = nullptr;
    if (g_underMouse == h) g_underMouse = nullptr;
    if (g_drag.hwnd == h) g_drag = Drag{};
    if (g_lastPress.hwnd == h) g_lastPress = LastPress{};
    if (g_hoverHelper) KillTimer(g_hoverHelper, reinterpret_cast<UINT_PTR>(h));
    g_topLevels.erase(std::remove(g_topLevels.begin(), g_topLevels.end(), h), g_topLevels.end());
    if (w->shape) {
        DeleteObject(w->shape);
        w->shape = nullptr;
    }
    if (w->widget) {
        // This may run inside an event handler of the very same widget, so it cannot be deleted on
        // the spot. It loses its handle, is hidden at once and goes at the next delivery of
        // deferred deletions.
        w->widget->hwnd = nullptr;
        w->widget->hide();
        w->widget->deleteLater();
    }
    --g_liveWindows;
    delete w;
}

// Sits between the message layer and the window's own procedure. It unfolds the creation call into
// the Windows sequence, does the layer's part of destruction and printing, and passes everything
// else on; an empty procedure means DefWindowProcW.
LRESULT LayerProc(Window* w, HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE && w->pendingCreate) {
        // The message layer's own creation call: the Windows sequence starts here.
        CREATESTRUCTW* cs = w->pendingCreate;
        // The structure lives on the stack of CreateWindowExW, so the pointer is dropped at once.
        // A WM_CREATE that is sent later goes to the procedure like an ordinary message.
        w->pendingCreate = nullptr;
        // From here on Find() accepts the handle. This and the links below must be in place before
        // the procedure gets its first message, since it may already call window functions on
        // itself or on its parent.
        w->hwnd = h;
        if (w->widget) w->widget->hwnd = h;
        // Owned popups are entered here too, since their parent field names the owner. Code that
        // wants true children has to test IsChild() on each entry.
        if (Window* parent = W(w->parent)) parent->children.push_back(h);
        if (!w->IsChild()) g_topLevels.push_back(h);
        if (g_createHook) g_createHook(h);
        // A procedure that answers FALSE to WM_NCCREATE refuses the window. The -1 passes the
        // refusal on in the form WM_CREATE uses for it.
        if (!w->proc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs))) {
            return -1;
        }
        return w->proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
    }
    if (m == WM_DESTROY) {
        // Modal state, capture and the notice to the parent are dealt with before the window's own
        // procedure sees WM_DESTROY, while its handle is still valid.
        w->destroying = true;
        plat::ui::detail::EndModalOfDestroyedWindow(h);
        if (g_capture == h) {
            g_capture = nullptr;
            SendMessageW(h, WM_CAPTURECHANGED, 0, 0);
        }
        if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(w->parent)) {
            SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id)),
                         reinterpret_cast<LPARAM>(h));
        }
    }
    if (m == WM_PAINT && wp) {
        // Painting into a caller's context: BeginPaint hands out that context while this runs.
        const HDC previous = w->printDc;
        // Printing can nest, so the previous context and its saved state number are kept here and
        // put back afterwards. The record is looked up again for that, as the procedure may have
        // destroyed the window.
        const int previousSave = w->printSave;
        w->printDc = reinterpret_cast<HDC>(wp);
        const LRESULT r = w->proc ? w->proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
        if (Window* again = plat::ui::detail::Find(h)) {
            again->printDc = previous;
            again->printSave = previousSave;
        }
        return r;
    }
    const LRESULT r = w->proc ? w->proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
    if (m == WM_NCDESTROY) {
        Cleanup(w);
    }
    return r;
}

}  // namespace

// =============================================================================================

namespace plat::ui::detail {

int Window::Border() const
{
    // A client edge takes precedence: a window with both styles has a frame of 2 pixels, not 3.
    if (exStyle & WS_EX_CLIENTEDGE) return 2;
    if (style & WS_BORDER) return 1;
    return 0;
}

QRect Window::ClientRectLocal() const
{
    // The client area in window coordinates. A window of 100 by 50 with a client edge has it at
    // (2, 2) with a size of 96 by 46; a window smaller than its frame gets an empty one, not a
    // negative size.
    const int b = Border();
    return QRect(b, b, std::max(0, rect.width() - 2 * b), std::max(0, rect.height() - 2 * b));
}

Window* Find(HWND hwnd)
{
    // Windows belong to the thread that created them. On another thread the lookup gives null, so
    // the functions that rely on it report failure there and leave the record alone.
    if (!hwnd || !IsWindow(hwnd) || GetWindowThreadId(hwnd) != GetCurrentThreadId()) {
        return nullptr;
    }
    auto* w = static_cast<Window*>(plat::GetWindowUserData(hwnd));
    return (w && w->hwnd == hwnd) ? w : nullptr;
}

QWidget* WidgetOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w ? w->widget.data() : nullptr;
}

HWND HandleOfWidget(const QWidget* widget)
{
    // Climbs to the nearest widget of the layer, so a plain Qt widget placed inside a window, such
    // as an overlay, leads to that window. The result is null when the widget found has already
    // lost its window.
    for (const QWidget* x = widget; x; x = x->parentWidget()) {
        if (auto* ww = dynamic_cast<const WindowWidget*>(x)) {
            return ww->hwnd;
        }
    }
    return nullptr;
}

// Has the frame drawn if it is out of date. The flag is cleared before WM_NCPAINT goes out, so a
// handler that marks the frame again causes another round later. Nothing happens while the window
// is painting or has redrawing switched off.
void NcPaintNow(Window* w)
{
    if (!w || !w->ncDirty || w->inPaint || !w->redraw) {
        return;
    }
    w->ncDirty = false;
    if (w->Border() <= 0) {
        return;
    }
    ResizeFrame(w);
    // wParam 1: the whole frame is to be painted.
    SendMessageW(w->hwnd, WM_NCPAINT, 1, 0);
}

// Brings the window's images up to date: the frame first, then WM_PAINT for the invalid part of
// the client area. This changes the stored pictures; paintEvent copies them to the screen.
void PaintNow(Window* w)
{
    if (!w) {
        return;
    }
    HWND h = w->hwnd;
    NcPaintNow(w);
    w = Find(h);
    if (!w || w->inPaint || !w->redraw || w->update.isEmpty()) {
        return;
    }
    // Copied beforehand because BeginPaint empties the update region, and the overlay still needs
    // to know which part was painted.
    const QRegion painted = w->update;
    SendMessageW(h, WM_PAINT, 0, 0);
    if (Window* again = Find(h)) {
        // The window's paint covers what was drawn over it there.
        if (auto* ov = static_cast<OverlayWidget*>(again->overlay.data()); ov && !ov->image.isNull()) {
            QPainter p(&ov->image);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QRect& r : painted) p.fillRect(r, Qt::transparent);
            p.end();
            ov->update();
        }
        // A procedure that does not paint leaves the area valid, as DefWindowProc would.
        again->update = QRegion();
        again->erase = false;
    }
}

void RefreshColourKeyShape(Window* w)
{
    // The mask follows the pixels of the client image, so it is made anew after painting, after a
    // context is released and after a size change. A region given with SetWindowRgn takes
    // precedence over the colour key.
    if (!w->widget || !w->colourKey || w->shape) {
        return;
    }
    const QRgb key = qRgb(GetRValue(w->key), GetGValue(w->key), GetBValue(w->key));
    QImage img = w->backing.convertToFormat(QImage::Format_RGB32);
    QRegion keep(QBitmap::fromImage(img.createMaskFromColor(key, Qt::MaskInColor)));
    // The mask was computed in client coordinates, while the widget's mask counts from the outer
    // corner. The frame ring is added whole, so a border in the key colour does not disappear.
    keep.translate(w->Border(), w->Border());
    if (w->Border() > 0) {
        keep += QRegion(QRect(0, 0, w->rect.width(), w->rect.height())) - QRegion(w->ClientRectLocal());
    }
    w->widget->setMask(keep);
}

void SetPreTranslateHook(PreTranslateHook hook) { g_preTranslate = hook; }
void SetCreateHook(CreateHook hook) { g_createHook = hook; }

void DispatchKeyMessage(const MSG* msg)
{
    std::u16string chars;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        // Taken out of the shared buffer before the message is sent. The handler may run a modal
        // loop in which other keys arrive, and those must neither see nor replace these
        // characters.
        chars.swap(g_pendingChars);
    }
    SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    for (char16_t c : chars) {
        // The key message or one of the characters may have closed the window; the remaining
        // characters are then dropped.
        if (!IsWindow(msg->hwnd)) break;
        SendMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam);
    }
}

// ---- widget events -------------------------------------------------------------------------

bool WindowWidget::event(QEvent* e)
{
    // Returning true keeps Qt from offering the event to the parent widget as well. Where a
    // message should climb to the parent, as the wheel does, DefWindowProcW passes it on.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: Mouse(static_cast<QMouseEvent*>(e)); return true;
    case QEvent::Wheel: Wheel(static_cast<QWheelEvent*>(e)); return true;
    case QEvent::KeyPress: Key(static_cast<QKeyEvent*>(e), true); return true;
    case QEvent::KeyRelease: Key(static_cast<QKeyEvent*>(e), false); return true;
    case QEvent::Leave:
        // While the mouse is captured, the window under it is not tracked, so a leave from Qt
        // means nothing then.
        if (hwnd && g_underMouse == hwnd && !g_capture) {
            g_underMouse = nullptr;
            LeaveIfTracked(hwnd);
        }
        return true;
    case QEvent::WindowActivate: Activation(true); return true;
    case QEvent::WindowDeactivate: Activation(false); return true;
    case QEvent::Close:
        // Qt must not hide the widget by itself. The request becomes SC_CLOSE and then WM_CLOSE,
        // which the window may refuse.
        e->ignore();
        if (hwnd) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut: return true;
    default: return QWidget::event(e);
    }
}

void WindowWidget::paintEvent(QPaintEvent* e)
{
    Window* w = Find(hwnd);
    QPainter p(this);
    if (!w) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    // Outstanding WM_PAINT work is done first, so the images copied below are current. The
    // procedure may destroy the window while painting, hence the second lookup.
    PaintNow(w);
    w = Find(hwnd);
    if (!w) return;
    const QRect client = w->ClientRectLocal();
    if (w->Border() > 0 && !w->frame.isNull()) {
        p.setClipRegion(e->region().intersected(FrameRing(w)));
        p.drawImage(0, 0, w->frame);
    }
    p.setClipRegion(e->region().intersected(client));
    p.drawImage(client.topLeft(), w->backing);
}

void WindowWidget::Mouse(QMouseEvent* e)
{
    Window* w = Find(hwnd);
    if (!w) return;
    NoteInputState(e->buttons(), e->modifiers());
    // Qt counts from the outer corner of the widget, the messages from the client area. The screen
    // position is derived from the window rectangles the layer keeps.
    const QPoint local = e->position().toPoint() - w->ClientRectLocal().topLeft();
    const QPoint screenQ = ClientOriginOnScreen(w) + local;
    g_cursor = {screenQ.x(), screenQ.y()};

    if (g_drag.hwnd) {
        if (e->type() == QEvent::MouseMove) {
            ApplyDrag(g_cursor);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            ApplyDrag(g_cursor);
            g_drag = Drag{};
        }
        return;
    }

    // A captured mouse goes to the capturing window, whichever widget Qt chose. The position is
    // converted to that window's client area below and can therefore be negative.
    HWND target = g_capture ? g_capture : hwnd;
    Window* t = Find(target);
    if (!t) return;
    if (!IsInputEnabled(target)) {
        // A press on a disabled window must not count as the first half of a double click once the
        // window is enabled again.
        g_lastPress = LastPress{};
        return;
    }
    POINT client = g_cursor;
    ScreenToClient(target, &client);
    const LPARAM lpClient = MAKELPARAM(client.x, client.y);
    const LPARAM lpScreen = MAKELPARAM(g_cursor.x, g_cursor.y);
    const WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
    const Qt::MouseButton b = e->button();
    // The three messages of a button follow one another: base is down, base + 1 is up and base + 2
    // is the double click. For the left button that is 0x201, 0x202 and 0x203.
    const int base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    const bool dblClass = t->cls && (t->cls->style & CS_DBLCLKS);

    UINT msg = WM_MOUSEMOVE;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        // A double click needs the same window, the same button, the system's time limit and at
        // most 4 pixels of combined horizontal and vertical distance. A class without CS_DBLCLKS
        // gets a second plain down instead.
        const bool isDouble = g_lastPress.hwnd == target && g_lastPress.button == b && !g_lastPress.consumedDouble &&
                              e->timestamp() - g_lastPress.timestamp <=
                                  static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                              (e->position().toPoint() - g_lastPress.pos).manhattanLength() <= 4;
        msg = (isDouble && dblClass) ? base + 2 : base;
        g_lastPress = LastPress{target, b, e->timestamp(), e->position().toPoint(), isDouble};
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (g_lastPress.hwnd == target && g_lastPress.button == b && g_lastPress.timestamp == e->timestamp()) {
            return;  // the press of this double click was translated already
        }
        // No press with this time stamp was seen, so this event stands for the second press itself
        // and is recorded as a completed double click.
        msg = dblClass ? base + 2 : base;
        g_lastPress = LastPress{target, b, e->timestamp(), e->position().toPoint(), true};
        break;
    case QEvent::MouseButtonRelease: msg = base + 1; break;
    default: break;
    }
    const bool down = msg != WM_MOUSEMOVE && msg != static_cast<UINT>(base + 1);

    // Hit testing, cursor choice, activation and notices to the parents are skipped while the
    // mouse is captured; the capturing window gets the plain client messages.
    if (!g_capture) {
        if (g_underMouse != target) {
            HWND old = g_underMouse;
            g_underMouse = target;
            if (old) LeaveIfTracked(old);
        }
        const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, lpScreen);
        if (!IsWindow(target)) return;
        // The point lies on a part the window declared to be its frame, such as a caption it draws
        // itself. It gets the non-client message with the hit code and screen coordinates, which
        // is what lets DefWindowProcW start a drag.
        if (hit != HTCLIENT && hit != HTTRANSPARENT && hit != HTNOWHERE && hit != HTERROR) {
            SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
            // The non-client messages have the same spacing as the client ones, so the difference
            // carries over: WM_LBUTTONUP is one above WM_LBUTTONDOWN and becomes WM_NCLBUTTONUP.
            // Only moves and the left button are passed on this way.
            const UINT nc = msg == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
            if (msg == WM_MOUSEMOVE || (msg >= WM_LBUTTONDOWN && msg <= WM_LBUTTONDBLCLK)) {
                SendMessageW(target, nc, static_cast<WPARAM>(hit), lpScreen);
            }
            return;
        }
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, msg));
        if (!IsWindow(target)) return;
        if (down) {
            HWND top = GetAncestorTopLevel(target);
            const LRESULT ma =
                SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, msg));
            // An answer of 0 counts as consent to activate. The two answers ending in EAT use up
            // the click: no button message follows.
            if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && top && top != g_active) {
                SetActiveWindow(top);
            }
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT || !IsWindow(target)) return;
            // The press is announced to each parent in turn, in that parent's client coordinates.
            // The climb ends at the top-level window or at a window that asked not to notify.
            for (HWND p = target; p;) {
                Window* pw = Find(p);
                if (!pw || !pw->IsChild() || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
                POINT pp = g_cursor;
                ScreenToClient(pw->parent, &pp);
                SendMessageW(pw->parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(pp.x, pp.y));
                p = pw->parent;
            }
            if (!IsWindow(target)) return;
        }
    }
    if (Window* tw = Find(target); tw && (tw->track & TME_HOVER) && msg == WM_MOUSEMOVE) {
        // Moves inside the hover rectangle leave the hover time running; leaving the rectangle
        // starts it again around the new position.
        if (std::abs(g_cursor.x - tw->hoverOrigin.x) > static_cast<int>(kHoverWidth / 2) ||
            std::abs(g_cursor.y - tw->hoverOrigin.y) > static_cast<int>(kHoverHeight / 2)) {
            // With a hover rectangle 4 pixels wide, a move of 2 pixels from the origin leaves the
            // timer running and a move of 3 starts it again here.
            tw->hoverOrigin = g_cursor;
            ArmHover(tw);
        }
    }
    MSG m{target, msg, keys, lpClient, GetTickCount(), g_cursor};
    // The hook sees the message before the window does, and a true result means it has been dealt
    // with.
    if (g_preTranslate && g_preTranslate(&m)) return;
    SendMessageW(target, msg, keys, lpClient);
}

void WindowWidget::Wheel(QWheelEvent* e)
{
    Window* w = Find(hwnd);
    if (!w) return;
    NoteInputState(e->buttons(), e->modifiers());
    const QPoint local = e->position().toPoint() - w->ClientRectLocal().topLeft();
    const QPoint screenQ = ClientOriginOnScreen(w) + local;
    g_cursor = {screenQ.x(), screenQ.y()};
    const int delta = e->angleDelta().y();
    // The wheel goes to the window under the mouse or to the capturing one, not to the focus
    // window as keys do.
    HWND target = g_capture ? g_capture : hwnd;
    if (!IsInputEnabled(target)) return;
    // The distance sits in the high word and is negative when turned towards the user. Unlike the
    // button messages, WM_MOUSEWHEEL carries screen coordinates.
    const WPARAM wp = MAKEWPARAM(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta);
    MSG m{target, WM_MOUSEWHEEL, wp, MAKELPARAM(g_cursor.x, g_cursor.y), GetTickCount(), g_cursor};
    if (g_preTranslate && g_preTranslate(&m)) return;
    SendMessageW(target, WM_MOUSEWHEEL, wp, MAKELPARAM(g_cursor.x, g_cursor.y));
}

void WindowWidget::Key(QKeyEvent* e, bool down)
{
    if (!Find(hwnd)) return;
    NoteInputState(QGuiApplication::mouseButtons(), e->modifiers());
    const int vk = VirtualKey(e->key());
    if (vk <= 0 || vk > 255) return;
    const bool wasDown = g_keyDown[vk];
    g_keyDown[vk] = down;
    // The focus window gets the key if it is this window or lies inside the same top-level window.
    // If the layer's focus is elsewhere, the key stays with the window Qt delivered it to.
    HWND target = (g_focus && (g_focus == hwnd || IsChild(GetAncestorTopLevel(hwnd), g_focus))) ? g_focus : hwnd;
    if (!IsInputEnabled(target)) return;
    const bool alt = (e->modifiers() & Qt::AltModifier) && vk != VK_MENU;
    const UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Packs the key data as Windows does: repeat count 1, scan code in bits 16 to 23, Alt in bit
    // 29, previously down in bit 30, release in bit 31. Scan code 0x1E gives 0x001E0001 on the
    // first press and 0xC01E0001 on release.
    DWORD lp = 1 | ((e->nativeScanCode() & 0xFF) << 16);
    if (alt) lp |= 1u << 29;
    if (!down || wasDown || e->isAutoRepeat()) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    g_pendingChars.clear();
    if (down) {
        const QString text = e->text();
        for (QChar c : text) {
            g_pendingChars.push_back(c.unicode());
        }
        // Qt can report these keys without text, yet programs expect a WM_CHAR for them, so the
        // character is supplied here.
        if (g_pendingChars.empty() && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)) {
            g_pendingChars.push_back(vk == VK_RETURN   ? u'\r'
                                     : vk == VK_ESCAPE ? u'\x1b'
                                     : vk == VK_TAB    ? u'\t'
                                                       : u'\b');
        }
    }
    MSG m{target, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp), GetTickCount(), g_cursor};
    if (g_preTranslate && g_preTranslate(&m)) {
        // A swallowed key must not leave characters behind for a later message to pick up.
        g_pendingChars.clear();
        return;
    }
    DispatchKeyMessage(&m);
}

void WindowWidget::Activation(bool active)
{
    Window* w = Find(hwnd);
    if (!w || w->IsChild()) return;
    // SetActiveWindow records the window before it asks Qt to activate it. The event Qt sends in
    // answer then finds nothing to do, and the activation messages go out once.
    if (active && g_active != hwnd) {
        HWND old = g_active;
        g_active = hwnd;
        SendActivate(old, hwnd);
    } else if (!active) {
        // Qt activates the next window before it deactivates this one: when that is one of the
        // layer's windows, its activation has been sent already. No active window at all: the
        // application lost the activation.
        if (!QApplication::activeWindow()) {
            if (HWND old = g_active) {
                g_active = nullptr;
                SendActivate(old, nullptr);
            }
            SetAppActive(false);
        } else if (g_active == hwnd) {
            g_active = nullptr;
            SendActivate(hwnd, nullptr);
        }
    }
}

}  // namespace plat::ui::detail

// =============================================================================================
// Classes and creation

WORD RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    const std::u16string key = Lower(wc->lpszClassName);
    // A name that is already taken is refused with 0 and the first registration stays in force, as
    // it does on Windows.
    if (g_classes.count(key)) return 0;
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->icon = wc->hIcon;
    g_classes[key] = c;
    // A number in the range Windows uses for registered names: the first class gets 0xC001. It
    // serves as a sign of success; the lookups here go by name.
    return static_cast<WORD>(0xC000 + g_classes.size());
}

BOOL GetClassInfoW(HINSTANCE, const char16_t* className, WNDCLASSW* out)
{
    auto it = g_classes.find(Lower(className));
    if (it == g_classes.end()) return FALSE;
    if (out) {
        *out = WNDCLASSW{};
        out->style = it->second->style;
        out->lpfnWndProc = it->second->proc;
        out->hCursor = it->second->cursor;
        out->hbrBackground = it->second->background;
        out->hIcon = it->second->icon;
        // Points into the class record, so the caller must not change or free it.
        out->lpszClassName = it->second->name.c_str();
    }
    return TRUE;
}

int GetClassNameW(HWND hwnd, char16_t* buffer, int capacity)
{
    Window* w = W(hwnd);
    if (!w || !buffer || capacity <= 0) return 0;
    const std::u16string& n = w->cls->name;
    // One place is kept for the closing zero. With a capacity of 4, "Button" gives "But" and the
    // result 3.
    const int len = std::min<int>(static_cast<int>(n.size()), capacity - 1);
    std::copy(n.begin(), n.begin() + len, buffer);
    buffer[len] = 0;
    return len;
}

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    auto it = g_classes.find(Lower(className));
    if (it == g_classes.end()) return nullptr;
    Window* parentW = W(parent);
    // A child needs a living parent on this thread. For other windows an unknown parent simply
    // means that there is no owner.
    if ((style & WS_CHILD) && !parentW) return nullptr;
    plat::ui::InstallMessagePump();

    auto* w = new Window;
    w->cls = it->second;
    w->proc = it->second->proc;
    // The window starts out hidden even if WS_VISIBLE was asked for. ShowWindow at the end makes
    // it visible, after the creation messages, so the procedure can finish its set-up first.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : u"";
    w->parent = parentW ? parent : nullptr;
    if (style & WS_CHILD) {
        w->id = reinterpret_cast<LONG_PTR>(menuOrId);
    }
    w->rect = QRect(x, y, std::max(0, width), std::max(0, height));
    w->createParam = param;

    QWidget* parentWidget = parentW ? parentW->widget.data() : nullptr;
    Qt::WindowFlags flags;
    if (!(style & WS_CHILD)) {
        flags = Qt::Window | Qt::FramelessWindowHint;
        if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
        if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        // Qt should tie a popup to the whole window it belongs to, even if the caller named a
        // control inside that window as the owner.
        if (parentWidget) parentWidget = parentWidget->window();
    }
    w->widget = new WindowWidget(parentWidget, flags);
    if (!(style & WS_CHILD)) {
        w->widget->setAttribute(Qt::WA_ShowWithoutActivating, (exStyle & WS_EX_TOOLWINDOW) != 0);
    }
    if (style & WS_DISABLED) w->widget->setEnabled(false);
    PlaceWidget(w);
    ResizeBacking(w);
    // Counted before creation is attempted, because a refused window is taken off again by Cleanup
    // like any other.
    ++g_liveWindows;

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    w->pendingCreate = &cs;

    HWND h =
        plat::CreateMessageWindow([w](HWND hh, UINT m, WPARAM wp, LPARAM lp) { return LayerProc(w, hh, m, wp, lp); },
                                  parentW ? parent : nullptr, w);
    if (!h) {
        return nullptr;  // WM_CREATE refused: the window was destroyed and its record freed
    }
    // WM_CREATE has run by now, and its handler may have destroyed the window. From here on, each
    // step that sends a message is followed by a fresh lookup.
    Window* made = W(h);
    if (!made) return nullptr;
    // Tells the new window its client size even though nothing was resized, so that layout code in
    // a WM_SIZE handler runs at least once.
    SendMessageW(h, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(made->ClientRectLocal().width(), made->ClientRectLocal().height()));
    if (Window* again = W(h)) {
        const QPoint org = again->rect.topLeft() + QPoint(again->Border(), again->Border());
        SendMessageW(h, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
    }
    if (Window* again = W(h); again && again->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        SendMessageW(again->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(again->id)),
                     reinterpret_cast<LPARAM>(h));
    }
    if ((style & WS_VISIBLE) && IsWindow(h)) {
        ShowWindow(h, SW_SHOW);
    }
    return IsWindow(h) ? h : nullptr;
}

LRESULT CallWindowProcW(const WNDPROC& proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

WNDPROC GetWindowProc(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->proc : WNDPROC{};
}

// Puts a new procedure in front and returns the old one, which the new procedure should call
// through CallWindowProcW for what it does not handle. An empty result means the handle was not
// valid here.
WNDPROC SubclassWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = W(hwnd);
    if (!w) return {};
    WNDPROC old = w->proc;
    w->proc = std::move(proc);
    return old;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: w->text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u""; return TRUE;
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return 0;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        // The capacity in wParam includes the closing zero, which is why one less is copied; the
        // returned length leaves the zero out.
        const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::copy(w->text.begin(), w->text.begin() + n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
        // While redrawing is off, invalid areas are still collected but PaintNow does nothing.
        // When it goes on again, Qt schedules a repaint, and that paints what has gathered.
        w->redraw = wParam != 0;
        if (w->widget) w->widget->setUpdatesEnabled(w->redraw);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Every window of the layer paints through BeginPaint, so the default is to paint the
        // window itself into the caller's context, as a control does when asked for its picture.
        auto dc = reinterpret_cast<HDC>(wParam);
        if (!dc) return 0;
        if (lParam & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wParam, 0);
        if ((lParam & PRF_CLIENT) && IsWindow(hwnd)) SendMessageW(hwnd, WM_PAINT, wParam, 0);
        if ((lParam & PRF_CHILDREN) && IsWindow(hwnd)) {
            Window* self = W(hwnd);
            for (HWND c : self ? std::vector<HWND>(self->children) : std::vector<HWND>()) {
                Window* cw = W(c);
                // The list of children holds owned popups too, and those are not part of this
                // window's picture.
                if (!cw || !cw->IsChild() || !IsWindowVisible(c)) continue;
                const QPoint org = cw->rect.topLeft() + QPoint(cw->Border(), cw->Border());
                const QSize size = cw->ClientRectLocal().size();
                // Each child draws as if its client corner were (0, 0). For a child at (10, 20)
                // with a one-pixel border the origin moves by (11, 21), drawing is confined to its
                // client area, and RestoreDC undoes both before the next child.
                const int saved = SaveDC(dc);
                OffsetViewportOrgEx(dc, org.x(), org.y(), nullptr);
                IntersectClipRect(dc, 0, 0, size.width(), size.height());
                SendMessageW(c, WM_PRINTCLIENT, wParam, lParam);
                RestoreDC(dc, saved);
            }
        }
        return 0;
    }
    case WM_NCPAINT: {
        // The plain frame: one dark line for WS_BORDER, a sunken double edge for a client edge.
        const int b = w->Border();
        if (b <= 0) return 0;
        HDC dc = GetWindowDC(hwnd);
        if (!dc) return 0;
        const int cx = w->rect.width();
        const int cy = w->rect.height();
        if (b == 1) {
            RECT r{0, 0, cx, cy};
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        } else {
            Draw3dRect(dc, 0, 0, cx, cy, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            Draw3dRect(dc, 1, 1, cx - 2, cy - 2, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
        }
        ReleaseDC(hwnd, dc);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // Without a class brush the answer is 0, and BeginPaint then tells the painter through
        // fErase that the background is still to be filled.
        if (!brush) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr;
        GetWindowRect(hwnd, &wr);
        // A point in the window but outside its client area is reported below as HTBORDER, which
        // Mouse() treats as a non-client hit.
        if (pt.x < wr.left || pt.y < wr.top || pt.x >= wr.right || pt.y >= wr.bottom) return HTNOWHERE;
        ScreenToClient(hwnd, &pt);
        const QRect c = w->ClientRectLocal();
        return (pt.x >= 0 && pt.y >= 0 && pt.x < c.width() && pt.y < c.height()) ? HTCLIENT : HTBORDER;
    }
    case WM_SETCURSOR: {
        // The parent is asked first and can settle the cursor by returning TRUE. The request
        // travels up to the top-level window this way before a class cursor is used.
        if (w->IsChild() && IsWindow(w->parent) && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) {
            return TRUE;
        }
        if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if (w->IsChild() && IsWindow(w->parent)) {
            // Any answer other than 0 from a parent decides for the child, so a container can keep
            // its whole contents from activating the window.
            const LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
        // A window that does not handle the wheel hands it to its parent, so a scrolling container
        // works while the mouse is over one of its controls.
        if (w->IsChild() && IsWindow(w->parent)) return SendMessageW(w->parent, message, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION)) {
            StartDrag(hwnd, HTCAPTION);
        } else if (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT)) {
            StartDrag(hwnd, static_cast<LRESULT>(wParam));
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == static_cast<WPARAM>(HTCAPTION) &&
            (GetWindowLongW(GetAncestorTopLevel(hwnd), GWL_STYLE) & WS_MAXIMIZEBOX)) {
            HWND top = GetAncestorTopLevel(hwnd);
            SendMessageW(top, WM_SYSCOMMAND, IsZoomed(top) ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        return 0;
    case WM_SYSCOMMAND: {
        // The low four bits are not part of the command. SC_SIZE uses them for the edge: 0xF002
        // splits into SC_SIZE and edge 2, the right one. The bare command has edge 0 and sizes
        // from the bottom right corner.
        const WPARAM cmd = wParam & 0xFFF0;
        HWND top = GetAncestorTopLevel(hwnd);
        Window* t = W(top);
        if (!t) return 0;
        switch (cmd) {
        case SC_CLOSE: SendMessageW(top, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: Maximise(t); break;
        case SC_MINIMIZE: Minimise(t); break;
        case SC_RESTORE: Restore(t); break;
        case SC_MOVE: StartDrag(top, HTCAPTION); break;
        case SC_SIZE: {
            const LRESULT zone = static_cast<LRESULT>(wParam & 0xF);
            // SC_SIZE + 1..8 names the edge as WMSZ_LEFT..WMSZ_BOTTOMRIGHT.
            static const LRESULT kZones[9] = {HTBOTTOMRIGHT, HTLEFT,   HTRIGHT,      HTTOP,        HTTOPLEFT,
                                              HTTOPRIGHT,    HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT};
            StartDrag(top, kZones[zone <= 8 ? zone : 0]);
            break;
        }
        default: break;
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        // WM_MOVE and WM_SIZE after a SetWindowPos come from here. A procedure that handles
        // WM_WINDOWPOSCHANGED without passing it on does not receive them.
        if (!(wp->flags & SWP_NOMOVE)) {
            const QPoint org = w->rect.topLeft() + QPoint(w->Border(), w->Border());
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
        }
        if (!(wp->flags & SWP_NOSIZE) && IsWindow(hwnd)) {
            const QRect c = w->ClientRectLocal();
            SendMessageW(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(c.width(), c.height()));
        }
        return 0;
    }
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                               : COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(
            message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    default: return 0;
    }
}

// =============================================================================================
// Window data

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_ID: return w->id;
    case GWL_STYLE: {
        DWORD s = w->style;
        // A child counts as visible by its own setting even while its parent is hidden, hence
        // isHidden() for children. IsWindowVisible answers the other question, whether all windows
        // above it are shown too.
        if (w->widget && (w->IsChild() ? !w->widget->isHidden() : w->widget->isVisible())) s |= WS_VISIBLE;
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
    const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWL_ID: w->id = value; break;
    case GWL_STYLE: {
        const DWORD s = static_cast<DWORD>(value);
        const bool vis = s & WS_VISIBLE;
        // WS_VISIBLE stays in the kept style as the window's own visibility flag.
        w->style = s;
        if (w->widget) {
            // Enabling and showing through the style acts on the widget directly. Neither
            // WM_ENABLE nor WM_SHOWWINDOW is sent, unlike with EnableWindow and ShowWindow.
            w->widget->setEnabled(!(s & WS_DISABLED));
            if (vis != static_cast<bool>(old & WS_VISIBLE)) w->widget->setVisible(vis);
        }
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        // The colour key depends on the layered style and goes with it. The mask stays if it comes
        // from a region set with SetWindowRgn.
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

HWND GetAncestorTopLevel(HWND hwnd)
{
    Window* w = W(hwnd);
    // Climbs along child links only, so an owned popup is its own top-level window and its owner
    // is not returned.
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
        // Lists the true children in the order they were added. Raising or lowering a window does
        // not change this order, so GW_HWNDNEXT and its relatives do not follow what is on top.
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
    Window* p = w->IsChild() ? W(w->parent) : nullptr;
    if (!p) return nullptr;
    auto v = kids(p);
    auto it = std::find(v.begin(), v.end(), hwnd);
    if (it == v.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return (it + 1) == v.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd, GW_CHILD); }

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
    // The message layer comes first because it can still refuse; up to this point nothing has been
    // changed.
    if (!plat::SetParentWindow(child, newParent)) return nullptr;
    if (Window* op = W(old))
        op->children.erase(std::remove(op->children.begin(), op->children.end(), child), op->children.end());
    w->parent = newParent;
    np->children.push_back(child);
    if (w->widget && np->widget) {
        // Qt hides a widget when it gets a new parent, so its own visibility is noted before and
        // restored after.
        const bool visible = !w->widget->isHidden();
        w->widget->setParent(np->widget);
        PlaceWidget(w);
        w->widget->setVisible(visible);
    }
    return old;
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text)
{
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    // The buffer holds a valid empty text even if the window does not answer WM_GETTEXT.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// =============================================================================================
// Geometry

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Fills in the present values so that the handler of WM_WINDOWPOSCHANGING sees real numbers
    // for the parts that are not to change.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.x();
        wp.y = w->rect.y();
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.width();
        wp.cy = w->rect.height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may alter the rectangle and the flags, so the code below reads wp and no
        // longer the arguments.
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        w = W(hwnd);
        if (!w) return FALSE;
    }
    const QRect old = w->rect;
    QRect next = old;
    if (!(wp.flags & SWP_NOMOVE)) next.moveTo(wp.x, wp.y);
    if (!(wp.flags & SWP_NOSIZE)) next.setSize(QSize(std::max(0, wp.cx), std::max(0, wp.cy)));
    // A position or size that turns out the same is marked as unchanged, which spares the window a
    // WM_MOVE or WM_SIZE without cause.
    if (next.topLeft() == old.topLeft()) wp.flags |= SWP_NOMOVE;
    if (next.size() == old.size()) wp.flags |= SWP_NOSIZE;
    wp.x = next.x();
    wp.y = next.y();
    wp.cx = next.width();
    wp.cy = next.height();
    w->rect = next;
    if (wp.flags & SWP_FRAMECHANGED) {
        // The frame may have changed thickness with the style: the client area follows.
        ResizeBacking(w);
        w->ncDirty = true;
        w->update += QRect(QPoint(0, 0), w->ClientRectLocal().size());
        w->erase = true;
    }
    if (!(wp.flags & SWP_NOSIZE)) {
        w->ncDirty = true;
        ResizeBacking(w);
        const bool redrawAll = w->cls->style & (CS_HREDRAW | CS_VREDRAW);
        if (redrawAll || true) {
            w->update += QRect(QPoint(0, 0), w->ClientRectLocal().size());
            w->erase = true;
        }
    }
    if (!(wp.flags & (SWP_NOMOVE | SWP_NOSIZE)) ||
        (wp.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        PlaceWidget(w);
    }
    // HWND_TOP is a null handle, so a caller that passes nullptr without SWP_NOZORDER raises the
    // window. MoveWindow and the drag code set the flag for that reason.
    if (w->widget && !(wp.flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_BOTTOM) {
            w->widget->lower();
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
            if (w->IsChild())
                w->widget->raise();
            else
                RaiseTopLevel(w);
        }
    }
    if ((wp.flags & SWP_SHOWWINDOW) && w->widget) {
        w->style |= WS_VISIBLE;
        w->update += QRect(QPoint(0, 0), w->ClientRectLocal().size());
        w->erase = true;
        w->ncDirty = true;
        w->widget->show();
        // A newly shown window goes on top; its owned popups must stay above it.
        if (!w->IsChild()) RaiseOwnedOf(hwnd);
        if (!w->IsChild() && !(wp.flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
    }
    if ((wp.flags & SWP_HIDEWINDOW) && w->widget) {
        w->style &= ~WS_VISIBLE;
        w->widget->hide();
        if (g_capture == hwnd) ReleaseCapture();
    }
    if (w->widget && !(wp.flags & SWP_NOREDRAW)) w->widget->update();
    if (!(wp.flags & SWP_NOSIZE) && w->colourKey) RefreshColourKeyShape(w);
    // Sent last, when rectangle, images, widget and visibility agree, so a handler can rely on all
    // of them.
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // The return value tells whether the window was visible before the call, not whether the call
    // succeeded.
    const BOOL wasVisible = (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE:
        if (wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: Minimise(w); break;
    case SW_MAXIMIZE:
        // A hidden window is shown at its normal size first and maximised afterwards. Its handlers
        // may destroy it in between, hence the new lookup.
        if (!wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        }
        if (Window* again = W(hwnd)) Maximise(again);
        break;
    default: {
        if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (w->minimized || w->maximized)) {
            Restore(w);
        }
        if (!wasVisible && IsWindow(hwnd)) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            const bool noActivate = cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE;
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0));
        }
        break;
    }
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    for (Window* w = W(hwnd); w; w = w->IsChild() ? W(w->parent) : nullptr) {
        // Each level has to be shown, in its own style flag and in its widget; one hidden ancestor
        // makes the window invisible.
        if (!(w->style & WS_VISIBLE) || !w->widget || w->widget->isHidden()) return FALSE;
        if (!w->IsChild()) return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    Window* w = W(hwnd);
    if (!w || !rect) return FALSE;
    QPoint org = w->rect.topLeft();
    if (w->IsChild()) {
        // A child's stored rectangle starts at the parent's client corner, so the screen position
        // of that corner is added.
        if (Window* p = W(w->parent)) org += ClientOriginOnScreen(p);
    }
    *rect = RECT{org.x(), org.y(), org.x() + w->rect.width(), org.y() + w->rect.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Window* w = W(hwnd);
    if (!w || !rect) return FALSE;
    const QRect c = w->ClientRectLocal();
    *rect = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    Window* w = W(hwnd);
    if (!w || !pt) return FALSE;
    const QPoint o = ClientOriginOnScreen(w);
    pt->x += o.x();
    pt->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    Window* w = W(hwnd);
    if (!w || !pt) return FALSE;
    const QPoint o = ClientOriginOnScreen(w);
    pt->x -= o.x();
    pt->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    QPoint a = from ? (W(from) ? ClientOriginOnScreen(W(from)) : QPoint()) : QPoint();
    QPoint b = to ? (W(to) ? ClientOriginOnScreen(W(to)) : QPoint()) : QPoint();
    // A null or unknown window counts as the screen with its origin at (0, 0). Between client
    // origins (101, 51) and (113, 73) the offset is (-12, -22), so the point (20, 30) becomes (8,
    // 8).
    const QPoint d = a - b;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += d.x();
        points[i].y += d.y();
    }
    return MAKELONG(static_cast<WORD>(d.x()), static_cast<WORD>(d.y()));
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing changes, so no WM_ENABLE is sent. As on Windows, the result tells whether the window
    // was disabled before.
    if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window, or a control inside it, must not go on receiving the mouse through a
        // capture it took earlier.
        if (g_capture == hwnd || IsChild(hwnd, g_capture)) ReleaseCapture();
    }
    if (w->widget) w->widget->setEnabled(enable != FALSE);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    // Looks at the window's own flag only. Input also stops when a window further up is disabled,
    // which IsInputEnabled checks.
    Window* w = W(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w || !w->widget) return FALSE;
    if (w->IsChild())
        w->widget->raise();
    else
        RaiseTopLevel(w);
    if (!w->IsChild()) SetActiveWindow(hwnd);
    return TRUE;
}

// SetActiveWindow returns the previously active window, which is null when there was none, so the
// second test is needed to recognise that success.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == GetAncestorTopLevel(hwnd); }
HWND GetForegroundWindow() { return g_active; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND top = GetAncestorTopLevel(hwnd);
    Window* w = W(top);
    if (!w) return nullptr;
    HWND old = g_active;
    if (old == top) {
        // Qt may have made it active without raising it (a late focus event): bring it up.
        RaiseTopLevel(w);
        return old;
    }
    // Set before Qt is asked to activate the widget, because Qt's activation event may arrive
    // during that call and must find the change already recorded.
    g_active = top;
    if (w->widget) {
        RaiseTopLevel(w);
        if (w->widget->isVisible()) w->widget->activateWindow();
    }
    SendActivate(old, top);
    return old;
}

HWND GetActiveWindow() { return g_active; }

BOOL FlashWindow(HWND hwnd, BOOL)
{
    Window* w = W(hwnd);
    if (!w || !w->widget) return FALSE;
    QApplication::alert(w->widget->window());
    return g_active == GetAncestorTopLevel(hwnd);
}

HWND GetDesktopWindow() { return nullptr; }

HWND WindowFromPoint(POINT pt)
{
    QWidget* top = QApplication::widgetAt(pt.x, pt.y);
    return plat::ui::detail::HandleOfWidget(top);
}

BOOL SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT)
{
    if (!pvParam) return FALSE;
    switch (action) {
    case SPI_GETWORKAREA: {
        const QRect wa = WorkArea();
        *static_cast<RECT*>(pvParam) = RECT{wa.left(), wa.top(), wa.left() + wa.width(), wa.top() + wa.height()};
        return TRUE;
    }
    case SPI_GETMOUSEHOVERWIDTH: *static_cast<UINT*>(pvParam) = kHoverWidth; return TRUE;
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(pvParam) = kHoverHeight; return TRUE;
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(pvParam) = kHoverTime; return TRUE;
    default: return FALSE;
    }
}

// =============================================================================================
// Painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    // The right and bottom edges of a RECT lie outside it, while QRect's corner point belongs to
    // it. RECT {0, 0, 10, 10} thus ends at the point (9, 9) and is 10 pixels wide.
    const QRect r =
        rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)).intersected(client)
             : client;
    if (r.isEmpty()) return TRUE;
    w->update += r;
    if (erase) w->erase = true;
    // The update region is in client coordinates and the widget counts from the outer corner,
    // hence the shift. With redrawing off, the area is kept in the region but Qt is not told.
    if (w->widget && w->redraw) w->widget->update(r.translated(w->Border(), w->Border()));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->update = QRegion();
        w->erase = false;
    } else {
        w->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    const QRegion r = rgn->Region().intersected(client);
    w->update += r;
    if (erase) w->erase = true;
    if (w->widget && w->redraw) w->widget->update(r.translated(w->Border(), w->Border()));
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // The painting itself happens now, into the client image; Qt copies the image to the screen
    // with its next paint event. A hidden window keeps its invalid area until it is shown.
    if (IsWindowVisible(hwnd)) {
        plat::ui::detail::PaintNow(w);
        if (Window* again = W(hwnd); again && again->widget) again->widget->update();
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (rgn)
            InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        if (flags & RDW_ALLCHILDREN) {
            for (HWND c : std::vector<HWND>(w->children)) {
                // Children are first merely marked, without RDW_UPDATENOW, so that the parent can
                // paint before them further down.
                if (Window* cw = W(c); cw && cw->IsChild()) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
            }
        }
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) {
        if (Window* again = W(hwnd)) {
            again->ncDirty = true;
            if (again->widget) again->widget->update();
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN) {
            if (Window* again = W(hwnd)) {
                for (HWND c : std::vector<HWND>(again->children)) {
                    if (Window* cw = W(c); cw && cw->IsChild()) UpdateWindow(c);
                }
            }
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    const QRect b = w->update.boundingRect();
    if (rect)
        *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return b.isEmpty() ? FALSE : TRUE;
}

namespace {
// Contexts handed out for a window or for the screen, with the window they draw on. EndPaint and
// ReleaseDC delete only what they find here, so a foreign context or a second release does no
// harm.
std::unordered_map<HDC, HWND> g_windowDcs;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = W(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    if (w->printDc) {
        // Painting into a caller's context: the whole client area, drawn there and confined to
        // it; the caller's drawing state comes back unchanged at EndPaint. The window's own
        // update region is left as it is.
        HDC dc = w->printDc;
        w->printSave = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, client.width(), client.height());
        ps->hdc = dc;
        ps->rcPaint = RECT{0, 0, client.width(), client.height()};
        return dc;
    }
    const QRegion region = w->update.intersected(client);
    // Drawing goes into the stored client image, clipped to the invalid part, so whatever the
    // procedure draws beyond it has no effect.
    HDC dc = plat::CreateImageDC(&w->backing);
    dc->State().hasClip = true;
    dc->State().clip = region;
    // Keeps PaintNow from sending a second WM_PAINT to this window until EndPaint has run.
    w->inPaint = true;
    ps->hdc = dc;
    const bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    if (erase) {
        // fErase is TRUE when the handler of WM_ERASEBKGND returned 0, that is, when the painter
        // still has to fill the background itself.
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    const QRect b = region.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    g_windowDcs[dc] = hwnd;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    Window* w = W(hwnd);
    if (w && w->printDc && ps->hdc == w->printDc) {
        // A borrowed context belongs to the caller: it gets its state back and is not deleted.
        if (w->printSave > 0) RestoreDC(ps->hdc, w->printSave);
        w->printSave = 0;
        return TRUE;
    }
    // Only a context that BeginPaint made is ours to delete.
    if (g_windowDcs.erase(ps->hdc) == 0) return FALSE;
    plat::ForgetDrawState(ps->hdc);
    DeleteDC(ps->hdc);
    if (!w) return TRUE;
    w->inPaint = false;
    if (w->widget) {
        const RECT& r = ps->rcPaint;
        w->widget->update(
            QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(w->Border(), w->Border()));
    }
    if (w->colourKey) plat::ui::detail::RefreshColourKeyShape(w);
    return TRUE;
}

namespace {
// The surface behind a context for the screen. One pixel is enough for measuring text and the
// like; what is drawn on it is not shown anywhere.
QImage& ScreenScratch()
{
    static QImage img(1, 1, QImage::Format_RGB32);
    return img;
}
}  // namespace

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        HDC dc = plat::CreateImageDC(&ScreenScratch());
        g_windowDcs[dc] = nullptr;
        return dc;
    }
    Window* w = W(hwnd);
    if (!w) return nullptr;
    // Draws on the client image without any clipping to the invalid area. The result reaches the
    // screen once ReleaseDC asks the widget to update.
    HDC dc = plat::CreateImageDC(&w->backing);
    g_windowDcs[dc] = hwnd;
    return dc;
}

int ScreenTextWidth(const char16_t* text, int count)
{
    if (!text || count <= 0) return 0;
    HDC dc = GetDC(nullptr);
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32W(dc, text, count, &size);
    ReleaseDC(nullptr, dc);
    return ok ? static_cast<int>(size.cx) : 0;
}

HDC GetWindowDC(HWND hwnd)
{
    Window* w = W(hwnd);
    // Without a frame, window and client coordinates are the same, so the client context serves.
    if (!w || w->Border() <= 0) return GetDC(hwnd);
    // Window coordinates, (0, 0) at the frame's outer corner. What is drawn over the client
    // area is left out: the client shows what the window paints there.
    ResizeFrame(w);
    HDC dc = plat::CreateImageDC(&w->frame);
    dc->State().hasClip = true;
    dc->State().clip = FrameRing(w);
    g_windowDcs[dc] = hwnd;
    return dc;
}

namespace {
// Contexts that draw over a window and its children: the picture they started from and the
// surface they draw on, client-sized.
struct OverChildrenDc {
    HWND hwnd = nullptr;
    // The context keeps a pointer to the work image. Holding both images by pointer keeps their
    // addresses the same when the record is moved into and out of the map.
    std::unique_ptr<QImage> base;
    std::unique_ptr<QImage> work;
};
std::unordered_map<HDC, OverChildrenDc> g_overChildrenDcs;

HDC GetOverChildrenDC(HWND hwnd, DWORD flags)
{
    Window* w = W(hwnd);
    if (!w || !w->widget) return nullptr;
    OverChildrenDc rec;
    rec.hwnd = hwnd;
    OverlayWidget::hidden = true;
    rec.base = std::make_unique<QImage>(plat::ui::GrabClient(hwnd));
    OverlayWidget::hidden = false;
    // Taking the picture sends paint messages, and one of them may have destroyed the window.
    w = W(hwnd);
    if (!w || rec.base->isNull()) return nullptr;
    rec.work = std::make_unique<QImage>(*rec.base);
    // What earlier contexts drew shows in the picture this one draws on (an inverting tracker
    // drawn again at its place takes itself away).
    if (auto* ov = static_cast<OverlayWidget*>(w->overlay.data()); ov && !ov->image.isNull()) {
        QPainter p(rec.work.get());
        p.drawImage(0, 0, ov->image);
    }
    HDC dc = plat::CreateImageDC(rec.work.get());
    if (flags & DCX_WINDOW) {
        // Window coordinates: (0, 0) is the frame's outer corner.
        SetViewportOrgEx(dc, -w->Border(), -w->Border(), nullptr);
    }
    g_overChildrenDcs[dc] = std::move(rec);
    return dc;
}

void ReleaseOverChildrenDC(HDC dc, OverChildrenDc& rec)
{
    Window* w = W(rec.hwnd);
    if (!w || !w->widget) return;
    const QImage& base = *rec.base;
    const QImage& work = *rec.work;
    QImage over(base.size(), QImage::Format_ARGB32_Premultiplied);
    over.fill(Qt::transparent);
    bool any = false;
    for (int y = 0; y < base.height(); ++y) {
        const auto* b = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(work.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(over.scanLine(y));
        for (int x = 0; x < base.width(); ++x) {
            // The top byte carries no colour and is left out of the comparison. A changed pixel
            // enters the overlay fully opaque and an unchanged one stays transparent, so the
            // children keep showing through there.
            if ((b[x] & 0xFFFFFF) != (d[x] & 0xFFFFFF)) {
                o[x] = 0xFF000000u | d[x];
                any = true;
            }
        }
    }
    auto* ov = static_cast<OverlayWidget*>(w->overlay.data());
    // Everything is back to the base picture. This is how an inverting tracker vanishes: white
    // 0xFFFFFF becomes 0x000000 at the first drawing and 0xFFFFFF again at the second, so no pixel
    // differs and the overlay is hidden.
    if (!any) {
        if (ov) {
            ov->image = QImage();
            ov->hide();
        }
        return;
    }
    if (!ov) {
        // Made at the first need as a child of the window's widget, which also deletes it, and
        // used again after that.
        ov = new OverlayWidget(w->widget);
        w->overlay = ov;
    }
    ov->image = std::move(over);
    ov->setGeometry(QRect(w->ClientRectLocal().topLeft(), base.size()));
    ov->show();
    ov->raise();
    ov->update();
    (void)dc;
}
}  // namespace

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    // A cache context without DCX_CLIPCHILDREN draws over the children too (the split bar's
    // tracker): it draws on a picture of the window as shown, and what it changes there is kept
    // over the children when it is released.
    const bool overChildren =
        hwnd && (flags & DCX_CACHE) && !(flags & DCX_CLIPCHILDREN) && W(hwnd) && !W(hwnd)->children.empty();
    // If no picture of the window can be taken, an ordinary context is better than none.
    HDC dc = overChildren ? GetOverChildrenDC(hwnd, flags) : nullptr;
    if (!dc) dc = (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
    if (dc && clip) {
        HRGN both = CreateRectRgn(0, 0, 0, 0);
        // The caller's region can only narrow the clipping that is already there, such as the
        // frame ring of a window context. It is read and not kept, so it remains the caller's to
        // delete.
        const QRegion base = dc->State().hasClip ? dc->State().clip : QRegion(QRect(QPoint(0, 0), dc->SurfaceSize()));
        both->Region() = base.intersected(clip->Region());
        SelectClipRgn(dc, both);
        DeleteObject(both);
    }
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    if (auto over = g_overChildrenDcs.find(dc); over != g_overChildrenDcs.end()) {
        // The record is moved out before its entry is erased, so both images outlive the context
        // that draws on one of them and are still there for the comparison.
        OverChildrenDc rec = std::move(over->second);
        g_overChildrenDcs.erase(over);
        plat::ForgetDrawState(dc);
        DeleteDC(dc);
        ReleaseOverChildrenDC(dc, rec);
        return 1;
    }
    auto it = g_windowDcs.find(dc);
    if (it == g_windowDcs.end()) return 0;
    HWND hwnd = it->second;
    g_windowDcs.erase(it);
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
    if (Window* w = W(hwnd)) {
        if (w->widget) w->widget->update();
        if (w->colourKey) plat::ui::detail::RefreshColourKeyShape(w);
    }
    return 1;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // The window takes over the region: the caller must not delete it after this call. The
    // previous one is deleted here and the last one in Cleanup; setting the same region again must
    // not free it.
    if (w->shape && w->shape != rgn) DeleteObject(w->shape);
    w->shape = rgn;
    if (w->widget) {
        if (rgn)
            w->widget->setMask(rgn->Region().isEmpty() ? QRegion(0, 0, 1, 1) - QRegion(0, 0, 1, 1) : rgn->Region());
        else if (w->colourKey)
            plat::ui::detail::RefreshColourKeyShape(w);
        else
            w->widget->clearMask();
        if (rgn && rgn->Region().isEmpty()) w->widget->setMask(QRegion(-1, -1, 1, 1));
        if (redraw) w->widget->update();
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN into)
{
    Window* w = W(hwnd);
    if (!w || !into || !w->shape) return RGN_ERROR;
    return CopyRgn(into, w->shape);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    Window* w = W(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layeredFlags = flags;
    w->alpha = alpha;
    w->colourKey = (flags & LWA_COLORKEY) != 0;
    w->key = key;
    if (w->colourKey)
        plat::ui::detail::RefreshColourKeyShape(w);
    else if (w->widget && !w->shape)
        w->widget->clearMask();
    return TRUE;
}

// =============================================================================================
// Input

HWND SetCapture(HWND hwnd)
{
    if (!W(hwnd)) return g_capture;
    HWND old = g_capture;
    if (old == hwnd) return old;
    // Changed before the old window hears of it, so its handler of WM_CAPTURECHANGED sees the new
    // holder. ReleaseCapture keeps the same order, which also lets that handler call
    // ReleaseCapture again without going round in circles.
    g_capture = hwnd;
    if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = g_capture;
    g_capture = nullptr;
    if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return g_capture; }

HWND SetFocus(HWND hwnd)
{
    HWND old = g_focus;
    if (hwnd == old) return old;
    if (hwnd && !W(hwnd)) return nullptr;
    if (hwnd) {
        HWND top = GetAncestorTopLevel(hwnd);
        if (top && top != g_active) {
            // Focus in another top-level window brings that window to the front first. Its
            // activation may give the focus to hwnd already, in which case nothing is left to do;
            // otherwise the focus may at least have moved, so old is read again.
            SetActiveWindow(top);
            if (g_focus == hwnd) return old;
            old = g_focus;
        }
    }
    g_focus = hwnd;
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The handler of WM_KILLFOCUS may have sent the focus elsewhere or destroyed the window.
    // WM_SETFOCUS follows only if hwnd still holds the focus, and Qt's focus moves along so that
    // key events arrive at its widget.
    if (hwnd && g_focus == hwnd && IsWindow(hwnd)) {
        if (QWidget* wid = plat::ui::detail::WidgetOf(hwnd)) wid->setFocus(Qt::OtherFocusReason);
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() { return g_focus; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme) return FALSE;
    Window* w = W(tme->hwndTrack);
    if (!w) return FALSE;
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = w->track & (TME_LEAVE | TME_HOVER);
        tme->dwHoverTime = w->hoverTime;
        return TRUE;
    }
    if (tme->dwFlags & TME_CANCEL) {
        // Withdraws only the kinds of tracking named in the call, so a cancelled hover can leave a
        // pending leave request in place.
        w->track &= ~(tme->dwFlags & (TME_LEAVE | TME_HOVER));
        if ((tme->dwFlags & TME_HOVER) && g_hoverHelper)
            KillTimer(g_hoverHelper, reinterpret_cast<UINT_PTR>(tme->hwndTrack));
        return TRUE;
    }
    if (tme->dwFlags & TME_HOVER) {
        // The hover comes when the pointer has stayed inside the hover rectangle, centred where
        // it is now, for the hover time.
        w->hoverTime = (tme->dwHoverTime == HOVER_DEFAULT || tme->dwHoverTime == 0) ? kHoverTime : tme->dwHoverTime;
        // The position from which Mouse() measures whether the pointer has left the hover
        // rectangle.
        w->hoverOrigin = g_cursor;
        w->track |= TME_HOVER;
        ArmHover(w);
    }
    if (tme->dwFlags & TME_LEAVE) {
        w->track |= TME_LEAVE;
        if (g_underMouse != tme->hwndTrack && g_capture != tme->hwndTrack) {
            // The mouse is not over the window: the leave comes at once, as on Windows.
            LeaveIfTracked(tme->hwndTrack);
        }
    }
    return TRUE;
}

// Gives the pressed bit alone; the toggle state of keys such as Caps Lock is not reported. Codes
// outside 0 to 255 count as not pressed.
short GetKeyState(int vk) { return (vk >= 0 && vk < 256 && g_keyDown[vk]) ? static_cast<short>(0x8000) : 0; }
short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return FALSE;
    *pt = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Recorded at once, so GetCursorPos returns the new place even before Qt reports the move.
    g_cursor = {x, y};
    QCursor::setPos(x, y);
    return TRUE;
}

UINT GetDoubleClickTime() { return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval()); }

// =============================================================================================

namespace plat::ui {

QImage GrabClient(HWND hwnd)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w || !w->widget) return {};
    // Paint everything that is invalid first, children included.
    std::vector<HWND> stack{hwnd};
    // Works with handles and looks each one up, because a paint handler can destroy windows that
    // are still waiting on the stack.
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        if (detail::Window* x = detail::Find(h)) {
            detail::PaintNow(x);
            for (HWND c : x->children) stack.push_back(c);
        }
    }
    w = detail::Find(hwnd);
    if (!w) return {};
    // At least 1 by 1, so that a null image means there was no window to take a picture of.
    QImage out(w->ClientRectLocal().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    out.fill(Qt::white);
    // Limits the rendering to the client area, whose corner lands at (0, 0) of the picture, and
    // includes the child widgets.
    w->widget->render(&out, QPoint(), QRegion(w->ClientRectLocal()), QWidget::DrawChildren);
    return out;
}

QWidget* WidgetForWindow(HWND hwnd) { return detail::WidgetOf(hwnd); }

namespace detail {
// Returns a copy, which callers can walk through while windows are created or destroyed.
std::vector<HWND> TopLevelWindows() { return g_topLevels; }
}  // namespace detail
HWND WindowForWidget(const QWidget* widget) { return detail::HandleOfWidget(widget); }
int LiveWindowCount() { return g_liveWindows; }

QRegion WindowShape(HWND hwnd)
{
    QWidget* w = detail::WidgetOf(hwnd);
    // An empty region stands for a window without a mask as well as for a handle without a widget.
    return w ? w->mask() : QRegion();
}

// Cleanup leaves widgets to Qt's deferred deletion, which normally waits for the event loop. This
// carries it out now, for every object that is waiting and not just for those of the layer.
void FlushDestroyedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace plat::ui
