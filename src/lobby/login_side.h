// What the login-side windows (the login and the registration window) share: the wake of the
// modal loop after a window ends, and the drag of a pressed window.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

// A thread message that only wakes the skinned modal loop after a login-side window ended it.
constexpr UINT WM_WAKE_MODAL_LOOP = 0x7461;

// Posts WM_WAKE_MODAL_LOOP (wParam `result`) to the calling thread, trying up to 5 times; false
// when every try failed.
bool WakeModalLoop(int result = 0);

// A press on a login-side window drags through the thread's main window; the login side runs
// before the main frame exists, so there is none, and the window drags itself.
void DragThroughMainWindow(CWnd* window, CPoint point);
