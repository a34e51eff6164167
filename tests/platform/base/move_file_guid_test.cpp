// Moving files the Windows way (the flags' table, across file systems through /dev/shm when it is
// another one) and random identifiers (version and variant bits, no repeats).
#include "platform/base/guid.h"
#include "platform/base/move_file.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// A file that cannot be opened gives "<missing>" and an empty one gives "", so the tests can tell
// a moved file from an emptied one.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct MoveCase {
    const char* name;
    bool targetExists;
    DWORD flags;
    BOOL result;
    DWORD error;  // when it fails
};

TEST(MoveFileEx, FlagsOnOneFileSystem)
{
    for (const MoveCase c :
         {MoveCase{"new target", false, 0, TRUE, 0},
          MoveCase{"existing target kept", true, 0, FALSE, ERROR_ALREADY_EXISTS},
          MoveCase{"existing target replaced", true, MOVEFILE_REPLACE_EXISTING, TRUE, 0},
          MoveCase{"replace and copy", true, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, TRUE, 0}}) {
        SCOPED_TRACE(c.name);
        platform_test::TempDir dir;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the move.
        std::ofstream(dir / "a") << "source";
        if (c.targetExists) std::ofstream(dir / "b") << "target";
        // Clears what an earlier row left behind, so the error checked below must come from this
        // call.
        SetLastError(0);
        EXPECT_EQ(MoveFileExW(W(dir / "a").c_str(), W(dir / "b").c_str(), c.flags), c.result);
        if (c.result) {
            EXPECT_EQ(Read(dir / "b"), "source");
            EXPECT_EQ(Read(dir / "a"), "<missing>");
        } else {
            // A failed move must leave both files as they were, not just report the error.
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(Read(dir / "a"), "source");
            EXPECT_EQ(Read(dir / "b"), "target");
        }
    }
}

TEST(MoveFileEx, MissingSourceFails)
{
    platform_test::TempDir dir;
    EXPECT_FALSE(MoveFileExW(W(dir / "none").c_str(), W(dir / "b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(MoveFileEx, AcrossFileSystemsOnlyWithCopyAllowed)
{
    platform_test::TempDir here;
    // The tests need two directories on different devices; st_dev tells them apart, and the test
    // is skipped when they match or either one is unusable.
    platform_test::TempDir there("/dev/shm");
    struct stat a {
    }, b{};
    if (there.path().empty() || ::stat(here.path().c_str(), &a) != 0 || ::stat(there.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    std::ofstream(here / "a") << "payload";
    std::ofstream(there / "b") << "old";
    // Permission to replace is not enough between devices: without MOVEFILE_COPY_ALLOWED the call
    // fails before touching either file.
    EXPECT_FALSE(MoveFileExW(W(here / "a").c_str(), W(there / "b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(there / "b"), "old");
    EXPECT_EQ(Read(here / "a"), "payload");
    EXPECT_TRUE(
        MoveFileExW(W(here / "a").c_str(), W(there / "b").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(Read(there / "b"), "payload");
    // After a copy the source has to be removed as well, or the move would leave two files.
    EXPECT_EQ(Read(here / "a"), "<missing>");
}

TEST(CoCreateGuid, RandomIdentifierBits)
{
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The version is the top four bits of Data3: 0x4abc >> 12 is 4.
        EXPECT_EQ(g.Data3 >> 12, 4);
        // The variant is the top two bits, binary 10, so this byte lies between 0x80 and 0xBF.
        EXPECT_EQ(g.Data4[0] >> 6, 2);
        // The length is given because the raw bytes may contain zeros.
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
