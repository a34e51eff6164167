// CzImage::Draw into a context over a QImage, against pixels computed here.
#include "gifimage/czimage.h"
#include "platform/gdi/gdi_internal.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Draws small generated pictures into a 40 x 30 canvas and compares the result with colours worked
// out in the test from the same picture. A test builds a picture, creates a Canvas, calls Draw,
// then checks pixels through ExpectDrawn and a callback or in a loop of its own. Picture rows
// count from the bottom and canvas rows from the top, so the expected values flip the row. Plain,
// nearest, transparent and alpha drawing must match exactly, while the smooth modes may differ by
// one rounded level per channel.
constexpr QRgb kBackground = 0xFF203040u;

// Takes red, green, blue, but RGBQUAD stores blue first, so the arguments are reversed in the
// initialiser.
RGBQUAD Q(int r, int g, int b) { return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0}; }

// qRgb sets alpha to 255, which is why Canvas::At forces the same alpha before values are
// compared.
QRgb ToRgb(RGBQUAD c) { return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// An indexed test picture: index = (x * 7 + y * 3) % colours, palette with distinct colours.
CzImage MakeIndexed(long w, long h, std::uint32_t bpp)
{
    CzImage img(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), bpp);
    const std::uint32_t n = img.GetNumColors();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Blue is 255 - i, so up to 256 entries stay distinct even where red or green repeat, and
        // a wrongly read index shows up as a wrong colour.
        RGBQUAD c =
            Q(static_cast<int>((i * 37) & 255), static_cast<int>((i * 91 + 13) & 255), static_cast<int>(255 - i));
        img.GetPalette()[i] = c;
    }
    img.SetPalette(img.GetPalette(), n);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) img.SetPixelIndex(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % n));
    return img;
}

// Red depends on the column, green on the row and blue on both, so swapped axes or a flipped row
// change the colours. Red and green wrap: column 7 gives 280 % 256 = 24.
CzImage MakeRgb(long w, long h)
{
    CzImage img(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 24);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            img.SetPixelColor(
                x, y, Q(static_cast<int>(x * 40 % 256), static_cast<int>(y * 50 % 256), static_cast<int>((x + y) * 9)));
    return img;
}

// The context draws straight into image, so the image must outlive it: the destructor body deletes
// the context before the members are destroyed.
struct Canvas {
    QImage image{40, 30, QImage::Format_RGB32};
    HDC dc;
    Canvas()
    {
        image.fill(kBackground);
        dc = plat::CreateImageDC(&image);
    }
    ~Canvas() { DeleteDC(dc); }
    QRgb At(int x, int y) const { return image.pixel(x, y) | 0xFF000000u; }
};

// Where target pixel (i, j) of a drawn rectangle cx x cy samples the image: column
// floor(i * w / cx), row (bottom-up) floor(h - (j + 1) * h / cy), in single precision.
void NearestSource(const CzImage& img, long cx, long cy, long i, long j, long& sx, long& sy)
{
    const float fx = static_cast<float>(img.GetWidth()) / static_cast<float>(cx);
    const float fy = static_cast<float>(img.GetHeight()) / static_cast<float>(cy);
    // Doubling 6 columns to 12 gives fx = 0.5, so target column 5 reads floor(2.5) = 2. Halving 10
    // rows to 5 gives fy = 2, so the top target row reads row 10 - 2 = 8, not 9.
    sx = static_cast<long>(std::floor(static_cast<float>(i) * fx));
    sy = static_cast<long>(std::floor(static_cast<float>(img.GetHeight()) - static_cast<float>(j + 1) * fy));
    // Single-precision rounding may push a position just past an edge; the clamp keeps the indices
    // inside the picture.
    sx = std::min<long>(std::max(sx, 0L), static_cast<long>(img.GetWidth()) - 1);
    sy = std::min<long>(std::max(sy, 0L), static_cast<long>(img.GetHeight()) - 1);
}

// Checks the whole canvas, so painting outside the rectangle fails too. The callback gets
// coordinates relative to the rectangle's top left corner. With cx or cy of 0 no pixel is inside
// and the canvas must be pure background.
void ExpectDrawn(const Canvas& c, long x, long y, long cx, long cy, const std::function<QRgb(long, long)>& expected,
                 const char* what)
{
    int bad = 0;
    for (int py = 0; py < c.image.height(); ++py)
        for (int px = 0; px < c.image.width(); ++px) {
            const bool inside = px >= x && px < x + cx && py >= y && py < y + cy;
            const QRgb want = inside ? expected(px - x, py - y) : kBackground;
            // bad rises only on a mismatch, because && stops early otherwise, so at most five
            // pixels are reported per call.
            if (c.At(px, py) != want && bad++ < 5)
                ADD_FAILURE() << what << ": pixel " << px << "," << py << " is " << std::hex << c.At(px, py) << " not "
                              << want;
        }
}

}  // namespace

TEST(CzImageDraw, PlainAtOwnSizeForEveryDepth)
{
    // Counted before the first Canvas exists. Each Canvas deletes its context at the end of its
    // loop pass, so a higher count after the loop means that a drawing object was left behind.
    const long baseDc = plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext);
    const long baseBmp = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    for (std::uint32_t bpp : {1u, 4u, 8u, 24u}) {
        // Eleven columns end in the middle of a byte at both 1 and 4 bits per pixel, which
        // exercises the partial last byte of a row.
        CzImage img = bpp == 24 ? MakeRgb(11, 7) : MakeIndexed(11, 7, bpp);
        Canvas c;
        ASSERT_TRUE(img.Draw(c.dc, 5, 3));
        ExpectDrawn(
            c, 5, 3, 11, 7, [&](long i, long j) { return ToRgb(img.GetPixelColor(i, 6 - j)); }, "plain");
    }
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), baseDc);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), baseBmp);
}

TEST(CzImageDraw, StretchedNearest)
{
    struct {
        long w, h, cx, cy;
    } table[] = {{6, 5, 12, 10}, {12, 10, 6, 5}, {7, 3, 20, 9}, {9, 9, 9, 18}};
    for (auto& r : table) {
        for (std::uint32_t bpp : {4u, 8u, 24u}) {
            CzImage img = bpp == 24 ? MakeRgb(r.w, r.h) : MakeIndexed(r.w, r.h, bpp);
            Canvas c;
            ASSERT_TRUE(img.Draw(c.dc, 2, 1, r.cx, r.cy));
            ExpectDrawn(
                c, 2, 1, r.cx, r.cy,
                [&](long i, long j) {
                    long sx, sy;
                    NearestSource(img, r.cx, r.cy, i, j, sx, sy);
                    return ToRgb(img.GetPixelColor(sx, sy));
                },
                "stretched");
        }
    }
}

TEST(CzImageDraw, StretchedSmoothIsBilinearAtShiftedPositions)
{
    CzImage img = MakeRgb(5, 4);
    const long cx = 15, cy = 12;
    Canvas c;
    ASSERT_TRUE(img.Draw(c.dc, 0, 0, cx, cy, nullptr, true));
    // Bilinear by hand, coordinates clamped to the image (repeat).
    auto pixel = [&](long x, long y) {
        // The neighbour x0 + 1 can be 5 on a picture of 5 columns; clamping repeats the last
        // column.
        x = std::clamp(x, 0L, 4L);
        y = std::clamp(y, 0L, 3L);
        return img.GetPixelColor(x, y);
    };
    int worst = 0;
    for (long j = 0; j < cy; ++j)
        for (long i = 0; i < cx; ++i) {
            const float fx = 5.0f / cx, fy = 4.0f / cy;
            // The half-pixel shift puts target column 3 at 3 / 3 - 0.5 = 0.5, halfway between
            // source columns 0 and 1, so red is the mean of 0 and 40. Column 0 lands at -0.5 and
            // is clamped to 0.
            float x = static_cast<float>(i) * fx - 0.5f;
            float y = 4.0f - static_cast<float>(j + 1) * fy - 0.5f;
            x = std::clamp(x, 0.0f, 4.0f);
            y = std::clamp(y, 0.0f, 3.0f);
            const long x0 = static_cast<long>(std::floor(x)), y0 = static_cast<long>(std::floor(y));
            const float tx = x - x0, ty = y - y0;
            auto mix = [&](int a, int b, int cc, int d) {
                return (a * (1 - tx) + b * tx) * (1 - ty) + (cc * (1 - tx) + d * tx) * ty;
            };
            RGBQUAD p00 = pixel(x0, y0), p10 = pixel(x0 + 1, y0), p01 = pixel(x0, y0 + 1), p11 = pixel(x0 + 1, y0 + 1);
            const double r = mix(p00.rgbRed, p10.rgbRed, p01.rgbRed, p11.rgbRed);
            const double g = mix(p00.rgbGreen, p10.rgbGreen, p01.rgbGreen, p11.rgbGreen);
            const double b = mix(p00.rgbBlue, p10.rgbBlue, p01.rgbBlue, p11.rgbBlue);
            const QRgb got = c.At(static_cast<int>(i), static_cast<int>(j));
            // The error is rounded before the comparison, so a channel passes while it is less
            // than 1.5 levels from the exact value.
            worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qRed(got) - r))));
            worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qGreen(got) - g))));
            worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qBlue(got) - b))));
        }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(c.At(cx, 0), kBackground);
}

TEST(CzImageDraw, ReducedSmoothAveragesTheCoveredArea)
{
    // Reduced in both directions, each target pixel is the mean of the rx x ry area centred on
    // its source position shifted by -0.5, pixel k covering [k - 0.5, k + 0.5] and the image's
    // edge repeated beyond it. Ratios 2 and 3 cover whole pixels; 2.5 cuts pixels in half.
    struct {
        long w, h, cx, cy;
    } table[] = {{12, 10, 6, 5}, {12, 9, 4, 3}, {10, 10, 4, 4}};
    for (auto& r : table) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + " -> " + std::to_string(r.cx) + "x" +
                     std::to_string(r.cy));
        CzImage img = MakeRgb(r.w, r.h);
        Canvas c;
        ASSERT_TRUE(img.Draw(c.dc, 1, 2, r.cx, r.cy, nullptr, true));
        const double rx = static_cast<double>(r.w) / static_cast<double>(r.cx);
        const double ry = static_cast<double>(r.h) / static_cast<double>(r.cy);
        int worst = 0;
        for (long j = 0; j < r.cy; ++j)
            for (long i = 0; i < r.cx; ++i) {
                // With a ratio of 2, target column 1 is centred on 1.5 and spans 0.5 to 2.5, which
                // is source columns 1 and 2 whole. With 2.5 it is centred on 2 and spans 0.75 to
                // 3.25, giving columns 1, 2 and 3 the weights 0.75, 1 and 0.75.
                const double xc = static_cast<double>(i) * rx - 0.5;
                const double yc = static_cast<double>(r.h) - static_cast<double>(j + 1) * ry - 0.5;
                const double x0 = xc - rx / 2, x1 = xc + rx / 2, y0 = yc - ry / 2, y1 = yc + ry / 2;
                double sum[3] = {0, 0, 0}, weight = 0;
                // The loops run one pixel wider than needed on both sides; the overlap test below
                // drops the surplus.
                for (long py = static_cast<long>(std::floor(y0)) - 1; py <= static_cast<long>(std::ceil(y1)) + 1; ++py)
                    for (long px = static_cast<long>(std::floor(x0)) - 1; px <= static_cast<long>(std::ceil(x1)) + 1;
                         ++px) {
                        const double ox = std::min(x1, px + 0.5) - std::max(x0, px - 0.5);
                        const double oy = std::min(y1, py + 0.5) - std::max(y0, py - 0.5);
                        // Both overlaps have to be tested separately, since two negative ones
                        // would multiply to a positive weight.
                        if (ox <= 0 || oy <= 0) continue;
                        // Positions beyond the edge read the edge pixel and still add their
                        // weight, so the divisor stays the full area rx * ry.
                        const RGBQUAD p = img.GetPixelColor(std::clamp(px, 0L, r.w - 1), std::clamp(py, 0L, r.h - 1));
                        sum[0] += p.rgbRed * ox * oy;
                        sum[1] += p.rgbGreen * ox * oy;
                        sum[2] += p.rgbBlue * ox * oy;
                        weight += ox * oy;
                    }
                const QRgb got = c.At(static_cast<int>(1 + i), static_cast<int>(2 + j));
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qRed(got) - sum[0] / weight))));
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qGreen(got) - sum[1] / weight))));
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(qBlue(got) - sum[2] / weight))));
            }
        EXPECT_LE(worst, 1);
        EXPECT_EQ(c.At(0, 2), kBackground);
        EXPECT_EQ(c.At(static_cast<int>(1 + r.cx), static_cast<int>(2 + r.cy)), kBackground);
    }
}

TEST(CzImageDraw, TransparentIndexShowsTheBackground)
{
    for (bool stretch : {false, true}) {
        CzImage img = MakeIndexed(8, 6, 8);
        // Pixel (3, 2) has index 3 * 7 + 2 * 3 = 27, which no other pixel of this 8 x 6 picture
        // has. One target pixel shows the background at own size, and a 2 x 2 block when doubled.
        img.SetTransIndex(img.GetPixelIndex(3, 2));
        const long cx = stretch ? 16 : 8, cy = stretch ? 12 : 6;
        Canvas c;
        ASSERT_TRUE(img.Draw(c.dc, 4, 4, cx, cy));
        ExpectDrawn(
            c, 4, 4, cx, cy,
            [&](long i, long j) {
                long sx, sy;
                NearestSource(img, cx, cy, i, j, sx, sy);
                if (img.GetPixelIndex(sx, sy) == img.GetTransIndex()) return kBackground;
                return ToRgb(img.GetPixelColor(sx, sy));
            },
            "transparent");
    }
    // 24-bit: the transparent colour decides.
    CzImage rgb = MakeRgb(6, 6);
    rgb.SetTransIndex(0);
    rgb.SetTransColor(rgb.GetPixelColor(2, 2));
    Canvas c;
    ASSERT_TRUE(rgb.Draw(c.dc, 0, 0));
    ExpectDrawn(
        c, 0, 0, 6, 6,
        [&](long i, long j) {
            RGBQUAD p = rgb.GetPixelColor(i, 5 - j);
            RGBQUAD t = rgb.GetTransColor();
            if (p.rgbRed == t.rgbRed && p.rgbGreen == t.rgbGreen && p.rgbBlue == t.rgbBlue) return kBackground;
            return ToRgb(p);
        },
        "transparent colour");
}

TEST(CzImageDraw, AlphaBlendsOverTheDestination)
{
    CzImage img = MakeRgb(4, 4);
    ASSERT_TRUE(img.AlphaCreate());
    // Fully transparent, two partial values and fully opaque; (x + y) % 4 puts each of them once
    // in every row.
    const std::uint8_t alphas[4] = {0, 100, 200, 255};
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x) img.AlphaSet(x, y, alphas[(x + y) % 4]);
    for (int alphaMax : {255, 128}) {
        img.SetAlphaMax(static_cast<std::uint8_t>(alphaMax));
        Canvas c;
        ASSERT_TRUE(img.Draw(c.dc, 10, 10));
        ExpectDrawn(
            c, 10, 10, 4, 4,
            [&](long i, long j) {
                const long sx = i, sy = 3 - j;
                // With a maximum of 255 the factor is 256 / 256 and alpha is unchanged. With 128,
                // an alpha of 100 becomes 129 * 100 / 256 = 50 and 255 becomes 128, so no pixel is
                // opaque any more.
                int a = (alphaMax + 1) * img.GetPixelColor(sx, sy, true).rgbReserved / 256;
                RGBQUAD s = img.GetPixelColor(sx, sy, false);
                // The two ends need their own cases because blend divides by 256: at a = 0 a
                // background of 32 would come out as 32 * 255 / 256 = 31.
                if (a == 0) return kBackground;
                if (a > 254) return ToRgb(s);
                // Integer division truncates: source 40 at a = 100 over background 32 gives (4000
                // + 4960) / 256 = 35.
                auto blend = [&](int src, int bg) { return (src * a + bg * (255 - a)) / 256; };
                return qRgb(blend(s.rgbRed, qRed(kBackground)), blend(s.rgbGreen, qGreen(kBackground)),
                            blend(s.rgbBlue, qBlue(kBackground)));
            },
            "alpha");
    }
}

TEST(CzImageDraw, ClipRectangleAndOrigin)
{
    CzImage img = MakeIndexed(10, 10, 8);
    Canvas c;
    RECT clip{6, 5, 9, 20};
    SetViewportOrgEx(c.dc, 3, 2, nullptr);
    ASSERT_TRUE(img.Draw(c.dc, 2, 1, -1, -1, &clip));
    // Logical (2,1) is device (5,3); the clip (6,5)-(9,20) is device (9,7)-(12,22).
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 40; ++px) {
            // The right and top limits come from the clip, but the bottom one from the picture:
            // its ten rows start at device row 3 and end before 13, well above the clip's bottom
            // at 22.
            const bool inside = px >= 9 && px < 12 && py >= 7 && py < 13;
            QRgb want = inside ? ToRgb(img.GetPixelColor(px - 5, 9 - (py - 3))) : kBackground;
            ASSERT_EQ(c.At(px, py), want) << px << "," << py;
        }
    // The context's state is as it was: a later draw is not clipped.
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // GetClipBox answers in logical units, so the 40-pixel width shifted by the origin of 3 reads
    // -3 to 37. A clip left selected would give a narrower box.
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.right, 37);
}

TEST(CzImageDraw, RefusesWhatCannotBeDrawn)
{
    CzImage img = MakeIndexed(4, 4, 8);
    Canvas c;
    EXPECT_FALSE(img.Draw(c.dc, 0, 0, 0, 4));
    EXPECT_FALSE(img.Draw(c.dc, 0, 0, 4, 0));
    EXPECT_FALSE(img.Draw(nullptr, 0, 0));
    img.Enable(false);
    EXPECT_FALSE(img.Draw(c.dc, 0, 0));
    CzImage empty;
    EXPECT_FALSE(empty.Draw(c.dc, 0, 0));
    // Drawing works again once the picture is enabled, so the refusal above came from that switch
    // and not from the picture.
    img.Enable(true);
    EXPECT_TRUE(img.Draw(c.dc, 100, 100));  // wholly outside: nothing to do
    // An empty rectangle makes the whole canvas expected background, so none of the calls above,
    // refused or outside, may have painted anything.
    ExpectDrawn(
        c, 0, 0, 0, 0, [](long, long) { return kBackground; }, "nothing");
}
