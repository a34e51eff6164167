// Temporary file names in the private runtime folder: the prefix cut to three characters, the
// file created empty and private, no name handed out twice, a given number only named.
#include "platform/base/text.h"
#include "platform/sys/runtime_dir.h"
#include "platform/sys/temp_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <set>
#include <string>

namespace {

// Checks both uses of the number given to GetTempFileNameW: with 0 it picks a number itself and
// creates the file, so name, size and mode can be read from disk; another number is just formatted
// into the name. A return of 0 means failure. The first test works in the real runtime folder and
// unlinks its own files.
TEST(GetTempFileName, CreatesUniquePrivateFilesInTheFolder)
{
    char16_t folder[261] = {};
    const DWORD n = GetTempPathW(261, folder);
    ASSERT_GT(n, 0u);
    const std::string base = plat::Utf16ToUtf8(folder);
    ASSERT_EQ(base, plat::sys::PrivateRuntimeFolder() + "/");
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char16_t name[260] = {};
        const UINT unique = GetTempFileNameW(folder, u"kofxyz", 0, name);
        ASSERT_NE(unique, 0u);
        const std::string path = plat::Utf16ToUtf8(name);
        EXPECT_TRUE(std::regex_match(path, std::regex(base + "kof[0-9A-F]{1,4}\\.tmp"))) << path;
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(path);
    }
    // A set drops repeats, so 50 entries after 50 rounds show that no name came back twice.
    EXPECT_EQ(names.size(), 50u);
    for (const std::string& p : names) ::unlink(p.c_str());
}

TEST(GetTempFileName, GivenNumberOnlyNames)
{
    platform_test::TempDir dir;
    char16_t name[260] = {};
    EXPECT_EQ(GetTempFileNameW(plat::Utf8ToUtf16(dir.path()).c_str(), u"kof", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(plat::Utf16ToUtf8(name), dir / "kof1A2B.tmp");
    struct stat st { };
    EXPECT_NE(::stat((dir / "kof1A2B.tmp").c_str(), &st), 0);
}

TEST(GetTempFileName, FolderThatCannotHoldAFileFails)
{
    char16_t name[260] = {};
    EXPECT_EQ(GetTempFileNameW(u"/nonexistent-folder-of-orma/", u"kof", 0, name), 0u);
    // 300 characters cannot fit the 260 of the name buffer.
    EXPECT_EQ(GetTempFileNameW(std::u16string(300, u'a').c_str(), u"kof", 0, name), 0u);
}

}  // namespace
