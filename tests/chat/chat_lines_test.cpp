// The chat window's lines without windows: a table of received records, each giving its exact
// line and pane (or no line) as ShowChatMessage appends it, over a room of members of the test
// pack's levels; the member's own and fixed lines; the contest window on its two ends.
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat_received_rows.h"
#include "chat_test_clock.h"
#include "chat_test_pack.h"

#include "platform/respack/token_fill.h"
#include "session/room_object.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <ostream>

namespace {

// Checks how chatlines turns received records, the member's own messages and fixed notices into
// HTML lines, without any window. The Lines fixture loads a program folder with the test pack,
// sets up the own member and fills a room; Scene hands both to the functions under test. Received
// records run from the shared row table, and the other tests call single functions and compare
// exact text. Expected picture URLs are built from the same folder, so they hold wherever the
// tests run.
std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string N(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

// The own user and the room are rebuilt for each test, so a test may change m_own freely. m_own
// and the room's member 1001 are two separate objects with the same id, name and level; changing
// one does not change the other.
class Lines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Load()) << Res_LastError();
        m_own.userid = 1001;
        m_own.nickname = u"爱丽丝";
        m_own.level = 4;
        Add(1001, u"爱丽丝", 4);
        ASSERT_TRUE(chattest::AddMembers(m_room));
    }
    void Add(std::int32_t id, const std::u16string& nick, std::int32_t level)
    {
        auto* user = new CUserObject(id);
        user->nickname = nick;
        user->level = level;
        // A failed ASSERT returns only from Add, not from SetUp, so the test would still run,
        // though marked as failed.
        ASSERT_EQ(m_room.AddUser(0, CRefPtr<CUserObject>(user)), 0);
    }
    chatlines::Scene Scene(bool dice = false, bool guests = false)
    {
        // The scene holds pointers, so a level set on m_own after SetUp counts in the next call.
        return chatlines::Scene{&m_own, &m_room, dice, guests};
    }
    std::string Pic(int level)
    {
        return N(FileUrlOfPath(W(m_folder / ("resource/level/" + std::to_string(level) + ".gif"))));
    }

    // Members are destroyed in reverse order, so the folder outlives the own user and the room.
    chattest::ProgramFolder m_folder;
    CUserObject m_own{1001};
    CClientRoomObject m_room{3001, nullptr};
};

using chattest::kBobPlain;
using chattest::Row;

// Joins the fixture with a row parameter, so every row gets a fresh room and own user.
class ReceivedRecords : public Lines, public ::testing::WithParamInterface<Row> { };

TEST_P(ReceivedRecords, GiveTheirLineAndPane)
{
    const Row& row = GetParam();
    RoomChatRecord record;
    record.kind = row.kind;
    record.senderId = row.sender;
    // word48 carries the receiver's id; the auto-reply test below sets it to the own id for a line
    // addressed to this member.
    record.word48 = row.receiver;
    record.text = W(row.text);
    const chatlines::ShownLine shown = chatlines::ComposeReceived(record, Scene(row.dice, row.guests));
    // Pane 0 in the table means that the record shows no line, so only the empty HTML is checked.
    if (row.pane == 0) {
        EXPECT_EQ(N(shown.html), "");
        return;
    }
    std::u16string folder;
    ASSERT_TRUE(g_pResourceMrg.load()->GetFlashPath(folder, 6));
    // The rows cannot know the run's folder, so Fill puts in the level pictures' URLs and the
    // flash folder.
    std::string expected = chattest::Fill(
        row.expected, [this](int l) { return Pic(l); }, N(folder));
    EXPECT_EQ(N(shown.html), expected);
    if (!expected.empty()) {
        EXPECT_EQ(shown.pane, row.pane);
    }
}

// The row's name becomes part of the test's name, so googletest needs it unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Chat, ReceivedRecords, ::testing::ValuesIn(chattest::Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(Lines, BlacklistNotesNameTheRunnerOnlyForTheMemberAndOnlyFromTheServer)
{
    RoomChatRecord record;
    record.kind = 1;
    // The note takes effect because nuserid is the own id, 1001; the item a=1 before it is passed
    // over.
    record.text = u"//sys:<{blacklist a=1;nuserid=1001;runnerid=77;}>x";
    auto line = chatlines::RenderReceived(record, Scene());
    ASSERT_TRUE(line.blacklistRunner.has_value());
    EXPECT_EQ(*line.blacklistRunner, 77);
    // For another member, or with the runner item not ended by ';', or from a member: nothing.
    record.text = u"//sys:<{blacklist nuserid=1002;runnerid=77;}>x";
    EXPECT_FALSE(chatlines::RenderReceived(record, Scene()).blacklistRunner.has_value());
    record.text = u"//sys:<{blacklist nuserid=1001;runnerid=77}>x";
    EXPECT_FALSE(chatlines::RenderReceived(record, Scene()).blacklistRunner.has_value());
    // Only five items count.
    record.text = u"//sys:<{blacklist a=1;b=2;c=3;d=4;e=5;nuserid=1001;runnerid=77;}>x";
    EXPECT_FALSE(chatlines::RenderReceived(record, Scene()).blacklistRunner.has_value());
    // The note's text is well formed again, so the member as sender is the only reason left for an
    // empty result.
    record.senderId = 1002;
    record.text = u"//sys:<{blacklist nuserid=1001;runnerid=77;}>x";
    EXPECT_FALSE(chatlines::RenderReceived(record, Scene()).blacklistRunner.has_value());
}

TEST_F(Lines, AutoReplyGoesOnlyToAMembersLineToMe)
{
    RoomChatRecord record;
    record.kind = 2;
    record.senderId = 1002;
    record.word48 = 1001;
    record.text = u"hi";
    // Sender 1002 writes to 1001, the own id, so the reply goes back to 1002.
    auto line = chatlines::RenderReceived(record, Scene());
    ASSERT_TRUE(line.replyTo.has_value());
    EXPECT_EQ(*line.replyTo, 1002);
    record.word48 = 0;
    record.kind = 1;
    EXPECT_FALSE(chatlines::RenderReceived(record, Scene()).replyTo.has_value());
}

TEST_F(Lines, EmoticonCodesBecomePicturesByTheRulesOfTheLine)
{
    std::u16string picture = u"@@5";
    ReplaceEmoticonCodesWithImages(picture);
    // If the pack had no picture the code would stay as typed, and the comparisons below would
    // prove nothing.
    ASSERT_NE(picture, u"@@5");
    // A member's line (sender in the room, own level with right 7), a line without a link.
    EXPECT_EQ(chatlines::PrepareLine(u"x@@5", 0, Scene()), u"x" + picture);
    const std::u16string bob = W(kBobPlain);
    EXPECT_EQ(chatlines::PrepareLine(bob + u" 说:@@5", 2, Scene()), bob + u" 说:" + picture);
    // The sender absent: left as typed. Only white space once converted: nothing.
    const std::u16string stranger = u"<a href=ormaid://4444 oncontextmenu=getMousePoint('4444')>X</a>";
    EXPECT_EQ(chatlines::PrepareLine(stranger + u"@@5", 2, Scene()), stranger + u"@@5");
    EXPECT_EQ(chatlines::PrepareLine(u"  \t ", 2, Scene()), u"");
    EXPECT_EQ(chatlines::PrepareLine(u"", 2, Scene()), u"");
    // The own line while the own level lacks right 7 (a level the pack does not know): as typed.
    m_own.level = 77;
    EXPECT_EQ(chatlines::PrepareLine(u"<font color=red>你</font> 对 @@5", 2, Scene()),
              u"<font color=red>你</font> 对 @@5");
    // Kind 1 wraps.
    EXPECT_EQ(N(chatlines::PrepareLine(u"a", 1, Scene())), "<font color=green>【系统】</font><span>a</span><br>");
}

TEST_F(Lines, OwnLinesAndFixedLinesEscapeWhatOthersWrote)
{
    // The third argument makes the line a whisper, which adds 悄悄的 before 说. The name is escaped so
    // that a nickname holding tags shows as text.
    EXPECT_EQ(N(chatlines::OwnLineToMember(1005, u"<b>Eve</b>", true, u"hi")),
              "<font color=red>你</font> 对 <a style='color:#0066CC' href=ormaid://1005 "
              "oncontextmenu=getMousePoint('1005')>&lt;b&gt;Eve&lt;/b&gt;</a>悄悄的说:hi");
    EXPECT_EQ(N(chatlines::OwnLineToMember(1002, u"Bob", false, u"hi")),
              "<font color=red>你</font> 对 <a style='color:#0066CC' href=ormaid://1002 "
              "oncontextmenu=getMousePoint('1002')>Bob</a>说:hi");
    EXPECT_EQ(N(chatlines::OwnLineToEveryone(u"hi")),
              "<font color=red> 你 </font>对<font color=#0066CC> [大家] </font>说:hi");
    EXPECT_EQ(N(chatlines::RoomNoticeLine(u"<请>文明")), "<font color=green>【房间公告】&lt;请&gt;文明</font>");
    EXPECT_EQ(chatlines::RoomNoticeLine(u""), u"");
    EXPECT_EQ(N(chatlines::WelcomeLine(u"<i>房主</i>", 2001)),
              "<font  color=green>【系统】公告：欢迎来到本房间，本房间房主是 <font color=red>&lt;i&gt;房主&lt;/i&gt;  "
              "2001</font>，本房间长期招聘美女主持，有意者请与房主联系，祝朋友们在这里玩得开心，愉快！</font>");
    EXPECT_EQ(N(chatlines::AgentNotice(u"A&B", 7)),
              "<font color=red>【系统公告】</font><font  color=green>需要购买VIP或者充点卡的用户请向房间中的代理 <font "
              "color=red>A&amp;B  7</font> 咨询购买！</font><br>");
    const std::string rules = N(chatlines::RulesNotice(u"http://r/?a=\"1\"", u"http://p/"));
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(rules.rfind("<font color=red>【系统公告】</font><font  color=green>本站为绿色站,请文明聊天遵守房间规定，"
                          "具体参看<a href=\"http://r/?a=&quot;1&quot;\"",
                          0),
              0u)
        << rules;
    const std::string treasure = N(chatlines::TreasureNotice(u"http://t/box.php?", 1001, "0123abcd"));
    EXPECT_EQ(
        treasure.rfind("<font color=red>【系统公告】</font><font  color=green>每天消费满100万K币，即可获得银宝箱", 0),
        0u);
    // The id and password are appended to the address with &, which stands as &amp; inside the
    // attribute.
    EXPECT_NE(treasure.find("href=\"http://t/box.php?&amp;nuserid=1001&amp;cpassword=0123abcd\""), std::string::npos)
        << treasure;
    const std::string contest = N(chatlines::ContestNotice(u"http://c/", 1001, "ff"));
    EXPECT_EQ(contest.rfind("<font color=red>【系统公告】</font><font  color=green>超级主持大赛火热进行中", 0), 0u);
}

TEST_F(Lines, EntryLinesByRightsHiddenFlagAndTemplates)
{
    // This user is never added to the room: EntryLine works from the object alone, so each case
    // just changes its level or flag.
    CUserObject user(1002);
    user.nickname = u"<Bob>";
    user.idiograph = u"a&b";
    user.level = 1;  // the pack's built-in line ("0")
    EXPECT_EQ(N(chatlines::EntryLine(user, false)),
              "<a style='color:#0066CC' href=ormaid://1002 oncontextmenu=getMousePoint('1002')>&lt;Bob&gt;</a><font "
              "color=black>(1002)</font> <font color=#006600>进入房间!</font>");
    user.level = 2;  // the pack's line of level 2, with the picture, escaped name and id
    EXPECT_EQ(N(chatlines::EntryLine(user, false)),
              "<img src=" + Pic(2) + " /><a href=ormaid://1002>&lt;Bob&gt;</a>(1002) 进入房间");
    user.level = 3;
    EXPECT_NE(N(chatlines::EntryLine(user, false)).find("驾到 a&amp;b"), std::string::npos);
    // The flag: only levels with right 21 (VIP 3 has it, member 2 not).
    EXPECT_NE(chatlines::EntryLine(user, true), u"");
    user.level = 2;
    EXPECT_EQ(chatlines::EntryLine(user, true), u"");
    // Right 63 missing (level 7), or hidden: nothing.
    user.level = 7;
    EXPECT_EQ(chatlines::EntryLine(user, false), u"");
    // Level 2 gave a line above, so only ishide can empty this one.
    user.level = 2;
    user.ishide = 1;
    EXPECT_EQ(chatlines::EntryLine(user, false), u"");
}

TEST_F(Lines, WhisperToSelfFromTheOwner)
{
    // An empty text gives no line at all, even for a member of the room.
    EXPECT_EQ(chatlines::WhisperToSelfLine(m_room, 1005, u"Eve", u""), u"");
    EXPECT_EQ(
        N(chatlines::WhisperToSelfLine(m_room, 1005, u"ignored", u"欢迎<光临>")),
        "<a style='color:#0066CC' href=ormaid://1005 oncontextmenu=getMousePoint('1005')><img src=\"" + Pic(3) +
            "\" border=0></img>&lt;b&gt;Eve&lt;/b&gt;(1005)</a> 在<font color=red> 你 </font>耳边悄悄地说：欢迎&lt;"
            "光临&gt;");
    // 7777 is not in the room, so the passed name stands in, escaped, with the id in red and no
    // level picture.
    EXPECT_EQ(N(chatlines::WhisperToSelfLine(m_room, 7777, u"<房主>", u"hi")),
              "&lt;房主&gt;<font color=red> (7777) </font></a> 在<font color=red> 你 </font>耳边悄悄地说：hi");
}

TEST(ContestWindow, RunsFromTheTwentyThirdOfOctoberToTheSixthOfNovember2008LocalTime)
{
    const auto local = chattest::LocalSeconds;
    // Both ends belong to the window: midnight at the start of 6 November still counts and one
    // second later does not. The last row shows that the year counts too.
    EXPECT_FALSE(chatlines::ContestRunning(local(2008, 10, 22, 23, 59, 59)));
    EXPECT_TRUE(chatlines::ContestRunning(local(2008, 10, 23, 0, 0, 0)));
    EXPECT_TRUE(chatlines::ContestRunning(local(2008, 11, 1, 12, 0, 0)));
    EXPECT_TRUE(chatlines::ContestRunning(local(2008, 11, 6, 0, 0, 0)));
    EXPECT_FALSE(chatlines::ContestRunning(local(2008, 11, 6, 0, 0, 1)));
    EXPECT_FALSE(chatlines::ContestRunning(local(2026, 10, 30, 0, 0, 0)));
}

}  // namespace
