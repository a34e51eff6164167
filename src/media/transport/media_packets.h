// Wire formats of the UDP media protocol: the 12-byte command packet and the 36-byte header in
// front of every media datagram. Multi-byte fields are big-endian on the wire; the structs hold
// raw bytes so that their layout is the wire layout on any host.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>
#include <cstdint>

// Command codes of MediaCommandPacket.
enum MediaCommandCode : WORD {
    kMediaCmdAnnounce = 1,     // a = own user id
    kMediaCmdSubscribe = 2,    // a = own user id, b = source user id
    kMediaCmdWithdraw = 3,     // a = own user id
    kMediaCmdUnsubscribe = 4,  // a = own user id, b = source user id
    kMediaCmdResend = 6,       // a = source SSRC, b = first * 65536 + last
    kMediaCmdLeave = 7,        // a = own user id
};

constexpr WORD kMediaCommandType = 2;

// Payload types carried in the low 7 bits of header byte 17.
enum MediaPayloadType : BYTE {
    kMediaPayloadAac = 0,
    kMediaPayloadSecondVideo = 1,
    kMediaPayloadH264 = 2,
};

struct MediaCommandPacket {
    BYTE type[2];
    BYTE code[2];
    BYTE a[4];
    BYTE b[4];
};
static_assert(sizeof(MediaCommandPacket) == 12);
static_assert(offsetof(MediaCommandPacket, code) == 2);
static_assert(offsetof(MediaCommandPacket, a) == 4);
static_assert(offsetof(MediaCommandPacket, b) == 8);

struct MediaPacketHeader {
    BYTE reserved[16];   // always zero
    BYTE flags;          // 0x90: version 2, extension present
    BYTE markerAndType;  // bit 7: last fragment of a frame; bits 0..6: payload type
    BYTE sequence[2];
    BYTE timestamp[4];
    BYTE ssrc[4];
    BYTE extensionProfile[2];  // 0x0101
    BYTE frameLength[2];
    BYTE fragmentOffset[2];
    BYTE fragmentSize[2];
};
static_assert(sizeof(MediaPacketHeader) == 36);
static_assert(offsetof(MediaPacketHeader, flags) == 16);
static_assert(offsetof(MediaPacketHeader, markerAndType) == 17);
static_assert(offsetof(MediaPacketHeader, sequence) == 18);
static_assert(offsetof(MediaPacketHeader, timestamp) == 20);
static_assert(offsetof(MediaPacketHeader, ssrc) == 24);
static_assert(offsetof(MediaPacketHeader, extensionProfile) == 28);
static_assert(offsetof(MediaPacketHeader, frameLength) == 30);
static_assert(offsetof(MediaPacketHeader, fragmentOffset) == 32);
static_assert(offsetof(MediaPacketHeader, fragmentSize) == 34);

constexpr std::size_t kMediaHeaderSize = sizeof(MediaPacketHeader);
constexpr std::size_t kMediaCommandSize = sizeof(MediaCommandPacket);
constexpr DWORD kMediaFragmentSize = 1200;
constexpr DWORD kMediaMaxFrameLength = 65535;
constexpr std::size_t kMediaMaxDatagram = kMediaHeaderSize + kMediaFragmentSize;  // 1236
constexpr BYTE kMediaHeaderFlags = 0x90;
constexpr WORD kMediaExtensionProfile = 0x0101;

namespace media_wire {

inline void PutBe16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
inline void PutBe32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}
inline WORD GetBe16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD GetBe32(const BYTE* p)
{
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}

// A command in host order.
struct Command {
    WORD type = kMediaCommandType;
    WORD code = 0;
    DWORD a = 0;
    DWORD b = 0;
};

inline MediaCommandPacket EncodeCommand(WORD code, DWORD a, DWORD b)
{
    MediaCommandPacket p{};
    PutBe16(p.type, kMediaCommandType);
    PutBe16(p.code, code);
    PutBe32(p.a, a);
    PutBe32(p.b, b);
    return p;
}

inline Command DecodeCommand(const BYTE* bytes)
{
    Command c;
    c.type = GetBe16(bytes);
    c.code = GetBe16(bytes + 2);
    c.a = GetBe32(bytes + 4);
    c.b = GetBe32(bytes + 8);
    return c;
}

}  // namespace media_wire
