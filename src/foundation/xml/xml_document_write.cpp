// CXmlDocument: edits. Every edit changes the text in place and keeps the records in step:
// the edited element's ancestors grow, everything behind the edit moves.
#include "foundation/xml/xml_document.h"

#include <vector>

namespace {

// ReplaceText refuses to grow the document past this many UTF-16 units. It lies well below
// INT_MAX, so the int offsets and lengths kept in the records can reach every position.
constexpr std::size_t kMaxDocUnits = 0x3FFFFFFF;

inline bool IsWs(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Length of a well-formed reference starting at text[i] == '&' (through its ';'), or 0.
std::size_t ReferenceLength(std::u16string_view text, std::size_t i)
{
    // Only the shape is checked, and the name is not looked up. In "&amp;" the scan starts at 'a',
    // meets ';' at k = 4 and returns 5. In "& b" the blank after '&' gives 0, so the caller
    // escapes the '&'.
    std::size_t k = i + 1;
    if (k >= text.size()) return 0;
    const char16_t first = text[k];
    if (!(IsAsciiLetter(first) || first == u'#' || first == u'_' || first == u':' || first > 0x7F)) return 0;
    for (++k; k < text.size(); ++k) {
        const char16_t c = text[k];
        if (c == u';') return k - i + 1;
        if (!(IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u':' || c == u'-' || c == u'.' ||
              c > 0x7F))
            return 0;
    }
    // The text ended before a ';' was found, so the '&' is plain text.
    return 0;
}

}  // namespace

// Makes character data harmless to the parser. Null gives an empty string, and input is read up to
// its first NUL. Of the flags, only kXmlElemKeepRefs matters here. With attribute set, both quote
// characters are escaped too, so the result fits inside either kind of quotes.
std::u16string CXmlDocument::EscapeText(const char16_t* text, std::uint32_t flags, bool attribute)
{
    std::u16string out;
    if (!text) return out;
    const std::u16string_view in(text);
    out.reserve(in.size() + 7 + in.size() / 10);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': {
            // Without kXmlElemKeepRefs, "&amp;" is taken literally and becomes "&amp;amp;". With
            // it, a complete reference is copied as it stands.
            const std::size_t ref = (flags & kXmlElemKeepRefs) ? ReferenceLength(in, i) : 0;
            if (ref) {
                out.append(in.substr(i, ref));
                // The loop's own ++i supplies the last step: a reference of 5 units at i = 3
                // leaves i at 7, and the next pass starts at 8.
                i += ref - 1;
            } else {
                out += u"&amp;";
            }
            break;
        }
        case u'\'':
            if (attribute)
                out += u"&apos;";
            else
                out += c;
            break;
        case u'"':
            if (attribute)
                out += u"&quot;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// Null gives an empty section. The text is copied without escaping, so the one sequence needing
// care is "]]>", which would end the section early.
std::u16string CXmlDocument::EncodeCDATASection(const char16_t* text)
{
    std::u16string out = u"<![CDATA[";
    if (text) {
        const std::u16string_view in(text);
        std::size_t from = 0;
        for (;;) {
            const std::size_t hit = in.find(u"]]>", from);
            if (hit == std::u16string_view::npos) break;
            out.append(in.substr(from, hit - from));
            // Splits the terminator over two sections: "a]]>b" becomes
            // "<![CDATA[a]]]]><![CDATA[>b]]>". The first section ends after "]]", and the second
            // begins with '>'.
            out += u"]]]]><![CDATA[>";
            from = hit + 3;
        }
        out.append(in.substr(from));
    }
    out += u"]]>";
    return out;
}

// Changes the text alone, so the caller must bring the records in step afterwards. Both checks
// come before the edit, so a false return leaves the text untouched. The replacement must not be a
// view into m_docText, because the reserve below can move that buffer.
bool CXmlDocument::ReplaceText(int offset, int removeLen, std::u16string_view with)
{
    const std::size_t len = m_docText.size();
    if (offset < 0 || removeLen < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(removeLen) > len)
        return false;
    const std::size_t newLen = len - static_cast<std::size_t>(removeLen) + with.size();
    if (newLen > kMaxDocUnits) return false;
    // Reserves half as much again, so a run of small edits does not reallocate each time.
    if (newLen > m_docText.capacity()) m_docText.reserve(newLen + newLen / 2 + 128);
    m_docText.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(removeLen), with);
    return true;
}

// Places text among the content of parentPos, where 0 means the document itself, and returns the
// offset at which the caller's text begins, or -1. delta receives the net growth, including any
// line breaks and tags added here. Only the parent's tag lengths and its unended flag are updated;
// linking, moving starts and growing lengths are left to the caller, which needs delta for them.
int CXmlDocument::InsertNodeText(int parentPos, int refPos, std::u16string text, std::uint32_t flags, int& delta)
{
    const bool noLines = (flags & kXmlElemNoLines) != 0;
    const bool replace = (flags & kXmlElemReplace) != 0;
    const int docLen = static_cast<int>(m_docText.size());
    delta = 0;

    // A start tag as long as the whole element means "<a/>" or an unended "<a>".
    if (parentPos != 0 && Rec(parentPos).startTagLen >= Rec(parentPos).length) {
        // The parent has no content yet: open it into a start and an end tag around the text.
        const XmlElementRecord p = Rec(parentPos);
        // The name is copied out of the document because the edit below changes the buffer it was
        // scanned from.
        const std::u16string name(XmlTokenCursor::ScanName(m_docText.data(), docLen, p.start + 1));
        const int close = p.start + p.startTagLen - 1;  // its '>'
        if (close < 1 || close >= docLen || m_docText[close] != u'>') return -1;
        const bool unended = (p.flags & kXmlUnended) || m_docText[close - 1] != u'/';
        std::u16string ins = noLines ? u">" : u">\r\n";
        ins += text;
        if (!noLines) ins += u"\r\n";
        ins += u"</";
        ins += name;
        // The old '>' is kept and becomes the end of the new end tag. For "<a/>" at 0 with text
        // "x" and no lines, the '/' at 2 is replaced by ">x</a", giving "<a>x</a>". startTagLen
        // drops from 4 to 3, endTagLen is 4, delta is 4 and the returned offset is 3.
        const int at = unended ? close : close - 1;
        const int removed = unended ? 0 : 1;
        if (!ReplaceText(at, removed, ins)) return -1;
        XmlElementRecord& q = Rec(parentPos);
        if (unended)
            q.flags &= ~kXmlUnended;
        else
            q.startTagLen -= 1;
        q.endTagLen = static_cast<int>(name.size()) + 3;
        delta = static_cast<int>(ins.size()) - removed;
        return at + (noLines ? 1 : 3);
    }

    int contentStart = 0, contentEnd = docLen;
    if (parentPos != 0) {
        const XmlElementRecord& p = Rec(parentPos);
        contentStart = p.start + p.startTagLen;
        contentEnd = p.start + p.length - p.endTagLen;
    }
    int at;
    // With a sibling given, the place is directly before or behind it; otherwise it is the start
    // or the end of the parent's content.
    if (refPos)
        at = (flags & kXmlElemBefore) ? Rec(refPos).start : Rec(refPos).start + Rec(refPos).length;
    else if (replace || (flags & kXmlElemBefore))
        at = contentStart;
    else
        at = contentEnd;
    // In line mode, blanks behind the insertion point are skipped if markup or the end of the
    // document follows. In "<a/>\r\n</r>" a new element behind <a/> thus lands after the line
    // break, on its own line. If character data follows, the point stays put.
    if (!noLines && !replace) {
        int k = at;
        while (k < docLen && IsWs(m_docText[k])) ++k;
        if (k >= docLen || m_docText[k] == u'<') at = k;
    }
    int lead = 0;
    if (!noLines) {
        text += u"\r\n";
        // "<a></a>" has no line break to build on, so one is put in front as well. lead then makes
        // the returned offset point at the caller's text and not at that break.
        if (parentPos != 0 && contentEnd == contentStart) {
            text.insert(0, u"\r\n");
            at = contentStart;
            lead = 2;
        }
    }
    int removed = 0;
    // Replacing takes out the whole content range, whatever place was chosen above.
    if (replace) {
        at = contentStart;
        removed = contentEnd - contentStart;
    }
    if (!ReplaceText(at, removed, text)) return -1;
    delta = static_cast<int>(text.size()) - removed;
    return at + lead;
}

// Inserts pos behind refPos, or as last child when refPos is 0. The last child has nextSibling 0,
// while the first child's prevSibling points to the last child, which lets an append find the end
// without a walk.
void CXmlDocument::LinkElement(int pos, int parentPos, int refPos)
{
    XmlElementRecord& r = Rec(pos);
    r.parent = parentPos;
    XmlElementRecord& p = Rec(parentPos);
    if (!p.firstChild) {
        p.firstChild = pos;
        r.prevSibling = pos;
        r.nextSibling = 0;
        r.flags |= kXmlFirstChild;
        return;
    }
    const int fc = p.firstChild;
    if (!refPos) refPos = Rec(fc).prevSibling;
    r.prevSibling = refPos;
    r.nextSibling = Rec(refPos).nextSibling;
    // A new last child must also be recorded in the first child. With children A and B, appending
    // C sets C.prevSibling to B, A.prevSibling to C and B.nextSibling to C.
    if (r.nextSibling)
        Rec(r.nextSibling).prevSibling = pos;
    else
        Rec(fc).prevSibling = pos;
    Rec(refPos).nextSibling = pos;
}

// Moves the start of each record that follows pos in document order, but not pos itself.
// intoChildren tells whether the descendants of pos move too. The walk follows the links, so a new
// element must be linked before this is called.
void CXmlDocument::ShiftStarts(int pos, bool intoChildren, int delta)
{
    if (delta == 0) return;
    auto next = [this](int c, bool descend) {
        if (descend && Rec(c).firstChild) return Rec(c).firstChild;
        // With no child to enter, climbs until an ancestor has a next sibling; reaching record 0
        // ends the walk.
        while (c) {
            if (Rec(c).nextSibling) return Rec(c).nextSibling;
            c = Rec(c).parent;
        }
        return 0;
    };
    for (int c = next(pos, intoChildren); c; c = next(c, true)) Rec(c).start += delta;
}

// Adds delta to pos itself as well as to its ancestors, up to and including record 0, which spans
// the document.
void CXmlDocument::GrowAncestors(int pos, int delta)
{
    for (int c = pos;; c = Rec(c).parent) {
        Rec(c).length += delta;
        if (c == 0) break;
    }
}

// Retires the descendants of pos but keeps pos and leaves the text alone. An explicit stack
// replaces recursion, so deep nesting does not use up the call stack.
void CXmlDocument::ReleaseSubtree(int pos)
{
    std::vector<int> found;
    std::vector<int> pending;
    for (int c = Rec(pos).firstChild; c; c = Rec(c).nextSibling) pending.push_back(c);
    while (!pending.empty()) {
        const int c = pending.back();
        pending.pop_back();
        found.push_back(c);
        for (int g = Rec(c).firstChild; g; g = Rec(g).nextSibling) pending.push_back(g);
    }
    // Records are changed only after the vectors have done their allocating, so running out of
    // memory leaves the tree as it was. From here on nextSibling links the list of deleted
    // records.
    for (const int c : found) {
        XmlElementRecord& r = Rec(c);
        r.flags |= kXmlDeleted;
        r.nextSibling = m_deletedHead;
        m_deletedHead = c;
    }
    Rec(pos).firstChild = 0;
}

// Adds an element behind the current child (kXmlElemChild) or behind the current element, and
// moves the position onto it, so repeated calls append in order.
bool CXmlDocument::AddElement(const char16_t* name, const char16_t* value, std::uint32_t flags)
{
    try {
        if (!name || !EnsureTable()) return false;
        // LinkElement can only insert behind a sibling, so flags that would place the text
        // elsewhere are dropped.
        flags &= ~(kXmlElemReplace | kXmlElemBefore);
        const bool asChild = (flags & kXmlElemChild) != 0;
        const bool hasValue = value && *value;
        if (asChild && !m_currentPos) return false;
        if ((flags & kXmlElemStartOnly) && hasValue) return false;
        const int parentPos = asChild ? m_currentPos : m_parentPos;
        const int refPos = asChild ? m_childPos : m_currentPos;
        if ((parentPos && !IsLive(parentPos)) || (refPos && !IsLive(refPos))) return false;

        const std::u16string tag(name);
        std::u16string text = u"<" + tag;
        int startLen, endLen;
        if (!hasValue) {
            text += (flags & kXmlElemStartOnly) ? u">" : (flags & kXmlElemSpaceSlash) ? u" />" : u"/>";
            startLen = static_cast<int>(text.size());
            endLen = 0;
        } else {
            text += u'>';
            text += (flags & kXmlElemCData) ? EncodeCDATASection(value) : EscapeText(value, flags);
            text += u"</" + tag + u">";
            // For tag "b" and value "hi" the text is "<b>hi</b>": start tag 3, end tag 4, whole
            // element 9.
            startLen = static_cast<int>(tag.size()) + 2;
            endLen = static_cast<int>(tag.size()) + 3;
        }
        // Taken before InsertNodeText adds line breaks: "<b/>" keeps length 4 even where delta is
        // 6.
        const int elemLen = static_cast<int>(text.size());

        const int pos = NewRecord();
        if (!pos) return false;
        int delta = 0;
        const int start = InsertNodeText(parentPos, refPos, std::move(text), flags, delta);
        if (start < 0) {
            --m_nextFree;  // the record taken above is the last one; hand it back
            return false;
        }
        XmlElementRecord& r = Rec(pos);
        r.start = start;
        r.length = elemLen;
        r.startTagLen = startLen;
        r.endTagLen = endLen;
        const std::uint32_t depth = parentPos ? (Rec(parentPos).flags & kXmlDepthMask) + 1 : 0;
        r.flags = (depth & kXmlDepthMask) | ((flags & kXmlElemStartOnly) ? kXmlUnended : 0);
        // The order matters: ShiftStarts finds what lies behind the element through its new links.
        // Growth starts at the parent because the element's own length is already final.
        LinkElement(pos, parentPos, refPos);
        ShiftStarts(pos, false, delta);
        GrowAncestors(parentPos, delta);

        if (asChild)
            m_childPos = pos;
        else {
            m_currentPos = pos;
            m_childPos = 0;
        }
        m_nodeKind = 1;
        return true;
    } catch (...) {
        return false;
    }
}

// Sets or adds one attribute in the start tag of pos. The value is written in double quotes, and
// null counts as an empty value.
bool CXmlDocument::SetAttributeAt(int pos, const char16_t* name, const char16_t* value)
{
    try {
        if (!IsLive(pos) || m_nodeKind != 1 || !name || !*name) return false;
        const XmlElementRecord r = Rec(pos);
        const int tagEnd = r.start + r.startTagLen;  // one behind the start tag's '>'
        const XmlAttributeSpan s =
            XmlTokenCursor::FindAttribute(m_docText.data(), tagEnd, r.start + 1, name, IgnoreCase());
        const std::u16string quotedValue = u"\"" + EscapeText(value ? value : u"", 0, true) + u"\"";
        int at, removed = 0;
        std::u16string ins;
        if (s.found && s.hasValue) {
            // The old quotes are replaced along with the value. In "<a x='1'>" the range runs from
            // 5 to 8, so writing 10 removes 3 units, inserts 4 and gives delta 1.
            at = s.quoted ? s.valueStart - 1 : s.valueStart;
            int end = s.valueEnd;
            if (s.quoted && end < tagEnd && (m_docText[end] == u'"' || m_docText[end] == u'\'')) ++end;
            removed = end - at;
            ins = quotedValue;
        } else if (s.found) {
            // A name without a value keeps its place and gains one: "<a x>" becomes "<a x=\"1\">".
            at = s.nameEnd;
            ins = u"=" + quotedValue;
        } else {
            // After the last name or value, before any blank and before "/>" or ">".
            at = s.lastTokenEnd;
            const bool emptyTag = !(r.flags & kXmlUnended) && r.startTagLen == r.length && r.startTagLen >= 2 &&
                                  m_docText[tagEnd - 2] == u'/';
            const int limit = emptyTag ? tagEnd - 2 : tagEnd - 1;
            // Keeps the insertion in front of the tag's closing "/>" or ">".
            if (at > limit) at = limit;
            ins = u" " + std::u16string(name) + u"=" + quotedValue;
        }
        if (at <= r.start || at + removed > tagEnd) return false;
        if (!ReplaceText(at, removed, ins)) return false;
        const int delta = static_cast<int>(ins.size()) - removed;
        // Tag and element grow by the same amount, so an empty element still has startTagLen equal
        // to length. The children lie behind the start tag and must move too, hence true for
        // ShiftStarts.
        Rec(pos).startTagLen += delta;
        GrowAncestors(pos, delta);
        ShiftStarts(pos, true, delta);
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces the whole content of the current element with markup. The markup is parsed under a
// temporary record, with offsets already set for its final place, and the resulting children are
// then handed to the element. False can also mean that the text was placed but is not well formed.
bool CXmlDocument::SetData(const char16_t* markup)
{
    try {
        if (!IsLive(m_currentPos)) return false;
        const int elem = m_currentPos;
        const std::u16string text = markup ? markup : u"";
        ReleaseSubtree(elem);

        // Where the content will start once the text is in place.
        const XmlElementRecord r = Rec(elem);
        int contentStart = r.start + r.startTagLen;
        // Must agree with the offset InsertNodeText returns: for "<a/>" at 0 the content starts at
        // 3, not 4.
        if (r.startTagLen >= r.length && !(r.flags & kXmlUnended) && r.startTagLen >= 2 &&
            m_docText[static_cast<std::size_t>(contentStart - 2)] == u'/')
            contentStart -= 1;  // "/>" opens at the '/'

        const int temp = NewRecord();
        if (!temp) return false;
        Rec(temp).parent = elem;
        Rec(temp).flags = ((r.flags & kXmlDepthMask) + 1) & kXmlDepthMask;
        XmlTokenCursor cursor(text.data(), static_cast<int>(text.size()), m_docFlags);
        ParseElements(temp, cursor, contentStart);
        const bool wellFormed = !(Rec(temp).flags & kXmlNotWellFormed);

        int delta = 0;
        // Line breaks are switched off because they would push the text away from the offsets just
        // parsed.
        const int start = InsertNodeText(elem, 0, text, kXmlElemReplace | kXmlElemNoLines, delta);
        const int first = Rec(temp).firstChild;
        Rec(temp).firstChild = 0;
        if (start >= 0) {
            Rec(elem).firstChild = first;
            // Only the top level pointed at the temporary record; deeper records already have
            // their right parents.
            for (int c = first; c; c = Rec(c).nextSibling) Rec(c).parent = elem;
        } else if (first) {
            // The text could not be placed: its records are of no use.
            Rec(temp).firstChild = first;
            ReleaseSubtree(temp);
        }
        Rec(temp).flags |= kXmlDeleted;
        Rec(temp).nextSibling = m_deletedHead;
        m_deletedHead = temp;
        if (start < 0) return false;

        // The new children already carry final offsets, so only what follows the element moves.
        ShiftStarts(elem, false, delta);
        GrowAncestors(elem, delta);
        m_childPos = 0;
        m_nodeKind = 1;
        return wellFormed;
    } catch (...) {
        return false;
    }
}

// Stores plain text: "a<b" goes in as "a&lt;b". Flags 0 means that an '&' is escaped even if it
// begins a reference. Existing child elements are replaced, as in SetData.
bool CXmlDocument::SetDataText(const char16_t* text)
{
    try {
        return SetData(EscapeText(text ? text : u"", 0).c_str());
    } catch (...) {
        return false;
    }
}
