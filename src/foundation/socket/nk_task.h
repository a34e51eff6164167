// A queue of items with worker threads: every queued item releases a semaphore once, and each
// wake-up of a worker takes up to a batch of items from the front of the queue, so a worker
// never sleeps while items wait. Items move in and out by ownership transfer.
#pragma once

#include "foundation/socket/nk_spin.h"
#include "foundation/socket/nk_thread.h"
#include "platform/base/sync.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

template <class Item>
class NK_Task {
public:
    // The workers carry `threadName` ("wnd-task"), as NK_ThreadGroup's threads do.
    explicit NK_Task(const char* threadName = nullptr) : m_group(threadName) { InitializeCriticalSection(&m_lock); }
    virtual ~NK_Task()
    {
        Stop();
        DeleteCriticalSection(&m_lock);
    }
    NK_Task(const NK_Task&) = delete;
    NK_Task& operator=(const NK_Task&) = delete;

    // Creates the semaphore (initial 0, the given maximum) and starts the workers. 0 or -1.
    int Open(std::uint32_t batch, std::uint32_t limit, LONG semaphoreMax = 10000, int workers = 1)
    {
        Stop();
        m_batch = batch > 0 ? batch : 1;
        m_limit = limit;
        m_semaphore = CreateSemaphoreW(nullptr, 0, semaphoreMax, nullptr);
        if (!m_semaphore) return -1;
        m_releases = 0;
        m_waits = 0;
        m_workers = workers > 0 ? workers : 1;
        m_running = true;
        return m_group.Start(this, &NK_Task::WorkerProc, m_workers);
    }

    // Ends the workers, then empties the queue and closes the semaphore.
    void Stop()
    {
        if (!m_semaphore) return;
        m_running = false;
        for (int i = 0; i < m_workers; ++i) ReleaseSemaphore(m_semaphore, 1, nullptr);
        m_group.Stop();
        {
            plat::CritLock hold(m_lock);
            m_queue.clear();
        }
        CloseHandle(m_semaphore);
        m_semaphore = nullptr;
    }

    // Any thread: appends the item (ownership moves) and wakes a worker. Returns the new count.
    std::uint32_t Push(Item&& item)
    {
        std::uint32_t count;
        {
            plat::CritLock hold(m_lock);
            m_queue.push_back(std::move(item));
            count = static_cast<std::uint32_t>(m_queue.size());
        }
        // At the semaphore's maximum the release fails; the item stays queued and leaves with a
        // later wake-up.
        m_pushCpu.store(nk_spin::CurrentCpu(), std::memory_order_relaxed);
        if (count > 0 && m_semaphore && ReleaseSemaphore(m_semaphore, 1, nullptr))
            m_releases.fetch_add(1, std::memory_order_release);
        return count;
    }

    std::uint32_t QueuedCount()
    {
        plat::CritLock hold(m_lock);
        return static_cast<std::uint32_t>(m_queue.size());
    }
    bool IsRunning() const { return m_running.load(); }

protected:
    virtual int OnWorkerStart() { return 0; }
    virtual int OnWorkerEnd() { return 0; }
    virtual void* CreateContext() { return nullptr; }
    virtual void ReleaseContext(void*) { }
    // Worker thread: one item; *renew > 0 asks for a fresh context.
    virtual int HandleItem(Item&, void*, int*) { return 0; }
    // Worker thread: a wake-up took n items (observed by tests).
    virtual void OnBatchTaken(std::uint32_t) { }
    // Worker thread: an item is done with; by default its storage is freed.
    virtual void RecycleItem(Item& item) { item = Item(); }

private:
    static void WorkerProc(void* argument)
    {
        auto* self = static_cast<NK_Task*>(argument);
        if (self->OnWorkerStart() < 0) return;
        void* context = self->CreateContext();
        std::vector<Item> taken(self->m_batch);
        self->Wait();
        while (self->m_running.load()) {
            std::uint32_t n = 0;
            {
                plat::CritLock hold(self->m_lock);
                while (n < self->m_batch && !self->m_queue.empty()) {
                    taken[n++] = std::move(self->m_queue.front());
                    self->m_queue.pop_front();
                }
            }
            if (n > 0) self->OnBatchTaken(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                int renew = 0;
                self->HandleItem(taken[i], context, &renew);
                self->RecycleItem(taken[i]);
                if (renew > 0) {
                    self->ReleaseContext(context);
                    context = self->CreateContext();
                }
            }
            // Records beyond the semaphore's maximum were queued without a count; a worker that
            // slept now would leave them waiting for traffic that may never come.
            if (n == self->m_batch && self->QueuedCount() > 0) continue;
            if (n > 0) self->SpinForRelease();
            self->Wait();
        }
        self->ReleaseContext(context);
        self->OnWorkerEnd();
    }

    void Wait()
    {
        if (WaitForSingleObject(m_semaphore, INFINITE) == WAIT_OBJECT_0) m_waits.fetch_add(1);
    }

    // After a wake-up that found work, the next item usually follows within microseconds, and
    // waking a worker asleep on the semaphore costs far more. So the worker watches the count of
    // releases for a bounded moment before it waits (the wait itself is unchanged; it then finds
    // the release and does not sleep). Releases not yet matched by a wait mean the wait will not
    // block, so there is nothing to watch for.
    void SpinForRelease()
    {
        nk_spin::SpinFor(
            [&] { return m_releases.load(std::memory_order_acquire) > m_waits.load() || !m_running.load(); },
            m_pushCpu);
    }

    HANDLE m_semaphore = nullptr;
    // Successful releases by Push and successful waits by the workers (see SpinForRelease).
    std::atomic<std::uint64_t> m_releases{0};
    std::atomic<std::uint64_t> m_waits{0};
    std::atomic<int> m_pushCpu{-1};  // processor of the latest Push
    NK_ThreadGroup m_group;
    std::uint32_t m_limit = 10000;  // stored; the queue itself is not cut
    CRITICAL_SECTION m_lock;
    std::deque<Item> m_queue;
    std::uint32_t m_batch = 10;
    int m_workers = 1;
    std::atomic<bool> m_running{false};
};
