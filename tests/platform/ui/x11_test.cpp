// Windows on a real X server (run under xvfb-run, no window manager): the shape a window region
// or a colour key gives the X window, the layer's own caption drag and maximise of a frameless
// window as the server sees them, and owned popups kept above their owner in the stacking order.
#include "ui_test_util.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, Status, event names) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted
#undef Always

// fontconfig and the X libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by name. Each line hides any leak whose stack trace has a
    // frame matching that text, so a leak allocated through one of these libraries goes
    // unreported.
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

// Each test opens its own Xlib connection beside Qt's, so what it reads is the server's state and
// not Qt's idea of it. Requests on the two connections are not ordered against each other, so
// checks poll through Until instead of reading once.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        Log().clear();
        CurrentHandler() = nullptr;
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, and those are gone by now.
        // The handler must be cleared before the pump below can deliver another message to it.
        CurrentHandler() = nullptr;
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        // googletest runs TearDown even when an assertion in SetUp failed, so the display may
        // never have been opened.
        if (dpy_) XCloseDisplay(dpy_);
    }
    ::Window XId(HWND h) { return static_cast<::Window>(plat::ui::WidgetForWindow(h)->winId()); }
    // Lets Qt send its requests, then waits (bounded) until the server agrees.
    bool Until(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                // This covers only the requests made on dpy_. Qt's go out on its own connection
                // while the pump runs, so an early pass may still see the old state. False keeps
                // queued events.
                XSync(dpy_, False);
                return done();
            },
            5000);
    }
    QRect ServerGeometry(::Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, w, &a);
        int x = 0, y = 0;
        ::Window child = 0;
        // The attributes give a position relative to the parent window. Translating the window's
        // own (0, 0) to the root gives screen coordinates whatever the parent is.
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    QRegion ServerShape(::Window w)
    {
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(dpy_, w, ShapeBounding, &count, &ordering);
        QRegion r;
        // The server may split one shape into rectangles in various ways. Uniting them in a
        // QRegion lets the tests compare areas and not lists.
        for (int i = 0; i < count; ++i) r += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        if (rects) XFree(rects);
        return r;
    }
    // Gives the position among the root's direct children, where a larger index is nearer the top,
    // or -1 when the window is not one of them. It relies on there being no window manager, since
    // one that reparents windows would put its frame there instead.
    int StackIndex(::Window w)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned n = 0;
        XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n);
        int index = -1;
        for (unsigned i = 0; i < n; ++i)
            if (children[i] == w) index = static_cast<int>(i);  // bottom to top
        if (children) XFree(children);
        return index;
    }
    HWND Top(int x, int y, int w, int h, HWND owner = nullptr, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, LogClass(true), u"x", WS_POPUP | WS_VISIBLE, x, y, w, h, owner, nullptr,
                               nullptr, nullptr);
    }
    // The server's picture of a window at a point (0xRRGGBB on the 24-bit screen).
    unsigned long ServerPixel(::Window w, int x, int y)
    {
        XImage* img = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        // A real result is masked to 24 bits, so this value can't equal any colour a test waits
        // for.
        if (!img) return 0xFFFFFFFFul;
        const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFFul;
        XDestroyImage(img);
        return p;
    }
    Display* dpy_ = nullptr;
};

TEST_F(X11Test, WindowRegionAndColourKeyBecomeTheXShape)
{
    HWND top = Top(50, 60, 120, 80);
    HRGN shape = CreateRectRgn(0, 0, 100, 80);
    HRGN hole = CreateRectRgn(60, 30, 70, 40);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    // On success the window owns the region, which is why shape is not deleted here while hole
    // was.
    SetWindowRgn(top, shape, TRUE);
    // HRGN edges are exclusive, so the hole from (60, 30) to (70, 40) is a 10 by 10 QRegion.
    const QRegion want = QRegion(0, 0, 100, 80) - QRegion(60, 30, 10, 10);
    EXPECT_TRUE(Until([&] { return ServerShape(XId(top)) == want; }))
        << "server shape bounding " << ServerShape(XId(top)).boundingRect().width();
    // The colour key: the window paints the key colour on its right half.
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == top && m == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT left{0, 0, 60, 80}, right{60, 0, 120, 80};
            FillSolidRect(dc, &left, RGB(0, 0, 200));
            FillSolidRect(dc, &right, RGB(255, 0, 255));
            EndPaint(h, &ps);
            return true;
        }
        return false;
    };
    // Clearing the region first means the shape checked next can come from the colour key alone.
    SetWindowRgn(top, nullptr, TRUE);
    SetWindowLongW(top, GWL_EXSTYLE, GetWindowLongW(top, GWL_EXSTYLE) | WS_EX_LAYERED);
    // The handler was installed after the window was created, so a repaint is forced to put the
    // key colour on the right half before the key is set.
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    // With LWA_COLORKEY alone the alpha of 255 is not used. Dropping the keyed half, x from 60 to
    // 119, leaves the 60 by 80 rectangle expected below.
    SetLayeredWindowAttributes(top, RGB(255, 0, 255), 255, LWA_COLORKEY);
    EXPECT_TRUE(Until([&] { return ServerShape(XId(top)) == QRegion(0, 0, 60, 80); }));
    DestroyWindow(top);
}

TEST_F(X11Test, CaptionDragAndMaximiseMoveTheServersWindow)
{
    HWND top = Top(100, 100, 200, 150);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        // Every point counts as caption, so a press anywhere in the client area starts a move.
        if (h == top && m == WM_NCHITTEST) {
            *r = HTCAPTION;
            return true;
        }
        return false;
    };
    ASSERT_TRUE(Until([&] { return ServerGeometry(XId(top)) == QRect(100, 100, 200, 150); }))
        << ServerGeometry(XId(top)).x() << "," << ServerGeometry(XId(top)).y();
    QWidget* w = plat::ui::WidgetForWindow(top);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w, QPoint(50, 40));
    // The press at (10, 10) and the move to (50, 40) shift the window by (40, 30), from (100, 100)
    // to (140, 130). The pointer is then at (150, 140) on screen, which is (10, 10) again in the
    // moved window.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(Until([&] { return ServerGeometry(XId(top)) == QRect(140, 130, 200, 150); }))
        << ServerGeometry(XId(top)).x() << "," << ServerGeometry(XId(top)).y();

    SendMessageW(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    RECT wa;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    const QRect work(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top);
    EXPECT_TRUE(Until([&] { return ServerGeometry(XId(top)) == work; }));
    SendMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0);
    // Restoring must bring back the dragged position, not the one the window was created with.
    EXPECT_TRUE(Until([&] { return ServerGeometry(XId(top)) == QRect(140, 130, 200, 150); }));
    DestroyWindow(top);
}

TEST_F(X11Test, OwnedPopupsStayAboveTheirOwner)
{
    HWND owner = Top(10, 10, 300, 200);
    HWND popup = Top(40, 40, 100, 60, owner);
    HWND other = Top(200, 100, 200, 200);
    // A window missing from the root's children has index -1, which would satisfy a "below"
    // comparison by accident, so all three must be present first.
    ASSERT_TRUE(Until(
        [&] { return StackIndex(XId(owner)) >= 0 && StackIndex(XId(popup)) >= 0 && StackIndex(XId(other)) >= 0; }));
    // The unrelated window came last, so it is on top; bringing the owner up, or activating it,
    // brings its popup up too; raising or activating another window puts that one over both.
    for (int round = 0; round < 2; ++round) {
        // The rounds swap the two ways of raising: the first raises the owner and activates the
        // other window, the second does the reverse. Each ends with the other window on top, so
        // the next starts from the same order.
        if (round == 0)
            BringWindowToTop(owner);
        else
            SetActiveWindow(owner);
        EXPECT_TRUE(Until([&] {
            return StackIndex(XId(other)) < StackIndex(XId(owner)) && StackIndex(XId(owner)) < StackIndex(XId(popup));
        })) << round
            << ": " << StackIndex(XId(other)) << " " << StackIndex(XId(owner)) << " " << StackIndex(XId(popup));
        if (round == 0)
            SetActiveWindow(other);
        else
            SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        EXPECT_TRUE(Until([&] { return StackIndex(XId(popup)) < StackIndex(XId(other)); })) << round;
    }
    DestroyWindow(owner);
    // Destroying an owner destroys its owned popups, so only the unrelated window is left to
    // destroy.
    EXPECT_FALSE(IsWindow(popup));
    DestroyWindow(other);
}

TEST_F(X11Test, TrackerOverTheChildrenReachesTheServersPicture)
{
    HWND parent = Top(50, 60, 120, 80);
    // The pane covers rows 40 to 79 of the parent. The tracker band, rows 30 to 49, therefore lies
    // half on the parent and half on the pane.
    HWND pane = CreateWindowExW(0, LogClass(true), u"pane", WS_CHILD | WS_VISIBLE, 0, 40, 120, 40, parent,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_PAINT && (h == parent || h == pane)) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT c;
            GetClientRect(h, &c);
            FillSolidRect(dc, &c, h == parent ? RGB(0, 0, 200) : RGB(0, 150, 0));
            EndPaint(h, &ps);
            return true;
        }
        return false;
    };
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(pane, nullptr, TRUE);
    const ::Window xw = XId(parent);
    // The first paint has to reach the server before the band is drawn, as a later one would wipe
    // the inversion out.
    ASSERT_TRUE(Until([&] { return ServerPixel(xw, 20, 45) == 0x009600ul && ServerPixel(xw, 21, 45) == 0x009600ul; }));
    // A solid white brush inverts the whole band, over the pane too.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    auto drawTracker = [&] {
        // Without DCX_CLIPCHILDREN the pane is not cut out of the drawing area, so one PatBlt
        // reaches both windows.
        HDC dc = GetDCEx(parent, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
        HGDIOBJ old = SelectObject(dc, white);
        // PATINVERT XORs the brush into the picture, and white flips every colour bit: 0x009600
        // becomes 0xFF69FF and 0x0000C8 becomes 0xFFFF37. A second identical call restores both.
        PatBlt(dc, 20, 30, 60, 20, PATINVERT);
        SelectObject(dc, old);
        ReleaseDC(parent, dc);
    };
    drawTracker();
    EXPECT_TRUE(Until([&] { return ServerPixel(xw, 20, 45) == 0xFF69FFul && ServerPixel(xw, 20, 35) == 0xFFFF37ul; }))
        << std::hex << ServerPixel(xw, 20, 45);
    // Column 19 is just left of the band, which starts at 20, so it must keep the pane's colour.
    EXPECT_EQ(ServerPixel(xw, 19, 45), 0x009600ul);
    drawTracker();
    EXPECT_TRUE(Until([&] { return ServerPixel(xw, 20, 45) == 0x009600ul && ServerPixel(xw, 20, 35) == 0x0000C8ul; }))
        << std::hex << ServerPixel(xw, 20, 45);
    DeleteObject(white);
    DestroyWindow(parent);
}

}  // namespace
