// The drop target: an event filter on the window's widget turns Qt's drag events into the
// target's callbacks, in the order and with the answers the header describes.
#include "platform/ui/ole_drop_target.h"

#include "platform/ui/ole_internal.h"
#include "platform/ui/window_internal.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace {

// The target of each window (UI thread only).
std::unordered_map<HWND, COleDropTarget*>& Targets()
{
    static std::unordered_map<HWND, COleDropTarget*> targets;
    return targets;
}

// Packs the event's buttons and modifiers into one word for the callbacks: Ctrl with the left
// button gives MK_LBUTTON | MK_CONTROL.
DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    DWORD keys = 0;
    if (buttons & Qt::LeftButton) keys |= static_cast<DWORD>(MK_LBUTTON);
    if (buttons & Qt::RightButton) keys |= static_cast<DWORD>(MK_RBUTTON);
    if (buttons & Qt::MiddleButton) keys |= static_cast<DWORD>(MK_MBUTTON);
    if (mods & Qt::ShiftModifier) keys |= static_cast<DWORD>(MK_SHIFT);
    if (mods & Qt::ControlModifier) keys |= static_cast<DWORD>(MK_CONTROL);
    if (mods & Qt::AltModifier) keys |= MK_ALT;
    return keys;
}

// A data object attached to a drag's data for the length of one callback.
class AttachedData {
public:
    explicit AttachedData(const QMimeData* data) { plat::ui::detail::DataObjectAccess::Attach(object_, data); }
    ~AttachedData() { object_.Release(); }
    COleDataObject* get() { return &object_; }

private:
    COleDataObject object_;
};

// Leaves out DROPEFFECT_SCROLL, which is a signal between target and filter and must not reach Qt
// as a drop action.
constexpr DROPEFFECT kEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

}  // namespace

// One registration, owned by the target through binding_ and installed as an event filter on the
// window's widget. An enter clears lastOver, each move renews it in Over, and a leave or drop
// clears it again, so the last move decides what a drop may do.
struct COleDropTarget::Binding : QObject {
    COleDropTarget* target = nullptr;
    HWND hwnd = nullptr;
    // Turns null when the widget is destroyed, so Revoke then leaves it alone.
    QPointer<QWidget> widget;
    DROPEFFECT lastOver = DROPEFFECT_NONE;  // the answer of the last drag-over, for the drop

    bool eventFilter(QObject* watched, QEvent* e) override;
    CPoint ClientPoint(const QPointF& widgetPos) const;
    void Over(QDragMoveEvent* ev, CWnd* wnd);
};

CPoint COleDropTarget::Binding::ClientPoint(const QPointF& widgetPos) const
{
    const QPoint p = widgetPos.toPoint();
    const plat::ui::detail::Window* w = plat::ui::detail::Find(hwnd);
    // Callbacks get client coordinates: with the client area starting at (4, 30) in the widget,
    // (10, 50) becomes (6, 20). If the window is not found, the widget point is passed on
    // unshifted.
    const QPoint origin = w ? w->ClientRectLocal().topLeft() : QPoint();
    return CPoint(p.x() - origin.x(), p.y() - origin.y());
}

void COleDropTarget::Binding::Over(QDragMoveEvent* ev, CWnd* wnd)
{
    const DWORD keys = KeyState(ev->buttons(), ev->modifiers());
    const CPoint point = ClientPoint(ev->position());
    const DROPEFFECT allowed = plat::ui::detail::FromDropActions(ev->possibleActions());
    // A callback may revoke the target or destroy the window: nothing of either is touched after
    // that.
    const QPointer<Binding> alive(this);
    // Scrolling is asked first. If the answer carries DROPEFFECT_SCROLL, OnDragOver is skipped and
    // the other bits of that answer become the effect.
    DROPEFFECT effect = target->OnDragScroll(wnd, keys, point);
    if (alive && IsWindow(hwnd) && !(effect & DROPEFFECT_SCROLL)) {
        AttachedData data(ev->mimeData());
        effect = target->OnDragOver(wnd, data.get(), keys, point);
    }
    // Keeps only what the source permits: COPY | SCROLL against an allowed COPY | MOVE leaves
    // COPY, while LINK leaves nothing and the move is refused.
    effect &= allowed & kEffects;
    if (alive) lastOver = effect;
    if (effect) {
        // The chosen action is set and then plainly accepted; acceptProposedAction() would put
        // Qt's proposed action back in its place.
        ev->setDropAction(plat::ui::detail::SingleDropAction(effect));
        ev->accept();
    } else {
        ev->ignore();
    }
}

bool COleDropTarget::Binding::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    // Other events return false and go on to the widget as usual; a drag event handled here
    // returns true and goes no further.
    if (watched != widget ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)) {
        return false;
    }
    // The widget can still get events after its window handle has ended; these are refused without
    // calling the target.
    if (!IsWindow(hwnd)) {
        e->ignore();
        return true;
    }
    CWnd* wnd = CWnd::FromHandle(hwnd);
    switch (type) {
    case QEvent::DragEnter: {
        auto* ev = static_cast<QDragEnterEvent*>(e);
        // Cleared so that a drop with no move before it finds no effect left from an earlier drag.
        lastOver = DROPEFFECT_NONE;
        {
            AttachedData data(ev->mimeData());
            target->OnDragEnter(wnd, data.get(), KeyState(ev->buttons(), ev->modifiers()), ClientPoint(ev->position()));
        }
        // The enter is always taken, so the moves that follow come here whatever the answer
        // (Qt sends the first of them at once and its answer is the one the pointer shows).
        ev->acceptProposedAction();
        return true;
    }
    case QEvent::DragMove: Over(static_cast<QDragMoveEvent*>(e), wnd); return true;
    case QEvent::DragLeave:
        // Cleared before the callback, which may revoke the target and destroy this binding.
        lastOver = DROPEFFECT_NONE;
        target->OnDragLeave(wnd);
        return true;
    case QEvent::Drop: {
        auto* ev = static_cast<QDropEvent*>(e);
        const DROPEFFECT allowed = plat::ui::detail::FromDropActions(ev->possibleActions());
        // If the last move answered COPY but the source now allows only MOVE, this is 0 and the
        // drop is treated as a leave.
        const DROPEFFECT effect = lastOver & allowed;
        lastOver = DROPEFFECT_NONE;
        if (!effect) {
            // Nothing here would take it: as for a drag that went away.
            target->OnDragLeave(wnd);
            ev->ignore();
            return true;
        }
        const CPoint point = ClientPoint(ev->position());
        AttachedData data(ev->mimeData());
        const QPointer<Binding> alive(this);
        // OnDropEx gets the first chance, and -1 from it means that OnDrop should decide. Both are
        // handed the same data object.
        DROPEFFECT result = target->OnDropEx(wnd, data.get(), effect, allowed, point);
        // The target may be called again only if the binding and window outlived the first
        // callback. alive is tested first because hwnd is a member of the binding.
        if (result == static_cast<DROPEFFECT>(-1) && (!alive || !IsWindow(hwnd))) {
            result = DROPEFFECT_NONE;
        } else if (result == static_cast<DROPEFFECT>(-1)) {
            // OnDrop tells only yes or no, so a yes reports the effect agreed on in the last move.
            result = target->OnDrop(wnd, data.get(), effect, point) ? effect : DROPEFFECT_NONE;
        }
        result &= allowed & kEffects;
        if (result) {
            ev->setDropAction(plat::ui::detail::SingleDropAction(result));
            ev->accept();
        } else {
            ev->ignore();
        }
        return true;
    }
    default: return false;
    }
}

COleDropTarget::COleDropTarget() = default;

// Naming the class binds the call to this Revoke, since any derived part is already gone when a
// destructor runs.
COleDropTarget::~COleDropTarget() { COleDropTarget::Revoke(); }

// Allows one window per target and one target per window. It returns FALSE for a null or dead
// window, a live registration on either side, or a window without a widget; the binding is made
// only after these checks.
BOOL COleDropTarget::Register(CWnd* wnd)
{
    if (!wnd || !wnd->m_hWnd || !IsWindow(wnd->m_hWnd)) return FALSE;
    if (binding_) {
        // Registered already: for a window that is gone the registration has ended with it.
        if (IsWindow(m_hWnd)) return FALSE;
        COleDropTarget::Revoke();
    }
    const HWND hwnd = wnd->m_hWnd;
    auto& targets = Targets();
    if (auto it = targets.find(hwnd); it != targets.end()) {
        // An entry whose target no longer names this window is left over and gives way to the new
        // one.
        if (IsWindow(hwnd) && it->second->m_hWnd == hwnd) return FALSE;
        targets.erase(it);
    }
    QWidget* widget = plat::ui::detail::WidgetOf(hwnd);
    if (!widget) return FALSE;
    binding_ = std::make_unique<Binding>();
    binding_->target = this;
    binding_->hwnd = hwnd;
    binding_->widget = widget;
    widget->installEventFilter(binding_.get());
    widget->setAcceptDrops(true);
    targets[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

// Does nothing without a binding, so it can be called repeatedly.
void COleDropTarget::Revoke()
{
    if (!binding_) return;
    if (QWidget* widget = binding_->widget) {
        widget->removeEventFilter(binding_.get());
        widget->setAcceptDrops(false);
    }
    auto& targets = Targets();
    // The entry may by now belong to another target registered for the same handle, so it is
    // erased only if it is still this one's.
    if (auto it = targets.find(binding_->hwnd); it != targets.end() && it->second == this) targets.erase(it);
    // Comes after the last use of the binding's fields. Destroying it also nulls the alive
    // pointers of a callback still running, which is how Over and the drop notice a revoke.
    binding_.reset();
    m_hWnd = nullptr;
}

// The defaults refuse everything, so a derived class has to answer a move with an effect before a
// drop can reach OnDropEx or OnDrop.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    // Passes the decision to OnDrop, so a derived class may override just that simpler callback.
    return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) { }
// Without the scroll bit, each move goes on to OnDragOver.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
