// The GDI+ subset: the ten-point frame path's region (a ring, exactly), a text outline's region
// against Qt's own anti-aliased rasterisation of the same glyphs, painting through a context
// (outline and fill colours, logical origin), and the start-up / shut-down pairing.
#include "platform/gdi/gdiplus.h"

#include "platform/gdi/gdi_internal.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Glyph outlines and font metrics in Qt need a live QGuiApplication, so the fixture makes one
// before its first test. Because the fixture bears the same name as the namespace under test, the
// tests have to write ::Gdiplus:: with the leading colons; a bare Gdiplus would find this class.
class Gdiplus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and the argv pointer, so these must live as
        // long as it does; locals would dangle once the set-up returns.
        static int argc = 1;
        static char name[] = "gdiplus-test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
};

QRegion RegionOf(HRGN rgn) { return rgn->Region(); }

TEST_F(Gdiplus, StartupAndShutdownPairWithoutState)
{
    ULONG_PTR token = 0;
    ::Gdiplus::GdiplusStartupInput input;
    EXPECT_EQ(::Gdiplus::GdiplusStartup(&token, &input, nullptr), ::Gdiplus::Ok);
    EXPECT_NE(token, 0u);
    ::Gdiplus::GdiplusShutdown(token);
    EXPECT_EQ(::Gdiplus::GdiplusStartup(nullptr, &input, nullptr), ::Gdiplus::InvalidParameter);
}

TEST_F(Gdiplus, TheTenPointFrameIsARingOfTheFrameWidth)
{
    struct Row {
        int w, h, b;
    };
    // The 5 x 5 case is the tightest: with a frame of 2 on each side, a hole of a single pixel is
    // left at (2,2).
    for (const Row r : {Row{40, 30, 2}, Row{5, 5, 2}, Row{200, 17, 2}, Row{60, 60, 5}}) {
        ::Gdiplus::GraphicsPath path;
        // One unbroken line draws both rectangles: the outer one clockwise to (0, h), up to (0,
        // b), across to the inner corner, then the inner one the other way round and back to (0,
        // b). The joining stretch from (0, b) to (b, b) is walked in both directions and so
        // encloses nothing.
        const ::Gdiplus::Point pts[10] = {{0, 0},           {r.w, 0},   {r.w, r.h},       {0, r.h},
                                          {0, r.b},         {r.b, r.b}, {r.b, r.h - r.b}, {r.w - r.b, r.h - r.b},
                                          {r.w - r.b, r.b}, {0, r.b}};
        ASSERT_EQ(path.AddLines(pts, 10), ::Gdiplus::Ok);
        EXPECT_EQ(path.GetPointCount(), 10);
        ::Gdiplus::Region region(&path);
        HRGN rgn = region.GetHRGN(nullptr);
        ASSERT_NE(rgn, nullptr);
        const QRegion expected = QRegion(0, 0, r.w, r.h) - QRegion(r.b, r.b, r.w - 2 * r.b, r.h - 2 * r.b);
        EXPECT_EQ(RegionOf(rgn), expected) << r.w << "x" << r.h;
        EXPECT_TRUE(region.IsVisible(0, 0));
        // For 40 x 30 with a frame of 2 this is (1, 15), the last column of the left side.
        EXPECT_TRUE(region.IsVisible(r.b - 1, r.h / 2));
        // Right and bottom edges are exclusive: a width of 40 ends at column 39.
        EXPECT_FALSE(region.IsVisible(r.w, 0));
        DeleteObject(rgn);
    }
}

TEST_F(Gdiplus, ATextOutlineCoversTheGlyphsAsQtRastersThem)
{
    ::Gdiplus::GraphicsPath path;
    // The reference below uses DejaVu Sans at Black weight, so the comparison holds only while
    // this family resolves to that face.
    const ::Gdiplus::FontFamily family(u"Arial Black");
    ASSERT_EQ(path.AddString(u"+5", -1, &family, ::Gdiplus::FontStyleRegular, 24.0f, ::Gdiplus::PointF(3, 4), nullptr),
              ::Gdiplus::Ok);
    ::Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_GT(bounds.Width, 10);
    EXPECT_GT(bounds.Height, 10);
    EXPECT_LT(bounds.Height, 30);
    EXPECT_GE(bounds.X, 3);
    EXPECT_GE(bounds.Y, 4);

    // Qt's own anti-aliased rendering of the same text: a pixel fully covered must be in the
    // region, a pixel not touched at all must not.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::Black);
    font.setPixelSize(24);
    QImage cover(80, 50, QImage::Format_ARGB32);
    cover.fill(0);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath text;
        // AddString places the top of the line at its origin, while addText takes the baseline,
        // hence the added ascent.
        text.addText(QPointF(3, 4 + QFontMetricsF(font).ascent()), font, QStringLiteral("+5"));
        p.fillPath(text, Qt::black);
    }
    ::Gdiplus::Region region(&path);
    int inside = 0;
    for (int y = 0; y < cover.height(); ++y) {
        for (int x = 0; x < cover.width(); ++x) {
            const int a = qAlpha(cover.pixel(x, y));
            // Only the two extremes are judged. A partly covered edge pixel may fall either way,
            // since a region knows only in or out.
            if (a == 255) {
                EXPECT_TRUE(region.IsVisible(x, y)) << x << "," << y;
            }
            if (a == 0) {
                EXPECT_FALSE(region.IsVisible(x, y)) << x << "," << y;
            }
            inside += region.IsVisible(x, y) ? 1 : 0;
        }
    }
    // Without glyphs in either drawing the loop above would pass with nothing compared; this count
    // rules that out.
    EXPECT_GT(inside, 100);

    const ::Gdiplus::FontFamily none(u"");
    EXPECT_EQ(path.AddString(u"x", -1, &none, 0, 12.0f, ::Gdiplus::PointF(), nullptr), ::Gdiplus::FontFamilyNotFound);
    EXPECT_EQ(path.AddString(nullptr, -1, &family, 0, 12.0f, ::Gdiplus::PointF(), nullptr),
              ::Gdiplus::InvalidParameter);
}

TEST_F(Gdiplus, OutlineAndFillLandInTheContextAtItsLogicalOrigin)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    HDC dc = plat::CreateImageDC(&image);
    // The 20 x 20 square now covers device pixels (10,5) to (30,25), the far edges exclusive.
    SetViewportOrgEx(dc, 10, 5, nullptr);
    {
        ::Gdiplus::GraphicsPath path;
        const ::Gdiplus::Point square[4] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
        path.AddPolygon(square, 4);
        ::Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(::Gdiplus::SmoothingModeAntiAlias);
        const ::Gdiplus::Pen pen(::Gdiplus::Color(255, 100, 137, 6), 1.0f);
        const ::Gdiplus::SolidBrush brush(::Gdiplus::Color(255, 238, 59, 59));
        // The outline goes first, so the fill then covers the inner half of its stroke and only
        // the outer half stays visible.
        EXPECT_EQ(g.DrawPath(&pen, &path), ::Gdiplus::Ok);
        EXPECT_EQ(g.FillPath(&brush, &path), ::Gdiplus::Ok);
        EXPECT_EQ(g.DrawPath(nullptr, &path), ::Gdiplus::InvalidParameter);
    }
    // The inner block has ended the Graphics by now, so it never outlives the context it draws
    // through.
    DeleteDC(dc);
    EXPECT_EQ(image.pixelColor(20, 15), QColor(238, 59, 59));
    EXPECT_EQ(image.pixelColor(5, 2), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(45, 35), QColor(255, 255, 255));
    // The outside half of the outline: the pen's colour blended over white on the left edge.
    const QColor edge = image.pixelColor(9, 15);
    // The stroke is centred on x = 10 and reaches from 9.5 to 10.5, so column 9 is about half
    // covered: near (178, 196, 131). Green above red tells the pen from the fill, whose red is far
    // stronger.
    EXPECT_NE(edge, QColor(255, 255, 255));
    EXPECT_GT(edge.green(), edge.red());
}

}  // namespace
