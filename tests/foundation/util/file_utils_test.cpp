// File hashing, folder creation and the process helpers.
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <random>

extern char** environ;

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// md5sum's answer for a file, as an independent reference.
std::string Md5Sum(const std::string& path)
{
    const std::string command = "md5sum '" + path + "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return {};
    char buf[128] = {};
    const std::size_t n = std::fread(buf, 1, sizeof(buf) - 1, p);
    ::pclose(p);
    return std::string(buf, n).substr(0, 32);
}

TEST(Md5Hex, StringsAndFilesEqualMd5sum)
{
    EXPECT_EQ(Md5HexOfString(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5HexOfString("abc"), "900150983cd24fb0d6963f7d28e17f72");

    TempFolder folder;
    std::mt19937 rng(99);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{3 * 65536 + 17}}) {
        std::string data(size, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        const std::string path = folder / ("file" + std::to_string(size) + ".bin");
        WriteWholeFile(path, data);
        EXPECT_EQ(Md5HexOfFile(W(path)), Md5Sum(path)) << size;
        EXPECT_EQ(Md5HexOfFile(W(path)), Md5HexOfString(data)) << size;
    }
    EXPECT_EQ(Md5HexOfFile(W(folder / "missing.bin")), "");
    EXPECT_EQ(Md5HexOfFile(W(folder.path())), "") << "a folder is not a file";
    EXPECT_EQ(Md5HexOfFile(u""), "");
}

TEST(CreateDirectoryTree, CreatesMissingParentsAndAcceptsExistingFolders)
{
    TempFolder folder;
    const std::string deep = folder / "a/b/c";
    ASSERT_TRUE(CreateDirectoryTree(W(deep), 0x80));
    EXPECT_TRUE(std::filesystem::is_directory(deep));

    // Program-style separators work as well.
    const std::string windowsStyle = folder.path() + "\\LocalSave\\shots";
    ASSERT_TRUE(CreateDirectoryTree(W(windowsStyle), 0x80));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "LocalSave/shots"));

    // An existing folder with further mode bits (read-only) still counts as a folder.
    ::chmod(deep.c_str(), 0555);
    EXPECT_TRUE(CreateDirectoryTree(W(deep), 0x80));
    ::chmod(deep.c_str(), 0755);

    // A file in the way cannot become a folder.
    WriteWholeFile(folder / "plain", "x");
    EXPECT_FALSE(CreateDirectoryTree(W(folder / "plain"), 0x80));
    EXPECT_FALSE(CreateDirectoryTree(W(folder / "plain/below"), 0x80));
    EXPECT_FALSE(CreateDirectoryTree(u"", 0x80));
}

// A copy of `sleep` under a name no other process on the machine has.
class OwnChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsigned char r[4];
        ASSERT_EQ(getrandom(r, sizeof(r), 0), 4);
        char name[32];
        // Short enough (<= 15 bytes) that even the kernel's short name shows it whole.
        std::snprintf(name, sizeof(name), "orkt%02x%02x%02x%02x", r[0], r[1], r[2], r[3]);
        name_ = name;
        exe_ = folder_ / name_;
        std::filesystem::copy_file("/bin/sleep", exe_);
        ::chmod(exe_.c_str(), 0755);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Start()
    {
        std::string arg0 = exe_, arg1 = "60";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, exe_.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    TempFolder folder_;
    std::string name_;
    std::string exe_;
    pid_t pid_ = -1;
};

TEST_F(OwnChild, FoundByNameAndEndedOnlyByItsName)
{
    ASSERT_FALSE(IsProcessRunning(W(name_)));
    pid_ = Start();
    ASSERT_GT(pid_, 0);
    // The child shows its new name once exec has happened; wait for that (bounded).
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = IsProcessRunning(W(name_));
        if (!seen) ::usleep(10000);
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(IsProcessRunning(W(name_ + ".exe"))) << "the Windows suffix is ignored";

    // Another unique name ends nothing.
    EXPECT_EQ(KillProcessByName(W(name_ + "x")), 1);
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the child must still run";

    EXPECT_EQ(KillProcessByName(W(name_)), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(IsProcessRunning(W(name_)));
}

}  // namespace
