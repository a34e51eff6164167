// How long a thread's queue keeps a posted message waiting. A thread of its own ("latency-probe")
// posts WM_LATENCY_PROBE (msg.h) to one window every period of the process clock, the moment of
// posting in the message; when DispatchMessageW hands it to the window, the time it waited is
// noted. The window's procedure takes it for a message it has no handler for and does nothing.
//
// The program runs it only when asked: ORMA_LATENCY_PROBE gives the period, and the inspection
// channel's `latency` request names the window and takes what was noted (the benchmark of a
// crowded room measures the room window's wait so). Without the variable nothing is posted.
//
// Which thread calls: any (the waits are noted on the window's thread, as it dispatches).
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>
#include <vector>

namespace plat {

struct LatencySamples {
    std::vector<std::uint32_t> waitsMs;    // posts dispatched since the last take: post to dispatch
    std::vector<std::uint32_t> pendingMs;  // posts not dispatched yet: how long each has waited so far
    std::uint64_t refusedPosts = 0;        // posts the layer refused (the window gone) since the last take
};

// Posts to `target` every `periodMs` from now on; a probe already running stops first and what it
// noted goes. False for a period of 0 or a window that is not there.
bool StartLatencyProbe(HWND target, std::uint32_t periodMs);
// The window posted to; null while no probe runs.
HWND LatencyProbeTarget();
// What was noted since the last take (or the start), and forgets it.
LatencySamples TakeLatencySamples();
// Stops posting and forgets what was noted; waits for the posting thread to end.
void StopLatencyProbe();
// The period ORMA_LATENCY_PROBE asks for, in milliseconds (1 to 1000); 0 when it is unset or
// not such a number.
std::uint32_t LatencyProbePeriodFromEnvironment();

}  // namespace plat
