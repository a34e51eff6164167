// A drop target that turns the framework's drop callbacks into window messages, so a window handles
// drops in its own window procedure: each callback sends the window it is registered for one
// message with a COleDropInfo (wParam; lParam 0) and gives the answer back to the framework as the
// drop effect. The record lives on the callback's stack for the duration of the message. A target
// without a window sends nothing and answers DROPEFFECT_NONE (FALSE for a drop).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cobject.h"
#include "platform/ui/ole_drop_target.h"

namespace SkinKit {

// The messages, wParam a COleDropInfo* (0 for leave and scroll), lParam 0; the answer is the
// DROPEFFECT (for the drop: non-zero taken as TRUE).
constexpr UINT WM_DROP_DRAG_ENTER = 0x0BD1;   // data object, key state, point
constexpr UINT WM_DROP_DRAG_OVER = 0x0BD2;    // data object, key state, point
constexpr UINT WM_DROP_DROP = 0x0BD3;         // data object, drop effect, point
constexpr UINT WM_DROP_DROP_EX = 0x0BD4;      // data object, drop effect, drop-effect list, point
constexpr UINT WM_DROP_DRAG_LEAVE = 0x0BD5;   // nothing
constexpr UINT WM_DROP_DRAG_SCROLL = 0x0BD6;  // nothing

class COleDropInfo : public CObject {
public:
    COleDataObject* m_pDataObject = nullptr;
    DWORD m_dwKeyState = 0;
    DROPEFFECT m_dropEffect = DROPEFFECT_NONE;
    DROPEFFECT m_dropEffectList = DROPEFFECT_NONE;
    int m_x = 0;  // client coordinates of the target window
    int m_y = 0;
};

class COleDropTargetEx : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;
};

}  // namespace SkinKit
