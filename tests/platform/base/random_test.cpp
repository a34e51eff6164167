#include "platform/base/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(MsvcRand, SeedOneGivesTheRuntimeSequence)
{
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    plat::MsvcRand own;
    for (int v : expected) EXPECT_EQ(own.Next(), v);
    plat::SRand(1);
    for (int v : expected) EXPECT_EQ(plat::Rand(), v);
    plat::SRand(1);
    EXPECT_EQ(plat::Rand(), 41);  // reseeding restarts the sequence
}

TEST(MsvcRand, PrivateGeneratorLeavesTheSharedOneAlone)
{
    plat::SRand(1);
    plat::MsvcRand own(12345);
    for (int i = 0; i < 10; ++i) own.Next();
    EXPECT_EQ(plat::Rand(), 41);
}

TEST(MsvcRand, SharedGeneratorLosesNoStepAcrossThreads)
{
    plat::SRand(7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                int v = plat::Rand();
                if (v < 0 || v > plat::kRandMax) ADD_FAILURE() << v;
            }
        });
    for (auto& t : threads) t.join();
    plat::MsvcRand reference(7);
    for (int i = 0; i < 4000; ++i) reference.Next();
    EXPECT_EQ(plat::Rand(), reference.Next());
}

TEST(SystemRandomBytes, FillsEveryByteAndNeverRepeats)
{
    // Large enough that a generator answering in pieces must be asked again.
    std::vector<unsigned char> a(100000, 0), b(100000, 0);
    ASSERT_TRUE(plat::SystemRandomBytes(a.data(), a.size()));
    ASSERT_TRUE(plat::SystemRandomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    // Every byte value turns up in 100000 random bytes; a tail left unfilled would show as a
    // long run of zeros.
    std::set<unsigned char> seen(a.begin(), a.end());
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_FALSE(std::all_of(a.end() - 64, a.end(), [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(plat::SystemRandomBytes(nullptr, 0));
}

}  // namespace
