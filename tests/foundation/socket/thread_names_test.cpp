// The socket library's threads carry their names, so `top -H`, gdb and a benchmark's per-thread
// listing tell the runner, the send control, the window task and the reconnector apart.
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/socket/nk_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string ReadName(const std::filesystem::path& comm)
{
    std::ifstream f(comm);
    std::string name;
    std::getline(f, name);
    return name;
}

// How many threads of this process carry each name right now.
std::map<std::string, int> ThreadNames()
{
    std::map<std::string, int> names;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const std::string name = ReadName(task.path() / "comm");
        if (!name.empty()) ++names[name];
    }
    return names;
}

TEST(SocketThreadNames, TheRuntimesThreadsAreNamed)
{
    ASSERT_TRUE(EnsureSocketRuntime());
    const std::map<std::string, int> names = ThreadNames();
    ShutdownSocketRuntime();
    // One of each: the runtime starts one send-control worker and one window-task worker.
    for (const char* expected : {"nk-runner", "nk-sendctl", "wnd-task", "nk-reconnect"}) {
        const auto it = names.find(expected);
        EXPECT_TRUE(it != names.end() && it->second == 1) << expected;
    }
}

TEST(SocketThreadNames, ThreadRecordsNameEveryThreadTheyStart)
{
    NK_Thread one("nk-test-one");
    std::string seen;
    ASSERT_EQ(one.Start([&] { seen = ReadName("/proc/thread-self/comm"); }), 0);
    one.Join();
    EXPECT_EQ(seen, "nk-test-one");

    static std::mutex lock;
    static std::vector<std::string> groupSeen;
    groupSeen.clear();
    NK_ThreadGroup group("nk-test-group");
    ASSERT_EQ(group.Start(
                  nullptr,
                  [](void*) {
                      const std::string name = ReadName("/proc/thread-self/comm");
                      std::lock_guard<std::mutex> hold(lock);
                      groupSeen.push_back(name);
                  },
                  3),
              0);
    group.Stop();
    EXPECT_EQ(groupSeen, std::vector<std::string>(3, "nk-test-group"));
}

}  // namespace
