// The small text helpers, the keyed text routine, text fitting and the random call-id bytes.
#include "foundation/util/text_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

TEST(TextUtils, SmallTextFunctionsTable)
{
    EXPECT_EQ(AbbreviateText(u"abcdef"), u"abcdef");
    // Up to six characters pass unchanged; from seven on the result is the first seven and a dot.
    // Seven characters therefore gain a dot although nothing is cut.
    EXPECT_EQ(AbbreviateText(u"abcdefg"), u"abcdefg.");
    EXPECT_EQ(AbbreviateText(u"abcdefgh"), u"abcdefg.");
    EXPECT_EQ(AbbreviateText(u""), u"");
    // The limit counts UTF-16 units, not UTF-8 bytes: eight ideographs are cut to seven.
    EXPECT_EQ(AbbreviateText(u"一二三四五六七八"), u"一二三四五六七.");

    // Each value is exactly representable as a double, so no rounding blurs the texts. Trailing
    // zeros and a bare point disappear, and 1e20 is written without an exponent.
    const std::pair<double, std::u16string> numbers[] = {
        {2.5, u"2.5"},
        {3.0, u"3"},
        {0.125, u"0.125"},
        {10.0, u"10"},
        {0.0, u"0"},
        {-1.5, u"-1.5"},
        {1e20, u"100000000000000000000"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(FormatNumberTrimmed(value), text) << value;

    EXPECT_EQ(ColorToHtmlString(RGB(255, 0, 0)), u"#ff0000");
    // Three different channel values, so swapped channels would show.
    EXPECT_EQ(ColorToHtmlString(RGB(0x12, 0xAB, 0xCD)), u"#12abcd");

    EXPECT_FALSE(IsAllDigits(u""));
    EXPECT_FALSE(IsAllDigits(u"-1"));
    EXPECT_FALSE(IsAllDigits(u"12a"));
    EXPECT_FALSE(IsAllDigits(u"１２"));  // full-width digits are not digits here
    EXPECT_TRUE(IsAllDigits(u"123"));

    unsigned char zeros[16] = {};
    EXPECT_EQ(FormatHex16(nullptr), "(null)");
    EXPECT_EQ(FormatHex16(zeros), std::string(32, '0'));
    const unsigned char bytes[16] = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7E};
    const std::string first = FormatHex16(bytes);
    EXPECT_EQ(first, "0001ABFF10000000000000000000007E");
    EXPECT_EQ(FormatHex16(zeros), std::string(32, '0'));
    EXPECT_EQ(first, "0001ABFF10000000000000000000007E") << "an earlier result must not change";
}

// The sequence the routine subtracts: key[0], key[1..n-1], 0, key[1..n-1], 0, ...
std::string AddKeySequence(const std::string& plain, const std::string& key)
{
    std::string out = plain;
    std::size_t j = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // For key "ab" the bytes added are 'a', 'b', 0, 'b', 0, 'b' and so on. key[0] is used
        // once, because after the zero step j restarts at 1.
        const unsigned char k = j < key.size() ? static_cast<unsigned char>(key[j]) : 0;
        // The sum wraps modulo 256, and the subtraction undoes that.
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + k);
        if (j >= key.size()) j = 0;
        ++j;
    }
    return out;
}

TEST(SubtractRepeatingKey, OneCharacterKeyChangesOnlyTheFirstByte)
{
    char text[] = "hello";
    // 'h' - 1 is 'g'. After its single character the key yields only zeros, so "ello" stays and
    // the length is still 5.
    EXPECT_EQ(SubtractRepeatingKey(text, "\x01"), 5u);
    EXPECT_STREQ(text, "gello");
}

TEST(SubtractRepeatingKey, RoundTripWithTheRoomLinkKey)
{
    // Twelve characters, so positions 12, 24 and 36 meet the zero step.
    const std::string key = "pulsekit739%";
    // Bytes chosen so that no deciphered byte is zero; long enough to wrap the key thrice.
    std::string plain;
    // The largest sum possible is 'Z' + 'u' = 90 + 117 = 207, so no enciphered byte wraps to zero
    // and ends the buffer early.
    for (int i = 0; i < 40; ++i) plain.push_back(static_cast<char>('A' + i % 26));
    const std::string cipher = AddKeySequence(plain, key);
    std::vector<char> buf(cipher.begin(), cipher.end());
    // The routine takes no length, so the buffer needs its own terminator.
    buf.push_back('\0');
    EXPECT_EQ(SubtractRepeatingKey(buf.data(), key.c_str()), plain.size());
    EXPECT_EQ(std::string(buf.data()), plain);
    // Bytes n, 2n, ... are left as they were.
    EXPECT_EQ(cipher[12], plain[12]);
    EXPECT_EQ(cipher[24], plain[24]);
}

TEST(SubtractRepeatingKey, ByteBecomingZeroEndsTheText)
{
    char text[] = "bbcdef";
    // key "ab": byte 0 - 'a' = 1, byte 1 - 'b' = 0 -> the text ends after one byte.
    EXPECT_EQ(SubtractRepeatingKey(text, "ab"), 1u);
    EXPECT_EQ(text[0], 1);
    EXPECT_EQ(text[1], 0);
    EXPECT_EQ(text[2], 'c') << "nothing after the new end is touched";
}

TEST(SubtractRepeatingKey, EmptyOrMissingArgumentsAreRefused)
{
    char text[] = "abc";
    EXPECT_EQ(SubtractRepeatingKey(text, ""), 0u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(SubtractRepeatingKey(text, nullptr), 0u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(SubtractRepeatingKey(nullptr, "k"), 0u);
    char empty[] = "";
    EXPECT_EQ(SubtractRepeatingKey(empty, "k"), 0u);
}

// A fake font: every character is 10 px wide, but 'W' is 40 px.
int FakeMeasure(const char16_t* text, int count)
{
    int w = 0;
    for (int i = 0; i < count; ++i) w += text[i] == u'W' ? 40 : 10;
    return w;
}

// The reference answer by linear scan: the longest prefix within 300 px.
int LongestFit(const std::u16string& text)
{
    int n = 0;
    while (n < static_cast<int>(text.size()) && FakeMeasure(text.c_str(), n + 1) <= kFitTextMaxWidth) ++n;
    return n;
}

TEST(FitTextToWidth, BinarySearchWithAFakeMeasure)
{
    struct Case {
        std::u16string text;
        int expected;
        int width;
    };
    // A 'W' and 26 'a' make 40 + 260 = 300 px, hence 27 characters. Seven 'W' make 280 px, and an
    // eighth would make 320.
    const Case cases[] = {
        {u"", 0, 0},
        {std::u16string(30, u'a'), 30, 300},  // fits exactly
        {std::u16string(20, u'a'), 20, 200},  // fits
        {std::u16string(60, u'a'), 30, 300},  // half fits exactly
        {std::u16string(31, u'a'), 30, 300},
        {std::u16string(1, u'W') + std::u16string(40, u'a'), 27, 300},
        {std::u16string(8, u'W'), 7, 280},
        {std::u16string(2, u'W') + std::u16string(500, u'W'), 7, 280},
    };
    for (const auto& c : cases) {
        // Preset to -1, so the width 0 expected for the empty text must have been written by the
        // call.
        int width = -1;
        EXPECT_EQ(FitTextToWidth(c.text.c_str(), &width, &FakeMeasure), c.expected);
        EXPECT_EQ(width, c.width);
        EXPECT_LE(FakeMeasure(c.text.c_str(), c.expected), kFitTextMaxWidth);
    }
    // Whatever the mix, the answer fits and never loops.
    for (int len = 0; len < 120; ++len) {
        std::u16string text;
        // A 'W' stands at index 3, 10, 17 and so on, so each full group of seven is 100 px wide.
        for (int i = 0; i < len; ++i) text.push_back(i % 7 == 3 ? u'W' : u'a');
        const int n = FitTextToWidth(text.c_str(), nullptr, &FakeMeasure);
        ASSERT_GE(n, 0);
        // Only an upper bound: a prefix shorter than the linear scan's is accepted here, a longer
        // one is not.
        ASSERT_LE(n, LongestFit(text)) << len;
        ASSERT_LE(FakeMeasure(text.c_str(), n), kFitTextMaxWidth);
    }
}

// One character already measures 1000 px, so not even the first fits.
int TooWide(const char16_t*, int count) { return count * 1000; }

TEST(FitTextToWidth, NullTextWideFirstCharacterAndTheHook)
{
    // -1 marks missing text, as distinct from 0 for a first character that is too wide.
    EXPECT_EQ(FitTextToWidth(nullptr), -1);
    int width = -1;
    EXPECT_EQ(FitTextToWidth(u"ab", &width, &TooWide), 0);
    EXPECT_EQ(width, 0);

    // Without a hook every character is 8 px: 37 characters fit in 300 px.
    const TextMeasureHook previous = SetTextMeasureHook(nullptr);
    const std::u16string long_(100, u'x');
    EXPECT_EQ(FitTextToWidth(long_.c_str(), &width), 37);
    // 37 * 8 = 296, and a 38th character would need 304.
    EXPECT_EQ(width, 296);
    // The installed hook applies when no measure function is passed: 30 * 10 = 300.
    SetTextMeasureHook(&FakeMeasure);
    EXPECT_EQ(FitTextToWidth(long_.c_str(), &width), 30);
    // The hook outlasts the calls, so without this later tests would measure with FakeMeasure.
    SetTextMeasureHook(previous);
}

TEST(GenerateRandomBytes, SixteenFreshBytesPerCall)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        unsigned char* block = GenerateRandomBytes();
        ASSERT_NE(block, nullptr);
        // As hex text the bytes compare by value; the set folds repeats, so 50 entries mean 50
        // different blocks.
        seen.insert(FormatHex16(block));
        // The caller owns the block and returns it with free, not delete.
        std::free(block);
    }
    EXPECT_EQ(seen.size(), 50u) << "call ids must not repeat";
}

TEST(FormatToBuffer, BoundedByTheCapacity)
{
    char buf[8];
    // Filled with a non-zero byte, so the terminator found below must come from the call.
    std::memset(buf, 'Z', sizeof(buf));
    // Seven digits and the terminator fill the eight bytes exactly; eight digits would need nine
    // and give -1.
    EXPECT_EQ(FormatToBuffer(buf, sizeof(buf), "%d", 1234567), 7);
    EXPECT_STREQ(buf, "1234567");
    EXPECT_EQ(FormatToBuffer(buf, sizeof(buf), "%d", 12345678), -1);
    EXPECT_STREQ(buf, "") << "a text that does not fit is not cut";
    EXPECT_EQ(FormatToBuffer(nullptr, 8, "x"), -1);
}

struct FakeInterface {
    int releases = 0;
    void Release() { ++releases; }
};

TEST(ReleaseInterface, ReleasesOnceAndKeepsTheSlot)
{
    FakeInterface object;
    FakeInterface* slot = &object;
    ReleaseInterface(&slot);
    EXPECT_EQ(object.releases, 1);
    // The caller's pointer is not cleared, so clearing it stays the caller's task.
    EXPECT_EQ(slot, &object);
    FakeInterface* none = nullptr;
    ReleaseInterface(&none);
    // A null slot is accepted as well as a null object. The type is spelled out because it cannot
    // be deduced from nullptr.
    ReleaseInterface<FakeInterface>(nullptr);
}

}  // namespace
