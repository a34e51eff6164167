// GDI of the windows: pixel-exact blits, pattern brushes, regions and shapes, fonts and text,
// and the per-type handle counters.
#include "ui_test_util.h"

#include "platform/ui/drawstate.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/imagelist_internal.h"
#include "platform/ui/osversion.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/winuser.h"

#include "foundation/util/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>
#include <unistd.h>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using plat::GdiLiveObjects;
using plat::GdiObjectType;

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Stock objects live for the process: make them before counting.
        for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
        for (int i = 0; i < 32; ++i) GetSysColorBrush(i);
        for (int t = 0; t < static_cast<int>(GdiObjectType::Count); ++t)
            before_[t] = GdiLiveObjects(static_cast<GdiObjectType>(t));
    }
    void TearDown() override
    {
        EXPECT_EQ(plat::ui::LiveImageLists(), 0);
        EXPECT_EQ(plat::ui::LiveIcons(), 0);
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        for (int t = 0; t < static_cast<int>(GdiObjectType::Count); ++t) {
            EXPECT_EQ(GdiLiveObjects(static_cast<GdiObjectType>(t)), before_[t]) << "GDI object kind " << t;
        }
    }
    // A memory context holding a new w x h bitmap filled with `fill`.
    struct Mem {
        HDC dc;
        HBITMAP bmp;
        HGDIOBJ old;
    };
    Mem MakeMem(int w, int h, COLORREF fill)
    {
        Mem m{CreateCompatibleDC(nullptr), CreateCompatibleBitmap(nullptr, w, h), nullptr};
        m.old = SelectObject(m.dc, m.bmp);
        RECT r{0, 0, w, h};
        FillSolidRect(m.dc, &r, fill);
        return m;
    }
    void Free(Mem& m)
    {
        SelectObject(m.dc, m.old);
        plat::ForgetDrawState(m.dc);
        DeleteDC(m.dc);
        DeleteObject(m.bmp);
    }
    long before_[static_cast<int>(GdiObjectType::Count)] = {};
};

// Text fitting measures with the screen's font once the program installs it: a run of wide
// Chinese characters then fits fewer characters than the plain 8-pixel estimate would allow, and
// what fits really measures at most 300 pixels on the screen.
TEST_F(GdiTest, TextFittingMeasuresWithTheScreensFont)
{
    const std::u16string wide(200, u'\u623f');
    const std::u16string narrow(200, u'i');
    EXPECT_EQ(ScreenTextWidth(wide.c_str(), 0), 0);
    EXPECT_GT(ScreenTextWidth(wide.c_str(), 10), ScreenTextWidth(narrow.c_str(), 10));

    const int estimated = FitTextToWidth(wide.c_str(), nullptr, nullptr);
    EXPECT_EQ(estimated, kFitTextMaxWidth / 8);
    const TextMeasureHook previous = SetTextMeasureHook(&ScreenTextWidth);
    int width = 0;
    const int fitted = FitTextToWidth(wide.c_str(), &width);
    SetTextMeasureHook(previous);
    EXPECT_GT(fitted, 0);
    EXPECT_LT(fitted, estimated);
    EXPECT_EQ(width, ScreenTextWidth(wide.c_str(), fitted));
    EXPECT_LE(width, kFitTextMaxWidth);
    EXPECT_GT(ScreenTextWidth(wide.c_str(), fitted + 1), kFitTextMaxWidth);
}

TEST_F(GdiTest, TransparentBltKeepsTheDestinationUnderTheKeyColour)
{
    Mem src = MakeMem(4, 2, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 0, RGB(10, 20, 30));
    SetPixel(src.dc, 3, 1, RGB(40, 50, 60));
    Mem dst = MakeMem(4, 2, RGB(1, 2, 3));
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 4, 2, RGB(255, 0, 255)));
    const COLORREF expected[2][4] = {{RGB(1, 2, 3), RGB(10, 20, 30), RGB(1, 2, 3), RGB(1, 2, 3)},
                                     {RGB(1, 2, 3), RGB(1, 2, 3), RGB(1, 2, 3), RGB(40, 50, 60)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dst.dc, x, y), expected[y][x]) << x << "," << y;
    // Stretched by two: each source pixel covers a 2 x 2 block.
    Mem big = MakeMem(8, 4, RGB(0, 0, 0));
    ASSERT_TRUE(TransparentBlt(big.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, RGB(255, 0, 255)));
    EXPECT_EQ(GetPixel(big.dc, 2, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(big.dc, 3, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(big.dc, 4, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(big.dc, 7, 3), RGB(40, 50, 60));
    Free(src);
    Free(dst);
    Free(big);
}

TEST_F(GdiTest, StretchBltTakesTheNearestSourcePixel)
{
    Mem src = MakeMem(3, 1, 0);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 255, 0));
    SetPixel(src.dc, 2, 0, RGB(0, 0, 255));
    Mem dst = MakeMem(6, 1, RGB(9, 9, 9));
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
    const COLORREF row[6] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                             RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 255)};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dst.dc, x, 0), row[x]);
    // Shrinking: columns 0 and 1 of the six.
    Mem small = MakeMem(2, 1, 0);
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 2, 1, dst.dc, 0, 0, 6, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(small.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(small.dc, 1, 0), RGB(0, 255, 0));
    Free(src);
    Free(dst);
    Free(small);
}

TEST_F(GdiTest, AlphaBlendWithConstantAlphaRoundsPerChannel)
{
    struct Case {
        BYTE alpha;
        COLORREF src, dst, expected;
    };
    const Case cases[] = {
        {255, RGB(200, 100, 0), RGB(0, 0, 0), RGB(200, 100, 0)},
        {0, RGB(200, 100, 0), RGB(7, 8, 9), RGB(7, 8, 9)},
        {128, RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)},
        {64, RGB(100, 200, 0), RGB(200, 0, 100), RGB(175, 50, 75)},
    };
    for (const Case& c : cases) {
        Mem s = MakeMem(2, 2, c.src);
        Mem d = MakeMem(2, 2, c.dst);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, c.alpha, 0};
        ASSERT_TRUE(AlphaBlend(d.dc, 0, 0, 2, 2, s.dc, 0, 0, 2, 2, bf));
        EXPECT_EQ(GetPixel(d.dc, 1, 1), c.expected) << int(c.alpha);
        Free(s);
        Free(d);
    }
}

// Blits from skins and callers with arbitrary numbers: a rectangle reaching past the device
// space (an origin at the end of the int range, or carried there by the context's origin) fails
// and changes nothing; one far larger than the surface but inside the space draws the part that
// shows, each pixel from the source pixel the whole stretch puts there.
TEST_F(GdiTest, BlitsBeyondTheDeviceSpaceFailAndHugeOnesDrawWhatShows)
{
    Mem src = MakeMem(2, 1, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 255, 0));
    const COLORREF kDest = RGB(1, 2, 3);
    const BLENDFUNCTION opaque{AC_SRC_OVER, 0, 255, 0};
    const COLORREF kKey = RGB(255, 0, 255);
    struct Blit {
        const char* name;
        bool stretches;  // from the whole 2 x 1 source to any size
        std::function<BOOL(HDC, int x, int y, int w, int h)> run;
    };
    const std::vector<Blit> blits = {
        {"BitBlt", false,
         [&](HDC d, int x, int y, int w, int h) { return BitBlt(d, x, y, w, h, src.dc, 0, 0, SRCCOPY); }},
        {"BitBlt SRCINVERT", false,
         [&](HDC d, int x, int y, int w, int h) { return BitBlt(d, x, y, w, h, src.dc, 0, 0, SRCINVERT); }},
        {"PatBlt", false, [&](HDC d, int x, int y, int w, int h) { return PatBlt(d, x, y, w, h, DSTINVERT); }},
        {"StretchBlt", true,
         [&](HDC d, int x, int y, int w, int h) { return StretchBlt(d, x, y, w, h, src.dc, 0, 0, 2, 1, SRCCOPY); }},
        {"TransparentBlt", true,
         [&](HDC d, int x, int y, int w, int h) { return TransparentBlt(d, x, y, w, h, src.dc, 0, 0, 2, 1, kKey); }},
        {"AlphaBlend", true,
         [&](HDC d, int x, int y, int w, int h) { return AlphaBlend(d, x, y, w, h, src.dc, 0, 0, 2, 1, opaque); }},
    };
    struct Place {
        int x, y, w, h;
        POINT viewport;
    };
    const Place beyond[] = {
        {INT_MAX, 0, 2, 1, {0, 0}},       {INT_MAX - 1, 0, 2, 1, {0, 0}}, {0, INT_MAX, 2, 1, {0, 0}},
        {INT_MIN, INT_MIN, 2, 1, {0, 0}}, {0, 0, INT_MAX, 1, {0, 0}},     {5, 0, 2, INT_MAX, {0, 0}},
        {5, 0, 2, 1, {INT_MAX, 0}},       {0, 5, 2, 1, {0, INT_MIN}},
    };
    for (const Blit& blit : blits) {
        for (const Place& p : beyond) {
            Mem d = MakeMem(4, 2, kDest);
            SetViewportOrgEx(d.dc, p.viewport.x, p.viewport.y, nullptr);
            EXPECT_FALSE(blit.run(d.dc, p.x, p.y, p.w, p.h)) << blit.name << " at " << p.x << "," << p.y;
            SetViewportOrgEx(d.dc, 0, 0, nullptr);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(d.dc, x, y), kDest) << blit.name;
            Free(d);
        }
    }
    // 2^26 wide, starting 2^25 - 2 to the left: columns 0 and 1 take the source's first pixel,
    // 2 and 3 its second.
    const int half = 1 << 25;
    for (const Blit& blit : blits) {
        if (!blit.stretches) continue;
        Mem d = MakeMem(4, 2, kDest);
        EXPECT_TRUE(blit.run(d.dc, -half + 2, -half, 2 * half, 2 * half)) << blit.name;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(GetPixel(d.dc, x, y), x < 2 ? RGB(255, 0, 0) : RGB(0, 255, 0)) << blit.name << " " << x;
        }
        Free(d);
    }
    // A fill from one end of the int range to the other covers the surface.
    Mem d = MakeMem(4, 2, kDest);
    RECT all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(d.dc, &all, white);
    DeleteObject(white);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(d.dc, x, y), RGB(255, 255, 255));
    Free(d);
    Free(src);
}

TEST_F(GdiTest, PatternBrushFollowsTheBrushOrigin)
{
    // An 8 x 8 monochrome pattern with one set bit at (0, 0): 0 bits paint the text colour, 1 bits
    // the background colour.
    unsigned char bits[16] = {};
    for (int y = 0; y < 8; ++y) bits[y * 2] = 0xFF;
    bits[0] = 0x7F;  // (0,0) is 0
    HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pat);
    DeleteObject(pat);  // the brush keeps its own copy
    Mem d = MakeMem(16, 16, RGB(0, 0, 0));
    SetTextColor(d.dc, RGB(255, 0, 0));
    SetBkColor(d.dc, RGB(255, 255, 255));
    RECT all{0, 0, 16, 16};
    FillRect(d.dc, &all, brush);
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(d.dc, 8, 8), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(255, 255, 255));
    SetBrushOrgEx(d.dc, 3, 2, nullptr);
    FillRect(d.dc, &all, brush);
    EXPECT_EQ(GetPixel(d.dc, 3, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(d.dc, 11, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(255, 255, 255));
    // PATINVERT with a solid brush flips the pattern's bits over the destination.
    HBRUSH solid = CreateSolidBrush(RGB(0xFF, 0x00, 0x0F));
    HGDIOBJ oldBrush = plat::SelectDcObject(d.dc, solid);
    ASSERT_TRUE(PatBlt(d.dc, 0, 0, 1, 1, PATINVERT));
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(0x00, 0xFF, 0xF0));
    plat::SelectDcObject(d.dc, oldBrush);
    DeleteObject(solid);
    DeleteObject(brush);
    Free(d);
}

TEST_F(GdiTest, MonochromeMaskBlitsMakeATransparentCopyAsTheSkinDoes)
{
    // The classic mask sequence: colour -> mono by background colour, then SRCAND and SRCPAINT.
    Mem colour = MakeMem(3, 1, RGB(255, 0, 255));
    SetPixel(colour.dc, 1, 0, RGB(20, 40, 60));
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    SetBkColor(colour.dc, RGB(255, 0, 255));
    ASSERT_TRUE(plat::BitBltRop(maskDc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(maskDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(maskDc, 1, 0), RGB(0, 0, 0));
    SetBkColor(colour.dc, RGB(0, 0, 0));
    SetTextColor(colour.dc, RGB(255, 255, 255));
    plat::BitBltRop(colour.dc, 0, 0, 3, 1, maskDc, 0, 0, SRCAND);
    Mem dest = MakeMem(3, 1, RGB(7, 7, 7));
    SetBkColor(dest.dc, RGB(255, 255, 255));
    SetTextColor(dest.dc, RGB(0, 0, 0));
    plat::BitBltRop(dest.dc, 0, 0, 3, 1, maskDc, 0, 0, SRCAND);
    plat::BitBltRop(dest.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(7, 7, 7));
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(20, 40, 60));
    EXPECT_EQ(GetPixel(dest.dc, 2, 0), RGB(7, 7, 7));
    SelectObject(maskDc, oldMask);
    plat::ForgetDrawState(maskDc);
    DeleteDC(maskDc);
    DeleteObject(mask);
    Free(colour);
    Free(dest);
}

TEST_F(GdiTest, RegionsCombineOffsetAndComeFromBitmapsByKey)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        POINT in;
        POINT out;
    };
    const Case cases[] = {{RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
                          {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
                          {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
                          {RGN_DIFF, COMPLEXREGION, {2, 8}, {7, 7}}};
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
    }
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    RECT box;
    GetRgnBox(a, &box);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(CopyRgn(r, a), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(r, a));
    HRGN empty = CreateRectRgn(3, 3, 3, 3);
    GetRgnBox(empty, &box);
    EXPECT_EQ(CombineRgn(r, empty, empty, RGN_OR), NULLREGION);

    Mem m = MakeMem(4, 3, RGB(255, 0, 255));
    SetPixel(m.dc, 1, 1, RGB(0, 0, 0));
    SetPixel(m.dc, 2, 1, RGB(0, 0, 0));
    HRGN fromKey = CreateRegionFromBitmapKey(m.bmp, RGB(255, 0, 255));
    GetRgnBox(fromKey, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 3);
    EXPECT_EQ(box.bottom, 2);
    // A clip region limits fills exactly.
    SelectClipRgn(m.dc, fromKey);
    RECT all{0, 0, 4, 3};
    FillSolidRect(m.dc, &all, RGB(1, 1, 1));
    SelectClipRgn(m.dc, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(1, 1, 1));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 255));
    for (HRGN x : {a, b, r, empty, fromKey}) DeleteObject(x);
    Free(m);
}

TEST_F(GdiTest, LogFontMapsHeightsWeightsAndWindowsFaceNames)
{
    static_assert(sizeof(LOGFONTW) == 92);
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::u16string face = u"宋体";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT f = CreateFontIndirectW(&lf);
    EXPECT_EQ(f->Font().pixelSize(), 16);
    EXPECT_EQ(f->Font().weight(), QFont::Bold);
    EXPECT_TRUE(f->Font().italic());
    EXPECT_EQ(f->Font().families().front(), QStringLiteral("Noto Serif CJK SC"));
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(f, sizeof(back), &back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_EQ(plat::SubstituteFaceName(u"TAHOMA"), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(plat::SubstituteFaceName(u"微软雅黑"), QStringLiteral("Noto Sans CJK SC"));
    // A positive height is the cell height.
    lf.lfHeight = 20;
    HFONT cell = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    plat::SelectDcObject(dc, cell);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
    DeleteObject(cell);
    DeleteObject(f);
}

TEST_F(GdiTest, ChineseTextDrawsGlyphsAndCalcRectMeasures)
{
    LOGFONTW lf{};
    lf.lfHeight = -20;
    std::u16string face = u"微软雅黑";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    Mem m = MakeMem(200, 40, RGB(255, 255, 255));
    HGDIOBJ old = plat::SelectDcObject(m.dc, font);
    SetBkMode(m.dc, TRANSPARENT);
    SetTextColor(m.dc, RGB(0, 0, 0));
    RECT r{0, 0, 200, 40};
    const char16_t* text = u"欢迎来到房间";
    RECT calc = r;
    const int h = DrawTextW(m.dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(h, 15);
    EXPECT_GT(calc.right - calc.left, 6 * 15);  // six full-width glyphs
    DrawTextW(m.dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // Glyphs, not boxes: many dark pixels, and the six characters differ from one another.
    const QImage img = m.bmp->Image();
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 150);
    const int w = calc.right - calc.left;
    const int x0 = (200 - w) / 2;
    const int cellW = w / 6;
    QImage first = img.copy(x0, 0, cellW, 40);
    QImage second = img.copy(x0 + cellW, 0, cellW, 40);
    EXPECT_NE(first, second);
    // A blank box glyph would make both cells the same picture.
    plat::SelectDcObject(m.dc, old);
    DeleteObject(font);
    Free(m);
}

TEST_F(GdiTest, DrawTextEllipsisWordBreakAndPrefix)
{
    HDC dc = CreateCompatibleDC(nullptr);
    RECT r{0, 0, 60, 100};
    RECT one = r;
    const int single = DrawTextW(dc, u"word word word word", -1, &one, DT_CALCRECT | DT_SINGLELINE);
    RECT wrapped = r;
    const int multi = DrawTextW(dc, u"word word word word", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(multi, single);
    EXPECT_LE(wrapped.right, 60);
    SIZE withAmp, without;
    GetTextExtentPoint32W(dc, u"Save", 4, &without);
    RECT pre{0, 0, 500, 50};
    DrawTextW(dc, u"&Save", -1, &pre, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(pre.right, without.cx);
    RECT noPre{0, 0, 500, 50};
    DrawTextW(dc, u"&Save", -1, &noPre, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    GetTextExtentPoint32W(dc, u"&Save", 5, &withAmp);
    EXPECT_EQ(noPre.right, withAmp.cx);
    RECT ell{0, 0, 40, 20};
    DrawTextW(dc, u"a very long caption indeed", -1, &ell, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(ell.right, 40);
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
}

// A frameless shaped top-level window whose children paint through memory contexts.
LRESULT CALLBACK_Paint(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, c.right, c.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        const COLORREF colour = static_cast<COLORREF>(GetWindowLongPtrW(h, GWL_USERDATA));
        FillSolidRect(mem, &c, colour);
        BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        plat::ForgetDrawState(mem);
        DeleteDC(mem);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(GdiTest, SelectObjectAndRasterBlitsReachTheWindowLayerAndSaveDcKeepsItsState)
{
    Mem m = MakeMem(4, 4, RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The plain GDI entry points, not the window layer's own: brushes and raster operations
    // must still arrive.
    HGDIOBJ oldBrush = SelectObject(m.dc, red);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_TRUE(BitBlt(m.dc, 0, 0, 2, 2, nullptr, 0, 0, PATCOPY));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(0, 0, 0));

    SetTextColor(m.dc, RGB(1, 2, 3));
    const int level = SaveDC(m.dc);
    SetTextColor(m.dc, RGB(9, 9, 9));
    SelectObject(m.dc, oldBrush);
    EXPECT_TRUE(RestoreDC(m.dc, level));
    EXPECT_EQ(GetTextColor(m.dc), RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(m.dc, oldBrush), red);  // the restored selection is the red brush

    Free(m);
    DeleteObject(red);
}

TEST_F(GdiTest, ShapedFramelessWindowWithChildrenPaintingThroughMemoryContexts)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &CALLBACK_Paint;
        wc.lpszClassName = u"OrmaPaintTest";
        RegisterClassW(&wc);
    }
    HWND top = CreateWindowExW(WS_EX_LAYERED, u"OrmaPaintTest", u"shaped", WS_POPUP | WS_VISIBLE, 50, 50, 120, 80,
                               nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(top, GWL_USERDATA, RGB(0, 0, 200));
    HWND child = CreateWindowExW(0, u"OrmaPaintTest", u"c", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, top,
                                 reinterpret_cast<HMENU>(5), nullptr, nullptr);
    SetWindowLongPtrW(child, GWL_USERDATA, RGB(0, 200, 0));
    // A region: the window keeps the left 100 columns, less a hole.
    HRGN shape = CreateRectRgn(0, 0, 100, 80);
    HRGN hole = CreateRectRgn(60, 30, 70, 40);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(top, shape, TRUE);  // the window owns it now
    EXPECT_TRUE(plat::ui::WindowShape(top).contains(QPoint(5, 5)));
    EXPECT_FALSE(plat::ui::WindowShape(top).contains(QPoint(65, 35)));
    EXPECT_FALSE(plat::ui::WindowShape(top).contains(QPoint(110, 5)));
    InvalidateRect(top, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    const QImage shot = plat::ui::GrabClient(top);
    ASSERT_EQ(shot.size(), QSize(120, 80));
    EXPECT_EQ(shot.pixel(2, 2) & 0xFFFFFF, 0x0000C8u);
    EXPECT_EQ(shot.pixel(15, 15) & 0xFFFFFF, 0x00C800u);
    // The layered colour key: where the window paints the key, the shape leaves a gap.
    SetWindowRgn(top, nullptr, TRUE);
    SetLayeredWindowAttributes(top, RGB(0, 0, 200), 255, LWA_COLORKEY);
    EXPECT_FALSE(plat::ui::WindowShape(top).contains(QPoint(2, 2)));
    DestroyWindow(top);
}

COLORREF Px(HDC dc, int x, int y) { return GetPixel(dc, x, y); }

TEST_F(GdiTest, DrawStateEmbossesDisabledIconsAndText)
{
    // An 8 x 8 icon whose opaque part is the 3 x 2 block at (2, 3).
    QImage pic(8, 8, QImage::Format_ARGB32);
    pic.fill(0);
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 5; ++x) pic.setPixel(x, y, qRgba(200, 10, 10, 255));
    HICON icon = CreateIconFromImage(pic);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    Mem m = MakeMem(12, 12, face);
    ASSERT_TRUE(
        DrawStateW(m.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON | DSS_DISABLED));
    // Icon pixel (ix, iy) lands at (1 + ix, 1 + iy): shadow where the icon is opaque, highlight
    // where the pixel up-left of it is, the face elsewhere.
    auto opaque = [&](int ix, int iy) { return ix >= 2 && ix < 5 && iy >= 3 && iy < 5; };
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int ix = x - 1, iy = y - 1;
            const COLORREF want = opaque(ix, iy) ? shadow : opaque(ix - 1, iy - 1) ? hi : face;
            EXPECT_EQ(Px(m.dc, x, y), want) << x << "," << y;
        }
    }
    // Normal: the icon itself by its mask.
    RECT all{0, 0, 12, 12};
    FillSolidRect(m.dc, &all, face);
    ASSERT_TRUE(
        DrawStateW(m.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON | DSS_NORMAL));
    EXPECT_EQ(Px(m.dc, 3, 4), RGB(200, 10, 10));
    EXPECT_EQ(Px(m.dc, 2, 2), face);
    EXPECT_TRUE(DestroyIcon(icon));
    Free(m);

    // Prefix text, disabled: only the two emboss colours over the face, the highlight one pixel
    // right and down of the shadow, and an underline under the prefixed letter.
    Mem t = MakeMem(80, 24, face);
    SetTextColor(t.dc, RGB(0, 0, 255));
    ASSERT_TRUE(DrawStateW(t.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"&Save"), 0, 2, 2, 0, 0,
                           DST_PREFIXTEXT | DSS_DISABLED));
    int shadows = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = Px(t.dc, x, y);
            ASSERT_TRUE(c == face || c == hi || c == shadow) << x << "," << y;
            if (c == shadow) {
                ++shadows;
                if (x + 1 < 80 && y + 1 < 24) {
                    const COLORREF below = Px(t.dc, x + 1, y + 1);
                    EXPECT_TRUE(below == hi || below == shadow) << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(shadows, 20);
    EXPECT_EQ(GetTextColor(t.dc), RGB(0, 0, 255));
    // The prefix form differs from plain text of the same characters (no '&' drawn, an underline).
    Mem plain = MakeMem(80, 24, face);
    DrawStateW(plain.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"&Save"), 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED);
    EXPECT_NE(t.bmp->Image(), plain.bmp->Image());
    Mem bare = MakeMem(80, 24, face);
    DrawStateW(bare.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Save"), 0, 2, 2, 0, 0,
               DST_PREFIXTEXT | DSS_DISABLED);
    EXPECT_NE(t.bmp->Image(), bare.bmp->Image());  // the underline
    Free(t);
    Free(plain);
    Free(bare);
}

TEST_F(GdiTest, ImageListsCutStripsKeepMasksDrawAndAreCounted)
{
    // A strip of three 4 x 2 images; magenta is the key; image 1 is all blue with one key pixel.
    Mem strip = MakeMem(13, 2, RGB(255, 0, 255));
    RECT blue{4, 0, 8, 2};
    FillSolidRect(strip.dc, &blue, RGB(0, 0, 255));
    SetPixel(strip.dc, 5, 1, RGB(255, 0, 255));
    SetPixel(strip.dc, 8, 0, RGB(0, 255, 0));
    HIMAGELIST masked = ImageList_Create(4, 2, ILC_COLOR24 | ILC_MASK, 40, 20);
    HIMAGELIST opaque = ImageList_Create(4, 2, ILC_COLOR24, 4, 4);
    EXPECT_EQ(plat::ui::LiveImageLists(), 2);
    EXPECT_EQ(ImageList_AddMasked(masked, strip.bmp, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_AddMasked(opaque, strip.bmp, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(masked), 3);  // 13 / 4: the last column is no image
    EXPECT_EQ(ImageList_AddMasked(masked, strip.bmp, RGB(255, 0, 255)), 3);
    EXPECT_EQ(ImageList_GetImageCount(masked), 6);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(masked, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 2);
    Mem narrow = MakeMem(3, 2, 0);
    EXPECT_EQ(ImageList_Add(masked, narrow.bmp, nullptr), -1);
    Free(narrow);

    struct Case {
        HIMAGELIST list;
        UINT style;
        COLORREF bk;
        COLORREF atKey;  // what lands where image 1 has its key pixel (1, 1)
        COLORREF atBlue;
    };
    const COLORREF dest = RGB(9, 9, 9);
    const Case cases[] = {
        {masked, ILD_NORMAL, CLR_NONE, dest, RGB(0, 0, 255)},
        {masked, ILD_TRANSPARENT, RGB(1, 2, 3), dest, RGB(0, 0, 255)},
        {masked, ILD_NORMAL, RGB(1, 2, 3), RGB(1, 2, 3), RGB(0, 0, 255)},
        {masked, ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},
        {opaque, ILD_NORMAL, CLR_NONE, RGB(255, 0, 255), RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        ImageList_SetBkColor(c.list, c.bk);
        Mem d = MakeMem(6, 4, dest);
        ASSERT_TRUE(ImageList_Draw(c.list, 1, d.dc, 1, 1, c.style));
        EXPECT_EQ(GetPixel(d.dc, 2, 2), c.atKey) << c.style;
        EXPECT_EQ(GetPixel(d.dc, 1, 1), c.atBlue) << c.style;
        EXPECT_EQ(GetPixel(d.dc, 5, 1), dest) << c.style;  // beyond the image
        Free(d);
    }
    Mem d = MakeMem(6, 4, dest);
    EXPECT_FALSE(ImageList_Draw(masked, 6, d.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(masked, -1, d.dc, 0, 0, ILD_NORMAL));
    // Image 2 starts with the green pixel; an icon made of it keeps the mask.
    HICON icon = ImageList_GetIcon(masked, 2, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(plat::ui::LiveIcons(), 1);
    ASSERT_TRUE(DrawIconEx(d.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(d.dc, 1, 0), dest);
    EXPECT_EQ(ImageList_ReplaceIcon(masked, 0, icon), 0);
    EXPECT_EQ(ImageList_AddIcon(masked, icon), 6);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(ImageList_Remove(masked, 0));
    EXPECT_EQ(ImageList_GetImageCount(masked), 6);
    EXPECT_FALSE(ImageList_Remove(masked, 6));
    EXPECT_TRUE(ImageList_Remove(masked, -1));
    EXPECT_EQ(ImageList_GetImageCount(masked), 0);
    Free(d);
    Free(strip);
    EXPECT_TRUE(ImageList_Destroy(masked));
    EXPECT_TRUE(ImageList_Destroy(opaque));
}

TEST_F(GdiTest, ProgramIconDrawsByItsMaskScaledAndOverAFlickerBrush)
{
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(128)), icon);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1000)), nullptr);
    EXPECT_FALSE(DestroyIcon(icon));  // shared: stays
    struct Case {
        int size;
        UINT flags;
        HBRUSH flicker;
        int drawn;        // pixels the icon covers
        COLORREF corner;  // its transparent corner
    };
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    const Case cases[] = {
        {0, DI_NORMAL, nullptr, 32, RGB(255, 255, 255)},
        {16, DI_NORMAL, nullptr, 16, RGB(255, 255, 255)},
        {0, DI_NORMAL | DI_DEFAULTSIZE, green, 32, RGB(0, 200, 0)},
        {0, DI_IMAGE, nullptr, 32, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Mem m = MakeMem(40, 40, RGB(255, 255, 255));
        ASSERT_TRUE(DrawIconEx(m.dc, 4, 4, icon, c.size, c.size, 0, c.flicker, c.flags));
        EXPECT_EQ(GetPixel(m.dc, 4, 4), c.corner) << c.size;
        const COLORREF ring = GetPixel(m.dc, 4 + c.drawn / 8, 4 + c.drawn / 2);  // on the badge
        EXPECT_GT(GetBValue(ring), GetRValue(ring) + 100) << c.size;
        EXPECT_EQ(GetPixel(m.dc, 4 + c.drawn / 2, 4 + c.drawn / 2), RGB(255, 255, 255)) << c.size;  // the white centre
        EXPECT_EQ(GetPixel(m.dc, 4 + c.drawn + 1, 4 + c.drawn / 2), RGB(255, 255, 255)) << c.size;  // past the icon
        Free(m);
    }
    DeleteObject(green);
}

TEST_F(GdiTest, VersionIsModernAndShortRecordsAreRefused)
{
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof(v);
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_GT(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(v.szCSDVersion[0], 0);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionExW(&ex));
    EXPECT_EQ(ex.dwMajorVersion, v.dwMajorVersion);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    OSVERSIONINFOW bad{};
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&bad));
    EXPECT_EQ(bad.dwMajorVersion, 0u);
    EXPECT_FALSE(GetVersionExW(static_cast<OSVERSIONINFOW*>(nullptr)));
}

// ---- .bmp files written here byte by byte --------------------------------------------------------

void Put16(std::string& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void Put32(std::string& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A bottom-up BI_RGB file; `pixel(x, y)` gives the stored value (BGR bytes or a palette index).
template <typename Pixel>
std::string MakeBmp(int w, int h, int bits, const std::vector<unsigned>& palette, Pixel pixel, bool topDown = false)
{
    const int rowBytes = ((w * bits + 31) / 32) * 4;
    const unsigned offset = 14 + 40 + static_cast<unsigned>(palette.size()) * 4;
    std::string b = "BM";
    Put32(b, offset + static_cast<unsigned>(rowBytes * h));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<unsigned>(w));
    Put32(b, static_cast<unsigned>(topDown ? -h : h));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    Put32(b, 0);
    Put32(b, static_cast<unsigned>(rowBytes * h));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<unsigned>(palette.size()));
    Put32(b, 0);
    for (unsigned c : palette) Put32(b, c);  // 0x00RRGGBB as B, G, R, 0
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        std::string row;
        for (int x = 0; x < w; ++x) {
            const unsigned v = pixel(x, y);
            if (bits == 24) {
                row += char(v & 0xFF);          // blue
                row += char((v >> 8) & 0xFF);   // green
                row += char((v >> 16) & 0xFF);  // red
            } else {
                row += char(v);
            }
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        b += row;
    }
    return b;
}

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + "orma-bmp-" + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(GdiTest, LoadImageReadsTwentyFourAndEightBitBmpFiles)
{
    // 3 x 2 pixels: rows padded to four bytes, stored bottom-up, so a layout slip shows.
    auto rgb24 = [](int x, int y) {
        return static_cast<unsigned>(((x * 80 + 10) << 16) | ((y * 100 + 20) << 8) | (x + y * 3 + 1));
    };
    const std::vector<unsigned> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    auto idx8 = [](int x, int y) { return static_cast<unsigned>((x + 2 * y) % 5); };
    struct Case {
        const char* name;
        std::string bytes;
        std::function<COLORREF(int, int)> want;
    };
    auto from24 = [&](int x, int y) {
        const unsigned v = rgb24(x, y);
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    auto from8 = [&](int x, int y) {
        const unsigned v = palette[idx8(x, y)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    const Case cases[] = {
        {"24.bmp", MakeBmp(3, 2, 24, {}, rgb24), from24},
        {"24td.bmp", MakeBmp(3, 2, 24, {}, rgb24, true), from24},
        {"8.bmp", MakeBmp(3, 2, 8, palette, idx8), from8},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp(c.name, c.bytes);
        const std::u16string wide(path.begin(), path.end());
        auto* bmp = static_cast<HBITMAP>(LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bmp, nullptr) << c.name;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bmp, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, 3);
        EXPECT_EQ(info.bmHeight, 2);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dc, x, y), c.want(x, y)) << c.name << " " << x << "," << y;
        SelectObject(dc, old);
        plat::ForgetDrawState(dc);
        DeleteDC(dc);
        DeleteObject(bmp);
        // A requested size stretches: 6 x 4 doubles every pixel.
        auto* big = static_cast<HBITMAP>(LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 6, 4, LR_LOADFROMFILE));
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->Width(), 6);
        EXPECT_EQ(big->Image().pixel(5, 3) & 0xFFFFFF, big->Image().pixel(4, 2) & 0xFFFFFF);
        DeleteObject(big);
        std::remove(path.c_str());
    }
    // Truncated pixel data, a missing file, and a wrong request give no bitmap.
    const std::string whole = MakeBmp(3, 2, 24, {}, rgb24);
    const std::string cut = WriteTemp("cut.bmp", whole.substr(0, 40));
    const std::u16string wcut(cut.begin(), cut.end());
    EXPECT_EQ(LoadImageW(nullptr, wcut.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    std::remove(cut.c_str());
    EXPECT_EQ(LoadImageW(nullptr, u"/nonexistent/x.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, wcut.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

// The bounding box of the pixels of one colour (empty when there are none).
QRect BoxOf(HDC dc, int w, int h, COLORREF colour)
{
    QRect box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(dc, x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(GdiTest, DrawTextPlacesTheLineByItsAlignmentFlags)
{
    // An opaque background paints the line's cell exactly: with text and background in one
    // colour, that colour's bounding box is where the line went.
    Mem m = MakeMem(100, 40, RGB(255, 255, 255));
    const COLORREF ink = RGB(0, 128, 0);
    SetBkMode(m.dc, OPAQUE);
    SetBkColor(m.dc, ink);
    SetTextColor(m.dc, ink);
    const char16_t* text = u"Wq";
    RECT calc{0, 0, 100, 40};
    const int h = DrawTextW(m.dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    const int w = calc.right - calc.left;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    ASSERT_LT(w, 80);
    ASSERT_LT(h, 30);
    const RECT box{10, 5, 90, 35};
    struct Case {
        UINT format;
        int left;
        int top;
    };
    const Case cases[] = {
        {DT_SINGLELINE | DT_LEFT | DT_TOP, 10, 5},
        {DT_SINGLELINE | DT_RIGHT, 90 - w, 5},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 10 + (80 - w) / 2, 5 + (30 - h) / 2},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 90 - w, 35 - h},
        // Vertical placement is for single lines only; several lines start at the top.
        {DT_BOTTOM | DT_CENTER, 10 + (80 - w) / 2, 5},
        {DT_VCENTER | DT_WORDBREAK, 10, 5},
    };
    for (const Case& c : cases) {
        RECT all{0, 0, 100, 40};
        FillSolidRect(m.dc, &all, RGB(255, 255, 255));
        RECT r = box;
        EXPECT_EQ(DrawTextW(m.dc, text, -1, &r, c.format), h) << std::hex << c.format;
        EXPECT_EQ(BoxOf(m.dc, 100, 40, ink), QRect(c.left, c.top, w, h)) << std::hex << c.format;
    }
    // A line longer than the rectangle is cut at its edges unless DT_NOCLIP.
    const char16_t* longText = u"a line far too long for the rectangle";
    RECT all{0, 0, 100, 40};
    FillSolidRect(m.dc, &all, RGB(255, 255, 255));
    RECT r = box;
    DrawTextW(m.dc, longText, -1, &r, DT_SINGLELINE);
    EXPECT_EQ(BoxOf(m.dc, 100, 40, ink), QRect(10, 5, 80, h));
    FillSolidRect(m.dc, &all, RGB(255, 255, 255));
    r = box;
    DrawTextW(m.dc, longText, -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(BoxOf(m.dc, 100, 40, ink).right(), 99);

    // Tabs expand to stops every eight characters; a path keeps its end when shortened.
    SIZE eight;
    GetTextExtentPoint32W(m.dc, u"ab      ", 8, &eight);
    RECT tab{0, 0, 1000, 40};
    DrawTextW(m.dc, u"ab\tc", -1, &tab, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    SIZE withC;
    GetTextExtentPoint32W(m.dc, u"ab      c", 9, &withC);
    EXPECT_EQ(tab.right, withC.cx);
    EXPECT_GT(tab.right, eight.cx);
    Free(m);

    HDC dc = CreateCompatibleDC(nullptr);
    const std::u16string path = u"C:\\Program Files\\Orma\\Skins\\Default\\main.bmp";
    RECT full{0, 0, 1000, 20};
    DrawTextW(dc, path.c_str(), -1, &full, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    RECT narrow{0, 0, full.right / 2, 20};
    DrawTextW(dc, path.c_str(), -1, &narrow, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    EXPECT_LE(narrow.right, full.right / 2);
    EXPECT_GT(narrow.right, 0);
    // DT_HIDEPREFIX drops the '&' as the prefix rule does, without drawing an underline.
    RECT hidden{0, 0, 500, 20}, plain{0, 0, 500, 20};
    DrawTextW(dc, u"&Open", -1, &hidden, DT_CALCRECT | DT_SINGLELINE | DT_HIDEPREFIX);
    DrawTextW(dc, u"Open", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(hidden.right, plain.right);
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
}

TEST_F(GdiTest, RectanglesFramesAndFocusRectanglesArePixelExact)
{
    const COLORREF bg = RGB(255, 255, 255);
    Mem m = MakeMem(20, 20, bg);
    // Rectangle: the pen's line on the outermost pixels (right and bottom exclusive), the brush inside.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH fill = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = plat::SelectDcObject(m.dc, pen);
    HGDIOBJ oldBrush = plat::SelectDcObject(m.dc, fill);
    ASSERT_TRUE(Rectangle(m.dc, 2, 3, 12, 10));
    struct Px {
        int x, y;
        COLORREF c;
    };
    for (const Px& p :
         {Px{2, 3, RGB(255, 0, 0)}, Px{11, 3, RGB(255, 0, 0)}, Px{2, 9, RGB(255, 0, 0)}, Px{11, 9, RGB(255, 0, 0)},
          Px{3, 4, RGB(0, 0, 255)}, Px{10, 8, RGB(0, 0, 255)}, Px{12, 3, bg}, Px{2, 10, bg}, Px{1, 3, bg}}) {
        EXPECT_EQ(GetPixel(m.dc, p.x, p.y), p.c) << p.x << "," << p.y;
    }
    // Without a pen the brush fills one pixel less to the right and bottom.
    plat::SelectDcObject(m.dc, GetStockObject(NULL_PEN));
    RECT all{0, 0, 20, 20};
    FillSolidRect(m.dc, &all, bg);
    Rectangle(m.dc, 2, 3, 12, 10);
    EXPECT_EQ(BoxOf(m.dc, 20, 20, RGB(0, 0, 255)), QRect(2, 3, 9, 6));
    plat::SelectDcObject(m.dc, oldPen);
    plat::SelectDcObject(m.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(fill);

    // Draw3dRect: top and left lines in the first colour, right and bottom (with both far
    // corners) in the second.
    FillSolidRect(m.dc, &all, bg);
    const COLORREF tl = RGB(10, 20, 30), br = RGB(200, 100, 50);
    Draw3dRect(m.dc, 1, 1, 8, 6, tl, br);
    for (const Px& p : {Px{1, 1, tl}, Px{7, 1, tl}, Px{1, 5, tl}, Px{8, 1, br}, Px{1, 6, br}, Px{8, 6, br},
                        Px{4, 6, br}, Px{8, 3, br}, Px{2, 2, bg}, Px{9, 1, bg}, Px{1, 7, bg}}) {
        EXPECT_EQ(GetPixel(m.dc, p.x, p.y), p.c) << p.x << "," << p.y;
    }

    // FrameRect: a one-pixel ring in the brush.
    FillSolidRect(m.dc, &all, bg);
    HBRUSH ring = CreateSolidBrush(RGB(0, 200, 0));
    RECT fr{4, 4, 9, 8};
    FrameRect(m.dc, &fr, ring);
    EXPECT_EQ(BoxOf(m.dc, 20, 20, RGB(0, 200, 0)), QRect(4, 4, 5, 4));
    EXPECT_EQ(GetPixel(m.dc, 5, 5), bg);
    DeleteObject(ring);

    // DrawFocusRect inverts every other pixel of the outline: drawing it twice takes it away.
    FillSolidRect(m.dc, &all, bg);
    RECT focus{2, 2, 12, 9};
    DrawFocusRect(m.dc, &focus);
    EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 3, 2), bg);
    EXPECT_EQ(GetPixel(m.dc, 4, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 5, 5), bg);
    EXPECT_EQ(BoxOf(m.dc, 20, 20, RGB(0, 0, 0)), QRect(2, 2, 10, 7));
    DrawFocusRect(m.dc, &focus);
    EXPECT_TRUE(BoxOf(m.dc, 20, 20, RGB(0, 0, 0)).isEmpty());
    Free(m);
}

TEST_F(GdiTest, ClipRegionsLimitDrawingAndAreCopiedWhenSelected)
{
    Mem m = MakeMem(20, 20, RGB(255, 255, 255));
    HRGN clip = CreateRectRgn(0, 0, 10, 10);
    HRGN hole = CreateRectRgn(4, 4, 6, 6);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    EXPECT_EQ(SelectClipRgn(m.dc, clip), COMPLEXREGION);
    // The context keeps its own copy: the caller's region may go at once.
    DeleteObject(clip);
    DeleteObject(hole);
    RECT box{};
    GetClipBox(m.dc, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    RECT all{0, 0, 20, 20};
    FillSolidRect(m.dc, &all, RGB(0, 0, 0));
    // Outside the clip a pixel cannot be read (CLR_INVALID), as GDI has it.
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 4, 4), CLR_INVALID);
    // SaveDC keeps the clip; removing it lets drawing reach everywhere again.
    const int level = SaveDC(m.dc);
    EXPECT_EQ(SelectClipRgn(m.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetPixel(m.dc, 4, 4), RGB(255, 255, 255));  // the hole was not painted
    EXPECT_EQ(GetPixel(m.dc, 10, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 9, 9), RGB(0, 0, 0));
    FillSolidRect(m.dc, &all, RGB(0, 0, 255));
    RestoreDC(m.dc, level);
    FillSolidRect(m.dc, &all, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(m.dc, 15, 15), CLR_INVALID);
    SelectClipRgn(m.dc, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 4, 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 15, 15), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 255, 0));
    Free(m);
}

TEST_F(GdiTest, DeviceCapsMetricsSystemColoursAndFontEffects)
{
    unsetenv("ORMA_DPI");
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 96);
    setenv("ORMA_DPI", "120", 1);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 120);
    setenv("ORMA_DPI", "nonsense", 1);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
    unsetenv("ORMA_DPI");
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYHSCROLL), 0);

    // The system colour brushes paint their colours and survive DeleteObject.
    Mem m = MakeMem(4, 4, RGB(1, 1, 1));
    for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_MENUTEXT}) {
        HBRUSH b = GetSysColorBrush(index);
        DeleteObject(b);  // a stock object: ignored
        EXPECT_EQ(GetSysColorBrush(index), b);
        RECT r{0, 0, 4, 4};
        FillRect(m.dc, &r, b);
        EXPECT_EQ(GetPixel(m.dc, 2, 2), GetSysColor(index)) << index;
        // The class-brush form "COLOR_x + 1" is the same brush.
        FillSolidRect(m.dc, &r, RGB(1, 1, 1));
        FillRect(m.dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1)));
        EXPECT_EQ(GetPixel(m.dc, 2, 2), GetSysColor(index)) << index;
    }
    EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT));
    Free(m);

    // Font effects, the default height, the GB2312 hint and a face name that fills all 32 units
    // with no terminator (read no further than the record).
    struct FontCase {
        LONG height;
        LONG weight;
        BYTE underline;
        BYTE strike;
        BYTE charset;
        std::u16string face;
        int pixelSize;
    };
    const FontCase fonts[] = {
        {-14, FW_NORMAL, 1, 0, DEFAULT_CHARSET, u"Tahoma", 14},
        {-14, FW_BOLD, 0, 1, GB2312_CHARSET, u"\u5b8b\u4f53", 14},
        {0, 0, 0, 0, GB2312_CHARSET, u"Arial", 12},
        {-9, FW_NORMAL, 0, 0, DEFAULT_CHARSET, std::u16string(32, u'X'), 9},
    };
    for (const FontCase& c : fonts) {
        LOGFONTW lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strike;
        lf.lfCharSet = c.charset;
        std::copy(c.face.begin(), c.face.begin() + std::min<std::size_t>(c.face.size(), LF_FACESIZE), lf.lfFaceName);
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Font().pixelSize(), c.pixelSize);
        EXPECT_EQ(f->Font().underline(), c.underline != 0);
        EXPECT_EQ(f->Font().strikeOut(), c.strike != 0);
        EXPECT_EQ(f->Font().weight(), c.weight == FW_BOLD ? QFont::Bold : QFont::Normal);
        // Chinese always has a CJK family to fall back on, whatever the face.
        EXPECT_TRUE(f->Font().families().contains(QStringLiteral("Noto Sans CJK SC")));
        LOGFONTW back{};
        GetObjectW(f, sizeof(back), &back);
        EXPECT_EQ(std::memcmp(&back, &lf, sizeof(lf)), 0);
        DeleteObject(f);
    }
}

// Paints its left half blue and the rest in the key colour, whatever its size.
LRESULT HalfKeyPaint(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        FillSolidRect(dc, &c, RGB(255, 0, 255));
        RECT left{0, 0, c.right / 2, c.bottom};
        FillSolidRect(dc, &left, RGB(0, 0, 255));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(GdiTest, ColourKeyShapeFollowsThePaintAfterResizeAndGivesWayToARegion)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HalfKeyPaint;
        wc.lpszClassName = u"OrmaHalfKey";
        RegisterClassW(&wc);
    }
    HWND top = CreateWindowExW(0, u"OrmaHalfKey", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_TRUE(top);
    // Not layered: no colour key.
    EXPECT_FALSE(SetLayeredWindowAttributes(top, RGB(255, 0, 255), 128, LWA_COLORKEY));
    SetWindowLongW(top, GWL_EXSTYLE, static_cast<LONG>(WS_EX_LAYERED));
    EXPECT_TRUE(SetLayeredWindowAttributes(top, RGB(255, 0, 255), 128, LWA_COLORKEY));
    UpdateWindow(top);
    auto shape = [&] { return plat::ui::WindowShape(top); };
    EXPECT_TRUE(shape().contains(QPoint(10, 10)));
    EXPECT_FALSE(shape().contains(QPoint(60, 10)));

    // A resizable skin: after the resize and its paint the shape is the new picture's.
    SetWindowPos(top, nullptr, 0, 0, 200, 50, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(top);
    EXPECT_TRUE(shape().contains(QPoint(90, 10)));
    EXPECT_FALSE(shape().contains(QPoint(150, 10)));

    // Region mode wins over the key while a region is set; the window owns the region, and
    // GetWindowRgn hands out a copy.
    SetWindowRgn(top, CreateRectRgn(0, 0, 20, 20), TRUE);
    EXPECT_TRUE(shape().contains(QPoint(10, 10)));
    EXPECT_FALSE(shape().contains(QPoint(30, 10)));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(top, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 20);
    DeleteObject(copy);
    // An empty region leaves nothing of the window.
    SetWindowRgn(top, CreateRectRgn(0, 0, 0, 0), TRUE);
    EXPECT_FALSE(shape().contains(QPoint(10, 10)));
    SetWindowRgn(top, nullptr, TRUE);
    EXPECT_TRUE(shape().contains(QPoint(90, 10)));
    EXPECT_FALSE(shape().contains(QPoint(150, 10)));
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(top, none), RGN_ERROR);
    DeleteObject(none);

    // Leaving layered mode ends the colour key: the whole rectangle again.
    SetWindowLongW(top, GWL_EXSTYLE, 0);
    EXPECT_TRUE(shape().isEmpty());
    DestroyWindow(top);
}

}  // namespace
