/*
 * Checks that a thread's name, read back through pthread, is the one given, cut to what Linux can
 * hold.
 */
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

namespace {

std::string NameOf(const char* given)
{
    std::string seen;
    std::thread t([&] {
        plat::SetCurrentThreadName(given);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        seen = name;
    });
    // The join must come before seen is read, since the thread writes it.
    t.join();
    return seen;
}

TEST(ThreadName, NamesTheCallingThread) { EXPECT_EQ(NameOf("video-stream"), "video-stream"); }

TEST(ThreadName, LongNamesAreCutToFifteenCharacters)
{
    EXPECT_EQ(NameOf("fifteen-chars-x"), "fifteen-chars-x");
    EXPECT_EQ(NameOf("a-name-longer-than-fifteen"), "a-name-longer-t");
}

}  // namespace
