// CXmlDocument: the record table, parsing, the result log, navigation and reading.
#include "foundation/xml/xml_document.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// One row of the entity tables. The stored length lets LookupEntity build a view without searching
// for the end of the name.
struct HtmlEntity {
    const char16_t* name;
    int length;
    int code;
};
#include "foundation/xml/html_entities.inc"

// Must stay 1 << 16: XmlElementTable's index operators split a position into segment and index
// with a shift by 16 and the mask 0xFFFF.
constexpr int kSegmentSize = 65536;
// Offsets are 32-bit: keep every document well below the limit so no sum can overflow.
constexpr std::size_t kMaxDocUnits = 0x3FFFFFFF;
// Counted in UTF-16 units and tested before a record is added, so the last record may carry the
// log past it.
constexpr std::size_t kResultLogCap = 1000;

inline bool IsPathDelim(char16_t c) { return c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']'; }

// Binary search over the half-open range [lo, hi). The table must be sorted by the code-unit order
// of u16string_view::compare, otherwise existing names are missed. Returns -1 when the name is
// absent.
template <std::size_t N>
int LookupEntity(const HtmlEntity (&table)[N], std::u16string_view name)
{
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::u16string_view key(table[mid].name, static_cast<std::size_t>(table[mid].length));
        const int cmp = key.compare(name);
        if (cmp == 0) return table[mid].code;
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Whether a name argument of the finds has the accepted path form; only its first name is used.
bool IsValidNamePath(std::u16string_view s)
{
    const std::size_t n = s.size();
    if (n == 0) return true;
    if (s[0] == u'/') return false;
    std::size_t i = 0;
    // Consumes one name and reports whether it had at least one character; i is left on the
    // delimiter that ended it.
    auto name = [&]() {
        const std::size_t b = i;
        while (i < n && !IsPathDelim(s[i])) ++i;
        return i > b;
    };
    for (;;) {
        if (!name()) return false;
        while (i < n && s[i] == u'[') {
            ++i;
            if (i < n && s[i] >= u'1' && s[i] <= u'9') {
                while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
            } else if (i < n && s[i] == u'@') {
                ++i;
                if (!name()) return false;
                if (i < n && s[i] == u'=') {
                    ++i;
                    if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                        // A quoted value runs to the same quote character, so it may contain ']'
                        // or '/'; without the closing quote the path is refused.
                        const char16_t q = s[i++];
                        while (i < n && s[i] != q) ++i;
                        if (i >= n) return false;
                        ++i;
                    } else {
                        while (i < n && s[i] != u']') ++i;
                    }
                }
            } else if (!name()) {
                return false;
            }
            if (i >= n || s[i] != u']') return false;
            ++i;
        }
        if (i == n) return true;
        if (s[i] != u'/') return false;
        ++i;
        if (i == n) return false;
        // An attribute step must be the last one, so anything after its name makes the path
        // invalid.
        if (s[i] == u'@') {
            ++i;
            const bool ok = name();
            return ok && i == n;
        }
    }
}

// The decimal text holds only ASCII digits and perhaps a minus sign, so widening each char gives
// correct UTF-16.
std::u16string NumberText(long long v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---------------------------------------------------------------- element table

bool XmlElementTable::Grow(int capacity)
{
    if (capacity <= m_capacity) return true;
    const int curLast = m_capacity > 0 ? (m_capacity - 1) / kSegmentSize : 0;
    int target = (capacity - 1) / kSegmentSize;
    if (target > curLast + 1) {
        target = curLast + 1;
        capacity = (curLast + 2) * kSegmentSize;
    }
    // Only the array of segment pointers is replaced; the segments themselves move over untouched,
    // and the unused slots are null so that Release can delete every slot.
    if (target >= m_slots) {
        const int slots = 2 * target + 4;
        auto* table = new (std::nothrow) XmlElementRecord*[slots];
        if (!table) return false;
        for (int s = 0; s < slots; ++s) table[s] = s < m_slots ? m_segments[s] : nullptr;
        delete[] m_segments;
        m_segments = table;
        m_slots = slots;
    }
    const int lastCount = m_capacity - curLast * kSegmentSize;  // 0 when nothing is allocated
    // The old last segment must become full before another follows it, because positions assume
    // 65536 records in each earlier segment.
    if (target > curLast && lastCount < kSegmentSize) {
        auto* full = new (std::nothrow) XmlElementRecord[kSegmentSize];
        if (!full) return false;
        if (lastCount > 0) std::memcpy(full, m_segments[curLast], sizeof(XmlElementRecord) * lastCount);
        delete[] m_segments[curLast];
        m_segments[curLast] = full;
    }
    const int targetCount = capacity - target * kSegmentSize;
    auto* seg = new (std::nothrow) XmlElementRecord[targetCount];
    if (!seg) return false;
    if (target == curLast && lastCount > 0) {
        std::memcpy(seg, m_segments[curLast], sizeof(XmlElementRecord) * lastCount);
        delete[] m_segments[curLast];
    }
    m_segments[target] = seg;
    // Capacity is raised only after every allocation has succeeded; after a failure the old
    // records stay reachable and the call can be repeated.
    m_capacity = capacity;
    return true;
}

// Leaves an empty table that can grow again, and a second call, such as the one from the
// destructor, finds nothing to delete.
void XmlElementTable::Release()
{
    for (int s = 0; s < m_slots; ++s) delete[] m_segments[s];
    delete[] m_segments;
    m_segments = nullptr;
    m_capacity = 0;
    m_slots = 0;
}

// ---------------------------------------------------------------- life cycle and parsing

CXmlDocument::CXmlDocument() { SetDocument(static_cast<const char16_t*>(nullptr)); }

CXmlDocument::~CXmlDocument() { ReleaseElementArray(); }

// Drops the records but keeps the text. The positions are cleared with them, as they would
// otherwise refer to freed records; numbering restarts at 1 because record 0 stands for the
// document.
void CXmlDocument::ReleaseElementArray()
{
    m_table.Release();
    m_parentPos = m_currentPos = m_childPos = 0;
    m_nodeKind = 0;
    m_nextFree = 1;
    m_deletedHead = 0;
}

// A null text gives an empty document. When the copy runs out of memory the text is emptied, so
// the parse that follows does not work on a half-assigned one.
bool CXmlDocument::SetDocument(const char16_t* text)
{
    try {
        if (text)
            m_docText.assign(text);
        else
            m_docText.clear();
        m_resultLog.clear();
    } catch (...) {
        m_docText.clear();
    }
    return ParseDocument();
}

bool CXmlDocument::SetDocument(const std::u16string& text)
{
    try {
        m_docText = text;
        m_resultLog.clear();
    } catch (...) {
        m_docText.clear();
    }
    return ParseDocument();
}

// Guards the position arguments of the readers. Record 0, the document itself, does not count as
// live, and the capacity test rejects everything once the table has been released.
bool CXmlDocument::IsLive(int pos) const
{
    return pos > 0 && pos < m_nextFree && pos < m_table.Capacity() && !(Rec(pos).flags & kXmlDeleted);
}

// Rebuilds the records from the text after ReleaseElementArray. The parse also resets the current
// positions to 0.
bool CXmlDocument::EnsureTable()
{
    if (m_table.Capacity() > 0) return true;
    ParseDocument();
    return m_table.Capacity() > 0;
}

// Returns 0 on failure, which cannot be mistaken for an element because record 0 is the document.
// The new record is zeroed, so all its links start as "none".
int CXmlDocument::NewRecord()
{
    if (m_nextFree >= 0x7FFF0000) return 0;
    // A loop, because Grow may stop one segment ahead of the request. Asking for half as many
    // records again keeps reallocations rare: at 100 the wish is 150, and at 1 the first operand
    // makes it 2.
    while (m_nextFree >= m_table.Capacity()) {
        const long long want = std::max<long long>(m_nextFree + 1, m_nextFree + m_nextFree / 2);
        if (!m_table.Grow(static_cast<int>(std::min<long long>(want, INT_MAX)))) return 0;
    }
    const int pos = m_nextFree++;
    Rec(pos) = XmlElementRecord{};
    return pos;
}

// Rebuilds all records from m_docText and resets the navigation. It does not clear the result log,
// so entries written before the call, for example by a loader, stay in front of its own.
bool CXmlDocument::ParseDocument()
{
    m_parentPos = m_currentPos = m_childPos = 0;
    m_nodeKind = 0;
    try {
        const std::size_t len = m_docText.size();
        if (len > kMaxDocUnits) {
            m_docText.clear();
            AddResult(m_resultLog, u"doc_too_large", {}, static_cast<long long>(len), -1, kResLength);
        }
        const int textLen = static_cast<int>(m_docText.size());
        // A first guess of one element per 64 units plus 8: 6400 units ask for 108 records. A
        // wrong guess does no harm, since NewRecord grows the table on demand; only a table
        // without room for record 0 stops the parse.
        const int need = std::max(1, textLen / 64 + 8);
        if (m_table.Capacity() < need) m_table.Grow(need);
        if (m_table.Capacity() < 1) return false;
        m_nextFree = 1;
        m_deletedHead = 0;
        // Zeroing record 0 also removes the not-well-formed flag of an earlier parse.
        Rec(0) = XmlElementRecord{};
        if (textLen > 0) {
            XmlTokenCursor cursor(m_docText.data(), textLen, m_docFlags);
            const int first = ParseElements(0, cursor, 0);
            Rec(0).length = textLen;
            if (!first)
                AddResult(m_resultLog, u"doc_without_element");
            else if (Rec(first).nextSibling)
                AddResult(m_resultLog, u"second_top_element");
        }
    } catch (...) {
        // Out of memory part-way: what was built stays navigable but is not well formed.
        if (m_table.Capacity() > 0) Rec(0).flags |= kXmlNotWellFormed;
    }
    m_parentPos = m_currentPos = m_childPos = 0;
    m_nodeKind = 0;
    return IsWellFormed();
}

// Needs exactly one top-level element and no error flag on record 0, so an empty document is not
// well formed.
bool CXmlDocument::IsWellFormed() const
{
    if (m_table.Capacity() < 1) return false;
    const XmlElementRecord& doc = Rec(0);
    return !(doc.flags & kXmlNotWellFormed) && doc.firstChild != 0 && Rec(doc.firstChild).nextSibling == 0;
}

// Reads the cursor's nodes in one loop, keeping the open elements on an explicit stack instead of
// recursing, so deep nesting cannot exhaust the call stack. New records are appended under
// givenParent, which also receives the not-well-formed flag. baseOffset turns offsets within the
// cursor's text into document offsets. Returns the first element created, or 0 if there was none.
int CXmlDocument::ParseElements(int givenParent, XmlTokenCursor& cursor, int baseOffset)
{
    // Names are kept as offsets into the cursor's text, so comparing an end tag with an open
    // element copies nothing.
    struct OpenElement {
        int pos;
        int nameStart;
        int nameLen;
    };
    std::vector<OpenElement> open;
    open.reserve(16);
    const char16_t* const text = cursor.Text();
    const bool ignoreCase = (cursor.Flags() & kXmlDocIgnoreCase) != 0;
    const std::uint32_t givenDepth = Rec(givenParent).flags & kXmlDepthMask;
    int currentParent = givenParent;
    int first = 0;
    XmlNode node;
    auto openName = [&](const OpenElement& o) {
        return std::u16string_view(text + o.nameStart, static_cast<std::size_t>(o.nameLen));
    };
    // Deep stacks get an index of the open names (by their part before any name-path
    // delimiter), so a flood of stray end tags under many open elements stays linear.
    std::unordered_map<std::u16string_view, int> openIndex;
    bool indexed = false;
    auto keyOf = [](std::u16string_view name) {
        std::size_t n = 0;
        while (n < name.size() && !IsPathDelim(name[n])) ++n;
        return name.substr(0, n);
    };
    auto pushOpen = [&](const OpenElement& o) {
        open.push_back(o);
        if (indexed) ++openIndex[keyOf(openName(o))];
    };
    auto popOpen = [&]() {
        if (indexed) {
            auto it = openIndex.find(keyOf(openName(open.back())));
            if (it != openIndex.end() && --it->second == 0) openIndex.erase(it);
        }
        open.pop_back();
    };
    // True only when no open element can match, which saves the walk down the stack. The index is
    // case-sensitive and holds names without delimiters, so it cannot answer when case is ignored
    // or the name contains a delimiter. Up to 64 open elements the plain walk is used and no index
    // is built.
    auto surelyUnmatched = [&](std::u16string_view name) {
        if (ignoreCase || open.size() <= 64 || keyOf(name).size() != name.size()) return false;
        if (!indexed) {
            for (const OpenElement& o : open) ++openIndex[keyOf(openName(o))];
            indexed = true;
        }
        return openIndex.find(name) == openIndex.end();
    };

    for (;;) {
        const int kind = cursor.ParseNode(node);
        if (kind == kXmlNodeEnd) break;
        if (kind == kXmlNodeElement) {
            const int pos = NewRecord();
            if (!pos) {
                Rec(givenParent).flags |= kXmlNotWellFormed;
                AddResult(m_resultLog, u"out_of_memory", {}, node.start + baseOffset);
                break;
            }
            if (!first) first = pos;
            // The references r and p are taken after NewRecord, because growing the table may move
            // the records of its last segment.
            XmlElementRecord& r = Rec(pos);
            r.start = node.start + baseOffset;
            r.startTagLen = node.length;
            r.parent = currentParent;
            r.flags = (givenDepth + static_cast<std::uint32_t>(open.size())) & kXmlDepthMask;
            XmlElementRecord& p = Rec(currentParent);
            // The first child's prevSibling holds the last child, so appending needs no walk along
            // the siblings. An only child points to itself.
            if (p.firstChild) {
                const int fc = p.firstChild;
                const int last = Rec(fc).prevSibling;
                Rec(last).nextSibling = pos;
                Rec(fc).prevSibling = pos;
                r.prevSibling = last;
            } else {
                p.firstChild = pos;
                r.prevSibling = pos;
                r.flags |= kXmlFirstChild;
            }
            // Final for an empty element; for the others the end tag or CloseUnended sets the
            // length later.
            r.length = node.length;
            if (!(node.flags & kXmlNodeEmptyElement)) {
                const std::u16string_view name = cursor.Token();
                pushOpen({pos, static_cast<int>(name.data() - text), static_cast<int>(name.size())});
                currentParent = pos;
            }
        } else if (kind == kXmlNodeEndTag) {
            const std::u16string_view name = cursor.Token();
            int k = surelyUnmatched(name) ? -1 : static_cast<int>(open.size()) - 1;
            while (k >= 0 && !XmlTokenCursor::Match(name, openName(open[k]), ignoreCase)) --k;
            // A stray end tag closes nothing: it is logged and flagged, and parsing goes on inside
            // the same parent.
            if (k < 0) {
                Rec(givenParent).flags |= kXmlNotWellFormed;
                Rec(currentParent).flags |= kXmlLoneData;
                AddResult(m_resultLog, u"unmatched_close_tag", name, node.start + baseOffset, -1, kResTag);
            } else {
                // Offset of the '/' in the end tag that forces the inner elements shut, logged as
                // their offset2.
                const int slash = node.start + 1 + baseOffset;
                if (static_cast<int>(open.size()) > k + 1) {
                    const int firstClosed = open[k + 1].pos;
                    // Everything opened inside the matched element is still without an end tag. It
                    // is closed from the innermost outwards, as each element passes its children,
                    // including those just closed, on to the level above.
                    while (static_cast<int>(open.size()) > k + 1) {
                        CloseUnended(open.back().pos, givenParent, slash, openName(open.back()));
                        popOpen();
                    }
                    AdoptFollowing(open[k].pos, firstClosed);
                }
                XmlElementRecord& m = Rec(open[k].pos);
                // In "<a>hi</a>" the end tag starts at 5 and is 4 long, so the length is 9; less
                // the start tag of 3 and the end tag of 4, the content is the 2 units from offset
                // 3.
                m.length = node.start + node.length + baseOffset - m.start;
                m.endTagLen = node.length;
                currentParent = m.parent;
                popOpen();
            }
        } else if (kind == kXmlNodeError) {
            Rec(givenParent).flags |= kXmlNotWellFormed;
            Rec(currentParent).flags |= kXmlLoneData;
            if (m_resultLog.size() < kResultLogCap) m_resultLog += node.result;
        }
    }
    // What is still open at the end of the text, or after running out of memory, is closed the
    // same way and ends up directly under givenParent. The name index is not maintained here, as
    // no end tag will consult it again.
    if (!open.empty()) {
        const int firstClosed = open.front().pos;
        while (!open.empty()) {
            CloseUnended(open.back().pos, givenParent, cursor.End() + baseOffset, openName(open.back()));
            open.pop_back();
        }
        AdoptFollowing(givenParent, firstClosed);
    }
    return first;
}

// Reduces an element to its start tag and moves its children behind it. For "<ul><li>a<li>b</ul>"
// the second li was parsed as a child of the first; closing the first makes it the next sibling,
// and AdoptFollowing then sets its parent to ul. Must be called while the element is the last
// child of its parent.
void CXmlDocument::CloseUnended(int pos, int givenParent, int offset2, std::u16string_view name)
{
    Rec(givenParent).flags |= kXmlNotWellFormed;
    XmlElementRecord& e = Rec(pos);
    e.endTagLen = 0;
    e.length = e.startTagLen;
    e.flags |= kXmlUnended;
    const int parent = e.parent;
    // The stray markup lies behind the start tag, which now is all of the element, so the mark
    // moves to the parent.
    if (e.flags & kXmlLoneData) {
        e.flags &= ~kXmlLoneData;
        Rec(parent).flags |= kXmlLoneData;
    }
    // Its children follow it as siblings (it is the last child of its parent while open). Their
    // parent fields are set once for the whole run of closed elements (AdoptFollowing), so a
    // deep run of unended elements costs linear, not quadratic, time.
    const int fc = e.firstChild;
    if (fc) {
        // The last child has to be read before prevSibling of the first child is overwritten,
        // since that field is its only direct link.
        const int last = Rec(fc).prevSibling;
        e.firstChild = 0;
        Rec(fc).flags &= ~kXmlFirstChild;
        Rec(fc).prevSibling = pos;
        e.nextSibling = fc;
        // Restores the rule that the parent's first child points to the last one, which is now the
        // last of the moved children.
        Rec(Rec(parent).firstChild).prevSibling = last;
    }
    AddResult(m_resultLog, u"unclosed_open_tag", name, e.start, offset2, kResTag);
}

// Runs to the end of the sibling chain, which is right because the closed elements and their moved
// children are the last ones under this parent.
void CXmlDocument::AdoptFollowing(int parentPos, int from)
{
    for (int c = from; c; c = Rec(c).nextSibling) Rec(c).parent = parentPos;
}

// ---------------------------------------------------------------- result log

void CXmlDocument::AddResult(std::u16string& log, std::u16string_view word, std::u16string_view text, long long number,
                             long long number2, int kind, bool updateFirst)
{
    // Treats the log itself as a document: parses it, adds or updates one element and takes the
    // text back. The swap comes last and exceptions are swallowed, so a failed entry leaves the
    // log as it was and does not disturb the caller.
    try {
        if (log.size() >= kResultLogCap) return;
        const char16_t* textKey = kind == kResSyntax     ? u"type"
                                  : kind == kResEncoding ? u"encoding"
                                  : kind == kResSystem   ? u"msg"
                                                         : u"tagname";
        const char16_t* numberKey = kind == kResSystem                           ? u"n"
                                    : kind == kResCount                          ? u"count"
                                    : kind == kResLength || kind == kResEncoding ? u"length"
                                                                                 : u"offset";
        const std::u16string wordText(word);
        CXmlDocument d;
        // A log with two records makes this parse log a second top element of its own. That nested
        // call starts from the cleared log of d, parses an empty text and therefore goes no
        // deeper.
        d.SetDocument(log);
        // A successful find makes the existing record current, and the SetAttribute calls below
        // write to the current element.
        if (!(updateFirst && d.FindElement(wordText.c_str()))) {
            if (!d.AddElement(wordText.c_str(), nullptr, kXmlElemNoLines)) return;
        }
        // A null data pointer means "no text", while an empty text with a pointer still writes the
        // attribute.
        if (text.data()) d.SetAttribute(textKey, std::u16string(text).c_str());
        if (number != -1) d.SetAttribute(numberKey, NumberText(number).c_str());
        if (number2 != -1) d.SetAttribute(u"offset2", NumberText(number2).c_str());
        log.swap(d.m_docText);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- navigation

bool CXmlDocument::GetElementRecord(int pos, XmlElementRecord& out) const
{
    // Position 0 yields the document's own record, provided the table exists; other positions must
    // be live.
    if (pos == 0 && m_table.Capacity() > 0) {
        out = Rec(0);
        return true;
    }
    if (!IsLive(pos)) return false;
    out = Rec(pos);
    return true;
}

// The record stores no name; it is read from the text right after the '<'.
std::u16string CXmlDocument::GetTagName(int pos) const
{
    if (!IsLive(pos)) return {};
    return std::u16string(
        XmlTokenCursor::ScanName(m_docText.data(), static_cast<int>(m_docText.size()), Rec(pos).start + 1));
}

// Starts behind startPos, or at the parent's first child when startPos is 0. A null or empty name
// accepts the next element whatever it is called. Of a path only the leading name counts:
// "item[2]" finds the next item, not the second one. Returns 0 for no match, a dead position or a
// malformed path.
int CXmlDocument::FindNextElement(int parentPos, int startPos, const char16_t* name) const
{
    if (m_table.Capacity() < 1) return 0;
    if (parentPos != 0 && !IsLive(parentPos)) return 0;
    if (startPos != 0 && !IsLive(startPos)) return 0;
    int cand = startPos ? Rec(startPos).nextSibling : Rec(parentPos).firstChild;
    if (!name || !*name) return cand;
    const std::u16string_view wanted(name);
    if (!IsValidNamePath(wanted)) return 0;
    const char16_t* text = m_docText.data();
    const int len = static_cast<int>(m_docText.size());
    for (; cand; cand = Rec(cand).nextSibling) {
        if (XmlTokenCursor::Match(XmlTokenCursor::ScanName(text, len, Rec(cand).start + 1), wanted, IgnoreCase()))
            return cand;
    }
    return 0;
}

// Moves on from the current element, so repeated calls visit the matching siblings in order. When
// nothing is found the positions stay as they are, still on the last match.
bool CXmlDocument::FindElement(const char16_t* name)
{
    const int pos = FindNextElement(m_parentPos, m_currentPos, name);
    if (!pos) return false;
    m_currentPos = pos;
    m_parentPos = Rec(pos).parent;
    m_childPos = 0;
    m_nodeKind = 1;
    return true;
}

bool CXmlDocument::FindChildElement(const char16_t* name)
{
    // Without a current element the next one at this level is selected first; that move remains
    // even if the child is then not found.
    if (!m_currentPos && !FindElement(nullptr)) return false;
    const int pos = FindNextElement(m_currentPos, m_childPos, name);
    if (!pos) return false;
    m_childPos = pos;
    m_nodeKind = 1;
    return true;
}

// Goes down one level: the current element becomes the parent and the selected child becomes
// current. Without a selected child the current position is 0, so the next FindElement starts at
// the first child.
bool CXmlDocument::EnterElement()
{
    if (!m_currentPos) return false;
    m_parentPos = m_currentPos;
    m_currentPos = m_childPos;
    m_childPos = 0;
    m_nodeKind = m_currentPos ? 1 : 0;
    return true;
}

// Undoes EnterElement. The element just left becomes the selected child, so FindChildElement
// continues behind it. Fails at the top level, where the parent position is 0.
bool CXmlDocument::LeaveElement()
{
    if (!m_parentPos || !IsLive(m_parentPos)) return false;
    m_childPos = m_currentPos;
    m_currentPos = m_parentPos;
    m_parentPos = Rec(m_parentPos).parent;
    m_nodeKind = 1;
    return true;
}

// ---------------------------------------------------------------- reading

std::u16string CXmlDocument::GetAttribute(const char16_t* name) const { return GetAttributeAt(m_currentPos, name); }

std::u16string CXmlDocument::GetChildAttribute(const char16_t* name) const { return GetAttributeAt(m_childPos, name); }

std::u16string CXmlDocument::GetAttributeAt(int pos, const char16_t* name) const
{
    // The node kind test applies to every position passed in, so after EnterElement without a
    // selected child attributes read as empty until a find succeeds.
    if (!IsLive(pos) || m_nodeKind != 1 || !name) return {};
    const XmlElementRecord& r = Rec(pos);
    // The scan is limited to the start tag, so attributes of children are not seen. A missing
    // attribute gives the same empty text as one with an empty value.
    const XmlAttributeSpan s =
        XmlTokenCursor::FindAttribute(m_docText.data(), r.start + r.startTagLen, r.start + 1, name, IgnoreCase());
    if (!s.found) return {};
    return UnescapeText(m_docText.data() + s.valueStart, s.valueEnd - s.valueStart);
}

std::u16string CXmlDocument::GetChildData() const { return GetDataAt(m_childPos); }

// Returns the character data of an element without child elements; with children, or when the
// element is only a start tag, the result is empty.
std::u16string CXmlDocument::GetDataAt(int pos) const
{
    if (!IsLive(pos)) return {};
    const XmlElementRecord& r = Rec(pos);
    if (r.startTagLen >= r.length || r.firstChild) return {};
    const int cs = r.start + r.startTagLen;
    const int ce = r.start + r.length - r.endTagLen;
    if (ce <= cs) return {};
    const char16_t* text = m_docText.data();
    // Without a '<' there is no markup inside, so the whole content is one text and needs no
    // tokenizing.
    if (std::find(text + cs, text + ce, u'<') == text + ce) return UnescapeText(text + cs, ce - cs);
    std::u16string data;
    // The cursor keeps document offsets: it starts at the content and ends before the end tag.
    // Only text and CDATA nodes contribute, so comments and processing instructions drop out.
    XmlTokenCursor cursor(text, ce, m_docFlags, cs);
    XmlNode node;
    for (;;) {
        const int kind = cursor.ParseNode(node);
        if (kind == kXmlNodeEnd) break;
        if (kind == kXmlNodeText) {
            data += UnescapeText(text + node.start, node.length);
        } else if (kind == kXmlNodeCData) {
            // Skips the 9 units of "<![CDATA[" and the 3 of "]]>". The content is copied without
            // unescaping, since references have no meaning inside CDATA; the minimum keeps a node
            // shorter than 12 units from giving a reversed range.
            const int is = std::min(node.start + 9, node.start + node.length - 3);
            const int ie = node.start + node.length - 3;
            if (ie > is) data.append(text + is, static_cast<std::size_t>(ie - is));
        }
    }
    return data;
}

std::u16string CXmlDocument::GetElementContent() const { return GetElementContentAt(m_currentPos); }

// Returns the markup between the tags exactly as it stands, child elements included and references
// not resolved.
std::u16string CXmlDocument::GetElementContentAt(int pos) const
{
    if (!IsLive(pos)) return {};
    const XmlElementRecord& r = Rec(pos);
    if (r.startTagLen >= r.length) return {};
    const int cs = r.start + r.startTagLen;
    const int ce = r.start + r.length - r.endTagLen;
    if (ce <= cs) return {};
    return m_docText.substr(static_cast<std::size_t>(cs), static_cast<std::size_t>(ce - cs));
}

std::u16string CXmlDocument::UnescapeText(const char16_t* text, int length)
{
    std::u16string out;
    if (!text || length <= 0) return out;
    // Enough for the whole result: a resolved reference takes at least 3 units and gives at most
    // 2.
    out.reserve(static_cast<std::size_t>(length));
    int i = 0;
    while (i < length) {
        const char16_t c = text[i];
        if (c != u'&') {
            const int s = i;
            while (i < length && text[i] != u'&') ++i;
            out.append(text + s, static_cast<std::size_t>(i - s));
            continue;
        }
        // Collect up to 9 units up to a ';'.
        char16_t lower[10];
        int n = 0;
        bool terminated = false;
        // Looks ahead without consuming anything. The tenth unit may only be the ';', so at most
        // lower[0] to lower[8] are written. A non-ASCII unit ends the attempt.
        for (; n <= 9 && i + 1 + n < length; ++n) {
            const char16_t u = text[i + 1 + n];
            if (u == u';') {
                terminated = true;
                break;
            }
            if (u > 0x7F || n == 9) break;
            lower[n] = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
        }
        long value = -1;
        if (terminated) {
            const std::u16string_view raw(text + i + 1, static_cast<std::size_t>(n));
            if (n > 0 && lower[0] == u'#') {
                const bool hex = n > 1 && lower[1] == u'x';
                long v = 0;
                bool overflow = false;
                // Digits are read up to the first other character: "&#x41;" gives 65, and "&#65z;"
                // gives 65 as well, with everything through the ';' replaced.
                for (int k = hex ? 2 : 1; k < n; ++k) {
                    const char16_t d = lower[k];
                    int digit;
                    if (d >= u'0' && d <= u'9')
                        digit = d - u'0';
                    else if (hex && d >= u'a' && d <= u'f')
                        digit = d - u'a' + 10;
                    else
                        break;
                    v = v * (hex ? 16 : 10) + digit;
                    if (v > 0x10FFFF) {
                        overflow = true;
                        break;
                    }
                }
                // Zero and anything beyond the last code point are not references.
                if (!overflow && v > 0) value = v;
            } else if (n > 0) {
                // The original spelling is tried first because HTML has entities that differ only
                // in case, such as Eacute and eacute; the lower-case form is the fallback.
                value = LookupEntity(kHtmlEntitiesExact, raw);
                if (value < 0)
                    value = LookupEntity(kHtmlEntitiesFolded, std::u16string_view(lower, static_cast<std::size_t>(n)));
            }
        }
        // What is not a known reference keeps its '&', and scanning resumes right behind it, so
        // "AT&T" comes through unchanged.
        if (value < 0) {
            out += u'&';
            ++i;
            continue;
        }
        if (value <= 0xFFFF) {
            out += static_cast<char16_t>(value);
        } else {
            // Beyond 0xFFFF UTF-16 needs a surrogate pair: for 0x1F600, v is 0xF600, which gives
            // 0xD83D and 0xDE00.
            const long v = value - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        }
        // Steps over the '&', the n units of the name and the ';'.
        i += n + 2;
    }
    return out;
}
