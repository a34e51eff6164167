// The skinned rich edit's one addition: the repaint inside a layered parent.
#include "skinui/skinkit/skin_rich_edit_ctrl.h"

namespace SkinKit {

CSkinRichEditCtrl::CSkinRichEditCtrl() = default;

CSkinRichEditCtrl::~CSkinRichEditCtrl() = default;

LRESULT CSkinRichEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED && lParam) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        HWND parent = ::GetParent(m_hWnd);
        // The style is read at each message, so a parent that becomes layered later is handled
        // too; under any other parent the message gets only the base handling.
        if (pos->hwnd == m_hWnd && parent && (::GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            if (pos->flags & SWP_SHOWWINDOW) {
                Invalidate();
            } else if (pos->flags & SWP_HIDEWINDOW) {
                // The covered area goes from screen to the parent's client coordinates, which
                // InvalidateRect takes; TRUE has the parent's background erased there as well.
                CRect covered;
                GetWindowRect(&covered);
                CWnd::FromHandle(parent)->ScreenToClient(&covered);
                ::InvalidateRect(parent, &covered, TRUE);
            }
        }
    }
    return CRichEditCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
