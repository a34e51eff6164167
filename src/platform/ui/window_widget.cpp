// The layer's own widget behind a window: which Qt event goes where. Mouse, wheel and keys become
// messages (mouse_input.cpp, keyboard_input.cpp), painting shows the window's backing image
// (paint.cpp), the window manager's close becomes SC_CLOSE. What the window manager does to a
// top-level window's place, size and state is followed through its QWindow (geometry.cpp), for
// the widgets of every class alike.
#include "platform/ui/window_internal.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace plat::ui::detail {

WindowWidget::WindowWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

bool WindowWidget::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: TranslateMouse(hwnd, static_cast<QMouseEvent*>(e)); return true;
    case QEvent::Wheel: TranslateWheel(hwnd, static_cast<QWheelEvent*>(e)); return true;
    case QEvent::KeyPress: TranslateKey(hwnd, static_cast<QKeyEvent*>(e), true); return true;
    case QEvent::KeyRelease: TranslateKey(hwnd, static_cast<QKeyEvent*>(e), false); return true;
    case QEvent::Leave: TranslateLeave(hwnd); return true;
    case QEvent::WindowActivate: TranslateActivation(hwnd, true); return true;
    case QEvent::WindowDeactivate: TranslateActivation(hwnd, false); return true;
    case QEvent::Close:
        e->ignore();
        if (hwnd) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut: return true;
    default: return QWidget::event(e);
    }
}

}  // namespace plat::ui::detail
