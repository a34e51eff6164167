// The send rules as one table: the rights of the member's level for each kind of line, the main
// frame's answer, the mute kept in "usersetting.ini" (on both sides of its 600 seconds) and the
// flood interval, all on the manual clock. Each refusal gives its exact line and kind.
#include "chat/chat_send_rules.h"
#include "chat_test_pack.h"

#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "session/user_object.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr std::uint32_t kRoom = 3001;

class SendRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Load()) << Res_LastError();
        chatsend::ForgetLastAccepted();
        m_own.userid = 1001;
    }
    void TearDown() override { chatsend::ForgetLastAccepted(); }
    chatsend::Verdict Check(int level, std::int32_t receiver, bool privateLine, std::uint32_t answer = 1)
    {
        m_own.level = level;
        m_asked.clear();
        return chatsend::Check(&m_own, kRoom, chatsend::Line{receiver, privateLine}, [&](bool p) {
            m_asked.push_back(p);
            return answer;
        });
    }
    void Mute(int fbd, std::int64_t fbtime, std::uint32_t room)
    {
        const std::u16string file = chatsend::UserSettingsFile();
        const std::u16string section = chatsend::RoomUserSection(kRoom, 1001);
        auto put = [&](const char16_t* key, std::int64_t v) {
            const std::string s = std::to_string(v);
            WritePrivateProfileStringW(section.c_str(), key, std::u16string(s.begin(), s.end()).c_str(), file.c_str());
        };
        put(u"fbd", fbd);
        put(u"fbtime", fbtime);
        put(u"fbroom", room);
    }
    int Fbd()
    {
        return static_cast<int>(GetPrivateProfileIntW(chatsend::RoomUserSection(kRoom, 1001).c_str(), u"fbd", -1,
                                                      chatsend::UserSettingsFile().c_str()));
    }

    chattest::ProgramFolder m_folder;
    plat::ManualClock m_clock{1000000, 1700000000000LL};
    plat::ScopedClock m_scoped{m_clock};
    CUserObject m_own{1001};
    std::vector<bool> m_asked;
};

struct RightRow {
    const char* name;
    int level;
    std::int32_t receiver;
    bool privateLine;
    bool allowed;
    const char16_t* line;  // null: no line
};
void PrintTo(const RightRow& r, std::ostream* os) { *os << r.name; }

class RightsRows : public SendRules, public ::testing::WithParamInterface<RightRow> { };

TEST_P(RightsRows, DecideByTheLevelsRights)
{
    const RightRow& row = GetParam();
    const chatsend::Verdict v = Check(row.level, row.receiver, row.privateLine);
    EXPECT_EQ(v.allowed, row.allowed);
    EXPECT_EQ(v.line, row.line ? std::u16string(row.line) : std::u16string());
    if (row.line) {
        EXPECT_EQ(v.kind, 2);
    }
    // The main frame is asked only once the rights have passed.
    EXPECT_EQ(m_asked.size(), row.line ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Chat, RightsRows,
    ::testing::Values(RightRow{"member_to_everyone", 2, 0, false, true, nullptr},
                      RightRow{"guest_to_everyone_needs_right_2", 1, 0, false, false, chatsend::kNeedRightToEveryone},
                      RightRow{"guest_whisper_needs_right_3", 1, 1002, true, false, chatsend::kNeedRightToMember},
                      RightRow{"guest_public_to_a_member_has_right_1", 1, 1002, false, true, nullptr},
                      RightRow{"member_whisper", 2, 1002, true, true, nullptr},
                      RightRow{"unknown_level_to_a_member", 77, 1002, false, false, chatsend::kNeedRightToMember},
                      RightRow{"unknown_level_to_everyone", 77, 0, false, false, chatsend::kNeedRightToEveryone}),
    [](const ::testing::TestParamInfo<RightRow>& info) { return std::string(info.param.name); });

TEST_F(SendRules, TheMainFramesAnswerZeroRefusesWithoutALine)
{
    const chatsend::Verdict v = Check(2, 0, false, 0);
    EXPECT_FALSE(v.allowed);
    EXPECT_EQ(v.line, u"");
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(m_asked[0]);
    Check(2, 1002, true, 0);
    EXPECT_TRUE(m_asked[0]);
    // Without a member or a room: refused, nobody asked.
    m_asked.clear();
    EXPECT_FALSE(chatsend::Check(nullptr, kRoom, {}, [&](bool) { return m_asked.push_back(true), 1u; }).allowed);
    EXPECT_FALSE(chatsend::Check(&m_own, 0, {}, [&](bool) { return m_asked.push_back(true), 1u; }).allowed);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(SendRules, TheMuteLastsSixHundredSecondsAndIsThenForgotten)
{
    const std::int64_t now = m_clock.WallMs() / 1000;
    // 599 and 600 seconds after the mute: refused; the ini keeps it.
    for (std::int64_t ago : {599, 600}) {
        Mute(1, now - ago, kRoom);
        const chatsend::Verdict v = Check(2, 0, false);
        EXPECT_FALSE(v.allowed) << ago;
        EXPECT_EQ(v.line, chatsend::kStillMuted);
        EXPECT_EQ(v.kind, 1);
        EXPECT_EQ(Fbd(), 1);
    }
    // 601 seconds: passes, and "fbd" is written back as "0".
    Mute(1, now - 601, kRoom);
    EXPECT_TRUE(Check(2, 0, false).allowed);
    EXPECT_EQ(Fbd(), 0);
    // A mute in another room, or one already lifted, does not count.
    m_clock.Advance(5000);
    Mute(1, now, 3002);
    EXPECT_TRUE(Check(2, 0, false).allowed);
    m_clock.Advance(5000);
    Mute(0, now, kRoom);
    EXPECT_TRUE(Check(2, 0, false).allowed);
}

TEST_F(SendRules, FloodIntervalOnTheManualClock)
{
    EXPECT_TRUE(Check(2, 0, false).allowed);
    m_clock.Advance(999);
    chatsend::Verdict v = Check(2, 0, false);
    EXPECT_FALSE(v.allowed);
    EXPECT_EQ(v.line, chatsend::kFlood);
    EXPECT_EQ(v.kind, 1);
    // A refused line is not the last accepted one: 1000 ms after the first passes.
    m_clock.Advance(1);
    EXPECT_TRUE(Check(2, 0, false).allowed);
    // The guest level's right 70 is 3000 ms: 2999 refused, 3000 passes.
    m_clock.Advance(2999);
    EXPECT_EQ(Check(1, 1002, false).line, chatsend::kFlood);
    m_clock.Advance(1);
    EXPECT_TRUE(Check(1, 1002, false).allowed);
    // The VIP level's 500 ms does not shorten the one second.
    m_clock.Advance(600);
    EXPECT_EQ(Check(3, 0, false).line, chatsend::kFlood);
}

// The gap between two lines is counted in whole seconds of the wall clock: what matters is
// whether the second has changed, not how many milliseconds lie between them.
TEST_F(SendRules, TheFloodGapCountsWholeSeconds)
{
    struct Row {
        const char* what;
        int level;
        std::int64_t firstMs, secondMs;  // after the clock's start, a second's beginning
        bool allowed;
    };
    const Row rows[] = {
        {"0.3 s apart, across a second's end", 2, 10900, 11200, true},
        {"0.9 s apart, within one second", 2, 20050, 20950, false},
        {"1.9 s apart, one second further", 2, 30000, 31900, true},
        // The guest level's right 70 is 3000 ms: three seconds further passes.
        {"right 70: 2.2 s apart, three seconds further", 1, 40900, 43100, true},
        {"right 70: 2.999 s apart, two seconds further", 1, 50000, 52999, false},
        // The VIP level's 500 ms: the next second passes at once.
        {"right 70 below a second: 1 ms apart, the next second", 3, 60999, 61000, true},
    };
    const std::int64_t start = m_clock.WallMs();
    ASSERT_EQ(start % 1000, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        chatsend::ForgetLastAccepted();
        m_clock.Advance(start + row.firstMs - m_clock.WallMs());
        const std::int32_t receiver = row.level == 1 ? 1002 : 0;
        ASSERT_TRUE(Check(row.level, receiver, false).allowed);
        m_clock.Advance(row.secondMs - row.firstMs);
        const chatsend::Verdict v = Check(row.level, receiver, false);
        EXPECT_EQ(v.allowed, row.allowed);
        EXPECT_EQ(v.line, row.allowed ? std::u16string() : std::u16string(chatsend::kFlood));
    }
}

}  // namespace
