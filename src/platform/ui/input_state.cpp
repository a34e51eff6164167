// The input state of the layer (see InputState in window_internal.h) and the calls that read it
// directly: key state, pointer position.
#include "platform/ui/window_internal.h"

#include <QCursor>

namespace plat::ui::detail {

InputState& Input()
{
    // The UI thread's alone (see InputState); it lives for the process, as windows may be
    // destroyed late in static teardown.
    static InputState* state = new InputState;
    return *state;
}

void ForgetInputOf(HWND h)
{
    InputState& in = Input();
    if (in.capture == h) in.capture = nullptr;
    if (in.focus == h) in.focus = nullptr;
    if (in.active == h) in.active = nullptr;
    if (in.underMouse == h) in.underMouse = nullptr;
    if (in.drag.hwnd == h) in.drag = Drag{};
    if (in.lastPress.hwnd == h) in.lastPress = LastPress{};
    if (in.hoverHelper) KillTimer(in.hoverHelper, reinterpret_cast<UINT_PTR>(h));
}

void NoteInputState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    Input().keyDown[VK_LBUTTON] = buttons & Qt::LeftButton;
    Input().keyDown[VK_RBUTTON] = buttons & Qt::RightButton;
    Input().keyDown[VK_MBUTTON] = buttons & Qt::MiddleButton;
    Input().keyDown[VK_SHIFT] = mods & Qt::ShiftModifier;
    Input().keyDown[VK_CONTROL] = mods & Qt::ControlModifier;
    Input().keyDown[VK_MENU] = mods & Qt::AltModifier;
}

}  // namespace plat::ui::detail

using plat::ui::detail::Input;

short GetKeyState(int vk) { return (vk >= 0 && vk < 256 && Input().keyDown[vk]) ? static_cast<short>(0x8000) : 0; }
short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return FALSE;
    *pt = Input().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    Input().cursor = {x, y};
    QCursor::setPos(x, y);
    return TRUE;
}
