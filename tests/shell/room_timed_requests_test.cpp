// The room window's timed requests as the fake room server (a separate process) receives them,
// byte for byte, on the manual clock: alice enters room 3001 through the frame, and the table's
// times count from the moment the room window exists. The connection's sender rests on the same
// clock, so while a request travels the clock creeps on 1 ms a round. Shortly before each row
// the frame sends its microphone state (0x102B with 0) as a marker: the connection delivers in
// order, so a request that left early arrives before the marker of its row.
#include "room_pack_fixture.h"

#include "chat_test_support.h"
#include "chat_view_probe.h"

#include "chat/chat_window.h"
#include "room/wnd_main_room.h"
#include "session/user_object.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace roomtest;

constexpr std::uint16_t kMarkerType = 0x102B;

struct RoomFrame {
    std::uint16_t type;
    std::string body;
    bool operator==(const RoomFrame&) const = default;
};

std::string Describe(const std::vector<RoomFrame>& frames)
{
    std::string out;
    for (const RoomFrame& f : frames) {
        char head[32];
        std::snprintf(head, sizeof head, "0x%04x:", f.type);
        out += head;
        for (unsigned char c : f.body) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", c);
            out += hex;
        }
        out += "\n";
    }
    return out;
}

class RoomTimedRequests : public RoomWithPackTest {
protected:
    // Every frame the room server received of the window's kinds (and the marker), in order.
    std::vector<RoomFrame> Watched() const
    {
        static const std::uint16_t kWatched[] = {0x1074, 0x105C, 0x1008, 0x104A, 0x1004, 0x104F, kMarkerType};
        std::vector<RoomFrame> out;
        for (const std::string& line : m_server->LogLines(" recv type=0x")) {
            if (FakeServer::LineWho(line).rfind("room#", 0) != 0) continue;
            const auto at = line.find(" recv type=0x");
            const auto type = static_cast<std::uint16_t>(std::stoul(line.substr(at + 13, 4), nullptr, 16));
            bool watched = false;
            for (std::uint16_t w : kWatched) watched = watched || w == type;
            const auto hex = line.find(" hex=");
            if (!watched || hex == std::string::npos) continue;
            out.push_back(RoomFrame{type, sessiontest::FromHex(line.substr(hex + 5)).substr(8)});
        }
        return out;
    }
    // How often the public pane shows room 3001's notice.
    std::size_t RoomNotices()
    {
        const std::string text = chattest::PaneBody(*Inside(*m_frame).RoomWindow()->ChatWindow()->GetPublicPane()).text;
        std::size_t count = 0;
        for (auto at = text.find("请文明聊天"); at != std::string::npos; at = text.find("请文明聊天", at + 1)) ++count;
        return count;
    }
    // Pumps until the server holds `count` watched frames, the clock creeping 1 ms a round.
    bool WaitWatched(std::size_t count)
    {
        return plat::ui::PumpUntil(
            [&] {
                if (Watched().size() >= count) return true;
                m_clock.Advance(1);
                return false;
            },
            10000);
    }
    // Milliseconds since the room window was made.
    std::uint64_t Since() { return m_clock.MonotonicMs() - m_created; }
    // Moves the clock in one step to `atMs` after the window was made and serves the timers
    // that came due.
    void JumpTo(std::uint64_t atMs)
    {
        ASSERT_LE(Since(), atMs) << "the clock crept past the next row";
        m_clock.Advance(atMs - Since());
        plat::ui::PumpMessages();
    }
    // Enters, stopping the clock as soon as the room window exists.
    void EnterUntilTheWindowExists()
    {
        Start();
        Enter();
        ASSERT_TRUE(Wait([&] { return Inside(*m_frame).RoomWindow() != nullptr; })) << m_server->Log();
        m_created = m_clock.MonotonicMs();
    }
    std::uint64_t m_created = 0;
};

TEST_F(RoomTimedRequests, TheRoomWindowsRequestsLeaveAtTheirTimes)
{
    EnterUntilTheWindowExists();
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    ASSERT_NE(own, nullptr);
    std::string ticket(64, '\0');
    ticket.replace(0, std::min<std::size_t>(own->roomticket.size(), 63), own->roomticket.substr(0, 63));
    // Levels 16 and 128 ask for the treasure-box state of kind 2, others (alice's 4) kind 1.
    const int boxKind = ((own->level & 0xFF) == 16 || (own->level & 0xFF) == 128) ? 2 : 1;

    const RoomFrame micState{kMarkerType, Words({kRoom, kOwnId, 0})};
    const RoomFrame keepAlive{0x1004, Words({kRoom, kOwnId}) + ticket};
    // The session's own requests for the room's id lists on the entry, then the window's at its
    // creation and the set-up's microphone state.
    std::vector<RoomFrame> expected{{0x104A, Words({kRoom, kOwnId, 3})},
                                    {0x104A, Words({kRoom, kOwnId, 6})},
                                    {0x104A, Words({kRoom, kOwnId, 7})},
                                    {0x1074, Words({kOwnId, kRoom})},
                                    micState};
    ASSERT_TRUE(WaitWatched(expected.size())) << m_server->Log();
    ASSERT_EQ(Watched(), expected) << Describe(Watched());

    // A timer that comes due during a jump of the clock fires once and counts its period from
    // then: the keep-alive that falls due in a long jump leaves before the row's marker.
    struct Row {
        const char* what;
        std::uint64_t atMs;             // since the window's creation
        std::vector<RoomFrame> before;  // what leaves in the jump to 100 ms before the row
        std::vector<RoomFrame> at;      // what leaves at the row's time
        bool roomNotice = false;        // the room's notice shows again in the public pane
    };
    const std::uint64_t hour = 3600000;
    const auto box = static_cast<std::uint32_t>(boxKind);
    const Row rows[] = {
        {"0x105C and the first treasure-box request at 1 s",
         1000,
         {},
         {{0x105C, Words({kOwnId, kRoom})}, {0x104F, Words({kRoom, kOwnId, box})}}},
        {"0x1008 and 0x104A at 1.5 s", 1500, {}, {{0x1008, Words({kOwnId})}, {0x104A, Words({kRoom, kOwnId, 3})}}},
        {"the keep-alive at 10 s", 10000, {}, {keepAlive}},
        {"the keep-alive at 20 s", 20000, {}, {keepAlive}},
        {"the keep-alive at 30 s", 30000, {}, {keepAlive}},
        {"the room notice again at 10 min", 600000, {keepAlive}, {}, true},
        {"the treasure-box request an hour after the first",
         1000 + hour,
         {keepAlive},
         {{0x104F, Words({kRoom, kOwnId, box})}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Shortly before the row's time nothing but `before` has left: the marker comes next.
        JumpTo(row.atMs - 100);
        Inside(*m_frame).SetMicState(4);
        expected.insert(expected.end(), row.before.begin(), row.before.end());
        expected.push_back(micState);
        ASSERT_TRUE(WaitWatched(expected.size())) << Describe(Watched()) << m_server->Log();
        ASSERT_EQ(Watched(), expected) << Describe(Watched());
        const std::size_t notices = row.roomNotice ? RoomNotices() : 0;
        JumpTo(row.atMs);
        if (row.roomNotice) {
            EXPECT_TRUE(plat::ui::PumpUntil([&] { return RoomNotices() == notices + 1; }, 10000)) << RoomNotices();
        }
        expected.insert(expected.end(), row.at.begin(), row.at.end());
        ASSERT_TRUE(WaitWatched(expected.size())) << Describe(Watched()) << m_server->Log();
        ASSERT_EQ(Watched(), expected) << Describe(Watched());
        if (!row.at.empty() && row.at.back().type == 0x104F) {
            // The server's answer of the day's state lets the next request go.
            ASSERT_TRUE(m_server->Control("event @1001 words type=0x1050 size=24 w0=3001"));
        }
    }
}

// Each accepted keep-alive renews the room window's login time, as the room login's acceptance
// does once the window exists.
TEST_F(RoomTimedRequests, TheKeepAliveAnswerRenewsTheLoginTime)
{
    EnterUntilTheWindowExists();
    CWndMainRoom* room = Inside(*m_frame).RoomWindow();
    // The first acceptance came before the window existed.
    EXPECT_EQ(room->LoginTime(), 0u);
    JumpTo(10000);
    const auto sent = static_cast<std::uint32_t>(plat_time(nullptr));
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            if (room->LoginTime() != 0) return true;
            m_clock.Advance(1);
            return false;
        },
        10000))
        << m_server->Log();
    // The answer came within the second the keep-alive left in (or the next, as the clock crept).
    EXPECT_GE(room->LoginTime(), sent);
    EXPECT_LE(room->LoginTime(), sent + 1);
    EXPECT_LE(room->LoginTime(), static_cast<std::uint32_t>(plat_time(nullptr)));
}

}  // namespace
