// The siege and banner texts without a window: the span since a notice's stamp, the tokens each
// template gets, the banner's entries and separators. The siege's templates come from a plain
// source over the pack's token rule, so each case states its own template text; a banner's
// entries go through the chat-line formatter and the real resource manager, over a copy of the
// generated pack with templates of the tests' own.
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"
#include "room/room_notices.h"

#include "notice_entry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using roomnotices::Duration;

using roomtest::MakeNotice;

// A source that answers every room line with `text` (its tokens filled), and notes which it was
// asked for.
roomnotices::RoomLineSource RoomLines(const std::u16string& text, std::vector<int>* asked = nullptr)
{
    return [text, asked](std::u16string& out, const TokenMap& tokens, int which) {
        if (asked) asked->push_back(which);
        out = FillTokens(text, tokens);
        return true;
    };
}

const std::u16string kTimeTemplate = u"{<!6!>}d {<!7!>}h {<!8!>}m {<!9!>}s";
constexpr std::uint32_t kNow = 1700000000;

TEST(SplitDuration, EachPartBelowItsUnitStaysZero)
{
    struct Case {
        std::int64_t seconds;
        Duration expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {-5, {0, 0, 0, 0}},
        {59, {0, 0, 0, 59}},
        {60, {0, 0, 1, 0}},
        {3599, {0, 0, 59, 59}},
        {3600, {0, 1, 0, 0}},
        {86399, {0, 23, 59, 59}},
        {86400, {1, 0, 0, 0}},
        {90061, {1, 1, 1, 1}},
        {86400 + 59, {1, 0, 0, 59}},
        {4294967295LL, {49710, 6, 28, 15}},
    };
    for (const Case& c : cases) {
        const Duration d = roomnotices::SplitDuration(c.seconds);
        EXPECT_EQ(
            (std::vector<std::int64_t>{d.days, d.hours, d.minutes, d.seconds}),
            (std::vector<std::int64_t>{c.expected.days, c.expected.hours, c.expected.minutes, c.expected.seconds}))
            << c.seconds;
    }
}

TEST(SiegeText, TheTimeHeldCountsFromTheStampAndAStampAheadIsNoTime)
{
    struct Case {
        const char* what;
        std::uint32_t stamp;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"a day, an hour, a minute and a second ago", kNow - 90061, u"1d 1h 1m 1s"},
        {"just now", kNow, u"0d 0h 0m 0s"},
        {"a second ahead", kNow + 1, u"0d 0h 0m 0s"},
        // Taken apart as unsigned 32-bit counts, this stamp would make decades of the difference.
        {"far ahead", 0xFFFFFF00u, u"0d 0h 0m 0s"},
        {"at the start of the count", 0, u"19675d 22h 13m 20s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoticeEntry e = MakeNotice(1001, "a", 1002, "b", 1, 5, c.stamp);
        EXPECT_EQ(roomnotices::FormatSiegeText(&e, kNow, RoomLines(kTimeTemplate)), c.expected);
    }
}

TEST(SiegeText, TokensAreTheMembersIdsAndAmountWithNamesEscapedAndBoundedByTheirField)
{
    NoticeEntry e = MakeNotice(1001, "<b>x</b>&amp;", 0xFFFFFFFFu, "Bob", 1, -50000, kNow);
    // A second name that fills its field without a zero ends at the field.
    std::memset(e.secondName, 'Z', sizeof e.secondName);
    std::vector<int> asked;
    const std::u16string text =
        roomnotices::FormatSiegeText(&e, kNow, RoomLines(u"[{<!1!>}][{<!2!>}][{<!3!>}][{<!4!>}][{<!5!>}]", &asked));
    EXPECT_EQ(text, u"[&lt;b&gt;x&lt;/b&gt;&amp;amp;][" + std::u16string(32, u'Z') + u"][1001][-1][-50000]");
    const std::u16string broadcast =
        roomnotices::FormatSiegeBroadcast(&e, RoomLines(u"{<!1!>}|{<!5!>}|{<!6!>}{<!7!>}{<!8!>}{<!9!>}|", &asked));
    // The broadcast line has no time tokens: they stay empty.
    EXPECT_EQ(broadcast, u"&lt;b&gt;x&lt;/b&gt;&amp;amp;|-50000||");
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST(SiegeText, NoTextWithoutAnEntryATemplateNumberOrATemplate)
{
    const NoticeEntry zero = MakeNotice(1, "a", 2, "b", 0, 5, kNow);
    const NoticeEntry negative = MakeNotice(1, "a", 2, "b", -3, 5, kNow);
    const NoticeEntry good = MakeNotice(1, "a", 2, "b", 1, 5, kNow);
    const auto missing = [](std::u16string& out, const TokenMap&, int) {
        out = u"stale";
        return false;
    };
    for (const NoticeEntry* e : {static_cast<const NoticeEntry*>(nullptr), &zero, &negative}) {
        EXPECT_EQ(roomnotices::FormatSiegeText(e, kNow, RoomLines(u"x")), u"");
        EXPECT_EQ(roomnotices::FormatSiegeBroadcast(e, RoomLines(u"x")), u"");
    }
    EXPECT_EQ(roomnotices::FormatSiegeText(&good, kNow, missing), u"");
    EXPECT_EQ(roomnotices::FormatSiegeBroadcast(&good, missing), u"");
    EXPECT_EQ(roomnotices::FormatSiegeText(&good, kNow, nullptr), u"");
}

// ---- banners ----

std::vector<std::uint8_t> BannerRecord(std::int32_t count, const std::vector<NoticeEntry>& entries)
{
    std::vector<std::uint8_t> record(roomnotices::kBannerRecordSize, 0);
    std::memcpy(record.data() + roomnotices::kBannerCountOffset, &count, sizeof count);
    for (std::size_t i = 0; i < entries.size() && i < 10; ++i)
        std::memcpy(record.data() + roomnotices::kBannerEntriesOffset + i * sizeof(NoticeEntry), &entries[i],
                    sizeof(NoticeEntry));
    return record;
}

// The banner's entries are server notices of templates 901 to 910 of kind 2, each answering
// "#<last digit of its number>:<first name>", in a copy of the generated pack of the suite's own.
class BannerText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/orma_banner_text_XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        s_folder = folder;
        namespace fs = std::filesystem;
        fs::create_directories(s_folder + "/resource");
        fs::copy_file(std::string(ORMA_RUN_DIR) + "/resource/config.db", s_folder + "/resource/config.db");
        std::string sql;
        for (int id = 901; id <= 910; ++id)
            sql += "INSERT OR REPLACE INTO chat_templates VALUES(" + std::to_string(id) + ", 2, '#" +
                   std::to_string(id % 10) + ":{<!3!>}');";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((s_folder + "/resource/config.db").c_str(), &db), SQLITE_OK);
        const int done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(done, SQLITE_OK);
        const std::u16string f = plat::Utf8ToUtf16(s_folder);
        ASSERT_TRUE(
            Res_InitializeResMrg(f.c_str(), (f + u"/resource/config.db").c_str(), (f + u"/resource").c_str(), u"", 0));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    static void TearDownTestSuite()
    {
        FreeChatTemplateFormatter();
        g_pResourceMrg.store(nullptr);
        Res_UnInitializeResMrg();
        std::error_code gone;
        std::filesystem::remove_all(s_folder, gone);
    }
    static std::string s_folder;
};
std::string BannerText::s_folder;

TEST_F(BannerText, EntriesUpToTheCountAndAtMostTenEachButTheLastFollowedBy48Blanks)
{
    std::u16string gap;
    for (int i = 0; i < 48; ++i) gap += u"&nbsp;";
    std::vector<NoticeEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(MakeNotice(1000 + i, ("n" + std::to_string(i)).c_str(), 1, "b", 901 + i, 0, kNow));
    struct Case {
        const char* what;
        std::int32_t count;
        std::u16string expected;
    };
    std::u16string ten;
    for (int i = 0; i < 10; ++i)
        ten += u"#" + std::u16string(1, static_cast<char16_t>(u'0' + (1 + i) % 10)) + u":n" +
               std::u16string(1, static_cast<char16_t>(u'0' + i)) + gap;
    const Case cases[] = {
        {"three", 3, u"#1:n0" + gap + u"#2:n1" + gap + u"#3:n2"},
        {"one", 1, u"#1:n0"},
        {"none", 0, u""},
        {"a negative count", -4, u""},
        // The tenth entry is not the last the count names: its separator follows it too.
        {"twelve", 12, ten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> record = BannerRecord(c.count, entries);
        EXPECT_EQ(roomnotices::BannerText(record.data()), c.expected);
    }
    // An entry without a template adds only its separator.
    entries[1].templateId = 0;
    const std::vector<std::uint8_t> record = BannerRecord(3, entries);
    EXPECT_EQ(roomnotices::BannerText(record.data()), u"#1:n0" + gap + gap + u"#3:n2");
}

TEST_F(BannerText, NamesAreEscapedInTheEntry)
{
    const std::vector<std::uint8_t> record = BannerRecord(1, {MakeNotice(7, "<b>x</b>&amp;", 8, "y", 902, 0, kNow)});
    EXPECT_EQ(roomnotices::BannerText(record.data()), u"#2:&lt;b&gt;x&lt;/b&gt;&amp;amp;");
}

TEST(NoticeLines, TheBarsFrameTheTextWithTheSkinPicturesOfTheFolder)
{
    const std::u16string siege = roomnotices::SiegeBarHtml(u"/opt/orma", u"TEXT");
    for (const char16_t* part :
         {u"<img src=\"/opt/orma\\skins\\ui\\siegeleft.gif\" border=\"0\">",
          u"<td background=\"/opt/orma\\skins\\ui\\siegecenter.gif\" align=\"center\">"
          u"<img src=\"/opt/orma\\skins\\ui\\Siege.gif\" align=\"absmiddle\" height=\"26\"> "
          u"<marquee width=\"80%\" height=\"25\" scrollamount=2 scrolldelay=100",
          u">TEXT</marquee>", u"<img src=\"/opt/orma\\skins\\ui\\siegeright.gif\" border=\"0\">"})
        EXPECT_NE(siege.find(part), std::u16string::npos);
    const std::u16string banner = roomnotices::BannerHtml(u"/opt/orma", u"TEXT");
    for (const char16_t* part :
         {u"<td width=\"10px\"  height=\"45\"><img src=\"/opt/orma\\skins\\ui\\main2_r2_c2_01.gif\"",
          u"<td background=\"/opt/orma\\skins\\ui\\main2_r2_c2_02.gif\" align=\"center\">&nbsp;"
          u"<marquee width=\"95%\" height=\"18\" scrollamount=2 scrolldelay=50",
          u">TEXT</marquee>", u"<td width=\"11px\"><img src=\"/opt/orma\\skins\\ui\\main2_r2_c2_03.gif\""})
        EXPECT_NE(banner.find(part), std::u16string::npos);
}

}  // namespace
