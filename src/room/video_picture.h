// The video window's still picture, without any window: a 176 x 144 camera or decoder picture
// (packed 24-bit, planar 4:2:0 or packed YUY2, by the media manager's pixel-format code) turned
// into the 24-bit bitmap the snapshot and the picture upload save, and the name a snapshot is
// saved under.
//
// The bitmap is B, G, R per pixel, 528-byte rows, bottom row first (the positive-height header
// {40, 176, 144, 1, 24, 0, 76032} of the window), so every code gives an upright picture.
//
// Which thread calls: any (nothing shared).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace videopicture {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr std::size_t kRowBytes = kWidth * 3;              // 528
constexpr std::size_t kBitmapBytes = kRowBytes * kHeight;  // 76032
// The window's frame buffer (176 x 144 x 4 bytes); pictures are read from its start.
constexpr std::size_t kFrameBufferBytes = 101376;

// Pixel-format codes of the media manager.
constexpr std::uint32_t kCodeRgb24 = 0;
constexpr std::uint32_t kCodeI420 = 1;
constexpr std::uint32_t kCodeYuy2 = 6;

// Where the planes of a 4:2:0 picture start in the frame buffer.
constexpr std::size_t kI420UOffset = 25344;
constexpr std::size_t kI420VOffset = 31680;

// Writes the bitmap of the picture in `frame` (`frameBytes` long; bytes past its end read as 0,
// as in the window's zeroed buffer) into `bitmap` (kBitmapBytes). Code 0 is already the bitmap's
// layout and is copied; 1 and 6 are converted with the integer BT.601 formulas, each channel
// clamped to 0..255. False, with `bitmap` untouched, for any other code.
bool ConvertPicture(std::uint32_t code, const std::uint8_t* frame, std::size_t frameBytes, std::uint8_t* bitmap);

// "<user id>-<room id>-<year>-<month>-<day>-<hour>-<minute>-<second>", the fields after the year
// two digits wide (no extension).
std::u16string SnapshotName(std::int32_t userId, std::int32_t roomId, const std::tm& local);

// Where a stamp `stampWidth` pixels wide starts so that it sits in the middle of the picture.
inline int StampLeft(int stampWidth) { return (kWidth - stampWidth) / 2; }
// A stamp's width: the text's, rounded up to a multiple of 4 pixels.
inline int StampWidth(int textWidth) { return (textWidth + 3) / 4 * 4; }

}  // namespace videopicture
