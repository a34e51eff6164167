// What the skinned controls share: image ownership, the parent's resize point in a control's
// own coordinates, and the repaint a layered parent needs when a control shows or hides.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

namespace SkinKit {

// Deletes the held bitmap (unless it is the new one) and holds the new one (may be null).
void ReplaceBitmap(HBITMAP& held, HBITMAP next);

// Registers the window class of a skinned window or control: redrawn whole on a size change,
// double clicks, the default procedure, the arrow cursor, the window colour behind it. A class of
// that name registered earlier in the program counts as registered.
bool RegisterSkinClass(const char16_t* name, HICON icon = nullptr);
// The parent's resize point (WM_GET_RESIZING_POINT) moved into the control's client coordinates.
POINT ParentResizingPoint(const CWnd* control);
// The control's window rectangle in its parent's client coordinates.
RECT RectInParent(const CWnd* control);
// Where the control's client area starts in its window (the width of its frame), in window
// coordinates.
POINT ClientOriginInWindow(const CWnd* control);
// Copies `part` (window coordinates) of the control's picture to (x, y) of `dest`: the picture as
// it is, or, with `stretch`, fitted to the window's size around the parent's resize point first.
// Nothing is read beyond the picture; what lies beyond it is left as it was.
void DrawWindowPicturePart(HDC dest, int x, int y, const RECT& part, HBITMAP picture, const CWnd* control,
                           bool stretch);
// After WM_WINDOWPOSCHANGED of the control itself inside a layered parent: a shown control
// repaints itself, a hidden one has the parent repaint (and erase) the area it leaves.
void AfterPosChangedInLayeredParent(CWnd* control, const WINDOWPOS* pos);
// Runs `body` (the default processing of a message that would make the system paint the control)
// with redrawing off when the control is visible, then repaints the control at once.
template <typename Body>
LRESULT WithRedrawOff(CWnd* control, Body&& body)
{
    if (!control->IsWindowVisible()) return body();
    control->SendMessage(WM_SETREDRAW, FALSE);
    const LRESULT r = body();
    if (!IsWindow(control->GetSafeHwnd())) return r;
    control->SendMessage(WM_SETREDRAW, TRUE);
    control->Invalidate(TRUE);
    control->UpdateWindow();
    return r;
}

}  // namespace SkinKit
