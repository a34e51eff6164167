// The GIF reader against giflib: a corpus made by the test, decoded by both, compared frame by
// frame (indices, palettes, delays, disposals, loop count, frame count).
#include "gif_reference.h"
#include "gifimage/czimage_gif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gifref::ComposedFrame;
using gifref::FrameSpec;
using gifref::Gce;
using gifref::GifSpec;
using gifref::Rgb;

namespace {

// Decodes `gif` from memory into `img` with the given type.
bool DecodeMem(CzImage& img, const std::string& gif, std::uint32_t type = CZIMAGE_FORMAT_GIF)
{
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    return img.Decode(&file, type);
}

void ExpectComposed(const CzImage& img, const ComposedFrame& ref, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(img.GetWidth(), static_cast<std::uint32_t>(ref.width));
    ASSERT_EQ(img.GetHeight(), static_cast<std::uint32_t>(ref.height));
    ASSERT_EQ(img.GetBpp(), static_cast<std::uint32_t>(ref.bpp));
    EXPECT_EQ(img.GetFrameDelay(), static_cast<std::uint32_t>(ref.delay));
    EXPECT_EQ(img.GetDisposalMethod(), ref.disposal);
    const long H = ref.height;
    int mismatches = 0;
    if (ref.bpp == 24) {
        for (long y = 0; y < H; ++y)
            for (long x = 0; x < ref.width; ++x) {
                RGBQUAD c = img.GetPixelColor(x, H - 1 - y, false);
                const Rgb& e = ref.colour[static_cast<std::size_t>(y * ref.width + x)];
                if ((c.rgbRed != e.r || c.rgbGreen != e.g || c.rgbBlue != e.b) && mismatches++ < 5)
                    ADD_FAILURE() << "colour at " << x << "," << y;
            }
        EXPECT_EQ(img.GetTransIndex(), ref.transIndex);
        if (ref.transIndex >= 0) {
            RGBQUAD t = img.GetTransColor();
            EXPECT_EQ(t.rgbRed, ref.palette[0].r);
            EXPECT_EQ(t.rgbGreen, ref.palette[0].g);
            EXPECT_EQ(t.rgbBlue, ref.palette[0].b);
        }
        return;
    }
    for (long y = 0; y < H; ++y)
        for (long x = 0; x < ref.width; ++x) {
            int got = img.GetPixelIndex(x, H - 1 - y);
            int want = ref.index[static_cast<std::size_t>(y * ref.width + x)];
            if (got != want && mismatches++ < 5)
                ADD_FAILURE() << "index at " << x << "," << y << ": " << got << " != " << want;
        }
    EXPECT_EQ(mismatches, 0);
    for (std::size_t k = 0; k < ref.palette.size() && k < img.GetNumColors(); ++k) {
        RGBQUAD c = img.GetPaletteColor(static_cast<std::uint8_t>(k));
        EXPECT_TRUE(c.rgbRed == ref.palette[k].r && c.rgbGreen == ref.palette[k].g && c.rgbBlue == ref.palette[k].b)
            << "palette entry " << k;
    }
    EXPECT_EQ(img.GetTransIndex(), ref.transIndex);
}

// Everything one file must agree on with the reference.
void CheckAgainstGiflib(const std::string& gif, const std::string& name)
{
    SCOPED_TRACE(name);
    gifref::Reference ref = gifref::DecodeReference(gif);
    ASSERT_TRUE(ref.ok) << "giflib refused the corpus file";
    ASSERT_FALSE(ref.frames.empty());
    const long count = ref.trueColour ? 0 : static_cast<long>(ref.frames.size());

    // As the animated-image control does: a first load for the frame count, then all frames.
    CzImage probe;
    ASSERT_TRUE(DecodeMem(probe, gif, CZIMAGE_FORMAT_UNKNOWN)) << probe.GetLastError();
    EXPECT_EQ(probe.GetType(), CZIMAGE_FORMAT_GIF);
    const long n = probe.GetNumFrames();
    if (!ref.trueColour) {
        EXPECT_EQ(n, count);
        ExpectComposed(probe, ref.frames[0], "frame 0 alone");
    }

    CzImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(n - 1);
    ASSERT_TRUE(DecodeMem(all, gif)) << all.GetLastError();
    EXPECT_EQ(all.GetNumFrames(), n);
    if (ref.trueColour) {
        EXPECT_EQ(all.GetFrameImage(0), nullptr);
        ExpectComposed(all, ref.frames.back(), "true-colour canvas");
    } else {
        for (long i = 0; i < n; ++i) {
            const CzImage* f = all.GetFrameImage(i);
            ASSERT_NE(f, nullptr) << "frame " << i;
            EXPECT_FALSE(f->GetRetrieveAllFrames());
            ExpectComposed(*f, ref.frames[static_cast<std::size_t>(i)], "kept frame " + std::to_string(i));
        }
        ExpectComposed(all, ref.frames.back(), "last frame");
        // A frame in the middle: frames 0..k are kept, the array still has the full length.
        if (n > 2) {
            CzImage mid;
            mid.SetRetrieveAllFrames(true);
            mid.SetFrame(n / 2);
            ASSERT_TRUE(DecodeMem(mid, gif));
            ExpectComposed(mid, ref.frames[static_cast<std::size_t>(n / 2)], "middle frame");
            for (long i = 0; i <= n / 2; ++i) EXPECT_NE(mid.GetFrameImage(i), nullptr);
            for (long i = n / 2 + 1; i < n; ++i) EXPECT_EQ(mid.GetFrameImage(i), nullptr);
            EXPECT_EQ(mid.GetFrameImage(-1), nullptr);  // the last slot was never filled
        }
    }

    CzImageGIF direct;
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_TRUE(direct.Decode(&file));
    EXPECT_EQ(direct.GetLoops(), ref.loops);
}

GifSpec Spec(int w, int h, std::vector<Rgb> map)
{
    GifSpec s;
    s.width = w;
    s.height = h;
    s.globalMap = std::move(map);
    return s;
}

FrameSpec Frame(int left, int top, int w, int h, int colours, std::uint32_t seed)
{
    FrameSpec f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.pixels = gifref::RandomPixels(w * h, colours, seed);
    return f;
}

struct CorpusCase {
    const char* name;
    std::function<GifSpec()> make;
};

const std::vector<CorpusCase>& Corpus()
{
    static const std::vector<CorpusCase> cases = {
        {"frame smaller than the screen, no control extension",
         [] {
             GifSpec s = Spec(20, 15, gifref::GreyRamp(16));
             s.frames.push_back(Frame(3, 4, 10, 6, 16, 1));
             return s;
         }},
        {"frame smaller than the screen, transparent index 5",
         [] {
             GifSpec s = Spec(20, 15, gifref::GreyRamp(16));
             s.frames.push_back(Frame(3, 4, 10, 6, 16, 2));
             s.frames[0].gce = Gce{0, 7, 5};
             return s;
         }},
        {"frame smaller than the screen, index byte without transparency",
         [] {
             GifSpec s = Spec(20, 15, gifref::GreyRamp(16));
             s.frames.push_back(Frame(0, 0, 4, 4, 16, 3));
             s.frames[0].gce = Gce{1, 3, -1, 9};
             return s;
         }},
        {"animation with disposals 0 1 2 3 and local colour tables",
         [] {
             GifSpec s = Spec(32, 24, gifref::RandomMap(16, 4));
             s.loops = 5;
             const int disp[7] = {0, 1, 2, 3, 1, 3, 0};
             for (int i = 0; i < 7; ++i) {
                 FrameSpec f = i == 0 ? Frame(0, 0, 32, 24, 16, 10) : Frame(i * 3, i * 2, 12 + i, 9, 16, 10 + i);
                 if (i % 2 == 1) f.localMap = gifref::RandomMap(16, 20 + i);
                 f.gce = Gce{disp[i], 10 * i, i % 3 == 0 ? 2 : -1};
                 s.frames.push_back(f);
             }
             return s;
         }},
        {"frames of growing colour depth",
         [] {
             GifSpec s = Spec(24, 16, gifref::GreyRamp(2));
             s.frames.push_back(Frame(0, 0, 24, 16, 2, 30));
             FrameSpec f1 = Frame(2, 2, 10, 10, 256, 31);
             f1.localMap = gifref::RandomMap(256, 32);
             f1.gce = Gce{1, 4, -1};
             s.frames.push_back(f1);
             FrameSpec f2 = Frame(8, 3, 14, 12, 16, 33);
             f2.localMap = gifref::RandomMap(16, 34);
             f2.gce = Gce{2, 4, 3};
             s.frames.push_back(f2);
             FrameSpec f3 = Frame(1, 1, 5, 5, 2, 35);
             s.frames.push_back(f3);
             return s;
         }},
        {"two- and sixteen-colour frames pasted across byte edges, transparent and not",
         [] {
             // A 37-pixel screen (rows end inside a byte at 1 and 4 bits per pixel), frames at odd
             // columns, each transparent index of a 2-colour frame, and a 16-colour frame that
             // widens the screen from 1 to 4 bits before 2-colour frames land on it again.
             GifSpec s = Spec(37, 11, gifref::GreyRamp(2));
             s.frames.push_back(Frame(0, 0, 37, 11, 2, 120));
             const struct {
                 int left, top, width, height, colours, disposal, transparent;
             } frames[] = {
                 {3, 1, 9, 5, 2, 1, 0},   {13, 2, 19, 8, 2, 1, 1},  {5, 3, 23, 6, 16, 3, 9}, {1, 0, 35, 4, 2, 2, 1},
                 {30, 7, 7, 4, 2, 0, -1}, {7, 5, 17, 5, 16, 1, -1}, {9, 2, 11, 7, 2, 1, 0},
             };
             std::uint32_t seed = 121;
             for (const auto& f : frames) {
                 FrameSpec frame = Frame(f.left, f.top, f.width, f.height, f.colours, seed++);
                 if (f.colours != 2) frame.localMap = gifref::RandomMap(f.colours, seed++);
                 frame.gce = Gce{f.disposal, 3, f.transparent};
                 s.frames.push_back(frame);
             }
             return s;
         }},
        {"transparency kept over earlier frames",
         [] {
             GifSpec s = Spec(16, 16, gifref::RandomMap(8, 40));
             for (int i = 0; i < 4; ++i) {
                 FrameSpec f = Frame(i, i, 16 - i, 16 - i, 8, 41 + i);
                 f.gce = Gce{1, 5, 0};
                 s.frames.push_back(f);
             }
             return s;
         }},
        {"zero-size logical screen",
         [] {
             GifSpec s = Spec(0, 0, gifref::GreyRamp(4));
             s.frames.push_back(Frame(0, 0, 13, 7, 4, 50));
             s.frames.push_back(Frame(2, 1, 5, 5, 4, 51));
             s.frames.push_back(Frame(10, 5, 5, 5, 4, 52));  // does not fit the screen
             return s;
         }},
        {"true-colour canvas",
         [] {
             GifSpec s = Spec(20, 16, {});
             FrameSpec f0 = Frame(2, 2, 10, 8, 16, 60);
             f0.localMap = gifref::RandomMap(16, 61);
             s.frames.push_back(f0);
             FrameSpec f1 = Frame(5, 5, 8, 8, 4, 62);
             f1.localMap = gifref::RandomMap(4, 63);
             f1.gce = Gce{0, 9, 1};
             s.frames.push_back(f1);
             FrameSpec f2 = Frame(12, 0, 8, 16, 256, 64);
             f2.localMap = gifref::RandomMap(256, 65);
             f2.gce = Gce{0, 11, 200};
             s.frames.push_back(f2);
             return s;
         }},
        {"frames that do not fit are skipped",
         [] {
             GifSpec s = Spec(16, 12, gifref::GreyRamp(16));
             s.frames.push_back(Frame(0, 0, 16, 12, 16, 70));
             s.frames.push_back(Frame(10, 0, 7, 4, 16, 71));
             s.frames.push_back(Frame(4, 4, 6, 6, 16, 72));
             s.frames[2].gce = Gce{0, 2, -1};
             return s;
         }},
        {"no control extension before frame 0, a transparent one later",
         [] {
             GifSpec s = Spec(12, 12, gifref::GreyRamp(16));
             s.frames.push_back(Frame(0, 0, 12, 12, 16, 80));
             FrameSpec f1 = Frame(2, 2, 6, 6, 16, 81);
             f1.gce = Gce{1, 8, 4};
             s.frames.push_back(f1);
             return s;
         }},
        {"interlaced animation",
         [] {
             GifSpec s = Spec(21, 19, gifref::RandomMap(32, 90));
             for (int i = 0; i < 3; ++i) {
                 FrameSpec f = Frame(i, i * 2, 21 - i, 17 - i * 2, 32, 91 + i);
                 f.interlace = true;
                 f.gce = Gce{i == 1 ? 3 : 1, 2, -1};
                 s.frames.push_back(f);
             }
             return s;
         }},
        {"large noise with a full code table",
         [] {
             GifSpec s = Spec(160, 120, gifref::RandomMap(256, 100));
             FrameSpec f;
             f.width = 160;
             f.height = 120;
             f.pixels.resize(160 * 120);
             std::uint32_t v = 12345;
             for (auto& p : f.pixels) {
                 v = v * 1103515245u + 12345u;
                 p = static_cast<std::uint8_t>(v >> 24);
             }
             s.frames.push_back(f);
             return s;
         }},
    };
    return cases;
}

// Where the image data of image `which` (counted from 0) of a GIF lie: the offset of the code
// size byte, and of the byte after the data's terminator. Walks the file's blocks; the file is
// one the test wrote, so it is well formed.
struct ImageData {
    std::size_t codeSize = 0, end = 0;
};

ImageData FindImageData(const std::string& gif, int which)
{
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(gif.at(i)); };
    auto skipBlocks = [&](std::size_t i) {
        while (at(i) != 0) i += 1 + at(i);
        return i + 1;
    };
    std::size_t pos = 13;
    if (at(10) & 0x80) pos += 3 * (2u << (at(10) & 7));
    for (int image = 0;;) {
        const unsigned char introducer = at(pos);
        if (introducer == '!') {
            pos = skipBlocks(pos + 2);
        } else if (introducer == ',') {
            const unsigned char flags = at(pos + 9);
            std::size_t data = pos + 10;
            if (flags & 0x80) data += 3 * (2u << (flags & 7));
            const std::size_t end = skipBlocks(data + 1);
            if (image++ == which) return {data, end};
            pos = end;
        } else {
            ADD_FAILURE() << "no image " << which;
            return {};
        }
    }
}

// How an encoder may lay out the data sub-blocks after the end code.
struct Padding {
    const char* name;
    int spare;                       // bytes after the end code in the sub-block that holds it
    std::vector<int> furtherBlocks;  // sizes of sub-blocks of padding before the terminator
};

// Rewrites the data sub-blocks of image `which`: its LZW bytes, then the padding, cut so that the
// spare bytes share the sub-block of the code stream's last byte. Padding is not zero: a reader
// that lands inside it must not be saved by mistaking a zero for a terminator.
std::string PadImageData(const std::string& gif, int which, const Padding& pad)
{
    const ImageData d = FindImageData(gif, which);
    std::string codes;
    for (std::size_t i = d.codeSize + 1; gif.at(i) != 0; i += 1 + static_cast<unsigned char>(gif[i]))
        codes.append(gif, i + 1, static_cast<unsigned char>(gif[i]));
    std::string data = codes + std::string(static_cast<std::size_t>(pad.spare), '\xA5');
    // The largest sub-block size that leaves the last code byte and the spare bytes together.
    std::size_t chunk = 255;
    while ((codes.size() - 1) / chunk != (data.size() - 1) / chunk) --chunk;
    std::string blocks(1, gif[d.codeSize]);
    for (std::size_t i = 0; i < data.size(); i += chunk) {
        const std::size_t n = std::min(chunk, data.size() - i);
        blocks += static_cast<char>(n);
        blocks.append(data, i, n);
    }
    for (int n : pad.furtherBlocks) {
        blocks += static_cast<char>(n);
        blocks.append(static_cast<std::size_t>(n), '\xA5');
    }
    blocks += '\0';
    return gif.substr(0, d.codeSize) + blocks + gif.substr(d.end);
}

// Five frames of different sizes, places, delays and disposals, one with its own colour table.
GifSpec PaddingAnimation(bool interlace)
{
    GifSpec s = Spec(40, 30, gifref::RandomMap(32, 900));
    s.loops = 0;
    const int disposal[5] = {1, 0, 2, 1, 3};
    for (int i = 0; i < 5; ++i) {
        FrameSpec f = i == 0 ? Frame(0, 0, 40, 30, 32, 901) : Frame(2 * i, i, 40 - 4 * i, 30 - 3 * i, 32, 901 + i);
        f.interlace = interlace;
        f.gce = Gce{disposal[i], 5 + 3 * i, i == 3 ? 7 : -1};
        if (i == 2) f.localMap = gifref::RandomMap(32, 910);
        s.frames.push_back(f);
    }
    return s;
}

// The pixels of a frame in the order its data hold them: rows top-down, or the four passes of an
// interlaced image.
std::vector<std::uint16_t> StreamOrder(const FrameSpec& f)
{
    std::vector<int> rows;
    if (!f.interlace) {
        for (int y = 0; y < f.height; ++y) rows.push_back(y);
    } else {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < f.height; y += step[p]) rows.push_back(y);
    }
    std::vector<std::uint16_t> px;
    for (int y : rows)
        for (int x = 0; x < f.width; ++x) px.push_back(f.pixels[static_cast<std::size_t>(y * f.width + x)]);
    return px;
}

// What an image's data may hold after the code of its last pixel.
struct Trailing {
    const char* name;
    int furtherPixels;  // literal codes of pixels beyond the image
    bool endCode;       // an end code after them
    std::string bytes;  // raw bytes after those codes
};

// Rewrites the data of image `which` of `gif` (written from `spec`): a clear code, the image's
// pixels as literal codes, then the trailing codes and bytes, in sub-blocks of 255 bytes.
std::string TrailImageData(const std::string& gif, const GifSpec& spec, int which, const Trailing& t)
{
    const ImageData d = FindImageData(gif, which);
    const int codeSize = static_cast<unsigned char>(gif.at(d.codeSize));
    std::vector<std::uint16_t> px = StreamOrder(spec.frames[static_cast<std::size_t>(which)]);
    for (int i = 0; i < t.furtherPixels; ++i) px.push_back(static_cast<std::uint16_t>(i * 7 % 32));
    const std::string codes = gifref::RawLzwCodes(codeSize, px, t.endCode) + t.bytes;
    return gif.substr(0, d.codeSize) + gifref::ImageDataBlocks(codeSize, codes) + gif.substr(d.end);
}

// The counting pass agrees on five frames (asking for the sixth reports the count), and reading
// up to the last frame leaves the stream on the trailer with no damage seen.
void ExpectFiveFramesAndTheTrailer(const std::string& gif)
{
    CzImage beyond;
    beyond.SetFrame(5);
    EXPECT_FALSE(DecodeMem(beyond, gif));
    EXPECT_EQ(beyond.GetNumFrames(), 5);

    CzImageGIF last;
    last.SetFrame(4);
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_TRUE(last.Decode(&file));
    EXPECT_EQ(file.Tell(), static_cast<long>(gif.size()) - 1);  // on the trailer
    EXPECT_EQ(last.GetBadCodeCount(), 0);
}

}  // namespace

TEST(GifDecode, CorpusMatchesGiflib)
{
    for (const CorpusCase& c : Corpus()) {
        std::string gif = gifref::EncodeWithGiflib(c.make());
        ASSERT_FALSE(gif.empty()) << c.name;
        CheckAgainstGiflib(gif, c.name);
    }
}

TEST(GifDecode, InterlacedHeightsOneToNineMatchGiflib)
{
    for (int h = 1; h <= 9; ++h) {
        GifSpec s = Spec(7, h, gifref::GreyRamp(16));
        FrameSpec f = Frame(0, 0, 7, h, 16, 200 + h);
        f.interlace = true;
        s.frames.push_back(f);
        CheckAgainstGiflib(gifref::EncodeWithGiflib(s), "interlaced height " + std::to_string(h));
    }
}

TEST(GifDecode, LzwCodeSizesTwoToEightMatchGiflib)
{
    for (int bits = 1; bits <= 8; ++bits) {
        const int colours = 1 << bits;
        GifSpec s = Spec(64, 40, gifref::RandomMap(colours, 300 + bits));
        s.frames.push_back(Frame(0, 0, 64, 40, colours, 310 + bits));
        s.frames.push_back(Frame(5, 5, 30, 20, colours, 320 + bits));
        s.frames[1].gce = Gce{0, 1, colours - 1};
        std::string gif = gifref::EncodeWithGiflib(s);
        // The minimum code size sits right after the first image descriptor.
        const std::size_t desc = gif.find(',', 13 + 3 * static_cast<std::size_t>(colours));
        ASSERT_NE(desc, std::string::npos);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(gif[desc + 10])), std::max(2, bits));
        CheckAgainstGiflib(gif, "code size " + std::to_string(std::max(2, bits)));
    }
}

TEST(GifDecode, InterlacedHeightFiveReceivesRowsInPassOrder)
{
    // Each row holds its own number, so the stored order is visible.
    GifSpec s = Spec(4, 5, gifref::GreyRamp(16));
    FrameSpec f;
    f.width = 4;
    f.height = 5;
    f.interlace = true;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) f.pixels.push_back(static_cast<std::uint8_t>(y + 1));
    s.frames.push_back(f);
    CzImage img;
    ASSERT_TRUE(DecodeMem(img, gifref::EncodeWithGiflib(s)));
    for (long y = 0; y < 5; ++y) EXPECT_EQ(img.GetPixelIndex(2, 4 - y), y + 1) << "row " << y;
}

// Encoders may end the code stream before the end of its last data sub-block, or add sub-blocks
// of padding after it: every frame after such an image must still be read, and the reader must
// stand behind the image data (on the trailer after the last frame).
TEST(GifDecode, PaddingAfterTheEndCodeLosesNoFrame)
{
    const Padding paddings[] = {
        {"one spare byte after the end code", 1, {}},
        {"several spare bytes after the end code", 9, {}},
        {"end code in the middle of a sub-block, then a full sub-block", 120, {255}},
        {"spare byte, then a sub-block without codes before the terminator", 1, {1}},
    };
    for (bool interlace : {false, true}) {
        const std::string plain = gifref::EncodeWithGiflib(PaddingAnimation(interlace));
        ASSERT_FALSE(plain.empty());
        for (const Padding& pad : paddings) {
            for (int which : {0, 2, 4}) {
                const std::string name = std::string(pad.name) + (interlace ? ", interlaced" : "") + ", image " +
                                         std::to_string(which) + " of 5";
                SCOPED_TRACE(name);
                const std::string gif = PadImageData(plain, which, pad);
                ASSERT_GT(gif.size(), plain.size());
                CheckAgainstGiflib(gif, name);
                gifref::Reference ref = gifref::DecodeReference(gif);
                ASSERT_EQ(ref.frames.size(), 5u);
                ExpectFiveFramesAndTheTrailer(gif);
            }
        }
    }
}

// Once every row of an image has its pixels, what its data still hold (codes of further pixels,
// with or without an end code, or codes no table holds) plays no part: the image is the one
// giflib reads, the reader goes on behind the data's terminator, and every later frame is read.
// The codes no table holds would otherwise send the reader looking for the next image descriptor
// from the start of the data, onto the zero and ',' they contain.
TEST(GifDecode, TrailingDataAfterAFullImageLosesNoFrame)
{
    const Trailing trailings[] = {
        {"further pixels, then the end code", 37, true, {}},
        {"sub-blocks of further pixels, no end code", 1500, false, {}},
        {"codes no table holds, with a zero and a ',' among them", 0, false,
         std::string("\xFF\xFF\xFF\x00,\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF", 16)},
    };
    for (bool interlace : {false, true}) {
        const GifSpec spec = PaddingAnimation(interlace);
        const std::string plain = gifref::EncodeWithGiflib(spec);
        ASSERT_FALSE(plain.empty());
        for (const Trailing& t : trailings) {
            for (int which : {0, 2, 4}) {
                const std::string name = std::string(t.name) + (interlace ? ", interlaced" : "") + ", image " +
                                         std::to_string(which) + " of 5";
                SCOPED_TRACE(name);
                const std::string gif = TrailImageData(plain, spec, which, t);
                CheckAgainstGiflib(gif, name);
                gifref::Reference ref = gifref::DecodeReference(gif);
                ASSERT_EQ(ref.frames.size(), 5u);
                ExpectFiveFramesAndTheTrailer(gif);
            }
        }
    }
}

TEST(GifDecode, TruncatedFilesKeepWhatWasComplete)
{
    GifSpec s = Spec(16, 16, gifref::GreyRamp(16));
    for (int i = 0; i < 3; ++i) {
        FrameSpec f = Frame(i, i, 12, 12, 16, 400 + i);
        f.gce = Gce{1, 3, -1};
        s.frames.push_back(f);
    }
    const std::string whole = gifref::EncodeWithGiflib(s);
    // The third frame's control extension starts with "!\xF9"; cut there (no trailer either).
    std::size_t third = 0, at = 0;
    for (int k = 0; k < 3; ++k) {
        third = whole.find("!\xF9", at);
        at = third + 1;
    }
    ASSERT_NE(third, std::string::npos);
    const std::string cut = whole.substr(0, third);
    gifref::Reference ref = gifref::DecodeReference(cut, 2);
    ASSERT_EQ(ref.imageCount, 2);
    // giflib stops at the missing record; both complete frames are there.
    ASSERT_EQ(ref.frames.size(), 2u);
    CzImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(1);
    ASSERT_TRUE(DecodeMem(all, cut));
    EXPECT_EQ(all.GetNumFrames(), 2);
    for (long i = 0; i < 2; ++i)
        ExpectComposed(*all.GetFrameImage(i), ref.frames[static_cast<std::size_t>(i)], "frame");

    // Cut inside the third frame's data: the first two frames are still exact and nothing
    // outside the image is touched.
    const std::string inside = whole.substr(0, third + 30);
    CzImage part;
    part.SetRetrieveAllFrames(true);
    part.SetFrame(2);
    ASSERT_TRUE(DecodeMem(part, inside));
    EXPECT_EQ(part.GetNumFrames(), 3);
    for (long i = 0; i < 2; ++i)
        ExpectComposed(*part.GetFrameImage(i), ref.frames[static_cast<std::size_t>(i)], "frame");
    // Every byte cut-off point decodes without fault.
    for (std::size_t len = 0; len < whole.size(); ++len) {
        CzImage img;
        img.SetRetrieveAllFrames(true);
        img.SetFrame(0);
        DecodeMem(img, whole.substr(0, len));
    }
}

TEST(GifDecode, DataEndingBeforeTheEndCodeKeepsOnlyWholeRows)
{
    // A 4 x 3 image whose codes stop after six pixels (row 0 and half of row 1) and whose data
    // end with the block terminator, no end code: the decoding ends there, the whole row is in
    // place and the cut row is not output. Both row paths (8-bit rows straight into the image,
    // 4-bit rows packed on output) agree.
    const std::uint8_t pixels[6] = {1, 2, 3, 1, 2, 3};
    std::vector<int> codes;  // 3-bit codes; a clear before the table would need 4 bits
    for (int i = 0; i < 6; i += 2) {
        codes.push_back(4);
        codes.push_back(pixels[i]);
        codes.push_back(pixels[i + 1]);
    }
    std::string data;
    std::uint32_t acc = 0;
    int nbits = 0;
    for (int c : codes) {
        acc |= static_cast<std::uint32_t>(c) << nbits;
        nbits += 3;
        while (nbits >= 8) {
            data.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    }
    if (nbits) data.push_back(static_cast<char>(acc & 0xFF));
    const std::string lzw =
        std::string(1, '\x02') + std::string(1, static_cast<char>(data.size())) + data + std::string(1, '\0');

    for (int colours : {16, 256}) {
        SCOPED_TRACE(colours);
        std::string gif = gifref::EncodeRaw(4, 3, gifref::GreyRamp(colours), 2, std::vector<std::uint16_t>(12, 3));
        const std::size_t desc = gif.find(',', 13 + 3 * static_cast<std::size_t>(colours));
        ASSERT_NE(desc, std::string::npos);
        gif = gif.substr(0, desc + 10) + lzw + ";";
        CzImage img;
        ASSERT_TRUE(DecodeMem(img, gif));
        ASSERT_EQ(img.GetBpp(), colours == 16 ? 4u : 8u);
        for (long x = 0; x < 4; ++x) {
            EXPECT_EQ(img.GetPixelIndex(x, 2), pixels[x]) << "row 0, column " << x;
            EXPECT_EQ(img.GetPixelIndex(x, 1), 0) << "row 1, column " << x;
            EXPECT_EQ(img.GetPixelIndex(x, 0), 0) << "row 2, column " << x;
        }
    }
}

TEST(GifDecode, EscapeReadsOnlyTheScreenSize)
{
    GifSpec s = Spec(33, 17, gifref::GreyRamp(4));
    s.frames.push_back(Frame(0, 0, 8, 8, 4, 500));
    CzImage img;
    img.SetEscape(-1);
    ASSERT_TRUE(DecodeMem(img, gifref::EncodeWithGiflib(s)));
    EXPECT_EQ(img.GetWidth(), 33u);
    EXPECT_EQ(img.GetHeight(), 17u);
    EXPECT_EQ(img.GetType(), CZIMAGE_FORMAT_GIF);
    EXPECT_EQ(img.GetDIB(), nullptr);
}

TEST(GifDecode, RequestedFrameOutOfRangeFailsButReportsTheCount)
{
    GifSpec s = Spec(8, 8, gifref::GreyRamp(4));
    for (int i = 0; i < 3; ++i) s.frames.push_back(Frame(0, 0, 8, 8, 4, 510 + i));
    const std::string gif = gifref::EncodeWithGiflib(s);
    CzImage img;
    img.SetFrame(3);
    EXPECT_FALSE(DecodeMem(img, gif, CZIMAGE_FORMAT_GIF));
    EXPECT_EQ(img.GetNumFrames(), 3);
    EXPECT_STREQ(img.GetLastError(), "");

    CzImage detect;
    detect.SetFrame(-1);
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    file.Seek(0, SEEK_SET);
    EXPECT_FALSE(detect.Decode(&file, CZIMAGE_FORMAT_UNKNOWN));
    EXPECT_STREQ(detect.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_EQ(file.Tell(), 0);  // put back where it was

    CzImage other;
    EXPECT_FALSE(DecodeMem(other, gif, 7));
    EXPECT_STREQ(other.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_FALSE(other.Decode(static_cast<CzFile*>(nullptr), CZIMAGE_FORMAT_GIF));
    EXPECT_STREQ(other.GetLastError(), "null file handler");
}

TEST(GifDecode, NotAGifFails)
{
    for (std::string bad : {std::string("GIF7"), std::string("PNG89a1234567890"), std::string("GIF89")}) {
        CzImage img;
        EXPECT_FALSE(DecodeMem(img, bad, CZIMAGE_FORMAT_UNKNOWN));
    }
}

TEST(GifDecode, CodeSizeNineValuesAreMaskedToTheDepth)
{
    // Code size 9 is accepted; values up to 511 land in bytes, masked to the image's depth.
    std::vector<std::uint16_t> px;
    for (int i = 0; i < 12; ++i) px.push_back(static_cast<std::uint16_t>(256 + 17 * i));
    CzImage img;
    ASSERT_TRUE(DecodeMem(img, gifref::EncodeRaw(4, 3, gifref::GreyRamp(16), 9, px)));
    ASSERT_EQ(img.GetBpp(), 4u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(img.GetPixelIndex(i % 4, 2 - i / 4), px[static_cast<std::size_t>(i)] & 15);

    CzImage img8;
    ASSERT_TRUE(DecodeMem(img8, gifref::EncodeRaw(4, 3, gifref::GreyRamp(256), 9, px)));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(img8.GetPixelIndex(i % 4, 2 - i / 4), px[static_cast<std::size_t>(i)] & 255);
}

TEST(GifDecode, BadCodeSizeLeavesTheImageAsCreated)
{
    std::string gif = gifref::EncodeRaw(4, 4, gifref::GreyRamp(4), 2, std::vector<std::uint16_t>(16, 3));
    const std::size_t desc = gif.find(',');
    gif[desc + 10] = 1;  // minimum code size 1
    CzImage img;
    ASSERT_TRUE(DecodeMem(img, gif));
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x) EXPECT_EQ(img.GetPixelIndex(x, y), 0);
}

TEST(GifDecode, BadCodesAreToleratedAndTheNextFrameIsFound)
{
    GifSpec s = Spec(8, 8, gifref::GreyRamp(4));
    s.frames.push_back(Frame(0, 0, 8, 8, 4, 600));
    s.frames.push_back(Frame(0, 0, 8, 8, 4, 601));
    std::string gif = gifref::EncodeWithGiflib(s);
    // Raise codes of the first frame's data to values far above the next free code.
    const std::size_t desc = gif.find(',', 13 + 12);
    const std::size_t data = desc + 10 + 2;
    for (std::size_t i = data; i < data + 6; ++i) gif[i] = static_cast<char>(0xFF);
    CzImageGIF img;
    img.SetRetrieveAllFrames(true);
    img.SetFrame(1);
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_TRUE(img.Decode(&file));
    EXPECT_EQ(img.GetNumFrames(), 2);
    ASSERT_NE(img.GetFrameImage(1), nullptr);
    gifref::Reference ref = gifref::DecodeReference(gifref::EncodeWithGiflib(s));
    ExpectComposed(*img.GetFrameImage(1), ref.frames[1], "frame after the damaged one");
}

TEST(GifDecode, DamagedImageReadsNothingOfTheTableTheImageBeforeItBuilt)
{
    // Codes above the next free code make the decoder follow table entries this image never
    // wrote: they must read as cleared, not as what a large image before it left there. The
    // damaged image decodes the same after a noise image that filled the table as alone.
    const std::vector<Rgb> map = gifref::RandomMap(256, 720);
    GifSpec two = Spec(32, 32, map);
    two.frames.push_back(Frame(0, 0, 32, 32, 256, 721));
    two.frames.push_back(Frame(0, 0, 32, 32, 256, 722));
    GifSpec one = Spec(32, 32, map);
    one.frames.push_back(two.frames[1]);
    auto damage = [](std::string gif, int which) {
        const std::size_t data = FindImageData(gif, which).codeSize + 2;  // behind the first block's size
        for (std::size_t i = data; i < data + 6; ++i) gif[i] = static_cast<char>(0xFF);
        return gif;
    };
    CzImage after;
    after.SetFrame(1);
    ASSERT_TRUE(DecodeMem(after, damage(gifref::EncodeWithGiflib(two), 1)));
    CzImageGIF alone;
    const std::string single = damage(gifref::EncodeWithGiflib(one), 0);
    std::vector<unsigned char> bytes(single.begin(), single.end());
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_TRUE(alone.Decode(&file));
    EXPECT_GT(alone.GetBadCodeCount(), 0);
    int mismatches = 0;
    for (long y = 0; y < 32; ++y)
        for (long x = 0; x < 32; ++x)
            if (after.GetPixelIndex(x, y) != alone.GetPixelIndex(x, y) && mismatches++ < 5)
                ADD_FAILURE() << "index at " << x << "," << y;
    EXPECT_EQ(mismatches, 0);
}

TEST(GifDecode, ResyncOntoADescriptorInsideDamagedDataStaysInTheFrameArray)
{
    // Frame 0's one data block holds bad codes, then a 0 and a complete image (descriptor and
    // data) of its own. Counting skips the block and finds the two real images; decoding meets
    // the bad codes, resynchronises onto the image hidden in the block and so sees three.
    const std::string head = gifref::EncodeRaw(8, 8, gifref::GreyRamp(4), 2, std::vector<std::uint16_t>(64, 2));
    const std::size_t desc = head.find(',', 13 + 12);
    ASSERT_NE(desc, std::string::npos);
    const std::string screen = head.substr(0, desc);  // signature, screen and global table
    const std::string descriptor(head, desc, 10);     // ',' and 9 bytes: the whole screen
    const std::string hiddenData = gifref::RawLzwData(2, std::vector<std::uint16_t>(64, 1));
    const std::string realData = gifref::RawLzwData(2, std::vector<std::uint16_t>(64, 3));

    std::string block = std::string("\xFF\xFF\xFF\xFF", 4) + std::string(1, '\0') + descriptor;
    block += hiddenData.substr(0, hiddenData.size() - 1);  // its terminator is the real one
    ASSERT_LT(block.size(), 256u);
    std::string gif = screen + descriptor + std::string(1, '\x02') + std::string(1, static_cast<char>(block.size())) +
                      block + std::string(1, '\0') + descriptor + realData + ";";

    for (long want : {0L, 1L}) {
        SCOPED_TRACE(want);
        CzImageGIF img;
        img.SetRetrieveAllFrames(true);
        img.SetFrame(want);
        std::vector<unsigned char> bytes(gif.begin(), gif.end());
        CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_TRUE(img.Decode(&file));
        EXPECT_EQ(img.GetNumFrames(), 2);  // the counting pass's view sizes the array
        if (want == 0) {
            EXPECT_GT(img.GetBadCodeCount(), 0);  // the damage was seen
        }
        ASSERT_NE(img.GetFrameImage(want), nullptr);
        EXPECT_EQ(img.GetFrameImage(want + 1), nullptr);
        if (want == 1) {
            // The decoding pass stopped at the requested frame: the hidden image, inside the array.
            for (long y = 0; y < 8; ++y)
                for (long x = 0; x < 8; ++x) ASSERT_EQ(img.GetFrameImage(1)->GetPixelIndex(x, y), 1) << x << "," << y;
        }
    }
}

TEST(GifDecode, ApplicationExtensionOfWrongSizeStopsTheWalk)
{
    GifSpec s = Spec(6, 6, gifref::GreyRamp(4));
    s.frames.push_back(Frame(0, 0, 6, 6, 4, 700));
    s.frames.push_back(Frame(0, 0, 6, 6, 4, 701));
    std::string gif = gifref::EncodeWithGiflib(s);
    const std::size_t second = gif.find(',', gif.find(',', 13 + 12) + 1);
    gif.insert(second, std::string("!\xFF\x05"
                                   "ABCDE\x00",
                                   9));
    CzImage img;
    img.SetRetrieveAllFrames(true);
    ASSERT_TRUE(DecodeMem(img, gif));  // the walk ends at the extension: one frame
    EXPECT_EQ(img.GetNumFrames(), 1);
    gifref::Reference ref = gifref::DecodeReference(gifref::EncodeWithGiflib(s));
    ExpectComposed(img, ref.frames[0], "frame before the extension");
    img.SetFrame(1);
    EXPECT_FALSE(DecodeMem(img, gif));
}

TEST(GifDecode, DecodedMemoryIsCapped)
{
    // A 4000 x 4000 screen with many tiny frames: each kept frame is a full screen.
    GifSpec s = Spec(4000, 4000, gifref::GreyRamp(256));
    for (int i = 0; i < 40; ++i) s.frames.push_back(Frame(i, i, 2, 2, 256, 800 + i));
    const std::string gif = gifref::EncodeWithGiflib(s);
    ASSERT_LT(gif.size(), 20000u);
    const std::size_t saved = CzImage::GetDecodeBudget();
    CzImage::SetDecodeBudget(64u * 1024u * 1024u);
    CzImage img;
    img.SetRetrieveAllFrames(true);
    img.SetFrame(39);
    EXPECT_FALSE(DecodeMem(img, gif));
    EXPECT_STREQ(img.GetLastError(), "CzImage::Decode : decoded images exceed the memory budget");
    // The same file decodes its first frame within the budget.
    CzImage first;
    EXPECT_TRUE(DecodeMem(first, gif));
    EXPECT_EQ(first.GetWidth(), 4000u);
    CzImage::SetDecodeBudget(saved);
}
