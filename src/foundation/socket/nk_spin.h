// Brief, bounded spinning before a thread of the socket library blocks. Handing work from one
// thread to another through a sleep costs a wake-up of tens of microseconds, while during a
// stream of messages the next item follows within microseconds. A spin is only worth it while
// the thread that will provide the item runs on another processor: when that thread was last
// seen on the spinner's own processor, the spinner stops at once so that it can run.
#pragma once

#include "platform/base/sync.h"

#include <atomic>
#include <chrono>

namespace nk_spin {

constexpr std::chrono::microseconds kAfterWork{50};

inline int CurrentCpu() { return plat::CurrentCpu(); }

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// True as soon as ready() holds; false when `limit` passed without it or when the providing
// thread's processor (`partnerCpu`, -1 unknown) is the spinner's own.
template <class Ready>
bool SpinFor(Ready ready, const std::atomic<int>& partnerCpu, std::chrono::microseconds limit = kAfterWork)
{
    if (ready()) return true;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (unsigned i = 1;; ++i) {
        if (ready()) return true;
        if ((i & 15) == 0) {
            const int cpu = CurrentCpu();
            if ((cpu >= 0 && partnerCpu.load(std::memory_order_relaxed) == cpu) ||
                std::chrono::steady_clock::now() >= end)
                return ready();
        }
        CpuRelax();
    }
}

}  // namespace nk_spin
