// Loading text files: byte-order marks, declared encodings, the UTF-8 probe, NUL removal and
// failures. Fixtures are written by the test (iconv) into its own temporary folder.
#include "xml_test_util.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <string>
#include <unistd.h>

#include "platform/base/files.h"

using xmltest::U8;

namespace {

// Converts UTF-8 text to another character set with iconv(3).
std::string Iconv(const std::string& utf8, const char* to)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot convert to " << to;
        return {};
    }
    // UTF-16 needs at most two bytes for each UTF-8 byte and GB2312 or GBK fewer, so a single
    // iconv call has room enough.
    std::string in = utf8, out(utf8.size() * 4 + 16, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    // iconv moves both pointers forward and counts il and ol down as it converts.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) ADD_FAILURE() << "iconv failed " << errno;
    iconv_close(cd);
    // ol now holds the unused output bytes, so the difference is the length written.
    out.resize(out.size() - ol);
    return out;
}

// Gives each test a folder of its own. Write puts a fixture there byte for byte and returns its
// path, and TearDown removes the tree.
class XmlFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                           "/orma_xml_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // Stored only after mkdtemp succeeded, so TearDown has nothing to remove after a failed
        // SetUp.
        m_dir = tmpl;
    }
    void TearDown() override
    {
        if (!m_dir.empty()) plat::RemoveTree(m_dir);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string m_dir;
};

// The same text in four encodings loads to the same UTF-16 text.
TEST_F(XmlFile, MarksAndDeclaredEncodingGiveTheSameText)
{
    // Each copy declares gb2312, though only the last is stored that way. For the other three the
    // byte-order mark has to outweigh the declaration.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<r "
                            "a=\"\xe4\xb8\xad\">\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95</r>";
    const std::u16string expected = plat::Utf8ToUtf16(xml);
    // The log gives lengths in UTF-16 units for UTF-16 text and in bytes for the other encodings,
    // both without the mark.
    const std::string units = std::to_string(expected.size());
    struct {
        const char* name;
        std::string bytes;
        std::uint32_t flags;
        std::string log;
    } cases[] = {
        {"utf8bom.xml", "\xEF\xBB\xBF" + xml, kXmlDocUtf8Bom,
         "<bom/><read encoding=\"UTF-8\" length=\"" + std::to_string(xml.size()) +
             "\"/><converted_into encoding=\"UTF-16\" length=\"" + units + "\"/>"},
        {"utf16le.xml", "\xFF\xFE" + Iconv(xml, "UTF-16LE"), kXmlDocUtf16LE,
         "<bom/><read encoding=\"UTF-16LE\" length=\"" + units + "\"/>"},
        {"utf16be.xml", "\xFE\xFF" + Iconv(xml, "UTF-16BE"), kXmlDocUtf16BE,
         "<bom/><read encoding=\"UTF-16BE\" length=\"" + units + "\"/><bytes_swapped/>"},
        {"gb2312.xml", Iconv(xml, "GB2312"), 0,
         "<read encoding=\"gb2312\" length=\"" + std::to_string(Iconv(xml, "GB2312").size()) +
             "\"/><converted_into encoding=\"UTF-16\" length=\"" + units + "\"/>"},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        std::u16string text, log;
        std::uint32_t flags = kXmlDocUtf16BE | kXmlDocUtf16LE;  // stale encoding flags are replaced
        ASSERT_TRUE(CXmlDocument::ReadTextFile(path, text, &log, &flags)) << c.name;
        // Equality with the whole source shows that the mark is gone and that the declaration is
        // kept as written, although it no longer names the encoding of the text.
        EXPECT_EQ(U8(text), xml) << c.name;
        EXPECT_EQ(U8(log), c.log) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;

        // The same file again through LoadFile, to show that the decoded text also parses and can
        // be searched.
        CXmlDocument doc;
        EXPECT_TRUE(doc.LoadFile(path)) << c.name;
        EXPECT_TRUE(doc.IsWellFormed()) << c.name;
        ASSERT_TRUE(doc.FindElement(u"r")) << c.name;
        EXPECT_EQ(doc.GetDataAt(doc.GetElementPos()), u"\u4e2d\u6587\u6d4b\u8bd5") << c.name;
        EXPECT_EQ(doc.GetAttribute(u"a"), u"\u4e2d") << c.name;
    }
}

TEST_F(XmlFile, HtmlMetaCharsetIsHonoured)
{
    // There is no XML declaration, so the meta element is the only source of the encoding. The
    // spaces around '=' are deliberate input for the charset search.
    const std::string html = "<!DOCTYPE html>\n<HTML><head><title>t</title>"
                             "<meta http-equiv=\"content-type\" content=\"text/html; charset = gb2312\"></head>"
                             "<body>\xe4\xb8\xad\xe6\x96\x87</body></HTML>";
    const std::string path = Write("page.htm", Iconv(html, "GB2312"));
    std::u16string text, log;
    ASSERT_TRUE(CXmlDocument::ReadTextFile(path, text, &log, nullptr));
    EXPECT_EQ(U8(text), html);
    EXPECT_NE(U8(log).find("<read encoding=\"gb2312\""), std::string::npos) << U8(log);
}

TEST_F(XmlFile, WithoutMarkOrDeclarationTheProbeDecides)
{
    // Fixed here so that the fallback does not depend on the machine's locale.
    plat::SetAnsiCodePage("GBK");
    const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87 text";
    // Not UTF-8 and not markup: the ANSI code page after the probe.
    {
        const std::string gbk = Iconv(chinese, "GBK");
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("ansi.txt", gbk), text, &log, nullptr));
        EXPECT_EQ(U8(text), chinese);
        // The encoding stays empty in the read record when the probe fails. Two ideographs, a
        // space and four letters make 9 bytes in GBK and 7 units in UTF-16.
        EXPECT_EQ(U8(log), "<read encoding=\"\" length=\"" + std::to_string(gbk.size()) +
                               "\"/><utf8_probe/><converted_into encoding=\"UTF-16\" length=\"7\"/>");
    }
    // UTF-8 without a mark: the probe passes and the read record learns the encoding.
    {
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("utf8.txt", chinese), text, &log, nullptr));
        EXPECT_EQ(U8(text), chinese);
        // The same 7 units, this time from 3 + 3 + 5 = 11 bytes.
        EXPECT_EQ(U8(log), "<read encoding=\"UTF-8\" length=\"" + std::to_string(chinese.size()) +
                               "\"/><utf8_probe/><converted_into encoding=\"UTF-16\" length=\"7\"/>");
    }
    // Markup without declaration is taken as UTF-8 straight away.
    {
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("m.xml", "<r>" + chinese + "</r>"), text, &log, nullptr));
        EXPECT_EQ(U8(text), "<r>" + chinese + "</r>");
        // The log must hold no probe record, which shows that the markup itself settled the
        // encoding.
        EXPECT_EQ(U8(log).find("utf8_probe"), std::string::npos);
    }
}

TEST_F(XmlFile, WideDeclarationInAByteFileIsNotBelieved)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\xc3\xa9</r>";
    // A file whose declaration can be read byte by byte is not stored in 16-bit or 32-bit units,
    // so these names are overruled and the probe decides. The two-byte character in the element
    // shows that UTF-8 was the outcome.
    for (const char* enc : {"UTF-16", "UTF-32", "utf-32", "ucs-2"}) {
        std::string bytes = xml;
        // The names differ in length, so the expected text is the edited bytes and not the
        // original xml.
        bytes.replace(bytes.find("UTF-16"), 6, enc);
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("wide.xml", bytes), text, &log, nullptr));
        EXPECT_EQ(U8(text), bytes) << enc;
        EXPECT_NE(U8(log).find("<utf8_probe/>"), std::string::npos) << enc;
    }
}

TEST_F(XmlFile, ZeroUnitsAreDroppedAndCounted)
{
    {
        // The length is given because the literal would otherwise end at its first zero. It counts
        // 4 bytes, a zero, 'b', two zeros and 4 bytes, 12 in all, of which three are dropped.
        const std::string bytes("<r>a\0b\0\0</r>", 12);
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("nul8.xml", bytes), text, &log, nullptr));
        EXPECT_EQ(text, u"<r>ab</r>");
        EXPECT_NE(U8(log).find("<zero_units_dropped count=\"3\"/>"), std::string::npos) << U8(log);
    }
    {
        std::string bytes = "\xFF\xFE" + Iconv("<r>ab</r>", "UTF-16LE");
        // The offset is 2 bytes of mark plus the four units "<r>a" at 2 bytes each.
        bytes.insert(2 + 8, std::string("\0\0", 2));  // a zero unit between a and b
        bytes += 'x';                                 // and a stray odd byte at the end
        std::u16string text, log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("nul16.xml", bytes), text, &log, nullptr));
        EXPECT_EQ(text, u"<r>ab</r>");
        // Length 10 is the nine units of the text plus the zero unit, so it is taken before the
        // drop. The odd byte at the end is not counted.
        EXPECT_EQ(U8(log), "<bom/><read encoding=\"UTF-16LE\" length=\"10\"/><zero_units_dropped count=\"1\"/>");
    }
}

TEST_F(XmlFile, EmptyFilesLoadEmpty)
{
    for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE")}) {
        // Preset, so the empty result shows that old text is cleared even when the file holds
        // nothing or just a mark.
        std::u16string text = u"old", log;
        ASSERT_TRUE(CXmlDocument::ReadTextFile(Write("empty.xml", bytes), text, &log, nullptr));
        EXPECT_EQ(text, u"");
        EXPECT_NE(U8(log).find("length=\"0\""), std::string::npos) << U8(log);
    }
}

TEST_F(XmlFile, FailuresLeaveAnEmptyDocument)
{
    // Both start filled: a failure has to empty the text and replace the log instead of adding to
    // it.
    std::u16string text = u"old", log = u"<old/>";
    EXPECT_FALSE(CXmlDocument::ReadTextFile(m_dir + "/missing.xml", text, &log, nullptr));
    EXPECT_EQ(text, u"");
    // The number is errno, 2 for ENOENT, with the system's message beside it.
    EXPECT_EQ(U8(log), "<file_error msg=\"No such file or directory\" n=\"2\"/>");
    EXPECT_FALSE(CXmlDocument::ReadTextFile(m_dir, text, &log, nullptr));  // a folder cannot be read
    // 21 is EISDIR on Linux: the path exists, but a folder has no bytes to read.
    EXPECT_NE(U8(log).find("n=\"21\""), std::string::npos) << U8(log);
    // The log and flags pointers are optional on the failure path too.
    EXPECT_FALSE(CXmlDocument::ReadTextFile(m_dir + "/missing.xml", text, nullptr, nullptr));

    CXmlDocument doc;
    // Loaded first, so that there are old records which the failed load must drop along with the
    // text.
    doc.SetDocument(u"<config><nav/></config>");
    EXPECT_FALSE(doc.LoadFile(m_dir + "/missing.xml"));
    EXPECT_EQ(doc.GetDoc(), u"");
    EXPECT_FALSE(doc.FindElement(u"config"));  // no stale records of the old text
    EXPECT_FALSE(doc.FindChildElement(u"nav"));
    EXPECT_NE(U8(doc.m_resultLog).find("file_error"), std::string::npos);
}

TEST(XmlEncoding, DeclaredEncoding)
{
    // The declaration counts only at the very start, in either case and with either quote, and the
    // name comes back as written. A stylesheet instruction is no declaration. Otherwise a
    // content-type meta directly in html or in an open head is used; one after the head, in a bare
    // body, without a charset or cut off before its end gives an empty name.
    struct {
        const char16_t* head;
        const char16_t* encoding;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"GB2312\"?><r/>", u"GB2312"},
        {u"<?XML encoding='big5'?>", u"big5"},
        {u"<?xml version=\"1.0\"?><r/>", u""},
        {u" <?xml encoding=\"gbk\"?>", u""},  // not at the very start
        {u"<?xml-stylesheet encoding=\"x\"?><html><meta http-equiv=\"Content-Type\" "
         u"content=\"text/html;charset=utf-8\">",
         u"utf-8"},
        {u"<html><head><meta name=\"x\" content=\"charset=no\"><META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"text/html; "
         u"CHARSET=Big5\">",
         u"Big5"},
        {u"<html><head></head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", u""},
        {u"<body><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", u""},
        {u"<html><meta http-equiv=\"Content-Type\" content=\"text/html\">", u""},
        {u"<html><meta http-equiv=\"Content-Type\" content=\"charset=gbk", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CXmlDocument::GetDeclaredEncoding(c.head), c.encoding) << U8(c.head);
    }
}

TEST(XmlEncoding, Utf8ProbeAndCodePages)
{
    // The rejected sequences are too short, have a trail byte outside 0x80 to 0xBF, or begin with
    // a byte that cannot lead; a five-byte form counts as the last. "\xc3" and "a" are separate
    // literals because 'a' would otherwise be read as another hex digit.
    struct {
        std::string bytes;
        bool utf8;
    } probes[] = {
        {"plain", true},
        {"\xe4\xb8\xad", true},
        {"\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xe4\xb8", false},
        {"\xc3"
         "a",
         false},
        {"\xf8\x80\x80\x80\x80", false},
        {"\xd6\xd0\xce\xc4", false},  // GBK: its trail bytes are no continuation bytes
        {"\xc3\xc3", false},
        {"\x80\x80", false},                 // a continuation byte cannot lead
        {std::string("ok\0\xff", 4), true},  // the test stops at a zero byte
    };
    for (const auto& p : probes) {
        // The length is passed along, so a sequence cut off by the end of the data is noticed.
        EXPECT_EQ(CXmlDocument::DetectUtf8(reinterpret_cast<const unsigned char*>(p.bytes.data()), p.bytes.size()),
                  p.utf8);
    }
    // Unknown, empty and overlong names give 0. Case makes no difference for utf-8 and gb2312, but
    // "UTF-32" gives -32 and "utf-32" gives 12000, so callers must not fold the case of that name.
    struct {
        std::u16string name;
        int codePage;
    } pages[] = {
        {u"utf-8", 65001},      {u"UTF-8", 65001},
        {u"gb2312", 936},       {u"GB2312", 936},
        {u"big5", 950},         {u"shift_jis", 932},
        {u"iso-8859-1", 28591}, {u"windows-1252", 1252},
        {u"us-ascii", 20127},   {u"", 0},
        {u"no-such-set", 0},    {u"UTF-32", -32},
        {u"utf-32", 12000},     {std::u16string(100, u'a'), 0},
    };
    for (const auto& p : pages) EXPECT_EQ(CXmlDocument::GetEncodingCodePage(p.name), p.codePage) << U8(p.name);
}

}  // namespace
