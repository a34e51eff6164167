// The window layer on a HiDPI screen (QT_SCALE_FACTOR, offscreen; the test runs at 2 and at 1.5):
// what a window paints through the layer's GDI is drawn at the screen's pixels. A window's picture
// as Qt grabs it at device pixels shows one-pixel lines as whole, fully black pixels with no grey
// edge, fills that meet at a fractional place without a seam, and text as sharp as Qt draws it
// beside them, whether the window draws on its paint context or composes in a compatible bitmap
// first; while every answer the program gets stays logical (window sizes, GetPixel, the colour-key
// shape).
#include "ui_test_util.h"

#include "hidpi_scene.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace hidpi;

// A window's picture as Qt grabs it: at the screen's pixels.
QImage Picture(HWND h) { return plat::ui::WidgetForWindow(h)->grab().toImage(); }

class HiDpiTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        top_ = BeginWindowTest(40, 30, 200, 80);
        ratio_ = std::atof(qgetenv("QT_SCALE_FACTOR").constData());
        ASSERT_GT(ratio_, 1.0) << "run with QT_SCALE_FACTOR above 1";
        // The platform honours the factor: the windows are at that ratio.
        ASSERT_DOUBLE_EQ(plat::ui::WidgetForWindow(top_)->devicePixelRatioF(), ratio_);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(top_); }

    // The scene window of the test's kind inside the top-level window, painted; its picture as Qt
    // grabs it (at the screen's pixels).
    HWND Scene(int x, int y)
    {
        HWND h = CreateWindowExW(0, SceneClass(GetParam()), u"", WS_CHILD | WS_VISIBLE, x, y, kWidth, kHeight, top_,
                                 nullptr, nullptr, nullptr);
        UpdateWindow(h);
        return h;
    }

    HWND top_ = nullptr;
    double ratio_ = 1;
};

TEST_P(HiDpiTest, LinesAndFillsAreWholePixelsOfTheScreen)
{
    HWND scene = Scene(7, 5);
    RECT client{};
    GetClientRect(scene, &client);
    EXPECT_EQ(client.right, kWidth);  // sizes stay logical
    EXPECT_EQ(client.bottom, kHeight);
    const QImage picture = Picture(scene);
    ASSERT_GE(picture.width(), Edge(kWidth, ratio_));
    const double r = ratio_;

    // Across the vertical line (row 8): white, then exactly its pixels, fully black, then white.
    const Crossing v = Cross(picture, false, Edge(8, r), Edge(kLineX - 4, r), Edge(kLineX + 3, r), kBlack, kWhite);
    EXPECT_EQ(v.run, (Span{Edge(kLineX, r), Edge(kLineX + 1, r)}));
    EXPECT_EQ(v.blurred, 0) << "grey pixels at the line's edges";
    // Across the horizontal one (column 1).
    const Crossing h = Cross(picture, true, Edge(1, r), Edge(kLineY - 4, r), Edge(kHeight, r), kBlack, kWhite);
    EXPECT_EQ(h.run, (Span{Edge(kLineY, r), Edge(kLineY + 1, r)}));
    EXPECT_EQ(h.blurred, 0);
    // The two fills meet at logical 5 (a half pixel at 1.5): red up to there, blue from there, and
    // nothing between.
    const int row = Edge(3, r);
    for (int px = 0; px < Edge(kLineX, r); ++px) {
        const QRgb want = px >= Edge(kFillLeft, r) && px < Edge(kFillMeet, r)    ? kRed
                          : px >= Edge(kFillMeet, r) && px < Edge(kFillRight, r) ? kBlue
                                                                                 : kWhite;
        EXPECT_EQ(Opaque(picture.pixel(px, row)), want) << "pixel " << px;
    }
    // The program still reads its own logical pixels.
    HDC dc = GetDC(scene);
    EXPECT_EQ(GetPixel(dc, kLineX, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, kLineX + 1, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, kFillMeet - 1, 3), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dc, kFillMeet, 3), RGB(0, 0, 200));
    ReleaseDC(scene, dc);
}

TEST_P(HiDpiTest, TextIsAsSharpAsQtDrawsIt)
{
    HWND scene = Scene(7, 5);
    const QImage picture = Picture(scene);
    const TextReferences refs = ReferencesFor(picture, ratio_);
    const int ours = DifferingInText(picture, refs.sharp, ratio_);
    const int scaledUp = DifferingInText(refs.scaledUp, refs.sharp, ratio_);
    ASSERT_GT(scaledUp, 100) << "the text is too small to tell";
    EXPECT_LT(ours * 10, scaledUp) << "the text differs from Qt's at " << ours << " pixels, a scaled-up picture at "
                                   << scaledUp;
}

INSTANTIATE_TEST_SUITE_P(ORMA_HIDPI_CASES, HiDpiTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ComposedInACompatibleBitmap")
                                               : std::string("DrawnOnThePaintContext");
                         });

// A layered window's colour key cuts its shape in logical pixels, at any ratio.
class HiDpiShape : public ::testing::TestWithParam<int> { };

TEST_P(HiDpiShape, ColourKeyShapeIsLogical)
{
    HWND top = BeginWindowTest(40, 30, 60, 40, WS_EX_LAYERED);
    CurrentHandler() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        const RECT all{0, 0, 60, 40};
        FillSolidRect(dc, &all, RGB(20, 20, 20));
        const RECT hole{11, 7, 14, 12};
        FillSolidRect(dc, &hole, RGB(255, 0, 255));
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    SetLayeredWindowAttributes(top, RGB(255, 0, 255), 255, LWA_COLORKEY);
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    const QRegion shape = plat::ui::WindowShape(top);
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 60, 40));
    EXPECT_EQ(QRegion(QRect(0, 0, 60, 40)) - shape, QRegion(QRect(11, 7, 3, 5)));
    DestroyAndExpectNothingLeft(top);
}

INSTANTIATE_TEST_SUITE_P(ORMA_HIDPI_CASES, HiDpiShape, ::testing::Values(0),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("LayeredWindow"); });

// The split bar's tracker, drawn over a window and its child through a cache context, inverts
// exactly the screen pixels of its band over both, and drawn again it is gone.
class HiDpiTracker : public ::testing::TestWithParam<int> { };

TEST_P(HiDpiTracker, TrackerOverTheChildrenCoversItsBandsPixelsAndTakesItselfAway)
{
    HWND parent = BeginWindowTest(40, 30, 120, 80, 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND pane = CreateWindowExW(0, LogClass(false), u"", WS_CHILD | WS_VISIBLE, 0, 40, 120, 40, parent, nullptr,
                                nullptr, nullptr);
    CurrentHandler() = [pane](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        const RECT all{0, 0, 120, 80};
        FillSolidRect(dc, &all, h == pane ? RGB(0, 150, 0) : RGB(0, 0, 200));
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(pane, nullptr, TRUE);
    const double ratio = std::atof(qgetenv("QT_SCALE_FACTOR").constData());
    UpdateWindow(parent);
    UpdateWindow(pane);
    auto picture = [parent] { return Picture(parent); };
    const QImage before = picture();
    ASSERT_EQ(before.size(), QSize(Edge(120, ratio), Edge(80, ratio)));
    auto drawTracker = [&] {
        HDC dc = GetDCEx(parent, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
        ASSERT_TRUE(dc);
        EXPECT_TRUE(PatBlt(dc, 21, 31, 60, 20, DSTINVERT));
        EXPECT_EQ(ReleaseDC(parent, dc), 1);
    };
    drawTracker();
    const QImage shown = picture();
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool band =
                x >= Edge(21, ratio) && x < Edge(81, ratio) && y >= Edge(31, ratio) && y < Edge(51, ratio);
            const QRgb was = Opaque(before.pixel(x, y));
            wrong += Opaque(shown.pixel(x, y)) != (band ? (kBlack | (~was & 0xFFFFFF)) : was);
        }
    }
    EXPECT_EQ(wrong, 0);
    drawTracker();
    EXPECT_EQ(picture(), before);
    DestroyAndExpectNothingLeft(parent);
}

INSTANTIATE_TEST_SUITE_P(ORMA_HIDPI_CASES, HiDpiTracker, ::testing::Values(0),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("SplitBar"); });

}  // namespace
