// The dispatcher: frame length, the state gate, the minimum body of every table entry, and the
// records it posts itself (each a separate heap copy, freed when the receiver has gone).
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "session/client_room_manager.h"
#include "session/dispatch.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace sessiontest {
namespace {

// Each test feeds hand-made messages straight into the application's OnNetMessage, with no socket
// involved, and looks at two results: the returned bool and the window messages that reach m_rx.
// Posted messages arrive only once the queue is pumped, so tests pump before they look at them.
// State set on the room session decides which types get through.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.Init());
        m_app.SetReceiverWindow(m_rx->hwnd());
    }
    void TearDown() override { testsupport::ShutdownHoldingUploadLock(m_app); }

    // Puts the header before the body and returns the dispatcher's answer: false means refused,
    // true means handled or ignored. The default null sender stands for neither the login nor the
    // room connection, which matters for 0x1004.
    bool Feed(std::uint16_t type, std::vector<std::uint8_t> body, const COrmaTcpClient* from = nullptr)
    {
        const auto m = Message(type, body);
        return m_app.OnNetMessage(from, m.data(), static_cast<int>(m.size()));
    }
    void Drain() { PumpFor(20); }

    CClientApplication m_app;
    // Held by pointer so that a test can destroy the window while records are still queued for it.
    std::unique_ptr<Receiver> m_rx = std::make_unique<Receiver>();
};

TEST_F(DispatchTest, MessagesShorterThanTheHeaderAreRefused)
{
    // A complete message of 16 bytes, 8 of header and 8 of body, so in the loop only the shortened
    // length can be the reason for refusal.
    const std::vector<std::uint8_t> bytes = Message(0x0010, std::vector<std::uint8_t>(8, 0));
    for (int n = 0; n < 8; ++n) EXPECT_FALSE(m_app.OnNetMessage(nullptr, bytes.data(), n)) << n;
    EXPECT_FALSE(m_app.OnNetMessage(nullptr, nullptr, 16));
}

struct GateCase {
    std::uint16_t type;
    std::uint32_t minBody;
};

TEST_F(DispatchTest, SixTypesPassInAnyStateEverythingElseNeedsTheRoomLogin)
{
    // Five of the six types. The sixth, 0x1003, is fed separately below because its body is a text
    // that must end in a zero byte, not a record of fixed minimum size.
    const GateCase open[] = {{0x0010, 8}, {0x1004, 8}, {0x101D, 4}, {0x101E, 8}, {0x1059, 4}};
    for (std::uint32_t state : {0u, 1u, 2u, 5u}) {
        m_app.RoomSession().state = state;
        for (const auto& c : open) {
            SCOPED_TRACE(testing::Message() << std::hex << c.type << " state " << state);
            EXPECT_TRUE(Feed(c.type, std::vector<std::uint8_t>(c.minBody, 0)));
            // One byte under the minimum is refused even for these types: 0x101D takes 4 bytes but
            // not 3.
            EXPECT_FALSE(Feed(c.type, std::vector<std::uint8_t>(c.minBody - 1, 0)));
        }
        EXPECT_TRUE(Feed(0x1003, {'<', 'x', '/', '>', 0}));
        // 1456 bytes is the full minimum for 0x1030, so the refusal comes from the state and not
        // from the length.
        EXPECT_FALSE(Feed(0x1030, std::vector<std::uint8_t>(1456, 0)));
        EXPECT_FALSE(Feed(0x4007, std::vector<std::uint8_t>(8, 0)));
    }
    m_app.RoomSession().state = kSessionStateLoggedIn;
    // The same message as in the loop is now accepted; only the state has changed.
    EXPECT_TRUE(Feed(0x1030, std::vector<std::uint8_t>(1456, 0)));
    Drain();
}

// The received types with their minimum bodies and the heap copies their handlers get, written
// out from the protocol independently of the dispatcher's own table.
struct Expected {
    // A copy of 0 means the table entry asks for no copy, not that nothing is posted: 0x1077 has 0
    // here, yet its handler posts two 8-byte records of its own.
    std::uint16_t type, minBody, copy;
};
// The six types that pass in any state are not listed, because the table does not hold them
// either. A new table entry needs a row here, and the count of 70 in the test below must change
// with it.
constexpr Expected kProtocol[] = {
    {0x1009, 848, 0},  {0x100F, 620, 0}, {0x1011, 3896, 0}, {0x1012, 200, 0},   {0x1016, 24, 0},    {0x1017, 20, 20},
    {0x1019, 3372, 0}, {0x101B, 688, 0}, {0x1020, 8, 0},    {0x1021, 304, 0},   {0x1023, 4, 0},     {0x1024, 1036, 0},
    {0x1029, 4, 0},    {0x102A, 16, 16}, {0x102C, 12, 0},   {0x102D, 12, 0},    {0x102F, 28, 0},    {0x1030, 1456, 0},
    {0x1033, 32, 0},   {0x1034, 28, 0},  {0x1035, 28, 0},   {0x1037, 8, 0},     {0x1038, 16, 0},    {0x103A, 4, 0},
    {0x103B, 12, 12},  {0x103D, 4, 0},   {0x103E, 12, 0},   {0x1040, 12, 0},    {0x1042, 4, 0},     {0x1043, 12, 0},
    {0x1045, 40, 0},   {0x1046, 216, 0}, {0x1048, 4, 0},    {0x1049, 1216, 0},  {0x104B, 1220, 0},  {0x104C, 596, 0},
    {0x104D, 596, 0},  {0x1050, 24, 0},  {0x1051, 164, 0},  {0x1052, 501, 0},   {0x1054, 24, 0},    {0x1056, 248, 0},
    {0x1057, 36, 0},   {0x105B, 28, 0},  {0x105D, 92, 0},   {0x106E, 24, 0},    {0x106F, 152, 152}, {0x1075, 136, 0},
    {0x1077, 8, 0},    {0x1079, 8, 0},   {0x107B, 4, 4},    {0x107C, 12, 12},   {0x107E, 4, 4},     {0x107F, 12, 12},
    {0x1081, 12, 12},  {0x1082, 8, 8},   {0x1084, 4, 4},    {0x1085, 8, 8},     {0x1086, 0, 0},     {0x1088, 8, 8},
    {0x1089, 24, 24},  {0x108B, 4, 4},   {0x108D, 24, 0},   {0x108F, 604, 604}, {0x1091, 40, 0},    {0x1093, 12, 0},
    {0x1094, 12, 0},   {0x4004, 8, 0},   {0x4007, 8, 0},    {0x400A, 1032, 0},
};

TEST_F(DispatchTest, TheTableHoldsEveryReceivedTypeWithItsMinimumAndCopy)
{
    int count = 0;
    DispatchEntries(&count);
    // Equal counts, together with finding each listed type below, rule out both missing and extra
    // entries.
    ASSERT_EQ(count, static_cast<int>(std::size(kProtocol)));
    for (const Expected& x : kProtocol) {
        SCOPED_TRACE(testing::Message() << std::hex << x.type);
        const DispatchEntry* e = FindDispatchEntry(x.type);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->minBody, x.minBody);
        EXPECT_EQ(e->copyBytes, x.copy);
    }
}

TEST_F(DispatchTest, EveryTableEntryAcceptsItsMinimumAndRefusesOneByteLess)
{
    m_app.RoomSession().state = kSessionStateLoggedIn;
    int count = 0;
    const DispatchEntry* entries = DispatchEntries(&count);
    // A fixed number keeps the loop from passing on an empty or shortened table.
    ASSERT_EQ(count, 70);
    for (int i = 0; i < count; ++i) {
        const DispatchEntry& e = entries[i];
        SCOPED_TRACE(testing::Message() << std::hex << e.type);
        // Compares addresses, so a type entered twice would fail for one of its two entries.
        EXPECT_EQ(FindDispatchEntry(e.type), &e);
        // The copy is taken from a body that may be just minBody long, so a larger copyBytes would
        // read past its end.
        EXPECT_GE(e.minBody, e.copyBytes);
        EXPECT_TRUE(Feed(e.type, std::vector<std::uint8_t>(e.minBody, 0)));
        // 0x1086 has a minimum of 0; subtracting one would ask the vector for an enormous size.
        if (e.minBody > 0) {
            EXPECT_FALSE(Feed(e.type, std::vector<std::uint8_t>(e.minBody - 1, 0)));
        }
    }
    // Types inside the range without an entry, the client's own request types among them, and
    // types outside it are ignored, not refused.
    for (std::uint16_t t : {0x1058, 0x100A, 0x102E, 0x1095, 0x2000, 0x4005, 0x7000}) {
        EXPECT_EQ(FindDispatchEntry(t), nullptr);
        EXPECT_TRUE(Feed(t, {}));
    }
    // Delivers what the handlers posted, so that a stray login reply would show in the check that
    // follows.
    Drain();
    EXPECT_TRUE(m_rx->Of(WM_LOGIN_REPLY).empty());
}

TEST_F(DispatchTest, OwnRecordsAreSeparateCopies)
{
    m_app.RoomSession().state = kSessionStateLoggedIn;
    // Longer than the largest record used here, 501 bytes, so the size checks prove that each copy
    // is cut to its own type's length.
    std::vector<std::uint8_t> body(600);
    // Steps of 7 modulo 256 (0, 7, 14, ... 252, 3) do not repeat within 256 bytes, so a copy taken
    // from a slightly wrong offset would not match.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(Feed(0x1077, body));
    ASSERT_TRUE(Feed(0x1079, body));
    ASSERT_TRUE(Feed(0x1051, body));
    ASSERT_TRUE(Feed(0x1052, body));
    ASSERT_TRUE(Feed(0x1075, body));
    ASSERT_TRUE(Feed(0x1020, Words({5, 6})));
    ASSERT_TRUE(Feed(0x4004, Words({8, 9})));
    ASSERT_TRUE(Feed(0x4007, Words({10, 11})));
    // Nine messages from eight feeds, because 0x1077 posts two.
    ASSERT_TRUE(PumpUntil([&] { return m_rx->messages.size() == 9; }));
    const auto& m = m_rx->messages;
    EXPECT_EQ(m[0].message, WM_SERVER_DELAY_REQUEST);
    EXPECT_EQ(m[1].message, WM_SERVER_RECORD_745C);
    // lParam carries the record's address. Both records were allocated before the queue was
    // pumped, so equal addresses would mean one block shared by two messages, and each receiver
    // frees what it gets.
    EXPECT_NE(m[0].lParam, m[1].lParam);
    EXPECT_EQ(m[2].message, WM_SERVER_RECORD_745C);
    for (int i : {0, 1, 2}) EXPECT_EQ(m[i].record, std::vector<std::uint8_t>(body.begin(), body.begin() + 8));
    EXPECT_EQ(m[3].message, WM_GIFT_NOTICE);
    EXPECT_EQ(m[3].record, std::vector<std::uint8_t>(body.begin(), body.begin() + 164));
    EXPECT_EQ(m[4].message, WM_SYSTEM_MESSAGE);
    EXPECT_EQ(m[4].record.size(), 501u);
    EXPECT_EQ(m[5].message, WM_SERVER_RECORD_745F);
    EXPECT_EQ(m[5].record.size(), 136u);
    EXPECT_EQ(m[6].message, WM_NICKNAME_EXISTS);
    EXPECT_EQ(m[6].wParam, 5u);
    EXPECT_EQ(m[6].lParam, 6);
    EXPECT_EQ(m[7].message, WM_EGG_QUOTA_FULL);
    // 0x4004 swaps its words: the body {8, 9} arrives with 9 in wParam and 8 in lParam, whereas
    // 0x1020 and 0x4007 keep their order.
    EXPECT_EQ(m[7].wParam, 9u);
    EXPECT_EQ(m[7].lParam, 8);
    EXPECT_EQ(m[8].message, WM_EGG_START);
    EXPECT_EQ(m[8].wParam, 10u);
    EXPECT_EQ(m[8].lParam, 11);
}

TEST_F(DispatchTest, RecordsForAReceiverThatHasGoneAreFreed)
{
    m_app.RoomSession().state = kSessionStateLoggedIn;
    // The counter runs on across tests, so only the difference from this starting value means
    // anything.
    const std::size_t before = plat::FreedOwnedRecords();
    ASSERT_TRUE(Feed(0x1077, std::vector<std::uint8_t>(8, 1)));
    m_rx.reset();  // the window goes with the two records still queued
    EXPECT_EQ(plat::FreedOwnedRecords() - before, 2u);
    // Posting to the stale handle frees at once.
    ASSERT_TRUE(Feed(0x1051, std::vector<std::uint8_t>(164, 1)));
    // No pumping comes before this check: the third record has to be freed inside Feed itself.
    EXPECT_EQ(plat::FreedOwnedRecords() - before, 3u);
}

TEST_F(DispatchTest, LoginResultClosesTheLoginConnectionRoomLoginResultIsAnnounced)
{
    // A value other than 1, so that the check below sees the state really change.
    m_app.LoginSession().state = 4;
    ASSERT_TRUE(Feed(0x1004, Words({0, 0}), m_app.LoginConnection()));
    EXPECT_EQ(m_app.LoginSession().state, 1u);

    // The same type is fed from three senders in this test, and the sender decides the outcome.
    // From the room connection a first word of 0 announces success, and 0x800E announces a
    // failure.
    ASSERT_TRUE(Feed(0x1004, Words({0, 0}), m_app.RoomConnection()));
    ASSERT_TRUE(Feed(0x1004, Words({0x800E, 0}), m_app.RoomConnection()));
    ASSERT_TRUE(Feed(0x1004, Words({0, 0}), nullptr));  // any other connection: ignored
    ASSERT_TRUE(PumpUntil([&] { return m_rx->messages.size() == 2; }));
    // The wait above ends as soon as two messages are in; this extra time lets a wrong third one,
    // from the null sender, show up before the count is checked again.
    PumpFor(20);
    ASSERT_EQ(m_rx->messages.size(), 2u);
    EXPECT_EQ(m_rx->messages[0].message, WM_ROOM_LOGIN_OK);
    EXPECT_EQ(m_rx->messages[1].message, WM_ROOM_OP_FAILED);
    // The failure message packs 11 into the high word of wParam and passes the server's code
    // unchanged in lParam.
    EXPECT_EQ(HIWORD(m_rx->messages[1].wParam), 11);
    EXPECT_EQ(m_rx->messages[1].lParam, 0x800E);
}

TEST_F(DispatchTest, LoginReplyMustBeATerminatedText)
{
    EXPECT_FALSE(Feed(0x1003, {}));  // no last byte to look at
    EXPECT_FALSE(Feed(0x1003, {'<', 'a', '/', '>'}));
    // A lone zero byte is enough: the dispatcher asks for a terminator, not for any text before
    // it.
    EXPECT_TRUE(Feed(0x1003, {0}));
    Drain();
}

TEST_F(DispatchTest, ReconnectFailureIsSentAtOnce)
{
    ASSERT_TRUE(Feed(0x1059, Words({0x1234})));
    // Sent, not posted: the receiver has it before the dispatcher returns.
    ASSERT_EQ(m_rx->messages.size(), 1u);
    EXPECT_EQ(m_rx->messages[0].message, WM_ROOM_RECONNECT_FAILED);
    EXPECT_EQ(m_rx->messages[0].lParam, 0x1234);
}

// The numbers of the window messages by which the receivers know the session's news.
TEST(SessionMessages, NumbersOfTheConnectionLoginAndDispatcherMessages)
{
    // Written as plain numbers, so renumbering a constant fails here even if sender and receiver
    // still agree with each other.
    const std::pair<UINT, UINT> numbers[] = {
        {WM_NET_CONNECT_RESULT, 0x07E9u},   {WM_ROOM_CONNECT_LOST, 0x07EAu},
        {WM_LOGIN_REPLY, 0x7402u},          {WM_LOGIN_FAILED, 0x7403u},
        {WM_ROOM_OP_FAILED, 0x7432u},       {WM_ROOM_RECONNECT_FAILED, 0x7433u},
        {WM_NICKNAME_EXISTS, 0x7434u},      {WM_GIFT_NOTICE, 0x742Eu},
        {WM_SYSTEM_MESSAGE, 0x742Fu},       {WM_SERVER_RECORD_745F, 0x745Fu},
        {WM_SERVER_DELAY_REQUEST, 0x745Bu}, {WM_SERVER_RECORD_745C, 0x745Cu},
        {WM_EGG_QUOTA_FULL, 0x9402u},       {WM_EGG_START, 0x9401u},
        {WM_PICTURE_UPLOAD, 0x7474u},
    };
    for (const auto& [got, expected] : numbers) EXPECT_EQ(got, expected);
    EXPECT_EQ(kSnapshotTimerId, 102222u);
}

TEST(DispatchWithoutManagers, AfterShutdownMessagesAreHarmless)
{
    CClientApplication app;
    // Init then shut-down leaves an application whose managers are gone. This test does not use
    // the fixture, which would keep a live application and receiver.
    ASSERT_TRUE(app.Init());
    testsupport::ShutdownHoldingUploadLock(app);
    for (std::uint16_t t : {0x0010, 0x1003, 0x1004, 0x101D, 0x1030}) {
        // 2000 zero bytes exceed the minimum of each type in the list and also end in a zero, as
        // 0x1003 requires, so no message is turned away for its body.
        const auto m = Message(t, std::vector<std::uint8_t>(2000, 0));
        // The result is dropped on purpose: the test only asks that the call returns without
        // touching a manager that no longer exists.
        app.OnNetMessage(nullptr, m.data(), static_cast<int>(m.size()));
    }
}

}  // namespace
}  // namespace sessiontest
