// The lock policy of the socket library's templates: a recursive critical section.
#pragma once

#include "platform/base/sync.h"

class NK_Sync_ThreadMutex {
public:
    NK_Sync_ThreadMutex() { InitializeCriticalSection(&m_cs); }
    ~NK_Sync_ThreadMutex() { DeleteCriticalSection(&m_cs); }
    NK_Sync_ThreadMutex(const NK_Sync_ThreadMutex&) = delete;
    NK_Sync_ThreadMutex& operator=(const NK_Sync_ThreadMutex&) = delete;
    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }
    // BasicLockable, for std::lock_guard.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    CRITICAL_SECTION m_cs;
};
