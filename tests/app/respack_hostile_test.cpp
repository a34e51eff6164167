// Packs that are missing, damaged or hostile: each fails the initialisation (with no crash and no
// read past a field), and the manager's absence is what callers then see.
#include "app_test_support.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// One path is joined with a backslash and the other with a slash, so each initialisation that
// succeeds here also shows that both separators are understood.
bool InitIn(const std::string& folder)
{
    return Res_InitializeConfigfile(W(folder + "\\config.db").c_str(), W(folder + "/resource").c_str());
}

// Each case sets either `sql` or `file` and leaves the other null; the test picks its way of
// spoiling the pack by whether `file` is null.
struct HostileCase {
    const char* name;
    const char* sql;        // run on a copy of the generated pack; null: see `file`
    const char* file;       // the pack's whole content instead (null: keep the copy)
    const char* errorPart;  // a word of Res_LastError
};

// SQLite opens a file of zero length as a valid database without tables, so "empty_file" fails on
// the absent meta table and not on the format. The view that replaces texts yields rows without
// end, so a loader that simply read it would never finish. The CAST to BLOB is needed because a
// text column would turn a plain 7 into the text '7'. Port 70000 lies above the largest port,
// 65535.
const HostileCase kCases[] = {
    {"not_sqlite", nullptr, "this is not a database, just text\n", "not a database"},
    {"empty_file", nullptr, "", "meta"},
    {"wrong_schema", "UPDATE meta SET value = 2 WHERE key = 'schema'", nullptr, "schema 2"},
    {"schema_as_text", "UPDATE meta SET value = '1' WHERE key = 'schema'", nullptr, "not a number"},
    {"no_schema_row", "DELETE FROM meta", nullptr, "no schema"},
    {"missing_table", "DROP TABLE gifts", nullptr, "gifts"},
    {"missing_column", "ALTER TABLE levels DROP COLUMN quota", nullptr, "quota"},
    {"view_in_place_of_table",
     "DROP TABLE texts; CREATE VIEW texts AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
     "SELECT i AS id, 'x' AS text FROM n",
     nullptr, "texts"},
    {"null_name", "UPDATE levels SET name = NULL WHERE level = 3", nullptr, "not a text"},
    {"text_in_number_column", "UPDATE levels SET sort = 'high' WHERE level = 4", nullptr, "not a number"},
    {"number_for_text_field", "UPDATE client_settings SET value = 7 WHERE field = 'game_page'", nullptr, "not a text"},
    {"number_in_text_column", "UPDATE gifts SET unit = CAST(7 AS BLOB) WHERE id = 101", nullptr, "not a text"},
    {"blob_value", "UPDATE config SET value = x'00ff00ff' WHERE key = 'REGISTER'", nullptr, "not a text"},
    {"one_megabyte_value", "UPDATE config SET value = printf('%.*c', 1048576, 'x') WHERE key = 'REGISTER'", nullptr,
     "too long"},
    {"port_out_of_range", "UPDATE client_settings SET value = 70000 WHERE field = 'login_port'", nullptr,
     "out of range"},
    {"text_for_number_field", "UPDATE client_settings SET value = 'x' WHERE field = 'snapshot_minutes'", nullptr,
     "not a number"},
    {"unknown_right_target", "UPDATE rights SET target = 'everyone' WHERE rowid = 1", nullptr, "target"},
    {"path_leaves_the_folder", "UPDATE images SET path = '../../etc/passwd' WHERE key = 1", nullptr, "path"},
    {"absolute_path", "UPDATE sounds SET path = '/etc/passwd'", nullptr, "path"},
    {"line_out_of_range", "INSERT INTO server_lines VALUES(0, 5, 1, 'h', 1)", nullptr, "out of range"},
};

class HostilePack : public ::testing::TestWithParam<HostileCase> {
protected:
    // The manager is shared by the whole process, so it is released after each case, even when a
    // check failed and a pack was accepted by mistake.
    void TearDown() override { Res_UnInitializeResMrg(); }
};

TEST_P(HostilePack, FailsTheInitialisation)
{
    const HostileCase& c = GetParam();
    app_test::TempDir dir;
    const std::string folder = app_test::MakeProgramFolder(dir);
    const std::string pack = folder + "/resource/config.db";
    // The test is for null, not for an empty string: "empty_file" has the content "" and takes
    // this branch, which truncates the pack to nothing.
    if (c.file) {
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the initialisation reads it.
        std::ofstream(pack, std::ios::binary | std::ios::trunc) << c.file;
    } else {
        ASSERT_TRUE(app_test::ExecSql(pack, c.sql)) << c.sql;
    }
    EXPECT_FALSE(InitIn(folder));
    EXPECT_EQ(Res_GetResMrgInstance(), nullptr);
    // Checks the reason as well as the failure, so a case cannot pass because the pack was refused
    // for something else.
    EXPECT_NE(Res_LastError().find(c.errorPart), std::string::npos) << Res_LastError();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePack, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostilePackFolders, MissingFileOrFolder)
{
    app_test::TempDir dir;
    // The order matters: the temporary folder is still empty here, and the resource folder is
    // added only afterwards, so each call meets one missing piece and gives its own message.
    EXPECT_FALSE(InitIn(dir.path()));  // no resource folder
    EXPECT_NE(Res_LastError().find("resource folder"), std::string::npos);
    std::filesystem::create_directories(dir / "resource");
    EXPECT_FALSE(InitIn(dir.path()));  // folder without the pack
    EXPECT_NE(Res_LastError().find("cannot"), std::string::npos);
    // The resource folder exists by now, so these two calls differ only in the first argument,
    // where null and an empty name must both be refused.
    EXPECT_FALSE(Res_InitializeConfigfile(nullptr, W(dir / "resource").c_str()));
    EXPECT_FALSE(Res_InitializeConfigfile(u"", W(dir / "resource").c_str()));
    EXPECT_EQ(Res_GetResMrgInstance(), nullptr);
}

TEST(HostilePackFolders, AFailedInitialisationKeepsTheWorkingManager)
{
    app_test::TempDir good, bad;
    ASSERT_TRUE(InitIn(app_test::MakeProgramFolder(good)));
    IResourceMrg* first = Res_GetResMrgInstance();
    ASSERT_NE(first, nullptr);
    // `bad` is an empty folder, so this attempt fails for want of a resource folder. The pointer
    // callers already hold must stay the current one, which means a new pack may replace the
    // manager only after it has loaded completely.
    EXPECT_FALSE(InitIn(bad.path()));
    EXPECT_EQ(Res_GetResMrgInstance(), first);
    Res_UnInitializeResMrg();
}

TEST(HostilePackFolders, ThePackIsReadOnlyAndTheFileIsNamedByTheFirstArgument)
{
    app_test::TempDir dir;
    const std::string folder = app_test::MakeProgramFolder(dir);
    // With config.db renamed, loading can succeed only if the name other.db is taken from the
    // first argument and looked up in the second argument's folder.
    std::filesystem::rename(folder + "/resource/config.db", folder + "/resource/other.db");
    // The first argument's folder does not matter; its name does.
    EXPECT_TRUE(Res_InitializeConfigfile(u"/nowhere/at/all/other.db", W(folder + "/resource").c_str()));
    ASSERT_NE(Res_GetResMrgInstance(), nullptr);
    Res_UnInitializeResMrg();
    // SQLite puts its rollback journal or write-ahead log beside the database under these names;
    // neither may be left in the resource folder after loading and releasing the pack.
    EXPECT_FALSE(std::filesystem::exists(folder + "/resource/other.db-journal"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/resource/other.db-wal"));
}

TEST(HostilePackFolders, RefreshSwapsInTheNewContentAndKeepsTheOldOneValid)
{
    app_test::TempDir dir;
    const std::string folder = app_test::MakeProgramFolder(dir);
    ASSERT_TRUE(InitIn(folder));
    IResourceMrg* mgr = Res_GetResMrgInstance();
    ASSERT_TRUE(app_test::ExecSql(folder + "/resource/config.db",
                                  "UPDATE config SET value = 'changed' WHERE key = 'REGISTER'"));
    // The pack on disk has already changed, but the manager answers from what it read at
    // initialisation until Refresh is called.
    EXPECT_NE(mgr->GetConfigValue(u"REGISTER"), u"changed");
    ServerRecord record{};
    record.word = 7;
    mgr->TakeServerRecord(record);
    EXPECT_TRUE(mgr->Refresh(1));
    EXPECT_EQ(mgr->GetConfigValue(u"REGISTER"), u"changed");
    // A damaged pack does not replace what the manager holds.
    ASSERT_TRUE(app_test::ExecSql(folder + "/resource/config.db", "DROP TABLE sounds"));
    // The refresh fails on the missing sounds table, although the config table could still be
    // read. The value from the last good refresh stays, so a pack is taken over as a whole or not
    // at all.
    EXPECT_FALSE(mgr->Refresh(1));
    EXPECT_EQ(mgr->GetConfigValue(u"REGISTER"), u"changed");
    Res_UnInitializeResMrg();
}

}  // namespace
