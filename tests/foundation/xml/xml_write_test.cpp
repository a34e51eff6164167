// Writing: element text, placement and line breaks, attributes, data, escaping, CDATA.
#include "xml_test_util.h"

using xmltest::Structure;
using xmltest::TreeIsConsistent;
using xmltest::U8;

namespace {

// The whole text is compared after each insertion, because a new element shifts everything behind
// it. AddChildElement leaves msg as the current element, so the second call makes next a sibling
// of login and not its child.
TEST(XmlWrite, MessageWithChildLogin)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"msg"));
    ASSERT_TRUE(doc.AddChildElement(u"login"));
    EXPECT_EQ(doc.GetDoc(), u"<msg>\r\n<login/>\r\n</msg>\r\n");
    ASSERT_TRUE(doc.AddChildElement(u"next"));
    EXPECT_EQ(doc.GetDoc(), u"<msg>\r\n<login/>\r\n<next/>\r\n</msg>\r\n");
    ASSERT_TRUE(doc.AddElement(u"tail"));  // a sibling of msg goes to the end of the document
    EXPECT_EQ(doc.GetDoc(), u"<msg>\r\n<login/>\r\n<next/>\r\n</msg>\r\n<tail/>\r\n");
    EXPECT_TRUE(TreeIsConsistent(doc));
    EXPECT_EQ(Structure(doc), "msg(login next) tail");
    // What was written parses back to the same tree.
    CXmlDocument back;
    back.SetDocument(std::u16string(doc.GetDoc()));
    EXPECT_EQ(Structure(back), "msg(login next) tail");
}

TEST(XmlWrite, ElementTextByFlags)
{
    // A null and an empty value both give an element without content, so only the flags choose
    // among <x/>, <x /> and <x>. With text, flag 0 escapes every &, so a&amp;b becomes
    // a&amp;amp;b, while kXmlElemKeepRefs passes &amp; and &#1; through and escapes just the lone
    // & before c. A CDATA section cannot hold its own end mark, so p]]>q is cut after the two
    // brackets and goes on in a second section.
    struct {
        const char16_t* value;
        std::uint32_t flags;
        const char16_t* text;
    } cases[] = {
        {nullptr, 0, u"<x/>\r\n"},
        {u"", kXmlElemSpaceSlash, u"<x />\r\n"},
        {nullptr, kXmlElemStartOnly, u"<x>\r\n"},
        {u"a<b", 0, u"<x>a&lt;b</x>\r\n"},
        {u"a<b", kXmlElemCData, u"<x><![CDATA[a<b]]></x>\r\n"},
        {u"p]]>q", kXmlElemCData, u"<x><![CDATA[p]]]]><![CDATA[>q]]></x>\r\n"},
        {u"a&amp;b&c&#1;", kXmlElemKeepRefs, u"<x>a&amp;b&amp;c&#1;</x>\r\n"},
        {u"a&amp;b", 0, u"<x>a&amp;amp;b</x>\r\n"},
        {u"v", kXmlElemNoLines, u"<x>v</x>"},
        {u"'\"", 0, u"<x>'\"</x>\r\n"},
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.AddElement(u"x", c.value, c.flags)) << U8(c.text);
        EXPECT_EQ(doc.GetDoc(), c.text);
        EXPECT_TRUE(TreeIsConsistent(doc));
        // Reading undoes one level of escaping, which returns the value as it was passed in. The
        // kXmlElemKeepRefs row is left out because its references were written unescaped: &amp;
        // would read back as a plain &, not as the five characters given.
        if (c.value && *c.value && !(c.flags & kXmlElemKeepRefs)) {
            EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), c.value) << U8(c.text);  // round trip
        }
    }
}

// The document stays empty throughout, so each call lacks an element to work on, a name, or, for
// the start-tag form, a place to put its value. A refused call must leave no trace: had one of
// them written something, the final comparison with the empty text would show it.
TEST(XmlWrite, Refusals)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.AddChildElement(u"x"));  // no current element
    EXPECT_FALSE(doc.AddElement(u"x", u"v", kXmlElemStartOnly));
    EXPECT_FALSE(doc.AddElement(nullptr));
    EXPECT_FALSE(doc.SetData(u"x"));
    EXPECT_FALSE(doc.SetAttributeAt(0, u"a", u"1"));
    EXPECT_EQ(doc.GetDoc(), u"");
}

TEST(XmlWrite, ChildOfStartTagOnlyElementClosesIt)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"p", nullptr, kXmlElemStartOnly));
    // The element was written as a bare <p>, so there is no end tag to insert the child in front
    // of. Adding the child has to supply </p> as well.
    ASSERT_TRUE(doc.AddChildElement(u"c", u"1"));
    EXPECT_EQ(doc.GetDoc(), u"<p>\r\n<c>1</c>\r\n</p>\r\n");
    EXPECT_TRUE(TreeIsConsistent(doc));
}

TEST(XmlWrite, ChildIntoEmptyStartAndEndTags)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a></a>");
    ASSERT_TRUE(doc.FindElement(u"a"));
    ASSERT_TRUE(doc.AddChildElement(u"b"));
    // Line breaks are added on both sides of the new child but not behind </a>, since the loaded
    // text had none there. An edit leaves the layout outside the insertion alone.
    EXPECT_EQ(doc.GetDoc(), u"<a>\r\n<b/>\r\n</a>");
    EXPECT_TRUE(TreeIsConsistent(doc));
}

TEST(XmlWrite, SiblingAfterCurrentMovesWhatFollows)
{
    CXmlDocument doc;
    doc.SetDocument(u"<r>\r\n<a/>\r\n<c x=\"1\"/>\r\n</r>");
    ASSERT_TRUE(doc.FindElement(u"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement(u"a"));
    // The new element goes directly behind the current one, a, and not to the end of its parent.
    ASSERT_TRUE(doc.AddElement(u"b", u"2"));
    EXPECT_EQ(doc.GetDoc(), u"<r>\r\n<a/>\r\n<b>2</b>\r\n<c x=\"1\"/>\r\n</r>");
    EXPECT_TRUE(TreeIsConsistent(doc));
    // The inserted <b>2</b> and its line break are 10 characters long, so c now starts 10 further
    // on. Finding it and reading x works only if its stored position moved by the same amount.
    ASSERT_TRUE(doc.FindElement(u"c"));
    EXPECT_EQ(doc.GetAttribute(u"x"), u"1");
}

TEST(XmlWrite, Attributes)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"login"));
    ASSERT_TRUE(doc.SetAttribute(u"localip", u"7"));
    EXPECT_EQ(doc.GetDoc(), u"<login localip=\"7\"/>\r\n");
    // Setting a name that is already present replaces its value in place and adds no second
    // attribute.
    ASSERT_TRUE(doc.SetAttribute(u"localip", u"1"));
    EXPECT_EQ(doc.GetDoc(), u"<login localip=\"1\"/>\r\n");
    // The space in the name is kept behind the separating one, which is why two spaces precede
    // localport in the result.
    ASSERT_TRUE(doc.SetAttribute(u" localport", u"80"));  // names are written as given
    EXPECT_EQ(doc.GetDoc(), u"<login localip=\"1\"  localport=\"80\"/>\r\n");
    // Attribute values have both kinds of quote escaped, unlike element text, where they stay as
    // they are. Reading the attribute gives the original characters back.
    ASSERT_TRUE(doc.SetAttribute(u"q", u"say \"hi\" & 'bye' <"));
    EXPECT_EQ(doc.GetDoc(),
              u"<login localip=\"1\"  localport=\"80\" q=\"say &quot;hi&quot; &amp; &apos;bye&apos; &lt;\"/>\r\n");
    EXPECT_EQ(doc.GetAttribute(u"q"), u"say \"hi\" & 'bye' <");
    EXPECT_TRUE(TreeIsConsistent(doc));
}

TEST(XmlWrite, AttributeEditsKeepOtherRecordsInPlace)
{
    // The rows cover the forms an attribute can have before the edit: single quotes, no quotes, no
    // value, and not there at all. The result is in double quotes each time, so the tag may grow:
    // old gains 2 characters and sel gains 6. A missing attribute goes in directly behind the
    // existing ones or the tag name, before a trailing space or the closing slash.
    struct {
        const char16_t* text;
        const char16_t* name;
        const char16_t* expect;
        bool readable = true;
    } cases[] = {
        {u"<r><e a='old' b=\"2\">t<c/></e><f/></r>", u"a", u"<r><e a=\"new\" b=\"2\">t<c/></e><f/></r>"},
        {u"<r><e a=old>t<c/></e><f/></r>", u"a", u"<r><e a=\"new\">t<c/></e><f/></r>"},
        {u"<r><e sel>t<c/></e><f/></r>", u"sel", u"<r><e sel=\"new\">t<c/></e><f/></r>"},
        {u"<r><e >t<c/></e><f/></r>", u"z", u"<r><e z=\"new\" >t<c/></e><f/></r>"},
        {u"<r><e/><f/></r>", u"z", u"<r><e z=\"new\"/><f/></r>"},
        {u"<r><e \"q>t</e><f/></r>", u"z", u"<r><e \"q z=\"new\">t</e><f/></r>", false},  // never beyond the tag
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        doc.SetDocument(c.text);
        ASSERT_TRUE(doc.FindElement(u"r"));
        ASSERT_TRUE(doc.FindChildElement(u"e"));
        ASSERT_TRUE(doc.SetChildAttribute(c.name, u"new")) << U8(c.text);
        EXPECT_EQ(doc.GetDoc(), c.expect);
        EXPECT_TRUE(TreeIsConsistent(doc));
        // In the last row a quote opened before the new attribute is still open, so the test makes
        // no demand on reading z back. It checks just that the insertion stayed inside the tag and
        // the tree still fits the text.
        if (c.readable) {
            EXPECT_EQ(doc.GetChildAttribute(c.name), u"new");
        }
        ASSERT_TRUE(doc.FindChildElement(u"f"));  // the records behind moved along
    }
}

TEST(XmlWrite, SetDataOpensEmptyElementAndTakesMarkup)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"userid"));
    // The element is written as <userid/> at first, so setting data must split it into a start and
    // an end tag before there is room for content.
    EXPECT_TRUE(doc.SetData(u"1234"));
    EXPECT_EQ(doc.GetDoc(), u"<userid>1234</userid>\r\n");
    EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), u"1234");
    EXPECT_TRUE(doc.SetData(u"<a x=\"1\"/><b>2</b>"));
    EXPECT_EQ(doc.GetDoc(), u"<userid><a x=\"1\"/><b>2</b></userid>\r\n");
    // The markup was parsed into records of its own, so a and b can be found as children without
    // loading the document again.
    EXPECT_EQ(Structure(doc), "userid(a b)");
    EXPECT_TRUE(TreeIsConsistent(doc));
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetChildData(), u"2");
    // The result reports whether the new content is well formed, not whether it was stored. A
    // caller that gets false still has a changed document.
    EXPECT_FALSE(doc.SetData(u"<open>"));  // not well formed: written anyway
    EXPECT_EQ(doc.GetDoc(), u"<userid><open></userid>\r\n");
    EXPECT_TRUE(TreeIsConsistent(doc));
    // Each call replaces the whole content, so the unclosed tag is gone again. Empty data leaves
    // the pair of tags standing and does not shrink it back to <userid/>.
    EXPECT_TRUE(doc.SetData(u""));
    EXPECT_EQ(doc.GetDoc(), u"<userid></userid>\r\n");
    EXPECT_EQ(Structure(doc), "userid");
}

TEST(XmlWrite, SetDataInTheMiddleShiftsFollowingElements)
{
    CXmlDocument built;
    built.AddElement(u"loginroom");
    const char16_t* names[] = {u"userid", u"nickname", u"age"};
    const char16_t* values[] = {u"42", u"Zoe", u"30"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(built.AddChildElement(names[i]));
        // EnterElement goes down to the child just added, so that SetData fills it and not
        // loginroom. LeaveElement has to follow, or the next child would be nested inside this
        // one.
        ASSERT_TRUE(built.EnterElement());
        EXPECT_TRUE(built.SetData(values[i]));
        ASSERT_TRUE(built.LeaveElement());
    }
    EXPECT_EQ(built.GetDoc(),
              u"<loginroom>\r\n<userid>42</userid>\r\n<nickname>Zoe</nickname>\r\n<age>30</age>\r\n</loginroom>\r\n");
    EXPECT_TRUE(TreeIsConsistent(built));
    // Rewrite the first one: everything behind it moves.
    built.SetDocument(std::u16string(built.GetDoc()));
    // SetDocument was given a separate copy of the text, not a view into the document it replaces.
    // The child is found without a FindElement call for loginroom first.
    ASSERT_TRUE(built.FindChildElement(u"userid"));
    ASSERT_TRUE(built.EnterElement());
    // Going from 42 to 123456789 adds 7 characters, so nickname and age must both move by 7.
    // Reading age afterwards proves it for the element farthest away.
    EXPECT_TRUE(built.SetData(u"123456789"));
    ASSERT_TRUE(built.LeaveElement());
    ASSERT_TRUE(built.FindChildElement(u"age"));
    EXPECT_EQ(built.GetChildData(), u"30");
    EXPECT_TRUE(TreeIsConsistent(built));
}

// User text must never become markup: SetDataText escapes what SetData would take as markup.
TEST(XmlWrite, UserTextThroughSetDataTextStaysText)
{
    // Taken as markup, this name would close loginroom early and bring in a second room element,
    // so the structure read back tells at once whether the escaping worked.
    const char16_t* nick = u"<b>Zoe</b> & \"co\" </loginroom><room id=\"1\"/>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"loginroom"));
    ASSERT_TRUE(doc.AddChildElement(u"nickname"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.SetDataText(nick));
    ASSERT_TRUE(doc.LeaveElement());
    ASSERT_TRUE(doc.AddChildElement(u"room"));
    CXmlDocument back;
    EXPECT_TRUE(back.SetDocument(std::u16string(doc.GetDoc())));
    EXPECT_EQ(Structure(back), "loginroom(nickname room)");
    ASSERT_TRUE(back.FindChildElement(u"nickname"));
    EXPECT_EQ(back.GetChildData(), nick);
}

TEST(XmlWrite, Escape)
{
    EXPECT_EQ(CXmlDocument::EscapeText(u"<a & b>'\"", 0), u"&lt;a &amp; b&gt;'\"");
    // The third argument asks for the form used in attribute values, which escapes quotes too.
    EXPECT_EQ(CXmlDocument::EscapeText(u"<a & b>'\"", 0, true), u"&lt;a &amp; b&gt;&apos;&quot;");
    // A reference is kept if it is a name or a # number closed by a semicolon, and names may
    // contain dots, dashes, colons and underscores. &9; does not count because a name cannot begin
    // with a digit, and the bare & signs lack a name.
    EXPECT_EQ(CXmlDocument::EscapeText(u"&x.y-z:_1; &#12; &9; & ;&", kXmlElemKeepRefs),
              u"&x.y-z:_1; &#12; &amp;9; &amp; ;&amp;");
    EXPECT_EQ(CXmlDocument::EscapeText(nullptr, 0), u"");
    // Each ]]> in the input forces one more section, so two of them give three sections.
    EXPECT_EQ(CXmlDocument::EncodeCDATASection(u"]]>]]>"), u"<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
    EXPECT_EQ(CXmlDocument::EncodeCDATASection(nullptr), u"<![CDATA[]]>");
}

TEST(XmlWrite, ReleasedTableIsRebuiltBeforeAnEdit)
{
    CXmlDocument doc;
    doc.SetDocument(u"<a/>");
    doc.ReleaseElementArray();
    // Releasing drops the element records but keeps the text, so lookups find nothing until the
    // records are built again. AddElement does that by itself, which is how b ends up behind the a
    // that was already in the text.
    EXPECT_FALSE(doc.FindElement(u"a"));
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_TRUE(doc.AddElement(u"b"));
    EXPECT_EQ(doc.GetDoc(), u"<a/><b/>\r\n");
    EXPECT_TRUE(TreeIsConsistent(doc));
}

}  // namespace
