// Contexts over surfaces with several pixels per logical pixel (a window's picture on a HiDPI
// screen): fills, lines, text and blits land on the surface's own pixels at the logical places,
// fills that meet leave no seam at a fractional ratio, a bitmap made compatible with such a context
// composes as sharply while answering in logical pixels, and a 1x picture scales into it.
//
// The surfaces are made with Qt alone (an image of ceil(size x ratio) pixels that says its ratio),
// and the expected pixel edges are computed here, so the layer's own arithmetic is not the judge.
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// Where logical edge x lies on the pixels: a logical pixel covers the pixels whose left edge lies
// in [x * ratio, (x + 1) * ratio), so a pointer on a pixel lands on the logical pixel it shows.
int Edge(int x, double ratio) { return static_cast<int>(std::ceil(x * ratio - 1e-9)); }

class GdiRatio : public ::testing::TestWithParam<double> {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "gdi-ratio-test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    double Ratio() const { return GetParam(); }
    // A white surface of logical w x h at the test's ratio, and a context over it.
    struct Surface {
        QImage image;
        HDC dc = nullptr;
        Surface(int w, int h, double ratio) : image(Edge(w, ratio), Edge(h, ratio), QImage::Format_RGB32)
        {
            image.setDevicePixelRatio(ratio);
            image.fill(kWhite);
            dc = plat::CreateImageDC(&image);
        }
        ~Surface()
        {
            plat::ForgetDrawState(dc);
            DeleteDC(dc);
        }
        QRgb At(int px, int py) const { return image.pixel(px, py) | kBlack; }
    };
    static HFONT SongFont(int pixels)
    {
        LOGFONTW lf{};
        lf.lfHeight = -pixels;
        lf.lfWeight = FW_NORMAL;
        const std::u16string face = u"宋体";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        return CreateFontIndirectW(&lf);
    }
};

// The box of the pixels that are not white.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | kBlack) != kWhite) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_P(GdiRatio, FillsThatMeetLeaveNoSeamAndChangeColourOnlyAtLogicalEdges)
{
    // Columns of widths 1, 2, 3, 1, 2, 3 ... in alternating colours across a 37-pixel row.
    Surface s(37, 3, Ratio());
    const COLORREF colours[2] = {RGB(200, 0, 0), RGB(0, 0, 200)};
    std::vector<int> edges{0};
    int x = 0;
    for (int i = 0; x < 37; ++i) {
        const int next = std::min(37, x + 1 + i % 3);
        const RECT r{x, 0, next, 3};
        FillSolidRect(s.dc, &r, colours[i % 2]);
        edges.push_back(next);
        x = next;
    }
    for (int py = 0; py < s.image.height(); ++py) {
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
            const QRgb want = qRgb(GetRValue(colours[k % 2]), GetGValue(colours[k % 2]), GetBValue(colours[k % 2]));
            for (int px = Edge(edges[k], Ratio()); px < Edge(edges[k + 1], Ratio()); ++px)
                ASSERT_EQ(s.At(px, py), want) << "pixel " << px << "," << py << " of fill " << k;
        }
    }
    // Logical answers stay logical.
    RECT box{};
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 37);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_EQ(GetPixel(s.dc, 1, 1), colours[1]);
    EXPECT_EQ(GetPixel(s.dc, 36, 2), GetPixel(s.dc, 36, 0));
}

TEST_P(GdiRatio, LinesAndFramesAreWholePixelsWithNoGrey)
{
    Surface s(20, 12, Ratio());
    MoveToEx(s.dc, 5, 1, nullptr);
    LineTo(s.dc, 5, 11);  // a vertical line at x = 5
    const RECT frame{9, 2, 17, 10};
    FrameRect(s.dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Across row 6: white, the line, white, the frame's left edge, white, its right edge, white.
    const int py = Edge(6, Ratio());
    std::vector<std::pair<int, int>> blackRuns;
    for (int px = 0; px < s.image.width(); ++px) {
        const QRgb v = s.At(px, py);
        ASSERT_TRUE(v == kWhite || v == kBlack) << "pixel " << px << " is " << std::hex << v;
        if (v != kBlack) continue;
        if (!blackRuns.empty() && blackRuns.back().second == px)
            blackRuns.back().second = px + 1;
        else
            blackRuns.emplace_back(px, px + 1);
    }
    const std::vector<std::pair<int, int>> want{{Edge(5, Ratio()), Edge(6, Ratio())},
                                                {Edge(9, Ratio()), Edge(10, Ratio())},
                                                {Edge(16, Ratio()), Edge(17, Ratio())}};
    EXPECT_EQ(blackRuns, want);
    // The line's last point is left out, as GDI draws lines.
    EXPECT_EQ(s.At(Edge(5, Ratio()), Edge(11, Ratio())), kWhite);
    EXPECT_EQ(s.At(Edge(5, Ratio()), Edge(11, Ratio()) - 1), kBlack);
}

TEST_P(GdiRatio, TextIsDrawnAtTheSurfacesPixelsAsQtDrawsIt)
{
    Surface s(90, 24, Ratio());
    HFONT font = SongFont(16);
    HGDIOBJ old = SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    RECT r{2, 2, 88, 22};
    const std::u16string text = u"房间 Room";
    DrawTextW(s.dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(s.dc, old);

    // Qt's own drawing of the same font at the same place, on a surface of this ratio (what a Qt
    // editor beside the skinned text shows), and at logical pixels scaled up (a picture that is
    // not drawn at the screen's pixels).
    const QString qtext = QString::fromStdU16String(text);
    const QPoint baseline(2, 2 + QFontMetrics(font->Font()).ascent());
    QImage reference(s.image.size(), QImage::Format_RGB32);
    reference.setDevicePixelRatio(Ratio());
    reference.fill(kWhite);
    QImage logical(90, 24, QImage::Format_RGB32);
    logical.fill(kWhite);
    for (QImage* img : {&reference, &logical}) {
        QPainter p(img);
        p.setFont(font->Font());
        p.setPen(Qt::black);
        p.drawText(baseline, qtext);
    }
    DeleteObject(font);
    QImage scaledUp(s.image.size(), QImage::Format_RGB32);
    for (int y = 0; y < scaledUp.height(); ++y)
        for (int x = 0; x < scaledUp.width(); ++x)
            scaledUp.setPixel(x, y,
                              logical.pixel(static_cast<int>(std::floor(x / Ratio() + 1e-9)),
                                            static_cast<int>(std::floor(y / Ratio() + 1e-9))));

    const QRect ink = InkBox(s.image);
    ASSERT_FALSE(ink.isEmpty());
    const QRect refInk = InkBox(reference);
    EXPECT_LE((ink.topLeft() - refInk.topLeft()).manhattanLength(), 2) << "text placed elsewhere than Qt places it";
    EXPECT_LE((ink.bottomRight() - refInk.bottomRight()).manhattanLength(), 2);
    // The glyphs are Qt's at this ratio: far closer to its drawing than a scaled-up picture is.
    auto differing = [&](const QImage& a) {
        int n = 0;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                n += std::abs(qGray(a.pixel(x, y)) - qGray(reference.pixel(x, y))) > 64;
        return n;
    };
    const int ours = differing(s.image);
    if (Ratio() > 1) {
        const int blurred = differing(scaledUp);
        EXPECT_LT(ours * 10, blurred) << "text drawn at logical pixels and scaled up";
    } else {
        EXPECT_EQ(ours, 0);
    }
}

// A control composes its picture in a bitmap made compatible with its window's context and
// copies it there (double buffering): the text in it is as sharp as text drawn on the window
// directly, while the bitmap answers in logical pixels (GetObject, GetPixel, a region by colour
// key). A skin picture (a bitmap of its own file's pixels) scales into the window, key included.
TEST_P(GdiRatio, CompatibleBitmapsComposeAtTheRatioAndAnswerLogically)
{
    Surface direct(60, 20, Ratio());
    Surface window(60, 20, Ratio());
    HFONT font = SongFont(14);
    const std::u16string text = u"上麦";
    auto drawText = [&](HDC dc) {
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        RECT r{3, 2, 57, 18};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    };
    drawText(direct.dc);

    HDC mem = CreateCompatibleDC(window.dc);
    HBITMAP picture = CreateCompatibleBitmap(window.dc, 60, 20);
    ASSERT_NE(picture, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 60);
    EXPECT_EQ(bm.bmHeight, 20);
    HGDIOBJ oldBitmap = SelectObject(mem, picture);
    const RECT all{0, 0, 60, 20};
    FillSolidRect(mem, &all, RGB(255, 255, 255));
    const RECT spot{40, 5, 43, 8};
    FillSolidRect(mem, &spot, RGB(255, 0, 255));
    drawText(mem);
    EXPECT_EQ(GetPixel(mem, 41, 6), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(mem, 59, 19), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 60, 19), CLR_INVALID);
    SelectObject(mem, oldBitmap);
    // The shape by colour key: all of the picture but the key's 3 x 3 spot.
    HRGN keyed = CreateRegionFromBitmapKey(picture, RGB(255, 0, 255));
    RECT keyBox{};
    EXPECT_EQ(GetRgnBox(keyed, &keyBox), COMPLEXREGION);
    EXPECT_EQ(keyBox.right, 60);
    EXPECT_EQ(keyBox.bottom, 20);
    for (int ky = 4; ky <= 8; ++ky)
        for (int kx = 39; kx <= 43; ++kx)
            EXPECT_EQ(PtInRegion(keyed, kx, ky), kx >= 40 && kx < 43 && ky >= 5 && ky < 8 ? FALSE : TRUE)
                << kx << "," << ky;
    DeleteObject(keyed);
    SelectObject(mem, picture);
    const RECT unspot{40, 5, 43, 8};
    FillSolidRect(mem, &unspot, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(window.dc, 0, 0, 60, 20, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(window.image, direct.image) << "the copy of the composed picture differs from drawing on the window";
    SelectObject(mem, oldBitmap);
    DeleteObject(picture);

    // A 3 x 2 skin picture, magenta its key, into the window at (40, 10), stretched to 6 x 4.
    HBITMAP skin = CreateCompatibleBitmap(nullptr, 3, 2);
    SelectObject(mem, skin);
    const RECT skinAll{0, 0, 3, 2};
    FillSolidRect(mem, &skinAll, RGB(255, 0, 255));
    SetPixel(mem, 1, 0, RGB(10, 120, 30));
    ASSERT_TRUE(TransparentBlt(window.dc, 40, 10, 6, 4, mem, 0, 0, 3, 2, RGB(255, 0, 255)));
    for (int py = Edge(10, Ratio()); py < Edge(14, Ratio()); ++py) {
        for (int px = Edge(40, Ratio()); px < Edge(46, Ratio()); ++px) {
            // Logical columns 42 and 43, rows 10 and 11, show the picture's green pixel.
            const int lx = static_cast<int>(std::floor(px / Ratio() + 1e-9));
            const int ly = static_cast<int>(std::floor(py / Ratio() + 1e-9));
            const bool green = (lx == 42 || lx == 43) && (ly == 10 || ly == 11);
            ASSERT_EQ(window.At(px, py), green ? qRgb(10, 120, 30) : kWhite) << px << "," << py;
        }
    }
    SelectObject(mem, oldBitmap);
    DeleteObject(skin);
    DeleteDC(mem);
    DeleteObject(font);
}

// What the program reads back at logical pixels (a copy into a bitmap of its own file's pixels,
// GetPixel) is what each logical pixel's pixels make together: a stroke thinner than a logical
// pixel (a glyph's) stays, in part, rather than vanishing or standing in whole.
TEST_P(GdiRatio, ReadingBackAtLogicalPixelsKeepsThinStrokes)
{
    Surface s(8, 4, Ratio());
    // A black stroke one device pixel wide: the first pixel of logical column 3.
    for (int py = 0; py < s.image.height(); ++py) s.image.setPixel(Edge(3, Ratio()), py, kBlack);
    const int block = Edge(4, Ratio()) - Edge(3, Ratio());
    // Row 1's pixels of that column: one black in each of their rows, the rest white; their mean.
    const int n = block * (Edge(2, Ratio()) - Edge(1, Ratio()));
    const int grey = (255 * (n - n / block) + n / 2) / n;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP logical = CreateCompatibleBitmap(nullptr, 8, 4);
    HGDIOBJ old = SelectObject(mem, logical);
    ASSERT_TRUE(BitBlt(mem, 0, 0, 8, 4, s.dc, 0, 0, SRCCOPY));
    for (int x = 2; x <= 4; ++x) {
        const COLORREF want = x == 3 ? RGB(grey, grey, grey) : RGB(255, 255, 255);
        EXPECT_EQ(GetPixel(mem, x, 1), want) << "column " << x << " copied";
        EXPECT_EQ(GetPixel(s.dc, x, 1), want) << "column " << x << " read";
    }
    SelectObject(mem, old);
    DeleteObject(logical);
    DeleteDC(mem);
}

// A stretch far larger than the surface (2^26 logical pixels each way, its source 2 x 1) draws the
// part that shows, at the surface's pixels: logical columns 0 and 1 from the source's first
// pixel, 2 and 3 from its second.
TEST_P(GdiRatio, AStretchFarLargerThanTheSurfaceDrawsThePartThatShows)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(nullptr, 2, 1);
    HGDIOBJ old = SelectObject(mem, picture);
    SetPixel(mem, 0, 0, RGB(200, 0, 0));
    SetPixel(mem, 1, 0, RGB(0, 200, 0));
    const int half = 1 << 25;
    const BLENDFUNCTION opaque{AC_SRC_OVER, 0, 255, 0};
    for (int way = 0; way < 3; ++way) {
        Surface s(4, 2, Ratio());
        const int x = -half + 2, y = -half, w = 2 * half, h = 2 * half;
        BOOL ok = FALSE;
        if (way == 0) ok = StretchBlt(s.dc, x, y, w, h, mem, 0, 0, 2, 1, SRCCOPY);
        if (way == 1) ok = TransparentBlt(s.dc, x, y, w, h, mem, 0, 0, 2, 1, RGB(255, 0, 255));
        if (way == 2) ok = AlphaBlend(s.dc, x, y, w, h, mem, 0, 0, 2, 1, opaque);
        ASSERT_TRUE(ok) << way;
        for (int py = 0; py < s.image.height(); ++py) {
            for (int px = 0; px < s.image.width(); ++px) {
                const bool first = px < Edge(2, Ratio());
                ASSERT_EQ(s.At(px, py), first ? qRgb(200, 0, 0) : qRgb(0, 200, 0)) << way << ": " << px << "," << py;
            }
        }
    }
    SelectObject(mem, old);
    DeleteObject(picture);
    DeleteDC(mem);
}

INSTANTIATE_TEST_SUITE_P(Ratios, GdiRatio, ::testing::Values(1.0, 1.25, 4.0 / 3.0, 1.5, 2.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "x" + std::to_string(static_cast<int>(std::lround(info.param * 100)));
                         });

}  // namespace
