// Window handles and window messages with the Windows semantics the program relies on.
//
// - Every window lives in one process-wide handle table; a handle of a destroyed window is
//   detected as stale (IsWindow is safe from any thread).
// - A window belongs to the thread that created it and ends with it: once the thread has ended,
//   its windows' handles are stale. SendMessageW on that thread calls the window
//   procedure directly (re-entrantly); from another thread it queues the call to the owner and
//   blocks until the procedure has returned, giving back its result. A send to a dead window
//   returns 0.
// - While a thread that owns windows waits for anything through this layer (a message loop, a
//   nested modal loop, its own cross-thread send, WaitForSingleObject), it serves the messages
//   other threads send to it, so a UI thread and a worker sending to it cannot deadlock.
// - PostMessageW queues without blocking, first in first out per thread. PostOwnedMessage posts
//   a heap record as an owned object: the handler takes it over; when the window is gone before
//   the message is dispatched, or already when it is posted (the post then fails; a null window
//   too), the record is freed here. The caller never frees a record it has handed to the post.
// - Window timers have explicit ids per window; setting a running id replaces it. Timer time is
//   the process clock (platform/base/clock.h).
//
// A thread's queue is pumped by GetMessageW/DispatchMessageW, by RunModalLoop, or (in the
// program) by the Qt event loop through the wake hook.
#pragma once

#include "platform/base/wintypes.h"

#include <functional>
#include <memory>

// Messages of the layer itself; the numbers are the Windows ones.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
// The latency probe's post (latency_probe.h): a number below WM_USER that no Windows message has,
// so no window of the program takes it for one of its own. wParam: the post's sequence number;
// lParam: the process clock at the post (ms).
constexpr UINT WM_LATENCY_PROBE = 0x03FF;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace plat {

// Registers a window owned by the calling thread, with its procedure. The procedure receives
// WM_CREATE (a result of -1 refuses the window: the handle is freed and null returned) and, on
// destruction, WM_DESTROY then WM_NCDESTROY. `parent` may be null.
HWND CreateMessageWindow(WNDPROC proc, HWND parent = nullptr, void* userData = nullptr);
// Replaces a window's procedure (subclassing); returns the previous one.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
void* GetWindowUserData(HWND hwnd);
void SetWindowUserData(HWND hwnd, void* data);
DWORD GetWindowThreadId(HWND hwnd);
HWND GetParentWindow(HWND hwnd);
// Moves a window under another parent (null: top level); destruction follows the new parent.
BOOL SetParentWindow(HWND hwnd, HWND parent);

// Called on a thread whenever something is queued for it (posted, sent, a timer re-armed), from
// the queuing thread: the Qt event loop uses it to wake up and pump. One hook per thread.
void SetQueueWakeHook(DWORD threadId, std::function<void()> hook);
// Makes sure the calling thread has a message queue (windows create one implicitly).
void EnsureMessageQueue();
// Milliseconds (on the process clock) until the calling thread's next timer is due;
// INFINITE when none.
DWORD NextTimerDueIn();

// Serves the messages other threads have sent to the calling thread's windows. Returns how many.
int ServeSentMessages();

// Posts a heap record as an owned object (see above).
template <typename T>
BOOL PostOwnedMessage(HWND hwnd, UINT message, WPARAM wParam, T* record);
BOOL PostMessageWithDeleter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM));
// The same for messages that carry a record in wParam (or one in each parameter; either deleter
// may be null).
BOOL PostMessageWithDeleters(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*wParamDeleter)(WPARAM),
                             void (*lParamDeleter)(LPARAM));

// Runs a nested message loop on the calling thread until EndModalLoop is called for its id (or
// WM_QUIT arrives, which is re-posted for the outer loop); returns the result given to
// EndModalLoop. Loops nest to any depth; each ends only by its own id. This is the one modal loop
// of the program: the window layer runs it too, with a wait of its own.
// - Sent messages are served before each look at the queue; posted messages and due timers are
//   dispatched one at a time. A thread message WM_NULL (no window) only wakes the loop: it is
//   dropped, and it does not count as work.
// - `onIdle` runs once when the queue is empty, and again only after more work was dispatched.
// - `wait` runs when the queue is empty and the idle work is done: it blocks until work may be
//   there (or a short while). It returns true when it may have dispatched messages itself (a Qt
//   event loop pumping the queue), so that the idle work runs again. Empty: the queue's own wait.
using ModalLoopId = int;
using ModalWait = std::function<bool()>;
ModalLoopId BeginModalLoop();
LRESULT RunModalLoop(ModalLoopId id, const std::function<void()>& onIdle = {}, const ModalWait& wait = {});
void EndModalLoop(ModalLoopId id, LRESULT result);
// True once EndModalLoop was called for a loop that has not returned yet, or for an unknown id.
bool IsModalLoopEnded(ModalLoopId id);

// Posts to a destroyed window are dropped; tests count what the layer freed for them.
std::size_t FreedOwnedRecords();

// Installed by the latency probe: DispatchMessageW calls it with each WM_LATENCY_PROBE it hands
// to a live window, before the window's procedure. Null removes it. Which thread calls: any.
void SetLatencyProbeNote(void (*note)(const MSG& msg));

}  // namespace plat

BOOL IsWindow(HWND hwnd);
// Destroys the window and its children: the window gets WM_DESTROY, then each child is destroyed
// the same way, then the window gets WM_NCDESTROY; afterwards its handle is stale, its queued
// messages are dropped (owned records freed), its timers are gone and senders still waiting on it
// get 0. Only the owning thread may destroy a window.
BOOL DestroyWindow(HWND hwnd);

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Like SendMessageW but gives up after `timeoutMs` without an answer (result FALSE); a call the
// owner has not begun to handle by then is withdrawn and never handled.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Blocks until a message is there; FALSE for WM_QUIT. Serves sent messages while it waits.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

// A timer of a window with an explicit id (setting a running id replaces it, with a new period
// counted from now); a null window creates a thread timer whose id the call returns and which
// calls `proc` (or posts WM_TIMER to the thread when proc is null).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

template <typename T>
BOOL plat::PostOwnedMessage(HWND hwnd, UINT message, WPARAM wParam, T* record)
{
    return PostMessageWithDeleter(hwnd, message, wParam, reinterpret_cast<LPARAM>(record),
                                  [](LPARAM p) { delete reinterpret_cast<T*>(p); });
}
