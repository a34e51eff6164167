// The edit box of the skinned windows: the system edit's behaviour with the skin's background
// under its text. The background is a pattern brush made from the normal image stretched around
// the resize point to the edit's size; the edit answers its colour request (reflected from the
// parent) with it, so the system edit paints its text over the skin. Rebuilt on every resize and
// with new images.
//
// The edit owns its images and its brush; the font is the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/framework_controls.h"
#include "platform/ui/cwnd.h"

#include <memory>
#include <string>

namespace SkinKit {

class CSkinEdit : public CEdit {
public:
    CSkinEdit();
    ~CSkinEdit() override;

    // The four images (normal, highlighted, selected, disabled); each held one is deleted first.
    // The brush is made again. Returns 1.
    int SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    int GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;
    // Text margins: a multi-line edit's formatting rectangle is the client rectangle moved in by
    // them; a single-line edit takes `left` as its left margin (its right one with ES_RIGHT).
    void SetMargins(int left, int top);
    // Makes the window `pixels` narrower than its client width (never below 0), in place; later
    // sizes given to the window keep the inset.
    void SetRightInset(int pixels);
    // Where the resize point is: asked of the parent on every brush (true), or this point in the
    // edit's own coordinates (the combo box gives its edit the combo's point).
    void SetResizingPoint(bool fromParent, int x = -1, int y = -1);
    void SetTextColor(COLORREF colour);
    void SetBackgroundColor(COLORREF colour);
    void SetTag(const std::u16string& tag);
    const std::u16string& Tag() const;
    HBRUSH Brush() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    void BuildBrush();
    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
