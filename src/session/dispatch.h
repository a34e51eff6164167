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
// The six types accepted before the room connection is logged in, with their minimum bodies.
bool PassesWithoutLogin(std::uint16_t type);
// Every entry, for table tests.
const DispatchEntry* DispatchEntries(int* count);

// Posts a heap byte record (array new) as lParam; it is freed if the window is gone before the
// message is handled, and by the receiver otherwise.
bool PostByteRecord(void* hwnd, std::uint32_t message, std::uintptr_t wParam, std::uint8_t* record);
// Posts a heap byte record (array new) as wParam, with `lParam` beside it. The layer frees only
// lParam records of a dead window, so this frees the record itself when the post fails.
bool PostWParamRecord(void* hwnd, std::uint32_t message, std::intptr_t lParam, std::uint8_t* record);
// A heap copy (array new) of the first n bytes; null when n is 0 or allocation fails.
std::uint8_t* CopyBytes(const std::uint8_t* body, std::uint32_t n);
