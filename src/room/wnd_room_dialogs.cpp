// The room's small modal dialogs.
#include "room/wnd_room_dialogs.h"

// Ids given beyond the fourth are dropped, and slots left at 0 count as unused: OnCommand skips
// them, so a command with id 0 matches none.
CRoomDialog::CRoomDialog(CWnd* parent, int skinId, std::initializer_list<UINT> closeIds)
    : CSkinBaseWnd(parent), m_id(skinId)
{
    int i = 0;
    for (UINT id : closeIds) {
        if (i < 4) m_closeIds[i++] = id;
    }
}

BOOL CRoomDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    for (UINT closeId : m_closeIds) {
        if (closeId != 0 && closeId == id) {
            EndWithZero();
            return TRUE;
        }
    }
    return CSkinBaseWnd::OnCommand(wParam, lParam);
}

void CRoomDialog::EndWithZero()
{
    if (!GetSafeHwnd()) return;
    // Only a modal run has a loop to end and a caller to receive the 0.
    if (IsModal()) {
        EndDialog(0);
    } else {
        DestroyWindow();
    }
}
