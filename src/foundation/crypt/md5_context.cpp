/*
 * Keeps a running MD5 that can be read midway. Updates feed the core and mark the stored digest as
 * stale; HexDigest refreshes it when needed and turns it into text through LowerHex.
 */
#include "foundation/crypt/md5_context.h"

#include "foundation/crypt/md5_core.h"

#include <cstring>

void MD5Context::Init()
{
    state[0] = md5_detail::kInitA;
    state[1] = md5_detail::kInitB;
    state[2] = md5_detail::kInitC;
    state[3] = md5_detail::kInitD;
    count[0] = count[1] = 0;
    std::memset(buffer, 0, sizeof(buffer));
    std::memset(digest, 0, sizeof(digest));
    finalised = false;
}

void MD5Context::Update(const unsigned char* data, unsigned int length)
{
    // Cleared even when nothing is added; the next HexDigest then merely recomputes the same
    // digest.
    finalised = false;
    if (data == nullptr || length == 0) return;
    md5_detail::Absorb(state, count, buffer, data, length);
}

void MD5Context::Update(std::string_view bytes)
{
    finalised = false;
    // Large inputs go in slices so that no length is cut to 32 bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = left > 0x40000000u ? 0x40000000u : left;
        md5_detail::Absorb(state, count, buffer, p, n);
        p += n;
        left -= n;
    }
}

std::string MD5Context::HexDigest()
{
    if (!finalised) {
        finalised = true;
        // Finish on copies so the running hash stays as it was.
        std::uint32_t s[4];
        std::uint32_t c[2];
        unsigned char b[64];
        // Finish absorbs padding into the arrays it is given, so working on the members would make
        // later Updates continue a padded message.
        std::memcpy(s, state, sizeof(s));
        std::memcpy(c, count, sizeof(c));
        std::memcpy(b, buffer, sizeof(b));
        md5_detail::Finish(s, c, b, digest);
    }
    return LowerHex(digest, sizeof(digest));
}

std::string LowerHex(const unsigned char* bytes, std::size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    // Sized up front, so both digits are stored by index: byte 0x3F at i = 1 puts '3' at 2 and 'f'
    // at 3.
    std::string out(length * 2, '0');
    for (std::size_t i = 0; i < length; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}
