// skin_stretch_paint_ms: one nine-part paint of a 400 x 300 skin background stretched around its
// resize point to a 1000 x 700 window (the main frame's background at a common size), into a
// memory bitmap of the window's size, as the window's off-screen paint does. Prints `name value`
// lines; the median of the runs.
#include "skinui/skinkit/skin_draw.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    constexpr int kImageWidth = 400;
    constexpr int kImageHeight = 300;
    constexpr int kWidth = 1000;
    constexpr int kHeight = 700;
    constexpr int kRuns = 40;

    // A background with a gradient, so every pixel differs from its neighbours.
    HBITMAP image = CreateCompatibleBitmap(nullptr, kImageWidth, kImageHeight);
    HDC imageDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            SetPixel(imageDc, x, y, RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(x + y)));
    SelectObject(imageDc, oldImage);
    DeleteDC(imageDc);

    HBITMAP target = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        SkinKit::DrawResizedBitmap(dc, kWidth, kHeight, image, 200, 150);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("skin_stretch_paint_ms %.2f\n", ms[ms.size() / 2]);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(image);
    return 0;
}
