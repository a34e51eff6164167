// The video window's still picture without a window: the conversions of the camera's formats
// against a Python re-implementation of the formulas (byte for byte) and against ffmpeg's own
// conversion (within a few levels: orientation and channel order), and the snapshot's name.
#include "room/video_picture.h"

#include "../media/recorder/probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace videopicture;

namespace {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    TempDir()
    {
        path_ =
            fs::temp_directory_path() / ("orma_picture_" + std::to_string(::getpid()) + "_" + std::to_string(next_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
    static inline int next_ = 0;
};

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Convert(std::uint32_t code, const Bytes& frame)
{
    Bytes bitmap(kBitmapBytes, 0);
    EXPECT_TRUE(ConvertPicture(code, frame.data(), frame.size(), bitmap.data()));
    return bitmap;
}

Bytes PythonReference(std::uint32_t code, const Bytes& frame)
{
    TempDir dir;
    WriteFile(dir.File("frame"), frame);
    const std::string cmd = std::string(ORMA_PYTHON) + " " + ORMA_PICTURE_REF + " " + std::to_string(code) + " " +
                            dir.File("frame") + " " + dir.File("bitmap");
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadFile(dir.File("bitmap"));
}

// Frames of both formats: random bytes (every clamp, both ends), flat extremes, and a short one
// whose missing tail reads as zero.
struct FrameCase {
    const char* name;
    Bytes frame;
};

std::vector<FrameCase> ReferenceFrames()
{
    std::mt19937 rng(33);
    Bytes noise(kFrameBufferBytes);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    Bytes ramp(kFrameBufferBytes);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    return {{"noise", noise},
            {"black", Bytes(kFrameBufferBytes, 0)},
            {"white", Bytes(kFrameBufferBytes, 255)},
            {"ramp", ramp},
            {"short", Bytes(noise.begin(), noise.begin() + 30000)}};
}

// A smooth picture (vertical and horizontal ramps in luma and chroma) in I420 or YUY2, so that
// chroma interpolation does not matter for the comparison with ffmpeg. Top row first; dark at the
// top and bright at the bottom, so a flipped picture cannot pass.
Bytes SmoothFrame(std::uint32_t code)
{
    auto luma = [](int x, int y) { return 30 + y * 180 / kHeight + x * 20 / kWidth; };
    auto cb = [](int x, int y) { return 90 + x * 70 / kWidth + y * 10 / kHeight; };
    auto cr = [](int x, int y) { return 170 - y * 70 / kHeight - x * 10 / kWidth; };
    Bytes f;
    if (code == kCodeI420) {
        f.assign(kWidth * kHeight * 3 / 2, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) f[y * kWidth + x] = static_cast<std::uint8_t>(luma(x, y));
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                f[kI420UOffset + y * (kWidth / 2) + x] = static_cast<std::uint8_t>(cb(x * 2, y * 2));
                f[kI420VOffset + y * (kWidth / 2) + x] = static_cast<std::uint8_t>(cr(x * 2, y * 2));
            }
    } else {
        f.assign(kWidth * kHeight * 2, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; x += 2) {
                std::uint8_t* p = &f[y * kWidth * 2 + x * 2];
                p[0] = static_cast<std::uint8_t>(luma(x, y));
                p[1] = static_cast<std::uint8_t>(cb(x, y));
                p[2] = static_cast<std::uint8_t>(luma(x + 1, y));
                p[3] = static_cast<std::uint8_t>(cr(x, y));
            }
    }
    return f;
}

}  // namespace

TEST(VideoPictureTest, YuvCodesEqualThePythonReferenceByteForByte)
{
    for (std::uint32_t code : {kCodeI420, kCodeYuy2}) {
        for (const FrameCase& c : ReferenceFrames()) {
            SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(code));
            const Bytes ours = Convert(code, c.frame);
            const Bytes reference = PythonReference(code, c.frame);
            ASSERT_EQ(reference.size(), kBitmapBytes);
            std::size_t firstDiff = 0;
            while (firstDiff < kBitmapBytes && ours[firstDiff] == reference[firstDiff]) ++firstDiff;
            EXPECT_EQ(firstDiff, kBitmapBytes)
                << "first difference at byte " << firstDiff << " (row from bottom " << firstDiff / kRowBytes << ")";
        }
    }
}

TEST(VideoPictureTest, YuvCodesAgreeWithFfmpegUprightAndInBlueGreenRedOrder)
{
    const struct {
        std::uint32_t code;
        const char* pixFmt;
    } cases[] = {{kCodeI420, "yuv420p"}, {kCodeYuy2, "yuyv422"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        TempDir dir;
        const Bytes frame = SmoothFrame(c.code);
        WriteFile(dir.File("in.yuv"), frame);
        // ffmpeg writes bgr24 top row first; the bitmap holds the bottom row first.
        const std::string bgr =
            avitest::Run("ffmpeg -nostdin -v error -f rawvideo -pix_fmt " + std::string(c.pixFmt) + " -s 176x144 -i " +
                         avitest::Quote(dir.File("in.yuv")) + " -f rawvideo -pix_fmt bgr24 -");
        ASSERT_EQ(bgr.size(), kBitmapBytes);
        const Bytes ours = Convert(c.code, frame);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (std::size_t i = 0; i < kRowBytes; ++i) {
                const int a = ours[(kHeight - 1 - y) * kRowBytes + i];
                const int b = static_cast<std::uint8_t>(bgr[y * kRowBytes + i]);
                worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_LE(worst, 4);
        // The frame is dark at the top: the bitmap's last row (the top) is darker than its first.
        EXPECT_LT(ours[(kHeight - 1) * kRowBytes + 1] + 60, ours[1]);
    }
}

TEST(VideoPictureTest, RgbIsCopiedAndOtherCodesGiveNoPicture)
{
    Bytes frame(kFrameBufferBytes);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 13);
    const Bytes rgb = Convert(kCodeRgb24, frame);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), frame.begin()));

    for (std::uint32_t code : {2u, 3u, 5u, 7u, 0x32595559u, 0xFFFFFFFFu}) {
        Bytes bitmap(kBitmapBytes, 0x5A);
        EXPECT_FALSE(ConvertPicture(code, frame.data(), frame.size(), bitmap.data())) << code;
        EXPECT_EQ(std::count(bitmap.begin(), bitmap.end(), 0x5A), static_cast<long>(kBitmapBytes)) << code;
    }
    // No frame at all reads as a zeroed buffer.
    Bytes empty(kBitmapBytes, 0x5A);
    ASSERT_TRUE(ConvertPicture(kCodeRgb24, nullptr, 0, empty.data()));
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), static_cast<long>(kBitmapBytes));
}

TEST(VideoPictureTest, SnapshotNamePadsEveryFieldAfterTheYear)
{
    const struct {
        std::int32_t user, room;
        int year, month, day, hour, minute, second;
        const char16_t* expected;
    } cases[] = {
        {12345, 678, 2024, 3, 5, 9, 7, 2, u"12345-678-2024-03-05-09-07-02"},
        {1, 0, 2026, 12, 31, 23, 59, 59, u"1-0-2026-12-31-23-59-59"},
        {-7, 2147483647, 1999, 1, 1, 0, 0, 0, u"-7-2147483647-1999-01-01-00-00-00"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(SnapshotName(c.user, c.room, t), c.expected);
    }
}
