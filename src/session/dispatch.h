// The received-message table of the dispatcher: for each type of 0x1009..0x1094 (and the
// 0x4000 family) the minimum body length, the size of the heap copy made for the handler, and
// who handles it. Exposed for tests and the fuzz target.
#pragma once

#include <cstdint>

enum class DispatchOwner : std::uint8_t { kSelf, kRoom, kCall };

struct DispatchEntry {
    std::uint16_t type;
    std::uint16_t minBody;
    std::uint16_t copyBytes;  // 0: the handler reads the body in place
    DispatchOwner owner;
};

// Null for types without an entry (they are ignored).
const DispatchEntry* FindDispatchEntry(std::uint16_t type);
// Every entry, for table tests.
const DispatchEntry* DispatchEntries(int* count);
