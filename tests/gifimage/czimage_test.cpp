// The image object and its pixel layer.
#include "gif_reference.h"
#include "gifimage/czimage_gif.h"

#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The reserved byte is left out of the comparison, so tests that care about alpha must check it
// separately.
bool SameRgb(RGBQUAD a, RGBQUAD b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// RGBQUAD stores blue first, so the arguments are turned round here to let the tests name colours
// in the usual red, green, blue order.
RGBQUAD Q(int r, int g, int b, int a = 0)
{
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), static_cast<BYTE>(a)};
}

// Binary mode and an explicit length keep zero bytes and line ends in the data as they are. The
// caller deletes the file through the returned path.
std::string WriteTemp(const std::string& dir, const std::string& name, const std::string& bytes)
{
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace

TEST(CzImageCreate, DepthStridePaletteAndErrors)
{
    // Depths are rounded up to 1, 4, 8 or 24 bits, so 3 gives 4, 9 gives 24 and 0 gives 1. Rows
    // are padded to whole groups of 4 bytes: 3 pixels of 24 bits are 9 bytes and take 12, and 33
    // pixels of 1 bit take 8. The first oversized row needs 2^32 bytes, which would wrap to 0 in
    // 32 bits. The second needs 8192 * 32769 = 268443648 bytes although a pixel is just one bit.
    struct Row {
        std::uint32_t w, h, bpp;
        std::uint32_t wantBpp, wantColours, wantStride;
        const char* error;  // null: success
    } table[] = {
        {3, 2, 5, 8, 256, 4, nullptr},
        {3, 2, 3, 4, 16, 4, nullptr},
        {3, 2, 9, 24, 0, 12, nullptr},
        {33, 1, 1, 1, 2, 8, nullptr},
        {3, 2, 0, 1, 2, 4, nullptr},
        {0, 5, 8, 0, 0, 0, "CzImage::Create : width and height must be greater than zero"},
        {5, 0, 8, 0, 0, 0, "CzImage::Create : width and height must be greater than zero"},
        {65536, 65536, 8, 0, 0, 0, "CZIMAGE_MAX_MEMORY exceeded"},
        {65536, 32769, 1, 0, 0, 0, "CZIMAGE_MAX_MEMORY exceeded"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + "x" + std::to_string(r.bpp));
        CzImage img;
        void* dib = img.Create(r.w, r.h, r.bpp, CZIMAGE_FORMAT_GIF);
        // A refused size gives null plus a text, and the remaining columns of such a row are not
        // looked at.
        if (r.error) {
            EXPECT_EQ(dib, nullptr);
            EXPECT_STREQ(img.GetLastError(), r.error);
            continue;
        }
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(img.GetBpp(), r.wantBpp);
        EXPECT_EQ(img.GetNumColors(), r.wantColours);
        EXPECT_EQ(img.GetPaletteSize(), r.wantColours * 4);
        EXPECT_EQ(img.GetEffWidth(), r.wantStride);
        // Header, palette and pixels lie in one block. For 3 x 2 at 8 bits that is 40 + 256 * 4 +
        // 4 * 2 = 1072 bytes.
        EXPECT_EQ(img.GetSize(), 40 + r.wantColours * 4 + r.wantStride * r.h);
        EXPECT_EQ(img.IsIndexed(), r.wantColours != 0);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biSizeImage, r.wantStride * r.h);
        // Row 0 starts right behind the palette, so its offset depends on the number of colours. A
        // row number equal to the height is already outside and gives null.
        EXPECT_EQ(img.GetBits(0), static_cast<std::uint8_t*>(dib) + 40 + r.wantColours * 4);
        EXPECT_EQ(img.GetBits(r.h), nullptr);
        EXPECT_EQ(img.GetType(), CZIMAGE_FORMAT_GIF);
    }
}

TEST(CzImageInfo, DefaultsAndAccessors)
{
    CzImage img;
    EXPECT_EQ(img.GetTransIndex(), -1);
    EXPECT_EQ(img.GetXDPI(), 96);
    EXPECT_TRUE(img.IsEnabled());
    EXPECT_EQ(img.GetFrameImage(0), nullptr);
    EXPECT_EQ(img.GetFrameImage(-1), nullptr);
    EXPECT_FALSE(CzImage::IsTypeSupported(0));
    EXPECT_TRUE(CzImage::IsTypeSupported(2));
    // Zero is no usable resolution and falls back to 96. The header holds pixels per metre: 96 /
    // 0.0254 is 3779.5 and is stored as 3780.
    img.SetXDPI(0);
    EXPECT_EQ(img.GetXDPI(), 96);
    EXPECT_EQ(img.GetHeader().biXPelsPerMeter, 3780);
    ASSERT_NE(img.Create(4, 4, 8), nullptr);
    // The header inside the existing bitmap must follow the setter too. 300 / 0.0254 is 11811.02,
    // stored as 11811.
    img.SetYDPI(300);
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(img.GetDIB())->biYPelsPerMeter, 11811);
    img.SetTransIndex(300);
    EXPECT_EQ(img.GetTransIndex(), 0);  // beyond the palette
    img.SetTransIndex(7);
    RGBQUAD pal[256] = {};
    pal[7] = Q(1, 2, 3, 9);
    img.SetPalette(pal, 256);
    // With a palette and a valid index, the transparent colour is looked up in the palette, here
    // entry 7.
    EXPECT_TRUE(SameRgb(img.GetTransColor(), Q(1, 2, 3)));
    img.SetTransColor(Q(4, 5, 6, 200));
    CzImage rgb(2, 2, 24);
    // A 24-bit image has no palette to look in, so it returns the colour that was set. The alpha
    // of 200 is dropped on the way and comes back as 0.
    rgb.SetTransColor(Q(4, 5, 6, 200));
    EXPECT_EQ(rgb.GetTransColor().rgbReserved, 0);
    EXPECT_TRUE(SameRgb(rgb.GetTransColor(), Q(4, 5, 6)));
}

TEST(CzImageInfo, ClearFillsByDepth)
{
    // The value is repeated to fill whole bytes at the given depth. At 4 bits just the low half of
    // 0x3A counts, which gives 0xAA, and at 1 bit the 3 turns every pixel on. The check reads the
    // last of the three rows, so the fill must have reached the end.
    struct {
        std::uint32_t bpp;
        std::uint8_t value, stored;
    } table[] = {{1, 3, 255}, {1, 0, 0}, {4, 0x3A, 0xAA}, {8, 0x3A, 0x3A}, {24, 0x3A, 0x3A}};
    for (auto& r : table) {
        CzImage img(5, 3, r.bpp);
        img.Clear(r.value);
        EXPECT_EQ(img.GetBits(2)[0], r.stored) << r.bpp;
    }
}

TEST(CzImageCopy, CopyTransferAndGhost)
{
    CzImage src(6, 4, 8);
    // x + 10 * y gives each of the 24 pixels its own value, so a wrong offset or row order in a
    // copy shows up. Pixel (5, 3) must be 35 and (4, 2) must be 24.
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 6; ++x) src.SetPixelIndex(x, y, static_cast<std::uint8_t>(x + 10 * y));
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = Q(i, 255 - i, i / 2);
    src.SetPalette(pal, 256);
    src.SetFrameDelay(42);
    src.AlphaCreate();
    src.AlphaSet(1, 1, 77);

    CzImage withPixels(src, true, false, true);
    EXPECT_EQ(withPixels.GetPixelIndex(5, 3), 35);
    EXPECT_EQ(withPixels.GetFrameDelay(), 42u);
    ASSERT_TRUE(withPixels.AlphaIsValid());
    EXPECT_EQ(*withPixels.AlphaGetPointer(1, 1), 77);

    // The palette is copied even with all three flags off, while the alpha plane stays behind.
    CzImage paletteOnly(src, false, false, false);
    EXPECT_TRUE(SameRgb(paletteOnly.GetPaletteColor(200), pal[200]));
    EXPECT_FALSE(paletteOnly.AlphaIsValid());

    CzImage info;
    info.CopyInfo(src);
    EXPECT_EQ(info.GetFrameDelay(), 42u);

    CzImage moved;
    // Transfer moves the bitmap and does not duplicate it, so the source ends up with no bitmap
    // and a width of 0.
    ASSERT_TRUE(moved.Transfer(withPixels));
    EXPECT_EQ(moved.GetPixelIndex(4, 2), 24);
    EXPECT_EQ(withPixels.GetDIB(), nullptr);
    EXPECT_EQ(withPixels.GetWidth(), 0u);

    {
        CzImage ghost;
        // A ghost works on the bitmap of another image without owning it. It therefore refuses
        // what would free or replace that bitmap: Destroy, DestroyFrames, Create and Transfer. The
        // original has to outlive its ghosts.
        ghost.Ghost(&moved);
        EXPECT_TRUE(ghost.IsGhost());
        EXPECT_EQ(ghost.GetDIB(), moved.GetDIB());
        EXPECT_FALSE(ghost.Destroy());
        EXPECT_FALSE(ghost.DestroyFrames());
        EXPECT_EQ(ghost.Create(2, 2, 8), nullptr);
        CzImage other(2, 2, 8);
        EXPECT_FALSE(ghost.Transfer(other));
        CzImage ofGhost;
        ofGhost.Copy(ghost);  // copying a ghost makes another ghost of the same body
        EXPECT_EQ(ofGhost.GetDIB(), moved.GetDIB());
    }  // ghosts free nothing
    EXPECT_EQ(moved.GetPixelIndex(4, 2), 24);
}

TEST(CzImageLoad, LoadsGifFilesAndKeepsTheFirstError)
{
    char tmpl[] = "/tmp/czimage_load_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    gifref::GifSpec s;
    s.width = 9;
    s.height = 7;
    s.globalMap = gifref::GreyRamp(4);
    // The delays 12, 13 and 14 differ on purpose, because the checks below recognise each frame by
    // its delay.
    for (int i = 0; i < 3; ++i) {
        gifref::FrameSpec f;
        f.width = 9;
        f.height = 7;
        f.pixels = gifref::RandomPixels(63, 4, 900 + i);
        f.gce = gifref::Gce{1, 12 + i, -1};
        s.frames.push_back(f);
    }
    const std::string gif = WriteTemp(dir, "anim.gif", gifref::EncodeWithGiflib(s));
    const std::string text = WriteTemp(dir, "not-a-gif.gif", "hello, world");

    // As the animated-image control loads: once for the count, then every frame.
    CzImage img(0);
    ASSERT_TRUE(img.Load(plat::Utf8ToUtf16(gif).c_str(), 0));
    EXPECT_EQ(img.GetType(), CZIMAGE_FORMAT_GIF);
    EXPECT_EQ(img.GetNumFrames(), 3);
    img.SetRetrieveAllFrames(true);
    // The last frame can be chosen only after the first load has supplied the count. Choosing it
    // also makes the second load decode up to the end, so the image itself becomes frame 2 with
    // delay 14.
    img.SetFrame(img.GetNumFrames() - 1);
    ASSERT_TRUE(img.Load(plat::Utf8ToUtf16(gif).c_str(), 0));
    EXPECT_EQ(img.GetFrameDelay(), 14u);
    // Index -1 gives the frame with delay 14, which here is both the selected and the last one.
    // Counting starts at 0, so index 3 is past the end.
    ASSERT_NE(img.GetFrameImage(-1), nullptr);
    EXPECT_EQ(img.GetFrameImage(-1)->GetFrameDelay(), 14u);
    EXPECT_EQ(img.GetFrameImage(0)->GetFrameDelay(), 12u);
    EXPECT_EQ(img.GetFrameImage(3), nullptr);
    // The single frames belong to img, so the frame to be shown is copied into an image of its
    // own.
    CzImage shown;
    shown.Copy(*img.GetFrameImage(1));
    EXPECT_EQ(shown.GetFrameDelay(), 13u);

    CzImage bad;
    EXPECT_FALSE(bad.Load(plat::Utf8ToUtf16(text).c_str(), 0));
    EXPECT_STREQ(bad.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_FALSE(bad.Load(plat::Utf8ToUtf16(dir + "/missing.gif").c_str(), 2));

    // Type 2 fails with its own text (here: the memory budget); the retry with detection fails
    // too, and the first text is what remains.
    const std::size_t saved = CzImage::GetDecodeBudget();
    // The budget is shared by all images, so it is put back below. Otherwise later tests in the
    // same process would fail to decode.
    CzImage::SetDecodeBudget(100);
    CzImage capped;
    EXPECT_FALSE(capped.Load(plat::Utf8ToUtf16(gif).c_str(), 2));
    EXPECT_STREQ(capped.GetLastError(), "CzImage::Decode : decoded images exceed the memory budget");
    CzImage::SetDecodeBudget(saved);

    std::remove(gif.c_str());
    std::remove(text.c_str());
    rmdir(dir.c_str());
}

// ---- pixels and palette ----

TEST(CzImagePixels, AddressingAtEveryDepth)
{
    // The left pixel sits in the high half of the byte, so 0xAB reads as 10 and then 11. Writing
    // the right pixel must leave the high half alone.
    CzImage four(4, 2, 4);
    four.GetBits(0)[0] = 0xAB;
    EXPECT_EQ(four.GetPixelIndex(0, 0), 10);
    EXPECT_EQ(four.GetPixelIndex(1, 0), 11);
    four.SetPixelIndex(1, 0, 0x37);  // only the low nibble is stored
    EXPECT_EQ(four.GetBits(0)[0], 0xA7);

    CzImage one(10, 2, 1);
    // Pixel 9 is the second one in byte 1, counted from the highest bit: 0x80 >> 1 is 0x40. Of the
    // value 3 only the lowest bit fits, so it reads back as 1.
    one.SetPixelIndex(9, 1, 3);
    EXPECT_EQ(one.GetBits(1)[1], 0x40);
    EXPECT_EQ(one.GetPixelIndex(9, 1), 1);

    CzImage rgb(3, 2, 24);
    rgb.SetPixelColor(2, 1, Q(10, 20, 30));
    // Two pixels of 3 bytes lie to the left, hence the offset of 6. The bytes are stored as blue,
    // green, red, so 30 comes first.
    const std::uint8_t* p = rgb.GetBits(1) + 6;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_TRUE(SameRgb(rgb.GetPixelColor(2, 1), Q(10, 20, 30)));
    EXPECT_EQ(rgb.BlindGetPixelPointer(2, 1), p);
    // At 4 bits two pixels share a byte, so there is no address for a single one and the result is
    // null.
    EXPECT_EQ(four.BlindGetPixelPointer(0, 0), nullptr);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);  // no palette
}

TEST(CzImagePixels, OutsideTheImage)
{
    CzImage img(4, 4, 8);
    RGBQUAD pal[256] = {};
    pal[0] = Q(1, 1, 1);
    pal[5] = Q(50, 60, 70);
    img.SetPalette(pal, 256);
    img.SetPixelIndex(0, 0, 5);
    // Reading outside is no error. Without a transparent index it gives the value of the first
    // pixel, which is 5 here, and once an index is set it gives that index and its colour.
    EXPECT_EQ(img.GetPixelIndex(-1, 0), 5);                        // first byte of the rows
    EXPECT_TRUE(SameRgb(img.GetPixelColor(9, 9), Q(50, 60, 70)));  // colour of (0, 0)
    img.SetTransIndex(0);
    EXPECT_EQ(img.GetPixelIndex(-1, 0), 0);
    EXPECT_TRUE(SameRgb(img.GetPixelColor(9, 9), Q(1, 1, 1)));
    // With no bitmap at all there is no first pixel to fall back on, so index and colour are both
    // 0.
    CzImage empty;
    EXPECT_TRUE(SameRgb(empty.GetPixelColor(0, 0), Q(0, 0, 0)));
    EXPECT_EQ(empty.GetPixelIndex(0, 0), 0);
}

TEST(CzImagePixels, NearestIndexAndItsCache)
{
    CzImage img(2, 2, 8);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = Q(i, i, i);
    img.SetPalette(pal, 256);
    // Entry 100 is off by 0, 1 and 1, a squared distance of 2, while its neighbours 99 and 101
    // both come to 5. The lookup also fills the cache that the next steps rely on.
    img.SetPixelColor(0, 0, Q(100, 101, 99));
    EXPECT_EQ(img.GetPixelIndex(0, 0), 100);
    // The palette changes behind the cache's back: the same colour still gets the cached index.
    img.GetPalette()[100] = Q(0, 0, 0);
    img.GetPalette()[200] = Q(100, 101, 99);
    EXPECT_EQ(img.GetNearestIndex(Q(100, 101, 99)), 100);
    // The image gets its own palette passed back, so the entries stay the same and the one effect
    // is to drop the cached result. Code that writes through GetPalette has to do this before it
    // asks for a nearest colour.
    img.SetPalette(img.GetPalette(), 256);  // any palette change invalidates it
    EXPECT_EQ(img.GetNearestIndex(Q(100, 101, 99)), 200);
    // Equal distances: the first entry wins.
    CzImage two(1, 1, 1);
    RGBQUAD bw[2] = {Q(10, 0, 0), Q(0, 0, 10)};
    two.SetPalette(bw, 2);
    // Both entries differ from the colour by 5 in red and 5 in blue, a squared distance of 50
    // each.
    EXPECT_EQ(two.GetNearestIndex(Q(5, 0, 5)), 0);
    EXPECT_EQ(two.GetNearestIndex(Q(0, 0, 9)), 1);
}

TEST(CzImagePixels, PaletteOperations)
{
    CzImage img(2, 2, 4);
    std::uint8_t r[20], g[20];
    for (int i = 0; i < 20; ++i) {
        r[i] = static_cast<std::uint8_t>(i);
        g[i] = static_cast<std::uint8_t>(100 + i);
    }
    // The arrays hold 20 values but a 4-bit palette has 16 entries, so the copy must stop there.
    // Entry 15 is the last one set, and asking for 16 gives black.
    img.SetPalette(20, r, g);  // blue follows green; only 16 entries exist
    EXPECT_TRUE(SameRgb(img.GetPaletteColor(15), Q(15, 115, 115)));
    EXPECT_TRUE(SameRgb(img.GetPaletteColor(16), Q(0, 0, 0)));
    EXPECT_FALSE(img.IsGrayScale());
    CzImage grey(2, 2, 8);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = Q(i, i, i);
    grey.SetPalette(pal, 256);
    EXPECT_TRUE(grey.IsGrayScale());
    grey.SetPixelIndex(0, 0, 9);
    grey.SetPixelIndex(1, 1, 200);
    CzImage target(2, 2, 24);
    // The target has no alpha plane yet, so the call must create one. Each index becomes the alpha
    // value, which makes sense because entry i of a grey palette is level i.
    ASSERT_TRUE(target.AlphaSetFromGray(grey));
    EXPECT_EQ(*target.AlphaGetPointer(0, 0), 9);
    EXPECT_EQ(*target.AlphaGetPointer(1, 1), 200);
    EXPECT_EQ(target.GetPixelColor(1, 1, true).rgbReserved, 200);
    EXPECT_EQ(target.AlphaGetPointer(2, 0), nullptr);
    // The sizes must match: 3 x 2 cannot take its alpha from 2 x 2, and the call is refused.
    CzImage wrong(3, 2, 8);
    EXPECT_FALSE(wrong.AlphaSetFromGray(grey));
    target.SelectionCreate();
    target.SelectionDelete();
    // After deletion left equals the width and bottom equals the height, so the box encloses no
    // pixel. A box starting at 0 would still look like a selection of the corner.
    EXPECT_EQ(target.GetSelectionBox().left, 2);
    EXPECT_EQ(target.GetSelectionBox().bottom, 2);
}

TEST(CzImageSampling, OverflowCoordinates)
{
    CzImage img(10, 10, 8);
    // Width 10 gives 0 to 9 as valid positions. Wrapping takes the remainder and lifts negative
    // ones, so -21 becomes -1 and then 9. Repeating holds on to the nearest edge. Mirroring turns
    // -3 into 3 and 12 into 19 - 12 = 7. The colour and background methods leave the position
    // alone, because they replace the pixel and not its place.
    struct {
        int method;
        long in, out;
    } table[] = {{OM_WRAP, -1, 9},   {OM_WRAP, 12, 2},   {OM_WRAP, -21, 9},  {OM_REPEAT, -1, 0},     {OM_REPEAT, 12, 9},
                 {OM_MIRROR, -3, 3}, {OM_MIRROR, 12, 7}, {OM_COLOR, -3, -3}, {OM_BACKGROUND, 12, 12}};
    for (auto& r : table) {
        long x = r.in, y = 5;
        img.OverflowCoordinates(x, y, r.method);
        EXPECT_EQ(x, r.out) << r.method << " " << r.in;
        // The overload for fractional positions must agree with the one for whole numbers.
        float fx = static_cast<float>(r.in), fy = 5.0f;
        img.OverflowCoordinates(fx, fy, r.method);
        EXPECT_FLOAT_EQ(fx, static_cast<float>(r.out)) << r.method << " " << r.in;
    }
    long x = 4, y = 4;
    img.OverflowCoordinates(x, y, OM_WRAP);
    EXPECT_EQ(x, 4);
}

TEST(CzImageSampling, ColourWithOverflow)
{
    CzImage img(3, 3, 8);
    RGBQUAD pal[256] = {};
    pal[1] = Q(10, 20, 30);
    pal[2] = Q(40, 50, 60);
    img.SetPalette(pal, 256);
    // One pixel alone gets colour 2, so the three checks that expect it prove that the position
    // was moved to exactly (2, 1).
    img.SetPixelIndex(2, 1, 2);
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(-1, 0, OM_COLOR), Q(255, 255, 255)));
    RGBQUAD repl = Q(7, 8, 9);
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(-1, 0, OM_COLOR, &repl), repl));
    // Without a transparent index there is no background colour to use, and the answer is white.
    // With index 1 it becomes palette entry 1.
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(-1, 0, OM_BACKGROUND), Q(255, 255, 255)));
    img.SetTransIndex(1);
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(-1, 0, OM_BACKGROUND), Q(10, 20, 30)));
    // On a width of 3, repeating moves 5 to 2, wrapping moves -1 to 2, and mirroring moves 3 to 5
    // - 3 = 2.
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(5, 1, OM_REPEAT), Q(40, 50, 60)));
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(-1, 1, OM_WRAP), Q(40, 50, 60)));
    EXPECT_TRUE(SameRgb(img.GetPixelColorWithOverflow(3, 1, OM_MIRROR), Q(40, 50, 60)));
    // With an alpha plane present, the colour handed out for a position outside comes back with
    // alpha 0, so it is fully transparent.
    img.AlphaCreate();
    RGBQUAD t = img.GetPixelColorWithOverflow(-1, 0, OM_TRANSPARENT, &repl);
    EXPECT_TRUE(SameRgb(t, repl));
    EXPECT_EQ(t.rgbReserved, 0);
}

TEST(CzImageSampling, RectGeometry)
{
    CzRectF a(0, 0, 2, 2), b(3, 3, 5, 5), c(1, 1, 4, 3);
    // Rectangles that do not meet give all zeros and not a box with negative sides, whose surface
    // could come out positive: here -1 times -1.
    CzRectF none = a.CrossSection(b);
    EXPECT_EQ(none.botLeft.x, 0);
    EXPECT_EQ(none.topRight.y, 0);
    EXPECT_EQ(none.Surface(), 0);
    // The common part runs from (1, 1) to (2, 2), a surface of 1.
    CzRectF ac = a.CrossSection(c);
    EXPECT_FLOAT_EQ(ac.Surface(), 1.0f);
    EXPECT_FLOAT_EQ(c.Width(), 3.0f);
    EXPECT_FLOAT_EQ(c.Height(), 2.0f);
    EXPECT_FLOAT_EQ(c.Center().x, 2.5f);
    EXPECT_FLOAT_EQ(c.Center().y, 2.0f);
    CzRectF copy(c);
    EXPECT_FLOAT_EQ(copy.Surface(), 6.0f);
    CzPointF p;
    EXPECT_EQ(p.x, 0);
}

TEST(CzImageSampling, BilinearAtIntegerAndHalfPositions)
{
    CzImage img(4, 3, 24);
    // Each channel changes linearly with x and y, so bilinear mixing must hit the formula exactly
    // between pixels too. At (1.5, 1) red is 20 * 1.5 + 60 = 90, green 15 and blue 160.
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
            img.SetPixelColor(
                x, y, Q(static_cast<int>(20 * x + 60 * y), static_cast<int>(10 * x), static_cast<int>(200 - 40 * y)));
    // At whole positions the neighbours have weight 0, so the pixel itself must come out
    // unchanged.
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
            EXPECT_TRUE(SameRgb(
                img.GetPixelColorInterpolated(static_cast<float>(x), static_cast<float>(y), IM_BILINEAR, OM_REPEAT),
                img.GetPixelColor(x, y)));
    RGBQUAD h = img.GetPixelColorInterpolated(1.5f, 1.0f, IM_BILINEAR, OM_REPEAT);
    EXPECT_TRUE(SameRgb(h, Q(90, 15, 160)));
    RGBQUAD v = img.GetPixelColorInterpolated(2.0f, 0.5f, IM_BILINEAR, OM_REPEAT);
    EXPECT_TRUE(SameRgb(v, Q(70, 20, 180)));
    // Halfway in both directions four pixels count equally: red is (0 + 20 + 60 + 80) / 4 = 40.
    RGBQUAD c = img.GetPixelColorInterpolated(0.5f, 0.5f, IM_BILINEAR, OM_REPEAT);
    EXPECT_TRUE(SameRgb(c, Q(40, 5, 180)));
    // Far outside with a colour overflow: the outside colour at once.
    EXPECT_TRUE(SameRgb(img.GetPixelColorInterpolated(-9.0f, 1.0f, IM_BILINEAR, OM_COLOR), Q(255, 255, 255)));
    // Nearest neighbour rounds to the closest pixel.
    EXPECT_TRUE(
        SameRgb(img.GetPixelColorInterpolated(1.6f, 0.4f, IM_NEAREST_NEIGHBOUR, OM_REPEAT), img.GetPixelColor(2, 0)));
}

TEST(CzImageSampling, KernelsThatAreInterpolatingPartitionsSumToOne)
{
    // Kernels whose standard form is a partition of unity over integer offsets.
    const int methods[] = {IM_BSPLINE, IM_BICUBIC,  IM_BICUBIC2,  IM_LANCZOS,  IM_BOX,
                           IM_HERMITE, IM_GAUSSIAN, IM_QUADRATIC, IM_MITCHELL, IM_CATROM};
    for (int m : methods) {
        for (float t : {0.0f, 0.25f, 0.5f, 0.8f}) {
            double sum = 0;
            // The offsets -7 to 7 cover the widest kernel, which ends at 6, for every t used. The
            // tolerance is needed because some sums are only close to 1: the Gaussian at t = 0
            // gives about 1.014.
            for (int k = -7; k <= 7; ++k) sum += CzImage::Kernel(m, t - static_cast<float>(k));
            EXPECT_NEAR(sum, 1.0, 0.02) << "method " << m << " at " << t;
        }
    }
    // Both formulas divide by the offset, so 0 needs the limit value instead: pi / 4 for the
    // Bessel kernel and 1 for the sinc.
    EXPECT_NEAR(CzImage::Kernel(IM_BESSEL, 0), 3.14159265 / 4, 1e-5);
    EXPECT_FLOAT_EQ(CzImage::Kernel(IM_SINC, 0), 1.0f);
    EXPECT_FLOAT_EQ(CzImage::Kernel(IM_POWER, 0.5f), 0.75f);
}

TEST(CzImageSampling, KernelsFollowTheirFormulas)
{
    // Each kernel at a few offsets against its formula, written out here in double precision.
    const double pi = 3.14159265358979323846;
    // At 0 the quotient would be 0 / 0, so the limit 1 is given directly.
    auto sinc = [&](double t) { return t == 0 ? 1.0 : std::sin(pi * t) / (pi * t); };
    struct Row {
        int method;
        double t;
        double want;
    } rows[] = {
        {IM_BICUBIC, 0.5, 1 - 2 * 0.25 + 0.125},
        {IM_BICUBIC, -1.5, 4 - 8 * 1.5 + 5 * 2.25 - 3.375},
        {IM_BICUBIC2, 0.5, 1.5 * 0.125 - 2.5 * 0.25 + 1},
        {IM_CATROM, 1.5, -0.5 * 3.375 + 2.5 * 2.25 - 4 * 1.5 + 2},
        {IM_LANCZOS, 2.5, sinc(2.5) * sinc(2.5 / 6)},
        {IM_LANCZOS, 6.5, 0},
        {IM_BOX, -0.5, 1},
        {IM_BOX, 0.5, 0},
        {IM_HERMITE, 0.25, (2 * 0.25 - 3) * 0.0625 + 1},
        {IM_HERMITE, 1.0, 0},
        {IM_HAMMING, 0.5, 0.92 * ((2 * 0.5 - 3) * 0.25) + 1},
        {IM_SINC, 0.5, sinc(0.5)},
        {IM_SINC, -3.25, sinc(-3.25)},
        {IM_BLACKMAN, 0.5, 0.42 + 0.5 * std::cos(pi * 0.5) + 0.08 * std::cos(2 * pi * 0.5)},
        {IM_BESSEL, 0, pi / 4},
        {IM_BESSEL, 1.25, std::cyl_bessel_j(1.0, pi * 1.25) / (2 * 1.25)},
        {IM_GAUSSIAN, 0.75, std::exp(-2 * 0.5625) * std::sqrt(2 / pi)},
        {IM_QUADRATIC, 0.25, 0.75 - 0.0625},
        {IM_QUADRATIC, 1.0, 0.5 * 0.25},
        {IM_QUADRATIC, 1.6, 0},
        {IM_MITCHELL, 0, (6 - 2.0 / 3) / 6},
        {IM_MITCHELL, 1.5, ((-1.0 / 3 - 2) * 3.375 + (2 + 10) * 2.25 + (-4 - 16) * 1.5 + (8.0 / 3 + 8)) / 6},
        {IM_BSPLINE, 0, 2.0 / 3},
        {IM_BSPLINE, 1.5, 0.125 / 6},
        {IM_HANNING, 0.5, (0.5 + 0.5 * std::cos(pi * 0.5)) * sinc(0.5)},
        {IM_HANNING, 1.5, 0},
        {IM_POWER, 0.5, 0.75},
        {IM_POWER, -1.0, 0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(CzImage::Kernel(r.method, static_cast<float>(r.t)), r.want, 1e-5)
            << "method " << r.method << " at " << r.t;
    // The two kernels whose area, not their sum over integer offsets, is 1.
    for (int m : {IM_GAUSSIAN, IM_BESSEL}) {
        double area = 0;
        const double step = 1.0 / 32;
        // Each strip is measured at its middle, t + step / 2, which keeps the error small. The
        // range goes out to 200 because the Bessel kernel swings and fades slowly, so a short
        // range would cut off part of its area.
        for (double t = -200; t < 200; t += step) area += CzImage::Kernel(m, static_cast<float>(t + step / 2)) * step;
        EXPECT_NEAR(area, 1.0, 0.01) << "method " << m;
    }
}

TEST(CzImageSampling, EveryMethodKeepsAFlatAreaFlat)
{
    // Weighted sums are divided by their total weight, so no kernel brightens or darkens.
    CzImage img(16, 16, 24);
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 16; ++x) img.SetPixelColor(x, y, Q(120, 60, 200));
    for (int m = 1; m <= 18; ++m) {
        // The positions include whole, fractional and near-edge ones. Since y is 15 - pos, the
        // last one lies at -0.7, outside the image, and the kernels must get their missing pixels
        // from the repeated edge.
        for (float pos : {3.0f, 7.25f, 8.5f, 0.4f, 15.7f}) {
            RGBQUAD c = img.GetPixelColorInterpolated(pos, 15.0f - pos, m, OM_REPEAT);
            // One step of deviation is allowed for rounding the weighted sum to a byte.
            EXPECT_NEAR(c.rgbRed, 120, 1) << "method " << m << " at " << pos;
            EXPECT_NEAR(c.rgbGreen, 60, 1) << "method " << m << " at " << pos;
            EXPECT_NEAR(c.rgbBlue, 200, 1) << "method " << m << " at " << pos;
        }
    }
    RGBQUAD area = img.GetAreaColorInterpolated(8, 8, 3.5f, 2.5f, IM_BILINEAR, OM_REPEAT);
    EXPECT_TRUE(SameRgb(area, Q(120, 60, 200)));
}

TEST(CzImageSampling, AreaAveragesTheCoveredPixels)
{
    CzImage img(4, 1, 24);
    const int v[4] = {0, 100, 200, 40};
    for (long x = 0; x < 4; ++x) img.SetPixelColor(x, 0, Q(v[x], v[x], v[x]));
    // Centred on pixel 1.5, two wide: pixels 1 and 2 whole.
    RGBQUAD a = img.GetAreaColorInterpolated(1.5f, 0.0f, 2.0f, 1.0f, IM_BILINEAR, OM_REPEAT);
    // Pixel k reaches from k - 0.5 to k + 0.5, so the window from 0.5 to 2.5 holds two whole
    // pixels: (100 + 200) / 2 = 150.
    EXPECT_EQ(a.rgbRed, 150);
    // Three wide around pixel 2: [0.5, 3.5] covers pixels 1, 2 and 3 whole.
    RGBQUAD b = img.GetAreaColorInterpolated(2.0f, 0.0f, 3.0f, 1.0f, IM_BILINEAR, OM_REPEAT);
    // The sum 340 over 3 pixels is 113.33, which rounds to 113. The window ends exactly at the
    // right edge of the image, so no outside pixel may enter the average.
    EXPECT_EQ(b.rgbRed, static_cast<int>(std::lround((100 * 1 + 200 * 1 + 40 * 1) / 3.0)));
}
