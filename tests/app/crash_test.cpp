// Crash handling shown by child processes: each runs the crash test program (copied, with the
// real reporter, into a folder of its own) and crashes; the test checks how the child ended, the
// dump beside the program (read by an independent minidump reader and by lldb), the reporter's
// log line and its box. The report record and the dump suffix are checked directly.
#include "app/crash_filter.h"
#include "app/crash_report.h"
#include "app_test_support.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/sys/crash_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The suffix ties the child runs to the direct checks: RunChild looks for the dump under exactly
// this name, and the suffix test formats 2025-01-02 03:04:05 to the same text. A dump under
// another version or time counts as no dump.
constexpr const char* kSuffix = "-3.6.1.8-2025-01-02-03-04-05.dmp";

struct CrashRun {
    // Raw waitpid status: WTERMSIG means something only once WIFSIGNALED holds, so the tests check
    // that first.
    int status = 0;
    std::string dump;      // the dump's path, empty when none was written
    std::string log;       // crashreports.log
    std::string boxLog;    // the reporter's box, as the message-box log has it
    int reporterRuns = 0;  // processes that ran after the child ended (the reporter)
};

// NoReporter leaves dmprpt.exe uncopied; Unwritable copies both programs, then takes write
// permission off the folder.
enum class Setup { Normal, NoReporter, Unwritable };

// The result of the read is ignored; tests that expect no log compare with an empty text.
std::string ReadAll(const std::string& path)
{
    std::string s;
    plat::ReadFile(path, s);
    return s;
}

// Copies, forks, waits for the crash, then for the orphaned reporter, and only then reads the
// files. There is no time limit, so a child that hangs in its crash handling hangs the test here.
CrashRun RunChild(const app_test::TempDir& dir, const std::string& mode, Setup setup = Setup::Normal)
{
    CrashRun run;
    const std::string program = dir / "crash_child";
    fs::copy_file(app_test::kRunDir + "/app_crash_child", program);
    if (setup != Setup::NoReporter) fs::copy_file(app_test::kRunDir + "/dmprpt.exe", dir / "dmprpt.exe");
    // Must follow the copies, which need a writable folder.
    if (setup == Setup::Unwritable) ::chmod(dir.path().c_str(), 0555);

    // The reporter is the child's child: it comes back to this process when the child has gone.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TZ", "UTC", 1);
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", (dir / "box.log").c_str(), 1);
        // The group is dropped before the user, since after setuid the process may no longer
        // change its group. Exit codes 120 and 127 appear in the failure text and tell a failed
        // setup from a crash handler that exits.
        if (setup == Setup::Unwritable && ::geteuid() == 0) {
            // Root writes anywhere: the child runs as nobody, for whom the folder is read-only.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(120);
        }
        ::execl(program.c_str(), program.c_str(), mode.c_str(), nullptr);
        ::_exit(127);
    }
    ::waitpid(pid, &run.status, 0);
    // Runs until no child is left, so the reporter has finished writing before its logs are read.
    // It reaps every child of this process: another one running meanwhile would be counted as a
    // reporter.
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0) ++run.reporterRuns;
    run.boxLog = ReadAll(dir / "box.log");
    if (setup == Setup::Unwritable) ::chmod(dir.path().c_str(), 0700);
    if (fs::exists(program + kSuffix)) run.dump = program + kSuffix;
    run.log = ReadAll(dir / "crashreports.log");
    return run;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
    // getline yields nothing after a final separator, so the empty last part is added here: "a;b;"
    // gives "a", "b" and "". An empty text gives no parts at all.
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

struct SignalCase {
    // Passed to the child as its argument and also used as the test's name, so it must be unique
    // and fit a gtest name.
    const char* mode;
    int signal;
    // Expected in field 4 of the report line, as a signed decimal.
    int code;
};

const SignalCase kSignals[] = {
    {"segv", SIGSEGV, -1073741819},     {"fpe", SIGFPE, -1073741676},   {"abort", SIGABRT, 1073741845},
    {"ill", SIGILL, -1073741795},       {"trap", SIGTRAP, -2147483645}, {"bus", SIGBUS, -1073741818},
    {"terminate", SIGABRT, 1073741845},
};

class Crash : public ::testing::TestWithParam<SignalCase> { };

TEST_P(Crash, LeavesTheDumpAndTheReportAndEndsByTheSameSignal)
{
    const SignalCase& c = GetParam();
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, c.mode);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit " << WEXITSTATUS(run.status);
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    ASSERT_FALSE(run.dump.empty());
    EXPECT_EQ(run.reporterRuns, 1);

    // "<report line>\t<dump name>\n", the line with 13 fields and "end".
    ASSERT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1) << run.log;
    // The single newline asserted above keeps size() - 1 from wrapping on an empty log.
    const auto logParts = Split(run.log.substr(0, run.log.size() - 1), '\t');
    ASSERT_EQ(logParts.size(), 2u);
    const auto fields = Split(logParts[0], ';');
    ASSERT_EQ(fields.size(), 14u) << logParts[0];
    EXPECT_EQ(fields[13], "end");
    EXPECT_EQ(fields[4], std::to_string(c.code));
    // The line names the dump file that lies beside the executable.
    EXPECT_EQ(fields[8], std::string("crash_child") + kSuffix);
    EXPECT_EQ(dir / fields[8], run.dump);
    EXPECT_TRUE(fs::is_regular_file(dir / fields[8]));
    EXPECT_EQ(logParts[1], fields[8]);
    EXPECT_EQ(fields[1], "tolve001.exe");
    EXPECT_EQ(fields[9], "0");
    EXPECT_EQ(fields[11], kCrashUploadAddress);
    EXPECT_EQ(fields[12], kCrashTestAddress);
    // The reporter's box: caption and the second text.
    EXPECT_NE(run.boxLog.find("视频社区\t程序意外终止，给您带来不便，敬请谅解"), std::string::npos) << run.boxLog;

    // Errors are merged into the output so that a failure shows them. The match needs OK alone on
    // a line with at least one line before it.
    const std::string check = app_test::Capture("python3 '" + app_test::kSourceDir + "/tests/app/minidump_check.py' '" +
                                                run.dump + "' " + std::to_string(c.signal) + " 2>&1");
    EXPECT_NE(check.find("\nOK\n"), std::string::npos) << check;
}

INSTANTIATE_TEST_SUITE_P(Signals, Crash, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.mode); });

TEST(CrashDump, LldbOpensItAndListsTheFaultingThread)
{
    // Asked before any child is run, so a machine without lldb skips the whole test.
    if (app_test::Capture("command -v lldb").empty()) GTEST_SKIP() << "lldb is not installed (tools/install-deps.sh)";
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, "segv");
    ASSERT_FALSE(run.dump.empty());
    const std::string out = app_test::Capture("timeout 120 lldb --batch -o 'target create --core \"" + run.dump +
                                              "\"' -o 'thread list' 2>&1");
    EXPECT_NE(out.find("thread #1"), std::string::npos) << out;
    EXPECT_NE(out.find("SIGSEGV"), std::string::npos) << out;
}

TEST(CrashDump, LaterSignalCallsCannotTakeTheFilterAway)
{
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, "resignal");
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit " << WEXITSTATUS(run.status);
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    // The signal alone would also be seen if the default action had come back; the dump shows that
    // the filter ran.
    EXPECT_FALSE(run.dump.empty());
}

TEST(CrashDump, TwoThreadsFaultingTogetherWriteOneReport)
{
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, "two_threads");
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_FALSE(run.dump.empty());
    // The dump cannot tell one report from two, as a second one in the same second would bear the
    // same name. The process count and the line count can.
    EXPECT_EQ(run.reporterRuns, 1);
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1);
}

TEST(CrashDump, AnUnwritableFolderGivesNoDumpNoReporterAndNoHang)
{
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, "segv", Setup::Unwritable);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit " << WEXITSTATUS(run.status);
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_TRUE(run.dump.empty());
    // The reporter does lie in the folder, so zero runs means that it is not started when no dump
    // could be written.
    EXPECT_EQ(run.reporterRuns, 0);
    EXPECT_EQ(run.log, "");
}

TEST(CrashDump, AMissingReporterStillLeavesTheDump)
{
    app_test::TempDir dir;
    CrashRun run = RunChild(dir, "abort", Setup::NoReporter);
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    EXPECT_FALSE(run.dump.empty());
    // The log line is the reporter's work, so it is missing here while the dump is not.
    EXPECT_EQ(run.log, "");
}

// ---------------------------------------------------------------------------------------------

TEST(CrashReport, AnUntouchedRecordGivesTheInitialLine)
{
    plat::ManualClock clock(1000000);
    // The clock must be in place before the record is made, because the record takes its start
    // tick from it.
    plat::ScopedClock use(clock);
    CrashReportInfo info;
    // 359999 ms is one short of six minutes; field 9 counts whole minutes and so reads 5.
    clock.Advance(5 * 60000 + 59999);
    EXPECT_EQ(info.BuildReportText(), u"999;tolve001.exe;999;999;;999;999;999;;5;0;http://127.0.0.1/httppost/file2.php;"
                                      u"http://127.0.0.1/httppost/test.php;end");
    EXPECT_EQ(info.EndTick(), info.StartTick() + 5 * 60000 + 59999);
}

TEST(CrashReport, MinutesStayRightAcrossTheTickWrap)
{
    // Built three minutes before the 32-bit tick count wraps; ten minutes later it has wrapped.
    plat::ManualClock clock(0xFFFFFFFFull - 3 * 60000);
    plat::ScopedClock use(clock);
    CrashReportInfo info;
    clock.Advance(10 * 60000);
    // Proves that the wrap took place. The start tick is 4294787295 and the tick now is 419999;
    // their unsigned 32-bit difference is still 600000 ms, ten minutes.
    ASSERT_LT(GetTickCount(), info.StartTick());
    EXPECT_EQ(info.BuildReportText().find(u";;10;0;") != std::u16string::npos, true)
        << std::string(plat::Utf16ToUtf8(info.BuildReportText()));
}

TEST(CrashReport, SetFieldKeepsAFieldForAnEmptyTextAndCutsLongOnes)
{
    CrashReportInfo info;
    info.SetField5(u"1001");
    info.SetField5(u"");
    EXPECT_EQ(info.Field(5), "1001");
    info.SetField2(u"3.6");
    info.SetField3(u"1.8");
    info.SetField7(u"房间3001");
    EXPECT_EQ(info.Field(7), "房间3001");
    info.SetField12(std::u16string(600, u'测'));  // 1800 bytes into a 512-byte field
    const std::string cut = info.Field(12);
    // With a byte kept for the terminator 511 remain, and 170 characters of three bytes take 510;
    // a 171st would be split.
    EXPECT_EQ(cut.size(), 510u);  // whole characters only
    EXPECT_EQ(cut, plat::Utf16ToUtf8(std::u16string(170, u'测')));
    info.SetProcessId();
    EXPECT_EQ(info.Field(0), std::to_string(::getpid()));
    // Settable fields run from 0 to 12. Index 13 is where "end" stands in the line, so a write
    // there must be ignored.
    info.SetField(13, u"out of range");
    info.SetField(-1, u"out of range");
    const std::u16string line = info.BuildReportText();
    EXPECT_EQ(line.substr(line.size() - 4), u";end");
}

TEST(CrashReport, DumpSuffixAndExceptionCodes)
{
    char suffix[96];
    FormatDumpSuffix(suffix, sizeof suffix, plat::sys::CivilTime{2025, 1, 2, 3, 4, 5});
    EXPECT_STREQ(suffix, kSuffix);
    FormatDumpSuffix(suffix, sizeof suffix, plat::sys::CivilTime{1999, 12, 31, 23, 59, 58});
    EXPECT_STREQ(suffix, "-3.6.1.8-1999-12-31-23-59-58.dmp");
    // 1735787045 is the moment in kSuffix, 03:04:05 UTC.
    EXPECT_EQ(plat::sys::CivilFromSeconds(1735787045).hour, 3);
    // A leap day in a century year, which exists only because 2000 divides by 400.
    const auto t = plat::sys::CivilFromSeconds(951782400);  // 2000-02-29
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    // A signal outside the crash set maps to 0.
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGUSR1), 0);
}

// Runs in the test process itself, not in a child. The filter's once-only state outlives the test,
// so an earlier CrashFilter call in the same process would leave this one without its box.
TEST(CrashReport, ANullCallShowsTheBoxOfAnUnexpectedError)
{
    ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
    app_test::TempDir dir;
    ::setenv("ORMA_MSGBOX_LOG", (dir / "box.log").c_str(), 1);
    EXPECT_EQ(CrashFilter(nullptr), 1);
    EXPECT_NE(ReadAll(dir / "box.log").find("视频社区\t程序出现异常需要关闭"), std::string::npos);
    // Later calls return at once.
    EXPECT_EQ(CrashFilter(nullptr), 1);
    const std::string log = ReadAll(dir / "box.log");
    // One newline is one logged box: the second call added none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

}  // namespace
