// Two transports talking through the media relay on loopback: datagrams the relay drops,
// duplicates or holds back are recovered by resend requests and delivered in order.
#include "media/transport/media_transport.h"
#include "media_test_support.h"
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace mediatest;

namespace {

constexpr DWORD kSender = 100;
constexpr DWORD kReceiver = 200;

struct Got {
    std::mutex lock;
    std::vector<std::pair<DWORD, int>> frames;  // timestamp, discontinuity
    std::vector<std::vector<std::uint8_t>> data;
    static void Callback(DWORD, const MediaFrame* f, int disc, void* user)
    {
        auto* g = static_cast<Got*>(user);
        std::lock_guard<std::mutex> l(g->lock);
        g->frames.emplace_back(f->Timestamp(), disc);
        g->data.emplace_back(f->Data(), f->Data() + f->ReceivedBytes());
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return frames.size();
    }
};

struct Case {
    const char* name;
    std::vector<std::string> relayArgs;
    const char* expectInLog;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MediaRelayPath : public ::testing::TestWithParam<Case> { };

TEST_P(MediaRelayPath, EveryFrameArrivesInOrder)
{
    const Case& k = GetParam();
    const std::string logPath = TempPath("relay.log");
    auto args = k.relayArgs;
    args.insert(args.end(), {"--log", logPath});
    RelayProcess relay(args);
    ASSERT_NE(relay.Port(), 0);

    MediaTransport sender, receiver;
    Got got;
    ASSERT_TRUE(sender.OpenSocket(kSender));
    ASSERT_TRUE(receiver.OpenSocket(kReceiver));
    sender.SetServer(kLoopback, relay.Port());
    receiver.SetServer(kLoopback, relay.Port());
    receiver.SetFrameCallback(&Got::Callback, &got);
    sender.StartThreads();
    receiver.StartThreads();
    sender.OpenSession(kSender);
    sender.SendAnnounce();
    receiver.OpenSession(kSender);
    ASSERT_EQ(receiver.SendCommand(kMediaCmdSubscribe, kReceiver, kSender), 0);

    // Frames of 1, 2 and 3 fragments so that lost datagrams fall inside and between frames.
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < 12; ++i) {
        std::vector<std::uint8_t> f(500 + (i % 3) * 1200);
        for (std::size_t j = 0; j < f.size(); ++j) f[j] = std::uint8_t(j + i * 13);
        frames.push_back(f);
        ASSERT_EQ(sender.SendMedia(f.data(), static_cast<DWORD>(f.size()), 10000 + 66 * i, kMediaPayloadH264), 0);
    }
    // The last frame's datagrams must be followed by something for a gap in them to be seen.
    std::uint8_t tail[10] = {};
    ASSERT_EQ(sender.SendMedia(tail, sizeof(tail), 10000 + 66 * 12, kMediaPayloadH264), 0);

    ASSERT_TRUE(WaitUntil([&] { return got.Count() >= 13; }, 8000)) << got.Count();
    std::lock_guard<std::mutex> l(got.lock);
    ASSERT_EQ(got.frames.size(), 13u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(got.frames[i].first, DWORD(10000 + 66 * i));
        EXPECT_EQ(got.frames[i].second, 0);
        EXPECT_EQ(got.data[i], frames[i]);
    }
    sender.Close();
    receiver.Close();
    relay.Stop();
    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find(k.expectInLog), std::string::npos) << log;
    EXPECT_NE(log.find("cmd code=2 a=200 b=100"), std::string::npos);
    EXPECT_NE(log.find("cmd code=7 a=100 b=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, MediaRelayPath,
    ::testing::Values(Case{"plain", {}, "forward ssrc=100 seq=1 "},
                      Case{"drop served from relay history", {"--drop", "3,7"}, "resend ssrc=100 seq=7 "},
                      Case{"drop resent by the sender",
                           {"--drop", "2,9", "--resend", "forward"},
                           "resend-forward ssrc=100 first=9 last=9"},
                      Case{"duplicate", {"--dup", "4,5"}, "dup ssrc=100 seq=5"},
                      Case{"reorder", {"--reorder", "2,6"}, "release ssrc=100 seq=6"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

// A datagram the relay loses for good: the frame behind it waits for the deadline on the
// process clock, then the frames after it arrive flagged as a discontinuity.
TEST(MediaRelayLoss, FrameGivenUpAtItsDeadline)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    const std::string logPath = TempPath("relay.log");
    RelayProcess relay({"--lose", "3", "--log", logPath});
    ASSERT_NE(relay.Port(), 0);
    MediaTransport sender, receiver;
    Got got;
    ASSERT_TRUE(sender.OpenSocket(kSender));
    ASSERT_TRUE(receiver.OpenSocket(kReceiver));
    sender.SetServer(kLoopback, relay.Port());
    receiver.SetServer(kLoopback, relay.Port());
    receiver.SetFrameCallback(&Got::Callback, &got);
    sender.StartThreads();
    receiver.StartThreads();
    sender.OpenSession(kSender);
    sender.SendAnnounce();
    receiver.OpenSession(kSender);
    receiver.SendCommand(kMediaCmdSubscribe, kReceiver, kSender);

    std::vector<std::uint8_t> one(300, 1), two(1500, 2);
    ASSERT_EQ(sender.SendMedia(one.data(), 300, 1000, 2), 0);   // seq 1
    ASSERT_EQ(sender.SendMedia(two.data(), 1500, 1066, 2), 0);  // seq 2, 3 (lost)
    ASSERT_EQ(sender.SendMedia(one.data(), 300, 1132, 2), 0);   // seq 4
    ASSERT_EQ(sender.SendMedia(one.data(), 300, 1198, 2), 0);   // seq 5
    ASSERT_TRUE(WaitUntil([&] { return receiver.PendingFrameCount(kSender) == 3; }));
    // The fifth datagram's frame is pending before the processor has run the delivery behind it:
    // the clock moves only once every datagram read has been handled, or that delivery would
    // give the frame up instead of the sixth datagram's.
    ASSERT_TRUE(WaitUntil([&] {
        const MediaTransport::Stats s = receiver.GetStats();
        return s.entriesProcessed - s.keepAliveTicks == s.datagramsReceived;
    }));
    EXPECT_EQ(got.Count(), 1u);
    clock.Advance(1001);
    ASSERT_EQ(sender.SendMedia(one.data(), 300, 1264, 2), 0);  // seq 6 runs the delivery
    ASSERT_TRUE(WaitUntil([&] { return got.Count() == 4; }));
    std::lock_guard<std::mutex> l(got.lock);
    EXPECT_EQ(got.frames, (std::vector<std::pair<DWORD, int>>{{1000, 0}, {1132, 1}, {1198, 1}, {1264, 1}}));
    sender.Close();
    receiver.Close();
    relay.Stop();
    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("lose ssrc=100 seq=3"), std::string::npos);
    EXPECT_NE(log.find("cmd code=6 a=100 b=196611"), std::string::npos);  // 3 * 65536 + 3
}

// The relay's random loss, as the soak bench runs it: about the chosen share of the datagrams it
// sends on is lost, the same ones again for the same seed, other ones for another seed, and
// none while SIGUSR1 pauses the loss. What the subscriber missed is what the relay logged as lost.
TEST(MediaRelayLoss, RandomLossKeepsItsRateAndSeedAndPausesOnSignal)
{
    constexpr int kDatagrams = 1000;
    auto run = [](const char* seed, bool paused) {
        const std::string logPath = TempPath("relay.log");
        RelayProcess relay({"--loss-rate", "0.2", "--seed", seed, "--log", logPath});
        EXPECT_NE(relay.Port(), 0);
        if (paused) {
            // Asked again every 200 ms until the relay logs the pause: once, under a sanitizer on
            // a loaded machine, a relay was seen to miss the one signal and never pause.
            auto asked = std::chrono::steady_clock::time_point{};
            EXPECT_TRUE(WaitUntil(
                [&] {
                    if (std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(200)) {
                        relay.Signal(SIGUSR1);
                        asked = std::chrono::steady_clock::now();
                    }
                    return ReadFile(logPath).find("loss paused") != std::string::npos;
                },
                15000));
        }
        RawUdpPeer source, subscriber;
        source.SendTo(relay.Port(), Command(kMediaCmdAnnounce, kSender, 0));
        subscriber.SendTo(relay.Port(), Command(kMediaCmdSubscribe, kReceiver, kSender));
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(logPath).find("cmd code=2") != std::string::npos; }));
        for (int seq = 1; seq <= kDatagrams; ++seq) {
            MediaFields f;
            f.ssrc = kSender;
            f.seq = static_cast<std::uint16_t>(seq);
            f.ts = static_cast<std::uint32_t>(seq);
            f.frameLength = 100;
            f.marker = true;
            source.SendTo(relay.Port(), Media(f, 100));
        }
        std::set<int> missed;
        for (int seq = 1; seq <= kDatagrams; ++seq) missed.insert(seq);
        while (auto d = subscriber.Receive(1000)) missed.erase(Be16(d->bytes.data() + 18));
        relay.Stop();
        std::set<int> logged;
        const std::string log = ReadFile(logPath);
        for (std::size_t at = log.find("loss ssrc="); at != std::string::npos; at = log.find("loss ssrc=", at + 1))
            logged.insert(std::atoi(log.c_str() + log.find("seq=", at) + 4));
        EXPECT_EQ(missed, logged);
        return missed;
    };
    const std::set<int> first = run("7", false);
    EXPECT_GT(first.size(), 140u);
    EXPECT_LT(first.size(), 260u);
    EXPECT_EQ(run("7", false), first);
    EXPECT_NE(run("8", false), first);
    EXPECT_TRUE(run("7", true).empty());
}

}  // namespace
