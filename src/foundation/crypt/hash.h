// The hash interface of the codec family; CMD5 is its one implementation.
#pragma once

namespace basic_crypt {

class CHash {
public:
    virtual ~CHash() = default;
    virtual unsigned int GetDigestSize() = 0;
    virtual void Init() = 0;
    virtual void Update(const unsigned char* data, unsigned int length) = 0;
    // Update followed by Final, both through the virtual slots.
    virtual void Calculate(const unsigned char* data, unsigned int length, unsigned char* digest) = 0;
    // Writes the digest and leaves the context cleared: Init must run before the next message.
    virtual void Final(unsigned char* digest) = 0;
};

}  // namespace basic_crypt
