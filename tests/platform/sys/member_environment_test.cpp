// The programs started for the member get the environment he started the program with, by every
// way the platform starts one: a variable the program changed has his value again, one it added
// is not there, one it took away stays away, and the program's own environment keeps its
// changes.
#include "platform/base/environment.h"
#include "platform/sys/crash_handler.h"
#include "platform/sys/process.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using platform_test::TempDir;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (bounded) for a file a detached program writes whole.
bool Appears(const std::string& path)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::ifstream(path).good()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(MemberEnvironment, EveryWayOfStartingAProgramGivesTheMembersEnvironment)
{
    // The member's environment as he starts the program.
    setenv("ORMA_T_CHANGED", "member", 1);
    setenv("ORMA_T_TAKEN", "member", 1);
    setenv("ORMA_T_PLAIN", "member", 1);
    unsetenv("ORMA_T_ADDED");
    plat::KeepMemberEnvironment();
    // What the program and its libraries do to their own.
    setenv("ORMA_T_CHANGED", "program", 1);
    setenv("ORMA_T_ADDED", "program", 1);
    unsetenv("ORMA_T_TAKEN");
    // A second keep changes nothing.
    plat::KeepMemberEnvironment();

    TempDir dir;
    const std::string script = dir / "show-environment";
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s %s %s %s' \"${ORMA_T_CHANGED-none}\" \"${ORMA_T_ADDED-none}\" "
                             "\"${ORMA_T_TAKEN-none}\" \"${ORMA_T_PLAIN-none}\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";
    ::chmod(script.c_str(), 0755);

    struct Way {
        const char* name;
        std::function<bool(const std::string& out)> start;  // true once the program has run
    };
    const Way ways[] = {
        {"StartProcess",
         [&](const std::string& out) { return plat::WaitProcess(plat::StartProcess(script, {out})) == 0; }},
        {"StartDetachedProcess",
         [&](const std::string& out) {
             return plat::StartDetachedProcess({script, out}) == 0 && Appears(out);
         }},
        {"RunForOutput",
         [&](const std::string& out) {
             std::string ignored;
             return plat::RunForOutput({script, out}, ignored);
         }},
        {"SpawnWithArgument (the crash reporter)",
         [&](const std::string& out) {
             const int pid = plat::sys::SpawnWithArgument(script.c_str(), out.c_str());
             int status = 0;
             return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
         }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string out = dir / ("seen" + std::to_string(n++));
        ASSERT_TRUE(way.start(out));
        EXPECT_EQ(ReadAll(out), "member none none member");
    }
    EXPECT_STREQ(std::getenv("ORMA_T_CHANGED"), "program");
    EXPECT_STREQ(std::getenv("ORMA_T_ADDED"), "program");
    EXPECT_EQ(std::getenv("ORMA_T_TAKEN"), nullptr);
}

}  // namespace
