// Text codecs of the codec family. Every call answers a plain code:
//   0 success, -1 a null input, output or length pointer, 6 output too small, 7 bad input.
// The output length is in/out: the capacity on entry, the bytes written on success.
#pragma once

namespace basic_crypt {

constexpr int kCodecOk = 0;
constexpr int kCodecNullArgument = -1;
constexpr int kCodecOutputTooSmall = 6;
constexpr int kCodecBadInput = 7;

class CBaseN {
public:
    virtual ~CBaseN() = default;
    // An upper bound of the output for `length` input bytes (encode) or symbols (decode).
    virtual unsigned int GetOutputSize(unsigned int length, bool encode) = 0;
    virtual int Encode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) = 0;
    virtual int Decode(const unsigned char* in, unsigned int length, unsigned char* out, unsigned int* outLength) = 0;
};

}  // namespace basic_crypt
