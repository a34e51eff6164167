// The base of the room's small modal dialogs: a skinned window of its own skin id that opens with
// its skin's controls and closes with 0 from any of its closing buttons. What a dialog edits and
// sends belongs to the dialog's own class.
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
