// Opening addresses in the browser: the command-line cutting rules, and launches through
// stand-in programs that record the arguments they were given.
#include "foundation/util/browser.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

TEST(BrowserCommand, CuttingTable)
{
    struct Case {
        const char* command;
        const char* line;
    };
    const Case cases[] = {
        // Quoted path and quoted placeholder: cut at the placeholder's opening quote.
        {"\"C:\\Program Files\\Web\\web.exe\" \"%1\"", "\"C:\\Program Files\\Web\\web.exe\"  http://u/"},
        // Bare placeholder.
        {"web.exe -new %1", "web.exe -new  http://u/"},
        // No placeholder: the command, one space, the address.
        {"web.exe", "web.exe http://u/"},
        // Quoted placeholder wins over an earlier bare one.
        {"web %1x \"%1\"", "web %1x  http://u/"},
        // Desktop-entry codes count as placeholders.
        {"firefox-esr %u", "firefox-esr  http://u/"},
        {"chromium --new-window %U", "chromium --new-window  http://u/"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildBrowserCommandLine(c.command, "http://u/"), c.line) << c.command;
}

// Stand-in launchers: each records its arguments, one per line, into <folder>/<name>.args, and
// counts its runs in <folder>/<name>.runs.
class BrowserLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path().empty());
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        const char* xdgHome = std::getenv("XDG_DATA_HOME");
        savedXdgHome_ = xdgHome != nullptr ? std::optional<std::string>(xdgHome) : std::nullopt;
        std::filesystem::create_directories(folder_ / "bin");
        savedCwd_ = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(savedCwd_);
        setenv("PATH", savedPath_.c_str(), 1);
        if (savedXdgHome_) {
            setenv("XDG_DATA_HOME", savedXdgHome_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    void MakeRecorder(const std::string& name)
    {
        const std::string script = folder_ / ("bin/" + name);
        WriteWholeFile(script, "#!/bin/sh\n"
                               "out=\"" +
                                   folder_.path() + "/" + name +
                                   ".args\"\n"
                                   "echo run >> \"" +
                                   folder_.path() + "/" + name +
                                   ".runs\"\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp.$$\"\n"
                                   "/bin/mv \"$out.tmp.$$\" \"$out\"\n");
        ::chmod(script.c_str(), 0755);
    }

    void MakeProgram(const std::string& name, const std::string& body)
    {
        const std::string script = folder_ / ("bin/" + name);
        WriteWholeFile(script, "#!/bin/sh\n" + body);
        ::chmod(script.c_str(), 0755);
    }

    // Proves that a refused call started nothing: a later good call's launch is waited for, and
    // it must be the only run the launcher saw. No fixed pause is needed.
    void ExpectOnlyTheSentinelRan(const std::string& name)
    {
        const std::string sentinel = "http://sentinel.invalid/";
        EXPECT_GT(OpenUrlInBrowser(std::u16string(sentinel.begin(), sentinel.end())), 32u);
        EXPECT_EQ(RecordedArgs(name), sentinel + "\n");
        EXPECT_EQ(ReadWholeFile(folder_ / (name + ".runs")), "run\n");
    }

    // Waits (bounded) for the launched program to record its arguments.
    std::string RecordedArgs(const std::string& name)
    {
        const std::string file = folder_ / (name + ".args");
        for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ReadWholeFile(file);
    }

    TempFolder folder_;
    std::string savedPath_;
    std::optional<std::string> savedXdgHome_;
    std::filesystem::path savedCwd_;
};

const std::string kCraftedUrl =
    "http://example.invalid/?a=1;touch${IFS}PWNED1&b=$(touch PWNED2)`touch PWNED3`'\"|touch PWNED4\n";

TEST_F(BrowserLaunch, EmptyAddressStartsNothing)
{
    MakeRecorder("xdg-open");
    setenv("PATH", (folder_ / "bin").c_str(), 1);
    EXPECT_EQ(OpenUrlInBrowser(u""), 36u);
    ExpectOnlyTheSentinelRan("xdg-open");
}

TEST_F(BrowserLaunch, CraftedAddressReachesTheLauncherAsOneArgumentAndRunsNothing)
{
    MakeRecorder("xdg-open");
    setenv("PATH", (folder_ / "bin").c_str(), 1);
    ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
    EXPECT_GT(OpenUrlInBrowser(std::u16string(kCraftedUrl.begin(), kCraftedUrl.end())), 32u);
    EXPECT_EQ(RecordedArgs("xdg-open"), kCraftedUrl + "\n");
    for (const char* marker : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"}) {
        EXPECT_FALSE(std::filesystem::exists(folder_ / marker)) << marker;
    }
}

TEST_F(BrowserLaunch, AddressThatLooksLikeAnOptionIsRefused)
{
    MakeRecorder("xdg-open");
    setenv("PATH", (folder_ / "bin").c_str(), 1);
    EXPECT_LE(OpenUrlInBrowser(u"--renderer-cmd-prefix=touch /tmp/x"), 32u);
    ExpectOnlyTheSentinelRan("xdg-open");
}

TEST_F(BrowserLaunch, FallsBackToTheDefaultBrowsersCommand)
{
    // No xdg-open; xdg-mime names a desktop entry whose Exec line has a quoted program path.
    MakeRecorder("fake browser");
    MakeProgram("xdg-mime", "echo orma-test-browser.desktop\n");
    std::filesystem::create_directories(folder_ / "share/applications");
    WriteWholeFile(folder_ / "share/applications/orma-test-browser.desktop",
                   "[Desktop Entry]\nName=Test\nExec=\"" + folder_.path() +
                       "/bin/fake browser\" --new-window %u\n[Desktop Action x]\nExec=wrong\n");
    setenv("PATH", (folder_ / "bin").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ / "share").c_str(), 1);

    EXPECT_GT(OpenUrlInBrowser(std::u16string(kCraftedUrl.begin(), kCraftedUrl.end())), 32u);
    EXPECT_EQ(RecordedArgs("fake browser"), "--new-window\n" + kCraftedUrl + "\n");
    for (const char* marker : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"}) {
        EXPECT_FALSE(std::filesystem::exists(folder_ / marker)) << marker;
    }
}

TEST_F(BrowserLaunch, NoLauncherAndNoBrowserReportsFailure)
{
    setenv("PATH", (folder_ / "bin").c_str(), 1);  // empty folder
    setenv("XDG_DATA_HOME", (folder_ / "share").c_str(), 1);
    EXPECT_LE(OpenUrlInBrowser(u"http://example.invalid/"), 32u);
}

}  // namespace
