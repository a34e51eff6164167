// How a Qt mouse event becomes the window's messages. TranslateMouse below is the whole path,
// one step per helper:
//   1. note the buttons, modifiers and the pointer's screen position (GetKeyState, GetCursorPos),
//      after applying what the window system did to the windows meanwhile;
//   2. a move/size drag of the layer's own (started by WM_NCLBUTTONDOWN on a caption or edge),
//      or a press on a window's own scroll bar, takes every event until the button is released;
//   3. the target is the capture window, else the window under the pointer (a child answering
//      HTTRANSPARENT to WM_NCHITTEST passes it to its parent); disabled windows (or windows
//      inside a disabled one) take nothing;
//   4. the event becomes WM_MOUSEMOVE, WM_xBUTTONDOWN, WM_xBUTTONUP or, for a class with
//      CS_DBLCLKS, WM_xBUTTONDBLCLK (double clicks are detected here, by time and distance);
//   5. without capture: the window under the pointer changes (WM_MOUSELEAVE for the one left);
//      outside the client area the window gets WM_SETCURSOR and the non-client message
//      (WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN ...) and nothing else;
//   6. in the client area: WM_SETCURSOR; a press also asks WM_MOUSEACTIVATE (activating the
//      top-level window, or eating the click) and tells the parents (WM_PARENTNOTIFY);
//   7. a move restarts the hover time when the pointer left the hover rectangle;
//   8. the message goes through pre-translation (PreTranslateMessage chains) and then to the
//      window procedure.
// Also here: capture, mouse tracking (WM_MOUSELEAVE, WM_MOUSEHOVER) and the wheel.
#include "platform/ui/window_internal.h"

#include "platform/base/clock.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace plat::ui::detail;

namespace {

Window* W(HWND h) { return Find(h); }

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

// On a HiDPI screen a device pixel lies at a fraction of a logical one, and the pixel there shows
// the logical pixel that fraction is in. Qt rounds the place it gives a child widget (and picks
// the widget by the rounded place), which takes the right half of a control's last column for the
// window beside it. The place relative to the top-level window keeps the fraction: this is the
// event's place on `widget` unrounded (an event made for the widget alone, as a test makes it,
// carries its own place only).
QPointF ExactPosition(const QWidget* widget, const QMouseEvent* e)
{
    const QPointF offset(widget->mapTo(widget->window(), QPoint(0, 0)));
    const QPointF fromScene = e->scenePosition() - offset;
    const QPointF rounding = fromScene - e->position();
    return std::abs(rounding.x()) <= 0.5 && std::abs(rounding.y()) <= 0.5 ? fromScene : e->position();
}

QPoint Floor(const QPointF& p)
{
    return QPoint(static_cast<int>(std::floor(p.x() + 1e-9)), static_cast<int>(std::floor(p.y() + 1e-9)));
}

// The layer's own window whose pixels are under the pointer, when Qt gave the event to another
// window's widget only because it rounded the place (see ExactPosition); null when Qt's choice
// stands (also whenever the place is whole, and when Qt gave it for another reason, its grab).
HWND WindowUnderPixel(const Window* w, const QPointF& exact)
{
    QWidget* widget = w->widget;
    QWidget* top = widget->window();
    const QPointF scene = exact + QPointF(widget->mapTo(top, QPoint(0, 0)));
    const QPoint pixel = Floor(scene);
    if (pixel == scene.toPoint()) return nullptr;
    auto layerWindowAt = [top](const QPoint& p) -> QWidget* {
        for (QWidget* c = top->childAt(p) ? top->childAt(p) : top; c; c = c->parentWidget())
            if (HandleOfWidget(c)) return c;
        return nullptr;
    };
    if (layerWindowAt(scene.toPoint()) != widget) return nullptr;
    QWidget* under = layerWindowAt(pixel);
    // A widget that takes its own events (a class's own) is left to Qt.
    return under && under != widget && dynamic_cast<WindowWidget*>(under) ? HandleOfWidget(under) : nullptr;
}

// Step 1: the pointer's screen position from the unrounded place on a window's widget: the logical
// pixel the pointer is on.
POINT ScreenPoint(const Window* w, const QPointF& position)
{
    const QPoint local = Floor(position) - w->ClientRectLocal().topLeft();
    const QPoint screen = ClientOriginOnScreen(w) + local;
    return {screen.x(), screen.y()};
}

LRESULT HoverHelperProc(HWND, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_TIMER) {
        InputState& in = Input();
        KillTimer(in.hoverHelper, wp);
        HWND target = reinterpret_cast<HWND>(wp);
        Window* w = W(target);
        if (w && (w->track & TME_HOVER) && in.underMouse == target) {
            w->track &= ~TME_HOVER;
            POINT pt = in.cursor;
            ScreenToClient(target, &pt);
            WPARAM keys = (in.keyDown[VK_LBUTTON] ? MK_LBUTTON : 0) | (in.keyDown[VK_RBUTTON] ? MK_RBUTTON : 0);
            PostMessageW(target, WM_MOUSEHOVER, keys, MAKELPARAM(pt.x, pt.y));
        }
    }
    return 0;
}

void ArmHover(Window* w)
{
    InputState& in = Input();
    if (!in.hoverHelper) {
        in.hoverHelper = plat::CreateMessageWindow(&HoverHelperProc);
    }
    SetTimer(in.hoverHelper, reinterpret_cast<UINT_PTR>(w->hwnd), w->hoverTime, nullptr);
}

void ApplyDrag(const POINT& now)
{
    Drag& drag = Input().drag;
    Window* w = W(drag.hwnd);
    if (!w) {
        drag = Drag{};
        return;
    }
    POINT to = now;
    if (w->IsChild()) {
        // A child moves inside its parent: the pointer counts as held inside the parent's
        // client area, so the child can never be dragged away out of reach.
        if (const Window* parent = W(w->parent)) {
            const QRect area(ClientOriginOnScreen(parent), parent->ClientRectLocal().size());
            if (area.isEmpty()) return;
            to.x = std::clamp<LONG>(to.x, area.left(), area.right());
            to.y = std::clamp<LONG>(to.y, area.top(), area.bottom());
        }
    }
    const int dx = to.x - drag.start.x;
    const int dy = to.y - drag.start.y;
    QRect r = drag.startRect;
    if (drag.zone == HTCAPTION) {
        SetWindowPos(drag.hwnd, nullptr, r.x() + dx, r.y() + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    const LRESULT z = drag.zone;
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
    SendMessageW(drag.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    int width = std::clamp<int>(rr - l, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    int height = std::clamp<int>(b - t, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    if (z == HTLEFT || z == HTTOPLEFT || z == HTBOTTOMLEFT) l = rr - width;
    if (z == HTTOP || z == HTTOPLEFT || z == HTTOPRIGHT) t = b - height;
    SetWindowPos(drag.hwnd, nullptr, l, t, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Step 2: true when the layer's own drag took the event.
bool ContinueDrag(const QMouseEvent* e)
{
    InputState& in = Input();
    if (!in.drag.hwnd) return false;
    if (e->type() == QEvent::MouseMove) {
        ApplyDrag(in.cursor);
    } else if (e->type() == QEvent::MouseButtonRelease) {
        ApplyDrag(in.cursor);
        in.drag = Drag{};
    }
    return true;
}

// Step 4: the client message of a mouse event on `target`; 0 when the event was translated
// already (the second press of a double click that Qt reports once more).
UINT ClientMessageFor(const QMouseEvent* e, HWND target, const Window* t)
{
    LastPress& last = Input().lastPress;
    const Qt::MouseButton b = e->button();
    const UINT base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    const bool dblClass = t->cls && (t->cls->style & CS_DBLCLKS);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const bool isDouble = last.hwnd == target && last.button == b && !last.consumedDouble &&
                              e->timestamp() - last.timestamp <=
                                  static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                              (e->position().toPoint() - last.pos).manhattanLength() <= 4;
        last = LastPress{target, b, e->timestamp(), e->position().toPoint(), isDouble};
        return (isDouble && dblClass) ? base + 2 : base;
    }
    case QEvent::MouseButtonDblClick:
        if (last.hwnd == target && last.button == b && last.timestamp == e->timestamp()) {
            return 0;  // the press of this double click was translated already
        }
        last = LastPress{target, b, e->timestamp(), e->position().toPoint(), true};
        return dblClass ? base + 2 : base;
    case QEvent::MouseButtonRelease: return base + 1;
    default: return WM_MOUSEMOVE;
    }
}

bool IsButtonDown(UINT msg)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return true;
    default: return false;
    }
}

// Step 5: the pointer is over `target` now.
void NoteWindowUnderMouse(HWND target)
{
    InputState& in = Input();
    if (in.underMouse != target) {
        HWND old = in.underMouse;
        in.underMouse = target;
        if (old) LeaveIfTracked(old);
    }
}

// Step 3: asks where the pointer is. A child that answers HTTRANSPARENT (a label) lets the mouse
// through to its parent: `target` becomes that parent.
LRESULT HitTest(HWND& target)
{
    const POINT cursor = Input().cursor;
    const LPARAM lpScreen = MAKELPARAM(cursor.x, cursor.y);
    LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, lpScreen);
    while (hit == HTTRANSPARENT && IsWindow(target)) {
        Window* tw = Find(target);
        if (!tw || !tw->IsChild() || !IsInputEnabled(tw->parent)) break;
        target = tw->parent;
        hit = SendMessageW(target, WM_NCHITTEST, 0, lpScreen);
    }
    return hit;
}

// Step 5: outside the client area the window gets WM_SETCURSOR and the non-client message, and
// the event ends there (false); false too when the window went away.
bool HitTestClient(HWND target, LRESULT hit, UINT msg)
{
    const POINT cursor = Input().cursor;
    const LPARAM lpScreen = MAKELPARAM(cursor.x, cursor.y);
    if (!IsWindow(target)) return false;
    if (hit != HTCLIENT && hit != HTTRANSPARENT && hit != HTNOWHERE && hit != HTERROR) {
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
        const UINT nc = msg == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
        if (msg == WM_MOUSEMOVE || (msg >= WM_LBUTTONDOWN && msg <= WM_LBUTTONDBLCLK)) {
            SendMessageW(target, nc, static_cast<WPARAM>(hit), lpScreen);
        }
        return false;
    }
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, msg));
    return IsWindow(target);
}

// Step 6: a press activates the top-level window (unless the window says not to) and is told to
// the parents. False when the click was eaten or the window went away.
bool ActivateAndNotifyParents(HWND target, UINT msg)
{
    HWND top = GetAncestorTopLevel(target);
    const LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, msg));
    if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && top && top != Input().active) {
        SetActiveWindow(top);
    }
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT || !IsWindow(target)) return false;
    for (HWND p = target; p;) {
        Window* pw = Find(p);
        if (!pw || !pw->IsChild() || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        POINT pp = Input().cursor;
        ScreenToClient(pw->parent, &pp);
        SendMessageW(pw->parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(pp.x, pp.y));
        p = pw->parent;
    }
    return IsWindow(target);
}

// Step 7: moves inside the hover rectangle leave the hover time running; leaving the rectangle
// starts it again around the new position.
void RestartHoverIfMoved(HWND target, UINT msg)
{
    Window* tw = Find(target);
    if (!tw || !(tw->track & TME_HOVER) || msg != WM_MOUSEMOVE) return;
    const POINT cursor = Input().cursor;
    if (std::abs(cursor.x - tw->hoverOrigin.x) > static_cast<int>(kHoverWidth / 2) ||
        std::abs(cursor.y - tw->hoverOrigin.y) > static_cast<int>(kHoverHeight / 2)) {
        tw->hoverOrigin = cursor;
        ArmHover(tw);
    }
}

// Step 8: pre-translation first; the window procedure gets what it did not eat.
void Deliver(HWND target, UINT msg, WPARAM wp, LPARAM lp)
{
    InputState& in = Input();
    MSG m{target, msg, wp, lp, GetTickCount(), in.cursor};
    if (in.preTranslate && in.preTranslate(&m)) return;
    SendMessageW(target, msg, wp, lp);
}

}  // namespace

namespace plat::ui::detail {

void TranslateMouse(HWND hwnd, QMouseEvent* e)
{
    // A move of the window that came before this event is applied first, so the event is placed
    // where the window is now.
    FollowWindowSystemNow();
    Window* w = Find(hwnd);
    if (!w || !w->widget) return;
    InputState& in = Input();
    QPointF position = ExactPosition(w->widget, e);
    if (!in.capture && !in.drag.hwnd) {
        if (HWND under = WindowUnderPixel(w, position)) {
            Window* u = Find(under);
            QWidget* top = w->widget->window();
            position += QPointF(w->widget->mapTo(top, QPoint(0, 0)) - u->widget->mapTo(top, QPoint(0, 0)));
            hwnd = under;
            w = u;
        }
    }
    NoteInputState(e->buttons(), e->modifiers());
    in.cursor = ScreenPoint(w, position);
    if (in.drag.hwnd) {
        // The drag moves the window under the pointer: a move the display server made before
        // the window's new place reached it is relative to where the window was, so the drag
        // follows the pointer's place on the screen (or each such move would add itself again).
        const QPoint global = e->globalPosition().toPoint();
        in.cursor = {global.x(), global.y()};
    }
    if (ContinueDrag(e)) return;
    if (ContinueScrollTrack(e)) return;

    HWND target = in.capture ? in.capture : hwnd;
    Window* t = Find(target);
    if (!t) return;
    if (!IsInputEnabled(target)) {
        in.lastPress = LastPress{};
        return;
    }
    LRESULT hit = HTCLIENT;
    if (!in.capture) {
        hit = HitTest(target);
        t = Find(target);
        if (!t) return;
    }
    POINT client = in.cursor;  // where the event happened, whatever the steps below move
    ScreenToClient(target, &client);
    const UINT msg = ClientMessageFor(e, target, t);
    if (!msg) return;
    if (!in.capture) {
        NoteWindowUnderMouse(target);
        if (!HitTestClient(target, hit, msg)) return;
        if (IsButtonDown(msg) && !ActivateAndNotifyParents(target, msg)) return;
    }
    RestartHoverIfMoved(target, msg);
    Deliver(target, msg, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(client.x, client.y));
}

void TranslateWheel(HWND hwnd, QWheelEvent* e)
{
    FollowWindowSystemNow();
    Window* w = Find(hwnd);
    if (!w) return;
    InputState& in = Input();
    NoteInputState(e->buttons(), e->modifiers());
    in.cursor = ScreenPoint(w, e->position());
    const int delta = e->angleDelta().y();
    HWND target = in.capture ? in.capture : hwnd;
    if (!IsInputEnabled(target)) return;
    const WPARAM wp = MAKEWPARAM(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta);
    Deliver(target, WM_MOUSEWHEEL, wp, MAKELPARAM(in.cursor.x, in.cursor.y));
}

void TranslateLeave(HWND hwnd)
{
    InputState& in = Input();
    if (hwnd && in.underMouse == hwnd && !in.capture) {
        in.underMouse = nullptr;
        LeaveIfTracked(hwnd);
    }
}

void LeaveIfTracked(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w && (w->track & TME_LEAVE)) {
        w->track &= ~(TME_LEAVE | TME_HOVER);
        PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    }
    if (w) {
        KillTimer(Input().hoverHelper, reinterpret_cast<UINT_PTR>(hwnd));
    }
}

bool IsInputEnabled(HWND hwnd)
{
    // A disabled window, or one inside a disabled window, takes no mouse or keyboard input.
    for (Window* w = Find(hwnd); w; w = w->IsChild() ? Find(w->parent) : nullptr) {
        if (w->style & WS_DISABLED) return false;
    }
    return Find(hwnd) != nullptr;
}

void StartDrag(HWND hwnd, LRESULT zone)
{
    HWND top = GetAncestorTopLevel(hwnd);
    Window* w = Find(top);
    if (!w || w->maximized) {
        return;
    }
    Drag& drag = Input().drag;
    drag.hwnd = top;
    drag.zone = zone;
    drag.start = Input().cursor;
    drag.startRect = w->rect;
}

void StartChildMove(HWND child)
{
    Window* w = Find(child);
    if (!w || !w->IsChild()) return;
    Drag& drag = Input().drag;
    drag.hwnd = child;
    drag.zone = HTCAPTION;
    drag.start = Input().cursor;
    drag.startRect = w->rect;
}

}  // namespace plat::ui::detail

// =============================================================================================
// Capture and tracking

HWND SetCapture(HWND hwnd)
{
    InputState& in = Input();
    if (!W(hwnd)) return in.capture;
    HWND old = in.capture;
    if (old == hwnd) return old;
    in.capture = hwnd;
    if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    InputState& in = Input();
    HWND old = in.capture;
    in.capture = nullptr;
    if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return Input().capture; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme) return FALSE;
    Window* w = W(tme->hwndTrack);
    if (!w) return FALSE;
    InputState& in = Input();
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = w->track & (TME_LEAVE | TME_HOVER);
        tme->dwHoverTime = w->hoverTime;
        return TRUE;
    }
    if (tme->dwFlags & TME_CANCEL) {
        w->track &= ~(tme->dwFlags & (TME_LEAVE | TME_HOVER));
        if ((tme->dwFlags & TME_HOVER) && in.hoverHelper)
            KillTimer(in.hoverHelper, reinterpret_cast<UINT_PTR>(tme->hwndTrack));
        return TRUE;
    }
    if (tme->dwFlags & TME_HOVER) {
        // The hover comes when the pointer has stayed inside the hover rectangle, centred where
        // it is now, for the hover time.
        w->hoverTime = (tme->dwHoverTime == HOVER_DEFAULT || tme->dwHoverTime == 0) ? kHoverTime : tme->dwHoverTime;
        w->hoverOrigin = in.cursor;
        w->track |= TME_HOVER;
        ArmHover(w);
    }
    if (tme->dwFlags & TME_LEAVE) {
        w->track |= TME_LEAVE;
        if (in.underMouse != tme->hwndTrack && in.capture != tme->hwndTrack) {
            // The mouse is not over the window: the leave comes at once, as on Windows.
            LeaveIfTracked(tme->hwndTrack);
        }
    }
    return TRUE;
}

UINT GetDoubleClickTime() { return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval()); }
