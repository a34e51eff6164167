// The siege and banner announcements of the room window without a window: the texts of a siege
// notice (the bar's and the broadcast line's) and of a banner's entries, and the framed HTML
// lines the siege and banner views show. The siege templates come from a source the caller hands
// in (the resource pack in the program), so these take any record and any template text; a
// banner's entries are server notices, made by the chat-line formatter's own rule.
//
// Which thread calls: any (the room window calls them on the UI thread).
#pragma once

#include "chat/chat_template.h"
#include "platform/respack/resource_mrg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace roomnotices {

// A siege notice as the session posts it: status word, one entry, the second-line flag (non-zero:
// a line goes to the broadcast view as well).
constexpr std::size_t kSiegeRecordSize = 92;
constexpr std::size_t kSiegeEntryOffset = 4;
constexpr std::size_t kSiegeSecondLineOffset = 88;
// A banner: status word, entry count, ten entries.
constexpr std::size_t kBannerRecordSize = 848;
constexpr std::size_t kBannerCountOffset = 4;
constexpr std::size_t kBannerEntriesOffset = 8;
constexpr int kBannerSlots = 10;

// The room-line template `which` with its tokens filled (0 the siege bar, 1 the siege broadcast).
using RoomLineSource = std::function<bool(std::u16string& out, const TokenMap& tokens, int which)>;

struct Duration {
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};

// Days, hours, minutes and seconds of `seconds`; a part below its unit stays 0, and so does
// everything for 0 or less.
Duration SplitDuration(std::int64_t seconds);

// The entry of a siege record and its second-line flag (the record is kSiegeRecordSize bytes).
NoticeEntry SiegeEntry(const std::uint8_t* record);
bool SiegeWantsBroadcast(const std::uint8_t* record);

// The siege bar's text: template 0 with the two nicknames (escaped), the two ids, the amount and
// the time since the entry's stamp (`now`, seconds since 1970; a stamp ahead of it counts as no
// time). Empty without an entry, for a template number of 0 or below, or without the template.
std::u16string FormatSiegeText(const NoticeEntry* entry, std::int64_t now, const RoomLineSource& source);
// The siege's broadcast line: template 1 with the same tokens but the time.
std::u16string FormatSiegeBroadcast(const NoticeEntry* entry, const RoomLineSource& source);
// One banner entry: the server notice's line of the chat-line formatter (ChatTemplate::
// FormatServerNotice: its chat template of kind 2 with the names escaped, the ids, the amount,
// in units of ten thousand too, and the date and time of its stamp). Empty for a template number
// of 0 or below, and without the formatter, the resource manager or the template.
std::u16string FormatBannerEntry(const NoticeEntry* entry);
// The banner's text: its first entries up to its count (at most ten), each but the one its count
// names as last followed by 48 non-breaking blanks. The record is kBannerRecordSize bytes.
std::u16string BannerText(const std::uint8_t* record);

// The siege view's one line: the framed bar with the siege picture and `text` scrolling in it.
// `folder` is the program's folder the skin pictures are under.
std::u16string SiegeBarHtml(std::u16string_view folder, std::u16string_view text);
// The banner view's one line: the framed bar with `text` scrolling in it.
std::u16string BannerHtml(std::u16string_view folder, std::u16string_view text);

}  // namespace roomnotices
