// Navigation with the three cursors, attribute and data reading, and unescaping.
#include "xml_test_util.h"

using xmltest::U8;

namespace {

// Parses short literal texts and checks where the cursors of CXmlDocument land and what can be
// read there. FindElement moves the element cursor and FindChildElement the child cursor,
// EnterElement and LeaveElement shift the cursors by one level, and the getters then read names,
// attributes, data or raw content. Finds continue from the current position, so calls inside a
// test depend on their order, and SetDocument starts the walk afresh. The unescaping tests need no
// document, since UnescapeText is static.
TEST(XmlNavigate, FirstChildFindOnAFreshDocumentEntersTheTopElement)
{
    CXmlDocument doc;
    doc.SetDocument(u"<msg><iv>1</iv><error code=\"5\" desc=\"no\"/></msg>");
    // No FindElement has run, so this call must first make msg the current element and then pass
    // iv to reach error.
    ASSERT_TRUE(doc.FindChildElement(u"error"));
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"msg");
    EXPECT_EQ(doc.GetChildAttribute(u"code"), u"5");
    EXPECT_EQ(doc.GetChildAttribute(u"desc"), u"no");
}

TEST(XmlNavigate, NullNameFindsEachTopElementThenFailsKeepingTheLast)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a/><b/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"a");
    ASSERT_TRUE(doc.FindElement(u""));
    const int b = doc.GetElementPos();
    EXPECT_EQ(doc.GetTagName(b), u"b");
    EXPECT_FALSE(doc.FindElement());
    EXPECT_EQ(doc.GetElementPos(), b);
}

TEST(XmlNavigate, FindsMoveForwardOnly)
{
    CXmlDocument doc;
    doc.SetDocument(u"<u><x>1</x><y>2</y></u>");
    ASSERT_TRUE(doc.FindElement(u"u"));
    ASSERT_TRUE(doc.FindChildElement(u"y"));
    EXPECT_EQ(doc.GetChildData(), u"2");
    // x lies before the child cursor on y, so it is out of reach although it exists; visiting both
    // takes document order, as below.
    EXPECT_FALSE(doc.FindChildElement(u"x"));
    EXPECT_EQ(doc.GetChildData(), u"2");  // a failed find changes nothing
    CXmlDocument again;
    again.SetDocument(u"<u><x>1</x><y>2</y></u>");
    ASSERT_TRUE(again.FindElement(u"u"));
    ASSERT_TRUE(again.FindChildElement(u"x"));
    ASSERT_TRUE(again.FindChildElement(u"y"));
}

TEST(XmlNavigate, NamePathForms)
{
    // Beyond the first name only the syntax counts: item/sub finds although no item has a sub, and
    // item[2] lands on the first item. A broken tail, as in item[2 without its bracket, refuses
    // the whole path. The rows ite and items match nothing because names compare at full length.
    struct {
        const char16_t* path;
        bool finds;
    } cases[] = {
        {u"item", true},
        {u"item[2]", true},
        {u"item[@id]", true},
        {u"item[@id='a]b']", true},
        {u"item[@id=x]", true},
        {u"item[name]", true},
        {u"item/sub", true},
        {u"item/@id", true},
        {u"item[1][@k=\"v\"]/x/@y", true},
        {u"/item", false},
        {u"//item", false},
        {u"item/", false},
        {u"item[2", false},
        {u"item ", false},
        {u"item=", false},
        {u"item[@]", false},
        {u"item/@id/x", false},
        {u"ite", false},
        {u"items", false},
        {u"item[]", false},
    };
    for (const auto& c : cases) {
        // A fresh document for each row: a child cursor left on the first item would make the next
        // find reach id 2.
        CXmlDocument doc;
        doc.SetDocument(u"<r><item id=\"1\"/><item id=\"2\"/></r>");
        ASSERT_TRUE(doc.FindElement(u"r"));
        EXPECT_EQ(doc.FindChildElement(c.path), c.finds) << U8(c.path);
        if (c.finds) {
            EXPECT_EQ(doc.GetChildAttribute(u"id"), u"1") << U8(c.path);  // only the first name counts
        }
    }
}

TEST(XmlNavigate, EnterAndLeave)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a><b><c/></b><d/></a>");
    EXPECT_FALSE(doc.LeaveElement());  // nothing to leave at the top
    EXPECT_FALSE(doc.EnterElement());  // nothing current yet
    ASSERT_TRUE(doc.FindElement(u"a"));
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"a");
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"b");
    EXPECT_EQ(doc.GetTagName(doc.GetParentPos()), u"a");
    ASSERT_TRUE(doc.FindChildElement(u"c"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"c");
    ASSERT_TRUE(doc.EnterElement());  // c has no children: no current element afterwards
    EXPECT_EQ(doc.GetElementPos(), 0);
    EXPECT_FALSE(doc.FindElement(u"x"));
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"c");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"b");
    EXPECT_EQ(doc.GetTagName(doc.GetChildPos()), u"c");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(doc.GetChildPos()), u"b");  // the element just left
    // Leaving put b back into the child cursor, so the search resumes after it and reaches d
    // instead of seeing b again.
    ASSERT_TRUE(doc.FindChildElement(u"d"));
}

TEST(XmlNavigate, EnterLeafThenFindSearchesItsChildren)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a><b/></a>");
    ASSERT_TRUE(doc.FindElement(u"a"));
    ASSERT_TRUE(doc.EnterElement());
    // No child had been found, so entering leaves the element cursor at 0 with a as the parent.
    // The next FindElement therefore searches the children of a, not its siblings.
    EXPECT_EQ(doc.GetElementPos(), 0);
    ASSERT_TRUE(doc.FindElement(u"b"));
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), u"b");
}

// The server-error reader: find "error", go in, compare "code", come out and go on.
TEST(XmlNavigate, ServerErrorReaderLoop)
{
    CXmlDocument doc;
    doc.SetDocument(u"<errors><error code=\"5\" desc=\"five\"/><other/><error code=\"7\" desc=\"seven\"/>"
                    u"<error code=\"9\" desc=\"nine\"/></errors>");
    auto lookup = [&](const char16_t* code) {
        // A match returns from inside an error element, so the next lookup has to reparse to bring
        // the cursors back to the start.
        doc.SetDocument(std::u16string(doc.GetDoc()));
        while (doc.FindChildElement(u"error")) {
            doc.EnterElement();
            if (doc.GetAttribute(u"code") == code) return doc.GetAttribute(u"desc");
            // Makes the error just read the child cursor again. For code 7 the walk reads 5,
            // leaves, passes other and stops at 7; without this line the next find would look
            // inside error 5 and the loop would end.
            doc.LeaveElement();
        }
        return std::u16string(u"none");
    };
    EXPECT_EQ(lookup(u"5"), u"five");
    EXPECT_EQ(lookup(u"7"), u"seven");
    EXPECT_EQ(lookup(u"9"), u"nine");
    EXPECT_EQ(lookup(u"1"), u"none");
}

TEST(XmlNavigate, Attributes)
{
    CXmlDocument doc;
    doc.SetDocument(
        u"<e desc='a &amp; b' plain=v1 q=\"x > y\" selected spaced = \"s\" empty=\"\" uri=http://h/p?q=1>t</e>");
    ASSERT_TRUE(doc.FindElement(u"e"));
    EXPECT_EQ(doc.GetAttribute(u"desc"), u"a & b");
    EXPECT_EQ(doc.GetAttribute(u"plain"), u"v1");
    EXPECT_EQ(doc.GetAttribute(u"q"), u"x > y");
    EXPECT_EQ(doc.GetAttribute(u"selected"), u"selected");  // a minimised attribute reads as its name
    EXPECT_EQ(doc.GetAttribute(u"spaced"), u"s");
    EXPECT_EQ(doc.GetAttribute(u"empty"), u"");
    EXPECT_EQ(doc.GetAttribute(u"uri"), u"http://h/p?q=1");
    EXPECT_EQ(doc.GetAttribute(u"missing"), u"");
    // A prefix of desc is no match. The result equals that of an attribute with an empty value, so
    // it cannot tell missing from empty.
    EXPECT_EQ(doc.GetAttribute(u"des"), u"");
    EXPECT_EQ(doc.GetAttribute(nullptr), u"");
    // Record 0 is the document and 12345 lies beyond the table; both read as empty.
    EXPECT_EQ(doc.GetAttributeAt(0, u"desc"), u"");
    EXPECT_EQ(doc.GetAttributeAt(12345, u"desc"), u"");
    CXmlDocument fresh;
    fresh.SetDocument(u"<e a=\"1\"/>");
    EXPECT_EQ(fresh.GetAttributeAt(1, u"a"), u"");  // no find yet: node kind is not an element
}

TEST(XmlNavigate, DataAndContent)
{
    struct {
        const char16_t* text;
        const char16_t* data;
        const char16_t* content;
    } cases[] = {
        {u"<d>a<![CDATA[<b>]]>c</d>", u"a<b>c", u"a<![CDATA[<b>]]>c"},
        {u"<d><x/></d>", u"", u"<x/>"},
        {u"<d>1 &lt; 2</d>", u"1 < 2", u"1 &lt; 2"},
        {u"<d>a<!-- c --> b<?p?></d>", u"a b", u"a<!-- c --> b<?p?>"},
        {u"<d></d>", u"", u""},
        {u"<d/>", u"", u""},
        {u"<d><![CDATA[]]></d>", u"", u"<![CDATA[]]>"},
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        doc.SetDocument(c.text);
        ASSERT_TRUE(doc.FindElement(u"d")) << U8(c.text);
        // Data joins text and CDATA, drops comments and processing instructions and decodes
        // entities; an element child makes it empty. Content is the untouched slice between the
        // start and end tag.
        EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), c.data) << U8(c.text);
        EXPECT_EQ(doc.GetElementContent(), c.content) << U8(c.text);
    }
    CXmlDocument doc;
    EXPECT_EQ(doc.GetDataAt(0), u"");
    EXPECT_EQ(doc.GetElementContentAt(0), u"");
}

TEST(XmlNavigate, Unescape)
{
    struct Case {
        std::u16string in, out;
    };
    // Anything that is not a complete, known reference must come out exactly as it went in. Case
    // separates eacute from Eacute, yet AMP still reads as an ampersand. In the last row the first
    // ampersand is copied and scanning resumes at the second, which decodes.
    const Case table[] = {
        {u"&#x41;", u"A"},
        {u"&#X41;", u"A"},
        {u"&#65;", u"A"},
        {u"&AMP;", u"&"},
        {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
        {u"&#0;", u"&#0;"},
        {u"&foo;", u"&foo;"},
        {u"a & b", u"a & b"},
        {u"&amp", u"&amp"},
        {u"&;", u"&;"},
        {u"&nbsp;", u"\u00a0"},
        {u"&eacute;&Eacute;", u"\u00e9\u00c9"},
        {u"&thetasym;", u"\u03d1"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#128512;", u"\U0001F600"},
        {u"&#x110000;", u"&#x110000;"},    // beyond the last code point: not a reference
        {u"&#99999999;", u"&#99999999;"},  // would overflow: not a reference
        {u"&#x10FFFF;", u"\U0010FFFF"},
        {u"&#65x;", u"A"},                   // digits stop at the first non-digit
        {u"&abcdefghij;", u"&abcdefghij;"},  // more than 9 units before ';'
        {u"&\u00e9;", u"&\u00e9;"},
        {u"&&amp;", u"&&"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(CXmlDocument::UnescapeText(c.in.data(), static_cast<int>(c.in.size())), c.out) << U8(c.in);
    }
    EXPECT_EQ(CXmlDocument::UnescapeText(nullptr, 5), u"");
}

TEST(XmlNavigate, EveryEntityDecodes)
{
    // A sample across the table, including apos and the upper end.
    const std::u16string in = u"&copy;&reg;&euro;&hearts;&zwj;&Omega;&omega;&le;&rArr;&harr;&diams;&yuml;&Yuml;&apos;";
    // Omega and omega, like yuml and Yuml, differ only in case but give different characters
    // (U+00FF and U+0178 for the latter pair), so a lookup that always folded case would fail
    // here.
    EXPECT_EQ(CXmlDocument::UnescapeText(in.data(), static_cast<int>(in.size())),
              u"\u00a9\u00ae\u20ac\u2665\u200d\u03a9\u03c9\u2264\u21d2\u2194\u2666\u00ff\u0178'");
}

}  // namespace
