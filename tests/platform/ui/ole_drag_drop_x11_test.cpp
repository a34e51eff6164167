// Drags a data source runs, under a real X server (xvfb-run): first through Qt's drag loop with
// the pointer's events handed to the target's window from inside that loop by a window timer
// (the layer's posted messages and timers must keep going there), then a drag made by real input
// (XTest) from one window of the process to another: press on the source, move across, let go
// over the target.
#include "ui_test_util.h"

#include "ole_test_target.h"

#include "../xtest/xtest_input.h"

#include "platform/base/clock.h"
#include "platform/ui/ole_data_source.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Runs drags and checks that the effect DoDragDrop returns agrees with the callbacks recorded by
// the target registered on the second window. The fixture makes both windows and the target; a
// test then installs a message handler that starts or steers the drag, pumps messages, and reads
// the recorded calls in order. LoopTest puts the handler, the clock and the data source into
// DragWith, so its tests supply just the steps taken during the drag. The handler is shared global
// state and holds references to locals, so it has to be cleared before windows are destroyed. The
// function here names libraries whose leaks LeakSanitizer ignores.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using namespace ole_test;

class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        Log().clear();
        CurrentHandler() = nullptr;
        // Counted before any window or data source exists, so TearDown can compare against it and
        // notice a payload block that a drag failed to free.
        blocksBefore_ = plat::GlobalLiveBlocks();
        sourceWindow = LogParent(40, 40, 200, 150);
        targetWindow = LogParent(420, 60, 260, 200, 0, WS_POPUP | WS_VISIBLE | WS_BORDER);
        ASSERT_TRUE(sourceWindow && targetWindow);
        targetWnd.Attach(targetWindow);
        // Registration takes the CWnd, so the handle has to be attached first.
        ASSERT_TRUE(target.Register(&targetWnd));
        // Both windows must be on screen before a test computes screen points or sends input to
        // them.
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return Exposed(sourceWindow) && Exposed(targetWindow); }));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the target lets go of the window, then the CWnd of
        // the handle, and then the window itself is destroyed.
        target.Revoke();
        targetWnd.Detach();
        // The real-input tests leave a handler that refers to locals of a test body that has
        // already returned. DestroyWindow sends messages, so the handler must be gone by then.
        CurrentHandler() = nullptr;
        DestroyWindow(sourceWindow);
        DestroyAndExpectNothingLeft(targetWindow);
        EXPECT_EQ(plat::GlobalLiveBlocks(), blocksBefore_) << "a global block was left behind";
    }
    // False, rather than a crash, while the widget or its native window does not exist yet, which
    // lets PumpUntil poll it.
    static bool Exposed(HWND h)
    {
        QWidget* w = plat::ui::WidgetForWindow(h);
        return w && w->windowHandle() && w->windowHandle()->isExposed();
    }
    QWindow* TargetQWindow() const { return plat::ui::WidgetForWindow(targetWindow)->window()->windowHandle(); }
    POINT OnScreen(HWND h, int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(h, &p);
        return p;
    }

    int blocksBefore_ = 0;
    HWND sourceWindow = nullptr;
    HWND targetWindow = nullptr;
    CWnd targetWnd;
    RecordingTarget target;
};

// ---- inside Qt's drag loop ---------------------------------------------------------------------

// A drag from the source window; `act` runs inside the drag loop from a window timer, which a
// message posted just before the drag sets.
class LoopTest : public DragTest {
protected:
    // A mouse event as the platform hands it to the target's window, at a client point.
    void MouseAt(QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
    {
        // The client point goes to screen coordinates and from there into the QWindow's own, so
        // the result holds even if the border shifts the client area from the window's corner.
        const POINT p = OnScreen(targetWindow, x, y);
        QWindow* window = TargetQWindow();
        const QPointF global(p.x, p.y);
        // Qt wants the button that caused the event apart from the buttons still held. A move has
        // no causing button; a release names the left one while `buttons` is already empty.
        QMouseEvent e(type, window->mapFromGlobal(global.toPoint()), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &e);
    }
    DROPEFFECT DragWith(DROPEFFECT allowed, const std::function<void()>& act)
    {
        plat::ManualClock clock;
        plat::ScopedClock useClock(clock);
        COleDataSource source;
        source.CacheGlobalData(RegisterClipboardFormatW(u"DragItem"), BlockOf(kPayload, 9));
        // Captures the clock and `act` by reference, so it is removed again before this function
        // returns.
        CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
            if (h != sourceWindow) return false;
            if (m == WM_APP) {
                seen.push_back(inDrag ? "posted, in the drag" : "posted, outside");
                // The period and the clock's advance match: 100 ms are asked for and 100 ms pass
                // at once, so the timer falls due without real waiting.
                SetTimer(sourceWindow, 7, 100, nullptr);
                clock.Advance(100);
                return true;
            }
            if (m == WM_TIMER && w == 7) {
                // Stopped before `act` runs, so a later tick cannot play the same mouse or key
                // events twice.
                KillTimer(sourceWindow, 7);
                seen.push_back(inDrag ? "timer, in the drag" : "timer, outside");
                act();
                return true;
            }
            return false;
        };
        // Posted, not sent: the message waits in the queue until the drag loop takes it out. A
        // sent one would be handled here, before `inDrag` is set.
        PostMessageW(sourceWindow, WM_APP, 0, 0);
        inDrag = true;
        const DROPEFFECT effect = source.DoDragDrop(allowed);
        inDrag = false;
        CurrentHandler() = nullptr;
        return effect;
    }

    bool inDrag = false;
    std::vector<std::string> seen;
};

TEST_F(LoopTest, TheDropReachesTheTargetWhileMessagesAndTimersGoOn)
{
    const DROPEFFECT effect = DragWith(DROPEFFECT_COPY | DROPEFFECT_MOVE, [&] {
        MouseAt(QEvent::MouseMove, 30, 40, Qt::LeftButton);
        MouseAt(QEvent::MouseMove, 80, 60, Qt::LeftButton);
        MouseAt(QEvent::MouseButtonRelease, 80, 60, Qt::NoButton);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"posted, in the drag", "timer, in the drag"}));
    // Both copy and move are allowed; the target's default answer, copy, decides.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    const std::vector<std::string> names = target.Names();
    // At least enter, two calls between, dropex and drop. The exact number of overs is left open.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names.front(), "enter");
    // The target answers OnDropEx with -1, which hands the drop on to OnDrop, so the two come as a
    // pair.
    EXPECT_EQ(names[names.size() - 2], "dropex");
    EXPECT_EQ(names.back(), "drop");
    EXPECT_EQ(target.calls.back().point, CPoint(80, 60));
    EXPECT_EQ(target.calls.back().data, std::string(kPayload, 9));
    EXPECT_EQ(target.calls.back().effect, DROPEFFECT_COPY);
    // OnDropEx is given everything the source allowed, whereas OnDrop gets the one effect chosen.
    EXPECT_EQ(target.calls[names.size() - 2].list, DROPEFFECT_COPY | DROPEFFECT_MOVE);
}

TEST_F(LoopTest, EscapeCancelsTheDrag)
{
    const DROPEFFECT effect = DragWith(DROPEFFECT_COPY, [&] {
        // Enters the target first, so that there is a leave to report when Escape ends the drag.
        MouseAt(QEvent::MouseMove, 30, 40, Qt::LeftButton);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(TargetQWindow(), &esc);
    });
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    const std::vector<std::string> names = target.Names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "enter");
    EXPECT_EQ(names.back(), "leave") << "the target hears that the drag went";
    EXPECT_EQ(std::count(names.begin(), names.end(), "drop"), 0);
}

TEST_F(LoopTest, ADragInsideADragIsRefused)
{
    // 99 is no drop effect, so a test where the inner drag was not even tried cannot pass as a
    // refusal.
    DROPEFFECT inner = 99;
    const DROPEFFECT effect = DragWith(DROPEFFECT_COPY, [&] {
        COleDataSource again;
        again.CacheGlobalData(RegisterClipboardFormatW(u"DragItem"), BlockOf(kPayload, 9));
        inner = again.DoDragDrop(DROPEFFECT_COPY);
        // The outer drag is still running after the refusal, and these events must complete it as
        // usual.
        MouseAt(QEvent::MouseMove, 30, 40, Qt::LeftButton);
        MouseAt(QEvent::MouseButtonRelease, 30, 40, Qt::NoButton);
    });
    EXPECT_EQ(inner, DROPEFFECT_NONE);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
}

TEST_F(LoopTest, ADropOnAChildWindowGoesToTheParentsTarget)
{
    // Covers x 100 to 219 and y 80 to 139 of the target's client area and registers no target
    // itself. The first move, to (20, 20), misses it; the drop at (150, 100) is inside, at (50,
    // 20) in the child's own coordinates.
    HWND child = CreateWindowExW(0, LogClass(false), u"child", WS_CHILD | WS_VISIBLE, 100, 80, 120, 60, targetWindow,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const DROPEFFECT effect = DragWith(DROPEFFECT_COPY, [&] {
        MouseAt(QEvent::MouseMove, 20, 20, Qt::LeftButton);
        MouseAt(QEvent::MouseMove, 150, 100, Qt::LeftButton);
        MouseAt(QEvent::MouseButtonRelease, 150, 100, Qt::NoButton);
    });
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.back().what, "drop");
    EXPECT_EQ(target.calls.back().point, CPoint(150, 100)) << "in the target window's own client coordinates";
    DestroyWindow(child);
}

// ---- real input --------------------------------------------------------------------------------

TEST_F(DragTest, ARealDragFromOneWindowToAnotherDropsThePayload)
{
    xtest::XTestInput input;
    ASSERT_TRUE(input.Available()) << "the X server has no XTest extension";
    // The source starts a drag when the pointer moves with the left button down, as a list does
    // with its items; it holds the capture from the press, which the drag takes.
    DROPEFFECT effect = 99;
    bool started = false, finished = false, captureLost = false;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
        if (h != sourceWindow) return false;
        if (m == WM_LBUTTONDOWN) SetCapture(sourceWindow);
        if (m == WM_CAPTURECHANGED) captureLost = true;
        // DoDragDrop runs a loop of its own inside this handler, which may be called again
        // meanwhile; `started` keeps a further move from opening a second drag.
        if (m == WM_MOUSEMOVE && (w & MK_LBUTTON) && !started) {
            started = true;
            COleDataSource source;
            source.CacheGlobalData(RegisterClipboardFormatW(u"DragItem"), BlockOf(kPayload, 9));
            effect = source.DoDragDrop(DROPEFFECT_COPY);
            finished = true;
        }
        // The handler just watches; returning false leaves the message to its normal processing.
        return false;
    };
    const POINT from = OnScreen(sourceWindow, 100, 75);
    const POINT to = OnScreen(targetWindow, 120, 90);
    input.Drag(from.x, from.y, to.x, to.y, 12);
    // The drag starts and ends within this pumping. `finished` turns true after DoDragDrop has
    // returned, so `effect` is set by the time the wait is over.
    ASSERT_TRUE(plat::ui::PumpUntil([&] {
        input.Sync();
        return finished;
    })) << "the drag never ended";
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(captureLost) << "the drag took the pointer from the source";
    EXPECT_EQ(GetCapture(), nullptr);
    // The high bit of GetKeyState means the key is down. The release was consumed by the drag
    // loop, yet the key state must still reflect it.
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000) << "the button was let go inside the drag";

    const std::vector<std::string> names = target.Names();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names.front(), "enter");
    EXPECT_EQ(names[names.size() - 2], "dropex");
    EXPECT_EQ(names.back(), "drop");
    // Every over must report the left button as held and the format as on offer.
    for (const Call& c : target.calls) {
        if (c.what == "over") {
            EXPECT_EQ(c.keys & MK_LBUTTON, static_cast<DWORD>(MK_LBUTTON));
            EXPECT_TRUE(c.offered);
        }
    }
    EXPECT_EQ(target.calls.back().point, CPoint(120, 90)) << "where the button was let go";
    EXPECT_EQ(target.calls.back().data, std::string(kPayload, 9));
    EXPECT_EQ(target.calls.back().effect, DROPEFFECT_COPY);
}

TEST_F(DragTest, AWindowThatIsSourceAndTargetTakesItsOwnDrag)
{
    // A list that reorders its own items: the drag starts and ends in the same window.
    xtest::XTestInput input;
    ASSERT_TRUE(input.Available());
    DROPEFFECT effect = 99;
    bool started = false, finished = false;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
        // The source here is the window the target is registered on, so its own drag must come
        // back to it as enter and drop.
        if (h == targetWindow && m == WM_MOUSEMOVE && (w & MK_LBUTTON) && !started) {
            started = true;
            COleDataSource source;
            source.CacheGlobalData(RegisterClipboardFormatW(u"DragItem"), BlockOf(kPayload, 9));
            effect = source.DoDragDrop(DROPEFFECT_COPY);
            finished = true;
        }
        return false;
    };
    // Both points lie well inside the 260 by 200 window, so the pointer stays over it throughout.
    const POINT from = OnScreen(targetWindow, 30, 30);
    const POINT to = OnScreen(targetWindow, 200, 150);
    input.Drag(from.x, from.y, to.x, to.y, 10);
    ASSERT_TRUE(plat::ui::PumpUntil([&] {
        input.Sync();
        return finished;
    })) << "the drag never ended";
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    const std::vector<std::string> names = target.Names();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names.front(), "enter");
    EXPECT_EQ(names.back(), "drop");
    EXPECT_EQ(target.calls.back().point, CPoint(200, 150));
    EXPECT_EQ(target.calls.back().data, std::string(kPayload, 9));
}

}  // namespace
