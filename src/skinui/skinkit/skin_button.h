// The push button, check box and radio button of the skinned windows. The system button keeps
// its behaviour (clicks, BN_CLICKED, check state, keys); every paint is the skinned button's own:
// one of eight looks (normal, highlighted, pushed, disabled; then the same four checked), each
// with its background image stretched around the parent's resize point, its font, text colour
// and text placement. The parent may draw the whole button (WM_CHILD_OWNER_DRAW) or its caption
// (NM_DRAWBUTTONTEXT), and hears every mouse message first (WM_CHILD_MOUSE_BUTTON).
//
// The button owns the images given to it (they are freed when replaced and when the button goes);
// the fonts are the caller's and must outlive the button's window.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/framework_controls.h"

#include "platform/ui/cwnd.h"

#include <memory>
#include <string>

namespace SkinKit {

// The looks, in the order of the images, fonts and colours.
enum SkinButtonLook : int {
    kLookNormal = 0,
    kLookHighlight = 1,
    kLookPushed = 2,
    kLookDisabled = 3,
    kLookCheckedNormal = 4,
    kLookCheckedHighlight = 5,
    kLookCheckedPushed = 6,
    kLookCheckedDisabled = 7,
    kLookCount = 8,
};

// Text placement modes of the skinned controls.
constexpr int kAlignDefault = 0;
constexpr int kAlignLeft = 1;  // vertical: top
constexpr int kAlignTop = 1;
constexpr int kAlignRight = 2;  // vertical: bottom
constexpr int kAlignBottom = 2;
constexpr int kAlignCenter = 3;

class CSkinButton : public CButton {
public:
    CSkinButton();
    ~CSkinButton() override;

    // The four unchecked (checked) images; each held one is deleted first. The button owns them.
    void SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    int SetCheckedBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    // The tooltip shown over the button (made on first use).
    int SetToolTips(const char16_t* text);

    // Per look: the font (null keeps the context's), the text colour, and the text placement.
    void SetLookFont(int look, HFONT font);
    void SetLookTextColor(int look, COLORREF colour);
    void SetLookAlignment(int look, int horizontalMode, int verticalMode);
    // Text offsets per state (N, H, S, D) of the unchecked (checked) looks.
    void SetTextOffset(int look, int horizontal, int vertical);
    void SetEndEllipsis(BOOL on);
    void SetTag(const std::u16string& tag);
    const std::u16string& Tag() const;

    HFONT GetLookFont(int look) const;
    COLORREF GetLookTextColor(int look) const;
    HBITMAP GetLookBitmap(int look) const;
    // The look a paint now would take.
    int CurrentLook() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void DrawButton(CDC* dc);
    virtual void DrawButtonText(CDC* dc, const std::u16string* text, RECT* rect, UINT format);

private:
    struct State;
    void Paint();
    void ReplaceLooks(int first, HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    LRESULT WithoutRedraw(UINT message, WPARAM wParam, LPARAM lParam);
    void TrackLeave();

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
