// The main frame's rendering of a received room chat record (public and private lines, owner
// posts, horn and plain broadcasts, big presents, treasure boxes) into the HTML line it hands the
// chat window or the broadcast area, without windows: the tests of the codes a text may carry,
// the font, owner, horn, present and box lines, the checks by the sender's rights and the
// member's blocking preferences. The frame (shell/frame/frame_room_chat.cpp) calls
// RenderRoomChat for each record; tests and the fuzz targets call these directly.
//
// A text arrives as its sender wrote it: an optional font header "{face,height,colour,mask,
// effects}" (decimal numbers) and the message, which an honest sender's input bar escaped
// ("&amp;", "&lt;", "&gt;", "&quot;"). The rendering decodes those entities once and escapes the
// whole text again, so a typed "<3" shows as "<3" while raw markup from a modified client shows
// as text. The pieces of a header are parsed from the decoded text and escaped where they enter
// the line (the face inside its quotes).
//
// Which thread calls: any (no state; the rights query is the caller's).
#pragma once

#include "platform/respack/resource_mrg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace roomchat {

// ---- the four tests (each mark searched after the previous one) ----------------------------------

// The text is not empty and holds "{!", "-", ":", ":", "-", "!}" in this order.
bool IsPictureCode(std::u16string_view text);
// At most 20 characters, no picture code, "{!" anywhere, and after the first "10" of the text a
// "-", a "-" and "!}".
bool IsMoodBarCode(std::u16string_view text);
// 0 for a picture code; otherwise how often "{!", "-", "!}" follow each other from the start.
int CountEmoticonCodes(std::u16string_view text);
// "{", then four ",", then "}".
bool HasFontHeader(std::u16string_view text);

// ---- formats (of a decoded text; the result is escaped HTML) ----------------------------------------

// "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" each replaced by its character, in one pass from
// the left (so "&amp;lt;" gives "&lt;").
std::u16string DecodeSenderEntities(std::u16string_view text);

// Where the message of a font line begins (just after the header's "}"), or npos when the text
// has no complete header: "{", four "," after it, a "}" after the fourth "," and no "}" before it.
std::size_t FontMessageStart(std::u16string_view text);

// The font line: <font face="F" style="font-size:Npx;" color=#RRGGBB> with <b>, <u>, <i>, <s>
// for each effect set in both mask and effects, the message, and the closing tags (N = height in
// twips / 20 + 5; the face kept to 31 characters). A picture code or a text without a complete
// header is only escaped.
std::u16string FormatFontLine(std::u16string_view text);

// The owner post "{id,name}message": "//owner:" message "-------" and the owner's link with
// "发布"; the id and the name are given back when the pointers are not null. Without "}" the
// whole text, without "{", a "," after it or a "}" after that the message alone (escaped).
std::u16string FormatOwnerLine(std::u16string_view text, std::int32_t* ownerId, std::u16string* ownerName);

// The horn line "{id,name,colour}message": the horn picture marker, the sender in pink with the
// id, the message in the colour (a COLORREF, decimal); id, name and colour are given back when
// the pointers are not null. Without "}" the whole text, without any later mark the message alone
// (escaped).
std::u16string FormatHornLine(std::u16string_view text, std::int32_t* userId, std::u16string* userName,
                              std::uint32_t* colour);

// The chat template of an id and kind with the map's tokens replaced; false when the resource
// manager has none (or there is no manager).
using ChatTemplateLookup = std::function<bool(std::u16string& out, int id, const TokenMap& tokens, int kind)>;

// The big present line: the system-hint head, the present's data element and the present's
// template (id = the present id, kind 3) filled with its tokens; empty when the template is
// missing. Names enter the line escaped. `now`: seconds since 1970.
struct BigPresent {
    std::uint32_t senderId = 0;
    std::u16string senderName;
    std::uint32_t receiverId = 0;
    std::u16string receiverName;
    std::uint32_t presentId = 0;
    std::uint32_t presentCount = 0;
    std::uint32_t roomId = 0;
    std::u16string roomName;
};
std::u16string FormatBigPresent(const BigPresent& present, std::int64_t now, const ChatTemplateLookup& templates);

// The treasure-box line: bit 8 silver, bit 9 gold (gold wins), the number of boxes from bit 12 up;
// empty with neither bit. The winner's name enters the line escaped.
std::u16string FormatTreasureBoxes(std::uint32_t flags, std::uint32_t winnerId, std::u16string_view winnerName);

// The first `limit` characters of a message as the sender's input bar cuts a long line: never
// inside a surrogate pair, never inside a code "{!" ... "!}" (the cut goes before the code; a
// message that begins with a code keeps that code whole).
std::u16string CutMessage(std::u16string_view text, std::size_t limit);

// ---- the line of a record -------------------------------------------------------------------------

// The member's blocking preferences read here.
struct Blocks {
    bool publicChat = false;
    bool privateChat = false;
    bool ownerPosts = false;
    bool moodBars = false;
    bool broadcasts = false;  // horn and plain broadcasts
};

// Whether a level has a right (the resource manager's query; false without one).
using LevelRight = std::function<bool(std::int32_t level, int right)>;
// Stars the banned words of a text in place.
using WordMask = std::function<void(std::u16string&)>;

// The rights asked.
constexpr int kRightFontLine = 5;
constexpr int kRightEmoticons = 7;
// Levels whose lines are kept short, and how short.
constexpr std::int32_t kShortLevel = 1000;
constexpr std::int32_t kLongerLevel = 2000;
constexpr std::size_t kShortLimit = 15;
constexpr std::size_t kLongerLimit = 25;
// Lines with more emoticon codes are dropped.
constexpr int kMaxEmoticonCodes = 5;

// Record kinds.
constexpr std::uint32_t kKindPublic = 1;
constexpr std::uint32_t kKindPrivate = 2;
constexpr std::uint32_t kKindOwnerPost = 3;
constexpr std::uint32_t kKindHorn = 4;
constexpr std::uint32_t kKindBroadcast = 5;
constexpr std::uint32_t kKindBigPresent = 6;
constexpr std::uint32_t kKindTreasureBoxes = 7;

// What the rendering reads of a chat record.
struct ChatRecordFields {
    std::uint32_t kind = 0;
    std::int32_t senderLevel = 0;
    std::u16string_view text;
    // Kinds 6 and 7: the giver or winner, the receiver, the present and its room; the box flags.
    BigPresent present;
    std::uint32_t boxFlags = 0;
};

// What the rendering asks of its caller.
struct RenderContext {
    Blocks blocks;
    LevelRight hasRight;
    WordMask mask;  // may be empty (no banned words)
    ChatTemplateLookup templates;
    std::int64_t now = 0;
};

// The HTML line of a received record as the chat window (kinds 1-3) or the broadcast area (4-7)
// is to show it; empty when the line is dropped: an unknown kind, a font header without right 5,
// emoticon codes without right 7 (kinds 1 and 2) or more than five, a blocked kind or mood bar,
// a missing present template, or nothing left. Kinds 1 and 2 of the short levels keep 15 or 25
// characters of their message.
std::u16string RenderRoomChat(const ChatRecordFields& record, const RenderContext& context);

// The HTML line of a received text of kind 1 (public), 2 (private) or 3 (owner post) as the chat
// window is to show it; empty when the line is dropped: another kind, a font header without right
// 5, emoticon codes without right 7 (kinds 1 and 2) or more than five, a blocked kind or mood bar,
// or nothing left. `mask` may be empty (no banned words).
std::u16string RenderChatText(std::uint32_t kind, std::int32_t senderLevel, std::u16string_view text,
                              const Blocks& blocks, const LevelRight& hasRight, const WordMask& mask);

}  // namespace roomchat
