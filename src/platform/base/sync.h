// Threads, critical sections, events and semaphores with the Windows semantics the program relies
// on: recursive critical sections, manual- and auto-reset events created signalled or not,
// semaphores that refuse a release beyond their maximum, timed waits, waitable thread handles.
//
// Timed waits measure their time-outs on the process clock (clock.h), so a test that drives a
// manual clock also drives every time-out. On a thread that owns windows, a wait also serves
// messages that other threads send to that thread's windows (see msg.h), so a UI thread that
// waits for a worker can never deadlock with a worker that is sending to it.
#pragma once

#include "platform/base/wintypes.h"

#include <functional>
#include <mutex>
#include <string_view>

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// Security attributes and names are accepted for shape and ignored (no named kernel objects
// are shared between processes here).
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateSemaphoreW(void* security, LONG initialCount, LONG maximumCount, const char16_t* name);
// Fails (FALSE, last error ERROR_TOO_MANY_POSTS) when the count would pass the maximum; the
// count is then unchanged.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);
// Starts a thread at once; the handle becomes signalled when the thread ends.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();
constexpr DWORD STILL_ACTIVE = 259;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

DWORD GetLastError();
void SetLastError(DWORD code);
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

namespace plat {

// Scoped hold of a critical section.
class CritLock {
public:
    explicit CritLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~CritLock() { LeaveCriticalSection(&cs_); }
    CritLock(const CritLock&) = delete;
    CritLock& operator=(const CritLock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// A process-wide critical section as the program's globals hold it: the section and a one-byte
// "initialised" flag. It is initialised when the flag is clear (the flag is then set), and the
// destructor deletes it only while the flag is set (and clears it), so a holder built twice or
// destroyed after a failed start never touches a section twice.
class CriticalSectionHolder {
public:
    explicit CriticalSectionHolder(CRITICAL_SECTION& cs) : cs_(cs)
    {
        if (!initialised_) {
            InitializeCriticalSection(&cs_);
            initialised_ = 1;
        }
    }
    ~CriticalSectionHolder()
    {
        if (initialised_) {
            DeleteCriticalSection(&cs_);
            initialised_ = 0;
        }
    }
    CriticalSectionHolder(const CriticalSectionHolder&) = delete;
    CriticalSectionHolder& operator=(const CriticalSectionHolder&) = delete;
    bool Initialised() const { return initialised_ != 0; }
    CRITICAL_SECTION& Section() { return cs_; }

private:
    CRITICAL_SECTION& cs_;
    BYTE initialised_ = 0;
};

// Starts a thread running a callable; same handle semantics as CreateThread (exit code 0).
// A name (see SetCurrentThreadName) is the thread's before the body runs and before this call
// returns; without one the thread keeps the name it inherits from its creator. Which thread
// calls: any.
HANDLE StartThread(std::function<void()> body, DWORD* threadId = nullptr, const char* name = nullptr);

// Names the calling thread as `top -H`, gdb and /proc/<pid>/task/<tid>/comm show it. The
// system keeps at most 15 bytes, so a longer name is cut to its first 15 (names are short
// ASCII: "nk-runner", "wnd-task", ...). Which thread calls: the thread to be named.
void SetCurrentThreadName(std::string_view name);

// Installed by the message layer: `hasQueue` tells whether the calling thread owns a message
// queue, `serve` serves the messages sent to it. Waits of such a thread call `serve` while they
// wait (see the top of this file).
void SetWaitServeHooks(bool (*hasQueue)(), int (*serve)());

// Kernel objects made by other platform libraries (the named mutex of platform/sys) reach the
// generic WaitForSingleObject and CloseHandle through this interface. Such an object waits on
// its own (serving sent messages as below when it blocks a thread that owns a queue); it cannot
// take part in WaitForMultipleObjects.
class IForeignObject {
public:
    virtual ~IForeignObject() = default;
    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (with the last error set).
    virtual DWORD Wait(DWORD milliseconds) = 0;
};
// A handle for the object; the handle owns it (CloseHandle deletes it once no wait uses it).
HANDLE WrapForeignObject(IForeignObject* object);
// The object behind a handle, null when the handle is not a live foreign one. The pointer stays
// valid until the handle is closed.
IForeignObject* ForeignObjectOf(HANDLE handle);

// For waits of other libraries: true when the calling thread owns a message queue, whose sent
// messages ServeWhileWaiting then serves (see the top of this file).
bool ThreadServesSentMessages();
void ServeWhileWaiting();

// Called at the start and the end of every thread that StartThread and CreateThread run, on that
// thread (the crash handling gives each one its alternate signal stack). Null removes a hook.
void SetThreadHooks(void (*onStart)(), void (*onEnd)());
// The processor the calling thread runs on at this moment; -1 when the system cannot tell.
// Which thread calls: any.
int CurrentCpu();

// Threads blocked right now in a wait with a time-out. A test that drives a manual clock waits
// for a worker to be asleep before it moves the clock, or the move could come before the
// worker reads the time and be lost on it.
int TimedWaitCount();

}  // namespace plat
