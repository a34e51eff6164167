// The main frame's test fixture: the client started per suite (client_start.h), a manual process
// clock per test, and a frame that writes down what it receives.
#pragma once

#include "client_start.h"
#include "upload_folder_lock.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "frame_test_access.h"
#include "platform/base/clock.h"
#include "platform/ui/ui_loop.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "shell/frame/main_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace mainframetest {

// The frame with every message it receives written down.
class RecordingFrame : public CMainFrame {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PICTURE_UPLOAD) uploads.emplace_back(wParam, lParam);
        if (message == WM_MOVE) {
            ++moves;
            movedTo.push_back(POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)});
        }
        if (message == WM_TIMER) timers.push_back(wParam);
        if (message == WM_ROOM_CONNECT_LOST) ++losses;
        if (message == WM_ROOM_OP_FAILED) opFailures.emplace_back(wParam, lParam);
        if (message == WM_BALANCE_CHANGED) balances.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        if (message == WM_NCLBUTTONDOWN) captionPresses.push_back(wParam);
        if (message == WM_SYSCOMMAND) sysCommands.push_back(wParam);
        if (message >= 0x7400 && message <= 0x74FF) {
            received.push_back(Received{message, wParam, lParam});
            // A question's answer, written through its address.
            if (const auto it = answers.find(message); it != answers.end() && wParam) {
                *reinterpret_cast<DWORD*>(wParam) = it->second;
                return 0;
            }
            // A message the frame answers by its result (the coin-sound switch, ...).
            if (const auto it = results.find(message); it != results.end()) return it->second;
        }
        // A test that opens the room connection itself keeps the frame from logging in on it.
        if (message == WM_NET_CONNECT_RESULT && ignoreGreetings) return 0;
        return CMainFrame::WindowProc(message, wParam, lParam);
    }
    bool ignoreGreetings = false;
    std::vector<std::pair<WPARAM, LPARAM>> uploads;
    int moves = 0;
    std::vector<POINT> movedTo;                         // WM_MOVE: where the client area went
    int losses = 0;                                     // room connection losses the frame heard
    std::vector<UINT_PTR> timers;                       // ids, one per expiry
    std::vector<std::pair<WPARAM, LPARAM>> opFailures;  // WM_ROOM_OP_FAILED
    std::vector<std::pair<int, int>> balances;          // WM_BALANCE_CHANGED: amount and kind
    std::vector<WPARAM> captionPresses;                 // WM_NCLBUTTONDOWN: the hit-test code
    std::vector<WPARAM> sysCommands;                    // WM_SYSCOMMAND: the command
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;   // every message of the 0x74xx family
    std::map<UINT, DWORD> answers;    // what the frame answers a question with (else its own)
    std::map<UINT, LRESULT> results;  // what the frame returns for a message (else its own)
};

class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartClient("main-frame-test")); }
    // The session's socket threads end before the process's globals go.
    static void TearDownTestSuite() { testsupport::ShutdownHoldingUploadLock(*CClientApplication::GetInstance()); }
    void SetUp() override
    {
        CUserObject* own = CClientApplication::GetInstance()->OwnUser();
        own->userid = 1001;
        own->nickname = u"爱丽丝";
        // No navigation download unless a test asks for one (it would outlive a test that
        // does not wait for it).
        own->nettype = 2;
    }
    // A frame as CreateMainFrame makes it.
    std::unique_ptr<RecordingFrame> MakeFrame()
    {
        auto frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(frame->Create(128, 0x860B0000, nullptr));
        frame->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
        return frame;
    }
    static RECT InClient(HWND parent, HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(parent, &a);
        ScreenToClient(parent, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }
    static bool Same(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // Moves the manual clock in steps of 10 ms, serving the frame's timers at each.
    void Advance(std::uint64_t ms)
    {
        for (std::uint64_t done = 0; done < ms; done += 10) {
            m_clock.Advance(10);
            plat::ui::PumpMessages();
        }
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
};

}  // namespace mainframetest
