// Colour conversions against fixed vectors and against libswscale's BT.601 conversions.
#include "media/video/picture_convert.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Converts with libswscale (top-down packed or planar pictures).
std::vector<std::uint8_t> SwsConvert(const std::vector<std::uint8_t>& src, AVPixelFormat from, AVPixelFormat to, int w,
                                     int h)
{
    // Both sides have the same size, so only the pixel format changes and no scaling blurs the
    // reference.
    SwsContext* ctx = sws_getContext(w, h, from, w, h, to, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
    EXPECT_NE(ctx, nullptr);
    // Rows are taken as tightly packed. For 176x144 I420 the U plane starts at 25344 and V at
    // 31680; packed formats use the first plane only, at 2 bytes a pixel for YUYV and 3 for BGR.
    auto planes = [&](AVPixelFormat f, std::uint8_t* base, std::uint8_t** p, int* s) {
        p[1] = p[2] = p[3] = nullptr;
        s[1] = s[2] = s[3] = 0;
        p[0] = base;
        if (f == AV_PIX_FMT_YUV420P) {
            s[0] = w;
            p[1] = base + w * h;
            p[2] = p[1] + (w / 2) * (h / 2);
            s[1] = s[2] = w / 2;
        } else {
            s[0] = w * (f == AV_PIX_FMT_YUYV422 ? 2 : 3);
        }
    };
    // YUYV output also gets the BGR size, more than its 2 bytes a pixel need, so the end of that
    // buffer stays zero.
    std::size_t outSize = to == AV_PIX_FMT_YUV420P ? I420Size(w, h) : Bgr24Size(w, h);
    std::vector<std::uint8_t> out(outSize);
    std::uint8_t* sp[4];
    int ss[4];
    std::uint8_t* dp[4];
    int ds[4];
    // The cast lets one lambda serve both sides; the source is only read.
    planes(from, const_cast<std::uint8_t*>(src.data()), sp, ss);
    planes(to, out.data(), dp, ds);
    sws_scale(ctx, sp, ss, 0, h, dp, ds);
    sws_freeContext(ctx);
    return out;
}

std::vector<std::uint8_t> FlipRows(const std::vector<std::uint8_t>& p, int rowBytes, int h)
{
    std::vector<std::uint8_t> out(p.size());
    // Row 0 lands in row h - 1. The input must hold at least h rows of rowBytes, and flipping
    // twice gives the input back.
    for (int r = 0; r < h; ++r) std::copy_n(p.data() + r * rowBytes, rowBytes, out.data() + (h - 1 - r) * rowBytes);
    return out;
}

int MaxDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int m = 0;
    // The length of the first picture sets the range, so the second must be at least as long.
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

TEST(PictureConvert, I420ToBgrVectors)
{
    // Luma runs from 16 for black to 235 for white, and chroma 128 is neutral. For all zeros, luma
    // gives about -19; blue and red fall further and clip to 0, while green gains about 154 from
    // the chroma and ends at 135.
    struct Case {
        std::uint8_t y, u, v;
        std::uint8_t b, g, r;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {81, 90, 240, 0, 0, 255},  // red
        {145, 54, 34, 0, 255, 0},                                                                  // green
        {41, 240, 110, 255, 0, 0},                                                                 // blue
        {0, 0, 0, 0, 135, 0},                                                                      // clipping both ways
        {255, 255, 255, 255, 125, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.y));
        // In a 2x2 picture four luma samples share one U and one V, so all four pixels must come
        // out alike and row order plays no part.
        std::vector<std::uint8_t> i420 = {k.y, k.y, k.y, k.y, k.u, k.v};
        // The fill is more than 1 away from every expected value, so a byte left unwritten fails
        // the check.
        std::vector<std::uint8_t> bgr(12, 0xEE);
        DWORD len = 0;
        ConvertI420ToBgr24(i420.data(), bgr.data(), 2, 2, &len);
        EXPECT_EQ(len, 12u);
        for (int px = 0; px < 4; ++px) {
            EXPECT_NEAR(bgr[px * 3 + 0], k.b, 1);
            EXPECT_NEAR(bgr[px * 3 + 1], k.g, 1);
            EXPECT_NEAR(bgr[px * 3 + 2], k.r, 1);
        }
    }
}

TEST(PictureConvert, WholePictureMatchesLibswscale)
{
    const int w = 176, h = 144;
    auto i420 = videotest::MovingI420(w, h, 7);
    std::vector<std::uint8_t> bgr(Bgr24Size(w, h));
    ConvertI420ToBgr24(i420.data(), bgr.data(), w, h, nullptr);
    // The converter writes the bottom row first and libswscale the top row, so the reference is
    // flipped before comparing.
    auto ref = FlipRows(SwsConvert(i420, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, w, h), w * 3, h);
    EXPECT_LE(MaxDiff(bgr, ref), 2);
    // Bottom-up: compared with the unflipped reference it differs.
    EXPECT_GT(MaxDiff(bgr, SwsConvert(i420, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, w, h)), 20);
}

TEST(PictureConvert, CameraLayoutsToI420MatchLibswscale)
{
    const int w = 176, h = 144;
    auto i420 = videotest::MovingI420(w, h, 3);
    // A camera YUYV picture (made by libswscale from the pattern) back to I420.
    auto yuyv = SwsConvert(i420, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUYV422, w, h);
    std::vector<std::uint8_t> fromYuyv(I420Size(w, h));
    ConvertYuyvToI420(yuyv.data(), w, h, fromYuyv.data());
    // The reference starts from the same YUYV bytes, so loss from making that picture does not
    // count against the converter.
    EXPECT_LE(MaxDiff(fromYuyv, SwsConvert(yuyv, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P, w, h)), 2);

    // A bottom-up BGR camera picture to I420: luma within 2 of libswscale's, chroma within 3
    // (libswscale samples chroma at another site).
    auto bgrTopDown = SwsConvert(i420, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, w, h);
    auto bgrBottomUp = FlipRows(bgrTopDown, w * 3, h);
    std::vector<std::uint8_t> fromBgr(I420Size(w, h));
    // The input is bottom-up but the I420 result is top-down, so it is compared with the reference
    // unflipped.
    ConvertBgr24BottomUpToI420(bgrBottomUp.data(), w, h, fromBgr.data());
    auto ref = SwsConvert(bgrTopDown, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, w, h);
    // The first w * h bytes are the luma plane, held to the tighter limit on its own.
    std::vector<std::uint8_t> yOurs(fromBgr.begin(), fromBgr.begin() + w * h), yRef(ref.begin(), ref.begin() + w * h);
    EXPECT_LE(MaxDiff(yOurs, yRef), 2);
    // This covers luma and chroma together. With a peak of 255, 38 dB means a root mean square
    // error of about 3.2.
    EXPECT_GT(videotest::Psnr(fromBgr.data(), ref.data(), fromBgr.size()), 38.0);
}

}  // namespace
