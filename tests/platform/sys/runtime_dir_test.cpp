// The private runtime folder: the user's runtime folder when it is ours, else a 0700 folder of
// ours under the temporary folder; links and other users' folders are refused.
#include "platform/base/text.h"
#include "platform/sys/runtime_dir.h"
#include "../base/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test starts without XDG_RUNTIME_DIR and with TMPDIR in a private folder, so the fallback
// under tmp_ is used unless the test sets more. The environment belongs to the whole process,
// hence the clean-up in TearDown.
class RuntimeDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("TMPDIR");
    }
    // lstat describes a link itself, not its target. A missing path leaves st zeroed and gives 0,
    // which no check for 0700 accepts.
    static unsigned Mode(const std::string& path)
    {
        struct stat st { };
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    platform_test::TempDir tmp_;
    platform_test::TempDir runtime_;
};

TEST_F(RuntimeDir, TheUsersRuntimeFolderWhenItIsOurs)
{
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), runtime_.path() + "/orma");
    EXPECT_EQ(Mode(runtime_.path() + "/orma"), 0700u);
    // A runtime folder open to others is not used.
    ::chmod(runtime_.path().c_str(), 0755);
    // The second call gives a different answer, so the folder is judged anew each time and not
    // remembered.
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), tmp_.path() + "/orma-" + std::to_string(::geteuid()));
}

TEST_F(RuntimeDir, ElseAFolderOfOursUnderTheTemporaryFolder)
{
    const std::string expected = tmp_.path() + "/orma-" + std::to_string(::geteuid());
    // The call creates the folder as well as naming it; for effective user 1000 it would be
    // "orma-1000".
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), expected);
    EXPECT_EQ(Mode(expected), 0700u);
    // Access that others gained is taken away again.
    ::chmod(expected.c_str(), 0777);
    // The fallback folder is repaired and kept, while a runtime folder that is too open is passed
    // over.
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), expected);
    EXPECT_EQ(Mode(expected), 0700u);
    // A relative temporary folder is not used.
    ::setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), "/tmp/orma-" + std::to_string(::geteuid()));
}

TEST_F(RuntimeDir, ALinkInItsPlaceIsRefused)
{
    const std::string place = tmp_.path() + "/orma-" + std::to_string(::geteuid());
    // The link leads to a folder of our own, so the refusal is due to the link itself.
    ASSERT_EQ(::symlink(runtime_.path().c_str(), place.c_str()), 0);
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), "");
    char16_t buffer[300];
    // Without a private folder there is no temporary path either, and 0 is the failure answer.
    EXPECT_EQ(GetTempPathW(300, buffer), 0u);
}

TEST_F(RuntimeDir, AnotherUsersFolderIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const std::string place = tmp_.path() + "/orma-0";
    ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
    // Any owner other than root would do here.
    ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
    EXPECT_EQ(plat::sys::PrivateRuntimeFolder(), "");
    EXPECT_FALSE(plat::sys::IsOwnPrivateFolder(place, true));
}

TEST_F(RuntimeDir, TempPathHasATrailingSlashAndReportsTheSizeItNeeds)
{
    const std::u16string expected = plat::Utf8ToUtf16(tmp_.path() + "/orma-" + std::to_string(::geteuid()) + "/");
    const DWORD needed = GetTempPathW(0, nullptr);
    // A buffer that is too small yields the size with the terminator, success the length without
    // it: a path of 10 characters gives 11, then 10.
    EXPECT_EQ(needed, expected.size() + 1);
    char16_t small[4];
    EXPECT_EQ(GetTempPathW(4, small), needed);
    // The filler proves that the terminator checked below was written by the call.
    std::u16string buffer(needed, u'?');
    EXPECT_EQ(GetTempPathW(needed, buffer.data()), needed - 1);
    EXPECT_EQ(buffer.substr(0, needed - 1), expected);
    EXPECT_EQ(buffer[needed - 1], u'\0');
}

}  // namespace
