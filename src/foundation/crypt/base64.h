// Base64 text (RFC 4648 alphabet, '=' padding).
#pragma once

#include "foundation/crypt/basen.h"

#include <string>
#include <string_view>

namespace basic_crypt {

class CBase64 : public CBaseN {
public:
    // Encode: (length + 2) / 3 * 4 + 1, room for the terminator. Decode: 4 * length / 3 - 1,
    // an over-estimate; 0 for an empty input. Sizes that do not fit 32 bits answer 0xFFFFFFFF.
    unsigned int GetOutputSize(unsigned int length, bool encode) override;
    // Writes the text and a terminating zero; the output length excludes the terminator.
    int Encode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) override;
    // Bytes outside the alphabet (blanks, line breaks, anything else) are skipped; every '='
    // shortens this and every later group by one byte. A last group of 1 to 3 symbols gives 7.
    int Decode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) override;
};

}  // namespace basic_crypt

// Decodes Base64 text held in a byte string, stopping at the first '=' or at the first
// character outside A-Z, a-z, 0-9, '+', '/'. Never fails: bad input ends the text early.
std::string Base64DecodeString(std::string_view text);
