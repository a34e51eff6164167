// The receive path: loss reports, resends served from the history, which commands are obeyed,
// reassembly, ordered delivery with deadlines on the process clock, and the checks that keep a
// malformed datagram from steering a copy.
#include "media/transport/media_transport.h"
#include "media_test_support.h"
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace mediatest;

namespace {

// Exercises the transport's receive side from both ends: datagrams go in, and the tests look at
// the frames handed to the callback, the requests a raw peer receives and the counters. Most tests
// use Fixture, which feeds HandleDatagram directly on the test's thread, so results can be checked
// as soon as Feed returns. The others open their own sockets, either to tell the server from a
// stranger or to run the transport's threads. Recorder collects the delivered frames under a lock
// because the callback may come from such a thread.
constexpr DWORD kOwnId = 1000;
constexpr DWORD kPeerId = 77;

struct Delivered {
    DWORD session;
    DWORD ssrc;
    DWORD ts;
    WORD firstSeq;
    int discontinuity;
    BYTE payloadType;
    // A copy of the bytes, so that a test can compare them after the callback has returned.
    std::vector<std::uint8_t> data;
};

struct Recorder {
    std::mutex lock;
    // Tests index this without the lock only when no further frame is on its way.
    std::vector<Delivered> frames;
    // A static function, with the Recorder itself passed through the user pointer.
    static void Callback(DWORD session, const MediaFrame* f, int disc, void* user)
    {
        auto* r = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> g(r->lock);
        r->frames.push_back({session, f->Ssrc(), f->Timestamp(), f->FirstSequence(), disc, f->PayloadType(),
                             std::vector<std::uint8_t>(f->Data(), f->Data() + f->ReceivedBytes())});
    }
    std::vector<DWORD> Timestamps()
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<DWORD> out;
        for (auto& f : frames) out.push_back(f.ts);
        return out;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
};

// A transport whose server is a raw peer; datagrams are fed straight into the processor's entry.
struct Fixture {
    RawUdpPeer server;
    MediaTransport t;
    Recorder rec;
    Fixture()
    {
        EXPECT_TRUE(t.OpenSocket(kOwnId));
        t.SetServer(kLoopback, server.Port());
        t.OpenSession(kPeerId);
        // Drains whatever opening the session sent, until 50 ms pass in silence, so that
        // NextResend does not take it for a resend request.
        while (server.Receive(50)) {
        }
        t.SetFrameCallback(&Recorder::Callback, &rec);
    }
    // Passes the server's address as the source, with no socket or thread between, so that
    // commands and media count as the server's.
    void Feed(const std::vector<std::uint8_t>& d) { t.HandleDatagram(d.data(), d.size(), kLoopback, server.Port()); }
    // A whole one-fragment frame.
    void FeedFrame(WORD seq, DWORD ts, std::uint16_t length = 100)
    {
        // Offset 0 and fragment size 1200 with the marker set: the length must be from 1 to 1200
        // for this to be a whole frame.
        Feed(Media({kPeerId, seq, ts, length, 0, 1200, 2, true}, length));
    }
    // The next resend request the server receives (its b), or nothing.
    std::optional<DWORD> NextResend(int ms = 2000)
    {
        auto d = server.Receive(ms);
        if (!d) return std::nullopt;
        EXPECT_EQ(d->bytes.size(), 12u);
        // Code 6 is the resend request: a names the session and b holds the range of sequences.
        EXPECT_EQ(Be16(&d->bytes[2]), 6);
        EXPECT_EQ(Be32(&d->bytes[4]), kPeerId);
        return Be32(&d->bytes[8]);
    }
};

// First sequence in the high 16 bits, last in the low: Range(7, 9) is 458752 + 9 = 0x00070009.
constexpr DWORD Range(DWORD first, DWORD last) { return first * 65536 + last; }

TEST(MediaTransportReceive, LossReportTable)
{
    struct Case {
        const char* name;
        WORD before;                  // last received sequence set up first (0: fresh session)
        WORD next;                    // the datagram under test
        std::optional<DWORD> report;  // its resend request
        WORD probe;                   // a later datagram whose report shows where `last` stands
        DWORD probeReport;
    };
    // With 6 received, 10 asks for 7 to 9. 20 leaves thirteen missing, of which only the newest
    // five, 15 to 19, are asked for. 300 is too far ahead to ask at all but still becomes the last
    // one, so 302 asks for 301. From 65534 to 2 the missing 65535, 0 and 1 are not asked for, and
    // counting goes on from 2.
    const Case cases[] = {
        {"gap of three", 6, 10, Range(7, 9), 12, Range(11, 11)},
        {"long gap asks for five", 6, 20, Range(15, 19), 22, Range(21, 21)},
        {"jump resynchronises", 6, 300, std::nullopt, 302, Range(301, 301)},
        {"late datagram ignored", 6, 5, std::nullopt, 8, Range(7, 7)},
        {"repeat ignored", 6, 6, std::nullopt, 8, Range(7, 7)},
        {"sequence 1 starts afresh", 6, 1, std::nullopt, 3, Range(2, 2)},
        {"first datagram never asks", 0, 50, std::nullopt, 52, Range(51, 51)},
        {"across the wrap", 65534, 2, std::nullopt, 4, Range(3, 3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        DWORD ts = 100;
        // Sequence 1 goes first because a fresh session never asks on its first datagram. The step
        // from 1 to 6 does ask, for 2 to 5, and that request must be gone before the case begins.
        if (k.before != 0) {
            f.FeedFrame(1, ts++);  // the first datagram sets last without a report
            f.FeedFrame(k.before, ts++);
            // 1 -> k.before may itself have been a gap; skip its report.
            while (f.server.Receive(100)) {
            }
        }
        f.FeedFrame(k.next, ts++);
        f.FeedFrame(k.probe, ts++);
        // A case without a report needs no wait for silence: an unwanted request would be read by
        // the next check in place of the probe's and would not match.
        if (k.report) {
            EXPECT_EQ(f.NextResend(), k.report);
        }
        EXPECT_EQ(f.NextResend(), k.probeReport);
    }
}

TEST(MediaTransportReceive, ResendsComeFromTheHistoryAndOnlyForTheServer)
{
    RawUdpPeer server, stranger;
    MediaTransport t;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    t.SetServer(kLoopback, server.Port());
    t.OpenSession(kOwnId);
    t.StartThreads();
    std::vector<std::vector<std::uint8_t>> sent;
    // 12007 bytes make ten full fragments and one of 7 bytes, so three frames are 33 datagrams,
    // numbered 1 to 33.
    std::vector<std::uint8_t> frame(1200 * 10 + 7, 0x5A);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(t.SendMedia(frame.data(), static_cast<DWORD>(frame.size()), 500 + i, 2), 0);
    // Keeps the originals for comparison and also empties the server's socket, so that the next
    // datagrams read there are resends.
    for (int i = 0; i < 33; ++i) {
        auto d = server.Receive();
        ASSERT_TRUE(d);
        sent.push_back(d->bytes);
    }
    auto processed = [&] { return t.GetStats().entriesProcessed; };
    struct Case {
        const char* name;
        const RawUdpPeer* from;
        std::uint32_t b;
        std::vector<WORD> expect;
    } cases[] = {
        {"one range", &server, Range(2, 4), {2, 3, 4}},
        {"first after last", &server, Range(8, 7), {}},
        {"range capped at five", &server, Range(1, 33), {1, 2, 3, 4, 5}},
        {"never sent", &server, Range(40, 41), {}},
        {"not the server", &stranger, Range(2, 4), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken before the command is sent. Once the count has risen the command has been handled,
        // so silence afterwards means a refusal and not a delay.
        const auto before = processed();
        k.from->SendTo(t.LocalPort(), Command(6, kOwnId, k.b));
        ASSERT_TRUE(WaitUntil([&] { return processed() > before; }));
        for (WORD seq : k.expect) {
            auto d = k.from->Receive();
            ASSERT_TRUE(d);
            // sent[0] holds sequence 1, and a resend must repeat the original byte for byte.
            EXPECT_EQ(d->bytes, sent[seq - 1]);
        }
        EXPECT_FALSE(k.from->Receive(100));
    }
    // Only the stranger's request counts as ignored; one from the server whose range yields
    // nothing was still obeyed.
    EXPECT_EQ(t.GetStats().commandsIgnored, 1u);
    t.StopThreads();
}

TEST(MediaTransportReceive, OnlyTheServerOpensAndRemovesSessions)
{
    RawUdpPeer server, stranger;
    MediaTransport t;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    t.SetServer(kLoopback, server.Port());
    // Both peers are on loopback, so the source port alone tells the server from the stranger.
    auto feed = [&](const RawUdpPeer& from, const std::vector<std::uint8_t>& d) {
        t.HandleDatagram(d.data(), d.size(), kLoopback, from.Port());
    };
    feed(stranger, Command(1, 55, 0));
    EXPECT_FALSE(t.HasSession(55));
    // Right sender and code but type 3 where commands carry 2; the next one has the right type and
    // a code, 9, that opens nothing.
    feed(server, Command(1, 55, 0, /*type*/ 3));
    EXPECT_FALSE(t.HasSession(55));
    feed(server, Command(9, 55, 0));
    EXPECT_FALSE(t.HasSession(55));
    feed(server, Command(1, 55, 0));
    EXPECT_TRUE(t.HasSession(55));
    feed(stranger, Command(3, 55, 0));
    EXPECT_TRUE(t.HasSession(55));
    feed(server, Command(3, 55, 0));
    EXPECT_FALSE(t.HasSession(55));
    // The stranger's open, the wrong type, the unknown code and the stranger's remove; the two
    // obeyed commands add nothing.
    EXPECT_EQ(t.GetStats().commandsIgnored, 4u);

    MediaTransport unset;  // no server: every command is ignored
    ASSERT_TRUE(unset.OpenSocket(kOwnId));
    auto c = Command(1, 56, 0);
    // The source is address 0 and port 0, which would match server fields left at zero; having no
    // server must not count as a match.
    unset.HandleDatagram(c.data(), c.size(), 0, 0);
    EXPECT_FALSE(unset.HasSession(56));
}

TEST(MediaTransportReceive, TwoFragmentFrameIsDeliveredWhole)
{
    Fixture f;
    // The second half arrives first, so the frame has to be kept until offset 0 is filled too.
    f.Feed(Media({kPeerId, 1, 4000, 2400, 1200, 1200, 2, true}, 1200));
    EXPECT_EQ(f.rec.Count(), 0u);
    f.Feed(Media({kPeerId, 0, 4000, 2400, 0, 1200, 2, false}, 1200));
    ASSERT_EQ(f.rec.Count(), 1u);
    const Delivered& d = f.rec.frames[0];
    EXPECT_EQ(d.session, kPeerId);
    EXPECT_EQ(d.ssrc, kPeerId);
    EXPECT_EQ(d.ts, 4000u);
    // The sequence of the fragment at offset 0, not of the one that arrived first, which was 1.
    EXPECT_EQ(d.firstSeq, 0);
    EXPECT_EQ(d.payloadType, 2);
    EXPECT_EQ(d.discontinuity, 0);
    ASSERT_EQ(d.data.size(), 2400u);
    // One pattern across both halves shows that each landed at its own offset.
    for (std::size_t i = 0; i < 2400; ++i) ASSERT_EQ(d.data[i], PatternByte(i, 4000)) << i;
}

TEST(MediaTransportReceive, InterleavedFramesComeOutInTimestampOrderAndLateOnesAreDropped)
{
    Fixture f;
    // Frame A (ts 100: seq 1, 2) and frame B (ts 200: seq 3, 4), arriving interleaved.
    f.Feed(Media({kPeerId, 3, 200, 1300, 0, 1200, 2, false}, 1200));
    f.Feed(Media({kPeerId, 1, 100, 1250, 0, 1200, 2, false}, 1200));
    f.Feed(Media({kPeerId, 4, 200, 1300, 1200, 1200, 2, true}, 100));
    // B is whole by now (1200 + 100 bytes), but the older A still lacks its last 50 and holds it
    // back.
    EXPECT_EQ(f.rec.Count(), 0u);
    f.Feed(Media({kPeerId, 2, 100, 1250, 1200, 1200, 2, true}, 50));
    EXPECT_EQ(f.rec.Timestamps(), (std::vector<DWORD>{100, 200}));
    EXPECT_EQ(f.rec.frames[0].discontinuity, 0);
    EXPECT_EQ(f.rec.frames[1].discontinuity, 0);
    // A frame older than the last delivered one (a stray repeat) is dropped.
    f.FeedFrame(2, 150);
    // Delivery goes on after the stray: 150 is older than the last delivered 200, while 300 is
    // newer.
    f.FeedFrame(5, 300);
    EXPECT_EQ(f.rec.Timestamps(), (std::vector<DWORD>{100, 200, 300}));
}

TEST(MediaTransportReceive, LostFragmentHoldsLaterFramesUntilItsDeadline)
{
    // Installed before the Fixture, so that the transport sees this clock from its first call.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    Fixture f;
    f.FeedFrame(1, 100);
    ASSERT_EQ(f.rec.Count(), 1u);
    // ts 200 loses its second fragment (seq 3); 300 and 400 are whole behind it.
    f.Feed(Media({kPeerId, 2, 200, 2000, 0, 1200, 2, false}, 1200));
    f.FeedFrame(4, 300);
    f.FeedFrame(5, 400);
    EXPECT_EQ(f.rec.Count(), 1u);
    // The incomplete 200 and the two whole frames waiting behind it.
    EXPECT_EQ(f.t.PendingFrameCount(kPeerId), 3u);
    clock.Advance(1000);  // the deadline has not passed yet
    f.FeedFrame(5, 400);  // a repeat: only runs delivery
    EXPECT_EQ(f.rec.Count(), 1u);
    // 1001 ms after ts 200 arrived: the frame is held through the full 1000 ms and given up only
    // beyond them.
    clock.Advance(1);
    EXPECT_EQ(f.rec.Count(), 1u);  // no timer: nothing moves until a datagram arrives
    f.FeedFrame(5, 400);
    // One datagram releases everything: 200 is abandoned, then 300 and 400 come out in the same
    // pass, and both carry the discontinuity flag.
    EXPECT_EQ(f.rec.Timestamps(), (std::vector<DWORD>{100, 300, 400}));
    EXPECT_EQ(f.rec.frames[1].discontinuity, 1);
    EXPECT_EQ(f.rec.frames[2].discontinuity, 1);
    // The next pass starts clean.
    f.FeedFrame(6, 500);
    ASSERT_EQ(f.rec.Count(), 4u);
    EXPECT_EQ(f.rec.frames[3].discontinuity, 0);
}

TEST(MediaTransportReceive, MalformedDatagramsAreDropped)
{
    struct Case {
        const char* name;
        MediaFields fields;
        std::size_t payload;
    };
    // Each row breaks one rule of placing a fragment, whose index is offset / fragment size. 6400
    // / 100 is index 64, past the last allowed 63; 6500 / 100 needs 65 fragments; a 1000-byte
    // frame has only index 0, so offset 1200 lies outside it. A fragment must also carry exactly
    // its share: the last one of a 1300-byte frame has 100 bytes, not 1200, and the first one of a
    // 2400-byte frame has 1200, not 100.
    const Case cases[] = {
        {"fragment size 0", {kPeerId, 2, 200, 100, 0, 0, 2, true}, 100},
        {"frame length 0", {kPeerId, 2, 200, 0, 0, 1200, 2, true}, 0},
        {"fragment index 64", {kPeerId, 2, 200, 6500, 6400, 100, 2, true}, 100},
        {"more than 64 fragments", {kPeerId, 2, 200, 6500, 0, 100, 2, false}, 100},
        {"offset not on a fragment", {kPeerId, 2, 200, 2400, 600, 1200, 2, false}, 1200},
        {"index past the frame", {kPeerId, 2, 200, 1000, 1200, 1200, 2, true}, 1000},
        {"payload beyond the frame", {kPeerId, 2, 200, 1000, 0, 1200, 2, true}, 1200},
        {"datagram shorter than its payload", {kPeerId, 2, 200, 2400, 0, 1200, 2, false}, 100},
        {"last fragment too long", {kPeerId, 2, 200, 1300, 1200, 1200, 2, true}, 1200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.FeedFrame(1, 100);
        f.Feed(Media(k.fields, k.payload));
        EXPECT_EQ(f.t.GetStats().malformedDropped, 1u);
        EXPECT_EQ(f.t.PendingFrameCount(kPeerId), 0u);
        EXPECT_FALSE(f.server.Receive(20));  // nor does it count for loss reports
        // Uses the dropped datagram's own sequence, 2, and is delivered at once: nothing of ts 200
        // is left to hold it back.
        f.FeedFrame(2, 300);
        EXPECT_EQ(f.rec.Timestamps(), (std::vector<DWORD>{100, 300}));
    }
    // Two frame lengths for one timestamp: the second claim is refused, the frame stays whole.
    Fixture f;
    f.Feed(Media({kPeerId, 1, 700, 2400, 0, 1200, 2, false}, 1200));
    // Well formed by itself: offset 1200 is fragment 1 of a 3600-byte frame. Only the 2400 already
    // recorded for ts 700 makes it wrong.
    f.Feed(Media({kPeerId, 2, 700, 3600, 1200, 1200, 2, false}, 1200));
    EXPECT_EQ(f.t.GetStats().malformedDropped, 1u);
    EXPECT_EQ(f.rec.Count(), 0u);
    // The same sequence with the right length still completes the frame, so the refused claim did
    // not use up its place.
    f.Feed(Media({kPeerId, 2, 700, 2400, 1200, 1200, 2, true}, 1200));
    ASSERT_EQ(f.rec.Count(), 1u);
    EXPECT_EQ(f.rec.frames[0].data.size(), 2400u);
    // Short datagrams, and media of users nobody asked for, are ignored.
    std::vector<std::uint8_t> shortOne(20, 0);
    // 20 bytes is more than a 12-byte command and less than the 36-byte media header.
    f.Feed(shortOne);
    f.Feed(Media({4242, 9, 900, 10, 0, 1200, 2, true}, 10));
    EXPECT_EQ(f.rec.Count(), 1u);
    // Media alone does not open a session; that takes OpenSession or the server's command.
    EXPECT_FALSE(f.t.HasSession(4242));
}

TEST(MediaTransportReceive, PendingFramesPerSessionAreCapped)
{
    Fixture f;
    // Delivered at once, so it takes no place among the pending frames counted below.
    f.FeedFrame(1, 100);
    // Incomplete frames with new timestamps (each the first half of a two-fragment frame).
    for (DWORD i = 0; i < MediaTransport::kMaxPendingFrames + 10; ++i)
        f.Feed(Media({kPeerId, static_cast<WORD>(2 + 2 * i), 200 + i, 2400, 0, 1200, 2, false}, 1200));
    EXPECT_EQ(f.t.PendingFrameCount(kPeerId), MediaTransport::kMaxPendingFrames);
    // When the limit is reached the new frame is refused and the older ones stay; the ten refusals
    // are counted as malformed.
    EXPECT_EQ(f.t.GetStats().malformedDropped, 10u);
}

TEST(MediaTransportReceive, RealSocketPathWithThreads)
{
    RawUdpPeer server;
    MediaTransport t;
    Recorder rec;
    ASSERT_TRUE(t.OpenSocket(kOwnId));
    t.SetServer(kLoopback, server.Port());
    t.OpenSession(kPeerId);
    // Set before the threads start, so that no frame can arrive without a receiver.
    t.SetFrameCallback(&Recorder::Callback, &rec);
    t.StartThreads();
    for (WORD i = 1; i <= 20; ++i)
        server.SendTo(t.LocalPort(), Media({kPeerId, i, 1000u + i, 900, 0, 1200, 2, true}, 900));
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() == 20; }));
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(rec.frames[i].ts, 1001 + i);
    // A datagram over 1600 bytes is still processed, and said to be long.
    ::testing::internal::CaptureStdout();
    // 1700 bytes of payload and 36 of header make 1736. The fragment size is 1700 too, so this is
    // still a whole frame in one datagram.
    server.SendTo(t.LocalPort(), Media({kPeerId, 21, 2000, 1700, 0, 1700, 2, true}, 1700));
    // Kept and asserted only after the captured output is fetched: an assertion failing here would
    // leave the test with stdout still captured.
    const bool arrived = WaitUntil([&] { return rec.Count() == 21; });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "receive udp packet length > 1600.\n");
    ASSERT_TRUE(arrived);
    EXPECT_EQ(rec.frames[20].data.size(), 1700u);
    // Stops the threads while rec still exists: it is declared after t and so destroyed before it.
    t.StopThreads();
}

}  // namespace
