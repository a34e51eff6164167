// The texts the chat input bar builds from what a member typed, without windows: the font
// header and font HTML of a line, the level cuts, the time stamp, the action-emoticon and mood
// codes, and the room font kept in "usersetting.ini" (section "ROOMFONT").
//
// Which thread calls: any (pure functions; the ini functions touch only the file named).
#pragma once

#include "platform/respack/client_settings.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace chatinput {

// The text without white space (blank, tab, line breaks) at either end.
std::u16string Trim(std::u16string_view text);
// Whether the text holds an emoticon code: "{!", then "-" after it, then "!}" after that.
bool HasEmotionCode(std::u16string_view text);
// The first `limit` characters of a typed text, never ending inside an emoticon code
// ("{!...!}") or between the halves of a surrogate pair: such a cut moves back before the code
// or the pair. A text of at most `limit` characters is given whole.
std::u16string CutTypedText(std::u16string_view text, std::size_t limit);
// How many characters a level may send (0: no limit): 15 for level 1000, 25 for level 2000.
std::size_t LevelLimit(int level);

// "{face,height,colour,mask,effects}": what precedes a line in the room font on the wire.
std::u16string FontHeader(const RoomFontRecord& font);
// The line in the room font as the sender's own pane shows it: `escaped` inside
// <font face=".." style="font-size:Npx;" color=#RRGGBB> with <b>, <u>, <i>, <s> as the mask and
// the effects say. The face name is escaped.
std::u16string FontHtml(const RoomFontRecord& font, const std::u16string& escaped);
// "text (YYYY-MM-DD hh:mm:ss)" with the local time `when`.
std::u16string WithTimeStamp(const std::u16string& text, const std::tm& when);
// Whether the wire text fits the chat request's text field (UTF-8, with its terminator).
bool FitsChatField(std::u16string_view wire);

// The mood code "{!10-<mood>-<number>!}".
std::u16string MoodCode(int mood, std::int32_t number);
// The action-emoticon code "{!9-<action>-<number>-<first>-<second>-<time>-<own id>!}".
std::u16string ActionCode(std::int32_t actionId, std::int32_t number, const std::u16string& first,
                          const std::u16string& second, const std::u16string& time, std::int32_t ownId);
// The sender's own action-emoticon table (the halves already escaped).
std::u16string ActionTable(const std::u16string& background, const std::u16string& picture,
                           const std::u16string& firstLine, const std::u16string& time);

// The room font read from the section "ROOMFONT" of `file` (missing keys take the defaults:
// 宋体, 200 twips, mask 0xE800000F, charset 134).
void ReadRoomFont(const std::u16string& file, RoomFontRecord& font);
// Writes the room font to the section; false when a key cannot be written.
bool WriteRoomFont(const std::u16string& file, const RoomFontRecord& font);

}  // namespace chatinput
