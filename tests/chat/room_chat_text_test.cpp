// The frame's rendering of received room chat records, without windows: the codes a text may
// carry, the font, owner, horn, present and box lines as exact strings, the short levels' cut, and
// the whole rendering of every kind with rights, blocks and templates given as tables (the same
// rows through the real frame and the real panes are in tests/shell/room_chat_test.cpp and
// tests/shell/room_broadcast_test.cpp).
#include "chat/room_chat_text.h"

#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using plat::Utf16ToUtf8;

// Both sides of the comparisons go through UTF-8, so a failed expectation prints readable Chinese
// text in place of UTF-16 code units.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Each text is put to all four tests, so a row also pins what the other three must answer. A mood
// bar code still counts as one emoticon code, while a picture code with its colons counts as none.
TEST(RoomChatText, TheFourTestsFindTheirMarksInOrder)
{
    struct Row {
        const char16_t* text;
        bool picture, mood, header;
        // Only closed codes count: "{!2-1-1!}{!2-2" gives 1, since the second code never reaches
        // its "!}".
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
        // All rows fail at the same source lines, so the trace is what tells which text was being
        // tested.
        SCOPED_TRACE(U8(row.text));
        EXPECT_EQ(roomchat::IsPictureCode(row.text), row.picture);
        EXPECT_EQ(roomchat::IsMoodBarCode(row.text), row.mood);
        EXPECT_EQ(roomchat::HasFontHeader(row.text), row.header);
        EXPECT_EQ(roomchat::CountEmoticonCodes(row.text), row.count);
    }
}

TEST(RoomChatText, FontAndOwnerLinesAreExact)
{
    // A header holds face, size, colour, mask and effects. Colour keeps red in its low byte, so
    // 255 becomes #FF0000 and 16755370 (0xFFAAAA) becomes #AAAAFF. The expected sizes fit size /
    // 20 + 5: 200 gives 15, 240 gives 17, -100 gives 0. An effect shows only if its bit is set in
    // both mask and effects: -402653169 ends in the bits 0xF, so effects 3 yields bold and italic.
    // Tags nest as b, u, i, s, whatever the order of the bits.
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
    // The needle includes the closing quote, so a face kept longer than 31 characters fails as
    // surely as one cut shorter.
    EXPECT_NE(roomchat::FormatFontLine(u"{" + face + u",200,0,0,0}x").find(u"face=\"" + face.substr(0, 31) + u"\""),
              std::u16string::npos);

    // Start values that no row expects, so the checks below prove that the call filled them.
    std::int32_t id = 0;
    std::u16string name;
    // The record starts with id and name, but the line puts the body first and the link after it.
    // The id lands in the link twice, as its target and as the menu's argument.
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001,管&理}欢迎<大家>", &id, &name)),
              "//owner:欢迎&lt;大家&gt;-------<a href=ormaid://2001 oncontextmenu=getMousePoint('2001')>管&amp;理</a>  "
              "<font color=black>发布</font>");
    EXPECT_EQ(id, 2001);
    // The name handed out is the raw one, with a bare "&"; only its copy inside the line is
    // escaped. A caller that puts it into markup has to escape it itself.
    EXPECT_EQ(U8(name), "管&理");
    // Without a "," after its "{" only the text after the first "}"; without "}" the whole text.
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001}只有正文", nullptr, nullptr)), "只有正文");
    // With no "}" there is no prefix to strip, so the opening brace stays in the line too.
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{2001,a", nullptr, nullptr)), "{2001,a");
}

TEST(RoomChatText, TheSendersEntitiesAreDecodedOnce)
{
    // "&amp;lt;" must stop at "&lt;". A second pass would turn an entity the sender typed as text
    // into a real "<". Entities outside the handled set, such as "&nbsp;", and one without its
    // semicolon stay as they are.
    EXPECT_EQ(U8(roomchat::DecodeSenderEntities(u"&lt;3 &amp;lt; &quot;&#39;&gt; &nbsp; &amp")),
              "<3 &lt; \"'> &nbsp; &amp");
}

TEST(RoomChatText, TheShortLevelsCutNeitherAPairNorACode)
{
    // The limit of 15 counts UTF-16 units. The emoji takes units 15 and 16, so the cut falls back
    // to 14. A code that crosses the limit is dropped whole: in the last row 2 + 9 + 2 = 13 units
    // fit and the next code would reach 22. The exception is a code at the very start, which is
    // kept whole at 18 units while the text after it goes.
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
    // A level and right pair absent from the table is refused. The rows show right 5 deciding on
    // font headers and right 7 on emoticon codes.
    const roomchat::LevelRight rights = [&](std::int32_t level, int right) {
        return granted.count({level, right}) > 0;
    };
    // Five codes are the most a line may carry; the row that adds a sixth is dropped even though
    // level 3 has right 7.
    const std::u16string five = u"{!2-1-7!}{!2-2-7!}{!2-3-7!}{!2-4-7!}{!2-5-7!}";
    const std::u16string header = u"{宋体,200,255,1,1}";
    struct Row {
        const char* what;
        std::uint32_t kind;
        std::int32_t level;
        std::u16string text;
        // The rows fill this by position: public chat, private chat, owner posts, mood bars.
        // Reordering those fields would still compile, but each row would then switch on a
        // different block.
        roomchat::Blocks blocks;
        std::u16string line;  // empty: dropped
    };
    const std::u16string owner =
        u"//owner:公告-------<a href=ormaid://2001 oncontextmenu=getMousePoint('2001')>管理员</a>  "
        u"<font color=black>发布</font>";
    const roomchat::Blocks none;
    // Text arrives with the sender's entities, is decoded and then escaped again, so "&lt;3" comes
    // out unchanged and raw "<b" becomes "&lt;b". The short levels cut the decoded text without
    // its header: for level 1000, a&b<c>d" is 8 characters and efghijk 7 more, making 15. Level
    // 2000 keeps 25. A mood bar passes at level 71, which lacks right 7, and stays whole at level
    // 1000 although it is 19 characters long.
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
        // The empty last argument means no word mask. This entry renders kinds 1 to 3 of the rows;
        // kind 5 gives an empty line here, while RenderRoomChat renders it in the last test.
        EXPECT_EQ(U8(roomchat::RenderChatText(row.kind, row.level, row.text, row.blocks, rights, {})), U8(row.line));
    }

    // Banned words are starred in the text as typed, before it is escaped.
    const roomchat::WordMask mask = [](std::u16string& text) {
        // The search can restart at the same position because the stars never contain the word
        // again, so the loop ends.
        for (std::size_t at = text.find(u"<bad>"); at != std::u16string::npos; at = text.find(u"<bad>", at))
            text.replace(at, 5, u"*****");
    };
    // The received text holds "&lt;bad&gt;", which the mask can match only after decoding. Masking
    // any earlier would let the word through, and masking after escaping would miss it as well.
    EXPECT_EQ(U8(roomchat::RenderChatText(1, 2, u"x&lt;bad&gt;y", none, rights, mask)), "x*****y");
}

// The present templates as a pack would answer them: "{<!n!>}" replaced by the map's values.
bool FillTemplate(std::u16string& out, int id, const TokenMap& tokens, int kind)
{
    // Returning false stands for a missing template, and the caller must then give an empty line.
    // Only kind 3 with id 201 has one here.
    if (kind != 3 || id != 201) return false;
    // Tokens 3 and 7 are the sender's name and id, 4 and 8 the receiver's, 1 and 2 the room's.
    // Token 10 is the count in ten-thousands and brings its own 万, so 234567 arrives as 23.4567万.
    out = u"{<!3!>}({<!7!>}) 在 {<!1!>}({<!2!>}) 送给 {<!4!>}({<!8!>}) {<!9!>} 辆跑车 {<!10!>}";
    // Each search resumes behind the value just inserted, so a value that contains its own token
    // cannot loop forever.
    for (const auto& [token, value] : tokens)
        for (std::size_t at = out.find(token); at != std::u16string::npos; at = out.find(token, at + value.size()))
            out.replace(at, token.size(), value);
    return true;
}

TEST(RoomChatText, HornPresentAndBoxLinesAreExact)
{
    std::int32_t id = 0;
    std::u16string name;
    std::uint32_t colour = 0;
    // The colour 16711935 is 0xFF00FF, which reads the same in either byte order; the horn rows of
    // the last test, with 16711680 giving #0000ff, are what pin red to the low byte. Horn colours
    // are written in lower case, unlike those of font lines.
    EXPECT_EQ(U8(roomchat::FormatHornLine(u"{2001,管理员,16711935}大家好", &id, &name, &colour)),
              "<{image_horn}><font color=#FF0099>管理员(2001): </font><font color=#ff00ff>大家好</font>");
    EXPECT_EQ(id, 2001);
    EXPECT_EQ(U8(name), "管理员");
    EXPECT_EQ(colour, 16711935u);
    // A missing mark leaves the message; without "}" the whole text.
    EXPECT_EQ(U8(roomchat::FormatHornLine(u"{2001,管理员}只有正文", nullptr, nullptr, nullptr)), "只有正文");
    // Any of the three out pointers may be null, as in these calls.
    EXPECT_EQ(U8(roomchat::FormatHornLine(u"{2001}x", nullptr, nullptr, nullptr)), "x");
    EXPECT_EQ(U8(roomchat::FormatHornLine(u"无标记", nullptr, nullptr, nullptr)), "无标记");
    // Numbers beyond 32 bits saturate rather than wrap.
    EXPECT_EQ(U8(roomchat::FormatHornLine(u"{99999999999,a,-1}x", &id, nullptr, &colour)),
              "<{image_horn}><font color=#FF0099>a(2147483647): </font><font color=#ffffff>x</font>");
    // The lower bound saturates as well, and both places in the link show the same clamped id.
    EXPECT_EQ(U8(roomchat::FormatOwnerLine(u"{-99999999999,a}x", &id, nullptr)),
              "//owner:x-------<a href=ormaid://-2147483648 oncontextmenu=getMousePoint('-2147483648')>a</a>  "
              "<font color=black>发布</font>");

    roomchat::BigPresent present;
    present.senderId = 1001;
    present.senderName = u"爱丽丝";
    present.receiverId = 1002;
    present.receiverName = u"Bob";
    present.presentId = 201;
    present.presentCount = 234567;
    present.roomId = 3001;
    present.roomName = u"大厅";
    // The data goes out twice: as fields in the bigpresent tag, then as the filled template
    // sentence. The time field is the second argument, passed in so that the line can be compared
    // exactly.
    EXPECT_EQ(U8(roomchat::FormatBigPresent(present, 1700000000, FillTemplate)),
              "<{image_horn}><font color=LightSkyBlue ><b> 系统提示:</b></font><bigpresent sid=1001;sname=爱丽丝;"
              "rid=1002;rname=Bob;pid=201;pnum=234567;roomid=3001;roomname=大厅;time=1700000000;/>"
              "爱丽丝(1001) 在 大厅(3001) 送给 Bob(1002) 234567 辆跑车 23.4567万");
    present.presentId = 202;  // no template
    EXPECT_EQ(U8(roomchat::FormatBigPresent(present, 1700000000, FillTemplate)), "");
    // Having no template source at all gives the same empty line as an unknown present id.
    EXPECT_EQ(U8(roomchat::FormatBigPresent(present, 1700000000, {})), "");

    const char* silver = "<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>恭喜 Bob(1002) "
                         "获得3只银宝箱！</font>";
    const char* gold = "<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>恭喜 Bob(1002) "
                       "获得3只金宝箱！</font>";
    // The count sits above the low 12 bits and the kind of box in the bits below: 0x3100 is 3
    // boxes with the silver bit 0x100, and 0x3200 is 3 with the gold bit 0x200.
    EXPECT_EQ(U8(roomchat::FormatTreasureBoxes(0x3100, 1002, u"Bob")), silver);
    EXPECT_EQ(U8(roomchat::FormatTreasureBoxes(0x3200, 1002, u"Bob")), gold);
    EXPECT_EQ(U8(roomchat::FormatTreasureBoxes(0x3300, 1002, u"Bob")), gold);  // both bits: gold
    // A count of 3 without either box bit gives no line.
    EXPECT_EQ(U8(roomchat::FormatTreasureBoxes(0x3000, 1002, u"Bob")), "");
}

// Names come from members and rooms: in the present and box lines they are text, never markup.
TEST(RoomChatText, PresentAndBoxLinesEscapeTheirNames)
{
    roomchat::BigPresent present;
    present.senderId = 1;
    present.senderName = u"<img src=x onerror=a()>";
    present.receiverId = 2;
    present.receiverName = u"a;rid=9;/><b>";
    present.presentId = 201;
    present.presentCount = 1;
    present.roomId = 3;
    present.roomName = u"\"&'";
    // Each name appears both in the tag's fields and in the sentence, and both copies must be
    // escaped. The room name shows that quotes and "&" are replaced while the apostrophe is kept.
    // A count of 1 becomes 0.0001万.
    const std::string line = U8(roomchat::FormatBigPresent(present, 0, FillTemplate));
    EXPECT_EQ(line, "<{image_horn}><font color=LightSkyBlue ><b> 系统提示:</b></font><bigpresent sid=1;"
                    "sname=&lt;img src=x onerror=a()&gt;;rid=2;rname=a;rid=9;/&gt;&lt;b&gt;;pid=201;pnum=1;roomid=3;"
                    "roomname=&quot;&amp;';time=0;/>&lt;img src=x onerror=a()&gt;(1) 在 &quot;&amp;'(3) 送给 "
                    "a;rid=9;/&gt;&lt;b&gt;(2) 1 辆跑车 0.0001万");
    // 0x1200 is one box with the gold bit.
    EXPECT_EQ(U8(roomchat::FormatTreasureBoxes(0x1200, 7, u"<script>x</script>")),
              "<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>恭喜 "
              "&lt;script&gt;x&lt;/script&gt;(7) 获得1只金宝箱！</font>");
}

// Every kind through the whole rendering: the line handed on, or the drop (empty).
TEST(RoomChatText, EveryKindRendersOrDropsByRightsCodesAndBlocks)
{
    const std::set<std::pair<int, int>> granted = {{3, 5}, {3, 7}, {2, 7}, {71, 5}};
    roomchat::RenderContext base;
    // The lambda refers to the table above, and the copies of base made for each row share it, so
    // the table must outlive the loop.
    base.hasRight = [&](std::int32_t level, int right) { return granted.count({level, right}) > 0; };
    base.templates = FillTemplate;
    // A fixed time keeps the time field of the present line predictable.
    base.now = 1700000000;
    const std::u16string five = u"{!2-1-7!}{!2-2-7!}{!2-3-7!}{!2-4-7!}{!2-5-7!}";
    // Every record below carries this present, whatever its kind. The big present line uses all of
    // it; the treasure box line takes its winner from the sender fields, hence 爱丽丝(1001) and not
    // Bob.
    roomchat::BigPresent present;
    present.senderId = 1001;
    present.senderName = u"爱丽丝";
    present.receiverId = 1002;
    present.receiverName = u"Bob";
    present.presentId = 201;
    present.presentCount = 2;
    present.roomId = 3001;
    present.roomName = u"大厅";
    const std::u16string presentLine =
        u"<{image_horn}><font color=LightSkyBlue ><b> 系统提示:</b></font><bigpresent sid=1001;sname=爱丽丝;rid=1002;"
        u"rname=Bob;pid=201;pnum=2;roomid=3001;roomname=大厅;time=1700000000;/>爱丽丝(1001) 在 大厅(3001) 送给 "
        u"Bob(1002) 2 辆跑车 0.0002万";
    // Everything up to the message; the rows add the text and the closing font tag. 16711680 is
    // 0xFF0000, blue in the high byte, hence #0000ff.
    const std::u16string horn = u"<{image_horn}><font color=#FF0099>管理员(2001): </font><font color=#0000ff>";
    enum Block { None, Public, Private, Broadcasts, OwnerPosts, MoodBars };
    struct Row {
        const char* what;
        std::uint32_t kind;
        std::int32_t level;
        std::u16string text;
        Block block;
        std::u16string line;  // empty: dropped
        // Last and with a default, so that only the box rows need to give it.
        std::uint32_t boxes = 0;
    };
    // Horns need no right 7 for their codes, yet the limit of five still holds. A prefix with five
    // fields reads as a font header, so the horn "{2001,管理员,1,2,3}x" falls at level 2, which lacks
    // right 5. Horns and plain broadcasts obey the broadcast block, and a horn ignores the public
    // one. The present line passes with broadcasts blocked, and the mood bar block does not stop a
    // mood bar sent as a broadcast.
    const Row rows[] = {
        {"horn", 4, 2, u"{2001,管理员,16711680}喇叭 &lt;3", None, horn + u"喇叭 &lt;3</font>"},
        {"horn, broadcasts blocked", 4, 2, u"{2001,管理员,16711680}喇叭", Broadcasts, u""},
        {"horn, public chat blocked", 4, 2, u"{2001,管理员,16711680}喇叭", Public, horn + u"喇叭</font>"},
        {"horn with five codes, no right asked", 4, 71, u"{2001,管理员,16711680}" + five, None,
         horn + five + u"</font>"},
        {"horn with six codes", 4, 3, u"{2001,管理员,16711680}" + five + u"{!2-6-7!}", None, u""},
        {"horn with a font header without right 5", 4, 2, u"{2001,管理员,1,2,3}x", None, u""},
        {"plain broadcast", 5, 0, u"今晚<b>维护</b>", None, u"今晚&lt;b&gt;维护&lt;/b&gt;"},
        {"plain broadcast, broadcasts blocked", 5, 0, u"今晚维护", Broadcasts, u""},
        {"plain broadcast, mood bar", 5, 0, u"{!10-3-7!}", MoodBars, u"{!10-3-7!}"},
        {"empty broadcast", 5, 0, u"", None, u""},
        {"big present", 6, 0, u"", None, presentLine},
        {"big present, every block", 6, 0, u"", Broadcasts, presentLine},
        {"treasure boxes", 7, 0, u"", None,
         u"<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>恭喜 爱丽丝(1001) "
         u"获得2只银宝箱！</font>",
         0x2100},
        {"no box bit", 7, 0, u"", None, u"", 0x2000},
        {"unknown kind", 8, 3, u"hi", None, u""},
        {"kind 0", 0, 3, u"hi", None, u""},
        {"public line", 1, 3, u"hi", None, u"hi"},
        {"public line, broadcasts blocked", 1, 3, u"hi", Broadcasts, u"hi"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row keeps one row's block from leaking into the next.
        roomchat::RenderContext context = base;
        // At most one switch is on per row, so a dropped line can be put down to that block alone.
        context.blocks.publicChat = row.block == Public;
        context.blocks.privateChat = row.block == Private;
        context.blocks.broadcasts = row.block == Broadcasts;
        context.blocks.ownerPosts = row.block == OwnerPosts;
        context.blocks.moodBars = row.block == MoodBars;
        roomchat::ChatRecordFields record;
        record.kind = row.kind;
        record.senderLevel = row.level;
        record.text = row.text;
        record.present = present;
        record.boxFlags = row.boxes;
        // A drop and an empty line look the same here: both are the empty string.
        EXPECT_EQ(U8(roomchat::RenderRoomChat(record, context)), U8(row.line));
    }
}

}  // namespace
