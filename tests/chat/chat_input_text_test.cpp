// The texts the chat bar builds, without windows: the level cut, the font header and HTML, the
// field the wire text must fit.
#include "chat/chat_input_text.h"

#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the pure functions in chatinput that turn what a member types into wire text: cutting it
// to a length, describing the font as a header and as HTML, testing the size against the request's
// field, and writing mood and action codes. Font builds the record that the font tests pass in.
// Nothing is shared between the tests, so each can run alone.
RoomFontRecord Font(const std::u16string& face, LONG height, COLORREF colour, DWORD mask, DWORD effects)
{
    RoomFontRecord font{};
    font.size = sizeof font;
    font.height = height;
    font.color = colour;
    font.mask = mask;
    font.effects = effects;
    // At most 31 units are copied, and the record was zeroed above, so a shorter name is followed
    // by zeros.
    std::memcpy(font.faceName, face.data(), std::min<std::size_t>(face.size(), 31) * sizeof(char16_t));
    return font;
}

TEST(ChatInputText, TheLevelCutKeepsCodesAndCharactersWhole)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::size_t limit;
        std::u16string cut;
    };
    // Limits count UTF-16 units. In the third row the code starts at unit 12 and runs past 15, so
    // the cut falls back to 12; in the fourth, 4 letters and an 11-unit code make exactly 15 and
    // stay. An emoji takes two units: after 14 letters it would be split and goes, after 13 it
    // fits.
    const Row rows[] = {
        {"short enough", u"你好", 15, u"你好"},
        {"plain", u"一二三四五六七八九十abcdefghij", 15, u"一二三四五六七八九十abcde"},
        {"inside a code: the code goes", u"一二三四五六七八九十<<{!2-11-77!}尾", 15, u"一二三四五六七八九十<<"},
        {"a code that ends at the limit stays", u"abcd{!2-11-77!}x", 15, u"abcd{!2-11-77!}"},
        {"between the halves of a pair", u"abcdefghijklmn\U0001F600z", 15, u"abcdefghijklmn"},
        {"a pair before the limit stays", u"abcdefghijklm\U0001F600z", 15, u"abcdefghijklm\U0001F600"},
        {"an open brace without an end is text", u"{!abcdefghijklmnopq", 15, u"{!abcdefghijklm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(chatinput::CutTypedText(row.text, row.limit), row.cut);
    }
    EXPECT_EQ(chatinput::LevelLimit(1000), 15u);
    EXPECT_EQ(chatinput::LevelLimit(2000), 25u);
    EXPECT_EQ(chatinput::LevelLimit(4), 0u);
}

TEST(ChatInputText, TheFontHeaderAndHtmlFollowTheMaskAndEffects)
{
    struct Row {
        DWORD mask, effects;
        const char16_t* open;
        const char16_t* close;
    };
    const Row rows[] = {
        {0xE800000F, 0, u"", u""},
        {0xE800000F, 0xF, u"<b><u><i><s>", u"</s></i></u></b>"},
        {0xE8000001, 0xF, u"<b>", u"</b>"},  // only what both have
        {0xE800000F, 0x6, u"<u><i>", u"</i></u>"},
    };
    for (const Row& row : rows) {
        // A COLORREF keeps red in its lowest byte, so 0x00336699 is written as #996633. A tag
        // needs its bit in both the mask and the effects.
        const RoomFontRecord font = Font(u"宋体", 200, 0x00336699, row.mask, row.effects);
        EXPECT_EQ(chatinput::FontHtml(font, u"x&amp;y"),
                  std::u16string(u"<font face=\"宋体\" style=\"font-size:15px;\" color=#996633>") + row.open +
                      u"x&amp;y" + row.close + u"</font>");
    }
    // The mask is printed as a signed 32-bit number: 0xE800000F becomes -402653169.
    EXPECT_EQ(chatinput::FontHeader(Font(u"宋体", 200, 255, 0xE800000F, 5)), u"{宋体,200,255,-402653169,5}");
    // A face name never leaves its attribute.
    EXPECT_EQ(chatinput::FontHtml(Font(u"a\"><b x='", 320, 0, 0, 0), u"t"),
              u"<font face=\"a&quot;&gt;&lt;b x='\" style=\"font-size:21px;\" color=#000000>t</font>");
}

TEST(ChatInputText, TheWireTextMustFitTheRequestsField)
{
    // 1,400 bytes with the terminator: 1,399 bytes of text.
    EXPECT_TRUE(chatinput::FitsChatField(std::u16string(1399, u'a')));
    EXPECT_FALSE(chatinput::FitsChatField(std::u16string(1400, u'a')));
    EXPECT_TRUE(chatinput::FitsChatField(std::u16string(466, u'好')));   // 1,398 bytes
    EXPECT_FALSE(chatinput::FitsChatField(std::u16string(467, u'好')));  // 1,401 bytes
}

TEST(ChatInputText, MoodAndActionCodes)
{
    // The message number comes third in both codes; an action adds its two text halves, the time
    // and, last, the sender's id.
    EXPECT_EQ(chatinput::MoodCode(7, 12345), u"{!10-7-12345!}");
    EXPECT_EQ(chatinput::ActionCode(3, 99, u"拍拍", u"的头", u"12:00:01", 1001), u"{!9-3-99-拍拍-的头-12:00:01-1001!}");
}

}  // namespace
