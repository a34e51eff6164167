// The room's item announcements: a user event posted to the real frame as the session posts it
// queues the item, and the room window's 40 ms timer (manual clock) shows the receiver's running
// count in the public pane, one line a step, for as many steps as the event counted (once for a
// cheque), with the item's name from the resource pack; a receiver who is not in the room gets no
// line, and blocked gifts empty the queue.
#include "room_window_fixture.h"

#include "session/session_messages.h"

#include <gtest/gtest.h>

namespace {

using namespace roomwindowtest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

class ItemQueue : public RoomWindowTest {
protected:
    CWndMainRoom* EnterWithMembers()
    {
        CWndMainRoom* room = Enter();
        if (!room) return nullptr;
        for (auto [id, nick] : {std::pair{2001, u"管理员"}, std::pair{1002, u"Bob"}}) {
            auto* user = new CUserObject(id);
            user->nickname = nick;
            m_room->AddUser(0, CRefPtr<CUserObject>(user));
        }
        return room;
    }
    // The event as the session posts it (the 0x1034 record): kind, giver, receiver, gift, count,
    // a word, the amount of the first step.
    void PostEvent(std::uint32_t giver, std::uint32_t receiver, std::uint32_t gift, std::uint32_t count,
                   std::uint32_t firstStep)
    {
        const std::uint32_t words[7] = {1, giver, receiver, gift, count, 0, firstStep};
        ASSERT_TRUE(PostByteRecord(m_frame->GetSafeHwnd(), WM_USER_EVENT_LINE, 1,
                                   CopyBytes(reinterpret_cast<const std::uint8_t*>(words), sizeof(words))));
        plat::ui::PumpMessages();
    }
    // The public pane's announcement lines ("…，共 N …"), in order.
    std::vector<std::string> Announcements(CWndMainRoom* room)
    {
        std::vector<std::string> out;
        for (const auto& d : chattest::PaneDivs(*room->ChatWindow()->GetPublicPane()))
            if (d.text.find("，共") != std::string::npos) out.push_back(d.text);
        return out;
    }
};

TEST_F(ItemQueue, EachStepCountsUpAndTheChequeShowsOnce)
{
    CWndMainRoom* room = EnterWithMembers();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(chattest::ResetPane(*room->ChatWindow()->GetPublicPane()));
    struct Case {
        const char* what;
        std::uint32_t gift, count, firstStep;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A gift given for the first time starts at its first step's amount.
        {"roses, first time",
         101,
         3,
         5,
         {" 管理员 送给 Bob 3 朵玫瑰，共 6 玫瑰 ", " 管理员 送给 Bob 3 朵玫瑰，共 7 玫瑰 ",
          " 管理员 送给 Bob 3 朵玫瑰，共 8 玫瑰 "}},
        // The second time the count goes on.
        {"roses again", 101, 2, 5, {" 管理员 送给 Bob 2 朵玫瑰，共 9 玫瑰 ", " 管理员 送给 Bob 2 朵玫瑰，共 10 玫瑰 "}},
        {"a sports car (kind 2)", 201, 1, 0, {" 管理员 送给 Bob 1 辆跑车，共 1 跑车 "}},
        {"a horn (kind 4)",
         401,
         2,
         0,
         {" 管理员 对 Bob 使用了 2 个喇叭，共 1 喇叭 ", " 管理员 对 Bob 使用了 2 个喇叭，共 2 喇叭 "}},
        {"applause (kind 6)", 601, 1, 2, {" 管理员 送给 Bob 1 个掌声，共 3 掌声 "}},
        // The cheque: one line, whatever its count, then the next one counts on.
        {"a cheque (kind 5)", 801, 50000, 0, {" 管理员 送给 Bob 一张 50000 金币的支票 (5万)，共 1 支票 "}},
        {"a second cheque", 801, 60000, 0, {" 管理员 送给 Bob 一张 60000 金币的支票 (6万)，共 2 支票 "}},
        // A receiver who is not in the room waits out his steps without a line.
        {"to someone absent", 101, 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(chattest::ResetPane(*room->ChatWindow()->GetPublicPane()));
        PostEvent(2001, std::string(c.what) == "to someone absent" ? 4242 : 1002, c.gift, c.count, c.firstStep);
        ASSERT_EQ(room->ItemQueueSize(), 1u);
        // One step a tick: after each tick one more line, never two.
        for (std::size_t step = 1; step <= c.lines.size(); ++step) {
            Advance(40);
            const auto lines = Announcements(room);
            ASSERT_EQ(lines.size(), step);
            EXPECT_NE(lines.back().find(c.lines[step - 1]), std::string::npos) << lines.back();
        }
        // A cheque leaves at once; the others when their steps are done.
        for (int tick = 0; tick < 4 && room->ItemQueueSize() > 0; ++tick) Advance(40);
        EXPECT_EQ(room->ItemQueueSize(), 0u);
        EXPECT_EQ(Announcements(room).size(), c.lines.size());
    }
}

TEST_F(ItemQueue, BlockedGiftsEmptyTheQueueWithoutALine)
{
    CWndMainRoom* room = EnterWithMembers();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(chattest::ResetPane(*room->ChatWindow()->GetPublicPane()));
    PostEvent(2001, 1002, 101, 3, 0);
    PostEvent(2001, 1002, 101, 3, 0);
    ASSERT_EQ(room->ItemQueueSize(), 2u);
    g_blockGifts = 1;
    Advance(40);
    EXPECT_EQ(room->ItemQueueSize(), 0u);
    g_blockGifts = 0;
    EXPECT_TRUE(Announcements(room).empty());
}

}  // namespace
