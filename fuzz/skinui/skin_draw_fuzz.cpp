// Arbitrary sizes, points and bitmap dimensions for the skin drawing routines. The first bytes
// give an image (1..24 x 1..24, four colours, magenta among them) and a canvas (1..48 x 1..48);
// the rest is a run of operations, each a routine with its numbers taken from the input: small
// ones mostly, the ends of the int range and huge sizes sometimes. After every operation the
// canvas is checked: nothing outside the area a routine was asked to draw changed, and nothing
// but the image's colours (or the defined fill) reached the canvas. Regions are checked against
// the pixels they were cut from. Every GDI object made is freed by the end of each input.
#include "platform/gdi/gdi.h"
#include "platform/ui/winuser.h"
#include "skinui/skinkit/skin_draw.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kPalette[4] = {kMagenta, RGB(200, 30, 40), RGB(20, 180, 60), RGB(30, 60, 210)};
constexpr std::uint32_t kBackground = 0x00010203u;  // as the canvas bits hold it: 0x00RRGGBB

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int Small(int lo, int hi) { return lo + Byte() % (hi - lo + 1); }
    // Mostly a small number around the canvas; sometimes an end of the range or a huge size.
    int Number()
    {
        const std::uint8_t kind = Byte();
        if (kind < 200) return static_cast<int>(Byte()) - 40;
        constexpr int kExtremes[] = {INT_MIN, INT_MAX, INT_MAX - 1, INT_MIN + 1, 1000000000, -1000000000, 8192, -1};
        return kExtremes[kind % 8];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

std::uint32_t Bits(COLORREF c)
{
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

// A 32-bit top-down section whose bits the checks read directly.
struct Canvas {
    Canvas(int width, int height) : width(width), height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void Clear()
    {
        for (int i = 0; i < width * height; ++i) bits[i] = kBackground;
    }
    std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu; }
    // Nothing outside [left, right) x [top, bottom) changed; inside, only image colours (and the
    // fill of parts outside a source) or the background.
    void Expect(long long left, long long top, long long right, long long bottom, bool magentaAllowed) const
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = At(x, y);
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                if (!inside) {
                    Check(v == kBackground);
                    continue;
                }
                bool known = v == kBackground || v == Bits(SkinKit::kOutsideSourceFill);
                for (COLORREF c : kPalette) known = known || (v == Bits(c) && (c != kMagenta || magentaAllowed));
                Check(known);
            }
        }
    }

    int width;
    int height;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

long LiveObjects()
{
    long n = 0;
    for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
        n += plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
    return n;
}

void Run(Input& in)
{
    const int imageWidth = in.Small(1, 24);
    const int imageHeight = in.Small(1, 24);
    std::vector<COLORREF> pixels(static_cast<std::size_t>(imageWidth) * imageHeight);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t b = in.Byte();
        for (std::size_t k = 0; k < 4 && i + k < pixels.size(); ++k) pixels[i + k] = kPalette[(b >> (2 * k)) & 3];
    }
    HBITMAP image = CreateCompatibleBitmap(nullptr, imageWidth, imageHeight);
    HDC imageDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            SetPixel(imageDc, x, y, pixels[static_cast<std::size_t>(y) * imageWidth + x]);
    // The routines that take the bitmap select it into contexts of their own.
    SelectObject(imageDc, oldImage);

    Canvas canvas(in.Small(1, 48), in.Small(1, 48));
    for (int op = 0; op < 24 && !in.Empty(); ++op) {
        canvas.Clear();
        const std::uint8_t which = in.Byte() % 8;
        const int a = in.Number(), b = in.Number(), c = in.Number(), d = in.Number();
        const int e = in.Number(), f = in.Number();
        switch (which) {
        case 0:
            SkinKit::DrawResizedBitmap(canvas.dc, a, b, image, c, d);
            canvas.Expect(0, 0, a, b, true);
            break;
        case 1:
            SkinKit::DrawResizedBitmapAt(canvas.dc, a, b, c, d, image, e, f);
            canvas.Expect(a, b, static_cast<long long>(a) + c, static_cast<long long>(b) + d, true);
            break;
        case 2: {
            HBITMAP made = nullptr;
            const int r = SkinKit::CreateResizedBitmap(image, &made, a, b, c, d);
            Check((r == 0) == (made != nullptr));
            if (made) DeleteObject(made);
            break;
        }
        case 3: {
            HBITMAP part = nullptr;
            const int r = SkinKit::CopyBitmapPart(image, &part, a, b, c, d);
            Check((r == 0) == (part != nullptr));
            if (part) {
                BITMAP bm{};
                GetObjectW(part, sizeof bm, &bm);
                Check(bm.bmWidth == c && bm.bmHeight == d);
                DeleteObject(part);
            }
            break;
        }
        case 4: {
            oldImage = SelectObject(imageDc, image);
            SkinKit::TileBlt(canvas.dc, a, b, c, d, imageDc, in.Number(), in.Number(), e, f);
            SelectObject(imageDc, oldImage);
            canvas.Expect(a, b, static_cast<long long>(a) + c, static_cast<long long>(b) + d, true);
            break;
        }
        case 5: {
            oldImage = SelectObject(imageDc, image);
            const int sx = in.Number();
            const int sy = in.Number();
            SkinKit::DrawTransparentBitmap(canvas.dc, a, b, c, d, imageDc, sx, sy, e, f, kMagenta);
            SelectObject(imageDc, oldImage);
            canvas.Expect(a, b, static_cast<long long>(a) + c, static_cast<long long>(b) + d, false);
            break;
        }
        case 6:
            SkinKit::BitBltBitmap(canvas.dc, a, b, c, image, d, e);
            canvas.Expect(0, a, b, static_cast<long long>(a) + c, true);
            break;
        default: {
            // The region of a window of a small size, pixel by pixel against the image.
            const int width = in.Small(0, 40) - 2;
            const int height = in.Small(0, 40) - 2;
            HRGN region = SkinKit::CreateRgnFromBitmap(image, width, height, kMagenta);
            Check(region != nullptr);
            for (int y = -1; y <= height; ++y) {
                for (int x = -1; x <= width; ++x) {
                    const bool inWindow = x >= 0 && y >= 0 && x < width && y < height;
                    const bool masked = x < imageWidth && y < imageHeight && inWindow &&
                                        pixels[static_cast<std::size_t>(y) * imageWidth + x] == kMagenta;
                    Check((PtInRegion(region, x, y) != FALSE) == (inWindow && !masked));
                }
            }
            DeleteObject(region);
            break;
        }
        }
    }
    DeleteDC(imageDc);
    DeleteObject(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const long before = LiveObjects();
    {
        Input in(data, size);
        Run(in);
    }
    Check(LiveObjects() == before);
    return 0;
}
