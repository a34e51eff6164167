// The latency probe on a manual clock: its posting thread posts to a window of this thread each
// period, and the wait it notes runs from the post to the window's dispatch.
#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/msg/latency_probe.h"
#include "platform/msg/msg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Ms = std::vector<std::uint32_t>;

// A real-time bound on what the posting thread does, so a fault fails instead of hanging.
template <typename Pred>
bool Within(Pred done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

class LatencyProbe : public ::testing::Test {
protected:
    plat::ManualClock clock;
    plat::ScopedClock scoped{clock};
    int handled = 0;
    HWND window = plat::CreateMessageWindow([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_LATENCY_PROBE) ++handled;
        return 0;
    });

    ~LatencyProbe() override
    {
        plat::StopLatencyProbe();
        if (IsWindow(window)) DestroyWindow(window);
    }

    // Moves the clock once the posting thread sleeps until its next post: a move that came
    // before it read the time would be lost on it.
    void Advance(std::uint64_t ms)
    {
        ASSERT_TRUE(Within([] { return plat::TimedWaitCount() > 0; }));
        clock.Advance(ms);
    }

    bool ProbeQueued()
    {
        MSG m;
        return PeekMessageW(&m, window, WM_LATENCY_PROBE, WM_LATENCY_PROBE, PM_NOREMOVE) != FALSE;
    }

    void Pump()
    {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
};

TEST_F(LatencyProbe, AWaitRunsFromThePostToTheWindowsDispatchOnTheProcessClock)
{
    ASSERT_TRUE(plat::StartLatencyProbe(window, 50));
    EXPECT_EQ(plat::LatencyProbeTarget(), window);
    Advance(49);
    Pump();
    EXPECT_EQ(handled, 0);
    Advance(1);
    ASSERT_TRUE(Within([&] { return ProbeQueued(); }));
    // The window's thread is busy for 30 ms before it comes back to its queue: meanwhile the post
    // shows as waiting that long.
    Advance(30);
    plat::LatencySamples busy = plat::TakeLatencySamples();
    EXPECT_EQ(busy.waitsMs, Ms{});
    EXPECT_EQ(busy.pendingMs, Ms{30});
    Pump();
    EXPECT_EQ(handled, 1);
    plat::LatencySamples after = plat::TakeLatencySamples();
    EXPECT_EQ(after.waitsMs, Ms{30});
    EXPECT_EQ(after.pendingMs, Ms{});
    EXPECT_EQ(after.refusedPosts, 0u);
    // Taken once: the next take starts empty. The next post comes on the period's beat (100).
    EXPECT_EQ(plat::TakeLatencySamples().waitsMs, Ms{});
    Advance(20);
    ASSERT_TRUE(Within([&] { return ProbeQueued(); }));
    Pump();
    EXPECT_EQ(plat::TakeLatencySamples().waitsMs, Ms{0});
}

TEST_F(LatencyProbe, PostsToAWindowThatIsGoneAreRefusedAndAStopEndsThem)
{
    ASSERT_TRUE(plat::StartLatencyProbe(window, 50));
    DestroyWindow(window);
    Advance(50);
    std::uint64_t refused = 0;
    ASSERT_TRUE(Within([&] { return (refused += plat::TakeLatencySamples().refusedPosts) > 0; }));
    EXPECT_EQ(refused, 1u);
    plat::StopLatencyProbe();
    EXPECT_EQ(plat::LatencyProbeTarget(), nullptr);
    EXPECT_EQ(plat::TimedWaitCount(), 0);
    EXPECT_FALSE(plat::StartLatencyProbe(window, 50));
    EXPECT_EQ(plat::LatencyProbeTarget(), nullptr);
}

TEST(LatencyProbePeriod, OnlyAWholeNumberOfMillisecondsUpToASecondSwitchesItOn)
{
    const std::vector<std::pair<const char*, std::uint32_t>> cases = {
        {nullptr, 0}, {"", 0},   {"50", 50}, {"1", 1},   {"1000", 1000}, {"0", 0},
        {"1001", 0},  {"-5", 0}, {"+5", 0},  {"5ms", 0}, {" 5", 0},      {"99999999999", 0},
    };
    for (const auto& [text, period] : cases) {
        if (text)
            ::setenv("ORMA_LATENCY_PROBE", text, 1);
        else
            ::unsetenv("ORMA_LATENCY_PROBE");
        EXPECT_EQ(plat::LatencyProbePeriodFromEnvironment(), period) << (text ? text : "unset");
    }
    ::unsetenv("ORMA_LATENCY_PROBE");
}

}  // namespace
