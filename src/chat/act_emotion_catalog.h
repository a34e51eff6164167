// The action emoticons' catalogue file, "actemotions.ini" in "\skins\ui\ActEmotions" under the
// program folder (UTF-16LE with its mark): "emotion_num" in section "common" counts the sections
// "1" .. n, each with the picture's file name ("path") and the sentence's two halves ("tooltip1",
// "tooltip2"). Sections 1-16 are the fixed action emoticons; a member's own ones follow, each with
// the picture "default.gif". The picker and the add dialog change the file only through these
// calls.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/ini.h"
#include "platform/ui/winuser.h"

#include <string>

// The catalogue as CEmotionLoader::SetIniPath takes it: a program path, resolved under the
// program folder.
inline constexpr char16_t kActEmotionIniPath[] = u"\\skins\\ui\\ActEmotions\\actemotions.ini";
// The pictures' folder under the program folder.
inline constexpr char16_t kActEmotionFolder[] = u"\\skins\\ui\\ActEmotions";
// The picture of every action emoticon a member adds.
inline constexpr char16_t kActEmotionDefaultPicture[] = u"default.gif";
// The first section a member's own action emoticon takes: only those can be deleted.
constexpr int kFirstOwnActSection = 17;
// The longest value read from the file.
constexpr int kMaxActIniValue = 260;

namespace actcatalog {

// The catalogue under the current program folder.
std::u16string CatalogPath();

// "emotion_num" of section "common"; -1 when the file or the key is missing.
int ReadCount(const std::u16string& iniPath);

// The highest numbered section ("1", "2", ...) the file holds; 0 for none. A count beyond it is a
// damaged count: walking up to it would read (and write) sections that are not there.
int HighestSection(const std::u16string& iniPath);

// The same two from a file read once.
int ReadCount(const IniSnapshot& file);
int HighestSection(const IniSnapshot& file);

// A value of a section (at most kMaxActIniValue characters; empty when absent).
std::u16string ReadValue(const std::u16string& iniPath, int section, const char16_t* key);
// The same from a file read once, for a walk over every section.
std::u16string ReadValue(const IniSnapshot& file, int section, const char16_t* key);

// A member's new action emoticon: section n + 1 gets "path" "default.gif" and the two halves,
// "emotion_num" becomes n + 1. False, with nothing written, when the file is damaged (no count,
// or a count beyond its sections).
bool AppendEntry(const std::u16string& iniPath, const std::u16string& first, const std::u16string& second,
                 int* section);

// Removes the entry of `section`: every later section moves one down, the last one goes and
// "emotion_num" drops by one. False, with nothing written, when the file is damaged (as for
// AppendEntry) or does not hold that section.
bool RemoveEntry(const std::u16string& iniPath, int section);

// The box a damaged catalogue shows: "表情配置文件被修改，已损坏!" with `caption`, the stop icon.
void ShowDamaged(HWND owner, const char16_t* caption);

}  // namespace actcatalog
