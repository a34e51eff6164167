/*
 * Starts real programs through the platform's process functions and checks the pids, exit
 * statuses, captured output and process names that come back. Children of StartProcess are waited
 * for or polled until they are reaped, while a detached program shows itself only by the file it
 * writes. Where a test depends on another process getting somewhere, it polls with Eventually
 * instead of sleeping for a fixed time. Copied programs and written files live in a temporary
 * folder of the test that needs them.
 */
#include "platform/sys/process.h"

#include "platform/base/files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform_test::TempDir;
using namespace std::chrono_literals;

// Asks pred at once and then about every 5 ms, giving up with false after 5 seconds. pred may run
// many times, so it must bear being repeated.
template <typename Pred>
bool Eventually(Pred pred)
{
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(Process, StartFindAndKillByName)
{
    // A copy of sleep under a name no other process on the machine has, so ending processes by
    // that name touches nothing else (tests run in parallel).
    TempDir dir;
    // Three letters and a pid stay below the 15 bytes at which the kernel cuts short names.
    const std::string name = "osl" + std::to_string(getpid());
    const std::string program = dir / name;
    ASSERT_TRUE(plat::CopyFilePath("/bin/sleep", program, true));

    const int pid = plat::StartProcess(program, {"30"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] { return plat::IsProcessNameRunning(name); }));
    EXPECT_TRUE(plat::IsProcessNameRunning(name + ".EXE"));  // a Windows suffix is ignored

    std::vector<plat::ProcessInfo> list;
    ASSERT_TRUE(plat::ListProcesses(list));
    bool listed = false;
    // listed stays false both when the pid is missing from the list and when it appears under
    // another name.
    for (const auto& p : list)
        if (p.pid == pid) listed = p.name == name;
    EXPECT_TRUE(listed);

    EXPECT_EQ(plat::KillProcessesByName(name), 1);
    // A child ended by a signal reports 128 plus the signal number, here 137. Until it is reaped
    // it keeps its place in the process table, so the checks that the name is gone come after this
    // wait.
    EXPECT_EQ(plat::WaitProcess(pid), 128 + SIGKILL);
    EXPECT_FALSE(plat::IsProcessNameRunning(name));
    EXPECT_EQ(plat::KillProcessesByName(name), 0);
}

TEST(Process, ANameMatchesOnlyWholeNamesNotTheKernelsCutShortName)
{
    // The kernel cuts the short name of this child to its first 15 bytes: asking for those 15
    // bytes must neither find nor end it.
    TempDir dir;
    // Six letters, the pid and eleven more letters always exceed 15 bytes. With pid 1234 the cut
    // name is "oslong1234abcde", which still holds the pid and so belongs to this test alone.
    const std::string name = "oslong" + std::to_string(getpid()) + "abcdefghijk";
    ASSERT_GT(name.size(), 15u);
    const std::string cut = name.substr(0, 15);
    const std::string program = dir / name;
    ASSERT_TRUE(plat::CopyFilePath("/bin/sleep", program, true));

    const int pid = plat::StartProcess(program, {"30"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] { return plat::IsProcessNameRunning(name); }));
    EXPECT_FALSE(plat::IsProcessNameRunning(cut));
    EXPECT_EQ(plat::KillProcessesByName(cut), 0);
    // Signal 0 delivers nothing and only asks whether the pid can be signalled.
    EXPECT_EQ(kill(pid, 0), 0) << "the child must still run";

    EXPECT_EQ(plat::KillProcessesByName(name), 1);
    EXPECT_EQ(plat::WaitProcess(pid), 128 + SIGKILL);
}

TEST(Process, APollAnswersWithoutWaitingAndReapsTheEndedChild)
{
    const int pid = plat::StartProcess("/bin/sleep", {"30"});
    ASSERT_GT(pid, 0);
    // 1 means still running, and asking leaves the child as it was, so a second poll gives the
    // same answer.
    EXPECT_EQ(plat::PollProcess(pid), 1);
    EXPECT_EQ(plat::PollProcess(pid), 1);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // The kill takes effect at some later moment. The poll that first sees the end answers 0 and
    // reaps the child, so 0 comes only once.
    ASSERT_TRUE(Eventually([&] { return plat::PollProcess(pid) == 0; }));
    // Reaped: the pid is no child of ours any more.
    EXPECT_EQ(plat::PollProcess(pid), -1);
    // -1 is what a failed StartProcess returns; it can be polled without a check beforehand.
    EXPECT_EQ(plat::PollProcess(-1), -1);
    EXPECT_EQ(plat::PollProcess(getpid()), -1);
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell)
{
    // test(1) sees exactly three arguments, spaces and shell characters included.
    EXPECT_EQ(plat::WaitProcess(plat::StartProcess("/usr/bin/test", {"a b;$HOME", "=", "a b;$HOME"})), 0);
    EXPECT_EQ(plat::WaitProcess(plat::StartProcess("test", {"a", "=", "b"})), 1);  // found on PATH
    // A program that cannot be run is reported by the start itself, not by a child's exit status.
    EXPECT_EQ(plat::StartProcess("/no/such/program", {}), -1);
    EXPECT_EQ(plat::StartProcess("", {}), -1);
    EXPECT_EQ(plat::WaitProcess(-1), -1);
}

TEST(Process, StartsInTheGivenWorkingFolder)
{
    TempDir dir;
    std::ofstream(dir / "marker") << "m";
    // The relative name is found only if the child really runs in dir. A folder that does not
    // exist makes the start fail, although the program does exist.
    EXPECT_EQ(plat::WaitProcess(plat::StartProcess("/usr/bin/test", {"-f", "marker"}, dir.path())), 0);
    EXPECT_EQ(plat::StartProcess("/usr/bin/test", {"-f", "marker"}, dir / "missing"), -1);
}

TEST(Process, RunForOutputTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        std::string output;
    };
    const Case cases[] = {
        {"standard output only", {"sh", "-c", "printf 'one\\ntwo'; echo noise >&2"}, true, "one\ntwo"},
        {"arguments reach the program unparsed", {"printf", "%s|", "a b", "$HOME"}, true, "a b|$HOME|"},
        {"a failing program", {"sh", "-c", "echo partial; exit 3"}, false, "partial\n"},
        {"a missing program", {"/no/such/program"}, false, ""},
        {"no program at all", {}, false, ""},
    };
    for (const auto& c : cases) {
        // The old text must be gone in every case, even when no program ran. A failing program
        // still hands over what it printed before it ended.
        std::string output = "stale";
        EXPECT_EQ(plat::RunForOutput(c.args, output), c.ok) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
    }
}

TEST(Process, RunForOutputKeepsAboutFourKilobytes)
{
    std::string output;
    // 100000 bytes are more than a Linux pipe holds by default, so head can end well only if
    // reading goes on after the kept part is full.
    EXPECT_TRUE(plat::RunForOutput({"head", "-c", "100000", "/dev/zero"}, output));
    EXPECT_GE(output.size(), 4096u);
    EXPECT_LT(output.size(), 4096u + 512u) << "reading stops keeping bytes once 4 KiB are in";
}

TEST(Process, StartsDetachedWithExactArguments)
{
    TempDir dir;
    const std::string out = dir / "args";
    // After -c and the script, sh takes the next argument as $0, here the output path, and the
    // rest as "$@". The rename puts the file in place whole, so the wait below cannot see half of
    // it.
    EXPECT_EQ(plat::StartDetachedProcess(
                  {"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out, "a b", "$(x)"}),
              0);
    ASSERT_TRUE(Eventually([&] { return std::ifstream(out).good(); }));
    std::string text;
    std::getline(std::ifstream(out), text);
    EXPECT_EQ(text, "a b|$(x)|");

    // Unlike StartProcess, this returns an errno value, with 0 for success.
    EXPECT_EQ(plat::StartDetachedProcess({"/no/such/program"}), ENOENT);
    EXPECT_EQ(plat::StartDetachedProcess({""}), ENOENT);
    EXPECT_EQ(plat::StartDetachedProcess({}), ENOENT);
}

}  // namespace
