/*
 * Checks conversion between UTF-8, UTF-16 and byte code pages, and the ASCII-only number, case and
 * trim helpers, mostly against tables of fixed results. For valid code page text the expected
 * bytes come from glibc's iconv, so a mistake made alike in encoding and decoding cannot hide in a
 * round trip. Ill-formed input must turn into a replacement mark while the rest still converts.
 * The ANSI page is a setting shared by the tests in the process: those that use it expect gbk, and
 * the one that changes it sets gbk again at its end.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Reference conversion straight through glibc's iconv, to check our code page layer against.
std::string IconvFromUtf8(const std::string& utf8, const char* to)
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The 16 spare bytes keep the buffer non-empty even for empty input.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t oLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &oLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    // oLeft now counts the unused bytes. Eight three-byte characters (24 bytes) get a buffer of
    // 112; as GBK they leave 96 free, so 16 remain.
    out.resize(out.size() - oLeft);
    return out;
}

struct Utf8Case {
    const char* name;
    std::string input;
    std::u16string expected;
};

TEST(Utf8ToUtf16, EveryIllFormedSequenceBecomesOneReplacement)
{
    // A cut-off but so far valid prefix counts as one sequence: F0 9F 98 before 'z' gives one
    // U+FFFD. Where the second byte can never follow the lead, as 80 after E0, each byte is
    // replaced by itself, so E0 80 AF gives three.
    const std::vector<Utf8Case> cases = {
        {"ascii", "abc", u"abc"},
        {"two byte", "\xC3\xA9", u"\u00E9"},
        {"three byte", "\xE7\x99\xBB", u"\u767B"},
        {"four byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong nul", "a\xC0\x80z", u"a\uFFFD\uFFFDz"},
        {"overlong three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above 10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated three at end", "ab\xE7\x99", u"ab\uFFFD"},
        {"truncated four then ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"truncated then valid", "\xE7\xE7\x99\xBB", u"\uFFFD\u767B"},
        {"FE FF bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"empty", "", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::Utf8ToUtf16(c.input), c.expected) << c.name;
}

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementAndPairsCombine)
{
    EXPECT_EQ(plat::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // Low DC00 followed by high D83D is the wrong order for a pair, so both are replaced singly.
    // The last unit also covers a high surrogate at the end of the text.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D};
    // The literal is split before 'b' because a hex escape takes in all hex digits that follow:
    // "\xBDb" would be read as one number.
    EXPECT_EQ(plat::Utf16ToUtf8(std::u16string_view(lone, 5)), "a\xEF\xBF\xBD"
                                                               "b\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::u16string text = u"登录服务器成功！ abc \u00E9\U0001F600";
    EXPECT_EQ(plat::Utf8ToUtf16(plat::Utf16ToUtf8(text)), text);
}

TEST(CodePage, GbkRoundTripMatchesIconv)
{
    const std::u16string text = u"登录服务器成功！";
    const std::string reference = IconvFromUtf8(plat::Utf16ToUtf8(text), "GBK");
    // Eight characters of two GBK bytes each. The assertion ends the test if the reference itself
    // is incomplete.
    ASSERT_EQ(reference.size(), 16u);

    // WideToAnsi and AnsiToWide take no page name, so the comparison holds only while the setting
    // is gbk.
    ASSERT_EQ(plat::AnsiCodePage(), "gbk");
    EXPECT_EQ(plat::WideToAnsi(text), reference);
    EXPECT_EQ(plat::AnsiToWide(reference), text);
    // Aliases, the bare number and upper case must all lead to the same conversion.
    for (const char* name : {"gbk", "gb2312", "cp936", "936", "GBK"}) {
        std::string bytes;
        std::u16string back;
        ASSERT_TRUE(plat::EncodeCodePage(text, name, bytes)) << name;
        EXPECT_EQ(bytes, reference) << name;
        ASSERT_TRUE(plat::DecodeCodePage(bytes, name, back)) << name;
        EXPECT_EQ(back, text) << name;
    }
}

TEST(CodePage, NamedCodePagesAgreeWithIconv)
{
    struct Case {
        const char* name;
        const char* iconvName;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"big5", "BIG5", u"中文測試"},
        {"shift_jis", "SHIFT_JIS", u"日本語テキスト"},
        {"iso-8859-1", "ISO-8859-1", u"caf\u00E9 \u00FF"},
        {"windows-1252", "CP1252", u"\u20AC \u201Cq\u201D"},
        {"us-ascii", "ASCII", u"plain text"},
        {"utf-8", "UTF-8", u"登录 \U0001F600"},
    };
    for (const auto& c : cases) {
        const std::string reference = IconvFromUtf8(plat::Utf16ToUtf8(c.text), c.iconvName);
        std::string bytes;
        std::u16string back;
        ASSERT_TRUE(plat::EncodeCodePage(c.text, c.name, bytes)) << c.name;
        EXPECT_EQ(bytes, reference) << c.name;
        // Decoding starts from iconv's bytes, not from the ones just encoded, so each direction is
        // checked by itself.
        ASSERT_TRUE(plat::DecodeCodePage(reference, c.name, back)) << c.name;
        EXPECT_EQ(back, c.text) << c.name;
    }
    std::u16string out;
    std::string bytes;
    // An unknown page is reported as false instead of falling back to another page.
    EXPECT_FALSE(plat::DecodeCodePage("x", "no-such-page", out));
    EXPECT_FALSE(plat::EncodeCodePage(u"x", "no-such-page", bytes));
}

TEST(CodePage, InvalidBytesBecomeReplacementAndDecodingGoesOn)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // A bad trail byte is not swallowed with its lead: 81 20 gives U+FFFD and then the space. A
    // lead at the very end, B5 without C7, gives one mark.
    const std::vector<Case> cases = {
        {"lead with bad trail",
         "\x81\x20"
         "abc",
         u"\uFFFD abc"},
        {"lone 0xFF",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"cut at end", "ab\xB5", u"ab\uFFFD"},
        {"valid after invalid", "\xFF\xB5\xC7", u"\uFFFD\u767B"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        ASSERT_TRUE(plat::DecodeCodePage(c.bytes, "gbk", out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    std::u16string ascii;
    ASSERT_TRUE(plat::DecodeCodePage("a\x80z", "us-ascii", ascii));
    EXPECT_EQ(ascii, u"a\uFFFDz");
}

TEST(CodePage, UnencodableCharactersBecomeQuestionMarks)
{
    std::string out;
    // The emoji is two UTF-16 units but one character, so it yields a single '?'.
    ASSERT_TRUE(plat::EncodeCodePage(u"a\U0001F600b", "gbk", out));
    EXPECT_EQ(out, "a?b");
    const char16_t lone[] = {u'x', 0xDC00, u'y'};
    // out still holds "a?b" here, so the next check also shows that the result replaces old
    // content and is not appended.
    ASSERT_TRUE(plat::EncodeCodePage(std::u16string_view(lone, 3), "gbk", out));
    EXPECT_EQ(out, "x?y");
    ASSERT_TRUE(plat::EncodeCodePage(u"\u767B", "us-ascii", out));
    EXPECT_EQ(out, "?");
}

TEST(CodePage, CutToSlotStopsAtCharacterBoundaries)
{
    // "\u767B" is two GBK bytes (B5 C7); the emoji has no GBK form and becomes one '?'.
    struct Row {
        // max counts bytes of the encoded result, not characters: "ab" plus a two-byte character
        // needs 4, so a limit of 3 leaves "ab".
        std::u16string text;
        std::size_t max;
        std::string expected;
    };
    const Row rows[] = {
        {u"abc", 3, "abc"},
        {u"abcd", 3, "abc"},
        {u"a\u767B", 3, "a\xB5\xC7"},
        {u"ab\u767B", 3, "ab"},  // never half a character
        {u"\u767B\u767B", 3, "\xB5\xC7"},
        {u"a\U0001F600bc", 3, "a?b"},
        {u"", 0, ""},
        {u"x", 0, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(plat::WideToAnsiCut(r.text, r.max), r.expected) << r.max;
    // 40 characters make 80 bytes. A limit of 64 holds exactly 32 of them; with a leading 'a', 1 +
    // 31 * 2 = 63 fits and the next character would reach 65.
    const std::u16string long63(40, u'\u767B');
    EXPECT_EQ(plat::WideToAnsiCut(long63, 64).size(), 64u);
    EXPECT_EQ(plat::WideToAnsiCut(u"a" + long63, 64).size(), 63u);
}

TEST(CodePage, AnsiCodePageIsASetting)
{
    plat::SetAnsiCodePage("windows-1252");
    EXPECT_EQ(plat::AnsiToWide("\x80"), u"\u20AC");
    plat::SetAnsiCodePage("no-such-page");  // ignored
    EXPECT_EQ(plat::AnsiCodePage(), "windows-1252");
    // Needed for the other tests too, since the setting outlives this one.
    plat::SetAnsiCodePage("gbk");
    EXPECT_EQ(plat::AnsiToWide("\xB5\xC7"), u"\u767B");
}

TEST(WideToInt, SaturatesLikeTheMsvcRuntime)
{
    struct Case {
        std::u16string text;
        int expected;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character. In "-
    // 5" the blank after the sign ends the number before it starts, so the result is 0. Values
    // beyond the range stick at the nearest limit instead of wrapping.
    const std::vector<Case> cases = {
        {u"42", 42},
        {u"  \t\n-17", -17},
        {u"+5", 5},
        {u"12abc", 12},
        {u"abc", 0},
        {u"", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"99999999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"-0", 0},
        {u"\u0663", 0},  // a non-ASCII digit is no digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_wtoi(c.text.c_str()), c.expected) << plat::Utf16ToUtf8(c.text);
        // _wtol is held to the same 32-bit limits, even where the native long has 64 bits.
        EXPECT_EQ(_wtol(c.text.c_str()), c.expected) << plat::Utf16ToUtf8(c.text);
        EXPECT_EQ(plat_atoi(plat::Utf16ToUtf8(c.text).c_str()), c.expected) << plat::Utf16ToUtf8(c.text);
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(plat_atoi(nullptr), 0);
    EXPECT_EQ(_wtoi64(u"9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(_wtoi64(u"9223372036854775808"), LLONG_MAX);
    EXPECT_EQ(_wtoi64(u"-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(_wtoi64(u"-9223372036854775809"), LLONG_MIN);
    // This is 2 to the power 32; a detour through a 32-bit value would lose it.
    EXPECT_EQ(_wtoi64(u"4294967296"), 4294967296LL);
}

TEST(AsciiClasses, AreSafeForEveryByteAndIgnoreTheLocale)
{
    // Runs through all 16-bit units, but checks only those from 0x80 up: they belong to no class
    // and keep their value in both case conversions. The lines after the loop sample the ASCII
    // range.
    for (unsigned c = 0; c < 0x10000; ++c) {
        bool ascii = c < 0x80;
        if (!ascii) {
            EXPECT_FALSE(plat::IsAsciiSpace(c) || plat::IsAsciiDigit(c) || plat::IsAsciiAlpha(c) ||
                         plat::IsAsciiAlnum(c) || plat::IsAsciiXDigit(c))
                << c;
            EXPECT_EQ(plat::AsciiToLower(c), c);
            EXPECT_EQ(plat::AsciiToUpper(c), c);
        }
    }
    EXPECT_TRUE(plat::IsAsciiSpace('\v'));
    EXPECT_TRUE(plat::IsAsciiXDigit('F'));
    EXPECT_FALSE(plat::IsAsciiXDigit('g'));
    EXPECT_EQ(plat::AsciiToLower('Q'), static_cast<unsigned>('q'));
}

TEST(TextHelpers, CaseFoldingTrimmingAndLength)
{
    EXPECT_TRUE(plat::EqualsNoCase(u"Skins\\ORMA", u"skins\\orma"));
    EXPECT_FALSE(plat::EqualsNoCase(u"\u00C9", u"\u00E9"));  // only ASCII letters fold
    EXPECT_FALSE(plat::EqualsNoCase(u"ab", u"abc"));
    EXPECT_TRUE(plat::EqualsNoCase(std::string_view("MAIN.skin"), std::string_view("main.SKIN")));
    EXPECT_EQ(plat::ToLowerAscii(u"AbC\u00C9"), u"abc\u00C9");
    // Only the ends are trimmed; the blank between x and y stays.
    EXPECT_EQ(plat::TrimWide(u" \t\r\n\v\fx y \r\n"), u"x y");
    EXPECT_EQ(plat::Trim("   "), "");
    EXPECT_EQ(plat::WideLength(u"登录"), 2u);
    EXPECT_EQ(plat::WideLength(nullptr), 0u);
}

}  // namespace
