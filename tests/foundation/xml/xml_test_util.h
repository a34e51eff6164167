// Helpers of the XML document tests: a structure summary and a consistency check of the
// element records against the text they describe.
#pragma once

#include "foundation/xml/xml_document.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace xmltest {

inline std::string U8(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

// "a(b c(d))": names of the elements, children in parentheses, in sibling order.
inline std::string Structure(const CXmlDocument& doc, int parent = 0)
{
    XmlElementRecord r{};
    if (!doc.GetElementRecord(parent, r)) return "?";
    std::string out;
    for (int c = r.firstChild; c;) {
        XmlElementRecord cr{};
        if (!doc.GetElementRecord(c, cr)) return out + "!";
        if (!out.empty()) out += ' ';
        out += U8(doc.GetTagName(c));
        if (cr.firstChild) out += "(" + Structure(doc, c) + ")";
        c = cr.nextSibling;
    }
    return out;
}

// Every element reachable from the document record lies inside its parent's content, after its
// previous sibling, starts with '<', ends its start tag with '>', and an end tag starts with "</";
// links (parent, first-child flag, circular previous link) agree.
inline ::testing::AssertionResult TreeIsConsistent(const CXmlDocument& doc)
{
    const std::u16string& text = doc.GetDoc();
    const long len = static_cast<long>(text.size());
    int visited = 0;
    struct Walker {
        const CXmlDocument& doc;
        const std::u16string& text;
        long len;
        int& visited;
        std::string Check(int parent, long from, long to, int depth)
        {
            if (depth > 100000) return "too deep";
            XmlElementRecord pr{};
            doc.GetElementRecord(parent, pr);
            long pos = from;
            int last = 0;
            for (int c = pr.firstChild; c;) {
                if (++visited > 10000000) return "cycle";
                XmlElementRecord r{};
                if (!doc.GetElementRecord(c, r)) return "dead child " + std::to_string(c);
                const std::string at = " at element " + std::to_string(c);
                if (r.parent != parent) return "parent link" + at;
                if (((r.flags & kXmlFirstChild) != 0) != (c == pr.firstChild)) return "first-child flag" + at;
                if (r.start < pos || r.start + static_cast<long>(r.length) > to) return "outside parent" + at;
                if (r.startTagLen < 2 || r.startTagLen > r.length || r.endTagLen < 0 ||
                    r.startTagLen + r.endTagLen > r.length)
                    return "tag lengths" + at;
                if (text[r.start] != u'<' || text[r.start + r.startTagLen - 1] != u'>') return "start tag" + at;
                if (r.endTagLen > 0 && (text.compare(r.start + r.length - r.endTagLen, 2, u"</") != 0 ||
                                        text[r.start + r.length - 1] != u'>'))
                    return "end tag" + at;
                if (c != pr.firstChild && r.prevSibling != last) return "previous link" + at;
                std::string inner = Check(c, r.start + r.startTagLen, r.start + r.length - r.endTagLen, depth + 1);
                if (!inner.empty()) return inner;
                pos = r.start + r.length;
                last = c;
                c = r.nextSibling;
            }
            if (pr.firstChild) {
                XmlElementRecord fr{};
                doc.GetElementRecord(pr.firstChild, fr);
                if (fr.prevSibling != last) return "circular link of " + std::to_string(parent);
            }
            return {};
        }
    } w{doc, text, len, visited};
    XmlElementRecord root{};
    if (!doc.GetElementRecord(0, root)) return ::testing::AssertionSuccess();
    if (root.length != len && !(len > 0 && root.firstChild == 0 && root.length == 0))
        return ::testing::AssertionFailure() << "document length " << root.length << " for " << len << " units";
    const std::string err = w.Check(0, 0, len, 0);
    if (!err.empty()) return ::testing::AssertionFailure() << err << " in \"" << U8(text) << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace xmltest
