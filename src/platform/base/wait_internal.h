// Private to platform/base: the link between the clock and the waits of sync.cpp.
#pragma once

namespace plat::detail {

// Wakes every thread blocked in a timed wait so it re-reads the clock (called when a manual
// clock moves or the process clock is replaced).
void WakeClockWaiters();
// True while the process runs on the real clock.
bool UsingRealClock();

}  // namespace plat::detail
