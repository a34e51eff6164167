/*
 * Expands numbered tokens in template text and turns local paths into file URLs. FillTokens walks
 * the text once, asks TokenAt whether each opening mark begins a complete token, and builds a new
 * string. ReplaceAll does the same for one literal token, and FileUrlOfPath works on its own. No
 * state is kept between calls.
 */
#include "platform/respack/token_fill.h"

#include "platform/base/text.h"

namespace {

constexpr std::u16string_view kOpen = u"{<!";
constexpr std::u16string_view kClose = u"!>}";

// The length of a token starting at `pos`, 0 when none starts there.
std::size_t TokenAt(std::u16string_view text, std::size_t pos)
{
    // For "{<!12!>}" the digits end at 5 and the result is 8; "{<!!>}" has no digits and gives 0.
    if (text.compare(pos, kOpen.size(), kOpen) != 0) return 0;
    std::size_t p = pos + kOpen.size();
    const std::size_t digits = p;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') ++p;
    if (p == digits || text.compare(p, kClose.size(), kClose) != 0) return 0;
    return p + kClose.size() - pos;
}

}  // namespace

std::u16string FillTokens(std::u16string_view text, const TokenMap& tokens)
{
    std::u16string out;
    out.reserve(text.size() + 64);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find(kOpen, pos);
        if (open == std::u16string_view::npos) break;
        const std::size_t length = TokenAt(text, open);
        if (length == 0) {
            // Only the brace is copied before the search resumes, so a real token right behind a
            // broken opening is still found: "{<!{<!1!>}" yields "{<!" and the value of token 1.
            out.append(text.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        out.append(text.substr(pos, open - pos));
        // The map's keys are whole tokens, marks included, not the bare number.
        auto it = tokens.find(text.substr(open, length));
        if (it != tokens.end()) out.append(it->second);
        pos = open + length;
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view token, std::u16string_view value)
{
    // An empty token would match at every position without advancing, so the loop would never end.
    if (token.empty()) return std::u16string(text);
    std::u16string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = text.find(token, pos);
        if (at == std::u16string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(value);
        pos = at + token.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::u16string FileUrlOfPath(std::u16string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string bytes = plat::Utf16ToUtf8(path);
    std::u16string url = u"file://";
    for (unsigned char c : bytes) {
        if (plat::IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url.push_back(static_cast<char16_t>(c));
        } else {
            url.push_back(u'%');
            url.push_back(static_cast<char16_t>(kHex[c >> 4]));
            url.push_back(static_cast<char16_t>(kHex[c & 15]));
        }
    }
    return url;
}
