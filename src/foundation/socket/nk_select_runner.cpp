/*
 * Watches many sockets with poll on one thread and calls HandleInput on those that are ready.
 * Other threads do not touch the active list while it runs: they queue an add, remove or detach
 * request and wake the poll, and the next SelectCycle applies it before polling. Request numbers
 * let WaitApplied block until the requests made so far have taken effect. Where both locks are
 * needed, m_cycleMutex is taken before m_lock.
 */
#include "foundation/socket/nk_select_runner.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

template <class Mutex>
NK_Socket_Select_Runner<Mutex>::NK_Socket_Select_Runner()
{
    m_recvBuffer.Reserve(32768);
}

template <class Mutex>
NK_Socket_Select_Runner<Mutex>::~NK_Socket_Select_Runner()
{
    Close();
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::SetBufferSize(std::uint32_t size, std::uint32_t)
{
    std::lock_guard<std::mutex> cycle(m_cycleMutex);
    m_recvBuffer.Reserve(size);
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Open(std::uint32_t argument, int maxHandlers, int timeoutMs, int)
{
    Close();
    if (maxHandlers < 1) return -1;
    if (maxHandlers > 1024) maxHandlers = 1024;
    std::lock_guard<std::mutex> cycle(m_cycleMutex);
    std::lock_guard<Mutex> hold(m_lock);
    m_argument = argument;
    m_maxHandlers = maxHandlers;
    m_timeoutMs = timeoutMs;
    m_pending.clear();
    m_processing.clear();
    m_active.clear();
    m_active.reserve(static_cast<std::size_t>(2 * maxHandlers));
    m_activeCount = 0;
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Close()
{
    // The thread is joined before m_cycleMutex is taken, since it needs that mutex to finish its
    // cycle and joining while holding it would deadlock.
    Stop();
    Join();
    std::lock_guard<std::mutex> cycle(m_cycleMutex);
    std::uint64_t seq;
    {
        std::lock_guard<Mutex> hold(m_lock);
        for (auto& [h, op] : m_pending) h->m_registered = 0;
        for (NK_Socket_Handler* h : m_active) {
            h->m_registered = 0;
            h->m_index = -1;
        }
        m_pending.clear();
        m_processing.clear();
        m_active.clear();
        m_activeCount = 0;
        seq = m_requestSeq;
    }
    {
        // The dropped requests count as applied, so threads blocked in WaitApplied are released.
        std::lock_guard<std::mutex> ack(m_ackMutex);
        m_appliedSeq = seq;
    }
    m_ackCv.notify_all();
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Queue(NK_Socket_Handler* handler, Op op)
{
    if (!handler || handler->GetSocket() == INVALID_SOCKET) return -1;
    {
        std::lock_guard<Mutex> hold(m_lock);
        if (op == kAdd) {
            if (handler->m_registered) return -2;
            // Each waiting request takes up a place, removals included: with a maximum of 1024 and
            // 24 requests pending, an add is refused once 1000 handlers are active.
            if (m_activeCount.load() >= m_maxHandlers - static_cast<int>(m_pending.size())) return -3;
            handler->m_registered = 1;
        } else {
            if (!handler->m_registered) return -2;
            handler->m_registered = 0;
        }
        m_pending[handler] = op;
        // Counted under the same lock as the entry, so the number ApplyPending reads covers
        // exactly the requests it has swapped out or that were applied before.
        ++m_requestSeq;
    }
    Wake();
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::RegisterHandler(NK_Socket_Handler* handler, int)
{
    return Queue(handler, kAdd);
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::UnregisterHandler(NK_Socket_Handler* handler)
{
    return Queue(handler, kRemove);
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::DetachHandler(NK_Socket_Handler* handler)
{
    // Unlike kRemove, kDetach only takes the handler off the active list; neither the handler nor
    // its socket is closed.
    return Queue(handler, kDetach);
}

template <class Mutex>
void NK_Socket_Select_Runner<Mutex>::Wake()
{
    m_waker.Wake();
}

template <class Mutex>
void NK_Socket_Select_Runner<Mutex>::ApplyPending()
{
    bool due = false;
    std::uint64_t seq;
    {
        std::lock_guard<Mutex> hold(m_lock);
        if (!m_pending.empty()) {
            // Swapping the requests out lets them be applied without m_lock, so a handler's Close
            // may itself queue a request without blocking on that lock.
            m_pending.swap(m_processing);
            due = true;
        }
        seq = m_requestSeq;
    }
    if (due) {
        auto removeFromActive = [this](NK_Socket_Handler* h) {
            const std::int32_t idx = h->m_index;
            if (idx >= 0 && static_cast<std::size_t>(idx) < m_active.size() &&
                m_active[static_cast<std::size_t>(idx)] == h) {
                // The last entry fills the gap, so removal needs no shifting: taking index 1 out
                // of four entries moves the entry at 3 to 1. Order in the list is not kept.
                NK_Socket_Handler* last = m_active.back();
                m_active[static_cast<std::size_t>(idx)] = last;
                last->m_index = idx;
                m_active.pop_back();
            }
            // Must follow the swap: when the handler is itself the last entry, the swap has just
            // written its old index back.
            h->m_index = -1;
        };
        for (auto& [h, op] : m_processing) {
            switch (op) {
            case kAdd:
                if (h->m_index < 0) {
                    m_active.push_back(h);
                    h->m_index = static_cast<std::int32_t>(m_active.size() - 1);
                }
                break;
            case kRemove: {
                // The handler leaves the list before its socket is closed, so the poll set built
                // next cannot contain the closed descriptor.
                removeFromActive(h);
                h->Close();
                h->CloseSocket();
                NK_Socket_Source* source = h->Source();
                // The source is told only if this is still its handler; one that has moved on to
                // another handler is left alone.
                if (source && source->m_handler == h) source->OnHandlerClosed();
                break;
            }
            case kDetach: removeFromActive(h); break;
            }
        }
        m_processing.clear();
        m_activeCount = static_cast<int>(m_active.size());
    }
    {
        std::lock_guard<std::mutex> ack(m_ackMutex);
        if (seq > m_appliedSeq) m_appliedSeq = seq;
    }
    m_ackCv.notify_all();
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::SelectCycle(int timeoutMs)
{
    std::lock_guard<std::mutex> cycle(m_cycleMutex);
    ++m_cycles;
    ApplyPending();

    std::vector<pollfd> fds;
    fds.reserve(m_active.size() + 1);
    // The waker takes slot 0, so the handler at m_active[i - 1] belongs to fds[i]. The walk below
    // relies on this, and it holds because m_active changes only in ApplyPending and under the
    // cycle mutex.
    fds.push_back(pollfd{m_waker.Fd(), POLLIN, 0});
    for (NK_Socket_Handler* h : m_active) fds.push_back(pollfd{h->GetSocket(), POLLIN, 0});

    if (m_active.empty()) {
        // Nothing to watch: the cycle rests its time-out (10 ms when it has none, so that even
        // a cycle without a time-out comes back) and reports that nothing was watched. A queued
        // request ends the rest early.
        ::poll(fds.data(), 1, timeoutMs > 0 ? timeoutMs : 10);
        m_waker.Drain();
        return -1;
    }
    int n = ::poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) {
        // An interrupted poll counts as a time-out. Other errors rest before returning, so a
        // lasting error does not make the thread spin.
        if (errno == EINTR) return 0;
        ::poll(nullptr, 0, timeoutMs > 0 ? timeoutMs : 10);
        return n;
    }
    if (n == 0) return 0;
    const int ready = n;
    if (fds[0].revents) {
        m_waker.Drain();
        // The waker is one of the n ready descriptors. With n 3, two handlers remain, and the walk
        // stops after the second without scanning the rest.
        if (--n == 0) return ready;
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
        // Tests for any event, because poll also reports errors and hang-ups that were not asked
        // for; HandleInput gets to see those too.
        if (!fds[i].revents) continue;
        NK_Socket_Handler* h = m_active[i - 1];
        // A failed handler is closed at the start of the next cycle, never in the middle of this
        // walk.
        if (h->HandleInput() < 0 || (fds[i].revents & POLLNVAL)) UnregisterHandler(h);
        if (--n == 0) break;
    }
    return ready;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Start(int timeoutMs)
{
    // Replaces the time-out given to Open: after Open with 100 and Start with 50, the thread
    // cycles at 50 ms.
    m_timeoutMs = timeoutMs;
    return m_thread.Start([this]() { ThreadProc(); });
}

template <class Mutex>
void NK_Socket_Select_Runner<Mutex>::ThreadProc()
{
    while (m_thread.IsRunning()) SelectCycle(m_timeoutMs);
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Join()
{
    m_thread.Join();
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::Stop()
{
    m_thread.RequestStop();
    // Ends a poll in progress, so the thread notices the request without sitting out its time-out.
    // Waiting for its end is left to Join.
    Wake();
    return 0;
}

template <class Mutex>
int NK_Socket_Select_Runner<Mutex>::WaitApplied()
{
    // The runner thread cannot wait for itself; its requests apply at its next cycle.
    if (m_thread.IsCurrentThread()) return 0;
    std::uint64_t target;
    {
        std::lock_guard<Mutex> hold(m_lock);
        target = m_requestSeq;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> ack(m_ackMutex);
            if (m_appliedSeq >= target) return 0;
        }
        if (!m_thread.IsRunning()) {
            // With no thread to run a cycle, the caller applies the requests itself, after any
            // cycle still in progress; the next turn of the loop then finds the target reached.
            std::lock_guard<std::mutex> cycle(m_cycleMutex);
            ApplyPending();
            continue;
        }
        Wake();
        std::unique_lock<std::mutex> ack(m_ackMutex);
        // The wait is limited to 20 ms so that the loop checks again whether the thread still
        // runs; if it stopped meanwhile, the branch above takes over.
        m_ackCv.wait_for(ack, std::chrono::milliseconds(20), [&] { return m_appliedSeq >= target; });
    }
}

// The member bodies are defined here and not in a header, so each mutex type in use needs its own
// instantiation line.
template class NK_Socket_Select_Runner<NK_Sync_ThreadMutex>;
