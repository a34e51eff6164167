// The user record and the user manager: lookups and the invariant on ids, replacement and
// destruction through shared references, item counts, and the client random per record.
#include "session_test_support.h"

#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace sessiontest {
namespace {

// A record that reports its destruction.
struct Tracked : CUserObject {
    Tracked(std::int32_t id, int* deaths) : CUserObject(id), m_deaths(deaths) { }
    ~Tracked() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(UserManager, LookupsRefuseIdsOfZeroAndBelow)
{
    CClientUserManager m(nullptr);
    EXPECT_EQ(m.GetUserCount(), 0);
    ASSERT_NE(m.OwnUser(), nullptr);
    EXPECT_EQ(m.OwnUser()->userid, 0);
    EXPECT_EQ(m.AddUser(5, CRefPtr<CUserObject>(new CUserObject(5))), 0);
    for (std::int32_t id : {0, -1, INT32_MIN}) {
        const CRefPtr<CUserObject> r = m.FindUser(id);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.UseCount(), 1);  // a null reference still has its own count
    }
    EXPECT_TRUE(m.FindUser(5));
    EXPECT_FALSE(m.FindUser(6));
    EXPECT_EQ(m.GetUserCount(), 1);
}

TEST(UserManager, ReplacingAndRefusingReleaseTheRightRecords)
{
    int deaths = 0;
    CClientUserManager m(nullptr);
    m.AddUser(7, CRefPtr<CUserObject>(new Tracked(7, &deaths)));
    {
        CRefPtr<CUserObject> held = m.FindUser(7);
        m.AddUser(7, CRefPtr<CUserObject>(new Tracked(7, &deaths)));
        EXPECT_EQ(deaths, 0);  // still held here
    }
    EXPECT_EQ(deaths, 1);
    m.AddUser(7, CRefPtr<CUserObject>(new Tracked(7, &deaths)));
    EXPECT_EQ(deaths, 2);  // the table held the last reference
    EXPECT_EQ(m.AddUser(0, CRefPtr<CUserObject>(new Tracked(0, &deaths))), -1);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(m.GetUserCount(), 1);
    m.RemoveUser(-4);
    m.RemoveUser(99);
    m.RemoveUser(7);
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(m.GetUserCount(), 0);
}

TEST(UserObject, ItemCountsDoNotGrowOnReads)
{
    CUserObject u(1);
    EXPECT_EQ(u.GetItemCount(3), 0);
    u.AddItemCount(3, 5);
    EXPECT_EQ(u.GetItemCount(3), 5);
    u.AddItemCount(3, -2);
    EXPECT_EQ(u.GetItemCount(3), 3);
    u.SetNickNameUtf8(nullptr);
    EXPECT_TRUE(u.nickname.empty());
    u.SetNickNameUtf8("名字");
    EXPECT_EQ(u.nickname, u"名字");
}

TEST(UserObject, RecordsOfOneSecondShareTheirRandomWithoutTouchingTheProcessSequence)
{
    // Never destroyed: threads of the socket runtime may still hold the clock they waited on.
    static plat::ManualClock& clock = *new plat::ManualClock;
    plat::ScopedClock scoped(clock);
    plat::SRand(1);
    const int expectedNext = plat::MsvcRand(1).Next();
    CUserObject a(1), b(2);
    EXPECT_EQ(a.rc, b.rc);
    plat::MsvcRand reference(static_cast<std::uint32_t>(plat_time(nullptr)));
    EXPECT_EQ(a.rc, static_cast<std::uint32_t>(reference.Next()));
    EXPECT_EQ(plat::Rand(), expectedNext);  // the process-wide generator was left alone
    clock.Advance(1000);
    CUserObject c(3);
    EXPECT_NE(c.rc, a.rc);
    EXPECT_EQ(c.logintime, static_cast<std::uint32_t>(plat_time(nullptr)));
}

TEST(UserManager, ConcurrentReadersSeeWholeRecords)
{
    CClientUserManager m(nullptr);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int id = 1; id <= 8; ++id) {
                CRefPtr<CUserObject> r = m.FindUser(id);
                if (r) {
                    EXPECT_EQ(r->userid, id);
                }
            }
            m.GetUserCount();
        }
    });
    for (int round = 0; round < 300; ++round) {
        const int id = round % 8 + 1;
        m.AddUser(id, CRefPtr<CUserObject>(new CUserObject(id)));
        if (round % 3 == 0) m.RemoveUser(id);
    }
    stop = true;
    reader.join();
}

}  // namespace
}  // namespace sessiontest
