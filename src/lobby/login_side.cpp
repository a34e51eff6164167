// What the login-side windows share: waking the modal loop, dragging.
#include "lobby/login_side.h"

#include "platform/base/sync.h"

namespace {

constexpr int kWakeTries = 5;

}  // namespace

bool WakeModalLoop(int result)
{
    for (int i = 0; i < kWakeTries; ++i) {
        // Returns at the first success, so at most one wake message is posted; the tries follow
        // each other without a pause.
        if (PostThreadMessageW(GetCurrentThreadId(), WM_WAKE_MODAL_LOOP, static_cast<WPARAM>(result), 0)) return true;
    }
    return false;
}

void DragThroughMainWindow(CWnd* window, CPoint point)
{
    if (!window) return;
    CWnd* main = AfxGetMainWnd();
    CWnd* target = main && main->GetSafeHwnd() ? main : window;
    // A press reported on the caption makes the window start its own move loop, as if its title
    // bar had been pressed.
    target->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
