// Arbitrary bytes as the room-entry data another process hands the frame: the first byte picks
// the type (0 or 1), the rest is the data. Checks: nothing is read past the data (ASan), a link
// comes back only for type 0 and the own id, it holds no zero, stays within the bound and lies
// inside the data; the room-link decoder takes whatever comes back.
#include "lobby/room_link_data.h"
#include "lobby/web_links.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8 * 1024) return 0;
    const std::uintptr_t type = data[0] & 1;
    // An exact copy, so that ASan sees any read past the data's end.
    std::vector<std::uint8_t> copy(data + 1, data + size);
    const std::uint32_t ownId = copy.size() >= 4 ? static_cast<std::uint32_t>(copy[0]) | copy[1] << 8 | copy[2] << 16 |
                                                       static_cast<std::uint32_t>(copy[3]) << 24
                                                 : 1001;
    std::string link;
    const bool read = ReadRoomLinkData(type, copy.empty() ? nullptr : copy.data(), copy.size(), ownId, link);
    if (read) {
        if (type != 0) Fail("a link for another type");
        if (link.empty() || link.size() > kMaxRoomLinkBytes) Fail("link outside its bound");
        if (link.find('\0') != std::string::npos) Fail("a zero inside the link");
        const std::string text(reinterpret_cast<const char*>(copy.data()) + 4, copy.size() - 4);
        if (text.find(link) == std::string::npos) Fail("a link that is not in the data");
        RoomAddress address;
        DecodeRoomLink(link, address);
    } else if (!link.empty()) {
        Fail("a refused request left a link");
    }
    // Another member's id is never taken.
    std::string other;
    if (ReadRoomLinkData(type, copy.empty() ? nullptr : copy.data(), copy.size(), ownId + 1, other))
        Fail("read for another member");
    return 0;
}
