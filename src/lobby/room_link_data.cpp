/*
 * Turns a foreign message into a room link, checking type and size before the id and the id before
 * the text. The link is cleared first, so each early refusal leaves it empty.
 */
#include "lobby/room_link_data.h"

#include <cstring>

bool ReadRoomLinkData(std::uintptr_t type, const void* data, std::size_t size, std::uint32_t ownId, std::string& link)
{
    link.clear();
    if (type != 0 || !data || size < 4) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t id = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                             static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (id != ownId) return false;
    const char* text = reinterpret_cast<const char*>(bytes + 4);
    const std::size_t room = size - 4;
    // Looks one byte past the limit, so that 1025 means "too long" while 1024 is still accepted.
    const std::size_t n = ::strnlen(text, room < kMaxRoomLinkBytes + 1 ? room : kMaxRoomLinkBytes + 1);
    // Without its zero inside the data and the bound the link is cut off somewhere: refused.
    if (n == 0 || n > kMaxRoomLinkBytes || n == room) return false;
    std::string whole(text, n);
    const std::size_t slashes = whole.find("//");
    // "x//QUJD" gives "QUJD"; "x//" leaves nothing and is refused below.
    link = slashes == std::string::npos ? whole : whole.substr(slashes + 2);
    return !link.empty();
}
