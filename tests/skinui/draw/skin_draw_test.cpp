// The skin drawing routines on memory bitmaps, pixel for pixel: every pixel of a source image
// tells its own coordinates, so each destination pixel shows which source pixel reached it.
// Regions cut from bitmaps are compared with the regions Qt builds from the same pictures.
#include "draw_fixture.h"
#include "region_reference.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/osversion.h"
#include "skinui/skinkit/skin_draw.h"

#include <QGuiApplication>

#include <climits>
#include <cstring>
#include <random>

namespace {

using namespace drawtest;

// QBitmap needs a GUI application; no window is opened.
void EnsureGuiApp()
{
    // Qt allows a single application object per process, so an instance that already exists is
    // kept and a second call of this function changes nothing.
    if (QGuiApplication::instance()) return;
    // A platform chosen in the environment wins; only when the variable is unset or empty does the
    // run fall back to the offscreen plugin, which needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and to the argv array, so both must outlive this
    // function; as locals they would dangle as soon as it returned.
    static int argc = 1;
    static char name[] = "skin-draw-test";
    static char* argv[] = {name, nullptr};
    // The application is not deleted here: it has to last as long as any test may still use Qt's
    // fonts and bitmaps.
    new QGuiApplication(argc, argv);
}

// Fixture for the tests on memory bitmaps. It makes sure of the Qt application first and only then
// lets the base class set up, so whatever Qt creates at its start is already there when the base
// begins its own work.
class SkinDrawTest : public GdiCountingTest {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        GdiCountingTest::SetUp();
    }
};

// ---- the resize-point drawing ---------------------------------------------------------------------

// A run of destination positions [from, to] and the source position drawn at `from`; a repeated
// run shows that one source line throughout, else the source advances with the destination.
struct Run {
    // Both ends belong to the run: {4, 24, 4, true} covers 21 positions, not 20.
    int from;
    int to;
    int src;
    bool repeated;
};

// The source line drawn at every destination position, -1 where nothing is drawn.
std::vector<int> SourceLines(int length, std::initializer_list<Run> runs)
{
    // Positions that no run covers keep -1, so a gap in the runs states that nothing may be drawn
    // there. An empty list of runs therefore means an axis on which nothing shows.
    std::vector<int> lines(static_cast<std::size_t>(length), -1);
    for (const Run& r : runs) {
        // Runs must lie inside the length, since the index isn't checked; where two overlap, the
        // later one wins. {25, 29, 5, false} writes 5, 6, 7, 8, 9 at positions 25 to 29, while {4,
        // 24, 4, true} writes 4 throughout.
        for (int i = r.from; i <= r.to; ++i)
            lines[static_cast<std::size_t>(i)] = r.repeated ? r.src : r.src + i - r.from;
    }
    return lines;
}

// Compares a whole canvas with a picture given as two independent axes: pixel (x, y) must hold
// source pixel (columns[x], rows[y]). Both lists need an entry for each canvas column and row. It
// reads the untouched area too, so drawing outside the asked rectangle fails as surely as a wrong
// pixel inside it.
void ExpectPicture(const Canvas& canvas, const std::vector<int>& columns, const std::vector<int>& rows,
                   const std::string& what)
{
    int wrong = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const int sx = columns[static_cast<std::size_t>(x)];
            const int sy = rows[static_cast<std::size_t>(y)];
            // A -1 on either axis is enough to make the pixel one that must keep the canvas's
            // initial colour.
            const COLORREF want = sx >= 0 && sy >= 0 ? At(sx, sy) : kUntouched;
            const COLORREF got = canvas.Pixel(x, y);
            // The increment sits behind the comparison, so all mismatches are counted but only the
            // first five are described; a picture that is wrong everywhere doesn't flood the log,
            // and the check after the loops still fails.
            if (got != want && ++wrong <= 5) {
                ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") is " << Describe(got) << ", want "
                              << Describe(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

// Selects the routine under test: NineParts goes through DrawResizedBitmap, PerDimension through
// DrawResizedBitmapAt. They part ways when the area is larger in one dimension only, or when the
// resize point lies outside the image.
enum class Rule { NineParts, PerDimension };

// One drawing and the picture it must leave. The canvases are mostly larger than the area, so that
// pixels drawn past its right or bottom edge land where they can be seen.
struct ResizeCase {
    const char* name;
    Rule rule;
    int x, y, width, height;  // the destination area (NineParts draws at (0, 0))
    int pointX, pointY;
    int canvasWidth, canvasHeight;
    std::vector<int> columns;  // per canvas column, the image column drawn there (-1: none)
    std::vector<int> rows;
};

// The expected runs follow from the extra size: the line at the resize point shows once plus once
// for each extra pixel. For the 14 x 13 area at (1, 1) with point (2, 7), the 4 extra columns make
// column 2 show 5 times, at 3 to 7, and the 3 extra rows make row 7 show 4 times, at 8 to 11.
// Lines before the point keep their place, and those after it end at the far edge.
TEST_F(SkinDrawTest, ResizePointDrawingTable)
{
    // Every image is 10 x 10.
    const ResizeCase cases[] = {
        {"nine parts, wider: columns 0-3 kept, column 4 21 times, columns 5-9 at 25-29", Rule::NineParts, 0, 0, 30, 10,
         4, 4, 34, 12, SourceLines(34, {{0, 3, 0, false}, {4, 24, 4, true}, {25, 29, 5, false}}),
         SourceLines(12, {{0, 9, 0, false}})},
        {"nine parts, wider and higher", Rule::NineParts, 0, 0, 30, 20, 4, 4, 32, 22,
         SourceLines(32, {{0, 3, 0, false}, {4, 24, 4, true}, {25, 29, 5, false}}),
         SourceLines(22, {{0, 3, 0, false}, {4, 14, 4, true}, {15, 19, 5, false}})},
        {"nine parts, only higher", Rule::NineParts, 0, 0, 10, 20, 4, 4, 12, 22, SourceLines(12, {{0, 9, 0, false}}),
         SourceLines(22, {{0, 3, 0, false}, {4, 14, 4, true}, {15, 19, 5, false}})},
        {"nine parts, no larger: plain copy", Rule::NineParts, 0, 0, 6, 8, 4, 4, 12, 12,
         SourceLines(12, {{0, 5, 0, false}}), SourceLines(12, {{0, 7, 0, false}})},
        {"nine parts, same size: plain copy", Rule::NineParts, 0, 0, 10, 10, 4, 4, 12, 12,
         SourceLines(12, {{0, 9, 0, false}}), SourceLines(12, {{0, 9, 0, false}})},
        // A plain copy of 30 x 20 from a 10 x 10 image: nothing is read beyond the image.
        {"nine parts, point past the area both ways: plain copy", Rule::NineParts, 0, 0, 30, 20, 40, 25, 32, 22,
         SourceLines(32, {{0, 9, 0, false}}), SourceLines(22, {{0, 9, 0, false}})},
        {"nine parts, point before the area both ways: plain copy", Rule::NineParts, 0, 0, 30, 20, -1, -1, 32, 22,
         SourceLines(32, {{0, 9, 0, false}}), SourceLines(22, {{0, 9, 0, false}})},
        {"nine parts, point past the width only: clamped to the last column", Rule::NineParts, 0, 0, 30, 10, 40, 4, 32,
         12, SourceLines(32, {{0, 8, 0, false}, {9, 29, 9, true}}), SourceLines(12, {{0, 9, 0, false}})},
        {"nine parts, point at the corner", Rule::NineParts, 0, 0, 12, 12, 0, 0, 14, 14,
         SourceLines(14, {{0, 2, 0, true}, {3, 11, 1, false}}), SourceLines(14, {{0, 2, 0, true}, {3, 11, 1, false}})},
        // The image's right part overlaps its left part and would reach column 8: it is cut at 6.
        {"nine parts, narrower but higher: nothing past the asked width", Rule::NineParts, 0, 0, 6, 20, 4, 4, 12, 22,
         SourceLines(12, {{0, 3, 0, false}, {4, 5, 5, false}}),
         SourceLines(22, {{0, 3, 0, false}, {4, 14, 4, true}, {15, 19, 5, false}})},
        {"per dimension, 6 x 20 keeps columns 0-5", Rule::PerDimension, 0, 0, 6, 20, 4, 4, 12, 22,
         SourceLines(12, {{0, 5, 0, false}}),
         SourceLines(22, {{0, 3, 0, false}, {4, 14, 4, true}, {15, 19, 5, false}})},
        {"per dimension, wider, at (3, 2)", Rule::PerDimension, 3, 2, 30, 10, 4, 4, 36, 14,
         SourceLines(36, {{3, 6, 0, false}, {7, 27, 4, true}, {28, 32, 5, false}}),
         SourceLines(14, {{2, 11, 0, false}})},
        {"per dimension, both larger, at (1, 1)", Rule::PerDimension, 1, 1, 14, 13, 2, 7, 16, 16,
         SourceLines(16, {{1, 2, 0, false}, {3, 7, 2, true}, {8, 14, 3, false}}),
         SourceLines(16, {{1, 7, 0, false}, {8, 11, 7, true}, {12, 13, 8, false}})},
        {"per dimension, no larger: cut copy at (2, 2)", Rule::PerDimension, 2, 2, 7, 5, 4, 4, 12, 12,
         SourceLines(12, {{2, 8, 0, false}}), SourceLines(12, {{2, 6, 0, false}})},
        {"per dimension, point outside: clamped, never a plain copy", Rule::PerDimension, 0, 0, 14, 12, -5, 30, 16, 14,
         SourceLines(16, {{0, 4, 0, true}, {5, 13, 1, false}}), SourceLines(14, {{0, 8, 0, false}, {9, 11, 9, true}})},
        {"empty area draws nothing", Rule::PerDimension, 2, 2, 0, 5, 4, 4, 8, 8, SourceLines(8, {}),
         SourceLines(8, {})},
    };
    // One image serves all cases; the routines must let go of it after each call, because a bitmap
    // still selected into a context couldn't be selected for the next case.
    HBITMAP image = CoordinateBitmap(10, 10);
    for (const ResizeCase& c : cases) {
        // A fresh canvas for each case, so no pixel left by an earlier case can pass for one drawn
        // now.
        Canvas canvas(c.canvasWidth, c.canvasHeight);
        const int result =
            c.rule == Rule::NineParts
                ? SkinKit::DrawResizedBitmap(canvas.Dc(), c.width, c.height, image, c.pointX, c.pointY)
                : SkinKit::DrawResizedBitmapAt(canvas.Dc(), c.x, c.y, c.width, c.height, image, c.pointX, c.pointY);
        EXPECT_EQ(result, 0) << c.name;
        ExpectPicture(canvas, c.columns, c.rows, c.name);
    }
    DeleteObject(image);
}

// The bitmap made by CreateResizedBitmap must hold what DrawResizedBitmap draws for the same size
// and point. Note the order of arguments: here the point comes before the size, while the drawing
// routines take the size first.
TEST_F(SkinDrawTest, ResizedBitmapIsTheNinePartDrawingAtItsOwnSize)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    HBITMAP resized = nullptr;
    ASSERT_EQ(SkinKit::CreateResizedBitmap(image, &resized, 4, 4, 30, 20), 0);
    ASSERT_NE(resized, nullptr);
    // The size is read back from the bitmap itself: it must be the asked 30 x 20, not the source's
    // 10 x 10.
    BITMAP bm{};
    GetObjectW(resized, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 30);
    EXPECT_EQ(bm.bmHeight, 20);
    // These are the runs of the table's 30 x 20 case, without the margin, since the bitmap ends
    // where the area ends.
    const std::vector<int> columns = SourceLines(30, {{0, 3, 0, false}, {4, 24, 4, true}, {25, 29, 5, false}});
    const std::vector<int> rows = SourceLines(20, {{0, 3, 0, false}, {4, 14, 4, true}, {15, 19, 5, false}});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(BitmapPixel(resized, x, y), At(columns[x], rows[y])) << x << "," << y;
    DeleteObject(resized);
    DeleteObject(image);
}

TEST_F(SkinDrawTest, RoutinesWithoutASourceOrWithAnUnreadableOneFail)
{
    Canvas canvas(4, 4);
    // The output handle starts as a value that isn't null, so the later check proves that the
    // failing call itself cleared it and didn't just leave it alone.
    HBITMAP out = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(SkinKit::DrawResizedBitmap(canvas.Dc(), 4, 4, nullptr, 1, 1), -1);
    EXPECT_EQ(SkinKit::DrawResizedBitmapAt(canvas.Dc(), 0, 0, 4, 4, nullptr, 1, 1), -1);
    EXPECT_EQ(SkinKit::BitBltBitmap(canvas.Dc(), 0, 4, 4, nullptr, 0, 0), -1);
    EXPECT_EQ(SkinKit::CreateResizedBitmap(nullptr, &out, 1, 1, 4, 4), -1);
    EXPECT_EQ(out, nullptr);
    // Seeded again, because the call before has already set it to null and would hide a routine
    // that never writes it.
    out = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(SkinKit::CopyBitmapPart(nullptr, &out, 0, 0, 4, 4), -1);
    EXPECT_EQ(out, nullptr);

    // A bitmap selected into someone else's context cannot be selected into ours.
    HBITMAP image = CoordinateBitmap(4, 4);
    // GDI lets a bitmap be selected into one memory context at a time. Holding it here makes the
    // routines' own selection fail, which they must report as -1 instead of drawing from an empty
    // context.
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(holder, image);
    EXPECT_EQ(SkinKit::DrawResizedBitmap(canvas.Dc(), 8, 8, image, 1, 1), -1);
    EXPECT_EQ(SkinKit::CopyBitmapPart(image, &out, 0, 0, 2, 2), -1);
    EXPECT_EQ(out, nullptr);
    // The bitmap has to leave the context before either is deleted; a bitmap that is still
    // selected can't be freed.
    SelectObject(holder, old);
    DeleteDC(holder);
    DeleteObject(image);
    // After the refused calls the shared canvas must be as it was made: a failure may not leave a
    // half-drawn picture.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.Pixel(x, y), kUntouched);
}

// Sizes and points at the ends of the int range: nothing overflows, nothing is drawn outside the
// asked area, nothing huge is allocated, and what shows is still the rule's picture.
TEST_F(SkinDrawTest, HostileSizesAndPoints)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    // Like ResizeCase, but the canvas is fixed at 8 x 8 and the lists describe only that visible
    // part of an area that may be billions of pixels wide.
    struct Hostile {
        const char* name;
        Rule rule;
        int x, y, width, height, pointX, pointY;
        int result;
        std::vector<int> columns;  // over an 8 x 8 canvas
        std::vector<int> rows;
    };
    // What shows is worked out from positions relative to the area. An area from -1000000000 that
    // is 2000000000 wide puts canvas column 0 at its position 1000000000, deep in the repeated
    // run, so all eight columns show image column 4. An area from INT_MIN with width INT_MAX ends
    // at -1, just left of the canvas. In the two cases placed near INT_MAX - 3, adding position
    // and size would overflow an int.
    const Hostile cases[] = {
        {"nine parts, huge area", Rule::NineParts, 0, 0, INT_MAX, INT_MAX, 4, 4, 0,
         SourceLines(8, {{0, 3, 0, false}, {4, 7, 4, true}}), SourceLines(8, {{0, 3, 0, false}, {4, 7, 4, true}})},
        {"nine parts, huge point", Rule::NineParts, 0, 0, 12, 12, INT_MAX, INT_MIN, 0,
         SourceLines(8, {{0, 7, 0, false}}), SourceLines(8, {{0, 7, 0, false}})},
        {"nine parts, point past the width, huge height", Rule::NineParts, 0, 0, 5, INT_MAX, INT_MAX, 2, 0,
         SourceLines(8, {{0, 4, 0, false}}), SourceLines(8, {{0, 1, 0, false}, {2, 7, 2, true}})},
        {"nine parts, negative size", Rule::NineParts, 0, 0, -5, -5, 4, 4, 0, SourceLines(8, {}), SourceLines(8, {})},
        {"per dimension, far to the left, huge width", Rule::PerDimension, -1000000000, 0, 2000000000, 8, 4, 4, 0,
         SourceLines(8, {{0, 7, 4, true}}), SourceLines(8, {{0, 7, 0, false}})},
        {"per dimension, at the end of the range", Rule::PerDimension, INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX, 4, 4,
         0, SourceLines(8, {}), SourceLines(8, {})},
        {"per dimension, from the start of the range", Rule::PerDimension, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN,
         INT_MAX, 0, SourceLines(8, {}), SourceLines(8, {})},
    };
    for (const Hostile& c : cases) {
        Canvas canvas(8, 8);
        const int result =
            c.rule == Rule::NineParts
                ? SkinKit::DrawResizedBitmap(canvas.Dc(), c.width, c.height, image, c.pointX, c.pointY)
                : SkinKit::DrawResizedBitmapAt(canvas.Dc(), c.x, c.y, c.width, c.height, image, c.pointX, c.pointY);
        // Areas that are negative or wholly out of sight count as done, not as errors: the result
        // is 0 and the canvas stays untouched.
        EXPECT_EQ(result, c.result) << c.name;
        ExpectPicture(canvas, c.columns, c.rows, c.name);
    }

    // Bitmaps too large to be pictures are not made.
    HBITMAP out = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(SkinKit::CreateResizedBitmap(image, &out, 4, 4, INT_MAX, INT_MAX), -1);
    EXPECT_EQ(out, nullptr);
    // Each number is a valid int and even their product fits, but at four bytes a pixel the data
    // would take 8000000000 bytes, more than a 32-bit size can express.
    EXPECT_EQ(SkinKit::CreateResizedBitmap(image, &out, 4, 4, 1000000000, 2), -1);
    // A drawing of width 0 succeeds with nothing drawn, but a bitmap of width 0 can't be handed
    // out, so here the empty size is a failure.
    EXPECT_EQ(SkinKit::CreateResizedBitmap(image, &out, 4, 4, 0, 10), -1);
    EXPECT_EQ(SkinKit::CopyBitmapPart(image, &out, 0, 0, 1000000000, 1000000000), -1);
    // Position plus size passes the int range here, so the routine can't find the right edge by a
    // plain int addition.
    EXPECT_EQ(SkinKit::CopyBitmapPart(image, &out, INT_MAX, INT_MAX, INT_MAX, INT_MAX), -1);
    EXPECT_EQ(SkinKit::CopyBitmapPart(image, &out, 0, 0, -3, 4), -1);
    EXPECT_EQ(out, nullptr);
    DeleteObject(image);
}

// ---- cutting parts --------------------------------------------------------------------------------

TEST_F(SkinDrawTest, CopyBitmapPartClipsToTheSourceAndFillsTheRest)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    // A rectangle in the coordinates of the 10 x 10 source; it may start before the source, end
    // past it or miss it altogether.
    struct PartCase {
        const char* name;
        int x, y, width, height;
    };
    const PartCase cases[] = {
        {"inside", 2, 3, 5, 4},
        {"the whole", 0, 0, 10, 10},
        {"reaching past the right and bottom edges", 7, 6, 6, 8},
        {"starting before the left and top edges", -3, -2, 6, 5},
        {"wholly past the source", 40, 40, 4, 3},
        {"around the source", -2, -2, 14, 14},
    };
    // A part always has the asked size, however little of it the source covers. The part from (7,
    // 6) of size 6 x 8 takes source columns 7 to 9 and rows 6 to 9 into its top left 3 x 4 pixels;
    // the rest is fill. The one from (-3, -2) has source pixel (0, 0) at (3, 2).
    for (const PartCase& c : cases) {
        HBITMAP part = nullptr;
        ASSERT_EQ(SkinKit::CopyBitmapPart(image, &part, c.x, c.y, c.width, c.height), 0) << c.name;
        ASSERT_NE(part, nullptr) << c.name;
        BITMAP bm{};
        GetObjectW(part, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.width) << c.name;
        EXPECT_EQ(bm.bmHeight, c.height) << c.name;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int sx = c.x + x;
                const int sy = c.y + y;
                // Decides for each pixel on its own whether the source covers it, so the same test
                // works for parts over an edge, over a corner, or around the whole source.
                const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
                EXPECT_EQ(BitmapPixel(part, x, y), inside ? At(sx, sy) : SkinKit::kOutsideSourceFill)
                    << c.name << " at " << x << "," << y;
            }
        }
        DeleteObject(part);
    }
    DeleteObject(image);
}

// The number after the context is the destination row; the destination column is always 0. Unlike
// CopyBitmapPart, which fills what the source doesn't cover, this routine leaves such destination
// pixels untouched.
TEST_F(SkinDrawTest, BitBltBitmapCopiesToTheGivenRowAndReadsNothingBeyondTheBitmap)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    {
        Canvas canvas(12, 12);
        EXPECT_EQ(SkinKit::BitBltBitmap(canvas.Dc(), 6, 5, 4, image, 2, 3), 0);
        ExpectPicture(canvas, SourceLines(12, {{0, 4, 2, false}}), SourceLines(12, {{6, 9, 3, false}}), "inside");
    }
    {
        Canvas canvas(12, 12);
        // A 6 x 5 copy from (8, 7) finds only columns 8 and 9 and rows 7 to 9 in the image, so
        // just 2 x 3 pixels change.
        EXPECT_EQ(SkinKit::BitBltBitmap(canvas.Dc(), 0, 6, 5, image, 8, 7), 0);
        ExpectPicture(canvas, SourceLines(12, {{0, 1, 8, false}}), SourceLines(12, {{0, 2, 7, false}}),
                      "past the bitmap");
    }
    {
        Canvas canvas(4, 4);
        // The source columns run from INT_MIN up to -1 at most and the destination lies above the
        // canvas: nothing overlaps, and that counts as success.
        EXPECT_EQ(SkinKit::BitBltBitmap(canvas.Dc(), INT_MIN, INT_MAX, INT_MAX, image, INT_MIN, INT_MAX), 0);
        ExpectPicture(canvas, SourceLines(4, {}), SourceLines(4, {}), "hostile");
    }
    DeleteObject(image);
}

// ---- tiling ---------------------------------------------------------------------------------------

TEST_F(SkinDrawTest, TileBltStartsItsFirstCopyAtTheRectangleWhateverTheBrushOrigin)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, image);
    // The destination rectangle first, then the piece of the source that is repeated over it.
    struct TileCase {
        const char* name;
        int x, y, width, height;
        int srcX, srcY, srcWidth, srcHeight;
    };
    const TileCase cases[] = {
        {"a 3 x 2 piece", 5, 4, 10, 7, 2, 6, 3, 2},
        {"starting left of and above the canvas", -7, -5, 20, 12, 1, 1, 3, 4},
        {"a piece larger than the rectangle", 2, 2, 4, 3, 0, 0, 10, 10},
        {"far to the left, wider than the canvas", -1000000007, 0, 2000000000, 5, 4, 0, 3, 1},
    };
    // The tile at a pixel comes from its distance to the rectangle's corner. In the first case
    // canvas pixel (9, 7) is 4 right of and 3 below the corner; 4 % 3 = 1 and 3 % 2 = 1 give
    // source pixel (3, 7). In the last case canvas column 0 is 1000000007 from the left edge,
    // which leaves 2, so it shows source column 6.
    for (const TileCase& c : cases) {
        Canvas canvas(20, 14);
        // A pattern brush is normally aligned to the context's brush origin. An origin other than
        // (0, 0) makes a tiling that forgets to align its own start come out shifted.
        SetBrushOrgEx(canvas.Dc(), 1, 3, nullptr);
        EXPECT_EQ(
            SkinKit::TileBlt(canvas.Dc(), c.x, c.y, c.width, c.height, src, c.srcX, c.srcY, c.srcWidth, c.srcHeight), 1)
            << c.name;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
                // The distances are taken in 64 bits so that far-off rectangles can't overflow the
                // test's own arithmetic. The remainder below is used only where the distance is at
                // least 0, since C++ gives a negative remainder for a negative one.
                const long long dx = static_cast<long long>(x) - c.x;
                const long long dy = static_cast<long long>(y) - c.y;
                const bool inside = dx >= 0 && dx < c.width && dy >= 0 && dy < c.height;
                const COLORREF want =
                    inside ? At(c.srcX + static_cast<int>(dx % c.srcWidth), c.srcY + static_cast<int>(dy % c.srcHeight))
                           : kUntouched;
                ASSERT_EQ(canvas.Pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
        // The origin belongs to the caller: whatever the routine sets while it tiles, the caller's
        // (1, 3) must be back afterwards.
        POINT org{};
        GetBrushOrgEx(canvas.Dc(), &org);
        EXPECT_EQ(org.x, 1) << c.name;
        EXPECT_EQ(org.y, 3) << c.name;
    }
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(image);
}

// TileBlt reports 1 for done and 0 for refused, the reverse of the -1 and 0 of the other routines.
// The source piece is judged before the destination size: width 0 alone is done with nothing
// drawn, but together with source width 0 it is refused.
TEST_F(SkinDrawTest, TileBltRefusalsAndEmptyRectangles)
{
    HBITMAP image = CoordinateBitmap(10, 10);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, image);
    Canvas canvas(8, 8);
    struct Case {
        const char* name;
        HDC dest, source;
        int width, height, srcX, srcY, srcWidth, srcHeight;
        int result;
    };
    const Case cases[] = {
        {"width 0: done, nothing drawn", canvas.Dc(), src, 0, 5, 0, 0, 2, 2, 1},
        {"negative height: done, nothing drawn", canvas.Dc(), src, 5, -1, 0, 0, 2, 2, 1},
        {"source width 0: refused", canvas.Dc(), src, 5, 5, 0, 0, 0, 2, 0},
        {"source height 0: refused", canvas.Dc(), src, 5, 5, 0, 0, 2, 0, 0},
        {"source width 0 and width 0: refused", canvas.Dc(), src, 0, 5, 0, 0, 0, 2, 0},
        {"negative source x: refused", canvas.Dc(), src, 5, 5, -1, 0, 2, 2, 0},
        {"negative source y: refused", canvas.Dc(), src, 5, 5, 0, -1, 2, 2, 0},
        {"no destination: refused", nullptr, src, 5, 5, 0, 0, 2, 2, 0},
        {"no source: refused", canvas.Dc(), nullptr, 5, 5, 0, 0, 2, 2, 0},
        {"a piece too large to make: refused", canvas.Dc(), src, INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX, 0},
    };
    // All cases share one canvas, so the single comparison after the loop shows that none of them
    // drew anything.
    for (const Case& c : cases) {
        EXPECT_EQ(SkinKit::TileBlt(c.dest, 1, 1, c.width, c.height, c.source, c.srcX, c.srcY, c.srcWidth, c.srcHeight),
                  c.result)
            << c.name;
    }
    ExpectPicture(canvas, SourceLines(8, {}), SourceLines(8, {}), "nothing drawn");

    // Past the source's edge the piece holds the defined fill, never what lies beyond the bitmap.
    Canvas wide(6, 2);
    EXPECT_EQ(SkinKit::TileBlt(wide.Dc(), 0, 0, 6, 2, src, 8, 9, 3, 1), 1);
    // The piece covers source columns 8 to 10, of which 10 doesn't exist. Its third column is
    // therefore fill, and it repeats with the piece: canvas columns 2 and 5 are fill, 0 and 3 show
    // column 8, 1 and 4 show column 9.
    for (int x = 0; x < 6; ++x) {
        const COLORREF want = x % 3 < 2 ? At(8 + x % 3, 9) : SkinKit::kOutsideSourceFill;
        EXPECT_EQ(wide.Pixel(x, 0), want) << x;
        EXPECT_EQ(wide.Pixel(x, 1), want) << x;
    }
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(image);
}

// ---- transparent drawing --------------------------------------------------------------------------

TEST_F(SkinDrawTest, DrawTransparentBitmapLeavesTheDestinationUnderTheTransparentColour)
{
    // 4 x 3 with magenta holes; stretched by nearest pixel when the sizes differ.
    const std::vector<std::string> picture = {"M..M", ".MM.", "..M."};
    // The picture text also serves as the expected mask: M marks a pixel in the key colour, a dot
    // one that carries its coordinates.
    HBITMAP image = PictureBitmap(picture);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, image);
    struct Case {
        const char* name;
        int x, y, width, height;
    };
    // The source piece is 4 x 3 throughout, so sizes other than that make the routine stretch or
    // shrink it.
    const Case cases[] = {
        {"same size", 2, 1, 4, 3},
        {"stretched twice", 1, 1, 8, 6},
        {"shrunk", 0, 0, 2, 2},
        {"partly off the destination", -2, -1, 4, 3},
        {"stretched and partly off the destination", 7, 5, 8, 6},
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 10);
        // Colours that are neither black nor white, so that the check after the drawing can tell
        // whether the routine has set them.
        SetBkColor(canvas.Dc(), RGB(9, 9, 9));
        SetTextColor(canvas.Dc(), RGB(8, 8, 8));
        SkinKit::DrawTransparentBitmap(canvas.Dc(), c.x, c.y, c.width, c.height, src, 0, 0, 4, 3, kMagenta);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int i = x - c.x;
                const int j = y - c.y;
                COLORREF want = kUntouched;
                if (i >= 0 && i < c.width && j >= 0 && j < c.height) {
                    // Nearest pixel by integer division. At width 8 each source column shows
                    // twice: i = 6 and 7 both give 3. Shrunk to width 2, i = 0 and 1 give columns
                    // 0 and 2, and columns 1 and 3 are lost.
                    const int sx = i * 4 / c.width;
                    const int sy = j * 3 / c.height;
                    if (picture[sy][sx] != 'M') want = At(sx, sy);
                }
                ASSERT_EQ(canvas.Pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
        // The routine doesn't put the caller's colours back: it leaves white background and black
        // text behind. Code that draws text afterwards has to set its own colours again.
        EXPECT_EQ(GetBkColor(canvas.Dc()), RGB(255, 255, 255)) << c.name;
        EXPECT_EQ(GetTextColor(canvas.Dc()), RGB(0, 0, 0)) << c.name;
    }

    // Nothing is drawn (and the colours stay) for an empty size or an empty source.
    const Case empties[] = {{"width 0", 0, 0, 0, 3}, {"height 0", 0, 0, 4, 0}, {"negative width", 0, 0, -4, 3}};
    for (const Case& c : empties) {
        Canvas canvas(6, 6);
        SetBkColor(canvas.Dc(), RGB(9, 9, 9));
        SkinKit::DrawTransparentBitmap(canvas.Dc(), c.x, c.y, c.width, c.height, src, 0, 0, 4, 3, kMagenta);
        ExpectPicture(canvas, SourceLines(6, {}), SourceLines(6, {}), c.name);
        // An empty size returns before the colours are touched, unlike a real drawing, which
        // leaves white and black.
        EXPECT_EQ(GetBkColor(canvas.Dc()), RGB(9, 9, 9)) << c.name;
    }
    {
        Canvas canvas(6, 6);
        SkinKit::DrawTransparentBitmap(canvas.Dc(), 0, 0, 4, 3, src, 0, 0, 0, 3, kMagenta);
        SkinKit::DrawTransparentBitmap(canvas.Dc(), 0, 0, 4, 3, nullptr, 0, 0, 4, 3, kMagenta);
        // The destination runs from INT_MIN to -1, wholly left of the canvas, so there is nothing
        // to compose even though source and size are valid.
        SkinKit::DrawTransparentBitmap(canvas.Dc(), INT_MIN, 0, INT_MAX, 3, src, 0, 0, INT_MAX, 3, kMagenta);
        ExpectPicture(canvas, SourceLines(6, {}), SourceLines(6, {}), "refused or out of sight");
    }
    {
        // A huge stretch makes a picture of what shows only: every visible pixel comes from the
        // source piece's first pixel.
        Canvas canvas(6, 6);
        // Three source pixels spread over INT_MAX cover about 715 million destination pixels each,
        // so the six visible columns and rows all fall on the piece's first pixel, (1, 0), which
        // isn't a hole.
        SkinKit::DrawTransparentBitmap(canvas.Dc(), 0, 0, INT_MAX, INT_MAX, src, 1, 0, 3, 3, kMagenta);
        ExpectPicture(canvas, SourceLines(6, {{0, 5, 1, true}}), SourceLines(6, {{0, 5, 0, true}}), "huge stretch");
    }
    {
        // A source rectangle reaching past the source: the part outside reads as the defined fill.
        Canvas canvas(6, 6);
        SkinKit::DrawTransparentBitmap(canvas.Dc(), 0, 0, 6, 3, src, 2, 0, 6, 3, kMagenta);
        // Only source columns 2 and 3 exist. Column 2 is drawn, column 3 is magenta and leaves the
        // canvas alone, and the four columns after them show the fill, which is not the
        // transparent colour and is therefore painted.
        for (int x = 0; x < 6; ++x) {
            const COLORREF want =
                x < 2 ? (picture[0][2 + x] == 'M' ? kUntouched : At(2 + x, 0)) : SkinKit::kOutsideSourceFill;
            EXPECT_EQ(canvas.Pixel(x, 0), want) << x;
        }
        // A source rectangle wholly outside the source still draws: the whole destination becomes
        // fill. Row 4 lies inside its rows 3 to 5.
        SkinKit::DrawTransparentBitmap(canvas.Dc(), 0, 3, 6, 3, src, INT_MAX, INT_MIN, INT_MAX, INT_MAX, kMagenta);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas.Pixel(x, 4), SkinKit::kOutsideSourceFill) << x;
    }
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(image);
}

// A list composes its rows over a key colour in a bitmap made compatible with its window's paint
// context and lays them over its skin picture: on a HiDPI window (two pixels per logical pixel)
// the rows' pixels reach the picture as they were drawn, the text as sharp, where the key does not
// show the picture below.
TEST_F(SkinDrawTest, DrawTransparentBitmapKeepsAPictureComposedAtAHiDpiWindowsPixels)
{
    // The window's picture at two pixels per logical pixel, as the window layer makes it.
    QImage window(2 * 60, 2 * 20, QImage::Format_RGB32);
    // The ratio has to be set before the context is made on the image: from here on 120 x 40
    // pixels stand for 60 x 20 logical units, the coordinates used by the calls below.
    window.setDevicePixelRatio(2);
    window.fill(qRgb(30, 90, 150));
    HDC paint = plat::CreateImageDC(&window);
    HDC front = CreateCompatibleDC(paint);
    // Made from the paint context, not from a plain memory context, so that it takes over the two
    // pixels per logical pixel; the size check further down depends on this.
    HBITMAP rows = CreateCompatibleBitmap(paint, 60, 20);
    HGDIOBJ old = SelectObject(front, rows);
    const RECT all{0, 0, 60, 20};
    // What isn't covered by text stays in the key colour and must let the window's picture
    // through.
    FillSolidRect(front, &all, kMagenta);
    LOGFONTW lf{};
    lf.lfHeight = -14;
    const std::u16string face = u"宋体";
    // The structure was zeroed, so the copied name ends with a null although the copy itself
    // doesn't write one.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(front, font);
    // With an opaque background the text would paint boxes over the key colour, and those would
    // then cover the window's picture.
    SetBkMode(front, TRANSPARENT);
    RECT box{2, 2, 58, 18};
    DrawTextW(front, u"在线", 2, &box, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(front, oldFont);
    DeleteObject(font);

    SkinKit::DrawTransparentBitmap(paint, 0, 0, 60, 20, front, 0, 0, 60, 20, kMagenta);
    const QImage& drawn = rows->Image();
    // Equal sizes in real pixels are what allows the loop to compare the two images one to one. A
    // bitmap of 60 x 20 pixels would mean that the text had been composed at half the sharpness
    // and stretched.
    ASSERT_EQ(drawn.size(), window.size());
    int text = 0;
    int wrong = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            // The alpha byte of an RGB32 image carries no meaning, so it is set on both sides
            // before comparing.
            const QRgb was = drawn.pixel(x, y) | 0xFF000000u;
            // Only the exact key colour gives way to the window's picture. A glyph edge blended
            // with the key differs from it and must arrive unchanged.
            const QRgb want = (was & 0xFFFFFF) == 0xFF00FF ? qRgb(30, 90, 150) : was;
            text += want != qRgb(30, 90, 150);
            wrong += (window.pixel(x, y) | 0xFF000000u) != want;
        }
    }
    // Guards against an empty success: if no text had been drawn, all pixels would be key colour
    // and the comparison would pass without testing anything.
    EXPECT_GT(text, 50);
    EXPECT_EQ(wrong, 0) << "of " << text << " pixels of text";
    // Undone in the reverse order of the setup: the bitmap leaves its context before it is
    // deleted, and the state kept for the paint context is dropped while that context still
    // exists.
    SelectObject(front, old);
    DeleteObject(rows);
    DeleteDC(front);
    plat::ForgetDrawState(paint);
    DeleteDC(paint);
}

// ---- regions from bitmaps -------------------------------------------------------------------------

TEST_F(SkinDrawTest, RegionFromABitmapEqualsQtsRegionOfThePicture)
{
    // Pictures use M for the mask colour, which is cut out of the region; the other pixels belong
    // to it.
    struct RegionCase {
        const char* name;
        std::vector<std::string> picture;
        int width, height;  // the window's size; 0: the picture's
    };
    // Cuts at all four corners plus a hole inside, so rows hold different numbers of runs and runs
    // have to be joined and split from row to row.
    const std::vector<std::string> corners = {"MM....MM", "M......M", "........", "...MM...", "M......M", "MM....MM"};
    const RegionCase cases[] = {
        {"no mask colour: the full rectangle", {"....", "....", "...."}, 0, 0},
        {"all mask colour: empty", {"MMMM", "MMMM", "MMMM"}, 0, 0},
        {"single pixels", {"M...", "..M.", "...M"}, 0, 0},
        {"runs reaching the bottom edge", {".M.M", ".M.M", "MM.M"}, 0, 0},
        {"one run down a whole column", {"..M.", "..M.", "..M.", "..M."}, 0, 0},
        {"a checkerboard", {"M.M.M", ".M.M.", "M.M.M", ".M.M."}, 0, 0},
        {"corners and a centre hole", corners, 0, 0},
        {"a window larger than the picture keeps its area beyond it", corners, 11, 9},
        {"a window smaller than the picture reads only its part", corners, 5, 4},
        {"a single pixel", {"."}, 0, 0},
        {"a single mask pixel", {"M"}, 0, 0},
    };
    // The region is compared with the one Qt builds from the same text. Where the window is larger
    // than the picture, 11 x 9 over 8 x 6, the area beyond counts as unmasked; where it is
    // smaller, the mask pixels outside the window have no effect.
    for (const RegionCase& c : cases) {
        HBITMAP bitmap = PictureBitmap(c.picture);
        const int width = c.width ? c.width : static_cast<int>(c.picture[0].size());
        const int height = c.height ? c.height : static_cast<int>(c.picture.size());
        HRGN region = SkinKit::CreateRgnFromBitmap(bitmap, width, height, kMagenta);
        ExpectSameRegion(region, QtRegion(c.picture, width, height), width, height, c.name);
        DeleteObject(region);
        DeleteObject(bitmap);
    }
}

TEST_F(SkinDrawTest, RegionFromALargeRandomBitmapEqualsQts)
{
    // A fixed seed gives the same pictures on each run, so a failing round can be repeated.
    std::mt19937 random(18);
    // The rounds grow from 40 x 30 to 91 x 63 while the share of mask pixels rises from about 20
    // to about 80 percent, from large areas with holes to scattered single pixels.
    for (int round = 0; round < 4; ++round) {
        const int width = 40 + round * 17;
        const int height = 30 + round * 11;
        std::vector<std::string> picture(static_cast<std::size_t>(height), std::string(width, '.'));
        for (auto& row : picture)
            for (char& c : row) c = static_cast<int>(random() % 100) < 20 + round * 20 ? 'M' : '.';
        HBITMAP bitmap = PictureBitmap(picture);
        HRGN region = SkinKit::CreateRgnFromBitmap(bitmap, width, height, kMagenta);
        ExpectSameRegion(region, QtRegion(picture, width, height), width, height,
                         "random picture " + std::to_string(round));
        DeleteObject(region);
        DeleteObject(bitmap);
    }
}

TEST_F(SkinDrawTest, RegionOfAnEmptyOrHugeWindowOrWithoutABitmap)
{
    HBITMAP bitmap = PictureBitmap({"M.", ".."});
    // The window beyond the bitmap is one band, however far it reaches.
    HRGN huge = SkinKit::CreateRgnFromBitmap(bitmap, INT_MAX, INT_MAX, kMagenta);
    // The huge window must not cost memory or time by its pixel count. The points below test the
    // picture's one mask pixel, two of its other pixels, and places far past its right and bottom
    // edges, which belong to the region.
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(PtInRegion(huge, 0, 0));
    EXPECT_TRUE(PtInRegion(huge, 1, 0));
    EXPECT_TRUE(PtInRegion(huge, 0, 1));
    EXPECT_TRUE(PtInRegion(huge, 1000000000, 3));
    EXPECT_TRUE(PtInRegion(huge, 5, 2000000000));
    DeleteObject(huge);
    // A window without area yields a real but empty region, which the caller must delete. That
    // differs from a missing bitmap, below, where the result is null and there is nothing to free.
    HRGN empty = SkinKit::CreateRgnFromBitmap(bitmap, 0, 5, kMagenta);
    ASSERT_NE(empty, nullptr);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
    EXPECT_EQ(SkinKit::CreateRgnFromBitmap(nullptr, 4, 4, kMagenta), nullptr);
    DeleteObject(bitmap);
}

// ---- the version test -----------------------------------------------------------------------------

TEST_F(SkinDrawTest, VersionTestTable)
{
    // A version as the system would report it, with its service-pack text, and the answer expected
    // for it.
    struct VersionCase {
        DWORD major, minor;
        const char16_t* servicePack;
        int want;
    };
    // Below 5.1 the answer is 0 whatever the service pack, from 5.2 on it is 1 without one; only
    // 5.1 depends on the text. There the number must be at least 2: spaces and tabs around the
    // words are allowed, "1a" counts as 1, "-3" doesn't count as 3, a missing number is too low,
    // and a number too long for an int still counts as large instead of wrapping round.
    const VersionCase cases[] = {
        {4, 0, u"", 0},
        {4, 10, u"Service Pack 6", 0},
        {5, 0, u"", 0},
        {5, 0, u"Service Pack 4", 0},
        {5, 1, u"", 0},
        {5, 1, u"Service Pack 1", 0},
        {5, 1, u" Service Pack 2", 1},
        {5, 1, u"Service Pack 2", 1},
        {5, 1, u"Service Pack 3", 1},
        {5, 1, u"Service Pack 2, v.3311", 1},
        {5, 1, u"Service Pack 1a", 0},
        {5, 1, u"Service Pack -3", 0},
        {5, 1, u"Service Pack", 0},
        {5, 1, u"\tService Pack\t12", 1},
        {5, 1, u"Service Pack 99999999999999999999", 1},
        {5, 2, u"", 1},
        {6, 0, u"", 1},
        {6, 1, u"Service Pack 1", 1},
        {10, 0, u"", 1},
    };
    for (const VersionCase& c : cases) {
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof v;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        std::u16string text(c.servicePack);
        // The field was zeroed with the structure, so a text shorter than it is properly ended
        // without copying a null.
        std::copy(text.begin(), text.end(), v.szCSDVersion);
        const std::string name = std::to_string(c.major) + "." + std::to_string(c.minor) + " \"" +
                                 std::string(text.begin(), text.end()) + "\"";
        EXPECT_EQ(SkinKit::IsWinXPSP2OrLater(v), c.want) << name;
    }

    // A service-pack text that fills the whole field without an end is read no further.
    OSVERSIONINFOW full{};
    full.dwMajorVersion = 5;
    full.dwMinorVersion = 1;
    // Fills the field to its last element, leaving no terminating null. The digits alone, without
    // the words before them, are expected to count as a service-pack number, and one far too long
    // for an int.
    for (char16_t& c : full.szCSDVersion) c = u'7';
    EXPECT_EQ(SkinKit::IsWinXPSP2OrLater(full), 1);

    // The system's own report is a modern version.
    EXPECT_EQ(SkinKit::IsWinXPSP2OrLater(), 1);
}

}  // namespace
