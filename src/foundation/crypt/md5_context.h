// The utilities' own MD5: a plain record whose digest is read as lower-case hexadecimal text.
// Used by the MD5 helpers of the utilities and by the check of signed image tags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct MD5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // bits hashed so far: low, high
    unsigned char buffer[64];
    unsigned char digest[16];
    bool finalised;

    // Puts the record in its starting state (MD5 initial values, nothing hashed).
    MD5Context() { Init(); }
    void Init();

    // Clears the finalised flag and adds the bytes.
    void Update(const unsigned char* data, unsigned int length);
    void Update(std::string_view bytes);

    // 32 lower-case hexadecimal digits. Taking the digest does not disturb the running hash:
    // further Updates continue the same message, and a repeated call without an Update in
    // between returns the same text without hashing again.
    std::string HexDigest();
};

// Lower-case hexadecimal text of bytes, high nibble first.
std::string LowerHex(const unsigned char* bytes, std::size_t length);
