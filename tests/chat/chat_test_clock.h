// The process clock of the chat window tests: real monotonic time, so window timers, the web
// engine's waits and the socket threads run as they do, and a wall clock that stands still until
// the test moves it or sets it. The send rules (flood, mute) and the fixed lines (the contest
// dates) read the wall clock, so they see exactly the time a test means.
//
// Which thread calls: any.
#pragma once

#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace chattest {

class SteppedWallClock : public plat::IClock {
public:
    std::uint64_t MonotonicMs() override
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    std::int64_t WallMs() override { return m_wallMs.load(); }
    void SleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Later(std::int64_t ms) { m_wallMs += ms; }
    void SetWallSeconds(std::int64_t seconds) { m_wallMs = seconds * 1000; }

private:
    std::atomic<std::int64_t> m_wallMs{
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()};
};

// Seconds since the epoch of a local date and time (the contest dates are local).
inline std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

}  // namespace chattest
