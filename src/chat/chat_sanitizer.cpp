// The sanitizer: a tokenizer in the manner of an HTML parser's (tags, attributes with their
// three quoting forms, character references, comments and the other markup declarations, raw
// text elements), and a writer that re-serialises only what the allow-list keeps. The output
// never holds text the writer did not escape, so what the browser parses is what was checked.
#include "chat/chat_sanitizer.h"

#include "chat/vcx_link.h"
#include "platform/base/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One row of the entity table that LookupEntity searches. The stored length lets a view be built
// without scanning for the terminator, and a row can hold just one code point.
struct HtmlEntity {
    const char16_t* name;
    int length;
    int code;
};
#include "foundation/xml/html_entities.inc"

using Sv = std::u16string_view;

// ---- the allow-list -----------------------------------------------------------------------------

enum class Special { None, Anchor, Marquee };

// One kept element. StartTag finds the rule by name, WriteStartTag filters the tag's attributes by
// it, and m_open stores pointers to these rows, which works because the table is static.
struct ElementRule {
    Sv name;
    // Makes FindRule answer null for every line kind but System.
    bool systemOnly;
    // Such an element is written without being pushed on m_open, so it gets no end tag and doesn't
    // count towards the nesting limit.
    bool isVoid;
    // The position of a name here is also its bit in WriteStartTag's `seen` mask. The img and
    // table rules fill all eight places, so a ninth attribute needs a larger array.
    std::array<Sv, 8> attrs;
    // Selects the extra event attributes that WriteStartTag may keep, and for Anchor the href
    // check that runs before the attributes are written.
    Special special;
};

// Attributes a rule keeps; unused places are empty.
const ElementRule kRules[] = {
    {u"font", false, false, {u"face", u"color", u"size", u"style"}, Special::None},
    {u"span", false, false, {u"style"}, Special::None},
    {u"b", false, false, {}, Special::None},
    {u"strong", false, false, {}, Special::None},
    {u"i", false, false, {}, Special::None},
    {u"em", false, false, {}, Special::None},
    {u"u", false, false, {}, Special::None},
    {u"s", false, false, {}, Special::None},
    {u"strike", false, false, {}, Special::None},
    {u"br", false, true, {}, Special::None},
    {u"code", false, false, {}, Special::None},
    {u"img", false, true, {u"src", u"alt", u"title", u"border", u"width", u"height", u"align", u"id"}, Special::None},
    {u"table",
     false,
     false,
     {u"background", u"width", u"height", u"border", u"align", u"cellspacing", u"cellpadding", u"style"},
     Special::None},
    {u"tbody", false, false, {}, Special::None},
    {u"tr", false, false, {}, Special::None},
    {u"td", false, false, {u"background", u"width", u"height", u"align", u"valign", u"style"}, Special::None},
    {u"a", false, false, {u"href", u"style"}, Special::Anchor},
    {u"div", true, false, {u"style", u"align"}, Special::None},
    {u"marquee",
     true,
     false,
     {u"width", u"height", u"scrollamount", u"scrolldelay", u"align", u"direction"},
     Special::Marquee},
};

// Removed with their content; the raw-text ones end only at their own end tag.
constexpr Sv kRawTextRemoved[] = {u"script",  u"style",    u"iframe", u"noscript",
                                  u"noembed", u"textarea", u"title",  u"xmp"};
// The parser reads tags inside these and counts nested elements of the same name, so
// `<svg><svg></svg>x</svg>y` leaves just "y". The raw-text elements above have no such nesting.
constexpr Sv kContainerRemoved[] = {u"object", u"applet", u"svg", u"math", u"template", u"head"};
// These have no content, so just the tag goes and the text after it stays. An embed is first
// checked for the dice movie.
constexpr Sv kVoidRemoved[] = {u"embed", u"frame", u"meta", u"link", u"base"};

// FilterStyle drops a declaration whose lower-cased property isn't here. The value is then checked
// by its characters alone, whichever property it belongs to.
constexpr Sv kStyleProperties[] = {u"color",       u"background-color", u"font-size",       u"font-family",
                                   u"font-weight", u"font-style",       u"text-decoration", u"vertical-align",
                                   u"width",       u"height",           u"line-height",     u"word-wrap"};

// Compares exactly, so callers pass names already put in lower case.
template <std::size_t N>
bool In(const Sv (&list)[N], Sv name)
{
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Expects a lower-case name. Null covers both an unknown element and a system-only one in another
// kind of line, so callers treat the two alike.
const ElementRule* FindRule(Sv name, ChatLineKind kind)
{
    for (const ElementRule& rule : kRules) {
        if (rule.name == name) return rule.systemOnly && kind != ChatLineKind::System ? nullptr : &rule;
    }
    return nullptr;
}

// The empty check keeps an empty name from matching an unused place. The index returned is below
// eight, which WriteStartTag relies on when it shifts a bit by it.
int AttributeIndex(const ElementRule& rule, Sv name)
{
    for (std::size_t i = 0; i < rule.attrs.size(); ++i) {
        if (!rule.attrs[i].empty() && rule.attrs[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// ---- characters -------------------------------------------------------------------------------

bool IsHtmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsAlpha(c) || IsDigit(c); }
// Folds ASCII only. Letters such as the Kelvin sign stay as they are, so a look-alike name can't
// turn into one on the lists.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `s` must not be a view into `out`, because the resize may move or cut the characters still to be
// read.
void LowerInto(Sv s, std::u16string& out)
{
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = Lower(s[i]);
}

// Folds just the first argument; the second must already be in lower case or nothing with a
// capital in it will match.
bool EqualsLower(Sv s, Sv lower)
{
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Lower(s[i]) != lower[i]) return false;
    }
    return true;
}

bool StartsWithLower(Sv s, Sv lowerPrefix)
{
    return s.size() >= lowerPrefix.size() && EqualsLower(s.substr(0, lowerPrefix.size()), lowerPrefix);
}

// Builds a surrogate pair above U+FFFF. For U+1F600 the remainder is 0xF600: its upper bits 0x3D
// give 0xD83D and its lower ten bits 0x200 give 0xDE00. The caller has to rule out values above
// 0x10FFFF.
void AppendCodePoint(std::u16string& out, std::uint32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Appends `s` escaped for text (attr false) or a double-quoted value (attr true); NUL and lone
// surrogates become U+FFFD.
void AppendEscaped(std::u16string& out, Sv s, bool attr)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"':
            // A quote means nothing special in text. In a value it would end the attribute, since
            // WriteAttribute uses double quotes throughout.
            if (attr)
                out += u"&quot;";
            else
                out.push_back(c);
            break;
        case 0: out.push_back(0xFFFD); break;
        default:
            if (IsHigh(c)) {
                // A pair is copied whole and the index moves past its second half; otherwise the
                // next round would take that half for a lone surrogate.
                if (i + 1 < s.size() && IsLow(s[i + 1])) {
                    out.push_back(c);
                    out.push_back(s[++i]);
                } else {
                    out.push_back(0xFFFD);
                }
            } else if (IsLow(c)) {
                out.push_back(0xFFFD);
            } else {
                out.push_back(c);
            }
        }
    }
}

// Binary search over the half-open range [lo, hi). The table must be sorted by UTF-16 unit in the
// order `compare` uses, with case significant; a row out of order could not be found reliably.
// Returns -1 for an unknown name.
int LookupEntity(Sv name)
{
    std::size_t lo = 0, hi = std::size(kHtmlEntitiesExact);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const Sv key(kHtmlEntitiesExact[mid].name, static_cast<std::size_t>(kHtmlEntitiesExact[mid].length));
        const int cmp = key.compare(name);
        if (cmp == 0) return kHtmlEntitiesExact[mid].code;
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// The character reference at s[p] == '&': appends what it stands for and returns the units it
// takes, or 0 when it is no reference (the '&' is then a character of its own).
std::size_t DecodeReference(Sv s, std::size_t p, bool inAttribute, std::u16string& out)
{
    std::size_t q = p + 1;
    if (q < s.size() && s[q] == u'#') {
        ++q;
        const bool hex = q < s.size() && (s[q] == u'x' || s[q] == u'X');
        if (hex) ++q;
        // Marks where the digits begin, so that `&#;` and `&#x;` can be told apart from a number
        // and left as text.
        const std::size_t start = q;
        std::uint32_t value = 0;
        while (q < s.size()) {
            const char16_t c = s[q];
            std::uint32_t d;
            if (IsDigit(c))
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                break;
            // Clamping at each digit keeps a long number from wrapping round to a valid one. Once
            // the value reaches 0x110000 further digits leave it there, and the range check below
            // turns it into U+FFFD.
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + d, 0x110000);
            ++q;
        }
        if (q == start) return 0;
        // The semicolon is optional after a number: `&#65;` takes five units and `&#65` four, and
        // both give "A".
        if (q < s.size() && s[q] == u';') ++q;
        // Zero, surrogates and values past the last code point become U+FFFD, so AppendCodePoint
        // gets a value it can encode.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        AppendCodePoint(out, value);
        return q - p;
    }
    const std::size_t start = q;
    while (q < s.size() && IsAlnum(s[q]) && q - start < 32) ++q;
    if (q == start) return 0;
    const Sv name = s.substr(start, q - start);
    // A full name counts only with its semicolon. Without one, or when the name is unknown, the
    // shorter legacy forms are still tried.
    if (q < s.size() && s[q] == u';') {
        const int code = LookupEntity(name);
        if (code >= 0) {
            AppendCodePoint(out, static_cast<std::uint32_t>(code));
            return q + 1 - p;
        }
    }
    // The few references browsers also read without their semicolon.
    static constexpr struct {
        Sv name;
        char16_t c;
    } kLegacy[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"nbsp", 0xA0}};
    for (const auto& legacy : kLegacy) {
        // Matches a prefix of the name, so in text `&ltb` gives "<" and leaves "b" to be read as
        // ordinary characters.
        if (name.substr(0, legacy.name.size()) != legacy.name) continue;
        const std::size_t after = start + legacy.name.size();
        // In a value, a legacy name running on into a letter, digit or "=" is no reference. This
        // keeps the query in `?a=1&lt=2` as written, where text would have decoded it.
        if (inAttribute && after < s.size() && (IsAlnum(s[after]) || s[after] == u'=')) return 0;
        out.push_back(legacy.c);
        return after - p;
    }
    return 0;
}

// Decodes once, in a single pass: `&amp;lt;` becomes the text `&lt;` and not "<". Checks on a
// value work on this result, and WriteAttribute escapes it again.
std::u16string DecodeAttribute(Sv raw)
{
    std::u16string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == u'&') {
            const std::size_t used = DecodeReference(raw, i, true, out);
            if (used) {
                i += used;
                continue;
            }
        }
        out.push_back(raw[i++]);
    }
    return out;
}

// ---- URLs -----------------------------------------------------------------------------------

// Without white space and control characters.
std::u16string CleanUrl(Sv value)
{
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value) {
        if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        out.push_back(c);
    }
    return out;
}

// The scheme before the first ':' in lower case (letters, digits, "+-." after a letter); empty
// when there is none.
std::u16string SchemeOf(Sv url)
{
    std::size_t i = 0;
    if (url.empty() || !IsAlpha(url[0])) return {};
    while (i < url.size() && (IsAlnum(url[i]) || url[i] == u'+' || url[i] == u'-' || url[i] == u'.')) ++i;
    if (i >= url.size() || url[i] != u':') return {};
    std::u16string s;
    LowerInto(url.substr(0, i), s);
    return s;
}

int HexValue(char16_t c)
{
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Percent-decoding as UTF-8; false for bytes that are not UTF-8 or decode to a control.
bool PercentDecode(Sv s, std::u16string& out)
{
    std::string bytes;
    bytes.reserve(s.size());
    std::size_t plain = 0;  // start of the run of characters copied as they are
    // Converts a whole run at once, so a surrogate pair is not split between two conversions.
    auto flush = [&](std::size_t end) {
        if (end > plain) bytes += plat::Utf16ToUtf8(s.substr(plain, end - plain));
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            flush(i);
            bytes.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
            plain = i + 1;
        }
    }
    flush(s.size());
    out = plat::Utf8ToUtf16(bytes);
    // Converting back must give the same bytes. Malformed or overlong sequences don't survive the
    // round trip, so they are refused here.
    if (plat::Utf16ToUtf8(out) != bytes) return false;  // not UTF-8
    for (char16_t c : out) {
        // U+FFFD is refused even when properly encoded, because it is also the usual sign of a
        // failed conversion.
        if (c < 0x20 || c == 0x7F || c == 0xFFFD) return false;
    }
    return true;
}

// Empty parts are left out, so doubled, leading and trailing slashes make no difference. The parts
// are views into `path`, whose buffer must stay alive and unchanged while they are in use.
std::vector<Sv> SplitPath(Sv path)
{
    std::vector<Sv> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool IsUnreserved(char16_t c) { return IsAlnum(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~'; }

// An absolute path (percent-encoded, '\' for '/') checked against the program's picture trees:
// the tree's relative path ("skins/ui/x.gif", ASCII outside letters, digits and "-._~"
// percent-encoded) or empty.
std::u16string ProgramTreePath(Sv absolute, const ChatSanitizerContext& context)
{
    if (context.programFolder.empty()) return {};
    std::u16string slashed(absolute);
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    std::u16string decoded;
    if (!PercentDecode(slashed, decoded)) return {};
    // Repeated after decoding, since `%5C` has only now become a backslash and must count as a
    // separator before the path is split.
    std::replace(decoded.begin(), decoded.end(), u'\\', u'/');
    if (decoded.empty() || decoded[0] != u'/') return {};
    std::vector<Sv> resolved;
    for (Sv part : SplitPath(decoded)) {
        if (part == u".") continue;
        // Runs on decoded parts, so `%2e%2e` climbs as ".." does. Climbing above the root is
        // refused rather than ignored.
        if (part == u"..") {
            if (resolved.empty()) return {};
            resolved.pop_back();
            continue;
        }
        resolved.push_back(part);
    }
    std::u16string folder(context.programFolder);
    std::replace(folder.begin(), folder.end(), u'\\', u'/');
    const std::vector<Sv> base = SplitPath(folder);
    // Needs the folder, a tree and at least one name below it, so the tree folder itself is
    // refused. It also keeps the indexing below within bounds.
    if (resolved.size() < base.size() + 2) return {};
    for (std::size_t i = 0; i < base.size(); ++i) {
        // The program folder must match with its case, whereas the tree name just below it is
        // compared without regard to case.
        if (resolved[i] != base[i]) return {};
    }
    const Sv tree = resolved[base.size()];
    if (!EqualsLower(tree, u"skins") && !EqualsLower(tree, u"resource")) return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    for (std::size_t i = base.size(); i < resolved.size(); ++i) {
        if (i > base.size()) out.push_back(u'/');
        for (char16_t c : resolved[i]) {
            // Encoding anew from the decoded text means a literal '%' comes out as `%25`, so a
            // second decoding can't uncover a slash or a dot segment that was not checked. The two
            // hex digits are enough because `c` is below 0x80 here.
            if (c < 0x80 && !IsUnreserved(c)) {
                out.push_back(u'%');
                out.push_back(static_cast<char16_t>(kHex[c >> 4]));
                out.push_back(static_cast<char16_t>(kHex[c & 15]));
            } else {
                out.push_back(c);
            }
        }
    }
    return out;
}

// Refuses the empty string as well. The limit on length also guards number parsing: OnUploadHost
// allows five digits, which can't overflow std::stoi.
bool AllDigits(Sv s, std::size_t most)
{
    if (s.empty() || s.size() > most) return false;
    for (char16_t c : s) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// "http(s)://host[:port]..." on the upload host.
bool OnUploadHost(Sv url, Sv scheme, const ChatSanitizerContext& context)
{
    if (context.uploadHost.empty()) return false;
    Sv rest = url.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != u"//") return false;
    rest.remove_prefix(2);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
    const Sv authority = rest.substr(0, end);
    const std::size_t colon = authority.find(u':');
    const Sv host = authority.substr(0, colon);
    if (host.empty()) return false;
    for (char16_t c : host) {
        // Besides odd host names this refuses an '@', so user information can't pose as the host,
        // and a backslash, which browsers read as a slash.
        if (!IsAlnum(c) && c != u'.' && c != u'-') return false;
    }
    if (colon != Sv::npos) {
        const Sv port = authority.substr(colon + 1);
        // "host:" is refused because the port is empty. A port from 0 to 65535 passes whatever its
        // value; it isn't compared with anything in the context.
        if (!AllDigits(port, 5) || std::stoi(plat::Utf16ToUtf8(port)) > 65535) return false;
    }
    return plat::EqualsNoCase(host, context.uploadHost);
}

// The picture address as the output writes it, or empty when the rule refuses it.
std::u16string PictureUrl(Sv value, const ChatSanitizerContext& context)
{
    const std::u16string url = CleanUrl(value);
    if (url.empty()) return {};
    const std::u16string scheme = SchemeOf(url);
    if (scheme == u"http" || scheme == u"https") return OnUploadHost(url, scheme, context) ? url : std::u16string();
    if (scheme == u"file") {
        Sv rest = Sv(url).substr(5);
        // Both slashes may be either way round, as ProgramTreePath also treats a backslash as a
        // slash.
        if (rest.size() < 2 || (rest[0] != u'/' && rest[0] != u'\\') || (rest[1] != u'/' && rest[1] != u'\\'))
            return {};
        rest.remove_prefix(2);
        std::size_t slash = 0;
        while (slash < rest.size() && rest[slash] != u'/' && rest[slash] != u'\\') ++slash;
        const Sv host = rest.substr(0, slash);
        if (!host.empty() && !EqualsLower(host, u"localhost")) return {};
        return ProgramTreePath(rest.substr(slash), context);
    }
    // A colon left over without a scheme, as in `:x`, is refused, as are schemes not handled
    // above; a drive letter such as `C:/x` reads as the scheme "c".
    if (!scheme.empty() || url.find(u':') != std::u16string::npos) return {};
    // Two leading slashes would make the browser read the next part as a host, so this test has to
    // come before the one for rooted paths.
    if (url.size() >= 2 && (url[0] == u'/' || url[0] == u'\\') && (url[1] == u'/' || url[1] == u'\\')) return {};
    if (url[0] == u'/' || url[0] == u'\\') return ProgramTreePath(url, context);
    // The joined path goes through the same check, so ".." in a relative address can't leave the
    // picture trees. ProgramTreePath wants a leading slash, so the folder has to begin with one.
    return ProgramTreePath(context.programFolder + u"/" + url, context);
}

// ---- style ----------------------------------------------------------------------------------

bool IsStyleValueChar(char16_t c)
{
    if (IsAlnum(c) || c == u' ' || c == u'\t' || c == u'#' || c == u'%' || c == u'.' || c == u',' || c == u'-')
        return true;
    // Letters of other scripts (a font's Chinese name); nothing of CSS's syntax lies up there.
    return c >= 0xA0 && !IsHigh(c) && !IsLow(c) && c != 0xFEFF && c != 0xFFFD && c != 0x2028 && c != 0x2029;
}

std::u16string TrimSpaces(Sv s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsHtmlSpace(s[b])) ++b;
    while (e > b && IsHtmlSpace(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

// Rebuilds the style from its good declarations: `Color: RED ;width:url(x)` gives `color:RED`. One
// bad character drops its whole declaration but not its neighbours.
std::u16string FilterStyle(Sv value)
{
    std::u16string out, prop;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        // Splits at each semicolon, quoted or not. The pieces are judged one by one, so a split in
        // an odd place can't let anything through. At i == size the last declaration is handled
        // without its semicolon.
        if (i < value.size() && value[i] != u';') continue;
        const Sv decl = value.substr(start, i - start);
        start = i + 1;
        const std::size_t colon = decl.find(u':');
        if (colon == Sv::npos) continue;
        LowerInto(TrimSpaces(decl.substr(0, colon)), prop);
        if (!In(kStyleProperties, prop)) continue;
        const std::u16string v = TrimSpaces(decl.substr(colon + 1));
        if (v.empty() || !std::all_of(v.begin(), v.end(), IsStyleValueChar)) continue;
        if (!out.empty()) out.push_back(u';');
        out += prop;
        out.push_back(u':');
        out += v;
    }
    return out;
}

// ---- the sanitizer ----------------------------------------------------------------------------

struct Attribute {
    Sv name;   // as written
    Sv value;  // raw, before decoding
};

// Makes one pass over the input and is used for one call of Run. Text goes through AppendEscaped
// to m_out; tags are read into m_name and m_attrs, which hold the latest tag alone. While
// m_skipDepth is above zero, text and tags are consumed but not written.
class Sanitizer {
public:
    Sanitizer(Sv in, ChatLineKind kind, const ChatSanitizerContext& context)
        : m_in(in), m_kind(kind), m_context(context)
    {
        // Leaves a quarter extra for escapes and end tags. This is a guess to save reallocations,
        // not a limit.
        m_out.reserve(in.size() + in.size() / 4 + 16);
    }

    // Each round moves m_pos forward, by markup, by a reference or by a text run of at least one
    // character. Call it once, since it moves the output away and leaves m_pos at the end.
    std::u16string Run()
    {
        const std::size_t n = m_in.size();
        while (m_pos < n) {
            const char16_t c = m_in[m_pos];
            // Markup leaves m_pos alone when it answers false; the '<' then begins the text run
            // below and comes out as `&lt;`.
            if (c == u'<' && Markup()) continue;
            if (c == u'&') {
                const std::size_t before = m_scratch.size();
                const std::size_t used = DecodeReference(m_in, m_pos, false, m_scratch);
                if (used) {
                    // What was decoded is escaped again, so `&#60;b&#62;` comes out as `&lt;b&gt;`
                    // and can't turn into a tag.
                    if (!Skipping()) AppendEscaped(m_out, Sv(m_scratch).substr(before), false);
                    m_scratch.resize(before);
                    m_pos += used;
                    continue;
                }
            }
            // A run of text up to the next character that may start something.
            std::size_t end = m_pos + 1;
            while (end < n && m_in[end] != u'<' && m_in[end] != u'&') ++end;
            if (!Skipping()) AppendEscaped(m_out, m_in.substr(m_pos, end - m_pos), false);
            m_pos = end;
        }
        // The input may end inside a removed object; finishing the skip here still writes its
        // dice. This precedes the closing of open elements so that the dice stay inside them.
        if (Skipping()) FinishSkip();
        while (!m_open.empty()) CloseTop();
        return std::move(m_out);
    }

private:
    bool Skipping() const { return m_skipDepth > 0; }

    // At '<': handles a tag or a markup declaration and answers true, or false when the '<' is
    // text.
    bool Markup()
    {
        const std::size_t n = m_in.size();
        const std::size_t p = m_pos;
        // Zero stands for the end of input and fails every test below, so a lone '<' at the end is
        // text.
        const char16_t next = p + 1 < n ? m_in[p + 1] : 0;
        if (next == u'!') {
            if (m_in.substr(p, 4) == u"<!--") {
                SkipComment();
            } else {
                SkipBogus(p + 2);
            }
            return true;
        }
        if (next == u'?') {
            SkipBogus(p + 1);
            return true;
        }
        if (next == u'/') {
            // `</` as the last two characters is text too, and the test guards the index used
            // next.
            if (p + 2 >= n) return false;
            if (IsAlpha(m_in[p + 2])) {
                EndTag();
            } else if (m_in[p + 2] == u'>') {
                // `</>` has no name and disappears without a trace.
                m_pos = p + 3;
            } else {
                SkipBogus(p + 2);
            }
            return true;
        }
        if (IsAlpha(next)) {
            StartTag();
            return true;
        }
        return false;
    }

    // Uses the endings browsers know. With no ending, the rest of the input is dropped with the
    // comment.
    void SkipComment()
    {
        const std::size_t p = m_pos + 4;
        // `<!-->` is a whole comment. Searching for `-->` from here would run on and swallow
        // visible text, and the same goes for `<!--->` below.
        if (m_in.substr(p, 1) == u">") {
            m_pos = p + 1;
            return;
        }
        if (m_in.substr(p, 2) == u"->") {
            m_pos = p + 2;
            return;
        }
        const std::size_t a = m_in.find(u"-->", p);
        const std::size_t b = m_in.find(u"--!>", p);
        if (a == Sv::npos && b == Sv::npos) {
            m_pos = m_in.size();
        } else if (b == Sv::npos || (a != Sv::npos && a < b)) {
            m_pos = a + 3;
        } else {
            m_pos = b + 4;
        }
    }

    // Ends at the first '>' with no regard for quotes. It takes doctypes, `<?` forms and end tags
    // that don't begin with a letter.
    void SkipBogus(std::size_t from)
    {
        const std::size_t gt = m_in.find(u'>', from);
        m_pos = gt == Sv::npos ? m_in.size() : gt + 1;
    }

    // Reads a tag name from p; returns the position after it.
    std::size_t ReadName(std::size_t p, std::u16string& name)
    {
        const std::size_t start = p;
        while (p < m_in.size() && !IsHtmlSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>') ++p;
        LowerInto(m_in.substr(start, p - start), name);
        return p;
    }

    // The attributes from p to the tag's '>'; the position after it, or npos when the input ends
    // inside the tag.
    std::size_t ReadAttributes(std::size_t p, bool& selfClosing)
    {
        const std::size_t n = m_in.size();
        m_attrs.clear();
        selfClosing = false;
        for (;;) {
            while (p < n && IsHtmlSpace(m_in[p])) ++p;
            if (p >= n) return Sv::npos;
            if (m_in[p] == u'>') return p + 1;
            // A slash not followed by '>' merely separates, so `<img/src=x>` has a src attribute.
            if (m_in[p] == u'/') {
                if (p + 1 < n && m_in[p + 1] == u'>') {
                    selfClosing = true;
                    return p + 2;
                }
                ++p;
                continue;
            }
            // Takes the first character whatever it is, even '=', which guarantees that the loop
            // moves on.
            const std::size_t nameStart = p++;
            while (p < n && !IsHtmlSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>' && m_in[p] != u'=') ++p;
            const Sv name = m_in.substr(nameStart, p - nameStart);
            while (p < n && IsHtmlSpace(m_in[p])) ++p;
            Sv value;
            if (p < n && m_in[p] == u'=') {
                ++p;
                while (p < n && IsHtmlSpace(m_in[p])) ++p;
                if (p >= n) return Sv::npos;
                if (m_in[p] == u'"' || m_in[p] == u'\'') {
                    const std::size_t close = m_in.find(m_in[p], p + 1);
                    // An unclosed quote swallows the rest of the input, so the tag counts as cut
                    // off.
                    if (close == Sv::npos) return Sv::npos;
                    value = m_in.substr(p + 1, close - p - 1);
                    p = close + 1;
                } else if (m_in[p] != u'>') {
                    // An unquoted value runs to white space or '>' and keeps its slashes: `<a
                    // href=x/>` has the value "x/" and isn't self-closing.
                    const std::size_t start = p;
                    while (p < n && !IsHtmlSpace(m_in[p]) && m_in[p] != u'>') ++p;
                    value = m_in.substr(start, p - start);
                }
            }
            // A tag of thousands of attributes keeps the first few hundred.
            if (m_attrs.size() < 256) m_attrs.push_back({name, value});
        }
    }

    // Returns the first of several with the same name, the one a browser would use. The pointer
    // holds until the next ReadAttributes.
    const Attribute* FindAttribute(Sv lowerName) const
    {
        for (const Attribute& a : m_attrs) {
            if (EqualsLower(a.name, lowerName)) return &a;
        }
        return nullptr;
    }

    // Writes end tags for open elements alone. `<b><i>x</b>y</i>` gives `<b><i>x</i></b>y`: the
    // inner element is closed first, and the late `</i>` finds no match and is dropped.
    void EndTag()
    {
        std::size_t p = ReadName(m_pos + 2, m_name);
        bool selfClosing = false;
        p = ReadAttributes(p, selfClosing);
        if (p == Sv::npos) {
            m_pos = m_in.size();
            return;
        }
        m_pos = p;
        if (Skipping()) {
            // End tags with other names don't count while skipping, so stray ones can't end the
            // skip early.
            if (m_name == m_skipName && --m_skipDepth == 0) FinishSkip();
            return;
        }
        for (std::size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i]->name != m_name) continue;
            while (m_open.size() > i) CloseTop();
            return;
        }
    }

    // The caller must make sure m_open isn't empty. Taking the name from the rule keeps the output
    // balanced whatever the input wrote.
    void CloseTop()
    {
        m_out += u"</";
        m_out += m_open.back()->name;
        m_out.push_back(u'>');
        m_open.pop_back();
    }

    // Skips a raw-text element's content and its end tag.
    void SkipRawText(const std::u16string& name)
    {
        const std::size_t n = m_in.size();
        for (std::size_t p = m_in.find(u"</", m_pos); p != Sv::npos; p = m_in.find(u"</", p + 2)) {
            const std::size_t after = p + 2 + name.size();
            if (after > n || !EqualsLower(m_in.substr(p + 2, name.size()), name)) continue;
            // The name must end here: `</scripts>` doesn't close a script.
            if (after < n && !IsHtmlSpace(m_in[after]) && m_in[after] != u'/' && m_in[after] != u'>') continue;
            bool selfClosing = false;
            const std::size_t end = ReadAttributes(after, selfClosing);
            m_pos = end == Sv::npos ? n : end;
            return;
        }
        // Without an end tag all the remaining input belongs to the element and is dropped.
        m_pos = n;
    }

    // The order of the checks matters: raw text first, then an element being skipped, then removed
    // elements, and last the allow-list.
    void StartTag()
    {
        std::size_t p = ReadName(m_pos + 1, m_name);
        bool selfClosing = false;
        p = ReadAttributes(p, selfClosing);
        if (p == Sv::npos) {
            m_pos = m_in.size();  // a tag the input cuts off is no tag
            return;
        }
        m_pos = p;
        // Comes before the skipping test so that an `</object>` inside a script within an object
        // is taken as script text and doesn't end the skip.
        if (In(kRawTextRemoved, m_name)) {
            const std::u16string name = m_name;
            SkipRawText(name);
            return;
        }
        // The self-closing slash closes just svg and math here. On an HTML element such as object
        // it has no effect, so `<object/>` still starts a skip.
        const bool foreign = m_name == u"svg" || m_name == u"math";
        if (Skipping()) {
            if (m_name == m_skipName && !(selfClosing && foreign)) ++m_skipDepth;
            // The first dice movie found inside the object is kept; later param or embed tags
            // don't replace it.
            if (m_skipDice && m_diceMovie.empty()) NoteDiceMovie();
            return;
        }
        if (In(kContainerRemoved, m_name)) {
            if (selfClosing && foreign) return;
            m_skipName = m_name;
            m_skipDepth = 1;
            m_skipDice = m_name == u"object";
            m_diceMovie.clear();
            return;
        }
        if (In(kVoidRemoved, m_name)) {
            if (m_name == u"embed") {
                m_diceMovie.clear();
                NoteDiceMovie();
                if (!m_diceMovie.empty()) WriteDice();
            }
            return;
        }
        const ElementRule* rule = FindRule(m_name, m_kind);
        // An element without a rule loses its tags, but its text is still written.
        if (!rule) return;
        // Past the limit the tag is dropped and its text stays. Void elements are still written,
        // since they don't deepen the nesting.
        if (!rule->isVoid && m_open.size() >= kMaxChatNesting) return;
        WriteStartTag(*rule);
        if (!rule->isVoid) m_open.push_back(rule);
    }

    // ---- the dice animation ----
    void NoteDiceMovie()
    {
        const Attribute* source = nullptr;
        if (m_name == u"embed") {
            source = FindAttribute(u"src");
        } else if (m_name == u"param") {
            const Attribute* name = FindAttribute(u"name");
            if (name && EqualsLower(TrimSpaces(DecodeAttribute(name->value)), u"movie"))
                source = FindAttribute(u"value");
        }
        if (!source) return;
        std::u16string url = CleanUrl(DecodeAttribute(source->value));
        if (IsDiceMovie(url)) m_diceMovie = std::move(url);
    }

    // The query and fragment are cut off first, as the thrown values stand there. A path then
    // matches by its last eight characters, by equality with the context's dice path, or by ending
    // in that path after a slash.
    bool IsDiceMovie(Sv url) const
    {
        std::size_t end = 0;
        while (end < url.size() && url[end] != u'?' && url[end] != u'#') ++end;
        std::u16string path(url.substr(0, end));
        std::replace(path.begin(), path.end(), u'\\', u'/');
        if (path.size() >= 8 && EqualsLower(Sv(path).substr(path.size() - 8), u"dice.swf")) return true;
        // The configured path gets the same treatment as the address, so white space and slash
        // direction don't decide the match.
        std::u16string dice = CleanUrl(m_context.diceMoviePath);
        std::replace(dice.begin(), dice.end(), u'\\', u'/');
        auto trimSlash = [](std::u16string& s) {
            while (!s.empty() && s.back() == u'/') s.pop_back();
        };
        trimSlash(path);
        trimSlash(dice);
        if (dice.empty()) return false;
        if (plat::EqualsNoCase(path, dice)) return true;
        // The frame's own dice line puts the pack's dice folder where the movie's file name stood,
        // inside the program's animation folder.
        const std::size_t at = path.size() > dice.size() ? path.size() - dice.size() : 0;
        // The slash before the tail keeps the match on whole folder names. For
        // `/app/anim/pack/dice` and `pack/dice`, `at` is 10 and path[9] is the slash.
        return at > 0 && path[at - 1] == u'/' && plat::EqualsNoCase(Sv(path).substr(at), dice);
    }

    // value1 / value2 of the movie's query: a digit 1 to 6, or 0.
    static char16_t DieValue(Sv query, Sv key)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= query.size(); ++i) {
            if (i < query.size() && query[i] != u'&') continue;
            const Sv pair = query.substr(start, i - start);
            start = i + 1;
            // The length test demands exactly one character after '=': `value1=3` gives '3',
            // `value1=7` gives 0, and `value1=12` is passed over.
            if (pair.size() == key.size() + 2 && pair.substr(0, key.size()) == key && pair[key.size()] == u'=') {
                const char16_t v = pair[key.size() + 1];
                return v >= u'1' && v <= u'6' ? v : 0;
            }
        }
        return 0;
    }

    // `?value1=3&value2=5` becomes the pictures 3.gif and 5.gif. If either value is unusable, a
    // single 0.gif with an empty alt stands for both. Nothing but checked digits comes from the
    // input, so the markup is appended without escaping.
    void WriteDice()
    {
        const std::size_t q = m_diceMovie.find(u'?');
        const Sv query = q == std::u16string::npos ? Sv() : Sv(m_diceMovie).substr(q + 1);
        const char16_t first = DieValue(query, u"value1");
        const char16_t second = DieValue(query, u"value2");
        auto die = [this](char16_t v) {
            m_out += u"<img src=\"skins/ui/dice/";
            m_out.push_back(v ? v : u'0');
            m_out += u".gif\" alt=\"";
            if (v) m_out.push_back(v);
            m_out += u"\">";
        };
        if (first && second) {
            die(first);
            die(second);
        } else {
            die(0);
        }
        m_diceMovie.clear();
    }

    // Runs at the matching end tag and at the end of input, where the depth may still be above
    // zero; that is why it is reset here.
    void FinishSkip()
    {
        m_skipDepth = 0;
        if (m_skipDice && !m_diceMovie.empty()) WriteDice();
        m_skipDice = false;
        m_skipName.clear();
    }

    // ---- writing an allowed start tag ----
    void WriteAttribute(Sv name, Sv value)
    {
        m_out.push_back(u' ');
        m_out += name;
        m_out += u"=\"";
        AppendEscaped(m_out, value, true);
        m_out.push_back(u'"');
    }

    // The link's address as written, when the rules keep it; what kind it is.
    enum class Link { None, User, Call, Web };
    Link CheckHref(Sv raw, std::u16string& out, std::u16string& userDigits) const
    {
        const std::u16string url = CleanUrl(DecodeAttribute(raw));
        if (StartsWithLower(url, u"ormaid://") && AllDigits(Sv(url).substr(9), 10)) {
            userDigits = url.substr(9);
            out = u"ormaid://" + userDigits;
            return Link::User;
        }
        if (m_kind != ChatLineKind::System) return Link::None;
        if (IsWellFormedVcxLink(url)) {
            out = url;
            return Link::Call;
        }
        const std::u16string scheme = SchemeOf(url);
        if ((scheme == u"http" || scheme == u"https") && url.size() > scheme.size() + 3 &&
            Sv(url).substr(scheme.size(), 3) == u"://") {
            out = url;
            return Link::Web;
        }
        return Link::None;
    }

    void WriteStartTag(const ElementRule& rule)
    {
        m_out.push_back(u'<');
        m_out += rule.name;
        Link link = Link::None;
        std::u16string href, userDigits;
        if (rule.special == Special::Anchor) {
            // Settled before the loop, so the event attributes can depend on the link's kind even
            // when they stand before the href.
            if (const Attribute* a = FindAttribute(u"href")) link = CheckHref(a->value, href, userDigits);
        }
        unsigned seen = 0;  // the rule's attributes written or refused (the first of a name decides)
        bool seenEvent[2] = {false, false};
        for (const Attribute& a : m_attrs) {
            // Longer than any name the rules keep, so nothing wanted is lost and no long name is
            // copied.
            if (a.name.size() > 16) continue;
            LowerInto(a.name, m_attrName);
            const int index = AttributeIndex(rule, m_attrName);
            if (index >= 0) {
                // A refused first attribute also blocks later ones: `<img src=bad src=good>` gets
                // no src, in line with browsers, which use the first.
                if (seen & (1u << index)) continue;
                seen |= 1u << index;
                if (m_attrName == u"href") {
                    // A refused href leaves an `<a>` without an address, so the link's text and
                    // style stay.
                    if (link != Link::None) WriteAttribute(m_attrName, href);
                } else if (m_attrName == u"src" || m_attrName == u"background") {
                    const std::u16string url = PictureUrl(DecodeAttribute(a.value), m_context);
                    if (!url.empty()) WriteAttribute(m_attrName, url);
                } else if (m_attrName == u"style") {
                    const std::u16string style = FilterStyle(DecodeAttribute(a.value));
                    if (!style.empty()) WriteAttribute(m_attrName, style);
                } else {
                    WriteAttribute(m_attrName, DecodeAttribute(a.value));
                }
                continue;
            }
            // The program's own event attributes, exactly as it writes them.
            if (rule.special == Special::Anchor) {
                if (m_attrName == u"oncontextmenu" && !seenEvent[0]) {
                    seenEvent[0] = true;
                    // The digits must be those of this link's own href. The value written is built
                    // here from them and not copied from the input.
                    if (link == Link::User && DecodeAttribute(a.value) == u"getMousePoint('" + userDigits + u"')")
                        WriteAttribute(m_attrName, u"getMousePoint('" + userDigits + u"')");
                } else if (m_attrName == u"onclick" && !seenEvent[1]) {
                    seenEvent[1] = true;
                    if (link == Link::Call && DecodeAttribute(a.value) == u"Click(this)")
                        WriteAttribute(m_attrName, u"Click(this)");
                }
            } else if (rule.special == Special::Marquee) {
                if (m_attrName == u"onmouseover" && !seenEvent[0]) {
                    seenEvent[0] = true;
                    if (DecodeAttribute(a.value) == u"this.stop()") WriteAttribute(m_attrName, u"this.stop()");
                } else if (m_attrName == u"onmouseout" && !seenEvent[1]) {
                    seenEvent[1] = true;
                    if (DecodeAttribute(a.value) == u"this.start()") WriteAttribute(m_attrName, u"this.start()");
                }
            }
        }
        m_out.push_back(u'>');
    }

    // A view of the caller's text, which must outlive this object; the names and values in m_attrs
    // point into it.
    Sv m_in;
    ChatLineKind m_kind;
    const ChatSanitizerContext& m_context;
    std::size_t m_pos = 0;
    std::u16string m_out;
    // Elements written but not yet closed, outermost first. Each entry owes the output one end
    // tag, which CloseTop writes.
    std::vector<const ElementRule*> m_open;
    std::vector<Attribute> m_attrs;
    // Buffers kept between tags to save allocations. m_name is overwritten by each ReadName, and
    // m_scratch is cut back after every reference.
    std::u16string m_name, m_attrName, m_scratch;
    // Inside an element removed with its content.
    std::u16string m_skipName;
    // Counts open elements named m_skipName, the outermost included; zero means that output is
    // being written.
    int m_skipDepth = 0;
    // Set for object alone, so a movie inside another removed element writes no dice.
    bool m_skipDice = false;
    std::u16string m_diceMovie;
};

}  // namespace

std::u16string SanitizeChatHtml(std::u16string_view html, ChatLineKind kind, const ChatSanitizerContext& context)
{
    return Sanitizer(html, kind, context).Run();
}

// Takes the full address of a request, so relative forms are refused first, although PictureUrl
// would accept them. After that it applies the same rule that decided which pictures were written.
bool IsAllowedChatImageRequest(std::u16string_view absoluteUrl, const ChatSanitizerContext& context)
{
    const std::u16string scheme = SchemeOf(absoluteUrl);
    if (scheme != u"file" && scheme != u"http" && scheme != u"https") return false;
    return !PictureUrl(absoluteUrl, context).empty();
}

bool IsAllowedChatElement(std::u16string_view name, ChatLineKind kind) { return FindRule(name, kind) != nullptr; }

// Judges names, not values, and expects both in lower case. An answer of true doesn't mean that
// WriteStartTag would keep a given value.
bool IsAllowedChatAttribute(std::u16string_view element, std::u16string_view attribute, ChatLineKind kind)
{
    const ElementRule* rule = FindRule(element, kind);
    if (!rule) return false;
    if (AttributeIndex(*rule, attribute) >= 0) return true;
    if (rule->special == Special::Anchor)
        return attribute == u"oncontextmenu" || (kind == ChatLineKind::System && attribute == u"onclick");
    // No test of the kind is needed here: marquee is system-only, so FindRule has already refused
    // it in other lines.
    if (rule->special == Special::Marquee) return attribute == u"onmouseover" || attribute == u"onmouseout";
    return false;
}
