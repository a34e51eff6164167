// The H.264 encoder: colour-space mapping, Annex B output, the shared picture counter, output
// and input size checks, and pictures that decode back close to their source (with libavcodec
// and with the ffmpeg command line).
#include "media/video/h264_decoder.h"
#include "media/video/picture_convert.h"
#include "media/video/video_encoder.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
#include <x264.h>
}

namespace {

// Encodes synthetic moving 176x144 pictures and checks the bytes, the length and the refusals that
// come back from Encode. Sources start as I420 and pass through ToCamera when a test needs another
// camera layout. The output is scanned for start codes and NAL types, decoded in process, or
// written to a temporary file for ffprobe and ffmpeg. Encode's answer and its output length are
// separate signals: true with length 0 means x264 kept the picture for later. Encoders share one
// process-wide picture counter, so its test reads a base value first.
constexpr int W = 176, H = 144;
constexpr DWORD kOutCap = 512 * 1024;

// Only the size index varies. Index 0 opens at 176x144, the size W and H are fixed to, so a test
// that passes another index must not size its buffers with W and H.
VideoEncoderSettings Settings(DWORD sizeIndex = 0) { return {sizeIndex, 30, 128000, 0, 15}; }

// Each start code 00 00 01 in the stream is the tail of a 4-byte 00 00 00 01.
void ExpectAnnexB(const std::vector<std::uint8_t>& s)
{
    // A fatal failure leaves only this helper, not the calling test. Five bytes are a start code
    // plus one NAL header byte, and make the fixed indexes below valid.
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[3], 1);
    int nals = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] == 1 && s[i - 1] == 0 && s[i - 2] == 0) {
            ++nals;
            // A match at i = 2 would be a short start code at the very front, with no byte before
            // it; stopping here keeps i - 3 from wrapping below zero.
            ASSERT_GE(i, 3u);
            EXPECT_EQ(s[i - 3], 0) << "3-byte start code at " << i;
        }
    }
    EXPECT_GE(nals, 1);
}

// Camera layouts made from the I420 pattern by libswscale.
std::vector<std::uint8_t> ToCamera(const std::vector<std::uint8_t>& i420, DWORD code)
{
    if (code == kVideoColourI420) return i420;
    const bool yuyv = code == kVideoColourYuyv;
    const AVPixelFormat to = yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGR24;
    // Both sizes are the same, so the context changes only the pixel layout and the chroma
    // sampling.
    SwsContext* ctx = sws_getContext(W, H, AV_PIX_FMT_YUV420P, W, H, to, SWS_POINT, nullptr, nullptr, nullptr);
    // 352 bytes a row for YUYV and 528 for BGR, which makes the whole picture 50688 or 76032
    // bytes.
    const int stride = W * (yuyv ? 2 : 3);
    std::vector<std::uint8_t> out(stride * H);
    // I420 planes lie back to back: Y at 0, U at 25344 and V at 31680, each chroma plane being
    // 88x72.
    const std::uint8_t* sp[4] = {i420.data(), i420.data() + W * H, i420.data() + W * H + W * H / 4, nullptr};
    int ss[4] = {W, W / 2, W / 2, 0};
    if (yuyv) {
        std::uint8_t* dp[4] = {out.data(), nullptr, nullptr, nullptr};
        int ds[4] = {stride, 0, 0, 0};
        sws_scale(ctx, sp, ss, 0, H, dp, ds);
    } else {
        // Bottom-up: start at the last row with a negative stride.
        std::uint8_t* dp[4] = {out.data() + (H - 1) * stride, nullptr, nullptr, nullptr};
        // From offset 75504 the rows step back 528 bytes at a time, so the source's top row ends
        // up last in memory and its bottom row at offset 0.
        int ds[4] = {-stride, 0, 0, 0};
        sws_scale(ctx, sp, ss, 0, H, dp, ds);
    }
    sws_freeContext(ctx);
    return out;
}

TEST(VideoEncoderX264, ColourCodesMapToTheInstalledHeadersSymbols)
{
    // Raw numbers pin the code values themselves; the named constants would hide a renumbering.
    // Codes 0 and 21 share one mapping, BGR with the flag that tells x264 the rows are stored
    // bottom-up.
    EXPECT_EQ(X264ColourSpaceForCode(1), X264_CSP_I420);
    EXPECT_EQ(X264ColourSpaceForCode(6), X264_CSP_YUYV);
    EXPECT_EQ(X264ColourSpaceForCode(0), X264_CSP_BGR | X264_CSP_VFLIP);
    EXPECT_EQ(X264ColourSpaceForCode(21), X264_CSP_BGR | X264_CSP_VFLIP);
    struct Case {
        DWORD sizeIndex;
        DWORD w, h;
    } sizes[] = {{0, 176, 144}, {1, 320, 240}, {2, 352, 288}, {3, 640, 480}};
    for (const Case& k : sizes) {
        CVideoEncoderX264 e;
        auto s = Settings(k.sizeIndex);
        EXPECT_TRUE(e.Open(&s, kVideoColourYuyv));
        EXPECT_TRUE(e.IsOpen());
        EXPECT_EQ(e.width, k.w);
        EXPECT_EQ(e.height, k.h);
        EXPECT_EQ(e.InputColourSpace(), X264_CSP_YUYV);
    }
    CVideoEncoderX264 e;
    auto s = Settings(7);  // unknown size: stays 0 x 0, x264 is not opened, Open still answers true
    EXPECT_TRUE(e.Open(&s, kVideoColourI420));
    // Open's answer alone does not show that x264 is running; IsOpen does.
    EXPECT_FALSE(e.IsOpen());
    EXPECT_EQ(e.width, 0u);
}

TEST(VideoEncoderX264, PicturesDecodeBackCloseToTheSourceForEveryCameraLayout)
{
    for (DWORD code : {DWORD(kVideoColourI420), DWORD(kVideoColourYuyv), DWORD(kVideoColourBgrBottomUp)}) {
        SCOPED_TRACE(code);
        CVideoEncoderX264 enc;
        auto s = Settings();
        ASSERT_TRUE(enc.Open(&s, code));
        // Each layout gets its own decoder, so no reference pictures carry over from the previous
        // stream.
        H264Decoder* dec = H264DecoderOpen(1);
        ASSERT_NE(dec, nullptr);
        std::vector<std::uint8_t> out(kOutCap), pic(I420Size(W, H));
        std::vector<std::vector<std::uint8_t>> sources;
        int decoded = 0;
        // Starts above the pass mark, so a run that decodes nothing would leave it at 99; the
        // count check after the loop catches that case.
        double worst = 99;
        for (int i = 0; i < 30; ++i) {
            sources.push_back(videotest::MovingI420(W, H, i));
            auto cam = ToCamera(sources.back(), code);
            DWORD len = 0;
            ASSERT_TRUE(enc.Encode(cam.data(), static_cast<DWORD>(cam.size()), out.data(), kOutCap, &len, nullptr));
            if (len == 0) continue;  // x264 may hold a picture back
            std::vector<std::uint8_t> stream(out.begin(), out.begin() + len);
            ExpectAnnexB(stream);
            DWORD picLen = 0;
            if (H264DecodeFrame(stream.data(), len, dec, pic.data(), static_cast<DWORD>(pic.size()), &picLen, W, H)) {
                ASSERT_EQ(picLen, I420Size(W, H));
                // The n-th decoded picture is paired with the n-th source, not with source i,
                // because output may lag behind input. W * H bytes cover the Y plane only.
                worst = std::min(worst, videotest::Psnr(pic.data(), sources[decoded].data(), W * H));
                ++decoded;
            }
        }
        // Nothing is flushed at the end, so up to five of the 30 pictures may still be held back.
        EXPECT_GE(decoded, 25);
        EXPECT_GT(worst, 28.0);  // luma PSNR, dB
        H264DecoderClose(dec);
    }
}

TEST(VideoEncoderX264, PictureCounterIsSharedByAllEncoders)
{
    CVideoEncoderX264 a, b;
    auto s = Settings();
    ASSERT_TRUE(a.Open(&s, kVideoColourI420));
    ASSERT_TRUE(b.Open(&s, kVideoColourI420));
    std::vector<std::uint8_t> out(kOutCap);
    auto pic = videotest::MovingI420(W, H, 0);
    DWORD len = 0;
    std::vector<std::int64_t> pts;
    const std::int64_t base = X264PictureCounter();  // 0 in a fresh process
    // Going a, b, a tells a shared counter from separate ones, which would give b the same number
    // as the first picture of a.
    for (CVideoEncoderX264* e : {&a, &b, &a}) {
        ASSERT_TRUE(e->Encode(pic.data(), static_cast<DWORD>(pic.size()), out.data(), kOutCap, &len, nullptr));
        ASSERT_GT(len, 0u);  // no picture is held back at these settings
        pts.push_back(e->LastOutputPts());
    }
    EXPECT_EQ(pts, (std::vector<std::int64_t>{base, base + 1, base + 2}));
}

TEST(VideoEncoderX264, RefusesShortInputSmallOutputAndWorkAfterClose)
{
    CVideoEncoderX264 e;
    auto s = Settings();
    ASSERT_TRUE(e.Open(&s, kVideoColourYuyv));
    std::vector<std::uint8_t> out(kOutCap);
    std::vector<std::uint8_t> yuyv(YuyvSize(W, H) + 100, 0x80);  // a capture buffer may be larger
    // A value no real result would leave by chance, so that a refused call which writes even a
    // zero length is noticed.
    DWORD len = 12345;
    EXPECT_FALSE(e.Encode(yuyv.data(), static_cast<DWORD>(YuyvSize(W, H) - 1), out.data(), kOutCap, &len, nullptr));
    EXPECT_EQ(len, 12345u);
    // The first picture (with the stream headers) does not fit 64 bytes: nothing is written.
    std::vector<std::uint8_t> small(64 + 16, 0xCD);
    // The buffer really holds 80 bytes but 64 are announced; the 16 spare bytes reveal an overrun
    // without leaving owned memory.
    EXPECT_FALSE(e.Encode(yuyv.data(), static_cast<DWORD>(yuyv.size()), small.data(), 64, &len, nullptr));
    EXPECT_EQ(len, 12345u);
    for (std::size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i], 0xCD) << i;
    // A refusal must not spoil the encoder: the same picture goes through once the buffer is large
    // enough.
    EXPECT_TRUE(e.Encode(yuyv.data(), static_cast<DWORD>(yuyv.size()), out.data(), kOutCap, &len, nullptr));
    EXPECT_GT(len, 0u);
    e.Close();
    len = 777;
    EXPECT_FALSE(e.Encode(yuyv.data(), static_cast<DWORD>(yuyv.size()), out.data(), kOutCap, &len, nullptr));
    EXPECT_EQ(len, 777u);

    CVideoEncoderXVID x;
    EXPECT_TRUE(x.Open(&s, kVideoColourYuyv));
    // For this class a successful Open does not mean that pictures can be encoded; the refusal
    // leaves len at 777.
    EXPECT_FALSE(x.Encode(yuyv.data(), static_cast<DWORD>(yuyv.size()), out.data(), kOutCap, &len, nullptr));
    EXPECT_EQ(len, 777u);
}

// NAL unit types in one Annex B picture.
std::vector<int> NalTypes(const std::uint8_t* s, std::size_t n)
{
    std::vector<int> types;
    // Starting at 3 keeps the look-back inside the buffer, and i + 1 < n makes sure that the
    // header byte after the start code exists.
    for (std::size_t i = 3; i + 1 < n; ++i) {
        // The low five bits of the header byte are the type: 0x65 gives 5 and 0x67 gives 7.
        if (s[i] == 1 && s[i - 1] == 0 && s[i - 2] == 0 && s[i - 3] == 0) types.push_back(s[i + 1] & 0x1F);
    }
    return types;
}

TEST(VideoEncoderX264, KeyFramesComeEveryFortyFivePictures)
{
    CVideoEncoderX264 e;
    auto s = Settings();
    ASSERT_TRUE(e.Open(&s, kVideoColourI420));
    std::vector<std::uint8_t> out(kOutCap);
    std::vector<int> idr;
    for (int i = 0; i < 100; ++i) {
        auto pic = videotest::MovingI420(W, H, i);
        DWORD len = 0;
        ASSERT_TRUE(e.Encode(pic.data(), static_cast<DWORD>(pic.size()), out.data(), kOutCap, &len, nullptr));
        ASSERT_GT(len, 0u);
        const auto types = NalTypes(out.data(), len);
        // Type 5 is a slice of an IDR picture. A picture with several such slices is still listed
        // once.
        if (std::find(types.begin(), types.end(), 5) != types.end()) idr.push_back(i);
    }
    // The exact list also fails on extra key frames, such as ones placed at scene cuts.
    EXPECT_EQ(idr, (std::vector<int>{0, 45, 90}));
}

// Returns what the command prints on standard output. A pipe that cannot be opened gives the same
// empty string as a silent command, and the exit status is dropped, so a caller that needs it has
// to echo it.
std::string RunShell(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof(buf), p)) out += buf;
    ::pclose(p);
    return out;
}

TEST(VideoEncoderX264, AnnexBFileReadsWithTheFfmpegTools)
{
    if (RunShell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe not installed";
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/orma_h264_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/camera.h264";
    CVideoEncoderX264 e;
    auto s = Settings();
    ASSERT_TRUE(e.Open(&s, kVideoColourBgrBottomUp));
    std::ofstream f(path, std::ios::binary);
    std::vector<std::uint8_t> out(kOutCap);
    for (int i = 0; i < 20; ++i) {
        auto cam = ToCamera(videotest::MovingI420(W, H, i), kVideoColourBgrBottomUp);
        DWORD len = 0;
        ASSERT_TRUE(e.Encode(cam.data(), static_cast<DWORD>(cam.size()), out.data(), kOutCap, &len, nullptr));
        f.write(reinterpret_cast<const char*>(out.data()), len);
    }
    // Flushes the last bytes to disk before another process reads the file.
    f.close();
    EXPECT_EQ(
        RunShell("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " +
                 path),
        "h264,176,144\n");
    // The null output decodes the whole stream and discards it. Error text is merged in ahead of
    // the echoed status, so one message is enough to break the match.
    EXPECT_EQ(RunShell("ffmpeg -v error -i " + path + " -f null - 2>&1; echo rc=$?"), "rc=0\n");
    const std::string frames = RunShell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 " +
                                        path);
    EXPECT_EQ(frames, "20\n");
    std::remove(path.c_str());
    ::rmdir(dir);
}

}  // namespace
