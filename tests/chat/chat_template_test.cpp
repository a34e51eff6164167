// The chat-line templates: the user names of an event (you, yourself, a member's link, an unknown
// id in red), the token maps of user events and server notices read back through templates of a
// test pack that print every token, the notice's time in a fixed zone and "now" for a time before
// 1970, and the formatter's life.
#include "chat_test_pack.h"

#include "chat/chat_template.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Runs the chat formatter against a pack whose template 900 prints its tokens by number, so one
// compared string shows what was put in each place. The fixture builds the pack, a room with two
// members and the context that ties room, room name and own member together; the tests then ask
// for user names, event lines and notice lines. The formatter and the resource manager are shared
// by the process, so each test sets them up and takes them down again. Results are compared as
// UTF-8, which keeps failure messages readable.
std::string N(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

// Templates that print every token of their map: 900 of kinds 1, 11 (user events) and 2 (notices).
constexpr char kEventTokens[] = "1={<!1!>}|2={<!2!>}|3={<!3!>}|4={<!4!>}|5={<!5!>}|6={<!6!>}|7={<!7!>}|8={<!8!>}|"
                                "9={<!9!>}|10={<!10!>}|14={<!14!>}";
// Tokens 14 to 19 are year, month, day, hour, minute and second of the notice's time.
constexpr char kNoticeTokens[] = "1={<!1!>}|3={<!3!>}|4={<!4!>}|7={<!7!>}|8={<!8!>}|9={<!9!>}|10={<!10!>}|"
                                 "t={<!14!>}-{<!15!>}-{<!16!>} {<!17!>}:{<!18!>}:{<!19!>}";

// Member 1001 is the own member and 1002 has a nickname with '<', '>' and '&', so a missed escape
// shows in the expected text. The context holds pointers to m_room and m_own, which therefore have
// to live as long as it is used.
class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Load()) << Res_LastError();
        // The manager is closed before the rows are inserted and opened again afterwards, so the
        // new instance finds template 900 in the pack from its start.
        Res_UnInitializeResMrg();
        const std::string pack = m_folder / "resource/config.db";
        ASSERT_TRUE(chattest::ExecSql(pack, std::string("INSERT INTO chat_templates VALUES(900, 1, '") + kEventTokens +
                                                "'), (900, 11, 'k11 " + kEventTokens + "'), (900, 2, '" +
                                                kNoticeTokens + "');"));
        const std::u16string folder = plat::Utf8ToUtf16(m_folder.path());
        ASSERT_TRUE(Res_InitializeResMrg(folder.c_str(), (folder + u"/resource/config.db").c_str(),
                                         (folder + u"/resource").c_str(), u"", 0));
        // The instance has been made anew, so the global pointer has to be set to it again.
        g_pResourceMrg.store(Res_GetResMrgInstance());

        m_own.userid = 1001;
        m_own.nickname = u"爱丽丝";
        Add(1001, u"爱丽丝");
        Add(1002, u"B<o>b&");
        m_context = ChatTemplateRoom{&m_room, u"大厅<1>", &m_own};
        // The old zone is copied before setenv, which may invalidate the pointer getenv gave; the
        // flag tells an unset TZ from an empty one. In the POSIX notation "CST-8" means eight
        // hours ahead of UTC, so the expected times do not depend on the machine.
        const char* tz = std::getenv("TZ");
        m_tz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            ::setenv("TZ", m_tz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // The formatter goes before the pack is unloaded. One test has already unloaded the folder
        // itself, so Unload is called a second time here.
        FreeChatTemplateFormatter();
        m_folder.Unload();
    }
    void Add(std::int32_t id, const std::u16string& nick)
    {
        auto* user = new CUserObject(id);
        user->nickname = nick;
        ASSERT_EQ(m_room.AddUser(0, CRefPtr<CUserObject>(user)), 0);
    }
    static NoticeEntry Notice(std::uint32_t time, std::int32_t amount)
    {
        // The entry starts zeroed, and those zeros end the names, since memcpy brings over the
        // bytes without a terminator.
        NoticeEntry n{};
        n.firstId = 1001;
        std::memcpy(n.firstName, "爱丽丝", std::strlen("爱丽丝"));
        n.secondId = 1002;
        std::memcpy(n.secondName, "<Bob>", 5);
        n.templateId = 900;
        n.amount = amount;
        n.time = time;
        return n;
    }

    chattest::ProgramFolder m_folder;
    CUserObject m_own{1001};
    CClientRoomObject m_room{3001, nullptr};
    ChatTemplateRoom m_context;
    std::string m_tz;
    bool m_hadTz = false;
};

const std::string kYou = "<font color=red>您</font>";
const std::string kYourself = "<font color=red>您自己</font>";
const std::string kBobLink = "<a href=ormaid://1002 oncontextmenu=getMousePoint('1002')>B&lt;o&gt;b&amp;</a>";
const std::string kAliceLink = "<a href=ormaid://1001 oncontextmenu=getMousePoint('1001')>爱丽丝</a>";

TEST_F(Templates, UserNamesNameTheOwnMemberYouForKindsOneAndEleven)
{
    struct Row {
        const char* what;
        std::uint32_t first, second;
        int kind;
        // Three slots for the first user, then three for the second: the id as text, the name, and
        // the name as a link.
        std::string names[6];
    };
    // Kind 2 uses the own member's nickname where kinds 1 and 11 say "you". The second name
    // becomes "yourself" when both ids are the own one. An unknown id fills both name slots in
    // red, and 4294967295 is printed as the signed number -1.
    const Row rows[] = {
        {"own to a member, kind 1", 1001, 1002, 1, {"1001", kYou, kYou, "1002", "B&lt;o&gt;b&amp;", kBobLink}},
        {"own to a member, kind 11", 1001, 1002, 11, {"1001", kYou, kYou, "1002", "B&lt;o&gt;b&amp;", kBobLink}},
        {"own to a member, kind 2",
         1001,
         1002,
         2,
         {"1001", "爱丽丝", kAliceLink, "1002", "B&lt;o&gt;b&amp;", kBobLink}},
        {"own to himself", 1001, 1001, 1, {"1001", kYou, kYou, "1001", kYourself, kYourself}},
        {"a member to the own member", 1002, 1001, 11, {"1002", "B&lt;o&gt;b&amp;", kBobLink, "1001", kYou, kYou}},
        {"unknown ids",
         7,
         4294967295u,
         1,
         {"7", "<font color=red>7</font>", "<font color=red>7</font>", "-1", "<font color=red>-1</font>",
          "<font color=red>-1</font>"}},
    };
    ChatTemplate* formatter = GetChatTemplateFormatter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::u16string names[6];
        ASSERT_TRUE(formatter->BuildUserNames(row.first, names, row.second, row.kind, &m_context));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(N(names[i]), row.names[i]) << i;
    }
    // No room window, or a room without its own member: nothing to build from.
    std::u16string names[6];
    EXPECT_FALSE(formatter->BuildUserNames(1001, names, 1002, 1, nullptr));
    const ChatTemplateRoom noOwn{&m_room, u"大厅", nullptr};
    EXPECT_FALSE(formatter->BuildUserNames(1001, names, 1002, 1, &noOwn));
}

TEST_F(Templates, UserEventLinesFillEveryTokenFromThePack)
{
    ChatTemplate* formatter = GetChatTemplateFormatter();
    // In order: 42 comes back as token 2, then the two user ids, the template id and the amount.
    // The amount 234567 appears twice, as it is in token 9 and divided by 10000 in token 10,
    // "23.4567万".
    const UserEventRecord record{{42, 1001, 1002, 900, 234567, 0, 3}};
    std::u16string line;
    formatter->FormatUserEvent(line, &record, 1, &m_context);
    EXPECT_EQ(N(line), "1=大厅&lt;1&gt;|2=42|3=" + kYou + "|4=B&lt;o&gt;b&amp;|5=" + kYou + "|6=" + kBobLink +
                           "|7=1001|8=1002|9=234567|10=23.4567万|14=");
    // The same record and template id with another kind picks the other row, known by its "k11 "
    // prefix.
    formatter->FormatUserEvent(line, &record, 11, &m_context);
    EXPECT_EQ(N(line).substr(0, 4), "k11 ");

    // The generated pack's own event templates: one per gift id.
    const UserEventRecord rose{{1, 1002, 1001, 101, 3, 0, 0}};
    formatter->FormatUserEvent(line, &rose, 11, &m_context);
    EXPECT_EQ(N(line), "<font color=#9933CC>" + kBobLink + " 送给 " + kYou + " 3 朵玫瑰</font>");

    // A template the pack lacks, a kind it lacks, no record, no room window, no manager: empty.
    const UserEventRecord missing{{1, 1001, 1002, 999, 1, 0, 0}};
    const struct {
        const char* what;
        const UserEventRecord* record;
        int kind;
        const ChatTemplateRoom* room;
    } empties[] = {{"no template", &missing, 1, &m_context},
                   {"no kind 7", &record, 7, &m_context},
                   {"no record", nullptr, 1, &m_context},
                   {"no room window", &record, 1, nullptr}};
    for (const auto& e : empties) {
        SCOPED_TRACE(e.what);
        // The old text has to be gone afterwards: a call that returned early without clearing the
        // line would fail here.
        line = u"old";
        formatter->FormatUserEvent(line, e.record, e.kind, e.room);
        EXPECT_EQ(N(line), "");
    }
    m_folder.Unload();
    line = u"old";
    formatter->FormatUserEvent(line, &record, 1, &m_context);
    EXPECT_EQ(N(line), "");
    EXPECT_EQ(N(GetResMrgString(101)), "");
}

TEST_F(Templates, NoticesFillNamesAmountsAndTheLocalTime)
{
    ChatTemplate* formatter = GetChatTemplateFormatter();
    // 2023-11-14 22:13:20 UTC is 2023-11-15 06:13:20 in UTC+8.
    NoticeEntry notice = Notice(1700000000, 234567);
    std::u16string line;
    // Token 1 is empty because a notice is formatted without a room. Token 10 drops the fraction
    // that a user event keeps, 234567 giving "23万", and the hour 6 has no leading zero.
    formatter->FormatServerNotice(line, &notice);
    EXPECT_EQ(N(line), "1=|3=爱丽丝|4=&lt;Bob&gt;|7=1001|8=1002|9=234567|10=23万|t=2023-11-15 6:13:20");

    // A name that fills its 32 bytes without a zero ends at the field: the id after it is not read
    // as text.
    std::memset(notice.firstName, 'a', sizeof(notice.firstName));
    // The id's four bytes are each the letter 'A' (0x41), so reading past the name would add
    // "AAAA" to the 32 small letters. As a number it is 1094795585.
    notice.secondId = 0x41414141;
    TokenMap tokens;
    ASSERT_TRUE(formatter->BuildServerNoticeTokens(&notice, tokens));
    EXPECT_EQ(N(tokens[u"{<!3!>}"]), std::string(32, 'a'));
    EXPECT_EQ(N(tokens[u"{<!8!>}"]), "1094795585");

    // A time before 1970 stands for now (the platform clock).
    plat::ManualClock clock(1000000, 1600000000000LL);  // 2020-09-13 20:26:40 in UTC+8
    plat::ScopedClock scoped{clock};
    // The cast stores -5 as 4294967291 in the unsigned field; only when read as signed does it lie
    // before 1970.
    notice = Notice(static_cast<std::uint32_t>(-5), -20000);
    formatter->FormatServerNotice(line, &notice);
    EXPECT_EQ(N(line), "1=|3=爱丽丝|4=&lt;Bob&gt;|7=1001|8=1002|9=-20000|10=-2万|t=2020-9-13 20:26:40");

    line = u"old";
    formatter->FormatServerNotice(line, nullptr);
    EXPECT_EQ(N(line), "");
    // The pack has no template 901, so the line filled by the previous notice settings has to stay
    // empty.
    notice.templateId = 901;
    formatter->FormatServerNotice(line, &notice);
    EXPECT_EQ(N(line), "");
}

TEST_F(Templates, TheFormatterIsMadeOnRequestAndFreedByItsOwner)
{
    ChatTemplate* first = GetChatTemplateFormatter();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetChatTemplateFormatter(), first);
    // From here on first points to a freed object and must not be used. It is not compared with
    // second either, since the allocator may hand out the same address again.
    FreeChatTemplateFormatter();
    ChatTemplate* second = GetChatTemplateFormatter();
    ASSERT_NE(second, nullptr);
    std::u16string line;
    const UserEventRecord record{{1, 1002, 1001, 101, 3, 0, 0}};
    // The kind 1 template for gift 101 has no colour around it, unlike the kind 11 one for the
    // same id.
    second->FormatUserEvent(line, &record, 1, &m_context);
    EXPECT_EQ(N(line), kBobLink + " 送给 " + kYou + " 3 朵玫瑰");
    EXPECT_EQ(N(GetResMrgString(101)), "玫瑰");
    EXPECT_EQ(N(GetResMrgString(123456)), "");
}

}  // namespace
