// Start-up and shut-down of the whole program, as processes: the test build of the client runs in
// a module folder of its own (a copy of the executable with links to the generated data, its own
// copy of the pack whose login hosts name a fake login server, and its own private temporary
// folder), with the start-up trace, the message-box log and real clicks on its windows chosen by
// the environment. Every way InitInstance answers FALSE is a row of one table; the good start
// runs the age notice, then the login window, and ends through ExitInstance. Each run is judged
// by what the steps leave behind: the updater swapped and the one moved aside at the last start
// removed, "usersetting.ini" with its first-start time and in UTF-16LE, the local database, the
// age notice's switch, the temporary files, the session object gone after the exit, and no
// connection left open to the login server.
#include "app_test_support.h"
#include "session_test_support.h"

#include "platform/base/ini.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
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

// A module folder: the test build and the generated data beside it (the skin only when asked), the
// pack copied with its login hosts at `loginPort`, and what the last run of an update left: the
// updater it could not delete moved aside (a folder, as a locked file that cannot be deleted is
// here), the current updater and the new one waiting.
std::string MakeModuleFolder(const TempDir& dir, bool withSkin, int loginPort)
{
    const fs::path folder = dir.path();
    app_test::MakeShellModuleFolder(folder, withSkin);
    EXPECT_TRUE(app_test::ExecSql((folder / "resource/config.db").string(),
                                  "UPDATE server_lines SET host='127.0.0.1', port=" + std::to_string(loginPort) +
                                      " WHERE entry=0"));
    fs::create_directories(folder / "OMupdate_old.exe/inside");
    std::ofstream(folder / "OMupdate_old.exe/inside/OMupdate.exe") << "locked";
    std::ofstream(folder / "OMupdate.exe") << "current";
    std::ofstream(folder / "OMupdate_new.exe") << "new";
    return dir.path();
}

struct ShellRun {
    int exitCode = -1;
    std::string trace;
    std::string boxes;
    std::string exitReport;
};

// The program's private temporary folder under the run's own runtime folder, with one file the
// exit deletes ("bo" in a ".tmp" name) and one it keeps.
std::string MakeRuntimeFolder(const std::string& folder)
{
    const fs::path runtime = fs::path(folder) / "runtime";
    fs::create_directories(runtime / "orma");
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(runtime / "orma", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(runtime / "orma/upboard1.tmp") << "x";
    std::ofstream(runtime / "orma/kept.tmp") << "x";
    return runtime.string();
}

ShellRun RunShell(const std::string& folder, const std::string& env)
{
    const std::string trace = folder + "/trace.txt";
    const std::string boxes = folder + "/boxes.txt";
    const std::string exitReport = folder + "/exit.txt";
    std::error_code ec;
    fs::remove(exitReport, ec);
    const std::string runtime = MakeRuntimeFolder(folder);
    const std::string command = "cd '" + folder + "' && env QT_QPA_PLATFORM=offscreen ORMA_STARTUP_TRACE='" + trace +
                                "' ORMA_MSGBOX_LOG='" + boxes + "' ORMA_MSGBOX_SCRIPT=ok XDG_RUNTIME_DIR='" + runtime +
                                "' ORMA_TEST_EXIT_REPORT='" + exitReport + "' " + env +
                                " timeout 60 ./app_test_shell > shell.log 2>&1";
    ShellRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.trace = app_test::ReadText(trace);
    r.boxes = app_test::ReadText(boxes);
    r.exitReport = app_test::ReadText(exitReport);
    return r;
}

// A key of section "ROOMFONT" of the folder's "usersetting.ini", "<absent>" when it has none.
std::string Setting(const std::string& folder, const char16_t* key)
{
    char16_t value[300] = {};
    const std::u16string path = plat::Utf8ToUtf16(folder + "/usersetting.ini");
    GetPrivateProfileStringW(u"ROOMFONT", key, u"<absent>", value, 300, path.c_str());
    return plat::Utf16ToUtf8(value);
}

// What every run leaves behind, by the step its start ended at: the updater chores of step 6,
// "usersetting.ini" converted by step 10, the database of step 12; and, whatever the start did,
// the exit's temporary-file chore and the session object gone.
void ExpectWhatTheStepsLeft(const std::string& folder, int lastInitStep, const ShellRun& r)
{
    const fs::path f = folder;
    if (lastInitStep >= 6) {
        // The folder moved aside at the last start goes with what it holds; the new updater
        // takes the current one's place.
        EXPECT_FALSE(fs::exists(fs::symlink_status(f / "OMupdate_old.exe")));
        EXPECT_EQ(app_test::ReadText(f / "OMupdate.exe"), "new");
        EXPECT_FALSE(fs::exists(f / "OMupdate_new.exe"));
        // The first start records its time for the setup file's retirement.
        const std::string sstm = Setting(folder, u"SSTM");
        EXPECT_NE(sstm, "<absent>");
        EXPECT_GT(std::atoll(sstm.c_str()), 1700000000LL) << sstm;
    } else {
        EXPECT_TRUE(fs::is_regular_file(f / "OMupdate_old.exe/inside/OMupdate.exe"));
        EXPECT_EQ(app_test::ReadText(f / "OMupdate.exe"), "current");
        EXPECT_EQ(app_test::ReadText(f / "OMupdate_new.exe"), "new");
        EXPECT_FALSE(fs::exists(f / "usersetting.ini"));
    }
    const std::string kind = app_test::Capture("file -b '" + folder + "/usersetting.ini'");
    if (lastInitStep >= 10) {
        // Converted before any key was read, and kept so.
        EXPECT_EQ(kind.rfind("Unicode text, UTF-16, little-endian", 0), 0u) << kind;
    } else if (lastInitStep >= 6) {
        EXPECT_NE(kind.rfind("Unicode text, UTF-16", 0), 0u) << kind;
    }
    if (lastInitStep >= 12) {
        // Opened at step 12 and closed at the exit: the sqlite3 tool reads it whole.
        ASSERT_TRUE(fs::exists(f / "omlocal.db"));
        EXPECT_EQ(app_test::Capture("sqlite3 '" + folder + "/omlocal.db' 'PRAGMA integrity_check;'"), "ok\n");
        EXPECT_FALSE(fs::exists(f / "omlocal.db-journal"));
    } else {
        EXPECT_FALSE(fs::exists(f / "omlocal.db"));
    }
    EXPECT_FALSE(fs::exists(f / "runtime/orma/upboard1.tmp"));
    EXPECT_TRUE(fs::exists(f / "runtime/orma/kept.tmp"));
    EXPECT_EQ(r.exitReport, "session gone\n");
}

// No connection to the login server was left open: every one it accepted it also saw closed.
void ExpectNoLoginConnectionOpen(const sessiontest::FakeServer& server)
{
    const std::vector<std::string> accepted = server.LogLines(" note accepted");
    const std::vector<std::string> closed = server.LogLines(" note closed");
    EXPECT_EQ(accepted.size(), closed.size()) << server.Log();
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
    sessiontest::FakeServer login;
    ASSERT_TRUE(login.ok());
    TempDir dir;
    const std::string folder = MakeModuleFolder(dir, row.withSkin, login.loginPort());
    if (row.noRemind) app_test::WriteNoRemindSetting(folder);
    const ShellRun r = RunShell(folder, row.env);
    EXPECT_EQ(r.trace, Trace(row.lastInitStep));
    EXPECT_EQ(r.exitCode, 0) << app_test::ReadText(fs::path(folder) / "shell.log");
    if (*row.box) {
        EXPECT_NE(r.boxes.find(row.box), std::string::npos) << r.boxes;
    } else {
        EXPECT_EQ(r.boxes, "");
    }
    ExpectWhatTheStepsLeft(folder, row.lastInitStep, r);
    // The notice writes its switch as it is made (its box is ticked): only a start that reached
    // step 11 has one.
    if (!row.noRemind) { EXPECT_EQ(Setting(folder, u"NoRemind"), row.lastInitStep >= 11 ? "1" : "<absent>"); }
    ExpectNoLoginConnectionOpen(login);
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
    sessiontest::FakeServer login;
    ASSERT_TRUE(login.ok());
    TempDir dir;
    const std::string folder = MakeModuleFolder(dir, true, login.loginPort());
    ShellRun first = RunShell(folder, "ORMA_TEST_CLICKS='适龄提示:1181,Tolve视频社区:1063'");
    EXPECT_EQ(first.trace, Trace(14));
    EXPECT_EQ(first.exitCode, 0);
    ExpectWhatTheStepsLeft(folder, 14, first);
    EXPECT_EQ(Setting(folder, u"NoRemind"), "1");
    const std::string sstm = Setting(folder, u"SSTM");

    fs::remove(fs::path(folder) / "trace.txt");
    // Only the login window is clicked: a notice would wait until the time-out.
    ShellRun second = RunShell(folder, "ORMA_TEST_CLICKS='Tolve视频社区:1063'");
    EXPECT_EQ(second.trace, Trace(14));
    EXPECT_EQ(second.exitCode, 0);
    ExpectWhatTheStepsLeft(folder, 14, second);
    // The time of the first start stays.
    EXPECT_EQ(Setting(folder, u"SSTM"), sstm);
    ExpectNoLoginConnectionOpen(login);
}

}  // namespace
