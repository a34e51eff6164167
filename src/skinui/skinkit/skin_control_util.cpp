/*
 * Stateless helpers for bitmap ownership, coordinates and repainting that the skinned controls
 * call. RectInParent is the base of the geometry: ParentResizingPoint subtracts its corner from
 * the parent's answer, and DrawWindowPicturePart uses that point to stretch a picture before
 * copying a clipped part of it. AfterPosChangedInLayeredParent uses the same rectangle to tell the
 * parent what to repaint.
 */
#include "skinui/skinkit/skin_control_util.h"

#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstdint>

namespace SkinKit {

bool RegisterSkinClass(const char16_t* name, HICON icon)
{
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be a system colour index plus one; the added one keeps index 0 distinct
    // from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    return AfxRegisterClass(&wc) != FALSE;
}

void ReplaceBitmap(HBITMAP& held, HBITMAP next)
{
    if (held && held != next) DeleteObject(held);
    held = next;
}

RECT RectInParent(const CWnd* control)
{
    RECT r{};
    control->GetWindowRect(&r);
    // Without a parent the rectangle stays in screen coordinates.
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
    // The second argument selects the axis, 1 for x and 2 for y. An answer of 200 for a control
    // whose left edge is at 150 gives 50.
    const int x = static_cast<int>(::SendMessageW(parent, WM_GET_RESIZING_POINT, 1, reinterpret_cast<LPARAM>(self)));
    const int y = static_cast<int>(::SendMessageW(parent, WM_GET_RESIZING_POINT, 2, reinterpret_cast<LPARAM>(self)));
    return POINT{x - r.left, y - r.top};
}

POINT ClientOriginInWindow(const CWnd* control)
{
    RECT window{};
    control->GetWindowRect(&window);
    POINT origin{0, 0};
    control->ClientToScreen(&origin);
    return POINT{origin.x - window.left, origin.y - window.top};
}

void DrawWindowPicturePart(HDC dest, int x, int y, const RECT& part, HBITMAP picture, const CWnd* control, bool stretch)
{
    if (!dest || !picture) return;
    HBITMAP fitted = nullptr;
    HBITMAP use = picture;
    if (stretch) {
        RECT window{};
        control->GetWindowRect(&window);
        const POINT point = ParentResizingPoint(control);
        // Zero means success; on failure the unstretched picture is drawn instead.
        if (CreateResizedBitmap(picture, &fitted, point.x, point.y, window.right - window.left,
                                window.bottom - window.top) == 0) {
            use = fitted;
        }
    }
    int pw = 0, ph = 0;
    if (GetBitmapSize(use, &pw, &ph) == 0) {
        // Clips the part to the picture and shifts the target by the same amount: with part.left
        // -3 and x 10, reading starts at 0 and drawing at 13.
        const int left = std::max<int>(part.left, 0);
        const int top = std::max<int>(part.top, 0);
        const int right = std::min<int>(part.right, pw);
        const int bottom = std::min<int>(part.bottom, ph);
        if (right > left && bottom > top) {
            HDC src = CreateCompatibleDC(dest);
            HGDIOBJ was = SelectObject(src, use);
            BitBlt(dest, x + (left - part.left), y + (top - part.top), right - left, bottom - top, src, left, top,
                   SRCCOPY);
            // The bitmap has to leave the context before it can be deleted below.
            SelectObject(src, was);
            DeleteDC(src);
        }
    }
    if (fitted) DeleteObject(fitted);
}

void AfterPosChangedInLayeredParent(CWnd* control, const WINDOWPOS* pos)
{
    const HWND self = control->GetSafeHwnd();
    const HWND parent = ::GetParent(self);
    if (!pos || pos->hwnd != self || !parent || !(GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYERED)) return;
    if (pos->flags & SWP_SHOWWINDOW) control->Invalidate();
    if (pos->flags & SWP_HIDEWINDOW) {
        // A hidden window keeps its rectangle, so the uncovered area can still be worked out here.
        const RECT area = RectInParent(control);
        ::InvalidateRect(parent, &area, TRUE);
    }
}

}  // namespace SkinKit
