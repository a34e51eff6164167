// The client settings applied after login, in a private program folder: the setup query's path
// rules, the registration address with its 259-character cap, the room font's defaults and
// values, and the kept hardware identifier.
#include "app/config_values.h"
#include "app/skin_colors.h"
#include "app_test_support.h"
#include "lobby/client_settings_apply.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

std::string U(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

// regex_match must cover the whole text. The third group starts with a fixed 4 and takes its other
// letters in lower case only, the fourth starts with 8, 9, A or B, and letters elsewhere must be
// upper case, so a change of letter case in the generator fails here.
const std::regex kGuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9a-f]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

// A UTF-16LE profile file with its mark, from ASCII or UTF-8 lines.
void WriteUtf16File(const std::string& path, const std::string& utf8)
{
    const std::u16string text = plat::Utf8ToUtf16(utf8);
    std::string bytes = "\xFF\xFE";
    // Each UTF-16 unit goes out low byte first, matching the FF FE mark whatever the host's byte
    // order; 宋 (U+5B8B) becomes 8B 5B.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    // Opening truncates, so a call replaces the whole profile. The temporary stream closes at the
    // end of the statement, so the text is on disk before the next step reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

class ClientSettingsApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = app_test::MakeProgramFolder(dir);
        std::filesystem::create_directories(folder + "/skins");
        // ApplyClientSettings takes "CHAT_WND_BG" from this file, which the colour check below
        // relies on.
        std::filesystem::copy_file(app_test::kRunDir + "/skins/color.ini", folder + "/skins/color.ini");
        // Just the mark and no sections, so a test that writes no values of its own sees the
        // defaults.
        WriteUtf16File(Settings(), "");
        plat::SetModuleFolder(folder);
        InitClientSettings();
        ASSERT_TRUE(LoadConfigDb());
    }
    // The module folder outlives the test object, so it is cleared before `dir` and its files go.
    void TearDown() override { plat::SetModuleFolder({}); }
    std::string Settings() const { return folder + "/usersetting.ini"; }
    void WriteSetupPath(const std::string& path) const
    {
        std::ofstream(folder + "/SetupInfo.ini") << "[SetupInfo]\r\nSetupPath=" << path << "\r\n";
    }
    void SetRegister(const std::u16string& text)
    {
        // At most 259 characters, so that a terminating zero still fits in 260.
        ASSERT_LT(text.size(), 260u);
        // copy() writes no terminator. Zeroing the whole field first supplies it and wipes the
        // tail of a longer earlier address.
        std::fill(std::begin(g_clientSettings.registerUrl), std::end(g_clientSettings.registerUrl), u'\0');
        text.copy(g_clientSettings.registerUrl, text.size());
    }
    std::u16string Register() const { return std::u16string(FieldText(g_clientSettings.registerUrl)); }

    app_test::TempDir dir;
    std::string folder;
};

// An empty `query` means the path is refused as a whole, never half used.
struct SetupCase {
    const char* path;
    const char* query;
};

TEST(SetupQuery, FromTheInstallerPath)
{
    // The digits after "setup" up to an "h" are the unid, those from the "h" to ".exe" the hosid:
    // "27h5" gives 27 and 5, while "27" alone gives hosid 0. Sixteen digits still pass and
    // seventeen empty the whole query, with or without an "h".
    for (const SetupCase c : {SetupCase{"C:\\Program Files\\tolve001setup27h5.exe", "&unid=27&hosid=5"},
                              SetupCase{"D:\\tolve001setup27.exe", "&unid=27&hosid=0"},
                              SetupCase{"C:\\home\\tolve001setup27h5.exe", ""},  // an "h" before the name
                              SetupCase{"C:\\setup\\other27h5.exe", ""},         // not the installer
                              SetupCase{"D:\\tolve001setup.exe", ""},            // nothing between name and ".exe"
                              SetupCase{"D:\\tolve001setup27h5", ""},            // no ".exe"
                              SetupCase{"D:\\tolve001setup1234567890123456h5.exe", "&unid=1234567890123456&hosid=5"},
                              SetupCase{"D:\\tolve001setup12345678901234567h5.exe", ""},   // unid over 16
                              SetupCase{"D:\\tolve001setup27h12345678901234567.exe", ""},  // hosid over 16
                              SetupCase{"D:\\tolve001setup12345678901234567.exe", ""}}) {
        EXPECT_EQ(U(SetupQueryOfPath(plat::Utf8ToUtf16(c.path))), c.query) << c.path;
    }
}

TEST_F(ClientSettingsApply, RegistrationQueryAppendedOnlyWithASetupPath)
{
    const std::u16string before = Register();
    ASSERT_FALSE(before.empty());
    // No "SetupInfo.ini": nothing appended.
    ASSERT_TRUE(ApplyClientSettings());
    EXPECT_EQ(Register(), before);

    WriteSetupPath("C:\\Program Files\\tolve001setup27h5.exe");
    ASSERT_TRUE(ApplyClientSettings());
    // Asked for after the settings were applied, so equality also shows that the identifier did
    // not change between the two calls.
    const std::u16string hardware = BuildHardwareIdQuery();
    EXPECT_EQ(U(Register()), U(before) + "&unid=27&hosid=5" + U(hardware));

    // A path that carries no numbers still sends the hardware id.
    SetRegister(before);
    WriteSetupPath("C:\\home\\tolve001setup27h5.exe");
    ASSERT_TRUE(ApplyClientSettings());
    EXPECT_EQ(U(Register()), U(before) + U(hardware));
}

TEST_F(ClientSettingsApply, RegisterPressedTwiceAppendsWhileThereIsRoom)
{
    WriteSetupPath("D:\\tolve001setup27.exe");
    const std::u16string query = u"&unid=27&hosid=0" + BuildHardwareIdQuery();
    // Keeps the unsigned subtraction in the first row from wrapping round.
    ASSERT_LT(query.size() * 2, 259u);
    struct Row {
        std::size_t length;  // of the address before the first press
        int appended;        // queries on it after two presses
    };
    // A query goes on whole or not at all. With a 36-character identifier it is 16 + 9 + 36 = 61
    // long: from 137 two presses reach exactly 259; from 138 the first gives 199 and the second
    // would need 260; from 198 one fits; from 199 none does.
    for (const Row row : {Row{259 - 2 * query.size(), 2}, Row{259 - 2 * query.size() + 1, 1},
                          Row{259 - query.size(), 1}, Row{259 - query.size() + 1, 0}}) {
        SCOPED_TRACE(row.length);
        const std::u16string address = u"http://r/?" + std::u16string(row.length - 10, u'a');
        SetRegister(address);
        ASSERT_TRUE(ApplyClientSettings());
        ASSERT_TRUE(ApplyClientSettings());
        std::u16string expected = address;
        for (int i = 0; i < row.appended; ++i) expected += query;
        EXPECT_EQ(U(Register()), U(expected));
        EXPECT_LE(Register().size(), 259u);
    }
}

TEST_F(ClientSettingsApply, CountersColoursAndRoomFontDefaults)
{
    // Cleared first, so the 1 expected below must come from ApplyClientSettings.
    g_clientSettings.preference17650 = 0;
    ASSERT_TRUE(ApplyClientSettings());
    for (LONG counter : g_clientSettings.roomCounters) EXPECT_EQ(counter, -1);
    EXPECT_EQ(g_clientSettings.preference17650, 1);
    // "CHAT_WND_BG" from the skin's colour file, as a screen colour.
    EXPECT_NE(g_skinColors[CHAT_WND_BG], 0xFFFFFFFFu);
    const RoomFontRecord& f = g_clientSettings.roomFont;
    EXPECT_EQ(f.charSet, 134);
    EXPECT_EQ(f.mask, 0xE800000Fu);
    EXPECT_EQ(f.effects, 0u);
    EXPECT_EQ(f.height, 200);
    EXPECT_EQ(f.offset, 0);
    EXPECT_EQ(f.color, 0u);
    EXPECT_EQ(f.pitchAndFamily, 2);
    EXPECT_EQ(f.size, 0u);
    EXPECT_EQ(U(FieldText(f.faceName)), "宋体");
}

TEST_F(ClientSettingsApply, RoomFontValuesFromTheSettingsFile)
{
    // Every value differs from its default in the test above, so a key that is not read shows up.
    // Offset also checks that the sign survives.
    WriteUtf16File(Settings(), "[ROOMFONT]\r\nCharSet=0\r\nMask=7\r\nEffects=3\r\nHeight=240\r\nOffset=-2\r\n"
                               "Color=255\r\nPitchAndFamily=34\r\nSize=92\r\nFaceName=微软雅黑\r\n");
    ASSERT_TRUE(ApplyClientSettings());
    const RoomFontRecord& f = g_clientSettings.roomFont;
    EXPECT_EQ(f.charSet, 0);
    EXPECT_EQ(f.mask, 7u);
    EXPECT_EQ(f.effects, 3u);
    EXPECT_EQ(f.height, 240);
    EXPECT_EQ(f.offset, -2);
    EXPECT_EQ(f.color, 255u);
    EXPECT_EQ(f.pitchAndFamily, 34);
    EXPECT_EQ(f.size, 92u);
    EXPECT_EQ(U(FieldText(f.faceName)), "微软雅黑");
}

TEST_F(ClientSettingsApply, HardwareIdentifierMadeOnceAndKept)
{
    // No serial, all zeros, and zeros behind blanks all count as unusable and call for a generated
    // identifier. The rounds share one settings file, so the later ones start with an entry
    // already stored.
    for (const char16_t* serial : {u"", u"00000000000000000000", u"  0000"}) {
        const std::u16string query = BuildHardwareIdQueryFor(serial);
        // rfind from position 0 is a prefix test; the prefix is 9 characters long, which the
        // substr below depends on.
        ASSERT_EQ(query.rfind(u"&hwareid=", 0), 0u);
        const std::string id = U(query.substr(9));
        EXPECT_TRUE(std::regex_match(id, kGuid)) << id;
        // Written once, then reused.
        EXPECT_EQ(BuildHardwareIdQueryFor(serial), query);
        char16_t stored[64] = {};
        // Reads the entry straight from the profile; the empty default makes a missing entry fail
        // the comparison.
        GetPrivateProfileStringW(u"ROOMFONT", u"HWGD", u"", stored, 64, plat::Utf8ToUtf16(Settings()).c_str());
        EXPECT_EQ(U(stored), id);
    }
    // A usable serial is the id itself.
    EXPECT_EQ(U(BuildHardwareIdQueryFor(u"WD-ABC12345")), "&hwareid=WD-ABC12345");
}

TEST(NewGuid, FormatAndFreshness)
{
    const std::string a = U(NewGuidText());
    const std::string b = U(NewGuidText());
    EXPECT_TRUE(std::regex_match(a, kGuid)) << a;
    EXPECT_TRUE(std::regex_match(b, kGuid)) << b;
    // Catches a generator that returns a constant or repeats itself on back-to-back calls, which
    // the format checks alone would let through.
    EXPECT_NE(a, b);
}

}  // namespace
