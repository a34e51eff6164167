// The combo box of the skinned windows: the system combo box's behaviour and list, its closed
// face painted from four skin images (normal, highlighted, pushed by hover and the mouse button;
// the disabled image serves the edit field), and for an editable combo box its edit field skinned
// by an embedded CSkinEdit whose images are cut out of the combo box's own at the edit's place.
//
// Every image has one owner: the face images are the combo box's, the edit's cut-outs are the
// edit's. The font is the caller's.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/framework_controls.h"
#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_edit.h"

#include <memory>
#include <string>

namespace SkinKit {

class CSkinComboBox : public CComboBox {
public:
    CSkinComboBox();
    ~CSkinComboBox() override;

    // Each non-null image replaces the held one; with the edit field attached, the edit gets new
    // cut-outs of all four at its place and the combo box's resize point. Returns 0.
    int SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void SetTextFont(HFONT font);
    void SetTextColor(COLORREF colour);
    // The face text's insets from the client rectangle's left and top edges.
    void SetTextOffset(int left, int top);
    // The drop-down button's width at the right; an edit field wider than the space left of a
    // button wider than the system's scroll bar is narrowed by the difference.
    void SetButtonWidth(int width);
    void SetFocusRect(BOOL on);
    void SetTag(const std::u16string& tag);
    const std::u16string& Tag() const;

    HBITMAP GetBitmap(int state) const;
    int ButtonWidth() const;
    // The embedded edit field (no window until it is attached).
    CSkinEdit& Edit();
    bool EditAttached() const;
    // The face image a paint now would take (0 normal, 1 highlighted, 2 pushed).
    int CurrentFace() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCloseUp();
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    void AttachEdit();
    void NarrowEdit();
    void GiveEditImages();
    void Paint();
    void DetachEdit();
    std::unique_ptr<State> m_state;
    CSkinEdit m_edit;
};

}  // namespace SkinKit
