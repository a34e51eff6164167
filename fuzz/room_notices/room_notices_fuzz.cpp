// libFuzzer: one byte choosing a siege (even) or a banner (odd), four bytes of the clock's
// seconds, the record's bytes (92 or 848: counts negative or above ten, names without their zero,
// invalid UTF-8, stamps far ahead or behind), and the rest as the template text every template
// number answers with.
// Checks: nothing reads past the record; with a probe template the names come out escaped and the
// duration parts are plain numbers within their units, a stamp ahead of the clock giving all 0;
// a banner holds exactly the entries its count names (at most ten) with the separator after each
// but the last it names, and the server notice's tokens of each entry carry its names escaped.
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"
#include "chat/chat_template.h"
#include "room/room_notices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::u16string kSeparator = [] {
    std::u16string s;
    for (int i = 0; i < 48; ++i) s += u"&nbsp;";
    return s;
}();

std::vector<std::u16string> Split(const std::u16string& text, char16_t at)
{
    std::vector<std::u16string> parts(1);
    for (char16_t c : text) {
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool PlainNumber(const std::u16string& text, std::int64_t below)
{
    if (text.empty() || text.size() > 12) return false;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return value < below;
}

void CheckName(const std::u16string& name)
{
    if (name.find_first_of(u"<>\"") != std::u16string::npos) std::abort();
}

void Siege(const std::uint8_t* record, std::uint32_t now, const std::u16string& templateText)
{
    const NoticeEntry entry = roomnotices::SiegeEntry(record);
    const roomnotices::RoomLineSource given = [&](std::u16string& out, const TokenMap& tokens, int) {
        out = FillTokens(templateText, tokens);
        return true;
    };
    const std::u16string text = roomnotices::FormatSiegeText(&entry, now, given);
    const std::u16string broadcast = roomnotices::FormatSiegeBroadcast(&entry, given);
    roomnotices::SiegeBarHtml(u"/opt/orma", text);
    if (entry.templateId <= 0 && (!text.empty() || !broadcast.empty())) std::abort();
    (void)roomnotices::SiegeWantsBroadcast(record);

    const std::u16string probe = u"{<!1!>}\x01{<!2!>}\x01{<!6!>}\x01{<!7!>}\x01{<!8!>}\x01{<!9!>}";
    const roomnotices::RoomLineSource probing = [&](std::u16string& out, const TokenMap& tokens, int) {
        out = FillTokens(probe, tokens);
        return true;
    };
    const std::u16string probed = roomnotices::FormatSiegeText(&entry, now, probing);
    if (entry.templateId <= 0) return;
    const std::vector<std::u16string> parts = Split(probed, u'\x01');
    if (parts.size() < 6) {
        // Only a name holding the marker itself splits otherwise; names never lose it.
        return;
    }
    const std::size_t n = parts.size();
    CheckName(parts[0]);
    CheckName(parts[n - 5]);
    if (!PlainNumber(parts[n - 4], 49711 + 1) || !PlainNumber(parts[n - 3], 24) || !PlainNumber(parts[n - 2], 60) ||
        !PlainNumber(parts[n - 1], 60))
        std::abort();
    if (static_cast<std::int64_t>(entry.time) >= static_cast<std::int64_t>(now))
        for (std::size_t i = n - 4; i < n; ++i)
            if (parts[i] != u"0") std::abort();
}

void Banner(const std::uint8_t* record, const std::u16string& templateText)
{
    // Without the resource manager every entry's line is empty: the text is exactly the
    // separators its count names.
    std::int32_t count = 0;
    std::memcpy(&count, record + roomnotices::kBannerCountOffset, sizeof count);
    std::u16string expected;
    ChatTemplate formatter;
    for (int i = 0; i < count && i < roomnotices::kBannerSlots; ++i) {
        NoticeEntry entry{};
        std::memcpy(&entry, record + roomnotices::kBannerEntriesOffset + sizeof entry * static_cast<std::size_t>(i),
                    sizeof entry);
        if (i != count - 1) expected += kSeparator;
        // The server notice's tokens of the entry, as the formatter fills its template with them:
        // the names come out escaped.
        TokenMap tokens;
        if (!formatter.BuildServerNoticeTokens(&entry, tokens)) continue;
        (void)FillTokens(templateText, tokens);
        const std::u16string names = FillTokens(u"{<!3!>}\x01{<!4!>}", tokens);
        const std::vector<std::u16string> parts = Split(names, u'\x01');
        if (parts.size() == 2) {
            CheckName(parts[0]);
            CheckName(parts[1]);
        }
    }
    const std::u16string text = roomnotices::BannerText(record);
    if (text != expected) std::abort();
    roomnotices::BannerHtml(u"/opt/orma", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    const bool banner = data[0] & 1;
    std::uint32_t now = 0;
    std::memcpy(&now, data + 1, sizeof now);
    const std::size_t recordSize = banner ? roomnotices::kBannerRecordSize : roomnotices::kSiegeRecordSize;
    if (size < 5 + recordSize) return 0;
    // A heap copy of exactly the record's size, so the sanitizer sees any read past it.
    auto record = std::make_unique<std::uint8_t[]>(recordSize);
    std::memcpy(record.get(), data + 5, recordSize);
    const std::u16string templateText =
        plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 5 + recordSize), size - 5 - recordSize));
    if (banner)
        Banner(record.get(), templateText);
    else
        Siege(record.get(), now, templateText);

    // The split of any span: parts within their units, and together the span itself.
    std::int64_t seconds = 0;
    std::memcpy(&seconds, record.get(), std::min(sizeof seconds, recordSize));
    const roomnotices::Duration d = roomnotices::SplitDuration(seconds);
    if (seconds <= 0) {
        if (d.days || d.hours || d.minutes || d.seconds) std::abort();
    } else if (d.hours < 0 || d.hours > 23 || d.minutes < 0 || d.minutes > 59 || d.seconds < 0 || d.seconds > 59 ||
               d.days * 86400 + d.hours * 3600 + d.minutes * 60 + d.seconds != seconds) {
        std::abort();
    }
    return 0;
}
