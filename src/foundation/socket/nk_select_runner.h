// The select runner: one thread that watches every registered socket and lets each readable
// handler read and cut its frames. Register, unregister and detach requests come from any thread;
// they are queued and applied by the runner thread at the start of its next cycle, where a
// removed handler's socket is also closed. A small wake descriptor in the poll set makes a queued
// request start the next cycle at once.
//
// poll takes the place of select (an fd_set cannot hold descriptors from 1024 on), and its set
// is built from the active handlers each cycle, so registration is bounded by max handlers only.
#pragma once

#include "foundation/socket/nk_bytebuffer.h"
#include "foundation/socket/nk_socket.h"
#include "foundation/socket/nk_sync.h"
#include "foundation/socket/nk_thread.h"
#include "platform/base/poll_waker.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

template <class Mutex>
class NK_Socket_Select_Runner : public NK_Socket_Runner {
public:
    NK_Socket_Select_Runner();
    ~NK_Socket_Select_Runner() override;

    int SetBufferSize(std::uint32_t size, std::uint32_t ignored) override;
    std::uint32_t GetBufferSize() override { return m_recvBuffer.Capacity(); }
    std::uint8_t* GetBuffer() override { return m_recvBuffer.Data(); }
    // Any thread (not the runner's). max handlers below 1 gives -1, above 1024 becomes 1024.
    int Open(std::uint32_t argument, int maxHandlers, int timeoutMs, int ignored) override;
    // Stops and joins the thread, then forgets every handler.
    int Close() override;
    // Any thread: 0 queued, -1 no socket, -2 already registered, -3 full.
    int RegisterHandler(NK_Socket_Handler* handler, int events) override;
    // Any thread: 0 queued, -1 no socket, -2 not registered. The later request for a handler
    // replaces an earlier one still pending.
    int UnregisterHandler(NK_Socket_Handler* handler) override;
    int DetachHandler(NK_Socket_Handler* handler) override;
    int HandlerCount() override { return m_activeCount.load(); }
    // One cycle without a time-out: it waits until a watched socket is readable or a request
    // is queued (with nothing watched it rests 10 ms and returns -1).
    int RunOnce() override { return SelectCycle(-1); }
    // One cycle: apply queued requests, wait up to t ms (t < 0: without limit), serve readable
    // handlers. Returns the number of ready sockets, 0, or a negative poll failure; -1 when no
    // handler is active, after resting t ms (10 ms when t <= 0).
    int SelectCycle(int timeoutMs) override;
    // 0 started, 1 already started, -1 failure.
    int Start(int timeoutMs) override;
    int Join() override;
    int Stop() override;
    int WaitApplied() override;

    // Cycles run so far (tests of the idle behaviour).
    std::uint64_t CycleCount() const { return m_cycles.load(); }

private:
    enum Op { kAdd = 1, kRemove = 2, kDetach = 3 };
    int Queue(NK_Socket_Handler* handler, Op op);
    void ApplyPending();  // under m_cycleMutex
    void Wake();
    void ThreadProc();

    std::uint32_t m_argument = 0;
    int m_maxHandlers = 1024;
    int m_timeoutMs = 50;
    Mutex m_lock;  // pending map, registered flags, request sequence
    NK_Thread m_thread{"nk-runner"};
    std::vector<NK_Socket_Handler*> m_active;  // runner thread (under m_cycleMutex)
    std::atomic<int> m_activeCount{0};
    std::map<NK_Socket_Handler*, int> m_pending;
    std::map<NK_Socket_Handler*, int> m_processing;
    NK_ByteBuffer m_recvBuffer;
    plat::PollWaker m_waker;
    std::mutex m_cycleMutex;
    std::uint64_t m_requestSeq = 0;  // under m_lock
    std::mutex m_ackMutex;
    std::condition_variable m_ackCv;
    std::uint64_t m_appliedSeq = 0;  // under m_ackMutex
    std::atomic<std::uint64_t> m_cycles{0};
};

extern template class NK_Socket_Select_Runner<NK_Sync_ThreadMutex>;
using NK_SelectRunner = NK_Socket_Select_Runner<NK_Sync_ThreadMutex>;
