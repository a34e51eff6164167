// Shared by the XML fuzz targets: walk every element, attribute and data of a document, and
// abort when a record no longer describes markup in the text.
#pragma once

#include "foundation/xml/xml_document.h"

#include <cstdlib>
#include <string>

namespace xmlfuzz {

inline void CheckRecord(const CXmlDocument& doc, int pos)
{
    XmlElementRecord r{};
    if (!doc.GetElementRecord(pos, r)) std::abort();
    const std::u16string& t = doc.GetDoc();
    const long n = static_cast<long>(t.size());
    if (r.start < 0 || r.length < r.startTagLen || r.startTagLen < 2 || r.start + static_cast<long>(r.length) > n)
        std::abort();
    if (t[r.start] != u'<' || t[r.start + r.startTagLen - 1] != u'>') std::abort();
}

// Depth-first over the whole tree with the cursors, reading everything on the way.
inline std::size_t WalkAll(CXmlDocument& doc)
{
    static const char16_t* const kNames[] = {u"a", u"id", u"name", u"value", u"code", u"desc", u"x"};
    std::size_t total = 0;
    int depth = 0;
    for (long steps = 0; steps < 2000000; ++steps) {
        if (doc.FindElement()) {
            const int pos = doc.GetElementPos();
            CheckRecord(doc, pos);
            total += doc.GetTagName(pos).size();
            for (const char16_t* n : kNames) total += doc.GetAttribute(n).size();
            total += doc.GetDataAt(pos).size() + doc.GetElementContent().size();
            if (!doc.EnterElement()) std::abort();
            ++depth;
            continue;
        }
        if (depth == 0) break;
        if (!doc.LeaveElement()) std::abort();
        --depth;
    }
    return total;
}

}  // namespace xmlfuzz
