/*
 * Computes MD5 on state, count and buffer arrays that the caller owns and has set to the initial
 * values. Absorb takes input of any length, passes whole 64-byte blocks to Transform and keeps the
 * remainder in the buffer. Finish sends the padding and the message length through Absorb as well,
 * then writes the state out as the digest. The bit count doubles as the buffer's fill level, so
 * the three arrays must stay together.
 */
#include "foundation/crypt/md5_core.h"

#include <cstring>

namespace md5_detail {
namespace {

// MD5 reads its words little-endian: bytes 78 56 34 12 load as 0x12345678. Reading single bytes
// also means p needs no alignment.
inline std::uint32_t Load32(const unsigned char* p)
{
    // Byte-wise assembly: the compiler folds it into one load on little-endian machines.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The reverse of Load32, used for both the digest words and the length field, so the output is the
// same on every byte order.
inline void Store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// n must lie in 1 to 31, because n = 0 would shift right by 32, which is undefined. The steps
// below use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four auxiliary functions in forms that need fewer operations than the textbook ones.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// The message word and constant are added first: they do not wait for the previous step.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                               \
    (a) += (x) + (t);                                                                                                  \
    (a) += f((b), (c), (d));                                                                                           \
    (a) = Rotl((a), (s)) + (b)

// G's two terms never share a set bit, so they can be added separately, which lets the term
// that does not depend on the previous step start early.
#define MD5_GSTEP(a, b, c, d, x, t, s)                                                                                 \
    (a) += (x) + (t);                                                                                                  \
    (a) += (c) & ~(d);                                                                                                 \
    (a) += (b) & (d);                                                                                                  \
    (a) = Rotl((a), (s)) + (b)

}  // namespace

void Transform(std::uint32_t state[4], const unsigned char* data, std::size_t blocks)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // The working variables carry over from block to block; with zero blocks the state is stored
    // back unchanged.
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = Load32(data + 4 * i);
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        // Each step changes only its first argument. The calls rotate the argument order instead
        // of moving values between variables, so every name is back in its place after four steps.
        // The macros expand to several statements and cannot be the body of an if without braces.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

        // The second round takes the message words in steps of 5 from 1, modulo 16: 1, 6, 11, then
        // 16 wraps to 0.
        MD5_GSTEP(a, b, c, d, x[1], 0xf61e2562u, 5);
        MD5_GSTEP(d, a, b, c, x[6], 0xc040b340u, 9);
        MD5_GSTEP(c, d, a, b, x[11], 0x265e5a51u, 14);
        MD5_GSTEP(b, c, d, a, x[0], 0xe9b6c7aau, 20);
        MD5_GSTEP(a, b, c, d, x[5], 0xd62f105du, 5);
        MD5_GSTEP(d, a, b, c, x[10], 0x02441453u, 9);
        MD5_GSTEP(c, d, a, b, x[15], 0xd8a1e681u, 14);
        MD5_GSTEP(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
        MD5_GSTEP(a, b, c, d, x[9], 0x21e1cde6u, 5);
        MD5_GSTEP(d, a, b, c, x[14], 0xc33707d6u, 9);
        MD5_GSTEP(c, d, a, b, x[3], 0xf4d50d87u, 14);
        MD5_GSTEP(b, c, d, a, x[8], 0x455a14edu, 20);
        MD5_GSTEP(a, b, c, d, x[13], 0xa9e3e905u, 5);
        MD5_GSTEP(d, a, b, c, x[2], 0xfcefa3f8u, 9);
        MD5_GSTEP(c, d, a, b, x[7], 0x676f02d9u, 14);
        MD5_GSTEP(b, c, d, a, x[12], 0x8d2a4c8au, 20);

        // Steps of 3 from 5: 5, 8, 11, 14, then 17 wraps to 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

        // Steps of 7 from 0: 0, 7, 14, then 21 wraps to 5.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

        // The values from before the block are added back modulo 2^32, and the sums are the
        // starting point of the next block.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

void Absorb(std::uint32_t state[4], std::uint32_t count[2], unsigned char buffer[64], const unsigned char* data,
            std::size_t length)
{
    if (length == 0) return;
    // Bytes already waiting in the buffer, read before the count moves on: 520 bits are 65 bytes,
    // so 1 is waiting.
    std::size_t used = (count[0] >> 3) & 63;
    // The bit count is kept modulo 2^64 in two words, carrying from low to high.
    const std::uint64_t bits = static_cast<std::uint64_t>(length) << 3;
    const std::uint32_t low = count[0] + static_cast<std::uint32_t>(bits);
    // The low word has wrapped exactly when the sum is below the old value: 0xFFFFFFF8 plus 8 bits
    // gives 0 and carries 1. count[0] must therefore keep its old value until after this line.
    count[1] += static_cast<std::uint32_t>(bits >> 32) + (low < count[0] ? 1u : 0u);
    count[0] = low;

    if (used != 0) {
        const std::size_t room = 64 - used;
        // Input that exactly fills the buffer does not return here but is hashed at once, so a
        // full buffer is never left waiting and used stays within 0 to 63.
        if (length < room) {
            std::memcpy(buffer + used, data, length);
            return;
        }
        std::memcpy(buffer + used, data, room);
        Transform(state, buffer, 1);
        data += room;
        length -= room;
    }
    // Whole blocks are hashed straight from the caller's data without a copy: 150 bytes make two
    // blocks and leave 22.
    if (length >= 64) {
        Transform(state, data, length / 64);
        data += length & ~static_cast<std::size_t>(63);
        length &= 63;
    }
    // The buffer holds nothing pending at this point, so the tail starts at its beginning.
    if (length != 0) std::memcpy(buffer, data, length);
}

// Ends the message in place: state, count and buffer all take in the padding, so a caller that
// wants to continue has to pass copies.
void Finish(std::uint32_t state[4], std::uint32_t count[2], unsigned char buffer[64], unsigned char digest[16])
{
    unsigned char lengthBytes[8];
    // The length is saved first because the Absorb calls below advance count, and the field must
    // hold the message's own bits, low word first.
    Store32(lengthBytes, count[0]);
    Store32(lengthBytes + 4, count[1]);
    const std::size_t used = (count[0] >> 3) & 63;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length: 3 used bytes need 53, 55 need 1,
    // and 56 need 64, which spills into another block. The result is at least 1, so the 0x80
    // marker always fits, and at most 64, the size of kPadding.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    static const unsigned char kPadding[64] = {0x80};
    Absorb(state, count, buffer, kPadding, padLength);
    // These eight bytes complete the block, so Absorb runs the last Transform and the state is
    // final before it is stored.
    Absorb(state, count, buffer, lengthBytes, 8);
    for (int i = 0; i < 4; ++i) Store32(digest + 4 * i, state[i]);
}

}  // namespace md5_detail
