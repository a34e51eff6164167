/*
 * Checks the file layer on real temporary folders: finding paths without regard to case, atomic
 * writes, copying, moving and removing trees. Tests of path lookup go through a fixture that
 * points the process-wide module folder at a fresh folder and resets it afterwards. Results are
 * checked on the disk as well as by return value, often by listing the whole folder, so that a
 * leftover temporary file shows.
 */
#include "platform/base/files.h"
#include "platform/base/text.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using platform_test::TempDir;

// The stream is a temporary that closes at the end of the statement, so the content is on file
// when the call returns. An existing file is cut and rewritten.
void Touch(const std::string& path, const std::string& content = "x")
{
    std::ofstream(path, std::ios::binary) << content;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A failed
// read is reported with its path and the test goes on.
std::string Slurp(const std::string& path)
{
    std::string s;
    EXPECT_TRUE(plat::ReadFile(path, s)) << path;
    return s;
}

// The module folder is shared by the whole process, so TearDown resets it before `dir` is
// destroyed and no later test looks into a folder that is gone.
class ModuleFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        plat::SetModuleFolder(dir.path());
    }
    void TearDown() override { plat::SetModuleFolder(""); }
    TempDir dir;
};

TEST(ModuleFolder, IsTheFolderOfTheRunningExecutable)
{
    const std::string folder = plat::ModuleFolder();
    ASSERT_FALSE(folder.empty());
    // Callers join names with their own slash, as the next line does, so the folder must not end
    // in one.
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(plat::FileExists(folder + "/platform_base_test"));
    // UTF-16 units and UTF-8 bytes agree in number just for plain ASCII, so this expects the build
    // folder to have such a path.
    EXPECT_EQ(plat::ModuleFolderW().size(), folder.size());
}

TEST_F(ModuleFolderTest, ResolvesWindowsPathsCaseInsensitively)
{
    ASSERT_TRUE(plat::CreateDirectories(dir / "skins/orma"));
    Touch(dir / "skins/orma/x");
    // Two names that differ in case alone need a case-sensitive file system under the temporary
    // folder.
    ASSERT_TRUE(plat::CreateDirectories(dir / "Exact"));
    ASSERT_TRUE(plat::CreateDirectories(dir / "exact"));
    struct Case {
        std::u16string in;
        std::string out;
    };
    // A leading backslash still means the module folder, runs of separators count as one, and a
    // trailing separator is kept as a slash. For EXACT both folders match, and "Exact" wins
    // because 'E' (0x45) sorts before 'e' (0x65).
    const std::vector<Case> cases = {
        {u"Skins\\Orma\\x", dir / "skins/orma/x"},
        {u"\\SKINS\\orma\\X", dir / "skins/orma/x"},
        {u"\\skins\\ui\\", dir / "skins/ui/"},  // missing component kept as written
        {u"Skins\\Orma\\Missing\\y.bmp", dir / "skins/orma/Missing/y.bmp"},
        {u"Exact", dir / "Exact"},  // the exact case wins when it exists
        {u"exact", dir / "exact"},
        {u"EXACT", dir / "Exact"},  // otherwise the first match in byte order
        {u"skins//orma\\\\x", dir / "skins/orma/x"},
        {u"", dir.path()},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::ResolvePath(c.in), c.out);
    // A path under the module folder, and any other absolute path, stays absolute.
    EXPECT_EQ(plat::ResolvePath(dir.path() + "\\Skins\\ORMA\\x"), dir / "skins/orma/x");
    EXPECT_EQ(plat::ResolvePath(dir.path() + "/SKINS/orma/X"), dir / "skins/orma/x");
    // Nothing here exists to match against, so the path must come back unchanged and not be put
    // under the module folder.
    EXPECT_EQ(plat::ResolvePath(std::string("/no-such-root-folder/a")), "/no-such-root-folder/a");
}

TEST_F(ModuleFolderTest, ResolvesInAFolderOfManyEntriesAndThroughParentSteps)
{
    // More names than one read of a folder returns: the match may come in any of the reads.
    ASSERT_TRUE(plat::CreateDirectories(dir / "many"));
    // The names share a long prefix and differ in the number alone, so a lookup must compare them
    // to the last character.
    for (int i = 0; i < 400; ++i) Touch(dir / ("many/entry-with-a-long-name-to-fill-the-folder-" + std::to_string(i)));
    Touch(dir / "many/zz-Last.gif");
    ASSERT_TRUE(plat::CreateDirectories(dir / "skins/orma"));
    struct Case {
        std::u16string in;
        std::string out;
    };
    // A ".." step stays in the result and is not folded away, while the names before and after it
    // still get their case from the disk.
    const std::vector<Case> cases = {
        {u"MANY\\ZZ-LAST.GIF", dir / "many/zz-Last.gif"},
        {u"many\\ENTRY-WITH-A-LONG-NAME-TO-FILL-THE-FOLDER-399",
         dir / "many/entry-with-a-long-name-to-fill-the-folder-399"},
        {u"many\\zz-last.bmp", dir / "many/zz-last.bmp"},  // missing: kept as written
        {u"many\\..\\skins\\Orma", dir / "many/../skins/orma"},
        {u"many\\..\\skins\\orma", dir / "many/../skins/orma"},
        {u"Many\\..\\Skins\\orma\\", dir / "many/../skins/orma/"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::ResolvePath(c.in), c.out) << plat::Utf16ToUtf8(c.in);
}

TEST_F(ModuleFolderTest, WriteFileAtomicReplacesWholeAndLeavesNoTemporaryFile)
{
    const std::string f = dir / "a.ini";
    ASSERT_TRUE(plat::WriteFileAtomic(f, "first"));
    // The mode is changed between the two writes, so the second has to carry it over to the new
    // content.
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    // The explicit length 6 keeps the zero byte inside the text; a write that stopped at it would
    // store three bytes.
    ASSERT_TRUE(plat::WriteFileAtomic(f, std::string("sec\0nd", 6)));
    EXPECT_EQ(Slurp(f), std::string("sec\0nd", 6));
    EXPECT_EQ(plat::FileSize(f), 6);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file keeps its mode
    EXPECT_EQ(plat::ListDirectory(dir.path()), std::vector<std::string>{"a.ini"});
    // Both failures below must also clean up after themselves, which the listing after them
    // proves.
    EXPECT_FALSE(plat::WriteFileAtomic(dir / "no/such/folder/b", "x"));
    EXPECT_FALSE(plat::WriteFileAtomic(dir.path(), "x"));  // a folder is not replaced
    EXPECT_EQ(plat::ListDirectory(dir.path()), std::vector<std::string>{"a.ini"});
}

TEST_F(ModuleFolderTest, ExistenceSizeDeleteAndCopy)
{
    const std::string f = dir / "f";
    Touch(f, "hello");
    EXPECT_TRUE(plat::FileExists(f));
    EXPECT_FALSE(plat::FileExists(dir.path()));
    EXPECT_TRUE(plat::DirectoryExists(dir.path()));
    EXPECT_FALSE(plat::DirectoryExists(f));
    EXPECT_EQ(plat::FileSize(dir / "missing"), -1);
    // The last argument refuses an existing target. It makes no difference here, as "g" is new;
    // with "h" below, true fails and keeps "old", false overwrites it.
    EXPECT_TRUE(plat::CopyFilePath(f, dir / "g", true));
    EXPECT_EQ(Slurp(dir / "g"), "hello");
    Touch(dir / "h", "old");
    EXPECT_FALSE(plat::CopyFilePath(f, dir / "h", true));
    EXPECT_EQ(Slurp(dir / "h"), "old");
    EXPECT_TRUE(plat::CopyFilePath(f, dir / "h", false));
    EXPECT_EQ(Slurp(dir / "h"), "hello");
    EXPECT_FALSE(plat::CopyFilePath(dir / "missing", dir / "i", false));
    EXPECT_TRUE(plat::DeleteFilePath(f));
    // The second delete fails because the file is already gone; unlike RemoveTree, a missing
    // target is not a success.
    EXPECT_FALSE(plat::DeleteFilePath(f));
    EXPECT_FALSE(plat::DeleteFilePath(dir.path()));
    EXPECT_TRUE(plat::RenamePath(dir / "g", dir / "k"));
    // "f" was deleted, "g" renamed to "k", and the failed copy must not have left an empty "i".
    EXPECT_EQ(plat::ListDirectory(dir.path()), (std::vector<std::string>{"h", "k"}));
    EXPECT_TRUE(plat::CreateDirectories(dir / "p/q/r"));
    // Creating folders that already exist counts as success.
    EXPECT_TRUE(plat::CreateDirectories(dir / "p/q/r"));
    EXPECT_TRUE(plat::DirectoryExists(dir / "p/q/r"));
    EXPECT_FALSE(plat::CreateDirectories(dir / "h/sub"));  // a file is in the way
}

TEST(MovePath, WithinOneFileSystem)
{
    TempDir dir;
    Touch(dir / "a", "data");
    EXPECT_TRUE(plat::MovePath(dir / "a", dir / "b"));
    EXPECT_FALSE(plat::FileExists(dir / "a"));
    EXPECT_EQ(Slurp(dir / "b"), "data");
    EXPECT_FALSE(plat::MovePath(dir / "missing", dir / "c"));
}

// A rename cannot cross file systems, so the move has to copy and then delete. On one file system
// the rename would succeed and the copy would go untested, hence the skip.
TEST(MovePath, AcrossFileSystemsCopiesThenDeletes)
{
    TempDir a("/tmp");
    TempDir b("/dev/shm");
    struct stat sa, sb;
    if (b.path().empty() || stat(a.path().c_str(), &sa) != 0 || stat(b.path().c_str(), &sb) != 0 ||
        sa.st_dev == sb.st_dev)
        GTEST_SKIP() << "needs /tmp and /dev/shm on different file systems";
    Touch(a / "file", "payload");
    // The copy is a new file, so its mode must be set from the source.
    ASSERT_EQ(chmod((a / "file").c_str(), 0640), 0);
    EXPECT_TRUE(plat::MovePath(a / "file", b / "file"));
    EXPECT_FALSE(plat::FileExists(a / "file"));
    EXPECT_EQ(Slurp(b / "file"), "payload");
    struct stat st;
    ASSERT_EQ(stat((b / "file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_TRUE(plat::CreateDirectories(a / "tree/sub"));
    Touch(a / "tree/sub/leaf", "leaf");
    Touch(a / "tree/top", "top");
    // The link target is relative, so in the moved tree it leads to the moved leaf. The source
    // tree is gone by the time it is read.
    ASSERT_EQ(symlink("sub/leaf", (a / "tree/link").c_str()), 0);
    EXPECT_TRUE(plat::MovePath(a / "tree", b / "tree"));
    EXPECT_FALSE(plat::DirectoryExists(a / "tree"));
    EXPECT_EQ(Slurp(b / "tree/sub/leaf"), "leaf");
    EXPECT_EQ(Slurp(b / "tree/top"), "top");
    EXPECT_EQ(Slurp(b / "tree/link"), "leaf");
    // Nothing but the two moved items may remain, so no half-made copy is left beside them.
    EXPECT_EQ(plat::ListDirectory(b.path()), (std::vector<std::string>{"file", "tree"}));
}

TEST(RemoveTree, RefusesBasesThatCouldWipeATree)
{
    TempDir dir;
    Touch(dir / "keep");
    // The list has spellings of the root and of a top-level folder, a relative name, and paths
    // whose ".." steps climb out of the folder they start in.
    const std::vector<std::string> refused = {
        "", "/", "//", "/tmp", "tmp", "/./tmp/", dir.path() + "/..", dir.path() + "/x/../.."};
    for (const auto& bad : refused) {
        EXPECT_FALSE(plat::RemoveTree(bad)) << bad;
    }
    EXPECT_TRUE(plat::FileExists(dir / "keep"));
}

TEST(RemoveTree, DeletesEverythingButFollowsNoLink)
{
    TempDir dir;
    TempDir outside;
    Touch(outside / "precious", "p");
    ASSERT_TRUE(plat::CreateDirectories(dir / "t/a/b"));
    Touch(dir / "t/a/b/f");
    Touch(dir / "t/g");
    // The link inside the tree leads to a folder outside it. Removal must delete the link and not
    // walk through it, or "precious" would be lost.
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "t/a/out").c_str()), 0);
    EXPECT_TRUE(plat::RemoveTree(dir / "t"));
    EXPECT_FALSE(plat::DirectoryExists(dir / "t"));
    EXPECT_EQ(Slurp(outside / "precious"), "p");
    EXPECT_TRUE(plat::RemoveTree(dir / "t"));  // already gone
}

}  // namespace
