// The banned-word list and the masking of chat texts, as tables.
#include "shell/frame/banned_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Entries(const CBannedWords& w)
{
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < w.Count(); ++i) out.push_back(w.Entry(i));
    return out;
}

TEST(BannedWordsTest, TheBuiltInListHas115WordsEachEndedBySemicolon)
{
    const std::u16string_view text = CBannedWords::BuiltInText();
    EXPECT_EQ(std::count(text.begin(), text.end(), u';'), 115);
    EXPECT_EQ(text.back(), u';');
    CBannedWords w;
    w.Build(u"");
    EXPECT_EQ(w.Count(), CBannedWords::kBuiltInCount);
    for (std::size_t i = 0; i < w.Count(); ++i) {
        EXPECT_FALSE(w.Entry(i).empty());
        // Stored lower case, or no text could ever match them.
        for (char16_t c : w.Entry(i)) EXPECT_FALSE(c >= u'A' && c <= u'Z') << i;
    }
}

TEST(BannedWordsTest, ConfiguredWordsFollowTheBuiltInOnes)
{
    struct Case {
        const char16_t* configured;
        std::vector<std::u16string> added;
    };
    const Case cases[] = {
        {u"abc", {u"abc"}},
        {u"abc;def;", {u"abc", u"def"}},
        {u"abc;def", {u"abc", u"def"}},
        {u"", {}},
        {u";;", {}},
        {u"a;;b;", {u"a", u"b"}},
        {u";x", {u"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured, c.configured + std::char_traits<char16_t>::length(c.configured)));
        CBannedWords w;
        w.Build(c.configured);
        const std::vector<std::u16string> all = Entries(w);
        ASSERT_EQ(all.size(), CBannedWords::kBuiltInCount + c.added.size());
        EXPECT_EQ(std::vector<std::u16string>(all.begin() + CBannedWords::kBuiltInCount, all.end()), c.added);
    }
}

std::u16string Word(std::size_t i)
{
    const std::string digits = "w" + std::to_string(i) + "x";
    return std::u16string(digits.begin(), digits.end());
}

TEST(BannedWordsTest, AListOfMoreThan512KeepsTheFirst512)
{
    std::u16string configured;
    for (std::size_t i = 0; i < 600; ++i) configured += Word(i) + u";";
    CBannedWords w;
    w.Build(configured);
    ASSERT_EQ(w.Count(), CBannedWords::kMaxEntries);
    // The last entry kept is the configured word that fills the 512th place.
    EXPECT_EQ(w.Entry(CBannedWords::kMaxEntries - 1), Word(CBannedWords::kMaxEntries - CBannedWords::kBuiltInCount - 1));
}

TEST(BannedWordsTest, Masking)
{
    struct Case {
        const char16_t* configured;
        const char16_t* text;
        const char16_t* masked;
    };
    const Case cases[] = {
        {u"bc", u"AbcD", u"A**D"},
        {u"BC", u"AbcD", u"AbcD"},            // an entry with upper-case letters never matches
        {u"aa", u"aaa", u"**a"},              // the search moves past each occurrence
        {u"bc", u"ABCbc", u"A****"},          // the text's case does not matter
        {u"ab;;cd", u"ab cd", u"** **"},      // an empty piece does not end the masking
        {u"x", u"*a*", u"*a*"},               // stars of the text stay
        {u"", u"hello", u"hello"},
        {u"你好", u"说你好吗", u"说**吗"},
        {u"spam", u"", u""},
    };
    for (const Case& c : cases) {
        CBannedWords w;
        w.Build(c.configured);
        std::u16string out = u"old";
        w.Mask(out, c.text);
        EXPECT_EQ(out, c.masked);
    }
    // The built-in words mask too.
    CBannedWords w;
    w.Build(u"");
    std::u16string out;
    w.Mask(out, u"这里有SPAM");
    EXPECT_EQ(out, u"这里有****");
}

}  // namespace
