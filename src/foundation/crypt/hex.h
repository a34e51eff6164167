// Hexadecimal text: upper-case digits on encoding, either case on decoding.
#pragma once

#include "foundation/crypt/basen.h"

namespace basic_crypt {

class CHex : public CBaseN {
public:
    CHex();
    unsigned int GetOutputSize(unsigned int length, bool encode) override;
    // No terminator is written.
    int Encode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) override;
    // A character outside 0-9, a-f, A-F or an odd count gives 7 with an output length of 0.
    int Decode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) override;

private:
    const char* alphabet_;
};

}  // namespace basic_crypt
