// The room's small modal dialogs as skinned windows of their own skin ids. Each opens with its
// skin's controls and closes with 0 from any of its closing buttons; what they edit and send
// belongs to the dialogs themselves and is added to these classes.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <initializer_list>

// A skinned dialog that ends its run with 0 when one of its closing buttons is pressed.
class CRoomDialog : public SkinKit::CSkinBaseWnd {
public:
    CRoomDialog(CWnd* parent, int skinId, std::initializer_list<UINT> closeIds);
    void SetSkinWindowID() override { m_skinWindowId = m_id; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Ends a running modal loop with 0 and closes the window; nothing without a window.
    void EndWithZero();

private:
    int m_id;
    UINT m_closeIds[4] = {0, 0, 0, 0};
};

// The default close button every skinned dialog carries.
constexpr UINT kDialogCloseButton = 1063;

class CWndSetMyInfo : public CRoomDialog {
public:
    explicit CWndSetMyInfo(CWnd* parent = nullptr) : CRoomDialog(parent, 1094, {kDialogCloseButton, 1099}) { }
    // Takes the list level's entry out of the dialog's list combo box; the dialog has no such
    // box yet, so there is nothing to take out.
    void RemoveComboEntry(int level) { (void)level; }
};

class CWndUserDefineReply : public CRoomDialog {
public:
    // Its skin closes with its own cancel (1219) and close (1220) buttons.
    explicit CWndUserDefineReply(CWnd* parent = nullptr) : CRoomDialog(parent, 1216, {kDialogCloseButton, 1219, 1220})
    { }
};
