#include "chat/act_emotion_catalog.h"

#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace actcatalog {

namespace {

constexpr char16_t kCommonSection[] = u"common";
constexpr char16_t kCountKey[] = u"emotion_num";
constexpr char16_t kDamagedText[] = u"表情配置文件被修改，已损坏!";

std::u16string SectionName(int section) { return plat::Utf8ToUtf16(std::to_string(section)); }

bool WriteValue(const std::u16string& iniPath, int section, const char16_t* key, const std::u16string& value)
{
    return WritePrivateProfileStringW(SectionName(section).c_str(), key, value.c_str(), iniPath.c_str()) != FALSE;
}

bool WriteCount(const std::u16string& iniPath, int count)
{
    const std::u16string value = SectionName(count);
    return WritePrivateProfileStringW(kCommonSection, kCountKey, value.c_str(), iniPath.c_str()) != FALSE;
}

// The highest numbered section among the names list(buffer, units) gives, as
// GetPrivateProfileStringW lists a file's sections.
template <typename List>
int HighestSectionIn(List&& list)
{
    // The names are asked for in a small buffer on the stack first and again in larger ones only
    // while they do not fit, up to 64K units (a longer list is read cut short): a catalogue holds
    // a few hundred names, and a 128 KB block for every add and delete cost more than reading the
    // file.
    constexpr DWORD kFirstUnits = 2048;
    constexpr DWORD kMostUnits = 64 * 1024;
    char16_t first[kFirstUnits];
    std::unique_ptr<char16_t[]> larger;
    char16_t* names = first;
    DWORD n = list(names, kFirstUnits);
    for (DWORD units = kFirstUnits; n + 2 >= units && units < kMostUnits;) {
        units = std::min(units * 4, kMostUnits);
        larger = std::make_unique_for_overwrite<char16_t[]>(units);
        names = larger.get();
        n = list(names, units);
    }
    int highest = 0;
    for (std::size_t i = 0; i < n;) {
        const std::u16string name(names + i);
        i += name.size() + 1;
        if (name.empty() || name.size() > 9) continue;
        if (!std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) continue;
        highest = std::max(highest, _wtoi(name.c_str()));
    }
    return highest;
}

}  // namespace

int HighestSection(const std::u16string& iniPath)
{
    return HighestSectionIn([&iniPath](char16_t* buffer, DWORD units) {
        return GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, units, iniPath.c_str());
    });
}

int HighestSection(const IniSnapshot& file)
{
    return HighestSectionIn(
        [&file](char16_t* buffer, DWORD units) { return file.GetString(nullptr, nullptr, u"", buffer, units); });
}

std::u16string CatalogPath() { return plat::ModuleFolderW() + kActEmotionIniPath; }

int ReadCount(const std::u16string& iniPath)
{
    return static_cast<int>(GetPrivateProfileIntW(kCommonSection, kCountKey, -1, iniPath.c_str()));
}

int ReadCount(const IniSnapshot& file) { return static_cast<int>(file.GetInt(kCommonSection, kCountKey, -1)); }

// Whether the file holds a count its sections reach (the count, or -1 when it does not), read
// once for both.
int SoundCount(const std::u16string& iniPath)
{
    const IniSnapshot file(iniPath.c_str());
    const int count = ReadCount(file);
    return count >= 0 && count <= HighestSection(file) ? count : -1;
}

std::u16string ReadValue(const std::u16string& iniPath, int section, const char16_t* key)
{
    char16_t buffer[kMaxActIniValue + 1] = {};
    const DWORD n =
        GetPrivateProfileStringW(SectionName(section).c_str(), key, u"", buffer, kMaxActIniValue + 1, iniPath.c_str());
    return std::u16string(buffer, n);
}

std::u16string ReadValue(const IniSnapshot& file, int section, const char16_t* key)
{
    char16_t buffer[kMaxActIniValue + 1] = {};
    const DWORD n = file.GetString(SectionName(section).c_str(), key, u"", buffer, kMaxActIniValue + 1);
    return std::u16string(buffer, n);
}

bool AppendEntry(const std::u16string& iniPath, const std::u16string& first, const std::u16string& second, int* section)
{
    const int count = SoundCount(iniPath);
    if (count < 0) return false;
    const int n = count + 1;
    // The section first, the count last: a write that fails half way leaves a section the count
    // does not reach rather than a count that reaches an empty section.
    if (!WriteValue(iniPath, n, u"path", kActEmotionDefaultPicture) || !WriteValue(iniPath, n, u"tooltip1", first) ||
        !WriteValue(iniPath, n, u"tooltip2", second) || !WriteCount(iniPath, n))
        return false;
    if (section) *section = n;
    return true;
}

bool RemoveEntry(const std::u16string& iniPath, int section)
{
    const int count = SoundCount(iniPath);
    if (count < 0 || section < 1 || section > count) return false;
    // Every later entry moves one section down with its picture, then the last section goes.
    for (int s = section; s < count; ++s) {
        for (const char16_t* key : {u"path", u"tooltip1", u"tooltip2"})
            if (!WriteValue(iniPath, s, key, ReadValue(iniPath, s + 1, key))) return false;
    }
    if (!WriteCount(iniPath, count - 1)) return false;
    WritePrivateProfileStringW(SectionName(count).c_str(), nullptr, nullptr, iniPath.c_str());
    return true;
}

void ShowDamaged(HWND owner, const char16_t* caption) { MessageBoxW(owner, kDamagedText, caption, MB_ICONSTOP); }

}  // namespace actcatalog
