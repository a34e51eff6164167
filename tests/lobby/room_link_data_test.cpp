// The room-entry data another process hands the frame, as a table of foreign inputs: the link
// comes back only for type 0 and the own id, whole up to its zero, within the data and the bound.
#include "lobby/room_link_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Id(std::uint32_t id)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((id >> (8 * i)) & 0xFF);
    return out;
}

struct Case {
    const char* what;
    std::uintptr_t type;
    std::string data;
    bool read;
    const char* link;
};

TEST(RoomLinkData, ReadsTheLinkOfTheOwnRequestAndRefusesForeignData)
{
    const std::string z(1, '\0');
    const std::vector<Case> cases = {
        {"the Base64 text", 0, Id(1001) + "MzAwMTs=" + z, true, "MzAwMTs="},
        {"a whole link", 0, Id(1001) + "tolvcb://MzAwMTs=" + z, true, "MzAwMTs="},
        {"bytes after the zero", 0, Id(1001) + "abc" + z + "junk", true, "abc"},
        {"another member", 0, Id(1002) + "abc" + z, false, ""},
        {"another type", 1, Id(1001) + "abc" + z, false, ""},
        {"empty data", 0, "", false, ""},
        {"shorter than the id", 0, Id(1001).substr(0, 3), false, ""},
        {"the id alone", 0, Id(1001), false, ""},
        {"an empty link", 0, Id(1001) + z, false, ""},
        {"no zero in the data", 0, Id(1001) + "abc", false, ""},
        {"the bound exactly", 0, Id(1001) + std::string(kMaxRoomLinkBytes, 'A') + z, true, nullptr},
        {"over the bound", 0, Id(1001) + std::string(kMaxRoomLinkBytes + 1, 'A') + z, false, ""},
        {"nothing after the slashes", 0, Id(1001) + "tolvcb://" + z, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact copy, so that a read past the data shows under ASan.
        std::vector<char> data(c.data.begin(), c.data.end());
        std::string link = "left over";
        EXPECT_EQ(ReadRoomLinkData(c.type, data.empty() ? nullptr : data.data(), data.size(), 1001, link), c.read);
        EXPECT_EQ(link, c.link ? std::string(c.link) : std::string(kMaxRoomLinkBytes, 'A'));
    }
}

}  // namespace
