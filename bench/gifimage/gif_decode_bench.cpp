// gif_decode_vs_giflib: frames per second decoding and composing a 320x240 animation of 50
// frames with every frame kept, ours over giflib's DGifSlurp plus a composition of each frame
// into a full screen (the work our reader does). Prints `name value` lines.
#include "gif_reference.h"
#include "gifimage/czimage.h"

#include <gif_lib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Source {
    const std::string* data;
    std::size_t pos;
};

int ReadMem(GifFileType* f, GifByteType* b, int n)
{
    auto* s = static_cast<Source*>(f->UserData);
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), s->data->size() - s->pos);
    std::memcpy(b, s->data->data() + s->pos, k);
    s->pos += k;
    return static_cast<int>(k);
}

// giflib: slurp, then paste every frame over the screen (disposal 1, transparency) and keep a
// copy of each composed screen, as an animated-image control needs them.
std::size_t GiflibDecode(const std::string& gif)
{
    Source src{&gif, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&src, ReadMem, &err);
    DGifSlurp(g);
    const int W = g->SWidth, H = g->SHeight;
    std::vector<unsigned char> screen(static_cast<std::size_t>(W) * H, 0);
    std::vector<std::vector<unsigned char>> frames;
    frames.reserve(static_cast<std::size_t>(g->ImageCount));
    for (int i = 0; i < g->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = -1;
        DGifSavedExtensionToGCB(g, i, &gcb);
        const SavedImage& si = g->SavedImages[i];
        const GifImageDesc& d = si.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            const unsigned char* in = si.RasterBits + static_cast<std::size_t>(y) * d.Width;
            unsigned char* out = screen.data() + static_cast<std::size_t>(d.Top + y) * W + d.Left;
            for (int x = 0; x < d.Width; ++x)
                if (in[x] != gcb.TransparentColor) out[x] = in[x];
        }
        frames.push_back(screen);
    }
    DGifCloseFile(g, &err);
    return frames.size();
}

std::size_t OurDecode(const std::string& gif)
{
    std::vector<unsigned char> bytes(gif.begin(), gif.end());
    CzImage img;
    img.SetRetrieveAllFrames(true);
    img.SetFrame(49);
    CzMemFile file(bytes.data(), static_cast<long>(bytes.size()));
    if (!img.Decode(&file, CZIMAGE_FORMAT_GIF)) return 0;
    return static_cast<std::size_t>(img.GetNumFrames());
}

// Runs the two decoders in turn, so a busy machine slows both alike, and swaps which goes first
// every round, so neither always inherits the heap the other just left. The median of many short
// rounds keeps one stalled round from deciding the figure.
void Measure(const std::string& gif, double& ours, double& theirs)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratio;
    double tOurs = 0, tTheirs = 0;
    std::size_t fOurs = 0, fTheirs = 0;
    const auto start = Clock::now();
    auto timed = [](auto&& decode, double& seconds) {
        const auto a = Clock::now();
        const std::size_t n = decode();
        seconds = std::chrono::duration<double>(Clock::now() - a).count();
        return n;
    };
    while (std::chrono::duration<double>(Clock::now() - start).count() < 4.0 || ratio.size() < 40) {
        double d1 = 0, d2 = 0;
        std::size_t n1 = 0, n2 = 0;
        if (ratio.size() % 2 == 0) {
            n1 = timed([&] { return OurDecode(gif); }, d1);
            n2 = timed([&] { return GiflibDecode(gif); }, d2);
        } else {
            n2 = timed([&] { return GiflibDecode(gif); }, d2);
            n1 = timed([&] { return OurDecode(gif); }, d1);
        }
        tOurs += d1;
        tTheirs += d2;
        fOurs += n1;
        fTheirs += n2;
        ratio.push_back((static_cast<double>(n1) / d1) / (static_cast<double>(n2) / d2));
    }
    std::sort(ratio.begin(), ratio.end());
    ours = static_cast<double>(fOurs) / tOurs;
    theirs = static_cast<double>(fTheirs) / tTheirs;
    theirs = ours / ratio[ratio.size() / 2];
}

}  // namespace

int main()
{
    // Each round allocates a few megabytes on both sides (every kept frame) and frees them at its
    // end. By default the C library hands such a heap top back to the kernel at once, and the next
    // round pays a page fault for every page it touches again; on a loaded virtual machine those
    // faults cost several times the decoding and swing with the host's load, so the figure
    // followed the machine rather than the decoders. Freed memory stays with the process here, as
    // in a program whose heap is in use, and both sides run on pages already mapped.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    gifref::GifSpec s;
    s.width = 320;
    s.height = 240;
    s.globalMap = gifref::RandomMap(256, 1);
    s.loops = 0;
    for (int i = 0; i < 50; ++i) {
        gifref::FrameSpec f;
        f.left = i == 0 ? 0 : (i * 13) % 160;
        f.top = i == 0 ? 0 : (i * 7) % 120;
        f.width = i == 0 ? 320 : 160;
        f.height = i == 0 ? 240 : 120;
        f.pixels = gifref::RandomPixels(f.width * f.height, 256, 100 + static_cast<std::uint32_t>(i));
        f.gce = gifref::Gce{1, 5, 0};
        s.frames.push_back(f);
    }
    const std::string gif = gifref::EncodeWithGiflib(s);
    if (OurDecode(gif) != 50 || GiflibDecode(gif) != 50) {
        std::fprintf(stderr, "decode failed\n");
        return 1;
    }
    double ours = 0, theirs = 0;
    Measure(gif, ours, theirs);
    std::printf("gif_decode_ours_fps %.1f\n", ours);
    std::printf("gif_decode_giflib_fps %.1f\n", theirs);
    std::printf("gif_decode_vs_giflib %.2f\n", ours / theirs);
    return 0;
}
