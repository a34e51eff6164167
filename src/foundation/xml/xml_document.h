// CXmlDocument: the client's one XML reader and writer. A document is a single UTF-16 string
// plus a table of element records that point into it by offsets; parsing builds the table
// without copying text, reads cut text out on demand, and edits change the string in place and
// shift the records behind them. Lenient enough for HTML: unended elements, stray end tags and
// broken tags are logged in the result log (markup of empty elements), never thrown.
//
// A document is used by one thread at a time; it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One element of the table. Offsets count UTF-16 units from the start of the document text.
// The start- and end-tag lengths are kept in full 32-bit fields, so long names and long start
// tags cannot overflow into each other.
struct XmlElementRecord {
    std::int32_t start;        // offset of the element's '<'
    std::int32_t length;       // to the end of its end tag (or of its start tag if it has none)
    std::int32_t startTagLen;  // length of the start tag
    std::int32_t endTagLen;    // length of the end tag, 0 when there is none
    std::uint32_t flags;       // bits 0-15 depth, plus the XmlRecordFlag bits
    std::int32_t parent;       // 0 for a top-level element
    std::int32_t firstChild;   // 0 when none
    std::int32_t nextSibling;  // 0 after the last sibling (also the deleted-list link)
    std::int32_t prevSibling;  // for the first child: the last child (circular this way only)
};
static_assert(sizeof(XmlElementRecord) == 36);
static_assert(offsetof(XmlElementRecord, flags) == 16);

constexpr std::uint32_t kXmlDepthMask = 0xFFFF;
constexpr std::uint32_t kXmlDeleted = 0x20000;
constexpr std::uint32_t kXmlFirstChild = 0x80000;
constexpr std::uint32_t kXmlUnended = 0x100000;        // start tag without end tag
constexpr std::uint32_t kXmlLoneData = 0x200000;       // holds a stray end tag or a tag syntax error
constexpr std::uint32_t kXmlNotWellFormed = 0x800000;  // on the record under which parsing ran

// Document flags (the file loader sets the first three).
constexpr std::uint32_t kXmlDocUtf16LE = 1;
constexpr std::uint32_t kXmlDocUtf8Bom = 4;
constexpr std::uint32_t kXmlDocIgnoreCase = 8;
constexpr std::uint32_t kXmlDocReading = 0x10;
constexpr std::uint32_t kXmlDocUtf16BE = 0x80;

// Flags of CXmlDocument::AddElement.
constexpr std::uint32_t kXmlElemCData = 1;
constexpr std::uint32_t kXmlElemNoLines = 2;
constexpr std::uint32_t kXmlElemSpaceSlash = 4;
constexpr std::uint32_t kXmlElemKeepRefs = 8;
constexpr std::uint32_t kXmlElemStartOnly = 0x10;
constexpr std::uint32_t kXmlElemReplace = 0x1000;  // internal: replace the parent's whole content
constexpr std::uint32_t kXmlElemBefore = 0x2000;   // internal: insert before the reference element
constexpr std::uint32_t kXmlElemChild = 0x4000;

// Node kinds returned by the tokenizer.
enum XmlNodeKind : int {
    kXmlNodeEnd = -2,
    kXmlNodeError = -1,
    kXmlNodeEndTag = 0,
    kXmlNodeElement = 1,
    kXmlNodeText = 2,
    kXmlNodeWhitespace = 4,
    kXmlNodeCData = 8,
    kXmlNodePI = 0x10,
    kXmlNodeComment = 0x20,
    kXmlNodeDoctype = 0x40,
};

constexpr std::uint32_t kXmlNodeEmptyElement = 0x10000;

struct XmlNode {
    int kind = kXmlNodeEnd;
    int start = 0;
    int length = 0;
    std::uint32_t flags = 0;
    std::u16string result;  // result records of the syntax errors met in this node
};

// What the attribute scan of one start tag found.
struct XmlAttributeSpan {
    bool found = false;
    bool hasValue = false;  // false for a minimised attribute
    bool quoted = false;
    int nameStart = 0, nameEnd = 0;
    int valueStart = 0, valueEnd = 0;  // the value without its quotes
    int lastTokenEnd = 0;              // end of the last token before the end of the start tag
};

// Scanning state over a text range [0, end) of `text`.
class XmlTokenCursor {
public:
    XmlTokenCursor(const char16_t* text, int end, std::uint32_t flags, int startAt = 0)
        : m_next(startAt), m_text(text), m_end(end), m_flags(flags)
    { }

    int ParseNode(XmlNode& node);
    // Whether the current token equals the leading name of `name` (see Match).
    bool MatchToken(std::u16string_view name) const;
    // Token of length n matches when the first n units of `name` equal it and name[n] ends the
    // name or is one of ' ', '=', '/', '[', ']'.
    static bool Match(std::u16string_view token, std::u16string_view name, bool ignoreCase);
    // Scans the start tag whose '<' (or "<?") lies just before `at` for attribute `name`.
    static XmlAttributeSpan FindAttribute(const char16_t* text, int end, int at, std::u16string_view name,
                                          bool ignoreCase);
    // The element name after `at`: whitespace skipped, up to the first name delimiter.
    static std::u16string_view ScanName(const char16_t* text, int end, int at);

    std::u16string_view Token() const
    {
        return m_tokenEnd < m_tokenStart ? std::u16string_view()
                                         : std::u16string_view(m_text + m_tokenStart, m_tokenEnd - m_tokenStart + 1);
    }
    int TokenStart() const { return m_tokenStart; }
    int Next() const { return m_next; }
    void SetNext(int n) { m_next = n; }
    std::uint32_t Flags() const { return m_flags; }
    const char16_t* Text() const { return m_text; }
    int End() const { return m_end; }

private:
    int m_tokenStart = 0;
    int m_tokenEnd = -1;  // inclusive
    int m_next = 0;
    const char16_t* m_text;
    int m_end;
    std::uint32_t m_flags;
};

// The segmented record table: every segment but the last holds 65536 records, so a position
// (segment << 16 | index) stays valid while the table grows.
class XmlElementTable {
public:
    XmlElementTable() = default;
    ~XmlElementTable() { Release(); }
    XmlElementTable(const XmlElementTable&) = delete;
    XmlElementTable& operator=(const XmlElementTable&) = delete;

    // Grows towards `capacity` (at most one segment per call); false when out of memory.
    bool Grow(int capacity);
    void Release();
    int Capacity() const { return m_capacity; }
    XmlElementRecord& operator[](int pos) { return m_segments[pos >> 16][pos & 0xFFFF]; }
    const XmlElementRecord& operator[](int pos) const { return m_segments[pos >> 16][pos & 0xFFFF]; }

private:
    XmlElementRecord** m_segments = nullptr;
    int m_capacity = 0;
    int m_slots = 0;
};

class CXmlDocument {
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // ---- model and parsing
    bool SetDocument(const char16_t* text);
    bool SetDocument(const std::u16string& text);
    bool ParseDocument();
    bool IsWellFormed() const;
    const std::u16string& GetDoc() const { return m_docText; }

    // ---- navigation and reading
    bool FindElement(const char16_t* name = nullptr);
    bool FindChildElement(const char16_t* name = nullptr);
    bool EnterElement();
    bool LeaveElement();
    std::u16string GetAttribute(const char16_t* name) const;
    std::u16string GetChildAttribute(const char16_t* name) const;
    std::u16string GetAttributeAt(int pos, const char16_t* name) const;
    std::u16string GetChildData() const;
    std::u16string GetDataAt(int pos) const;
    std::u16string GetElementContent() const;
    std::u16string GetElementContentAt(int pos) const;
    static std::u16string UnescapeText(const char16_t* text, int length);

    int GetParentPos() const { return m_parentPos; }
    int GetElementPos() const { return m_currentPos; }
    int GetChildPos() const { return m_childPos; }
    // Copies the record at a live position; false for 0, out of range or released records.
    bool GetElementRecord(int pos, XmlElementRecord& out) const;
    std::u16string GetTagName(int pos) const;

    // ---- writing
    bool AddElement(const char16_t* name, const char16_t* value = nullptr, std::uint32_t flags = 0);
    bool AddChildElement(const char16_t* name, const char16_t* value = nullptr, std::uint32_t flags = 0)
    {
        return AddElement(name, value, flags | kXmlElemChild);
    }
    bool SetAttributeAt(int pos, const char16_t* name, const char16_t* value);
    bool SetAttribute(const char16_t* name, const char16_t* value) { return SetAttributeAt(m_currentPos, name, value); }
    bool SetChildAttribute(const char16_t* name, const char16_t* value)
    {
        return SetAttributeAt(m_childPos, name, value);
    }
    // Replaces the current element's content by `markup`, taken as markup (not escaped). Do not
    // pass text from other people here: use SetDataText, which escapes it.
    bool SetData(const char16_t* markup);
    // Sets plain text as the current element's data, escaped so it can never become markup.
    bool SetDataText(const char16_t* text);
    static std::u16string EscapeText(const char16_t* text, std::uint32_t flags, bool attribute = false);
    static std::u16string EncodeCDATASection(const char16_t* text);

    void ReleasePositionMaps() { }
    void ReleaseElementArray();

    // ---- file loading
    // Reads a whole text file into UTF-16 (mark sniffing, declared encoding, NUL removal,
    // conversion). `result` (may be null) is replaced by the file results; `flags` (may be null)
    // gets the encoding flags of the file.
    static bool ReadTextFile(const std::string& path, std::u16string& text, std::u16string* result,
                             std::uint32_t* flags);
    static bool ReadTextFile(const std::u16string& path, std::u16string& text, std::u16string* result,
                             std::uint32_t* flags);
    // ReadTextFile into this document, then ParseDocument. Returns whether the file was read;
    // a failed load leaves an empty text and an empty element table. IsWellFormed() tells the rest.
    bool LoadFile(const std::string& path);

    // The UTF-8 test of the loader: lead bytes with the right number of 10xxxxxx bytes after them.
    static bool DetectUtf8(const unsigned char* bytes, std::size_t length);
    static std::u16string GetDeclaredEncoding(const std::u16string& head);
    // Windows code page of a character-set name: 0 = the ANSI code page, -32 = UTF-32.
    static int GetEncodingCodePage(std::u16string_view name);

    // ---- result log (public, as the file loader writes it directly)
    // Appends `<word .../>` to `log` (nothing once it holds 1000 units): `text`, when its data
    // pointer is set, under "type"/"encoding"/"msg"/"tagname" by `kind`; `number` (unless -1)
    // under "n"/"count"/"length"/"offset" by `kind`; `number2` (unless -1) as "offset2". With
    // `updateFirst` the first record named `word` is updated instead, when there is one.
    enum ResultKind {
        kResNone = 0,
        kResTag = 1,
        kResSyntax = 2,
        kResEncoding = 3,
        kResSystem = 4,
        kResCount = 5,
        kResLength = 6
    };
    static void AddResult(std::u16string& log, std::u16string_view word, std::u16string_view text = {},
                          long long number = -1, long long number2 = -1, int kind = kResNone, bool updateFirst = false);

    std::u16string m_docText;
    std::u16string m_resultLog;
    std::uint32_t m_docFlags = 0;

private:
    XmlElementRecord& Rec(int pos) { return m_table[pos]; }
    const XmlElementRecord& Rec(int pos) const { return m_table[pos]; }
    bool IsLive(int pos) const;
    bool EnsureTable();
    int NewRecord();
    int ParseElements(int parentPos, XmlTokenCursor& cursor, int baseOffset);
    void CloseUnended(int pos, int givenParent, int offset2, std::u16string_view name);
    void AdoptFollowing(int parentPos, int from);
    int FindNextElement(int parentPos, int startPos, const char16_t* name) const;
    int InsertNodeText(int parentPos, int refPos, std::u16string text, std::uint32_t flags, int& delta);
    void LinkElement(int pos, int parentPos, int refPos);
    void ShiftStarts(int pos, bool intoChildren, int delta);
    void GrowAncestors(int pos, int delta);
    void ReleaseSubtree(int pos);
    bool ReplaceText(int offset, int removeLen, std::u16string_view with);
    bool IgnoreCase() const { return (m_docFlags & kXmlDocIgnoreCase) != 0; }

    int m_parentPos = 0;
    int m_currentPos = 0;
    int m_childPos = 0;
    int m_nextFree = 1;
    int m_deletedHead = 0;
    int m_nodeKind = 0;
    XmlElementTable m_table;
};
