#include "platform/base/clock.h"

#include "platform/base/wait_internal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat {

namespace {

class RealClock : public IClock {
public:
    std::uint64_t MonotonicMs() override
    {
        // steady_clock is CLOCK_MONOTONIC here: milliseconds since boot, like Windows' tick count.
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    std::int64_t WallMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(std::uint32_t ms) override
    {
        if (ms == 0) {
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

// Never destroyed: worker threads that outlive main (the socket library's) still read the clock
// while static objects are torn down.
RealClock& TheRealClock()
{
    static RealClock* clock = new RealClock;
    return *clock;
}
std::atomic<IClock*> g_clock{nullptr};

std::mutex& g_genMutex = *new std::mutex;
std::condition_variable& g_genCv = *new std::condition_variable;
std::atomic<std::uint64_t> g_generation{0};

void BumpGeneration()
{
    {
        std::lock_guard<std::mutex> lock(g_genMutex);
        g_generation.fetch_add(1);
    }
    g_genCv.notify_all();
    detail::WakeClockWaiters();
}

}  // namespace

namespace detail {
bool UsingRealClock() { return g_clock.load() == nullptr; }
}  // namespace detail

IClock& Clock()
{
    IClock* c = g_clock.load();
    return c ? *c : TheRealClock();
}

void SetClock(IClock* clock)
{
    g_clock.store(clock == &TheRealClock() ? nullptr : clock);
    BumpGeneration();
}

std::uint64_t ClockGeneration() { return g_generation.load(); }

void WaitClockChange(std::uint64_t seen, std::uint32_t realTimeoutMs)
{
    std::unique_lock<std::mutex> lock(g_genMutex);
    g_genCv.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return g_generation.load() != seen; });
}

ManualClock::ManualClock(std::uint64_t startMs, std::int64_t wallStartMs)
    : mono_(startMs), wallOffset_(wallStartMs - static_cast<std::int64_t>(startMs))
{ }

std::uint64_t ManualClock::MonotonicMs() { return mono_.load(); }

std::int64_t ManualClock::WallMs() { return static_cast<std::int64_t>(mono_.load()) + wallOffset_.load(); }

void ManualClock::SleepMs(std::uint32_t ms)
{
    if (autoAdvance_.load()) {
        Advance(ms);
        return;
    }
    const std::uint64_t deadline = mono_.load() + ms;
    for (;;) {
        std::uint64_t gen = ClockGeneration();
        if (mono_.load() >= deadline) return;
        // A sleeper on a clock that is no longer installed would never be woken by the
        // program's own time; it still waits for this clock, as a test asked.
        WaitClockChange(gen, 50);
    }
}

void ManualClock::Advance(std::uint64_t ms)
{
    mono_.fetch_add(ms);
    BumpGeneration();
}

}  // namespace plat

DWORD GetTickCount() { return static_cast<DWORD>(plat::Clock().MonotonicMs()); }
DWORD timeGetTime() { return static_cast<DWORD>(plat::Clock().MonotonicMs()); }
ULONGLONG GetTickCount64() { return plat::Clock().MonotonicMs(); }

void Sleep(DWORD milliseconds)
{
    if (milliseconds == INFINITE) {
        for (;;) plat::Clock().SleepMs(0x7FFFFFFF);
    }
    plat::Clock().SleepMs(milliseconds);
}

std::int64_t plat_time(std::int64_t* out)
{
    std::int64_t ms = plat::Clock().WallMs();
    std::int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (out) *out = s;
    return s;
}

void _ftime64(_timeb64* tb)
{
    if (!tb) return;
    std::int64_t ms = plat::Clock().WallMs();
    std::int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    tb->time = s;
    tb->millitm = static_cast<unsigned short>(ms - s * 1000);
    std::time_t t = static_cast<std::time_t>(s);
    std::tm local{};
    localtime_r(&t, &local);
    tb->dstflag = static_cast<short>(local.tm_isdst > 0 ? 1 : 0);
    // Minutes west of UTC, without the daylight saving shift, as the runtime reports it.
    long gmtoff = local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0);
    tb->timezone = static_cast<short>(-gmtoff / 60);
}
