// The system trackbar with a skinned channel. It keeps the trackbar's behaviour (keys, drag,
// paging, scroll messages) and its look comes from the skin: the background is a pattern brush
// made from the channel picture (and, with the mark on, the mark picture from the channel's
// start up to the thumb's centre), answered to the trackbar's colour request; the channel part is
// drawn from the same picture and the thumb from its pictures, both through custom draw. Without
// thumb pictures the trackbar draws its own thumb: the slider looks for them in its skin section,
// which the program leaves unnamed, so the program's sliders show the system thumb.
//
// The pictures are stretched to the slider around the window's resize point when the factory says
// the slider crosses it (WM_SET_CROSSES_RESIZING_POINT), else used as they are. The thumb's
// picture by state: disabled, held (the slider has the capture), under the pointer, normal; a
// state without a picture shows the normal one.
//
// The slider asks the trackbar for its thumb rectangle (TBM_GETTHUMBRECT) while it paints, and
// that request repaints the slider; what is invalidated during a paint belongs to it, so one paint
// is the last until something changes.
//
// The slider owns its pictures, its brush and the bitmap the brush is made from.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/slider_ctrl.h"

#include <memory>
#include <string>

namespace SkinKit {

class CSkinSliderCtrl : public CSliderCtrl {
public:
    CSkinSliderCtrl();
    ~CSkinSliderCtrl() override;

    // The channel pictures: normal and disabled (a disabled slider without one shows the normal).
    void SetBitmaps(HBITMAP normal, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const;
    // The mark picture; shown only with the mark on (off at first).
    void SetMarkBitmap(HBITMAP mark);
    void SetUseMark(BOOL on);
    BOOL GetUseMark() const;
    // The thumb pictures: normal, highlighted, pushed, disabled. The ones set before the window
    // is made are not looked for in the skin.
    void SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;
    // The factory's answer whether the slider crosses its window's resize point (0x46A).
    BOOL CrossesResizingPoint() const;
    // Where the mark ends: the thumb's centre along the channel as last painted.
    int MarkPosition() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    void OnCustomDraw(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    void LoadThumbsFromSkin();
    void UpdateMarkPosition();
    void Compose();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
