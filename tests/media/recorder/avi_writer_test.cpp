// The AVI writer, read back by ffprobe/ffmpeg: stream kinds, rates, lengths, picture orientation,
// and the refusals that keep files and streams sound.
#include "platform/media/avi_writer.h"

#include "probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plat::AviWriter;

// Writes short AVI files with AviWriter and has ffprobe and ffmpeg, through the avitest helpers,
// report what is in them. RedOverBlue and Tone make the input: 32-bit bottom-up pictures and
// 16-bit mono samples. The writer goes through Create, adding streams, writing and Close, and the
// refusal tests call it out of that order or with bad arguments. Each file lives in a TempDir that
// is removed with its contents unless ORMA_KEEP_AVI is set; the directory is declared before the
// writer, so the writer closes first.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // A named, writable string, because mkdtemp replaces the X's in place.
        std::string t = (fs::temp_directory_path() / "orma_avi_XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir()
    {
        if (std::getenv("ORMA_KEEP_AVI")) return;  // leave the files for a look with ffprobe
        // With an error code remove_all reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A 32-bit bottom-up DIB whose upper half (as shown) is red and lower half blue.
std::vector<std::uint8_t> RedOverBlue(int w, int h)
{
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w) * h * 4);
    for (int row = 0; row < h; ++row) {
        // With h = 48, memory row 47 is the top line shown and red, and row 0 is the bottom line
        // and blue. An odd height gives the extra line to blue: 51 lines are 25 red and 26 blue.
        const bool shownTop = (h - 1 - row) < h / 2;  // memory row 0 is the bottom line
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bits[(static_cast<std::size_t>(row) * w + x) * 4];
            p[0] = shownTop ? 0 : 255;  // B
            p[1] = 0;                   // G
            p[2] = shownTop ? 255 : 0;  // R
            p[3] = 0;
        }
    }
    return bits;
}

std::vector<std::uint8_t> Tone(int samples)
{
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        // Low byte first, as 16-bit PCM in an AVI file has it.
        pcm[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return pcm;
}

// One channel of 16 bits is 2 bytes a sample, so a second takes 44100 bytes; the audio arithmetic
// below relies on that figure.
const WAVEFORMATEX kMono22k = plat::MakePcmFormat(1, 22050, 16);

TEST(AviWriter, VideoAndAudioReadBackWithDeclaredRateAndLengths)
{
    struct Case {
        int w, h;
        std::uint32_t scale, rate;
        int frames;
        const char* fps;
    } cases[] = {
        {64, 48, 1000, 29000, 58, "29/1"},  // the recorder's rate: a period of 34.48 ms
        {66, 51, 1, 10, 20, "10/1"},        // sides that are not multiples of 4 are cut down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        // A new directory for each case: both use the same file name, and Create refuses a file
        // that exists.
        TempDir dir;
        const std::string file = (dir.path / "rec.avi").string();
        AviWriter avi;
        ASSERT_EQ(avi.Create(file), AviWriter::kOk);
        ASSERT_EQ(avi.AddVideoStream(c.w, c.h, c.scale, c.rate, "Video Stream"), AviWriter::kOk);
        ASSERT_EQ(avi.AddAudioStream(kMono22k, "Audio Stream"), AviWriter::kOk);
        const auto frame = RedOverBlue(c.w, c.h);
        // Both cases last two seconds: 58 * 1000 / 29000 and 20 * 1 / 10. That makes 44100
        // samples, or 88200 bytes, of audio.
        const double seconds = c.frames * double(c.scale) / c.rate;
        const auto pcm = Tone(static_cast<int>(22050 * seconds));
        // Audio in one-second buffers between the frames, as wave-in hands it over.
        std::size_t audioAt = 0;
        for (int i = 0; i < c.frames; ++i) {
            ASSERT_EQ(avi.WriteVideoFrame(frame.data(), frame.size()), AviWriter::kOk);
            const std::size_t due =
                std::min(pcm.size(), static_cast<std::size_t>((i + 1) * 44100.0 * c.scale / c.rate));
            // Writes once a full second has gathered, after frames 29 and 58 in the first case and
            // 10 and 20 in the second. The other half of the condition flushes a shorter rest
            // after the last frame.
            if (due - audioAt >= 44100 || (i + 1 == c.frames && due > audioAt)) {
                ASSERT_EQ(avi.WriteAudio(pcm.data() + audioAt, due - audioAt), AviWriter::kOk);
                audioAt = due;
            }
        }
        EXPECT_EQ(avi.VideoFrames(), c.frames);
        EXPECT_EQ(avi.AudioSamples(), static_cast<std::int64_t>(pcm.size() / 2));  // samples, not bytes
        ASSERT_EQ(avi.Close(), AviWriter::kOk);

        auto v = avitest::ProbeStream(file, "v:0");
        EXPECT_EQ(v["codec_name"], "msvideo1");
        EXPECT_EQ(v["codec_tag_string"], "MSVC");
        EXPECT_EQ(v["r_frame_rate"], c.fps);
        EXPECT_EQ(v["nb_read_frames"], std::to_string(c.frames));
        // Microsoft Video 1 codes blocks of 4 x 4 pixels, so 66 x 51 is stored as 64 x 48,
        // although the frames handed in keep the full declared size.
        EXPECT_EQ(v["width"], std::to_string(c.w & ~3));
        EXPECT_EQ(v["height"], std::to_string(c.h & ~3));
        auto a = avitest::ProbeStream(file, "a:0");
        EXPECT_EQ(a["codec_name"], "pcm_s16le");
        EXPECT_EQ(a["sample_rate"], "22050");
        EXPECT_EQ(a["channels"], "1");
        // The header's length is in samples (not bytes) and the packets hold just as many.
        EXPECT_EQ(a["nb_frames"], std::to_string(pcm.size() / 2));
        EXPECT_EQ(avitest::PacketDurationSum(file, "a:0"), static_cast<long long>(pcm.size() / 2));
        EXPECT_NEAR(std::atof(v["duration"].c_str()), seconds, 0.01);
        EXPECT_EQ(avitest::DecodeErrors(file), "");
    }
}

TEST(AviWriter, BottomUpRowsComeOutTopDown)
{
    TempDir dir;
    const std::string file = (dir.path / "pic.avi").string();
    const int w = 32, h = 32;
    {
        AviWriter avi;
        ASSERT_EQ(avi.Create(file), AviWriter::kOk);
        ASSERT_EQ(avi.AddVideoStream(w, h, 1, 25, "Video Stream"), AviWriter::kOk);
        const auto frame = RedOverBlue(w, h);
        ASSERT_EQ(avi.WriteVideoFrame(frame.data(), frame.size()), AviWriter::kOk);
    }  // closed by the destructor
    const std::string rgb = avitest::FirstFrameRgb(file);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w * h * 3));
    // The cast to unsigned matters where char is signed: a full red of 255 would otherwise read as
    // -1.
    auto px = [&](int x, int y) { return reinterpret_cast<const std::uint8_t*>(rgb.data()) + (y * w + x) * 3; };
    EXPECT_GT(px(5, 2)[0], 200);  // top: red
    EXPECT_LT(px(5, 2)[2], 40);
    EXPECT_GT(px(5, h - 3)[2], 200);  // bottom: blue
    EXPECT_LT(px(5, h - 3)[0], 40);
}

TEST(AviWriter, NeverReplacesAnExistingFile)
{
    TempDir dir;
    const std::string file = (dir.path / "old.avi").string();
    {
        // The unnamed stream is destroyed at the end of this statement, so the text is on disk
        // before Create looks at the file.
        std::ofstream(file) << "earlier recording";
    }
    AviWriter avi;
    EXPECT_EQ(avi.Create(file), AviWriter::kExists);
    EXPECT_FALSE(avi.IsOpen());
    std::ifstream in(file);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "earlier recording");
    // The refused Create left the writer closed, so it can be tried again. A missing parent
    // directory is a plain failure and is told apart from an existing file.
    EXPECT_EQ(avi.Create((dir.path / "missing" / "x.avi").string()), AviWriter::kFailed);
}

TEST(AviWriter, RefusesWhatWouldCorruptTheStreams)
{
    TempDir dir;
    AviWriter avi;
    EXPECT_EQ(avi.AddVideoStream(64, 48, 1, 25, "v"), AviWriter::kBadState);  // not open
    ASSERT_EQ(avi.Create((dir.path / "r.avi").string()), AviWriter::kOk);
    EXPECT_EQ(avi.Create((dir.path / "s.avi").string()), AviWriter::kBadState);
    // Cut down to a multiple of 4, a width of 3 would leave nothing.
    EXPECT_EQ(avi.AddVideoStream(3, 48, 1, 25, "v"), AviWriter::kBadArg);
    EXPECT_EQ(avi.AddVideoStream(64, 48, 0, 25, "v"), AviWriter::kBadArg);
    ASSERT_EQ(avi.AddVideoStream(64, 48, 1, 25, "v"), AviWriter::kOk);
    EXPECT_EQ(avi.AddVideoStream(64, 48, 1, 25, "v"), AviWriter::kBadState);
    WAVEFORMATEX bad = kMono22k;
    // One channel of 16 bits needs a block of 2 bytes, so 3 contradicts the other fields.
    bad.nBlockAlign = 3;
    EXPECT_EQ(avi.AddAudioStream(bad, "a"), AviWriter::kBadArg);
    // The refusal just before left no half-added stream behind: a sound format is still accepted.
    ASSERT_EQ(avi.AddAudioStream(kMono22k, "a"), AviWriter::kOk);
    const auto frame = RedOverBlue(64, 48);
    // A 64 x 48 picture at 4 bytes a pixel is 12288 bytes, and this is one short.
    EXPECT_EQ(avi.WriteVideoFrame(frame.data(), frame.size() - 1), AviWriter::kBadArg);  // short frame
    const auto pcm = Tone(100);
    EXPECT_EQ(avi.WriteAudio(pcm.data(), 199), AviWriter::kBadArg);  // half a sample
    EXPECT_EQ(avi.AudioSamples(), 0);
    ASSERT_EQ(avi.WriteAudio(pcm.data(), 200), AviWriter::kOk);
    EXPECT_EQ(avi.AddAudioStream(kMono22k, "a"), AviWriter::kBadState);  // header is out
    EXPECT_EQ(avi.Close(), AviWriter::kOk);
    EXPECT_EQ(avi.WriteAudio(pcm.data(), 200), AviWriter::kBadState);
    // The refused calls left no trace in the file: it decodes without errors with just the 100
    // samples that were accepted.
    EXPECT_EQ(avitest::DecodeErrors((dir.path / "r.avi").string()), "");
}

}  // namespace
