// The local database wrapper: statements serialise on the named mutex across processes (a helper
// process holds it until told through a pipe), the table creation rule, null statements, a second
// open, and the rows handed to a query's callback.
#include "app/local_database.h"
#include "app_test_support.h"
#include "platform/base/text.h"
#include "platform/sys/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// A helper process that takes the database mutex and waits for a line on its input before it
// lets go; it writes "held" once it holds the mutex.
class MutexHolder {
public:
    MutexHolder()
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string helper = app_test::kRunDir + "/app_mutex_holder";
            ::execl(helper.c_str(), helper.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    ~MutexHolder()
    {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Blocks until the helper says it holds the mutex.
    bool WaitHeld()
    {
        char buf[8] = {};
        std::size_t got = 0;
        while (got < 5) {
            const ssize_t n = ::read(out_, buf + got, 5 - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return std::memcmp(buf, "held\n", 5) == 0;
    }
    void Release() { (void)!::write(in_, "go\n", 3); }
    int Finish()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    void Kill()
    {
        ::kill(pid_, SIGKILL);
        Finish();
    }
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

// The inode of the mutex's lock file, and whether /proc/locks shows a process of ours blocked on it.
bool WaiterBlockedOnLockFile(const std::string& lockFile)
{
    struct stat st { };
    if (::stat(lockFile.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    const std::string pid = " " + std::to_string(::getpid()) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(pid) != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

class LocalDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A runtime folder of this test alone: its mutex meets no other test's.
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::chmod(dir_.path().c_str(), 0700);
        db_ = dir_ / "omlocal.db";
    }
    std::string Cli(const std::string& sql)
    {
        return app_test::Capture("sqlite3 -batch '" + db_ + "' \"" + sql + "\"");
    }

    app_test::TempDir dir_;
    std::string db_;
};

TEST_F(LocalDatabase, AStatementWaitsForAnotherProcessHoldingTheMutex)
{
    CLocalDatabase db;
    ASSERT_TRUE(db.Usable());
    db.Open(W(db_).c_str());
    ASSERT_TRUE(db.IsOpen());
    ASSERT_TRUE(db.Execute(u"CREATE TABLE t(v TEXT)"));

    MutexHolder holder;
    ASSERT_TRUE(holder.WaitHeld());
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        EXPECT_TRUE(db.Execute(u"INSERT INTO t VALUES('after the holder')"));
        done = true;
    });
    // The statement is blocked on the lock file, not merely slow to start.
    const std::string lockFile = plat::sys::NamedMutexLockFile(kLocalDatabaseMutexName);
    while (!WaiterBlockedOnLockFile(lockFile)) std::this_thread::yield();
    EXPECT_FALSE(done.load());
    EXPECT_EQ(Cli("SELECT count(*) FROM t"), "0\n");
    holder.Release();
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(Cli("SELECT v FROM t"), "after the holder\n");
}

TEST_F(LocalDatabase, AKilledHolderLetsTheWaiterGoOn)
{
    CLocalDatabase db;
    db.Open(W(db_).c_str());
    MutexHolder holder;
    ASSERT_TRUE(holder.WaitHeld());
    std::thread waiter([&] { EXPECT_TRUE(db.Execute(u"CREATE TABLE k(v)")); });
    const std::string lockFile = plat::sys::NamedMutexLockFile(kLocalDatabaseMutexName);
    while (!WaiterBlockedOnLockFile(lockFile)) std::this_thread::yield();
    holder.Kill();
    waiter.join();
    EXPECT_EQ(Cli("SELECT name FROM sqlite_master"), "k\n");
}

TEST_F(LocalDatabase, ANullStatementNeverTouchesTheMutex)
{
    CLocalDatabase db;
    db.Open(W(db_).c_str());
    MutexHolder holder;
    ASSERT_TRUE(holder.WaitHeld());
    // Were the mutex waited for, these calls would not come back while the helper holds it.
    EXPECT_FALSE(db.Execute(nullptr));
    EXPECT_FALSE(db.Query(nullptr, nullptr, nullptr));
    holder.Release();
    EXPECT_EQ(holder.Finish(), 0);
}

TEST_F(LocalDatabase, CreateTableOnAnExistingTableIsFalseAndChangesNothing)
{
    CLocalDatabase db;
    db.Open(W(db_).c_str());
    const std::map<std::u16string, std::u16string> tables = {
        {u"Tab_Automatic_Chat", u"CREATE TABLE Tab_Automatic_Chat(id INTEGER PRIMARY KEY, text TEXT)"}};
    EXPECT_TRUE(db.CreateTable(tables));
    ASSERT_TRUE(db.Execute(u"INSERT INTO Tab_Automatic_Chat(text) VALUES('你好')"));
    const std::string schema = Cli(".schema Tab_Automatic_Chat");
    EXPECT_FALSE(db.CreateTable(tables));
    EXPECT_EQ(Cli(".schema Tab_Automatic_Chat"), schema);
    EXPECT_EQ(Cli("SELECT text FROM Tab_Automatic_Chat"), "你好\n");
    // Any other failure is false too (the statements after it still run).
    EXPECT_FALSE(db.CreateTable({{u"a", u"CREATE TABLEX broken"}, {u"b", u"CREATE TABLE b(x)"}}));
    EXPECT_EQ(Cli("SELECT name FROM sqlite_master WHERE name = 'b'"), "b\n");
}

TEST_F(LocalDatabase, OpenTwiceClosesTheFirstConnection)
{
    auto openCount = [](const std::string& path) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(e.path(), ec).string() == path) ++n;
        }
        return n;
    };
    CLocalDatabase db;
    const std::string second = dir_ / "second.db";
    db.Open(W(db_).c_str());
    ASSERT_TRUE(db.Execute(u"CREATE TABLE one(x)"));
    EXPECT_EQ(openCount(db_), 1);
    db.Open(W(second).c_str());
    EXPECT_EQ(openCount(db_), 0);
    ASSERT_TRUE(db.Execute(u"CREATE TABLE two(x)"));
    EXPECT_EQ(Cli("SELECT name FROM sqlite_master"), "one\n");
    EXPECT_EQ(app_test::Capture("sqlite3 '" + second + "' 'SELECT name FROM sqlite_master'"), "two\n");
    // A path that cannot be opened leaves no connection, and statements fail.
    db.Open(W(dir_ / "no/such/folder/x.db").c_str());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.Execute(u"SELECT 1"));
    EXPECT_EQ(openCount(second), 0);
}

TEST_F(LocalDatabase, QueryHandsUtf8ValuesAndNamesWithNullCells)
{
    CLocalDatabase db;
    db.Open(W(db_).c_str());
    ASSERT_TRUE(db.Execute(u"CREATE TABLE 聊天(名字 TEXT, v)"));
    ASSERT_TRUE(db.Execute(u"INSERT INTO 聊天 VALUES('爱丽丝', NULL)"));
    struct Seen {
        std::vector<std::string> values, names;
        std::vector<bool> nulls;
    } seen;
    auto cb = [](void* ctx, int n, char** values, char** names) {
        auto* s = static_cast<Seen*>(ctx);
        for (int i = 0; i < n; ++i) {
            s->nulls.push_back(values[i] == nullptr);
            s->values.push_back(values[i] ? values[i] : "");
            s->names.push_back(names[i]);
        }
        return 0;
    };
    EXPECT_TRUE(db.Query(u"SELECT 名字, v FROM 聊天", cb, &seen));
    ASSERT_EQ(seen.values.size(), 2u);
    EXPECT_EQ(seen.values[0], "爱丽丝");
    EXPECT_EQ(seen.names[0], "名字");
    EXPECT_FALSE(seen.nulls[0]);
    EXPECT_TRUE(seen.nulls[1]);
    EXPECT_FALSE(db.Query(u"SELECT nothing FROM nowhere", cb, &seen));
}

// Values bound to "?" places reach the file as they are, whatever they hold, and come back with
// their length; the sqlite3 tool reads what was stored.
TEST_F(LocalDatabase, BoundValuesAreStoredAndReadBackByteForByte)
{
    CLocalDatabase db;
    db.Open(W(db_).c_str());
    ASSERT_TRUE(db.Execute(u"CREATE TABLE t(k INTEGER, s TEXT, b BLOB)"));
    using V = CLocalDatabase::BoundValue;
    const std::u16string texts[] = {u"it's",  u"say \"hi\"", u"%s%d", u"a;DROP TABLE t;--", u"007", u"1e5",
                                    u"12.50", u"爱丽丝",     u""};
    std::int64_t key = 0;
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(plat::Utf16ToUtf8(text));
        ASSERT_TRUE(db.ExecuteBound(u"INSERT INTO t VALUES(?, ?, ?)",
                                    {V::Integer(++key), V::Text(text), V::Blob(std::string("a\0b", 3))}));
        std::vector<CLocalDatabase::Row> rows;
        ASSERT_TRUE(db.ExecuteBound(u"SELECT s, b, typeof(s) FROM t WHERE k = ?", {V::Integer(key)}, &rows));
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 3u);
        EXPECT_FALSE(rows[0][0].null);
        EXPECT_EQ(rows[0][0].bytes, plat::Utf16ToUtf8(text));
        EXPECT_EQ(rows[0][1].bytes, std::string("a\0b", 3));
        EXPECT_EQ(rows[0][2].bytes, "text");  // "007" and "12.50" stay texts
    }
    EXPECT_EQ(Cli("SELECT count(*) FROM t"), std::to_string(std::size(texts)) + "\n");
    EXPECT_EQ(Cli("SELECT s FROM t WHERE k = 1"), "it's\n");
    EXPECT_EQ(Cli("SELECT hex(b) FROM t WHERE k = 1"), "610062\n");
    EXPECT_EQ(Cli("SELECT s FROM t WHERE k = 8"), "爱丽丝\n");

    // NULL both ways; a statement without rows hands none.
    ASSERT_TRUE(db.ExecuteBound(u"UPDATE t SET s = ? WHERE k = ?", {V::Null(), V::Integer(2)}));
    std::vector<CLocalDatabase::Row> rows;
    ASSERT_TRUE(db.ExecuteBound(u"SELECT s FROM t WHERE k = 2", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0].null);
    rows.clear();
    EXPECT_TRUE(db.ExecuteBound(u"SELECT s FROM t WHERE k = 99", {}, &rows));
    EXPECT_TRUE(rows.empty());

    // Refused: a count of values that differs from the places, a broken statement, a second
    // statement behind the first; none of them changes the table.
    const std::string before = Cli("SELECT count(*), total(k) FROM t");
    EXPECT_FALSE(db.ExecuteBound(u"INSERT INTO t VALUES(?, ?, ?)", {V::Integer(50), V::Text(u"x")}));
    EXPECT_FALSE(db.ExecuteBound(u"INSERT INTO t VALUES(?)", {V::Integer(50), V::Text(u"x")}));
    EXPECT_FALSE(db.ExecuteBound(u"INSERT INTO nowhere VALUES(?)", {V::Integer(1)}));
    EXPECT_FALSE(db.ExecuteBound(u"DELETE FROM t WHERE k = ?; DELETE FROM t", {V::Integer(1)}));
    EXPECT_FALSE(db.ExecuteBound(nullptr, {}));
    EXPECT_EQ(Cli("SELECT count(*), total(k) FROM t"), before);
    // A step that fails (a constraint) is false.
    ASSERT_TRUE(db.Execute(u"CREATE TABLE u(k INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.ExecuteBound(u"INSERT INTO u VALUES(?)", {V::Integer(1)}));
    EXPECT_FALSE(db.ExecuteBound(u"INSERT INTO u VALUES(?)", {V::Integer(1)}));
    // Without a connection nothing runs.
    CLocalDatabase closed;
    EXPECT_FALSE(closed.ExecuteBound(u"SELECT ?", {V::Integer(1)}));
}

TEST_F(LocalDatabase, SingletonAndClose)
{
    CLocalDatabase* a = CLocalDatabase::GetInstance();
    EXPECT_EQ(a, CLocalDatabase::GetInstance());
    EXPECT_EQ(g_pLocalDb, a);
    a->Open(W(db_).c_str());
    EXPECT_TRUE(a->IsOpen());
    a->Close();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(a->Execute(u"SELECT 1"));  // no mutex any more
    CLocalDatabase::DeleteInstance();
    EXPECT_EQ(g_pLocalDb, nullptr);
}

}  // namespace
