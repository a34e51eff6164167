/*
 * Turns bytes into hexadecimal text and back, two characters per byte with the high nibble first.
 * Both directions check pointers, then capacity, before they write anything, and report the count
 * written through outLength.
 */
#include "foundation/crypt/hex.h"

#include <cstdint>

namespace basic_crypt {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

int NibbleOf(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CHex::CHex() : alphabet_(kUpperHex) { }

unsigned int CHex::GetOutputSize(unsigned int length, bool encode)
{
    // Rounds down: 5 digits give 2, though Decode refuses an odd count.
    if (!encode) return length / 2;
    const std::uint64_t size = 2ull * length;
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
}

int CHex::Encode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength)
{
    if (in == nullptr || out == nullptr || outLength == nullptr) return kCodecNullArgument;
    // The 64-bit product keeps a length of 0x80000000 from wrapping to 0 and passing the check.
    if (static_cast<std::uint64_t>(*outLength) < 2ull * length) return kCodecOutputTooSmall;
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(alphabet_[in[i] >> 4]);
        out[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(alphabet_[in[i] & 15]);
    }
    *outLength = 2 * length;
    return kCodecOk;
}

int CHex::Decode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength)
{
    if (in == nullptr || out == nullptr || outLength == nullptr) return kCodecNullArgument;
    // Capacity is judged before parity: 5 digits with room for 2 bytes answer 6, with room for 3
    // they answer 7.
    if (static_cast<std::uint64_t>(length) > 2ull * *outLength) return kCodecOutputTooSmall;
    if (length % 2 != 0) {
        *outLength = 0;
        return kCodecBadInput;
    }
    // The length is even here, so in[i + 1] exists.
    for (unsigned int i = 0; i < length; i += 2) {
        const int hi = NibbleOf(in[i]);
        const int lo = NibbleOf(in[i + 1]);
        // Bytes decoded from earlier pairs stay in out on this failure.
        if (hi < 0 || lo < 0) {
            *outLength = 0;
            return kCodecBadInput;
        }
        out[i / 2] = static_cast<unsigned char>((hi << 4) | lo);
    }
    *outLength = length / 2;
    return kCodecOk;
}

}  // namespace basic_crypt
