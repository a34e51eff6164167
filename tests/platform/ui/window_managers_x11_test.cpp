// Cases that hold under every window manager the suite runs (openbox, xfwm4 and icewm: the one
// ORMA_TEST_WINDOW_MANAGER names, started by the test on the xvfb-run display with its
// configuration from tests/fixtures/window_managers).
#include "platform/ui/ui_loop.h"

#include <QGuiApplication>
#include <QScreen>

#include "window_manager_fixture.h"

namespace {

using namespace wmtest;

Desktop DesktopOfTheRun()
{
    const QByteArray name = qgetenv("ORMA_TEST_WINDOW_MANAGER");
    if (name == "xfwm4") return Desktop::Xfwm4;
    if (name == "icewm") return Desktop::Icewm;
    return Desktop::Openbox;
}

class WindowManagersTest : public WindowManagerFixture {
protected:
    static void SetUpTestSuite() { StartManager(DesktopOfTheRun()); }
    static void TearDownTestSuite() { StopManager(); }
};

// A window as a skinned one is made: it paints its whole client area in one colour, its shape is
// the region it gives itself at every size, its top band is a caption (a double click maximises
// or restores it) and the band's own maximise button, at the right end, maximises or restores it.
// It tells where it was pressed.
class SkinnedLike {
public:
    static constexpr QRgb kColour = qRgb(40, 160, 90);
    static constexpr int kBand = 20;

    explicit SkinnedLike(HWND h) : hwnd_(h) {}

    // The maximise button's rectangle in the window.
    QRect Button(QSize window) const { return QRect(window.width() - 30, 3, 20, 14); }

    bool Handle(HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r)
    {
        if (h != hwnd_) return false;
        switch (m) {
        case WM_ERASEBKGND: {
            RECT rc{};
            GetClientRect(h, &rc);
            HBRUSH brush = CreateSolidBrush(RGB(qRed(kColour), qGreen(kColour), qBlue(kColour)));
            FillRect(reinterpret_cast<HDC>(wp), &rc, brush);
            DeleteObject(brush);
            *r = 1;
            return true;
        }
        case WM_SIZE:
            if (wp != SIZE_MINIMIZED) {
                RECT wr{};
                GetWindowRect(h, &wr);
                SetWindowRgn(h, CreateRectRgn(0, 0, wr.right - wr.left, wr.bottom - wr.top), TRUE);
            }
            return false;
        case WM_NCHITTEST: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ScreenToClient(h, &p);
            RECT rc{};
            GetClientRect(h, &rc);
            const bool inBand = p.y >= 0 && p.y < kBand;
            *r = inBand && !Button(QSize(rc.right, rc.bottom)).contains(p.x, p.y) ? HTCAPTION : HTCLIENT;
            return true;
        }
        case WM_LBUTTONDOWN: pressed = QPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return false;
        case WM_NCLBUTTONUP: ++bandReleases; return false;
        case WM_LBUTTONUP: {
            RECT rc{};
            GetClientRect(h, &rc);
            if (Button(QSize(rc.right, rc.bottom)).contains(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)))
                SendMessageW(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, 0);
            return false;
        }
        default: return false;
        }
    }

    QPoint pressed{-1, -1};
    int bandReleases = 0;

private:
    HWND hwnd_;
};

// After any mix of the own maximise and restore (the band's button and its double click) and the
// window manager's maximise, restore, move (an Alt+drag, which under xfwm4 takes a maximised
// window out of its state and gives it back its size) and resize: the layer's rectangle and state
// are the server's, the whole window paints and takes clicks, a restored window has the size and
// place it had before it was maximised (or where the member dragged it), and the own button is
// where the member can press it.
TEST_F(WindowManagersTest, AfterAnyMixOfOwnAndManagerChangesTheWholeWindowIsThere)
{
    // A desktop keeps a part of the screen for its panel: icewm has its task bar, the others get a
    // panel of the test's.
    if (desktop() != Desktop::Icewm) Panel(30);
    HWND top = Top(u"skinned", 100, 80, 400, 300);
    SkinnedLike window(top);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) { return window.Handle(h, m, wp, lp, r); };
    ASSERT_TRUE(Managed(top));
    ASSERT_TRUE(Until([&] {
        const QRect work = WorkArea();
        return work.isValid() && work.height() < DisplayHeight(dpy_, DefaultScreen(dpy_)) &&
               QGuiApplication::primaryScreen()->availableGeometry() == work;
    })) << "no panel";
    const QRect work = WorkArea();
    QRect normal = ServerGeometry(XId(top));  // the place and size the window has when not maximised
    const QPoint dragBy(60, 40);
    QPoint dropped;  // where the last Alt+drag left the pointer

    auto ownButton = [&] {
        const QRect at = ServerGeometry(XId(top));
        const QPoint p = at.topLeft() + window.Button(at.size()).center();
        input_.Click(p.x(), p.y());
    };
    auto bandDoubleClick = [&] {
        const QRect at = ServerGeometry(XId(top));
        const QPoint p = at.topLeft() + QPoint(at.width() / 3, SkinnedLike::kBand / 2);
        // As a hand makes it: the second click a moment after the first has been taken.
        window.bandReleases = 0;
        input_.Click(p.x(), p.y());
        Until([&] { return window.bandReleases > 0; }, 250);
        input_.Click(p.x(), p.y());
    };
    auto altDrag = [&] {
        const QRect at = ServerGeometry(XId(top));
        const QPoint from = at.topLeft() + QPoint(at.width() / 2, at.height() / 2);
        dropped = from + dragBy;
        AltDrag(from, dragBy);
    };
    enum class After { Maximised, Restored, Dragged, Resized };
    // What an Alt+drag does to a maximised window: xfwm4 takes it out of the state, openbox and
    // icewm leave it.
    const After dragOfMaximised = desktop() == Desktop::Xfwm4 ? After::Dragged : After::Maximised;
    const QRect resized(150, 120, 500, 350);
    struct Step {
        const char* what;
        std::function<void()> act;
        After after;
    };
    const Step steps[] = {
        {"own maximise", ownButton, After::Maximised},
        {"the manager moves the maximised window", altDrag, dragOfMaximised},
        {"band double click", bandDoubleClick, dragOfMaximised == After::Dragged ? After::Maximised : After::Restored},
        {"band double click again", bandDoubleClick,
         dragOfMaximised == After::Dragged ? After::Restored : After::Maximised},
        {"own button", ownButton, dragOfMaximised == After::Dragged ? After::Maximised : After::Restored},
        {"the manager maximises", [&] { WmMaximise(top, true); }, After::Maximised},
        {"own restore", ownButton, After::Restored},
        {"the manager moves the window", altDrag, After::Dragged},
        {"the manager resizes it", [&] { WmResize(top, resized); }, After::Resized},
        {"own maximise after the resize", ownButton, After::Maximised},
        {"the manager restores", [&] { WmMaximise(top, false); }, After::Restored},
        {"own maximise once more", ownButton, After::Maximised},
        {"the manager moves it again", altDrag, dragOfMaximised},
        {"band double click at last", bandDoubleClick,
         dragOfMaximised == After::Dragged ? After::Maximised : After::Restored},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const bool maximised = step.after == After::Maximised;
        auto placed = [&] {
            const QRect at = ServerGeometry(XId(top));
            switch (step.after) {
            case After::Maximised: return at == work;
            case After::Restored: return at == normal;
            case After::Dragged: return at.size() == normal.size() && at.contains(dropped);
            case After::Resized: return at == resized;
            }
            return false;
        };
        EXPECT_TRUE(Until([&] { return ServerMaximised(top) == maximised && placed(); }))
            << "the server shows " << ServerGeometry(XId(top)).x() << "," << ServerGeometry(XId(top)).y() << " "
            << ServerGeometry(XId(top)).width() << "x" << ServerGeometry(XId(top)).height() << " maximised "
            << ServerMaximised(top) << "; the normal place is " << normal.x() << "," << normal.y() << " "
            << normal.width() << "x" << normal.height();
        EXPECT_TRUE(Until([&] { return Agrees(top); }))
            << "layer " << LayerRect(top).x() << "," << LayerRect(top).y() << " " << LayerRect(top).width() << "x"
            << LayerRect(top).height() << " zoomed " << IsZoomed(top);
        // The whole window paints, and takes a click near its corners.
        const QRect at = ServerGeometry(XId(top));
        for (const QPoint corner : {at.topLeft() + QPoint(3, SkinnedLike::kBand + 3), at.topRight() + QPoint(-3, 3),
                                    at.bottomLeft() + QPoint(3, -3), at.bottomRight() + QPoint(-3, -3)}) {
            EXPECT_TRUE(Until([&] { return ScreenPixel(corner) == SkinnedLike::kColour; }))
                << "not painted at " << corner.x() - at.x() << "," << corner.y() - at.y();
        }
        for (const QPoint corner : {at.topLeft() + QPoint(3, SkinnedLike::kBand + 3), at.bottomLeft() + QPoint(3, -3),
                                    at.bottomRight() + QPoint(-3, -3)}) {
            window.pressed = QPoint(-1, -1);
            input_.Click(corner.x(), corner.y());
            EXPECT_TRUE(Until([&] { return window.pressed == corner - at.topLeft(); }))
                << "the click at " << corner.x() - at.x() << "," << corner.y() - at.y() << " reached "
                << window.pressed.x() << "," << window.pressed.y();
        }
        if (!maximised) normal = ServerGeometry(XId(top));
        // The member's next action comes after the window has shown its new state.
        Settle(250);
    }
}

// A modal run of an owned window (a skinned dialog): when the member clicks its disabled owner
// beside it, the dialog keeps the keyboard - it stays the active window, the X server's input
// focus is its window, and typed text, Enter and Esc reach it.
TEST_F(WindowManagersTest, AClickOnTheOwnerOfAModalDialogLeavesTheKeysWithTheDialog)
{
    HWND owner = Top(u"owner", 80, 80, 500, 400);
    ASSERT_TRUE(Managed(owner));
    HWND dialog = Top(u"dialog", 0, 0, 240, 160, owner, 0, WS_POPUP);
    CWnd::FromHandle(dialog)->CenterWindow(CWnd::FromHandle(owner));
    std::u16string typed;
    std::vector<WPARAM> keys;
    bool ownerPressed = false;
    bool clicked = false;
    int dialogDeactivated = 0;  // after the click
    CurrentHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (h == owner && m == WM_LBUTTONDOWN) ownerPressed = true;
        if (h == dialog && m == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE && clicked) ++dialogDeactivated;
        if (h == dialog && m == WM_CHAR && wp >= 0x20) typed += static_cast<char16_t>(wp);
        if (h == dialog && m == WM_KEYDOWN) {
            keys.push_back(wp);
            if (wp == VK_ESCAPE) EndDialog(dialog, IDCANCEL);
        }
        return false;
    };
    struct Seen {
        bool managed = false;
        HWND activeAfterClick = nullptr;
        bool keyboardOnDialog = false;
    } seen;
    const int watch = plat::ui::WhenModal([&](HWND h) { return h == dialog; },
                                          [&](HWND) {
                                              seen.managed = Managed(dialog);
                                              if (!seen.managed) {
                                                  EndDialog(dialog, IDABORT);
                                                  return;
                                              }
                                              // The member clicks the owner beside the dialog.
                                              clicked = true;
                                              input_.Click(120, 120);
                                              Settle(500);
                                              seen.activeAfterClick = GetActiveWindow();
                                              Until([&] { return KeyboardWindow() == XId(dialog); }, 2000);
                                              seen.keyboardOnDialog = KeyboardWindow() == XId(dialog);
                                              input_.Type("ok");
                                              input_.Key("Return");
                                              input_.Key("Escape");
                                              // Keys that went elsewhere end nothing: the run ends
                                              // when the test has looked.
                                              if (!Until([&] { return !keys.empty() && keys.back() == VK_ESCAPE; }, 2000))
                                                  EndDialog(dialog, IDABORT);
                                          });
    EnableWindow(owner, FALSE);
    const LRESULT result = plat::ui::RunWindowModal(dialog, nullptr, plat::ui::MLF_SHOWONIDLE);
    EnableWindow(owner, TRUE);
    plat::ui::CancelWhenModal(watch);
    ASSERT_TRUE(seen.managed);
    EXPECT_FALSE(ownerPressed) << "the disabled owner took the click";
    EXPECT_EQ(seen.activeAfterClick, dialog) << "the disabled owner became the active window";
    EXPECT_EQ(dialogDeactivated, 0) << "the dialog heard it lost the activation";
    EXPECT_TRUE(seen.keyboardOnDialog) << "the X server's input focus left the dialog";
    EXPECT_EQ(typed, u"ok");
    EXPECT_EQ(keys, (std::vector<WPARAM>{'O', 'K', VK_RETURN, VK_ESCAPE}));
    EXPECT_EQ(result, IDCANCEL) << "Esc did not end the dialog";
}

std::string Describe(const std::vector<QRect>& rects)
{
    std::string out;
    for (const QRect& r : rects)
        out += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height()) + "; ";
    return out;
}

// icewm's task bar: how many task buttons it shows (the mapped windows of its task pane), -1 when
// there is no task pane.
int TaskButtons(Display* dpy)
{
    std::function<::Window(::Window)> find = [&](::Window w) -> ::Window {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            const bool pane = std::string(name) == "TaskPane";
            XFree(name);
            if (pane) return w;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = find(children[i]);
            if (children) XFree(children);
        }
        return found;
    };
    const ::Window pane = find(DefaultRootWindow(dpy));
    if (!pane) return -1;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int shown = 0;
    if (XQueryTree(dpy, pane, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) ++shown;
        }
        if (children) XFree(children);
    }
    return shown;
}

// Windows with an owner (the user card, which never takes the activation; the emoticon box, made
// by a child window of the owner, and its page of faces, tool windows the one owning the other and
// lying inside it; a dialog) are no
// task bar entries of their own, however often they come and go; they move with their owner when
// the window manager moves it, and those that take no activation and lie in it (the card, the box,
// the faces) stay where it has them when the member drags them; they hide when their owner is
// minimised - by the manager or by the own button - and come back with it, and one that the
// program shows again later shows as it should, not minimised.
TEST_F(WindowManagersTest, OwnedWindowsStayOutOfTheTaskBarAndGoWithTheirOwner)
{
    HWND owner = Top(u"owner", 100, 100, 640, 480);
    ASSERT_TRUE(Managed(owner));
    HWND card = Top(u"", 560, 160, 150, 200, owner, WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE);
    // The box is made by a child window of the owner (the chat bar): the owner's window owns it.
    HWND bar = CreateWindowExW(0, LogClass(false), u"bar", WS_CHILD | WS_VISIBLE, 0, 380, 640, 100, owner,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND box = Top(u"", 140, 300, 320, 230, bar, WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE);
    HWND page = Top(u"", 150, 330, 300, 170, box, WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE);
    HWND dialog = Top(u"", 300, 160, 220, 120, owner, 0, WS_POPUP | WS_VISIBLE);
    const std::vector<HWND> owned{card, box, page, dialog};
    for (HWND h : owned) ASSERT_TRUE(Managed(h));
    const bool taskBar = desktop() == Desktop::Icewm;
    auto where = [&] {
        std::vector<QRect> out;
        for (HWND h : {owner, card, box, page, dialog}) out.push_back(ServerGeometry(XId(h)));
        return out;
    };
    auto moved = [](std::vector<QRect> rects, QPoint by, std::vector<int> which) {
        for (int i : which) rects[static_cast<std::size_t>(i)].translate(by);
        return rects;
    };
    auto agreeAll = [&] {
        for (HWND h : {owner, card, box, page, dialog})
            if (!Agrees(h)) return false;
        return true;
    };
    // Once the manager has taken in what the program did.
    auto keptOut = [&](const char* what) {
        SCOPED_TRACE(what);
        Settle(300);
        XSync(dpy_, False);
        for (HWND h : owned) {
            if (IsWindowVisible(h)) {
                EXPECT_TRUE(HasAtom(XId(h), "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
                    << "a task bar entry of its own";
            }
        }
        if (taskBar) {
            EXPECT_EQ(TaskButtons(dpy_), 1) << "task buttons";
        }
    };
    keptOut("shown");
    // The card comes and goes as the pointer rests on rows and leaves them.
    for (int i = 0; i < 2; ++i) {
        ShowWindow(card, SW_HIDE);
        ASSERT_TRUE(Until([&] { return !Viewable(XId(card)) && !Listed(XId(card)); }));
        ShowWindow(card, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(Until([&] { return Viewable(XId(card)) && Listed(XId(card)); }));
        keptOut("the card again");
    }

    // Moves by the window manager.
    struct Drag {
        const char* what;
        HWND on;
        QPoint by;
        std::vector<int> movedOnes;  // of owner, card, box, page, dialog
    };
    // The owner takes what it owns along; the parts lying in it stay where it has them; the dialog
    // goes where the member puts it.
    for (const Drag& d : {Drag{"the owner", owner, QPoint(80, 50), {0, 1, 2, 3, 4}},
                          Drag{"the page of faces", page, QPoint(-40, 30), {}},
                          Drag{"the box's frame", box, QPoint(30, -20), {}},
                          Drag{"the card", card, QPoint(-30, 40), {}},
                          Drag{"the dialog", dialog, QPoint(30, 20), {4}}}) {
        SCOPED_TRACE(d.what);
        const std::vector<QRect> before = where();
        const std::vector<QRect> after = moved(before, d.by, d.movedOnes);
        const QRect on = ServerGeometry(XId(d.on));
        // Where nothing else lies: the owner's top left corner, the box's tab row above its page.
        const QPoint grip = d.on == owner ? on.topLeft() + QPoint(30, 30)
                            : d.on == box ? on.topLeft() + QPoint(on.width() / 2, 10)
                                          : on.center();
        AltDrag(grip, d.by);
        // The manager's last word on the drag comes after the pointer was let go.
        Settle(300);
        EXPECT_TRUE(Until([&] { return where() == after; })) << "not moved as one window: " << Describe(where())
                                                               << " instead of " << Describe(after);
        EXPECT_TRUE(Until(agreeAll));
        Settle(200);
    }

    // Minimised by the window manager and by the own button, restored by a click on the owner's
    // task bar entry.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own minimise" : "the manager minimises");
        const std::vector<QRect> before = where();
        if (own)
            SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else
            WmMinimise(owner);
        EXPECT_TRUE(Until([&] { return IsIconic(owner) && ServerMinimised(owner); }));
        for (HWND h : owned) {
            EXPECT_TRUE(Until([&] { return !Viewable(XId(h)); })) << "an owned window stays on the screen";
            EXPECT_FALSE(IsIconic(h)) << "an owned window minimised on its own";
            EXPECT_FALSE(IsWindowVisible(h));
        }
        keptOut("minimised");
        Settle(200);
        WmActivate(owner);
        EXPECT_TRUE(Until([&] { return !IsIconic(owner) && Viewable(XId(owner)); }));
        for (HWND h : owned) {
            EXPECT_TRUE(Until([&] { return Viewable(XId(h)) && WmState(XId(h)) == 1; }))
                << "an owned window did not come back with its owner";
            EXPECT_FALSE(IsIconic(h));
            EXPECT_TRUE(IsWindowVisible(h));
        }
        EXPECT_TRUE(Until([&] { return where() == before; }));
        EXPECT_TRUE(Until(agreeAll));
        keptOut("restored");
        Settle(200);
    }

    // The card showing when the manager minimises the owner; the program hides it meanwhile, and
    // shows it again after the owner came back: it shows, not minimised.
    WmMinimise(owner);
    ASSERT_TRUE(Until([&] { return IsIconic(owner) && !Viewable(XId(card)); }));
    ShowWindow(card, SW_HIDE);
    Settle(200);
    WmActivate(owner);
    ASSERT_TRUE(Until([&] { return !IsIconic(owner) && Viewable(XId(owner)); }));
    Settle(300);
    EXPECT_FALSE(Viewable(XId(card))) << "the card the program hid came back";
    ShowWindow(card, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(Until([&] { return Viewable(XId(card)) && WmState(XId(card)) == 1; }))
        << "the card is mapped minimised (WM_STATE " << WmState(XId(card)) << ")";
    EXPECT_FALSE(IsIconic(card));
    keptOut("the card once more");

    // Shown by the program while its owner is minimised: it comes with the owner.
    SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Until([&] { return ServerMinimised(owner) && !Viewable(XId(card)); }));
    ShowWindow(card, SW_HIDE);
    ShowWindow(card, SW_SHOWNOACTIVATE);
    Settle(300);
    EXPECT_FALSE(Viewable(XId(card))) << "shown on the screen while its owner is minimised";
    WmActivate(owner);
    EXPECT_TRUE(Until([&] { return Viewable(XId(card)) && WmState(XId(card)) == 1; }));
    EXPECT_FALSE(IsIconic(card));
}

}  // namespace
