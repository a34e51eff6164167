#include "platform/msg/latency_probe.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/msg/msg.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace plat {

namespace {

struct Post {
    std::uint64_t sequence;
    std::uint64_t atMs;
};

struct Probe {
    // Start and stop, one at a time.
    std::mutex control;
    HANDLE thread = nullptr;
    HANDLE stop = nullptr;
    // What the posting thread and the dispatching thread share.
    std::mutex lock;
    HWND target = nullptr;
    std::uint64_t nextSequence = 1;  // never reused, so a post of an earlier probe is never taken for one of this
    std::deque<Post> pending;
    std::vector<std::uint32_t> waits;
    std::uint64_t refused = 0;
};

// Outlives every thread that may still dispatch at the process's end.
Probe& TheProbe()
{
    static Probe* probe = new Probe;
    return *probe;
}

std::uint32_t Clamp(std::uint64_t ms)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// The posting thread: one post each period, on the period's beat; a beat missed (the machine
// held this thread up) is skipped rather than made up with a burst.
void PostEachPeriod(Probe& p, HANDLE stop, HWND target, std::uint32_t periodMs)
{
    std::uint64_t due = Clock().MonotonicMs() + periodMs;
    for (;;) {
        const std::uint64_t now = Clock().MonotonicMs();
        if (now < due) {
            if (WaitForSingleObject(stop, static_cast<DWORD>(due - now)) != WAIT_TIMEOUT) return;
            continue;
        }
        std::uint64_t sequence = 0;
        {
            // Listed before the post: the window's thread may dispatch it at once.
            std::lock_guard<std::mutex> g(p.lock);
            sequence = p.nextSequence++;
            p.pending.push_back(Post{sequence, now});
        }
        if (!PostMessageW(target, WM_LATENCY_PROBE, static_cast<WPARAM>(sequence), static_cast<LPARAM>(now))) {
            std::lock_guard<std::mutex> g(p.lock);
            const auto it = std::find_if(p.pending.begin(), p.pending.end(),
                                         [&](const Post& post) { return post.sequence == sequence; });
            if (it != p.pending.end()) p.pending.erase(it);
            ++p.refused;
        }
        while (due <= now) due += periodMs;
    }
}

// DispatchMessageW's part: a post reached its window.
void NoteDispatch(const MSG& msg)
{
    Probe& p = TheProbe();
    const std::uint64_t now = Clock().MonotonicMs();
    std::lock_guard<std::mutex> g(p.lock);
    if (msg.hwnd != p.target) return;
    const auto sequence = static_cast<std::uint64_t>(msg.wParam);
    const auto it =
        std::find_if(p.pending.begin(), p.pending.end(), [&](const Post& post) { return post.sequence == sequence; });
    if (it == p.pending.end()) return;
    p.waits.push_back(Clamp(now > it->atMs ? now - it->atMs : 0));
    p.pending.erase(it);
}

void StopLocked(Probe& p)
{
    if (p.thread) {
        SetEvent(p.stop);
        WaitForSingleObject(p.thread, INFINITE);
        CloseHandle(p.thread);
        CloseHandle(p.stop);
        p.thread = nullptr;
        p.stop = nullptr;
    }
    std::lock_guard<std::mutex> g(p.lock);
    p.target = nullptr;
    p.pending.clear();
    p.waits.clear();
    p.refused = 0;
}

}  // namespace

bool StartLatencyProbe(HWND target, std::uint32_t periodMs)
{
    Probe& p = TheProbe();
    std::lock_guard<std::mutex> control(p.control);
    StopLocked(p);
    if (periodMs == 0 || !IsWindow(target)) return false;
    SetLatencyProbeNote(&NoteDispatch);
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.target = target;
    }
    p.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = p.stop;
    p.thread = StartThread([&p, stop, target, periodMs] { PostEachPeriod(p, stop, target, periodMs); }, nullptr,
                           "latency-probe");
    return true;
}

HWND LatencyProbeTarget()
{
    Probe& p = TheProbe();
    std::lock_guard<std::mutex> g(p.lock);
    return p.target;
}

LatencySamples TakeLatencySamples()
{
    Probe& p = TheProbe();
    LatencySamples out;
    const std::uint64_t now = Clock().MonotonicMs();
    std::lock_guard<std::mutex> g(p.lock);
    out.waitsMs.swap(p.waits);
    for (const Post& post : p.pending) out.pendingMs.push_back(Clamp(now > post.atMs ? now - post.atMs : 0));
    out.refusedPosts = p.refused;
    p.refused = 0;
    return out;
}

void StopLatencyProbe()
{
    Probe& p = TheProbe();
    std::lock_guard<std::mutex> control(p.control);
    StopLocked(p);
}

std::uint32_t LatencyProbePeriodFromEnvironment()
{
    const char* text = std::getenv("ORMA_LATENCY_PROBE");
    if (!text) return 0;
    std::uint32_t period = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, ec] = std::from_chars(text, end, period);
    if (ec != std::errc() || stop != end || period < 1 || period > 1000) return 0;
    return period;
}

}  // namespace plat
