// The room record, the room-message handlers and the call, balance and notice handlers, fed
// through the real dispatcher on this thread: seats, lists, address texts, the snapshot timer on
// a manual clock, the records and their reorderings, and the money and counts of the own record.
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "platform/base/clock.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

namespace sessiontest {
namespace {

// SetUp gives this id to the own user record. Bodies that carry it take the handlers' own-member
// branches, while ids such as 2001 stand for other members.
constexpr std::int32_t kOwnId = 1001;

// Grows the buffer with zeros when the text would run past its end. No terminator is written, so a
// text ends at its field only because the bodies start zero-filled; tests that want an
// unterminated field fill it completely instead.
void PutText(std::vector<std::uint8_t>& b, size_t at, const std::string& s)
{
    if (b.size() < at + s.size()) b.resize(at + s.size(), 0);
    std::memcpy(b.data() + at, s.data(), s.size());
}
// Writes the low byte first, whatever the host's byte order: 0x12345 becomes the bytes 45 23 01
// 00. Like PutText it enlarges a buffer that is too short.
void PutWord(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 0x1011 body: room, entry word, texts and addresses at their offsets.
std::vector<std::uint8_t> EnterReply(std::uint32_t roomId, const std::string& video = "", const std::string& audio = "")
{
    // The zero fill matters. Word 0 is the result, so a fresh body is an accepted entry, and a
    // test turns it into a refusal by writing a code there. The pair count at offset 16 is zero as
    // well, so no manager lists arrive unless a test adds them.
    std::vector<std::uint8_t> b(3896, 0);
    PutWord(b, 8, roomId);
    PutWord(b, 12, 7);
    PutText(b, 2584, "Room");
    PutText(b, 2792, video);
    PutText(b, 2913, audio);
    PutWord(b, 3036, 0x800);
    PutWord(b, 3876, 4);
    return b;
}

// One 80-byte user item at `at`.
void PutItem(std::vector<std::uint8_t>& b, size_t at, std::uint32_t id, std::uint32_t status, const std::string& nick,
             std::uint32_t level = 0, std::uint32_t listFlag = 0)
{
    // Offsets are relative to the item. The nickname field has 32 bytes, from 20 up to the enter
    // value at 52, and that word is left untouched here; a test that needs it writes it after this
    // call.
    PutWord(b, at, id);
    PutWord(b, at + 8, status);
    PutWord(b, at + 16, listFlag);
    PutText(b, at + 20, nick);
    PutWord(b, at + 60, level);
}

// Builds a full-size member page: a 12-byte head with the item count at offset 8, then room for 42
// items of 80 bytes, since 12 + 42 * 80 = 3372. Unused slots stay zero.
std::vector<std::uint8_t> Page(std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, const char*>> items)
{
    std::vector<std::uint8_t> b(3372, 0);
    PutWord(b, 8, static_cast<std::uint32_t>(items.size()));
    size_t i = 0;
    // The index advances inside the offset expression, so the first item lands at 12 and the
    // second at 92. Every item gets level 3.
    for (const auto& [id, status, nick] : items) PutItem(b, 12 + 80 * i++, id, status, nick, 3);
    return b;
}

// Fixture that owns an application and a receiving window on the test's own thread. A body passed
// to Feed has been handled, and the messages it posted have been collected in m_rx->messages, by
// the time Feed returns, so a test can check results straight away without waiting.
class RoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT ends SetUp here on failure, and gtest then skips the test body, so no test runs
        // on an application that is only half set up.
        ASSERT_TRUE(m_app.Init());
        m_app.SetReceiverWindow(m_rx->hwnd());
        // The logged-in state is set by hand because no login exchange takes place in these tests.
        m_app.RoomSession().state = kSessionStateLoggedIn;
        m_app.OwnUser()->userid = kOwnId;
        // These two amounts are the baseline for the money checks. The defaults in EventCase
        // repeat them, so changing one place means changing the other.
        m_app.OwnUser()->money = 1000;
        m_app.OwnUser()->giftmoney = 50;
    }
    // Runs before the fixture's members are destroyed, so the application is shut down while its
    // object is still whole.
    void TearDown() override { testsupport::ShutdownHoldingUploadLock(m_app); }

    // Wraps the body as a network message of the given type, hands it to the application's entry
    // point and then empties the queue. A test that needs messages to stay queued has to call
    // OnNetMessage itself, as RecordsWithoutAReceiverAreFreed does.
    void Feed(std::uint16_t type, const std::vector<std::uint8_t>& body)
    {
        const auto m = Message(type, body);
        m_app.OnNetMessage(nullptr, m.data(), static_cast<int>(m.size()));
        Drain();
    }
    void Drain()
    {
        // The null window handle takes messages for any window of this thread, and the loop ends
        // only when the queue is empty. Due WM_TIMER ticks are fetched here too, which the
        // snapshot timer test relies on.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    // Enters a room and then forgets what the entry itself posted, so later size checks count from
    // zero.
    void Enter(std::uint32_t roomId = 3001)
    {
        Feed(0x1011, EnterReply(roomId));
        m_rx->messages.clear();
    }
    // Null until a room message has created the record. Later entries and room information reset
    // that same object, so a pointer taken once stays good across them.
    CClientRoomObject* Room() { return m_app.RoomManager()->Room(); }

    CClientApplication m_app;
    // Held by pointer so that a test can destroy the window in the middle of its run, while the
    // application still has its handle.
    std::unique_ptr<Receiver> m_rx = std::make_unique<Receiver>();
};

// --- the room record ---

TEST(RoomRecord, SeatsHoldThreeAndATakenSeatIsKeptOnce)
{
    CClientRoomObject room(1, nullptr);
    room.TakeMicSeat(5);
    room.TakeMicSeat(6);
    room.TakeMicSeat(7);
    room.TakeMicSeat(8);  // the row is full
    // Seats are filled from the left, and the fourth user neither gets a seat nor pushes anyone
    // out.
    EXPECT_EQ(std::vector<std::uint32_t>(room.Seats(), room.Seats() + 3), (std::vector<std::uint32_t>{5, 6, 7}));
    room.TakeMicSeat(6);  // again: still exactly one seat
    EXPECT_EQ(std::count(room.Seats(), room.Seats() + 3, 6u), 1);
    room.LeaveMicSeat(5);
    // The first seat is free now while 7 still sits in the third. Taking the first free seat
    // without looking for 7 beforehand would seat it twice.
    room.TakeMicSeat(7);
    EXPECT_EQ(std::count(room.Seats(), room.Seats() + 3, 7u), 1);
    // Zero marks an empty seat, so it cannot be a user, and a negative id is refused too.
    room.TakeMicSeat(0);
    room.TakeMicSeat(-3);
    // The row still has its one free seat. Had -3 been accepted, the count of zeros would be 0.
    EXPECT_EQ(std::count(room.Seats(), room.Seats() + 3, 0u), 1);
}

// A user belongs to at most one manager list. Moving it to a new key takes it out of the old list,
// and key 0 means removal, not a list of its own.
TEST(RoomRecord, MoveUserToListKeepsOneListAndKeyZeroRemovesEverywhere)
{
    CClientRoomObject room(1, nullptr);
    room.MoveUserToList(9, 1);
    room.MoveUserToList(10, 2);
    room.MoveUserToList(9, 2);
    // The argument order is reversed between the two calls: MoveUserToList takes the user and then
    // the list key, IsInManagerList the key and then the user.
    EXPECT_FALSE(room.IsInManagerList(1, 9));
    EXPECT_TRUE(room.IsInManagerList(2, 9));
    room.MoveUserToList(9, 0);
    room.MoveUserToList(10, 0);
    EXPECT_FALSE(room.IsInManagerList(2, 9));
    EXPECT_FALSE(room.IsInManagerList(2, 10));
    EXPECT_FALSE(room.IsInManagerList(0, 9));
    // User id 0 is ignored before a list is made for it, so key 3 does not even appear in the map.
    room.MoveUserToList(0, 3);
    EXPECT_EQ(room.ManagerLists().count(3), 0u);
}

// One server text with the two hosts and ports expected after parsing. The name doubles as the
// test's suffix, so it has to be unique and made of letters, digits and underscores.
struct AddressCase {
    const char* name;
    const char* text;
    const char* host1;
    std::uint32_t port1;
    const char* host2;
    std::uint32_t port2;
};
// Readable parameters in gtest's messages.
// Only the case's name: test discovery reads this text, and brackets in an address confuse it.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressTexts : public ::testing::TestWithParam<AddressCase> { };

// The two halves of the text are judged separately: a bad half keeps its previous host and port
// while the good one is still taken over. Without a semicolon neither half changes.
TEST_P(AddressTexts, ParseOrLeaveTheLine)
{
    const AddressCase& c = GetParam();
    SCOPED_TRACE(c.text);
    // The old values are recognisable so that a half the parser left alone can be told from one it
    // cleared.
    MediaServerPair pair{"old1", "old2", 1, 2};
    CClientRoomObject::ParseServerText(c.text, pair);
    EXPECT_EQ(pair.host1, c.host1);
    EXPECT_EQ(pair.port1, c.port1);
    EXPECT_EQ(pair.host2, c.host2);
    EXPECT_EQ(pair.port2, c.port2);
}

// An entry is a two-character tag, a host up to the last colon, and a port. "abhost:1" gives host
// and 1; "ab::1:80" splits at the last colon into ::1 and 80; brackets stay in the host. In "a:7"
// the colon falls inside the tag, so that half is left alone. Port 65535 is accepted, while 65536
// or a number too long for an integer rejects the whole half, host included. Missing or non-digit
// port text counts as 0 and the host is still taken.
INSTANTIATE_TEST_SUITE_P(
    Room, AddressTexts,
    ::testing::Values(AddressCase{"two_entries", "abhost:1;cdhost2:2", "host", 1, "host2", 2},
                      AddressCase{"no_semicolon", "abhost:1", "old1", 1, "old2", 2},
                      AddressCase{"second_without_colon", "abhost:1;cdhost2", "host", 1, "old2", 2},
                      AddressCase{"short_entries", "a:1;:2", "old1", 1, "old2", 2},
                      AddressCase{"colon_in_tag", "a:7;cdh:8", "old1", 1, "h", 8},
                      AddressCase{"port_out_of_range", "abh:65536;cdh2:65535", "old1", 1, "h2", 65535},
                      AddressCase{"huge_port", "abh:99999999999999999999;cdh:0", "old1", 1, "h", 0},
                      AddressCase{"no_digits", "abh:;cdh2:x", "h", 0, "h2", 0},
                      AddressCase{"last_colon", "ab::1:80;cd[::1]:81", "::1", 80, "[::1]", 81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, LookupsOfAbsentMembersAndTheNicknameBuffer)
{
    Enter();
    // The nickname takes 31 bytes in UTF-8, seven characters of three bytes plus ten letters,
    // which fills its 32-byte field up to the closing zero.
    Feed(0x1019, Page({{2001, 0, "一个很长的昵称abcdefghij"}}));
    CClientRoomObject* room = Room();
    ASSERT_NE(room, nullptr);
    // A member the room does not know counts as blocked, and so does id 0. Callers therefore
    // cannot read "not blocked" as "absent".
    EXPECT_TRUE(room->IsUserChatBlocked(4242));
    EXPECT_TRUE(room->IsUserChatBlocked(0));
    EXPECT_FALSE(room->IsUserChatBlocked(2001));
    room->SetUserChatBlocked(2001, 1);
    EXPECT_TRUE(room->IsUserChatBlocked(2001));
    // The lookups use two error codes: -1 when the member is not in the room, -2 when the output
    // argument cannot be used.
    EXPECT_EQ(room->SetUserStatus(4242, 1), -1);
    std::uint32_t status = 9;
    EXPECT_EQ(room->QueryUserStatus(4242, &status), -1);
    EXPECT_EQ(room->QueryUserStatus(2001, nullptr), -2);
    EXPECT_EQ(room->QueryUserStatus(0, &status), -1);

    char16_t small[5];
    // The fill makes sure that a zero found in the buffer was put there by the call and is not
    // left over from initialisation.
    std::fill(std::begin(small), std::end(small), u'#');
    // The size counts UTF-16 units and includes the closing zero. A name that does not fit is cut
    // and the call still returns 0, so truncation is not reported to the caller.
    EXPECT_EQ(room->GetUserNickName(2001, small, 5), 0);
    EXPECT_EQ(std::u16string(small), u"一个很长");  // four units and the zero
    char16_t big[64];
    EXPECT_EQ(room->GetUserNickName(2001, big, 64), 0);
    EXPECT_EQ(std::u16string(big), u"一个很长的昵称abcdefghij");
    EXPECT_EQ(room->GetUserNickName(2001, nullptr, 5), -2);
    // A buffer of size 0 has no room even for the closing zero, so it is refused like a null
    // pointer.
    EXPECT_EQ(room->GetUserNickName(2001, big, 0), -2);
    EXPECT_EQ(room->GetUserNickName(7, big, 64), -1);
}

TEST_F(RoomTest, AddUserReplacesTheEntryAndResetKeepsSetOneAndTheTextTable)
{
    Enter();
    CClientRoomObject* room = Room();
    // Two separate objects with the same id make it visible which one the room holds, both by
    // pointer and by use count.
    CRefPtr<CUserObject> first(new CUserObject(77));
    CRefPtr<CUserObject> second(new CUserObject(77));
    // Status bit 0x1 puts the user on a seat, which the replacement below with status 0 has to
    // give up again.
    EXPECT_EQ(room->AddUser(0x1, first), 0);
    EXPECT_EQ(first.UseCount(), 2);
    EXPECT_EQ(room->AddUser(0, second), 0);
    EXPECT_EQ(first.UseCount(), 1);  // the old entry let go of its user
    EXPECT_EQ(room->GetUser(77).Get(), second.Get());
    EXPECT_EQ(room->Seats()[0], 0u);  // the new status has no seat
    // A user object whose id is 0 is refused, in line with 0 being the mark of an empty seat.
    EXPECT_EQ(room->AddUser(0, CRefPtr<CUserObject>(new CUserObject(0))), -1);

    // Three sets are filled so that the reset can be seen to clear sets 2 and 7 while leaving set
    // 1.
    room->IdSet(1).insert(5);
    room->IdSet(2).insert(5);
    room->IdSet(7).insert(5);
    room->TextTable()[1] = u"kept";
    // The user manager gets the user as well, because resetting the room also empties the
    // manager's list.
    m_app.UserManager()->AddUser(77, second);
    room->Reset();
    EXPECT_EQ(room->IdSet(1).size(), 1u);
    EXPECT_TRUE(room->IdSet(2).empty());
    EXPECT_TRUE(room->IdSet(7).empty());
    EXPECT_EQ(room->TextTable()[1], u"kept");
    EXPECT_EQ(room->UserCount(), 0u);
    EXPECT_EQ(m_app.UserManager()->GetUserCount(), 0);
    EXPECT_EQ(room->roomstage, 0u);
    EXPECT_EQ(room->enterword, 0u);
    // Only this test's own reference is left, which shows that both the room's table and the user
    // manager let go.
    EXPECT_EQ(second.UseCount(), 1);
}

// The snapshot timer on the receiving window, observed as WM_TIMER ticks on a manual clock.
struct TimerCase {
    std::uint32_t minutes;
    // The period expected for the minutes above, after the permitted range has been applied.
    std::uint32_t periodMs;
};
// Readable parameters in gtest's messages.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.minutes << " minutes"; }

// WithParamInterface is used here because RoomTest already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class SnapshotTimer : public RoomTest, public ::testing::WithParamInterface<TimerCase> { };

TEST_P(SnapshotTimer, StartsOnTheOwnMicAndStopsWhenItIsGone)
{
    // The socket runtime's threads read the process clock too and outlive the test: the manual
    // clock lives as long as the process.
    static plat::ManualClock& clock = *new plat::ManualClock;
    // Makes the manual clock the process clock for this scope, so time moves only when the test
    // calls Advance.
    plat::ScopedClock use(clock);
    const TimerCase& c = GetParam();
    m_app.Settings().snapshotIntervalMinutes = c.minutes;
    Enter();
    Feed(0x1019, Page({{kOwnId, 0, "me"}, {2001, 0, "other"}}));
    // The count is cumulative: the recorded messages are not cleared between calls, so the
    // expected values run 0, 1, 2 and do not start again after each step.
    auto ticks = [&] {
        Drain();
        size_t n = 0;
        for (const auto& r : m_rx->messages) n += r.message == WM_TIMER && r.wParam == kSnapshotTimerId;
        return n;
    };

    Feed(0x102D, Words({1, 2001, 0x1}));  // another member's mic starts nothing
    // A whole period passes, so a timer wrongly started for the other member would have fired by
    // now.
    clock.Advance(c.periodMs);
    EXPECT_EQ(ticks(), 0u);

    // INFINITE means that no timer is pending at all, a stronger statement than the absence of
    // ticks.
    EXPECT_EQ(plat::NextTimerDueIn(), INFINITE);
    Feed(0x102D, Words({1, kOwnId, 0x200}));  // a further mic kind counts
    // The receiving window's timer table now holds the snapshot timer with its interval.
    EXPECT_EQ(plat::NextTimerDueIn(), c.periodMs);
    // One millisecond short of the period must give nothing. Together with the next step this pins
    // the interval exactly.
    clock.Advance(c.periodMs - 1);
    EXPECT_EQ(ticks(), 0u);
    clock.Advance(1);
    EXPECT_EQ(ticks(), 1u);
    Feed(0x102D, Words({1, kOwnId, 0x201}));  // still on a mic: the timer runs on, not restarted
    clock.Advance(c.periodMs);
    EXPECT_EQ(ticks(), 2u);

    Feed(0x102D, Words({1, kOwnId, 0}));
    EXPECT_EQ(plat::NextTimerDueIn(), INFINITE);  // killed, not merely left to run out
    // Several periods go by so that a timer still running would show itself with at least one more
    // tick.
    clock.Advance(c.periodMs * 3);
    EXPECT_EQ(ticks(), 2u);
}

// Values from 3 to 20 minutes are used as given, and both ends are tested: 3 * 60000 = 180000 and
// 20 * 60000 = 1200000. Anything outside, here 0, 2 and 21, falls back to five minutes, 300000.
INSTANTIATE_TEST_SUITE_P(Room, SnapshotTimer,
                         ::testing::Values(TimerCase{3, 180000}, TimerCase{20, 1200000}, TimerCase{0, 300000},
                                           TimerCase{2, 300000}, TimerCase{21, 300000}),
                         [](const auto& info) { return "minutes_" + std::to_string(info.param.minutes); });

// --- room-state messages ---

// A departure whose receiver has gone (the frame closing while the connection still delivers)
// hands its record to the message layer, which frees it; the session must not free it again.
TEST_F(RoomTest, ADepartureForAGoneReceiverFreesItsRecordOnce)
{
    Enter();
    Feed(0x1019, Page({{2001, 0, "a"}, {2002, 0, "b"}}));
    // This extra reference keeps the object alive after the room drops it, so its use count can
    // still be read at the end. Member 2002 has no such holder and is really destroyed on its
    // path.
    const CRefPtr<CUserObject> kept = Room()->GetUser(2001);
    ASSERT_TRUE(kept);
    m_rx.reset();  // the receiver's window is destroyed; the session still names it
    // The event word is 6, not -1, so the handler does build and send a departure record instead
    // of leaving silently.
    Feed(0x101E, Words({2001, 6}));
    Feed(0x101E, Words({2002, 6}));
    EXPECT_FALSE(Room()->GetUser(2001));
    EXPECT_FALSE(Room()->GetUser(2002));
    EXPECT_EQ(kept.UseCount(), 1);  // the room, the user list and the freed record let go
}

TEST_F(RoomTest, ArrivalOfTheOwnIdChangesNothing)
{
    Enter();
    std::vector<std::uint8_t> body(200, 0);
    // A nonzero event word other than -1 would normally announce the arrival, so the silence
    // checked below is due to the own id alone.
    PutWord(body, 0, 1);
    PutWord(body, 4, kOwnId);
    Feed(0x1012, body);
    EXPECT_TRUE(m_rx->messages.empty());
    EXPECT_EQ(Room()->UserCount(), 0u);
    EXPECT_EQ(m_app.UserManager()->GetUserCount(), 0);
}

TEST_F(RoomTest, EmptyPagePostsTheEventAndAPresentMemberIsOnlyUpdated)
{
    Enter();
    // A page without items still posts one message. Pages that carry members post nothing, as
    // PageItemFieldsFillANewMember checks.
    Feed(0x1019, Page({}));
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_ROOM_EVENT_740D);

    Feed(0x1019, Page({{2001, 0, "first"}}));
    const CUserObject* before = Room()->GetUser(2001).Get();
    std::vector<std::uint8_t> page(3372, 0);
    PutWord(page, 8, 1);
    // Same id, but a new nickname, status, level and list flag, to see which of them an update
    // takes over.
    PutItem(page, 12, 2001, 0x1, "second", 9, 1);
    Feed(0x1019, page);
    const CRefPtr<CUserObject> after = Room()->GetUser(2001);
    // The present user object is kept and changed in place, so references held elsewhere remain
    // current. Level, status and set 5 follow the new item; the nickname stays as it first
    // arrived.
    EXPECT_EQ(after.Get(), before);
    EXPECT_EQ(after->nickname, u"first");
    EXPECT_EQ(after->level, 9);
    EXPECT_EQ(Room()->GetUserStatus(2001), 0x1u);
    EXPECT_EQ(Room()->IdSet(5).count(2001), 1u);
    // A failed page is kind 5; a count beyond the page is capped at 42 items.
    Feed(0x1019, Words({0x8001}, 3372));
    EXPECT_EQ(m_rx->messages.back().message, WM_ROOM_OP_FAILED);
    // WM_ROOM_OP_FAILED carries the kind of operation in the high word of wParam. The low word is
    // 0 here, though some failures put a value there.
    EXPECT_EQ(m_rx->messages.back().wParam, 5u << 16);
    std::vector<std::uint8_t> big(3372, 0);
    // The count claims far more items than the body can hold. Following it would read past the
    // 3372 bytes.
    PutWord(big, 8, 1000);
    for (std::uint32_t i = 0; i < 42; ++i) PutItem(big, 12 + 80 * i, 3000 + i, 0, "x");
    Feed(0x1019, big);
    // The 42 new members plus 2001, who was already in the room.
    EXPECT_EQ(Room()->UserCount(), 43u);
}

TEST_F(RoomTest, RoomInfoOnAnExistingRecordResetsItAndKeepsTheOldId)
{
    Enter(3001);
    // Gives the room a member, so that the reset caused by the room information can be seen in the
    // user count.
    Feed(0x1019, Page({{2001, 0, "a"}}));
    std::vector<std::uint8_t> info(620, 0);
    PutWord(info, 4, 4002);
    PutText(info, 12, "Other");
    // The server text inside the message has the form covered by the AddressTexts cases: the tag
    // v2 is dropped, which leaves vh2 as the second host.
    PutText(info, 348, "v1vh:1;v2vh2:2");
    PutWord(info, 592, 0x2000);
    Feed(0x100F, info);
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_ROOM_INFO_REPLY);
    EXPECT_EQ(m_rx->messages[0].wParam, 4002u);
    EXPECT_EQ(m_rx->messages[0].lParam, 0x2000);
    // Name, servers and members are replaced, but the id is not. It changes with the entry reply
    // for the new room, which the next feed sends, so between the two messages the record holds
    // the new room's data under the old id.
    EXPECT_EQ(Room()->roomid, 3001u);
    EXPECT_EQ(Room()->name, u"Other");
    EXPECT_EQ(Room()->UserCount(), 0u);
    EXPECT_EQ(Room()->VideoServers().host2, "vh2");
    Feed(0x1011, EnterReply(4002));
    EXPECT_EQ(Room()->roomid, 4002u);
    // A refusal of room information: kind 0 with the room id's low word.
    PutWord(info, 0, 0x8003);
    // The id is wider than 16 bits on purpose: wParam has only its low half free beside the kind,
    // so 0x12345 arrives as 0x2345.
    PutWord(info, 4, 0x12345);
    Feed(0x100F, info);
    EXPECT_EQ(m_rx->messages.back().message, WM_ROOM_OP_FAILED);
    EXPECT_EQ(m_rx->messages.back().wParam, 0x2345u);
    EXPECT_EQ(m_rx->messages.back().lParam, 0x8003);
}

TEST_F(RoomTest, TextFieldsStopAtTheirSizeAndBadUtf8IsReplaced)
{
    Enter();
    std::vector<std::uint8_t> props(1036, 0);
    // 8 + 64 = 72, where the next text starts. A reader looking for a zero beyond the field would
    // run into that text.
    std::memset(props.data() + 8, 'N', 64);     // name fills its field, no zero
    // These are the first two bytes of a three-byte sequence. The incomplete sequence gives a
    // single replacement character, not one per byte.
    PutText(props, 72, "\xE4\xBD");             // a cut sequence
    std::memset(props.data() + 200, 'x', 680);  // notice fills its field up to the short text
    PutText(props, 880, "short");
    Feed(0x1024, props);
    EXPECT_EQ(Room()->name, std::u16string(64, u'N'));
    EXPECT_EQ(Room()->text2, u"\uFFFD");
    EXPECT_EQ(Room()->notice, std::u16string(680, u'x'));
    EXPECT_EQ(Room()->shorttext, u"short");
    ASSERT_EQ(m_rx->messages.size(), 2u);
    EXPECT_EQ(m_rx->messages[1].wParam, 0x1u | 0x2u | 0x8u);
}

TEST_F(RoomTest, EntryRefusalAndTheEntryRequestsWithoutAConnection)
{
    std::vector<std::uint8_t> refused = EnterReply(3001);
    // A nonzero result word is what turns the entry reply into a refusal.
    PutWord(refused, 0, 0x8007);
    Feed(0x1011, refused);
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_ROOM_ENTER_REFUSED);
    EXPECT_EQ(m_rx->messages[0].wParam, 3001u);
    EXPECT_EQ(m_rx->messages[0].lParam, 0x8007);
    // A refused entry leaves no room record behind, so code that runs after a refusal has to
    // expect null.
    EXPECT_EQ(Room(), nullptr);
    // Pairs beyond the 312 the body holds are not read.
    std::vector<std::uint8_t> body = EnterReply(3001);
    // Count at 16, then pairs of user id and list key from 20 on. The first pair is user 55 with
    // key 4; the others are zero and are ignored. 312 pairs take 2496 bytes and end at 2516,
    // before the room name at 2584.
    PutWord(body, 16, 100000);
    PutWord(body, 20, 55);
    PutWord(body, 24, 4);
    Feed(0x1011, body);
    EXPECT_TRUE(Room()->IsInManagerList(4, 55));
    EXPECT_EQ(m_app.OwnUser()->level, 4);
    EXPECT_EQ(m_app.OwnUser()->lastlevel, 4);
}

// --- one table over the reordering and pass-through handlers ---

struct EventCase {
    // Also the suffix of the generated test, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    std::uint16_t type;
    std::vector<std::uint8_t> body;
    UINT message;  // 0: nothing posted
    // Not compared for messages that carry their record in wParam, because there it holds a
    // pointer.
    WPARAM wParam;
    std::vector<std::uint8_t> record;  // empty: no record
    // The own record's amounts after the message. The defaults equal what SetUp stores, so a case
    // that says nothing about money asserts that it did not change.
    std::int32_t money = 1000, giftmoney = 50;
    std::optional<LPARAM> lParam = std::nullopt;  // checked when given (plain-word messages)
    std::int32_t departed = 0;                    // WM_ROOM_DISCONNECTED_005: the member it names
};
// Readable parameters in gtest's messages.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// Runs each table row in a fresh fixture, so no row depends on what an earlier one did to the room
// or to the own record.
class EventTable : public RoomTest, public ::testing::WithParamInterface<EventCase> { };

TEST_P(EventTable, PostsTheRecord)
{
    const EventCase& c = GetParam();
    Enter();
    // Member 2001 has to be present, since rows such as the departure and the microphone state act
    // on a member of the room.
    Feed(0x1019, Page({{2001, 0, "a"}}));
    m_rx->messages.clear();
    Feed(c.type, c.body);
    if (c.message == 0) {
        EXPECT_TRUE(m_rx->messages.empty());
    } else {
        ASSERT_FALSE(m_rx->messages.empty());
        // The last message is the one compared. For a handler that posts several, the earlier ones
        // go unseen here; the purchase case has its own test for the order.
        const Received& r = m_rx->messages.back();
        EXPECT_EQ(r.message, c.message);
        if (!SessionRecordOf(c.message).inWParam) {
            EXPECT_EQ(r.wParam, c.wParam);
        }
        if (!c.record.empty()) {
            EXPECT_EQ(r.record, c.record);
        }
        if (c.lParam) {
            EXPECT_EQ(r.lParam, *c.lParam);
        }
        if (c.departed) {
            EXPECT_EQ(r.departedId, c.departed);
        }
    }
    // Checked for every row, including those that post nothing, so an amount changed without an
    // announcement is caught as well.
    EXPECT_EQ(m_app.OwnUser()->money, c.money);
    EXPECT_EQ(m_app.OwnUser()->giftmoney, c.giftmoney);
}

// Takes the first part by value and extends that copy. The system hint uses it to put two words
// behind a 144-byte block, 152 bytes in all.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The marks at offset 8 and at the last byte, 1031, sit at both ends of the block behind the two
// head words, so a shifted or shortened copy would lose one of them.
std::vector<std::uint8_t> GameHintBody()
{
    std::vector<std::uint8_t> b = Words({7, 8}, 1032);
    b[8] = 'g';
    b[1031] = 9;
    return b;
}
// The expected record equals the body except for the second word: the 8 sent by the server is
// delivered as 0.
std::vector<std::uint8_t> GameHintRecord()
{
    std::vector<std::uint8_t> b = Words({7, 0}, 1032);
    b[8] = 'g';
    b[1031] = 9;
    return b;
}

// Distinct small numbers make reorderings readable: a daily notice of 1 to 6 is delivered as 3, 4,
// 2, 5, 1, 6 with the event word 1 in wParam. Event word -1 silences the announcement. Failures
// put their kind in the high half of wParam and the code in lParam. Balance messages set the
// amounts, whereas money changes and system hints add to them: 1000 + 5 = 1005 and 50 + (-1) = 49.
// Kind 4 in prop results and balances leaves the money alone, and so does any other member's id.
INSTANTIATE_TEST_SUITE_P(
    Room, EventTable,
    ::testing::Values(
        EventCase{"user_event_swaps_last_two", 0x1034, Words({1, 2, 3, 4, 5, 6, 7}), WM_USER_EVENT_LINE, 1,
                  Words({1, 2, 3, 4, 5, 7, 6})},
        EventCase{"user_event_minus_one", 0x1034, Words({0xFFFFFFFF, 2, 3, 4, 5, 6, 7}), 0, 0, {}},
        EventCase{"vote_received", 0x1043, Words({1, 2, 3}), WM_VOTE_RECEIVED, 0, Words({0, 2, 1, 3})},
        EventCase{"vote_ok", 0x1042, Words({0}), WM_VOTE_OK, 0, {}},
        EventCase{"vote_refused", 0x1042, Words({5}), WM_VOTE_REFUSED, 0, {}, 1000, 50, 5},
        EventCase{"daily_notice", 0x1050, Words({1, 2, 3, 4, 5, 6}), WM_DAILY_NOTICE, 1, Words({3, 4, 2, 5, 1, 6})},
        EventCase{"treat_cost_zero", 0x106E, Words({0, 1}, 24), 0, 0, {}},
        EventCase{"treat_cost", 0x106E, Words({3, 1, 2, 3, 4, 5}), WM_TREAT_COST, 0, Words({3, 1, 2, 3, 4, 5})},
        EventCase{"broadcast_banned", 0x102F, Words({1, 2, 3, 4, 5, 6, 7}), WM_BROADCAST_BANNED, 0,
                  Words({1, 2, 3, 4, 5, 6})},
        EventCase{"game_hint", 0x400A, GameHintBody(), WM_GAME_HINT, 0, GameHintRecord()},
        EventCase{"egg_result", 0x1093, Words({1, 2, 3}), WM_EGG_RESULT, 0, Words({1, 2, 3})},
        EventCase{"dice_roll", 0x1094, Words({1, 2, 0x00040003}), WM_DICE_ROLL, 0, Words({1, 2, 0x00040003})},
        EventCase{"flag_747a_set", 0x108D, Words({5}, 24), WM_SERVER_RECORD_747A, 1, {}},
        EventCase{"kick_mute_report", 0x103E, Words({0, 4, 8}), WM_KICK_MUTE_REPORT, 8, {}, 1000, 50, 4},
        EventCase{"forward_746f", 0x1082, Words({1, 2}), WM_SERVER_RECORD_746F, 0, Words({1, 2})},
        EventCase{"forward_7473", 0x1084, Words({9}), WM_SERVER_RECORD_7473, 0, Words({9})},
        EventCase{"forward_7472", 0x1085, Words({1, 2}), WM_SERVER_RECORD_7472, 0, Words({1, 2})},
        EventCase{"forward_746c", 0x1088, Words({1, 2}), WM_SERVER_RECORD_746C, 0, Words({1, 2})},
        EventCase{"forward_746d", 0x1089, Words({1, 2, 3, 4, 5, 6}), WM_SERVER_RECORD_746D, 0,
                  Words({1, 2, 3, 4, 5, 6})},
        EventCase{"forward_7475", 0x108B, Words({7}), WM_SERVER_RECORD_7475, 0, Words({7})},
        EventCase{"kick_reply_failed", 0x1029, Words({0x8009}), WM_ROOM_OP_FAILED, 2u << 16, {}, 1000, 50, 0x8009},
        EventCase{"put_on_mic_failed", 0x1037, Words({0x800F, 0}), WM_ROOM_OP_FAILED, 4u << 16, {}, 1000, 50, 0x800F},
        EventCase{"put_on_mic_ok", 0x1037, Words({0, 0}), 0, 0, {}},
        EventCase{"mute_reply_failed", 0x103A, Words({0x8011}), WM_ROOM_OP_FAILED, 6u << 16, {}, 1000, 50, 0x8011},
        EventCase{"blacklist_reply_failed", 0x103D, Words({0x8012}), WM_ROOM_OP_FAILED, 7u << 16, {}, 1000, 50, 0x8012},
        EventCase{
            "list_remove_failed", 0x1040, Words({0x8013, 2001, 3}), WM_ROOM_OP_FAILED, 8u << 16, {}, 1000, 50, 0x8013},
        EventCase{"list_reply_failed", 0x1048, Words({0x8014}), WM_ROOM_OP_FAILED, 9u << 16, {}, 1000, 50, 0x8014},
        EventCase{"modify_room_failed", 0x1023, Words({0x8015}), WM_ROOM_OP_FAILED, 10u << 16, {}, 1000, 50, 0x8015},
        EventCase{"modify_room_ok", 0x1023, Words({0}), 0, 0, {}},
        EventCase{
            "mic_reply_failed", 0x102C, Words({0x8028, 2001, 1}), WM_ROOM_OP_FAILED, 3u << 16, {}, 1000, 50, 0x8028},
        EventCase{"leave_silently", 0x101E, Words({2001, 0xFFFFFFFF}), 0, 0, {}},
        EventCase{"leave", 0x101E, Words({2001, 6}), WM_ROOM_DISCONNECTED_005, 6, {}, 1000, 50, std::nullopt, 2001},
        EventCase{"mic_state", 0x102D, Words({7, 2001, 0x100}), WM_MIC_STATE_CHANGED, 7, {}, 1000, 50, 2001},
        EventCase{"chat_minus_one", 0x1030, Words({0xFFFFFFFF, 1, 2001}, 1456), 0, 0, {}},
        EventCase{"horn_minus_one", 0x1046, Words({0xFFFFFFFF, 1}, 216), 0, 0, {}},
        EventCase{"daily_notice_minus_one", 0x1050, Words({0xFFFFFFFF, 2}, 24), 0, 0, {}},
        EventCase{"flag_747a_clear", 0x108D, Words({0}, 24), WM_SERVER_RECORD_747A, 2, {}, 1000, 50, 0},
        EventCase{"kick_reply_ok", 0x1029, Words({0}), 0, 0, {}},
        EventCase{
            "manager_reply_failed", 0x1016, Words({0, 0x800A}, 24), WM_ROOM_OP_FAILED, 9u << 16, {}, 1000, 50, 0x800A},
        EventCase{"manager_reply_ok", 0x1016, Words({0x800A, 0}, 24), 0, 0, {}},
        EventCase{
            "notice_refused", 0x101B, Words({3, 0x10005}, 688), WM_ROOM_OP_FAILED, (1u << 16) | 5, {}, 1000, 50, 3},
        EventCase{"resume_pending_room", 0x101D, Words({0}), WM_RESUME_PENDING_ROOM, 0, {}},
        // Call, balance and notice messages.
        EventCase{"answer_refused", 0x104D, Words({0x8014}, 596), WM_VIDEO_CALL_REQUEST, 3, {}},
        EventCase{"answer_accepted", 0x104D, Words({0}, 596), WM_VIDEO_CALL_REQUEST, 2, {}},
        EventCase{"prop_result_other_user", 0x1033, Words({0, 2001, 1, 2, 0, 5, 6, 7}), 0, 0, {}},
        EventCase{"prop_result_refused", 0x1033, Words({3, 2001, 1, 2, 4, 5, 6, 7}), WM_PROP_RESULT, 3,
                  Words({0, 2001, 5, 6, 7, 4, 0})},
        EventCase{"prop_result_own", 0x1033, Words({0, kOwnId, 700, 70, 1, 5, 6, 7}), WM_PROP_RESULT, 0,
                  Words({0, kOwnId, 5, 6, 7, 1, 0}), 700, 70},
        EventCase{"prop_result_kind_4", 0x1033, Words({0, kOwnId, 700, 70, 4, 5, 6, 7}), WM_PROP_RESULT, 0,
                  Words({0, kOwnId, 5, 6, 7, 4, 0})},
        EventCase{
            "balance", 0x1035, Words({kOwnId, 10, 20, 0, 0, 0, 1}), WM_ROOM_USER_LIST_CHANGED, 10, {}, 10, 20, 20},
        EventCase{"balance_kind_4", 0x1035, Words({kOwnId, 10, 20, 0, 0, 0, 4}), 0, 0, {}},
        EventCase{"balance_other", 0x1035, Words({2001, 10, 20, 0, 0, 0, 1}), 0, 0, {}},
        EventCase{
            "purchase_low", 0x1054, Words({1, kOwnId, 30, 40, 0, 0}), WM_ROOM_USER_LIST_CHANGED, 30, {}, 30, 40, 40},
        EventCase{"purchase_other", 0x1054, Words({0, 2001, 30, 40, 0, 0}), 0, 0, {}},
        EventCase{"purchase_low_other", 0x1054, Words({2, 2001, 30, 40, 0, 0}), WM_BALANCE_TOO_LOW, 0, {}, 1000, 50, 0},
        EventCase{"money_change_other", 0x1091, Words({0, 2001, 5, 5}, 40), 0, 0, {}},
        EventCase{"money_change_own",
                  0x1091,
                  Words({0, kOwnId, 5, 0xFFFFFFFF}, 40),
                  WM_ROOM_USER_LIST_CHANGED,
                  1005,
                  {},
                  1005,
                  49,
                  49},
        EventCase{"system_hint",
                  0x106F,
                  Concat(Words({1}, 144), Words({10, 2})),
                  WM_ROOM_USER_LIST_CHANGED,
                  1010,
                  {},
                  1010,
                  52,
                  52},
        EventCase{"gift_exchange", 0x105B, Words({1, 2, 3, 4, 5, 6, 7}), WM_GIFT_EXCHANGE_RESULT, 0,
                  Words({1, 2, 3, 4, 5, 6, 7})},
        EventCase{"unmute_failed", 0x107B, Words({12}), WM_UNMUTE_FAILED, 0, Words({12})},
        EventCase{"unkick_result", 0x107E, Words({13}), WM_UNKICK_RESULT, 0, Words({13})},
        // A lift that names no manager has no notice; the member lists show the record again.
        EventCase{
            "mute_lifted_without_a_manager", 0x107C, Words({0, 0, 2001}), WM_RELOAD_USER_MGR_LISTS, 0, {}, 1000, 50, 0},
        EventCase{
            "kick_lifted_without_a_manager", 0x107F, Words({0, 0, 2001}), WM_RELOAD_USER_MGR_LISTS, 0, {}, 1000, 50, 0},
        EventCase{"lift_of_no_member", 0x107C, Words({0, 0, 0}), 0, 0, {}},
        EventCase{"fireworks_all_zero", 0x1045, Words({4, 5}, 40), WM_FIREWORKS_SENT, 4, {}, 1000, 50, 5},
        EventCase{"muted", 0x103B, Words({1, 2, 2001}), WM_MUTED, 0, Words({1, 2, 2001})},
        EventCase{"manager_other_op", 0x1017, Words({5, 0, 0, 2001, 2}), WM_USER_ADDED_TO_LIST, 0,
                  Words({5, 0, 0, 2001, 2})},
        EventCase{"media_servers", 0x1056, Words({9}, 248), WM_MEDIA_SERVERS_CHANGED, 9, {}, 1000, 50, 0},
        EventCase{"user_info", 0x1057, Words({3, 2001}, 36), WM_USER_INFO_UPDATED, 3, {}, 1000, 50, 2001},
        EventCase{"user_info_minus_one", 0x1057, Words({0xFFFFFFFF, 2001}, 36), 0, 0, {}},
        EventCase{"arrival_minus_one", 0x1012, Words({0xFFFFFFFF, 2002}, 200), 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every field of a page item lands in the right place of a new member's record; the own item
// gives the own record its enter value.
TEST_F(RoomTest, PageItemFieldsFillANewMember)
{
    Enter();
    std::vector<std::uint8_t> page(3372, 0);
    PutWord(page, 8, 2);
    const std::uint32_t item[] = {2001, 0x11, 0x200, 1, 1};  // id, colour, status, hidden, list flag
    for (size_t i = 0; i < 5; ++i) PutWord(page, 12 + 4 * i, item[i]);
    PutText(page, 12 + 20, "Ann");
    const std::uint32_t tail[] = {33, 0x5A5A, 4, 5, 6, 7, 8};  // enter value, unread, levels at 60..76
    // The words run from offset 52 to 76 of the item. The last four are user level, temporary
    // level, auxlevel2 and auxlevel1, the reverse of their order in the 0x1057 member information,
    // so the two layouts cannot share a reader.
    for (size_t i = 0; i < 7; ++i) PutWord(page, 12 + 52 + 4 * i, tail[i]);
    // The second item starts at 12 + 80 = 92. Its enter value is written separately because
    // PutItem does not cover that word.
    PutItem(page, 92, kOwnId, 0, "me");
    PutWord(page, 92 + 52, 44);
    Feed(0x1019, page);
    const CRefPtr<CUserObject> u = m_app.UserManager()->FindUser(2001);
    ASSERT_TRUE(u);
    // The room and the user manager share one object per member, so an update through either is
    // seen in both.
    EXPECT_EQ(u.Get(), Room()->GetUser(2001).Get());
    EXPECT_EQ(u->decocolor, 0x11);
    EXPECT_EQ(u->ishide, 1);
    EXPECT_EQ(u->nickname, u"Ann");
    EXPECT_EQ(u->entervalue, 33);
    EXPECT_EQ(u->level, 4);
    EXPECT_EQ(u->lastlevel, 4);
    EXPECT_EQ(u->userlevel, 5);
    EXPECT_EQ(u->templevel, 6);
    EXPECT_EQ(u->auxlevel2, 7);
    EXPECT_EQ(u->auxlevel1, 8);
    EXPECT_EQ(Room()->GetUserStatus(2001), 0x200u);
    // List flag 1 is what puts a member in set 5.
    EXPECT_EQ(Room()->IdSet(5), (std::set<std::int32_t>{2001}));
    EXPECT_EQ(m_app.OwnUser()->entervalue, 44);
    // The same member again with list flag 2: present, so only updated, and out of set 5.
    PutWord(page, 8, 1);
    // The rest of the item is unchanged, so the member leaving set 5 can only come from the new
    // flag.
    PutWord(page, 12 + 16, 2);
    Feed(0x1019, page);
    EXPECT_TRUE(Room()->IdSet(5).empty());
    EXPECT_TRUE(m_rx->messages.empty());
}

// Member information: the member's levels and colour (and the own record's, with lastlevel), and
// the announcement unless the event word is -1; nothing without a room.
TEST_F(RoomTest, MemberInformationUpdatesLevels)
{
    // Sent before any room exists. The message is dropped as a whole, so even the own record,
    // which does not depend on a room, keeps its level of 0.
    Feed(0x1057, Words({3, kOwnId, 0x66, 0, 20, 21, 22, 23, 24}));
    EXPECT_TRUE(m_rx->messages.empty());
    EXPECT_EQ(m_app.OwnUser()->level, 0);
    Enter();
    Feed(0x1019, Page({{2001, 0, "a"}}));
    // After the event word, the id and the colour comes a word that is skipped, then level,
    // auxlevel1, auxlevel2, templevel and userlevel.
    Feed(0x1057, Words({5, 2001, 0x77, 0, 10, 11, 12, 13, 14}));
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_USER_INFO_UPDATED);
    EXPECT_EQ(m_rx->messages[0].wParam, 5u);
    EXPECT_EQ(m_rx->messages[0].lParam, 2001);
    const CRefPtr<CUserObject> u = Room()->GetUser(2001);
    EXPECT_EQ(u->decocolor, 0x77);
    EXPECT_EQ(u->level, 10);
    EXPECT_EQ(u->auxlevel1, 11);
    EXPECT_EQ(u->auxlevel2, 12);
    EXPECT_EQ(u->templevel, 13);
    EXPECT_EQ(u->userlevel, 14);

    // The own id was not on the page and is therefore no member of the room here, yet the own
    // record is still updated. The event word -1 suppresses only the announcement.
    Feed(0x1057, Words({0xFFFFFFFF, kOwnId, 0x66, 0, 20, 21, 22, 23, 24}));
    EXPECT_EQ(m_rx->messages.size(), 1u);
    const CUserObject* own = m_app.OwnUser();
    EXPECT_EQ(own->decocolor, 0x66);
    EXPECT_EQ(own->level, 20);
    EXPECT_EQ(own->lastlevel, 20);
    EXPECT_EQ(own->auxlevel1, 21);
    EXPECT_EQ(own->auxlevel2, 22);
    EXPECT_EQ(own->templevel, 23);
    EXPECT_EQ(own->userlevel, 24);
}

// The report of a microphone change names seat changes both ways, and only those.
TEST_F(RoomTest, MicReportAnnouncesPublicSeatChangesBothWays)
{
    Enter();
    Feed(0x1019, Page({{2001, 0, "a"}}));
    struct Step {
        std::uint32_t status;
        int report;  // -1: no report
    };
    // Bit 0x1 alone decides about a seat. 0x200 has none, so no report; 0x201 gains it, report 1;
    // 0x001 keeps it, no report; 0x400 loses it, report 0; the final 0 had nothing left to lose.
    // The order matters, since each step is compared with the status before it.
    const Step steps[] = {{0x200, -1}, {0x201, 1}, {0x001, -1}, {0x400, 0}, {0, -1}};
    // Changes with each step, so a message repeated from an earlier step would show the wrong
    // event word.
    std::uint32_t event = 10;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.status);
        m_rx->messages.clear();
        const auto body = Words({event, 0xAB, 2001, s.status});
        Feed(0x1038, body);
        EXPECT_EQ(Room()->GetUserStatus(2001), s.status);
        // The state change is announced at every step and comes first; the report follows it only
        // when the seat changed.
        ASSERT_EQ(m_rx->messages.size(), s.report < 0 ? 1u : 2u);
        EXPECT_EQ(m_rx->messages[0].message, WM_MIC_STATE_CHANGED);
        EXPECT_EQ(m_rx->messages[0].wParam, event);
        EXPECT_EQ(m_rx->messages[0].lParam, 2001);
        if (s.report >= 0) {
            EXPECT_EQ(m_rx->messages[1].message, WM_USER_ACTION_REPORT);
            EXPECT_EQ(m_rx->messages[1].wParam, static_cast<WPARAM>(s.report));
            // The report passes the received body on unchanged, including the second word 0xAB.
            EXPECT_EQ(m_rx->messages[1].record, body);
        }
        EXPECT_EQ(Room()->Seats()[0], s.status & 1 ? 2001u : 0u);
        ++event;
    }
}

// Id lists: the reply's kinds 3, 6 and 7 refill their text and sets (count 0 empties them), other
// kinds change nothing; the id list message of index 0 writes text 1.
TEST_F(RoomTest, IdListRepliesRefillAndOtherKindsChangeNothing)
{
    Enter();
    // Builds a list reply with the kind at 12, the count at 16 and the ids from 20 on, leaving
    // room for 300 ids in 1220 bytes.
    auto reply = [](std::uint32_t kind, std::vector<std::uint32_t> ids) {
        std::vector<std::uint8_t> b(1220, 0);
        PutWord(b, 12, kind);
        PutWord(b, 16, static_cast<std::uint32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) PutWord(b, 20 + 4 * i, ids[i]);
        return b;
    };
    Feed(0x104B, reply(3, {7, 8}));
    Feed(0x104B, reply(6, {9}));
    Feed(0x104B, reply(7, {10, 11}));
    Feed(0x104B, reply(5, {12}));
    Feed(0x104B, reply(1, {13}));
    EXPECT_TRUE(m_rx->messages.empty());
    // The kind is not the index of what it fills: kind 3 goes to text 5 and set 4, while kinds 6
    // and 7 fill the sets of the same number.
    EXPECT_EQ(Room()->idlisttext[5], u"7,8");
    EXPECT_EQ(Room()->IdSet(4), (std::set<std::int32_t>{7, 8}));
    EXPECT_EQ(Room()->IdSet(6), (std::set<std::int32_t>{9}));
    EXPECT_EQ(Room()->IdSet(7), (std::set<std::int32_t>{10, 11}));
    // Kinds 1 and 5 were sent too. These texts would show it if the kind were used directly as an
    // index.
    EXPECT_TRUE(Room()->idlisttext[1].empty());
    EXPECT_TRUE(Room()->idlisttext[3].empty());
    // A reply replaces the former content, so a count of zero empties the list instead of being
    // skipped as having nothing to add.
    Feed(0x104B, reply(3, {}));
    Feed(0x104B, reply(7, {}));
    EXPECT_TRUE(Room()->idlisttext[5].empty());
    EXPECT_TRUE(Room()->IdSet(4).empty());
    EXPECT_TRUE(Room()->IdSet(7).empty());
    EXPECT_EQ(Room()->IdSet(6).size(), 1u);

    // This layout differs from the reply: the index is at 8, the count at 12 and the ids start at
    // 16, four bytes earlier.
    std::vector<std::uint8_t> list(1216, 0);
    PutWord(list, 0, 0xFFFFFFFF);
    PutWord(list, 8, 0);
    PutWord(list, 12, 3);
    PutWord(list, 16, 1), PutWord(list, 20, 22), PutWord(list, 24, 333);
    Feed(0x1049, list);
    EXPECT_EQ(Room()->idlisttext[1], u"1,22,333");
    // Whatever its event word, an id list has the member lists shown again (no record).
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_RELOAD_USER_MGR_LISTS);
    EXPECT_EQ(m_rx->messages[0].wParam, 0u);
    EXPECT_EQ(m_rx->messages[0].lParam, 0);
    PutWord(list, 8, 5);  // index 5: list kind 6, set 6
    Feed(0x1049, list);
    EXPECT_EQ(Room()->IdSet(6), (std::set<std::int32_t>{1, 22, 333}));
    // The three ids are still in the body. The count alone must decide how much is read, so the
    // set has to end up empty.
    PutWord(list, 12, 0);
    Feed(0x1049, list);
    EXPECT_TRUE(Room()->IdSet(6).empty());
}

// Before the first room record the room-state messages change nothing and announce nothing,
// except the mute notice; the notice reply stores the notice without a message.
TEST_F(RoomTest, MessagesWithoutARoomAndTheNoticeReply)
{
    // Each of these would change or announce something once a room exists. The handlers have to
    // check for the record first, since Room() is null here.
    Feed(0x1024, Words({0, 1}, 1036));
    Feed(0x1056, Words({1}, 248));
    Feed(0x1017, Words({1, 0, 0, 2001, 2}));
    Feed(0x102D, Words({1, 2001, 1}));
    Feed(0x1038, Words({1, 0, 2001, 1}));
    Feed(0x101E, Words({2001, 0xFFFFFFFF}));
    EXPECT_TRUE(m_rx->messages.empty());
    Feed(0x103B, Words({0, 0, 2001}));
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_MUTED);
    // None of the messages above may create a room record as a side effect.
    EXPECT_EQ(Room(), nullptr);

    Enter();
    std::vector<std::uint8_t> notice(688, 0);
    PutText(notice, 8, "欢迎");
    // The first word is 0, meaning success. A nonzero one is a refusal and is announced, as the
    // notice_refused row shows.
    Feed(0x101B, notice);
    EXPECT_TRUE(m_rx->messages.empty());
    EXPECT_EQ(Room()->notice, u"欢迎");
}

// The money messages change the own record only while a receiving window exists.
TEST_F(RoomTest, MoneyMessagesWithoutAReceiverLeaveTheOwnRecord)
{
    Enter();
    m_app.SetReceiverWindow(nullptr);
    // With a window this would bring the amounts to 1005 and 55, and the hint below would add
    // another 10 and 2.
    Feed(0x1091, Words({0, kOwnId, 5, 5}, 40));
    Feed(0x106F, Concat(Words({1}, 144), Words({10, 2})));
    EXPECT_EQ(m_app.OwnUser()->money, 1000);
    EXPECT_EQ(m_app.OwnUser()->giftmoney, 50);
    m_app.SetReceiverWindow(m_rx->hwnd());
}

TEST_F(RoomTest, BalanceAfterAPurchasePostsTwoMessagesInOrder)
{
    Enter();
    // A nonzero first word reports a low balance, and the own id makes the new amounts apply too,
    // so a single body causes both messages.
    Feed(0x1054, Words({1, kOwnId, 30, 40, 0, 0}));
    ASSERT_EQ(m_rx->messages.size(), 2u);
    EXPECT_EQ(m_rx->messages[0].message, WM_BALANCE_TOO_LOW);
    EXPECT_EQ(m_rx->messages[1].message, WM_ROOM_USER_LIST_CHANGED);
    EXPECT_EQ(m_rx->messages[1].lParam, 40);
}

TEST_F(RoomTest, FireworksCountsAndTheSiegeThatNamesTheOwnMember)
{
    Enter();
    // Starts with a different count, so the check can tell replacing from adding: the result must
    // be 2, not 11.
    m_app.OwnUser()->SetProtechnyCount(3, 9);
    // From the third word on, the high half is a count and the low half an item number: 0x00020003
    // means 2 of item 3. The last of the eight words, 0x00070008, proves that the list is read to
    // its end.
    Feed(0x1045, Words({4, 5, 0x00020003, 0x80000001, 0, 0, 0, 0, 0, 0x00070008}));
    EXPECT_EQ(m_app.OwnUser()->GetProtechnyCount(3), 2);
    EXPECT_EQ(m_app.OwnUser()->GetProtechnyCount(1), 0);  // a negative word is skipped
    EXPECT_EQ(m_app.OwnUser()->GetProtechnyCount(8), 7);
    m_app.OwnUser()->auxlevel2 = 6;
    // The own id stands in the eleventh word, and auxlevel2 stays at 6. The next message does not
    // name the own member, which clears the value.
    Feed(0x105D, Words({0, 2001, 0, 0, 0, 0, 0, 0, 0, 0, kOwnId}, 92));
    EXPECT_EQ(m_app.OwnUser()->auxlevel2, 6);
    Feed(0x105D, Words({0, 2001}, 92));
    EXPECT_EQ(m_app.OwnUser()->auxlevel2, 0);
    // A nonzero first word is a failure and goes out as kind 13.
    Feed(0x105D, Words({0x55}, 92));
    EXPECT_EQ(m_rx->messages.back().message, WM_ROOM_OP_FAILED);
    EXPECT_EQ(m_rx->messages.back().wParam, 13u << 16);
}

TEST_F(RoomTest, ChatTextOfOtherKindsStopsBeforeTheTrailingWord)
{
    Enter();
    std::vector<std::uint8_t> chat(1456, 0);
    PutWord(chat, 0, 3);
    PutWord(chat, 4, 2);
    // 52 + 1400 = 1452, so the text fills its space completely and touches the trailing word.
    // Without a bound the four letters of 0x41414141 would be appended to it.
    std::memset(chat.data() + 52, 'z', 1400);
    PutWord(chat, 1452, 0x41414141);
    Feed(0x1030, chat);
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].chat.text, std::u16string(1400, u'z'));
    EXPECT_EQ(m_rx->messages[0].chat.word1452, 0x41414141u);
    // Kind 7 with an unterminated text stops at the same place.
    PutWord(chat, 4, 7);
    Feed(0x1030, chat);
    // For kind 7 the word at 52 is a value of its own and the text starts at 56, which leaves 1452
    // - 56 = 1396 characters. That word reads 0x7A7A7A7A because it consists of four z bytes.
    EXPECT_EQ(m_rx->messages[1].chat.text, std::u16string(1396, u'z'));
    EXPECT_EQ(m_rx->messages[1].chat.kind7Word, 0x7A7A7A7Au);
}

TEST_F(RoomTest, VideoCallTextsEndInsideTheirFields)
{
    Enter();
    std::vector<std::uint8_t> req = Words({1, 2001, kOwnId, 1}, 596);
    // The two fills meet without a gap: 16 + 513 = 529 and 529 + 67 = 596, the end of the body. No
    // zero ends either text, so only the field sizes can.
    std::memset(req.data() + 16, 'a', 513);
    std::memset(req.data() + 529, 'C', 67);
    Feed(0x104C, req);
    ASSERT_EQ(m_rx->messages.size(), 1u);
    const auto& r = m_rx->messages[0].record;
    ASSERT_EQ(r.size(), 580u);
    // The record puts the call id first and cuts it to 39 characters plus a zero, although 67
    // arrive. The message text follows at 52 and keeps its 513.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), std::string(39, 'C'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 52)), std::string(513, 'a'));
    // The answer's layout runs four bytes past the body: its call id is read only as far as the body.
    std::vector<std::uint8_t> ans = Words({0, 1, 2001, kOwnId, 1}, 596);
    // The answer has one more head word than the request, so its fields sit four bytes later. The
    // call id starts at 533 and only 63 bytes of it remain before 596.
    std::memset(ans.data() + 533, 'D', 63);
    Feed(0x104D, ans);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_rx->messages[1].record.data())), std::string(39, 'D'));
}

TEST_F(RoomTest, UserListRecordTextsAreBoundedToTheirFields)
{
    Enter();
    // Filling everything with letters leaves no zero in any text; the words written afterwards are
    // the record's numbers.
    std::vector<std::uint8_t> body(304, 'q');
    PutWord(body, 0, 1);
    PutWord(body, 4, 2001);
    PutWord(body, 72, 5);
    PutWord(body, 172, 6);
    Feed(0x1021, body);
    ASSERT_EQ(m_rx->messages.size(), 1u);
    const auto& r = m_rx->messages[0].record;
    ASSERT_EQ(r.size(), 304u);
    EXPECT_EQ(std::vector<std::uint8_t>(r.begin(), r.begin() + 8), Words({1, 2001}));
    // These five fields are 32 bytes wide, so 31 characters survive and the last byte becomes the
    // closing zero.
    for (size_t at : {8u, 40u, 76u, 108u, 140u}) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + at)), std::string(31, 'q')) << at;
    }
    // The final field runs from 176 to the end at 304, 128 bytes, of which 127 can hold text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 176)), std::string(127, 'q'));
    EXPECT_EQ(r[72], 5);
    EXPECT_EQ(r[172], 6);
}

// Without a receiving window (or with one that is gone) every record is freed by the sender or
// the message layer: LSan watches this test.
TEST_F(RoomTest, RecordsWithoutAReceiverAreFreed)
{
    Enter();
    Feed(0x1019, Page({{2001, 0x1, "a"}}));
    // The first pass has no receiving window. The second posts to a real one and destroys it
    // before the queue is read.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            m_app.SetReceiverWindow(nullptr);
        } else {
            m_rx = std::make_unique<Receiver>();
            m_app.SetReceiverWindow(m_rx->hwnd());
            // Posted to a live window that dies before the messages are handled.
        }
        const std::pair<std::uint16_t, std::vector<std::uint8_t>> all[] = {
            {0x1030, Words({1, 1}, 1456)}, {0x1046, Words({1}, 216)},
            {0x1009, Words({0}, 848)},     {0x105D, Words({0}, 92)},
            {0x1034, Words({1}, 28)},      {0x1043, Words({1}, 12)},
            {0x1050, Words({1}, 24)},      {0x106E, Words({1}, 24)},
            {0x106F, Words({1}, 152)},     {0x1081, Words({1}, 12)},
            {0x1082, Words({1}, 8)},       {0x1084, Words({1}, 4)},
            {0x1085, Words({1}, 8)},       {0x1088, Words({1}, 8)},
            {0x1089, Words({1}, 24)},      {0x108B, Words({1}, 4)},
            {0x108F, Words({1}, 604)},     {0x1017, Words({1, 0, 0, 2001, 2})},
            {0x103B, Words({0, 0, 2001})}, {0x1038, Words({1, 0, 2001, 0})},
            {0x104C, Words({1}, 596)},     {0x104D, Words({1}, 596)},
            {0x1033, Words({1}, 32)},      {0x107C, Words({0, 1, 2001})},
            {0x107F, Words({0, 1, 2001})}, {0x107B, Words({1})},
            {0x107E, Words({1})},          {0x102A, Words({1, 0, 2001, 0})}};
        // Records carried in wParam are freed by the layer only when the post fails, so they
        // go only to the missing receiver.
        const std::pair<std::uint16_t, std::vector<std::uint8_t>> inWParam[] = {
            {0x102F, Words({1}, 28)},   {0x1093, Words({1}, 12)},  {0x1094, Words({1}, 12)},
            {0x400A, Words({1}, 1032)}, {0x1021, Words({1}, 304)}, {0x105B, Words({1}, 28)}};
        for (const auto& [type, body] : all) {
            // Feed is avoided because it drains the queue after each message, which would deliver
            // the records to the window before it is destroyed.
            const auto m = Message(type, body);
            m_app.OnNetMessage(nullptr, m.data(), static_cast<int>(m.size()));
        }
        for (const auto& [type, body] : inWParam) {
            if (pass == 1) break;
            const auto m = Message(type, body);
            m_app.OnNetMessage(nullptr, m.data(), static_cast<int>(m.size()));
        }
        // Must come after the posts and before Drain. Destroyed earlier, the window would make the
        // posts fail; destroyed later, it would receive the records.
        if (pass == 1) m_rx.reset();
        Drain();
    }
    m_rx = std::make_unique<Receiver>();
}

// Readers on another thread (the room windows' lookups) while this thread applies arrivals,
// leaves and microphone changes: run under TSan in the thread-sanitizer build.
TEST_F(RoomTest, LookupsFromAnotherThreadWhileMessagesApply)
{
    Enter();
    // Both raw pointers are used by the reader for the whole test. That works because a new entry
    // resets the room object in place.
    CClientRoomObject* room = Room();
    CClientUserManager* users = m_app.UserManager();
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    // Nothing between here and the join may leave the test early: destroying a std::thread that is
    // still joinable ends the process. Checks with ASSERT therefore belong after the join.
    std::thread reader([&] {
        char16_t nick[33];
        while (!stop.load()) {
            for (std::int32_t id = 2000; id < 2010; ++id) {
                // The counted reference keeps the user alive even when the other thread removes it
                // from the room a moment later.
                CRefPtr<CUserObject> u = room->GetUser(id);
                std::uint32_t status = 0;
                if (room->QueryUserStatus(id, &status) == 0) seen.fetch_add(1);
                room->GetUserNickName(id, nick, 33);
                room->IsUserChatBlocked(id);
                CRefPtr<CUserObject> v = users->FindUser(id);
                // The two lookups are separate, so a member may vanish between them; finding just
                // one of the two is normal and not an error.
                if (u && v) seen.fetch_add(1);
            }
        }
    });
    // At least 200 rounds, and on until the reader has met members (bounded). Now and then the
    // room is entered again: its reset empties the room's table and the user manager's while the
    // reader is inside them.
    for (int round = 0; round < 200 || (seen.load() == 0 && round < 200000); ++round) {
        // Happens in rounds 24, 49 and so on, before that round's arrivals, so the ten members are
        // filled in again afterwards.
        if (round % 25 == 24) Feed(0x1011, EnterReply(3001));
        for (std::uint32_t id = 2000; id < 2010; ++id) {
            std::vector<std::uint8_t> arrive(200, 0);
            PutWord(arrive, 0, 1);
            PutWord(arrive, 4, id);
            PutText(arrive, 40, "n" + std::to_string(id));
            Feed(0x1012, arrive);
            // Odd rounds put the members on a microphone and even rounds take them off, so ten
            // members compete for the three seats while the reader looks at their status.
            Feed(0x102D, Words({1, id, round % 2 ? 0x1u : 0u}));
        }
        // The members with even ids leave, so each round ends with the five odd ones, whether or
        // not it began with a reset.
        for (std::uint32_t id = 2000; id < 2010; id += 2) Feed(0x101E, Words({id, 1}));
        m_rx->messages.clear();
    }
    // The reader loops until it sees this flag, so joining first would wait forever.
    stop = true;
    reader.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(room, Room());  // reset, never replaced
    // The five odd ids, 2001 to 2009. The members' repeated arrivals over many rounds must not
    // have left duplicates in either table.
    EXPECT_EQ(room->UserCount(), 5u);
    EXPECT_EQ(users->GetUserCount(), 5);
}

}  // namespace
}  // namespace sessiontest
