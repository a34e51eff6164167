#include "skinui/skinkit/skin_window_shape.h"

#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace SkinKit {

namespace {

std::uint32_t Word(COLORREF c)
{
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

// The pixels (0x00RRGGBB) of a block that lies inside the bitmap, read a scan line at a time
// through a 32-bit section; empty when the bitmap cannot be read.
std::vector<std::uint32_t> ReadBlock(HBITMAP bitmap, int x, int y, int width, int height)
{
    if (width < 1 || height < 1) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return {};
    }
    std::vector<std::uint32_t> out;
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldDst = SelectObject(dst, section);
    if (oldSrc && oldDst && BitBlt(dst, 0, 0, width, height, src, x, y, SRCCOPY)) {
        const auto* p = static_cast<const std::uint32_t*>(bits);
        out.assign(p, p + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (std::uint32_t& v : out) v &= 0xFFFFFFu;
    }
    if (oldDst) SelectObject(dst, oldDst);
    if (oldSrc) SelectObject(src, oldSrc);
    DeleteDC(dst);
    DeleteDC(src);
    DeleteObject(section);
    return out;
}

// The opaque part of a block of the bitmap (clipped to it), as a region at the block's place;
// null when nothing of the block lies inside the bitmap.
HRGN OpaqueBlock(HBITMAP bitmap, int bitmapWidth, int bitmapHeight, int left, int top, int right, int bottom,
                 COLORREF mask)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, bitmapWidth);
    bottom = std::min(bottom, bitmapHeight);
    if (right <= left || bottom <= top) return nullptr;
    HBITMAP part = nullptr;
    if (CopyBitmapPart(bitmap, &part, left, top, right - left, bottom - top) != 0 || !part) return nullptr;
    HRGN region = CreateRgnFromBitmap(part, right - left, bottom - top, mask);
    DeleteObject(part);
    if (region) OffsetRgn(region, left, top);
    return region;
}

// The opaque positions start..end-1 of a line read into `pixels`.
std::vector<int> OpaquePositions(const std::vector<std::uint32_t>& pixels, int start, int end, std::uint32_t key)
{
    std::vector<int> out;
    for (int i = std::max(start, 0); i < end && i < static_cast<int>(pixels.size()); ++i) {
        if (pixels[static_cast<std::size_t>(i)] != key) out.push_back(i);
    }
    return out;
}

// Positions as runs [first, last + 1) of consecutive values.
std::vector<std::pair<int, int>> Runs(const std::vector<int>& positions)
{
    std::vector<std::pair<int, int>> runs;
    for (int p : positions) {
        if (!runs.empty() && runs.back().second == p)
            ++runs.back().second;
        else
            runs.emplace_back(p, p + 1);
    }
    return runs;
}

// A point far outside the window (a skin's resize point) must not wrap around: coordinates are
// kept well inside the int range; the region is cut to the window afterwards anyway.
int Coordinate(long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); }

void AddRect(HRGN into, long long left, long long top, long long right, long long bottom)
{
    if (right <= left || bottom <= top) return;
    HRGN r = CreateRectRgn(Coordinate(left), Coordinate(top), Coordinate(right), Coordinate(bottom));
    CombineRgn(into, into, r, RGN_OR);
    DeleteObject(r);
}

}  // namespace

SkinWindowShape::~SkinWindowShape() { Clear(); }

void SkinWindowShape::Clear()
{
    for (HRGN& q : m_quadrants) {
        if (q) DeleteObject(q);
        q = nullptr;
    }
    m_rowLeft.clear();
    m_columnAbove.clear();
    m_rowRight.clear();
    m_columnBelow.clear();
    m_centreTransparent = false;
    m_built = false;
}

bool SkinWindowShape::HasQuadrants() const
{
    return std::any_of(std::begin(m_quadrants), std::end(m_quadrants), [](HRGN q) { return q != nullptr; });
}

bool SkinWindowShape::Build(HBITMAP background, int pointX, int pointY, COLORREF mask)
{
    Clear();
    int bw = 0;
    int bh = 0;
    if (GetBitmapSize(background, &bw, &bh) != 0 || bw < 1 || bh < 1) return false;
    m_pointX = pointX;
    m_pointY = pointY;
    m_designWidth = bw;
    m_designHeight = bh;
    const int px = pointX;
    const int py = pointY;
    if (px >= 1 && py >= 1) m_quadrants[0] = OpaqueBlock(background, bw, bh, 0, 0, px, py, mask);
    if (px < bw - 1 && py >= 1) m_quadrants[1] = OpaqueBlock(background, bw, bh, px + 1, 0, bw, py, mask);
    if (px >= 1 && py < bh - 1) m_quadrants[2] = OpaqueBlock(background, bw, bh, 0, py + 1, px, bh, mask);
    if (px < bw - 1 && py < bh - 1) m_quadrants[3] = OpaqueBlock(background, bw, bh, px + 1, py + 1, bw, bh, mask);

    const std::uint32_t key = Word(mask);
    if (py >= 0 && py < bh) {
        const std::vector<std::uint32_t> row = ReadBlock(background, 0, py, bw, 1);
        m_rowLeft = OpaquePositions(row, 0, px, key);
        m_rowRight = OpaquePositions(row, px + 1, bw, key);
    }
    if (px >= 0 && px < bw) {
        const std::vector<std::uint32_t> column = ReadBlock(background, px, 0, 1, bh);
        m_columnAbove = OpaquePositions(column, 0, py, key);
        m_columnBelow = OpaquePositions(column, py + 1, bh, key);
    }
    // A point outside the bitmap has no pixel: nothing of the centre is opaque.
    m_centreTransparent = true;
    if (px >= 0 && px < bw && py >= 0 && py < bh) {
        const std::vector<std::uint32_t> centre = ReadBlock(background, px, py, 1, 1);
        m_centreTransparent = centre.empty() || centre[0] == key;
    }
    m_built = true;
    return true;
}

HRGN SkinWindowShape::RegionFor(int width, int height) const
{
    if (!m_built) return nullptr;
    const long long dw = std::max(0, width - m_designWidth);
    const long long dh = std::max(0, height - m_designHeight);
    const long long px = m_pointX;
    const long long py = m_pointY;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const long long offsets[4][2] = {{0, 0}, {dw, 0}, {0, dh}, {dw, dh}};
    for (int i = 0; i < 4; ++i) {
        if (!m_quadrants[i]) continue;
        HRGN moved = CreateRectRgn(0, 0, 0, 0);
        CopyRgn(moved, m_quadrants[i]);
        OffsetRgn(moved, Coordinate(offsets[i][0]), Coordinate(offsets[i][1]));
        CombineRgn(region, region, moved, RGN_OR);
        DeleteObject(moved);
    }
    // The lines through the point are repeated across the gap, as the background is drawn.
    for (const auto& [a, b] : Runs(m_rowLeft)) AddRect(region, a, py, b, py + dh + 1);
    for (const auto& [a, b] : Runs(m_columnAbove)) AddRect(region, px, a, px + dw + 1, b);
    for (const auto& [a, b] : Runs(m_rowRight)) AddRect(region, dw + a, py, dw + b, py + dh + 1);
    for (const auto& [a, b] : Runs(m_columnBelow)) AddRect(region, px, dh + a, px + dw + 1, dh + b);
    if (!m_centreTransparent) AddRect(region, px, py, px + dw + 1, py + dh + 1);
    HRGN window = CreateRectRgn(0, 0, std::max(0, width), std::max(0, height));
    CombineRgn(region, region, window, RGN_AND);
    DeleteObject(window);
    return region;
}

}  // namespace SkinKit
