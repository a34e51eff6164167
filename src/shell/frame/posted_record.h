// What the frame's handlers share about the records the session posts them: a guard that frees
// a message's record, as its row of the message table says, on every way out of the handler, and
// the reading of a byte record's words.
//
// Which thread calls: the UI thread.
#pragma once

#include "app/frame_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mainframe {

struct PostedRecord {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    ~PostedRecord() { FreeFrameMessageRecord(message, wParam, lParam); }
    // The record carried in lParam, as bytes.
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(lParam); }
};

// Word `index` of a byte record (a little-endian 32-bit word, as the session wrote it).
inline std::int32_t RecordWord(const void* record, std::size_t index)
{
    std::int32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + 4 * index, sizeof value);
    return value;
}

}  // namespace mainframe
