/*
 * Converts chat text to HTML and reads user links back out of it. Escaping can let image tags
 * through when their id proves a match, while emoticon codes, message codes and mood markers are
 * replaced by pictures or ready snippets. The replacement loops continue behind what they have
 * just inserted, so inserted markup is not expanded again. Pictures are looked up through the
 * shared resource manager or below the program folder, and a failed lookup mostly leaves the code
 * as typed. The link parsers depend on the exact text UserLinkHtml writes around the id.
 */
#include "chat/chat_markup.h"

#include "foundation/util/file_utils.h"
#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::u16string_view kSignedTagStart = u"<img id='";
constexpr std::u16string_view kTagEnd = u"></img>";
constexpr std::u16string_view kSrcStart = u"src=\"";
constexpr std::u16string_view kUserLinkCall = u"getMousePoint('";

// Only ASCII digits pass and an empty text fails. This is stricter than _wtoi, which would accept
// a sign or leading blanks and ignore trailing text.
bool AllDigits(std::u16string_view s)
{
    if (s.empty()) return false;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// The view need not end in a terminator, so it is copied into a string first. No digits at all
// give 0.
int ToInt(std::u16string_view digits) { return _wtoi(std::u16string(digits).c_str()); }

std::u16string ToText(int value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// The program folder, empty when unknown.
std::u16string ModuleFolder() { return GetModuleDirectory(); }

// A file URL of a path below the program folder ("skins/ui/x.gif"); empty without the folder.
std::u16string ProgramFileUrl(std::u16string_view relative)
{
    const std::u16string folder = ModuleFolder();
    if (folder.empty()) return {};
    return FileUrlOfPath(folder + u"/" + std::u16string(relative));
}

// The catalogue's picture of an emoticon or action emoticon, as a file URL; empty when unknown.
std::u16string EmoticonPictureUrl(int code)
{
    IResourceMrg* rm = g_pResourceMrg.load();
    if (!rm) return {};
    EmoticonRecord record;
    std::u16string path;
    // The lookup has two steps, from code to record and from the record's pictureKey to a path.
    // Failing at either gives an empty URL, which callers take as "leave the code alone".
    if (!rm->GetEmoticon(record, code) || !rm->GetImagePath(path, record.pictureKey) || path.empty()) return {};
    return FileUrlOfPath(path);
}

std::u16string ActionPictureUrl(int id)
{
    IResourceMrg* rm = g_pResourceMrg.load();
    if (!rm) return {};
    ActEmoticonRecord record;
    std::u16string path;
    if (!rm->GetActEmoticon(record, id) || !rm->GetImagePath(path, record.pictureKey) || path.empty()) return {};
    return FileUrlOfPath(path);
}

// Signed requires the tag's id to equal SignImageSource of its src; Matching requires it to equal
// the key the caller passes.
enum class TagTest { Signed, Matching };

// Walks the text tag by tag, escaping everything between the tags and copying a tag unchanged only
// if its id passes the test. With Matching and key "k1", a<b<img id='k1' src="x"></img> becomes
// a&lt;b<img id='k1' src="x"></img>; with any other key the tag is escaped as well.
std::u16string EscapeKeepingImages(std::u16string_view text, TagTest kind, std::u16string_view key)
{
    std::u16string out;
    std::u16string_view rest = text;
    for (;;) {
        const std::size_t start = rest.find(kSignedTagStart);
        if (start == std::u16string_view::npos) {
            out += EscapeHtmlSpecialCharsCopy(rest);
            break;
        }
        // A tag runs to the first "></img>" after its start. Without one, no later tag can be
        // complete either, so the whole rest is escaped.
        const std::size_t end = rest.find(kTagEnd, start + kSignedTagStart.size());
        if (end == std::u16string_view::npos) {
            out += EscapeHtmlSpecialCharsCopy(rest);
            break;
        }
        const std::u16string_view tag = rest.substr(start, end + kTagEnd.size() - start);
        bool pass = false;
        const std::size_t idEnd = tag.find(u'\'', kSignedTagStart.size());
        const std::size_t src = tag.find(kSrcStart);
        // A tag lacking the closing quote of its id or a src stays at pass == false and ends up as
        // visible text.
        if (idEnd != std::u16string_view::npos && src != std::u16string_view::npos) {
            const std::size_t srcStart = src + kSrcStart.size();
            const std::size_t srcEnd = tag.find(u'"', srcStart);
            if (srcEnd != std::u16string_view::npos) {
                const std::u16string_view id = tag.substr(kSignedTagStart.size(), idEnd - kSignedTagStart.size());
                if (kind == TagTest::Signed) {
                    // The comparison is exact, so an id whose hex digits differ only in letter
                    // case does not pass.
                    pass = plat::Utf16ToUtf8(id) ==
                           plat::Utf16ToUtf8(SignImageSource(tag.substr(srcStart, srcEnd - srcStart)));
                } else {
                    pass = id == key;
                }
            }
        }
        out += EscapeHtmlSpecialCharsCopy(rest.substr(0, start));
        if (pass)
            out += tag;
        else
            out += EscapeHtmlSpecialCharsCopy(tag);
        rest = rest.substr(end + kTagEnd.size());
    }
    return out;
}

// The action line of a type-9 code, or false when a field is missing.
bool ExpandActionCode(int actionId, std::u16string_view fields, const NicknameLookup& lookup, std::u16string& out)
{
    // Three fields are cut off at dashes and the remainder must be the sender's number: "waves
    // at-warmly-12:00:00-1234" gives "waves at", "warmly", "12:00:00" and 1234. A dash inside a
    // field moves the cuts, the remainder is then no pure number, and the code stays as typed.
    std::u16string_view parts[3];
    for (auto& part : parts) {
        const std::size_t dash = fields.find(u'-');
        if (dash == std::u16string_view::npos) return false;
        part = fields.substr(0, dash);
        fields.remove_prefix(dash + 1);
    }
    if (!AllDigits(fields)) return false;
    std::u16string sender(fields);
    std::u16string nickname;
    // The looked-up nickname is escaped here, whereas the three parts go into the table unchanged
    // and so must arrive already escaped. Without a nickname the sender's number is shown.
    if (lookup && lookup(ToInt(fields), nickname)) sender = EscapeHtmlSpecialCharsCopy(nickname);
    const std::u16string background = ProgramFileUrl(u"skins/ui/ActEmotions/bg1.gif");
    std::u16string picture = ActionPictureUrl(actionId);
    // An unknown action still gets its line, with the default picture.
    if (picture.empty()) picture = ProgramFileUrl(u"skins/ui/ActEmotions/default.gif");
    out = u"<table background=\"" + background +
          u"\" width=\"550px\" height=\"51px\">\r\n<tr>\r\n<td width=\"24px\">"
          u"<img src=\"" +
          picture + u"\" /></td>\r\n<td style=\"font-size:12px\"><font color=\"#000000\">" + sender +
          std::u16string(parts[0]) + u"你" + std::u16string(parts[1]) + u"<br />" + std::u16string(parts[2]) +
          u"</font></td>\r\n</tr>\r\n</table>\r\n";
    return true;
}

// The replacement of one code's inner text, or false to leave the code as typed.
bool ExpandOneCode(std::u16string_view inner, int messageNumber, const NicknameLookup& lookup, std::u16string& out)
{
    // For "2-15-77" the type is 2, the id 15 and the number 77. A third dash ends the number; what
    // follows it matters only to type 9.
    const std::size_t d1 = inner.find(u'-');
    if (d1 == std::u16string_view::npos) return false;
    const std::size_t d2 = inner.find(u'-', d1 + 1);
    if (d2 == std::u16string_view::npos) return false;
    const std::size_t d3 = inner.find(u'-', d2 + 1);
    const std::u16string_view type = inner.substr(0, d1);
    const std::u16string_view id = inner.substr(d1 + 1, d2 - d1 - 1);
    const std::u16string_view number =
        d3 == std::u16string_view::npos ? inner.substr(d2 + 1) : inner.substr(d2 + 1, d3 - d2 - 1);
    if (!AllDigits(type) || !AllDigits(id) || !AllDigits(number)) return false;
    // A code is expanded only in a message with the same number, so one carrying another number
    // stays plain text.
    if (ToInt(number) != messageNumber) return false;
    switch (ToInt(type)) {
    case 2: {
        const std::u16string url = EmoticonPictureUrl(ToInt(id));
        if (url.empty()) return false;
        out = u"<img src=\"" + url + u"\"/>";
        return true;
    }
    case 9:
        if (d3 == std::u16string_view::npos) return false;
        return ExpandActionCode(ToInt(id), inner.substr(d3 + 1), lookup, out);
    case 10: out = MakeMoodGreeting(ToInt(id)); return !out.empty();
    default: return false;
    }
}

// In "getMousePoint('12')>Bob" the id starts at 15, the closing quote is at 17 and the name starts
// at 20. When no complete call is found, both results are -1 and `after` is not written.
void ParseUserLinkFrom(std::u16string_view line, std::size_t from, int& userId, int& nameStart,
                       std::size_t* after = nullptr)
{
    userId = -1;
    nameStart = -1;
    const std::size_t call = line.find(kUserLinkCall, from);
    if (call == std::u16string_view::npos) return;
    const std::size_t idStart = call + kUserLinkCall.size();
    const std::size_t quote = line.find(u'\'', idStart);
    if (quote == std::u16string_view::npos) return;
    userId = _wtoi(std::u16string(line.substr(idStart, quote - idStart)).c_str());
    // The name follows "')>"; a line that ends before that gives its end, never an index past it.
    nameStart = static_cast<int>(std::min(quote + 3, line.size()));
    if (after) *after = quote + 1;
}

}  // namespace

void EscapeHtmlSpecialChars(std::u16string& text) { text = EscapeHtmlSpecialCharsCopy(text); }

// The nickname is escaped but the tail is inserted as given, inside the link and behind the name,
// so the caller must pass it as finished HTML.
std::u16string UserLinkHtml(std::int32_t id, std::u16string_view nickname, std::u16string_view tail)
{
    const std::u16string number = plat::Utf8ToUtf16(std::to_string(id));
    return u"<a style='color:#0066CC' href=ormaid://" + number + u" oncontextmenu=getMousePoint('" + number + u"')>" +
           EscapeHtmlSpecialCharsCopy(nickname) + std::u16string(tail) + u"</a>";
}

// Apostrophes are left alone, so the result suits element text and double-quoted attributes but
// not single-quoted ones. Escaping twice shows: "<" becomes "&lt;" and then "&amp;lt;".
std::u16string EscapeHtmlSpecialCharsCopy(std::u16string_view text)
{
    // One pass gives what the four replacements in their order give: "&" goes first, so the
    // entities written for the others are not escaped again.
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::u16string SignImageSource(std::u16string_view src)
{
    // The salt is appended to the UTF-8 bytes of the source before hashing, so a src changed after
    // signing, even just by escaping, no longer matches its id.
    return plat::Utf8ToUtf16(Md5HexOfString(plat::Utf16ToUtf8(src) + kImageSignatureSalt));
}

std::u16string EscapeChatHtmlKeepSignedImages(std::u16string_view text)
{
    return EscapeKeepingImages(text, TagTest::Signed, {});
}

std::u16string EscapeChatHtmlKeepMatchingImages(std::u16string_view text, std::u16string_view key)
{
    return EscapeKeepingImages(text, TagTest::Matching, key);
}

void ReplaceEmoticonCodesWithImages(std::u16string& text)
{
    constexpr std::u16string_view marker = kEmoticonCodeMarker;
    std::size_t pos = text.find(marker);
    while (pos != std::u16string::npos) {
        // All digits after the marker belong to the number, so 12 followed directly by a typed 3
        // is read as 123.
        std::size_t end = pos + marker.size();
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
        const int number = ToInt(std::u16string_view(text).substr(pos + marker.size(), end - pos - marker.size()));
        const std::u16string url = EmoticonPictureUrl(number);
        // Without a picture the code stays in the text and `end` still points behind its digits,
        // so the search moves on.
        if (!url.empty()) {
            const std::u16string tag = u"<img align=\"absmiddle\" src=\"" + url + u"\">";
            text.replace(pos, end - pos, tag);
            end = pos + tag.size();
        }
        pos = text.find(marker, end);
    }
}

int GetTextLengthWithEmoticons(std::u16string_view text, const char16_t* marker, int weight)
{
    const std::u16string_view m = marker ? std::u16string_view(marker) : std::u16string_view();
    int count = 0;
    // An empty marker would be found at every position, so a null or empty one skips the count and
    // gives the plain length.
    if (!m.empty()) {
        std::size_t pos = text.find(m);
        while (pos != std::u16string_view::npos) {
            const std::size_t digits = pos + m.size();
            std::size_t end = digits;
            while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
            const int number = ToInt(text.substr(digits, end - digits));
            // The search goes on after the number as the runtime writes it back: "05" counts one
            // digit, and a marker without digits still steps over one character.
            const std::size_t canonical = ToText(number).size();
            if (number >= 1 && number <= kMaxEmoticonNumber) ++count;
            if (digits + canonical >= text.size()) break;
            pos = text.find(m, digits + canonical);
        }
    }
    // The weight comes on top of the code's own characters: a text of 10 characters with one valid
    // code and weight 5 counts 15.
    return static_cast<int>(text.size()) + count * weight;
}

void ExpandMessageCodes(std::u16string& text, int messageNumber, const NicknameLookup& lookup)
{
    std::size_t pos = text.find(u"{!");
    while (pos != std::u16string::npos) {
        const std::size_t end = text.find(u"!}", pos + 2);
        // With no closing "!}" after this point, no later opening can be closed either, so the
        // loop ends.
        if (end == std::u16string::npos) break;
        std::u16string replacement;
        if (ExpandOneCode(std::u16string_view(text).substr(pos + 2, end - pos - 2), messageNumber, lookup,
                          replacement)) {
            text.replace(pos, end + 2 - pos, replacement);
            pos = text.find(u"{!", pos + replacement.size());
        } else {
            // Only the opening is stepped over, not the whole code, so a good code behind a stray
            // opening is still found: in "{!x{!2-15-77!}" the first try fails and the second
            // starts at the inner "{!".
            pos = text.find(u"{!", pos + 2);
        }
    }
}

std::u16string MakeMoodGreeting(int mood)
{
    // The folder is checked up front because ExpandMoodMarkers does nothing without it, and the
    // bare marker would be returned as the greeting.
    if (mood < 0 || mood > 10 || ModuleFolder().empty()) return {};
    std::u16string html = kMoodMarkerStart + ToText(mood) + kMoodMarkerEnd;
    ExpandMoodMarkers(html);
    return html;
}

void ExpandMoodMarkers(std::u16string& html)
{
    const std::u16string folder = ProgramFileUrl(u"skins/ui/mood");
    if (folder.empty()) return;
    constexpr std::u16string_view start = kMoodMarkerStart;
    constexpr std::u16string_view end = kMoodMarkerEnd;
    std::size_t pos = html.find(start);
    while (pos != std::u16string::npos) {
        std::size_t digits = pos + start.size();
        std::size_t stop = digits;
        while (stop < html.size() && html[stop] >= u'0' && html[stop] <= u'9') ++stop;
        // By default the search resumes just behind the start marker, so an incomplete marker or
        // an unknown mood is left in the text without stopping the loop.
        std::size_t next = pos + start.size();
        if (stop > digits && std::u16string_view(html).substr(stop, end.size()) == end) {
            const std::u16string_view snippet =
                MoodGreetingSnippet(ToInt(std::u16string_view(html).substr(digits, stop - digits)));
            if (!snippet.empty()) {
                html.replace(pos, stop + end.size() - pos, snippet);
                next = pos + snippet.size();
            }
        }
        pos = html.find(start, next);
    }
    // The placeholder is filled in once, after all the markers, and over the whole text, so one
    // that was already in the input is replaced too.
    html = ReplaceAll(html, kMoodPathPlaceholder, folder);
}

void ParseFirstUserLink(std::u16string_view line, int& userId, int& nameStart)
{
    ParseUserLinkFrom(line, 0, userId, nameStart);
}

void ParseSecondUserLink(std::u16string_view line, int& userId, int& nameStart)
{
    std::size_t after = 0;
    ParseUserLinkFrom(line, 0, userId, nameStart, &after);
    // Both values are tested because a link may itself contain the id -1; only with nameStart at
    // -1 as well was there no first link. If only the second is absent, the next call resets both
    // to -1, so the first link's values do not leak out.
    if (userId == -1 && nameStart == -1) return;
    ParseUserLinkFrom(line, after, userId, nameStart);
}

std::u16string ReplaceMessageNumberPlaceholder(std::u16string_view text, int messageNumber)
{
    return ReplaceAll(text, kMessageNumberPlaceholder, ToText(messageNumber));
}
