#include "foundation/crypt/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
