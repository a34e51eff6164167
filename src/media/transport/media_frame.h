// A media frame being put back together from its datagrams, and handed whole to the owner of
// the transport once complete.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>
#include <memory>

class MediaFrame {
public:
    static constexpr DWORD kMaxFragments = 64;
    static constexpr DWORD kDataCapacity = 64 * 1200;  // 76800

    // Payload type (low 7 bits of header byte 17 of the frame's first arrived datagram).
    BYTE PayloadType() const { return static_cast<BYTE>(markerAndType & 0x7F); }
    DWORD Ssrc() const { return ssrc; }
    // Sequence number of the frame's first fragment.
    WORD FirstSequence() const { return firstSequence; }
    DWORD Timestamp() const { return timestamp; }
    DWORD ReceivedBytes() const { return receivedBytes; }
    DWORD TotalLength() const { return totalLength; }
    DWORD FragmentCount() const { return fragmentCount; }
    const BYTE* Data() const { return data.get(); }

    bool IsComplete() const
    {
        for (DWORD i = 0; i < fragmentCount; ++i) {
            if (!received[i]) return false;
        }
        return true;
    }

    // Filled by the transport's processor thread.
    DWORD fragmentSize = 0;
    DWORD fragmentCount = 0;
    BYTE received[kMaxFragments] = {};
    DWORD totalLength = 0;
    DWORD receivedBytes = 0;
    std::uint64_t deadlineMs = 0;  // process clock, milliseconds
    BYTE markerAndType = 0;
    WORD firstSequence = 0;
    DWORD timestamp = 0;
    DWORD ssrc = 0;
    std::unique_ptr<BYTE[]> data;  // kDataCapacity bytes
};
