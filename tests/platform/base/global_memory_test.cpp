// Global memory blocks: what a holder can rely on (size, content, locks, who frees), that a stale
// handle is recognised instead of freed twice, and that the live count follows allocations made
// from several threads at once.
#include "platform/base/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(GlobalMemory, BlocksKeepTheirSizeContentAndLocks)
{
    const int before = plat::GlobalLiveBlocks();
    struct Case {
        UINT flags;
        std::size_t bytes;
        bool zeroed;  // the content is promised to be zero
    };
    const Case cases[] = {
        {GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 9, true},
        {GHND, 4096, true},
        {GPTR, 1, true},
        {GMEM_MOVEABLE, 100, false},
        {GMEM_FIXED, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
        HGLOBAL h = GlobalAlloc(c.flags, c.bytes);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), c.bytes);
        EXPECT_EQ(GlobalFlags(h), 0u);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        if (c.zeroed) {
            for (std::size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
        }
        std::memset(p, 0xA5, c.bytes);
        // A second lock gives the same bytes; the locks count down to the last one.
        auto* again = static_cast<unsigned char*>(GlobalLock(h));
        EXPECT_EQ(again, p);
        EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
        EXPECT_EQ(GlobalUnlock(h), TRUE) << "one lock is left";
        EXPECT_EQ(GlobalUnlock(h), FALSE) << "that was the last";
        EXPECT_EQ(GlobalUnlock(h), FALSE) << "not locked any more";
        EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[c.bytes - 1], 0xA5);
        // Freed while locked: the block goes all the same.
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    EXPECT_EQ(plat::GlobalLiveBlocks(), before);
}

TEST(GlobalMemory, AStaleOrForeignHandleIsRefusedEverywhere)
{
    const int before = plat::GlobalLiveBlocks();
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_EQ(GlobalFree(h), nullptr);
    // A new block never takes the handle of the freed one, so freeing the old handle again
    // cannot free the new block.
    HGLOBAL next = GlobalAlloc(GHND, 16);
    ASSERT_NE(next, h);
    const HGLOBAL bad[] = {h, nullptr, reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x12345))};
    for (HGLOBAL stale : bad) {
        EXPECT_EQ(GlobalFree(stale), stale);
        EXPECT_EQ(GlobalLock(stale), nullptr);
        EXPECT_EQ(GlobalUnlock(stale), FALSE);
        EXPECT_EQ(GlobalSize(stale), 0u);
        EXPECT_EQ(GlobalFlags(stale), GMEM_INVALID_HANDLE);
    }
    EXPECT_EQ(GlobalSize(next), 16u) << "the live block is untouched";
    EXPECT_EQ(GlobalFree(next), nullptr);
    EXPECT_EQ(plat::GlobalLiveBlocks(), before);
}

TEST(GlobalMemory, EmptyBlocksAndRefusedRequests)
{
    const int before = plat::GlobalLiveBlocks();
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr) << "a block of 0 bytes is a block";
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalLock(empty), nullptr) << "it has no bytes to lock";
    EXPECT_EQ(GlobalFlags(empty), 0u);
    EXPECT_EQ(plat::GlobalLiveBlocks(), before + 1);
    EXPECT_EQ(GlobalFree(empty), nullptr);
    EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr) << "an unknown flag";
    EXPECT_EQ(plat::GlobalLiveBlocks(), before);
}

TEST(GlobalMemory, ThreadsAllocatingAndFreeingTogetherLeaveTheCountWhereItWas)
{
    const int before = plat::GlobalLiveBlocks();
    constexpr int kThreads = 4;
    constexpr int kBlocks = 500;
    std::vector<std::thread> threads;
    std::vector<std::vector<HGLOBAL>> made(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kBlocks; ++i) {
                HGLOBAL h = GlobalAlloc(GHND, static_cast<std::size_t>(i % 7 + 1));
                auto* p = static_cast<unsigned char*>(GlobalLock(h));
                p[0] = static_cast<unsigned char>(t);
                GlobalUnlock(h);
                made[t].push_back(h);
                if (i % 2) {  // every other one goes again at once
                    GlobalFree(made[t].back());
                    made[t].pop_back();
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(plat::GlobalLiveBlocks(), before + kThreads * kBlocks / 2);
    for (int t = 0; t < kThreads; ++t) {
        for (HGLOBAL h : made[t]) {
            EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[0], t) << "each block keeps its own bytes";
            EXPECT_EQ(GlobalFree(h), nullptr);
        }
    }
    EXPECT_EQ(plat::GlobalLiveBlocks(), before);
}

}  // namespace
