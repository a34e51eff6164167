/*
 * Counts down to a moment given as start plus duration and queues a notice for each fixed point
 * passed on the way. Start picks the first point still ahead and starts a thread timer, whose
 * callback reaches the object through the global pointer and runs Tick. Tick puts the reached
 * points in a queue and posts one message per point; the receiver then calls NextNotice once per
 * message to take the texts in the same order. Reset ends all of it and empties the queue.
 */
#include "shell/frame/egg_timer.h"

#include "app/frame_messages.h"
#include "platform/base/clock.h"

CEggTimer* g_pEggTimer = nullptr;

namespace {

constexpr UINT kTickMs = 1000;
constexpr std::int32_t kShortest = 11;

struct Point {
    std::int64_t secondsLeft;
    const char16_t* text;
};

// Index 0 stands for none.
constexpr Point kNotices[CEggTimer::kPoints + 1] = {
    {0, u""},
    {3600, u"<font  color=purple>再过60分钟，您就可以产生一个金蛋啦！</font><br>"},
    {1800, u"<font  color=purple>再过30分钟，您就可以产生一个金蛋啦！</font><br>"},
    {900, u"<font  color=purple>再过15分钟，您就可以产生一个金蛋啦！</font><br>"},
    {600, u"<font  color=purple>再过10分钟，您就可以产生一个金蛋啦！</font><br>"},
    {300, u"<font  color=purple>再过5分钟，您就可以产生一个金蛋啦！</font><br>"},
    {60, u"<font  color=purple>再过60秒，您就可以产生一个金蛋啦！</font><br>"},
    {30, u"<font  color=purple>再过30秒，您就可以产生一个金蛋啦！</font><br>"},
    {15, u"<font  color=purple>再过15秒，您就可以产生一个金蛋啦！</font><br>"},
    {10, u"<font  color=purple>再过10秒，您就可以产生一个金蛋啦！</font><br>"},
};

}  // namespace

CEggTimer::~CEggTimer() { Reset(); }

const char16_t* CEggTimer::NoticeText(int index) { return index >= 1 && index <= kPoints ? kNotices[index].text : u""; }

std::int64_t CEggTimer::NoticeSeconds(int index)
{
    return index >= 1 && index <= kPoints ? kNotices[index].secondsLeft : 0;
}

int CEggTimer::NoticesFor(std::int32_t duration)
{
    // A point counts when the duration lies above it; the last one (10 s) for 11 seconds and up.
    if (duration < kShortest) return 0;
    int count = 0;
    for (int i = 1; i <= kPoints; ++i) {
        // The comparison is strict, so 60 seconds does not count the 60-second point, which would
        // be due at once.
        if (duration > kNotices[i].secondsLeft) ++count;
    }
    return count;
}

void CEggTimer::Start(std::int32_t duration, std::uint64_t startSeconds, HWND window)
{
    if (!window || duration < kShortest || startSeconds < 1) return;
    // A start without the reset before it must not leave the old timer running.
    if (m_timerId) ::KillTimer(nullptr, m_timerId);
    m_timerId = 0;
    m_fired.clear();
    m_window = window;
    m_duration = duration;
    m_start = startSeconds;
    m_noticesLeft = NoticesFor(duration);
    // The points still ahead are the last ones of the table: 100 seconds reaches four, so the next
    // is 10 - 4 = 6, the 60-second entry.
    m_nextPoint = kPoints + 1 - m_noticesLeft;
    g_pEggTimer = this;
    m_timerId = ::SetTimer(nullptr, 0, kTickMs, &CEggTimer::OnTimer);
}

void CEggTimer::Reset()
{
    if (m_timerId) ::KillTimer(nullptr, m_timerId);
    m_timerId = 0;
    m_window = nullptr;
    m_duration = 0;
    m_start = 0;
    m_nextPoint = kPoints + 1;
    m_noticesLeft = 0;
    m_fired.clear();
    if (g_pEggTimer == this) g_pEggTimer = nullptr;
}

void CEggTimer::Tick()
{
    if (!m_window) return;
    const auto now = static_cast<std::int64_t>(GetTickCount64() / 1000);
    // Signed arithmetic lets a late tick give a negative rest, which passes every remaining point.
    const std::int64_t remaining = static_cast<std::int64_t>(m_start) + m_duration - now;
    while (m_nextPoint <= kPoints && remaining <= kNotices[m_nextPoint].secondsLeft) {
        // Queued before the post, so the handler finds its text. If the rest drops from 31 to 12,
        // points 7 and 8 fire in one tick.
        m_fired.push_back(m_nextPoint++);
        PostMessageW(m_window, WM_EGG_COUNTDOWN, 0, 0);
    }
    // Every point has fired: nothing is left to count.
    if (m_nextPoint > kPoints && m_timerId) {
        ::KillTimer(nullptr, m_timerId);
        m_timerId = 0;
    }
}

std::u16string CEggTimer::NextNotice()
{
    if (m_fired.empty() || m_noticesLeft < 1) return {};
    const int index = m_fired.front();
    m_fired.pop_front();
    --m_noticesLeft;
    return kNotices[index].text;
}

void CEggTimer::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer does not remove a WM_TIMER already queued, so a call can still come after Reset
    // has cleared the pointer.
    if (g_pEggTimer) g_pEggTimer->Tick();
}
