#include "foundation/crypt/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = 254;
constexpr unsigned char kSkip = 255;

constexpr std::array<unsigned char, 256> MakeDecodeTable()
{
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kSkip;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    t['='] = kPad;
    return t;
}
constexpr auto kDecode = MakeDecodeTable();

// Two output characters per 12 input bits, so a three-byte group needs two lookups.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable()
{
    std::array<std::array<char, 2>, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
        t[i][0] = kAlphabet[i >> 6];
        t[i][1] = kAlphabet[i & 63];
    }
    return t;
}
constexpr auto kPairs = MakePairTable();

// The decode table with each value pre-shifted to its place in a 24-bit group; a byte that is
// not a plain symbol sets bit 24, so one test over four lookups tells whether the fast path
// applies.
constexpr std::uint32_t kNotPlain = 0x01000000u;
constexpr std::array<std::uint32_t, 256> MakeShiftedTable(int shift)
{
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const unsigned char v = kDecode[c];
        t[c] = v < 64 ? static_cast<std::uint32_t>(v) << shift : kNotPlain;
    }
    return t;
}
constexpr auto kShift18 = MakeShiftedTable(18);
constexpr auto kShift12 = MakeShiftedTable(12);
constexpr auto kShift6 = MakeShiftedTable(6);
constexpr auto kShift0 = MakeShiftedTable(0);

#if defined(__x86_64__)
// Sixteen characters at a time with SSSE3 byte shuffles (the processors this runs on all have
// them; the plain loops below serve the rest and every tail).
bool HaveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Twelve bytes (of the sixteen loaded) to sixteen characters: each 32-bit lane gathers its three
// bytes, the four 6-bit indices are moved into the lane's four bytes, and each index becomes its
// character by adding the offset of its range of the alphabet.
__attribute__((target("ssse3"))) std::size_t EncodeBlocks(const unsigned char* in, std::size_t length,
                                                          unsigned char* out)
{
    std::size_t done = 0;
    const __m128i gather = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    while (length - done >= 16) {
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)), gather);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
        const __m128i index = _mm_or_si128(high, low);
        // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12: the offset table's row.
        __m128i row = _mm_subs_epu8(index, _mm_set1_epi8(51));
        row = _mm_or_si128(row, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), index), _mm_set1_epi8(13)));
        const __m128i chars = _mm_add_epi8(index, _mm_shuffle_epi8(offsets, row));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done / 3 * 4), chars);
        done += 12;
    }
    return done;
}

// Sixteen characters to twelve bytes while all sixteen are plain symbols (anything else, '='
// included, ends the run for the plain loop to take over). A character is a symbol when the
// classes of its low and its high half-byte share no bit; each symbol becomes its value by
// adding the offset of its range, and pairs, then pairs of pairs, are merged into 24-bit groups.
// Needs 16 bytes of room in the output for the last store.
__attribute__((target("ssse3"))) std::size_t DecodeBlocks(const unsigned char* in, std::size_t groups,
                                                          unsigned char* out)
{
    const __m128i lowClass =
        _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i highClass =
        _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i roll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t done = 0;
    while (groups - done >= 4) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done * 4));
        const __m128i highHalf = _mm_and_si128(_mm_srli_epi32(chars, 4), _mm_set1_epi8(0x0F));
        const __m128i lowHalf = _mm_and_si128(chars, _mm_set1_epi8(0x0F));
        const __m128i shared =
            _mm_and_si128(_mm_shuffle_epi8(lowClass, lowHalf), _mm_shuffle_epi8(highClass, highHalf));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(shared, _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i slash = _mm_cmpeq_epi8(chars, _mm_set1_epi8('/'));
        const __m128i values = _mm_add_epi8(chars, _mm_shuffle_epi8(roll, _mm_add_epi8(slash, highHalf)));
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groupsOf24 = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done * 3), _mm_shuffle_epi8(groupsOf24, pack));
        done += 4;
    }
    return done;
}
#endif

}  // namespace

namespace basic_crypt {

unsigned int CBase64::GetOutputSize(unsigned int length, bool encode)
{
    std::uint64_t size;
    if (encode) {
        size = (static_cast<std::uint64_t>(length) + 2) / 3 * 4 + 1;
    } else {
        // The plain formula underflows for an empty input; nothing decodes from nothing.
        if (length == 0) return 0;
        size = 4ull * length / 3 - 1;
    }
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
}

int CBase64::Encode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength)
{
    if (in == nullptr || out == nullptr || outLength == nullptr) return kCodecNullArgument;
    const std::uint64_t needed = (static_cast<std::uint64_t>(length) + 2) / 3 * 4 + 1;
    if (*outLength < needed) return kCodecOutputTooSmall;

    const unsigned char* p = in;
    const unsigned char* const end = in + length;
    unsigned char* o = out;
#if defined(__x86_64__)
    if (HaveSsse3()) {
        const std::size_t done = EncodeBlocks(p, length, o);
        p += done;
        o += done / 3 * 4;
    }
#endif
    // Four input bytes are loaded at once while at least four remain; the fourth is not used.
    while (end - p >= 4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        std::uint32_t v;
        if constexpr (std::endian::native == std::endian::little) {
            v = __builtin_bswap32(w) >> 8;
        } else {
            v = w >> 8;
        }
        std::memcpy(o, kPairs[v >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
        p += 3;
        o += 4;
    }
    if (end - p == 3) {
        const std::uint32_t v =
            (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
        std::memcpy(o, kPairs[v >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
        p += 3;
        o += 4;
    }
    const std::size_t rest = static_cast<std::size_t>(end - p);
    if (rest == 1) {
        o[0] = static_cast<unsigned char>(kAlphabet[p[0] >> 2]);
        o[1] = static_cast<unsigned char>(kAlphabet[(p[0] & 3) << 4]);
        o[2] = '=';
        o[3] = '=';
        o += 4;
    } else if (rest == 2) {
        o[0] = static_cast<unsigned char>(kAlphabet[p[0] >> 2]);
        o[1] = static_cast<unsigned char>(kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)]);
        o[2] = static_cast<unsigned char>(kAlphabet[(p[1] & 15) << 2]);
        o[3] = '=';
        o += 4;
    }
    *o = 0;
    *outLength = static_cast<unsigned int>(o - out);
    return kCodecOk;
}

int CBase64::Decode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength)
{
    if (in == nullptr || out == nullptr || outLength == nullptr) return kCodecNullArgument;
    const std::uint64_t capacity = *outLength;
    std::uint64_t written = 0;
    // Bytes per group: 3 until a '=' is met, one fewer for every '=' after that. A group always
    // yields at least its first byte, and the capacity check counts exactly the bytes written,
    // so runs of '=' can never push a write past the end of the output.
    int perGroup = 3;
    std::uint32_t group = 0;
    int symbols = 0;
    unsigned int i = 0;

    while (i < length) {
        // Whole groups of four plain symbols, aligned and before any '=': the common case.
        if (symbols == 0 && perGroup == 3) {
            std::uint64_t groups = (length - i) / 4;
            const std::uint64_t room = (capacity - written) / 3;
            if (groups > room) groups = room;
            const unsigned char* p = in + i;
            unsigned char* o = out + written;
            std::uint64_t done = 0;
#if defined(__x86_64__)
            // Each block stores 16 bytes for its 12: the last block must leave that room.
            if (HaveSsse3() && groups >= 6 && room >= 6) {
                done = DecodeBlocks(p, static_cast<std::size_t>(std::min(groups, room - 2)), o);
                p += done * 4;
                o += done * 3;
            }
#endif
            for (; done < groups; ++done, p += 4, o += 3) {
                const std::uint32_t v = kShift18[p[0]] | kShift12[p[1]] | kShift6[p[2]] | kShift0[p[3]];
                if (v & kNotPlain) break;
                o[0] = static_cast<unsigned char>(v >> 16);
                o[1] = static_cast<unsigned char>(v >> 8);
                o[2] = static_cast<unsigned char>(v);
            }
            i += static_cast<unsigned int>(done * 4);
            written += done * 3;
            if (i >= length) break;
        }
        const unsigned char v = kDecode[in[i++]];
        if (v == kSkip) continue;
        if (v == kPad) {
            if (perGroup > 1) --perGroup;
            group <<= 6;
        } else {
            group = (group << 6) | v;
        }
        if (++symbols == 4) {
            const unsigned int n = static_cast<unsigned int>(perGroup);
            if (written + n > capacity) return kCodecOutputTooSmall;
            out[written] = static_cast<unsigned char>(group >> 16);
            if (n > 1) out[written + 1] = static_cast<unsigned char>(group >> 8);
            if (n > 2) out[written + 2] = static_cast<unsigned char>(group);
            written += n;
            group = 0;
            symbols = 0;
        }
    }
    if (symbols != 0) return kCodecBadInput;
    *outLength = static_cast<unsigned int>(written);
    return kCodecOk;
}

}  // namespace basic_crypt

std::string Base64DecodeString(std::string_view text)
{
    std::string result;
    result.reserve(text.size() / 4 * 3 + 3);
    unsigned int v[4];
    int k = 0;
    for (const char ch : text) {
        const unsigned char d = kDecode[static_cast<unsigned char>(ch)];
        if (d >= 64) break;  // '=' or a character outside the alphabet ends the text
        v[k++] = d;
        if (k == 4) {
            result.push_back(static_cast<char>((v[0] << 2) | ((v[1] & 0x30) >> 4)));
            result.push_back(static_cast<char>(((v[1] & 0x0F) << 4) | ((v[2] & 0x3C) >> 2)));
            result.push_back(static_cast<char>(((v[2] & 0x03) << 6) | v[3]));
            k = 0;
        }
    }
    if (k >= 2) {
        v[2] = k > 2 ? v[2] : 0;
        result.push_back(static_cast<char>((v[0] << 2) | ((v[1] & 0x30) >> 4)));
        if (k == 3) result.push_back(static_cast<char>(((v[1] & 0x0F) << 4) | ((v[2] & 0x3C) >> 2)));
    }
    return result;
}
