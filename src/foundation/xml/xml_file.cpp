// CXmlDocument: loading a text file into UTF-16 (mark sniffing, declared encoding, NUL removal,
// UTF-8 probe, code-page conversion).
#include "foundation/xml/xml_document.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GetEncodingCodePage lowers the requested name and compares it exactly, so an entry with capitals
// would not be found.
struct CodePageName {
    const char16_t* name;
    int codePage;
};

// Windows character-set names and their code pages (lower case).
constexpr CodePageName kCodePages[] = {
    {u"utf-8", 65001},
    {u"utf8", 65001},
    {u"utf-7", 65000},
    {u"unicode-1-1-utf-8", 65001},
    {u"unicode-2-0-utf-8", 65001},
    {u"x-unicode20utf8", 65001},
    {u"utf-16", 1200},
    {u"utf-16le", 1200},
    {u"unicode", 1200},
    {u"ucs-2", 1200},
    {u"iso-10646-ucs-2", 1200},
    {u"utf-16be", 1201},
    {u"unicodefffe", 1201},
    {u"utf-32", 12000},
    {u"utf-32le", 12000},
    {u"utf-32be", 12001},
    {u"gb2312", 936},
    {u"gbk", 936},
    {u"cp936", 936},
    {u"csgb2312", 936},
    {u"gb_2312-80", 936},
    {u"chinese", 936},
    {u"csiso58gb231280", 936},
    {u"iso-ir-58", 936},
    {u"x-cp20936", 20936},
    {u"gb18030", 54936},
    {u"hz-gb-2312", 52936},
    {u"big5", 950},
    {u"big5-hkscs", 950},
    {u"cn-big5", 950},
    {u"csbig5", 950},
    {u"x-x-big5", 950},
    {u"shift_jis", 932},
    {u"shift-jis", 932},
    {u"sjis", 932},
    {u"ms_kanji", 932},
    {u"csshiftjis", 932},
    {u"x-sjis", 932},
    {u"windows-31j", 932},
    {u"euc-jp", 51932},
    {u"iso-2022-jp", 50220},
    {u"csiso2022jp", 50221},
    {u"euc-kr", 51949},
    {u"ks_c_5601-1987", 949},
    {u"ks_c_5601", 949},
    {u"korean", 949},
    {u"csksc56011987", 949},
    {u"iso-2022-kr", 50225},
    {u"johab", 1361},
    {u"us-ascii", 20127},
    {u"ascii", 20127},
    {u"us", 20127},
    {u"iso646-us", 20127},
    {u"ansi_x3.4-1968", 20127},
    {u"iso-8859-1", 28591},
    {u"iso8859-1", 28591},
    {u"latin1", 28591},
    {u"l1", 28591},
    {u"iso_8859-1", 28591},
    {u"cp819", 28591},
    {u"ibm819", 28591},
    {u"iso-8859-2", 28592},
    {u"latin2", 28592},
    {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595},
    {u"cyrillic", 28595},
    {u"iso-8859-6", 28596},
    {u"arabic", 28596},
    {u"iso-8859-7", 28597},
    {u"greek", 28597},
    {u"iso-8859-8", 28598},
    {u"hebrew", 28598},
    {u"iso-8859-8-i", 38598},
    {u"iso-8859-9", 28599},
    {u"latin5", 28599},
    {u"iso-8859-13", 28603},
    {u"iso-8859-15", 28605},
    {u"latin9", 28605},
    {u"windows-1250", 1250},
    {u"windows-1251", 1251},
    {u"windows-1252", 1252},
    {u"windows-1253", 1253},
    {u"windows-1254", 1254},
    {u"windows-1255", 1255},
    {u"windows-1256", 1256},
    {u"windows-1257", 1257},
    {u"windows-1258", 1258},
    {u"windows-874", 874},
    {u"tis-620", 874},
    {u"cp1250", 1250},
    {u"cp1251", 1251},
    {u"cp1252", 1252},
    {u"x-cp1250", 1250},
    {u"x-cp1251", 1251},
    {u"koi8-r", 20866},
    {u"koi8r", 20866},
    {u"koi8-u", 21866},
    {u"koi8-ru", 21866},
    {u"ibm437", 437},
    {u"cp437", 437},
    {u"ibm850", 850},
    {u"cp850", 850},
    {u"ibm852", 852},
    {u"ibm866", 866},
    {u"cp866", 866},
    {u"macintosh", 10000},
    {u"x-mac-japanese", 10001},
    {u"x-mac-chinesetrad", 10002},
    {u"x-mac-korean", 10003},
    {u"x-mac-chinesesimp", 10008},
    {u"x-mac-cyrillic", 10007},
};

// Encodings whose units are wider than a byte: a file read byte by byte cannot be in one of them,
// so a declaration naming one is not to be believed.
bool IsWideEncodingName(std::u16string_view name)
{
    // rfind with position 0 is a prefix test, so "UTF-16LE" and "utf-16be" both match "utf-16".
    const std::u16string lower = plat::ToLowerAscii(name);
    return lower.rfind(u"utf-16", 0) == 0 || lower.rfind(u"utf-32", 0) == 0 || lower.rfind(u"ucs-2", 0) == 0 ||
           lower.rfind(u"ucs-4", 0) == 0 || lower == u"unicode" || lower == u"unicodefffe" ||
           lower == u"iso-10646-ucs-2";
}

std::u16string SystemMessage(int error)
{
    char buf[256];
    // This relies on the GNU strerror_r, which returns the message pointer and may leave buf
    // unused. The POSIX form returns int and would not compile here.
    const char* msg = strerror_r(error, buf, sizeof buf);
    std::string text = msg ? msg : "";
    // Cuts the message at its first line break, so that it stays one line in the log.
    const std::size_t eol = text.find_first_of("\r\n");
    if (eol != std::string::npos) text.resize(eol);
    return plat::Utf8ToUtf16(text);
}

std::string Narrow(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

// Bytes to UTF-16 through the encoding's code page (`XmlTextEncoding`).
std::u16string ConvertToUtf16(std::u16string_view encoding, const std::string& bytes)
{
    // Tries the most specific route first: "GBK" maps to 936, so the decoder is asked for "936",
    // then for "gbk", and last comes the ANSI conversion. Names without a code page, the empty one
    // included, go to the ANSI conversion at once.
    const int cp = CXmlDocument::GetEncodingCodePage(encoding);
    std::u16string out;
    if (cp == 0 || cp == -32) return plat::AnsiToWide(bytes);
    if (cp == 65001) return plat::Utf8ToUtf16(bytes);
    if (plat::DecodeCodePage(bytes, std::to_string(cp), out)) return out;
    // Discards whatever the failed attempt may have written before the second one starts.
    out.clear();
    if (plat::DecodeCodePage(bytes, Narrow(plat::ToLowerAscii(encoding)), out)) return out;
    return plat::AnsiToWide(bytes);
}

}  // namespace

// Returns 0 for an empty, overlong or unlisted name, which callers must treat as "no known code
// page".
int CXmlDocument::GetEncodingCodePage(std::u16string_view name)
{
    if (name.empty()) return 0;
    // This test runs before lowering, so it catches capital spellings such as "UTF-32LE".
    // Small-letter spellings go on to the table.
    if (name.rfind(u"UTF-32", 0) == 0) return -32;
    if (name.size() >= 100) return 0;
    const std::u16string lower = plat::ToLowerAscii(name);
    for (const CodePageName& e : kCodePages) {
        if (lower == e.name) return e.codePage;
    }
    return 0;
}

// Lead bytes announce 1 to 3 continuation bytes, and each of those must be 10xxxxxx. Testing
// only the high bit would let most GBK text pass as UTF-8 and come out as replacement marks.
bool CXmlDocument::DetectUtf8(const unsigned char* bytes, std::size_t length)
{
    // Scanning stops at the first NUL or at length. Empty and pure ASCII input therefore count as
    // UTF-8.
    std::size_t i = 0;
    while (i < length && bytes[i] != 0) {
        const unsigned char c = bytes[i++];
        if (c < 0x80) continue;
        int follow;
        // The mask leaves the length prefix of the lead byte: 0xE4 & 0xF0 is 0xE0, so two bytes
        // must follow. The GBK pair D6 D0 fails: D6 announces one byte, but D0 & 0xC0 is 0xC0 and
        // not 0x80. A stray continuation byte matches no prefix and is rejected as well.
        if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        for (; follow > 0; --follow) {
            // A sequence cut off by the end of the input also fails the probe.
            if (i >= length || (bytes[i] & 0xC0) != 0x80) return false;
            ++i;
        }
    }
    return true;
}

// Looks first for an XML declaration, then for an HTML meta element naming a charset. Returns an
// empty string when neither gives an encoding; the caller then picks a default or probes the
// bytes.
std::u16string CXmlDocument::GetDeclaredEncoding(const std::u16string& head)
{
    const char16_t* text = head.data();
    const int end = static_cast<int>(head.size());
    XmlTokenCursor cursor(text, end, kXmlDocIgnoreCase);
    XmlNode node;
    int kind = cursor.ParseNode(node);
    // The declaration counts only at offset 0. Its name is scanned from 2, just behind "<?".
    if (kind == kXmlNodePI && node.start == 0 &&
        XmlTokenCursor::Match(XmlTokenCursor::ScanName(text, end, 2), u"xml", true)) {
        const XmlAttributeSpan s = XmlTokenCursor::FindAttribute(text, node.start + node.length, 2, u"encoding", true);
        // A declaration without an encoding settles the matter, and the HTML search is not tried.
        if (!s.found || !s.hasValue) return {};
        return UnescapeText(text + s.valueStart, s.valueEnd - s.valueStart);
    }
    // Passes over comments, a document type and the like to reach the first element, which must be
    // html for the search to go on.
    while (kind != kXmlNodeElement) {
        if (kind == kXmlNodeEnd || kind == kXmlNodeError) return {};
        kind = cursor.ParseNode(node);
    }
    if (!cursor.MatchToken(u"html")) return {};
    for (;;) {
        kind = cursor.ParseNode(node);
        if (kind == kXmlNodeEnd || kind == kXmlNodeError) return {};
        // The search ends with the head, so meta elements in the body are not considered.
        if (kind == kXmlNodeEndTag && cursor.MatchToken(u"head")) return {};
        if (kind != kXmlNodeElement || !cursor.MatchToken(u"meta")) continue;
        const int tagEnd = node.start + node.length;
        const XmlAttributeSpan equiv = XmlTokenCursor::FindAttribute(text, tagEnd, node.start + 1, u"http-equiv", true);
        // Only a meta whose http-equiv is Content-Type, in any case, is of interest; others are
        // passed over.
        if (!equiv.found || !equiv.hasValue ||
            !plat::EqualsNoCase(UnescapeText(text + equiv.valueStart, equiv.valueEnd - equiv.valueStart),
                                std::u16string_view(u"Content-Type")))
            continue;
        const XmlAttributeSpan content = XmlTokenCursor::FindAttribute(text, tagEnd, node.start + 1, u"content", true);
        if (!content.found || !content.hasValue) continue;
        const std::u16string value = UnescapeText(text + content.valueStart, content.valueEnd - content.valueStart);
        const std::u16string lower = plat::ToLowerAscii(value);
        // The search uses the lowered copy, but the name is taken from the original spelling at
        // the same offset. In "text/html; charset=gb2312" the word is at 11, '=' at 18, and the
        // scan from 19 yields "gb2312".
        const std::size_t at = lower.find(u"charset");
        if (at == std::u16string::npos) return {};
        std::size_t i = at + 7;
        while (i < value.size() && (value[i] == u' ' || value[i] == u'\t')) ++i;
        if (i >= value.size() || value[i] != u'=') return {};
        return std::u16string(
            XmlTokenCursor::ScanName(value.data(), static_cast<int>(value.size()), static_cast<int>(i + 1)));
    }
}

bool CXmlDocument::ReadTextFile(const std::u16string& path, std::u16string& text, std::u16string* result,
                                std::uint32_t* flags)
{
    // Resolves the path, then hands over to the byte-string overload that does the work.
    return ReadTextFile(plat::ResolvePath(path), text, result, flags);
}

// Reads all bytes, settles the encoding from a mark or a declaration, drops NULs and converts to
// UTF-16. result and flags may be null. On failure text is left empty, result receives the log
// with the error, and *flags keeps its old value.
bool CXmlDocument::ReadTextFile(const std::string& path, std::u16string& text, std::u16string* result,
                                std::uint32_t* flags)
{
    std::u16string log;
    // Marks from an earlier load are cleared, so the flags describe this file alone; the caller's
    // other flags pass through.
    std::uint32_t fileFlags =
        ((flags ? *flags : 0) & ~(kXmlDocUtf16LE | kXmlDocUtf8Bom | kXmlDocUtf16BE)) | kXmlDocReading;
    text.clear();
    // The error comes in by value, so errno is captured before the message lookup or the closing
    // of the file can change it.
    auto fail = [&](int error) {
        AddResult(log, u"file_error", SystemMessage(error), error, -1, kResSystem);
        text.clear();
        if (result) *result = log;
        return false;
    };
    try {
        // Closes the descriptor on every early return and on exceptions; -1 means there is nothing
        // to close.
        struct FileCloser {
            int fd;
            ~FileCloser()
            {
                if (fd >= 0) ::close(fd);
            }
        } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
        const int fd = file.fd;
        if (fd < 0) return fail(errno);
        struct stat st { };
        std::string bytes;
        // Only a regular file has a usable size in advance. Other sources are read until they end.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // The limit lies just under INT_MAX, since the parser takes its lengths as int.
            if (static_cast<unsigned long long>(st.st_size) > 0x7FFFFFF0ULL) {
                return fail(EFBIG);
            }
            bytes.reserve(static_cast<std::size_t>(st.st_size));
        }
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                // A signal interrupted the read before any data arrived, so it is simply repeated.
                if (errno == EINTR) continue;
                return fail(errno);
            }
            // Checked again while reading, because the file may grow after fstat or may have had
            // no size to check.
            if (bytes.size() + static_cast<std::size_t>(n) > 0x7FFFFFF0ULL) {
                return fail(EFBIG);
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }

        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t size = bytes.size();
        // pos is the length of the byte-order mark and doubles as the sign that one was found.
        // unit is the width of a code unit in bytes.
        std::size_t pos = 0;
        std::size_t unit = 1;
        std::u16string encoding;
        if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            encoding = u"UTF-8";
            fileFlags |= kXmlDocUtf8Bom;
            pos = 3;
        } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            encoding = u"UTF-16LE";
            fileFlags |= kXmlDocUtf16LE;
            pos = 2;
            unit = 2;
        } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            encoding = u"UTF-16BE";
            fileFlags |= kXmlDocUtf16BE;
            pos = 2;
            unit = 2;
        }
        if (pos) {
            AddResult(log, u"bom");
        } else {
            // Markup that declares an encoding is ASCII in the byte encodings, so it survives this
            // trial decoding even if other characters do not. Only the first 1024 bytes are
            // searched.
            encoding = GetDeclaredEncoding(
                plat::Utf8ToUtf16(std::string_view(bytes.data(), std::min<std::size_t>(1024, size))));
            // XML without a declared encoding is UTF-8 by default, so a file starting with '<'
            // skips the probe below.
            if (encoding.empty() && size > 0 && b[0] == '<') encoding = u"UTF-8";
        }
        if (result) *result = log;  // the opening results replace the caller's log at once

        // A 7-byte file with a 2-byte mark has (7 - 2) / 2 = 2 units.
        const std::size_t units = (size - pos) / unit;  // a stray odd byte of a UTF-16 file is ignored
        AddResult(log, u"read", encoding, static_cast<long long>(units), -1, kResEncoding);
        std::size_t zeros = 0;
        if (unit == 2) {
            const bool swap = (fileFlags & kXmlDocUtf16BE) != 0;
            text.reserve(units);
            for (std::size_t i = 0; i < units; ++i) {
                const unsigned char lo = b[pos + 2 * i], hi = b[pos + 2 * i + 1];
                // lo and hi are named for little-endian order. After an FE FF mark, the bytes 00
                // 41 are joined the other way round and give 0x0041.
                const char16_t u = swap ? static_cast<char16_t>((lo << 8) | hi) : static_cast<char16_t>((hi << 8) | lo);
                if (u == 0)
                    ++zeros;
                else
                    text += u;
            }
            if (zeros) AddResult(log, u"zero_units_dropped", {}, static_cast<long long>(zeros), -1, kResCount);
            if (swap) AddResult(log, u"bytes_swapped");
        } else {
            std::string body;
            body.reserve(size - pos);
            for (std::size_t i = pos; i < size; ++i) {
                if (bytes[i] == 0)
                    ++zeros;
                else
                    body += bytes[i];
            }
            // Frees the raw bytes before the conversion allocates its output. b points into that
            // buffer and must not be used from here on.
            std::string().swap(bytes);
            if (zeros) AddResult(log, u"zero_units_dropped", {}, static_cast<long long>(zeros), -1, kResCount);
            // The bytes were read singly, so a wide name is dropped and the probe decides instead.
            if (IsWideEncodingName(encoding)) encoding.clear();
            if (encoding.empty()) {
                // If the probe fails, the encoding stays empty and ConvertToUtf16 falls back to
                // the ANSI conversion.
                if (DetectUtf8(reinterpret_cast<const unsigned char*>(body.data()), body.size())) {
                    encoding = u"UTF-8";
                    AddResult(log, u"read", encoding, -1, -1, kResEncoding, true);
                }
                AddResult(log, u"utf8_probe");
            }
            text = ConvertToUtf16(encoding, body);
            AddResult(log, u"converted_into", u"UTF-16", static_cast<long long>(text.size()), -1, kResEncoding);
        }
        // Cleared before the explicit close, so the destructor does not close the same number a
        // second time.
        file.fd = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            // The text is complete by now, so a failing close is logged but the load still
            // succeeds.
            AddResult(log, u"file_error", SystemMessage(error), error, -1, kResSystem);
        }
        if (flags) *flags = fileFlags & ~kXmlDocReading;
        if (result) *result = log;
        return true;
    } catch (...) {
        // Any exception is reported as out of memory, whatever its type.
        return fail(ENOMEM);
    }
}

// The parse runs even after a failed read, so that the records are rebuilt for the now empty text
// and do not describe the former document. The return value tells whether the file was read, not
// whether its XML is well formed.
bool CXmlDocument::LoadFile(const std::string& path)
{
    const bool ok = ReadTextFile(path, m_docText, &m_resultLog, &m_docFlags);
    if (!ok) m_docText.clear();
    ParseDocument();
    return ok;
}
