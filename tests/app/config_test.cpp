// Configuration values and the settings block: LoadConfigDb and InitResourceManager over copies of
// the generated pack in a temporary program folder, the field widths and the skin colours.
#include "app/config_values.h"
#include "app/skin_colors.h"
#include "app_test_support.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string U(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

// Gives each test its own temporary folder with a fresh copy of the pack, so a test may change or
// delete the pack without affecting the others. The loaders take no folder argument;
// SetModuleFolder is what points them at this one.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = app_test::MakeProgramFolder(dir_);
        plat::SetModuleFolder(folder_);
        // The settings and server lines are process-wide, so they are reset before each test.
        // Otherwise values loaded by one test could satisfy or spoil the checks of the next.
        InitClientSettings();
        g_serverLines.Clear();
    }
    void TearDown() override
    {
        // Releases the manager that a test may have left behind through InitResourceManager. dir_
        // is destroyed later, with the fixture object.
        Res_UnInitializeResMrg();
        plat::SetModuleFolder({});
    }
    // ASSERT_TRUE leaves only this helper: a failed statement marks the test as failed, but the
    // test body runs on.
    void Sql(const std::string& sql) { ASSERT_TRUE(app_test::ExecSql(folder_ + "/resource/config.db", sql)) << sql; }
    // Reads through the sqlite3 tool, so the expected value does not pass through the loader under
    // test. The key has to exist, since [0][0] is not checked; an empty value still comes back as
    // one row with one empty field.
    std::string Pack(const std::string& key)
    {
        return app_test::CliRows(folder_ + "/resource/config.db",
                                 "SELECT value FROM config WHERE key = '" + key + "'")[0][0];
    }

    app_test::TempDir dir_;
    std::string folder_;
};

// Texts are compared whole with the pack's, so this test needs the generated values to fit their
// fields.
TEST_F(ProgramFolder, LoadConfigDbReadsTheNineValuesAndReleasesTheManager)
{
    ASSERT_TRUE(LoadConfigDb());
    EXPECT_EQ(U(FieldText(g_clientSettings.registerUrl)), Pack("REGISTER"));
    EXPECT_EQ(U(FieldText(g_clientSettings.getLoginIdUrl)), Pack("GET_LOGIN_ID"));
    EXPECT_EQ(U(FieldText(g_clientSettings.getPassUrl)), Pack("GETPASS_URL"));
    // std::stoul throws on text that does not start with a number, so the generated pack must hold
    // a numeric CLIENTSPID.
    EXPECT_EQ(g_nClientSpId, static_cast<DWORD>(std::stoul(Pack("CLIENTSPID"))));
    EXPECT_EQ(U(FieldText(g_clientSettings.appExe)), Pack("SZ_APPLICATION_EXE"));
    EXPECT_EQ(U(FieldText(g_szAppName)), Pack("SZ_APPLICATION_NAME"));
    EXPECT_EQ(U(FieldText(g_clientSettings.updateConfigUrl)), Pack("UPDATE_CONFIG_XML_URL"));
    EXPECT_EQ(U(FieldText(g_clientSettings.doubleLineUrl)), Pack("DOUBLELINE_INDETIFY_URL"));
    // No customer-service address configured: the page of the resource folder.
    ASSERT_EQ(Pack("CUSTOMSERVICE_HELP_URL"), "");
    EXPECT_EQ(FieldText(g_clientSettings.customServiceUrl), FileUrlOfPath(W(folder_ + "/resource/help/service.html")));
    EXPECT_EQ(plat::ui::ApplicationName(), std::u16string(FieldText(g_szAppName)));
    // The login host lists are filled.
    EXPECT_FALSE(g_serverLines.loginHosts[0].empty());
    EXPECT_FALSE(g_serverLines.loginHosts[1].empty());
    // The manager is gone and so is the one pointer: a rights query answers "no manager".
    EXPECT_EQ(g_pResourceMrg.load(), nullptr);
    EXPECT_EQ(Res_GetResMrgInstance(), nullptr);
    // 3 is a marker: finding it unchanged shows that a refused query leaves its out parameter
    // alone.
    int out = 3;
    EXPECT_FALSE(CheckUserRight(2, 0, 1, &out));
    EXPECT_EQ(out, 3);
}

// Takes away the pack file first and then the whole resource folder. Empty text and 0 are the
// state after SetUp, and a failed load must not put anything else there.
TEST_F(ProgramFolder, LoadConfigDbWithoutThePackLeavesTheFields)
{
    std::filesystem::remove(folder_ + "/resource/config.db");
    EXPECT_FALSE(LoadConfigDb());
    EXPECT_EQ(FieldText(g_clientSettings.registerUrl), u"");
    EXPECT_EQ(g_nClientSpId, 0u);
    std::filesystem::remove_all(folder_ + "/resource");
    EXPECT_FALSE(LoadConfigDb());
}

TEST_F(ProgramFolder, LongValuesAreCutToTheirFieldsWithTheirTerminator)
{
    // 300 characters into 260, 70 into 64, an address of 129 into 128; and a surrogate pair that
    // would straddle the cut is dropped whole.
    Sql("UPDATE config SET value = printf('%.*c', 300, 'r') WHERE key = 'REGISTER'");
    Sql("UPDATE config SET value = printf('%.*c', 70, 'n') WHERE key = 'SZ_APPLICATION_NAME'");
    // The 62 letters fill units 0 to 61 and the emoji takes 62 and 63. In a field of 64, unit 63
    // is needed for the terminator, so only half the pair would fit and both halves are left out.
    Sql("UPDATE config SET value = printf('%.*c', 62, 'e') || '😀tail' WHERE key = 'SZ_APPLICATION_EXE'");
    Sql("UPDATE client_settings SET value = printf('%.*c', 129, 'a') WHERE field = 'navigation_page'");
    // The ten letters fill units 0 to 9 and the symbol takes 10 and 11. In a field of 12 the
    // terminator needs unit 11 at the latest, so the text ends after the letters.
    Sql("UPDATE client_settings SET value = printf('%.*c', 10, 'c') || '𝄞x' WHERE field = 'currency_name'");
    ASSERT_TRUE(LoadConfigDb());
    // Widths count UTF-16 units including the terminator: a field of 260 keeps 259 characters and
    // has the zero at index 259.
    EXPECT_EQ(FieldText(g_clientSettings.registerUrl), std::u16string(259, u'r'));
    EXPECT_EQ(g_clientSettings.registerUrl[259], u'\0');
    EXPECT_EQ(FieldText(g_szAppName), std::u16string(63, u'n'));
    EXPECT_EQ(g_szAppName[63], u'\0');
    EXPECT_EQ(FieldText(g_clientSettings.appExe), std::u16string(62, u'e'));  // the pair at 62-63 goes whole

    ASSERT_TRUE(InitResourceManager(u"ok", 0));
    EXPECT_EQ(FieldText(g_clientSettings.navigationPage), std::u16string(127, u'a'));
    EXPECT_EQ(g_clientSettings.navigationPage[127], u'\0');
    EXPECT_EQ(FieldText(g_clientSettings.currencyName), std::u16string(10, u'c'));  // 12 wide: 𝄞 would end at 11
    // The neighbours of a cut field are untouched.
    EXPECT_EQ(U(FieldText(g_clientSettings.gamePage)),
              app_test::CliRows(folder_ + "/resource/config.db",
                                "SELECT value FROM client_settings WHERE field = 'game_page'")[0][0]);
}

struct SpIdCase {
    const char* text;
    DWORD value;
};

// Combines the pack fixture with a parameter, so each case runs SetUp and TearDown and edits its
// own copy of the pack.
class ClientSpId : public ProgramFolder, public ::testing::WithParamInterface<SpIdCase> { };

TEST_P(ClientSpId, DecimalTextOrZero)
{
    Sql(std::string("UPDATE config SET value = '") + GetParam().text + "' WHERE key = 'CLIENTSPID'");
    // 77 is none of the expected results, so a 0 afterwards was written by the load and is not
    // left over from SetUp.
    g_nClientSpId = 77;
    ASSERT_TRUE(LoadConfigDb());
    EXPECT_EQ(g_nClientSpId, GetParam().value);
    EXPECT_EQ(g_clientSettings.clientSpId, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientSpId,
                         ::testing::Values(SpIdCase{"", 0}, SpIdCase{"abc", 0}, SpIdCase{"1234", 1234}));

// Follows three changed rows to two places, the settings block and the settings held by
// CClientApplication. Unlike LoadConfigDb, InitResourceManager leaves the manager alive on
// success, so releasing it falls to TearDown.
TEST_F(ProgramFolder, InitResourceManagerFillsTheBlockAndTheSession)
{
    Sql("UPDATE client_settings SET value = 'upload.example' WHERE field = 'image_server_host'");
    Sql("UPDATE client_settings SET value = 9123 WHERE field = 'image_server_port'");
    Sql("UPDATE client_settings SET value = 12 WHERE field = 'snapshot_minutes'");
    ASSERT_TRUE(InitResourceManager(u"欢迎", 1));
    ASSERT_NE(g_pResourceMrg.load(), nullptr);
    EXPECT_EQ(g_pResourceMrg.load(), Res_GetResMrgInstance());
    EXPECT_EQ(FieldText(g_clientSettings.imageServerHost), u"upload.example");
    EXPECT_EQ(g_clientSettings.imageServerPort, 9123);
    EXPECT_EQ(g_clientSettings.snapshotMinutes, 12u);
    EXPECT_EQ(U(FieldText(g_clientSettings.loginAddresses)), "127.0.0.1;");
    EXPECT_NE(g_clientSettings.loginPort, 0);
    EXPECT_EQ(U(g_clientSettings.bannedWords),
              app_test::CliRows(folder_ + "/resource/config.db",
                                "SELECT value FROM client_settings WHERE field = 'banned_words'")[0][0]);
    const SessionClientSettings& session = CClientApplication::GetInstance()->Settings();
    EXPECT_EQ(session.imageServerHost, u"upload.example");
    EXPECT_EQ(session.imageServerPort, 9123);
    EXPECT_EQ(session.snapshotIntervalMinutes, 12u);
    // The start-up defaults survive the fill.
    EXPECT_EQ(g_clientSettings.preference17650, 1);
    EXPECT_EQ(g_clientSettings.showEnterLeaveLines, 1);
    EXPECT_EQ(g_clientSettings.giftPreference, 1u);
    EXPECT_FALSE(g_serverLines.entries[1].empty());
    EXPECT_FALSE(g_serverLines.entries[2].empty());
}

TEST_F(ProgramFolder, InitResourceManagerFailsWithoutAPack)
{
    // The pack is still a readable database here and lacks just one table. Initialisation must
    // then fail as a whole and leave the manager pointer null.
    ASSERT_TRUE(app_test::ExecSql(folder_ + "/resource/config.db", "DROP TABLE levels"));
    EXPECT_FALSE(InitResourceManager(u"", 0));
    EXPECT_EQ(g_pResourceMrg.load(), nullptr);
}

TEST(SettingsTable, EveryFieldKnowsItsPlace)
{
    // Offsets and sizes are checked when the header compiles; here the names are unique and the
    // fields the pack fills are all named in it.
    std::set<std::string> names;
    // insert().second is false for a name already in the set, so a duplicate fails and is printed.
    for (const SettingField& f : kSettingFields) EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // The size and the offsets below pin the block's byte layout: adding or resizing a field can
    // shift those after it, and these numbers then have to change too.
    EXPECT_EQ(sizeof(ClientSettingsBlock), 27704u);
    ASSERT_NE(FindSettingField("login_port"), nullptr);
    EXPECT_EQ(FindSettingField("login_port")->offset, 604u);
    EXPECT_EQ(FindSettingField("CLIENTSPID")->offset, 24080u);
    EXPECT_EQ(FindSettingField("SZ_APPLICATION_NAME")->offset, 24856u);
    EXPECT_EQ(FindSettingField("nothing"), nullptr);
}

// ---------------------------------------------------------------------------------------------

class SkinColours : public ProgramFolder { };

TEST_F(SkinColours, FromTheColourFile)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the loader opens it. 16711680 is 0xFF0000 and 74565 is 0x012345; a COLORREF holds red
    // in its lowest byte, hence the reversed bytes expected below.
    std::ofstream(folder_ + "/color.ini") << "[WNDCOLOR]\r\nCHAT_WND_BG=16711680\r\nMENU_TEXT=74565\r\n";
    ASSERT_TRUE(LoadSkinColorsFromIni(u"\\color.ini"));
    EXPECT_EQ(g_skinColors[CHAT_WND_BG], 0x000000FFu);     // red written 0xRRGGBB
    EXPECT_EQ(g_skinColors[MENU_TEXT], 0x00452301u);       // 0x012345
    EXPECT_EQ(g_skinColors[SCROLLBAR_FACE], 0x00FFFFFFu);  // missing: white
    EXPECT_FALSE(LoadSkinColorsFromIni(u"\\no-such.ini"));
}

TEST_F(SkinColours, FromTheManager)
{
    Sql("UPDATE config SET value = '' WHERE key = 'MENU_BKG'");
    Sql("UPDATE config SET value = 'abc' WHERE key = 'MENU_LEFT'");
    Sql("UPDATE config SET value = '1193046' WHERE key = 'USERLIST_BG'");
    // Has to come before InitResourceManager: it checks that a missing manager gives FALSE.
    EXPECT_FALSE(LoadSkinColorsFromResMrg());  // no manager yet
    ASSERT_TRUE(InitResourceManager(u"", 0));
    ASSERT_TRUE(LoadSkinColorsFromResMrg());
    EXPECT_EQ(g_skinColors[MENU_BKG], 0u);  // empty: black
    EXPECT_EQ(g_skinColors[MENU_LEFT], 0u);
    // The decimal text 1193046 is 0x123456; exchanging the outer bytes gives 0x563412.
    EXPECT_EQ(g_skinColors[USERLIST_BG], 0x00563412u);  // 0x123456
}

// Green stays in the middle while the bytes around it change places. In 0xAB123456 the top byte
// 0xAB is dropped, and 0x12 and 0x56 swap around 0x34.
TEST(SkinColourConversion, ExchangesRedAndBlueAndClearsTheTop)
{
    EXPECT_EQ(ColorFromRgbValue(0xFF0000), 0x0000FFu);
    EXPECT_EQ(ColorFromRgbValue(0x0000FF), 0xFF0000u);
    EXPECT_EQ(ColorFromRgbValue(0x00FF00), 0x00FF00u);
    EXPECT_EQ(ColorFromRgbValue(0xFFFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(ColorFromRgbValue(0xAB123456), 0x563412u);
}

}  // namespace
