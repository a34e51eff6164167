// Device contexts over QImage: state, clipping, DIB transfers, sections and object counting.
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr QRgb kBg = 0xFF101010u;

struct Target {
    QImage image{16, 12, QImage::Format_RGB32};
    HDC dc;
    Target()
    {
        image.fill(kBg);
        dc = plat::CreateImageDC(&image);
    }
    ~Target() { DeleteDC(dc); }
    QRgb At(int x, int y) const { return image.pixel(x, y) | 0xFF000000u; }
};

// An 8-bit DIB (palette entry i = (i, 2i, 255 - i)) of w x h, pixel value = column + 10 * row
// counted from the top of the picture.
struct Dib8 {
    std::vector<unsigned char> info;
    std::vector<unsigned char> bits;
    int w, h, stride;
    Dib8(int w_, int h_, bool bottomUp = true) : w(w_), h(h_), stride((w_ + 3) & ~3)
    {
        info.resize(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *hdr = BITMAPINFOHEADER{40, w, bottomUp ? h : -h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        auto* pal = reinterpret_cast<RGBQUAD*>(info.data() + 40);
        for (int i = 0; i < 256; ++i)
            pal[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(2 * i), static_cast<BYTE>(i), 0};
        bits.resize(static_cast<std::size_t>(stride) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[static_cast<std::size_t>((bottomUp ? h - 1 - y : y) * stride + x)] =
                    static_cast<unsigned char>(x + 10 * y);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    static QRgb Colour(int v) { return qRgb(v, (2 * v) & 255, 255 - v); }
};

}  // namespace

TEST(GdiDc, SaveRestoreClipAndOrigin)
{
    Target t;
    RECT box;
    EXPECT_EQ(GetClipBox(t.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 16);
    const int level = SaveDC(t.dc);
    EXPECT_EQ(level, 1);
    SetViewportOrgEx(t.dc, 4, 2, nullptr);
    EXPECT_EQ(IntersectClipRect(t.dc, 0, 0, 5, 5), SIMPLEREGION);  // device (4,2)-(9,7)
    EXPECT_EQ(GetClipBox(t.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 5);
    EXPECT_EQ(SetStretchBltMode(t.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SaveDC(t.dc), 2);
    EXPECT_EQ(ExcludeClipRect(t.dc, 1, 1, 2, 2), COMPLEXREGION);
    EXPECT_EQ(IntersectClipRect(t.dc, 20, 20, 30, 30), NULLREGION);
    EXPECT_EQ(SetPixel(t.dc, 0, 0, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_TRUE(RestoreDC(t.dc, -1));
    EXPECT_EQ(GetStretchBltMode(t.dc), HALFTONE);
    EXPECT_EQ(SetPixel(t.dc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(t.At(4, 2), qRgb(1, 2, 3));
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(t.dc, 6, 0), CLR_INVALID);  // clipped away
    EXPECT_TRUE(RestoreDC(t.dc, level));
    EXPECT_EQ(GetStretchBltMode(t.dc), BLACKONWHITE);
    POINT org;
    GetViewportOrgEx(t.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_FALSE(RestoreDC(t.dc, -1));  // nothing saved any more
    EXPECT_FALSE(RestoreDC(t.dc, 3));
}

TEST(GdiDc, SetDIBitsToDeviceBottomUpTopDownAndBands)
{
    for (bool bottomUp : {true, false}) {
        Target t;
        Dib8 dib(5, 4, bottomUp);
        EXPECT_EQ(SetDIBitsToDevice(t.dc, 2, 3, 5, 4, 0, 0, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 4);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool in = x >= 2 && x < 7 && y >= 3 && y < 7;
                ASSERT_EQ(t.At(x, y), in ? Dib8::Colour((x - 2) + 10 * (y - 3)) : kBg)
                    << bottomUp << " " << x << "," << y;
            }
    }
    // A source rectangle (xSrc 1, ySrc 1 from the bottom) and a band of two scan lines (rows 1 and
    // 2 from the bottom of a 4-row DIB) handed over on their own.
    Target t;
    Dib8 dib(5, 4);
    SetDIBitsToDevice(t.dc, 0, 0, 3, 3, 1, 1, 1, 2, dib.bits.data() + dib.stride, dib.Info(), DIB_RGB_COLORS);
    // Destination rows 0..2 show DIB rows (from the bottom) 3, 2, 1; row 3 is not in the band.
    EXPECT_EQ(t.At(0, 0), kBg);
    EXPECT_EQ(t.At(0, 1), Dib8::Colour(1 + 10 * 1));  // from the top: row 1 = from the bottom 2
    EXPECT_EQ(t.At(2, 2), Dib8::Colour(3 + 10 * 2));
    EXPECT_EQ(t.At(3, 1), kBg);
}

TEST(GdiDc, LowDepthDibsReadThroughTheirPalette)
{
    // 1-bit: 0x80 at the start of the bottom row; 4-bit: 0xAB.
    struct {
        int bits;
        unsigned char first;
        int x0, x1;
    } table[] = {{1, 0x80, 1, 0}, {4, 0xAB, 10, 11}};
    for (auto& r : table) {
        std::vector<unsigned char> info(40 + 16 * 4);
        auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *hdr = BITMAPINFOHEADER{40, 2, 1, 1, static_cast<WORD>(r.bits), BI_RGB, 0, 0, 0, 0, 0};
        auto* pal = reinterpret_cast<RGBQUAD*>(info.data() + 40);
        for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i * 10), 0, 0, 0};
        unsigned char bits[4] = {r.first, 0, 0, 0};
        Target t;
        SetDIBitsToDevice(t.dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS);
        EXPECT_EQ(t.At(0, 0), qRgb(0, 0, r.x0 * 10));
        EXPECT_EQ(t.At(1, 0), qRgb(0, 0, r.x1 * 10));
    }
    // A colour table shorter than the indices in use: those pixels read as black.
    Dib8 dib(3, 1);
    reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data())->biClrUsed = 1;
    Target t;
    SetDIBitsToDevice(t.dc, 0, 0, 3, 1, 0, 0, 0, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(t.At(0, 0), Dib8::Colour(0));
    EXPECT_EQ(t.At(1, 0), qRgb(0, 0, 0));
}

TEST(GdiDc, StretchDIBitsNearestMirrorAndHalftone)
{
    Dib8 dib(4, 2);
    Target t;
    SetStretchBltMode(t.dc, COLORONCOLOR);
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 8, 4, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(t.At(x, y), Dib8::Colour(x / 2 + 10 * (y / 2))) << x << "," << y;
    Target m;
    StretchDIBits(m.dc, 3, 0, -4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(m.At(0, 0), Dib8::Colour(3));
    EXPECT_EQ(m.At(3, 1), Dib8::Colour(10));
    Target h;
    SetStretchBltMode(h.dc, HALFTONE);
    StretchDIBits(h.dc, 0, 0, 2, 1, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    // Average of values 0, 1, 10, 11 per channel.
    const QRgb c[4] = {Dib8::Colour(0), Dib8::Colour(1), Dib8::Colour(10), Dib8::Colour(11)};
    int r = 0, g = 0, b = 0;
    for (QRgb v : c) {
        r += qRed(v);
        g += qGreen(v);
        b += qBlue(v);
    }
    EXPECT_EQ(h.At(0, 0), qRgb((r + 2) / 4, (g + 2) / 4, (b + 2) / 4));
    EXPECT_EQ(StretchDIBits(h.dc, 0, 0, 2, 1, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, 0x00EE0086), 0);
}

TEST(GdiDc, DibSectionStaysInStepWithBlits)
{
    const long bitmaps = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    const long dcs = plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext);
    Target t;
    SetPixel(t.dc, 5, 6, RGB(200, 100, 50));
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(t.dc);
    HBITMAP section = CreateDIBSection(t.dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmaps + 1);
    HGDIOBJ old = SelectObject(mem, section);
    ASSERT_NE(old, nullptr);
    // Read back: (4,5)-(7,7) of the target; (5,6) lands at section (1,1) = bottom row, column 1.
    ASSERT_TRUE(BitBlt(mem, 0, 0, 3, 2, t.dc, 4, 5, SRCCOPY));
    const auto* p = static_cast<const unsigned char*>(bits);
    EXPECT_EQ(p[3], 50);
    EXPECT_EQ(p[4], 100);
    EXPECT_EQ(p[5], 200);
    // The caller writes the bits (top row, column 2 = second stored row) and blits back.
    auto* w = static_cast<unsigned char*>(bits) + 12 + 6;
    w[0] = 1;
    w[1] = 2;
    w[2] = 3;
    ASSERT_TRUE(BitBlt(t.dc, 10, 1, 3, 2, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(t.At(12, 1), qRgb(3, 2, 1));
    EXPECT_EQ(t.At(11, 2), qRgb(200, 100, 50));
    // A selected bitmap is not deleted, and cannot go into a second context.
    EXPECT_FALSE(DeleteObject(section));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, section), nullptr);
    EXPECT_EQ(SelectObject(mem, old), section);
    EXPECT_TRUE(DeleteObject(section));
    DeleteDC(other);
    DeleteDC(mem);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmaps);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), dcs + 1);  // t's own
}

TEST(GdiDc, BitBltWithinOneSurfaceOverlaps)
{
    Target t;
    for (int x = 0; x < 16; ++x) SetPixel(t.dc, x, 0, RGB(x, 0, 0));
    ASSERT_TRUE(BitBlt(t.dc, 2, 0, 10, 1, t.dc, 0, 0, SRCCOPY));
    for (int x = 2; x < 12; ++x) EXPECT_EQ(t.At(x, 0), qRgb(x - 2, 0, 0));
    EXPECT_FALSE(BitBlt(t.dc, 0, 0, 1, 1, t.dc, 0, 0, 0x00EE0086));
}
