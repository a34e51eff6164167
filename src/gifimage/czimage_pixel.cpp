// The pixel layer of CzImage: palette, pixel access, alpha and selection planes, sampling
// outside the image and interpolation.
#include "gifimage/czimage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reads and writes single pixels of an in-memory DIB whose header, optional palette and rows sit
// in one block, and builds resampled colours on top of that. The Blind methods do the address
// arithmetic with no checks; their checked counterparts test the image and the coordinates first
// and then call them. A non-zero biClrUsed marks a palette image, and zero sends pixel access down
// the three-bytes-per-pixel path. Sampling runs from the area average or the interpolator through
// GetPixelColorWithOverflow, which decides what a coordinate outside the image yields, to
// BlindGetPixelColor. Alpha and selection are separate planes of one byte per pixel, without row
// padding.
constexpr float kPi = 3.14159265358979323846f;

inline std::uint8_t ClampByte(float v)
{
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 255.0f) return 255;
    // Adding 0.5 before the truncating cast rounds to nearest, so 127.5 becomes 128. The two tests
    // above keep the value in byte range, because converting an out-of-range float to an integer
    // is undefined.
    return static_cast<std::uint8_t>(v + 0.5f);
}

inline float Sinc(float t)
{
    // The formula below would divide zero by zero here; 1 is its limit.
    if (t == 0.0f) return 1.0f;
    const float a = kPi * t;
    return std::sin(a) / a;
}

// -0.25 gives -1, but an exact -1.0 gives -2. The fraction x - x0 is then 1 instead of 0, so in
// the bilinear case the full weight simply moves to the neighbour x0 + 1, which is the same pixel.
inline long Floor0(float v)
{  // truncate toward zero, one less for negative values
    long i = static_cast<long>(v);
    if (v < 0) --i;
    return i;
}

}  // namespace

// ---- geometry ----

CzRectF CzRectF::CrossSection(const CzRectF& other) const
{
    CzRectF r;
    r.botLeft.x = std::max(botLeft.x, other.botLeft.x);
    r.botLeft.y = std::max(botLeft.y, other.botLeft.y);
    r.topRight.x = std::min(topRight.x, other.topRight.x);
    r.topRight.y = std::min(topRight.y, other.topRight.y);
    // Rectangles that only share an edge count as not overlapping, so an inverted rectangle is
    // never returned.
    if (r.botLeft.x >= r.topRight.x || r.botLeft.y >= r.topRight.y) return CzRectF();
    return r;
}

// ---- palette ----

RGBQUAD* CzImage::GetPalette() const
{
    // The palette starts directly behind the header in the same allocation, so the pointer is good
    // only as long as that block is.
    if (pDib && head.biClrUsed)
        return reinterpret_cast<RGBQUAD*>(static_cast<std::uint8_t*>(pDib) + sizeof(BITMAPINFOHEADER));
    return nullptr;
}

RGBQUAD CzImage::GetPaletteColor(std::uint8_t idx) const
{
    RGBQUAD rgb{0, 0, 0, 0};
    // An index at or above biClrUsed yields black with a zero reserved byte instead of reading
    // past the table. BlindGetPixelColor depends on this, since an 8-bit pixel can hold 200 while
    // the palette has 16 entries.
    if (pDib && head.biClrUsed && idx < head.biClrUsed) rgb = GetPalette()[idx];
    return rgb;
}

void CzImage::SetPalette(std::uint32_t n, const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b)
{
    if (!pDib || !head.biClrUsed || !r) return;
    // A missing channel copies the one before it, so passing only r sets a grey ramp.
    if (!g) g = r;
    if (!b) b = g;
    RGBQUAD* pal = GetPalette();
    // Surplus colours are ignored, and with fewer than biClrUsed the remaining entries keep their
    // old values.
    const std::uint32_t m = std::min(n, head.biClrUsed);
    for (std::uint32_t i = 0; i < m; ++i) {
        pal[i].rgbRed = r[i];
        pal[i].rgbGreen = g[i];
        pal[i].rgbBlue = b[i];
    }
    // GetNearestIndex remembers its last answer, which belongs to the old colours; without this
    // reset it could return a stale index.
    info.last_c_isvalid = false;
}

void CzImage::SetPalette(const RGBQUAD* pPal, std::uint32_t nColors)
{
    if (!pPal || !pDib || !head.biClrUsed) return;
    const std::size_t bytes =
        std::min<std::size_t>(GetPaletteSize(), static_cast<std::size_t>(nColors) * sizeof(RGBQUAD));
    // memmove, unlike memcpy, allows pPal to point into this image's own palette.
    std::memmove(GetPalette(), pPal, bytes);
    info.last_c_isvalid = false;
}

// True only for the identity ramp, where entry i is the grey (i, i, i) and an index can therefore
// be used directly as a brightness. A palette of greys in another order does not qualify.
bool CzImage::IsGrayScale() const
{
    const RGBQUAD* pal = GetPalette();
    if (!pal || !head.biClrUsed) return false;
    for (std::uint32_t i = 0; i < head.biClrUsed; ++i)
        if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i) return false;
    return true;
}

// Finds the palette entry with the smallest squared distance in blue, green and red. The last
// colour and its result are cached, which pays off when runs of equal pixels are written through
// SetPixelColor.
std::uint8_t CzImage::GetNearestIndex(RGBQUAD c)
{
    if (!pDib || !head.biClrUsed) return 0;
    std::uint32_t cv, lv;
    // The comparison covers all four bytes, so a colour that differs only in rgbReserved misses
    // the cache and is searched again, with the same result.
    std::memcpy(&cv, &c, 4);
    std::memcpy(&lv, &info.last_c, 4);
    if (info.last_c_isvalid && cv == lv) return info.last_c_index;
    info.last_c = c;
    info.last_c_isvalid = true;
    const RGBQUAD* pal = GetPalette();
    // A non-zero biClrImportant limits the search to the leading entries, so later ones are never
    // chosen.
    std::uint32_t n = head.biClrImportant ? std::min(head.biClrImportant, head.biClrUsed) : head.biClrUsed;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry examined
    // always replaces it.
    long best = 200000;
    std::uint8_t j = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const long db = static_cast<long>(pal[i].rgbBlue) - c.rgbBlue;
        const long dg = static_cast<long>(pal[i].rgbGreen) - c.rgbGreen;
        const long dr = static_cast<long>(pal[i].rgbRed) - c.rgbRed;
        const long d = db * db + dg * dg + dr * dr;
        if (d == 0) {
            j = static_cast<std::uint8_t>(i);
            break;
        }
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (d < best) {
            best = d;
            j = static_cast<std::uint8_t>(i);
        }
    }
    info.last_c_index = j;
    return j;
}

// ---- pixels ----

std::uint8_t CzImage::BlindGetPixelIndex(long x, long y) const
{
    const std::uint8_t* row = info.pImage + static_cast<std::size_t>(y) * info.dwEffWidth;
    switch (head.biBitCount) {
    case 8: return row[x];
    case 4: {
        // Two pixels share a byte, the even x in the high half: x = 5 reads the low half of
        // row[2].
        const std::uint8_t b = row[x >> 1];
        return (x & 1) ? (b & 0x0F) : static_cast<std::uint8_t>(b >> 4);
    }
    // The leftmost pixel is the top bit: x = 10 reads row[1] shifted right by 5.
    case 1: return static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
    default: return 0;
    }
}

std::uint8_t CzImage::GetPixelIndex(long x, long y) const
{
    if (!pDib || !head.biClrUsed) return 0;
    if (!IsInside(x, y)) {
        if (info.nBkgndIndex >= 0) return static_cast<std::uint8_t>(info.nBkgndIndex);
        return *info.pImage;
    }
    return BlindGetPixelIndex(x, y);
}

void CzImage::BlindSetPixelIndex(long x, long y, std::uint8_t i)
{
    std::uint8_t* row = info.pImage + static_cast<std::size_t>(y) * info.dwEffWidth;
    switch (head.biBitCount) {
    case 8: row[x] = i; break;
    case 4: {
        std::uint8_t& b = row[x >> 1];
        // Only this pixel's half of the byte is replaced; the other half belongs to its neighbour
        // and must survive.
        if (x & 1)
            b = static_cast<std::uint8_t>((b & 0xF0) | (i & 0x0F));
        else
            b = static_cast<std::uint8_t>((b & 0x0F) | ((i & 0x0F) << 4));
        break;
    }
    case 1: {
        std::uint8_t& b = row[x >> 3];
        // The mask selects one of the eight pixels in the byte, for example 0x20 for x = 10, and
        // only the lowest bit of i is stored.
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        b = (i & 1) ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
        break;
    }
    default: break;
    }
}

void CzImage::SetPixelIndex(long x, long y, std::uint8_t i)
{
    if (!pDib || !head.biClrUsed || !IsInside(x, y)) return;
    BlindSetPixelIndex(x, y, i);
}

RGBQUAD CzImage::BlindGetPixelColor(long x, long y, bool bGetAlpha) const
{
    RGBQUAD rgb;
    if (head.biClrUsed) {
        rgb = GetPaletteColor(BlindGetPixelIndex(x, y));  // in bounds for any stored index
    } else {
        // True-colour pixels are stored as blue, green, red, and dwEffWidth is the distance in
        // bytes from one row to the next.
        const std::uint8_t* p =
            info.pImage + static_cast<std::size_t>(y) * info.dwEffWidth + static_cast<std::size_t>(x) * 3;
        rgb.rgbBlue = p[0];
        rgb.rgbGreen = p[1];
        rgb.rgbRed = p[2];
        rgb.rgbReserved = 0;
    }
    // Without an alpha plane the reserved byte stays as the palette supplied it, or 0 for true
    // colour.
    if (bGetAlpha && pAlpha) rgb.rgbReserved = BlindAlphaGet(x, y);
    return rgb;
}

RGBQUAD CzImage::GetPixelColor(long x, long y, bool bGetAlpha) const
{
    // Outside the image the answer depends on the background index. When it is negative, pixel (0,
    // 0) stands in; otherwise images below 24 bits use GetTransColor and the others nBkgndColor.
    // With no image and a negative index, nBkgndColor is returned.
    if (!pDib || !IsInside(x, y)) {
        if (info.nBkgndIndex < 0) {
            if (pDib) return BlindGetPixelColor(0, 0, bGetAlpha);
        } else if (head.biBitCount < 24) {
            return GetTransColor();
        }
        return info.nBkgndColor;
    }
    return BlindGetPixelColor(x, y, bGetAlpha);
}

void CzImage::SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha)
{
    if (!pDib || !IsInside(x, y)) return;
    // A palette image stores the nearest existing entry, so reading the pixel back may give a
    // different colour; the palette itself is not extended.
    if (head.biClrUsed) {
        BlindSetPixelIndex(x, y, GetNearestIndex(c));
    } else {
        std::uint8_t* p = info.pImage + static_cast<std::size_t>(y) * info.dwEffWidth + static_cast<std::size_t>(x) * 3;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    }
    // Alpha is written only into an existing plane; this call does not create one.
    if (bSetAlpha && pAlpha) AlphaSet(x, y, c.rgbReserved);
}

std::uint8_t* CzImage::BlindGetPixelPointer(long x, long y) const
{
    // Palette images store indices, not colour bytes, so callers must be ready for null.
    if (head.biClrUsed) return nullptr;
    return info.pImage + static_cast<std::size_t>(y) * info.dwEffWidth + static_cast<std::size_t>(x) * 3;
}

// ---- alpha and selection ----

bool CzImage::AlphaCreate()
{
    if (pAlpha) return true;
    if (!pDib) return false;
    const std::size_t n = static_cast<std::size_t>(GetWidth()) * GetHeight();
    // The plane is charged to the decode budget before it is allocated, so a refused charge leaves
    // the image without alpha and allocates nothing.
    if (!ChargeDecodeBudget(n)) return false;
    pAlpha = static_cast<std::uint8_t*>(std::malloc(n));
    // A new plane starts fully opaque, so creating it does not change how the image looks.
    if (pAlpha) std::memset(pAlpha, 255, n);
    return pAlpha != nullptr;
}

void CzImage::AlphaDelete()
{
    std::free(pAlpha);
    pAlpha = nullptr;
}

void CzImage::AlphaSet(long x, long y, std::uint8_t a)
{
    if (pAlpha && IsInside(x, y)) pAlpha[static_cast<std::size_t>(y) * GetWidth() + x] = a;
}

std::uint8_t* CzImage::AlphaGetPointer(long x, long y) const
{
    if (pAlpha && IsInside(x, y)) return pAlpha + static_cast<std::size_t>(y) * GetWidth() + x;
    return nullptr;
}

// Needs an existing alpha plane and coordinates inside the image; AlphaSet and AlphaGetPointer are
// the checked ways in.
std::uint8_t CzImage::BlindAlphaGet(long x, long y) const
{
    return pAlpha[static_cast<std::size_t>(y) * GetWidth() + x];
}

bool CzImage::AlphaSetFromGray(const CzImage& from)
{
    // The source must be an 8-bit identity grey ramp of the same size, because its pixel indices
    // are copied unchanged as alpha values.
    if (!from.IsGrayScale() || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight()) return false;
    if (from.GetBpp() != 8 || !pDib) return false;
    if (!pAlpha && !AlphaCreate()) return false;
    const std::size_t w = GetWidth();
    // Rows are copied one at a time because image rows can be padded, while the alpha plane packs
    // exactly w bytes per row.
    for (std::uint32_t y = 0; y < GetHeight(); ++y) std::memcpy(pAlpha + y * w, from.GetBits(y), w);
    return true;
}

bool CzImage::SelectionCreate()
{
    if (pSelection) return true;
    if (!pDib) return false;
    const std::size_t n = static_cast<std::size_t>(GetWidth()) * GetHeight();
    // The zero fill means that a new selection contains no pixels.
    pSelection = static_cast<std::uint8_t*>(std::calloc(n, 1));
    return pSelection != nullptr;
}

void CzImage::SelectionDelete()
{
    std::free(pSelection);
    pSelection = nullptr;
    // The box is left inverted, with left at the width and right at 0, so it encloses nothing.
    info.rSelectionBox.left = head.biWidth;
    info.rSelectionBox.bottom = head.biHeight;
    info.rSelectionBox.right = 0;
    info.rSelectionBox.top = 0;
}

// ---- sampling outside the image ----

void CzImage::OverflowCoordinates(long& x, long& y, int ofMethod) const
{
    if (IsInside(x, y)) return;
    const long w = static_cast<long>(GetWidth());
    const long h = static_cast<long>(GetHeight());
    if (w <= 0 || h <= 0) return;
    switch (ofMethod) {
    case OM_REPEAT:
        x = std::clamp(x, 0L, w - 1);
        y = std::clamp(y, 0L, h - 1);
        break;
    case OM_WRAP:
        x %= w;
        y %= h;
        // The remainder takes the sign of the dividend: with a width of 10, -1 % 10 is -1, and
        // adding the width gives column 9.
        if (x < 0) x += w;
        if (y < 0) y += h;
        break;
    case OM_MIRROR:
        if (x < 0)
            x = (-x) % w;
        else if (x >= w)
            x = w - (x % w) - 1;
        if (y < 0)
            y = (-y) % h;
        else if (y >= h)
            y = h - (y % h) - 1;
        break;
    default: break;
    }
}

void CzImage::OverflowCoordinates(float& x, float& y, int ofMethod) const
{
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    if (x >= 0 && x < w && y >= 0 && y < h) return;
    if (w <= 0 || h <= 0) return;
    switch (ofMethod) {
    case OM_REPEAT:
        // The upper limit is the centre of the last pixel, w - 1. Positions between w - 1 and w
        // count as inside and have already returned above.
        x = std::clamp(x, 0.0f, w - 1);
        y = std::clamp(y, 0.0f, h - 1);
        break;
    case OM_WRAP:
        x = std::fmod(x, w);
        y = std::fmod(y, h);
        if (x < 0) x += w;
        if (y < 0) y += h;
        break;
    case OM_MIRROR:
        if (x < 0)
            x = std::fmod(-x, w);
        else if (x >= w)
            x = w - (std::fmod(x, w) + 1);
        if (y < 0)
            y = std::fmod(-y, h);
        else if (y >= h)
            y = h - (std::fmod(y, h) + 1);
        break;
    default: break;
    }
}

// Returns the stored pixel when it lies inside, otherwise a substitute chosen by ofMethod. The
// fallback is rplColor, or white with a zero reserved byte, and it remains in force where a mode
// finds nothing better, such as OM_BACKGROUND without a background index.
RGBQUAD CzImage::GetPixelColorWithOverflow(long x, long y, int ofMethod, const RGBQUAD* rplColor) const
{
    if (pDib && IsInside(x, y)) return BlindGetPixelColor(x, y, true);
    RGBQUAD color = rplColor ? *rplColor : RGBQUAD{255, 255, 255, 0};
    switch (ofMethod) {
    case OM_BACKGROUND:
        if (info.nBkgndIndex >= 0) {
            if (head.biBitCount == 24)
                color = info.nBkgndColor;
            else
                color = GetTransColor();
        }
        break;
    case OM_TRANSPARENT:
        if (pAlpha) {
            // With an alpha plane the replacement colour is kept and only its alpha becomes zero.
            color.rgbReserved = 0;
        } else if (info.nBkgndIndex >= 0) {
            color = GetTransColor();
        }
        break;
    case OM_WRAP:
    case OM_REPEAT:
    case OM_MIRROR:
        if (pDib) {
            OverflowCoordinates(x, y, ofMethod);
            // Checked again because the mapping leaves the coordinates alone when the image has no
            // width or height.
            if (IsInside(x, y)) color = BlindGetPixelColor(x, y, true);
        }
        break;
    default: break;
    }
    return color;
}

// ---- interpolation ----

float CzImage::Kernel(int inMethod, float t)
{
    const float a = std::fabs(t);
    switch (inMethod) {
    case IM_BSPLINE:
        // The weights at distances 0 and 1 are 2/3 and 1/6, so even a sample exactly on a pixel is
        // blended with its neighbours.
        if (a < 1) return 2.0f / 3.0f - a * a + 0.5f * a * a * a;
        if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6.0f;
        return 0;
    case IM_BICUBIC:  // cubic convolution, a = -1
        if (a <= 1) return 1 - 2 * a * a + a * a * a;
        if (a <= 2) return 4 - 8 * a + 5 * a * a - a * a * a;
        return 0;
    case IM_BICUBIC2:  // cubic convolution, a = -0.5
    case IM_CATROM:
        if (a <= 1) return 1.5f * a * a * a - 2.5f * a * a + 1;
        if (a <= 2) return -0.5f * a * a * a + 2.5f * a * a - 4 * a + 2;
        return 0;
    case IM_LANCZOS:
        // The window reaches zero at distance 6, which is why the caller visits 12 taps per axis
        // for this kernel.
        if (a < 6) return Sinc(t) * Sinc(t / 6.0f);
        return 0;
    // The half-open interval gives a sample midway between two pixels to exactly one of them.
    case IM_BOX: return (t >= -0.5f && t < 0.5f) ? 1.0f : 0.0f;
    case IM_HERMITE:
        if (a < 1) return (2 * a - 3) * a * a + 1;
        return 0;
    case IM_HAMMING:
        if (a < 1) return 0.92f * ((2 * a - 3) * a * a) + 1;
        return 0;
    // This kernel has no cut-off of its own; the caller's 4 x 4 neighbourhood truncates it.
    case IM_SINC: return Sinc(t);
    case IM_BLACKMAN:
        if (a <= 1) return 0.42f + 0.5f * std::cos(kPi * t) + 0.08f * std::cos(2 * kPi * t);
        return 0;
    case IM_BESSEL:
        // The limit of the expression below, which would divide by zero at the centre.
        if (t == 0) return kPi / 4.0f;
        return static_cast<float>(std::cyl_bessel_j(1.0, static_cast<double>(kPi * a))) / (2.0f * a);
    case IM_GAUSSIAN: return std::exp(-2.0f * t * t) * std::sqrt(2.0f / kPi);
    case IM_QUADRATIC:
        if (a <= 0.5f) return 0.75f - a * a;
        if (a <= 1.5f) return 0.5f * (a - 1.5f) * (a - 1.5f);
        return 0;
    case IM_MITCHELL: {
        const float B = 1.0f / 3.0f, C = 1.0f / 3.0f;
        if (a < 1) return ((12 - 9 * B - 6 * C) * a * a * a + (-18 + 12 * B + 6 * C) * a * a + (6 - 2 * B)) / 6.0f;
        if (a < 2)
            return ((-B - 6 * C) * a * a * a + (6 * B + 30 * C) * a * a + (-12 * B - 48 * C) * a + (8 * B + 24 * C)) /
                   6.0f;
        return 0;
    }
    case IM_HANNING:
        if (a <= 1) return (0.5f + 0.5f * std::cos(kPi * t)) * Sinc(t);
        return 0;
    case IM_POWER:
        if (a < 1) return 1 - a * a;
        return 0;
    default: return 0;
    }
}

RGBQUAD CzImage::GetPixelColorInterpolated(float x, float y, int inMethod, int ofMethod, const RGBQUAD* rplColor) const
{
    const long width = static_cast<long>(GetWidth());
    const long height = static_cast<long>(GetHeight());
    if (inMethod == IM_NEAREST_NEIGHBOUR) {
        // Adding 0.5 picks the closest pixel centre: 2.4 reads column 2 and 2.6 reads column 3.
        return GetPixelColorWithOverflow(static_cast<long>(x + 0.5f), static_cast<long>(y + 0.5f), ofMethod, rplColor);
    }
    long x0 = Floor0(x);
    long y0 = Floor0(y);
    // This relies on the kernel methods being numbered contiguously from IM_BSPLINE to IM_POWER; a
    // method outside that range is treated as bilinear.
    if (inMethod < IM_BSPLINE || inMethod > IM_POWER) {  // bilinear
        // At x0 = -1 the right-hand neighbours are still inside, so the edge is blended; only
        // further out do none of the four corners touch the image.
        if (x0 < -1 || x0 >= width || y0 < -1 || y0 >= height) {
            if (ofMethod == OM_COLOR || ofMethod == OM_BACKGROUND || ofMethod == OM_TRANSPARENT)
                return GetPixelColorWithOverflow(-999, -999, ofMethod, rplColor);
            OverflowCoordinates(x, y, ofMethod);
            // The mapping moved x and y, so the cell must be derived again or the fractions below
            // would not match it.
            x0 = Floor0(x);
            y0 = Floor0(y);
        }
        const float tx = x - static_cast<float>(x0);
        const float ty = y - static_cast<float>(y0);
        RGBQUAD c00, c10, c01, c11;
        // When the whole cell is inside, the per-corner bounds tests can be skipped.
        if (pDib && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height) {
            c00 = BlindGetPixelColor(x0, y0, true);
            c10 = BlindGetPixelColor(x0 + 1, y0, true);
            c01 = BlindGetPixelColor(x0, y0 + 1, true);
            c11 = BlindGetPixelColor(x0 + 1, y0 + 1, true);
        } else {
            c00 = GetPixelColorWithOverflow(x0, y0, ofMethod, rplColor);
            c10 = GetPixelColorWithOverflow(x0 + 1, y0, ofMethod, rplColor);
            c01 = GetPixelColorWithOverflow(x0, y0 + 1, ofMethod, rplColor);
            c11 = GetPixelColorWithOverflow(x0 + 1, y0 + 1, ofMethod, rplColor);
        }
        // The four weights add up to 1: tx = 0.25 and ty = 0.5 give 0.375, 0.125, 0.375 and 0.125.
        const float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
        RGBQUAD r;
        r.rgbBlue = ClampByte(c00.rgbBlue * w00 + c10.rgbBlue * w10 + c01.rgbBlue * w01 + c11.rgbBlue * w11);
        r.rgbGreen = ClampByte(c00.rgbGreen * w00 + c10.rgbGreen * w10 + c01.rgbGreen * w01 + c11.rgbGreen * w11);
        r.rgbRed = ClampByte(c00.rgbRed * w00 + c10.rgbRed * w10 + c01.rgbRed * w01 + c11.rgbRed * w11);
        r.rgbReserved =
            ClampByte(c00.rgbReserved * w00 + c10.rgbReserved * w10 + c01.rgbReserved * w01 + c11.rgbReserved * w11);
        return r;
    }

    // Kernel methods: a 4 x 4 neighbourhood (12 x 12 for Lanczos). The weighted sums are divided
    // by the total weight, so kernels that are not a partition of unity over the taps (sinc,
    // Hamming, power, ...) still keep flat areas at their colour instead of brightening them.
    const long lo = inMethod == IM_LANCZOS ? -5 : -1;
    const long hi = inMethod == IM_LANCZOS ? 6 : 2;
    // One test of the whole neighbourhood replaces a bounds test for each tap.
    const bool direct = pDib && x0 + lo >= 0 && y0 + lo >= 0 && x0 + hi < width && y0 + hi < height;
    float sb = 0, sg = 0, sr = 0, sa = 0, sw = 0;
    for (long yy = y0 + lo; yy <= y0 + hi; ++yy) {
        // For y = 5.25 the rows 4 to 7 lie at distances 1.25, 0.25, -0.75 and -1.75.
        const float wy = Kernel(inMethod, y - static_cast<float>(yy));
        // A zero row weight cancels the whole row, so its pixels are not fetched.
        if (wy == 0) continue;
        for (long xx = x0 + lo; xx <= x0 + hi; ++xx) {
            const float w = wy * Kernel(inMethod, x - static_cast<float>(xx));
            if (w == 0) continue;
            const RGBQUAD c =
                direct ? BlindGetPixelColor(xx, yy, true) : GetPixelColorWithOverflow(xx, yy, ofMethod, rplColor);
            sb += c.rgbBlue * w;
            sg += c.rgbGreen * w;
            sr += c.rgbRed * w;
            sa += c.rgbReserved * w;
            sw += w;
        }
    }
    // Positive and negative weights may nearly cancel; dividing by such a total would blow the
    // colour up.
    if (std::fabs(sw) > 1e-6f) {
        sb /= sw;
        sg /= sw;
        sr /= sw;
        sa /= sw;
    }
    return RGBQUAD{ClampByte(sb), ClampByte(sg), ClampByte(sr), ClampByte(sa)};
}

RGBQUAD CzImage::GetAreaColorInterpolated(float xc, float yc, float w, float h, int inMethod, int ofMethod,
                                          const RGBQUAD* rplColor) const
{
    // An area no larger than one pixel has nothing to average, so it becomes a point sample.
    if (w <= 1 && h <= 1) return GetPixelColorInterpolated(xc, yc, inMethod, ofMethod, rplColor);
    const CzRectF area(xc - w / 2.0f, yc - h / 2.0f, xc + w / 2.0f, yc + h / 2.0f);
    // Pixel (i, j) covers the unit square centred on it.
    const long xmin = static_cast<long>(std::floor(area.botLeft.x + 0.5f));
    // For xc = 2 and w = 2 the area spans 1 to 3 and the loop visits columns 1 to 3, with overlaps
    // 0.5, 1 and 0.5. Bounds that are too generous do no harm, since pixels without overlap are
    // skipped.
    const long xmax = static_cast<long>(std::ceil(area.topRight.x + 0.5f));
    const long ymin = static_cast<long>(std::floor(area.botLeft.y + 0.5f));
    const long ymax = static_cast<long>(std::ceil(area.topRight.y + 0.5f));
    float sb = 0, sg = 0, sr = 0, sa = 0, sw = 0;
    for (long j = ymin; j < ymax; ++j) {
        for (long i = xmin; i < xmax; ++i) {
            const CzRectF pixel(i - 0.5f, j - 0.5f, i + 0.5f, j + 0.5f);
            const float s = area.CrossSection(pixel).Surface();
            if (s <= 0) continue;
            const RGBQUAD c = GetPixelColorWithOverflow(i, j, ofMethod, rplColor);
            sb += c.rgbBlue * s;
            sg += c.rgbGreen * s;
            sr += c.rgbRed * s;
            sa += c.rgbReserved * s;
            sw += s;
        }
    }
    // Nothing overlaps when one side is zero or negative while the other exceeds 1; the point
    // sample then avoids a division by zero.
    if (sw <= 0) return GetPixelColorInterpolated(xc, yc, inMethod, ofMethod, rplColor);
    return RGBQUAD{ClampByte(sb / sw), ClampByte(sg / sw), ClampByte(sr / sw), ClampByte(sa / sw)};
}
