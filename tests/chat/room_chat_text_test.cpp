// The frame's rendering of received room chat texts, without windows: the codes a text may carry,
// the font and owner lines as exact strings, the short levels' cut, and the whole rendering with
// rights and blocks given as tables (the same rows through the real frame and the real panes are
// in tests/shell/room_chat_test.cpp).
#include "chat/room_chat_text.h"

#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using plat::Utf16ToUtf8;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

TEST(RoomChatText, TheFourTestsFindTheirMarksInOrder)
{
    struct Row {
        const char16_t* text;
        bool picture, mood, header;
        int count;
    };
    const Row rows[] = {
        {u"{!2-5-123!}", false, false, false, 1},
        {u"{!10-3-123!}", false, true, false, 1},
        {u"看{!10-3-12345678!}", false, true, false, 1},        // 18 characters
        {u"看看看{!10-3-123456789!}", false, false, false, 1},  // 21 characters: no mood bar
        {u"{!1-2:3:4-5!}", true, false, false, 0},
        {u"{!2-1-1!}{!2-2-1!}{!2-3-1!}", false, false, false, 3},
        {u"!}-{!", false, false, false, 0},           // marks out of order
        {u"{!2-1-1!}{!2-2", false, false, false, 1},  // an unclosed second code
        {u"{宋体,200,255,1,1}hi", false, false, true, 0},
        {u"{1,2,3,4}x", false, false, false, 0},
        {u"}{1,2,3,4,5", false, false, false, 0},
        {u"", false, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text));
        EXPECT_EQ(roomchat::IsPictureCode(row.text), row.picture);
        EXPECT_EQ(roomchat::IsMoodBarCode(row.text), row.mood);
        EXPECT_EQ(roomchat::HasFontHeader(row.text), row.header);
        EXPECT_EQ(roomchat::CountEmoticonCodes(row.text), row.count);
    }
}

TEST(RoomChatText, FontAndOwnerLinesAreExact)
{
    const std::pair<const char16_t*, const char16_t*> fonts[] = {
        {u"{宋体,200,255,1,1}hello",
         u"<font face=\"宋体\" style=\"font-size:15px;\" color=#FF0000><b>hello</b></font>"},
        // The mask lacks the bold bit: no bold tags; every effect, in its order.
        {u"{宋体,200,255,0,1}x", u"<font face=\"宋体\" style=\"font-size:15px;\" color=#FF0000>x</font>"},
        {u"{Arial,-100,16755370,15,15}x",
         u"<font face=\"Arial\" style=\"font-size:0px;\" color=#AAAAFF><b><u><i><s>x</s></i></u></b></font>"},
        // The saved font's mask written with "%d", and a face that would leave its quotes.
        {u"{a\"b><i>,240,0,-402653169,3}<x>", u"<font face=\"a&quot;b&gt;&lt;i&gt;\" style=\"font-size:17px;\" "
                                              u"color=#000000><b><i>&lt;x&gt;</i></b></font>"},
        // Three commas, a "}" before the fourth comma, a picture code: only escaped.
        {u"{1,2,3,4}x", u"{1,2,3,4}x"},
        {u"{1,2},3,4,5}<", u"{1,2},3,4,5}&lt;"},
        {u"{!1-2:3:4-5!}{a,1,2,3,4}", u"{!1-2:3:4-5!}{a,1,2,3,4}"},
    };
    for (const auto& [text, line] : fonts) EXPECT_EQ(U8(roomchat::FormatFontLine(text)), U8(line)) << U8(text);

    // The face keeps 31 characters.
    const std::u16string face(40, u'f');
    EXPECT_NE(roomchat::FormatFontLine(u"{" + face + u",200,0,0,0}x").find(u"face=\"" + face.substr(0, 31) + u"\""),
              std::u16string::npos);

    std::int32_t id = 0;
    std::u16string name;
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001,管&理}欢迎<大家>", &id, &name)),
              "//owner:欢迎&lt;大家&gt;-------<a href=ormaid://2001 oncontextmenu=getMousePoint('2001')>管&amp;理</a>  "
              "<font color=black>发布</font>");
    EXPECT_EQ(id, 2001);
    EXPECT_EQ(U8(name), "管&理");
    // Without a "," after its "{" only the text after the first "}"; without "}" the whole text.
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001}只有正文", nullptr, nullptr)), "只有正文");
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001,a", nullptr, nullptr)), "{2001,a");
}

TEST(RoomChatText, TheSendersEntitiesAreDecodedOnce)
{
    EXPECT_EQ(U8(roomchat::DecodeSenderEntities(u"&lt;3 &amp;lt; &quot;&#39;&gt; &nbsp; &amp")),
              "<3 &lt; \"'> &nbsp; &amp");
}

TEST(RoomChatText, TheShortLevelsCutNeitherAPairNorACode)
{
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"一二三四五六七八九十abcdefghij", u"一二三四五六七八九十abcde"},
        {u"123456789012345", u"123456789012345"},
        {u"12345678901234😀x", u"12345678901234"},
        {u"abcdefghij{!2-5-99!}", u"abcdefghij"},
        {u"{!10-3-123456789!}abc", u"{!10-3-123456789!}"},
        {u"ab{!2-5-1!}cd{!2-6-1!}", u"ab{!2-5-1!}cd"},
    };
    for (const auto& [text, cut] : rows) EXPECT_EQ(U8(roomchat::CutMessage(text, 15)), U8(cut)) << U8(text);
}

// The whole rendering: levels with their rights as the tables of the resource pack would have
// them (3: right 5 and 7; 2: only 7; 71: only 5; 1000 and 2000: 5 and 7).
TEST(RoomChatText, RecordsRenderOrDropByRightsCodesBlocksAndLevel)
{
    const std::set<std::pair<int, int>> granted = {{3, 5},    {3, 7},    {2, 7},    {71, 5},
                                                   {1000, 5}, {1000, 7}, {2000, 5}, {2000, 7}};
    const roomchat::LevelRight rights = [&](std::int32_t level, int right) {
        return granted.count({level, right}) > 0;
    };
    const std::u16string five = u"{!2-1-7!}{!2-2-7!}{!2-3-7!}{!2-4-7!}{!2-5-7!}";
    const std::u16string header = u"{宋体,200,255,1,1}";
    struct Row {
        const char* what;
        std::uint32_t kind;
        std::int32_t level;
        std::u16string text;
        roomchat::Blocks blocks;
        std::u16string line;  // empty: dropped
    };
    const std::u16string owner =
        u"//owner:公告-------<a href=ormaid://2001 oncontextmenu=getMousePoint('2001')>管理员</a>  "
        u"<font color=black>发布</font>";
    const roomchat::Blocks none;
    const Row rows[] = {
        {"font header with right 5", 1, 3, header + u"hi", none,
         u"<font face=\"宋体\" style=\"font-size:15px;\" color=#FF0000><b>hi</b></font>"},
        {"font header without right 5", 1, 2, header + u"hi", none, u""},
        {"three commas", 1, 2, u"{1,2,3,4}x", none, u"{1,2,3,4}x"},
        {"five codes with right 7", 1, 3, five, none, five},
        {"six codes", 1, 3, five + u"{!2-6-7!}", none, u""},
        {"five codes without right 7", 1, 71, five, none, u""},
        {"mood bar", 1, 71, u"{!10-3-77!}", none, u"{!10-3-77!}"},
        {"mood bar blocked", 1, 71, u"{!10-3-77!}", {false, false, false, true}, u""},
        {"owner post, no right asked", 3, 71, u"{2001,管理员}公告", none, owner},
        {"public blocked", 1, 3, u"hi", {true, false, false, false}, u""},
        {"private blocked", 2, 3, u"hi", {false, true, false, false}, u""},
        {"private while public is blocked", 2, 3, u"hi", {true, false, false, false}, u"hi"},
        {"owner post blocked", 3, 3, u"{2001,管理员}公告", {false, false, true, false}, u""},
        {"broadcast kind", 5, 3, u"hi", none, u""},
        {"an honest <3", 1, 2, u"&lt;3 &amp; &quot;x&quot; '", none, u"&lt;3 &amp; &quot;x&quot; '"},
        {"a typed entity", 1, 2, u"&amp;lt;", none, u"&amp;lt;"},
        {"raw markup", 1, 2, u"<b onclick=x>b</b>", none, u"&lt;b onclick=x&gt;b&lt;/b&gt;"},
        {"level 1000", 1, 1000, u"一二三四五六七八九十abcdefghij", none, u"一二三四五六七八九十abcde"},
        {"level 1000 font line", 1, 1000, header + u"a&amp;b&lt;c&gt;d&quot;efghijklmnop", none,
         u"<font face=\"宋体\" style=\"font-size:15px;\" color=#FF0000><b>a&amp;b&lt;c&gt;d&quot;efghijk</b></font>"},
        {"level 2000", 2, 2000, u"一二三四五六七八九十abcdefghij0123456789", none,
         u"一二三四五六七八九十abcdefghij01234"},
        {"level 1000 mood bar", 1, 1000, u"{!10-3-1234567890!}", none, u"{!10-3-1234567890!}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(U8(roomchat::RenderChatText(row.kind, row.level, row.text, row.blocks, rights, {})), U8(row.line));
    }

    // Banned words are starred in the text as typed, before it is escaped.
    const roomchat::WordMask mask = [](std::u16string& text) {
        for (std::size_t at = text.find(u"<bad>"); at != std::u16string::npos; at = text.find(u"<bad>", at))
            text.replace(at, 5, u"*****");
    };
    EXPECT_EQ(U8(roomchat::RenderChatText(1, 2, u"x&lt;bad&gt;y", none, rights, mask)), "x*****y");
}

}  // namespace
