// Fixed text fields: bounded, terminated inside the field, zero-filled, UTF-8 cut between
// characters only.
#include "session/text_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks that text copied into a fixed-size byte field reads back as expected, with at most size -
// 1 bytes of text and zeros after it. One table drives copying and reading over the same buffer;
// separate cases cover UTF-16 input and a field with no terminator.
struct FieldCase {
    const char* name;
    std::string text;
    std::size_t size;
    std::string expected;  // the text part of the field
};

TEST(TextFields, CopyIsBoundedTerminatedAndCutBetweenCharacters)
{
    const FieldCase cases[] = {
        {"fits", "abc", 8, "abc"},
        {"exactly one short", "abcdefg", 8, "abcdefg"},
        {"too long", "abcdefgh", 8, "abcdefg"},
        {"ticket of 68 into 64", std::string(68, 't'), 64, std::string(63, 't')},
        {"two-byte char across the cut", "abcdef\xc3\xa9", 8, "abcdef"},
        {"three-byte char across the cut", "abcde\xe4\xb8\xad", 8, "abcde"},
        {"three-byte char ending at the cut", "abcd\xe4\xb8\xad", 8, "abcd\xe4\xb8\xad"},
        {"four-byte char across the cut", "ab\xf0\x9f\x98\x80xyz", 5, "ab"},
        {"embedded zero ends the text", std::string("ab\0cd", 5), 8, "ab"},
        {"one-byte field", "abc", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler is nonzero, so a byte the copy failed to zero shows up as well as a write
        // past the field.
        std::string field(c.size + 4, '\x55');  // guard bytes behind the field
        auto* p = reinterpret_cast<std::uint8_t*>(field.data());
        EXPECT_EQ(CopyTextField(p, c.size, c.text), c.expected.size());
        // Compares the whole field, tail included: "ab" in 8 bytes must be followed by six zeros.
        EXPECT_EQ(field.substr(0, c.size), c.expected + std::string(c.size - c.expected.size(), '\0'));
        EXPECT_EQ(field.substr(c.size), std::string(4, '\x55'));
        EXPECT_EQ(ReadTextField(p, c.size), c.expected);
    }
    // A null destination yields 0 even with a nonzero size.
    EXPECT_EQ(CopyTextField(nullptr, 4, "x"), 0u);
}

TEST(TextFields, WideTextIsConvertedThenCut)
{
    std::uint8_t field[8];
    EXPECT_EQ(CopyWideField(field, sizeof field, u"中文字"), 6u);  // 9 bytes do not fit in 7
    // The array starts uninitialised, so this read relies on the terminator CopyWideField wrote.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), "中文");
}

TEST(TextFields, ReadingNeedsNoTerminator)
{
    const std::uint8_t full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(ReadTextField(full, 4), "abcd");
}

}  // namespace
