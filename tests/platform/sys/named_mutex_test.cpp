// Named mutexes: recursive ownership by a thread, exclusion between threads and processes, the
// "already exists" report, and a waiting thread that owns a message queue keeps serving the
// messages other threads send it.
#include "platform/msg/msg.h"
#include "platform/sys/named_mutex.h"
#include "../base/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
    platform_test::TempDir dir_;
};

// A forked process that creates the mutex of that name, takes it when `take`, reports on `out`
// and lets go (and ends) when a byte arrives on `in`.
pid_t Holder(const char16_t* name, bool take, int& in, int& out)
{
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        HANDLE m = CreateMutexW(nullptr, FALSE, name);
        if (!m || (take && WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0)) ::_exit(1);
        const char ok = 'k';
        if (::write(up[1], &ok, 1) != 1) ::_exit(2);
        char c;
        if (::read(down[0], &c, 1) < 0) ::_exit(3);
        if (take) ReleaseMutex(m);
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    in = down[1];
    out = up[0];
    char c = 0;
    if (::read(out, &c, 1) != 1 || c != 'k') return -1;
    return pid;
}

int Finish(pid_t pid, int in, int out)
{
    (void)!::write(in, "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(in);
    ::close(out);
    return status;
}

TEST_F(NamedMutex, RecursiveForItsOwnerAndRefusedToOthers)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, u"test-recursive");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::thread other([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread stillHeld([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); });
    stillHeld.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread free([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
    });
    free.join();
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_FALSE(ReleaseMutex(m));
}

TEST_F(NamedMutex, HandlesOfOneNameReachOneMutex)
{
    HANDLE a = CreateMutexW(nullptr, TRUE, u"test-same");
    ASSERT_NE(a, nullptr);
    HANDLE b = CreateMutexW(nullptr, TRUE, u"test-same");  // exists: not taken by this call
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    std::thread other([&] { EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT); });
    other.join();
    EXPECT_TRUE(ReleaseMutex(b));  // the owner may release through either handle
    EXPECT_FALSE(ReleaseMutex(a));
    HANDLE unnamed1 = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE unnamed2 = CreateMutexW(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(unnamed1, 0), WAIT_OBJECT_0);
    std::thread third([&] { EXPECT_EQ(WaitForSingleObject(unnamed2, 0), WAIT_OBJECT_0); });
    third.join();
    HANDLE list[2] = {a, unnamed1};
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, 0), WAIT_FAILED);
    for (HANDLE h : {a, b, unnamed1, unnamed2}) CloseHandle(h);
}

TEST_F(NamedMutex, AnotherProcessHoldsItUntilItLetsGo)
{
    int in = -1, out = -1;
    const pid_t pid = Holder(u"test-process", true, in, out);
    ASSERT_GT(pid, 0);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"test-process");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the other process has it open
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_EQ(Finish(pid, in, out), 0);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(NamedMutex, AHolderThatDiesLetsGo)
{
    int in = -1, out = -1;
    const pid_t pid = Holder(u"test-dies", true, in, out);
    ASSERT_GT(pid, 0);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"test-dies");
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0;
        ReleaseMutex(m);
    });
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    waiter.join();
    EXPECT_TRUE(got.load());
    ::close(in);
    ::close(out);
    CloseHandle(m);
}

TEST_F(NamedMutex, AWaitingQueueThreadServesSentMessages)
{
    int in = -1, out = -1;
    const pid_t pid = Holder(u"test-serve", true, in, out);
    ASSERT_GT(pid, 0);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"test-serve");
    // The holder lets go only when this thread has handled a message a worker sends it: a wait
    // that did not serve would never end.
    constexpr UINT kRelease = 0x8001;
    HWND window = plat::CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kRelease) {
            (void)!::write(in, "x", 1);
            return 1;
        }
        return 0;
    });
    ASSERT_NE(window, nullptr);
    std::thread worker([&] { EXPECT_EQ(SendMessageW(window, kRelease, 0, 0), 1); });
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    worker.join();
    EXPECT_TRUE(ReleaseMutex(m));
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    ::close(in);
    ::close(out);
    DestroyWindow(window);
    CloseHandle(m);
}

TEST_F(NamedMutex, NamesThatCannotBeFiles)
{
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, std::u16string(300, u'n').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    HANDLE slash = CreateMutexW(nullptr, FALSE, u"Global\\a/b");  // a slash cannot leave the folder
    ASSERT_NE(slash, nullptr);
    EXPECT_EQ(plat::sys::NamedMutexLockFile(u"Global\\a/b").rfind(dir_.path() + "/orma/", 0), 0u);
    CloseHandle(slash);
}

}  // namespace
