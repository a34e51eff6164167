// The one clock of the process. GetTickCount, timeGetTime, time, _ftime, Sleep, every timed wait
// and every window timer read it, so a test can swap in a manual clock and drive time without
// sleeping.
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace plat {

class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual std::uint64_t MonotonicMs() = 0;
    // Wall-clock milliseconds since 1970-01-01 UTC.
    virtual std::int64_t WallMs() = 0;
    // Blocks the calling thread for the given span of this clock's time.
    virtual void SleepMs(std::uint32_t ms) = 0;
};

// Which thread calls: any.
IClock& Clock();
// Installs a clock for the whole process (null restores the real one). The caller keeps
// ownership and must keep it alive until it is replaced.
void SetClock(IClock* clock);

// Registers for clock changes: waits on a manual clock re-check their deadlines whenever it
// moves. Returns a counter that changes with every advance.
std::uint64_t ClockGeneration();
// Blocks until the clock generation differs from `seen` or `realTimeoutMs` of real time pass.
void WaitClockChange(std::uint64_t seen, std::uint32_t realTimeoutMs);

// A clock that moves only when told. Sleep blocks until another thread advances the clock past
// the sleeper's deadline (or, with auto-advance on, moves the clock itself and returns at once).
class ManualClock : public IClock {
public:
    explicit ManualClock(std::uint64_t startMs = 1000000, std::int64_t wallStartMs = 1700000000000LL);
    std::uint64_t MonotonicMs() override;
    std::int64_t WallMs() override;
    void SleepMs(std::uint32_t ms) override;
    void Advance(std::uint64_t ms);
    void SetAutoAdvance(bool on) { autoAdvance_ = on; }

private:
    std::atomic<std::uint64_t> mono_;
    std::atomic<std::int64_t> wallOffset_;
    std::atomic<bool> autoAdvance_{false};
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
};

}  // namespace plat

// 32-bit millisecond counters that wrap after 49.7 days, as the Windows ones do.
DWORD GetTickCount();
DWORD timeGetTime();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);

// Seconds since 1970 from the process clock (the C runtime's time() reads the real clock).
std::int64_t plat_time(std::int64_t* out);

struct _timeb64 {
    std::int64_t time;
    unsigned short millitm;
    short timezone;
    short dstflag;
};
void _ftime64(_timeb64* tb);
