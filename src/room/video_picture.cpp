#include "room/video_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace videopicture {
namespace {

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Bitmap row `y` counted from the top of the picture (the bitmap stores the bottom row first).
std::uint8_t* RowFromTop(std::uint8_t* bitmap, int y) { return bitmap + (kHeight - 1 - y) * kRowBytes; }

void PutPixel(std::uint8_t* out, int r, int g, int b)
{
    out[0] = Clamp(b);
    out[1] = Clamp(g);
    out[2] = Clamp(r);
}

// Planar 4:2:0: Y 176 x 144, then U and V 88 x 72, one pair for each 2 x 2 block. Source rows run
// top to bottom, so the first one becomes the bitmap's last row.
void ConvertI420(const std::uint8_t* src, std::uint8_t* bitmap)
{
    const std::uint8_t* yPlane = src;
    const std::uint8_t* uPlane = src + kI420UOffset;
    const std::uint8_t* vPlane = src + kI420VOffset;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* out = RowFromTop(bitmap, y);
        for (int x = 0; x < kWidth; ++x) {
            const int c = yPlane[y * kWidth + x] - 16;
            const int d = uPlane[(y / 2) * (kWidth / 2) + x / 2] - 128;
            const int e = vPlane[(y / 2) * (kWidth / 2) + x / 2] - 128;
            PutPixel(out + x * 3, (76309 * c + 104597 * e) >> 16, (76309 * c - 25675 * d - 53279 * e) >> 16,
                     (76309 * c + 132201 * d) >> 16);
        }
    }
}

// Packed YUY2: Y0 U Y1 V for each pair of pixels, 88 pairs a row, rows top to bottom.
void ConvertYuy2(const std::uint8_t* src, std::uint8_t* bitmap)
{
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* in = src + y * kWidth * 2;
        std::uint8_t* out = RowFromTop(bitmap, y);
        for (int pair = 0; pair < kWidth / 2; ++pair) {
            const int d = in[pair * 4 + 1] - 128;
            const int e = in[pair * 4 + 3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int c = in[pair * 4 + k * 2] - 16;
                PutPixel(out + (pair * 2 + k) * 3, (298 * c + 409 * e + 128) >> 8,
                         (298 * c - 100 * d - 208 * e + 128) >> 8, (298 * c + 516 * d + 128) >> 8);
            }
        }
    }
}

}  // namespace

bool ConvertPicture(std::uint32_t code, const std::uint8_t* frame, std::size_t frameBytes, std::uint8_t* bitmap)
{
    if (code != kCodeRgb24 && code != kCodeI420 && code != kCodeYuy2) return false;
    // A short or missing picture reads as the zeroed buffer it was copied into.
    std::vector<std::uint8_t> padded;
    if (!frame || frameBytes < kFrameBufferBytes) {
        padded.assign(kFrameBufferBytes, 0);
        if (frame && frameBytes > 0) std::memcpy(padded.data(), frame, frameBytes);
        frame = padded.data();
    }
    switch (code) {
    case kCodeRgb24: std::memcpy(bitmap, frame, kBitmapBytes); break;
    case kCodeI420: ConvertI420(frame, bitmap); break;
    default: ConvertYuy2(frame, bitmap); break;
    }
    return true;
}

std::u16string SnapshotName(std::int32_t userId, std::int32_t roomId, const std::tm& local)
{
    char text[128];
    const int n =
        std::snprintf(text, sizeof text, "%d-%d-%d-%02d-%02d-%02d-%02d-%02d", userId, roomId, local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::u16string name;
    for (int i = 0; i < n && i < static_cast<int>(sizeof text) - 1; ++i) name.push_back(static_cast<char16_t>(text[i]));
    return name;
}

}  // namespace videopicture
