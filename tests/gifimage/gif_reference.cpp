/*
 * Builds GIF byte strings for test input and decodes GIFs into composed frames that can serve as
 * expected results. One encoder drives giflib from a frame description; the other writes the
 * container and LZW codes by hand, so pixel codes and code size are chosen directly. The decoder
 * lets giflib parse the whole string, then replays the images in file order onto one canvas.
 * Transparency, disposal and delay carry over from image to image there, so the result of a frame
 * depends on those before it.
 */
#include "gif_reference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace gifref {

namespace {

int WriteToString(GifFileType* f, const GifByteType* b, int n)
{
    // UserData is the pointer given to EGifOpen, so it has to be a std::string. Returning n
    // reports the whole write as done.
    static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
    return n;
}

// Read cursor over a string it does not own; the string must outlive the giflib handle. pos stays
// at or below the size because each read is clamped to what is left.
struct Source {
    const std::string* data;
    std::size_t pos;
};

int ReadFromString(GifFileType* f, GifByteType* b, int n)
{
    auto* s = static_cast<Source*>(f->UserData);
    // Near the end this gives a short count, and 0 once the data is used up. giflib takes that as
    // a read error, so a truncated GIF makes DGifSlurp fail.
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), s->data->size() - s->pos);
    std::memcpy(b, s->data->data() + s->pos, k);
    s->pos += k;
    return static_cast<int>(k);
}

// The caller frees the result with GifFreeMapObject. GifMakeMapObject accepts power-of-two sizes
// and returns null for others, so a map of 5 colours yields no map.
ColorMapObject* MakeMap(const std::vector<Rgb>& map)
{
    if (map.empty()) return nullptr;
    std::vector<GifColorType> colours(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) colours[i] = {map[i].r, map[i].g, map[i].b};
    return GifMakeMapObject(static_cast<int>(map.size()), colours.data());
}

// There is no 2-bit depth: 2 colours give 1 bit, 4 give 4 bits and 17 give 8 bits. An empty table
// counts as 1 bit.
int DepthFor(int ncolours) { return ncolours <= 2 ? 1 : (ncolours <= 16 ? 4 : 8); }

int MaskTo(int v, int bpp) { return bpp == 1 ? (v & 1) : (bpp == 4 ? (v & 15) : (v & 255)); }

// What a whole-image fill with `v` stores at depth `bpp` (1 bit: any nonzero value sets the bit).
int FillValue(int v, int bpp)
{
    // Differs from MaskTo at 1 bit: 2 fills with 1, while MaskTo would give 0. A value of -1
    // becomes 255, so it sets every bit of the depth, such as 15 at 4 bits.
    v &= 255;
    if (bpp == 1) return v ? 1 : 0;
    return MaskTo(v, bpp);
}

}  // namespace

std::vector<Rgb> GreyRamp(int n)
{
    std::vector<Rgb> m(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Four entries give 0, 85, 170 and 255. The n > 1 test avoids dividing by zero for a
        // single entry.
        auto v = static_cast<std::uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
        m[static_cast<std::size_t>(i)] = {v, v, v};
    }
    return m;
}

std::vector<Rgb> RandomMap(int n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Rgb> m(static_cast<std::size_t>(n));
    // Braced initialisers are evaluated left to right, so one seed gives the same red, green and
    // blue values everywhere.
    for (auto& c : m)
        c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    return m;
}

std::vector<std::uint8_t> RandomPixels(int n, int colours, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> p(static_cast<std::size_t>(n));
    // Runs of equal pixels as well as noise, so the LZW table sees long strings too.
    int i = 0;
    while (i < n) {
        // About one draw in eight starts a run of 1 to 40 pixels. The inner loop also checks i <
        // n, which cuts the last run at the end of the buffer.
        int run = static_cast<int>(rng() % 8) == 0 ? static_cast<int>(rng() % 40) + 1 : 1;
        auto v = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
        for (int k = 0; k < run && i < n; ++k) p[static_cast<std::size_t>(i++)] = v;
    }
    return p;
}

std::string EncodeWithGiflib(const GifSpec& spec)
{
    std::string out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, WriteToString, &err);
    if (!g) return {};
    // Must precede the screen descriptor, because that call writes the signature; true selects
    // GIF89a, the version that defines the extensions used below.
    EGifSetGifVersion(g, true);
    ColorMapObject* gm = MakeMap(spec.globalMap);
    EGifPutScreenDesc(g, spec.width, spec.height, 8, spec.background, gm);
    // giflib made its own copy of the map, so this one can go at once.
    GifFreeMapObject(gm);
    if (spec.loops) {
        EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
        // Sub-block id 1, then the loop count with its low byte first: 300 is stored as 44, 1.
        const unsigned char loop[3] = {1, static_cast<unsigned char>(*spec.loops & 0xFF),
                                       static_cast<unsigned char>((*spec.loops >> 8) & 0xFF)};
        EGifPutExtensionBlock(g, 3, loop);
        EGifPutExtensionTrailer(g);
    }
    for (const FrameSpec& f : spec.frames) {
        if (f.gce) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.gce->disposal;
            gcb.UserInputFlag = false;
            gcb.DelayTime = f.gce->delay;
            gcb.TransparentColor = f.gce->transparent;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            // With no transparent colour the flag bit stays clear, but the index byte is still
            // written to the file. Setting it here lets a test control that byte, which
            // DecodeReference uses for its first canvas fill.
            if (f.gce->transparent < 0) ext[3] = static_cast<GifByteType>(f.gce->indexByte < 0 ? 0 : f.gce->indexByte);
            EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        ColorMapObject* lm = MakeMap(f.localMap);
        // This giflib keeps a copy of each local colour map and drops it unfreed when the next
        // image has none; free it here.
        if (g->Image.ColorMap) {
            GifFreeMapObject(g->Image.ColorMap);
            g->Image.ColorMap = nullptr;
        }
        EGifPutImageDesc(g, f.left, f.top, f.width, f.height, f.interlace, lm);
        GifFreeMapObject(lm);
        // EGifPutLine takes a writable buffer and masks the pixels in place, so each row is copied
        // out of the const spec first.
        std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
        auto put = [&](int y) {
            std::copy_n(f.pixels.begin() + static_cast<long>(y) * f.width, f.width, line.begin());
            EGifPutLine(g, line.data(), f.width);
        };
        if (f.interlace) {
            // giflib only records the interlace flag; the rows must arrive in pass order. For
            // height 10 that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = start[p]; y < f.height; y += step[p]) put(y);
        } else {
            for (int y = 0; y < f.height; ++y) put(y);
        }
    }
    // This giflib keeps a copy of the last local colour map that closing does not free.
    if (g->Image.ColorMap) {
        GifFreeMapObject(g->Image.ColorMap);
        g->Image.ColorMap = nullptr;
    }
    EGifCloseFile(g, &err);
    // Closing is what writes the ';' trailer, so it can only be removed after EGifCloseFile.
    if (!spec.trailer && !out.empty() && out.back() == ';') out.pop_back();
    return out;
}

// Emits each pixel as a literal code with no string matching. Codes are packed low bit first:
// codeSize 2 with the single pixel 1 sends 4, 1, 5 in 3 bits each, giving bytes 0x4C, 0x01.
std::string RawLzwCodes(int codeSize, const std::vector<std::uint16_t>& pixels, bool endCode)
{
    std::string bytes;
    std::uint32_t acc = 0;
    int nbits = 0;
    const int width = codeSize + 1;
    const int clearCode = 1 << codeSize;
    auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            bytes.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    };
    // Each literal adds a table entry; a clear before the table reaches the next width keeps
    // every code at the initial width.
    const int room = (1 << width) - (clearCode + 2) - 1;
    int since = 0;
    put(clearCode);
    for (std::uint16_t p : pixels) {
        if (since == room) {
            put(clearCode);
            since = 0;
        }
        put(p);
        ++since;
    }
    if (endCode) put(clearCode + 1);
    // The remaining bits go out as one last byte, with zeros in its unused high bits.
    if (nbits > 0) bytes.push_back(static_cast<char>(acc & 0xFF));
    return bytes;
}

std::string ImageDataBlocks(int codeSize, const std::string& codeBytes)
{
    std::string data(1, static_cast<char>(codeSize));
    // Each sub-block is a length byte and up to 255 bytes: 300 bytes become blocks of 255 and 45.
    // Empty input leaves just the code size and the zero terminator.
    for (std::size_t i = 0; i < codeBytes.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, codeBytes.size() - i);
        data.push_back(static_cast<char>(n));
        data.append(codeBytes, i, n);
    }
    data.push_back(0);
    return data;
}

std::string RawLzwData(int codeSize, const std::vector<std::uint16_t>& pixels)
{
    return ImageDataBlocks(codeSize, RawLzwCodes(codeSize, pixels));
}

std::string EncodeRaw(int width, int height, const std::vector<Rgb>& globalMap, int codeSize,
                      const std::vector<std::uint16_t>& pixels)
{
    std::string s = "GIF89a";
    auto le16 = [&](int v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    // The header field stores bits for a table of 2 << bits entries. Five colours give bits 2 and
    // a table of 8, whose last three entries are padded below; readers expect the full table.
    int bits = 0;
    if (!globalMap.empty()) {
        while ((2 << bits) < static_cast<int>(globalMap.size())) ++bits;
        s.push_back(static_cast<char>(0x80 | 0x70 | bits));
    } else {
        s.push_back(0);
    }
    // Background index and pixel aspect ratio, both zero.
    s.push_back(0);
    s.push_back(0);
    if (!globalMap.empty()) {
        for (int i = 0; i < (2 << bits); ++i) {
            Rgb c = i < static_cast<int>(globalMap.size()) ? globalMap[static_cast<std::size_t>(i)] : Rgb{};
            s.push_back(static_cast<char>(c.r));
            s.push_back(static_cast<char>(c.g));
            s.push_back(static_cast<char>(c.b));
        }
    }
    s.push_back(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    s.push_back(0);
    s += RawLzwData(codeSize, pixels);
    s.push_back(';');
    return s;
}

Reference DecodeReference(const std::string& gif, int completeImages)
{
    Reference ref;
    Source src{&gif, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&src, ReadFromString, &err);
    if (!g) return ref;
    // A failed slurp does not end the decode: images read before the failure are still composed.
    ref.ok = DGifSlurp(g) == GIF_OK;
    ref.imageCount = g->ImageCount;
    int scrW = g->SWidth, scrH = g->SHeight;

    std::vector<Rgb> global;
    if (g->SColorMap)
        for (int i = 0; i < g->SColorMap->ColorCount; ++i)
            global.push_back(
                {g->SColorMap->Colors[i].Red, g->SColorMap->Colors[i].Green, g->SColorMap->Colors[i].Blue});

    // Loop count: the last application extension whose first block has 11 bytes.
    auto scanLoops = [&](int count, const ExtensionBlock* blocks) {
        for (int j = 0; j < count; ++j) {
            // giflib stores the later sub-blocks of an extension as separate continuation entries,
            // so the count sits in the next block. The 11-byte identifier itself is not compared.
            if (blocks[j].Function == APPLICATION_EXT_FUNC_CODE && blocks[j].ByteCount == 11 && j + 1 < count &&
                blocks[j + 1].Function == CONTINUE_EXT_FUNC_CODE && blocks[j + 1].ByteCount > 2)
                ref.loops = blocks[j + 1].Bytes[1] | (blocks[j + 1].Bytes[2] << 8);
        }
    };

    int images = ref.imageCount;
    if (!ref.ok) images = std::max(0, images - 1);  // the last one was cut short
    // A non-negative completeImages can bring back the image dropped above. After a failure with 3
    // images the default is 2, but completeImages 3 gives 3 and 1 gives 1. After success it can
    // only lower the count.
    if (completeImages >= 0) images = std::min(images + (ref.ok ? 0 : 1), completeImages);
    // A 0 by 0 screen takes the size of the first image. This has to come before the fit test,
    // which compares against it.
    if (scrW == 0 && scrH == 0 && images > 0) {
        scrW = g->SavedImages[0].ImageDesc.Width;
        scrH = g->SavedImages[0].ImageDesc.Height;
    }
    ref.screenWidth = scrW;
    ref.screenHeight = scrH;

    // Which images fit, and whether the true-colour canvas is used.
    std::vector<int> fitting;
    for (int i = 0; i < images; ++i) {
        const GifImageDesc& d = g->SavedImages[i].ImageDesc;
        // An image reaching past the screen is left out whole, not clipped, so the canvas writes
        // below stay in bounds.
        if (d.Left + d.Width <= scrW && d.Top + d.Height <= scrH) fitting.push_back(i);
    }
    if (!fitting.empty()) {
        const GifImageDesc& d0 = g->SavedImages[fitting[0]].ImageDesc;
        // Matching the screen in either width or height is enough to keep the indexed canvas.
        ref.trueColour = global.empty() && fitting.size() > 1 && d0.Width != scrW && d0.Height != scrH;
    }

    // Declared outside the loop so that an image without a control extension inherits the values
    // of the last one seen.
    int trans = -1, delay = 0, disposal = 0, indexByte = 0;
    // bkg is the transparent index in force at the first composed frame and stays fixed
    // afterwards.
    int bkg = -1, prevDisposal = 0;
    int canvasBpp = 0, prevBpp = 0;
    std::vector<int> canvas, prev;
    std::vector<Rgb> tc(static_cast<std::size_t>(scrW) * scrH);
    std::size_t next = 0;
    for (int i = 0; i < images; ++i) {
        const SavedImage& si = g->SavedImages[i];
        scanLoops(si.ExtensionBlockCount, si.ExtensionBlocks);
        for (int j = 0; j < si.ExtensionBlockCount; ++j) {
            const ExtensionBlock& e = si.ExtensionBlocks[j];
            if (e.Function == GRAPHICS_EXT_FUNC_CODE && e.ByteCount == 4) {
                // Bit 0 of the flags marks a transparent index and bits 2 to 4 hold the disposal:
                // 0x09 means transparent, disposal 2. indexByte is kept even when bit 0 is clear.
                trans = (e.Bytes[0] & 1) ? e.Bytes[3] : -1;
                delay = e.Bytes[1] | (e.Bytes[2] << 8);
                disposal = (e.Bytes[0] >> 2) & 7;
                indexByte = e.Bytes[3];
            }
        }
        // Skipping comes after the extensions are read, so an image that does not fit still
        // changes loops, delay, disposal and transparency for later ones. fitting is in ascending
        // order, so one cursor is enough.
        if (next >= fitting.size() || fitting[next] != i) continue;
        const bool first = next == 0;
        ++next;
        const GifImageDesc& d = si.ImageDesc;
        std::vector<Rgb> table = global;
        if (d.ColorMap) {
            table.clear();
            for (int k = 0; k < d.ColorMap->ColorCount; ++k)
                table.push_back({d.ColorMap->Colors[k].Red, d.ColorMap->Colors[k].Green, d.ColorMap->Colors[k].Blue});
        }
        const int bpp = DepthFor(static_cast<int>(table.size()));
        // Padded to the full depth so that any masked pixel is a valid index. Five colours give 16
        // entries, the last 11 white if a transparent index is set and default Rgb otherwise.
        std::vector<Rgb> palette(static_cast<std::size_t>(1) << bpp);
        for (std::size_t k = 0; k < palette.size(); ++k)
            palette[k] = k < table.size() ? table[k] : (trans >= 0 ? Rgb{255, 255, 255} : Rgb{});

        // This path paints every pixel of each image over tc, without testing for transparency or
        // applying disposal.
        if (ref.trueColour) {
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    int v = MaskTo(si.RasterBits[y * d.Width + x], bpp);
                    tc[static_cast<std::size_t>(d.Top + y) * scrW + d.Left + x] = palette[static_cast<std::size_t>(v)];
                }
            ComposedFrame f;
            f.width = scrW;
            f.height = scrH;
            f.bpp = 24;
            f.colour = tc;
            f.delay = delay;
            f.disposal = disposal;
            f.transIndex = -1;
            if (trans >= 0) {  // the last control extension's transparent colour
                f.transIndex = 0;
                // The clamp keeps the lookup in range; an index beyond the palette is then
                // replaced by a default Rgb.
                f.palette = {
                    palette[static_cast<std::size_t>(std::min<int>(trans, static_cast<int>(palette.size()) - 1))]};
                if (trans >= static_cast<int>(palette.size())) f.palette = {Rgb{}};
            }
            // Replaces the list each time, so one frame remains, holding the sum of the images
            // painted so far.
            ref.frames = {f};
            continue;
        }

        if (first) {
            canvasBpp = bpp;
            // The first canvas is filled from the index byte even if its transparent flag is
            // clear. The fill stays visible where the image is transparent or does not reach.
            canvas.assign(static_cast<std::size_t>(scrW) * scrH, FillValue(indexByte, canvasBpp));
            bkg = trans;
            prev = canvas;
            prevBpp = canvasBpp;
        } else if (prevDisposal == 2) {
            // Disposal 2 refills the whole canvas, not just the previous image's rectangle. With
            // no transparent index, bkg is -1 and the fill has all bits set.
            std::fill(canvas.begin(), canvas.end(), FillValue(bkg, canvasBpp));
        } else if (prevDisposal == 3) {
            canvas = prev;
            canvasBpp = prevBpp;
        }
        // Depth grows to fit the deepest image so far; it drops only when disposal 3 has just
        // restored a shallower canvas.
        canvasBpp = std::max(canvasBpp, bpp);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int v = MaskTo(si.RasterBits[y * d.Width + x], bpp);
                // v is masked but trans is not, so a transparent index of 20 matches nothing in a
                // 4-bit image.
                if (v != trans) canvas[static_cast<std::size_t>(d.Top + y) * scrW + d.Left + x] = v;
            }
        ComposedFrame f;
        f.width = scrW;
        f.height = scrH;
        f.bpp = canvasBpp;
        f.index = canvas;
        // The palette belongs to the current image, though the canvas may still hold indices drawn
        // by earlier ones.
        f.palette = palette;
        // An index outside the canvas depth becomes 0, such as 20 at 4 bits; -1 stays -1 for none.
        f.transIndex = bkg >= (1 << canvasBpp) ? 0 : bkg;
        f.delay = delay;
        f.disposal = disposal;
        ref.frames.push_back(f);
        prevDisposal = disposal;
        // Taken after drawing, and only for frames that are kept. A later disposal 3 therefore
        // returns to the last frame with disposal 0 or 1, or to the initial fill if there was
        // none.
        if (disposal == 0 || disposal == 1) {
            prev = canvas;
            prevBpp = canvasBpp;
        }
    }
    // Extensions after the last image are stored on the file handle. Scanning them last lets them
    // override earlier loop counts, and it must happen before the close frees them.
    scanLoops(g->ExtensionBlockCount, g->ExtensionBlocks);
    DGifCloseFile(g, &err);
    return ref;
}

}  // namespace gifref
