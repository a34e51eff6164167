// Pixel conversions between the camera's formats, I420 (what the encoder and the decoder speak)
// and the bottom-up 24-bit BGR pictures that the video windows show. BT.601, studio range.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

// Bytes of one picture in each layout (width and height even).
constexpr std::size_t I420Size(DWORD width, DWORD height)
{
    return static_cast<std::size_t>(width) * height + 2 * (static_cast<std::size_t>(width / 2) * (height / 2));
}
constexpr std::size_t YuyvSize(DWORD width, DWORD height) { return static_cast<std::size_t>(width) * height * 2; }
constexpr std::size_t Bgr24Size(DWORD width, DWORD height) { return static_cast<std::size_t>(width) * height * 3; }

// The three planes of an I420 picture, top row first, each with its own row stride in bytes.
struct I420Planes {
    BYTE* plane[3];
    std::size_t stride[3];
};
// The planes of a contiguous I420 picture (no row padding).
I420Planes ContiguousI420(BYTE* i420, DWORD width, DWORD height);

// Packed Y0 U Y1 V rows (top row first) to I420; chroma of two rows is averaged.
void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, const I420Planes& out);
void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, BYTE* i420);
// Bottom-up B,G,R rows (no row padding) to top-down I420.
void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, const I420Planes& out);
void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, BYTE* i420);
// Contiguous I420 to bottom-up B,G,R; sets *length to width x height x 3 when given.
void ConvertI420ToBgr24(const BYTE* i420, BYTE* bgr, DWORD width, DWORD height, DWORD* length);
