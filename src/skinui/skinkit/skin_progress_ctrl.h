// The progress bar of the skinned windows: the system progress bar keeps its range and position
// messages; the skin paints it. The background picture (normal, or disabled) covers the window:
// its edge rows and columns are the one-pixel frame, the rest lies under the client area. The
// bar picture fills the part of the bar the position gives, read as a percentage whatever the
// range: 50 fills half, and a position outside 0..100 draws as 0 or 100 (a level meter above its
// range shows full). A horizontal bar stretches its picture around the picture's centre over the
// filled width from the left; a vertical one (PBS_VERTICAL) fills from the bottom with the
// picture's top row. With show-text on, "50%" is drawn centred in the text font.
//
// When the factory says the bar crosses its window's resize point (WM_SET_CROSSES_RESIZING_POINT)
// the background is stretched to the window around that point, else used as it is. Without a
// normal background the system bar paints itself.
//
// The bar owns its pictures; the fonts are the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/progress_ctrl.h"

#include <memory>

namespace SkinKit {

class CSkinProgressCtrl : public CProgressCtrl {
public:
    // The two font sets: the text font and the second one, used while disabled (the text font
    // when none).
    static constexpr int kEnabled = 0;
    static constexpr int kDisabled = 1;

    CSkinProgressCtrl();
    ~CSkinProgressCtrl() override;

    // The background pictures, normal and disabled; held ones are deleted first.
    void SetBitmaps(HBITMAP normal, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const;
    // The bar pictures for the normal and the disabled state (the normal one when no disabled).
    void SetBarBitmaps(HBITMAP normal, HBITMAP disabled);
    void GetBarBitmaps(HBITMAP* normal, HBITMAP* disabled) const;
    void SetShowText(BOOL on);
    BOOL GetShowText() const;
    void SetTextFont(int set, HFONT font);
    HFONT GetTextFont(int set) const;
    // The factory's answer whether the bar crosses its window's resize point (0x46A).
    BOOL CrossesResizingPoint() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    void Paint();
    void PaintFrame();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
