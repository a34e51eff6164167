// Top-level windows under a real window manager (openbox, started by the test on the xvfb-run
// display, with a configuration of its own): whatever the window manager does to a window - a
// move by Alt+drag, a resize, maximise, minimise, restore - reaches the window as the messages of
// that change, and afterwards the layer's rectangle and state agree with the X server's; the own
// buttons work after any mix of own and window-manager actions; popups open at their control
// after a move; owned windows and modal runs are known to the window manager (transient for their
// owner, dialog type, modal state) and a dialog stays above its owner when the owner is clicked;
// every managed window has a title a person can read and the program's icon, and owned and tool
// windows stay out of the taskbar.
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"

#include "window_manager_fixture.h"

namespace {

using namespace wmtest;

class WindowManagerTest : public WindowManagerFixture {
protected:
    static void SetUpTestSuite() { StartManager(Desktop::Openbox); }
    static void TearDownTestSuite() { StopManager(); }
};

// What the window manager did reaches the window as the system's messages of that change, and
// afterwards the layer agrees with the server.
TEST_F(WindowManagerTest, ChangesTheManagerMakesReachTheWindowAsItsMessages)
{
    HWND top = Top(u"moved", 100, 100, 300, 200);
    ASSERT_TRUE(Managed(top));
    ASSERT_EQ(ServerGeometry(XId(top)), QRect(100, 100, 300, 200)) << "the program's own place is kept";
    const QRect work = WorkArea();
    ASSERT_TRUE(work.isValid());

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> serverDone;
        std::vector<WPARAM> commands;  // the WM_SYSCOMMANDs, in order
        bool iconic, zoomed;
        QRect place;    // the rectangle afterwards (minimised: kept)
        UINT sizeKind;  // the kind of the last WM_SIZE (0: none looked at)
        bool moved;     // a WM_MOVE to the place comes after a WM_WINDOWPOSCHANGED
    };
    const Step steps[] = {
        {"Alt+drag",
         [&] { AltDrag(QPoint(150, 150), QPoint(160, 90)); },
         [&] { return ServerGeometry(XId(top)).topLeft() == QPoint(260, 190); },
         {},
         false,
         false,
         QRect(260, 190, 300, 200),
         0,
         true},
        {"resize",
         [&] { WmResize(top, QRect(50, 60, 420, 330)); },
         [&] { return ServerGeometry(XId(top)) == QRect(50, 60, 420, 330); },
         {},
         false,
         false,
         QRect(50, 60, 420, 330),
         SIZE_RESTORED,
         true},
        {"maximise",
         [&] { WmMaximise(top, true); },
         [&] { return ServerMaximised(top) && ServerGeometry(XId(top)) == work; },
         {SC_MAXIMIZE},
         false,
         true,
         work,
         SIZE_MAXIMIZED,
         true},
        {"restore",
         [&] { WmMaximise(top, false); },
         [&] { return !ServerMaximised(top) && ServerGeometry(XId(top)) == QRect(50, 60, 420, 330); },
         {SC_RESTORE},
         false,
         false,
         QRect(50, 60, 420, 330),
         SIZE_RESTORED,
         true},
        {"minimise",
         [&] { WmMinimise(top); },
         [&] { return ServerMinimised(top); },
         {SC_MINIMIZE},
         true,
         false,
         QRect(50, 60, 420, 330),
         SIZE_MINIMIZED,
         false},
        {"restored from the task bar",
         [&] { WmActivate(top); },
         [&] { return !ServerMinimised(top); },
         {SC_RESTORE},
         false,
         false,
         QRect(50, 60, 420, 330),
         SIZE_RESTORED,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Log().clear();
        step.act();
        ASSERT_TRUE(Until(step.serverDone)) << "the window manager did not do it";
        EXPECT_TRUE(Until([&] { return Agrees(top); }))
            << "layer " << LayerRect(top).x() << "," << LayerRect(top).y() << " " << LayerRect(top).width() << "x"
            << LayerRect(top).height() << " iconic " << IsIconic(top) << " zoomed " << IsZoomed(top);
        EXPECT_EQ(IsIconic(top), step.iconic ? TRUE : FALSE);
        EXPECT_EQ(IsZoomed(top), step.zoomed ? TRUE : FALSE);
        EXPECT_EQ(LayerRect(top), step.place);
        // Let anything late arrive: a change is told once.
        plat::ui::PumpUntil([] { return false; }, 200);
        const std::vector<Seen> seen = GeometryMessages(top);
        std::vector<WPARAM> commands;
        const Seen* lastMove = nullptr;
        const Seen* lastSize = nullptr;
        bool changedBeforeMove = false;
        for (const Seen& s : seen) {
            if (s.msg == WM_SYSCOMMAND) commands.push_back(s.wp & 0xFFF0);
            if (s.msg == WM_WINDOWPOSCHANGED) changedBeforeMove = true;
            if (s.msg == WM_MOVE) lastMove = &s;
            if (s.msg == WM_SIZE) lastSize = &s;
        }
        EXPECT_EQ(commands, step.commands);
        if (step.moved) {
            EXPECT_TRUE(changedBeforeMove) << "no WM_WINDOWPOSCHANGED";
            ASSERT_NE(lastMove, nullptr) << "no WM_MOVE";
            EXPECT_EQ(GET_X_LPARAM(lastMove->lp), step.place.x());
            EXPECT_EQ(GET_Y_LPARAM(lastMove->lp), step.place.y());
        }
        if (step.sizeKind || step.iconic) {
            ASSERT_NE(lastSize, nullptr) << "no WM_SIZE";
            EXPECT_EQ(lastSize->wp, step.sizeKind);
            if (!step.iconic) {
                EXPECT_EQ(LOWORD(lastSize->lp), step.place.width());
                EXPECT_EQ(HIWORD(lastSize->lp), step.place.height());
            }
        }
    }
}

// The window's own buttons, the tray's restore and the band's double click after any mix of
// own and window-manager actions: each does what it says, as the server sees it.
TEST_F(WindowManagerTest, OwnButtonsWorkAfterAnyMixWithTheManager)
{
    HWND top = Top(u"mixed", 120, 80, 320, 220);
    ASSERT_TRUE(Managed(top));
    const QRect work = WorkArea();
    auto own = [&](WPARAM command) { SendMessageW(top, WM_SYSCOMMAND, command, 0); };
    // The band's double click (WM_NCLBUTTONDBLCLK on the caption) maximises or restores.
    auto bandDoubleClick = [&] { SendMessageW(top, WM_NCLBUTTONDBLCLK, HTCAPTION, 0); };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool minimised, maximised;
        QRect place;  // the server's rectangle afterwards (null: not looked at)
    };
    const Step steps[] = {
        {"manager minimises", [&] { WmMinimise(top); }, true, false, {}},
        {"the tray restores", [&] { ShowWindow(top, SW_RESTORE); }, false, false, QRect(120, 80, 320, 220)},
        {"manager minimises again", [&] { WmMinimise(top); }, true, false, {}},
        {"task bar restores", [&] { WmActivate(top); }, false, false, QRect(120, 80, 320, 220)},
        {"own minimise", [&] { own(SC_MINIMIZE); }, true, false, {}},
        {"task bar restores the own minimise", [&] { WmActivate(top); }, false, false, QRect(120, 80, 320, 220)},
        {"manager moves", [&] { AltDrag(QPoint(200, 150), QPoint(-60, 100)); }, false, false, QRect(60, 180, 320, 220)},
        {"own maximise", [&] { own(SC_MAXIMIZE); }, false, true, work},
        {"own restore returns to the moved place", [&] { own(SC_RESTORE); }, false, false, QRect(60, 180, 320, 220)},
        {"manager maximises", [&] { WmMaximise(top, true); }, false, true, work},
        {"band double click restores", bandDoubleClick, false, false, QRect(60, 180, 320, 220)},
        {"band double click maximises", bandDoubleClick, false, true, work},
        {"manager restores", [&] { WmMaximise(top, false); }, false, false, QRect(60, 180, 320, 220)},
        {"manager maximises once more", [&] { WmMaximise(top, true); }, false, true, work},
        {"own minimise of the maximised window", [&] { own(SC_MINIMIZE); }, true, true, {}},
        {"the tray restores it maximised", [&] { ShowWindow(top, SW_RESTORE); }, false, true, work},
        {"own restore", [&] { own(SC_RESTORE); }, false, false, QRect(60, 180, 320, 220)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(Until([&] {
            return ServerMinimised(top) == step.minimised &&
                   (step.minimised || ServerMaximised(top) == step.maximised) &&
                   (step.place.isNull() || ServerGeometry(XId(top)) == step.place);
        })) << "the server shows "
            << ServerGeometry(XId(top)).x() << "," << ServerGeometry(XId(top)).y() << " "
            << ServerGeometry(XId(top)).width() << "x" << ServerGeometry(XId(top)).height() << " minimised "
            << ServerMinimised(top) << " maximised " << ServerMaximised(top);
        EXPECT_TRUE(Until([&] { return IsIconic(top) == (step.minimised ? TRUE : FALSE); }));
        EXPECT_TRUE(Until([&] { return IsZoomed(top) == (step.maximised ? TRUE : FALSE); }));
        if (!step.place.isNull()) {
            EXPECT_TRUE(Until([&] { return LayerRect(top) == step.place; }));
        }
        // A member's next action comes after the window has shown its new state: the window
        // manager's notes of it reach the program before.
        plat::ui::PumpUntil([] { return false; }, 250);
    }
}

// A window-manager resize below the window's smallest size (WM_GETMINMAXINFO) is taken back to
// that size, and the server agrees.
TEST_F(WindowManagerTest, AResizeByTheManagerKeepsTheWindowsLimits)
{
    HWND top = Top(u"limits", 100, 100, 300, 200);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (h == top && m == WM_GETMINMAXINFO) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
            mmi->ptMinTrackSize = {250, 150};
            mmi->ptMaxTrackSize = {500, 400};
        }
        return false;
    };
    ASSERT_TRUE(Managed(top));
    struct Case {
        QRect asked, kept;
    };
    for (const Case& c : {Case{QRect(100, 100, 120, 90), QRect(100, 100, 250, 150)},
                          Case{QRect(80, 70, 700, 600), QRect(80, 70, 500, 400)},
                          Case{QRect(90, 90, 400, 300), QRect(90, 90, 400, 300)}}) {
        WmResize(top, c.asked);
        EXPECT_TRUE(Until([&] { return ServerGeometry(XId(top)) == c.kept && LayerRect(top) == c.kept; }))
            << c.asked.width() << "x" << c.asked.height() << ": server " << ServerGeometry(XId(top)).width() << "x"
            << ServerGeometry(XId(top)).height() << ", layer " << LayerRect(top).width() << "x"
            << LayerRect(top).height();
    }
}

// The layer's own caption drag moves the window under the manager as without one.
TEST_F(WindowManagerTest, TheOwnCaptionDragStillMovesTheWindow)
{
    HWND top = Top(u"dragged", 100, 100, 300, 200);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h == top && m == WM_NCHITTEST) {
            *r = HTCAPTION;
            return true;
        }
        return false;
    };
    ASSERT_TRUE(Managed(top));
    AltDrag(QPoint(150, 150), QPoint(100, 50));  // the manager first
    ASSERT_TRUE(Until([&] { return ServerGeometry(XId(top)).topLeft() == QPoint(200, 150); }));
    input_.Drag(250, 200, 330, 260, 12);
    EXPECT_TRUE(Until([&] { return ServerGeometry(XId(top)) == QRect(280, 210, 300, 200); }))
        << ServerGeometry(XId(top)).x() << "," << ServerGeometry(XId(top)).y();
    EXPECT_TRUE(Until([&] { return LayerRect(top) == QRect(280, 210, 300, 200); }))
        << LayerRect(top).x() << "," << LayerRect(top).y();
}

// After the manager moved the window, coordinates reach the screen where the window is: a
// child's place, the pointer's place at a click, and a combo box's list opening under it.
TEST_F(WindowManagerTest, AfterAMovePopupsOpenAtTheirControl)
{
    HWND top = Top(u"popups", 100, 100, 400, 300);
    HWND child = CreateWindowExW(0, LogClass(false), u"child", WS_CHILD | WS_VISIBLE, 30, 40, 100, 50, top,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 200, 40,
                                 150, 200, top, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    for (const char16_t* item : {u"one", u"two", u"three"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    POINT clickSeen{-1, -1};
    POINT cursorSeen{-1, -1};
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (h == child && m == WM_LBUTTONDOWN) {
            clickSeen = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            GetCursorPos(&cursorSeen);
        }
        return false;
    };
    ASSERT_TRUE(Managed(top));
    AltDrag(QPoint(300, 350), QPoint(170, 130));
    ASSERT_TRUE(Until([&] { return ServerGeometry(XId(top)).topLeft() == QPoint(270, 230); }));
    const QPoint origin(270, 230);
    EXPECT_TRUE(Until([&] { return LayerRect(top).topLeft() == origin; }));

    POINT p{5, 6};
    ClientToScreen(child, &p);
    EXPECT_EQ(QPoint(p.x, p.y), origin + QPoint(35, 46));
    POINT q{5, 6};
    MapWindowPoints(child, nullptr, &q, 1);
    EXPECT_EQ(QPoint(q.x, q.y), origin + QPoint(35, 46));
    EXPECT_EQ(LayerRect(child), QRect(origin + QPoint(30, 40), QSize(100, 50)));

    // A real click at a point of the child.
    input_.Click(origin.x() + 30 + 20, origin.y() + 40 + 10);
    ASSERT_TRUE(Until([&] { return clickSeen.x >= 0; }));
    EXPECT_EQ(QPoint(clickSeen.x, clickSeen.y), QPoint(20, 10));
    EXPECT_EQ(QPoint(cursorSeen.x, cursorSeen.y), Pointer());

    // The combo's list opens under the combo as the server shows it.
    const QRect comboOnServer(origin + QPoint(200, 40), LayerRect(combo).size());
    input_.Click(comboOnServer.center().x(), comboOnServer.center().y());
    ASSERT_TRUE(Until([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    HWND list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const HWND h = plat::ui::WindowForWidget(w);
        char16_t cls[32] = {};
        if (h && w->isVisible() && GetClassNameW(h, cls, 32) && std::u16string(cls) == u"ComboLBox") list = h;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Until([&] {
        const QRect at = ServerGeometry(XId(list));
        return at.left() == comboOnServer.left() && at.top() == comboOnServer.bottom() + 1;
    })) << "list at "
        << ServerGeometry(XId(list)).x() << "," << ServerGeometry(XId(list)).y() << ", combo at " << comboOnServer.x()
        << "," << comboOnServer.bottom() + 1;
    input_.Key("Escape");
    EXPECT_TRUE(Until([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
}

// A modal run of an owned window: the window manager knows it as a modal dialog for its owner,
// and a click on the owner leaves the dialog above it.
TEST_F(WindowManagerTest, AModalDialogStaysAboveItsOwner)
{
    HWND owner = Top(u"owner", 80, 80, 500, 400);
    ASSERT_TRUE(Managed(owner));
    // The member has moved the owner with the window manager; the dialog is centred on it, as a
    // skinned dialog's run centres it.
    AltDrag(QPoint(300, 300), QPoint(120, 60));
    ASSERT_TRUE(Until([&] { return ServerGeometry(XId(owner)).topLeft() == QPoint(200, 140); }));
    // The member's next click comes after the program has heard of the move.
    ASSERT_TRUE(Until([&] { return LayerRect(owner).topLeft() == QPoint(200, 140); }));
    HWND dialog = Top(u"dialog", 0, 0, 240, 160, owner, 0, WS_POPUP);
    CWnd::FromHandle(dialog)->CenterWindow(CWnd::FromHandle(owner));
    struct Seen {
        std::vector<::Window> transientFor;
        bool dialogType = false, modal = false;
        int dialogIndex = -1, ownerIndex = -1;
        QRect place;
    } seen;
    bool ownerPressed = false;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == owner && m == WM_LBUTTONDOWN) ownerPressed = true;
        return false;
    };
    const int watch =
        plat::ui::WhenModal([&](HWND h) { return h == dialog; },
                            [&](HWND) {
                                if (!Managed(dialog)) {
                                    EndDialog(dialog, 2);
                                    return;
                                }
                                const ::Window x = XId(dialog);
                                seen.transientFor = WindowsOf(x, "WM_TRANSIENT_FOR");
                                const std::vector<std::string> types = AtomNames(x, "_NET_WM_WINDOW_TYPE");
                                seen.dialogType = !types.empty() && types.front() == "_NET_WM_WINDOW_TYPE_DIALOG";
                                seen.modal = HasAtom(x, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
                                seen.place = ServerGeometry(x);
                                // The member clicks the owner beside the dialog.
                                input_.Click(240, 180);
                                plat::ui::PumpUntil([] { return false; }, 500);
                                XSync(dpy_, False);
                                seen.dialogIndex = StackIndex(dialog);
                                seen.ownerIndex = StackIndex(owner);
                                EndDialog(dialog, 1);
                            });
    EnableWindow(owner, FALSE);
    const LRESULT result = plat::ui::RunWindowModal(dialog, nullptr, plat::ui::MLF_SHOWONIDLE);
    EnableWindow(owner, TRUE);
    plat::ui::CancelWhenModal(watch);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen.transientFor, std::vector<::Window>{XId(owner)}) << "WM_TRANSIENT_FOR names the owner";
    EXPECT_TRUE(seen.dialogType) << "a dialog to the window manager";
    EXPECT_TRUE(seen.modal) << "_NET_WM_STATE_MODAL";
    EXPECT_EQ(seen.place, QRect(200 + (500 - 240) / 2, 140 + (400 - 160) / 2, 240, 160)) << "not centred on the owner";
    EXPECT_GT(seen.dialogIndex, seen.ownerIndex) << "the dialog went under its owner";
    EXPECT_GE(seen.ownerIndex, 0);
    EXPECT_FALSE(ownerPressed) << "the disabled owner took the click";
}

// In the task bar and the window switcher: every managed window has a title a person can read
// (its text, else the program's name) and the program's icon; owned windows and tool windows
// name their owner (or the program) as the window they belong to, so they get no task bar entry.
TEST_F(WindowManagerTest, WindowsHaveATitleAndTheIconAndOwnedOnesStayOutOfTheTaskBar)
{
    HWND main = Top(u"", 60, 60, 300, 200);
    HWND titled = Top(u"个人设置", 400, 60, 200, 150);
    HWND owned = Top(u"", 80, 300, 200, 120, main, WS_EX_NOACTIVATE);
    HWND tool = Top(u"", 320, 300, 150, 100, main, WS_EX_TOOLWINDOW);
    HWND loneTool = Top(u"", 500, 300, 150, 100, nullptr, WS_EX_TOOLWINDOW);
    struct Case {
        const char* what;
        HWND h;
        std::u16string title;
        bool inTaskBar;
    };
    const std::u16string program = plat::ui::ApplicationName();
    // The program's icon as the build writes it into the run folder.
    const QImage programIcon = QImage(QStringLiteral("icons/128.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(programIcon.isNull());
    for (const Case& c :
         {Case{"untitled main window", main, program, true}, Case{"titled window", titled, u"个人设置", true},
          Case{"owned window (the user card)", owned, program, false},
          Case{"owned tool window (the emoticon box)", tool, program, false},
          Case{"tool window without owner", loneTool, program, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Managed(c.h));
        const ::Window x = XId(c.h);
        EXPECT_EQ(Utf8Property(x, "_NET_WM_NAME"), plat::Utf16ToUtf8(c.title));
        EXPECT_TRUE(ShowsIcon(x, programIcon)) << "not the program's icon";
        const bool skipped =
            HasAtom(x, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR") || !WindowsOf(x, "WM_TRANSIENT_FOR").empty();
        EXPECT_EQ(!skipped, c.inTaskBar);
    }
    // An owned window belongs to its owner's window.
    EXPECT_EQ(WindowsOf(XId(owned), "WM_TRANSIENT_FOR"), std::vector<::Window>{XId(main)});
    EXPECT_EQ(WindowsOf(XId(tool), "WM_TRANSIENT_FOR"), std::vector<::Window>{XId(main)});
}

}  // namespace
