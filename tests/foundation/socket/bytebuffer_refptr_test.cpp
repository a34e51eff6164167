// NK_ByteBuffer growth and ownership, and CRefPtr counting.
#include "foundation/socket/nk_bytebuffer.h"
#include "foundation/socket/refptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

TEST(ByteBuffer, GrowthTable)
{
    std::vector<std::uint8_t> src(64, 0x5A);
    struct Step {
        std::uint32_t write;
        std::uint32_t capacity;
    } steps[] = {{10, 20}, {15, 40}, {6, 40}, {9, 40}, {30, 80}};
    NK_ByteBuffer b;
    EXPECT_EQ(0u, b.Capacity());
    EXPECT_EQ(nullptr, b.Data());
    std::uint32_t total = 0;
    for (const auto& s : steps) {
        ASSERT_TRUE(b.Write(src.data(), s.write));
        total += s.write;
        EXPECT_EQ(s.capacity, b.Capacity()) << "after writing " << total;
        EXPECT_EQ(total, b.WritePos());
    }
    // The increment is the larger request when it exceeds the capacity.
    NK_ByteBuffer c;
    ASSERT_TRUE(c.Write(src.data(), 10));
    ASSERT_TRUE(c.Write(src.data(), 10));
    ASSERT_EQ(20u, c.Capacity());
    ASSERT_TRUE(c.Write(src.data(), 30));
    EXPECT_EQ(50u, c.Capacity());
}

TEST(ByteBuffer, GrowthArithmeticDoesNotWrap)
{
    struct Case {
        std::uint32_t capacity, writePos, n;
        bool ok;
        std::uint32_t expect;
    } cases[] = {
        {0, 0, 10, true, 20},
        {20, 20, 30, true, 50},
        {0x40000000u, 0x40000000u, 1, true, 0x7FFFFFFFu},  // doubling would pass the cap: clamp
        {0x80000000u, 0x80000000u, 16, false, 0},          // 32-bit doubling would wrap to 0
        {0, 0, 0x80000001u, false, 0},                     // 2n wraps in 32 bits
        {0x7FFFFFF0u, 0x7FFFFFF0u, 0x20u, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t out = 0;
        EXPECT_EQ(c.ok, NK_ByteBuffer::GrownCapacity(c.capacity, c.writePos, c.n, &out)) << c.capacity << "+" << c.n;
        if (c.ok) {
            EXPECT_EQ(c.expect, out);
        }
    }
    // A write whose size cannot be held fails without touching the buffer.
    NK_ByteBuffer b;
    std::uint8_t x = 1;
    ASSERT_TRUE(b.Write(&x, 1));
    EXPECT_FALSE(b.Write(&x, 0xFFFFFFF0u));
    EXPECT_EQ(1u, b.WritePos());
    EXPECT_EQ(2u, b.Capacity());
}

TEST(ByteBuffer, OwnershipMovesByHandOver)
{
    NK_ByteBuffer giver;
    const char text[] = "hello";
    ASSERT_TRUE(giver.Write(text, 5));
    std::uint8_t* block = giver.Data();
    NK_ByteBuffer taker;
    taker.TakeFrom(giver);
    EXPECT_EQ(block, taker.Data()) << "no copy";
    EXPECT_EQ(5u, taker.Unread());
    EXPECT_FALSE(giver.OwnsMemory());
    // The giver refuses writes and reservations until reset; its reset frees nothing.
    EXPECT_FALSE(giver.Write(text, 1));
    EXPECT_TRUE(giver.Reserve(100));
    EXPECT_EQ(0u, giver.Capacity());
    giver.Reset();
    EXPECT_TRUE(giver.OwnsMemory());
    EXPECT_EQ(0, std::memcmp(taker.Data(), "hello", 5));

    // A giver that owned nothing hands over an empty buffer.
    std::uint8_t outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    NK_ByteBuffer view;
    view.Attach(outside, 8);
    NK_ByteBuffer got;
    got.TakeFrom(view);
    EXPECT_EQ(nullptr, got.Data());
    EXPECT_EQ(0u, got.Unread());
}

TEST(ByteBuffer, NonOwningBufferNeverWritesOrFrees)
{
    std::uint8_t outside[16] = {};
    NK_ByteBuffer view;
    view.Attach(outside, 16);
    EXPECT_FALSE(view.Write("x", 1));
    EXPECT_TRUE(view.Reserve(1000));
    EXPECT_EQ(16u, view.Capacity());
    EXPECT_EQ(outside, view.Data());
    view.Reset();  // freeing stack memory here would be caught by the sanitizers
    EXPECT_EQ(nullptr, view.Data());
}

TEST(ByteBuffer, ReserveKeepsBytesButRewinds)
{
    NK_ByteBuffer b;
    ASSERT_TRUE(b.Write("abcdefgh", 8));
    b.Consume(3);
    ASSERT_EQ(3u, b.ReadPos());
    ASSERT_TRUE(b.Reserve(4));  // already large enough: nothing changes
    EXPECT_EQ(3u, b.ReadPos());
    ASSERT_TRUE(b.Reserve(100));
    EXPECT_EQ(100u, b.Capacity());
    EXPECT_EQ(0u, b.ReadPos());
    EXPECT_EQ(0u, b.WritePos());
    EXPECT_EQ(0, std::memcmp(b.Data(), "abcdefgh", 8));
}

namespace {
std::atomic<int> g_destroyed{0};
struct Record {
    virtual ~Record() { ++g_destroyed; }
    int value = 7;
};
}  // namespace

TEST(RefPtr, CopiesAndReleasesDestroyOnce)
{
    g_destroyed = 0;
    {
        CRefPtr<Record> a(new Record);
        CRefPtr<Record> b(a);
        CRefPtr<Record> c(b);
        CRefPtr<Record> d;
        d = c;
        EXPECT_EQ(4, a.UseCount());
        a.Release();
        b.Release();
        c.Release();
        EXPECT_EQ(0, g_destroyed.load());
        EXPECT_EQ(1, d.UseCount());
        EXPECT_EQ(7, d->value);
        d.Release();
        EXPECT_EQ(1, g_destroyed.load());
        // The destructors of the released holders must not drop the reference again.
    }
    EXPECT_EQ(1, g_destroyed.load());
}

TEST(RefPtr, SelfAssignmentAndReassignment)
{
    g_destroyed = 0;
    CRefPtr<Record> a(new Record);
    CRefPtr<Record>& alias = a;
    a = alias;
    EXPECT_EQ(1, a.UseCount());
    EXPECT_EQ(0, g_destroyed.load());
    CRefPtr<Record> b(new Record);
    b = a;  // b's own record goes
    EXPECT_EQ(1, g_destroyed.load());
    EXPECT_EQ(2, a.UseCount());
    CRefPtr<Record> empty;
    EXPECT_FALSE(empty);
    empty = CRefPtr<Record>();
    EXPECT_EQ(1, empty.UseCount());
}

TEST(RefPtr, CountsAcrossThreads)
{
    g_destroyed = 0;
    {
        CRefPtr<Record> root(new Record);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([root]() {
                for (int i = 0; i < 2000; ++i) {
                    CRefPtr<Record> copy(root);
                    CRefPtr<Record> other;
                    other = copy;
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(1, root.UseCount());
    }
    EXPECT_EQ(1, g_destroyed.load());
}

TEST(RefPtrDeathTest, MissingCountIsFatal)
{
    // Without its count word a holder would dereference null on its first copy; it stops at once.
    EXPECT_DEATH(
        {
            nk_refptr::SetCountAllocator([](std::size_t) -> void* { return nullptr; });
            CRefPtr<Record> p(new Record);
            CRefPtr<Record> q(p);
        },
        "reference count");
}
