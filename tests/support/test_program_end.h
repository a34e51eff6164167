// The end of a test program that made windows: once GoogleTest has printed the results, the
// process ends there, without its exit handlers. The Qt application is never destroyed (its
// tear-down cannot run at exit), so the browser engine's threads and Qt's own still run while
// the exit handlers destroy the libraries' globals under them: now and then a program crashed
// after every case had passed. The status is GoogleTest's own; a leak check the address
// sanitizer would make at exit is made first. Under ThreadSanitizer the program ends as usual,
// as its runtime sets the status at exit when it has reported a race.
//
// The processes the program started and left running end with it: a web engine process whose
// browser ended this way may stay on, stuck, holding the output the test runner reads, and the
// runner then waits for its end until the test's timeout.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern "C" __attribute__((weak)) void __lsan_do_leak_check();

namespace testsupport {

namespace detail {

// Every process below this one, children first found first, read from /proc.
inline std::vector<pid_t> Descendants()
{
    std::multimap<pid_t, pid_t> children;  // parent -> child
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end) continue;
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // "pid (name) state ppid ...": the name may hold spaces and brackets.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
            children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(pid));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> next{::getpid()};
    while (!next.empty() && out.size() < 4096) {
        const pid_t parent = next.back();
        next.pop_back();
        for (auto [it, last] = children.equal_range(parent); it != last; ++it) {
            out.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return out;
}

// Ends what the program started and left running (a child that forks while it is looked at is
// found the second time).
inline void EndStartedProcesses()
{
    for (int round = 0; round < 2; ++round) {
        for (const pid_t pid : Descendants()) ::kill(pid, SIGKILL);
    }
}

class EndAfterResults : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        // The end events reach the listeners last-added first: the printer and the file
        // report (--gtest_output) have not had theirs yet.
        ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
        if (::testing::TestEventListener* printer = listeners.default_result_printer()) printer->OnTestProgramEnd(unit);
        if (::testing::TestEventListener* file = listeners.default_xml_generator()) file->OnTestProgramEnd(unit);
        std::fflush(nullptr);
        if (__lsan_do_leak_check) __lsan_do_leak_check();
        EndStartedProcesses();
        std::_Exit(unit.Passed() ? 0 : 1);
    }
};

}  // namespace detail

inline void EndAfterResults()
{
#if defined(__SANITIZE_THREAD__)
    return;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return;
#endif
#endif
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::EndAfterResults);
}

}  // namespace testsupport
