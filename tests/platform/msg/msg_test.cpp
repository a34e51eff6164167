// The message layer with real threads: sends across threads, posts, owned records, timers on a
// manual clock, modal loops, and the waits that must keep serving sends.
#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/msg/msg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_RECORD = WM_USER + 2;

// Pumps the calling thread's queue until `done` holds or a generous real-time bound passes, so a
// fault fails the test instead of hanging it.
template <typename Pred>
bool PumpUntil(Pred done, int boundMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Record {
    static inline std::atomic<int> alive{0};
    int value;
    explicit Record(int v) : value(v) { ++alive; }
    ~Record() { --alive; }
};

TEST(Msg, WorkerSendRunsHandlerOnOwnerThreadAndReturnsItsResult)
{
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> handlerThread{0};
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_TEST) {
            handlerThread = GetCurrentThreadId();
            return static_cast<LRESULT>(wp * 10 + lp);
        }
        return 0;
    });
    ASSERT_NE(hwnd, nullptr);
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = SendMessageW(hwnd, WM_TEST, 4, 2);
        returned = true;
    });
    // The worker must stay blocked until the owner pumps.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned.load());
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handlerThread.load(), uiThread);
    DestroyWindow(hwnd);
}

TEST(Msg, SendOnOwnerThreadIsDirectAndReentrant)
{
    int depth = 0;
    int maxDepth = 0;
    HWND hwnd = nullptr;
    hwnd = plat::CreateMessageWindow([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != WM_TEST) {
            return 0;
        }
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        LRESULT r = wp == 0 ? 1 : SendMessageW(h, WM_TEST, wp - 1, 0) + 1;
        --depth;
        return r;
    });
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST, 5, 0), 6);
    EXPECT_EQ(maxDepth, 6);
    DestroyWindow(hwnd);
}

TEST(Msg, DeadAndStaleHandles)
{
    HWND a = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    EXPECT_TRUE(IsWindow(a));
    EXPECT_EQ(SendMessageW(a, WM_TEST, 0, 0), 7);
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(SendMessageW(a, WM_TEST, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(a, WM_TEST, 0, 0));
    // The freed slot's next tenant must not answer to the old handle.
    HWND b = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; });
    EXPECT_NE(a, b);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(SendMessageW(a, WM_TEST, 0, 0), 0);
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345678)));
    // A worker asking about the handle is safe too.
    std::atomic<BOOL> seen{TRUE};
    std::thread([&] { seen = IsWindow(a); }).join();
    EXPECT_FALSE(seen.load());
    DestroyWindow(b);
}

TEST(Msg, CreateRefusedByHandler)
{
    HWND h =
        plat::CreateMessageWindow([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_CREATE ? -1 : 0; });
    EXPECT_EQ(h, nullptr);
}

TEST(Msg, DestroyOrderParentChildren)
{
    std::vector<std::string> log;
    auto proc = [&](const std::string& name) {
        return [&, name](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_DESTROY) log.push_back(name + ".destroy");
            if (msg == WM_NCDESTROY) log.push_back(name + ".ncdestroy");
            return 0;
        };
    };
    HWND parent = plat::CreateMessageWindow(proc("p"));
    HWND child = plat::CreateMessageWindow(proc("c"), parent);
    HWND grandchild = plat::CreateMessageWindow(proc("g"), child);
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(log, (std::vector<std::string>{"p.destroy", "c.destroy", "g.destroy", "g.ncdestroy", "c.ncdestroy",
                                             "p.ncdestroy"}));
}

TEST(Msg, PostsFromOneThreadArriveInOrder)
{
    std::vector<WPARAM> got;
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TEST) got.push_back(wp);
        return 0;
    });
    constexpr int kCount = 5000;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(PostMessageW(hwnd, WM_TEST, static_cast<WPARAM>(i), 0));
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return got.size() == kCount; }));
    worker.join();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(got[i], static_cast<WPARAM>(i));
    }
    DestroyWindow(hwnd);
}

TEST(Msg, OwnedRecordReachesHandlerOrIsFreed)
{
    int received = 0;
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_RECORD) {
            auto* r = reinterpret_cast<Record*>(lp);
            received += r->value;
            delete r;  // the handler takes the record over
        }
        return 0;
    });
    ASSERT_TRUE(plat::PostOwnedMessage(hwnd, WM_RECORD, 0, new Record(5)));
    ASSERT_TRUE(PumpUntil([&] { return received == 5; }));
    EXPECT_EQ(Record::alive.load(), 0);

    const auto freedBefore = plat::FreedOwnedRecords();
    // Queued for a window that is then destroyed: freed by the layer.
    std::thread([&] {
        for (int i = 0; i < 3; ++i) plat::PostOwnedMessage(hwnd, WM_RECORD, 0, new Record(1));
    }).join();
    EXPECT_EQ(Record::alive.load(), 3);
    DestroyWindow(hwnd);
    EXPECT_EQ(Record::alive.load(), 0);
    // Posted to a handle that is already stale: freed at once, and the post fails.
    EXPECT_FALSE(plat::PostOwnedMessage(hwnd, WM_RECORD, 0, new Record(1)));
    EXPECT_EQ(Record::alive.load(), 0);
    EXPECT_EQ(plat::FreedOwnedRecords() - freedBefore, 4u);
    EXPECT_EQ(received, 5);
    // Posted to no window at all: freed the same way.
    EXPECT_FALSE(plat::PostOwnedMessage(HWND{}, WM_RECORD, 0, new Record(1)));
    EXPECT_EQ(Record::alive.load(), 0);
    EXPECT_EQ(plat::FreedOwnedRecords() - freedBefore, 5u);
}

TEST(Msg, RecordsQueuedForAThreadThatEndsAreFreed)
{
    std::atomic<HWND> hwnd{nullptr};
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        SetEvent(ready);
        WaitForSingleObject(go, INFINITE);
        // Leaves without destroying its window or pumping.
    });
    WaitForSingleObject(ready, INFINITE);
    plat::PostOwnedMessage(hwnd.load(), WM_RECORD, 0, new Record(1));
    EXPECT_EQ(Record::alive.load(), 1);
    SetEvent(go);
    owner.join();
    EXPECT_EQ(Record::alive.load(), 0);
    CloseHandle(ready);
    CloseHandle(go);
}

TEST(Msg, SendServedWhileOwnerRunsNestedModalLoop)
{
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> servedOn{0};
    plat::ModalLoopId loop = plat::BeginModalLoop();
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            servedOn = GetCurrentThreadId();
            return 77;
        }
        return 0;
    });
    std::atomic<LRESULT> result{0};
    std::thread worker([&] {
        result = SendMessageW(hwnd, WM_TEST, 0, 0);
        plat::EndModalLoop(loop, 5);
    });
    EXPECT_EQ(plat::RunModalLoop(loop), 5);
    worker.join();
    EXPECT_EQ(result.load(), 77);
    EXPECT_EQ(servedOn.load(), uiThread);
    DestroyWindow(hwnd);
}

TEST(Msg, SendServedWhileOwnerWaitsOnEvent)
{
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = plat::CreateMessageWindow(
        [](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT { return msg == WM_TEST ? static_cast<LRESULT>(wp + 1) : 0; });
    std::atomic<LRESULT> result{0};
    std::thread worker([&] {
        // The worker sends to the UI thread and only then lets the UI thread's wait end.
        result = SendMessageW(hwnd, WM_TEST, 41, 0);
        SetEvent(finished);
    });
    EXPECT_EQ(WaitForSingleObject(finished, 10000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(result.load(), 42);
    DestroyWindow(hwnd);
    CloseHandle(finished);
}

TEST(Msg, BoundedWaitServesSendsAndStillEndsOnTheClock)
{
    // The shape of the UI thread's wait for a socket to close: a 3000 ms wait on an event that
    // nobody sets, while a worker sends to the UI thread. The send is answered during the wait,
    // and the wait ends when the clock says so.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> servedOn{0};
    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != WM_TEST) return 0;
        servedOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wp + 1);
    });
    std::atomic<LRESULT> result{0};
    std::thread worker([&] {
        result = SendMessageW(hwnd, WM_TEST, 6, 0);
        // Answered while the wait still runs: its time has not moved yet.
        while (plat::TimedWaitCount() == 0) std::this_thread::yield();
        clock.Advance(2999);
        clock.Advance(1);
    });
    EXPECT_EQ(WaitForSingleObject(closed, 3000), WAIT_TIMEOUT);
    worker.join();
    EXPECT_EQ(result.load(), 7);
    EXPECT_EQ(servedOn.load(), uiThread);
    DestroyWindow(hwnd);
    CloseHandle(closed);
}

TEST(Msg, CrossSendsBetweenTwoWindowOwnersDoNotDeadlock)
{
    // Each thread sends to the other's window from inside its own handler.
    std::atomic<HWND> workerWnd{nullptr};
    std::atomic<bool> stop{false};
    HWND uiWnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        return msg == WM_TEST ? static_cast<LRESULT>(wp * 2) : 0;
    });
    std::thread worker([&] {
        workerWnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
            // Calls back into the UI thread, which is blocked in its send to us.
            return msg == WM_TEST ? SendMessageW(uiWnd, WM_TEST, wp, 0) + 1 : 0;
        });
        while (!stop) {
            MSG m;
            if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyWindow(workerWnd);
    });
    while (!workerWnd.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(SendMessageW(workerWnd.load(), WM_TEST, i, 0), i * 2 + 1);
    }
    stop = true;
    worker.join();
    DestroyWindow(uiWnd);
}

TEST(Msg, SenderIsReleasedWhenTargetWindowIsDestroyed)
{
    std::atomic<bool> sent{false};
    HWND hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        sent = true;
        result = SendMessageW(hwnd, WM_TEST, 0, 0);
    });
    while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DestroyWindow(hwnd);  // without pumping: the queued send must not be left hanging
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Msg, NestedModalLoopsReturnTheirOwnResults)
{
    std::vector<LRESULT> results;
    plat::ModalLoopId outer = plat::BeginModalLoop();
    HWND hwnd = plat::CreateMessageWindow([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            plat::ModalLoopId inner = plat::BeginModalLoop();
            PostMessageW(h, WM_TEST + 1, static_cast<WPARAM>(inner), 0);
            results.push_back(plat::RunModalLoop(inner));
        } else if (msg == WM_TEST + 1) {
            // The outer loop is ended first: the inner one must keep running until its own end.
            plat::EndModalLoop(outer, 1);
            PostMessageW(h, WM_TEST + 2, wp, 0);
        } else if (msg == WM_TEST + 2) {
            plat::EndModalLoop(static_cast<plat::ModalLoopId>(wp), 2);
        }
        return 0;
    });
    PostMessageW(hwnd, WM_TEST, 0, 0);
    EXPECT_EQ(plat::RunModalLoop(outer), 1);
    EXPECT_EQ(results, std::vector<LRESULT>{2});
    DestroyWindow(hwnd);
}

// The loop's wait is pluggable (the window layer waits in Qt's event loop). A thread WM_NULL only
// wakes the loop: it is not work, so the idle work does not run again for it; a wait that may
// have dispatched messages itself makes the idle work run again.
TEST(Msg, ModalLoopWaitIsPluggableAndAThreadNullIsNotWork)
{
    struct Case {
        const char* name;
        bool postThreadNull;     // onIdle posts a thread WM_NULL the first time it runs
        bool waitDispatched;     // what the wait answers
        int idlesBeforeTheWait;  // onIdle runs seen when the loop first waits
    };
    const Case cases[] = {
        {"quiet queue: one idle, then the wait", false, false, 1},
        {"thread WM_NULL is dropped, not work", true, false, 1},
        {"wait that dispatched: idle again", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::ModalLoopId loop = plat::BeginModalLoop();
        int idles = 0;
        int waits = 0;
        int idlesAtFirstWait = -1;
        const LRESULT r = plat::RunModalLoop(
            loop,
            [&] {
                ++idles;
                if (c.postThreadNull && idles == 1) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
            },
            [&] {
                if (++waits == 1) idlesAtFirstWait = idles;
                // The second wait ends the loop: a wait that dispatched has seen one more idle.
                if (waits == 2) plat::EndModalLoop(loop, 9);
                return c.waitDispatched;
            });
        EXPECT_EQ(r, 9);
        EXPECT_EQ(idlesAtFirstWait, c.idlesBeforeTheWait);
        EXPECT_EQ(idles, c.waitDispatched ? 2 : 1);
        MSG m;
        EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the WM_NULL was taken by the loop";
    }
}

TEST(Msg, QuitEndsModalLoopAndReachesOuterLoop)
{
    plat::ModalLoopId loop = plat::BeginModalLoop();
    PostQuitMessage(3);
    EXPECT_EQ(plat::RunModalLoop(loop), -1);
    MSG m;
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

class MsgTimers : public ::testing::Test {
protected:
    plat::ManualClock clock;
    plat::ScopedClock scoped{clock};

    std::vector<UINT_PTR> Drain()
    {
        std::vector<UINT_PTR> fired;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) fired.push_back(m.wParam);
            DispatchMessageW(&m);
        }
        return fired;
    }
};

TEST_F(MsgTimers, ResetWithSameIdFiresOncePerPeriodOnTheNewPeriod)
{
    HWND hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(SetTimer(hwnd, 101113, 100, nullptr), 0u);
    clock.Advance(99);
    EXPECT_TRUE(Drain().empty());
    clock.Advance(1);
    EXPECT_EQ(Drain(), std::vector<UINT_PTR>{101113});
    EXPECT_TRUE(Drain().empty());
    // Re-armed with a longer period: the old one is gone.
    SetTimer(hwnd, 101113, 300, nullptr);
    clock.Advance(100);
    EXPECT_TRUE(Drain().empty());
    clock.Advance(200);
    EXPECT_EQ(Drain(), std::vector<UINT_PTR>{101113});
    // A long stall gives one tick, not a burst.
    clock.Advance(3000);
    EXPECT_EQ(Drain(), std::vector<UINT_PTR>{101113});
    EXPECT_TRUE(KillTimer(hwnd, 101113));
    EXPECT_FALSE(KillTimer(hwnd, 101113));
    clock.Advance(1000);
    EXPECT_TRUE(Drain().empty());
    DestroyWindow(hwnd);
}

TEST_F(MsgTimers, AReSetTimerTicksOncePerNewPeriodCountedFromTheReSet)
{
    struct Case {
        const char* what;
        UINT first;       // period before the re-set
        UINT before;      // clock steps (each pumped) before the re-set
        bool oldDue;      // the old period has run out, unpumped, when the re-set comes
        UINT period;      // period after the re-set
        bool fromWorker;  // the re-set comes from another thread
    };
    const Case cases[] = {
        {"longer, mid-period", 100, 50, false, 300, false},
        {"shorter, just before the old tick", 300, 299, false, 100, false},
        {"same period, old tick due but not taken", 100, 30, true, 100, false},
        {"from a worker", 200, 10, false, 70, true},
        {"from a worker, old tick due", 40, 5, true, 90, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint64_t> ticks;
        HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
            if (msg == WM_TIMER && wp == 42) ticks.push_back(GetTickCount64());
            return 0;
        });
        ASSERT_NE(SetTimer(hwnd, 42, c.first, nullptr), 0u);
        for (UINT i = 0; i < c.before; ++i) {
            clock.Advance(1);
            Drain();
        }
        if (c.oldDue) clock.Advance(c.first);
        ticks.clear();
        const std::uint64_t reset = GetTickCount64();
        if (c.fromWorker)
            std::thread([&] { SetTimer(hwnd, 42, c.period, nullptr); }).join();
        else
            SetTimer(hwnd, 42, c.period, nullptr);
        for (UINT i = 0; i < 4 * c.period; ++i) {
            clock.Advance(1);
            Drain();
        }
        std::vector<std::uint64_t> expected;
        for (std::uint64_t k = 1; k <= 4; ++k) expected.push_back(reset + k * c.period);
        EXPECT_EQ(ticks, expected) << c.what;
        DestroyWindow(hwnd);
    }
}

TEST_F(MsgTimers, TimersArePerWindowAndDieWithIt)
{
    std::vector<std::pair<HWND, UINT_PTR>> ticks;
    auto proc = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) ticks.emplace_back(h, wp);
        return 0;
    };
    HWND a = plat::CreateMessageWindow(proc);
    HWND b = plat::CreateMessageWindow(proc);
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 1, 10, nullptr);
    clock.Advance(10);
    Drain();
    EXPECT_EQ(ticks.size(), 2u);
    DestroyWindow(a);
    ticks.clear();
    clock.Advance(10);
    Drain();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].first, b);
    DestroyWindow(b);
}

TEST_F(MsgTimers, ThreadTimerCallsItsProcedure)
{
    static int calls = 0;
    calls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    clock.Advance(50);
    Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(MsgTimers, TimerFiresInsideModalLoopAndCanEndIt)
{
    plat::ModalLoopId loop = plat::BeginModalLoop();
    int ticks = 0;
    HWND hwnd = plat::CreateMessageWindow([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && wp == 7) {
            if (++ticks == 1) {
                SetTimer(h, 7, 20, nullptr);  // replaced inside the loop
            } else {
                plat::EndModalLoop(loop, ticks);
            }
        }
        return 0;
    });
    SetTimer(hwnd, 7, 10, nullptr);
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        while (!stop) {
            clock.Advance(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(plat::RunModalLoop(loop), 2);
    stop = true;
    driver.join();
    DestroyWindow(hwnd);
}

TEST(Msg, PostThreadMessageReachesLoopWithoutWindow)
{
    plat::EnsureMessageQueue();
    const DWORD me = GetCurrentThreadId();
    std::thread([&] { EXPECT_TRUE(PostThreadMessageW(me, 0x7461, 1, 2)); }).join();
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, 0x7461u);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_TEST, 0, 0));
}

TEST(Msg, WakeHookIsCalledForPostsAndSends)
{
    std::atomic<int> wakes{0};
    plat::EnsureMessageQueue();
    plat::SetQueueWakeHook(GetCurrentThreadId(), [&] { ++wakes; });
    HWND hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    std::thread([&] { PostMessageW(hwnd, WM_TEST, 0, 0); }).join();
    EXPECT_GE(wakes.load(), 1);
    plat::SetQueueWakeHook(GetCurrentThreadId(), {});
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyWindow(hwnd);
}

TEST(Msg, SendTimeoutGivesUpWithoutAnswer)
{
    HWND hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 3; });
    std::atomic<LRESULT> ok{-1};
    std::thread([&] {
        DWORD_PTR r = 0;
        ok = SendMessageTimeoutW(hwnd, WM_TEST, 0, 0, 0, 30, &r);
    }).join();
    EXPECT_EQ(ok.load(), FALSE);
    // The abandoned call is served harmlessly later, or not at all.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyWindow(hwnd);
}

TEST(Msg, AnUnansweredTimedSendIsWithdrawnBeforeItsParametersGo)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    std::atomic<int> handled{0};
    HWND hwnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_TEST) {
            // Reads the sender's record, which must still be there.
            handled += *reinterpret_cast<const int*>(lp);
        }
        return 0;
    });
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> ok{-1};
    std::thread sender([&] {
        auto* record = new int(1);
        DWORD_PTR r = 0;
        ok = SendMessageTimeoutW(hwnd, WM_TEST, 0, reinterpret_cast<LPARAM>(record), 0, 500, &r);
        delete record;  // the sender's record ends with its call
        returned = true;
    });
    // The owner does not pump until the sender has given up on the manual clock's time.
    while (!returned.load()) {
        clock.Advance(100);
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(ok.load(), FALSE);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(plat::ServeSentMessages(), 0);
    EXPECT_EQ(handled.load(), 0);

    // An answer in time still arrives.
    std::thread answered([&] {
        auto* record = new int(2);
        DWORD_PTR r = 9;
        ok = SendMessageTimeoutW(hwnd, WM_TEST, 0, reinterpret_cast<LPARAM>(record), 0, 500, &r);
        EXPECT_EQ(r, 0u);
        delete record;
    });
    EXPECT_TRUE(PumpUntil([&] { return handled.load() == 2; }));
    answered.join();
    EXPECT_EQ(ok.load(), TRUE);
    DestroyWindow(hwnd);
}

}  // namespace

namespace {

TEST(Msg, ReparentedChildDiesWithItsNewParent)
{
    auto quiet = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    HWND first = plat::CreateMessageWindow(quiet);
    HWND second = plat::CreateMessageWindow(quiet);
    HWND child = plat::CreateMessageWindow(quiet, first);
    EXPECT_TRUE(plat::SetParentWindow(child, second));
    EXPECT_EQ(plat::GetParentWindow(child), second);
    EXPECT_FALSE(plat::SetParentWindow(child, child));
    DestroyWindow(first);
    EXPECT_TRUE(IsWindow(child));
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(child));
}

TEST(Msg, ModalLoopEndIsVisibleBeforeTheLoopReturns)
{
    plat::ModalLoopId loop = plat::BeginModalLoop();
    EXPECT_FALSE(plat::IsModalLoopEnded(loop));
    plat::EndModalLoop(loop, 4);
    EXPECT_TRUE(plat::IsModalLoopEnded(loop));
    EXPECT_EQ(plat::RunModalLoop(loop), 4);
    EXPECT_TRUE(plat::IsModalLoopEnded(loop));
}

}  // namespace

namespace {

TEST(Msg, RecordsInBothParametersAreFreedWhenTheWindowIsGone)
{
    static std::atomic<int> freedW{0};
    static std::atomic<int> freedL{0};
    HWND hwnd = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    auto* w = new Record(1);
    auto* l = new Record(2);
    ASSERT_TRUE(plat::PostMessageWithDeleters(
        hwnd, WM_RECORD, reinterpret_cast<WPARAM>(w), reinterpret_cast<LPARAM>(l),
        [](WPARAM p) {
            delete reinterpret_cast<Record*>(p);
            ++freedW;
        },
        [](LPARAM p) {
            delete reinterpret_cast<Record*>(p);
            ++freedL;
        }));
    DestroyWindow(hwnd);
    EXPECT_EQ(freedW.load(), 1);
    EXPECT_EQ(freedL.load(), 1);
    EXPECT_EQ(Record::alive.load(), 0);
    // A stale handle frees at once, the wParam record included.
    EXPECT_FALSE(plat::PostMessageWithDeleters(
        hwnd, WM_RECORD, reinterpret_cast<WPARAM>(new Record(3)), 0,
        [](WPARAM p) { delete reinterpret_cast<Record*>(p); }, nullptr));
    EXPECT_EQ(Record::alive.load(), 0);
}

}  // namespace

namespace {

TEST(Msg, AWindowWhoseThreadHasEndedTakesNothingMore)
{
    HWND orphan = nullptr;
    std::thread([&] {
        orphan = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; });
    }).join();
    // The window ended with its thread: the handle is stale, and nothing may wait or pile up
    // behind it.
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(plat::GetWindowThreadId(orphan), 0u);
    EXPECT_EQ(SendMessageW(orphan, WM_TEST, 0, 0), 0);
    EXPECT_FALSE(plat::PostOwnedMessage(orphan, WM_RECORD, 0, new Record(1)));
    EXPECT_EQ(Record::alive.load(), 0);
    EXPECT_FALSE(PostMessageW(orphan, WM_TEST, 0, 0));
}

}  // namespace

namespace {

TEST(Msg, AThreadThatEndsTakesItsWindowsAndReleasesTheirProcedures)
{
    auto state = std::make_shared<int>(0);
    std::vector<HWND> windows;
    HWND survivor = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 4; });
    std::thread([&] {
        HWND parent = plat::CreateMessageWindow([state](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        windows = {parent,
                   plat::CreateMessageWindow([state](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, parent)};
        EXPECT_EQ(state.use_count(), 3);
    }).join();
    for (HWND h : windows) {
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_EQ(state.use_count(), 1);  // the procedures went with the windows
    // Windows of other threads are untouched, and the freed slots serve new windows under new
    // handles.
    EXPECT_TRUE(IsWindow(survivor));
    EXPECT_EQ(SendMessageW(survivor, WM_TEST, 0, 0), 4);
    HWND next = plat::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 6; });
    for (HWND h : windows) {
        EXPECT_NE(next, h);
    }
    EXPECT_EQ(SendMessageW(next, WM_TEST, 0, 0), 6);
    DestroyWindow(next);
    DestroyWindow(survivor);
}

}  // namespace
