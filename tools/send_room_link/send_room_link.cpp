// Asks a running client to enter a room: sends WM_COPYDATA (type 0) to the client that the member
// `user id` runs from `run folder`, with the room-entry data the frame reads:
//   u32 user id (little-endian), then the room link as UTF-8 with its terminating zero.
// The link is the Base64 text of a room link (alone, or a whole link such as "tolvcb://TEXT").
//
//   send_room_link <run folder> <user id> <room link>
//
// Exit status 0 once the client has handled the request, 1 when no client listens there, 2 for
// bad arguments.
#include "platform/ui/copy_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <run folder> <user id> <room link>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[2], &end, 10);
    if (!end || *end || id > 0xFFFFFFFFul) {
        std::fprintf(stderr, "bad user id: %s\n", argv[2]);
        return 2;
    }
    const std::string link = argv[3];
    std::vector<std::uint8_t> data(4 + link.size() + 1, 0);
    for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
    std::copy(link.begin(), link.end(), data.begin() + 4);
    if (!plat::ui::SendCopyData(argv[1], static_cast<std::uint32_t>(id), 0, data.data(),
                                static_cast<std::uint32_t>(data.size()))) {
        std::fprintf(stderr, "no client listens for user %lu in %s\n", id, argv[1]);
        return 1;
    }
    return 0;
}
