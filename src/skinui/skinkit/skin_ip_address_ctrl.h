// The IP address field of the skinned windows: the system IP address control keeps its four
// number fields, dots and messages; the skin draws under them. The background picture (normal, or
// disabled) covers the whole window, its outer two pixels being the frame; the client area shows
// the picture from (2, 2) on, and each field, a skinned edit, gets the part of the picture under it
// (laid two pixels up and left as every edit in an IP address control is), so the picture runs on
// unbroken across the fields' borders. Pictures are fitted to the window around its window's
// resize point.
//
// The control's own colour request (its client area and dots) is answered with a brush of the
// picture, so the system control paints the picture and draws its dots over it.
//
// The control owns its pictures and its four field objects; when its window goes, the field
// objects let go of their windows, and each picture is deleted once, by whoever holds it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/ip_address_ctrl.h"
#include "skinui/skinkit/skin_edit.h"

#include <memory>

namespace SkinKit {

class CSkinIPAddressCtrl : public CIPAddressCtrl {
public:
    static constexpr int kFields = 4;

    CSkinIPAddressCtrl();
    ~CSkinIPAddressCtrl() override;

    // Normal and disabled; held ones are deleted first. Each field gets its part of both.
    void SetBitmaps(HBITMAP normal, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const;
    // The skinned edit over field 0..3 (without a window until the control has one).
    CSkinEdit& Field(int index);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    HBITMAP Picture() const;
    void GiveFieldsTheirParts();
    void ReleaseFields();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
