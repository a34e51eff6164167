/*
 * Exercises Win32-style critical sections, events, semaphores, threads and handles, with real
 * threads contending for them. Timed waits run on a ManualClock that the test advances, so a
 * deadline of seconds passes without real delay. For that, a test must know that the other thread
 * has already begun its wait: WaitProbe installs the wait-serve hooks and counts their calls from
 * marked threads. The hooks are shared by all threads, so whoever installs them also clears them
 * at the end.
 */
#include "platform/base/clock.h"
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Bounded real-time wait for a condition another thread makes true.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    // Uses the steady clock, not the platform clock, so it still runs out while a test holds a
    // ManualClock still.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Tells when a thread is inside a wait: a thread marked as owning a queue calls the serve hook
// once its wait is under way (its deadline already taken from the clock).
thread_local bool t_markedWaiter = false;
std::atomic<int> g_waitServes{0};

// Lets a test hold back until a marked thread is inside its wait. Only one probe can be useful at
// a time, as the hooks and the counter are shared. The waiting thread must call MarkThisThread
// before it waits, or Entered gives up after its five seconds and returns false.
class WaitProbe {
public:
    WaitProbe()
    {
        // Reset before the hooks go in, so that a count from an earlier test cannot make Entered
        // return too early.
        g_waitServes = 0;
        plat::SetWaitServeHooks([] { return t_markedWaiter; },
                                [] {
                                    ++g_waitServes;
                                    return 0;
                                });
    }
    ~WaitProbe() { plat::SetWaitServeHooks(nullptr, nullptr); }
    static void MarkThisThread() { t_markedWaiter = true; }
    bool Entered()
    {
        return Eventually([] { return g_waitServes.load() > 0; });
    }
};

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner may enter again, but each entry needs its own leave: the depth is 2 here, and
    // after the first leave the section is still held.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL other = TRUE;
    // The attempt has to come from another thread, as the owner would succeed. Joining at once
    // makes the plain variable readable here.
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        // The thread that entered must also leave, before it ends and the section is deleted.
        if (other) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(ev));
}

TEST(Event, ManualResetReleasesEveryWaiter)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::thread a([&] { woken += WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0; });
    std::thread b([&] { woken += WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0; });
    // It does not matter whether the threads are already waiting: a manual-reset event stays set,
    // so a late one passes straight through.
    SetEvent(ev);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    CloseHandle(ev);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);  // created signalled
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);   // and reset by that wait

    std::atomic<int> woken{0};
    std::thread a([&] { woken += WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0; });
    std::thread b([&] { woken += WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0; });
    SetEvent(ev);
    // The second SetEvent has to wait for this. An auto-reset event holds one signal, not a count,
    // so two sets in quick succession could release just one thread and leave the other join
    // hanging.
    ASSERT_TRUE(Eventually([&] { return woken == 1; }));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);  // consumed by the one waiter
    SetEvent(ev);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    CloseHandle(ev);
}

TEST(Semaphore, ReleaseBeyondMaximumFailsAndLeavesTheCount)
{
    HANDLE sem = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    ASSERT_NE(sem, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 1);
    SetLastError(0);
    previous = -1;
    // The count is at its maximum of 2, so one more is refused and nothing is added.
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    // The release is all or nothing: the count stays at 1 instead of being filled up to 2, as the
    // next two waits show.
    EXPECT_FALSE(ReleaseSemaphore(sem, 2, nullptr));  // 1 + 2 > 2
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);  // count was 2, not more
    EXPECT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 0);
    // A release of zero is a bad parameter, a different error from going over the maximum.
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(sem);

    // Creation fails when the initial count is above the maximum or negative, or when the maximum
    // is zero.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, -1, 2, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 0, nullptr), nullptr);
}

TEST(Semaphore, WakesAWaitingThread)
{
    HANDLE sem = CreateSemaphoreW(nullptr, 0, 10, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] { result = WaitForSingleObject(sem, INFINITE); });
    ReleaseSemaphore(sem, 1, nullptr);
    t.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    CloseHandle(sem);
}

TEST(Semaphore, ManyContendingThreadsKeepTheCountExact)
{
    HANDLE sem = CreateSemaphoreW(nullptr, 2, 1000, nullptr);
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // The event comes first and is never set, so each successful wait must report index 1.
            // It sends the threads through the multiple-object path while they compete for two
            // units.
            HANDLE hs[] = {ev, sem};
            for (int i = 0; i < 500; ++i) {
                if (WaitForMultipleObjects(2, hs, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
                    ReleaseSemaphore(sem, 1, nullptr);
                else
                    ADD_FAILURE() << "the event was never set";
            }
        });
    for (auto& t : threads) t.join();
    // Every wait that took a unit gave it back, so after 8 times 500 rounds exactly the initial
    // two remain.
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    CloseHandle(sem);
    CloseHandle(ev);
}

TEST(TimedWait, TimesOutOnTheManualClockOnly)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    WaitProbe probe;
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] {
        WaitProbe::MarkThisThread();
        result = WaitForSingleObject(ev, 5000);
        done = true;
    });
    // The deadline is clock time at the start of the wait plus 5000. Advancing before the thread
    // has entered would move that deadline back, and the 4999 + 1 steps below would no longer
    // reach it.
    EXPECT_TRUE(probe.Entered());
    clock.Advance(4999);
    std::this_thread::sleep_for(30ms);  // real time passing must not end the wait
    EXPECT_FALSE(done);
    clock.Advance(1);
    EXPECT_TRUE(Eventually([&] { return done.load(); }));
    // Only after a failed expectation: pushes the clock far ahead so that join can return instead
    // of hanging the run.
    if (!done) clock.Advance(1000000);
    t.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    CloseHandle(ev);
}

TEST(TimedWait, MultipleObjectsTimeOutOnTheManualClock)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    WaitProbe probe;
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    HANDLE hs[] = {a, b};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] {
        WaitProbe::MarkThisThread();
        result = WaitForMultipleObjects(2, hs, TRUE, 3000);
    });
    EXPECT_TRUE(probe.Entered());
    // The event is set while the semaphore stays at zero. The wait must not take the event early,
    // since it would be lost when the time-out comes.
    SetEvent(a);  // one of two is not enough for waitAll
    clock.Advance(3000);
    t.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // the timed-out wait consumed nothing
    CloseHandle(a);
    CloseHandle(b);
}

TEST(TimedWait, SignalBeforeTheDeadlineWins)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HANDLE sem = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] { result = WaitForSingleObject(sem, 3000); });
    // No probe is needed: whether the thread takes its deadline before or after this step, 2999
    // stays short of it, and the release is there to be found.
    clock.Advance(2999);
    ReleaseSemaphore(sem, 1, nullptr);
    t.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(sem);
}

TEST(TimedWait, ZeroTimeoutNeverBlocks)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    // The same handle twice is accepted when waiting for any object; waiting for all with a
    // duplicate is refused in the WaitMultiple test.
    HANDLE both[] = {ev, ev};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(ev);
}

TEST(WaitMultiple, AnyReturnsTheSignalledIndexAndAllNeedsEveryOne)
{
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE hs[] = {a, b};
    SetEvent(b);
    // Returns the position of the signalled handle and resets that event, so the same call then
    // times out.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_TIMEOUT);

    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // waitAll consumed nothing
    // Signals a again, since the check above used it up; the thread then lacks only b, whichever
    // of the two comes first.
    SetEvent(a);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] { result = WaitForMultipleObjects(2, hs, TRUE, INFINITE); });
    SetEvent(b);
    t.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_TIMEOUT);  // both consumed

    HANDLE dup[] = {a, a};
    EXPECT_EQ(WaitForMultipleObjects(2, dup, TRUE, 0), WAIT_FAILED);
    // A wait on no handles is an error, not a time-out.
    EXPECT_EQ(WaitForMultipleObjects(0, hs, FALSE, 0), WAIT_FAILED);
    CloseHandle(a);
    CloseHandle(b);
}

DWORD ThreadBody(void* param)
{
    auto* id = static_cast<std::atomic<DWORD>*>(param);
    *id = GetCurrentThreadId();
    // Comes back through GetExitCodeThread as the exit code.
    return 7;
}

TEST(Thread, HandleIsWaitableAndKeepsTheExitCode)
{
    std::atomic<DWORD> seenId{0};
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ThreadBody, &seenId, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(seenId.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(t));

    // Keeps the thread alive until the test opens the gate, so STILL_ACTIVE and the time-out can
    // be observed without a race.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE s = plat::StartThread([&] { WaitForSingleObject(gate, INFINITE); });
    EXPECT_TRUE(GetExitCodeThread(s, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(s, &code));
    // The callable returns nothing, and the exit code is then 0.
    EXPECT_EQ(code, 0u);
    CloseHandle(s);
    CloseHandle(gate);
}

// The calling thread's name as the kernel reports it.
std::string OwnThreadName()
{
    // The thread-self entry belongs to the reading thread, so this has to be called on the thread
    // whose name is wanted.
    std::ifstream f("/proc/thread-self/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

TEST(Thread, StartedThreadsCarryTheirNames)
{
    const std::string creator = OwnThreadName();
    // An empty name would mean the read failed, and the two inheriting cases would then compare
    // nothing of use.
    ASSERT_FALSE(creator.empty());
    struct Case {
        const char* given;
        std::string seen;
    };
    // Linux keeps 15 bytes of a thread name plus a terminating NUL. The second name just fits, and
    // the third is cut to its first 15 bytes instead of being rejected.
    const Case cases[] = {
        {"nk-runner", "nk-runner"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"a-name-longer-than-the-kernel-keeps", "a-name-longer-t"},
        {"", creator},       // no name: inherited from the creator
        {nullptr, creator},  // likewise
    };
    for (const auto& c : cases) {
        std::string seen;
        HANDLE t = plat::StartThread([&] { seen = OwnThreadName(); }, nullptr, c.given);
        ASSERT_NE(t, nullptr);
        // Must come before seen is read: the thread writes it through a reference to this loop's
        // local.
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        CloseHandle(t);
        EXPECT_EQ(seen, c.seen) << (c.given != nullptr ? c.given : "(null)");
    }
}

TEST(Thread, AThreadNamesItself)
{
    std::string seen;
    std::thread([&] {
        plat::SetCurrentThreadName("own-name");
        seen = OwnThreadName();
    }).join();
    EXPECT_EQ(seen, "own-name");
}

TEST(Handles, ClosedWhileAnotherThreadWaitsStaysValidUntilTheWaitEnds)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    WaitProbe probe;
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] {
        WaitProbe::MarkThisThread();
        result = WaitForSingleObject(ev, 1000);
        done = true;
    });
    EXPECT_TRUE(probe.Entered());
    // Closing takes the handle out of use at once, so a second close and SetEvent fail, but the
    // wait in progress goes on and ends by its own deadline at 1000.
    EXPECT_TRUE(CloseHandle(ev));
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(ev));
    EXPECT_FALSE(done);
    clock.Advance(1000);
    t.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

thread_local bool t_ownsQueue = false;
std::atomic<int> g_served{0};
// At file scope because the hooks below capture nothing and still have to reach it.
HANDLE g_servedEvent = nullptr;

TEST(WaitServeHooks, AThreadWithAQueueServesWhileItWaits)
{
    g_served = 0;
    g_servedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    plat::SetWaitServeHooks([] { return t_ownsQueue; },
                            [] {
                                // The fifth call signals the awaited event, as a served handler would.
                                if (++g_served == 5) SetEvent(g_servedEvent);
                                return 1;
                            });
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread ui([&] {
        t_ownsQueue = true;
        // Nothing but the hook sets this event, so the wait can end only if the waiting thread
        // itself keeps calling the hook, at least five times.
        result = WaitForSingleObject(g_servedEvent, INFINITE);
    });
    ui.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_GE(g_served, 5);

    // A thread without a queue only waits.
    ResetEvent(g_servedEvent);
    g_served = 0;
    // This thread's t_ownsQueue is still false, as the flag was set only in the other thread, so
    // the hook must not run here.
    EXPECT_EQ(WaitForSingleObject(g_servedEvent, 20), WAIT_TIMEOUT);
    EXPECT_EQ(g_served, 0);
    plat::SetWaitServeHooks(nullptr, nullptr);
    CloseHandle(g_servedEvent);
}

TEST(LastError, IsPerThread)
{
    SetLastError(5);
    // Starts at 1, so the 0 expected below must have been read in the new thread, not left over.
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(9);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
