// How the Qt event loop and the message queue of platform/msg run together on the UI thread.
//
// One scheme everywhere: whenever something is queued for the UI thread (a post, a send from a
// worker, a re-armed timer), the queue's wake hook posts one Qt event to a pump object; Qt
// delivers it in whatever Qt loop is running (QApplication::exec, a QDialog, a nested idle loop)
// and the pump serves sent messages and dispatches posted ones and due timers. A single-shot
// QTimer is armed for the next window timer. Nested modal loops are platform/msg's RunModalLoop
// itself (one loop for the whole program), given a wait that runs a QEventLoop until the queue
// has work again or the loop was ended, so Qt events keep flowing while a modal loop waits.
//
// Which thread calls: the UI thread, except where said.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/msg/msg.h"

#include <functional>
#include <vector>

namespace plat::ui {

// Hooks the calling thread's message queue into Qt (needs a QApplication). Idempotent.
void InstallMessagePump();
// Serves sent messages and dispatches what is queued now (at most `max` posted messages and due
// timers; -1: until empty). Returns how many it dispatched.
int PumpMessages(int max = -1);
// Runs Qt's event loop until WM_QUIT reaches it; returns the quit code.
int RunMessageLoop();

// A nested loop with Qt events flowing; ends by plat::EndModalLoop(id, result) from any thread.
LRESULT RunModalLoop(plat::ModalLoopId id, const std::function<void()>& onIdle = {});
// How many of RunModalLoop are running on this thread.
int ModalDepth();

// Processes Qt events and queued messages until `done` answers true or `realTimeoutMs` of real
// time pass (tests and bounded waits). Returns done().
bool PumpUntil(const std::function<bool()>& done, int realTimeoutMs = 5000);

// A window-modal run in the manner of dialogs: disables the owner (when enabled), shows the
// window at the first idle moment when `showOnIdle`, runs the loop until EndDialog /
// EndModalLoop for the window, then re-enables and re-activates the owner. Returns the result.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;
constexpr DWORD MLF_NOKICKIDLE = 0x0002;
constexpr DWORD MLF_SHOWONIDLE = 0x0004;
LRESULT RunWindowModal(HWND window, HWND owner, DWORD flags);
// Ends the window's modal run (any thread). FALSE when the window runs none.
BOOL EndWindowModal(HWND window, LRESULT result);
BOOL IsWindowModal(HWND window);

// For tests that act inside a modal run (type into a dialog's box, press its button): the
// windows whose window-modal run is up, outermost first; and a one-shot action that runs from
// the loop as soon as a run for which `match` answers true is up (checked each time the loop
// turns, so no sleep is needed). The action runs on the UI thread, inside the nested loop.
// WhenModal returns an id for CancelWhenModal, which takes back an action whose run has not
// come (a test whose prompt must not show): left armed, it would act on a later test's run.
std::vector<HWND> ModalWindows();
int WhenModal(const std::function<bool(HWND)>& match, const std::function<void(HWND)>& action);
void CancelWhenModal(int id);

// App-wide modeless state (EnableModeless): FALSE disables every top-level window that is enabled
// at that moment (they take no input while a modal run is up); the matching TRUE enables again
// those that call disabled and that still exist. Calls nest; windows made in between are not
// touched. ModelessDisabledDepth: how many FALSE calls are in force.
void EnableModeless(BOOL enable);
int ModelessDisabledDepth();

}  // namespace plat::ui
