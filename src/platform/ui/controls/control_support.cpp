// What the standard controls share (see control_support_internal.h).
#include "platform/ui/controls/control_support_internal.h"

#include <QEvent>

#include <algorithm>
#include <cstdint>

namespace plat::ui::controls {

// The message is sent, not posted, so the parent's handler has finished when this returns. That
// handler may change or destroy the control, so a caller should look its state up again before
// using it. A control that is not a child, or whose parent is gone, sends nothing.
void NotifyParent(HWND control, WORD code)
{
    detail::Window* w = detail::Find(control);
    if (!w || !w->IsChild() || !IsWindow(w->parent)) return;
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w->id), code), reinterpret_cast<LPARAM>(control));
}

HFONT FontOf(HWND hwnd)
{
    detail::Window* w = detail::Find(hwnd);
    // The window record keeps only the handle, and the font may be deleted while the window still
    // holds it. The liveness check then leads to the default font.
    if (w && w->font && IsLiveUiObject(w->font)) return w->font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int LineHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    DeleteDC(dc);
    // The floor of 1 covers a failed metrics call, which leaves the zeroed record as it was, so
    // the result can be used as a divisor.
    return std::max<int>(1, tm.tmHeight);
}

std::u16string TextOf(HWND hwnd)
{
    const int n = GetWindowTextLengthW(hwnd);
    // One unit more than the length leaves room for the terminator. For "OK", n is 2, the buffer
    // holds 3 units, and the resize to the 2 copied units drops the terminator.
    std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

HBRUSH AskColours(HWND control, UINT message, HDC dc, int fallback)
{
    HBRUSH brush = nullptr;
    detail::Window* w = detail::Find(control);
    if (w && w->IsChild() && IsWindow(w->parent)) {
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(w->parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    }
    const auto v = reinterpret_cast<std::uintptr_t>(brush);
    // Small values are colour numbers plus one, not handles, so they are sorted out before the
    // liveness check. COLOR_WINDOW + 1 is 6 and gives the brush of system colour 5.
    if (v != 0 && v <= 64) return GetSysColorBrush(static_cast<int>(v) - 1);
    if (brush && IsLiveUiObject(brush)) return brush;
    return GetSysColorBrush(fallback);
}

RECT ClientRect(HWND hwnd)
{
    RECT r{0, 0, 0, 0};
    GetClientRect(hwnd, &r);
    return r;
}

void RegisterControlClass(const char16_t* name, LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM), const char16_t* cursor,
                          detail::WidgetFactory factory, UINT classStyle)
{
    WNDCLASSW wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.lpszClassName = name;
    detail::RegisterSystemClass(&wc, std::move(factory));
}

LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC))
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
}

bool IsCheckType(DWORD style)
{
    // The button type is a number in the masked bits, not a set of flags. BS_AUTOCHECKBOX (3)
    // contains the bit of BS_CHECKBOX (2), so only whole values can be compared.
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

bool IsRadioType(DWORD style)
{
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// A tooltip-type window: the platform never makes it the active window when it shows (which it
// does with other top-level windows, even tool windows, on some platforms).
PopupWidget::PopupWidget(QWidget* parent, Qt::WindowFlags flags)
    : WindowWidget(parent, (flags & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

bool PopupWidget::event(QEvent* e)
{
    // The popup is never the active window: the window under it stays active and keeps the focus.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) return true;
    return WindowWidget::event(e);
}

QWidget* MakePopupWidget(const detail::WidgetRequest& request)
{
    // A child must keep the requested flags, because PopupWidget replaces the window type with
    // Qt::ToolTip, which would make it a top-level window.
    if (request.style & WS_CHILD) return new detail::WindowWidget(request.parent, request.flags);
    return new PopupWidget(request.parent, request.flags);
}

}  // namespace plat::ui::controls
