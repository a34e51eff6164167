/*
 * Turns a room chat record into the HTML line to show, or into an empty string when nothing is to
 * be shown. RenderRoomChat is the main path: it decodes and masks the text, checks the sender's
 * rights, cuts long messages, calls the formatter for the record's kind, and finally applies the
 * emoticon limit and the viewer's blocks. The formatters expect plain text and escape it
 * themselves, so passing them escaped text would escape it twice. Font, owner and horn texts carry
 * a header in braces before the message; a broken header falls back to escaped text without
 * styling. No state is kept between calls.
 */
#include "chat/room_chat_text.h"

#include "chat/chat_markup.h"
#include "foundation/util/text_utils.h"
#include "platform/base/text.h"

#include <array>
#include <optional>

namespace roomchat {

namespace {

constexpr auto npos = std::u16string_view::npos;

std::u16string Escaped(std::u16string_view text) { return EscapeHtmlSpecialCharsCopy(text); }

std::u16string Num(std::int64_t n)
{
    const std::string s = std::to_string(n);
    // Widening char by char is enough, since to_string yields just ASCII digits and a minus sign.
    return std::u16string(s.begin(), s.end());
}

// The decimal value of a header piece as the C runtime reads it (white space, sign, digits;
// saturating).
std::int32_t Number(std::u16string_view piece)
{
    // The copy supplies the terminating null that _wtoi needs and a view lacks. A piece with no
    // leading number gives 0.
    const std::u16string copy(piece);
    return _wtoi(copy.c_str());
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// At most `limit` units of the text, never ending in the first half of a pair.
std::u16string_view Prefix(std::u16string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    // With limit 3 and "ab" followed by a surrogate pair, unit 2 is the first half, so the cut
    // moves back to 2.
    if (cut > 0 && IsHighSurrogate(text[cut - 1])) --cut;
    return text.substr(0, cut);
}

// Finds each mark after the previous one; false when one is missing.
bool HoldsInOrder(std::u16string_view text, std::initializer_list<std::u16string_view> marks, std::size_t from = 0)
{
    for (std::u16string_view mark : marks) {
        const std::size_t at = text.find(mark, from);
        if (at == npos) return false;
        // Continuing after the mark means a repeated mark needs a second occurrence. Anything may
        // stand between marks.
        from = at + mark.size();
    }
    return true;
}

// The positions of a complete font header.
struct FontHeader {
    std::size_t open = 0;
    std::array<std::size_t, 4> commas{};
    std::size_t close = 0;
};

// Expects "{face,height,colour,mask,effects}message". In "{Arial,200,255,1,1}Hi" the commas are at
// 6, 10, 14 and 16, close is 18 and the message starts at 19. Returns nullopt if a piece is
// missing.
std::optional<FontHeader> ParseFontHeader(std::u16string_view text)
{
    FontHeader h;
    h.open = text.find(u'{');
    if (h.open == npos) return std::nullopt;
    std::size_t from = h.open + 1;
    for (std::size_t& comma : h.commas) {
        comma = text.find(u',', from);
        if (comma == npos) return std::nullopt;
        from = comma + 1;
    }
    if (text.find(u'}', from) == npos) return std::nullopt;
    // The message begins after the first "}", which must not stand before the fourth ",".
    h.close = text.find(u'}');
    // Rejects texts such as "{a}b,c,d,e,f}", where the first "}" precedes the fourth comma.
    if (h.close < h.commas[3]) return std::nullopt;
    return h;
}

std::u16string_view Between(std::u16string_view text, std::size_t after, std::size_t before)
{
    // `before` must be greater than `after`, or the unsigned length wraps. Neighbouring positions
    // give an empty piece.
    return text.substr(after + 1, before - after - 1);
}

void AppendHex2(std::u16string& out, unsigned value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    out += digits[(value >> 4) & 0xF];
    out += digits[value & 0xF];
}

}  // namespace

// Accepts text holding the shape "{!a-b:c:d-e!}". The marks need only appear in this order, so
// other text around them does not matter.
bool IsPictureCode(std::u16string_view text)
{
    return !text.empty() && HoldsInOrder(text, {u"{!", u"-", u":", u":", u"-", u"!}"});
}

// "{!10-1-2!}" qualifies: it has at most 20 units, is no picture code, and two dashes and "!}"
// follow its first "10". Later occurrences of "10" are not tried.
bool IsMoodBarCode(std::u16string_view text)
{
    if (text.size() > 20 || IsPictureCode(text)) return false;
    if (text.find(u"{!") == npos) return false;
    const std::size_t ten = text.find(u"10");
    return ten != npos && HoldsInOrder(text, {u"-", u"-", u"!}"}, ten + 2);
}

// Counts "{!", "-", "!}" sequences from left to right and stops at the first incomplete one. The
// dash may lie beyond a nearer "!}", so "{!x!} {!1-2!}" counts as one code. A picture code counts
// as none.
int CountEmoticonCodes(std::u16string_view text)
{
    if (IsPictureCode(text)) return 0;
    int count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(u"{!", from);
        if (open == npos) break;
        const std::size_t dash = text.find(u'-', open + 2);
        if (dash == npos) break;
        const std::size_t close = text.find(u"!}", dash + 1);
        if (close == npos) break;
        ++count;
        from = close + 2;
    }
    return count;
}

// Looser than ParseFontHeader: "{a}b,c,d,e,f}" passes here but does not parse as a header.
bool HasFontHeader(std::u16string_view text) { return HoldsInOrder(text, {u"{", u",", u",", u",", u",", u"}"}); }

std::u16string DecodeSenderEntities(std::u16string_view text)
{
    struct Entity {
        std::u16string_view name;
        char16_t ch;
    };
    static constexpr Entity kEntities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''},
    };
    std::u16string out;
    out.reserve(text.size());
    // A single pass, so decoded output is not decoded again: "&amp;lt;" becomes "&lt;", not "<".
    // Unknown entities are copied unchanged.
    for (std::size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == u'&') {
            for (const Entity& e : kEntities) {
                if (text.compare(i, e.name.size(), e.name) == 0) {
                    out += e.ch;
                    i += e.name.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) out += text[i++];
    }
    return out;
}

std::size_t FontMessageStart(std::u16string_view text)
{
    const std::optional<FontHeader> h = ParseFontHeader(text);
    // Offset just past the header's "}", which equals the text length when the message is empty;
    // npos when there is no valid header.
    return h ? h->close + 1 : npos;
}

std::u16string FormatFontLine(std::u16string_view text)
{
    if (IsPictureCode(text)) return Escaped(text);
    const std::optional<FontHeader> h = ParseFontHeader(text);
    if (!h) return Escaped(text);
    // The face is cut before it is escaped, so the cut cannot fall inside an entity.
    const std::u16string_view face = Prefix(Between(text, h->open, h->commas[0]), 31);
    const std::int32_t height = Number(Between(text, h->commas[0], h->commas[1]));
    const auto colour = static_cast<std::uint32_t>(Number(Between(text, h->commas[1], h->commas[2])));
    const auto mask = static_cast<std::uint32_t>(Number(Between(text, h->commas[2], h->commas[3])));
    const auto effects = static_cast<std::uint32_t>(Number(Between(text, h->commas[3], h->close)));
    const std::u16string_view message = text.substr(h->close + 1);

    // Integer division: a height of 200 gives 200 / 20 + 5 = 15px.
    std::u16string line =
        u"<font face=\"" + Escaped(face) + u"\" style=\"font-size:" + Num(height / 20 + 5) + u"px;\" color=#";
    // The low byte is written first, as in a COLORREF: 255 becomes FF0000, red.
    AppendHex2(line, colour & 0xFF);
    AppendHex2(line, (colour >> 8) & 0xFF);
    AppendHex2(line, (colour >> 16) & 0xFF);
    line += u">";
    struct Effect {
        std::uint32_t bit;
        std::u16string_view open, close;
    };
    static constexpr Effect kEffects[] = {
        {1, u"<b>", u"</b>"}, {4, u"<u>", u"</u>"}, {2, u"<i>", u"</i>"}, {8, u"<s>", u"</s>"}};
    // An effect applies if its bit is set in both fields: mask 5 with effects 1 gives bold alone.
    const std::uint32_t set = mask & effects;
    for (const Effect& e : kEffects)
        if (set & e.bit) line += e.open;
    line += Escaped(message);
    // Tags close in reverse order so that they nest: bits 1 and 4 give <b><u>...</u></b>.
    for (auto e = std::rbegin(kEffects); e != std::rend(kEffects); ++e)
        if (set & e->bit) line += e->close;
    line += u"</font>";
    return line;
}

// Expects "{id,name}message". Without any "}" the whole text comes back escaped; with an otherwise
// incomplete header, just what follows the first "}". The out parameters may be null and are
// written only when the header is complete.
std::u16string FormatOwnerLine(std::u16string_view text, std::int32_t* ownerId, std::u16string* ownerName)
{
    const std::size_t first = text.find(u'}');
    if (first == npos) return Escaped(text);
    const std::u16string message = Escaped(text.substr(first + 1));
    const std::size_t open = text.find(u'{');
    if (open == npos) return message;
    const std::size_t comma = text.find(u',', open + 1);
    if (comma == npos) return message;
    const std::size_t close = text.find(u'}', comma + 1);
    if (close == npos) return message;
    const std::int32_t id = Number(Between(text, open, comma));
    const std::u16string name(Between(text, comma, close));
    if (ownerId) *ownerId = id;
    if (ownerName) *ownerName = name;
    // RenderRoomChat looks for the "//owner:" prefix to block owner posts, so the two must stay
    // the same. The id has passed through Number and Num, so the link and the handler hold a plain
    // decimal number whatever the header contained.
    return u"//owner:" + message + u"-------<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) +
           u"')>" + Escaped(name) + u"</a>  <font color=black>发布</font>";
}

// Same scheme as FormatOwnerLine, with the colour as a third field: "{7,Bo,255}Hi" gives id 7,
// name "Bo", colour 255 and message "Hi". The fallbacks and the optional out parameters work the
// same way.
std::u16string FormatHornLine(std::u16string_view text, std::int32_t* userId, std::u16string* userName,
                              std::uint32_t* colour)
{
    const std::size_t first = text.find(u'}');
    if (first == npos) return Escaped(text);
    const std::u16string message = Escaped(text.substr(first + 1));
    const std::size_t open = text.find(u'{');
    if (open == npos) return message;
    const std::size_t idEnd = text.find(u',', open + 1);
    if (idEnd == npos) return message;
    const std::size_t nameEnd = text.find(u',', idEnd + 1);
    if (nameEnd == npos) return message;
    const std::size_t close = text.find(u'}', nameEnd + 1);
    if (close == npos) return message;
    const std::int32_t id = Number(Between(text, open, idEnd));
    const std::u16string name(Between(text, idEnd, nameEnd));
    const auto rgb = static_cast<std::uint32_t>(Number(Between(text, nameEnd, close)));
    if (userId) *userId = id;
    if (userName) *userName = name;
    if (colour) *colour = rgb;
    std::u16string line = u"<{image_horn}><font color=#FF0099>" + Escaped(name) + u"(" + Num(id) +
                          u"): </font><font color=" + ColorToHtmlString(rgb) + u">";
    return line + message + u"</font>";
}

std::u16string FormatBigPresent(const BigPresent& p, std::int64_t now, const ChatTemplateLookup& templates)
{
    // Escaped once here, because the names enter both the template tokens and the attributes of
    // the bigpresent tag.
    const std::u16string sender = Escaped(p.senderName), receiver = Escaped(p.receiverName), room = Escaped(p.roomName);
    TokenMap tokens;
    tokens[u"{<!1!>}"] = room;
    tokens[u"{<!2!>}"] = Num(static_cast<std::int32_t>(p.roomId));
    tokens[u"{<!3!>}"] = sender;
    tokens[u"{<!4!>}"] = receiver;
    tokens[u"{<!7!>}"] = Num(static_cast<std::int32_t>(p.senderId));
    tokens[u"{<!8!>}"] = Num(static_cast<std::int32_t>(p.receiverId));
    tokens[u"{<!9!>}"] = Num(static_cast<std::int32_t>(p.presentCount));
    // Dividing by 10000.0 keeps the fraction: a count of 15000 is formatted from 1.5.
    tokens[u"{<!10!>}"] = FormatNumberTrimmed(p.presentCount / 10000.0) + u"万";
    std::u16string filled;
    // Without a template there is no text to show, and the empty result makes RenderRoomChat drop
    // the record.
    if (!templates || !templates(filled, static_cast<int>(p.presentId), tokens, 3)) return {};
    return u"<{image_horn}><font color=LightSkyBlue ><b> 系统提示:</b></font><bigpresent sid=" +
           Num(static_cast<std::int32_t>(p.senderId)) + u";sname=" + sender + u";rid=" +
           Num(static_cast<std::int32_t>(p.receiverId)) + u";rname=" + receiver + u";pid=" +
           Num(static_cast<std::int32_t>(p.presentId)) + u";pnum=" + Num(static_cast<std::int32_t>(p.presentCount)) +
           u";roomid=" + Num(static_cast<std::int32_t>(p.roomId)) + u";roomname=" + room + u";time=" +
           Num(static_cast<std::int32_t>(now)) + u";/>" + filled;
}

std::u16string FormatTreasureBoxes(std::uint32_t flags, std::uint32_t winnerId, std::u16string_view winnerName)
{
    // Bit 0x200 selects gold and wins if 0x100, silver, is set too. With neither there is no line.
    const char16_t* box = (flags & 0x200) ? u"金" : (flags & 0x100) ? u"银" : nullptr;
    if (!box) return {};
    // The count sits above the low 12 bits: flags 0x3200 mean 3 gold boxes.
    const std::int32_t count = static_cast<std::int32_t>(flags) >> 12;
    return u"<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>恭喜 " +
           Escaped(winnerName) + u"(" + Num(static_cast<std::int32_t>(winnerId)) + u") 获得" + Num(count) + u"只" +
           box + u"宝箱！</font>";
}

// Cuts to `limit` units without splitting a surrogate pair or a closed "{!...!}" code.
// "ab{!1-2!}cd" with limit 5 would be cut inside the code, so it becomes "ab". A code at the very
// start is kept whole instead, so "{!1-2!}cd" with limit 3 gives "{!1-2!}" and the result can
// exceed the limit.
std::u16string CutMessage(std::u16string_view text, std::size_t limit)
{
    if (text.size() <= limit) return std::u16string(text);
    std::size_t cut = Prefix(text, limit).size();
    for (std::size_t from = 0;;) {
        const std::size_t open = text.find(u"{!", from);
        if (open == npos || open >= cut) break;
        const std::size_t close = text.find(u"!}", open + 2);
        // An unclosed "{!" counts as ordinary text, and the cut stays where it was.
        if (close == npos) break;
        const std::size_t end = close + 2;
        if (end > cut) {
            cut = open == 0 ? end : open;
            break;
        }
        from = end;
    }
    return std::u16string(text.substr(0, cut));
}

std::u16string RenderRoomChat(const ChatRecordFields& record, const RenderContext& context)
{
    const std::uint32_t kind = record.kind;
    if (kind < kKindPublic || kind > kKindTreasureBoxes) return {};
    const bool chatLine = kind == kKindPublic || kind == kKindPrivate;
    // Without a hasRight callback no right is granted, so font headers are refused, as are
    // emoticon codes in chat lines.
    auto granted = [&](int right) { return context.hasRight && context.hasRight(record.senderLevel, right); };
    // The text as typed: the sender's entities decoded once, the banned words starred; it is
    // escaped again wherever it enters the line.
    std::u16string plain = DecodeSenderEntities(record.text);
    // Masking follows decoding, so that a banned word written with entities is still found.
    if (context.mask) context.mask(plain);
    // Stands before the switch and so applies to all kinds, not just to chat lines.
    if (HasFontHeader(plain) && !granted(kRightFontLine)) return {};
    const std::u16string escaped = Escaped(plain);
    const bool mood = IsMoodBarCode(escaped);

    std::u16string line;
    switch (kind) {
    case kKindPublic:
    case kKindPrivate:
        // A mood bar skips the length cut and the font formatting, and further down the emoticon
        // checks as well.
        if (mood) {
            if (context.blocks.moodBars) return {};
            line = escaped;
            break;
        }
        {
            // The short levels' cut falls on the message as typed, after its header, as the
            // sender cuts it: never through an entity, a tag of the font line or a code.
            const std::size_t limit = record.senderLevel == kShortLevel
                                          ? kShortLimit
                                          : (record.senderLevel == kLongerLevel ? kLongerLimit : 0);
            if (limit != 0) {
                // The header does not count towards the limit and is put back uncut. Picture codes
                // and texts without a valid header are measured from their first unit.
                std::size_t start = IsPictureCode(plain) ? npos : FontMessageStart(plain);
                if (start == npos) start = 0;
                plain = plain.substr(0, start) + CutMessage(std::u16string_view(plain).substr(start), limit);
            }
        }
        line = FormatFontLine(plain);
        break;
    case kKindOwnerPost: line = FormatOwnerLine(plain, nullptr, nullptr); break;
    case kKindHorn: line = FormatHornLine(plain, nullptr, nullptr, nullptr); break;
    case kKindBroadcast: line = escaped; break;
    case kKindBigPresent: line = FormatBigPresent(record.present, context.now, context.templates); break;
    case kKindTreasureBoxes:
        line = FormatTreasureBoxes(record.boxFlags, record.present.senderId, record.present.senderName);
        break;
    default: return {};
    }

    // Counted on the finished line, so codes in names or template text count too. Picture codes
    // yield 0, and mood bars are exempt below.
    const int codes = CountEmoticonCodes(line);
    if (codes > 0 && !mood) {
        // The right is asked for public and private chat alone; the maximum below holds for the
        // other kinds too.
        if (chatLine && !granted(kRightEmoticons)) return {};
        if (codes > kMaxEmoticonCodes) return {};
    }
    if (line.empty()) return {};
    const Blocks& blocks = context.blocks;
    if (kind == kKindPrivate && blocks.privateChat) return {};
    if (kind == kKindPublic && blocks.publicChat) return {};
    if ((kind == kKindHorn || kind == kKindBroadcast) && blocks.broadcasts) return {};
    // The finished line is searched, so a chat line whose own text contains the marker is dropped
    // along with real owner posts.
    if (kind <= kKindOwnerPost && blocks.ownerPosts && line.find(u"//owner:") != std::u16string::npos) return {};
    return line;
}

// Shortcut for kinds that need just the text and the sender's level. Kinds outside the range from
// public chat to owner post give an empty string. The template lookup and the time stay unset, as
// these kinds do not use them.
std::u16string RenderChatText(std::uint32_t kind, std::int32_t senderLevel, std::u16string_view text,
                              const Blocks& blocks, const LevelRight& hasRight, const WordMask& mask)
{
    if (kind < kKindPublic || kind > kKindOwnerPost) return {};
    ChatRecordFields record;
    record.kind = kind;
    record.senderLevel = senderLevel;
    record.text = text;
    RenderContext context;
    context.blocks = blocks;
    context.hasRight = hasRight;
    context.mask = mask;
    return RenderRoomChat(record, context);
}

}  // namespace roomchat
