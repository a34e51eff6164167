// The MD5 compression shared by CMD5 and MD5Context (RFC 1321). Internal to the crypt library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace md5_detail {

constexpr std::uint32_t kInitA = 0x67452301u;
constexpr std::uint32_t kInitB = 0xEFCDAB89u;
constexpr std::uint32_t kInitC = 0x98BADCFEu;
constexpr std::uint32_t kInitD = 0x10325476u;

// Hashes `blocks` consecutive 64-byte blocks into the state.
void Transform(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

// Adds bytes to a running hash: state, the bit count as two words (low, high) and the 64-byte
// block buffer, of which (count low / 8) % 64 bytes are in use.
void Absorb(std::uint32_t state[4], std::uint32_t count[2], unsigned char buffer[64], const unsigned char* data,
            std::size_t length);

// Pads, appends the bit count and writes the 16-byte digest. Changes state, count and buffer.
void Finish(std::uint32_t state[4], std::uint32_t count[2], unsigned char buffer[64], unsigned char digest[16]);

}  // namespace md5_detail
