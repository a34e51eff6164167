// Windows over Qt: creation and destruction order, input as numbered messages, the Qt loop and
// nested modal loops pumping the message queue, timers, the layer's frameless resizing, message
// boxes and message maps.
#include "ui_test_util.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/ui/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        CurrentHandler() = nullptr;
        // Stock objects live for the process: make them before counting.
        for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
        for (int i = 0; i < 32; ++i) GetSysColorBrush(i);
        for (int t = 0; t < kKinds; ++t) before_[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
    }
    void TearDown() override
    {
        CurrentHandler() = nullptr;
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), 0);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Region), 0);
        // No window, paint or message box leaves a GDI object of any kind behind.
        for (int t = 0; t < kKinds; ++t) {
            EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), before_[t]) << "GDI object kind " << t;
        }
    }
    static constexpr int kKinds = static_cast<int>(plat::GdiObjectType::Count);
    long before_[kKinds] = {};
    HWND Top(int w = 200, int h = 150, bool dbl = true, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        return CreateWindowExW(0, LogClass(dbl), u"top", style, 100, 100, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int id, int x, int y, int w, int h, bool dbl = true)
    {
        return CreateWindowExW(0, LogClass(dbl), u"child", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
};

TEST_F(WindowTest, CreationSequenceAndHandlesOfTheMessageTable)
{
    HWND top = Top();
    ASSERT_TRUE(top);
    HWND child = Child(top, 42, 10, 10, 50, 40);
    ASSERT_TRUE(child);
    EXPECT_TRUE(IsWindow(child));
    // The handle is the message layer's: posts and cross-thread validity work on it.
    std::atomic<BOOL> validFromWorker{FALSE};
    std::thread([&] { validFromWorker = IsWindow(child); }).join();
    EXPECT_TRUE(validFromWorker);
    EXPECT_EQ(MessagesOf(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}));
    // The parent learns of its child.
    bool notified = false;
    for (const auto& m : Log()) {
        if (m.hwnd == top && m.msg == WM_PARENTNOTIFY && LOWORD(m.wp) == WM_CREATE &&
            m.lp == reinterpret_cast<LPARAM>(child)) {
            notified = true;
        }
    }
    EXPECT_TRUE(notified);
    EXPECT_EQ(GetDlgItem(top, 42), child);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    EXPECT_EQ(GetParent(child), top);
    RECT wr;
    GetWindowRect(child, &wr);
    EXPECT_EQ(wr.left, 110);
    EXPECT_EQ(wr.top, 110);
    char16_t buf[16];
    EXPECT_EQ(GetClassNameW(child, buf, 16), 10);
    EXPECT_EQ(std::u16string(buf), u"OrmaLogDbl");

    Log().clear();
    DestroyWindow(top);
    // The parent gets WM_DESTROY first, then the child is destroyed whole, then the parent ends.
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& m : Log()) {
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.push_back({m.hwnd, m.msg});
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(PostMessageW(child, WM_USER, 0, 0));
}

TEST_F(WindowTest, CreateReturningMinusOneRefusesTheWindow)
{
    CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_CREATE) {
            *r = -1;
            return true;
        }
        return false;
    };
    HWND h = Top();
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
}

TEST_F(WindowTest, ClickDoubleClickDragWithCaptureWheelAndKeysArriveInOrder)
{
    HWND top = Top(300, 200);
    HWND dbl = Child(top, 1, 0, 0, 100, 100, true);
    HWND plain = Child(top, 2, 150, 0, 100, 100, false);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == dbl && m == WM_LBUTTONDOWN) SetCapture(h);
        if (h == dbl && m == WM_LBUTTONUP) ReleaseCapture();
        return false;
    };
    QWidget* wd = plat::ui::WidgetForWindow(dbl);
    QWidget* wp = plat::ui::WidgetForWindow(plain);
    ASSERT_TRUE(wd && wp);
    const std::vector<UINT> mouse{WM_LBUTTONDOWN, WM_LBUTTONUP,      WM_LBUTTONDBLCLK,
                                  WM_MOUSEMOVE,   WM_CAPTURECHANGED, WM_MOUSEWHEEL};

    QTest::mouseClick(wd, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(wd, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(wd, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(wp, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(wp, Qt::LeftButton, {}, QPoint(10, 10));
    // The handler releases the capture while handling the button-up.
    EXPECT_EQ(MessagesOf(dbl, mouse),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // Without CS_DBLCLKS the second click is a plain press.
    EXPECT_EQ(MessagesOf(plain, mouse), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // A drag with capture: moves outside the window still reach it, in its client coordinates.
    Log().clear();
    QTest::mousePress(wd, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(GetCapture(), dbl);
    QTest::mouseMove(wd, QPoint(180, 30));
    QTest::mouseRelease(wd, Qt::LeftButton, {}, QPoint(180, 30));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(MessagesOf(dbl, mouse),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    for (const auto& m : Log()) {
        if (m.hwnd == dbl && m.msg == WM_MOUSEMOVE) {
            EXPECT_EQ(GET_X_LPARAM(m.lp), 180);
            EXPECT_EQ(GET_Y_LPARAM(m.lp), 30);
            EXPECT_EQ(m.wp & MK_LBUTTON, MK_LBUTTON);
        }
    }
    EXPECT_TRUE(MessagesOf(plain, {WM_MOUSEMOVE}).empty());

    // Wheel: one notch, screen coordinates.
    Log().clear();
    QWheelEvent wheel(QPointF(5, 6), wd->mapToGlobal(QPointF(5, 6)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wd, &wheel);
    auto wheels = MessagesOf(dbl, {WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 1u);
    for (const auto& m : Log()) {
        if (m.msg == WM_MOUSEWHEEL && m.hwnd == dbl) {
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wp), 120);
            EXPECT_EQ(GET_KEYSTATE_WPARAM(m.wp) & MK_CONTROL, MK_CONTROL);
            EXPECT_EQ(GET_X_LPARAM(m.lp), 105);
            EXPECT_EQ(GET_Y_LPARAM(m.lp), 106);
        }
    }

    // Keys go to the focus window: down, char, up.
    Log().clear();
    SetFocus(dbl);
    EXPECT_EQ(GetFocus(), dbl);
    QTest::keyClick(wd, Qt::Key_A);
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& m : Log()) {
        if (m.hwnd == dbl && (m.msg == WM_KEYDOWN || m.msg == WM_CHAR || m.msg == WM_KEYUP))
            keys.push_back({m.msg, m.wp});
    }
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}));
    // A key of a character with no key of its own (a layout's "中", as Qt reports it: the
    // character's code, or no code at all) comes as VK_PACKET with the character.
    Log().clear();
    for (int code : {0x4E2D, 0}) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QStringLiteral("中"));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QStringLiteral("中"));
        QApplication::sendEvent(wd, &press);
        QApplication::sendEvent(wd, &release);
    }
    keys.clear();
    for (const auto& m : Log()) {
        if (m.hwnd == dbl && (m.msg == WM_KEYDOWN || m.msg == WM_CHAR || m.msg == WM_KEYUP))
            keys.push_back({m.msg, m.wp});
    }
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 0xE7},
                                                          {WM_CHAR, 0x4E2D},
                                                          {WM_KEYUP, 0xE7},
                                                          {WM_KEYDOWN, 0xE7},
                                                          {WM_CHAR, 0x4E2D},
                                                          {WM_KEYUP, 0xE7}}));
    // Punctuation keys are not navigation keys, and a character no key names still arrives.
    const struct {
        Qt::Key key;
        const char16_t* text;
        WPARAM vk;
    } typed[] = {{Qt::Key_Dollar, u"$", '4'}, {Qt::Key_Period, u".", 0xBE},   {Qt::Key_Apostrophe, u"'", 0xDE},
                 {Qt::Key_Minus, u"-", 0xBD}, {Qt::Key_ParenLeft, u"(", '9'}, {Qt::Key_unknown, u"看", 0xE7}};
    for (const auto& t : typed) {
        Log().clear();
        const QString text = QString::fromStdU16String(t.text);
        QTest::sendKeyEvent(QTest::Click, wd, t.key, text, Qt::NoModifier);
        keys.clear();
        for (const auto& m : Log()) {
            if (m.hwnd == dbl && (m.msg == WM_KEYDOWN || m.msg == WM_CHAR || m.msg == WM_KEYUP))
                keys.push_back({m.msg, m.wp});
        }
        EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                            {WM_KEYDOWN, t.vk}, {WM_CHAR, text[0].unicode()}, {WM_KEYUP, t.vk}}))
            << text.toStdString();
    }
    // Focus moves with its two messages.
    Log().clear();
    SetFocus(plain);
    EXPECT_EQ(MessagesOf(dbl, {WM_KILLFOCUS}).size(), 1u);
    EXPECT_EQ(MessagesOf(plain, {WM_SETFOCUS}).size(), 1u);
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, LeaveTrackingSendsMouseLeaveWhenThePointerGoesToAnotherWindow)
{
    HWND top = Top(300, 200);
    HWND a = Child(top, 1, 0, 0, 100, 100);
    HWND b = Child(top, 2, 150, 0, 100, 100);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == a && m == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, a, 0};
            TrackMouseEvent(&t);
        }
        return false;
    };
    auto move = [](HWND h, QPoint p) {
        QWidget* w = plat::ui::WidgetForWindow(h);
        QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    move(a, QPoint(5, 5));
    move(b, QPoint(5, 5));
    plat::ui::PumpMessages();
    EXPECT_EQ(MessagesOf(a, {WM_MOUSELEAVE}).size(), 1u);
    DestroyWindow(top);
}

TEST_F(WindowTest, WorkerSendIsServedWhileANestedModalLoopRunsAndQtEventsFlow)
{
    HWND top = Top();
    CurrentHandler() = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m == WM_USER + 1) {
            *r = static_cast<LRESULT>(w * 2);
            return true;
        }
        return false;
    };
    const plat::ModalLoopId id = plat::BeginModalLoop();
    std::atomic<LRESULT> sent{0};
    bool qtTimerRan = false;
    QTimer::singleShot(0, [&] { qtTimerRan = true; });
    std::thread worker([&] {
        sent = SendMessageW(top, WM_USER + 1, 21, 0);
        plat::EndModalLoop(id, 77);
    });
    const LRESULT r = plat::ui::RunModalLoop(id);
    worker.join();
    EXPECT_EQ(r, 77);
    EXPECT_EQ(sent.load(), 42);
    EXPECT_TRUE(qtTimerRan);
    DestroyWindow(top);
}

TEST_F(WindowTest, NestedModalLoopsReturnTheirOwnResultsInOrder)
{
    HWND top = Top();
    std::vector<LRESULT> results;
    plat::ModalLoopId outer = 0;
    CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER + 2) {
            const plat::ModalLoopId inner = plat::BeginModalLoop();
            // The inner loop is ended by a Qt event, the outer one by a posted message.
            QTimer::singleShot(0, [inner] { plat::EndModalLoop(inner, 2); });
            results.push_back(plat::ui::RunModalLoop(inner));
            plat::EndModalLoop(outer, 1);
        }
        return false;
    };
    outer = plat::BeginModalLoop();
    PostMessageW(top, WM_USER + 2, 0, 0);
    results.push_back(plat::ui::RunModalLoop(outer));
    EXPECT_EQ(results, (std::vector<LRESULT>{2, 1}));
    EXPECT_EQ(plat::ui::ModalDepth(), 0);
    DestroyWindow(top);
}

TEST_F(WindowTest, TimersReplaceByIdInsideAModalLoopOnTheProcessClock)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HWND top = Top();
    std::vector<WPARAM> fired;
    const plat::ModalLoopId id = plat::BeginModalLoop();
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
        if (m == WM_USER + 5) clock.Advance(2000);
        if (m == WM_TIMER) {
            fired.push_back(w);
            KillTimer(h, w);
            if (w == 8) clock.Advance(1000);
            if (w == 101112) plat::EndModalLoop(id, 5);
        }
        return false;
    };
    SetTimer(top, 101112, 1000, nullptr);
    SetTimer(top, 101112, 3000, nullptr);  // replaces: now due at +3000
    SetTimer(top, 8, 2000, nullptr);
    PostMessageW(top, WM_USER + 5, 0, 0);
    EXPECT_EQ(plat::ui::RunModalLoop(id), 5);
    EXPECT_EQ(fired, (std::vector<WPARAM>{8, 101112}));
    DestroyWindow(top);
}

// Window-less timers with a procedure, and a thread message that only wakes the loop (the
// login window's way of making a skinned modal loop return), inside a Qt-pumped modal loop.
plat::ManualClock* g_threadTimerClock = nullptr;
plat::ModalLoopId g_threadTimerLoop = 0;
DWORD g_uiThreadId = 0;
int g_threadTimerCalls = 0;

TEST_F(WindowTest, WindowlessTimersAndAWakingThreadMessageServeAQtPumpedModalLoop)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    g_threadTimerClock = &clock;
    g_threadTimerCalls = 0;
    g_uiThreadId = GetCurrentThreadId();
    g_threadTimerLoop = plat::BeginModalLoop();
    const UINT_PTR timer = SetTimer(nullptr, 0, 500, [](HWND hwnd, UINT msg, UINT_PTR, DWORD) {
        EXPECT_EQ(hwnd, nullptr);
        EXPECT_EQ(msg, WM_TIMER);
        if (++g_threadTimerCalls == 1) {
            g_threadTimerClock->Advance(500);
            return;
        }
        if (g_threadTimerCalls == 2) {
            std::thread([] {
                plat::EndModalLoop(g_threadTimerLoop, 9);
                EXPECT_TRUE(PostThreadMessageW(g_uiThreadId, 0x7461, 0, 0));
            }).join();
        }
    });
    ASSERT_NE(timer, 0u);
    clock.Advance(500);
    EXPECT_EQ(plat::ui::RunModalLoop(g_threadTimerLoop), 9);
    EXPECT_EQ(g_threadTimerCalls, 2);
    EXPECT_TRUE(KillTimer(nullptr, timer));
    // The wake-up reached the UI thread's queue as a thread message; no window is involved.
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, 0x7461u);
    EXPECT_EQ(m.hwnd, nullptr);
    g_threadTimerClock = nullptr;
}

TEST_F(WindowTest, WindowModalRunDisablesAndReenablesTheOwner)
{
    HWND owner = Top();
    HWND dialog =
        CreateWindowExW(0, LogClass(true), u"dlg", WS_POPUP, 120, 120, 80, 60, owner, nullptr, nullptr, nullptr);
    bool ownerDisabledInside = false;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == dialog && m == WM_SHOWWINDOW) {
            ownerDisabledInside = !IsWindowEnabled(owner);
            PostMessageW(dialog, WM_USER + 9, 0, 0);
        }
        if (h == dialog && m == WM_USER + 9) EndDialog(dialog, IDOK);
        return false;
    };
    EXPECT_EQ(plat::ui::RunWindowModal(dialog, owner, plat::ui::MLF_SHOWONIDLE), IDOK);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);  // the owned dialog goes with it
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(WindowTest, WindowModalRunsNestFiveDeepAndUnwindInOrder)
{
    // login modal -> message box modal -> ...: each run disables its owner, the innermost ends
    // first, and each owner is enabled again before its own run goes on.
    constexpr int kDepth = 5;
    std::vector<HWND> w{Top()};
    for (int i = 1; i <= kDepth; ++i) {
        w.push_back(CreateWindowExW(0, LogClass(true), u"dlg", WS_POPUP, 100 + 10 * i, 100, 80, 60, w[i - 1], nullptr,
                                    nullptr, nullptr));
        ASSERT_TRUE(w.back());
    }
    std::vector<std::pair<int, LRESULT>> returned;
    std::vector<bool> ownerDisabled(kDepth + 1, false);
    int deepest = 0;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        const auto it = std::find(w.begin(), w.end(), h);
        if (it == w.end()) return false;
        const int i = static_cast<int>(it - w.begin());
        if (m == WM_SHOWWINDOW && i >= 1) {
            ownerDisabled[i] = !IsWindowEnabled(w[i - 1]);
            PostMessageW(h, WM_USER + 20, 0, 0);
        }
        if (m == WM_USER + 20) {
            if (i < kDepth) {
                const LRESULT r = plat::ui::RunWindowModal(w[i + 1], h, plat::ui::MLF_SHOWONIDLE);
                returned.push_back({i + 1, r});
                EXPECT_TRUE(IsWindowEnabled(h)) << i;
                EndDialog(h, r + 1);
            } else {
                deepest = plat::ui::ModalDepth();
                EndDialog(h, 100);
            }
        }
        return false;
    };
    const LRESULT outer = plat::ui::RunWindowModal(w[1], w[0], plat::ui::MLF_SHOWONIDLE);
    returned.push_back({1, outer});
    EXPECT_EQ(deepest, kDepth);
    EXPECT_EQ(plat::ui::ModalDepth(), 0);
    EXPECT_EQ(returned, (std::vector<std::pair<int, LRESULT>>{{5, 100}, {4, 101}, {3, 102}, {2, 103}, {1, 104}}));
    for (int i = 1; i <= kDepth; ++i) EXPECT_TRUE(ownerDisabled[i]) << i;
    for (HWND h : w) EXPECT_TRUE(IsWindowEnabled(h));
    DestroyWindow(w[0]);  // the owned dialogs go with it
    for (HWND h : w) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, LayerResizesFramelessWindowsWithinTheMinMaxLimits)
{
    HWND top = Top(200, 150);
    std::vector<UINT> seen;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (h != top) return false;
        if (m == WM_NCHITTEST) {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ScreenToClient(h, &p);
            RECT c;
            GetClientRect(h, &c);
            if (p.x >= c.right - 4) {
                *r = HTRIGHT;
                return true;
            }
            if (p.y < 20) {
                *r = HTCAPTION;
                return true;
            }
        }
        if (m == WM_GETMINMAXINFO) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
            mmi->ptMinTrackSize = {100, 80};
            mmi->ptMaxTrackSize = {300, 200};
            seen.push_back(m);
        }
        if (m == WM_WINDOWPOSCHANGING) seen.push_back(m);
        return false;
    };
    QWidget* w = plat::ui::WidgetForWindow(top);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(198, 50));
    QTest::mouseMove(w, QPoint(698, 50));
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 300);
    QTest::mouseMove(w, QPoint(-800, 50));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 100);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(-800, 50));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], WM_GETMINMAXINFO);
    EXPECT_EQ(seen[1], WM_WINDOWPOSCHANGING);
    EXPECT_EQ(r.left, 100);

    // A caption drag moves the window.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(w, QPoint(40, 25));
    // The window moved under the pointer: the pointer is back at (10, 5) of it.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 5));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 120);

    // Under a display server the moves of a drag can come relative to where the window stood
    // when each was made, before the window's new place reached the server: the window follows
    // the pointer's place on the screen and does not run ahead of it.
    const QPoint origin(130, 120);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 5));
    for (const QPoint step : {QPoint(40, 25), QPoint(70, 45), QPoint(100, 65)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(step), QPointF(origin + step), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 65), QPointF(origin + QPoint(100, 65)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130 + 90);
    EXPECT_EQ(r.top, 120 + 60);
    SetWindowPos(top, nullptr, 130, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // Maximise fills the work area; restore brings the rectangle back.
    SendMessageW(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    RECT wa;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    GetWindowRect(top, &r);
    EXPECT_TRUE(IsZoomed(top));
    EXPECT_EQ(r.right - r.left, wa.right - wa.left);
    SendMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.right - r.left, 100);
    DestroyWindow(top);
}

TEST_F(WindowTest, MessageBoxesAreAnsweredByScriptAndLogged)
{
    const std::string logPath = ::testing::TempDir() + "msgbox-" + std::to_string(::getpid()) + ".log";
    std::remove(logPath.c_str());
    setenv("ORMA_MSGBOX_LOG", logPath.c_str(), 1);
    setenv("ORMA_MSGBOX_SCRIPT", "no, ok", 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"删除吗?", u"提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    // "ok" is not a button of a yes/no box: the default button answers instead.
    EXPECT_EQ(MessageBoxW(nullptr, u"again", u"cap", MB_YESNO), IDYES);
    // The script is used up: default buttons from here on.
    EXPECT_EQ(MessageBoxW(nullptr, u"third", u"cap", MB_YESNO | MB_DEFBUTTON2), IDNO);
    unsetenv("ORMA_MSGBOX_SCRIPT");
    unsetenv("ORMA_MSGBOX_LOG");
    std::ifstream in(logPath);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "提示\t删除吗?\tYes,No\tNo");
    std::remove(logPath.c_str());

    std::vector<std::u16string> captions;
    plat::ui::SetMessageBoxHook([&](const plat::ui::MessageBoxCall& c) {
        captions.push_back(c.caption);
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c1", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c2", MB_OK), IDOK);  // not offered: default
    plat::ui::SetMessageBoxHook(nullptr);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"c1", u"c2"}));
}

TEST_F(WindowTest, SystemStyleBoxIsModalOverItsOwnerAndKeepsServingSends)
{
    const std::string logPath = ::testing::TempDir() + "msgbox-system-" + std::to_string(::getpid()) + ".log";
    std::remove(logPath.c_str());
    setenv("ORMA_MSGBOX_LOG", logPath.c_str(), 1);
    unsetenv("ORMA_MSGBOX_SCRIPT");
    HWND owner = Top();
    HWND child = Child(owner, 1, 0, 0, 20, 20);
    CurrentHandler() = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m == WM_USER + 3) {
            *r = static_cast<LRESULT>(w + 1);
            return true;
        }
        return false;
    };
    bool ownerDisabledInside = false;
    QString title, text;
    QStringList labels;
    std::atomic<LRESULT> sent{0};
    // Qt events go on while the box waits: look for the box, note it, have a worker send to a
    // window of the blocked owner, then press "No".
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        ownerDisabledInside = !IsWindowEnabled(owner);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons()) labels << b->text();
        std::thread worker([&] { sent = SendMessageW(child, WM_USER + 3, 41, 0); });
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return sent.load() != 0; }));
        worker.join();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("No")) b->click();
        }
    });
    poll.start();
    EXPECT_EQ(MessageBoxW(child, u"删除吗?", u"提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    unsetenv("ORMA_MSGBOX_LOG");
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(sent.load(), 42);
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("删除吗?"));
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    std::ifstream in(logPath);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "提示\t删除吗?\tYes,No\tNo");
    std::remove(logPath.c_str());
    DestroyWindow(owner);
}

// ---- message maps ------------------------------------------------------------------------------

class CNotifier : public CWnd {
public:
    int reflected = 0;
    void OnReflectedClick() { ++reflected; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifier, CWnd)
ON_CONTROL_REFLECT(7, OnReflectedClick)
END_MESSAGE_MAP()

class CFrameLike : public CWnd {
public:
    std::vector<std::string> calls;
    int OnCreate(CREATESTRUCTW* cs)
    {
        calls.push_back("create");
        return CWnd::OnCreate(cs);
    }
    void OnLButtonDown(UINT, CPoint p) { calls.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    LRESULT OnCustom(WPARAM w, LPARAM l)
    {
        calls.push_back("custom");
        return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
    }
    void OnOk() { calls.push_back("ok"); }
    void OnTimer(UINT_PTR id)
    {
        calls.push_back("timer " + std::to_string(id));
        KillTimer(id);
    }
    void OnDestroy()
    {
        calls.push_back("destroy");
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFrameLike, CWnd)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_USER + 0x69, OnCustom)
ON_BN_CLICKED(100, OnOk)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// A window destroyed from inside one of its messages, whose object deletes itself with the window
// (the wrapper FromHandle makes for a window without an object): the message's handling touches
// nothing of the deleted object when it returns (the sanitizer build catches a use after free).
TEST_F(WindowTest, AnObjectDeletedWithItsWindowInsideItsOwnMessageIsNotTouchedAfterwards)
{
    static const UINT kClose = WM_APP + 0x77;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kClose) {
            DestroyWindow(h);
            return 42;
        }
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"OrmaClosesItself";
    RegisterClassW(&wc);
    const HWND hwnd =
        CreateWindowExW(0, u"OrmaClosesItself", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd* wrapper = CWnd::FromHandle(hwnd);
    ASSERT_NE(wrapper, nullptr);
    wrapper->CenterWindow();
    EXPECT_EQ(SendMessageW(hwnd, kClose, 0, 0), 42);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, MessageMapsDispatchByMessageCommandAndReflection)
{
    LogClass(true);
    CFrameLike frame;
    ASSERT_TRUE(frame.CreateEx(0, u"OrmaLogDbl", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    EXPECT_EQ(CWnd::FromHandlePermanent(frame.m_hWnd), &frame);
    EXPECT_EQ(frame.SendMessage(WM_USER + 0x69, 3, 4), 7);
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0);
    QTest::mouseClick(plat::ui::WidgetForWindow(frame.m_hWnd), Qt::LeftButton, {}, QPoint(12, 13));

    CNotifier child;
    ASSERT_TRUE(child.CreateEx(0, u"OrmaLogDbl", u"c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame.m_hWnd, 55));
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(55, 7), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(child.reflected, 1);

    frame.SetTimer(101113, 10);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return frame.calls.back() == "timer 101113"; }));
    frame.DestroyWindow();
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"create", "custom", "ok", "down 12,13", "timer 101113", "destroy"}));
    EXPECT_EQ(frame.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST_F(WindowTest, DialogKeysMoveFocusAndAnswerEnterAndEscape)
{
    HWND dlg = Top(300, 200);
    HWND a = CreateWindowExW(0, LogClass(true), u"a", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, dlg,
                             reinterpret_cast<HMENU>(11), nullptr, nullptr);
    HWND b = CreateWindowExW(0, LogClass(true), u"b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 50, 20, dlg,
                             reinterpret_cast<HMENU>(12), nullptr, nullptr);
    std::vector<WPARAM> commands;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
        if (h == dlg && m == WM_COMMAND) commands.push_back(LOWORD(w));
        return false;
    };
    SetFocus(a);
    MSG tab{a, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageW(dlg, &tab));
    EXPECT_EQ(GetFocus(), b);
    MSG ret{b, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    MSG esc{b, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    IsDialogMessageW(dlg, &ret);
    IsDialogMessageW(dlg, &esc);
    EXPECT_EQ(commands, (std::vector<WPARAM>{IDOK, IDCANCEL}));
    DestroyWindow(dlg);
}

// ---- painting into a caller's context, frames --------------------------------------------------

// A control that paints its client through BeginPaint: its colour from GWL_USERDATA, a mark at
// (0, 0), and a fill that overshoots its client area (the layer must confine it).
LRESULT PaintingControlProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        SetTextColor(dc, RGB(1, 2, 3));
        RECT big{-50, -50, 500, 500};
        FillSolidRect(dc, &big, static_cast<COLORREF>(GetWindowLongPtrW(h, GWL_USERDATA)));
        SetPixel(dc, 0, 0, RGB(255, 255, 0));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

const char16_t* PaintingControlClass()
{
    static bool done = false;
    if (!done) {
        done = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PaintingControlProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1));
        wc.lpszClassName = u"OrmaPaintingControl";
        RegisterClassW(&wc);
    }
    return u"OrmaPaintingControl";
}

TEST_F(WindowTest, PaintAndPrintClientDrawAControlIntoTheCallersContext)
{
    HWND top = Top(200, 150);
    HWND ctl = CreateWindowExW(0, PaintingControlClass(), u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, top,
                               reinterpret_cast<HMENU>(3), nullptr, nullptr);
    HWND inner = CreateWindowExW(0, PaintingControlClass(), u"", WS_CHILD | WS_VISIBLE, 5, 6, 8, 4, ctl,
                                 reinterpret_cast<HMENU>(4), nullptr, nullptr);
    SetWindowLongPtrW(ctl, GWL_USERDATA, RGB(0, 0, 200));
    SetWindowLongPtrW(inner, GWL_USERDATA, RGB(0, 150, 0));
    InvalidateRect(ctl, nullptr, FALSE);
    RECT before{};
    ASSERT_TRUE(GetUpdateRect(ctl, &before, FALSE));

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 100, 100);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 100, 100};
    FillSolidRect(mem, &all, RGB(128, 128, 128));
    SetTextColor(mem, RGB(9, 8, 7));
    SetViewportOrgEx(mem, 20, 30, nullptr);
    const long contexts = plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext);

    SendMessageW(ctl, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(mem, 20, 30), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(mem, 59, 59), RGB(0, 0, 200));
    // Confined to the control's client area; the caller's state and context survive; the
    // control's own invalid area is still waiting for its real paint.
    EXPECT_EQ(GetPixel(mem, 19, 30), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(mem, 60, 45), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(mem, 30, 60), RGB(128, 128, 128));
    EXPECT_EQ(GetTextColor(mem), RGB(9, 8, 7));
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), contexts);
    RECT after{};
    EXPECT_TRUE(GetUpdateRect(ctl, &after, FALSE));
    EXPECT_EQ(after.right, before.right);

    // WM_PRINTCLIENT: erased with the class brush, painted, and the visible child at its place.
    FillSolidRect(mem, &all, RGB(128, 128, 128));
    SetWindowLongPtrW(ctl, GWL_USERDATA, RGB(0, 0, 0) + 0x010101);
    struct Case {
        LPARAM flags;
        COLORREF at15_16;  // inside the child (client 5..13 x 6..10 of the control)
        COLORREF at2_2;
    };
    const Case cases[] = {
        {PRF_CLIENT, RGB(1, 1, 1), RGB(1, 1, 1)},
        {PRF_CLIENT | PRF_CHILDREN, RGB(0, 150, 0), RGB(1, 1, 1)},
        {PRF_ERASEBKGND, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT)},
    };
    for (const Case& c : cases) {
        FillSolidRect(mem, &all, RGB(128, 128, 128));
        SetViewportOrgEx(mem, 20, 30, nullptr);
        SendMessageW(ctl, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), c.flags);
        SetViewportOrgEx(mem, 0, 0, nullptr);
        EXPECT_EQ(GetPixel(mem, 20 + 7, 30 + 7), c.at15_16) << c.flags;
        EXPECT_EQ(GetPixel(mem, 20 + 2, 30 + 2), c.at2_2) << c.flags;
        EXPECT_EQ(GetPixel(mem, 20 + 40, 30), RGB(128, 128, 128)) << c.flags;
    }
    SelectObject(mem, old);
    plat::ForgetDrawState(mem);
    DeleteDC(mem);
    DeleteObject(bmp);
    DestroyWindow(top);
}

TEST_F(WindowTest, TrackerThroughACacheContextShowsOverTheChildrenAndTakesItselfAway)
{
    // A pane window with a child pane in its lower half; the split bar's tracker is drawn with
    // the parent's window context (DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE) across both.
    HWND parent = CreateWindowExW(0, PaintingControlClass(), u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                                  120, 80, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(parent, GWL_USERDATA, RGB(0, 0, 200));
    HWND pane = CreateWindowExW(0, PaintingControlClass(), u"", WS_CHILD | WS_VISIBLE, 0, 40, 120, 40, parent,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    SetWindowLongPtrW(pane, GWL_USERDATA, RGB(0, 150, 0));
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(pane, nullptr, TRUE);
    const QImage before = plat::ui::GrabClient(parent);
    ASSERT_EQ(before.pixel(10, 10) & 0xFFFFFF, 0x0000C8u);
    ASSERT_EQ(before.pixel(10, 50) & 0xFFFFFF, 0x009600u);

    unsigned char bits[16] = {};
    for (int y = 0; y < 8; ++y) bits[y * 2] = (y % 2) ? 0xAA : 0x55;
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH checker = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    const long contexts = plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext);
    auto drawTracker = [&] {
        HDC dc = GetDCEx(parent, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
        ASSERT_TRUE(dc);
        HGDIOBJ old = SelectObject(dc, checker);
        EXPECT_TRUE(PatBlt(dc, 20, 30, 60, 20, PATINVERT));
        SelectObject(dc, old);
        EXPECT_EQ(ReleaseDC(parent, dc), 1);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), contexts);
    };
    // Counts the pixels that differ from `before`: inside the band over the parent, inside it
    // over the pane, and outside it.
    auto changes = [&](const QImage& now) {
        std::array<int, 3> n{0, 0, 0};
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                if ((now.pixel(x, y) & 0xFFFFFF) == (before.pixel(x, y) & 0xFFFFFF)) continue;
                const bool inBand = x >= 20 && x < 80 && y >= 30 && y < 50;
                ++n[!inBand ? 2 : y < 40 ? 0 : 1];
            }
        return n;
    };

    // The checkerboard inverts every other pixel of the band, over the child pane as well.
    drawTracker();
    EXPECT_EQ(changes(plat::ui::GrabClient(parent)), (std::array<int, 3>{300, 300, 0}));
    bool invertedOverPane = false;
    const QImage shown = plat::ui::GrabClient(parent);
    for (int x = 20; x < 22; ++x) invertedOverPane |= (shown.pixel(x, 45) & 0xFFFFFF) == 0xFF69FFu;
    EXPECT_TRUE(invertedOverPane);
    // Drawn again at the same place, it is gone.
    drawTracker();
    EXPECT_EQ(plat::ui::GrabClient(parent), before);
    // A tracker left behind goes with the owner's next paint.
    drawTracker();
    EXPECT_NE(plat::ui::GrabClient(parent), before);
    InvalidateRect(parent, nullptr, TRUE);
    UpdateWindow(parent);
    EXPECT_EQ(plat::ui::GrabClient(parent), before);
    DeleteObject(checker);
    DestroyWindow(parent);
}

TEST_F(WindowTest, BorderedControlsPaintTheirFrameOnNcPaint)
{
    HWND top = Top(200, 150);
    // Own frame: red over the whole window rectangle through the window context.
    HWND own = Child(top, 1, 10, 10, 40, 30);
    SetWindowLongW(own, GWL_STYLE, GetWindowLongW(own, GWL_STYLE) | WS_BORDER);
    SetWindowPos(own, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ASSERT_TRUE(CreateWindowExW(WS_EX_CLIENTEDGE, LogClass(true), u"e", WS_CHILD | WS_VISIBLE, 60, 10, 40, 30, top,
                                reinterpret_cast<HMENU>(2), nullptr, nullptr));
    HWND plain = Child(top, 3, 110, 10, 40, 30);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h == own && m == WM_NCPAINT) {
            HDC dc = GetWindowDC(h);
            RECT wr;
            GetWindowRect(h, &wr);
            RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &all, red);
            DeleteObject(red);
            ReleaseDC(h, dc);
            *r = 1;
            return true;
        }
        return false;
    };
    RECT c;
    GetClientRect(own, &c);
    EXPECT_EQ(c.right, 38);
    EXPECT_TRUE(IsWindowVisible(own));  // a style change keeps the window's visibility
    const QImage shot = plat::ui::GrabClient(top);
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(49, 39) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(11, 11) & 0xFFFFFF, 0xFFFFFFu);  // the client is not the frame's to draw
    // The default frame: a sunken double edge.
    const auto rgb = [](COLORREF c) {
        return static_cast<unsigned>(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF);
    };
    EXPECT_EQ(shot.pixel(60, 10) & 0xFFFFFF, rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(shot.pixel(61, 11) & 0xFFFFFF, rgb(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(shot.pixel(99, 39) & 0xFFFFFF, rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(shot.pixel(98, 38) & 0xFFFFFF, rgb(GetSysColor(COLOR_3DLIGHT)));
    EXPECT_EQ(MessagesOf(plain, {WM_NCPAINT}).size(), 0u);
    const std::size_t first = MessagesOf(own, {WM_NCPAINT}).size();
    EXPECT_GE(first, 1u);
    plat::ui::GrabClient(top);
    EXPECT_EQ(MessagesOf(own, {WM_NCPAINT}).size(), first);  // nothing new: no frame paint
    RedrawWindow(own, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(MessagesOf(own, {WM_NCPAINT}).size(), first + 1);
    SetWindowPos(own, nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER);
    plat::ui::GrabClient(top);
    EXPECT_EQ(MessagesOf(own, {WM_NCPAINT}).size(), first + 2);
    DestroyWindow(top);
}

// ---- activation, modeless state, hover, re-parenting --------------------------------------------

TEST_F(WindowTest, ActivateAppReachesEveryTopLevelWindowOnlyWhenTheApplicationChanges)
{
    HWND a = Top();
    HWND b = Top();
    SetActiveWindow(a);
    plat::ui::PumpUntil([] { return false; }, 50);
    SetActiveWindow(a);
    Log().clear();
    auto activateApps = [](HWND h) {
        std::vector<WPARAM> v;
        for (const auto& m : Log())
            if (m.hwnd == h && m.msg == WM_ACTIVATEAPP) v.push_back(m.wp);
        return v;
    };
    // Another application takes the activation.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(activateApps(a), (std::vector<WPARAM>{FALSE}));
    EXPECT_EQ(activateApps(b), (std::vector<WPARAM>{FALSE}));
    Log().clear();
    SetActiveWindow(b);
    EXPECT_EQ(activateApps(a), (std::vector<WPARAM>{TRUE}));
    EXPECT_EQ(activateApps(b), (std::vector<WPARAM>{TRUE}));
    // ... before the window's own activation.
    EXPECT_EQ(MessagesOf(b, {WM_ACTIVATEAPP, WM_ACTIVATE}), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
    // Moving between the application's own windows is no application change.
    Log().clear();
    SetActiveWindow(a);
    plat::ui::PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(activateApps(a).empty());
    EXPECT_TRUE(activateApps(b).empty());
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WindowTest, EnableModelessDisablesTheOpenWindowsAndNestsWithTheModalRuns)
{
    HWND frame = Top();
    HWND tool = Top();
    HWND off = Top();
    EnableWindow(off, FALSE);
    plat::ui::EnableModeless(FALSE);
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_FALSE(IsWindowEnabled(tool));
    // A disabled window takes no input.
    Log().clear();
    QTest::mouseClick(plat::ui::WidgetForWindow(frame), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(MessagesOf(frame, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    HWND dialog = Top();  // made while modeless is off: untouched
    EXPECT_TRUE(IsWindowEnabled(dialog));
    plat::ui::EnableModeless(FALSE);  // a box over the dialog
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EXPECT_EQ(plat::ui::ModelessDisabledDepth(), 2);
    DestroyWindow(tool);  // gone meanwhile: skipped later
    plat::ui::EnableModeless(TRUE);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_FALSE(IsWindowEnabled(frame));
    plat::ui::EnableModeless(TRUE);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(IsWindowEnabled(off));  // it was disabled before: stays so
    plat::ui::EnableModeless(TRUE);      // unmatched: nothing
    EXPECT_EQ(plat::ui::ModelessDisabledDepth(), 0);
    Log().clear();
    QTest::mouseClick(plat::ui::WidgetForWindow(frame), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(MessagesOf(frame, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (HWND h : {frame, off, dialog}) DestroyWindow(h);
}

TEST_F(WindowTest, HoverComesAfterTheHoverTimeInsideTheHoverRectangle)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    UINT hoverW = 0, hoverH = 0, hoverT = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERWIDTH, 0, &hoverW, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERHEIGHT, 0, &hoverH, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hoverT, 0));
    EXPECT_EQ(hoverW, 4u);
    EXPECT_EQ(hoverT, 400u);
    HWND top = Top(300, 200);
    HWND a = Child(top, 1, 0, 0, 100, 100);
    QWidget* wa = plat::ui::WidgetForWindow(a);
    auto move = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, p, wa->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(wa, &e);
        plat::ui::PumpMessages();
    };
    auto hovers = [&] {
        std::vector<std::pair<int, int>> v;
        for (const auto& m : Log())
            if (m.hwnd == a && m.msg == WM_MOUSEHOVER) v.push_back({GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp)});
        return v;
    };
    struct Case {
        QPoint second;  // where the pointer goes 300 ms after tracking began at (10, 10)
        DWORD firesAt;  // ms after tracking began
    };
    const Case cases[] = {{QPoint(12, 8), 400}, {QPoint(13, 10), 700}, {QPoint(10, 7), 700}};
    for (const Case& c : cases) {
        move(QPoint(10, 10));
        Log().clear();
        TRACKMOUSEEVENT t{sizeof(t), TME_HOVER, a, HOVER_DEFAULT};
        ASSERT_TRUE(TrackMouseEvent(&t));
        clock.Advance(300);
        move(c.second);
        DWORD elapsed = 300;
        while (elapsed < c.firesAt - 1) {
            clock.Advance(1);
            ++elapsed;
            plat::ui::PumpMessages();
            ASSERT_TRUE(hovers().empty()) << "early at " << elapsed << " for " << c.second.x() << "," << c.second.y();
        }
        clock.Advance(1);
        plat::ui::PumpMessages();
        EXPECT_EQ(hovers(), (std::vector<std::pair<int, int>>{{c.second.x(), c.second.y()}}));
        // One hover per request.
        clock.Advance(1000);
        plat::ui::PumpMessages();
        EXPECT_EQ(hovers().size(), 1u);
    }
    DestroyWindow(top);
}

TEST_F(WindowTest, SetParentMovesTheChildUnderItsNewParentForDestruction)
{
    HWND first = Top();
    HWND second = Top();
    HWND child = Child(first, 7, 1, 1, 10, 10);
    HWND grandchild = Child(child, 8, 1, 1, 5, 5);
    EXPECT_EQ(SetParent(child, grandchild), nullptr);  // into its own descendant: refused
    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(GetParent(child), second);
    EXPECT_EQ(plat::GetParentWindow(child), second);
    EXPECT_EQ(GetDlgItem(second, 7), child);
    EXPECT_EQ(GetDlgItem(first, 7), nullptr);
    DestroyWindow(first);
    EXPECT_TRUE(IsWindow(child));
    EXPECT_TRUE(IsWindow(grandchild));
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(WindowTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop)
{
    HWND top = Top();
    const plat::ModalLoopId id = plat::BeginModalLoop();
    PostQuitMessage(3);
    EXPECT_EQ(plat::ui::RunModalLoop(id), -1);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    DestroyWindow(top);
}

TEST_F(WindowTest, ShowHideMinimiseMaximiseAndCloseCarryTheirFlagsAndSizeKinds)
{
    HWND top = Top(200, 150, true, WS_POPUP | WS_MAXIMIZEBOX);  // made hidden
    ASSERT_TRUE(top);
    EXPECT_FALSE(IsWindowVisible(top));
    // A WINDOWPOS lives only during its call: the show/hide flags are noted as they arrive.
    std::vector<std::pair<UINT, UINT_PTR>> seen;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT*) {
        if (h != top) return false;
        if (m == WM_WINDOWPOSCHANGED) {
            seen.push_back({m, reinterpret_cast<const WINDOWPOS*>(l)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)});
        }
        if (m == WM_SHOWWINDOW || m == WM_SIZE || m == WM_CLOSE || m == WM_DESTROY) seen.push_back({m, w});
        return false;
    };
    using Seen = std::vector<std::pair<UINT, UINT_PTR>>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Seen expect;
        BOOL visible;
        BOOL iconic;
        BOOL zoomed;
    };
    const Step steps[] = {
        {"show",
         [&] { ShowWindow(top, SW_SHOW); },
         {{WM_SHOWWINDOW, TRUE}, {WM_WINDOWPOSCHANGED, SWP_SHOWWINDOW}},
         TRUE,
         FALSE,
         FALSE},
        // The hide that ends every modal run: no move, no size, no z-order, no activation.
        {"hide 0x97",
         [&] { SetWindowPos(top, nullptr, 0, 0, 0, 0, 0x97); },
         {{WM_WINDOWPOSCHANGED, SWP_HIDEWINDOW}},
         FALSE,
         FALSE,
         FALSE},
        {"show without activating",
         [&] { ShowWindow(top, SW_SHOWNA); },
         {{WM_SHOWWINDOW, TRUE}, {WM_WINDOWPOSCHANGED, SWP_SHOWWINDOW}},
         TRUE,
         FALSE,
         FALSE},
        {"minimise", [&] { ShowWindow(top, SW_MINIMIZE); }, {{WM_SIZE, SIZE_MINIMIZED}}, TRUE, TRUE, FALSE},
        {"restore", [&] { ShowWindow(top, SW_RESTORE); }, {{WM_SIZE, SIZE_RESTORED}}, TRUE, FALSE, FALSE},
        {"maximise",
         [&] { SendMessageW(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0); },
         {{WM_WINDOWPOSCHANGED, 0}, {WM_SIZE, SIZE_MAXIMIZED}},
         TRUE,
         FALSE,
         TRUE},
        {"restore size",
         [&] { SendMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0); },
         {{WM_WINDOWPOSCHANGED, 0}, {WM_SIZE, SIZE_RESTORED}},
         TRUE,
         FALSE,
         FALSE},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        seen.clear();
        step.act();
        EXPECT_EQ(seen, step.expect);
        EXPECT_EQ(IsWindowVisible(top), step.visible);
        EXPECT_EQ(IsIconic(top), step.iconic);
        EXPECT_EQ(IsZoomed(top), step.zoomed);
        if (!step.zoomed) {
            // Showing, hiding, minimising and restoring keep the rectangle.
            RECT r;
            GetWindowRect(top, &r);
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.top, 100);
            EXPECT_EQ(r.right - r.left, 200);
            EXPECT_EQ(r.bottom - r.top, 150);
        }
    }
    // The system menu's Close: WM_CLOSE, whose default destroys the window.
    seen.clear();
    SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(top));
    Seen closing;
    for (const auto& m : seen) {
        if (m.first == WM_CLOSE || m.first == WM_DESTROY) closing.push_back(m);
    }
    EXPECT_EQ(closing, (Seen{{WM_CLOSE, 0}, {WM_DESTROY, 0}}));
}

TEST_F(WindowTest, WindowDataTextFontsIdsStylesSiblingsAndSubclassing)
{
    HWND top = Top();
    HWND a = Child(top, 11, 0, 0, 20, 20);
    HWND b = Child(top, 12, 30, 0, 20, 20);
    HWND c = Child(top, 13, 60, 0, 20, 20);
    ASSERT_TRUE(a && b && c);

    // Siblings in creation order.
    struct Nav {
        HWND from;
        UINT cmd;
        HWND to;
    };
    for (const Nav& n : {Nav{top, GW_CHILD, a}, Nav{a, GW_HWNDNEXT, b}, Nav{b, GW_HWNDNEXT, c},
                         Nav{c, GW_HWNDNEXT, nullptr}, Nav{c, GW_HWNDPREV, b}, Nav{a, GW_HWNDPREV, nullptr},
                         Nav{b, GW_HWNDFIRST, a}, Nav{a, GW_HWNDLAST, c}, Nav{a, GW_OWNER, nullptr}}) {
        EXPECT_EQ(GetWindow(n.from, n.cmd), n.to) << "command " << n.cmd;
    }

    // Control ids, user data and styles: each setter answers the old value.
    EXPECT_EQ(SetWindowLongPtrW(b, GWL_ID, 99), 12);
    EXPECT_EQ(GetDlgCtrlID(b), 99);
    EXPECT_EQ(GetDlgItem(top, 99), b);
    EXPECT_EQ(GetDlgItem(top, 12), nullptr);
    const LONG_PTR data = static_cast<LONG_PTR>(0x123456789ABCLL);  // pointer-sized, not cut to 32 bits
    EXPECT_EQ(SetWindowLongPtrW(a, GWL_USERDATA, data), 0);
    EXPECT_EQ(GetWindowLongPtrW(a, GWL_USERDATA), data);
    const LONG style = GetWindowLongW(a, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(SetWindowLongW(a, GWL_STYLE, static_cast<LONG>(style | WS_TABSTOP)), style);
    EXPECT_TRUE(GetWindowLongW(a, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(SetWindowLongW(a, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TRANSPARENT)), 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(a, GWL_EXSTYLE)), WS_EX_TRANSPARENT);

    // Text through the messages; a short buffer gets what fits and its terminator.
    EXPECT_TRUE(SendMessageW(a, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"h\u00e9llo \u4e16\u754c")));
    EXPECT_EQ(SendMessageW(a, WM_GETTEXTLENGTH, 0, 0), 8);
    char16_t buf[16];
    EXPECT_EQ(SendMessageW(a, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9l");
    EXPECT_EQ(GetWindowTextW(a, buf, 16), 8);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9llo \u4e16\u754c");

    // The font a control is given is the one it answers; with redraw it is to be repainted.
    LOGFONTW lf{};
    lf.lfHeight = -12;
    HFONT font = CreateFontIndirectW(&lf);
    UpdateWindow(a);
    SendMessageW(a, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(a, WM_GETFONT, 0, 0)), font);
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(a, &upd, FALSE));
    SendMessageW(a, WM_SETFONT, 0, FALSE);
    DeleteObject(font);

    // Enabling reports the previous state and sends WM_ENABLE only on a change.
    Log().clear();
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_TRUE(EnableWindow(a, FALSE));
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_FALSE(EnableWindow(a, TRUE) == FALSE);
    std::vector<WPARAM> enables;
    for (const auto& m : Log()) {
        if (m.hwnd == a && m.msg == WM_ENABLE) enables.push_back(m.wp);
    }
    EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE}));

    // Subclassing: the new procedure sees the message first and passes it on to the old one.
    WNDPROC previous = GetWindowProc(c);
    int seenBySubclass = 0;
    WNDPROC sub = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 5) {
            ++seenBySubclass;
            return 77 + CallWindowProcW(previous, h, m, w, l);
        }
        return CallWindowProcW(previous, h, m, w, l);
    };
    WNDPROC returned = SubclassWindowProc(c, sub);
    ASSERT_TRUE(returned);
    Log().clear();
    EXPECT_EQ(SendMessageW(c, WM_USER + 5, 0, 0), 77);
    EXPECT_EQ(seenBySubclass, 1);
    EXPECT_EQ(MessagesOf(c, {WM_USER + 5}).size(), 1u);  // the class procedure still had it
    SubclassWindowProc(c, returned);
    EXPECT_EQ(SendMessageW(c, WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(seenBySubclass, 1);

    // An owned popup centres on its owner.
    HWND popup = CreateWindowExW(0, LogClass(true), u"popup", WS_POPUP, 0, 0, 80, 60, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    {
        CWnd temp;
        temp.Attach(popup);
        temp.CenterWindow();
        temp.Detach();
    }
    RECT pr;
    GetWindowRect(popup, &pr);
    EXPECT_EQ(pr.left, 100 + (200 - 80) / 2);
    EXPECT_EQ(pr.top, 100 + (150 - 60) / 2);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WindowTest, CursorsComeFromSetCursorAndKeyStateFollowsTheKeys)
{
    struct Shape {
        const char16_t* id;
        Qt::CursorShape shape;
    };
    for (const Shape& s :
         {Shape{IDC_ARROW, Qt::ArrowCursor}, Shape{IDC_NO, Qt::ForbiddenCursor}, Shape{IDC_SIZEWE, Qt::SizeHorCursor},
          Shape{IDC_SIZENS, Qt::SizeVerCursor}, Shape{IDC_SIZENWSE, Qt::SizeFDiagCursor},
          Shape{IDC_SIZENESW, Qt::SizeBDiagCursor}, Shape{IDC_HAND, Qt::PointingHandCursor}}) {
        HCURSOR h = LoadCursorW(nullptr, s.id);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->shape, s.shape);
        EXPECT_EQ(LoadCursorW(nullptr, s.id), h);  // shared, never destroyed
    }
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);

    HWND top = Top(300, 200);
    HWND a = Child(top, 1, 0, 0, 100, 100);
    HWND b = Child(top, 2, 150, 0, 100, 100);
    std::vector<std::pair<HWND, LPARAM>> setCursor;
    short shiftAtKey = 0, leftAtKey = 0, controlAtKey = 0, buttonAtPress = 0;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
        if (m == WM_SETCURSOR) setCursor.push_back({h, l});
        if (h == a && m == WM_SETCURSOR) {
            EXPECT_EQ(reinterpret_cast<HWND>(w), a);
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            *r = TRUE;
            return true;
        }
        if (h == a && m == WM_KEYDOWN && w == VK_LEFT) {
            shiftAtKey = GetKeyState(VK_SHIFT);
            leftAtKey = GetKeyState(VK_LEFT);
            controlAtKey = GetKeyState(VK_CONTROL);
        }
        if (h == a && m == WM_LBUTTONDOWN) buttonAtPress = GetKeyState(VK_LBUTTON);
        return false;
    };
    QWidget* wa = plat::ui::WidgetForWindow(a);
    QWidget* wb = plat::ui::WidgetForWindow(b);
    ASSERT_TRUE(wa && wb);

    // Over a: WM_SETCURSOR (hit code and mouse message) before the move; a's answer stops the
    // parent from being asked, and its cursor shows over it.
    QTest::mouseMove(wa, QPoint(10, 10));
    EXPECT_EQ(MessagesOf(a, {WM_SETCURSOR, WM_MOUSEMOVE}), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
    ASSERT_EQ(setCursor.size(), 1u);
    EXPECT_EQ(LOWORD(setCursor[0].second), HTCLIENT);
    EXPECT_EQ(HIWORD(setCursor[0].second), WM_MOUSEMOVE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(wa->cursor().shape(), Qt::PointingHandCursor);

    // Over b: the parent is asked first (by b's default), nobody answers, the class cursor shows.
    setCursor.clear();
    QTest::mouseMove(wb, QPoint(10, 10));
    ASSERT_EQ(setCursor.size(), 2u);
    EXPECT_EQ(setCursor[0].first, b);
    EXPECT_EQ(setCursor[1].first, top);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(wb->cursor().shape(), Qt::ArrowCursor);

    // Key and button state while the messages are handled, and after.
    SetFocus(a);
    QTest::keyClick(wa, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_LT(shiftAtKey, 0);
    EXPECT_LT(leftAtKey, 0);
    EXPECT_EQ(controlAtKey, 0);
    EXPECT_EQ(GetKeyState(VK_LEFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    QTest::mousePress(wa, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(wa, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_LT(buttonAtPress, 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
    DestroyWindow(top);
}

TEST_F(WindowTest, MouseActivateComesBeforeThePressAndMayEatIt)
{
    HWND top = Top(300, 200);
    HWND keep = Child(top, 1, 0, 0, 100, 100);
    HWND eat = Child(top, 2, 150, 0, 100, 100);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h == eat && m == WM_MOUSEACTIVATE) {
            *r = MA_NOACTIVATEANDEAT;
            return true;
        }
        return false;
    };
    const std::vector<UINT> order{WM_SETCURSOR, WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    QTest::mouseClick(plat::ui::WidgetForWindow(keep), Qt::LeftButton, {}, QPoint(5, 5));
    // The press: cursor, activation question (which a child's default hands to its parent),
    // then the button messages; the parent hears of the press.
    EXPECT_EQ(MessagesOf(keep, order),
              (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_SETCURSOR, WM_LBUTTONUP}));
    EXPECT_EQ(MessagesOf(top, {WM_MOUSEACTIVATE}).size(), 1u);
    bool parentNotified = false;
    for (const auto& m : Log()) {
        if (m.hwnd == top && m.msg == WM_PARENTNOTIFY && LOWORD(m.wp) == WM_LBUTTONDOWN) {
            parentNotified = GET_X_LPARAM(m.lp) == 5 && GET_Y_LPARAM(m.lp) == 5;
        }
    }
    EXPECT_TRUE(parentNotified);
    // An answer that eats the click keeps the press from the window.
    Log().clear();
    QTest::mousePress(plat::ui::WidgetForWindow(eat), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(MessagesOf(eat, order), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEACTIVATE}));
    QTest::mouseRelease(plat::ui::WidgetForWindow(eat), Qt::LeftButton, {}, QPoint(5, 5));
    DestroyWindow(top);
}

// ---- reflection of notifications and colour requests ------------------------------------------

constexpr UINT kItemChanged = static_cast<UINT>(-101);  // a list view's item-changed code
constexpr UINT kClick = static_cast<UINT>(-2);

class CReflecting : public CWnd {
public:
    int changed = 0;
    HBRUSH brush = nullptr;
    UINT colourRequest = 0;
    void OnItemChanged(NMHDR*, LRESULT* result)
    {
        ++changed;
        *result = 5;
    }
    HBRUSH CtlColor(CDC* dc, UINT request)
    {
        colourRequest = request;
        dc->SetTextColor(RGB(1, 2, 3));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflecting, CWnd)
ON_NOTIFY_REFLECT(kItemChanged, OnItemChanged)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(WindowTest, NotificationsAndColourRequestsAreReflectedToTheControl)
{
    LogClass(true);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"OrmaLogDbl", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    CReflecting control;
    ASSERT_TRUE(control.CreateEx(0, u"OrmaLogDbl", u"list", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent.m_hWnd, 70));

    // The control answers the codes it reflects; others stay with the parent (here: nobody).
    NMHDR changed{control.m_hWnd, 70, kItemChanged};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 70, reinterpret_cast<LPARAM>(&changed)), 5);
    EXPECT_EQ(control.changed, 1);
    NMHDR click{control.m_hWnd, 70, kClick};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 70, reinterpret_cast<LPARAM>(&click)), 0);
    EXPECT_EQ(control.changed, 1);

    // Colour requests: the control's brush and colours when it gives a brush, else the parent's
    // default for that kind of request.
    HDC dc = CreateCompatibleDC(nullptr);
    auto askColours = [&](UINT request) {
        return reinterpret_cast<HBRUSH>(
            parent.SendMessage(request, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control.m_hWnd)));
    };
    control.brush = CreateSolidBrush(RGB(9, 9, 9));
    for (UINT request : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
        SetTextColor(dc, 0);
        EXPECT_EQ(askColours(request), control.brush);
        EXPECT_EQ(control.colourRequest, request);
        EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    }
    DeleteObject(control.brush);
    control.brush = nullptr;
    EXPECT_EQ(askColours(WM_CTLCOLORSTATIC), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(askColours(WM_CTLCOLOREDIT), GetSysColorBrush(COLOR_WINDOW));
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
    parent.DestroyWindow();
    EXPECT_EQ(control.m_hWnd, nullptr);
}

TEST_F(WindowTest, MoveCommandSentToAChildMovesItInsideItsParent)
{
    // The child starts the move from its own press, as a pane dragged by its top band does.
    HWND top = Top(300, 200);
    HWND child = Child(top, 5, 50, 40, 80, 60);
    CurrentHandler() = [child](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (h == child && m == WM_LBUTTONDOWN) SendMessageW(h, WM_SYSCOMMAND, SC_DRAGMOVE, l);
        return false;
    };
    auto childAt = [&] {
        RECT r;
        GetWindowRect(child, &r);
        POINT p{r.left, r.top};
        ScreenToClient(top, &p);
        return std::make_pair(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    RECT topBefore;
    GetWindowRect(top, &topBefore);
    QWidget* w = plat::ui::WidgetForWindow(child);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w, QPoint(40, 30));
    EXPECT_EQ(childAt(), std::make_pair(80, 60));
    // The pointer counts as held inside the parent's client area: the press point of the child
    // stops at the parent's last pixel column and row.
    QTest::mouseMove(w, QPoint(2000, 2000));
    EXPECT_EQ(childAt(), std::make_pair(299 - 10, 199 - 10));
    w = plat::ui::WidgetForWindow(child);
    QTest::mouseMove(w, QPoint(-3000, -3000));
    EXPECT_EQ(childAt(), std::make_pair(-10, -10));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 10));
    // The window it sits in did not move; after the release, moves move nothing.
    RECT topAfter;
    GetWindowRect(top, &topAfter);
    EXPECT_EQ(topAfter.left, topBefore.left);
    EXPECT_EQ(topAfter.top, topBefore.top);
    QTest::mouseMove(w, QPoint(40, 40));
    EXPECT_EQ(childAt(), std::make_pair(-10, -10));
    // The move was told to the child as a move, with no size change.
    EXPECT_FALSE(MessagesOf(child, {WM_MOVE}).empty());
    CurrentHandler() = nullptr;
    DestroyWindow(top);
}

TEST_F(WindowTest, MovingAWindowToWhereItIsNeitherInvalidatesNorRepaints)
{
    HWND top = Top(300, 200);
    HWND child = Child(top, 5, 50, 40, 80, 60);
    UpdateWindow(top);
    UpdateWindow(child);
    plat::ui::PumpUntil([] { return false; }, 50);
    // Qt paints of the child's widget.
    PaintCounter counter(plat::ui::WidgetForWindow(child));
    Log().clear();
    EXPECT_TRUE(MoveWindow(child, 50, 40, 80, 60, TRUE));
    plat::ui::PumpUntil([] { return false; }, 100);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(MessagesOf(child, {WM_PAINT, WM_MOVE, WM_SIZE}).empty());
    // A real move still repaints.
    EXPECT_TRUE(MoveWindow(child, 51, 40, 80, 61, TRUE));
    plat::ui::PumpUntil([&] { return counter.paints > 0; }, 2000);
    EXPECT_GT(counter.paints, 0);
    DestroyWindow(top);
}

// ---- popups and capture ------------------------------------------------------------------------

// A popup box over its owner, and a page popup owned by the box, as the emoticon box stands: with
// the box capturing, a press on the owner below it reaches the box, in the box's client
// coordinates (outside its client area); the capture handed from the box to the page takes the
// next move there, wherever the pointer is.
TEST_F(WindowTest, ACapturingPopupGetsPressesOutsideItAndHandsTheCaptureOn)
{
    HWND owner = Top(300, 300);
    HWND box = CreateWindowExW(WS_EX_TOOLWINDOW, LogClass(false), u"box", WS_POPUP | WS_VISIBLE, 110, 110, 200, 100,
                               owner, nullptr, nullptr, nullptr);
    HWND page = CreateWindowExW(WS_EX_TOOLWINDOW, LogClass(false), u"page", WS_POPUP | WS_VISIBLE, 112, 130, 150, 60,
                                box, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner && box && page);
    QWidget* ownerWidget = plat::ui::WidgetForWindow(owner);
    QWidget* boxWidget = plat::ui::WidgetForWindow(box);
    auto at = [](HWND h, UINT msg) {
        for (const LoggedMsg& m : Log())
            if (m.hwnd == h && m.msg == msg) return POINT{GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp)};
        return POINT{-1000, -1000};
    };

    SetCapture(box);
    Log().clear();
    // The owner's (100, 100) lies 3 pixels below the box (screen 200, 213).
    QTest::mousePress(ownerWidget, Qt::LeftButton, {}, QPoint(100, 113));
    QTest::mouseRelease(ownerWidget, Qt::LeftButton, {}, QPoint(100, 113));
    EXPECT_EQ(MessagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}), std::vector<UINT>{});
    ASSERT_EQ(MessagesOf(box, {WM_LBUTTONDOWN}), std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_EQ(at(box, WM_LBUTTONDOWN).x, 90);
    EXPECT_EQ(at(box, WM_LBUTTONDOWN).y, 103);

    // Handed on: the page gets a move that happened over the box, in the page's coordinates.
    ReleaseCapture();
    SetCapture(page);
    Log().clear();
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 90), QPointF(boxWidget->mapToGlobal(QPoint(150, 90))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(boxWidget, &move);
    EXPECT_EQ(MessagesOf(box, {WM_MOUSEMOVE}), std::vector<UINT>{});
    ASSERT_EQ(MessagesOf(page, {WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(at(page, WM_MOUSEMOVE).x, 148);
    EXPECT_EQ(at(page, WM_MOUSEMOVE).y, 70);
    ReleaseCapture();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(page)) << "owned popups go with their owner";
}

}  // namespace
