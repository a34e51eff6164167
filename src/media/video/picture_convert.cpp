/*
 * Converts pictures between packed YUYV, bottom-up BGR and planar I420 with integer arithmetic.
 * The overloads that take a bare output buffer lay out its planes with ContiguousI420 and pass on
 * to those that take planes. From I420 to BGR, an SSSE3 routine does whole blocks of sixteen
 * pixels where the processor has it and a table-driven one finishes the row, so the two must give
 * identical bytes. Buffer sizes are not checked: callers must provide full-size buffers.
 */
#include "media/video/picture_convert.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORMA_CONVERT_X86 1
#endif

namespace {

inline BYTE Clip(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The integer BT.601 conversion's sums, shifted down, lie in [-277, 534]: a table gives each its
// clipped byte without a comparison (the rounding term 128 is folded into the constants below).
struct ClipTable {
    // 1024 entries from -384 reach 639, so both ends of the sums' range fall inside the table.
    // Larger coefficients would need a wider one.
    static constexpr int kLowest = -384;
    std::array<BYTE, 1024> bytes;
    ClipTable()
    {
        for (int i = 0; i < 1024; ++i) bytes[i] = Clip(i + kLowest);
    }
};
const BYTE* Clipped()
{
    // The returned pointer sits 384 entries in, so a negative sum can index it directly:
    // clip[-277] reads entry 107, which holds 0. C++ makes this one-time initialisation
    // thread-safe.
    static const ClipTable table;
    return table.bytes.data() - ClipTable::kLowest;
}

inline BYTE RgbToY(int r, int g, int b) { return Clip(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
// The three weights add up to zero here and in RgbToV, so any grey gives exactly 128. The shift
// must round negative sums down, as an arithmetic shift does.
inline BYTE RgbToU(int r, int g, int b) { return Clip(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
inline BYTE RgbToV(int r, int g, int b) { return Clip(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

}  // namespace

I420Planes ContiguousI420(BYTE* i420, DWORD width, DWORD height)
{
    // For 176x144, U starts at byte 25344 and V at 31680. Nothing is written here, so the encoder
    // can describe the camera's read-only buffer with it.
    BYTE* u = i420 + static_cast<std::size_t>(width) * height;
    BYTE* v = u + static_cast<std::size_t>(width / 2) * (height / 2);
    return I420Planes{{i420, u, v}, {width, width / 2, width / 2}};
}

void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, const I420Planes& out)
{
    // ch rounds down, so row 2 * cy + 1 always lies inside the picture, even for an odd height.
    const DWORD cw = width / 2, ch = height / 2;
    const std::size_t stride = static_cast<std::size_t>(width) * 2;
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* row = yuyv + y * stride;
        BYTE* o = out.plane[0] + y * out.stride[0];
        for (DWORD x = 0; x < width; ++x) o[x] = row[x * 2];
    }
    for (DWORD cy = 0; cy < ch; ++cy) {
        const BYTE* r0 = yuyv + (2 * cy) * stride;
        const BYTE* r1 = r0 + stride;
        BYTE* u = out.plane[1] + cy * out.stride[1];
        BYTE* v = out.plane[2] + cy * out.stride[2];
        for (DWORD cx = 0; cx < cw; ++cx) {
            // Four bytes carry two pixels, so U is at offset 1 and V at 3. Adding 1 rounds halves
            // up: 100 and 101 give 101.
            u[cx] = static_cast<BYTE>((r0[cx * 4 + 1] + r1[cx * 4 + 1] + 1) >> 1);
            v[cx] = static_cast<BYTE>((r0[cx * 4 + 3] + r1[cx * 4 + 3] + 1) >> 1);
        }
    }
}

void ConvertYuyvToI420(const BYTE* yuyv, DWORD width, DWORD height, BYTE* i420)
{
    ConvertYuyvToI420(yuyv, width, height, ContiguousI420(i420, width, height));
}

void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, const I420Planes& out)
{
    const DWORD cw = width / 2, ch = height / 2;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // The last picture row comes first in memory: with height 144, row 0 starts 143 strides in. y
    // must stay below height, or the unsigned subtraction wraps.
    auto rowOf = [&](DWORD y) { return bgr + (height - 1 - y) * stride; };  // picture row y
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* row = rowOf(y);
        BYTE* o = out.plane[0] + y * out.stride[0];
        for (DWORD x = 0; x < width; ++x) o[x] = RgbToY(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    for (DWORD cy = 0; cy < ch; ++cy) {
        const BYTE* r0 = rowOf(2 * cy);
        const BYTE* r1 = rowOf(2 * cy + 1);
        BYTE* u = out.plane[1] + cy * out.stride[1];
        BYTE* v = out.plane[2] + cy * out.stride[2];
        for (DWORD cx = 0; cx < cw; ++cx) {
            // Six bytes are two neighbouring pixels, so a and b cover a 2x2 block. Its colours are
            // averaged before one conversion; adding 2 rounds, so 10, 10, 11, 11 give 11.
            const BYTE* a = r0 + cx * 6;
            const BYTE* b = r1 + cx * 6;
            const int bl = (a[0] + a[3] + b[0] + b[3] + 2) >> 2;
            const int gr = (a[1] + a[4] + b[1] + b[4] + 2) >> 2;
            const int rd = (a[2] + a[5] + b[2] + b[5] + 2) >> 2;
            u[cx] = RgbToU(rd, gr, bl);
            v[cx] = RgbToV(rd, gr, bl);
        }
    }
}

void ConvertBgr24BottomUpToI420(const BYTE* bgr, DWORD width, DWORD height, BYTE* i420)
{
    ConvertBgr24BottomUpToI420(bgr, width, height, ContiguousI420(i420, width, height));
}

namespace {

// One output row of ConvertI420ToBgr24 from pixel `from` on, one pixel pair at a time.
void I420RowToBgr24(const BYTE* yRow, const BYTE* uRow, const BYTE* vRow, BYTE* out, DWORD from, DWORD width)
{
    // `from` must be even, because x / 2 picks the chroma sample for the pair starting at x; the
    // vector routine's multiples of 16 keep that.
    const BYTE* clip = Clipped();
    for (DWORD x = from; x < width; x += 2) {
        // Two pixels share their chroma: its three terms are worked out once for both.
        const int U = uRow[x / 2];
        const int V = vRow[x / 2];
        // Each constant folds in the chroma offset 128, the luma offset 16 and the rounding 128:
        // 516 * 128 + 298 * 16 - 128 = 70688. With neutral chroma, luma 16 sums to 128 and gives
        // 0; luma 235 sums to 65390 and gives 255.
        const int blue = 516 * U - 70688;
        const int green = 34784 - 100 * U - 208 * V;
        const int red = 409 * V - 56992;
        const DWORD pair = x + 1 < width ? 2 : 1;
        for (DWORD k = 0; k < pair; ++k) {
            const int Y = 298 * yRow[x + k];
            BYTE* p = out + (x + k) * 3;
            p[0] = clip[(Y + blue) >> 8];
            p[1] = clip[(Y + green) >> 8];
            p[2] = clip[(Y + red) >> 8];
        }
    }
}

#ifdef ORMA_CONVERT_X86
// The same sums, sixteen pixels at a time: each pixel's luma and chroma side by side in 16-bit
// lanes, multiplied and added into exact 32-bit sums, shifted, and narrowed with saturation, which
// clips to 0..255 as the table does. Every displayed picture of every member passes here, and the
// table walk was most of the video path's cost beyond the codecs. Returns the pixels done.
__attribute__((target("ssse3"))) DWORD I420RowToBgr24Ssse3(const BYTE* yRow, const BYTE* uRow, const BYTE* vRow,
                                                           BYTE* out, DWORD width)
{
    const __m128i zero = _mm_setzero_si128();
    // _mm_madd_epi16 multiplies signed 16-bit pairs and adds each pair; the low half of a constant
    // is the luma factor, the high half the chroma factor.
    const __m128i kBlue = _mm_set1_epi32(298 | (516 << 16));                           // Y, U
    const __m128i kGreenYU = _mm_set1_epi32(298 | (static_cast<int>(0xFF9Cu) << 16));  // Y, -100 U
    // Green has three terms but a pair holds two, so V comes from a second product whose luma
    // factor is 0, or luma would count twice.
    const __m128i kGreenV = _mm_set1_epi32(static_cast<int>(0xFF30u) << 16);           // 0, -208 V
    const __m128i kRed = _mm_set1_epi32(298 | (409 << 16));                            // Y, V
    const __m128i blueBias = _mm_set1_epi32(-70688);
    const __m128i greenBias = _mm_set1_epi32(34784);
    const __m128i redBias = _mm_set1_epi32(-56992);
    // Three 16-byte blocks of B,G,R triples from sixteen blues, greens and reds.
    const __m128i b0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    // An index of -1 makes the shuffle write zero, so OR can merge the three colours. Pixel 5
    // straddles two blocks, with its blue in the first and its green and red in the second.
    const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i r0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i r1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i r2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    DWORD x = 0;
    // A block loads 16 luma and 8 chroma bytes and stores 48, all within the row. Width 328 stops
    // at 320 and leaves 8 pixels; below 16 nothing is done.
    for (; x + 16 <= width; x += 16) {
        const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x));
        // Eight chroma samples, each doubled for its two pixels.
        const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow + x / 2));
        const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow + x / 2));
        const __m128i u16 = _mm_unpacklo_epi8(u8, u8);
        const __m128i v16 = _mm_unpacklo_epi8(v8, v8);
        const __m128i yHalf[2] = {_mm_unpacklo_epi8(y8, zero), _mm_unpackhi_epi8(y8, zero)};
        const __m128i uHalf[2] = {_mm_unpacklo_epi8(u16, zero), _mm_unpackhi_epi8(u16, zero)};
        const __m128i vHalf[2] = {_mm_unpacklo_epi8(v16, zero), _mm_unpackhi_epi8(v16, zero)};
        __m128i blue16[2], green16[2], red16[2];
        for (int h = 0; h < 2; ++h) {
            __m128i blue32[2], green32[2], red32[2];
            for (int q = 0; q < 2; ++q) {
                const __m128i yu =
                    q == 0 ? _mm_unpacklo_epi16(yHalf[h], uHalf[h]) : _mm_unpackhi_epi16(yHalf[h], uHalf[h]);
                const __m128i yv =
                    q == 0 ? _mm_unpacklo_epi16(yHalf[h], vHalf[h]) : _mm_unpackhi_epi16(yHalf[h], vHalf[h]);
                blue32[q] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, kBlue), blueBias), 8);
                green32[q] = _mm_srai_epi32(
                    _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(yu, kGreenYU), _mm_madd_epi16(yv, kGreenV)), greenBias),
                    8);
                red32[q] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, kRed), redBias), 8);
            }
            // Shifted sums lie within -277 to 534, so this narrowing changes no value; the clip to
            // 0..255 happens in _mm_packus_epi16 below. Low half before high keeps the pixel
            // order.
            blue16[h] = _mm_packs_epi32(blue32[0], blue32[1]);
            green16[h] = _mm_packs_epi32(green32[0], green32[1]);
            red16[h] = _mm_packs_epi32(red32[0], red32[1]);
        }
        const __m128i blue = _mm_packus_epi16(blue16[0], blue16[1]);
        const __m128i green = _mm_packus_epi16(green16[0], green16[1]);
        const __m128i red = _mm_packus_epi16(red16[0], red16[1]);
        __m128i* dst = reinterpret_cast<__m128i*>(out + x * 3);
        _mm_storeu_si128(dst, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, b0), _mm_shuffle_epi8(green, g0)),
                                           _mm_shuffle_epi8(red, r0)));
        _mm_storeu_si128(dst + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, b1), _mm_shuffle_epi8(green, g1)),
                                               _mm_shuffle_epi8(red, r1)));
        _mm_storeu_si128(dst + 2, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, b2), _mm_shuffle_epi8(green, g2)),
                                               _mm_shuffle_epi8(red, r2)));
    }
    return x;
}

bool HaveSsse3()
{
    // Asked once and kept. The vector routine must run only after this says yes, since a processor
    // without SSSE3 would fault on its instructions.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

void ConvertI420ToBgr24(const BYTE* i420, BYTE* bgr, DWORD width, DWORD height, DWORD* length)
{
    const DWORD cw = width / 2;
    const BYTE* yPlane = i420;
    const BYTE* uPlane = i420 + static_cast<std::size_t>(width) * height;
    const BYTE* vPlane = uPlane + static_cast<std::size_t>(cw) * (height / 2);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (DWORD y = 0; y < height; ++y) {
        BYTE* out = bgr + (height - 1 - y) * stride;
        const BYTE* yRow = yPlane + static_cast<std::size_t>(y) * width;
        const BYTE* uRow = uPlane + static_cast<std::size_t>(y / 2) * cw;
        const BYTE* vRow = vPlane + static_cast<std::size_t>(y / 2) * cw;
        DWORD done = 0;
#ifdef ORMA_CONVERT_X86
        // Without SSSE3, done stays 0 and the scalar call below does the whole row; otherwise it
        // takes only the tail.
        if (HaveSsse3()) done = I420RowToBgr24Ssse3(yRow, uRow, vRow, out, width);
#endif
        I420RowToBgr24(yRow, uRow, vRow, out, done, width);
    }
    if (length != nullptr) *length = static_cast<DWORD>(stride * height);
}
