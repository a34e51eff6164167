#include "skinui/skinkit/skin_control_util.h"

#include "skinui/skinkit/skin_messages.h"

namespace SkinKit {

void ReplaceBitmap(HBITMAP& held, HBITMAP next)
{
    if (held && held != next) DeleteObject(held);
    held = next;
}

RECT RectInParent(const CWnd* control)
{
    RECT r{};
    control->GetWindowRect(&r);
    if (HWND parent = ::GetParent(control->GetSafeHwnd())) {
        POINT a{r.left, r.top};
        POINT b{r.right, r.bottom};
        ::ScreenToClient(parent, &a);
        ::ScreenToClient(parent, &b);
        r = RECT{a.x, a.y, b.x, b.y};
    }
    return r;
}

POINT ParentResizingPoint(const CWnd* control)
{
    const HWND self = control->GetSafeHwnd();
    const HWND parent = ::GetParent(self);
    const RECT r = RectInParent(control);
    const int x = static_cast<int>(::SendMessageW(parent, WM_GET_RESIZING_POINT, 1, reinterpret_cast<LPARAM>(self)));
    const int y = static_cast<int>(::SendMessageW(parent, WM_GET_RESIZING_POINT, 2, reinterpret_cast<LPARAM>(self)));
    return POINT{x - r.left, y - r.top};
}

void AfterPosChangedInLayeredParent(CWnd* control, const WINDOWPOS* pos)
{
    const HWND self = control->GetSafeHwnd();
    const HWND parent = ::GetParent(self);
    if (!pos || pos->hwnd != self || !parent || !(GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYERED)) return;
    if (pos->flags & SWP_SHOWWINDOW) control->Invalidate();
    if (pos->flags & SWP_HIDEWINDOW) {
        const RECT area = RectInParent(control);
        ::InvalidateRect(parent, &area, TRUE);
    }
}

}  // namespace SkinKit
