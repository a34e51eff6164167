// The client settings applied after login.
#include "lobby/client_settings_apply.h"

#include "app/config_values.h"
#include "app/hardware_id.h"
#include "app/skin_colors.h"
#include "chat/chat_input_text.h"
#include "foundation/util/net_utils.h"
#include "platform/base/guid.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"

#include <cstdio>

namespace {

// Completes the client settings already held in g_clientSettings: it resets a few fields, extends
// the registration address with installer and hardware identifiers, and reads the room font. The
// identifiers come from the installer path in SetupInfo.ini and from the drive serial, with a
// generated identifier kept in usersetting.ini as the substitute. Skin colours are loaded
// separately, so a caller can apply everything else without touching them.
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kRegisterMax = 259;  // characters of the registration address, query included
constexpr std::size_t kMaxQueryValue = 16;
constexpr char16_t kSetupName[] = u"tolve001setup";
constexpr char16_t kFontSection[] = u"ROOMFONT";

std::u16string SettingsFile(const std::u16string& module) { return module + u"\\usersetting.ini"; }

std::u16string ReadText(const char16_t* section, const char16_t* key, const std::u16string& file,
                        std::size_t width = kMaxPath)
{
    // One extra character holds the terminator. The call returns the length without it, so the
    // resize leaves exactly the text, or an empty string for a missing key.
    std::u16string buffer(width + 1, u'\0');
    const DWORD n =
        GetPrivateProfileStringW(section, key, u"", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(n);
    return buffer;
}

void ReadRoomFont(const std::u16string& file) { chatinput::ReadRoomFont(file, g_clientSettings.roomFont); }

}  // namespace

// Cuts the two numbers out of the installer's file name: "tolve001setup123h45.exe" gives
// "&unid=123&hosid=45", and "tolve001setup123.exe" gives hosid 0. Matching is case-sensitive, and
// any other shape gives an empty string.
std::u16string SetupQueryOfPath(const std::u16string& path)
{
    const std::size_t nameLength = std::char_traits<char16_t>::length(kSetupName);
    const std::size_t i = path.find(kSetupName);
    if (i == std::u16string::npos) return {};
    const std::size_t nameEnd = i + nameLength;
    // This is the first "h" of the whole path, not of the file name, hence the position test
    // below.
    const std::size_t h = path.find(u'h');
    const std::size_t e = path.find(u".exe");
    std::u16string unid, hosid;
    if (h != std::u16string::npos && h > 0 && e != std::u16string::npos && e > 0) {
        // An "h" before the installer's name (a folder like "\home\") carries no numbers.
        if (h < nameEnd || e < h) return {};
        unid = path.substr(nameEnd, h - nameEnd);
        hosid = path.substr(h + 1, e - h - 1);
    } else if (h == std::u16string::npos && e != std::u16string::npos && e > nameEnd) {
        unid = path.substr(nameEnd, e - nameEnd);
        hosid = u"0";
    } else {
        return {};
    }
    // An overlong value drops the whole query instead of being shortened to a different number.
    if (unid.size() > kMaxQueryValue || hosid.size() > kMaxQueryValue) return {};
    return u"&unid=" + unid + u"&hosid=" + hosid;
}

std::u16string NewGuidText()
{
    GUID g{};
    if (CoCreateGuid(&g) != S_OK) return {};
    char text[40];
    // The text takes 36 characters plus the terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return plat::Utf8ToUtf16(text);
}

// Prefers the drive serial. Otherwise it reuses the identifier stored under HWGD, creating and
// saving one on first use so that later runs send the same value; if saving fails, the new one is
// still used this time.
std::u16string BuildHardwareIdQueryFor(const std::u16string& serial)
{
    if (IsUsableHardwareId(serial)) return u"&hwareid=" + serial;
    const std::u16string module = GetModuleDirectory();
    if (module.empty()) return u"&hwareid=";
    const std::u16string file = SettingsFile(module);
    std::u16string id = ReadText(kFontSection, u"HWGD", file);
    if (id.empty()) {
        id = NewGuidText();
        if (!id.empty()) WritePrivateProfileStringW(kFontSection, u"HWGD", id.c_str(), file.c_str());
    }
    return u"&hwareid=" + id;
}

std::u16string BuildHardwareIdQuery()
{
    BYTE buffer[256] = {};
    GetPhysicalDriveSerial(buffer);
    // Forces a terminator, since the conversion below reads up to the first zero byte.
    buffer[255] = 0;
    return BuildHardwareIdQueryFor(plat::Utf8ToUtf16(reinterpret_cast<const char*>(buffer)));
}

void LoadClientSkinColours()
{
    const std::u16string module = GetModuleDirectory();
    // The resource manager's colours are used only when the file in the skins folder cannot be
    // loaded.
    if (module.empty() || !LoadSkinColorsFromIni(module + u"\\skins\\color.ini")) LoadSkinColorsFromResMrg();
}

bool ApplyClientSettingsExceptColours()
{
    const std::u16string module = GetModuleDirectory();
    if (module.empty()) return false;
    const std::u16string settingsFile = SettingsFile(module);
    // Both early returns come before the first change, so a false result leaves g_clientSettings
    // untouched.
    if (settingsFile.size() > kMaxPath) return false;

    for (LONG& counter : g_clientSettings.roomCounters) counter = -1;
    g_clientSettings.preference17650 = 1;

    const std::u16string setupPath = ReadText(u"SetupInfo", u"SetupPath", module + u"\\SetupInfo.ini");
    if (!setupPath.empty()) {
        const std::u16string query = SetupQueryOfPath(setupPath) + BuildHardwareIdQuery();
        char16_t(&address)[260] = g_clientSettings.registerUrl;
        const std::size_t length = FieldText(address).size();
        // The query is appended whole or not at all: a 200-character address accepts 59 more
        // characters, which leaves the last element for the terminator.
        if (length + query.size() <= kRegisterMax) {
            query.copy(address + length, query.size());
            address[length + query.size()] = u'\0';
        }
    }

    ReadRoomFont(settingsFile);
    return true;
}

// Also loads the colours, which window painting reads, so it belongs on the UI thread; the update
// worker calls the variant without them.
bool ApplyClientSettings()
{
    if (!ApplyClientSettingsExceptColours()) return false;
    LoadClientSkinColours();
    return true;
}
