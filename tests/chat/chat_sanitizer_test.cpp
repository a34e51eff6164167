// The sanitizer without a view: every row of the hostile and the shape tables has its exact
// output; sanitizing any output again changes nothing; a scanner of its own (simpler than the
// sanitizer's tokenizer) finds only allow-listed names in it; the output stays within its bound.
// The rendering of the same tables in a real view is chat_view_hostile_test.cpp.
#include "chat/chat_markup.h"
#include "chat/chat_sanitizer.h"
#include "chat/vcx_link.h"
#include "chat_scan.h"
#include "sanitizer_cases.h"

#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds tables of chat lines, picture addresses and call links to the chat helpers and compares
// exact results. Rows from the shared case tables go through CheckRow; the other sanitizer tests
// call SanitizeChatHtml or the allow-list functions directly, some with one field of Context
// changed. Text is written as UTF-8, converted by W for the call and by N for comparison and
// messages. The link tests cover two readers with different strictness: ParseVcxLink cuts overlong
// values, while IsWellFormedVcxLink rejects them.
std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
// Comparing in UTF-8 lets a failure print readable text instead of 16-bit units.
std::string N(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

const std::string kRunDir = ORMA_RUN_DIR;
// Its host is not the uploadHost that Context sets, so pictures there do not fall under the upload
// host's permission.
const std::string kListener = "http://127.0.0.1:9";

ChatSanitizerContext Context()
{
    // Built anew for each caller, so a test can clear or change a field without touching the
    // others.
    ChatSanitizerContext c;
    c.programFolder = W(kRunDir);
    c.uploadHost = u"img.orma.test";
    c.diceMoviePath = W(kRunDir + "/resource/flash/dice/");
    return c;
}

// Applied to input and expected output alike, so the placeholders in a row stand for the same
// values on both sides.
std::string Fill(const std::string& s) { return sancases::Fill(s, kListener, kRunDir); }

// Only non-fatal checks, so one row can report a wrong output, an unstable second pass, an
// oversized result and a disallowed name together.
void CheckRow(const sancases::Case& c, const ChatSanitizerContext& context)
{
    SCOPED_TRACE(c.name);
    const std::u16string in = W(Fill(c.in));
    const std::u16string out = SanitizeChatHtml(in, c.kind, context);
    EXPECT_EQ(N(out), Fill(c.out));
    // The second pass must use the same line kind, since the allow-list depends on it.
    EXPECT_EQ(N(SanitizeChatHtml(out, c.kind, context)), N(out)) << "sanitizing again changes it";
    // The bound is linear in the input; the constant part leaves room for very short lines, where
    // a factor alone would allow next to nothing.
    EXPECT_LE(out.size(), in.size() * kChatSanitizerGrowth + kChatSanitizerSlack);
    // An empty string means that the scanner found nothing outside the allow-list for this kind of
    // line.
    const std::string problem = chatscan::FirstDisallowed(out, c.kind);
    EXPECT_EQ(problem, "") << N(out);
}

TEST(ChatSanitizer, HostileRows)
{
    const ChatSanitizerContext context = Context();
    for (const auto& c : sancases::HostileCases()) CheckRow(c, context);
}

TEST(ChatSanitizer, ShapesThatTheProgramWritesKeepTheirMeaning)
{
    const ChatSanitizerContext context = Context();
    for (const auto& c : sancases::ShapeCases()) CheckRow(c, context);
}

TEST(ChatSanitizer, MoodGreetingsPassWhole)
{
    // The greetings are member lines; everything in them is kept, their pictures as the mood
    // tree's relative paths.
    const ChatSanitizerContext context = Context();
    // The greetings carry the mood folder as a full file URL. Replacing it with the relative
    // folder gives the one change the sanitizer is expected to make; all other text must come out
    // the same.
    const std::u16string folder = FileUrlOfPath(W(kRunDir + "/skins/ui/mood"));
    for (int mood = 1; mood <= 10; ++mood) {
        const std::u16string html = MakeMoodGreeting(mood);
        // An empty greeting would equal its empty output and prove nothing.
        ASSERT_FALSE(html.empty());
        EXPECT_EQ(N(SanitizeChatHtml(html, ChatLineKind::Member, context)),
                  N(ReplaceAll(html, folder, u"skins/ui/mood")))
            << mood;
    }
}

TEST(ChatSanitizer, NulAndLoneSurrogatesBecomeReplacementCharacters)
{
    // Listed unit by unit, because a string literal converted from a pointer would end at the
    // zero. The unit 0xD83D before x sits in a title attribute that is dropped with its value, so
    // it leaves no replacement character; the later 0xD83D 0xDE00 is a valid pair and stays.
    const std::u16string in{u'a', 0,    u'b', 0xD800, u'c', 0xDC00, u'<',   u'b',   u' ', u't', u'i', u't',
                            u'l', u'e', u'=', 0xD83D, u'x', u'>',   0xD83D, 0xDE00, u'<', u'/', u'b', u'>'};
    const std::u16string out = SanitizeChatHtml(in, ChatLineKind::Member, Context());
    const std::u16string want{u'a', 0xFFFD, u'b',   0xFFFD, u'c', 0xFFFD, u'<', u'b',
                              u'>', 0xD83D, 0xDE00, u'<',   u'/', u'b',   u'>'};
    // Compared as UTF-16, so no conversion stands between a stray surrogate and the check.
    EXPECT_EQ(out, want);
    // The same rule inside an attribute that is kept: two bad units in alt give two replacement
    // characters.
    const std::u16string img = SanitizeChatHtml(
        std::u16string(u"<img alt=\"") + char16_t(0) + char16_t(0xDBFF) + u"\">", ChatLineKind::Member, Context());
    EXPECT_EQ(img, std::u16string(u"<img alt=\"") + char16_t(0xFFFD) + char16_t(0xFFFD) + u"\">");
}

TEST(ChatSanitizer, PicturesOnTheUploadHost)
{
    // The host has to match as a whole and without regard to case. A name before the @ sign, a
    // longer host that begins with the right one, or the right one in the path does not count, and
    // neither does a port above 65535. A port in range and a query are accepted.
    struct Case {
        const char* src;
        bool kept;
    } cases[] = {
        {"http://img.orma.test/a.jpg", true},
        {"HTTPS://IMG.orma.TEST:8443/u/a.jpg?x=1", true},
        {"http://img.orma.test@evil.test/a.jpg", false},
        {"http://img.orma.test.evil.test/a.jpg", false},
        {"http://evil.test/img.orma.test/a.jpg", false},
        {"http:img.orma.test/a.jpg", false},
        {"http://img.orma.test:99999/a.jpg", false},
        {"ftp://img.orma.test/a.jpg", false},
    };
    for (const Case& c : cases) {
        const std::u16string out =
            SanitizeChatHtml(u"<img src=\"" + W(c.src) + u"\">", ChatLineKind::Member, Context());
        // A refused address costs the picture its src but not its tag, so a bare img tag means
        // refused.
        EXPECT_EQ(out != u"<img>", c.kept) << c.src << " -> " << N(out);
    }
    // An empty upload host turns off remote pictures, and an empty program folder local ones, even
    // for addresses that the full context accepts.
    ChatSanitizerContext noHost = Context();
    noHost.uploadHost.clear();
    EXPECT_EQ(N(SanitizeChatHtml(u"<img src=\"http://img.orma.test/a.jpg\">", ChatLineKind::Member, noHost)), "<img>");
    ChatSanitizerContext noFolder = Context();
    noFolder.programFolder.clear();
    EXPECT_EQ(N(SanitizeChatHtml(u"<img src=\"skins/ui/dice/1.gif\">", ChatLineKind::Member, noFolder)), "<img>");
}

TEST(ChatSanitizer, TheDiceFolderOfThePackNamesTheDiceWhereverTheMovieLies)
{
    // The pack gives its dice folder relative to the program; the frame's dice line puts it where
    // the movie's file name stood, in the program's animation folder.
    ChatSanitizerContext packs = Context();
    // Relative, unlike the absolute path in Context, so it has to be found inside the movie's path
    // and not only at its start.
    packs.diceMoviePath = u"resource/flash/dice/";
    struct Case {
        std::string movie, out;
    } cases[] = {
        {kRunDir + "\\yanhua\\resource/flash/dice/?value1=4&value2=2&time=1",
         "<img src=\"skins/ui/dice/4.gif\" alt=\"4\"><img src=\"skins/ui/dice/2.gif\" alt=\"2\">"},
        {"resource/flash/dice/?value1=6&value2=1", "<img src=\"skins/ui/dice/6.gif\" alt=\"6\"><img "
                                                   "src=\"skins/ui/dice/1.gif\" alt=\"1\">"},
        // Only a whole folder name: a longer name ending in the same letters is no dice.
        {kRunDir + "/myresource/flash/dice/?value1=4&value2=2", ""},
    };
    for (const Case& c : cases) {
        // The whole object turns into one picture per value: value1=4 and value2=2 give 4.gif and
        // 2.gif, each with its number as alt text. A movie outside the dice folder leaves nothing.
        const std::u16string in = u"<object><param name=\"movie\" value=\"" + W(c.movie) + u"\"></object>";
        EXPECT_EQ(N(SanitizeChatHtml(in, ChatLineKind::System, packs)), c.out) << c.movie;
    }
}

TEST(ChatSanitizer, LocalPicturesAreWrittenAsTheirTreesPaths)
{
    const std::string f = N(FileUrlOfPath(W(kRunDir)));
    // An empty out means that src is dropped. Kept addresses lose the program folder, get forward
    // slashes, and lose empty and single-dot steps. Question mark, equals sign and hash are
    // escaped because they belong to a local file name here and must not start a query or
    // fragment. The spelling Skins keeps its capital.
    struct Case {
        std::string src, out;
    } cases[] = {
        {f + "/skins/ui/x.gif", "skins/ui/x.gif"},
        {"file://localhost" + kRunDir + "/resource/level/1.gif", "resource/level/1.gif"},
        {kRunDir + "/Skins/Orma/btn.bmp", "Skins/Orma/btn.bmp"},
        {kRunDir + "\\skins\\ui\\a%20b.gif", "skins/ui/a%20b.gif"},
        {"skins/ui/a b.gif", "skins/ui/ab.gif"},  // white space goes before the checks
        {"skins/ui/%E8%A1%A8.gif", "skins/ui/表.gif"},
        {"skins/./ui//x.gif", "skins/ui/x.gif"},
        {"skins/ui/x.gif?v=1#f", "skins/ui/x.gif%3Fv%3D1%23f"},
        {"skins", ""},
        {"config.db", ""},
        {"c:/skins/x.gif", ""},
        {"file://evil.test" + kRunDir + "/skins/x.gif", ""},
        {"skins/%00.gif", ""},
        {"skins/%FF.gif", ""},
    };
    for (const Case& c : cases) {
        const std::u16string out =
            SanitizeChatHtml(u"<img src=\"" + W(c.src) + u"\">", ChatLineKind::Member, Context());
        EXPECT_EQ(N(out), c.out.empty() ? "<img>" : "<img src=\"" + c.out + "\">") << c.src;
    }
}

TEST(ChatSanitizer, RequestRule)
{
    const std::string f = N(FileUrlOfPath(W(kRunDir)));
    // A request must name something inside a permitted folder: the bare skins folder is refused,
    // and so is a path that climbs out of it with two dots. The relative form that the sanitizer
    // writes is refused too, as only its resolved address is requested.
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        {f + "/skins/ui/dice/1.gif", true},
        {f + "/Skins/Orma/x.bmp", true},
        {f + "/resource/level/1.gif", true},
        {f + "/config.db", false},
        {f + "/skins", false},
        {f + "/skins/../usersetting.ini", false},
        {"file:///etc/passwd", false},
        {"http://img.orma.test/x.jpg", true},
        {"http://127.0.0.1:9/x.gif", false},
        {"data:image/gif;base64,R0lG", false},
        {"ormaid://1", false},
        {"skins/ui/dice/1.gif", false},  // requests are absolute
    };
    for (const Case& c : cases) EXPECT_EQ(IsAllowedChatImageRequest(W(c.url), Context()), c.allowed) << c.url;
}

TEST(ChatSanitizer, AllowList)
{
    // System lines may use more than member lines: div and onclick pass only there. Being a system
    // line does not open everything, as script, onerror and id stay refused.
    EXPECT_TRUE(IsAllowedChatElement(u"font", ChatLineKind::Member));
    EXPECT_FALSE(IsAllowedChatElement(u"div", ChatLineKind::Member));
    EXPECT_TRUE(IsAllowedChatElement(u"div", ChatLineKind::System));
    EXPECT_FALSE(IsAllowedChatElement(u"script", ChatLineKind::System));
    EXPECT_TRUE(IsAllowedChatAttribute(u"a", u"oncontextmenu", ChatLineKind::Member));
    EXPECT_FALSE(IsAllowedChatAttribute(u"a", u"onclick", ChatLineKind::Member));
    EXPECT_TRUE(IsAllowedChatAttribute(u"a", u"onclick", ChatLineKind::System));
    EXPECT_TRUE(IsAllowedChatAttribute(u"marquee", u"onmouseout", ChatLineKind::System));
    EXPECT_FALSE(IsAllowedChatAttribute(u"img", u"onerror", ChatLineKind::System));
    EXPECT_FALSE(IsAllowedChatAttribute(u"span", u"id", ChatLineKind::System));
}

// The call link as the view reads it into the call record.
TEST(VcxLink, FieldsFillTheRecord)
{
    // Reads up to the first zero byte, so it also depends on the parser having ended the text
    // inside its field.
    auto text = [](const VideoCallRecord& r, std::size_t offset) {
        return std::string(reinterpret_cast<const char*>(&r) + offset);
    };
    // memcpy reads the number at a byte offset without breaking alignment or aliasing rules.
    auto word = [](const VideoCallRecord& r, std::size_t offset) {
        std::int32_t v;
        std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, 4);
        return v;
    };
    // Each character takes 3 bytes in UTF-8. A limit of 32 bytes would split the 11th, so 10 whole
    // characters, 30 bytes, are expected.
    const std::string han12 = "中中中中中中中中中中中中";  // 36 bytes
    std::string han200;
    // The 512-byte limit falls inside the 171st character, so 170 characters, 510 bytes, remain.
    for (int i = 0; i < 200; ++i) han200 += "文";  // 600 bytes
    // Empty fields count towards the limit of 11. In the row with seq three times, seq:1 is field
    // 1, seq:2 field 10 and seq:3 field 11, so seq ends as 3, while refuse and port come too late
    // and have no effect.
    struct Case {
        const char* name;
        std::string url;
        bool parsed, refuse;
        std::string callId, mediaType;
        std::int32_t seq, callee, port;
    } cases[] = {
        {"every key", "vcx://callid:ab;seq:7;vcbid:3;caller:4;callee:5;mediatype:x/y;action:1;host:2;port:9000", true,
         false, "ab", "x/y", 7, 5, 9000},
        {"upper-case scheme, refusal", "VCX://callee:6;refuse;", true, true, "", "", 0, 6, 0},
        {"no scheme", "callee:6;refuse", false, false, "", "", 0, 0, 0},
        {"call id cut at 32 bytes", "vcx://callid:" + std::string(40, 'c'), true, false, std::string(32, 'c'), "", 0, 0,
         0},
        {"call id cut at a character", "vcx://callid:" + han12, true, false, han12.substr(0, 30), "", 0, 0, 0},
        {"media type cut at 512 bytes", "vcx://mediatype:" + std::string(600, 'm'), true, false, "",
         std::string(512, 'm'), 0, 0, 0},
        {"media type cut at a character", "vcx://mediatype:" + han200, true, false, "", han200.substr(0, 510), 0, 0, 0},
        {"fields after the 11th", "vcx://seq:1;;;;;;;;;seq:2;seq:3;refuse;port:4", true, false, "", "", 3, 0, 0},
        {"the 11th field counts", "vcx://;;;;;;;;;;refuse", true, true, "", "", 0, 0, 0},
        {"last value wins", "vcx://callee:1;callee:2", true, false, "", "", 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoCallRecord r;
        // Filled with a non-zero pattern, so a field the link does not name reads as 0 or empty
        // only if the parser clears it. The row without a scheme expects this even though parsing
        // fails.
        std::memset(&r, 0x5A, sizeof r);
        // Starts as the opposite of the expected value, so the parser has to write it in every
        // case.
        bool refuse = !c.refuse;
        EXPECT_EQ(ParseVcxLink(W(c.url), r, refuse), c.parsed);
        EXPECT_EQ(refuse, c.refuse);
        EXPECT_EQ(text(r, vcxoffset::kCallId), c.callId);
        EXPECT_EQ(text(r, vcxoffset::kMediaType), c.mediaType);
        EXPECT_EQ(word(r, vcxoffset::kSeq), c.seq);
        EXPECT_EQ(word(r, vcxoffset::kCallee), c.callee);
        EXPECT_EQ(VcxCallee(r), static_cast<std::uint32_t>(c.callee));
        EXPECT_EQ(word(r, vcxoffset::kPort), c.port);
    }
}

TEST(VcxLink, Grammar)
{
    // Stricter than the parser: a call id of 33 bytes is refused here, where ParseVcxLink would
    // cut it to 32. Unknown keys, an 11-digit number, digits followed by a letter, and a space
    // before the scheme are refused too. Empty fields, a negative caller and a link with no fields
    // at all are well formed.
    struct Case {
        std::string url;
        bool ok;
    } cases[] = {
        {"vcx://callid:ab.c_1;seq:1;caller:-2;callee:3;vcbid:4;mediatype:a/b+c;action:1;host:2;port:3;", true},
        {"VCX://callee:3;;refuse", true},
        {"vcx://", true},
        {"vcx://evil:1", false},
        {"vcx://callid:" + std::string(33, 'c'), false},
        {"vcx://callid:" + std::string(32, 'c'), true},
        {"vcx://mediatype:" + std::string(513, 'm'), false},
        {"vcx://callid:a b", false},
        {"vcx://callid:<x>", false},
        {"vcx://seq:12345678901", false},
        {"vcx://seq:1x", false},
        {"vcx://refused", false},
        {" vcx://seq:1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWellFormedVcxLink(W(c.url)), c.ok) << c.url;
}

}  // namespace
