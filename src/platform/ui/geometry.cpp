// Where windows are and how they show: position and size (SetWindowPos and its messages), show
// state (shown, hidden, minimised, maximised), z-order of top-level windows and their owned
// popups, coordinates between windows and the screen, enabling, and the work area.
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <map>

using plat::ui::detail::Input;
using plat::ui::detail::Window;

namespace {
Window* W(HWND h) { return plat::ui::detail::Find(h); }
}  // namespace

namespace plat::ui::detail {

QRect WorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPoint ClientOriginOnScreen(const Window* w)
{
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

// The frame and the client pictures hold the screen's pixels (a HiDPI screen has several per
// logical pixel), so what the window draws there is as sharp as the screen shows it.
void ResizeFrame(Window* w)
{
    if (!w->HasNonClient()) {
        w->frame = QImage();
        return;
    }
    const QSize size = w->rect.size().expandedTo(QSize(1, 1));
    const qreal ratio = SurfaceRatio(w);
    if (!w->frame.isNull() && w->frame.devicePixelRatio() == ratio && plat::LogicalSize(w->frame) == size) {
        return;
    }
    w->frame = plat::MakeSurface(size, ratio);
    w->frame.fill(QColor(0x80, 0x80, 0x80));
    w->ncDirty = true;
}

void ResizeBacking(Window* w)
{
    ResizeFrame(w);
    const QSize size = w->ClientRectLocal().size().expandedTo(QSize(0, 0));
    const qreal ratio = SurfaceRatio(w);
    if (w->backing.devicePixelRatio() == ratio && plat::LogicalSize(w->backing) == size) {
        return;
    }
    // A drag by the grip resizes at every mouse move: copy the kept part once and whiten only what
    // the new size uncovers, rather than whitening the whole picture and painting over it.
    QImage next = plat::MakeSurface(size.expandedTo(QSize(1, 1)), ratio);
    const QImage& old = w->backing;
    const bool keep =
        !old.isNull() && old.format() == QImage::Format_RGB32 && old.devicePixelRatio() == next.devicePixelRatio();
    const int keptW = keep ? std::min(old.width(), next.width()) : 0;
    const int keptH = keep ? std::min(old.height(), next.height()) : 0;
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < next.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(next.scanLine(y));
        int from = 0;
        if (y < keptH) {
            std::memcpy(row, old.constScanLine(y), size_t(keptW) * sizeof(QRgb));
            from = keptW;
        }
        std::fill(row + from, row + next.width(), white);
    }
    if (!old.isNull() && !keep) {
        QPainter p(&next);
        p.drawImage(0, 0, old);
    }
    w->backing = next;
}

// Raises a top-level window's owned popups above it (and theirs above them), then the topmost
// windows above everything: nothing else keeps that order when no window manager runs.
void RaiseOwnedOf(HWND owner, int depth)
{
    if (depth > 32) return;
    for (HWND h : std::vector<HWND>(TopLevels())) {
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
    if (!(w->exStyle & WS_EX_TOPMOST)) {
        for (HWND h : std::vector<HWND>(TopLevels())) {
            Window* t = W(h);
            if (t && (t->exStyle & WS_EX_TOPMOST) && t->widget && t->widget->isVisible()) {
                t->widget->raise();
                RaiseOwnedOf(h);
            }
        }
    }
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
    w->restoreRect = w->rect;
    w->maximized = true;
    w->minimized = false;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    SetWindowPos(w->hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Restore(Window* w)
{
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
    if (w->widget && !w->IsChild()) w->widget->showMinimized();
    SendMessageW(w->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

}  // namespace plat::ui::detail

using plat::ui::detail::ClientOriginOnScreen;
using plat::ui::detail::Maximise;
using plat::ui::detail::Minimise;
using plat::ui::detail::PlaceWidget;
using plat::ui::detail::RaiseOwnedOf;
using plat::ui::detail::RaiseTopLevel;
using plat::ui::detail::ResizeBacking;
using plat::ui::detail::Restore;
using plat::ui::detail::WorkArea;

// =============================================================================================
// Geometry

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.x();
        wp.y = w->rect.y();
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.width();
        wp.cy = w->rect.height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        w = W(hwnd);
        if (!w) return FALSE;
    }
    const QRect old = w->rect;
    QRect next = old;
    if (!(wp.flags & SWP_NOMOVE)) next.moveTo(wp.x, wp.y);
    if (!(wp.flags & SWP_NOSIZE)) next.setSize(QSize(std::max(0, wp.cx), std::max(0, wp.cy)));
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
        if (Input().capture == hwnd) ReleaseCapture();
    }
    // A call that changes nothing (a window moved to where it is) neither invalidates nor
    // repaints, or a window that places itself while painting would paint without end.
    const bool changed = (wp.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) ||
                         !(wp.flags & SWP_NOZORDER) ||
                         (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
    if (w->widget && changed && !(wp.flags & SWP_NOREDRAW)) w->widget->update();
    if (!(wp.flags & SWP_NOSIZE) && w->colourKey) plat::ui::detail::RefreshColourKeyShape(w);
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
    // The window's own flag: a child's widget inside a parent not shown yet is not hidden to Qt.
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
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
    if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        if (Input().capture == hwnd || IsChild(hwnd, Input().capture)) ReleaseCapture();
    }
    if (w->widget) w->widget->setEnabled(enable != FALSE);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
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

namespace {
// FlashWindow calls per top-level window (UI thread only).
std::map<HWND, int>& FlashCounts()
{
    static std::map<HWND, int> counts;
    return counts;
}
}  // namespace

int plat::ui::FlashCount(HWND topLevel)
{
    const auto it = FlashCounts().find(topLevel);
    return it == FlashCounts().end() ? 0 : it->second;
}

BOOL FlashWindow(HWND hwnd, BOOL)
{
    Window* w = W(hwnd);
    if (!w || !w->widget) return FALSE;
    ++FlashCounts()[GetAncestorTopLevel(hwnd)];
    QApplication::alert(w->widget->window());
    return Input().active == GetAncestorTopLevel(hwnd);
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
    case SPI_GETMOUSEHOVERWIDTH: *static_cast<UINT*>(pvParam) = plat::ui::detail::kHoverWidth; return TRUE;
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(pvParam) = plat::ui::detail::kHoverHeight; return TRUE;
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(pvParam) = plat::ui::detail::kHoverTime; return TRUE;
    default: return FALSE;
    }
}
