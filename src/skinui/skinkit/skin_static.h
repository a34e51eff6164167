// The static text of the skinned windows: it paints itself completely, its background image
// (normal or disabled) stretched around the parent's resize point and its caption with the
// enabled or the disabled set of font, colour, offsets and placement. A static without a normal
// image draws nothing of its own; the parent may draw it instead (WM_CHILD_OWNER_DRAW).
//
// The static owns its images (freed when replaced and when it goes); the fonts are the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/framework_controls.h"

#include "platform/ui/cwnd.h"

#include <memory>
#include <string>

namespace SkinKit {

class CSkinStatic : public CStatic {
public:
    CSkinStatic();
    ~CSkinStatic() override;

    // Index of the two sets: 0 enabled, 1 disabled.
    static constexpr int kEnabled = 0;
    static constexpr int kDisabled = 1;

    int SetBitmaps(HBITMAP normal, HBITMAP disabled);
    void SetToolTips(const char16_t* text);
    void SetTextOffset(int set, int horizontal, int vertical);
    void SetAlignment(int set, int horizontalMode, int verticalMode);
    void SetSingleLine(BOOL on);
    void SetPathEllipsis(BOOL on);
    void SetEndEllipsis(BOOL on);
    void SetTextFont(int set, HFONT font);
    void SetTextColor(int set, COLORREF colour);

    HFONT GetTextFont(int set) const;
    COLORREF GetTextColor(int set) const;
    HBITMAP GetBitmap(int set) const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    void Paint();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
