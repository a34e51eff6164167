// A member on the microphone is seen and heard by another: two real client processes
// (chat_test_host: the real session, frame and room window) log in as alice and bob, in room 3001
// of the fake room server, whose video and audio servers are two media relays (child processes
// logging into files). Both cameras are the synthetic one; alice's microphone plays a 1 kHz tone, bob's
// playback is written to a folder. Everything the members do is a real click on their windows;
// what reaches the servers is read from their logs, what bob sees from his windows and what he
// hears from his played file, against references of their own (the camera's pattern, a Python
// DFT).
#include "chat_host_driver.h"
#include "media_test_support.h"
#include "session_test_support.h"

#include "platform/media/camera_synthetic.h"

#include <QImage>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using chattest::Eventually;
using chattest::HostProcess;
using chattest::VideoView;

constexpr std::uint32_t kAlice = 1001, kBob = 1002, kManager = 2001;
constexpr unsigned kPublicMic = 100001, kLeaveMic = 100005;

std::string RunDir()
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return exe.substr(0, exe.find_last_of('/'));
}

std::uint32_t WordAt(const std::string& body, std::size_t offset)
{
    std::uint32_t w = 0;
    std::memcpy(&w, body.data() + offset, 4);
    return w;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return out;
}

// The share of sample points (a grid over the picture) at which `shot` shows picture `frame` of the
// camera's pattern within `tolerance` per channel.
double PatternAgreement(const QImage& shot, std::uint32_t frame, int tolerance)
{
    std::vector<std::uint8_t> bgr;
    plat::DrawSyntheticPicture(frame, plat::kFourccBgr24, 176, 144, false, bgr);
    int points = 0, agreeing = 0;
    for (int y = 6; y < 144; y += 12) {
        for (int x = 5; x < 176; x += 10) {
            const std::uint8_t* want = bgr.data() + (static_cast<std::size_t>(y) * 176 + x) * 3;
            const QRgb got = shot.pixel(x * shot.width() / 176, y * shot.height() / 144);
            ++points;
            if (std::abs(qRed(got) - want[2]) <= tolerance && std::abs(qGreen(got) - want[1]) <= tolerance &&
                std::abs(qBlue(got) - want[0]) <= tolerance)
                ++agreeing;
        }
    }
    return static_cast<double>(agreeing) / points;
}

std::string StrongestFrequency(const std::string& wav)
{
    const std::string command =
        "python3 '" + std::string(ORMA_SOURCE_DIR) + "/tests/shell/strongest_frequency.py' '" + wav + "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {};
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    return read ? std::string(line) : std::string();
}

// The played files of a folder.
std::vector<std::string> WavFiles(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") out.push_back(folder + "/" + name);
        }
        ::closedir(d);
    }
    return out;
}

class SeenAndHeard : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orma_seen_heard_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_relayLog = m_dir + "/relay.log";
        m_played = m_dir + "/played";
        ASSERT_EQ(::mkdir(m_played.c_str(), 0700), 0);
        // The room's video and audio servers are two relays, as a community runs them: one relay
        // for both would send each member's pictures down his sound stream and the reverse.
        m_relay = std::make_unique<mediatest::RelayProcess>(std::vector<std::string>{"--log", m_relayLog});
        ASSERT_GT(m_relay->Port(), 0);
        m_audioRelay =
            std::make_unique<mediatest::RelayProcess>(std::vector<std::string>{"--log", m_dir + "/audio.log"});
        ASSERT_GT(m_audioRelay->Port(), 0);
        auto servers = [](int port) {
            return "xx127.0.0.1:" + std::to_string(port) + ";yy127.0.0.1:" + std::to_string(port);
        };
        m_server = std::make_unique<sessiontest::FakeServer>(std::vector<std::string>{
            "room 3001/video=" + servers(m_relay->Port()), "room 3001/audio=" + servers(m_audioRelay->Port())});
        ASSERT_TRUE(m_server->ok());
        auto args = [this](const char* account, const char* password, std::vector<std::string> more) {
            std::vector<std::string> a{"--account",    account,
                                       "--password",   password,
                                       "--login-port", std::to_string(m_server->loginPort()),
                                       "--room-port",  std::to_string(m_server->roomPort()),
                                       "--media"};
            a.insert(a.end(), more.begin(), more.end());
            return a;
        };
        const std::vector<std::string> env{"ORMA_CAMERA=synthetic"};
        const std::string host = RunDir() + "/chat_test_host";
        m_alice = std::make_unique<HostProcess>(host, args("alice", "secret", {"--tone", "1000"}), env);
        ASSERT_EQ(m_alice->Ask("ready"), "ready 1001") << m_server->Log();
        m_bob = std::make_unique<HostProcess>(host, args("bob", "hunter2", {"--played", m_played}), env);
        ASSERT_EQ(m_bob->Ask("ready"), "ready 1002") << m_server->Log();
        bool both = false;
        for (int i = 0; i < 200 && !both; ++i)
            both = m_alice->Ask("knows 1002") == "yes" && m_bob->Ask("knows 1001") == "yes";
        ASSERT_TRUE(both) << m_server->Log();
    }
    void TearDown() override
    {
        m_bob.reset();
        m_alice.reset();
        m_server.reset();
        m_relay.reset();
        m_audioRelay.reset();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // The video-call requests and signals the room server received: {sender, target, kind, action}.
    struct Call {
        std::uint32_t sender, target, kind;
        std::string action;
    };
    std::vector<Call> Calls(std::uint16_t type) const
    {
        std::vector<Call> out;
        const std::size_t at = type == 0x104D ? 12 : 8;  // an answer starts with its result word
        for (const std::string& m : m_server->Received("room", type))
            out.push_back({WordAt(m, at + 4), WordAt(m, at + 8), WordAt(m, at + 12), std::string(m.c_str() + at + 16)});
        return out;
    }
    bool HasCall(std::uint16_t type, std::uint32_t sender, std::uint32_t target, std::uint32_t kind,
                 const std::string& action) const
    {
        for (const Call& c : Calls(type))
            if (c.sender == sender && c.target == target && c.kind == kind && c.action == action) return true;
        return false;
    }
    std::string RelayLog() const { return mediatest::ReadFile(m_relayLog); }

    std::string m_dir, m_relayLog, m_played;
    std::unique_ptr<mediatest::RelayProcess> m_relay, m_audioRelay;
    std::unique_ptr<sessiontest::FakeServer> m_server;
    std::unique_ptr<HostProcess> m_alice, m_bob;
};

TEST_F(SeenAndHeard, AMemberOnTheMicrophoneIsSeenByAnother)
{
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;

    // A member enters the room with her microphone muted: alice unticks the sound pane's mute box.
    ASSERT_EQ(alice.Ask("click 1055"), "ok");
    // Alice takes the public microphone through the bar's menu.
    ASSERT_EQ(alice.Microphone(kPublicMic), "ok");
    // Bob's client asks her for her video, hers accepts.
    ASSERT_TRUE(Eventually([&] { return HasCall(0x104C, kBob, kAlice, 1, "2"); })) << m_server->Log();
    ASSERT_TRUE(Eventually([&] {
        for (const Call& c : Calls(0x104D))
            if (c.sender == kBob && c.target == kAlice) return true;
        return false;
    })) << m_server->Log();

    // Bob sees her: the title, pictures on the display; her sound moves his meter of her.
    VideoView seen;
    ASSERT_TRUE(Eventually([&] {
        seen = bob.Video(kAlice);
        return seen.ok && seen.display && seen.shown > 10;
    })) << seen.ok
        << " " << seen.display << " " << seen.shown << "\n"
        << RelayLog();
    EXPECT_EQ(seen.title, "爱丽丝(1001)");
    EXPECT_FALSE(seen.self);
    // What his video area shows is a picture of her camera's pattern.
    const std::string shot = m_dir + "/alice_at_bob.png";
    ASSERT_EQ(bob.Ask("videoshot 1001 " + shot), "ok");
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    double best = 0;
    for (std::uint32_t frame = 0; frame < plat::kSyntheticPatternPeriod; ++frame)
        best = std::max(best, PatternAgreement(image, frame, 48));
    // Points on a bar's edge may blur with the codec: most points, not all, agree.
    EXPECT_GE(best, 0.75) << "the video area shows none of the pattern's pictures";

    // Her own window is the preview of her camera.
    const VideoView own = alice.Video(kAlice);
    ASSERT_TRUE(own.ok);
    EXPECT_TRUE(own.self);
    EXPECT_EQ(own.title, "本地视频预览");

    // She leaves: bob's window for her is emptied (a fixed one) or gone (a floating one); his
    // client signals the end of her video (signal 2) and cancels her media at the relay.
    const std::string cancel = "cmd code=4 a=1002 b=1001";
    ASSERT_EQ(alice.Microphone(kLeaveMic), "ok");
    ASSERT_TRUE(Eventually([&] {
        return RelayLog().find(cancel) != std::string::npos && HasCall(0x104C, kBob, kAlice, 3, "2");
    })) << m_server->Log()
        << RelayLog();
    const VideoView after = bob.Video(kAlice);
    if (after.ok) {
        EXPECT_EQ(after.title, "远程视频");
    }

    // Bob leaves with the room window's button: every shown member's stream (the manager's, on
    // the microphone since the room opened) is cancelled before his media manager leaves.
    const std::size_t before = Lines(RelayLog()).size();
    ASSERT_EQ(bob.Ask("click 1019"), "ok");
    ASSERT_TRUE(Eventually([&] { return bob.Ask("lobby") == "yes"; }));
    ASSERT_TRUE(Eventually([&] { return RelayLog().find("cmd code=7 a=1002", 0) != std::string::npos; }));
    const std::vector<std::string> lines = Lines(RelayLog());
    std::size_t cancelAt = lines.size(), leaveAt = lines.size();
    for (std::size_t i = before; i < lines.size(); ++i) {
        if (cancelAt == lines.size() && lines[i].find("cmd code=4 a=1002 b=" + std::to_string(kManager)) == 0)
            cancelAt = i;
        if (leaveAt == lines.size() && lines[i].find("cmd code=7 a=1002") == 0) leaveAt = i;
    }
    EXPECT_LT(cancelAt, leaveAt) << RelayLog();
}

// Her tone reaches bob: his meter of her rises, and what he played of her is a 1 kHz tone.
TEST_F(SeenAndHeard, AMemberOnTheMicrophoneIsHeardByAnother)
{
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;
    ASSERT_EQ(alice.Ask("click 1055"), "ok");
    ASSERT_EQ(alice.Microphone(kPublicMic), "ok");
    ASSERT_TRUE(Eventually([&] { return bob.Video(kAlice).ok; })) << m_server->Log();
    // Her own meter shows her microphone is heard at her end.
    EXPECT_TRUE(Eventually([&] { return alice.Video(kAlice).level > 0; })) << "alice's own meter stays at 0";
    EXPECT_TRUE(Eventually([&] { return bob.Video(kAlice).level > 0; })) << "bob's meter of alice stays at 0\n"
                                                                         << RelayLog();
    // Some seconds of her sound reach his playback before she leaves.
    ASSERT_TRUE(Eventually([&] { return bob.Video(kAlice).shown > 45; }));
    ASSERT_EQ(alice.Microphone(kLeaveMic), "ok");
    // What bob heard of her, once his playback of her closed with her stream.
    std::vector<std::string> played;
    ASSERT_TRUE(Eventually([&] { return !(played = WavFiles(m_played)).empty(); }));
    bool tone = false;
    std::string heard;
    for (const std::string& wav : played) {
        heard += StrongestFrequency(wav) + " ";
        const double f = std::atof(StrongestFrequency(wav).c_str());
        tone = tone || (f >= 950 && f <= 1050);
    }
    EXPECT_TRUE(tone) << heard;
}

}  // namespace
