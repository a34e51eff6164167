// Decodes every frame of the input and draws the first frames into a small context, plain,
// stretched, smoothed and clipped. Decoding is capped at 8 MB per load.
//
// Inputs whose screen is larger than 64 x 64 pixels are passed over: every decode fills, copies
// and composes whole screens and every smoothed draw averages every pixel of one, so a few
// megapixel screens held the target to a couple of dozen inputs a second. The screen is found by
// walking the blocks as the reader does (a 0 x 0 screen takes the first image's size, and the
// reader passes over stray bytes before it), and what the first load composed is checked again.
// The decoding and drawing logic is the same at any size; the decoder's memory cap has tests of
// its own.
//
// Drawing repeats itself: a frame is drawn the same way whatever its place in the animation, so
// only the first two are drawn, and the smoothed draws, which average every screen pixel under
// the drawn rectangle, are clipped to a few target pixels at the corners (where the sampling runs
// past the picture's edges) instead of the whole. The target and its context are made once and
// only repainted per input.
#include "gifimage/czimage.h"
#include "platform/gdi/gdi_internal.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMaxScreenPixels = 64 * 64;
constexpr long kDrawnFrames = 2;

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (p[1] << 8); }

// The screen the decoder will compose on: the logical screen's size or, when that is 0 x 0, the
// first image's. The blocks before it are walked as the reader walks them (zero bytes passed over,
// stray bytes up to the next zero skipped, a control extension's four bytes read whatever its
// size byte says). 0 when the input ends or stops the walk before it says.
std::uint32_t ScreenPixels(const std::uint8_t* data, std::size_t size)
{
    if (size < 13) return 0;
    const std::uint32_t w = Le16(data + 6), h = Le16(data + 8);
    if (w != 0 || h != 0) return w * h;
    std::size_t pos = 13;
    if (data[10] & 0x80) pos += 3u * (2u << (data[10] & 7));
    bool skip = false;
    while (pos < size) {
        const std::uint8_t ch = data[pos++];
        if (skip) {
            skip = ch != 0;
            continue;
        }
        if (ch == ',') return pos + 8 <= size ? Le16(data + pos + 4) * Le16(data + pos + 6) : 0;
        if (ch == ';') return 0;
        if (ch == 0) continue;
        if (ch != '!') {
            skip = true;
            continue;
        }
        if (pos >= size) return 0;
        const std::uint8_t label = data[pos++];
        if (label == 0xF9) pos += 5;  // size byte and the four data bytes
        if (label == 0xFF && (pos >= size || data[pos] != 11)) return 0;
        while (pos < size && data[pos] != 0) pos += 1u + data[pos];
        ++pos;
    }
    return 0;
}

}  // namespace

// A chunk an input frees stays poisoned for the rest of that input with room to spare: one input
// allocates at most the 8 MB decode budget twice and a few small draws. The default 256 MB only
// costs fresh pages (a page fault each) while it fills, a large part of a short run's time.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        CzImage::SetDecodeBudget(8u * 1024u * 1024u);
        return true;
    }();
    (void)once;
    if (ScreenPixels(data, size) > kMaxScreenPixels) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    CzImage probe;
    {
        CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
        if (!probe.Decode(&file, CZIMAGE_FORMAT_UNKNOWN)) return 0;
    }
    // The walk above mirrors the reader's; what it composed is the last word.
    if (static_cast<std::uint64_t>(probe.GetWidth()) * probe.GetHeight() > kMaxScreenPixels) return 0;
    const long frames = probe.GetNumFrames();
    CzImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(frames > 0 ? frames - 1 : 0);
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    all.Decode(&file, CZIMAGE_FORMAT_GIF);

    static QImage target(24, 16, QImage::Format_RGB32);
    static const HDC dc = plat::CreateImageDC(&target);
    target.fill(0xFF336699u);
    RECT clip{4, 3, 20, 12};
    for (long i = 0; i < all.GetNumFrames() && i < kDrawnFrames; ++i) {
        CzImage* f = all.GetFrameImage(i);
        if (!f) continue;
        CzImage shown;
        shown.Copy(*f);
        shown.Draw(dc, 1, 1);
        shown.Draw(dc, -3, 2, 30, 9);
        shown.Draw(dc, 0, 0, 7, 5, &clip, true);
    }
    for (RECT corner : {RECT{0, 0, 4, 3}, RECT{20, 13, 24, 16}}) all.Draw(dc, 0, 0, 24, 16, &corner, true);
    return 0;
}
