// The skin description loader: finds "Skins\Orma\main.skin" beside the executable, reads its
// companion "Resource.h" and turns the sections into window records with their control records.
// Everything else of the skin library reads the tables built here.
//
// Which thread calls: the UI thread. The tables are built once, before any window exists, and
// only read until SkinKit::ReleaseSkin; the library takes no locks.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi_objects.h"
#include "skinui/skinkit/mem_stdio_file.h"
#include "skinui/skinkit/skin_records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SkinKit {

// Results of SetSkinPath.
constexpr int kSkinOk = 0;
constexpr int kSkinFileMissing = 200;
constexpr int kSkinNotUnicode = 202;
constexpr int kSkinUnreadable = -1;

// The skin file's place relative to the executable's folder.
inline constexpr std::u16string_view kDefaultSkinFile = u"Skins\\Orma\\main.skin";

// Locates and loads the skin: 0, 200 (no skin file), 202 (the file lacks the UTF-16LE mark;
// a message box says so first) or -1 (the file cannot be read).
int SetSkinPath();
// The same load for a skin file named in full (tools and tests load other skins with it).
int LoadSkinFile(const std::u16string& skinPath);
// Frees the two texts and every control record; window and define tables stay, their control
// entries without records. Returns 0.
int ReleaseSkin();

// The skin folder (drive and directory of the skin file), ending in a separator; callers
// append bitmap file names to it.
std::u16string GetSkinFolder();
std::u16string GetSkinPath();
std::u16string GetResourceHeaderPath();

// The first window record with exactly this IDs name, or null.
const SkinWindowRecord* FindWindowRecord(std::u16string_view ids);
// The value of the first define with this name, or -1.
int GetResourceValue(std::u16string_view name);
// The name of the first define with this value, or an empty text.
std::u16string GetResourceName(int value);

const std::vector<SkinWindowRecord>& GetWindowRecords();
const std::vector<ResourceDefine>& GetResourceDefines();
// The screen resolution the skin was drawn at ("Settings"), -1 when not given.
int GetDesignResolutionX();
int GetDesignResolutionY();
int IsLoadFromFile();

// A bitmap loaded from a file at its own size, or null. The caller owns it (DeleteObject).
HBITMAP LoadBitmapFile(const std::u16string& path);
// Fills width and height; 0, or -1 without a bitmap.
int GetBitmapSize(HBITMAP bitmap, int* width, int* height);

// "l,t,r,b": four decimal integers separated by commas, missing ones 0.
RECT ParseRect(std::u16string_view text);
// A LOGFONTW written as 184 hex digits and a 2-digit checksum (low byte of the sum of the 92
// bytes). A wrong length, a non-hex digit or a wrong checksum leaves *dest unchanged. Returns
// -1 without a destination, else 0.
int ReadStructValue(std::u16string_view text, LOGFONTW* dest);
// The inverse: the text form of a font record (used by tools and tests).
std::u16string WriteStructValue(const LOGFONTW& font);
std::u16string IntToString(int value);

// ---- the parser's steps (exposed for tools and tests) -----------------------------------------
int ParseSkinFile();
// The skin text's sections into the window table (the text as read from disk, mark included).
int ParseSkinText(std::vector<std::uint8_t> bytes);
int LoadResourceDefines();
// The header's #define lines, appended to the defines table.
int ParseResourceDefines(std::vector<std::uint8_t> bytes);
int ReadSettingsSection(CMemStdioFile& file);
int ReadWindowSection(CMemStdioFile& file, SkinWindowRecord& record);
// Files the control under the window named by the section name up to its last underscore;
// false (and the record dropped) when no such window has been read.
bool AddControlToWindow(const std::u16string& sectionName, const std::u16string& keyword,
                        std::unique_ptr<SkinControlRecord> record);

int ReadPushButtonSection(CMemStdioFile& file, SkinPushButtonRecord& record);
int ReadCheckSection(CMemStdioFile& file, SkinCheckRecord& record);
int ReadRadioSection(CMemStdioFile& file, SkinRadioRecord& record);
int ReadStaticSection(CMemStdioFile& file, SkinStaticRecord& record);
int ReadEditSection(CMemStdioFile& file, SkinEditRecord& record);
int ReadComboBoxSection(CMemStdioFile& file, SkinComboBoxRecord& record);
int ReadSpinSection(CMemStdioFile& file, SkinSpinRecord& record);
int ReadProgressSection(CMemStdioFile& file, SkinProgressRecord& record);
int ReadSliderSection(CMemStdioFile& file, SkinSliderRecord& record);
int ReadHotKeySection(CMemStdioFile& file, SkinHotKeyRecord& record);
int ReadListCtrlSection(CMemStdioFile& file, SkinListCtrlRecord& record);
int ReadTreeCtrlSection(CMemStdioFile& file, SkinTreeCtrlRecord& record);
int ReadScrollBarSection(CMemStdioFile& file, SkinScrollBarRecord& record);
int ReadThumbnailSection(CMemStdioFile& file, SkinThumbnailRecord& record);
int ReadTreeListSection(CMemStdioFile& file, SkinTreeListRecord& record);
int ReadHtmlCtrlSection(CMemStdioFile& file, SkinHtmlCtrlRecord& record);

}  // namespace SkinKit
