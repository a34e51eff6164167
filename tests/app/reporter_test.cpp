// The crash reporter program: a well-formed report line is logged with the dump's name and the
// member is told through the (scripted) message box; anything else ends it with 2 and writes
// nothing.
#include "app_test_support.h"
#include "platform/base/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Thirteen fields separated by semicolons, then the closing word "end". The ninth field is the
// dump's name, which the log repeats at the end of its line. The bad cases below are mostly made
// by altering this line.
const std::string kGoodLine =
    "4242;tolve001.exe;3.6;1.8;-1073741819;1001;3;3001;Tolve001.exe-3.6.1.8-2025-01-02-03-04-05.dmp;7;0;"
    "http://127.0.0.1/httppost/file2.php;http://127.0.0.1/httppost/test.php;end";

// Runs a copy of the program in a temporary folder of its own, so the log it writes beside itself
// starts out absent in each test and runs cannot see each other's output.
struct Reporter {
    app_test::TempDir dir;
    Reporter() { std::filesystem::copy_file(app_test::kRunDir + "/dmprpt.exe", dir / "dmprpt.exe"); }
    // Runs it with the arguments (none when `args` is empty); returns its exit status.
    int Run(const std::vector<std::string>& args)
    {
        // The environment is changed only in the child, after the fork, so the test process keeps
        // its own.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
            ::setenv("ORMA_MSGBOX_LOG", (dir / "box.log").c_str(), 1);
            // The array holds bare pointers into `program` and `args`; both outlive the execv
            // call, and the list must end with a null pointer. If execv fails, the child leaves
            // with 127, which cannot be taken for the 0 or 2 the tests expect.
            std::vector<char*> argv;
            const std::string program = dir / "dmprpt.exe";
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal has no exit status and gives -1, so a crash is not mistaken
        // for an orderly refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log()
    {
        std::string s;
        plat::ReadFile(dir / "crashreports.log", s);
        return s;
    }
    std::string Box()
    {
        std::string s;
        plat::ReadFile(dir / "box.log", s);
        return s;
    }
};

TEST(CrashReporter, LogsAWellFormedLineAndTellsTheMember)
{
    Reporter r;
    ASSERT_EQ(r.Run({kGoodLine}), 0);
    EXPECT_EQ(r.Log(), kGoodLine + "\tTolve001.exe-3.6.1.8-2025-01-02-03-04-05.dmp\n");
    EXPECT_EQ(r.Box(), "视频社区\t程序意外终止，给您带来不便，敬请谅解 为了更好地为您提供服务，请将该问题反馈给客服。 "
                       "谢谢!\tOK\tOK\n");
    // A second report is appended.
    ASSERT_EQ(r.Run({kGoodLine}), 0);
    // 46 is what each log line adds to the report: a tab, the dump's name of 44 characters and a
    // line feed.
    EXPECT_EQ(r.Log().size(), 2 * (kGoodLine.size() + 46));
}

struct BadCase {
    const char* name;
    std::vector<std::string> args;
};

std::vector<BadCase> BadCases()
{
    std::string noEnd = kGoodLine.substr(0, kGoodLine.size() - 3) + "fin";
    // Cutting through the first semicolon leaves twelve fields and a valid "end", so only the
    // number of fields is wrong. The next line adds one in front for fourteen.
    std::string fewer = kGoodLine.substr(kGoodLine.find(';') + 1);
    std::string more = "1;" + kGoodLine;
    std::string big = kGoodLine;
    // The padding alone is 65536 bytes, so the whole argument is over 64 KB while its fields and
    // its end stay in order.
    big.insert(0, 64 * 1024, 'x');
    std::string notUtf8 = kGoodLine;
    // 0xC3 opens a sequence of two bytes, but the digit 4 follows where a continuation byte is
    // required.
    notUtf8[1] = '\xC3';
    std::string overlong = kGoodLine;
    // 0xC0 0xAF is the character "/" (0x2F) spelled in two bytes; UTF-8 allows only the shortest
    // form, so a strict decoder must refuse it.
    overlong.replace(0, 2, "\xC0\xAF");
    std::string newline = kGoodLine;
    newline[2] = '\n';
    // The "empty" case passes one argument of length zero, which differs from "no_argument", where
    // the program gets none.
    return {
        {"no_argument", {}},         {"two_arguments", {kGoodLine, kGoodLine}},
        {"without_end", {noEnd}},    {"twelve_fields", {fewer}},
        {"fourteen_fields", {more}}, {"over_64_kb", {big}},
        {"not_utf8", {notUtf8}},     {"overlong_utf8", {overlong}},
        {"line_break", {newline}},   {"empty", {""}},
    };
}

class BadReport : public ::testing::TestWithParam<BadCase> { };

TEST_P(BadReport, EndsWithTwoAndWritesNothing)
{
    Reporter r;
    EXPECT_EQ(r.Run(GetParam().args), 2);
    EXPECT_FALSE(std::filesystem::exists(r.dir / "crashreports.log"));
    EXPECT_EQ(r.Box(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadReport, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
