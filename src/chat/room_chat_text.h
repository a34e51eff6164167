// The main frame's rendering of a received room chat text (public and private lines, owner
// posts) into the HTML line it hands the chat window, without windows: the tests of the codes a
// text may carry, the font line, the owner line, the checks by the sender's rights and the
// member's blocking preferences. The frame (shell/frame/frame_room_chat.cpp) calls
// RenderChatText for each record; tests and the fuzz target call these directly.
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

// The HTML line of a received text of kind 1 (public), 2 (private) or 3 (owner post) as the chat
// window is to show it; empty when the line is dropped: another kind, a font header without right
// 5, emoticon codes without right 7 (kinds 1 and 2) or more than five, a blocked kind or mood bar,
// or nothing left. `mask` may be empty (no banned words).
std::u16string RenderChatText(std::uint32_t kind, std::int32_t senderLevel, std::u16string_view text,
                              const Blocks& blocks, const LevelRight& hasRight, const WordMask& mask);

}  // namespace roomchat
