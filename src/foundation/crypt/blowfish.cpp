/*
 * Keys and runs Blowfish on a context the caller owns. BlowfishSetKey has to succeed first: it
 * loads the initial tables, mixes the key into P, then runs the cipher on its own output to
 * replace P and S. The block functions only read the context, so one keyed context serves many
 * blocks in both directions.
 */
#include "foundation/crypt/blowfish.h"

#include <cstring>

namespace {

inline std::uint32_t F(const BlowfishContext* c, std::uint32_t x)
{
    return ((c->S[0][x >> 24] + c->S[1][(x >> 16) & 255]) ^ c->S[2][(x >> 8) & 255]) + c->S[3][x & 255];
}

}  // namespace

bool BlowfishSetKey(BlowfishContext* context, const unsigned char* key, int keyLength)
{
    if (context == nullptr) return false;
    std::memcpy(context->S, blowfish_detail::kInitS, sizeof(context->S));
    std::memcpy(context->P, blowfish_detail::kInitP, sizeof(context->P));
    // A zero length would make the cyclic key position divide by zero.
    if (key == nullptr || keyLength < 1) return false;

    int pos = 0;
    for (int i = 0; i < 18; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | key[pos];
            if (++pos >= keyLength) pos = 0;
        }
        context->P[i] ^= word;
    }

    // Each encryption takes the previous result as input and already uses the entries replaced so
    // far, so P before S in ascending order is part of the key schedule.
    std::uint32_t left = 0, right = 0;
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncryptBlock(context, &left, &right);
        context->P[i] = left;
        context->P[i + 1] = right;
    }
    for (int box = 0; box < 4; ++box) {
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncryptBlock(context, &left, &right);
            context->S[box][i] = left;
            context->S[box][i + 1] = right;
        }
    }
    return true;
}

void BlowfishEncryptBlock(const BlowfishContext* context, std::uint32_t* left, std::uint32_t* right)
{
    std::uint32_t l = *left, r = *right;
    // Two rounds per pass with alternating roles save the swap; the crossed assignment at the end
    // accounts for it.
    for (int i = 0; i < 16; i += 2) {
        l ^= context->P[i];
        r ^= F(context, l);
        r ^= context->P[i + 1];
        l ^= F(context, r);
    }
    *left = r ^ context->P[17];
    *right = l ^ context->P[16];
}

void BlowfishDecryptBlock(const BlowfishContext* context, std::uint32_t* left, std::uint32_t* right)
{
    std::uint32_t l = *left, r = *right;
    // Subkeys run from 17 down to 2, leaving 0 and 1 for the end.
    for (int i = 17; i > 1; i -= 2) {
        l ^= context->P[i];
        r ^= F(context, l);
        r ^= context->P[i - 1];
        l ^= F(context, r);
    }
    *left = r ^ context->P[0];
    *right = l ^ context->P[1];
}
