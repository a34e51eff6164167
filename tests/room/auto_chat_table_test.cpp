// The automatic chat lines in a real "omlocal.db", read back independently with the sqlite3 tool:
// the table as created, the member's row, lines that SQL quoting or column affinity would change,
// the free columns and the databases that cannot be written.
#include "room/auto_chat_table.h"

#include "app/local_database.h"
#include "platform/base/text.h"
#include "../platform/base/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using autochat::StoreResult;

constexpr std::int32_t kOwn = 1001;
constexpr std::int32_t kOther = 1002;
constexpr std::int32_t kRoom = 3001;

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class AutoChatTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A runtime folder of this test alone: its database mutex meets no other test's.
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::chmod(dir_.path().c_str(), 0700);
        path_ = dir_ / "omlocal.db";
    }
    void TearDown() override { CLocalDatabase::DeleteInstance(); }

    CLocalDatabase* Open()
    {
        CLocalDatabase* db = CLocalDatabase::GetInstance();
        db->Open(plat::Utf8ToUtf16(path_).c_str());
        return db;
    }
    // The sqlite3 tool's answer, without its last line end.
    std::string Cli(const std::string& sql) const
    {
        std::string out = Capture("sqlite3 -batch '" + path_ + "' \"" + sql + "\"");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The sqlite3 tool's reading of one line column of a member: its storage class and its bytes.
    std::string Column(std::int32_t user, int column) const
    {
        const std::string name = "str" + std::to_string(column);
        return Cli("SELECT typeof(" + name + ") || ':' || hex(" + name + ") FROM Tab_Automatic_Chat WHERE userid = " +
                   std::to_string(user));
    }
    static std::string Blob(const std::u16string& line) { return "blob:" + Hex(plat::Utf16ToUtf8(line)); }

    platform_test::TempDir dir_;
    std::string path_;
};

TEST_F(AutoChatTable, TheTableIsMadeWithItsStatementAndTheFirstVisitAddsOneRowOfFreeLines)
{
    CLocalDatabase* db = Open();
    EXPECT_TRUE(autochat::CreateTable(db));
    // A second time the table exists: the wrapper answers false and nothing changes.
    EXPECT_FALSE(autochat::CreateTable(db));
    EXPECT_EQ(Cli("SELECT sql FROM sqlite_master WHERE name = 'Tab_Automatic_Chat'"),
              plat::Utf16ToUtf8(autochat::kCreateStatement));
    EXPECT_EQ(Cli("SELECT count(*) FROM sqlite_master"), "1");

    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOwn, kRoom));
    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOwn, 4001));
    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOther, 4001));
    std::string freeLines;
    for (int i = 1; i <= 20; ++i) freeLines += "|text:";
    std::string select = "SELECT userid, roomid, strnum";
    for (int i = 1; i <= 20; ++i) select += ", typeof(str" + std::to_string(i) + ") || ':' || str" + std::to_string(i);
    EXPECT_EQ(Cli(select + " FROM Tab_Automatic_Chat ORDER BY rowid"),
              "1001|3001|0" + freeLines + "\n1002|4001|0" + freeLines);
    std::vector<std::u16string> lines{u"stale"};
    autochat::LoadAutoChat(db, kOwn, &lines);
    EXPECT_TRUE(lines.empty());
}

// Each line is stored as the bytes typed, found again by them and emptied: quotes, a format
// marker and a statement separator change no statement, and texts that read as numbers keep
// their form.
TEST_F(AutoChatTable, LinesComeBackByteForByteAndAreFoundAgain)
{
    CLocalDatabase* db = Open();
    autochat::CreateTable(db);
    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOwn, kRoom));
    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOther, kRoom));
    const std::vector<std::u16string> table{
        u"it's",   u"say \"hi\"", u"100%s done", u"a; b",  u"007",       u"1e5",
        u"12.50",  u"'); DROP TABLE Tab_Automatic_Chat; --", u"你好@@5",   u" 0 ",  u"-0",
    };
    for (const std::u16string& line : table)
        EXPECT_EQ(autochat::StoreLine(db, kOwn, line), StoreResult::kStored) << plat::Utf16ToUtf8(line);
    std::vector<std::u16string> lines;
    autochat::LoadAutoChat(db, kOwn, &lines);
    EXPECT_EQ(lines, table);
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(Column(kOwn, static_cast<int>(i) + 1), Blob(table[i]));
    // The same bytes again are kept already; another member's row never changed.
    for (const std::u16string& line : table) EXPECT_EQ(autochat::StoreLine(db, kOwn, line), StoreResult::kAlreadyStored);
    for (int c = 1; c <= 20; ++c) EXPECT_EQ(Column(kOther, c), "text:") << c;

    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(autochat::ClearLine(db, kOwn, table[i])) << plat::Utf16ToUtf8(table[i]);
        EXPECT_EQ(Column(kOwn, static_cast<int>(i) + 1), "text:");
    }
    EXPECT_FALSE(autochat::ClearLine(db, kOwn, u"007"));
    EXPECT_EQ(Cli("SELECT count(*) FROM Tab_Automatic_Chat"), "2");
}

TEST_F(AutoChatTable, TwentyLinesFillTheRowAndAFreedColumnTakesTheNextLine)
{
    CLocalDatabase* db = Open();
    autochat::CreateTable(db);
    ASSERT_TRUE(autochat::EnsureMemberRow(db, kOwn, kRoom));
    std::vector<std::u16string> stored;
    for (int i = 1; i <= 20; ++i) {
        stored.push_back(u"line " + plat::Utf8ToUtf16(std::to_string(i)));
        ASSERT_EQ(autochat::StoreLine(db, kOwn, stored.back()), StoreResult::kStored);
    }
    EXPECT_EQ(autochat::StoreLine(db, kOwn, u"line 21"), StoreResult::kFull);
    EXPECT_TRUE(autochat::ClearLine(db, kOwn, u"line 3"));
    EXPECT_EQ(Column(kOwn, 3), "text:");
    EXPECT_EQ(autochat::StoreLine(db, kOwn, u"new"), StoreResult::kStored);
    EXPECT_EQ(Column(kOwn, 3), Blob(u"new"));
    // Exact bytes: a line differing in letter case is another line for the table.
    EXPECT_TRUE(autochat::ClearLine(db, kOwn, u"line 7"));
    EXPECT_EQ(autochat::StoreLine(db, kOwn, u"LINE 1"), StoreResult::kStored);
    EXPECT_EQ(Column(kOwn, 7), Blob(u"LINE 1"));
}

// Rows that older clients wrote as text (the tool's quoted values, converted by the columns'
// affinity) read as the tool shows them, in column order without the free ones and for the one
// member only.
TEST_F(AutoChatTable, LoadAutoChatReadsOlderTextRowsInColumnOrder)
{
    std::string values = "1001,3001,0";
    for (int i = 1; i <= 20; ++i) {
        const char* v = i == 2 ? "'你好'" : i == 5 ? "'it''s me'" : i == 9 ? "'007'" : i == 20 ? "'最后'" : "''";
        values += std::string(",") + v;
    }
    std::string other = "1002,3001,0,'别人的'";
    for (int i = 2; i <= 20; ++i) other += ",''";
    Capture("sqlite3 -batch '" + path_ + "' \"" + plat::Utf16ToUtf8(autochat::kCreateStatement) +
            "; INSERT INTO Tab_Automatic_Chat VALUES (" + values + "); INSERT INTO Tab_Automatic_Chat VALUES (" + other +
            ");\"");
    ASSERT_EQ(Cli("SELECT str9 FROM Tab_Automatic_Chat WHERE userid = 1001"), "7");
    CLocalDatabase* db = Open();
    std::vector<std::u16string> lines;
    autochat::LoadAutoChat(db, kOwn, &lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"你好", u"it's me", u"7", u"最后"}));
    // A text row's line is found by its bytes, and the first free column is str1.
    EXPECT_EQ(autochat::StoreLine(db, kOwn, u"it's me"), StoreResult::kAlreadyStored);
    EXPECT_EQ(autochat::StoreLine(db, kOwn, u"新的"), StoreResult::kStored);
    EXPECT_EQ(Column(kOwn, 1), Blob(u"新的"));
    EXPECT_TRUE(autochat::ClearLine(db, kOwn, u"it's me"));
    autochat::LoadAutoChat(db, kOwn, &lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"新的", u"你好", u"7", u"最后"}));
    autochat::LoadAutoChat(nullptr, kOwn, &lines);
    EXPECT_TRUE(lines.empty());
    autochat::LoadAutoChat(db, kOwn, nullptr);
}

// A database that cannot be written, or is no database at all, takes nothing and answers failure;
// its file keeps its bytes.
TEST_F(AutoChatTable, AReadOnlyOrCorruptDatabaseKeepsItsBytes)
{
    {
        CLocalDatabase* db = Open();
        autochat::CreateTable(db);
        ASSERT_TRUE(autochat::EnsureMemberRow(db, kOther, kRoom));
        ASSERT_EQ(autochat::StoreLine(db, kOther, u"kept"), StoreResult::kStored);
        CLocalDatabase::DeleteInstance();
    }
    ::chmod(path_.c_str(), 0444);
    const std::string before = FileBytes(path_);
    {
        CLocalDatabase* db = Open();
        // The owner of every file may still write a read-only one: the connection refuses writes.
        if (::geteuid() == 0) { ASSERT_TRUE(db->Execute(u"PRAGMA query_only = 1")); }
        EXPECT_FALSE(autochat::EnsureMemberRow(db, kOwn, kRoom));
        // No row could be made: nothing is stored and nothing claims the row is full.
        EXPECT_EQ(autochat::StoreLine(db, kOwn, u"new"), StoreResult::kFailed);
        EXPECT_EQ(autochat::StoreLine(db, kOther, u"new"), StoreResult::kFailed);
        EXPECT_FALSE(autochat::ClearLine(db, kOther, u"kept"));
        std::vector<std::u16string> lines;
        autochat::LoadAutoChat(db, kOther, &lines);
        EXPECT_EQ(lines, std::vector<std::u16string>{u"kept"});
        CLocalDatabase::DeleteInstance();
    }
    EXPECT_EQ(FileBytes(path_), before);
    ::chmod(path_.c_str(), 0644);

    std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(4096, '\x5A');
    const std::string corrupt = FileBytes(path_);
    {
        CLocalDatabase* db = Open();
        EXPECT_FALSE(autochat::CreateTable(db));
        EXPECT_FALSE(autochat::EnsureMemberRow(db, kOwn, kRoom));
        EXPECT_EQ(autochat::StoreLine(db, kOwn, u"new"), StoreResult::kFailed);
        EXPECT_FALSE(autochat::ClearLine(db, kOwn, u"new"));
        std::vector<std::u16string> lines{u"stale"};
        autochat::LoadAutoChat(db, kOwn, &lines);
        EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(FileBytes(path_), corrupt);

    // Without a database nothing is done.
    EXPECT_EQ(autochat::StoreLine(nullptr, kOwn, u"new"), StoreResult::kFailed);
    EXPECT_FALSE(autochat::EnsureMemberRow(nullptr, kOwn, kRoom));
}

}  // namespace
