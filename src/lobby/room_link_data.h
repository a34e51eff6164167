// The room-entry request another process hands the main frame (WM_COPYDATA with type 0): a u32
// user id (little-endian), then the room link as zero-terminated UTF-8 (the Base64 text of a room
// link, alone or after the link's "//"). tools/send_room_link shows a sender.
//
// The data is foreign: its size is checked before the id is read, and the link is read only up to
// its zero, within the data and within kMaxRoomLinkBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kMaxRoomLinkBytes = 1024;

// The link when `type` is 0 and the data is addressed to `ownId`; false (link empty) otherwise,
// for data shorter than the id, for a link that does not end within the bound, and for an empty
// link. The link comes back as the Base64 text the room-link decoder takes.
bool ReadRoomLinkData(std::uintptr_t type, const void* data, std::size_t size, std::uint32_t ownId, std::string& link);
