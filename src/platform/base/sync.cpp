/*
 * Implements events, semaphores, threads and waits on their handles over one mutex and condition
 * variables. A handle is the address of a KernelObject and is valid while it is in the live set.
 * WaitImpl is the centre: it takes references, tries to acquire, and otherwise registers a Waiter
 * with each object and sleeps; whatever signals an object changes its state under the mutex and
 * notifies those waiters. Time comes from the replaceable process clock, so sleeps are cut into
 * slices and the time-out is worked out again after each.
 */
#include "platform/base/sync.h"

#include "platform/base/clock.h"
#include "platform/base/wait_internal.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// One wait in progress, living on the waiting thread's stack. Its single condition variable is
// registered with each object waited for, so a signal on one of them is enough to wake the thread.
struct Waiter {
    std::condition_variable cv;
};

}  // namespace

// All kernel objects share one lock: their state is tiny, and one lock makes waits on several
// objects (WaitForMultipleObjects with waitAll) atomic without lock ordering.
struct KernelObject {
    enum class Kind { Event, Semaphore, Thread, Foreign };
    explicit KernelObject(Kind k) : kind(k) { }

    Kind kind;
    int refs = 1;  // the handle itself, plus one per wait in progress (and the running thread)
    // Event
    bool manualReset = false;
    bool signalled = false;
    // Semaphore
    LONG count = 0;
    // The count stays between 0 and this value: creation and ReleaseSemaphore refuse anything
    // outside.
    LONG maximum = 0;
    // Thread
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    // Foreign: owned here, deleted with the last reference.
    plat::IForeignObject* foreign = nullptr;

    // These point into the stacks of waiting threads, so a wait must take its entry out before it
    // returns.
    std::vector<Waiter*> waiters;

    // Unref gets here with the state lock held. The lock is not recursive, so a foreign object's
    // destructor must not call functions that take it, such as SetEvent or CloseHandle.
    ~KernelObject() { delete foreign; }
};

namespace {

struct State {
    std::mutex mutex;
    std::unordered_set<KernelObject*> live;  // handles not yet closed
    std::unordered_set<Waiter*> waiting;     // every wait in progress (for clock changes)
};

State& S()
{
    static State* state = new State;  // never destroyed: detached threads may outlive main
    return *state;
}

std::atomic<bool (*)()> g_hasQueue{nullptr};
// Counts the waits with a finite time-out that have registered, for TimedWaitCount.
std::atomic<int> g_timedWaits{0};
std::atomic<int (*)()> g_serve{nullptr};
std::atomic<void (*)()> g_threadStart{nullptr};
std::atomic<void (*)()> g_threadEnd{nullptr};

thread_local DWORD t_lastError = 0;
// 0 means that no id has been given yet; GetCurrentThreadId then allots one.
thread_local DWORD t_threadId = 0;
std::atomic<DWORD> g_nextThreadId{0x100};

// Ids run 256, 260, 264 and so on, in the order they are asked for.
DWORD AllocateThreadId() { return g_nextThreadId.fetch_add(4); }

// Caller holds the state lock.
void Unref(KernelObject* obj)
{
    if (--obj->refs == 0) delete obj;
}

void NotifyWaiters(KernelObject* obj)
{
    // All waiters are woken and each tries again under the lock, so an auto-reset event still
    // releases only the first to get there. One notify per waiter is enough, as a single thread
    // sleeps on each condition variable.
    for (Waiter* w : obj->waiters) w->cv.notify_one();
}

KernelObject* LookUp(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
    auto& live = S().live;
    // The address is looked up in the set before anything reads through it, so a handle that is
    // not live is refused without touching its memory.
    return live.count(h) ? h : nullptr;
}

bool IsSignalled(const KernelObject* o)
{
    switch (o->kind) {
    case KernelObject::Kind::Event: return o->signalled;
    case KernelObject::Kind::Semaphore: return o->count > 0;
    case KernelObject::Kind::Thread: return o->done;
    // Foreign objects never get this far in a wait; WaitImpl hands them to their own Wait.
    case KernelObject::Kind::Foreign: return false;
    }
    return false;
}

void Consume(KernelObject* o)
{
    // Manual-reset events and finished threads are left as they are, so they go on satisfying
    // later waits.
    if (o->kind == KernelObject::Kind::Event && !o->manualReset) o->signalled = false;
    if (o->kind == KernelObject::Kind::Semaphore) --o->count;
}

bool TryAcquire(const std::vector<KernelObject*>& objs, bool waitAll, DWORD& index)
{
    // All objects are tested before one is consumed, so a wait for all that fails takes nothing.
    // Otherwise the first signalled object in the caller's order wins, and only that one is
    // consumed.
    if (waitAll) {
        for (auto* o : objs)
            if (!IsSignalled(o)) return false;
        for (auto* o : objs) Consume(o);
        index = 0;
        return true;
    }
    for (std::size_t i = 0; i < objs.size(); ++i) {
        if (IsSignalled(objs[i])) {
            Consume(objs[i]);
            index = static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

DWORD WaitImpl(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds)
{
    // 64 is the Windows limit for the number of objects in one wait.
    if (count == 0 || count > 64 || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    State& st = S();
    std::vector<KernelObject*> objs;
    objs.reserve(count);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        for (DWORD i = 0; i < count; ++i) {
            KernelObject* o = LookUp(handles[i]);
            if (!o) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            // A semaphore with a count of 1 listed twice would pass the test for both entries and
            // then be consumed twice, leaving -1.
            if (waitAll && std::find(objs.begin(), objs.end(), o) != objs.end()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
            objs.push_back(o);
        }
        for (auto* o : objs) {
            if (o->kind == KernelObject::Kind::Foreign && count != 1) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
        // Held references keep the objects alive if another thread closes a handle meanwhile.
        for (auto* o : objs) ++o->refs;
    }
    // Its own Wait may block, so it runs without the state lock; the reference taken above keeps
    // the object alive meanwhile. Such a wait neither serves sent messages nor counts as a timed
    // wait here.
    if (objs[0]->kind == KernelObject::Kind::Foreign) {
        const DWORD r = objs[0]->foreign->Wait(milliseconds);
        std::lock_guard<std::mutex> lock(st.mutex);
        Unref(objs[0]);
        return r;
    }

    bool (*hasQueue)() = g_hasQueue.load();
    int (*serve)() = g_serve.load();
    // Asked once for the whole wait: a queue the thread gains later does not change how this wait
    // sleeps.
    const bool serving = hasQueue && serve && hasQueue();

    plat::IClock* clock = &plat::Clock();
    std::uint64_t start = clock->MonotonicMs();
    std::uint64_t budget = milliseconds;  // what is left of the time-out when the clock was read
    std::uint64_t lastElapsed = 0;        // elapsed time at the last reading of `clock`
    Waiter waiter;
    bool registered = false;
    DWORD result = WAIT_TIMEOUT;

    for (;;) {
        // Sent messages are served outside the lock: their handlers may signal these objects.
        if (serving) serve();
        std::unique_lock<std::mutex> lock(st.mutex);
        DWORD index = 0;
        // Tried before the time-out is looked at, so a time-out of 0 still takes an object that is
        // signalled.
        if (TryAcquire(objs, waitAll, index)) {
            result = WAIT_OBJECT_0 + index;
            break;
        }
        plat::IClock* now = &plat::Clock();
        // For a wait of 500 ms whose old clock last showed 200 ms elapsed, 300 ms are left and are
        // counted from the new clock's first reading.
        if (now != clock) {
            // The process clock was replaced: carry the remaining time over to the new one. The
            // old clock may already be gone, so only its last reading counts.
            budget = budget > lastElapsed ? budget - lastElapsed : 0;
            lastElapsed = 0;
            clock = now;
            start = clock->MonotonicMs();
        }
        std::uint64_t t = clock->MonotonicMs();
        // A clock that reads earlier than the start counts as no time elapsed; the unsigned
        // subtraction would otherwise wrap and end the wait.
        std::uint64_t elapsed = t > start ? t - start : 0;
        lastElapsed = elapsed;
        if (milliseconds != INFINITE && elapsed >= budget) {
            result = WAIT_TIMEOUT;
            break;
        }
        // The lock has been held since TryAcquire failed, so no signal can slip in between that
        // test and the registration. The entry stays for the later turns of the loop.
        if (!registered) {
            for (auto* o : objs) o->waiters.push_back(&waiter);
            st.waiting.insert(&waiter);
            registered = true;
            if (milliseconds != INFINITE) g_timedWaits.fetch_add(1);
        }
        // A serving thread looks every millisecond, because nothing here notifies its condition
        // variable when a message is sent. With the real clock, a wait of 2500 ms sleeps for up to
        // 1000, 1000 and then 500 ms.
        std::uint64_t slice;
        if (serving)
            slice = 1;
        else if (plat::detail::UsingRealClock())
            slice = milliseconds == INFINITE ? 1000 : std::min<std::uint64_t>(budget - elapsed, 1000);
        else
            slice = 50;  // a manual clock wakes us when it moves; this is only a safety net
        // The lock is released during the sleep and held again afterwards. A wake without cause
        // does no harm, since the loop tests everything anew.
        waiter.cv.wait_for(lock, std::chrono::milliseconds(slice));
    }

    // The loop's lock ended with it; the clean-up takes it again.
    std::lock_guard<std::mutex> lock(st.mutex);
    // The waiter is about to go out of scope, so no object may keep its address. A wait for any
    // one object may list the same object twice; remove takes out both entries.
    if (registered) {
        for (auto* o : objs) {
            auto& ws = o->waiters;
            ws.erase(std::remove(ws.begin(), ws.end(), &waiter), ws.end());
        }
        st.waiting.erase(&waiter);
        if (milliseconds != INFINITE) g_timedWaits.fetch_sub(1);
    }
    // If the handle was closed during the wait, this may be the last reference and delete the
    // object, so it comes after the waiter lists are done with.
    for (auto* o : objs) Unref(o);
    return result;
}

// The kernel keeps 15 bytes of a thread's name and refuses a longer one outright.
void NameThread(pthread_t thread, std::string_view name)
{
    // At most 15 bytes are copied, so the last one stays zero and ends the name.
    char cut[16] = {};
    name.copy(cut, sizeof(cut) - 1);
    pthread_setname_np(thread, cut);
}

// `name` (empty: none) is set twice: by the creator before it returns, so the thread is named
// for anyone who looks once the start call is done, and by the thread itself before the body,
// so the body never runs under its creator's name.
HANDLE NewThread(std::function<DWORD()> body, DWORD* threadId, std::string name = {})
{
    State& st = S();
    auto* obj = new KernelObject(KernelObject::Kind::Thread);
    obj->refs = 2;  // the handle and the running thread
    // Taken before the thread exists, so the creator's threadId and the thread's own
    // GetCurrentThreadId agree.
    const DWORD id = AllocateThreadId();
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.live.insert(obj);
    }
    try {
        std::thread thread([obj, id, name, body = std::move(body)]() mutable {
            // Set before the start hook, so the hook and the body already see the right id.
            t_threadId = id;
            if (void (*start)() = g_threadStart.load()) start();
            if (!name.empty()) NameThread(pthread_self(), name);
            DWORD code = body();
            // The end hook runs before the thread counts as done, so a wait on the handle returns
            // only after it has finished.
            if (void (*end)() = g_threadEnd.load()) end();
            State& s = S();
            std::lock_guard<std::mutex> lock(s.mutex);
            // Both fields change under one lock, so GetExitCodeThread never sees a finished thread
            // without its code.
            obj->done = true;
            obj->exitCode = code;
            NotifyWaiters(obj);
            Unref(obj);
        });
        // The native handle has to be used before detach, after which the thread object no longer
        // refers to the thread.
        if (!name.empty()) NameThread(thread.native_handle(), name);
        thread.detach();
    } catch (const std::system_error&) {
        // No thread was started and the handle was never handed out, so the object is deleted
        // directly although its count is 2.
        std::lock_guard<std::mutex> lock(st.mutex);
        st.live.erase(obj);
        delete obj;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return obj;
}

}  // namespace

namespace plat::detail {

void WakeClockWaiters()
{
    // Each wait in progress wakes, reads the clock again and either times out or goes back to
    // sleep.
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (Waiter* w : st.waiting) w->cv.notify_one();
}

}  // namespace plat::detail

void InitializeCriticalSection(CRITICAL_SECTION*) { }
void DeleteCriticalSection(CRITICAL_SECTION*) { }
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

// The security attributes and the name are ignored, so two calls with the same name give two
// separate events.
HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const char16_t*)
{
    auto* obj = new KernelObject(KernelObject::Kind::Event);
    obj->manualReset = manualReset != FALSE;
    obj->signalled = initialState != FALSE;
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.live.insert(obj);
    return obj;
}

BOOL SetEvent(HANDLE event)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(event);
    if (!o || o->kind != KernelObject::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The state is a flag, not a count: setting an auto-reset event twice before a wait consumes
    // it releases one wait only.
    o->signalled = true;
    NotifyWaiters(o);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(event);
    if (!o || o->kind != KernelObject::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    o->signalled = false;
    return TRUE;
}

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, const char16_t*)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* obj = new KernelObject(KernelObject::Kind::Semaphore);
    obj->count = initialCount;
    obj->maximum = maximumCount;
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.live.insert(obj);
    return obj;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(semaphore);
    if (!o || o->kind != KernelObject::Kind::Semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Written as a subtraction because adding first could overflow. With a maximum of 10 and a
    // count of 8, releasing 3 is refused and the count stays 8.
    if (releaseCount > o->maximum - o->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = o->count;
    o->count += releaseCount;
    NotifyWaiters(o);
    return TRUE;
}

// The stack size and the creation flags are ignored, so the thread starts running at once.
HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD, DWORD* threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewThread([start, param]() { return start(param); }, threadId);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(thread);
    if (!o || o->kind != KernelObject::Kind::Thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = o->done ? o->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // Threads not started through NewThread, such as the main thread, get their id at the first
    // call.
    if (t_threadId == 0) t_threadId = AllocateThreadId();
    return t_threadId;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return WaitImpl(1, &handle, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    return WaitImpl(count, handles, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(handle);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is invalid from here on, and a second close fails. A wait in progress or a
    // running thread holds its own reference and carries on.
    st.live.erase(o);
    Unref(o);
    return TRUE;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

namespace plat {

HANDLE StartThread(std::function<void()> body, DWORD* threadId, const char* name)
{
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewThread(
        [body = std::move(body)]() {
            body();
            // The body returns nothing, so the exit code is 0.
            return DWORD{0};
        },
        threadId, name != nullptr ? name : "");
}

void SetCurrentThreadName(std::string_view name) { NameThread(pthread_self(), name); }

int TimedWaitCount() { return g_timedWaits.load(); }

HANDLE WrapForeignObject(IForeignObject* object)
{
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* obj = new KernelObject(KernelObject::Kind::Foreign);
    // The handle now owns the object: it is deleted with the last reference, and the caller must
    // not delete it.
    obj->foreign = object;
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.live.insert(obj);
    return obj;
}

IForeignObject* ForeignObjectOf(HANDLE handle)
{
    State& st = S();
    std::lock_guard<std::mutex> lock(st.mutex);
    KernelObject* o = LookUp(handle);
    // No reference is taken, so the pointer may be used only while something keeps the handle
    // open.
    return o && o->kind == KernelObject::Kind::Foreign ? o->foreign : nullptr;
}

bool ThreadServesSentMessages()
{
    bool (*hasQueue)() = g_hasQueue.load();
    // The same test that WaitImpl makes before a wait.
    return hasQueue && g_serve.load() && hasQueue();
}

void ServeWhileWaiting()
{
    if (int (*serve)() = g_serve.load()) serve();
}

void SetThreadHooks(void (*onStart)(), void (*onEnd)())
{
    // Each thread reads the hooks as it starts and ends, so a change also reaches threads already
    // running when they end.
    g_threadStart.store(onStart);
    g_threadEnd.store(onEnd);
}
int CurrentCpu() { return sched_getcpu(); }

void SetWaitServeHooks(bool (*hasQueue)(), int (*serve)())
{
    // The serve hook is stored first because readers load hasQueue first: one that sees the new
    // hasQueue then also finds the new serve.
    g_serve.store(serve);
    g_hasQueue.store(hasQueue);
}

}  // namespace plat
