/*
 * Carries queued messages of many connections to their sockets from a few worker threads, and
 * deciphers what arrives. SendData builds a frame under the handler's lock and queues it; a
 * worker's pass calls SendStep, which moves queued frames into in-flight slots and writes them
 * with one gathered send. The state byte steers a handler through the passes: Open sets 1, a
 * failed send sets 3, on which the worker asks the runner to unregister it, and Close sets 0, on
 * which the worker empties its queues and drops it. Open and DetachFromRuntime take the handler
 * out of every worker first.
 */
#include "foundation/socket/nk_sendcontrol.h"

#include "platform/base/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

std::atomic<std::uint64_t> g_clockMs64{0};
std::atomic<std::uint32_t> g_timeNow{0};

// ---------------------------------------------------------------------------------------------
// Manager and its workers

struct NK_Socket_SendControl_HandlerManager::Worker {
    Worker() { InitializeCriticalSection(&lock); }
    ~Worker() { DeleteCriticalSection(&lock); }
    // Follows the size of `active`, so that PickWorker and HandlerCount can read it under the
    // short worker lock instead of waiting for a whole pass to end.
    int handlerCount = 0;                                  // under lock
    int pendingCount = 0;                                  // under lock
    std::vector<NK_Socket_SendControl_Interface*> active;  // under passMutex
    NK_Thread thread{"nk-sendctl"};
    CRITICAL_SECTION lock;
    std::vector<NK_Socket_SendControl_Interface*> pending;  // under lock
    // Held for a whole pass over the handlers (never while sleeping), so Remove can wait for a
    // pass to end before it takes a handler out.
    std::mutex passMutex;
    // Auto-reset event the worker rests on between passes. Stop signals it to cut the rest short;
    // Register does not, so a new handler may wait up to the idle sleep for its first pass.
    HANDLE wake = nullptr;
};

NK_Socket_SendControl_HandlerManager::NK_Socket_SendControl_HandlerManager() = default;

NK_Socket_SendControl_HandlerManager::~NK_Socket_SendControl_HandlerManager() { Stop(); }

int NK_Socket_SendControl_HandlerManager::Init(std::uint32_t buffersPerStep, int workers, std::uint32_t bytesPerStep,
                                               std::uint32_t openIdleLimitMs, std::uint32_t sendGapMs,
                                               std::uint32_t idleSleepMs, std::uint32_t closingIdleLimitMs)
{
    // Workers read the settings without a lock, so they may change only while no worker runs.
    Stop();
    // At least 1: the descriptor array and the in-flight slots take their size from this, and with
    // none of them nothing could be sent.
    m_buffersPerStep = buffersPerStep > 0 ? buffersPerStep : 1;
    m_workerCount = workers;
    m_bytesPerStep = bytesPerStep > 0 ? bytesPerStep : 1;
    m_openIdleLimit = openIdleLimitMs;
    m_sendGap = sendGapMs;
    m_idleSleep = idleSleepMs;
    m_closingIdleLimit = closingIdleLimitMs;
    int result = 0;
    for (int i = 0; i < (workers > 0 ? workers : 1); ++i) {
        auto w = std::make_unique<Worker>();
        w->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The Worker sits behind a unique_ptr, so the address the thread keeps stays valid when
        // m_workers grows and moves its elements.
        Worker* raw = w.get();
        if (raw->thread.Start([this, raw]() { WorkerProc(raw); }) < 0) result = -1;
        m_workers.push_back(std::move(w));
    }
    return result;
}

// Works in two rounds: every worker is told to stop and woken before the first join, so they wind
// down side by side. The stop request comes before the event, so that a woken worker finds it in
// its loop test. The event is closed only after the join, because the thread may still be waiting
// on it.
void NK_Socket_SendControl_HandlerManager::Stop()
{
    for (auto& w : m_workers) {
        w->thread.RequestStop();
        if (w->wake) SetEvent(w->wake);
    }
    for (auto& w : m_workers) {
        w->thread.Join();
        if (w->wake) CloseHandle(w->wake);
    }
    m_workers.clear();
}

// Picks the worker with the fewest active handlers, the lower index on a tie: counts 3, 1, 1 give
// index 1. Pending handlers are not counted, so several registered between two passes can land on
// the same worker.
int NK_Socket_SendControl_HandlerManager::PickWorker()
{
    if (m_workers.size() < 2) return 0;
    int best = 0;
    int bestCount = 0;
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        plat::CritLock hold(m_workers[i]->lock);
        if (i == 0 || m_workers[i]->handlerCount < bestCount) {
            best = static_cast<int>(i);
            bestCount = m_workers[i]->handlerCount;
        }
    }
    return best;
}

int NK_Socket_SendControl_HandlerManager::Register(NK_Socket_SendControl_Interface* handler)
{
    // The slots are allocated before the handler is listed, because the next pass may already call
    // SendStep on it.
    if (!handler || handler->AllocateInFlight() < 0 || m_workers.empty()) return -1;
    Worker* w = m_workers[static_cast<std::size_t>(PickWorker())].get();
    plat::CritLock hold(w->lock);
    ++w->pendingCount;
    w->pending.push_back(handler);
    return 0;
}

// Waits for each worker's pass to end by taking its pass lock, then searches both lists, as a
// handler not yet picked up is still in `pending`. The locks are taken in WorkerProc's order, pass
// lock before worker lock. A handler found nowhere is no error, so a second call does nothing.
void NK_Socket_SendControl_HandlerManager::Remove(NK_Socket_SendControl_Interface* handler)
{
    for (auto& w : m_workers) {
        std::lock_guard<std::mutex> pass(w->passMutex);
        plat::CritLock hold(w->lock);
        auto p = std::find(w->pending.begin(), w->pending.end(), handler);
        if (p != w->pending.end()) {
            w->pending.erase(p);
            --w->pendingCount;
        }
        auto a = std::find(w->active.begin(), w->active.end(), handler);
        if (a != w->active.end()) {
            w->active.erase(a);
            --w->handlerCount;
        }
    }
}

// Sums worker by worker, so the total is no snapshot across workers. Within one worker a handler
// moving from pending to active is counted once, since both counts change under one hold of its
// lock.
int NK_Socket_SendControl_HandlerManager::HandlerCount()
{
    int n = 0;
    for (auto& w : m_workers) {
        plat::CritLock hold(w->lock);
        n += w->handlerCount + w->pendingCount;
    }
    return n;
}

// Body of one worker thread. Each pass refreshes the clocks, takes in pending handlers, then gives
// every active handler one step according to its state. The worker lock is held only for short
// list and count changes; the pass lock covers the whole walk and is released before the thread
// rests.
void NK_Socket_SendControl_HandlerManager::WorkerProc(Worker* w)
{
    std::vector<iovec> descriptors(m_buffersPerStep);
    while (w->thread.IsRunning()) {
        const std::uint64_t now = static_cast<std::uint32_t>(timeGetTime());
        g_clockMs64 = now;
        g_timeNow = static_cast<std::uint32_t>(plat_time(nullptr));
        bool completed = false;
        {
            std::lock_guard<std::mutex> pass(w->passMutex);
            {
                plat::CritLock hold(w->lock);
                if (!w->pending.empty()) {
                    w->handlerCount += w->pendingCount;
                    w->active.insert(w->active.end(), w->pending.begin(), w->pending.end());
                    w->pending.clear();
                    w->pendingCount = 0;
                }
            }
            // The index advances only when the handler stays: erasing an entry moves the next one
            // into the same place.
            for (std::size_t i = 0; i < w->active.size();) {
                NK_Socket_SendControl_Interface* h = w->active[i];
                const int state = h->ControlState();
                if (state == 0) {
                    {
                        plat::CritLock hold(w->lock);
                        --w->handlerCount;
                    }
                    // Called after the worker lock is released, as it takes the handler's own
                    // lock. It drops whatever the closed connection had left unsent.
                    h->ReleaseInFlight();
                    w->active.erase(w->active.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                // The handler stays listed until the runner has closed it and its state reads 0,
                // so the request may be repeated on later passes.
                if (state == 3) {
                    h->RequestUnregister();
                    ++i;
                    continue;
                }
                if (h->SendStep(descriptors.data(), static_cast<int>(descriptors.size())) == 1) completed = true;
                const std::uint64_t since = now - h->LastActivity();
                if (state == 2) {
                    // With a limit of 0 a closing handler gets just the send step above before its
                    // unregister is requested; otherwise it has to be idle for longer than the
                    // limit. State 255 keeps later passes from entering this branch again.
                    if (m_closingIdleLimit == 0 || since > m_closingIdleLimit) {
                        h->SetControlState(255);
                        h->RequestUnregister();
                    }
                } else if (m_openIdleLimit != 0 && since > m_openIdleLimit) {
                    h->RequestUnregister();
                }
                ++i;
            }
        }
        ++m_passes;
        // A pass that completed a send goes on at once; otherwise the thread rests.
        if (!completed) WaitForSingleObject(w->wake, m_idleSleep);
    }
}

// ---------------------------------------------------------------------------------------------
// Handler

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::NK_Socket_SendControl_Handler() = default;

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::~NK_Socket_SendControl_Handler()
{
    DetachFromRuntime();
}

// Runs the steps from outside in: no new open, no runner, no socket, no send-control thread. It
// may run twice, from a derived destructor and again from this class's.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
void NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::DetachFromRuntime()
{
    // The source lets go first: it takes its open lock to do so, so an open in progress (the
    // reconnector's) ends before, and none begins after; only then can leaving the runner and
    // the send-control thread be final.
    NK_Socket_Source* source = this->Source();
    if (source) source->OnHandlerDestroyed(this);
    if (NK_Socket_Runner* runner = this->Runner()) runner->DetachHandlerAndWait(this);
    this->CloseSocket();
    if (auto* manager = m_manager.load()) manager->Remove(this);
    if (source) this->ForgetSource(source);
}

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::RegisterWithManager(
    NK_Socket_SendControl_HandlerManager* manager)
{
    if (!manager) return -1;
    // Stored before Register, which calls AllocateInFlight, and that reads the slot count from
    // this pointer. The manager is not owned and is used again in DetachFromRuntime, so it has to
    // outlive the handler.
    m_manager = manager;
    return manager->Register(this);
}

// Checks, enciphers and queues under one hold of m_lock, so messages enter the list in the order
// they passed through the cipher and got their tickets. With option bit 1 off the bytes are queued
// as given, without a length field being added.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::SendData(const void* bytes,
                                                                                         std::uint32_t length,
                                                                                         std::uint64_t* ticket)
{
    if (!bytes || length == 0) return NK_SEND_BAD_SIZE;
    NK_Socket_Source* source = this->Source();
    std::uint32_t maxMessage = source ? source->m_maxMessage : 4096;
    // The length field is read as signed 16-bit: no frame can be longer than 0x7FFF.
    if (maxMessage > 0x7FFF) maxMessage = 0x7FFF;
    NK_Socket_Source::LengthSetter setLength = source && source->m_setLength ? source->m_setLength : NK_SetLength16;

    std::lock_guard<Mutex> hold(m_lock);
    // A closed connection takes nothing: bytes queued now would leave on the next connection,
    // enciphered for the old one or out of place in the new one's conversation.
    if (m_state.load() != 1) return NK_SEND_REFUSED;
    // SendStep empties the lists from index 0 up, so anything placed in list 0 or 1 would go out
    // ahead of this one.
    SendList& list = m_lists[2];
    if (list.items.size() >= list.limit) return NK_SEND_QUEUE_FULL;
    Buffer buffer;
    if (m_option.load() & 1) {
        if (length > maxMessage) return NK_SEND_BAD_SIZE;
        // Room for the 2-byte length field, plus 33 bytes by which the cipher may lengthen the
        // text. For 100 bytes the capacity is 135 and the cipher may write 133 from offset 2; if
        // it returns 112, the frame is 114 bytes and its length field says 114, counting itself.
        const std::uint32_t capacity = length + 2 + 1 + 32;
        if (!buffer.Reserve(capacity)) return NK_SEND_REFUSED;
        int n = m_sendCipher.Encrypt(static_cast<const std::uint8_t*>(bytes), length, buffer.Data() + 2, capacity - 2);
        if (n < 1) return NK_SEND_REFUSED;
        if (static_cast<std::uint32_t>(n) + 2 > maxMessage) return NK_SEND_BAD_SIZE;
        setLength(buffer.Data(), static_cast<std::uint16_t>(n + 2));
        buffer.SetPositions(0, static_cast<std::uint32_t>(n) + 2);
    } else {
        if (length > maxMessage) return NK_SEND_BAD_SIZE;
        if (!buffer.Reserve(length)) return NK_SEND_REFUSED;
        std::memcpy(buffer.Data(), bytes, length);
        buffer.SetPositions(0, length);
    }
    // The ticket rises only here, so a refused message uses up no number.
    list.items.push_back(Queued{std::move(buffer), ++m_lastTicket});
    if (ticket) *ticket = m_lastTicket;
    return 0;
}

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::Open(SOCKET s, NK_Socket_Source* source,
                                                                                     NK_Socket_Runner* runner)
{
    // The send-control thread lets go of the previous connection before anything is reset.
    if (auto* manager = m_manager.load()) manager->Remove(this);
    // Clears queues and slots but neither m_lastTicket nor m_writtenThrough, so tickets go on
    // rising across connections.
    ReleaseInFlight();
    Base::Open(s, source, runner);
    {
        std::lock_guard<Mutex> hold(m_lock);
        // Idle time counts from the opening; the 0 that Close leaves here would read as a very
        // long silence.
        m_lastActivity = g_clockMs64.load();
        m_partialSendTime = 0;
        m_state = 1;
        m_option = 0;
    }
    return OnRegister();
}

// Does nothing when the state is already 0, so OnClose is reported once per connection. The queues
// are not emptied here: the worker does that when its next pass finds state 0. OnClose runs after
// m_lock is released, so an override may call methods that take it.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::Close()
{
    if (m_state.load() == 0) return -1;
    // The handler is closed before OnClose reports it, so an owner that hears the close (or
    // sees the close event) finds the cipher off and SendData refusing.
    {
        std::lock_guard<Mutex> hold(m_lock);
        m_lastActivity = 0;
        m_partialSendTime = 0;
        m_state = 0;
        // The next connection starts in the clear.
        m_option = 0;
    }
    OnClose();
    return -1;
}

// With option bit 2 off the frame goes to Deliver whole, length field included. With it on, the
// 2-byte field is skipped and only the deciphered body is delivered, so a frame of 18 bytes gives
// the cipher 16. A frame under 3 bytes has no body and is refused with -1.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::OnMessage(const std::uint8_t* frame,
                                                                                          int length)
{
    m_lastActivity = g_clockMs64.load();
    if (!(m_option.load() & 2)) return Deliver(frame, length);
    if (length < 3) return -1;
    struct Source {
        NK_Socket_SendControl_Handler* self;
        const std::uint8_t* body;
        unsigned length;
    } source{this, frame + 2, static_cast<unsigned>(length - 2)};
    // The plaintext is never longer than the enciphered body.
    return DeliverFilled(
        source.length,
        [](void* context, std::uint8_t* out, std::uint32_t capacity) {
            // The function has no captures, as FillFn is a plain pointer; all it needs comes
            // through the context. The receive lock covers the deciphering alone and is free again
            // before the message is delivered.
            auto* s = static_cast<Source*>(context);
            std::lock_guard<std::mutex> hold(s->self->m_recvLock);
            return s->self->m_recvCipher.Decrypt(s->body, s->length, out, capacity);
        },
        &source);
}

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::DeliverFilled(std::uint32_t capacity,
                                                                                              FillFn fill,
                                                                                              void* context)
{
    if (!m_decipherBuffer.Reserve(capacity)) return -1;
    const int n = fill(context, m_decipherBuffer.Data(), capacity);
    if (n < 1) return -1;
    // The buffer is used again for the next message, so a Deliver that keeps the bytes has to copy
    // them.
    return Deliver(m_decipherBuffer.Data(), n);
}

// Holds both cipher locks, so no message is enciphered or deciphered with a half-set key. Messages
// queued earlier stay in the clear, later ones are enciphered. The option becomes 3 only after
// both keys were accepted; on a failure it keeps its value.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::SetCipherKey(const std::uint8_t* key,
                                                                                             const std::uint8_t* chain,
                                                                                             int mode, int keyLength,
                                                                                             int blockSize)
{
    std::lock_guard<Mutex> hold(m_lock);
    std::lock_guard<std::mutex> recv(m_recvLock);
    if (m_sendCipher.SetKey(key, chain, mode, keyLength, blockSize) != 0) return -1;
    if (m_recvCipher.SetKey(key, chain, mode, keyLength, blockSize) != 0) return -1;
    m_option = 3;
    return 0;
}

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::AllocateInFlight()
{
    // The arrays keep their first size, even under a manager with another setting; SendStep
    // therefore limits itself to the smaller of slots and descriptors.
    if (m_inFlightReady.load()) return 0;
    auto* manager = m_manager.load();
    const std::size_t count = manager ? manager->BuffersPerStep() : 8;
    try {
        m_inFlight.resize(count);
        m_inFlightTickets.resize(count);
    } catch (...) {
        return -1;
    }
    m_inFlightReady = true;
    return 0;
}

// Empties the send lists under the handler's lock, then the slots, which belong to the
// send-control thread. It is called either from that thread or, in Open, after Remove has shut
// that thread out.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::ReleaseInFlight()
{
    {
        std::lock_guard<Mutex> hold(m_lock);
        for (auto& list : m_lists) list.items.clear();
    }
    for (auto& b : m_inFlight) b.Reset();
    return 0;
}

// Counts messages still in the lists; those already moved into in-flight slots are not included.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
std::uint32_t NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::QueuedCount()
{
    std::lock_guard<Mutex> hold(m_lock);
    std::size_t n = 0;
    for (auto& list : m_lists) n += list.items.size();
    return static_cast<std::uint32_t>(n);
}

// Only queues a request with the runner, whose thread does the closing later, so a worker can call
// it in the middle of a pass.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
void NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::RequestUnregister()
{
    if (NK_Socket_Runner* runner = this->Runner()) runner->UnregisterHandler(this);
}

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::SendGather(const iovec* descriptors,
                                                                                           int count,
                                                                                           std::uint32_t* sent)
{
    plat::CritLock hold(this->SocketLock());
    const SOCKET s = this->GetSocket();
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    msghdr m{};
    m.msg_iov = const_cast<iovec*>(descriptors);
    m.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps one full socket from holding up every other handler of the worker.
        // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE.
        n = ::sendmsg(s, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // SendStep judges the failure by WSAGetLastError, so errno has to be carried over.
        plat::SetWsaErrorFromErrno();
        return SOCKET_ERROR;
    }
    *sent = static_cast<std::uint32_t>(n);
    return 0;
}

// Sends what is left in the slots first and refills them from the lists only when they are empty,
// which keeps a half-written message ahead of newer ones. m_lock is held just for the refill, so
// SendData does not wait for the socket write.
template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
int NK_Socket_SendControl_Handler<Base, Buffer, Mutex, SendCipher, RecvCipher>::SendStep(iovec* descriptors,
                                                                                         int maxCount)
{
    if (m_state.load() == 0) return -2;
    const std::uint64_t now = g_clockMs64.load();
    auto* manager = m_manager.load();
    const std::uint64_t gap = manager ? manager->SendGap() : 150;
    const std::uint32_t bytesPerStep = manager ? manager->BytesPerStep() : 4096;
    const std::uint64_t partial = m_partialSendTime.load();
    // After an incomplete send the handler rests for the gap: with a stamp of 1000 and a gap of
    // 150 it still waits at 1150 and sends again at 1151. A stamp of 0 means no rest is due.
    if (partial != 0 && now - partial <= gap) return 0;
    const int slots = std::min<int>(maxCount, static_cast<int>(m_inFlight.size()));

    auto gather = [&](std::uint32_t* total) {
        int count = 0;
        std::uint32_t budget = bytesPerStep;
        *total = 0;
        for (int i = 0; i < static_cast<int>(m_inFlight.size()) && count < slots && budget > 0; ++i) {
            Buffer& b = m_inFlight[static_cast<std::size_t>(i)];
            const std::uint32_t u = b.Unread();
            if (u == 0) continue;
            // The last buffer may be cut to fit. With 4096 bytes per step, buffers of 3000 and
            // 2000 give pieces of 3000 and 1096.
            const std::uint32_t len = std::min(u, budget);
            descriptors[count].iov_base = b.ReadPtr();
            descriptors[count].iov_len = len;
            ++count;
            budget -= len;
            *total += len;
        }
        return count;
    };

    std::uint32_t total = 0;
    int count = gather(&total);
    if (count == 0) {
        int moved = 0;
        {
            std::lock_guard<Mutex> hold(m_lock);
            int slot = 0;
            for (auto& list : m_lists) {
                while (slot < slots && !list.items.empty()) {
                    m_inFlight[static_cast<std::size_t>(slot)].TakeFrom(list.items.front().buffer);
                    m_inFlightTickets[static_cast<std::size_t>(slot)] = list.items.front().ticket;
                    list.items.pop_front();
                    ++slot;
                    ++moved;
                }
            }
        }
        if (moved == 0) return 0;
        count = gather(&total);
        if (count == 0) return 0;
    }
    // The runner may have closed the handler since the first test.
    if (m_state.load() == 0) return -2;

    std::uint32_t sent = 0;
    const int rc = SendGather(descriptors, count, &sent);
    // Zero marks "no incomplete send", so a clock reading of 0 is stored as 1.
    const std::uint64_t stamp = now != 0 ? now : 1;
    if (rc == 0 && sent > 0) {
        // Measured against what was gathered, not all that is in flight: 1 can be returned with
        // bytes left in a slot, and the worker then starts its next pass without resting.
        const int result = sent >= total ? 1 : 2;
        m_partialSendTime = result == 1 ? 0 : stamp;
        m_lastActivity = now;
        std::uint32_t remaining = sent;
        for (std::size_t i = 0; i < m_inFlight.size(); ++i) {
            Buffer& b = m_inFlight[i];
            const std::uint32_t u = b.Unread();
            // Spreads the sent bytes over the slots in order. With 4096 sent from 3000 and 2000,
            // the first slot is finished and its ticket recorded, 1096 remain, and the second
            // keeps 904 unread for the next step.
            if (u <= remaining) {
                // The last of this message has gone: the owner may count it as written.
                if (u > 0) m_writtenThrough = m_inFlightTickets[i];
                remaining -= u;
                b.Reset();
            } else {
                b.Consume(remaining);
                break;
            }
        }
        return result;
    }
    const int err = rc == 0 ? 0 : WSAGetLastError();
    // The socket took nothing for now, which includes a send of 0 bytes without an error. The
    // slots stay as they are and are tried again after the gap.
    if (err == 0 || err == WSAEWOULDBLOCK || err == WSAENOBUFS) {
        m_partialSendTime = stamp;
        return 2;
    }
    // Any other error ends the connection: the next pass sees state 3 and asks the runner to
    // unregister the handler.
    m_state = 3;
    return -1;
}

// The member bodies are visible in this source file only, so a handler with other template
// arguments needs its own instantiation here.
template class NK_Socket_SendControl_Handler<NK_Socket_Message_Handler, NK_ByteBuffer, NK_Sync_ThreadMutex,
                                             basic_crypt::CRijndael, basic_crypt::CRijndael>;
