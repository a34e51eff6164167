// Parsing: the element table, the well-formedness rule and the result log.
#include "xml_test_util.h"

#include <random>
#include <string>

using xmltest::Structure;
using xmltest::TreeIsConsistent;
using xmltest::U8;

namespace {

// Checks what SetDocument makes of a text: its verdict, the element records and the result log. A
// table of short texts pins down all three, single tests then look at lengths and flags in the
// records, and the rest feed in very large, deeply nested, HTML-like and random input. Parsing
// carries on after an error, so a text that is not well formed can still yield a tree.
// TreeIsConsistent compares the links and extents of that tree with the text itself.
struct ParseCase {
    const char16_t* text;
    bool wellFormed;
    // Written in the notation of Structure, with names in UTF-8; an unended element shows its
    // would-be children as following siblings.
    const char* structure;
    const char* log;  // the result log, exactly
};

// Offsets count UTF-16 units from 0. In an unclosed_open_tag entry, offset is where the element
// starts and offset2 is one past the '<' of the end tag that forced it shut: in the a, b row that
// end tag starts at 6, so offset2 is 7. When the text runs out instead, offset2 is the text
// length, 19 in the unfinished comment row. Several unended elements are logged innermost first, c
// before b.
const ParseCase kParseCases[] = {
    {u"", false, "", ""},
    {u"just text", false, "", "<doc_without_element/>"},
    {u"<!-- only a comment -->", false, "", "<doc_without_element/>"},
    {u"<a/>", true, "a", ""},
    {u"<a/><b/>", false, "a b", "<second_top_element/>"},
    {u"<a><b></a>", false, "a(b)", "<unclosed_open_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
    {u"</x><a/>", false, "a", "<unmatched_close_tag tagname=\"x\" offset=\"0\"/>"},
    {u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ATTLIST r a CDATA \"x>y\"><!-- c -->]><r>t</r>",
     true, "r", ""},
    {u"<r a=\"1 > 0\" b='>'>x</r>", true, "r", ""},
    {u"<a x", false, "", "<text_ends_in_tag type=\"start_tag\" offset=\"0\"/><doc_without_element/>"},
    {u"<r>a < b</r>", false, "r", "<bad_tag_opening offset=\"5\"/>"},
    {u"<r><!x></r>", false, "r", "<bad_bang_markup offset=\"3\"/>"},
    {u"<r><!-x></r>", false, "r", "<bad_comment_markup offset=\"3\"/>"},
    {u"<r><![X></r>", false, "r", "<bad_cdata_markup offset=\"3\"/>"},
    {u"<!DOCTYPE r [<!Q>]><r/>", false, "r", "<bad_doctype_markup offset=\"0\"/>"},
    {u"<r><!-- never ended", false, "r",
     "<text_ends_in_tag type=\"comment\" offset=\"3\"/><unclosed_open_tag tagname=\"r\" offset=\"0\" offset2=\"19\"/>"},
    {u"<r><![CDATA[x", false, "r",
     "<text_ends_in_tag type=\"cdata_section\" offset=\"3\"/><unclosed_open_tag tagname=\"r\" offset=\"0\" "
     "offset2=\"13\"/>"},
    {u"<r/><", false, "r", "<text_ends_in_tag type=\"tag\" offset=\"4\"/>"},
    {u"<r/></r", false, "r", "<text_ends_in_tag type=\"end_tag\" offset=\"4\"/>"},
    {u"<r/><?pi", false, "r", "<text_ends_in_tag type=\"processing_instruction\" offset=\"4\"/>"},
    {u"<!DOCTYPE r [<!ENTITY e \"", false, "",
     "<text_ends_in_tag type=\"document_type\" offset=\"0\"/><doc_without_element/>"},
    {u"<r><!-->x</r>", true, "r", ""},
    {u"<p><br>text<i>x</i></p>", false, "p(br i)", "<unclosed_open_tag tagname=\"br\" offset=\"3\" offset2=\"20\"/>"},
    {u"<a><b><c></a>", false, "a(b c)",
     "<unclosed_open_tag tagname=\"c\" offset=\"6\" offset2=\"10\"/><unclosed_open_tag tagname=\"b\" offset=\"3\" "
     "offset2=\"10\"/>"},
    {u"<\u4e2d\u6587>x</\u4e2d\u6587>", true, "\xe4\xb8\xad\xe6\x96\x87", ""},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseTable, BuildsTableAndLog)
{
    const ParseCase& c = GetParam();
    CXmlDocument doc;
    EXPECT_EQ(doc.SetDocument(c.text), c.wellFormed);
    EXPECT_EQ(doc.IsWellFormed(), c.wellFormed);
    EXPECT_EQ(Structure(doc), c.structure);
    EXPECT_EQ(U8(doc.m_resultLog), c.log);
    // Holds for the malformed rows as well: an error may change the tree but must not break its
    // links.
    EXPECT_TRUE(TreeIsConsistent(doc));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTable, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // row index is used, not the text. Inserting a row renames those
                             // after it.
                             return "row" + std::to_string(info.index);
                         });

XmlElementRecord RecordOf(const CXmlDocument& doc, int pos)
{
    XmlElementRecord r{};
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here the
    // caller goes on with a zeroed record, so later mismatches may be mere consequences.
    EXPECT_TRUE(doc.GetElementRecord(pos, r));
    return r;
}

TEST(XmlParse, UnendedChildKeepsOnlyItsStartTag)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a><b>x</a>");
    ASSERT_TRUE(doc.FindElement(u"a"));
    const XmlElementRecord a = RecordOf(doc, doc.GetElementPos());
    EXPECT_EQ(a.start, 0);
    // 3 units for the start tag of a, 3 for that of b, 1 for x and 4 for the end tag.
    EXPECT_EQ(a.length, 11);
    EXPECT_EQ(a.startTagLen, 3);
    EXPECT_EQ(a.endTagLen, 4);
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    const XmlElementRecord b = RecordOf(doc, doc.GetChildPos());
    EXPECT_EQ(b.start, 3);
    // b covers only its start tag, units 3 to 5. The x at 6 therefore belongs to a, and the data
    // of b is empty.
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.endTagLen, 0);
    EXPECT_TRUE(b.flags & kXmlUnended);
    EXPECT_TRUE(b.flags & kXmlFirstChild);
    EXPECT_EQ(b.flags & kXmlDepthMask, 1u);
    EXPECT_EQ(doc.GetDataAt(doc.GetChildPos()), u"");
    // Record 0 stands for the document and carries the verdict on the whole text.
    EXPECT_TRUE(RecordOf(doc, 0).flags & kXmlNotWellFormed);
}

TEST(XmlParse, EmptyElementNeedsSlashAfterNameQuoteOrBlank)
{
    struct {
        const char16_t* text;
        bool empty;
    } cases[] = {{u"<a/>", true},
                 {u"<a href=\"x\"/>", true},
                 {u"<a href='x'/>", true},
                 {u"<a />", true},
                 {u"<a href=x/>", false}};
    for (const auto& c : cases) {
        CXmlDocument doc;
        doc.SetDocument(c.text);
        ASSERT_TRUE(doc.FindElement()) << U8(c.text);
        const XmlElementRecord r = RecordOf(doc, doc.GetElementPos());
        // An unended element also has a start tag as long as itself, so the flag is needed to tell
        // the two apart. In the last row the slash belongs to the unquoted value x/, which leaves
        // a open.
        EXPECT_EQ(r.startTagLen == r.length && !(r.flags & kXmlUnended), c.empty) << U8(c.text);
        EXPECT_EQ(doc.IsWellFormed(), c.empty) << U8(c.text);
    }
}

TEST(XmlParse, StrayEndTagMarksItsElement)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a>1</b>2</a>");
    ASSERT_TRUE(doc.FindElement(u"a"));
    const XmlElementRecord a = RecordOf(doc, doc.GetElementPos());
    // The stray end tag neither closes a nor shortens it: a still runs to its own end tag, 13
    // units in all, and bears the mark.
    EXPECT_TRUE(a.flags & kXmlLoneData);
    EXPECT_EQ(a.length, 13);
    EXPECT_FALSE(doc.IsWellFormed());
}

TEST(XmlParse, ResultLogStopsGrowingAtItsCap)
{
    std::u16string text = u"<r>";
    for (int i = 0; i < 500; ++i) text += u"</x>";
    text += u"</r>";
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDocument(text));
    EXPECT_GE(doc.m_resultLog.size(), 1000u);
    // Uncapped, 500 entries of 45 to 48 units would pass 20000. The margin above 1000 leaves room
    // for the entry that crosses the cap, since entries are not cut in the middle.
    EXPECT_LT(doc.m_resultLog.size(), 1100u);
    CXmlDocument log;
    log.SetDocument(doc.m_resultLog);  // still markup of whole elements
    EXPECT_TRUE(TreeIsConsistent(log));
}

TEST(XmlParse, LongNamesAndTagsKeepTheirLengths)
{
    // Names beyond what a 10-bit end-tag field holds must not spill into the start-tag length.
    const std::u16string name(3000, u'n');
    const std::u16string attr = u" v=\"" + std::u16string(5000000, u'x') + u"\"";
    const std::u16string text = u"<" + name + attr + u">t</" + name + u">";
    CXmlDocument doc;
    EXPECT_TRUE(doc.SetDocument(text));
    ASSERT_TRUE(doc.FindElement(name.c_str()));
    const XmlElementRecord r = RecordOf(doc, doc.GetElementPos());
    // The 2 is for the angle brackets, giving 5003007; the end tag adds 3 to the name, giving
    // 3003, well above the 1023 that 10 bits can hold.
    EXPECT_EQ(r.startTagLen, static_cast<int>(name.size() + attr.size() + 2));
    EXPECT_EQ(r.endTagLen, static_cast<int>(name.size() + 3));
    EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), u"t");
}

TEST(XmlParse, ManyElementsSpanSeveralSegments)
{
    std::u16string text = u"<r>";
    for (int i = 0; i < 200000; ++i) text += u"<e/>";
    text += u"</r>";
    CXmlDocument doc;
    EXPECT_TRUE(doc.SetDocument(text));
    ASSERT_TRUE(doc.FindElement(u"r"));
    int n = 0;
    while (doc.FindChildElement(u"e")) ++n;
    // A lost or doubled link where one segment meets the next would change this count.
    EXPECT_EQ(n, 200000);
    EXPECT_TRUE(TreeIsConsistent(doc));
    EXPECT_TRUE(doc.SetDocument(u"<small/>"));  // a reparse reuses the grown table
    EXPECT_EQ(Structure(doc), "small");
}

TEST(XmlParse, DeepNestingDoesNotExhaustTheStack)
{
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"<d>";
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDocument(text));
    EXPECT_TRUE(doc.FindElement(u"d"));
    text.clear();
    for (int i = 0; i < 100000; ++i) text += u"<d>";
    for (int i = 0; i < 100000; ++i) text += u"</d>";
    // Here the nesting is real, 100000 levels. Structure and TreeIsConsistent recurse once per
    // level, so calling them on this document could exhaust the stack of the test itself.
    EXPECT_TRUE(doc.SetDocument(text));
    // Stray end tags under a deep stack of open elements, and a deep run of unended elements
    // closed at once: both must stay linear (a quadratic parse would run for minutes here).
    text.clear();
    for (int i = 0; i < 100000; ++i) text += u"<d>";
    for (int i = 0; i < 100000; ++i) text += u"</x>";
    text += u"</d>";
    EXPECT_FALSE(doc.SetDocument(text));
    ASSERT_TRUE(doc.FindElement(u"d"));
    // Starts at 1 because the find above already stands on the first d.
    int siblings = 1;
    while (doc.FindElement(u"d")) ++siblings;
    EXPECT_EQ(siblings, 100000);  // the end tag closed the innermost d; the unended ones became siblings
}

// An HTML page as web servers write it: unended p, br, li, td, img and input, unquoted and
// minimised attributes, a script with '<' in it, entities, a stray end tag. The parse reports
// all of it, throws nothing, and what it built can still be read.
TEST(XmlParse, HtmlPageParsesLenientlyAndStaysNavigable)
{
    const std::u16string page =
        u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
        u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        u"<title>Rooms &amp; more</title>\r\n"
        u"<script type=\"text/javascript\">if (a < b && c > d) { go(); }</script>\r\n"
        u"</head>\r\n<body bgcolor=#ffffff onload='init()'>\r\n"
        u"<p>First<br>line<p>Second\r\n"
        u"<ul><li>one<li><a href=\"ormaid://12\" class=room>Room 12</a><li>three</ul>\r\n"
        u"<img src=\"a.gif\" alt=\"x > y\"><input type=checkbox checked>\r\n"
        u"<table><tr><td>1<td>2</tr></table>\r\n"
        u"&copy; 2008 &nbsp; &unknown; </div>\r\n"
        u"</body>\r\n</html>\r\n";
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDocument(page));
    EXPECT_TRUE(TreeIsConsistent(doc));
    // Unended elements hand their children on as following siblings.
    EXPECT_EQ(Structure(doc), "html(head(meta title script) body(p br p ul(li li a li) img input table(tr(td td))))");
    const std::string log = U8(doc.m_resultLog);
    // Takes expected offsets from the page, so edits to it need no recounting. It yields the first
    // occurrence, so a piece must be long enough to be unique.
    const auto offsetOf = [&](const char16_t* piece) { return std::to_string(page.find(piece)); };
    EXPECT_NE(log.find("<bad_tag_opening offset=\"" + offsetOf(u"< b &&") + "\"/>"), std::string::npos) << log;
    EXPECT_NE(log.find("<unmatched_close_tag tagname=\"div\" offset=\"" + offsetOf(u"</div>") + "\"/>"),
              std::string::npos)
        << log;
    // The third li is shut by the end tag of ul, hence the search for that tag plus 1, as offset2
    // points past its '<'.
    EXPECT_NE(log.find("<unclosed_open_tag tagname=\"li\" offset=\"" + offsetOf(u"<li>three") + "\" offset2=\"" +
                       std::to_string(page.find(u"</ul>") + 1) + "\"/>"),
              std::string::npos)
        << log;

    ASSERT_TRUE(doc.FindElement(u"html"));
    ASSERT_TRUE(doc.FindChildElement(u"head"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindChildElement(u"title"));
    EXPECT_EQ(doc.GetChildData(), u"Rooms & more");
    ASSERT_TRUE(doc.LeaveElement());
    // Leaving head made it the child cursor, so the search goes on from there to body.
    ASSERT_TRUE(doc.FindChildElement(u"body"));
    EXPECT_EQ(doc.GetChildAttribute(u"bgcolor"), u"#ffffff");
    EXPECT_EQ(doc.GetChildAttribute(u"onload"), u"init()");
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindChildElement(u"ul"));
    ASSERT_TRUE(doc.EnterElement());
    // The link is written inside the second li, but that li is unended, so the link is a direct
    // child of ul.
    ASSERT_TRUE(doc.FindChildElement(u"a"));
    EXPECT_EQ(doc.GetChildAttribute(u"href"), u"ormaid://12");
    EXPECT_EQ(doc.GetChildAttribute(u"class"), u"room");
    EXPECT_EQ(doc.GetChildData(), u"Room 12");
    ASSERT_TRUE(doc.LeaveElement());
    ASSERT_TRUE(doc.FindChildElement(u"img"));
    EXPECT_EQ(doc.GetChildAttribute(u"alt"), u"x > y");
    ASSERT_TRUE(doc.FindChildElement(u"input"));
    EXPECT_EQ(doc.GetChildAttribute(u"type"), u"checkbox");
    EXPECT_EQ(doc.GetChildAttribute(u"checked"), u"checked");
    ASSERT_TRUE(doc.FindChildElement(u"table"));
    EXPECT_EQ(doc.GetElementContentAt(doc.GetChildPos()), u"<tr><td>1<td>2</tr>");
    // The body's own data is empty (it has children); the entities around the stray end tag
    // are still text of the body's content.
    EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), u"");
    const std::u16string content = doc.GetElementContent();
    // Content is the raw slice, so the entity must still be undecoded.
    EXPECT_NE(content.find(u"&copy; 2008"), std::u16string::npos);
}

// Random markup-ish text: whatever comes in, the records must describe the text consistently.
TEST(XmlParse, RandomMarkupAlwaysGivesConsistentRecords)
{
    static const char16_t* const kPieces[] = {
        u"<",    u">",    u"/",    u"a",   u"b",         u" ",   u"=",         u"\"", u"'",  u"!",      u"-",
        u"[",    u"]",    u"?",    u"&",   u";",         u"#",   u"x",         u"C",  u"D",  u"E",      u"<a>",
        u"</a>", u"<b/>", u"<!--", u"-->", u"<![CDATA[", u"]]>", u"<!DOCTYPE", u"<?", u"?>", u"\u00e9", u"\r\n"};
    // With a fixed seed the generator gives the same sequence everywhere, so a reported round can
    // be replayed.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) text += kPieces[rng() % std::size(kPieces)];
        CXmlDocument doc;
        // The verdict is ignored, as random text may be well formed or not; only the records are
        // judged.
        doc.SetDocument(text);
        ASSERT_TRUE(TreeIsConsistent(doc)) << "round " << round;
    }
}

}  // namespace
