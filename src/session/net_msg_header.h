// The 8-byte header of every application message on both server connections, in both
// directions (little-endian): total length, type, and the client's service-provider id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct NetMsgHeader {
    std::uint16_t length;  // total length in bytes, header included
    std::uint16_t type;
    std::uint32_t clientId;  // "CLIENTSPID"
};
static_assert(sizeof(NetMsgHeader) == 8);
static_assert(offsetof(NetMsgHeader, type) == 2);
static_assert(offsetof(NetMsgHeader, clientId) == 4);

constexpr std::size_t kNetMsgHeaderSize = sizeof(NetMsgHeader);
// The largest frame either server connection carries.
constexpr std::size_t kNetMaxMessage = 16384;

// The builders write the first four bytes as one word: type in the upper, length in the lower
// 16 bits (0x10280018 is type 0x1028 of 24 bytes).
constexpr std::uint32_t NetHeaderWord(std::uint16_t type, std::uint16_t length)
{
    return (static_cast<std::uint32_t>(type) << 16) | length;
}

inline std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t ReadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void WriteLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
