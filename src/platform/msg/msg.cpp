#include "platform/msg/msg.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Brief spinning. A worker that streams sends to a busy window thread gets each answer within a
// few microseconds, and the window thread gets the next send as soon; parking either on a
// condition variable costs a wake-up of tens of microseconds per message. So a sender spins a
// moment for its answer, and a thread that has just served a send spins a moment for the next
// one, before sleeping. The spin is bounded in real time and only follows work: an idle thread
// sleeps. Spinning only pays while the other thread runs on another processor. When it was last
// seen on the spinner's own processor (on a busy machine the two are mostly put together), the
// spinner yields the processor at each check instead: the other thread runs at once, and as the
// spinner never slept, its answer needs no wake-up. Sleeping there instead cost every message
// two sleeps and two wake-ups, which on a loaded machine took most of a message's time.

constexpr std::chrono::microseconds kSpinAfterWork{50};

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

inline int CurrentCpu() { return sched_getcpu(); }

// True as soon as ready() holds; false when `limit` passed without it. While the thread it waits
// for (whose processor `partnerCpu` tells, -1 unknown) shares the spinner's processor, the
// spinner yields to it.
template <class Ready>
bool SpinFor(Ready ready, const std::atomic<int>& partnerCpu, std::chrono::microseconds limit)
{
    if (ready()) {
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    for (unsigned i = 1;; ++i) {
        if (ready()) {
            return true;
        }
        if ((i & 15) == 0) {
            const int cpu = CurrentCpu();
            if (std::chrono::steady_clock::now() >= end) {
                return ready();
            }
            if (cpu >= 0 && partnerCpu.load(std::memory_order_relaxed) == cpu) {
                sched_yield();
            }
        }
        CpuRelax();
    }
}

// Set when the thread has served a sent message; its next wait for work spins briefly first.
thread_local bool t_servedSend = false;

// ---------------------------------------------------------------------------------------------
// Handles: slot index in the low 20 bits (plus one, so no handle is null), a generation above,
// so a handle of a destroyed window never matches the slot's next tenant.

constexpr std::uintptr_t kIndexBits = 20;
constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;

struct WindowEntry {
    bool alive = false;
    bool destroying = false;
    std::uint32_t generation = 0;
    DWORD owner = 0;
    HWND parent = nullptr;
    void* userData = nullptr;
    std::shared_ptr<WNDPROC> proc;
};

// The tables below are never destroyed: threads that outlive main (the socket library's workers)
// still post and send while static objects are torn down at exit.
std::mutex& TableMutex()
{
    static auto* object = new std::mutex;
    return *object;
}
std::vector<WindowEntry>& Table()
{
    static auto* object = new std::vector<WindowEntry>;
    return *object;
}
std::vector<std::size_t>& FreeSlots()
{
    static auto* object = new std::vector<std::size_t>;
    return *object;
}

HWND MakeHandle(std::size_t index, std::uint32_t generation)
{
    const std::uintptr_t v = (static_cast<std::uintptr_t>(generation) << kIndexBits) | (index + 1);
    return reinterpret_cast<HWND>(v);
}

// Under TableMutex().
WindowEntry* LookupLocked(HWND hwnd)
{
    const auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    if (v == 0) {
        return nullptr;
    }
    const std::size_t slot = (v & kIndexMask);
    if (slot == 0 || slot > Table().size()) {
        return nullptr;
    }
    WindowEntry& e = Table()[slot - 1];
    if (!e.alive || e.generation != static_cast<std::uint32_t>(v >> kIndexBits)) {
        return nullptr;
    }
    return &e;
}

struct WindowSnapshot {
    bool valid = false;
    DWORD owner = 0;
    std::shared_ptr<WNDPROC> proc;
};

WindowSnapshot Snapshot(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowSnapshot s;
    if (WindowEntry* e = LookupLocked(hwnd)) {
        s.valid = true;
        s.owner = e->owner;
        s.proc = e->proc;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Thread queues.

struct ThreadQueue;

struct SentCall {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    // Written under `mutex` (after `result`); read without it by a spinning sender.
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable cv;
    // The sender's queue, woken on completion so a sender that owns windows can go on serving.
    std::shared_ptr<ThreadQueue> senderQueue;
};

struct PostedMessage {
    MSG msg;
    void (*deleter)(LPARAM) = nullptr;
    void (*wParamDeleter)(WPARAM) = nullptr;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
    TIMERPROC proc;
};

struct ModalState {
    bool ended = false;
    LRESULT result = 0;
};

std::atomic<std::size_t> g_freedRecords{0};
std::atomic<void (*)(const MSG&)> g_latencyProbeNote{nullptr};

void FreeRecord(PostedMessage& p)
{
    if (p.wParamDeleter) {
        p.wParamDeleter(p.msg.wParam);
        p.wParamDeleter = nullptr;
        g_freedRecords.fetch_add(1);
    }
    if (p.deleter) {
        p.deleter(p.msg.lParam);
        p.deleter = nullptr;
        g_freedRecords.fetch_add(1);
    }
}

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable cv;
    // Raised by every Wake (after the thing was queued), so a spinning owner sees new work
    // without taking the lock.
    std::atomic<std::uint64_t> arrivals{0};
    // Processors last seen: of the owner while it serves or waits, of the latest sender (see
    // SpinFor).
    std::atomic<int> ownerCpu{-1};
    std::atomic<int> senderCpu{-1};
    std::deque<PostedMessage> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    // Set under `mutex` when the owning thread ends: nothing may be queued after that, or it
    // would wait (a send) or leak (a record) in a queue nobody pumps.
    bool closed = false;
    int quitCode = 0;
    // Shared so that a wake copies a pointer, not the callable; hasWakeHook spares the lock
    // when there is none.
    std::shared_ptr<const std::function<void()>> wakeHook;
    std::atomic<bool> hasWakeHook{false};
    std::map<plat::ModalLoopId, ModalState> modal;

    void SetHook(std::function<void()> hook)
    {
        // Under mutex.
        if (hook) {
            wakeHook = std::make_shared<const std::function<void()>>(std::move(hook));
        } else {
            wakeHook.reset();
        }
        hasWakeHook = wakeHook != nullptr;
    }

    void Wake()
    {
        arrivals.fetch_add(1, std::memory_order_release);
        cv.notify_all();
        if (!hasWakeHook.load()) {
            return;
        }
        std::shared_ptr<const std::function<void()>> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            hook = wakeHook;
        }
        if (hook) {
            (*hook)();
        }
    }
};

std::mutex& QueuesMutex()
{
    static auto* object = new std::mutex;
    return *object;
}
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& Queues()
{
    static auto* object = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>;
    return *object;
}
std::unordered_map<DWORD, std::function<void()>>& PendingHooks()
{
    static auto* object = new std::unordered_map<DWORD, std::function<void()>>;
    return *object;
}

void CompleteSent(const std::shared_ptr<SentCall>& call, LRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        call->result = result;
        call->done.store(true, std::memory_order_release);
    }
    call->cv.notify_all();
    if (call->senderQueue) {
        // Take the queue lock so the completion cannot slip between the sender's check and wait.
        {
            std::lock_guard<std::mutex> lock(call->senderQueue->mutex);
        }
        call->senderQueue->cv.notify_all();
    }
}

// Ends the queue of a thread that exits: nothing it held may leak or leave a sender blocked.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueOwner()
    {
        if (!queue) {
            return;
        }
        // The thread's windows end with it: nothing can run their procedures any more, so their
        // handles turn stale. The procedures are released outside the table lock, as an object
        // they hold may call into the layer when it goes.
        std::vector<std::shared_ptr<WNDPROC>> procs;
        {
            std::lock_guard<std::mutex> lock(TableMutex());
            for (std::size_t i = 0; i < Table().size(); ++i) {
                WindowEntry& e = Table()[i];
                if (!e.alive || e.owner != queue->threadId) {
                    continue;
                }
                procs.push_back(std::move(e.proc));
                e.alive = false;
                e.destroying = false;
                e.userData = nullptr;
                e.parent = nullptr;
                e.generation = (e.generation + 1) & 0xFFFFF;
                FreeSlots().push_back(i);
            }
        }
        procs.clear();
        {
            std::lock_guard<std::mutex> lock(QueuesMutex());
            Queues().erase(queue->threadId);
        }
        std::deque<PostedMessage> posted;
        std::deque<std::shared_ptr<SentCall>> sent;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->closed = true;
            posted.swap(queue->posted);
            sent.swap(queue->sent);
            queue->timers.clear();
        }
        for (auto& p : posted) {
            FreeRecord(p);
        }
        for (auto& c : sent) {
            CompleteSent(c, 0);
        }
    }
};

thread_local QueueOwner t_queue;

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(QueuesMutex());
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second;
}

bool ThreadHasQueue() { return t_queue.queue != nullptr; }
int ServeHook() { return plat::ServeSentMessages(); }

ThreadQueue& CurrentQueue()
{
    if (!t_queue.queue) {
        static std::once_flag hooks;
        std::call_once(hooks, [] { plat::SetWaitServeHooks(&ThreadHasQueue, &ServeHook); });
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = GetCurrentThreadId();
        std::lock_guard<std::mutex> lock(QueuesMutex());
        auto hook = PendingHooks().find(q->threadId);
        if (hook != PendingHooks().end()) {
            q->SetHook(hook->second);
        }
        Queues()[q->threadId] = q;
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return m.message >= filterMin && m.message <= filterMax;
}

std::uint64_t NowMs() { return plat::Clock().MonotonicMs(); }

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

// Under q.mutex: a due timer becomes a WM_TIMER message (one per expiry; a late timer does not
// fire a burst to catch up).
bool TakeDueTimerLocked(ThreadQueue& q, HWND hwnd, MSG* out)
{
    if (q.timers.empty()) {
        return false;
    }
    const std::uint64_t now = NowMs();
    Timer* best = nullptr;
    for (Timer& t : q.timers) {
        if (t.due <= now && (!hwnd || t.hwnd == hwnd) && (!best || t.due < best->due)) {
            best = &t;
        }
    }
    if (!best) {
        return false;
    }
    best->due = now + std::max<UINT>(best->period, 1);
    *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    return true;
}

// Under q.mutex.
std::uint64_t NextDueLocked(const ThreadQueue& q)
{
    std::uint64_t best = UINT64_MAX;
    for (const Timer& t : q.timers) {
        best = std::min(best, t.due);
    }
    return best;
}

// Looks for a message for the calling thread: posted first, then timers.
bool TakeMessage(ThreadQueue& q, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, PostedMessage* taken)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (Matches(it->msg, hwnd, filterMin, filterMax)) {
            *msg = it->msg;
            if (remove) {
                if (taken) {
                    *taken = *it;
                }
                q.posted.erase(it);
            }
            return true;
        }
    }
    if (q.quit) {
        *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) {
            q.quit = false;
        }
        return true;
    }
    if ((filterMin == 0 && filterMax == 0) || (WM_TIMER >= filterMin && WM_TIMER <= filterMax)) {
        if (remove) {
            return TakeDueTimerLocked(q, hwnd, msg);
        }
        const std::uint64_t now = NowMs();
        for (const Timer& t : q.timers) {
            if (t.due <= now && (!hwnd || t.hwnd == hwnd)) {
                *msg = MakeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
                return true;
            }
        }
    }
    return false;
}

// Blocks until something may be there for the calling thread (a post, a send, a due timer),
// at most `maxMs` of real time. A manual clock is re-read at least every 50 ms.
void WaitForWork(ThreadQueue& q, std::uint32_t maxMs)
{
    std::unique_lock<std::mutex> lock(q.mutex);
    if (!q.posted.empty() || !q.sent.empty() || q.quit) {
        return;
    }
    if (t_servedSend) {
        // Right after serving a send another one is likely on its way (see SpinFor).
        t_servedSend = false;
        const std::uint64_t seen = q.arrivals.load(std::memory_order_acquire);
        lock.unlock();
        q.ownerCpu.store(CurrentCpu(), std::memory_order_relaxed);
        if (SpinFor([&] { return q.arrivals.load(std::memory_order_acquire) != seen; }, q.senderCpu, kSpinAfterWork)) {
            return;
        }
        lock.lock();
        if (!q.posted.empty() || !q.sent.empty() || q.quit) {
            return;
        }
    }
    const std::uint64_t due = NextDueLocked(q);
    std::uint64_t waitMs = maxMs;
    if (due != UINT64_MAX) {
        const std::uint64_t now = NowMs();
        waitMs = std::min<std::uint64_t>(waitMs, due > now ? due - now : 0);
    }
    waitMs = std::min<std::uint64_t>(waitMs, 50);
    if (waitMs == 0) {
        return;
    }
    q.cv.wait_for(lock, std::chrono::milliseconds(waitMs),
                  [&] { return !q.posted.empty() || !q.sent.empty() || q.quit; });
}

void RemoveWindowTraces(HWND hwnd)
{
    // Messages and timers of the window live in its owner's queue, which is the caller's.
    ThreadQueue& q = CurrentQueue();
    std::deque<PostedMessage> dropped;
    std::vector<std::shared_ptr<SentCall>> abandoned;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (auto it = q.posted.begin(); it != q.posted.end();) {
            if (it->msg.hwnd == hwnd) {
                dropped.push_back(*it);
                it = q.posted.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = q.sent.begin(); it != q.sent.end();) {
            if ((*it)->hwnd == hwnd) {
                abandoned.push_back(*it);
                it = q.sent.erase(it);
            } else {
                ++it;
            }
        }
        q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                       q.timers.end());
    }
    for (auto& p : dropped) {
        FreeRecord(p);
    }
    for (auto& c : abandoned) {
        CompleteSent(c, 0);
    }
}

std::atomic<plat::ModalLoopId> g_nextModal{1};
std::mutex& ModalMutex()
{
    static auto* object = new std::mutex;
    return *object;
}
std::unordered_map<plat::ModalLoopId, std::shared_ptr<ThreadQueue>>& ModalOwners()
{
    static auto* object = new std::unordered_map<plat::ModalLoopId, std::shared_ptr<ThreadQueue>>;
    return *object;
}

}  // namespace

// =============================================================================================

namespace plat {

HWND CreateMessageWindow(WNDPROC proc, HWND parent, void* userData)
{
    CurrentQueue();
    HWND hwnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        std::size_t index;
        if (!FreeSlots().empty()) {
            index = FreeSlots().back();
            FreeSlots().pop_back();
        } else {
            if (Table().size() >= kIndexMask) {
                return nullptr;
            }
            Table().emplace_back();
            index = Table().size() - 1;
        }
        WindowEntry& e = Table()[index];
        e.alive = true;
        e.destroying = false;
        e.owner = GetCurrentThreadId();
        e.parent = parent;
        e.userData = userData;
        e.proc = std::make_shared<WNDPROC>(std::move(proc));
        hwnd = MakeHandle(index, e.generation);
    }
    if (SendMessageW(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowEntry* e = LookupLocked(hwnd);
    if (!e) {
        return {};
    }
    WNDPROC old = *e->proc;
    e->proc = std::make_shared<WNDPROC>(std::move(proc));
    return old;
}

void* GetWindowUserData(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowEntry* e = LookupLocked(hwnd);
    return e ? e->userData : nullptr;
}

void SetWindowUserData(HWND hwnd, void* data)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    if (WindowEntry* e = LookupLocked(hwnd)) {
        e->userData = data;
    }
}

DWORD GetWindowThreadId(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowEntry* e = LookupLocked(hwnd);
    return e ? e->owner : 0;
}

HWND GetParentWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowEntry* e = LookupLocked(hwnd);
    return e ? e->parent : nullptr;
}

BOOL SetParentWindow(HWND hwnd, HWND parent)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    WindowEntry* e = LookupLocked(hwnd);
    if (!e || hwnd == parent || (parent && !LookupLocked(parent))) {
        return FALSE;
    }
    e->parent = parent;
    return TRUE;
}

void SetQueueWakeHook(DWORD threadId, std::function<void()> hook)
{
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::mutex> lock(QueuesMutex());
        auto it = Queues().find(threadId);
        if (it == Queues().end()) {
            PendingHooks()[threadId] = hook;
            return;
        }
        q = it->second;
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    q->SetHook(std::move(hook));
}

void EnsureMessageQueue() { CurrentQueue(); }

DWORD NextTimerDueIn()
{
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    const std::uint64_t due = NextDueLocked(q);
    if (due == UINT64_MAX) {
        return INFINITE;
    }
    const std::uint64_t now = NowMs();
    return due <= now ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(due - now, INFINITE - 1));
}

int ServeSentMessages()
{
    if (!t_queue.queue) {
        return 0;
    }
    ThreadQueue& q = *t_queue.queue;
    int served = 0;
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.sent.empty()) {
                break;
            }
            call = q.sent.front();
            q.sent.pop_front();
        }
        WindowSnapshot w = Snapshot(call->hwnd);
        LRESULT result = 0;
        if (w.valid && w.proc && *w.proc) {
            result = (*w.proc)(call->hwnd, call->message, call->wParam, call->lParam);
        }
        CompleteSent(call, result);
        ++served;
    }
    if (served > 0) {
        t_servedSend = true;
        q.ownerCpu.store(CurrentCpu(), std::memory_order_relaxed);
    }
    return served;
}

BOOL PostMessageWithDeleter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM))
{
    return PostMessageWithDeleters(hwnd, message, wParam, lParam, nullptr, deleter);
}

BOOL PostMessageWithDeleters(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*wParamDeleter)(WPARAM),
                             void (*deleter)(LPARAM))
{
    PostedMessage p;
    p.wParamDeleter = wParamDeleter;
    p.msg = MakeMsg(hwnd, message, wParam, lParam);
    p.deleter = deleter;
    const WindowSnapshot w = Snapshot(hwnd);
    std::shared_ptr<ThreadQueue> q = w.valid ? FindQueue(w.owner) : nullptr;
    if (!q) {
        FreeRecord(p);
        return FALSE;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (!q->closed) {
            q->posted.push_back(p);
            queued = true;
        }
    }
    if (!queued) {
        FreeRecord(p);  // the owner thread has ended
        return FALSE;
    }
    q->Wake();
    return TRUE;
}

ModalLoopId BeginModalLoop()
{
    ThreadQueue& q = CurrentQueue();
    const ModalLoopId id = g_nextModal.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.modal[id] = ModalState{};
    }
    std::lock_guard<std::mutex> lock(ModalMutex());
    ModalOwners()[id] = t_queue.queue;
    return id;
}

LRESULT RunModalLoop(ModalLoopId id, const std::function<void()>& onIdle, const ModalWait& wait)
{
    ThreadQueue& q = CurrentQueue();
    LRESULT result = -1;
    bool idleDone = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            auto it = q.modal.find(id);
            if (it == q.modal.end()) {
                break;
            }
            if (it->second.ended) {
                result = it->second.result;
                q.modal.erase(it);
                break;
            }
        }
        ServeSentMessages();
        MSG m;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The outer loop must see the quit as well.
                PostQuitMessage(static_cast<int>(m.wParam));
                std::lock_guard<std::mutex> lock(q.mutex);
                q.modal.erase(id);
                result = -1;
                break;
            }
            if (m.message == WM_NULL && !m.hwnd) {
                continue;  // a wake-up, not work
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            idleDone = false;
            continue;
        }
        if (!idleDone && onIdle) {
            onIdle();
            idleDone = true;
            continue;
        }
        if (wait) {
            if (wait()) {
                idleDone = false;
            }
        } else {
            WaitForWork(q, 50);
        }
    }
    std::lock_guard<std::mutex> lock(ModalMutex());
    ModalOwners().erase(id);
    return result;
}

void EndModalLoop(ModalLoopId id, LRESULT result)
{
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::mutex> lock(ModalMutex());
        auto it = ModalOwners().find(id);
        if (it == ModalOwners().end()) {
            return;
        }
        q = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        auto it = q->modal.find(id);
        if (it == q->modal.end()) {
            return;
        }
        it->second.ended = true;
        it->second.result = result;
    }
    q->Wake();
}

bool IsModalLoopEnded(ModalLoopId id)
{
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::mutex> lock(ModalMutex());
        auto it = ModalOwners().find(id);
        if (it == ModalOwners().end()) {
            return true;
        }
        q = it->second;
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = q->modal.find(id);
    return it == q->modal.end() || it->second.ended;
}

std::size_t FreedOwnedRecords() { return g_freedRecords.load(); }

void SetLatencyProbeNote(void (*note)(const MSG& msg)) { g_latencyProbeNote.store(note); }

}  // namespace plat

// =============================================================================================

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    return LookupLocked(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        WindowEntry* e = LookupLocked(hwnd);
        if (!e || e->destroying || e->owner != GetCurrentThreadId()) {
            return FALSE;
        }
        e->destroying = true;
        for (std::size_t i = 0; i < Table().size(); ++i) {
            const WindowEntry& c = Table()[i];
            if (c.alive && !c.destroying && c.parent == hwnd) {
                children.push_back(MakeHandle(i, c.generation));
            }
        }
    }
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) {
        DestroyWindow(child);
    }
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        WindowEntry* e = LookupLocked(hwnd);
        if (e) {
            const std::size_t index = (reinterpret_cast<std::uintptr_t>(hwnd) & kIndexMask) - 1;
            e->alive = false;
            e->destroying = false;
            e->proc.reset();
            e->userData = nullptr;
            e->parent = nullptr;
            e->generation = (e->generation + 1) & 0xFFFFF;
            FreeSlots().push_back(index);
        }
    }
    RemoveWindowTraces(hwnd);
    return TRUE;
}

static LRESULT SendImpl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, bool* timedOut)
{
    const WindowSnapshot w = Snapshot(hwnd);
    if (!w.valid) {
        return 0;
    }
    if (w.owner == GetCurrentThreadId()) {
        return (w.proc && *w.proc) ? (*w.proc)(hwnd, message, wParam, lParam) : 0;
    }
    std::shared_ptr<ThreadQueue> target = FindQueue(w.owner);
    if (!target) {
        return 0;
    }
    auto call = std::make_shared<SentCall>();
    call->hwnd = hwnd;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    call->senderQueue = t_queue.queue;
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->closed) {
            return 0;
        }
        target->sent.push_back(call);
    }
    target->senderCpu.store(CurrentCpu(), std::memory_order_relaxed);
    target->Wake();

    const std::uint64_t start = NowMs();
    auto expired = [&] { return timeoutMs != INFINITE && NowMs() - start >= timeoutMs; };
    // The owner usually answers within microseconds (see SpinFor); a sender that owns windows
    // stops spinning as soon as a send reaches it, which it must serve.
    ThreadQueue* own = t_queue.queue.get();
    const std::uint64_t ownSeen = own ? own->arrivals.load(std::memory_order_acquire) : 0;
    if (SpinFor(
            [&] {
                return call->done.load(std::memory_order_acquire) ||
                       (own && own->arrivals.load(std::memory_order_acquire) != ownSeen);
            },
            target->ownerCpu, kSpinAfterWork) &&
        call->done.load(std::memory_order_acquire)) {
        return call->result;
    }
    if (own) {
        // A thread that owns windows goes on serving sends while it waits for its own.
        for (;;) {
            plat::ServeSentMessages();
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                if (call->done) {
                    return call->result;
                }
            }
            if (expired()) {
                break;
            }
            std::unique_lock<std::mutex> lock(own->mutex);
            own->cv.wait_for(lock, std::chrono::milliseconds(20), [&] {
                std::lock_guard<std::mutex> callLock(call->mutex);
                return call->done || !own->sent.empty();
            });
        }
    } else {
        std::unique_lock<std::mutex> lock(call->mutex);
        while (!call->done) {
            if (expired()) {
                break;
            }
            call->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs == INFINITE ? 1000 : 20));
        }
        if (call->done) {
            return call->result;
        }
    }
    // No answer in time: a call that the owner has not taken up yet is withdrawn, so its handler
    // never runs later on parameters that the sender has stopped holding.
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        auto it = std::find(target->sent.begin(), target->sent.end(), call);
        if (it != target->sent.end()) {
            target->sent.erase(it);
        }
    }
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        if (call->done) {
            return call->result;  // answered while it was being withdrawn
        }
    }
    if (timedOut) {
        *timedOut = true;
    }
    return 0;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendImpl(hwnd, message, wParam, lParam, INFINITE, nullptr);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                            DWORD_PTR* result)
{
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    bool timedOut = false;
    const LRESULT r = SendImpl(hwnd, message, wParam, lParam, timeoutMs, &timedOut);
    if (timedOut) {
        return FALSE;
    }
    if (result) {
        *result = static_cast<DWORD_PTR>(r);
    }
    return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) {
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    }
    return plat::PostMessageWithDeleter(hwnd, message, wParam, lParam, nullptr);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> q = FindQueue(threadId);
    if (!q) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (q->closed) {
            return FALSE;
        }
        q->posted.push_back(PostedMessage{MakeMsg(nullptr, message, wParam, lParam), nullptr, nullptr});
    }
    q->Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue& q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit = true;
        q.quitCode = exitCode;
    }
    q.Wake();
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    ThreadQueue& q = CurrentQueue();
    for (;;) {
        plat::ServeSentMessages();
        if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitForWork(q, 50);
    }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    ThreadQueue& q = CurrentQueue();
    plat::ServeSentMessages();
    PostedMessage taken;
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (!TakeMessage(q, msg, hwnd, filterMin, filterMax, remove, &taken)) {
        return FALSE;
    }
    if (remove && (taken.deleter || taken.wParamDeleter) && !IsWindow(msg->hwnd)) {
        // The window went away between posting and now: its records are ours to free.
        FreeRecord(taken);
        msg->message = WM_NULL;
        msg->wParam = 0;
        msg->lParam = 0;
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) {
        return 0;
    }
    const WindowSnapshot w = Snapshot(msg->hwnd);
    if (!w.valid || !w.proc || !*w.proc) {
        return 0;
    }
    if (msg->message == WM_LATENCY_PROBE) {
        if (auto note = g_latencyProbeNote.load()) {
            note(*msg);
        }
    }
    return (*w.proc)(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        const WindowSnapshot w = Snapshot(hwnd);
        if (!w.valid) {
            return 0;
        }
        q = FindQueue(w.owner);
    } else {
        CurrentQueue();
        q = t_queue.queue;
        static std::atomic<UINT_PTR> nextThreadTimer{0x7F000000};
        // A thread timer keeps its id when re-set with it, as a window timer does.
        if (id == 0) {
            id = nextThreadTimer.fetch_add(1);
        }
    }
    if (!q) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        const std::uint64_t due = NowMs() + std::max<UINT>(elapseMs, 1);
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != q->timers.end()) {
            it->period = elapseMs;
            it->due = due;
            it->proc = proc;
        } else {
            q->timers.push_back(Timer{hwnd, id, elapseMs, due, proc});
        }
    }
    q->Wake();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        const WindowSnapshot w = Snapshot(hwnd);
        if (!w.valid) {
            return FALSE;
        }
        q = FindQueue(w.owner);
    } else {
        q = t_queue.queue;
    }
    if (!q) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    const auto before = q->timers.size();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                    q->timers.end());
    return q->timers.size() != before ? TRUE : FALSE;
}
