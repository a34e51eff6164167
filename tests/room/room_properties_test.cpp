// The room's properties request body built from the control bar's record: every text whole in
// its field, zero-terminated and well-formed, or no body at all; and the undoing of the chat
// escape the declaration page shows its texts with.
#include "room/room_properties.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pieces are appended whole, so a multi-byte character is never split: "中" repeated 226 times
// gives 226 * 3 = 678 bytes of UTF-8.
std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A field holding `utf8` and then only zeros.
std::string Padded(const std::string& utf8, std::size_t size) { return utf8 + std::string(size - utf8.size(), '\0'); }

// A record that builds as it stands. Its five texts all differ, so two swapped fields would show,
// and each is well inside its field, so a test that replaces one text knows that this text alone
// decides the outcome.
RoomPropertiesRecord Sample()
{
    RoomPropertiesRecord r;
    r.roomId = 3001;
    r.value2 = 7;
    r.roomName = u"大厅";
    r.text2 = u"欢迎来到大厅";
    r.text3 = u"请文明聊天";
    r.password = u"pw";
    r.text4 = u"fourth";
    r.extra[3] = 11;
    // The top bit is set, so the check at offset 1028 also shows that all 32 bits arrive
    // unchanged.
    r.extra[4] = 0xFFFF2800;
    return r;
}

// The offsets follow from the field sizes: two 4-byte words, then texts of 64, 128, 680, 16 and
// 128 bytes from 8, 72, 200, 880 and 896. That ends at 1024, where the two extra words and the id
// passed as an argument follow.
TEST(RoomPropertiesBody, PutsEveryFieldAtItsPlace)
{
    roomwire::RoomPropertiesBody body{};
    ASSERT_TRUE(BuildRoomPropertiesBody(Sample(), 1001, body));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&body);
    // Copies the four bytes out instead of casting the pointer, which keeps the read free of
    // alignment and aliasing rules. The value is in the host's byte order.
    auto word = [&](std::size_t at) {
        std::uint32_t w = 0;
        std::memcpy(&w, bytes + at, 4);
        return w;
    };
    EXPECT_EQ(word(0), 3001u);
    EXPECT_EQ(word(4), 7u);
    EXPECT_EQ(word(1024), 11u);
    EXPECT_EQ(word(1028), 0xFFFF2800u);
    EXPECT_EQ(word(1032), 1001u);
    // The length is given because the body is full of zeros; without it the string would end at
    // the first one.
    const std::string all(reinterpret_cast<const char*>(bytes), sizeof body);
    EXPECT_EQ(all.substr(8, 64), Padded("大厅", 64));
    EXPECT_EQ(all.substr(72, 128), Padded("欢迎来到大厅", 128));
    EXPECT_EQ(all.substr(200, 680), Padded("请文明聊天", 680));
    EXPECT_EQ(all.substr(880, 16), Padded("pw", 16));
    EXPECT_EQ(all.substr(896, 128), Padded("fourth", 128));
}

// Each text at its field's edge: what fits whole goes whole, one byte more is refused and leaves
// the body zero, never cut.
TEST(RoomPropertiesBody, FitsWholeOrRefuses)
{
    struct Case {
        const char* what;
        // A pointer to member lets each row name the text it replaces, so one loop serves all five
        // fields.
        std::u16string RoomPropertiesRecord::*text;
        std::u16string value;
        bool fits;
        std::string expected;  // the field's text bytes when it fits
        std::size_t offset, size;
    };
    const std::u16string notice226(226, u'中');  // 678 bytes
    // A field of N bytes holds at most N - 1 bytes of UTF-8, since the terminating zero needs one.
    // 678 + 1 = 679 fits the notice's 680, while 678 + 3 = 681 does not. A lone surrogate becomes
    // U+FFFD, three bytes, so 125 + 3 = 128 is refused in a field of 128. A zero inside a text is
    // refused at any length, because a reader would stop there.
    const std::vector<Case> cases = {
        {"name of 63 bytes", &RoomPropertiesRecord::roomName, std::u16string(63, u'n'), true, std::string(63, 'n'), 8,
         64},
        {"name of 64 bytes", &RoomPropertiesRecord::roomName, std::u16string(64, u'n'), false, {}, 8, 64},
        {"password of 15 bytes", &RoomPropertiesRecord::password, u"12345678901234五", false, {}, 880, 16},
        {"password of 15 bytes exactly", &RoomPropertiesRecord::password, u"123456789012五", true, "123456789012五",
         880, 16},
        {"password of 16 bytes", &RoomPropertiesRecord::password, std::u16string(16, u'p'), false, {}, 880, 16},
        {"notice of 678 bytes and one more", &RoomPropertiesRecord::text3, notice226 + u"a", true,
         Repeat("中", 226) + "a", 200, 680},
        {"three-byte character across the notice's edge",
         &RoomPropertiesRecord::text3,
         notice226 + u"中",
         false,
         {},
         200,
         680},
        {"200 three-byte characters", &RoomPropertiesRecord::text3, std::u16string(200, u'公'), true, Repeat("公", 200),
         200, 680},
        {"welcome of 127 bytes", &RoomPropertiesRecord::text4, std::u16string(127, u'w'), true, std::string(127, 'w'),
         896, 128},
        {"four-byte character across the welcome's edge",
         &RoomPropertiesRecord::text4,
         std::u16string(124, u'w') + u"\U0001F600",
         false,
         {},
         896,
         128},
        {"lone high surrogate", &RoomPropertiesRecord::text2, std::u16string(u"a") + char16_t(0xD800) + u"b", true,
         "a\xEF\xBF\xBD"
         "b",
         72, 128},
        {"lone low surrogate at the end", &RoomPropertiesRecord::text2, std::u16string(u"a") + char16_t(0xDC00), true,
         "a\xEF\xBF\xBD", 72, 128},
        {"surrogate pair", &RoomPropertiesRecord::text2, u"\U0001F600", true, "\xF0\x9F\x98\x80", 72, 128},
        {"zero character inside", &RoomPropertiesRecord::text2, std::u16string(u"a\0b", 3), false, {}, 72, 128},
        {"lone surrogate grown past the edge",
         &RoomPropertiesRecord::text4,
         std::u16string(125, u'w') + char16_t(0xDBFF),
         false,
         {},
         896,
         128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomPropertiesRecord record = Sample();
        record.*c.text = c.value;
        roomwire::RoomPropertiesBody body;
        // The body starts as non-zero garbage, so the zero padding after a text and the all-zero
        // body of a refusal must both be written by the builder.
        std::memset(&body, 0x5A, sizeof body);
        EXPECT_EQ(BuildRoomPropertiesBody(record, 1001, body), c.fits);
        // The text that keeps the save back is named, so the member can be told which.
        const std::pair<std::u16string RoomPropertiesRecord::*, RoomPropertiesText> names[] = {
            {&RoomPropertiesRecord::roomName, RoomPropertiesText::Name},
            {&RoomPropertiesRecord::text2, RoomPropertiesText::Text2},
            {&RoomPropertiesRecord::text3, RoomPropertiesText::Notice},
            {&RoomPropertiesRecord::password, RoomPropertiesText::Password},
            {&RoomPropertiesRecord::text4, RoomPropertiesText::Welcome}};
        // Stays None for a row that fits. Only one text per row can be at fault, so these cases
        // say nothing about which is named when several don't fit.
        RoomPropertiesText named = RoomPropertiesText::None;
        for (const auto& [member, text] : names)
            if (member == c.text && !c.fits) named = text;
        EXPECT_EQ(TextThatDoesNotFit(record), named);
        const std::string all(reinterpret_cast<const char*>(&body), sizeof body);
        if (c.fits) {
            // Compares the field to its last byte, padding included.
            EXPECT_EQ(all.substr(c.offset, c.size), Padded(c.expected, c.size));
        } else {
            EXPECT_EQ(all, std::string(sizeof body, '\0'));
        }
    }
}

TEST(RoomPropertiesText, UndoesTheFourEntitiesOnce)
{
    // In the third row the "&" that comes out of "&amp;" must not join the following "lt;" into a
    // new entity. In the sixth, "&lt" without its semicolon is no entity and stays.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"a&lt;b", u"a<b"},
        {u"&amp;&quot;&lt;&gt;", u"&\"<>"},
        {u"&amp;lt;", u"&lt;"},                        // one level only
        {u"&apos;&#60;&nbsp;", u"&apos;&#60;&nbsp;"},  // entities the escape does not write stay
        {u"<b>x</b> & y", u"<b>x</b> & y"},            // raw markup shows as it is
        {u"&lt", u"&lt"},
        {u"", u""},
    };
    for (const auto& [escaped, shown] : cases) EXPECT_EQ(UndoChatHtmlEscape(escaped), shown);
}

}  // namespace
