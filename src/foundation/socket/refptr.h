// The reference-counted holder through which the session, the main frame, the chat views and the
// room windows share user and room records. The count lives in a separately allocated word and
// every change of any count takes the one process-wide lock g_csRefPtr, which is innermost in
// the lock order (it may be taken under a record table's lock, never the other way round).
//
// One holder object must not be assigned on two threads at once; distinct holders of the same
// record may be copied and released on any threads.
#pragma once

#include "platform/base/sync.h"

#include <cstdint>

// Constant-initialised, so holders built by other static initialisers find it ready; never
// destroyed.
extern CRITICAL_SECTION g_csRefPtr;

namespace nk_refptr {
// Allocates a count word set to 1. Running out of memory here is fatal: a holder without its
// count could not be copied or released safely.
std::int32_t* AllocCount();
void FreeCount(std::int32_t* count);
// Tests replace the allocator to exercise the fatal path; null restores malloc.
using CountAllocator = void* (*)(std::size_t);
void SetCountAllocator(CountAllocator alloc);
}  // namespace nk_refptr

template <class T>
class CRefPtr {
public:
    CRefPtr() : m_count(nk_refptr::AllocCount()) { }
    explicit CRefPtr(T* object) : m_object(object), m_count(nk_refptr::AllocCount()) { }
    CRefPtr(const CRefPtr& other) : m_object(other.m_object), m_count(other.m_count) { AddRef(); }
    CRefPtr& operator=(const CRefPtr& other)
    {
        if (this == &other) return *this;
        Release();
        m_object = other.m_object;
        m_count = other.m_count;
        AddRef();
        return *this;
    }
    ~CRefPtr() { Release(); }

    // Drops this holder's reference; the last one destroys the record (outside the lock, on the
    // calling thread). The holder is empty afterwards, so a second Release or the destructor
    // cannot drop the same reference twice.
    void Release()
    {
        std::int32_t* count = m_count;
        T* object = m_object;
        m_count = nullptr;
        m_object = nullptr;
        if (!count) return;
        EnterCriticalSection(&g_csRefPtr);
        const std::int32_t left = --*count;
        LeaveCriticalSection(&g_csRefPtr);
        if (left == 0) {
            nk_refptr::FreeCount(count);
            delete object;
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Number of holders sharing the record (0 for an emptied holder).
    std::int32_t UseCount() const
    {
        if (!m_count) return 0;
        EnterCriticalSection(&g_csRefPtr);
        std::int32_t v = *m_count;
        LeaveCriticalSection(&g_csRefPtr);
        return v;
    }

private:
    void AddRef()
    {
        if (!m_count) return;
        EnterCriticalSection(&g_csRefPtr);
        ++*m_count;
        LeaveCriticalSection(&g_csRefPtr);
    }

    T* m_object = nullptr;
    std::int32_t* m_count = nullptr;
};
