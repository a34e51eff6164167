/*
 * Turns raw notice records into display text and frames that text as HTML. Entries are copied out
 * of the record bytes by offset, and a null record or a template number of 0 or below leads to
 * empty text. Siege texts fill numbered tokens and hand them to the caller's source, while banner
 * entries go through the shared chat formatter and are joined with gaps. The two Html functions
 * take finished text and add just the scrolling frame, so escaping has to happen before them.
 */
#include "room/room_notices.h"

#include "chat/chat_markup.h"
#include "platform/base/text.h"

#include <cstring>

namespace roomnotices {

namespace {

constexpr std::int64_t kDay = 86400, kHour = 3600, kMinute = 60;
constexpr int kSiegeBarTemplate = 0, kSiegeBroadcastTemplate = 1;

std::u16string Num(std::int64_t value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// A nickname of the record: up to its zero within the field, made safe for HTML.
std::u16string EntryName(const char (&field)[32])
{
    // strnlen stops at the 32 bytes of the field, so a nickname filling it without a terminating
    // zero is not read past its end.
    return EscapeHtmlSpecialCharsCopy(plat::Utf8ToUtf16(std::string(field, strnlen(field, sizeof field))));
}

TokenMap SiegeTokens(const NoticeEntry& entry)
{
    TokenMap tokens;
    tokens[u"{<!1!>}"] = EntryName(entry.firstName);
    tokens[u"{<!2!>}"] = EntryName(entry.secondName);
    // Ids are shown as signed 32-bit numbers: 0xFFFFFFFF appears as -1.
    tokens[u"{<!3!>}"] = Num(static_cast<std::int32_t>(entry.firstId));
    tokens[u"{<!4!>}"] = Num(static_cast<std::int32_t>(entry.secondId));
    tokens[u"{<!5!>}"] = Num(entry.amount);
    return tokens;
}

std::u16string FromSource(const RoomLineSource& source, const TokenMap& tokens, int which)
{
    std::u16string out;
    // Calling an empty std::function would throw, so it is tested first; whatever a failing source
    // wrote into `out` is dropped.
    if (!source || !source(out, tokens, which)) return {};
    return out;
}

}  // namespace

Duration SplitDuration(std::int64_t seconds)
{
    // 90061 seconds leave 3661 after the day, 61 after the hour and 1 after the minute: 1, 1, 1,
    // 1. A negative count passes none of the tests and leaves the zeros.
    Duration d;
    std::int64_t rest = seconds;
    if (rest >= kDay) {
        d.days = rest / kDay;
        rest %= kDay;
    }
    if (rest >= kHour) {
        d.hours = rest / kHour;
        rest %= kHour;
    }
    if (rest >= kMinute) {
        d.minutes = rest / kMinute;
        rest %= kMinute;
    }
    if (rest > 0) d.seconds = rest;
    return d;
}

NoticeEntry SiegeEntry(const std::uint8_t* record)
{
    NoticeEntry entry{};
    // memcpy needs no alignment of the record; a null one leaves the zeroed entry, whose template
    // number 0 the Format functions answer with empty text.
    if (record) std::memcpy(&entry, record + kSiegeEntryOffset, sizeof entry);
    return entry;
}

bool SiegeWantsBroadcast(const std::uint8_t* record)
{
    std::uint32_t flag = 0;
    if (record) std::memcpy(&flag, record + kSiegeSecondLineOffset, sizeof flag);
    return flag != 0;
}

std::u16string FormatSiegeText(const NoticeEntry* entry, std::int64_t now, const RoomLineSource& source)
{
    if (!entry || entry->templateId <= 0) return {};
    // Both sides as the 32-bit second counts they are, taken apart without wrapping: a stamp
    // ahead of now is no time at all, not a span of decades.
    const std::int64_t elapsed = static_cast<std::int64_t>(static_cast<std::uint32_t>(now)) - entry->time;
    const Duration d = elapsed > 0 ? SplitDuration(elapsed) : Duration{};
    TokenMap tokens = SiegeTokens(*entry);
    tokens[u"{<!6!>}"] = Num(d.days);
    tokens[u"{<!7!>}"] = Num(d.hours);
    tokens[u"{<!8!>}"] = Num(d.minutes);
    tokens[u"{<!9!>}"] = Num(d.seconds);
    return FromSource(source, tokens, kSiegeBarTemplate);
}

std::u16string FormatSiegeBroadcast(const NoticeEntry* entry, const RoomLineSource& source)
{
    if (!entry || entry->templateId <= 0) return {};
    return FromSource(source, SiegeTokens(*entry), kSiegeBroadcastTemplate);
}

std::u16string FormatBannerEntry(const NoticeEntry* entry)
{
    if (!entry || entry->templateId <= 0) return {};
    ChatTemplate* formatter = GetChatTemplateFormatter();
    if (!formatter) return {};
    std::u16string out;
    formatter->FormatServerNotice(out, entry);
    return out;
}

std::u16string BannerText(const std::uint8_t* record)
{
    if (!record) return {};
    std::int32_t count = 0;
    std::memcpy(&count, record + kBannerCountOffset, sizeof count);
    std::u16string text;
    // The count comes from the record, so the loop is bounded by the slots too; a negative count
    // gives empty text.
    for (int i = 0; i < count && i < kBannerSlots; ++i) {
        NoticeEntry entry{};
        std::memcpy(&entry, record + kBannerEntriesOffset + sizeof(NoticeEntry) * static_cast<std::size_t>(i),
                    sizeof entry);
        text += FormatBannerEntry(&entry);
        // The comparison is with the count, not the slots: count 3 puts gaps after entries 0 and
        // 1, count 12 after all ten shown. An entry with empty text still gets its gap.
        if (i != count - 1)
            for (int n = 0; n < 4; ++n)
                text += u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    }
    return text;
}

std::u16string SiegeBarHtml(std::u16string_view folder, std::u16string_view text)
{
    const std::u16string ui = std::u16string(folder) + u"\\skins\\ui\\";
    const std::u16string icon = u"<img src=\"" + ui + u"Siege.gif\" align=\"absmiddle\" height=\"26\">";
    return u"<DIV><table width=\"100%\" height=\"30\" border=\"0\" align=\"center\" cellspacing=\"0\" "
           u"cellpadding=\"0\"><tr><td width=\"3px\"><img src=\"" +
           ui + u"siegeleft.gif\" border=\"0\"></td><td background=\"" + ui + u"siegecenter.gif\" align=\"center\">" +
           icon +
           u" <marquee width=\"80%\" height=\"25\" scrollamount=2 scrolldelay=100 align=\"absmiddle\" "
           u"onMouseOver=\"this.stop()\" onMouseOut=\"this.start()\">" +
           std::u16string(text) + u"</marquee></td><td width=\"3px\"><img src=\"" + ui +
           u"siegeright.gif\" border=\"0\"></td></tr></table></DIV>";
}

// `text` goes in as markup; escaping it here would show BannerText's "&nbsp;" gaps as letters.
std::u16string BannerHtml(std::u16string_view folder, std::u16string_view text)
{
    const std::u16string ui = std::u16string(folder) + u"\\skins\\ui\\";
    return u"<DIV><table width=\"100%\" height=\"45\" border=\"0\" align=\"center\" cellspacing=\"0\" "
           u"cellpadding=\"0\"><tr><td width=\"10px\"  height=\"45\"><img src=\"" +
           ui + u"main2_r2_c2_01.gif\" border=\"0\"></td><td background=\"" + ui +
           u"main2_r2_c2_02.gif\" align=\"center\">&nbsp;<marquee width=\"95%\" height=\"18\" scrollamount=2 "
           u"scrolldelay=50 align=\"absmiddle\" onMouseOver=\"this.stop()\" onMouseOut=\"this.start()\">" +
           std::u16string(text) + u"</marquee></td><td width=\"11px\"><img src=\"" + ui +
           u"main2_r2_c2_03.gif\" border=\"0\"></td></tr></table></DIV>";
}

}  // namespace roomnotices
