// Streams of cross-thread sends: every answer reaches its own sender in order, window threads
// that send to each other keep serving, and once a stream ends no thread of it keeps spinning.
#include "platform/base/sync.h"
#include "platform/msg/msg.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_DONE = WM_USER + 2;

// Processor time a thread has used, in milliseconds.
double ThreadCpuMs(pthread_t thread)
{
    clockid_t id;
    if (pthread_getcpuclockid(thread, &id) != 0) {
        return -1;
    }
    timespec t{};
    clock_gettime(id, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Pumps with GetMessageW until `stop` is set by a handler (the loop sees it at its next message).
void PumpWhile(const std::atomic<bool>& stop)
{
    MSG m;
    while (!stop.load() && GetMessageW(&m, nullptr, 0, 0)) {
        DispatchMessageW(&m);
    }
}

TEST(MsgStream, EverySenderGetsItsOwnAnswersInOrder)
{
    constexpr int kSenders = 3;
    constexpr WPARAM kEach = 5000;
    std::vector<std::vector<WPARAM>> seen(kSenders);
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    HWND hwnd = plat::CreateMessageWindow([&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_TEST) {
            seen[static_cast<std::size_t>(lp)].push_back(wp);  // only ever on the owner thread
            return static_cast<LRESULT>(wp * 4 + static_cast<WPARAM>(lp));
        }
        if (msg == WM_DONE && ++finished == kSenders) {
            stop = true;
        }
        (void)h;
        return 0;
    });
    ASSERT_NE(hwnd, nullptr);
    SetTimer(hwnd, 1, 20, nullptr);  // bounds the loop if a sender never reports
    std::vector<std::thread> senders;
    std::atomic<int> wrong{0};
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (WPARAM i = 0; i < kEach; ++i) {
                if (SendMessageW(hwnd, WM_TEST, i, s) != static_cast<LRESULT>(i * 4 + s)) {
                    ++wrong;
                }
            }
            PostMessageW(hwnd, WM_DONE, 0, 0);
        });
    }
    PumpWhile(stop);
    for (auto& t : senders) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
    for (int s = 0; s < kSenders; ++s) {
        ASSERT_EQ(kEach, seen[s].size()) << "sender " << s;
        for (WPARAM i = 0; i < kEach; ++i) {
            ASSERT_EQ(i, seen[s][i]) << "sender " << s;
        }
    }
    DestroyWindow(hwnd);
}

// Two window threads stream sends at each other: each must serve the other's sends while it
// waits for its own answers, spinning or not.
TEST(MsgStream, TwoWindowThreadsStreamingAtEachOtherBothFinish)
{
    constexpr int kEach = 3000;
    std::atomic<HWND> otherWnd{nullptr};
    std::atomic<bool> otherStop{false};
    std::atomic<int> otherWrong{0};
    std::atomic<int> served{0};
    HWND mine = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            ++served;
            return static_cast<LRESULT>(wp + 1);
        }
        return 0;
    });
    std::thread other([&] {
        otherWnd = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
            return msg == WM_TEST ? static_cast<LRESULT>(wp + 2) : 0;
        });
        for (int i = 0; i < kEach; ++i) {
            if (SendMessageW(mine, WM_TEST, static_cast<WPARAM>(i), 0) != i + 1) {
                ++otherWrong;
            }
        }
        // Serve until told to stop.
        while (!otherStop.load()) {
            plat::ServeSentMessages();
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&m);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        DestroyWindow(otherWnd.load());
    });
    while (!otherWnd.load()) {
        std::this_thread::yield();
    }
    int wrong = 0;
    for (int i = 0; i < kEach; ++i) {
        if (SendMessageW(otherWnd.load(), WM_TEST, static_cast<WPARAM>(i), 0) != i + 2) {
            ++wrong;
        }
    }
    // Our own sends were answered; the other thread's may still be arriving.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (served.load() < kEach && std::chrono::steady_clock::now() < end) {
        plat::ServeSentMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    otherStop = true;
    other.join();
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, otherWrong.load());
    EXPECT_EQ(kEach, served.load());
    DestroyWindow(mine);
}

// A window thread that has just served a stream of sends, and the worker that sent them, go back
// to sleep: neither uses more than a sliver of processor time over an idle span.
TEST(MsgStream, AfterAStreamNeitherSideSpins)
{
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> got{0};
    std::thread ui([&] {
        HWND h = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_TEST) {
                ++got;
            }
            return 0;
        });
        SetTimer(h, 1, 20, nullptr);
        hwnd = h;
        PumpWhile(stop);
        DestroyWindow(h);
    });
    while (!hwnd.load()) {
        std::this_thread::yield();
    }
    std::atomic<bool> sent{false};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            SendMessageW(hwnd.load(), WM_TEST, 0, 0);
        }
        sent = true;
        // An idle worker waits for more work the way the delivery worker does.
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        while (!release.load()) {
            WaitForSingleObject(event, 50);
        }
        CloseHandle(event);
    });
    while (!sent.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double ui0 = ThreadCpuMs(ui.native_handle());
    const double worker0 = ThreadCpuMs(worker.native_handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double uiUsed = ThreadCpuMs(ui.native_handle()) - ui0;
    const double workerUsed = ThreadCpuMs(worker.native_handle()) - worker0;
    release = true;
    stop = true;
    worker.join();
    ui.join();
    EXPECT_EQ(2000, got.load());
    // A spinning thread would use about 400 ms each.
    EXPECT_LT(uiUsed, 40.0);
    EXPECT_LT(workerUsed, 40.0);
}

}  // namespace
