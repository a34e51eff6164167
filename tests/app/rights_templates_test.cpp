// The rights query and the template token rule: tables of cases over the generated pack (levels:
// guest 1, member 2, managers 4 and 5, owner 6 by rising sort order) and over plain maps.
#include "app/config_values.h"
#include "app_test_support.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"

#include <gtest/gtest.h>

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// Loads the pack and publishes the manager in g_pResourceMrg, because CheckUserRight takes no
// manager argument. Unloading leaves that pointer null, as RightsWithoutManager asserts, so
// nothing has to be reset here.
class WithManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Res_InitializeConfigfile(W(app_test::kRunDir + "/config.db").c_str(),
                                             W(app_test::kRunDir + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override { Res_UnInitializeResMrg(); }
};

// The name becomes part of the gtest name, so it must be unique and use only letters, digits and
// underscores. Target 0 means no target.
struct RightCase {
    const char* name;
    int level, target, right;
    bool answers;  // HasRight's result
    int value;     // its value when it answers
};

// Right 33 shows the rule that depends on the target: level 4 gets 1 over level 2 or no target,
// but 0 over level 6, its own level or unknown level 77. Right 1 ignores the target. An unknown
// asking level gives no answer at all, while a known level without a row answers 0.
const RightCase kRights[] = {
    {"unknown_level", 77, 0, 1, false, 0},
    {"known_level_without_row", 1, 0, 33, true, 0},
    {"row_any", 2, 0, 1, true, 1},
    {"value_as_stored_shake", 2, 0, 10, true, 10},
    {"value_as_stored_flood", 3, 0, 70, true, 500},
    {"value_as_stored_video_windows", 3, 0, 67, true, 8},
    {"value_as_stored_level_notice", 3, 0, 16, true, 60},
    {"lower_over_lower_target", 4, 2, 33, true, 1},
    {"lower_over_higher_target", 4, 6, 33, true, 0},
    {"lower_over_equal_target", 4, 4, 33, true, 0},
    {"lower_over_target_zero", 4, 0, 33, true, 1},
    {"lower_over_unknown_target", 4, 77, 33, true, 0},
    {"owner_over_deputy", 6, 5, 41, true, 1},
    {"any_ignores_the_target", 2, 6, 1, true, 1},
};

// WithManager supplies SetUp and TearDown, so the manager is loaded anew for each case.
class Rights : public WithManager, public ::testing::WithParamInterface<RightCase> { };

TEST_P(Rights, HasRightAndCheckUserRight)
{
    const RightCase& c = GetParam();
    IResourceMrg* mgr = g_pResourceMrg.load();
    // No case expects -5, so a value left unwritten cannot pass for an answer.
    int value = -5;
    EXPECT_EQ(mgr->HasRight(value, c.level, c.target, c.right), c.answers);
    if (c.answers) {
        EXPECT_EQ(value, c.value);
    }

    int out = -5;
    // CheckUserRight folds result and value into one bool. Level 3 with right 70 gives true and
    // out 500; level 4 over 6 with right 33 gives false and out 0; level 77 gives false and leaves
    // out at -5.
    EXPECT_EQ(CheckUserRight(c.level, c.target, c.right, &out), c.answers && c.value != 0);
    EXPECT_EQ(out, c.answers ? c.value : -5);  // untouched when the query does not answer
    // A null out pointer still answers.
    EXPECT_EQ(CheckUserRight(c.level, c.target, c.right, nullptr), c.answers && c.value != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rights, ::testing::ValuesIn(kRights),
                         [](const ::testing::TestParamInfo<RightCase>& info) { return std::string(info.param.name); });

TEST(RightsWithoutManager, EveryRightIsRefused)
{
    // Unloads first, so the test does not depend on what ran before it.
    Res_UnInitializeResMrg();
    ASSERT_EQ(g_pResourceMrg.load(), nullptr);
    int out = 9;
    EXPECT_FALSE(CheckUserRight(2, 0, 1, &out));
    EXPECT_EQ(out, 9);
    EXPECT_FALSE(CheckUserRight(2, 0, 1, nullptr));
}

// Map keys are whole tokens with their braces, such as "{<!3!>}", not bare numbers.
struct TokenCase {
    const char* name;
    const char16_t* text;
    std::vector<std::pair<const char16_t*, const char16_t*>> map;
    const char16_t* expected;
};

// In nested_opening the first "{<!" is not followed by digits, so it stays as text and the scan
// still finds the inner token: "{<!{<!3!>}" becomes "{<!X". In
// value_holding_a_token_is_not_scanned the map has a value for token 2, yet the inserted "{<!2!>}"
// stays, because inserted text is not read again.
const TokenCase kTokens[] = {
    {"plain_text", u"没有标记", {}, u"没有标记"},
    {"one_token", u"a{<!3!>}b", {{u"{<!3!>}", u"X"}}, u"aXb"},
    {"absent_token_becomes_empty", u"a{<!4!>}b", {{u"{<!3!>}", u"X"}}, u"ab"},
    {"repeated_token", u"{<!1!>}-{<!1!>}-{<!1!>}", {{u"{<!1!>}", u"r"}}, u"r-r-r"},
    {"value_holding_a_token_is_not_scanned",
     u"[{<!1!>}]",
     {{u"{<!1!>}", u"{<!2!>}"}, {u"{<!2!>}", u"no"}},
     u"[{<!2!>}]"},
    {"two_digit_and_time_tokens",
     u"{<!10!>} {<!14!>}-{<!19!>}",
     {{u"{<!10!>}", u"23万"}, {u"{<!14!>}", u"2025"}, {u"{<!19!>}", u"5"}},
     u"23万 2025-5"},
    {"not_a_token_without_digits", u"{<!!>}{<!x!>}", {}, u"{<!!>}{<!x!>}"},
    {"unclosed_token_stays", u"a{<!3!>", {{u"{<!3!>}", u"X"}}, u"a{<!3!>"},
    {"nested_opening", u"{<!{<!3!>}", {{u"{<!3!>}", u"X"}}, u"{<!X"},
    {"empty_text", u"", {{u"{<!3!>}", u"X"}}, u""},
};

class Tokens : public ::testing::TestWithParam<TokenCase> { };

TEST_P(Tokens, FillInOnePass)
{
    const TokenCase& c = GetParam();
    TokenMap map;
    for (const auto& [k, v] : c.map) map[k] = v;
    EXPECT_EQ(FillTokens(c.text, map), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Tokens, ::testing::ValuesIn(kTokens),
                         [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST_F(WithManager, TemplatesThroughTheManager)
{
    IResourceMrg* mgr = g_pResourceMrg.load();
    // Token 3 is the sender, 4 the receiver and 9 the number in the template with id 2 and kind 1.
    TokenMap map{{u"{<!3!>}", u"爱丽丝"}, {u"{<!4!>}", u"Bob"}, {u"{<!9!>}", u"2"}};
    std::u16string out;
    ASSERT_TRUE(mgr->GetChatTemplate(out, 2, map, 1));
    EXPECT_EQ(out, u"<font color=green>爱丽丝 送给 Bob 2 个礼物</font>");
    // Unknown id or kind gives false.
    EXPECT_FALSE(mgr->GetChatTemplate(out, 2, map, 7));
    EXPECT_FALSE(mgr->GetChatTemplate(out, 999, map, 1));
    EXPECT_FALSE(mgr->GetRoomLineTemplate(out, map, 2));
    EXPECT_FALSE(mgr->GetEnterTemplate(out, 77, map, 1));

    // The entry line: token 1 carries an image tag around "{<!1!>}", which the second pass
    // replaces by the level's picture.
    TokenMap entry{{u"{<!1!>}", u"<img src={<!1!>} />"},
                   {u"{<!2!>}", u"alice"},
                   {u"{<!3!>}", u"1001"},
                   {u"{<!4!>}", u"hi {<!2!>}"}};
    ASSERT_TRUE(mgr->GetEnterTemplate(out, 3, entry, 1));
    LevelInfoRecord info;
    ASSERT_TRUE(mgr->GetLevelInfo(info, 3));
    // rfind with position 0 tests only the start of the text, so this asks whether the picture is
    // a file URL.
    ASSERT_EQ(info.picture.rfind(u"file:///", 0), 0u);
    // Token 1 first becomes the image tag, and the "{<!1!>}" inside it then becomes the picture's
    // URL. The "{<!2!>}" brought in by token 4 survives, so the second pass must neither fill nor
    // drop other tokens; otherwise a member's text could pull in values.
    EXPECT_EQ(out, u"<img src=" + info.picture +
                       u" /><font color=#CC6600>VIP会员</font> <a href=ormaid://1001>alice</a>(1001) 驾到 hi {<!2!>}");
    // "0": the caller uses its built-in line.
    ASSERT_TRUE(mgr->GetEnterTemplate(out, 1, entry, 1));
    EXPECT_EQ(out, u"0");
}

TEST(FileUrls, PathsBecomeEncodedFileUrls)
{
    EXPECT_EQ(FileUrlOfPath(u"/run/skins/ui/good.gif"), u"file:///run/skins/ui/good.gif");
    // Each UTF-8 byte outside the plain set is written as a percent sign and two uppercase hex
    // digits, so the first Chinese character, E7 AD 89, becomes "%E7%AD%89". The slashes stay as
    // separators.
    EXPECT_EQ(FileUrlOfPath(u"/a b/等级.gif"), u"file:///a%20b/%E7%AD%89%E7%BA%A7.gif");
    // Unencoded, "#" and "?" would end the path part of the URL and "%" would read as the start of
    // an escape.
    EXPECT_EQ(FileUrlOfPath(u"/x/#?%\"'"), u"file:///x/%23%3F%25%22%27");
}

}  // namespace
