// What the standard controls share: telling the parent, asking it for colours, the window's font
// and text, the per-window state a control keeps, and the widget of their popups.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/window_internal.h"

#include <string>

namespace plat::ui::controls {

// The control's own state kept in its window record (null for a window of another class).
template <typename T>
T* StateOf(HWND hwnd)
{
    detail::Window* w = detail::Find(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

// WM_COMMAND (MAKEWPARAM(id, code), the control) to the parent of a child control.
void NotifyParent(HWND control, WORD code);

// The font the window was given with WM_SETFONT, else the default GUI font.
HFONT FontOf(HWND hwnd);

// The height of a line of text in the font (ascent and descent).
int LineHeight(HFONT font);

// The window text.
std::u16string TextOf(HWND hwnd);

// Asks the parent for the control's colours (WM_CTLCOLOREDIT, ...STATIC, ...BTN, ...LISTBOX)
// with `dc`, which keeps the text colour, background colour and mode the parent left. The answer
// "COLOR_x + 1" stands for that system colour's brush; no parent or no brush gives `fallback`.
HBRUSH AskColours(HWND control, UINT message, HDC dc, int fallback);

// The client rectangle as a RECT.
RECT ClientRect(HWND hwnd);

// Whether a style type is one of the check boxes or radio buttons (the buttons that keep a check
// state), or a radio button.
bool IsCheckType(DWORD style);
bool IsRadioType(DWORD style);

// Registers a standard control's window class: its procedure, double clicks, the cursor, and
// the widget factory of a class that makes its own widget.
void RegisterControlClass(const char16_t* name, LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM), const char16_t* cursor,
                          detail::WidgetFactory factory = {}, UINT classStyle = CS_DBLCLKS);

// WM_PAINT of a control that draws itself: `paint` draws into the context BeginPaint hands out,
// which is clipped to what is still invalid (or is the caller's context of WM_PRINTCLIENT).
LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC));

// The widget of a control's top-level popup (a combo box's list, a tooltip): it stays on top and
// never takes the activation or the keyboard, so the window the user works in keeps both. A
// child window of the class gets the layer's plain widget.
class PopupWidget : public detail::WindowWidget {
public:
    PopupWidget(QWidget* parent, Qt::WindowFlags flags);

protected:
    bool event(QEvent* e) override;
};
QWidget* MakePopupWidget(const detail::WidgetRequest& request);

}  // namespace plat::ui::controls
