// The chat text markup: tables of texts in and texts out, over the generated resource pack
// (emoticons 1 to 185, action emoticons 1 to 16) and the program folder of the run tree. Digests
// are checked against OpenSSL.
#include "chat/chat_markup.h"

#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// Checks the functions that turn chat text into HTML: escaping, signed image tags, emoticon and
// message codes, mood greetings, and finding user links in a finished line. Most tests run a table
// of inputs through one function and compare the whole output. Tests on WithPack load the resource
// pack and publish it in g_pResourceMrg, which the code expansions need; the plain ChatMarkup
// tests run without it. Expected picture URLs all start from the run folder, and signatures are
// computed a second time with OpenSSL.
std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string N(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

// Set at build time; the fixture checks that the program really runs from this folder, since the
// expected URLs are built on it.
const std::string kRunDir = ORMA_RUN_DIR;

// Works out the expected signature on its own: the MD5 of the source's UTF-8 bytes followed by the
// salt, as 32 lower-case hex digits. Should the salt change, this copy and the fixed digest in the
// signature test must change with it.
std::string OpensslSignature(const std::string& src)
{
    const std::string data = src + "mintcanvas";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    char hex[33];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator;
    // the last one lands in hex[32], the final place of the 33.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

std::u16string RunFileUrl(const std::string& relative) { return FileUrlOfPath(W(kRunDir + "/" + relative)); }

// Loads the pack before each test and releases it afterwards. Any test that expects codes to
// become pictures needs this fixture, because without a resource manager they stay as typed.
class WithPack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(N(GetModuleDirectory()), kRunDir) << "the test runs from the run folder";
        ASSERT_TRUE(Res_InitializeConfigfile(W(kRunDir + "/config.db").c_str(), W(kRunDir + "/resource").c_str()))
            << Res_LastError();
        // The functions under test take no manager as an argument and find it through this global,
        // so loading the pack alone is not enough.
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override { Res_UnInitializeResMrg(); }
};

// ---- escaping -------------------------------------------------------------------------------

TEST(ChatMarkup, EscapeHtmlSpecialChars)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain 文字", "plain 文字"},
        {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
        // "&" goes first: the entities the other replacements write are not escaped again, but
        // an entity in the text is.
        {"&lt;", "&amp;lt;"},
        {"&amp;&quot;", "&amp;amp;&amp;quot;"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
    };
    for (const Case& c : cases) {
        std::u16string text = W(c.in);
        // The text is changed in place, so each row works on its own copy.
        EscapeHtmlSpecialChars(text);
        EXPECT_EQ(N(text), c.out) << c.in;
    }
}

TEST(ChatMarkup, SignatureIsTheMd5OfSourceAndSalt)
{
    // A fixed digest pins the salt and the hash without the helper, which could otherwise be wrong
    // in the same way as the code.
    EXPECT_EQ(N(SignImageSource(u"a.gif")), "31c96f552e5bcaace3c5e1d0de2a4107");
    // The rows include an empty source, where only the salt is hashed, and non-ASCII text, which
    // is hashed as UTF-8.
    for (const char* src : {"a.gif", "", "http://img.example/上传/1.jpg", "x\"y"})
        EXPECT_EQ(N(SignImageSource(W(src))), OpensslSignature(src)) << src;
}

TEST(ChatMarkup, ImageTagWalks)
{
    const std::string good = OpensslSignature("a.gif");
    std::string upper = good;
    // toupper is defined only for values of unsigned char and EOF, hence the inner cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string tag = "<img id='" + good + "' src=\"a.gif\"></img>";
    // Each input has two expected results: keepSigned for the walk that keeps a tag whose id is
    // the signature of its src, and keepMatching for the walk that keeps a tag whose id equals the
    // given key.
    struct Case {
        std::string name, in, keepSigned, keepMatching;  // matching key: "123"
    };
    // A tag is kept only when it is complete: id in apostrophes, a src and the closing </img>.
    // Whatever fails is escaped like ordinary text and not dropped, so the reader sees what was
    // typed. The signed tag fails the second walk because its id is a digest, not 123.
    const Case cases[] = {
        {"plain text", "a<b", "a&lt;b", "a&lt;b"},
        {"signed tag kept", "x" + tag + "y", "x" + tag + "y",
         "x&lt;img id='" + good + "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;y"},
        {"text around escaped", "<b>" + tag + "&", "&lt;b&gt;" + tag + "&amp;",
         "&lt;b&gt;&lt;img id='" + good + "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;&amp;"},
        {"upper-case digest fails", "<img id='" + upper + "' src=\"a.gif\"></img>",
         "&lt;img id='" + upper + "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;",
         "&lt;img id='" + upper + "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;"},
        {"unclosed tag: all escaped", "<img id='" + good + "' src=\"a.gif\"> <b>",
         "&lt;img id='" + good + "' src=&quot;a.gif&quot;&gt; &lt;b&gt;",
         "&lt;img id='" + good + "' src=&quot;a.gif&quot;&gt; &lt;b&gt;"},
        {"no closing apostrophe", "<img id='" + good + " src=\"a.gif\"></img>",
         "&lt;img id='" + good + " src=&quot;a.gif&quot;&gt;&lt;/img&gt;",
         "&lt;img id='" + good + " src=&quot;a.gif&quot;&gt;&lt;/img&gt;"},
        {"no src=", "<img id='" + good + "' alt=\"a.gif\"></img>",
         "&lt;img id='" + good + "' alt=&quot;a.gif&quot;&gt;&lt;/img&gt;",
         "&lt;img id='" + good + "' alt=&quot;a.gif&quot;&gt;&lt;/img&gt;"},
        {"matching key kept", "<img id='123' src=\"u/1.jpg\"></img>",
         "&lt;img id='123' src=&quot;u/1.jpg&quot;&gt;&lt;/img&gt;", "<img id='123' src=\"u/1.jpg\"></img>"},
        {"key compared exactly", "<img id='1234' src=\"u/1.jpg\"></img><img id='12' src=\"v\"></img>",
         "&lt;img id='1234' src=&quot;u/1.jpg&quot;&gt;&lt;/img&gt;&lt;img id='12' src=&quot;v&quot;&gt;&lt;/img&gt;",
         "&lt;img id='1234' src=&quot;u/1.jpg&quot;&gt;&lt;/img&gt;&lt;img id='12' src=&quot;v&quot;&gt;&lt;/img&gt;"},
        // A kept tag passes with whatever it holds; cleaning it is the sanitizer's work.
        {"kept with its extras", "<img id='" + good + "' src=\"a.gif\" onerror=\"x()\"></img>",
         "<img id='" + good + "' src=\"a.gif\" onerror=\"x()\"></img>",
         "&lt;img id='" + good + "' src=&quot;a.gif&quot; onerror=&quot;x()&quot;&gt;&lt;/img&gt;"},
        {"two tags", tag + "-" + tag, tag + "-" + tag,
         "&lt;img id='" + good + "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;-&lt;img id='" + good +
             "' src=&quot;a.gif&quot;&gt;&lt;/img&gt;"},
    };
    // Both walks run over every input, so a tag valid for one is also shown to be refused by the
    // other.
    for (const Case& c : cases) {
        EXPECT_EQ(N(EscapeChatHtmlKeepSignedImages(W(c.in))), c.keepSigned) << c.name;
        EXPECT_EQ(N(EscapeChatHtmlKeepMatchingImages(W(c.in), u"123")), c.keepMatching) << c.name;
    }
}

// ---- emoticon codes ---------------------------------------------------------------------------

TEST(ChatMarkup, WeightedLength)
{
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"@@0", 3},
        {"@@186", 5},
        {"@@185", 5 + 80},
        {"@@1", 3 + 80},
        {"a@@1b@@2c", 9 + 160},
        {"@@0185", 6 + 80},  // leading zeros: the number still counts
        {"@@000", 5},
        // A marker without digits steps over one character: "@@@@1" counts nothing.
        {"@@@@1", 5},
        {"@@", 2},
        {"@@99999999999", 13},  // saturates, out of range
        {"表情@@12", 6 + 80},
    };
    // The length is the number of UTF-16 units plus 80 for each code from 1 to 185: a@@1b@@2c has
    // 9 units and two codes, so 169. In @@@@1 a scan that went on right after the first marker
    // would find @@1 and give 85; the expected 5 rules that out.
    for (const Case& c : cases)
        EXPECT_EQ(GetTextLengthWithEmoticons(W(c.text), kEmoticonCodeMarker, kEmoticonCodeWeight), c.length) << c.text;
    // With no marker there are no codes, so the plain length is left.
    EXPECT_EQ(GetTextLengthWithEmoticons(u"@@1", nullptr, 80), 3);
    EXPECT_EQ(GetTextLengthWithEmoticons(u"##5x", u"##", 7), 4 + 7);
}

TEST_F(WithPack, EmoticonCodesBecomePictures)
{
    const std::u16string one = u"<img align=\"absmiddle\" src=\"" + RunFileUrl("skins/ui/emotion/1.gif") + u"\">";
    const std::u16string n185 = u"<img align=\"absmiddle\" src=\"" + RunFileUrl("skins/ui/emotion/185.gif") + u"\">";
    struct Case {
        std::u16string in, out;
    };
    // The digits are read as a number, so @@01 gives picture 1. Numbers outside the pack's range
    // and a marker without digits stay as typed, even right after a code that was replaced.
    const Case cases[] = {
        {u"hi @@1!", u"hi " + one + u"!"},
        {u"@@01", one},
        {u"@@185@@186@@0@@", n185 + u"@@186@@0@@"},
        {u"@@1@@1", one + one},
        {u"no code", u"no code"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        ReplaceEmoticonCodesWithImages(text);
        EXPECT_EQ(N(text), N(c.out)) << N(c.in);
    }
}

TEST(ChatMarkup, WithoutResourceManagerCodesStay)
{
    // The test means something only while no manager is published, so it stops here if one is.
    ASSERT_EQ(g_pResourceMrg.load(), nullptr);
    std::u16string text = u"@@1 {!2-1-5!}";
    ReplaceEmoticonCodesWithImages(text);
    ExpandMessageCodes(text, 5);
    EXPECT_EQ(N(text), "@@1 {!2-1-5!}");
}

// ---- message codes ----------------------------------------------------------------------------

TEST_F(WithPack, MessageCodesExpandOnlyForTheirNumber)
{
    // Message codes write a shorter image tag than @@ codes do: no align, and closed with />.
    const std::u16string emoticon = u"<img src=\"" + RunFileUrl("skins/ui/emotion/1.gif") + u"\"/>";
    // Builds the whole expected table for an action. The sender goes in as given, so callers pass
    // it already escaped; 你 always stands between the two halves, and the time gets a line of its
    // own.
    auto action = [](const std::u16string& picture, const std::u16string& sender, const std::u16string& t1,
                     const std::u16string& t2, const std::u16string& t3) {
        return u"<table background=\"" + RunFileUrl("skins/ui/ActEmotions/bg1.gif") +
               u"\" width=\"550px\" height=\"51px\">\r\n<tr>\r\n<td width=\"24px\"><img src=\"" + picture +
               u"\" /></td>\r\n<td style=\"font-size:12px\"><font color=\"#000000\">" + sender + t1 + u"你" + t2 +
               u"<br />" + t3 + u"</font></td>\r\n</tr>\r\n</table>\r\n";
    };
    const std::u16string act1 = RunFileUrl("skins/ui/ActEmotions/1.gif");
    // An action number without a picture of its own, such as 99 below, still expands and shows
    // this picture.
    const std::u16string fallback = RunFileUrl("skins/ui/ActEmotions/default.gif");
    // Member 77 is in the room under a nickname that holds markup: it shows as text.
    const NicknameLookup room = [](std::int32_t id, std::u16string& nick) {
        if (id != 77) return false;
        nick = u"<b>Bob&\"</b>";
        return true;
    };
    struct Case {
        const char* name;
        std::u16string in, out;
    };
    // The third field must equal 123, the number passed in the loop below, or the code stays as
    // typed. In {!2-{!2-1-123!} the outer start matches nothing and remains text, while the inner
    // code still expands. An extra dash in an action moves c into the time's place and leaves
    // 12:00:00-77 where the id should be, so that code stays whole.
    const Case cases[] = {
        {"emoticon", u"a{!2-1-123!}b", u"a" + emoticon + u"b"},
        {"other number", u"{!2-1-124!}", u"{!2-1-124!}"},
        {"fourth field", u"{!2-1-123-x!}", emoticon},
        {"unknown emoticon", u"{!2-999-123!}", u"{!2-999-123!}"},
        {"not digits", u"{!2-1a-123!}{!x-1-123!}{!2-1-12 3!}", u"{!2-1a-123!}{!x-1-123!}{!2-1-12 3!}"},
        {"missing dash", u"{!2-1!}{!2!}{!!}", u"{!2-1!}{!2!}{!!}"},
        {"other type", u"{!3-1-123!}", u"{!3-1-123!}"},
        {"no end", u"{!2-1-123", u"{!2-1-123"},
        {"two codes", u"{!2-1-123!}{!2-1-123!}", emoticon + emoticon},
        {"inner start", u"{!2-{!2-1-123!}", u"{!2-" + emoticon},
        {"mood", u"{!10-3-123!}", MakeMoodGreeting(3)},
        {"mood 11 stays", u"{!10-11-123!}", u"{!10-11-123!}"},
        {"mood 0 bare marker", u"{!10-0-123!}", u"[<SOOTE-FLOWERS:0-->]"},
        {"action", u"{!9-1-123-拍了拍-的肩膀-12:30:45-77!}",
         action(act1, u"&lt;b&gt;Bob&amp;&quot;&lt;/b&gt;", u"拍了拍", u"的肩膀", u"12:30:45")},
        {"action, sender not in the room", u"{!9-1-123-a-b-12:00:00-78!}",
         action(act1, u"78", u"a", u"b", u"12:00:00")},
        {"action without its picture", u"{!9-99-123-a-b-c-77!}",
         action(fallback, u"&lt;b&gt;Bob&amp;&quot;&lt;/b&gt;", u"a", u"b", u"c")},
        {"dash in a half shifts the fields", u"{!9-1-123-a-b-c-12:00:00-77!}", u"{!9-1-123-a-b-c-12:00:00-77!}"},
        {"action fields missing", u"{!9-1-123-a-b!}{!9-1-123!}", u"{!9-1-123-a-b!}{!9-1-123!}"},
        {"action, other number", u"{!9-1-5-a-b-c-77!}", u"{!9-1-5-a-b-c-77!}"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        ExpandMessageCodes(text, 123, room);
        EXPECT_EQ(N(text), N(c.out)) << c.name;
    }
    // Without a room to look in, the sender's id stands.
    std::u16string text = u"{!9-1-7-a-b-c-77!}";
    // The lookup is left out here, so even 77, whom the lookup above knows, is shown by id.
    ExpandMessageCodes(text, 7);
    EXPECT_EQ(N(text), N(action(act1, u"77", u"a", u"b", u"c")));
}

TEST(ChatMarkup, MessageNumberPlaceholder)
{
    // Every placeholder is replaced, inside a code or outside it, and two in a row give 777777.
    EXPECT_EQ(N(ReplaceMessageNumberPlaceholder(u"{!2-1-*#$bo@&*!}x*#$bo@&**#$bo@&*", 777)), "{!2-1-777!}x777777");
    EXPECT_EQ(N(ReplaceMessageNumberPlaceholder(u"none", 1)), "none");
}

// ---- moods ------------------------------------------------------------------------------------

TEST(ChatMarkup, MoodGreetings)
{
    // Mood 0 gives its bare marker back, while numbers outside 0 to 10 give an empty string.
    EXPECT_EQ(N(MakeMoodGreeting(0)), "[<SOOTE-FLOWERS:0-->]");
    EXPECT_EQ(N(MakeMoodGreeting(11)), "");
    EXPECT_EQ(N(MakeMoodGreeting(-1)), "");
    const std::u16string folder = RunFileUrl("skins/ui/mood");
    // Every real mood must give HTML in which neither the path placeholder nor a mood marker is
    // left.
    for (int mood = 1; mood <= 10; ++mood) {
        const std::u16string html = MakeMoodGreeting(mood);
        ASSERT_FALSE(html.empty()) << mood;
        EXPECT_EQ(html.find(kMoodPathPlaceholder), std::u16string::npos) << mood;
        EXPECT_EQ(html.find(u"SOOTE"), std::u16string::npos) << mood;
        // Pictures come from the mood folder only, as file URLs.
        std::size_t at = 0;
        while ((at = html.find(u"src=\"", at)) != std::u16string::npos) {
            // Steps over the five characters of src=" so that the comparison starts at the address
            // itself.
            at += 5;
            // The slash is part of the comparison, so a folder whose name only begins with mood
            // does not pass.
            EXPECT_EQ(html.compare(at, folder.size() + 1, folder + u"/"), 0) << mood;
        }
    }
    // The pictures each greeting shows, by file, where the greetings' table fixes how many.
    struct PictureCount {
        int mood;
        const char16_t* file;  // null: no picture at all
        int count;
    };
    const PictureCount counts[] = {
        {1, nullptr, 0},  {3, nullptr, 0},  {4, nullptr, 0},  {9, nullptr, 0},   {5, u"1.gif", 4},
        {2, u"3.gif", 3}, {2, u"8.gif", 3}, {7, u"4.gif", 3}, {10, u"9.gif", 3},
    };
    for (const PictureCount& row : counts) {
        const std::u16string html = MakeMoodGreeting(row.mood);
        // The slash before the name and the quote after it make the match exact, so 1.gif is not
        // counted inside 11.gif. A null file counts every image tag, to show that there are none.
        const std::u16string needle = row.file ? folder + u"/" + row.file + u"\"" : std::u16string(u"<img");
        int found = 0;
        for (std::size_t at = html.find(needle); at != std::u16string::npos; at = html.find(needle, at + 1)) ++found;
        EXPECT_EQ(found, row.count) << "mood " << row.mood;
    }

    const std::u16string with = MakeMoodGreeting(2);
    EXPECT_NE(with.find(u"太"), std::u16string::npos);
    EXPECT_NE(with.find(folder + u"/3.gif\" width=\"41\" height=\"40\""), std::u16string::npos);

    // Only the first marker is replaced: 11 is out of range, the third has no number and the last
    // lacks its full ending. All three must come through unchanged.
    std::u16string html = u"x[<SOOTE-FLOWERS:3-->]y[<SOOTE-FLOWERS:11-->]z[<SOOTE-FLOWERS:-->][<SOOTE-FLOWERS:4--]";
    ExpandMoodMarkers(html);
    EXPECT_EQ(N(html),
              N(u"x" + MakeMoodGreeting(3) + u"y[<SOOTE-FLOWERS:11-->]z[<SOOTE-FLOWERS:-->][<SOOTE-FLOWERS:4--]"));
}

// ---- user links --------------------------------------------------------------------------------

TEST(ChatMarkup, UserLinks)
{
    const std::u16string two = u"<a href=ormaid://12 oncontextmenu=getMousePoint('12')>bob</a> 对 "
                               u"<a href=ormaid://34 oncontextmenu=getMousePoint('34')>amy</a>说:hi";
    struct Case {
        const char* name;
        std::u16string line;
        int firstId, firstName, secondId, secondName;
    };
    // The expected start is the position of the name's first character in the line, computed here
    // so that the rows hold if the link text changes.
    const int bob = static_cast<int>(two.find(u"bob"));
    const int amy = static_cast<int>(two.find(u"amy"));
    const std::u16string coloured = u"<a style='color:#0066CC' href=ormaid://5 oncontextmenu=getMousePoint('5')>名</a>";
    // The name starts three units after the id's first digit when the id has one digit and the
    // quote, bracket and > follow: in getMousePoint('x')>n the id is at 15, its closing quote at
    // 16 and the name at 19. When the line ends sooner the start stops at its length, 18 for
    // getMousePoint('7'). A closed quote without a number gives id 0, an unclosed one -1.
    const Case cases[] = {
        {"two links", two, 12, bob, 34, amy},
        {"one coloured link", coloured, 5, static_cast<int>(coloured.find(u"名")), -1, -1},
        {"none", u"<font color=green>【系统】</font>", -1, -1, -1, -1},
        {"quote not closed", u"getMousePoint('7", -1, -1, -1, -1},
        {"second quote not closed", u"getMousePoint('7')>a getMousePoint('8", 7, 19, -1, -1},
        {"not a number", u"getMousePoint('x')>n", 0, 19, -1, -1},
        {"line ends at the quote", u"getMousePoint('7')", 7, 18, -1, -1},
        {"second line ends at the quote", u"getMousePoint('7')>a getMousePoint('8'", 7, 19, 8, 38},
    };
    for (const Case& c : cases) {
        // 99 is no expected result, so an output that is left unwritten shows up.
        int id = 99, start = 99;
        ParseFirstUserLink(c.line, id, start);
        EXPECT_EQ(id, c.firstId) << c.name;
        EXPECT_EQ(start, c.firstName) << c.name;
        // The variables still hold the first link's values, so a row expecting -1 also proves that
        // they are overwritten when there is no second link.
        ParseSecondUserLink(c.line, id, start);
        EXPECT_EQ(id, c.secondId) << c.name;
        EXPECT_EQ(start, c.secondName) << c.name;
    }
}

}  // namespace
