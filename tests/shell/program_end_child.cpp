// A test program whose one case leaves two processes running (a child, and a child of the child)
// that hold the program's output, as a browser engine's zygote and renderer may when the program
// ends after its results. It prints their ids, and ends as every window test program ends.
#include "test_program_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

TEST(ProgramEnd, LeavesTwoProcessesRunning)
{
    int ids[2];
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            for (;;) ::pause();
        }
        const int id = static_cast<int>(grandchild);
        if (::write(ids[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ids[1]);
    int grandchild = 0;
    ASSERT_EQ(::read(ids[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    ::close(ids[0]);
    std::printf("started %d %d\n", static_cast<int>(child), grandchild);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    testsupport::EndAfterResults();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
