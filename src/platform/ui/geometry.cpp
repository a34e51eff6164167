// Where windows are and how they show: position and size (SetWindowPos and its messages), show
// state (shown, hidden, minimised, maximised), z-order of top-level windows and their owned
// popups, coordinates between windows and the screen, enabling, and the work area; and how a
// top-level window's record follows what the window system (a window manager) did to it.
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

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

namespace {

// The window that owns a top-level window: the top-level window of the one it was made with (a
// popup made with a child window for its parent is owned by that child's top-level window).
HWND OwnerOf(const Window* w)
{
    return w && !w->IsChild() && w->parent ? GetAncestorTopLevel(w->parent) : nullptr;
}

}  // namespace

bool Owns(HWND owner, HWND h)
{
    int depth = 0;
    for (HWND o = OwnerOf(W(h)); o && depth < 64; o = OwnerOf(W(o)), ++depth) {
        if (o == owner) return true;
    }
    return false;
}

namespace {

// The top-level windows `owner` owns, directly or through windows between, in creation order.
std::vector<HWND> OwnedWindowsOf(HWND owner)
{
    std::vector<HWND> out;
    for (HWND h : TopLevels())
        if (Owns(owner, h)) out.push_back(h);
    return out;
}

// A window with an owner, or a tool window: no task bar entry of its own.
bool KeptOutOfTaskBar(const Window* w) { return w->parent || (w->exStyle & WS_EX_TOOLWINDOW); }

// An X window is at least one pixel wide and high: a record of size 0 is where the system has 1.
QRect AsTheSystemHasIt(QRect r) { return QRect(r.topLeft(), r.size().expandedTo(QSize(1, 1))); }

template <typename T>
void NoteAsked(std::vector<T>& asked, const T& value)
{
    // Answers come in order, so only the latest few requests can still be answered.
    constexpr std::size_t kKept = std::is_same_v<T, Qt::WindowStates> ? 8 : 32;
    if (asked.size() >= kKept) asked.erase(asked.begin());
    asked.push_back(value);
}

template <typename T>
bool WasAsked(const std::vector<T>& asked, const T& value)
{
    return std::find(asked.begin(), asked.end(), value) != asked.end();
}

Qt::WindowStates OwnState(const Window* w)
{
    Qt::WindowStates s = Qt::WindowNoState;
    if (w->minimized) s |= Qt::WindowMinimized;
    if (w->maximized) s |= Qt::WindowMaximized;
    return s;
}

Qt::WindowStates Plain(Qt::WindowStates s) { return s & ~Qt::WindowActive; }

// The system's state is the record's: minimised as the record, and (unless minimised, when the
// system may not say) maximised as the record.
bool StateAgrees(const Window* w, Qt::WindowStates sys)
{
    const bool sysMin = sys & Qt::WindowMinimized;
    const bool sysMax = sys & (Qt::WindowMaximized | Qt::WindowFullScreen);
    return sysMin == w->minimized && (sysMin || sysMax == w->maximized);
}

// The state the window system has for a top-level window as far as Qt knows: what it reported
// last or was asked last. (The widget's own idea is not it: Qt drops the widget's maximised state
// when the program gives the window a new size.)
Qt::WindowStates SystemState(const QWidget* widget)
{
    const QWindow* h = widget->windowHandle();
    return Plain(h ? h->windowStates() : widget->windowState());
}

// Tells the window system the record's state (minimised, maximised or neither), so that a window
// manager and a task bar show the window as the program has it. Not while the record is taking
// the system's own change: the system has that state already.
void TellSystemState(Window* w)
{
    if (!w->widget || w->IsChild() || w->follow.following) return;
    QWidget* widget = w->widget;
    const Qt::WindowStates wanted = OwnState(w);
    const Qt::WindowStates now = SystemState(widget);
    if (now == wanted && Plain(widget->windowState()) == wanted) return;
    // Reports of the state being left may still come, late: neither is news.
    NoteAsked(w->follow.askedStates, now);
    NoteAsked(w->follow.askedStates, wanted);
    // Leaving the minimised state maps a hidden window at once, before its show.
    if (widget->isHidden() && KeptOutOfTaskBar(w)) KeepOutOfTaskBar(widget);
    widget->setWindowState(wanted | (widget->windowState() & Qt::WindowActive));
    if (QWindow* h = widget->windowHandle(); h && Plain(h->windowStates()) != wanted) h->setWindowStates(wanted);
    // A minimised window is shown minimised, as ShowWindow(SW_MINIMIZE) shows it; a restored one
    // shows again when it is the window's own state to be shown.
    if ((wanted & Qt::WindowMinimized) || (w->style & WS_VISIBLE)) widget->show();
}

}  // namespace

void PlaceWidget(Window* w)
{
    if (!w->widget) {
        return;
    }
    if (w->IsChild()) {
        const Window* parent = W(w->parent);
        const int b = parent ? parent->Border() : 0;
        w->widget->setGeometry(w->rect.translated(b, b));
        return;
    }
    SystemFollow& f = w->follow;
    // The system's own change needs no request: the window is there already, or the window
    // manager places it (a size asked of a window it maximised would end the maximised state, and
    // one asked while it takes a window out of that state would undo where it puts the window).
    if (f.following && (f.followingState || AsTheSystemHasIt(w->rect) == f.reportedGeometry ||
                        (SystemState(w->widget) & (Qt::WindowMaximized | Qt::WindowFullScreen))))
        return;
    NoteAsked(f.askedPlaces, w->rect.topLeft());
    NoteAsked(f.askedSizes, AsTheSystemHasIt(w->rect).size());
    w->widget->setGeometry(w->rect);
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
// windows above everything: nothing else keeps that order when no window manager runs. A window
// manager keeps it itself, and may take the program's raising of a window it does not give the
// focus for a request for attention (icewm then shows the window in its task bar).
void RaiseOwnedOf(HWND owner, int depth)
{
    if (depth > 32 || (depth == 0 && WindowManagerRunning())) return;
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
    if (!(w->exStyle & WS_EX_TOPMOST) && !WindowManagerRunning()) {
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
    // A window manager maximises a shown window itself: told the state, it keeps the window's
    // present place and size as the ones to give back when the state ends (told after a new size,
    // it would keep that size), and the record takes the place and size it gives the window when it
    // reports them, with the window's WM_SIZE.
    if (w->widget && w->widget->isVisible() && WindowManagerRunning()) {
        w->restoreRect = w->rect;
        w->maximized = true;
        w->minimized = false;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        TellSystemState(w);
        return;
    }
    const QRect wa = WorkArea();
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {wa.width(), wa.height()};
    mmi.ptMaxPosition = {wa.x(), wa.y()};
    mmi.ptMinTrackSize = {1, 1};
    mmi.ptMaxTrackSize = {wa.width(), wa.height()};
    const HWND hwnd = w->hwnd;
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (W(hwnd) != w) return;
    w->restoreRect = w->rect;
    w->maximized = true;
    w->minimized = false;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    SetWindowPos(hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (Window* again = W(hwnd); again && again->maximized) TellSystemState(again);
}

namespace {

// The windows the program showed while their owner was minimised come with it when it is restored.
// (Those shown before go and come with it as the window manager minimises and restores the owner's
// group: they are transient for it.)
void ShowOwnedWindows(HWND owner)
{
    for (HWND h : OwnedWindowsOf(owner)) {
        Window* o = W(h);
        if (!o || !o->hiddenWithOwner) continue;
        o->hiddenWithOwner = false;
        SendMessageW(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

// Whether a window that owns `w`, directly or through windows between, is minimised.
bool OwnerMinimised(const Window* w)
{
    int depth = 0;
    for (const Window* o = W(OwnerOf(w)); o && depth < 64; o = W(OwnerOf(o)), ++depth) {
        if (o->minimized) return true;
    }
    return false;
}

}  // namespace

void Restore(Window* w)
{
    if (w->minimized) {
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        // A window minimised from maximised comes back maximised.
        TellSystemState(w);
        ShowOwnedWindows(w->hwnd);
        if (!W(w->hwnd)) return;
        SendMessageW(w->hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(w->ClientRectLocal().width(), w->ClientRectLocal().height()));
        return;
    }
    if (w->maximized) {
        w->maximized = false;
        w->style &= ~WS_MAXIMIZE;
        // The state before the size, for the same reason.
        TellSystemState(w);
        const QRect r = w->restoreRect;
        SetWindowPos(w->hwnd, nullptr, r.x(), r.y(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Minimise(Window* w)
{
    // The flag alone is not enough: the window may have been shown again without the layer
    // having heard of it yet.
    if (w->minimized && (w->IsChild() || !w->widget || (SystemState(w->widget) & Qt::WindowMinimized))) {
        return;
    }
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    if (!w->IsChild()) TellSystemState(w);
    SendMessageW(w->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

// ---- following the window system ------------------------------------------------------------

namespace {

// Notes what Qt reports of a top-level window: a spontaneous move, resize or state change of its
// QWindow comes from the window system (a window manager's doing, or the answer to the layer's
// request); the layer's own calls give none. The widget is watched for the QWindow to appear.
class SystemWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (t == QEvent::WinIdChange || t == QEvent::Show) Watch(widget);
            // The show comes before the window is mapped.
            if (t == QEvent::Show) {
                const Window* w = Find(HandleOfWidget(widget));
                if (w && !w->IsChild() && KeptOutOfTaskBar(w)) KeepOutOfTaskBar(widget);
            }
            return false;
        }
        if (!e->spontaneous() || (t != QEvent::Move && t != QEvent::Resize && t != QEvent::WindowStateChange))
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        const auto hwnd = reinterpret_cast<HWND>(window ? window->property(kHandleProperty).value<quintptr>() : 0);
        Window* w = Find(hwnd);
        if (!w || w->IsChild() || !w->widget || w->widget->windowHandle() != window) return false;
        // What the system says now: the window's whole geometry (a move and a resize arrive as two
        // events of one report), and its state. A report that agrees with the record answers
        // every request before it and asks for nothing: that is settled at once, as the record
        // may change before the reports are looked at, and a later report of the same turn
        // takes the place of an earlier one.
        SystemFollow& f = w->follow;
        if (t == QEvent::WindowStateChange) {
            f.reportedState = Plain(window->windowStates());
            f.stateReported = !StateAgrees(w, f.reportedState);
            if (!f.stateReported) f.askedStates.clear();
        } else {
            f.reportedGeometry = window->geometry();
            f.geometryReported = f.reportedGeometry != AsTheSystemHasIt(w->rect);
            if (!f.geometryReported) {
                f.askedPlaces.clear();
                f.askedSizes.clear();
                f.insisted = QRect();
                f.carried = false;
            }
        }
        Soon(hwnd);
        return false;
    }

    void Watch(QWidget* widget)
    {
        QWindow* window = widget->windowHandle();
        WindowHost* host = HostOf(widget);
        if (!window || !host || !host->hwnd || window->property(kHandleProperty).isValid()) return;
        window->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(host->hwnd)));
        window->installEventFilter(this);
    }

    void Soon(HWND hwnd)
    {
        if (std::find(pending_.begin(), pending_.end(), hwnd) == pending_.end()) pending_.push_back(hwnd);
        // The events of one report come one after the other: they are looked at together.
        if (!timer_) {
            timer_ = new QTimer(this);
            timer_->setSingleShot(true);
            timer_->setInterval(0);
            QObject::connect(timer_, &QTimer::timeout, this, [] { FollowWindowSystemNow(); });
        }
        if (!timer_->isActive()) timer_->start();
    }

    std::vector<HWND> TakePending()
    {
        std::vector<HWND> out;
        out.swap(pending_);
        return out;
    }

private:
    static constexpr const char* kHandleProperty = "orma_hwnd";
    std::vector<HWND> pending_;
    QTimer* timer_ = nullptr;
};

SystemWatcher& Watcher()
{
    static SystemWatcher* watcher = new SystemWatcher;
    return *watcher;
}

// The system minimised, restored or maximised the window: the window hears it as the system
// command of that change, and its record follows. A window that does not take the command (its
// procedure keeps it from the default) has the system put back as the record has it.
void FollowState(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return;
    SystemFollow& f = w->follow;
    const Qt::WindowStates sys = f.reportedState;
    const bool sysMin = sys & Qt::WindowMinimized;
    const bool sysMax = sys & (Qt::WindowMaximized | Qt::WindowFullScreen);
    auto agrees = [&](const Window* x) { return StateAgrees(x, sys); };
    if (agrees(w)) {
        f.askedStates.clear();
        return;
    }
    if (WasAsked(f.askedStates, sys) || !(w->style & WS_VISIBLE)) return;
    f.askedStates.clear();
    if (sysMin && !w->minimized && w->parent) {
        // A window with an owner is not minimised on its own: the system minimised it with its
        // owner, or minimised it alone, which minimises the owner; it goes and comes with it.
        HWND root = hwnd;
        for (int depth = 0; depth < 64 && OwnerOf(W(root)); ++depth) root = OwnerOf(W(root));
        if (const Window* r = W(root); r && !r->minimized) SendMessageW(root, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    f.following = true;
    f.followingState = true;
    if (sysMin && !w->minimized) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (!sysMin && w->minimized) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    w = W(hwnd);
    if (w && !sysMin && !w->minimized && sysMax != w->maximized) {
        SendMessageW(hwnd, WM_SYSCOMMAND, sysMax ? SC_MAXIMIZE : SC_RESTORE, 0);
        w = W(hwnd);
    }
    if (!w) return;
    w->follow.following = false;
    w->follow.followingState = false;
    if (!agrees(w)) TellSystemState(w);
    // The place and size the system gave the window with the state are followed next, even when
    // they were reported before it.
    const QWindow* h = w->widget ? w->widget->windowHandle() : nullptr;
    if (h && !w->minimized && h->geometry().isValid() && h->geometry() != AsTheSystemHasIt(w->rect)) {
        w->follow.reportedGeometry = h->geometry();
        w->follow.geometryReported = true;
    }
}

// A part of its owner's window: a window that takes no activation (a tool window, a popup that
// never activates) lying in its owner, as the user card over the room or the emoticon box's faces
// over the box. The window manager does not move it away from its owner.
bool PartOfOwner(const Window* w)
{
    const Window* o = W(OwnerOf(w));
    return o && (w->exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) && o->rect.contains(w->rect);
}

// The system moved `moved` by `by`: the windows it owns go with it, as one window.
void CarryOwnedWindows(HWND moved, QPoint by)
{
    for (HWND h : OwnedWindowsOf(moved)) {
        Window* x = W(h);
        if (!x || !x->widget || !(x->style & WS_VISIBLE) || x->minimized || x->maximized) continue;
        x->follow.carried = true;
        SetWindowPos(h, nullptr, x->rect.x() + by.x(), x->rect.y() + by.y(), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The system moved or sized the window: the window gets what SetWindowPos would give it
// (WM_WINDOWPOSCHANGING, in which it may change the size, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE),
// within the limits of its WM_GETMINMAXINFO when the size changed. What the window changed goes
// back to the system once; a system that insists is followed.
void FollowGeometry(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return;
    SystemFollow& f = w->follow;
    const QRect sys = f.reportedGeometry;
    if (!sys.isValid()) return;
    if (sys == AsTheSystemHasIt(w->rect)) {
        f.askedPlaces.clear();
        f.askedSizes.clear();
        f.insisted = QRect();
        return;
    }
    if (WasAsked(f.askedPlaces, sys.topLeft()) && WasAsked(f.askedSizes, sys.size())) return;
    // A hidden window is where the program put it; a minimised one keeps its place to come back to.
    if (!(w->style & WS_VISIBLE) || !w->widget->isVisible() || w->minimized) return;
    f.askedPlaces.clear();
    f.askedSizes.clear();
    const bool insisting = sys == f.insisted;
    f.insisted = QRect();
    if (!insisting && sys.size() == AsTheSystemHasIt(w->rect).size() && PartOfOwner(w)) {
        // A part moved away from its owner goes back, once.
        f.insisted = sys;
        PlaceWidget(w);
        return;
    }
    QSize size = sys.size();
    if (!insisting && !w->maximized && sys.size() != AsTheSystemHasIt(w->rect).size()) {
        const QRect wa = WorkArea();
        MINMAXINFO mmi{};
        mmi.ptMaxSize = {wa.width(), wa.height()};
        mmi.ptMaxPosition = {wa.x(), wa.y()};
        mmi.ptMinTrackSize = {1, 1};
        mmi.ptMaxTrackSize = {wa.width(), wa.height()};
        SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!(w = W(hwnd))) return;
        size.setWidth(
            std::clamp<int>(size.width(), mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x)));
        size.setHeight(
            std::clamp<int>(size.height(), mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y)));
    }
    const QRect before = w->rect;
    const bool carried = std::exchange(w->follow.carried, false);
    w->follow.following = true;
    SetWindowPos(hwnd, nullptr, sys.x(), sys.y(), size.width(), size.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | (insisting ? SWP_NOSENDCHANGING : 0));
    if (!(w = W(hwnd))) return;
    w->follow.following = false;
    if (AsTheSystemHasIt(w->rect) != sys) w->follow.insisted = sys;
    // A move (the size kept) takes the window's owned windows along; a window moved along answers
    // for itself only.
    if (!carried && !w->maximized && w->rect.size() == before.size() && w->rect.topLeft() != before.topLeft())
        CarryOwnedWindows(hwnd, w->rect.topLeft() - before.topLeft());
}

}  // namespace

void FollowWindowSystem(Window* w)
{
    if (!w->widget || w->IsChild()) return;
    w->follow.reportedState = Plain(w->widget->windowState());
    w->widget->installEventFilter(&Watcher());
    Watcher().Watch(w->widget);
}

void FollowWindowSystemNow()
{
    for (HWND hwnd : Watcher().TakePending()) {
        Window* w = W(hwnd);
        if (!w || w->destroying || !w->widget) continue;
        // The state first: a maximise changes the size too, and the place before it is the one
        // to restore to.
        if (w->follow.stateReported) {
            w->follow.stateReported = false;
            FollowState(hwnd);
        }
        w = W(hwnd);
        if (w && w->follow.geometryReported) {
            w->follow.geometryReported = false;
            FollowGeometry(hwnd);
        }
    }
}

}  // namespace plat::ui::detail

using plat::ui::detail::ClientOriginOnScreen;
using plat::ui::detail::Maximise;
using plat::ui::detail::Minimise;
using plat::ui::detail::OwnerMinimised;
using plat::ui::detail::PlaceWidget;
using plat::ui::detail::RaiseOwnedOf;
using plat::ui::detail::RaiseTopLevel;
using plat::ui::detail::ResizeBacking;
using plat::ui::detail::Restore;
using plat::ui::detail::SystemState;
using plat::ui::detail::TellSystemState;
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
    if ((wp.flags & SWP_SHOWWINDOW) && w->widget && !w->IsChild() && OwnerMinimised(w)) {
        // Shown while its owner is minimised: it comes with the owner.
        w->hiddenWithOwner = true;
    } else if ((wp.flags & SWP_SHOWWINDOW) && w->widget) {
        w->style |= WS_VISIBLE;
        w->update += QRect(QPoint(0, 0), w->ClientRectLocal().size());
        w->erase = true;
        w->ncDirty = true;
        // A window the window manager minimised with its owner keeps that state in Qt after it was
        // hidden, and would be mapped minimised: it shows in its record's state.
        if (!w->IsChild() && !w->minimized && (SystemState(w->widget) & Qt::WindowMinimized)) TellSystemState(w);
        w->widget->show();
        // A newly shown window goes on top; its owned popups must stay above it.
        if (!w->IsChild()) RaiseOwnedOf(hwnd);
        if (!w->IsChild() && !(wp.flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
    }
    if (wp.flags & SWP_HIDEWINDOW) w->hiddenWithOwner = false;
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
        w->hiddenWithOwner = false;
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
        // Owned windows are hidden while their owner is minimised.
        if (!w->IsChild()) return OwnerMinimised(w) ? FALSE : TRUE;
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
