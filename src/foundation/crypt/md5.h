// MD5 behind the CHash interface; digests are written as hexadecimal text by CHex (upper case).
#pragma once

#include "foundation/crypt/hash.h"

#include <cstdint>

namespace basic_crypt {

class CMD5 : public CHash {
public:
    CMD5();
    ~CMD5() override;
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;

    unsigned int GetDigestSize() override { return 16; }
    void Init() override;
    void Update(const unsigned char* data, unsigned int length) override;
    void Calculate(const unsigned char* data, unsigned int length, unsigned char* digest) override;
    // Clears the whole context afterwards, so a message is never continued by accident.
    void Final(unsigned char* digest) override;

    struct Context {
        std::uint32_t state[4];
        std::uint32_t count[2];  // bits hashed so far: low, high
        unsigned char buffer[64];
    };
    static_assert(sizeof(Context) == 88);

private:
    Context* context_;
};

}  // namespace basic_crypt
