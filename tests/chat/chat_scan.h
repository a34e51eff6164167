// A second, simple reader of the sanitizer's output (tests and fuzzers): the output's own strict
// form, read without the sanitizer's tokenizer. Tags are "<name( attr=\"value\")*>" and
// "</name>" with lower-case ASCII names from the allow-list; values hold no '"', '<' or '>';
// text holds no '<' or '>', and '&' only in "&amp;", "&lt;", "&gt;", "&quot;".
#pragma once

#include "chat/chat_sanitizer.h"
#include "platform/base/text.h"

#include <string>
#include <string_view>

namespace chatscan {

// Walks a string once from left to right, through text, entities and tags, and stops at the first
// thing that breaks the output's form. FirstDisallowed drives the walk: it cuts out names with
// IsNameChar, asks the sanitizer's allow-list about each element and attribute, and leaves the
// value to ValueFits. The line kind goes along to these questions, since system lines may carry
// more addresses. Each tag is judged by itself, so pairing and nesting are not looked at.
inline bool IsNameChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

inline bool StartsNoCase(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && plat::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// The values whose form the allow-list fixes: addresses and the program's event attributes.
inline bool ValueFits(std::u16string_view attr, std::u16string_view v, ChatLineKind kind)
{
    const bool system = kind == ChatLineKind::System;
    if (attr == u"href") {
        return StartsNoCase(v, u"ormaid://") ||
               (system && (StartsNoCase(v, u"vcx://") || StartsNoCase(v, u"http://") || StartsNoCase(v, u"https://")));
    }
    if (attr == u"src" || attr == u"background") {
        return StartsNoCase(v, u"skins/") || StartsNoCase(v, u"resource/") || StartsNoCase(v, u"http://") ||
               StartsNoCase(v, u"https://");
    }
    if (attr == u"oncontextmenu") {
        // The prefix is 15 characters and the ending 2, so 18 is the least length that leaves one
        // digit between them. For "getMousePoint('1002')" the size is 21 and the loop sees 21 - 17
        // = 4 characters, "1002".
        if (!StartsNoCase(v, u"getMousePoint('") || v.size() < 18 || v.substr(v.size() - 2) != u"')") return false;
        for (char16_t c : v.substr(15, v.size() - 17)) {
            if (c < u'0' || c > u'9') return false;
        }
        return true;
    }
    if (attr == u"onclick") return v == u"Click(this)";
    if (attr == u"onmouseover") return v == u"this.stop()";
    if (attr == u"onmouseout") return v == u"this.start()";
    if (attr == u"style") {
        // Without '(' no function form such as "url(...)" can stand in a style, and without '&' or
        // '\' no character can be written as an entity or an escape.
        for (char16_t c : v) {
            if (c == u'(' || c == u'\\' || c == u'/' || c == u'\'' || c == u'&' || c == u'!' || c == u'@') return false;
        }
    }
    return true;
}

// Empty when all is well; otherwise what was found first, and where.
inline std::string FirstDisallowed(std::u16string_view s, ChatLineKind kind)
{
    auto fail = [&](const char* what, std::size_t at) {
        return std::string(what) + " at " + std::to_string(at) + ": " +
               plat::Utf16ToUtf8(s.substr(at, std::min<std::size_t>(40, s.size() - at)));
    };
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char16_t c = s[i];
        if (c == u'>') return fail("'>' in text", i);
        if (c == u'&') {
            bool known = false;
            // A known entity is skipped whole, so "&amp;lt;" reads as "&amp;" and then the plain
            // text "lt;".
            for (std::u16string_view e : {u"&amp;", u"&lt;", u"&gt;", u"&quot;"}) {
                if (s.substr(i, e.size()) == e) {
                    i += e.size();
                    known = true;
                    break;
                }
            }
            if (!known) return fail("bare '&'", i);
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        const std::size_t tag = i++;
        const bool end = i < n && s[i] == u'/';
        if (end) ++i;
        const std::size_t nameStart = i;
        while (i < n && IsNameChar(s[i])) ++i;
        const std::u16string_view element = s.substr(nameStart, i - nameStart);
        if (element.empty() || !IsAllowedChatElement(element, kind)) return fail("element", tag);
        // Exactly one space stands before an attribute: a second one gives an empty name and
        // fails. End tags skip the loop, so "</b x" fails at the check for '>'.
        while (!end && i < n && s[i] == u' ') {
            ++i;
            const std::size_t attrStart = i;
            while (i < n && IsNameChar(s[i])) ++i;
            const std::u16string_view attr = s.substr(attrStart, i - attrStart);
            if (attr.empty() || !IsAllowedChatAttribute(element, attr, kind)) return fail("attribute", attrStart);
            // At the end of the input substr gives a shorter piece, which cannot match, so the
            // step of 2 stays within the string.
            if (s.substr(i, 2) != u"=\"") return fail("unquoted value", i);
            i += 2;
            const std::size_t valueStart = i;
            while (i < n && s[i] != u'"') {
                if (s[i] == u'<' || s[i] == u'>') return fail("markup in a value", i);
                ++i;
            }
            if (i >= n) return fail("value not closed", attrStart);
            if (!ValueFits(attr, s.substr(valueStart, i - valueStart), kind)) return fail("value", valueStart);
            ++i;
        }
        if (i >= n || s[i] != u'>') return fail("tag not closed", tag);
        ++i;
    }
    return {};
}

}  // namespace chatscan
