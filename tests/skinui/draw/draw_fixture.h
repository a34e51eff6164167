// Shared set-up of the drawing tests: memory bitmaps whose every pixel tells where it came from,
// pixel read-back, and a fixture that proves every test frees each GDI object it makes.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/ui/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace drawtest {

// A pixel of a "coordinate" image: the red channel holds x, the green channel y.
constexpr COLORREF At(int x, int y) { return RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 200); }
// What a destination holds where nothing was drawn.
constexpr COLORREF kUntouched = RGB(1, 2, 3);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A bitmap of width x height whose pixel (x, y) is colour(x, y).
inline HBITMAP MakeBitmap(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

inline HBITMAP CoordinateBitmap(int width, int height) { return MakeBitmap(width, height, At); }

// A bitmap from rows of text: 'M' a magenta pixel, any other character a pixel of its own colour.
inline HBITMAP PictureBitmap(const std::vector<std::string>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    return MakeBitmap(width, height, [&](int x, int y) { return rows[y][x] == 'M' ? kMagenta : At(x, y); });
}

// A memory context holding its own bitmap of width x height, filled with `fill`.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = kUntouched)
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)),
          bitmap_(CreateCompatibleBitmap(nullptr, width, height))
    {
        old_ = SelectObject(dc_, bitmap_);
        RECT r{0, 0, width, height};
        FillSolidRect(dc_, &r, fill);
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

// Reads a bitmap's pixel through a context of its own.
inline COLORREF BitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

inline std::string Describe(COLORREF c)
{
    return "RGB(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c)) + ")";
}

// Counts every kind of GDI object before a test and checks the same counts after it.
class GdiCountingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stock objects live for the process: make them before counting.
        for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
        for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
            before_[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
    }
    void TearDown() override
    {
        for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
            EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), before_[t]) << "GDI object kind " << t;
    }

private:
    long before_[static_cast<int>(plat::GdiObjectType::Count)] = {};
};

}  // namespace drawtest
