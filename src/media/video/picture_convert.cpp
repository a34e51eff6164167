#include "media/video/picture_convert.h"

#include <array>

namespace {

inline BYTE Clip(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The integer BT.601 conversion's sums, shifted down, lie in [-277, 534]: a table gives each its
// clipped byte without a comparison (the rounding term 128 is folded into the constants below).
struct ClipTable {
    static constexpr int kLowest = -384;
    std::array<BYTE, 1024> bytes;
    ClipTable()
    {
        for (int i = 0; i < 1024; ++i) bytes[i] = Clip(i + kLowest);
    }
};
const BYTE* Clipped()
{
    static const ClipTable table;
    return table.bytes.data() - ClipTable::kLowest;
}

inline BYTE RgbToY(int r, int g, int b) { return Clip(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
inline BYTE RgbToU(int r, int g, int b) { return Clip(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
inline BYTE RgbToV(int r, int g, int b) { return Clip(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

}  // namespace

I420Planes ContiguousI420(BYTE* i420, DWORD width, DWORD height)
{
    BYTE* u = i420 + static_cast<std::size_t>(width) * height;
    BYTE* v = u + static_cast<std::size_t>(width / 2) * (height / 2);
    return I420Planes{{i420, u, v}, {width, width / 2, width / 2}};
}

void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, const I420Planes& out)
{
    const DWORD cw = width / 2, ch = height / 2;
    const std::size_t stride = static_cast<std::size_t>(width) * 2;
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* row = yuyv + y * stride;
        BYTE* o = out.plane[0] + y * out.stride[0];
        for (DWORD x = 0; x < width; ++x) o[x] = row[x * 2];
    }
    for (DWORD cy = 0; cy < ch; ++cy) {
        const BYTE* r0 = yuyv + (2 * cy) * stride;
        const BYTE* r1 = r0 + stride;
        BYTE* u = out.plane[1] + cy * out.stride[1];
        BYTE* v = out.plane[2] + cy * out.stride[2];
        for (DWORD cx = 0; cx < cw; ++cx) {
            u[cx] = static_cast<BYTE>((r0[cx * 4 + 1] + r1[cx * 4 + 1] + 1) >> 1);
            v[cx] = static_cast<BYTE>((r0[cx * 4 + 3] + r1[cx * 4 + 3] + 1) >> 1);
        }
    }
}

void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, BYTE* i420)
{
    ConvertYuyvToI420(yuyv, width, height, ContiguousI420(i420, width, height));
}

void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, const I420Planes& out)
{
    const DWORD cw = width / 2, ch = height / 2;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    auto rowOf = [&](DWORD y) { return bgr + (height - 1 - y) * stride; };  // picture row y
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* row = rowOf(y);
        BYTE* o = out.plane[0] + y * out.stride[0];
        for (DWORD x = 0; x < width; ++x) o[x] = RgbToY(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    for (DWORD cy = 0; cy < ch; ++cy) {
        const BYTE* r0 = rowOf(2 * cy);
        const BYTE* r1 = rowOf(2 * cy + 1);
        BYTE* u = out.plane[1] + cy * out.stride[1];
        BYTE* v = out.plane[2] + cy * out.stride[2];
        for (DWORD cx = 0; cx < cw; ++cx) {
            const BYTE* a = r0 + cx * 6;
            const BYTE* b = r1 + cx * 6;
            const int bl = (a[0] + a[3] + b[0] + b[3] + 2) >> 2;
            const int gr = (a[1] + a[4] + b[1] + b[4] + 2) >> 2;
            const int rd = (a[2] + a[5] + b[2] + b[5] + 2) >> 2;
            u[cx] = RgbToU(rd, gr, bl);
            v[cx] = RgbToV(rd, gr, bl);
        }
    }
}

void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, BYTE* i420)
{
    ConvertBgr24BottomUpToI420(bgr, width, height, ContiguousI420(i420, width, height));
}

void ConvertI420ToBgr24(const BYTE* i420, BYTE* bgr, DWORD width, DWORD height, DWORD* length)
{
    const BYTE* clip = Clipped();
    const DWORD cw = width / 2;
    const BYTE* yPlane = i420;
    const BYTE* uPlane = i420 + static_cast<std::size_t>(width) * height;
    const BYTE* vPlane = uPlane + static_cast<std::size_t>(cw) * (height / 2);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (DWORD y = 0; y < height; ++y) {
        BYTE* out = bgr + (height - 1 - y) * stride;
        const BYTE* yRow = yPlane + static_cast<std::size_t>(y) * width;
        const BYTE* uRow = uPlane + static_cast<std::size_t>(y / 2) * cw;
        const BYTE* vRow = vPlane + static_cast<std::size_t>(y / 2) * cw;
        // Two pixels share their chroma: its three terms are worked out once for both (every
        // displayed picture of every member passes here).
        for (DWORD x = 0; x < width; x += 2) {
            const int U = uRow[x / 2];
            const int V = vRow[x / 2];
            const int blue = 516 * U - 70688;
            const int green = 34784 - 100 * U - 208 * V;
            const int red = 409 * V - 56992;
            const DWORD pair = x + 1 < width ? 2 : 1;
            for (DWORD k = 0; k < pair; ++k) {
                const int Y = 298 * yRow[x + k];
                BYTE* p = out + (x + k) * 3;
                p[0] = clip[(Y + blue) >> 8];
                p[1] = clip[(Y + green) >> 8];
                p[2] = clip[(Y + red) >> 8];
            }
        }
    }
    if (length != nullptr) *length = static_cast<DWORD>(stride * height);
}
