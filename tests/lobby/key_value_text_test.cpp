// The key/value text of the web game links, as a table: each delimiter character cuts on its own,
// keys and values alternate, a key keeps its first value, a trailing key is dropped.
#include "lobby/key_value_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const std::u16string kDelimiters = u"{[^\r\n]+}\r\n";

struct Row {
    const char* name;
    std::u16string text;
    std::map<std::u16string, std::u16string> expected;
};

TEST(KeyValueTextTest, ParseTable)
{
    const Row rows[] = {
        {"the game link example", u"{gamekey}{7}\r\n{width}{640}", {{u"gamekey", u"7"}, {u"width", u"640"}}},
        {"empty text", u"", {}},
        {"delimiters only", u"{}[]^+\r\n}}{{", {}},
        {"a key given twice keeps its first value", u"{a}{1}{a}{2}{b}{3}", {{u"a", u"1"}, {u"b", u"3"}}},
        {"a trailing key is dropped", u"{a}{1}{b}", {{u"a", u"1"}}},
        {"a value with '+' shifts the pairs", u"{a}{x+y}{b}{2}", {{u"a", u"x"}, {u"y", u"b"}}},
        {"a value with '^'", u"{a}{x^y}", {{u"a", u"x"}}},
        {"a value with '[' and ']'", u"{url}{http://h/p?q=[1]}{k}{v}", {{u"url", u"http://h/p?q="}, {u"1", u"k"}}},
        {"blanks and other characters stay in tokens", u"{game title}{大 厅}", {{u"game title", u"大 厅"}}},
        {"case matters for keys", u"{Key}{1}{key}{2}", {{u"Key", u"1"}, {u"key", u"2"}}},
    };
    for (const Row& row : rows) {
        CKeyValueText kv;
        ASSERT_EQ(kv.SetDelimiters(kDelimiters), 1);
        EXPECT_EQ(kv.Parse(row.text), 1) << row.name;
        EXPECT_EQ(kv.Entries(), row.expected) << row.name;
    }
}

TEST(KeyValueTextTest, LookupAndReparse)
{
    CKeyValueText kv;
    ASSERT_EQ(kv.SetDelimiters(kDelimiters), 1);
    kv.Parse(u"{gamekey}{7}\r\n{width}{640}");
    EXPECT_EQ(kv.Lookup(u"gamekey"), u"7");
    EXPECT_EQ(kv.Lookup(u"height"), u"");
    EXPECT_EQ(kv.Lookup(u"GAMEKEY"), u"");
    // Parsing again empties the map first.
    kv.Parse(u"");
    EXPECT_EQ(kv.Lookup(u"gamekey"), u"");
    EXPECT_TRUE(kv.Entries().empty());
}

TEST(KeyValueTextTest, AnEmptyDelimiterTextIsRefused)
{
    CKeyValueText kv;
    ASSERT_EQ(kv.SetDelimiters(u";"), 1);
    EXPECT_EQ(kv.SetDelimiters(u""), 0);
    kv.Parse(u"a;1;b;2");  // the old set stays
    EXPECT_EQ(kv.Lookup(u"a"), u"1");
    EXPECT_EQ(kv.Lookup(u"b"), u"2");
}

}  // namespace
