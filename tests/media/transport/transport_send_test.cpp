// What the transport puts on the wire: command packets, fragmentation and header bytes, the
// server re-subscription, keep-alive ticks, and how often an idle receiver wakes up.
#include "media/transport/media_transport.h"
#include "media_test_support.h"
#include "platform/base/clock.h"

#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Each test opens a real transport on loopback and compares what it sends with bytes written out
// by hand, read back through a plain UDP peer. The order of calls matters: the socket is opened
// first, then the server address is set, and media also needs a session under the transport's own
// id. Where time decides the result, a manual clock replaces the process clock. The idle and
// socketless tests need no peer and check wakeup counts and printed text instead.
constexpr DWORD kOwnId = 0x01020304;

// The peer is declared before the transport, so it is destroyed after it and its port stays bound
// for the transport's whole life.
struct Connected {
    RawUdpPeer server;
    MediaTransport transport;
    Connected()
    {
        EXPECT_TRUE(transport.OpenSocket(kOwnId));
        transport.SetServer(kLoopback, server.Port());
    }
    // Sends a command the peer can recognise, then reads up to and including it.
    std::vector<Datagram> DrainUntilProbe()
    {
        // The probe bounds the wait: whatever the test sent earlier is read before it, so an empty
        // result means nothing was sent. Media datagrams cannot be mistaken for it, as their
        // header alone takes 36 bytes and the probe is 12.
        transport.SendCommand(5, 0xFEEDBEEF, 0);
        std::vector<Datagram> got;
        while (auto d = server.Receive()) {
            if (d->bytes.size() == 12 && Be32(d->bytes.data() + 4) == 0xFEEDBEEF) return got;
            got.push_back(*d);
        }
        ADD_FAILURE() << "probe never arrived";
        return got;
    }
};

TEST(MediaTransportSend, CommandPacketBytesAreBigEndian)
{
    Connected c;
    EXPECT_EQ(c.transport.SendCommand(2, 0x01020304, 0x0A0B0C0D), 0);
    auto d = c.server.Receive();
    ASSERT_TRUE(d);
    // The two ids start at bytes 4 and 8. Without a byte swap a little-endian host would send the
    // first as 4, 3, 2, 1.
    EXPECT_EQ(d->bytes, (std::vector<std::uint8_t>{0, 2, 0, 2, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(d->fromPort, c.transport.LocalPort());

    EXPECT_FALSE(c.transport.Announced());
    c.transport.SendAnnounce();
    EXPECT_TRUE(c.transport.Announced());
    d = c.server.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Command(1, kOwnId, 0));
}

TEST(MediaTransportSend, FragmentationTableAndHeaderBytes)
{
    struct Case {
        DWORD length;
        int result;
        std::vector<std::size_t> payloads;
    };
    std::vector<std::size_t> p55(54, 1200);
    // 54 full fragments carry 64800 bytes, which leaves 735 for the 55th.
    p55.push_back(65535 - 54 * 1200);
    // The frame length travels in 16 bits, so 65535 is the longest frame accepted and 65536
    // returns -1. An empty frame returns 0, yet sends no datagram either.
    const Case cases[] = {
        {0, 0, {}}, {1200, 0, {1200}}, {1201, 0, {1200, 1}}, {2400, 0, {1200, 1200}}, {65535, 0, p55}, {65536, -1, {}},
    };
    Connected c;
    c.transport.OpenSession(kOwnId);
    std::vector<std::uint8_t> frame(65536);
    // The product alone repeats every 256 bytes; adding the block number makes byte 256 a 1 where
    // byte 0 is 0, so a fragment copied from the wrong offset shows.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint8_t(i * 31 + (i >> 8));
    // The counter runs on across the cases: the empty and the refused frame must use up no
    // sequence number, and a new frame does not restart it.
    std::uint16_t expectSeq = 1;
    DWORD ts = 0x11223344;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        EXPECT_EQ(c.transport.SendMedia(frame.data(), k.length, ts, 0x82), k.result);
        auto got = c.DrainUntilProbe();
        ASSERT_EQ(got.size(), k.payloads.size());
        std::size_t offset = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& b = got[i].bytes;
            ASSERT_EQ(b.size(), 36 + k.payloads[i]);
            for (int z = 0; z < 16; ++z) EXPECT_EQ(b[z], 0) << z;
            EXPECT_EQ(b[16], 0x90);
            // The marker bit is set on the last fragment alone. The caller's 0x82 must not leak
            // its top bit, so earlier fragments carry 0x02 and the last one 0x82.
            EXPECT_EQ(b[17], (i + 1 == got.size() ? 0x80 : 0x00) | 0x02);  // payload type masked to 7 bits
            EXPECT_EQ(Be16(&b[18]), expectSeq++);
            EXPECT_EQ(Be32(&b[20]), ts);
            EXPECT_EQ(Be32(&b[24]), kOwnId);
            EXPECT_EQ(Be16(&b[28]), 0x0101);
            // Every fragment repeats the length of the whole frame, not its own.
            EXPECT_EQ(Be16(&b[30]), k.length);
            EXPECT_EQ(Be16(&b[32]), offset);
            // This stays 1200 even on a short last fragment: for a 1201-byte frame the second
            // datagram has offset 1200 and one payload byte.
            EXPECT_EQ(Be16(&b[34]), 1200);
            EXPECT_EQ(0, std::memcmp(&b[36], frame.data() + offset, k.payloads[i]));
            offset += k.payloads[i];
        }
        ts += 66;
    }
}

TEST(MediaTransportSend, NoOwnSessionSendsNothing)
{
    Connected c;
    std::uint8_t byte = 1;
    // The socket and server are ready here, so the missing own session alone causes the -1.
    EXPECT_EQ(c.transport.SendMedia(&byte, 1, 5, 2), -1);
    EXPECT_TRUE(c.DrainUntilProbe().empty());
}

TEST(MediaTransportSend, SequenceWrapsAfter65535)
{
    Connected c;
    c.transport.OpenSession(kOwnId);
    std::vector<std::uint8_t> frame(1200 * 50, 0x55);
    // 65535 datagrams bring the counter to 65535; the next two carry 0 and 1. The peer reads
    // as we go, or loopback would drop what does not fit its buffer.
    auto sendAndCount = [&](DWORD length, DWORD ts, std::size_t expect) {
        ASSERT_EQ(c.transport.SendMedia(frame.data(), length, ts, 2), 0);
        for (std::size_t i = 0; i < expect; ++i) ASSERT_TRUE(c.server.Receive());
    };
    // 1310 frames of 50 fragments make 65500 datagrams, and 35 single ones bring the total to
    // 65535. Numbering starts at 1, so the last of them carries 65535.
    for (int i = 0; i < 1310; ++i) sendAndCount(1200 * 50, 100 + i, 50);
    for (int i = 0; i < 35; ++i) sendAndCount(1200, 5000 + i, 1);
    std::uint8_t b[3] = {1, 2, 3};
    ASSERT_EQ(c.transport.SendMedia(b, 3, 9000, 2), 0);
    ASSERT_EQ(c.transport.SendMedia(b, 3, 9001, 2), 0);
    std::vector<std::uint16_t> last;
    for (int i = 0; i < 2; ++i) {
        auto d = c.server.Receive();
        ASSERT_TRUE(d);
        last.push_back(Be16(&d->bytes[18]));
    }
    EXPECT_EQ(last, (std::vector<std::uint16_t>{0, 1}));
}

TEST(MediaTransportSend, SetServerReannouncesAndResubscribes)
{
    RawUdpPeer server;
    MediaTransport t;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    t.OpenSession(kOwnId);
    t.OpenSession(5);
    t.OpenSession(9);
    // This sets the flag without sending a packet, so the announce read below can only come from
    // SetServer.
    t.SetAnnounced(true);
    t.SetServer(kLoopback, 0);  // incomplete address: nothing is sent
    t.SetServer(kLoopback, server.Port());
    std::vector<std::vector<std::uint8_t>> got;
    for (int i = 0; i < 3; ++i) {
        auto d = server.Receive();
        ASSERT_TRUE(d);
        got.push_back(d->bytes);
    }
    EXPECT_EQ(got[0], Command(1, kOwnId, 0));
    EXPECT_EQ(got[1], Command(2, kOwnId, 5));
    EXPECT_EQ(got[2], Command(2, kOwnId, 9));
    // The own session is open too but gets no subscribe command, so a fourth datagram would be an
    // error.
    EXPECT_FALSE(server.Receive(200));
}

TEST(MediaTransportSend, KeepAliveTicksFollowTheProcessClock)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    RawUdpPeer server;
    MediaTransport t;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    t.OpenSession(kOwnId);
    t.OpenSession(42);
    t.SetAnnounced(true);
    t.SetServer(kLoopback, server.Port());
    // SetServer announced and subscribed once already.
    ASSERT_TRUE(server.Receive());
    // Both packets from SetServer are taken off the socket here, or the reads after the first tick
    // would see them instead of the tick's own.
    ASSERT_TRUE(server.Receive());
    t.SetKeepAlive(true);
    t.StartThreads();
    // The first tick comes at once.
    ASSERT_TRUE(WaitUntil([&] { return t.GetStats().keepAliveTicks == 1; }));
    auto d = server.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Command(1, kOwnId, 0));
    d = server.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Command(2, kOwnId, 42));

    clock.Advance(5999);  // not yet more than 5 whole seconds
    // The count is read after the clock has moved, so three more wakeups give the receiver full
    // passes at the new time in which a tick sent too early would show.
    const auto wakeups = t.GetStats().receiverWakeups;
    ASSERT_TRUE(WaitUntil([&] { return t.GetStats().receiverWakeups >= wakeups + 3; }));
    EXPECT_EQ(t.GetStats().keepAliveTicks, 1u);
    // 5999 ms counts as 5 whole seconds and 6000 ms as 6, the first value above 5.
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return t.GetStats().keepAliveTicks == 2; }));
    d = server.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Command(1, kOwnId, 0));
    t.StopThreads();
}

TEST(MediaTransportSend, IdleReceiverWakesAtMostTwentyTimesASecond)
{
    MediaTransport t;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    const auto start = std::chrono::steady_clock::now();
    t.StartThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    t.StopThreads();
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const auto wakeups = t.GetStats().receiverWakeups;
    EXPECT_GE(wakeups, 1u);
    // The limit uses the measured time because the sleep may overrun. With a 50 ms poll, 600 ms
    // allows 12 timeouts plus 2 for the edges.
    EXPECT_LE(wakeups, static_cast<std::uint64_t>(elapsedMs / MediaTransport::kPollTimeoutMs + 2));
}

TEST(MediaTransportSend, WithoutASocketCommandsFailWithTheSendErrorText)
{
    ::testing::internal::CaptureStdout();
    {
        MediaTransport t;  // never opened, as after a failed bind
        t.SetServer(kLoopback, 9);
        EXPECT_EQ(t.SendCommand(2, kOwnId, 5), -1);
        // With the own session open, SendMedia gets past its session check and reaches the failing
        // send.
        t.OpenSession(t.OwnUserId());
        std::uint8_t byte = 1;
        EXPECT_EQ(t.SendMedia(&byte, 1, 5, 2), 0);  // media sends fail silently
        t.Close();                                  // its leave fails too
    }
    // One line comes from SendCommand and one from the leave in Close. The text is read after the
    // transport is destroyed, so a further message from its destructor would fail the comparison.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "socket ERROR:send Command Data failed!\nsocket ERROR:send Command Data failed!\n");
}

TEST(MediaTransportSend, CloseSendsLeaveAndStopsThreads)
{
    RawUdpPeer server;
    {
        MediaTransport t;
        ASSERT_TRUE(t.OpenSocket(kOwnId));
        t.SetServer(kLoopback, server.Port());
        t.StartThreads();
        t.Close();
        t.Close();  // once only
    }
    auto d = server.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Command(7, kOwnId, 0));
    // Neither the second Close nor the destructor may send another leave.
    EXPECT_FALSE(server.Receive(200));
}

}  // namespace
