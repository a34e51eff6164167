// The generated resource pack against the manager: for every configuration key, settings field,
// level, gift, template and a sample of the rights, the sqlite3 tool's value equals the manager's
// answer; every file the pack names exists; two generator runs give the same pack.
#include "app_test_support.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/base/files.h"

using app_test::CliRows;
using app_test::kGeneratedPack;
using app_test::kRunDir;

namespace {

// The sqlite3 rows are UTF-8 and the manager takes and gives UTF-16, so keys go in through W and
// answers come back through U. Comparing on the UTF-8 side also lets a failed expectation print
// readable text.
std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string U(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

// The token rule as a regular expression: with no values every token goes.
std::string StripTokens(const std::string& text) { return std::regex_replace(text, std::regex(R"(\{<!\d+!>\})"), ""); }

// Each test gets a fresh fixture, with the manager loaded over the run folder before its body and
// unloaded after it, so nothing cached by one test reaches the next.
class GeneratedPack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the
        // bodies may use mgr_ without checking it again.
        ASSERT_TRUE(Res_InitializeConfigfile(W(kRunDir + "/config.db").c_str(), W(kRunDir + "/resource").c_str()))
            << Res_LastError();
        // Borrowed, not owned: the fixture never deletes it, and the pointer must not be used once
        // TearDown has unloaded the manager.
        mgr_ = Res_GetResMrgInstance();
        ASSERT_NE(mgr_, nullptr);
    }
    void TearDown() override { Res_UnInitializeResMrg(); }

    // Pack rows hold paths relative to the run folder while the manager answers with the folder in
    // front. With a run folder of "/run", "a/b.gif" becomes "/run/a/b.gif".
    std::string Full(const std::string& relative) const { return kRunDir + "/" + relative; }

    IResourceMrg* mgr_ = nullptr;
};

TEST_F(GeneratedPack, EveryConfigurationValue)
{
    const auto rows = CliRows(kGeneratedPack, "SELECT key, value FROM config");
    // The loop below would pass on an empty result, so the size is checked first. 23 is the number
    // of colour keys that ColoursAgreeWithTheSkinColourFile counts exactly; at least nine other
    // keys must stand beside them.
    ASSERT_GE(rows.size(), 9u + 23u);
    for (const auto& r : rows) EXPECT_EQ(U(mgr_->GetConfigValue(W(r[0]))), r[1]) << r[0];
    // An unknown key gives empty text and no error, so a caller cannot tell it from a key stored
    // with an empty value.
    EXPECT_EQ(mgr_->GetConfigValue(u"NO_SUCH_KEY"), u"");
}

TEST_F(GeneratedPack, EverySettingsField)
{
    ClientSettings s;
    mgr_->GetClientSettings(s);
    // The settings are read as raw bytes so that a row's field name leads to its value through the
    // offset and size in its descriptor, without naming struct members here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s.Block());
    // typeof gives SQLite's storage class of each single value, so a number stored as text fails
    // even when its digits are right.
    const auto rows = CliRows(kGeneratedPack, "SELECT field, value, typeof(value) FROM client_settings");
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        // The banned words are compared through their own member and not through the block, so
        // this row must leave the loop before the descriptor lookup.
        if (r[0] == kBannedWordsField) {
            EXPECT_EQ(U(s.bannedWords), r[1]);
            continue;
        }
        const SettingField* f = FindSettingField(r[0]);
        // Fatal, because the descriptor is dereferenced on the following lines; a pack field
        // without a descriptor ends the test with its name.
        ASSERT_NE(f, nullptr) << r[0];
        ASSERT_TRUE(f->fromPack) << r[0];
        if (f->kind == SettingKind::Text) {
            ASSERT_EQ(r[2], "text") << r[0];
            const auto* text = reinterpret_cast<const char16_t*>(bytes + f->offset);
            EXPECT_EQ(U(std::u16string_view(text, plat::WideLength(text))), r[1]) << r[0];
        } else {
            ASSERT_EQ(r[2], "integer") << r[0];
            std::uint64_t v = 0;
            // Only f->size bytes are copied into the zeroed 64-bit value, so on a little-endian
            // machine a two-byte field holding 2C 01 reads as 300. The size must not exceed eight,
            // or the copy would run past v.
            std::memcpy(&v, bytes + f->offset, f->size);
            EXPECT_EQ(v, std::stoull(r[1])) << r[0];
        }
    }
    // Every settings field that the manager fills has a value in the pack.
    for (const SettingField& f : kSettingFields) {
        if (!f.fromPack) continue;
        // Exactly one row is wanted, so a duplicated field fails just as a missing one does.
        EXPECT_EQ(
            CliRows(kGeneratedPack, std::string("SELECT 1 FROM client_settings WHERE field = '") + f.name + "'").size(),
            1u)
            << f.name;
    }
}

TEST_F(GeneratedPack, ServerLines)
{
    ServerLineTable t;
    mgr_->GetServerLines(t);
    // Each row is looked up in the manager's table and counted. The totals at the end then show
    // that the table holds nothing beyond the pack's rows, which the lookups alone would not
    // notice.
    std::size_t hosts = 0, bases = 0;
    for (const auto& r : CliRows(kGeneratedPack, "SELECT entry, line, seq, host, port FROM server_lines")) {
        const int entry = std::stoi(r[0]);
        // Entry 0 holds the login hosts, indexed by line and then keyed by seq, each with a port.
        // The other entries are plain lists of addresses, where line, seq and port play no part.
        if (entry == 0) {
            const auto& list = t.loginHosts[std::stoi(r[1])];
            auto it = list.find(std::stoi(r[2]));
            // Fatal, because the iterator is dereferenced next.
            ASSERT_NE(it, list.end());
            EXPECT_EQ(U(it->second.host), r[3]);
            EXPECT_EQ(it->second.port, std::stoi(r[4]));
            ++hosts;
        } else {
            const auto& list = t.entries[entry];
            // Only membership is tested, so the order within an entry's list is free.
            EXPECT_NE(std::find(list.begin(), list.end(), W(r[3])), list.end()) << r[3];
            ++bases;
        }
    }
    EXPECT_EQ(t.loginHosts[0].size() + t.loginHosts[1].size(), hosts);
    EXPECT_EQ(t.entries[1].size() + t.entries[2].size(), bases);
    EXPECT_FALSE(t.loginHosts[0].empty());
    EXPECT_FALSE(t.loginHosts[1].empty());
}

TEST_F(GeneratedPack, EveryLevel)
{
    // The order matters: GetLevels is compared with these rows position by position, so the
    // manager must answer the levels in ascending order.
    const auto rows =
        CliRows(kGeneratedPack,
                "SELECT level, name, title, sort, listed, quota, picture, icon1, icon2 FROM levels ORDER BY level");
    std::vector<std::int32_t> levels;
    ASSERT_TRUE(mgr_->GetLevels(levels));
    // Fatal, because the loop indexes levels by row number.
    ASSERT_EQ(levels.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const int level = std::stoi(r[0]);
        EXPECT_EQ(levels[i], level);
        std::u16string text;
        ASSERT_TRUE(mgr_->GetLevelName(text, level));
        EXPECT_EQ(U(text), r[1]);
        LevelInfoRecord info;
        ASSERT_TRUE(mgr_->GetLevelInfo(info, level));
        EXPECT_EQ(U(info.title), r[2]);
        EXPECT_EQ(info.sortOrder, std::stoul(r[3]));
        EXPECT_TRUE(info.list.empty());
        // The picture comes back as an encoded file URL, while the two icons below come back as
        // plain paths; the two forms are not interchangeable.
        EXPECT_EQ(info.picture, FileUrlOfPath(W(Full(r[6]))));
        // Starts at -1 so that a GetLevelFlag that returns true without writing its result is
        // noticed.
        int v = -1;
        ASSERT_TRUE(mgr_->GetLevelFlag(v, level));
        EXPECT_EQ(v, std::stoi(r[4]));
        ASSERT_TRUE(mgr_->GetLevelLimit(v, level));
        EXPECT_EQ(v, std::stoi(r[5]));
        ASSERT_TRUE(mgr_->GetLevelIcon(text, level));
        EXPECT_EQ(U(text), Full(r[7]));
        ASSERT_TRUE(mgr_->GetLevelIcon2(text, level));
        EXPECT_EQ(U(text), Full(r[8]));
        // The reverse lookup has to lead back to the same level, which also requires titles to be
        // unique: with a shared title, one of the two levels would get the other's number.
        ASSERT_TRUE(mgr_->GetLevelByTitle(v, W(r[2])));
        EXPECT_EQ(v, level);
    }
    // The levels of the local community's accounts, the managed levels and the chat limits.
    for (int level : {1, 2, 3, 4, 5, 6, 9, 1000, 2000})
        EXPECT_NE(std::find(levels.begin(), levels.end(), level), levels.end());
    // These titles are fixed in the test and not read from the pack, so renaming one of them in
    // the pack fails here although the loop above would still pass.
    int level = 0;
    for (const char16_t* title : {u"房间管理员", u"副房主", u"房主"}) {
        ASSERT_TRUE(mgr_->GetLevelByTitle(level, title));
        int listed = 0;
        ASSERT_TRUE(mgr_->GetLevelFlag(listed, level));
        EXPECT_EQ(listed, 1);
    }
}

TEST_F(GeneratedPack, EveryGift)
{
    const auto rows = CliRows(kGeneratedPack, "SELECT id, kind, price, unit, name, minimum FROM gifts");
    ASSERT_FALSE(rows.empty());
    // Collects the kinds met in the loop. The comparison after it is exact, so both a kind that no
    // gift uses any more and a new seventh kind fail.
    std::set<int> kinds;
    for (const auto& r : rows) {
        const int id = std::stoi(r[0]);
        int v = 0;
        ASSERT_TRUE(mgr_->GetGiftKind(v, id));
        EXPECT_EQ(v, std::stoi(r[1]));
        kinds.insert(v);
        // v is reused: it held the gift's kind and now receives the price.
        ASSERT_TRUE(mgr_->GetNumberById(id, v));
        EXPECT_EQ(v, std::stoi(r[2]));
        GiftInfoRecord g;
        ASSERT_TRUE(mgr_->GetHintTemplate(g, id));
        // The record carries the gift's id in value, the unit in text1 and the name in text2; the
        // minimum sits at index 5 of the block's values.
        EXPECT_EQ(g.value, static_cast<std::uint32_t>(id));
        EXPECT_EQ(U(g.text1), r[3]);
        EXPECT_EQ(U(g.text2), r[4]);
        EXPECT_EQ(g.block.values[5], std::stoul(r[5]));
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // The loop shows only that pack and manager agree. This pins the minimum itself, so a changed
    // number in the generator's data is noticed.
    GiftInfoRecord cheque;
    ASSERT_TRUE(mgr_->GetHintTemplate(cheque, 801));
    EXPECT_EQ(cheque.block.values[5], 50000u);
    int kind = 0;
    EXPECT_FALSE(mgr_->GetGiftKind(kind, 999999));
}

TEST_F(GeneratedPack, EveryTemplateAndText)
{
    // With an empty map the manager drops each token, which is what StripTokens does to the raw
    // row: "a{<!3!>}b" has to give "ab" on both sides.
    const TokenMap none;
    std::u16string out;
    for (const auto& r : CliRows(kGeneratedPack, "SELECT id, kind, text FROM chat_templates")) {
        // A chat template is found by id and kind together.
        ASSERT_TRUE(mgr_->GetChatTemplate(out, std::stoi(r[0]), none, std::stoi(r[1])));
        EXPECT_EQ(U(out), StripTokens(r[2]));
    }
    for (const auto& r : CliRows(kGeneratedPack, "SELECT level, text FROM enter_templates")) {
        ASSERT_TRUE(mgr_->GetEnterTemplate(out, std::stoi(r[0]), none, 1));
        EXPECT_EQ(U(out), r[1] == "0" ? "0" : StripTokens(r[1]));
    }
    for (const auto& r : CliRows(kGeneratedPack, "SELECT kind, text FROM room_line_templates")) {
        ASSERT_TRUE(mgr_->GetRoomLineTemplate(out, none, std::stoi(r[0])));
        EXPECT_EQ(U(out), StripTokens(r[1]));
    }
    for (const auto& r : CliRows(kGeneratedPack, "SELECT id, text FROM texts")) {
        // Plain texts take no token map and must come back exactly as stored.
        ASSERT_TRUE(mgr_->GetTextById(std::stoi(r[0]), out));
        EXPECT_EQ(U(out), r[1]);
    }
    const auto notice = CliRows(kGeneratedPack, "SELECT text FROM room_notice");
    // Exactly one notice may exist, and the row is indexed below.
    ASSERT_EQ(notice.size(), 1u);
    ASSERT_TRUE(mgr_->GetRoomNotice(out, 0));
    EXPECT_EQ(U(out), notice[0][0]);
    // Both siege templates exist.
    EXPECT_TRUE(mgr_->GetRoomLineTemplate(out, none, 0));
    EXPECT_TRUE(mgr_->GetRoomLineTemplate(out, none, 1));
}

TEST_F(GeneratedPack, RightsSample)
{
    // The fixed order makes the sample the same for the same pack.
    const auto rows =
        CliRows(kGeneratedPack, "SELECT level, right_no, value, target FROM rights ORDER BY level, right_no");
    ASSERT_GT(rows.size(), 100u);
    // Every seventh row is tried: 0, 7, 14 and so on. With the least size allowed above, 101 rows,
    // that makes 15 queries.
    for (std::size_t i = 0; i < rows.size(); i += 7) {
        const auto& r = rows[i];
        int v = -1;
        // Against no target both rules grant.
        ASSERT_TRUE(mgr_->HasRight(v, std::stoi(r[0]), 0, std::stoi(r[1])));
        EXPECT_EQ(v, std::stoi(r[2])) << r[0] << "/" << r[1];
    }
    // Members chat; a guest may not chat with everyone; managers kick members but not owners.
    int v = 0;
    // The arguments are level, target and right. These cases state the expected outcome directly
    // instead of taking it from the pack.
    ASSERT_TRUE(mgr_->HasRight(v, 2, 0, 2));
    EXPECT_NE(v, 0);
    ASSERT_TRUE(mgr_->HasRight(v, 1, 0, 2));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(mgr_->HasRight(v, 4, 2, 33));
    EXPECT_NE(v, 0);
    // A refusal is not a failed query: HasRight still returns true and the value is 0. Callers
    // have to look at both.
    ASSERT_TRUE(mgr_->HasRight(v, 4, 6, 33));
    EXPECT_EQ(v, 0);
}

TEST_F(GeneratedPack, EmoticonsPicturesAndSounds)
{
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(mgr_->GetDefaultEmoticons(ids));
    ASSERT_EQ(ids.size(), 185u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 185);
    // The join follows the picture key to its path in the images table, the same two steps the
    // manager is asked for with GetEmoticon and then GetImagePath.
    for (const auto& r :
         CliRows(kGeneratedPack,
                 "SELECT e.id, e.tooltip, e.image, i.path FROM emoticons e JOIN images i ON i.key = e.image")) {
        EmoticonRecord e;
        ASSERT_TRUE(mgr_->GetEmoticon(e, std::stoi(r[0])));
        EXPECT_EQ(U(e.tooltip), r[1]);
        EXPECT_EQ(e.pictureKey, std::stoul(r[2]));
        std::u16string path;
        ASSERT_TRUE(mgr_->GetImagePath(path, e.pictureKey));
        EXPECT_EQ(U(path), Full(r[3]));
    }
    std::vector<std::int32_t> categories;
    ASSERT_TRUE(mgr_->GetEmoticonCategories(categories));
    // Fatal, because the first category is indexed next.
    ASSERT_EQ(categories.size(), 3u);
    EmoticonCategory first;
    ASSERT_TRUE(mgr_->GetCategoryEmoticons(first, categories[0]));
    EXPECT_EQ(first.ids.size(), 67u);  // two pages of 66 cells
    // The manager's first category must be the one with the lowest seq in the pack.
    EXPECT_EQ(U(first.name),
              CliRows(kGeneratedPack, "SELECT name FROM emoticon_categories ORDER BY seq LIMIT 1")[0][0]);

    // Action emoticons: the list answers empty; the records by id answer the sixteen.
    ASSERT_TRUE(mgr_->GetActEmoticons(ids));
    // ids still held the 185 emoticons from above, so this also shows that the call clears its
    // output.
    EXPECT_TRUE(ids.empty());
    for (const auto& r :
         CliRows(kGeneratedPack,
                 "SELECT a.id, a.tooltip1, a.tooltip2, i.path FROM act_emoticons a JOIN images i ON i.key = a.image")) {
        ActEmoticonRecord a;
        ASSERT_TRUE(mgr_->GetActEmoticon(a, std::stoi(r[0])));
        EXPECT_EQ(U(a.tooltip1), r[1]);
        EXPECT_EQ(U(a.tooltip2), r[2]);
        std::u16string path;
        ASSERT_TRUE(mgr_->GetImagePath(path, a.pictureKey));
        EXPECT_EQ(U(path), Full(r[3]));
    }
    ActEmoticonRecord a;
    // The ids run from 1 to 16: the last one answers and the next one does not.
    EXPECT_TRUE(mgr_->GetActEmoticon(a, 16));
    EXPECT_FALSE(mgr_->GetActEmoticon(a, 17));

    std::u16string path;
    for (const auto& r : CliRows(kGeneratedPack, "SELECT idx, path FROM flash_paths")) {
        ASSERT_TRUE(mgr_->GetFlashPath(path, std::stoi(r[0])));
        EXPECT_EQ(U(path), Full(r[1]));
    }
    ASSERT_TRUE(mgr_->GetFlashPath(path, 6));
    EXPECT_EQ(path.back(), u'/');  // a folder: the dice file's name follows it
    ASSERT_TRUE(mgr_->GetSoundPath(path, 1));
    EXPECT_EQ(U(path), Full(CliRows(kGeneratedPack, "SELECT path FROM sounds WHERE id = 1")[0][0]));
}

// A plain test without the fixture: it compares the pack with the disk and needs no manager.
TEST(GeneratedPackFiles, EveryNamedFileExists)
{
    namespace fs = std::filesystem;
    // Each query selects a single column, since the loop reads only r[0].
    const char* queries[] = {
        "SELECT picture FROM levels", "SELECT icon1 FROM levels", "SELECT icon2 FROM levels",
        "SELECT picture FROM gifts",  "SELECT path FROM images",  "SELECT path FROM flash_paths",
        "SELECT path FROM sounds",
    };
    std::size_t count = 0;
    for (const char* q : queries) {
        for (const auto& r : CliRows(kGeneratedPack, q)) {
            const std::string path = kRunDir + "/" + r[0];
            EXPECT_TRUE(fs::exists(path)) << path;
            // A path ending in a slash names a folder, which has no file size to test. For a
            // missing file file_size throws, so the test ends there after the line above has
            // printed the path.
            if (r[0].back() != '/') {
                EXPECT_GT(fs::file_size(path), 0u) << path;
            }
            ++count;
        }
    }
    // Counts rows, not distinct files, and guards against queries that return next to nothing.
    EXPECT_GT(count, 200u);
    // The gift page links each gift as "ormap://<id>/".
    std::string html;
    ASSERT_TRUE(plat::ReadFile(kRunDir + "/resource/gift/gift.html", html));
    for (const auto& r : CliRows(kGeneratedPack, "SELECT id FROM gifts"))
        EXPECT_NE(html.find("ormap://" + r[0] + "/"), std::string::npos) << r[0];
    EXPECT_TRUE(fs::exists(kRunDir + "/resource/help/service.html"));
}

TEST(GeneratedPackFiles, TwoRunsGiveTheSamePack)
{
    app_test::TempDir a, b;
    // The paths are put in single quotes so that the shell takes a path with spaces as one
    // argument.
    const std::string gen = "python3 '" + app_test::kSourceDir + "/tools/gen_respack.py' --out ";
    ASSERT_EQ(std::system((gen + "'" + a.path() + "'").c_str()), 0);
    ASSERT_EQ(std::system((gen + "'" + b.path() + "'").c_str()), 0);
    // The dumps are compared instead of the database files, so what counts is the schema and rows
    // as SQL text, not the layout of the file's pages.
    const std::string dumpA = app_test::Capture("sqlite3 '" + a.path() + "/resource/config.db' .dump");
    const std::string dumpB = app_test::Capture("sqlite3 '" + b.path() + "/resource/config.db' .dump");
    const std::string dumpBuilt = app_test::Capture("sqlite3 '" + kGeneratedPack + "' .dump");
    // Two failed dumps would both be empty and so equal; the size check rules that out.
    ASSERT_GT(dumpA.size(), 10000u);
    EXPECT_EQ(dumpA, dumpB);
    // The built pack must match a fresh run, so a generator change without rebuilding the pack
    // fails here.
    EXPECT_EQ(dumpA, dumpBuilt);
}

TEST(GeneratedPackFiles, ColoursAgreeWithTheSkinColourFile)
{
    // The pack and "skins/color.ini" come from one table.
    std::string ini;
    ASSERT_TRUE(plat::ReadFile(kRunDir + "/skins/color.ini", ini));
    const auto rows =
        CliRows(kGeneratedPack, "SELECT key, value FROM config WHERE key LIKE 'SCROLLBAR%' OR key LIKE 'MENU%' "
                                "OR key LIKE 'CHAT%' OR key LIKE 'HTML%' OR key LIKE 'USERLIST%' OR key LIKE 'LOBBY%'");
    // Exactly 23, so adding or removing a colour key under these prefixes means changing this
    // number and the sum in EveryConfigurationValue.
    ASSERT_EQ(rows.size(), 23u);
    // The line end is part of the search, so a value of 12 does not match a line holding 123, and
    // the file must use CRLF.
    for (const auto& r : rows) EXPECT_NE(ini.find(r[0] + "=" + r[1] + "\r\n"), std::string::npos) << r[0];
}

}  // namespace
