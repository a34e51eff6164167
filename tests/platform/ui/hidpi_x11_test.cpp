// The window layer on a HiDPI X screen (xvfb-run, QT_SCALE_FACTOR 2 and 1.5): real clicks made
// with XTest at device pixels land on the control whose pixels are there, up to its last pixel
// row and column and not one pixel further; and the X server's own picture of a window painted
// through the layer's GDI shows one-pixel lines as whole black pixels and text as sharp as Qt
// draws it. Positions come from the X server (where it put the window), not from font metrics.
#include "ui_test_util.h"

#include "hidpi_scene.h"
#include "xtest/xtest_input.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

// Xlib last: its macros (None, Bool, Status, event names) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using namespace hidpi;

class HiDpiX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        top_ = BeginWindowTest(40, 30, 240, 120);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(input_.Available()) << "the X server has no XTest extension";
        ratio_ = std::atof(qgetenv("QT_SCALE_FACTOR").constData());
        ASSERT_GT(ratio_, 1.0) << "run with QT_SCALE_FACTOR above 1";
        ASSERT_DOUBLE_EQ(plat::ui::WidgetForWindow(top_)->devicePixelRatioF(), ratio_);
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        // The scene control at (20, 10) of the window, an even place: its pixels start on whole
        // pixels at 1.5 too.
        scene_ = CreateWindowExW(0, LogClass(false), u"", WS_CHILD | WS_VISIBLE, 20, 10, kWidth, kHeight, top_, nullptr,
                                 nullptr, nullptr);
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (h != scene_ || (m != WM_PAINT && m != WM_ERASEBKGND)) return false;
            if (m == WM_PAINT) {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                DrawScene(dc);
                EndPaint(h, &ps);
            }
            *r = m == WM_ERASEBKGND ? 1 : 0;
            return true;
        };
        InvalidateRect(scene_, nullptr, TRUE);
        QWidget* widget = plat::ui::WidgetForWindow(top_);
        ASSERT_TRUE(plat::ui::PumpUntil(
            [&] {
                input_.Sync();
                return widget->windowHandle() && widget->windowHandle()->isExposed();
            },
            5000));
        SettlePaints(widget);
        // Where the X server put the window's top-left pixel.
        ::Window child = 0;
        XTranslateCoordinates(dpy_, static_cast<::Window>(widget->winId()), DefaultRootWindow(dpy_), 0, 0,
                              &origin_.rx(), &origin_.ry(), &child);
    }
    void TearDown() override
    {
        DestroyAndExpectNothingLeft(top_);
        if (dpy_) XCloseDisplay(dpy_);
    }
    // The screen pixel where the window's logical point (x, y) starts.
    QPoint Device(int x, int y) const { return origin_ + QPoint(Edge(x, ratio_), Edge(y, ratio_)); }
    // The X server's picture of the scene control: the screen's pixels it covers.
    QImage ScreenPicture()
    {
        const QPoint at = Device(20, 10);
        const int w = Edge(kWidth, ratio_);
        const int h = Edge(kHeight, ratio_);
        XImage* shot = XGetImage(dpy_, DefaultRootWindow(dpy_), at.x(), at.y(), static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), AllPlanes, ZPixmap);
        QImage out(w, h, QImage::Format_RGB32);
        if (!shot) return {};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.setPixel(x, y, 0xFF000000u | (XGetPixel(shot, x, y) & 0xFFFFFF));
        XDestroyImage(shot);
        return out;
    }
    // The first button press a window heard, in its client coordinates.
    static bool PressOf(HWND h, QPoint* at)
    {
        for (const LoggedMsg& m : Log()) {
            if (m.hwnd == h && m.msg == WM_LBUTTONDOWN) {
                *at = QPoint(GET_X_LPARAM(m.lp), GET_Y_LPARAM(m.lp));
                return true;
            }
        }
        return false;
    }

    xtest::XTestInput input_;
    Display* dpy_ = nullptr;
    HWND top_ = nullptr;
    HWND scene_ = nullptr;
    double ratio_ = 1;
    QPoint origin_;
};

TEST_F(HiDpiX11Test, ClicksLandOnTheControlWhosePixelsAreThere)
{
    // The control spans logical columns 20 to 119 and rows 10 to 33 of the window.
    struct Case {
        const char* what;
        QPoint device;  // the screen pixel clicked
        bool onScene;   // the control hears the press, else the window around it
        QPoint at;      // where, in the client coordinates of the one that hears it
    };
    const int midRow = Edge(22, ratio_) + origin_.y();
    const Case cases[] = {
        {"the control's first column", QPoint(Device(20, 0).x(), midRow), true, QPoint(0, 12)},
        {"the last pixel of its first column", QPoint(Device(21, 0).x() - 1, midRow), true, QPoint(0, 12)},
        {"its last column", QPoint(Device(120, 0).x() - 1, midRow), true, QPoint(kWidth - 1, 12)},
        {"the column after it", QPoint(Device(120, 0).x(), midRow), false, QPoint(120, 22)},
        {"the column before it", QPoint(Device(20, 0).x() - 1, midRow), false, QPoint(19, 22)},
        {"its last row", QPoint(Device(70, 0).x(), Device(0, 34).y() - 1), true, QPoint(50, kHeight - 1)},
        {"the row below it", QPoint(Device(70, 0).x(), Device(0, 34).y()), false, QPoint(70, 34)},
        {"the last pixel of its line", QPoint(Device(20 + kLineX + 1, 0).x() - 1, midRow), true, QPoint(kLineX, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        input_.Click(c.device.x(), c.device.y());
        const HWND hearer = c.onScene ? scene_ : top_;
        QPoint at;
        ASSERT_TRUE(plat::ui::PumpUntil(
            [&] {
                input_.Sync();
                return PressOf(scene_, &at) || PressOf(top_, &at);
            },
            5000));
        EXPECT_TRUE(PressOf(hearer, &at)) << "the press went to the other window";
        EXPECT_EQ(at, c.at);
        // Let the release arrive before the next press (no double click is made of the two).
        plat::ui::PumpUntil(
            [&] {
                input_.Sync();
                for (const LoggedMsg& m : Log())
                    if (m.msg == WM_LBUTTONUP) return true;
                return false;
            },
            2000);
    }
}

TEST_F(HiDpiX11Test, TheScreenShowsLinesAndTextAtItsOwnPixels)
{
    const QImage picture = ScreenPicture();
    ASSERT_FALSE(picture.isNull());
    const double r = ratio_;
    const Crossing v = Cross(picture, false, Edge(8, r), Edge(kLineX - 4, r), Edge(kLineX + 3, r), kBlack, kWhite);
    EXPECT_EQ(v.run, (Span{Edge(kLineX, r), Edge(kLineX + 1, r)}));
    EXPECT_EQ(v.blurred, 0) << "grey pixels at the line's edges";
    const TextReferences refs = ReferencesFor(picture, r);
    const int ours = DifferingInText(picture, refs.sharp, r);
    const int scaledUp = DifferingInText(refs.scaledUp, refs.sharp, r);
    ASSERT_GT(scaledUp, 100) << "the text is too small to tell";
    EXPECT_LT(ours * 10, scaledUp) << "the text differs from Qt's at " << ours << " pixels, a scaled-up picture at "
                                   << scaledUp;
}

}  // namespace
