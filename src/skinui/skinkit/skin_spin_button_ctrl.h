// The up-down control of the skinned windows: the system up-down counts, writes its buddy and
// notifies as ever; the skin paints both arrows. The client area is split into two halves (top and
// bottom, left and right with UDS_HORZ), the first and the second arrow, and each half is copied
// from the same half of one picture: pushed while it is under the pointer and pressed, highlighted
// while it is under the pointer, else normal. The disabled picture is kept but not drawn: a disabled
// spin looks like an enabled one at rest. Pictures are fitted to the control around its
// window's resize point.
//
// The spin owns its pictures.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/spin_button_ctrl.h"

#include <memory>

namespace SkinKit {

class CSkinSpinButtonCtrl : public CSpinButtonCtrl {
public:
    // The halves: none, the first arrow, the second arrow.
    static constexpr int kNoPart = 0;
    static constexpr int kFirstArrow = 1;
    static constexpr int kSecondArrow = 2;

    CSkinSpinButtonCtrl();
    ~CSkinSpinButtonCtrl() override;

    // Normal, highlighted, pushed, disabled; each picture holds both arrows. Held ones are
    // deleted first.
    void SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    int PartAt(POINT client) const;
    void FollowPointer(int part);
    void Paint();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
