// Named mutexes shared by every process of the user: CreateMutexW / WaitForSingleObject /
// ReleaseMutex / CloseHandle with the Windows rules the program relies on.
//
// Inside a process a mutex is a recursive lock owned by a thread (every handle of one name
// reaches the same mutex); across processes it is an exclusive flock on a lock file named after
// the mutex in the private runtime folder (runtime_dir.h), which the kernel lets go when a
// holder dies, so a waiter never hangs on a crashed client. A wait on a thread that owns a
// message queue keeps serving the messages other threads send it (sync.h).
#pragma once

#include "platform/base/sync.h"
#include "platform/base/wintypes.h"

constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NOT_OWNER = 288;

// A handle to the mutex of that name (null name: a mutex of this process alone). The last error
// is ERROR_ALREADY_EXISTS (183) when the mutex existed already, in this or another process, and
// 0 otherwise; `initialOwner` takes it at once only when it was created by this call. Null on
// failure (no private runtime folder, a name too long for a file name). Which thread calls: any.
HANDLE CreateMutexW(void* security, BOOL initialOwner, const char16_t* name);
// Gives up one level of the calling thread's ownership; FALSE (ERROR_NOT_OWNER) when the thread
// does not own it. Which thread calls: the owning thread.
BOOL ReleaseMutex(HANDLE mutex);

namespace plat::sys {
// The lock file a named mutex uses (empty when it has none). Tests look for its waiters.
std::string NamedMutexLockFile(const char16_t* name);
}  // namespace plat::sys
