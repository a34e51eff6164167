/*
 * Turns drag-and-drop callbacks into messages to the window under the pointer, and that window's
 * answer into the drop effect or result. Each callback that carries data fills a COleDropInfo on
 * its own stack and passes its address in wParam; leave and scroll pass null. The target object
 * keeps no state here between calls.
 */
#include "skinui/skinkit/ole_drop_target_ex.h"

namespace SkinKit {

namespace {

// The send is synchronous, so a stack-held info outlives the handler, but the receiver must not
// keep the pointer. A missing or destroyed window gives 0, which callers return as no effect or
// FALSE.
LRESULT Tell(CWnd* wnd, UINT message, COleDropInfo* info)
{
    const HWND target = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!target || !IsWindow(target)) return 0;
    return ::SendMessageW(target, message, reinterpret_cast<WPARAM>(info), 0);
}

void Fill(COleDropInfo& info, COleDataObject* dataObject, CPoint point)
{
    info.m_pDataObject = dataObject;
    info.m_x = point.x;
    info.m_y = point.y;
}

}  // namespace

DROPEFFECT COleDropTargetEx::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    COleDropInfo info;
    Fill(info, dataObject, point);
    info.m_dwKeyState = keyState;
    return static_cast<DROPEFFECT>(Tell(wnd, WM_DROP_DRAG_ENTER, &info));
}

DROPEFFECT COleDropTargetEx::OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    COleDropInfo info;
    Fill(info, dataObject, point);
    info.m_dwKeyState = keyState;
    return static_cast<DROPEFFECT>(Tell(wnd, WM_DROP_DRAG_OVER, &info));
}

BOOL COleDropTargetEx::OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point)
{
    COleDropInfo info;
    Fill(info, dataObject, point);
    info.m_dropEffect = dropEffect;
    return Tell(wnd, WM_DROP_DROP, &info) != 0 ? TRUE : FALSE;
}

DROPEFFECT COleDropTargetEx::OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault,
                                      DROPEFFECT dropList, CPoint point)
{
    // Tested here as well as in Tell, whose 0 could not be told from a window that answered with
    // no effect.
    const HWND target = wnd ? wnd->GetSafeHwnd() : nullptr;
    // No window: the drop is not handled here.
    if (!target || !IsWindow(target)) return static_cast<DROPEFFECT>(-1);
    COleDropInfo info;
    Fill(info, dataObject, point);
    info.m_dropEffect = dropDefault;
    info.m_dropEffectList = dropList;
    return static_cast<DROPEFFECT>(Tell(wnd, WM_DROP_DROP_EX, &info));
}

void COleDropTargetEx::OnDragLeave(CWnd* wnd) { Tell(wnd, WM_DROP_DRAG_LEAVE, nullptr); }

DROPEFFECT COleDropTargetEx::OnDragScroll(CWnd* wnd, DWORD, CPoint)
{
    return static_cast<DROPEFFECT>(Tell(wnd, WM_DROP_DRAG_SCROLL, nullptr));
}

}  // namespace SkinKit
