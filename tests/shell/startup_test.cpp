// Start-up and shut-down of the whole program, as processes: the test build of the client runs in
// a module folder of its own (a copy of the executable with links to the generated data), with
// the start-up trace, the message-box log and real clicks on its windows chosen by the
// environment. Every way InitInstance answers FALSE is a row of one table; the good start runs
// the age notice, then the login window, and ends through ExitInstance.
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_test::TempDir;

// "InitInstance 1" .. "InitInstance n", then the nine shut-down steps.
std::string Trace(int lastInitStep)
{
    std::string t;
    for (int i = 1; i <= lastInitStep; ++i) t += "InitInstance " + std::to_string(i) + "\n";
    for (int i = 1; i <= 9; ++i) t += "ExitInstance " + std::to_string(i) + "\n";
    return t;
}

// A module folder: the test build and the generated data beside it (the skin only when asked).
std::string MakeModuleFolder(const TempDir& dir, bool withSkin)
{
    const fs::path run = app_test::kRunDir;
    fs::copy_file(run / "app_test_shell", fs::path(dir.path()) / "app_test_shell");
    std::vector<const char*> links = {"skins", "resource", "icons", "dmprpt.exe"};
    if (withSkin) links.push_back("Skins");
    for (const char* name : links) fs::create_directory_symlink(run / name, fs::path(dir.path()) / name);
    return dir.path();
}

struct ShellRun {
    int exitCode = -1;
    std::string trace;
    std::string boxes;
};

ShellRun RunShell(const std::string& folder, const std::string& env)
{
    const std::string trace = folder + "/trace.txt";
    const std::string boxes = folder + "/boxes.txt";
    const std::string command = "cd '" + folder + "' && env QT_QPA_PLATFORM=offscreen ORMA_STARTUP_TRACE='" + trace +
                                "' ORMA_MSGBOX_LOG='" + boxes + "' ORMA_MSGBOX_SCRIPT=ok " + env +
                                " timeout 60 ./app_test_shell > shell.log 2>&1";
    ShellRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.trace = app_test::ReadText(trace);
    r.boxes = app_test::ReadText(boxes);
    return r;
}

struct FalseRow {
    const char* name;
    bool withSkin;
    bool noRemind;  // "NoRemind" 1 already: no age notice
    const char* env;
    int lastInitStep;  // the step whose FALSE ends the start
    const char* box;   // a line of the message-box log, or ""
};

void PrintTo(const FalseRow& row, std::ostream* os) { *os << row.name; }

class StartupFalsePaths : public ::testing::TestWithParam<FalseRow> { };

TEST_P(StartupFalsePaths, EndThroughExitInstance)
{
    const FalseRow& row = GetParam();
    TempDir dir;
    const std::string folder = MakeModuleFolder(dir, row.withSkin);
    if (row.noRemind) app_test::WriteNoRemindSetting(folder);
    const ShellRun r = RunShell(folder, row.env);
    EXPECT_EQ(r.trace, Trace(row.lastInitStep));
    EXPECT_EQ(r.exitCode, 0) << app_test::ReadText(fs::path(folder) / "shell.log");
    if (*row.box) {
        EXPECT_NE(r.boxes.find(row.box), std::string::npos) << r.boxes;
    } else {
        EXPECT_EQ(r.boxes, "");
    }
    if (row.lastInitStep >= 10) {
        // Converted before any key was read, and kept so.
        EXPECT_EQ(app_test::Capture("file -b '" + folder + "/usersetting.ini'")
                      .rfind("Unicode text, UTF-16, little-endian", 0),
                  0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    App, StartupFalsePaths,
    ::testing::Values(FalseRow{"SkinMissing", false, false, "", 2,
                               "\tFailed to set the ui path or the ui path isn't exist!\tOK\tOK"},
                      FalseRow{"NoOwnUserRecord", true, false, "ORMA_TEST_SESSION=noinit", 9, ""},
                      FalseRow{"NoticeRefused", true, false, "ORMA_TEST_CLICKS='适龄提示:1180'", 11, ""},
                      FalseRow{"NoticeClosed", true, false, "ORMA_TEST_CLICKS='适龄提示:1179'", 11, ""},
                      FalseRow{"LoginClosed", true, true, "ORMA_TEST_CLICKS='Tolve视频社区:1063'", 14, ""},
                      FalseRow{"FrameNotCreated", true, true, "ORMA_TEST_LOGIN=noframe", 16, ""}),
    [](const ::testing::TestParamInfo<FalseRow>& info) { return std::string(info.param.name); });

// The first start shows the age notice, then the login window; the notice's box writes
// "NoRemind" 1, so the second start goes straight to the login window.
TEST(Startup, TheNoticeShowsOnceThenTheLoginWindow)
{
    TempDir dir;
    const std::string folder = MakeModuleFolder(dir, true);
    ShellRun first = RunShell(folder, "ORMA_TEST_CLICKS='适龄提示:1181,Tolve视频社区:1063'");
    EXPECT_EQ(first.trace, Trace(14));
    EXPECT_EQ(first.exitCode, 0);
    const std::string setting = app_test::Capture("file -b '" + folder + "/usersetting.ini'");
    EXPECT_EQ(setting.rfind("Unicode text, UTF-16, little-endian", 0), 0u) << setting;

    fs::remove(fs::path(folder) / "trace.txt");
    // Only the login window is clicked: a notice would wait until the time-out.
    ShellRun second = RunShell(folder, "ORMA_TEST_CLICKS='Tolve视频社区:1063'");
    EXPECT_EQ(second.trace, Trace(14));
    EXPECT_EQ(second.exitCode, 0);
}

}  // namespace
