// The golden-egg countdown of the open room: the server says how many seconds are left until the
// member's next golden egg, and at nine points before it (60, 30, 15, 10 and 5 minutes, 60, 30,
// 15 and 10 seconds left) the countdown posts WM_EGG_COUNTDOWN (0x84B, wParam 0, lParam 0) to its
// window, whose handler asks NextNotice for the line to show.
//
// A window-less one-second timer of the UI thread drives it (its callback finds the running
// countdown through g_pEggTimer). Each point fires once, when the time left first reaches it,
// and keeps its own text: a tick that comes late (a busy loop, a clock that jumped) still gives
// every point it passed, each with the words of that point, never a neighbour's. Time is the
// platform's 64-bit monotonic clock in seconds.
//
// The frame keeps one for the open room (Reset before every Start, and when the room goes).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/msg/msg.h"

#include <cstdint>
#include <deque>
#include <string>

class CEggTimer {
public:
    // Points that the countdown notices, by index 1-9 (index 0 stands for none).
    static constexpr int kPoints = 9;

    CEggTimer() = default;
    ~CEggTimer();
    CEggTimer(const CEggTimer&) = delete;
    CEggTimer& operator=(const CEggTimer&) = delete;

    // Counts `duration` seconds down from `startSeconds` (the platform's monotonic clock in
    // seconds) and posts to `window`. Nothing without a window, for fewer than 11 seconds or a
    // start below 1.
    void Start(std::int32_t duration, std::uint64_t startSeconds, HWND window);
    // Stops the timer and forgets window, duration, start and every point.
    void Reset();
    // The timer's step: posts once for each point the time left has reached since the last step.
    void Tick();
    // The text of the oldest point posted and not yet taken; empty when there is none.
    std::u16string NextNotice();

    // The notice of point `index` (1-9; empty otherwise), and the seconds left at which it fires.
    static const char16_t* NoticeText(int index);
    static std::int64_t NoticeSeconds(int index);

    // How many points a countdown of `duration` seconds still reaches (0-9).
    static int NoticesFor(std::int32_t duration);
    // Notices posted or still to come and not yet taken.
    int NoticesLeft() const { return m_noticesLeft; }
    bool Running() const { return m_timerId != 0; }

private:
    static void OnTimer(HWND, UINT, UINT_PTR, DWORD);

    HWND m_window = nullptr;
    UINT_PTR m_timerId = 0;
    std::int32_t m_duration = 0;
    std::uint64_t m_start = 0;
    // The next point to fire (1-9), 10 once all have fired.
    int m_nextPoint = kPoints + 1;
    int m_noticesLeft = 0;
    // Points fired whose text has not been taken, oldest first.
    std::deque<int> m_fired;
};

// The running countdown, for the timer's callback; null when none runs.
extern CEggTimer* g_pEggTimer;
