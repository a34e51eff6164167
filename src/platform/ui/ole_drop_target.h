// A drop target: registered for a window, it is told of every drag that the pointer carries over
// the window (from this process or another program) through its virtual callbacks, and answers
// with the drop effect it would give. A derived class overrides the callbacks it needs; the bases
// answer DROPEFFECT_NONE (and FALSE for a drop), so an unchanged target takes nothing.
//
// The order of the calls for one drag over the window:
//   OnDragEnter once as the pointer comes in;
//   for each move (and once right after the enter): OnDragScroll, then OnDragOver unless the
//     scroll answer had DROPEFFECT_SCROLL (the target scrolls; that answer is the effect);
//   OnDragLeave as the pointer goes out or the drag is cancelled over the window, or
//   at the drop: OnDropEx with the effect the last drag-over gave (limited to what the source
//     allows) and the list the source allows; when it answers (DROPEFFECT)-1, OnDrop with that
//     effect, whose TRUE gives the effect and FALSE gives DROPEFFECT_NONE; a drop where the last
//     drag-over answered DROPEFFECT_NONE is an OnDragLeave instead.
// A drag over a child window without a target of its own goes to the nearest window up its parents
// that has one.
// Points are in the window's client coordinates; the key state has MK_LBUTTON, MK_RBUTTON,
// MK_MBUTTON, MK_SHIFT, MK_CONTROL and MK_ALT as they are at that moment. The data object is
// attached to the drag's data only for the duration of the call.
//
// A window has at most one target. A target's registration ends with Revoke, with the target's
// destruction, or with the window.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/cobject.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ole_data_object.h"

#include <memory>

constexpr DWORD MK_ALT = 0x0020;

class COleDropTarget : public CObject {
public:
    COleDropTarget();
    ~COleDropTarget() override;

    // Makes this the target of `wnd`'s window. FALSE for a null window or one without a handle,
    // a window that has a target already, or a target registered for another window.
    BOOL Register(CWnd* wnd);
    // Ends the registration (nothing when there is none).
    virtual void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point);
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    // The window the target is registered for, null when none.
    HWND m_hWnd = nullptr;

private:
    struct Binding;
    friend struct Binding;
    std::unique_ptr<Binding> binding_;
};
