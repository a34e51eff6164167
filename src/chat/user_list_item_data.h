// The record behind every row of the room's user lists, and the rules that place and mark a row:
// its rank order, its state icon and how two rows compare. No windows: the lists, the benchmark
// and the tests share it.
//
// Which thread calls: the UI thread.
#pragma once

#include "foundation/socket/refptr.h"
#include "platform/base/wintypes.h"
#include "session/user_object.h"

#include <cstdint>

// One row's record, attached to the row as its item data; the row owns it (it goes with the row
// or with the list). The row keeps the member's record alive through its own reference: the room
// may drop a member before the row is removed, and a paint in between must not read a freed one.
struct UserListItemData {
    std::uint32_t userId = 0;      // low half of the 64-bit sort value
    std::uint32_t sortKey = 0;     // high half: the rank order
    std::int32_t state = -1;       // state icon index; -1: none
    std::uint32_t id = 0;          // the member's id again
    std::uint32_t nameColour = 0;  // the member's decoration colour, 0xRRGGBB
    std::uint32_t reserved1 = 0;
    CRefPtr<CUserObject> user;
    std::uint32_t reserved2 = 0;
};

namespace userlist {

// The state icon of a row: 1 public microphone, 2 private, 3 friend, 4 friend chat; 0 means none
// is given and becomes 6 with the second state bit (the microphone group), else -1 (no icon).
// Any other value stays as it is.
int StoredState(int state, int secondBit);

// The rank order of a member: the sort order of the level, times 65536, plus the sort order of
// the level that names the member's own rank taken as a signed 16-bit number. Wraps modulo 2^32.
std::uint32_t SortKey(std::uint32_t levelOrder, std::uint32_t rankOrder);

// Negative when `a` comes before `b`: the smaller rank order first, on equal ranks the smaller
// id; a missing record on either side keeps the first before the second.
int Compare(const UserListItemData* a, const UserListItemData* b);

// The screen colour (0x00BBGGRR) of a stored decoration colour 0xRRGGBB.
COLORREF NameColour(std::uint32_t rgb);

}  // namespace userlist
