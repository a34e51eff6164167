#include "platform/base/random.h"

#include <gtest/gtest.h>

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

}  // namespace
