/*
 * Runs the Windows-style tick, wall-time and sleep calls against a manual clock, so that time
 * moves just when a test moves it. The clock is built before the scope object that installs it, so
 * the scope ends while the clock still exists. Two tests add a second thread, which must be woken
 * by clock changes and not by real time.
 */
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(TickCount, WrapsAtThirtyTwoBits)
{
    plat::ManualClock clock(0xFFFFFFFFull - 10);
    plat::ScopedClock scoped(clock);
    const DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFFF5u);
    EXPECT_EQ(timeGetTime(), before);
    clock.Advance(20);
    // The full count is 0xFFFFFFF5 + 20 = 0x100000009, and the 32-bit calls keep its low half, 9.
    EXPECT_EQ(GetTickCount(), 9u);
    EXPECT_EQ(timeGetTime(), 9u);
    EXPECT_EQ(GetTickCount64(), 0x100000009ull);
    // Unsigned subtraction works modulo 2^32: 9 - 0xFFFFFFF5 = 9 + 11 = 20.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 20u);  // differences survive the wrap
}

TEST(WallTime, TimeAndFtimeReadTheProcessClock)
{
    plat::ManualClock clock(5000, 1700000000123LL);
    plat::ScopedClock scoped(clock);
    std::int64_t t = 0;
    EXPECT_EQ(plat_time(&t), 1700000000);
    EXPECT_EQ(t, 1700000000);
    _timeb64 tb{};
    _ftime64(&tb);
    EXPECT_EQ(tb.time, 1700000000);
    EXPECT_EQ(tb.millitm, 123);
    // 123 + 1900 = 2023 ms, so two whole seconds carry over and 23 ms remain.
    clock.Advance(1900);
    _ftime64(&tb);
    EXPECT_EQ(tb.time, 1700000002);
    EXPECT_EQ(tb.millitm, 23);
    EXPECT_EQ(plat_time(nullptr), 1700000002);
}

TEST(SleepOnManualClock, ReturnsOnlyWhenTheClockPassesTheDeadline)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> before{0}, after{0};
    std::thread sleeper([&] {
        before = GetTickCount64();
        Sleep(500);
        after = GetTickCount64();
        done = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(done);  // real time alone never ends it
    // The sleeper may start late, so the clock keeps moving until it reports done.
    for (int i = 0; i < 100000 && !done; ++i) {
        clock.Advance(10);
        std::this_thread::sleep_for(200us);
    }
    sleeper.join();
    EXPECT_GE(after - before, 500u);  // never early
}

TEST(SleepOnManualClock, AutoAdvanceMovesTheClockItself)
{
    plat::ManualClock clock(100);
    plat::ScopedClock scoped(clock);
    // Sleep itself now adds its 1000 to the starting 100, so no second thread is needed.
    clock.SetAutoAdvance(true);
    Sleep(1000);
    EXPECT_EQ(GetTickCount64(), 1100u);
}

TEST(ClockGeneration, ChangesWithEveryAdvanceAndWakesWaiters)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    // Read before the thread starts, so an advance that comes before the wait begins still counts
    // as a change.
    const std::uint64_t seen = plat::ClockGeneration();
    std::thread waiter([&] { plat::WaitClockChange(seen, 60000); });
    clock.Advance(1);
    waiter.join();  // returns long before its real-time limit
    EXPECT_NE(plat::ClockGeneration(), seen);
}

TEST(RealClock, IsRestoredAfterTheScope)
{
    {
        plat::ManualClock clock(42);
        plat::ScopedClock scoped(clock);
        EXPECT_EQ(GetTickCount64(), 42u);
    }
    const auto steady =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const auto tick = static_cast<long long>(GetTickCount64());
    EXPECT_LE(std::llabs(tick - steady), 1000);
    const auto wall =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(std::llabs(plat_time(nullptr) - wall), 2);
}

}  // namespace
