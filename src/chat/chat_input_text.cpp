/*
 * Builds and checks the text of chat lines: trimming and cutting what was typed, the codes for
 * moods and actions, and the font as a wire header or as HTML. The functions share no state and
 * work on their arguments alone, except ReadRoomFont and WriteRoomFont, which load and store a
 * RoomFontRecord in an INI file. The same record feeds FontHeader and FontHtml.
 */
#include "chat/chat_input_text.h"

#include "chat/chat_markup.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "session/client_input_msg.h"

#include <cstdio>

namespace chatinput {
namespace {

constexpr char16_t kFontSection[] = u"ROOMFONT";

// Character-format bits of the mask and the effects.
constexpr DWORD kBold = 0x1;
constexpr DWORD kItalic = 0x2;
constexpr DWORD kUnderline = 0x4;
constexpr DWORD kStrikeOut = 0x8;

// 0x3000 is the full-width space that Chinese input methods type.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

std::u16string Ascii(const char* text) { return plat::Utf8ToUtf16(text); }

std::u16string Decimal(long long value) { return Ascii(std::to_string(value).c_str()); }

// Stops at the null or at the end of the array, so a name that fills the whole array without a
// null is read correctly too.
std::u16string FaceOf(const RoomFontRecord& font)
{
    std::u16string face;
    for (char16_t c : font.faceName) {
        if (!c) break;
        face.push_back(c);
    }
    return face;
}

}  // namespace

std::u16string Trim(std::u16string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

// Looks for "{!", a dash and "!}" in this order, with anything between them. "{!2-15-7!}" passes,
// a lone "{!3!}" does not. Starting from the first "{!" is enough, because a complete code further
// on also supplies the dash and the end.
bool HasEmotionCode(std::u16string_view text)
{
    const std::size_t open = text.find(u"{!");
    if (open == std::u16string_view::npos) return false;
    const std::size_t dash = text.find(u'-', open + 2);
    if (dash == std::u16string_view::npos) return false;
    return text.find(u"!}", dash + 1) != std::u16string_view::npos;
}

// The limit counts UTF-16 units. With limit 10, "abcdefgh{!2-1-1!}" is first cut to "abcdefgh{!";
// the code opens at 8 and ends at 17, beyond the cut, so "abcdefgh" remains.
std::u16string CutTypedText(std::u16string_view text, std::size_t limit)
{
    if (text.size() <= limit) return std::u16string(text);
    std::size_t n = limit;
    // Never keep the first half of a pair without its second.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    // A code the cut would break goes whole.
    if (n > 0) {
        const std::size_t open = text.substr(0, n).rfind(u"{!");
        if (open != std::u16string_view::npos) {
            const std::size_t close = text.find(u"!}", open + 2);
            // A code that ends exactly at the cut is whole and stays; an opening without an end is
            // ordinary text and is cut like it.
            if (close != std::u16string_view::npos && close + 2 > n) n = open;
        }
    }
    return std::u16string(text.substr(0, n));
}

// Levels are matched exactly, not as ranges: 1500 gives 0, not 15.
std::size_t LevelLimit(int level)
{
    if (level == 1000) return 15;
    if (level == 2000) return 25;
    return 0;
}

// The casts to signed make values with the top bit set negative. The defaults of ReadRoomFont give
// "{宋体,200,0,-402653169,0}": face, height, colour, mask, effects.
std::u16string FontHeader(const RoomFontRecord& font)
{
    return u"{" + FaceOf(font) + u"," + Decimal(font.height) + u"," + Decimal(static_cast<std::int32_t>(font.color)) +
           u"," + Decimal(static_cast<std::int32_t>(font.mask)) + u"," +
           Decimal(static_cast<std::int32_t>(font.effects)) + u"}";
}

// `escaped` goes in as it is, so the caller must have escaped it already; the face name is escaped
// here.
std::u16string FontHtml(const RoomFontRecord& font, const std::u16string& escaped)
{
    // Seven characters and the null fill the buffer exactly. Red is the lowest byte of the colour
    // value, so 0x0000FF becomes "#FF0000".
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", static_cast<unsigned>(font.color & 0xFF),
                  static_cast<unsigned>((font.color >> 8) & 0xFF), static_cast<unsigned>((font.color >> 16) & 0xFF));
    const std::u16string face = EscapeHtmlSpecialCharsCopy(FaceOf(font));
    // The division drops the remainder: heights 200 and 210 both give 10 + 5 = 15 pixels.
    std::u16string html = u"<font face=\"" + face + u"\" style=\"font-size:" + Decimal(font.height / 20 + 5) +
                          u"px;\" color=" + Ascii(colour) + u">";
    // An effect counts only when its mask bit is set as well; without it the effect bit says
    // nothing about the style.
    auto on = [&](DWORD bit) { return (font.mask & bit) && (font.effects & bit); };
    if (on(kBold)) html += u"<b>";
    if (on(kUnderline)) html += u"<u>";
    if (on(kItalic)) html += u"<i>";
    if (on(kStrikeOut)) html += u"<s>";
    html += escaped;
    // Closed in the reverse order of opening, so that the tags nest properly.
    if (on(kStrikeOut)) html += u"</s>";
    if (on(kItalic)) html += u"</i>";
    if (on(kUnderline)) html += u"</u>";
    if (on(kBold)) html += u"</b>";
    return html + u"</font>";
}

std::u16string WithTimeStamp(const std::u16string& text, const std::tm& when)
{
    char stamp[64];
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is printed as
    // 2024-01.
    std::snprintf(stamp, sizeof stamp, " (%d-%02d-%02d %02d:%02d:%02d)", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text + Ascii(stamp);
}

// The field is measured in UTF-8 bytes, not characters: a common Chinese character takes three.
// The strict comparison leaves at least one byte of the field over.
bool FitsChatField(std::u16string_view wire) { return plat::Utf16ToUtf8(wire).size() < kChatTextField; }

std::u16string MoodCode(int mood, std::int32_t number)
{
    // Mood 3 with number 7 gives "{!10-3-7!}", a form HasEmotionCode recognises.
    return u"{!10-" + Decimal(mood) + u"-" + Decimal(number) + u"!}";
}

std::u16string ActionCode(std::int32_t actionId, std::int32_t number, const std::u16string& first,
                          const std::u16string& second, const std::u16string& time, std::int32_t ownId)
{
    return u"{!9-" + Decimal(actionId) + u"-" + Decimal(number) + u"-" + first + u"-" + second + u"-" + time + u"-" +
           Decimal(ownId) + u"!}";
}

// The four strings enter the markup unescaped, so they must arrive ready for HTML.
std::u16string ActionTable(const std::u16string& background, const std::u16string& picture,
                           const std::u16string& firstLine, const std::u16string& time)
{
    return u"<table background=\"" + background +
           u"\" width=\"550px\" height=\"51px\">\r\n<tr>\r\n<td width=\"24px\"><img src=\"" + picture +
           u"\" /></td>\r\n<td style=\"font-size:12px\"><font color=\"#000000\">" + firstLine + u"<br />" + time +
           u"</font></td>\r\n</tr>\r\n</table>\r\n";
}

// A missing file, section or key yields the default given in each call, so these fields are filled
// even before anything was saved. The default height 200 shows as 15 pixels in FontHtml.
void ReadRoomFont(const std::u16string& file, RoomFontRecord& font)
{
    const char16_t* f = file.c_str();
    font.charSet = static_cast<BYTE>(GetPrivateProfileIntW(kFontSection, u"CharSet", 134, f));
    font.mask = GetPrivateProfileIntW(kFontSection, u"Mask", static_cast<INT>(0xE800000Fu), f);
    font.effects = GetPrivateProfileIntW(kFontSection, u"Effects", 0, f);
    font.height = static_cast<LONG>(GetPrivateProfileIntW(kFontSection, u"Height", 200, f));
    font.offset = static_cast<LONG>(GetPrivateProfileIntW(kFontSection, u"Offset", 0, f));
    font.color = GetPrivateProfileIntW(kFontSection, u"Color", 0, f);
    font.pitchAndFamily = static_cast<BYTE>(GetPrivateProfileIntW(kFontSection, u"PitchAndFamily", 2, f));
    font.size = GetPrivateProfileIntW(kFontSection, u"Size", 0, f);
    // The 32 places include the terminating null, so a longer name is cut to 31 characters.
    GetPrivateProfileStringW(kFontSection, u"FaceName", u"宋体", font.faceName, 32, f);
}

bool WriteRoomFont(const std::u16string& file, const RoomFontRecord& font)
{
    const char16_t* f = file.c_str();
    auto put = [&](const char16_t* key, long long value) {
        return WritePrivateProfileStringW(kFontSection, key, Decimal(value).c_str(), f) != FALSE;
    };
    bool ok = put(u"CharSet", font.charSet);
    // The write stands before `&& ok` on purpose: the other way round, one failure would skip the
    // writes after it. So each key is tried, and the result is true only when all of them
    // succeeded.
    ok = put(u"Mask", static_cast<std::int32_t>(font.mask)) && ok;
    ok = put(u"Effects", static_cast<std::int32_t>(font.effects)) && ok;
    ok = put(u"Height", font.height) && ok;
    ok = put(u"Offset", font.offset) && ok;
    ok = put(u"Color", static_cast<std::int32_t>(font.color)) && ok;
    ok = put(u"PitchAndFamily", font.pitchAndFamily) && ok;
    ok = put(u"Size", static_cast<std::int32_t>(font.size)) && ok;
    ok = WritePrivateProfileStringW(kFontSection, u"FaceName", FaceOf(font).c_str(), f) != FALSE && ok;
    return ok;
}

}  // namespace chatinput
