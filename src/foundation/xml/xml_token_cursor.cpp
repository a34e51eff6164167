// The tokenizer of CXmlDocument: one node at a time, lenient about everything HTML throws at it.
#include "foundation/xml/xml_document.h"

namespace {

// These four units are the whitespace of the XML grammar; a non-breaking space or form feed counts
// as ordinary text or as part of a name.
inline bool IsWs(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Units that end an element name inside a tag.
inline bool IsTagNameEnd(char16_t c) { return IsWs(c) || c == u'/' || c == u'>'; }

// Units that end a name in the general name scan.
inline bool IsNameDelim(char16_t c)
{
    // A colon, hyphen or dot is not listed, so ScanName returns a qualified name such as "a:b-c"
    // as one token.
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'<':
    case u'>':
    case u'=':
    case u'\\':
    case u'/':
    case u'?':
    case u'!':
    case u';':
    case u'"':
    case u'\'': return true;
    default: return false;
    }
}

// A '<' followed by one of these opens an element: letters, '_', ':', and every unit from 'a'
// upward (so all non-ASCII units).
inline bool IsElementStart(char16_t c) { return (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= u'a'; }

// Lets a caller pass a longer path to Match: the part compared with a token may stop at one of
// these units.
inline bool IsPathDelim(char16_t c) { return c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']'; }

// Folds ASCII letters only; any other unit comes back unchanged.
inline char16_t FoldUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The error is placed at node.start, so ParseNode must set that field before anything can fail. A
// null type is recorded as an empty string.
void AddSyntaxError(XmlNode& node, const char16_t* word, const char16_t* type)
{
    CXmlDocument::AddResult(node.result, word, type ? std::u16string_view(type) : std::u16string_view(), node.start, -1,
                            CXmlDocument::kResSyntax);
}

}  // namespace

// The comparison is one-sided: the token must be matched in full, while the name may go on after a
// path delimiter. Token "font" matches "font", "font/size" and "font[2]", but not "fonts".
bool XmlTokenCursor::Match(std::u16string_view token, std::u16string_view name, bool ignoreCase)
{
    const std::size_t n = token.size();
    if (name.size() < n) return false;
    if (!ignoreCase) {
        if (name.compare(0, n, token) != 0) return false;
    } else {
        // With ignoreCase, folding stops after the first equal pair above 0x7F, and the rest must
        // agree exactly. Token "aé" matches "Aé", but "éa" does not match "éA".
        bool exact = false;
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t a = token[i], b = name[i];
            if (exact) {
                if (a != b) return false;
            } else if (a == b) {
                if (a > 0x7F) exact = true;
            } else if (FoldUpper(a) != FoldUpper(b)) {
                return false;
            }
        }
    }
    return name.size() == n || IsPathDelim(name[n]);
}

bool XmlTokenCursor::MatchToken(std::u16string_view name) const
{
    return Match(Token(), name, (m_flags & kXmlDocIgnoreCase) != 0);
}

// Skips leading whitespace, then returns either one delimiter or the longest run without one: "
// =x" yields "=", and "ab=c" yields "ab". The result is empty only when nothing but whitespace is
// left. It is a view into the text, so the text must outlive it.
std::u16string_view XmlTokenCursor::ScanName(const char16_t* text, int end, int at)
{
    int i = at;
    while (i < end && IsWs(text[i])) ++i;
    if (i >= end) return {};
    const int s = i;
    if (IsNameDelim(text[i])) return {text + s, 1};
    while (i < end && !IsNameDelim(text[i])) ++i;
    return {text + s, static_cast<std::size_t>(i - s)};
}

// Reads the node at m_next, fills in the node and moves m_next just past it. Successive nodes
// therefore cover the text without gaps, and every call before the end consumes at least one unit,
// so a loop until kXmlNodeEnd terminates even on broken markup.
int XmlTokenCursor::ParseNode(XmlNode& node)
{
    node.result.clear();
    node.flags = 0;
    const char16_t* const t = m_text;
    const int end = m_end;
    const int i = m_next;
    node.start = i;
    m_tokenStart = i;
    // The token range is inclusive at both ends, so an end one below the start means an empty
    // token. Only start and end tags replace this default.
    m_tokenEnd = i - 1;

    // `stop` is exclusive: it is both the end of this node and the start of the next.
    auto finish = [&](int kind, int stop) {
        node.kind = kind;
        node.length = stop - i;
        m_next = stop;
        return kind;
    };
    // Unterminated markup takes all the remaining text, so the following call reports kXmlNodeEnd.
    auto endsInTag = [&](const char16_t* type) {
        AddSyntaxError(node, u"text_ends_in_tag", type);
        return finish(kXmlNodeError, end);
    };
    // A malformed node runs to its next '>' (included) or up to the next '<'.
    auto malformed = [&](const char16_t* word) {
        AddSyntaxError(node, word, nullptr);
        // Starting after the node's own '<' guarantees progress. "<3>" becomes one error node of
        // three units, while "<3<b>" gives an error node of two and leaves "<b>" to be read
        // normally.
        int k = i + 1;
        while (k < end && t[k] != u'<' && t[k] != u'>') ++k;
        return finish(kXmlNodeError, k < end && t[k] == u'>' ? k + 1 : k);
    };
    // Index of the first '>' at or after `from` whose two preceding units are a and b.
    auto findTerminator = [&](int from, char16_t a, char16_t b) {
        // The test looks backwards, so `from` must leave room for the units before it. With a == 0
        // only the unit just before '>' is checked. Units of the opening markup may count as well:
        // "<!-->" is a complete comment.
        for (int k = from; k < end; ++k) {
            if (t[k] == u'>' && t[k - 1] == b && (a == 0 || t[k - 2] == a)) return k;
        }
        return -1;
    };

    // m_next stays where it is, so further calls keep returning the end node.
    if (i >= end) {
        node.kind = kXmlNodeEnd;
        node.length = 0;
        return kXmlNodeEnd;
    }

    // Whitespace is a node of its own only when it reaches the next '<' or the end. Otherwise it
    // stays at the front of the text node: "  a<b>" starts with a text node of three units.
    if (t[i] != u'<') {
        int j = i;
        while (j < end && IsWs(t[j])) ++j;
        if (j >= end || t[j] == u'<') return finish(kXmlNodeWhitespace, j);
        while (j < end && t[j] != u'<') ++j;
        return finish(kXmlNodeText, j);
    }

    if (i + 1 >= end) return endsInTag(u"tag");
    const char16_t c = t[i + 1];

    if (IsElementStart(c)) {
        int ne = i + 1;
        while (ne < end && !IsTagNameEnd(t[ne])) ++ne;
        m_tokenStart = i + 1;
        m_tokenEnd = ne - 1;
        // Quoted values after '=' hide '>'; everything else ends the tag at the first '>'.
        int k = ne;
        char16_t quote = 0;
        // True between a '=' and the first unit of its value; only a quote met in that state opens
        // a quoted value. In <a b="x>y"> the inner '>' is skipped, while <a "x>y"> ends at it.
        bool valuePending = false;
        for (; k < end; ++k) {
            const char16_t u = t[k];
            if (quote) {
                if (u == quote) quote = 0;
                continue;
            }
            if (u == u'>') break;
            if (u == u'=') {
                // A second '=' directly after the first cancels the pending value, so a quote
                // after "==" does not hide a '>'.
                valuePending = t[k - 1] != u'=';
            } else if (u == u'"' || u == u'\'') {
                if (valuePending) quote = u;
                valuePending = false;
            } else if (!IsWs(u)) {
                valuePending = false;
            }
        }
        if (k >= end) return endsInTag(u"start_tag");
        if (t[k - 1] == u'/') {
            const bool afterName = (k - 1 == ne);
            const char16_t before = t[k - 2];
            // The slash counts only after the name, whitespace or a quote. "<br/>" and "<br />"
            // are empty elements, but in "<a href=x/>" the slash belongs to the unquoted value.
            if (afterName || IsWs(before) || before == u'"' || before == u'\'') node.flags |= kXmlNodeEmptyElement;
        }
        return finish(kXmlNodeElement, k + 1);
    }

    switch (c) {
    case u'/': {
        int ne = i + 2;
        while (ne < end && !IsTagNameEnd(t[ne])) ++ne;
        m_tokenStart = i + 2;
        m_tokenEnd = ne - 1;
        // Anything between the name and '>' is skipped, and quotes have no effect here. "</>" is
        // accepted with an empty token.
        int k = ne;
        while (k < end && t[k] != u'>') ++k;
        if (k >= end) return endsInTag(u"end_tag");
        return finish(kXmlNodeEndTag, k + 1);
    }
    case u'?': {
        const int k = findTerminator(i + 2, 0, u'?');
        if (k < 0) return endsInTag(u"processing_instruction");
        return finish(kXmlNodePI, k + 1);
    }
    case u'!': break;
    default: return malformed(u"bad_tag_opening");
    }

    if (i + 2 >= end) return endsInTag(u"tag");
    const char16_t d = t[i + 2];
    if (d == u'-') {
        if (i + 3 >= end) return endsInTag(u"comment");
        if (t[i + 3] != u'-') return malformed(u"bad_comment_markup");
        const int k = findTerminator(i + 4, u'-', u'-');
        if (k < 0) return endsInTag(u"comment");
        return finish(kXmlNodeComment, k + 1);
    }
    if (d == u'[') {
        if (i + 3 >= end) return endsInTag(u"cdata_section");
        // Only the 'C' is checked; the rest of the "CDATA[" keyword is not verified.
        if (t[i + 3] != u'C') return malformed(u"bad_cdata_markup");
        const int k = findTerminator(i + 4, u']', u']');
        if (k < 0) return endsInTag(u"cdata_section");
        return finish(kXmlNodeCData, k + 1);
    }
    if (d != u'D') return malformed(u"bad_bang_markup");

    // Document type declaration, with its internal subset.
    bool bad = false;
    // Declarations of the internal subset are stepped over whole, so that their '>' does not end
    // the document type. The first '>' outside them does.
    int k = i + 3;
    while (k < end) {
        const char16_t u = t[k];
        if (u == u'>') break;
        if (u == u'<' && k + 1 < end && t[k + 1] == u'!') {
            if (k + 2 >= end) return endsInTag(u"document_type");
            const char16_t e = t[k + 2];
            if (e == u'-') {
                const int m = findTerminator(k + 4, u'-', u'-');
                if (m < 0) return endsInTag(u"document_type");
                k = m + 1;
                continue;
            }
            // First letters of ELEMENT and ENTITY, ATTLIST, and NOTATION. Quotes are tracked
            // because a literal may hold '>', as in <!ENTITY gt ">">.
            if (e == u'E' || e == u'A' || e == u'N') {
                int m = k + 3;
                char16_t quote = 0;
                for (; m < end; ++m) {
                    const char16_t v = t[m];
                    if (quote) {
                        if (v == quote) quote = 0;
                    } else if (v == u'"' || v == u'\'') {
                        quote = v;
                    } else if (v == u'>') {
                        break;
                    }
                }
                if (m >= end) return endsInTag(u"document_type");
                k = m + 1;
                continue;
            }
            // Only the first unknown declaration is recorded. Scanning goes on, so the error node
            // still spans the whole document type instead of leaving its tail to be read as text.
            if (!bad) AddSyntaxError(node, u"bad_doctype_markup", nullptr);
            bad = true;
            k += 2;
            continue;
        }
        ++k;
    }
    if (k >= end) return endsInTag(u"document_type");
    return finish(bad ? kXmlNodeError : kXmlNodeDoctype, k + 1);
}

// Walks the start tag token by token from `at` and stops at the first attribute that matches. The
// first token is taken to be the element name and is skipped without a comparison. Positions in
// the result are indexes into `text`, with exclusive ends.
XmlAttributeSpan XmlTokenCursor::FindAttribute(const char16_t* text, int end, int at, std::u16string_view name,
                                               bool ignoreCase)
{
    XmlAttributeSpan s;
    int p = at;
    bool first = true;
    bool afterEq = false;
    // Set once the name has matched. The next token then decides: '=' leads to a value, anything
    // else makes the attribute minimised.
    bool wantedSeen = false;
    int lastTokenEnd = at;
    // An attribute without a value, like "checked", reports its own name as the value range, with
    // hasValue false.
    auto minimised = [&]() {
        s.found = true;
        s.hasValue = false;
        s.valueStart = s.nameStart;
        s.valueEnd = s.nameEnd;
        s.lastTokenEnd = lastTokenEnd;
        return s;
    };
    for (;;) {
        while (p < end && IsWs(text[p])) ++p;
        if (p >= end) break;
        const char16_t c = text[p];
        const int ts = p;
        int te;
        bool quoted = false;
        if (c == u'"' || c == u'\'') {
            int q = p + 1;
            while (q < end && text[q] != c) ++q;
            te = q < end ? q + 1 : end;
            quoted = true;
        } else if (afterEq) {
            // After '=', an unquoted value runs to whitespace or '>', so href=a/b?c=d keeps its
            // '/', '?' and '='. A '>' right after '=' stays a token of its own and ends the tag.
            te = p + 1;
            if (c != u'>') {
                while (te < end && !IsWs(text[te]) && text[te] != u'>') ++te;
            }
        } else if (c == u'=' || c == u'>' || c == u'/' || c == u'?') {
            te = p + 1;
        } else {
            te = p + 1;
            while (te < end) {
                const char16_t u = text[te];
                if (IsWs(u) || u == u'=' || u == u'>' || u == u'/' || u == u'?') break;
                ++te;
            }
        }
        p = te;
        if (first) {
            first = false;
            lastTokenEnd = te;
            continue;
        }
        if (!quoted && (c == u'>' || (!afterEq && (c == u'/' || c == u'?')))) break;  // end of the start tag
        if (!quoted && !afterEq && c == u'=') {
            afterEq = true;
            continue;
        }
        if (afterEq) {
            afterEq = false;
            if (wantedSeen) {
                s.found = true;
                s.hasValue = true;
                s.quoted = quoted;
                if (quoted) {
                    s.valueStart = ts + 1;
                    // An unterminated quote has no closing unit to drop. The length test covers a
                    // lone quote at the very end, where the last unit is the opening quote itself.
                    s.valueEnd = (te > ts + 1 && text[te - 1] == c) ? te - 1 : te;
                } else {
                    s.valueStart = ts;
                    s.valueEnd = te;
                }
                s.lastTokenEnd = te;
                return s;
            }
            lastTokenEnd = te;
            continue;
        }
        if (wantedSeen) return minimised();
        if (!quoted && Match({text + ts, static_cast<std::size_t>(te - ts)}, name, ignoreCase)) {
            wantedSeen = true;
            s.nameStart = ts;
            s.nameEnd = te;
        }
        lastTokenEnd = te;
    }
    if (wantedSeen) return minimised();
    // Not found: lastTokenEnd is the end of the last name or value before the tag's closing units.
    s.lastTokenEnd = lastTokenEnd;
    return s;
}
