// The Blowfish block cipher as published: 64-bit blocks held as two 32-bit halves, 16 rounds,
// P array and S-boxes initialised from the hexadecimal digits of pi. The login window keeps its
// saved passwords with it (four independent blocks per password, key = the account name).
#pragma once

#include <cstdint>

struct BlowfishContext {
    std::uint32_t P[18];
    std::uint32_t S[4][256];
};
static_assert(sizeof(BlowfishContext) == (18 + 4 * 256) * 4);

// Fills the context for the key. The key is read cyclically until 72 bytes have gone into P, so a
// shorter key repeats and only the first 72 bytes of a longer one count. A missing key or a
// length below 1 is refused: the result is false and the context is left unkeyed (the initial
// tables), which no caller may use for secrets.
bool BlowfishSetKey(BlowfishContext* context, const unsigned char* key, int keyLength);

// One block in place; the halves are taken as the caller holds them (the published vectors put
// the first byte of a block in the most significant byte of left).
void BlowfishEncryptBlock(const BlowfishContext* context, std::uint32_t* left, std::uint32_t* right);
void BlowfishDecryptBlock(const BlowfishContext* context, std::uint32_t* left, std::uint32_t* right);

namespace blowfish_detail {
extern const std::uint32_t kInitP[18];
extern const std::uint32_t kInitS[4][256];
}  // namespace blowfish_detail
