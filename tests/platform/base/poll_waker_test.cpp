// The poll loop's wake descriptor: readable after a wake until drained, wakes folding together,
// and a wake from another thread ending a wait without a time-out.
#include "platform/base/poll_waker.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

namespace {

bool Readable(const plat::PollWaker& waker, int timeoutMs)
{
    pollfd p{waker.Fd(), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

TEST(PollWaker, ReadableFromWakeUntilDrained)
{
    plat::PollWaker waker;
    ASSERT_GE(waker.Fd(), 0);
    EXPECT_FALSE(Readable(waker, 0));
    waker.Wake();
    waker.Wake();
    EXPECT_TRUE(Readable(waker, 0));
    waker.Drain();
    EXPECT_FALSE(Readable(waker, 0)) << "one drain takes every wake so far";
    waker.Drain();  // nothing to take: returns at once
    EXPECT_FALSE(Readable(waker, 0));
}

TEST(PollWaker, AnotherThreadEndsAWaitWithoutTimeOut)
{
    plat::PollWaker waker;
    std::thread other([&] { waker.Wake(); });
    EXPECT_TRUE(Readable(waker, -1));
    other.join();
}

}  // namespace
