// Test-side GIF tools, independent of the library under test: a writer over giflib's encoder, a
// raw writer for files giflib will not produce, and the reference reader (giflib's DGifSlurp
// followed by a small disposal-aware composition in palette-index space that follows the
// decisions of our reader: frame 0 starts from the control extension's index, disposal 2 fills
// the whole screen with the background index, disposal 3 returns to the screen saved after the
// last frame that was kept, and the true-colour case pastes every pixel into a 24-bit canvas).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gifref {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Gce {
    int disposal = 0;
    int delay = 0;
    int transparent = -1;  // -1: the transparency bit is clear
    int indexByte = -1;    // the stored index byte when transparent is -1 (default 0)
};

struct FrameSpec {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    std::vector<Rgb> localMap;  // empty: none
    std::optional<Gce> gce;
    std::vector<std::uint8_t> pixels;  // width * height, rows top-down
};

struct GifSpec {
    int width = 0, height = 0;
    std::vector<Rgb> globalMap;  // empty: none
    int background = 0;
    std::optional<int> loops;  // NETSCAPE2.0 loop count
    std::vector<FrameSpec> frames;
    bool trailer = true;
};

// giflib's encoder (EGifOpen to memory); lines of interlaced frames are written in pass order.
std::string EncodeWithGiflib(const GifSpec& spec);

// A GIF with one image whose LZW data is written by the test itself (every code at the initial
// width, a clear code before the table would grow), for code sizes giflib will not write.
std::string EncodeRaw(int width, int height, const std::vector<Rgb>& globalMap, int codeSize,
                      const std::vector<std::uint16_t>& pixels);
// The LZW data of such an image (code size byte, sub-blocks, terminator).
std::string RawLzwData(int codeSize, const std::vector<std::uint16_t>& pixels);
// Its code bytes alone (a clear code, the pixels, the end code unless `endCode` is false; the last
// byte filled up with zero bits), and bytes framed as image data: the code size byte, sub-blocks
// of at most 255 bytes, the terminator.
std::string RawLzwCodes(int codeSize, const std::vector<std::uint16_t>& pixels, bool endCode = true);
std::string ImageDataBlocks(int codeSize, const std::string& codeBytes);

std::vector<Rgb> GreyRamp(int n);
std::vector<Rgb> RandomMap(int n, std::uint32_t seed);
std::vector<std::uint8_t> RandomPixels(int n, int colours, std::uint32_t seed);

struct ComposedFrame {
    int width = 0, height = 0;
    int bpp = 0;               // depth our reader composes at (1, 4, 8; 24 true colour)
    std::vector<int> index;    // rows top-down (indexed)
    std::vector<Rgb> colour;   // rows top-down (true colour)
    std::vector<Rgb> palette;  // the frame's palette as our reader sets it (table + white)
    int transIndex = -1;
    int delay = 0;
    int disposal = 0;
};

struct Reference {
    bool ok = false;     // DGifSlurp succeeded
    int imageCount = 0;  // images giflib read (complete ones when !ok)
    int screenWidth = 0, screenHeight = 0;
    long loops = 0;
    bool trueColour = false;
    std::vector<ComposedFrame> frames;  // one per frame that fits the screen
};

// Decodes with giflib and composes. When giflib fails, the last image it started is taken as
// cut short unless `completeImages` says how many it read whole.
Reference DecodeReference(const std::string& gif, int completeImages = -1);

}  // namespace gifref
