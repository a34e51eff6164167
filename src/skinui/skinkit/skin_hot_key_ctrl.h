// The hot key field of the skinned windows: the system hot key control takes the keys and draws
// its text; the skin draws what lies under the text. The background picture (normal, or
// disabled) covers the whole window: its outer two pixels are the control's frame, the rest lies
// under the client area (the picture from its point (2, 2) on). When the factory says the field
// crosses its window's resize point (WM_SET_CROSSES_RESIZING_POINT) the picture is stretched to the
// window around that point, else used as it is. Without a normal picture the control looks as
// the system's.
//
// The field owns its pictures.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/hot_key_ctrl.h"

#include <memory>

namespace SkinKit {

class CSkinHotKeyCtrl : public CHotKeyCtrl {
public:
    CSkinHotKeyCtrl();
    ~CSkinHotKeyCtrl() override;

    // Normal and disabled; held ones are deleted first.
    void SetBitmaps(HBITMAP normal, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const;
    // The factory's answer whether the field crosses its window's resize point (0x46A).
    BOOL CrossesResizingPoint() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    HBITMAP Picture() const;
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
