// The media manager: its command and flag tables against a raw UDP peer standing in for the
// server, and two managers exchanging camera pictures and microphone audio through the media
// relay on loopback.
#include "media/manager/client_media_manager.h"
#include "media/video/picture_convert.h"
#include "media_manager_support.h"
#include "media_test_support.h"
#include "platform/media/audio_backend.h"
#include "platform/media/camera_synthetic.h"
#include "platform/media/wave_file_backend.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <filesystem>
#include <map>
#include <mutex>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace mediatest;

namespace {

// Drives CClientMediaManager over loopback UDP, with a synthetic camera and a paced sine
// microphone in place of real devices. MediaManagerBase installs those backends.
// MediaManagerCommands adds one manager whose video and audio servers are bare peers, so a test
// can read what the manager sends and forge what it receives, while the pair test joins two
// managers through two relay processes. Capture, receiving and decoding run on the manager's
// threads, so tests poll counters, sockets or logs, and collections filled by callbacks sit behind
// a mutex. A manager gets its id and servers before Start; StartThreads and the Run calls follow
// where a test needs them.
constexpr DWORD kA = 501;
constexpr DWORD kB = 502;

// Three parallel vectors filled by OnDecoded: index i in each belongs to the same picture, so they
// may only grow together under the lock.
struct Shown {
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<DWORD> users;
    std::vector<void*> managers;
    std::size_t Count()
    {
        // The test thread polls this while the callback still appends, so even reading the size
        // needs the lock.
        std::lock_guard<std::mutex> g(lock);
        return pictures.size();
    }
};

// Stands in for the main frame's receiver; the window is the test's collection.
void OnDecoded(DWORD userId, DecodedPicture* p, void* user, void* window)
{
    // The window is the pointer handed to OpenVideoStream, passed back untyped; a stream opened
    // with a null window has no collection to fill.
    auto* s = static_cast<Shown*>(window);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(s->lock);
    s->users.push_back(userId);
    s->managers.push_back(user);
    // Copies the bytes, so the collection does not depend on the picture's buffer once the
    // callback has returned.
    s->pictures.emplace_back(p->data, p->data + p->length);
}

// The frame of the synthetic pattern nearest to a decoded picture, and its mean error.
std::pair<std::uint32_t, double> NearestPatternFrame(const std::vector<std::uint8_t>& bgr)
{
    // 1e9 is far above any mean of byte differences (at most about 255), so the first frame
    // compared replaces it. If the sizes differ it is returned as is and fails the caller's error
    // limit.
    std::pair<std::uint32_t, double> best{0, 1e9};
    std::vector<std::uint8_t> ref;
    for (std::uint32_t n = 0; n < plat::kSyntheticPatternPeriod; ++n) {
        plat::DrawSyntheticPicture(n, plat::kFourccBgr24, 176, 144, true, ref);
        if (ref.size() != bgr.size()) return best;
        double sum = 0;
        // A step of 7 saves time and still covers all three colours: offsets 0, 7 and 14 fall on
        // bytes 0, 1 and 2 of a three-byte pixel.
        for (std::size_t i = 0; i < ref.size(); i += 7) sum += std::abs(int(ref[i]) - int(bgr[i]));
        const double mean = sum / (ref.size() / 7.0);
        if (mean < best.second) best = {n, mean};
    }
    return best;
}

// The command codes the relay logged from one user, in order.
std::vector<int> LoggedCodes(const std::string& log, DWORD user, const std::set<int>& codes)
{
    std::vector<int> out;
    std::istringstream in(log);
    std::string line;
    // The first group is the command code and the second the sending user: "cmd code=7 a=501 b=0"
    // yields 7 for user 501.
    const std::regex re("^cmd code=(\\d+) a=(\\d+) ");
    std::smatch m;
    while (std::getline(in, line)) {
        // The match has to be tested first, because the groups read after it are filled only by a
        // successful search.
        if (std::regex_search(line, m, re) && std::stoul(m[2]) == user && codes.count(std::stoi(m[1]))) {
            out.push_back(std::stoi(m[1]));
        }
    }
    return out;
}

// Installs the camera and audio backends for the length of one test. The scoped objects are made
// after the backends they are given and dropped in TearDown, while those backends still exist.
class MediaManagerBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One camera with the default configuration, so device index 0 exists and index 1 does
        // not.
        camera_.emplace(std::vector<plat::SyntheticCameraConfig>{plat::SyntheticCameraConfig{}});
        useCamera_ = std::make_unique<plat::ScopedCameraBackend>(*camera_);
        useAudio_ = std::make_unique<plat::ScopedAudioBackend>(paced_);
    }
    void TearDown() override
    {
        useAudio_.reset();
        useCamera_.reset();
    }

    std::optional<plat::SyntheticCameraBackend> camera_;
    std::unique_ptr<plat::ScopedCameraBackend> useCamera_;
    plat::WaveFileBackend audioBackend_;
    // Two seconds of tone (44100 frames, 176400 bytes); after that the microphone's Read returns
    // 0. It keeps a reference to audioBackend_ and so is declared after it, and playback opened
    // through it lands there.
    PacedCaptureBackend paced_{audioBackend_, Tone(1000.0, 22050 * 2)};
    std::unique_ptr<plat::ScopedAudioBackend> useAudio_;
};

// A manager whose two transports talk to raw peers standing in for the media servers.
class MediaManagerCommands : public MediaManagerBase {
protected:
    void SetUp() override
    {
        // The backends must be in place first, since the manager opens the camera in Start.
        MediaManagerBase::SetUp();
        m_ = std::make_unique<CClientMediaManager>();
        m_->SetOwnUserId(kA);
        ASSERT_TRUE(m_->SetVideoServer("127.0.0.1", video_.Port()));
        ASSERT_TRUE(m_->SetAudioServer("127.0.0.1", audio_.Port()));
        // Start alone: tests that need the receiving, stream or audio threads call StartThreads
        // themselves.
        m_->Start();
    }
    void TearDown() override
    {
        // The manager goes first, while the backends it uses are still installed. A test that has
        // already destroyed it leaves a null pointer here, which reset accepts.
        m_.reset();
        MediaManagerBase::TearDown();
    }
    // Commands that reached a peer within `ms`, as (code, a, b).
    static std::vector<std::tuple<int, DWORD, DWORD>> Commands(const RawUdpPeer& peer, int ms = 200)
    {
        std::vector<std::tuple<int, DWORD, DWORD>> out;
        // The wait begins anew for each datagram, so the loop ends after `ms` of silence.
        // Everything queued is taken off the socket, which is why tests also call this just to
        // discard earlier commands.
        while (auto d = peer.Receive(ms)) {
            // A command is exactly 12 bytes: the code at offset 2 and the two ids at 4 and 8, all
            // big-endian. Datagrams of other sizes, such as media with its 36-byte header, are
            // consumed but not listed.
            if (d->bytes.size() == 12) out.emplace_back(Be16(&d->bytes[2]), Be32(&d->bytes[4]), Be32(&d->bytes[8]));
        }
        return out;
    }

    RawUdpPeer video_, audio_;
    std::unique_ptr<CClientMediaManager> m_;
};

TEST_F(MediaManagerCommands, StartSendsNothingAndBuildsTheCameraOnce)
{
    EXPECT_TRUE(Commands(video_).empty());
    EXPECT_TRUE(Commands(audio_).empty());
    EXPECT_TRUE(m_->CaptureBuilt());
    EXPECT_TRUE(m_->AudioReady());
    EXPECT_EQ(m_->EncoderInputFormat(), kVideoColourYuyv);
    EXPECT_EQ(camera_->OpenCount(), 1u);
    EXPECT_TRUE(m_->StartVideoCapture());
    // Start has already built the capture, so StartVideoCapture succeeds without opening the
    // camera a second time.
    EXPECT_EQ(camera_->OpenCount(), 1u);
    std::vector<std::u16string> names;
    m_->GetVideoDeviceList(names);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Orma Synthetic Camera"});
}

TEST_F(MediaManagerCommands, RequestAndCancelSendSubscribeAndUnsubscribeButNotForTheOwnId)
{
    m_->RequestUserMedia(kA);
    m_->CancelUserMedia(kA);
    // Checked before the other member is requested, so that a command sent for the own id could
    // not hide among the expected ones.
    EXPECT_TRUE(Commands(video_).empty());
    EXPECT_TRUE(Commands(audio_).empty());
    m_->RequestUserMedia(kB);
    m_->CancelUserMedia(kB);
    // Code 2 subscribes and code 4 unsubscribes; the first id is the own one and the second the
    // member concerned. Both transports carry the same pair.
    const std::vector<std::tuple<int, DWORD, DWORD>> expected{{2, kA, kB}, {4, kA, kB}};
    EXPECT_EQ(Commands(video_), expected);
    EXPECT_EQ(Commands(audio_), expected);
}

TEST_F(MediaManagerCommands, SendingLastsUntilTheLastPeerStops)
{
    m_->SetMicrophoneSending(true);
    m_->StartSending(kB);
    m_->StartSending(kB + 1);
    // Each StartSending announces again with code 1, also when somebody is already being sent to.
    // The announce names no peer, hence the 0.
    EXPECT_EQ(Commands(video_), (std::vector<std::tuple<int, DWORD, DWORD>>{{1, kA, 0}, {1, kA, 0}}));
    m_->StopSending(kB);
    // kB + 1 is still in the send set, and one remaining peer is enough to keep sending on.
    EXPECT_TRUE(m_->Sending());
    // The camera's pictures still go out, encoded, to the video server.
    m_->RunVideoCapture();
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().videoFramesSent >= 3; }, 10000));
    int media = 0;
    // Up to 1000 datagrams are looked at, so others in between do not spoil the count; a second of
    // silence ends the loop early.
    for (int i = 0; i < 1000 && media < 3; ++i) {
        const auto d = video_.Receive(1000);
        if (!d) break;
        // Media is longer than its 36-byte header and has its payload type in the low seven bits
        // of byte 17; 2 is H.264 video.
        media += d->bytes.size() > 36 && (d->bytes[17] & 0x7F) == 2 ? 1 : 0;
    }
    EXPECT_GE(media, 3);
    m_->StopSending(kB + 1);
    EXPECT_FALSE(m_->Sending());
    // Pictures taken from now on are not sent: once the picture in hand is through, the count
    // stays while more pictures are taken.
    const std::uint64_t taken = m_->Stats().picturesCaptured;
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().picturesCaptured >= taken + 1; }, 5000));
    const std::uint64_t sent = m_->Stats().videoFramesSent;
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().picturesCaptured >= taken + 4; }, 5000));
    EXPECT_EQ(m_->Stats().videoFramesSent, sent);
    m_->StartSending(kB);
    m_->StopAllSending();
    EXPECT_FALSE(m_->Sending());
    // StopAllSending empties the whole set, without a StopSending for each peer.
    EXPECT_EQ(m_->SendSetSize(), 0u);
}

TEST_F(MediaManagerCommands, ClearedMicrophoneFlagEncodesWithoutSendingAndStopSendingStopsWaveIn)
{
    m_->StartThreads();
    m_->SetMicrophoneSending(false);
    m_->StartSending(kB);
    // Discards the announce from StartSending, which would otherwise turn up in the check for
    // silence below.
    Commands(audio_);
    m_->RunAudioCapture();
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().audioFramesEncoded > 5; }, 10000));
    // Frames are encoded although the flag is clear: the flag decides about sending, not about
    // capturing.
    EXPECT_EQ(m_->Stats().audioFramesSent, 0u);
    EXPECT_TRUE(Commands(audio_, 100).empty());
    m_->StopSending(kB);
    // With the last peer gone and the microphone flag clear, nothing needs the microphone any
    // more. The next test has the flag set and sees it go on running.
    EXPECT_FALSE(m_->WaveIn()->IsRunning());
}

TEST_F(MediaManagerCommands, MicrophoneFlagSetSendsAudio)
{
    m_->StartThreads();
    m_->SetMicrophoneSending(true);
    m_->StartSending(kB);
    m_->RunAudioCapture();
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().audioFramesSent > 5; }, 10000));
    // Counts datagrams of payload type 0, the audio, until the peer has been quiet for 300 ms.
    int media = 0;
    while (auto d = audio_.Receive(300)) media += d->bytes.size() > 36 && (d->bytes[17] & 0x7F) == 0 ? 1 : 0;
    EXPECT_GT(media, 5);
    m_->StopSending(kB);
    EXPECT_TRUE(m_->WaveIn()->IsRunning());  // the microphone flag keeps it running
}

TEST_F(MediaManagerCommands, IncomingMediaOffIsDroppedBeforeTheManagers)
{
    // The streams are open and the member requested before anything is fed, so the flags alone
    // explain why the first frames are dropped.
    m_->OpenVideoStream(kB, kVideoCodecH264, nullptr);
    m_->OpenAudioStream(kB, nullptr);
    m_->RequestUserMedia(kB);
    m_->StartThreads();
    Commands(video_);
    Commands(audio_);
    std::map<WORD, WORD> seq;  // per receiving port: each transport sees its own sequence
    auto feed = [&](RawUdpPeer& server, WORD port, BYTE pt) {
        // Numbers start at 1 for each port and go on across calls. The second frame on a port is
        // number 2 with timestamp 1002, a new frame and not a repeat of the dropped one.
        const WORD n = ++seq[port];
        MediaFields f{kB, n, 1000u + n, 100, 0, 1200, pt, true};
        server.SendTo(port, Media(f, 100));
    };
    m_->SetIncomingVideoOff(true);
    m_->SetIncomingAudioMuted(true);
    feed(video_, m_->VideoTransport()->LocalPort(), 2);
    feed(audio_, m_->AudioTransport()->LocalPort(), 0);
    // Waiting for the drop counters proves that the datagrams arrived; without that, the zero
    // received counts below could just mean that nothing had come in yet.
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().videoFramesDropped == 1 && m_->Stats().audioFramesDropped == 1; }));
    EXPECT_EQ(m_->Stats().videoFramesReceived, 0u);
    EXPECT_EQ(m_->Stats().audioFramesReceived, 0u);
    m_->SetIncomingVideoOff(false);
    m_->SetIncomingAudioMuted(false);
    feed(video_, m_->VideoTransport()->LocalPort(), 2);
    feed(audio_, m_->AudioTransport()->LocalPort(), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return m_->Stats().videoFramesReceived == 1 && m_->Stats().audioFramesReceived == 1; }));
}

TEST_F(MediaManagerCommands, DestructionWithdrawsAndLeavesOnEachTransport)
{
    m_.reset();
    // One withdrawal (3) followed by the leave command (7) twice. The peers belong to the fixture
    // and outlive the manager, so the datagrams can still be read after its destructor.
    const std::vector<std::tuple<int, DWORD, DWORD>> expected{{3, kA, 0}, {7, kA, 0}, {7, kA, 0}};
    EXPECT_EQ(Commands(video_), expected);
    EXPECT_EQ(Commands(audio_), expected);
}

TEST(MediaServerAddressText, LongTextsAreRefused)
{
    CClientMediaManager m;
    EXPECT_FALSE(m.SetVideoServer(nullptr, 1));
    EXPECT_FALSE(m.VideoServer().set);
    // The longest text accepted is 35 characters; one more is refused below and leaves the audio
    // server unset.
    const std::string longest(35, '1');
    EXPECT_TRUE(m.SetVideoServer(longest.c_str(), 9));
    EXPECT_EQ(m.VideoServer().address, 0u);  // not an address, but it fits
    EXPECT_FALSE(m.SetAudioServer((longest + "1").c_str(), 9));
    EXPECT_FALSE(m.AudioServer().set);
    EXPECT_TRUE(m.SetAudioServer("10.1.2.3", 4000));
    // The first number of the dotted address ends up in the highest byte.
    EXPECT_EQ(m.AudioServer().address, 0x0A010203u);
    EXPECT_EQ(m.AudioServer().port, 4000);
    EXPECT_EQ(m.AudioServer().kind, DWORD{kMediaServerAudio});
    EXPECT_EQ(m.VideoServer().kind, DWORD{kMediaServerVideo});
}

TEST(MediaManagerCamera, WithoutCameraTheCaptureIsNotBuilt)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/orma_mm_nocam_XXXXXX";
    const std::string empty = ::mkdtemp(tmpl);
    // A backend looking into an empty directory finds no device, whatever cameras the machine has.
    auto v4l2 = plat::MakeV4l2Backend(empty);
    plat::ScopedCameraBackend use(*v4l2);
    plat::WaveFileBackend audio;
    plat::ScopedAudioBackend useAudio(audio);
    CClientMediaManager m;
    m.SetOwnUserId(kA);
    m.Start();
    EXPECT_FALSE(m.CaptureBuilt());
    EXPECT_FALSE(m.StartVideoCapture());
    EXPECT_FALSE(m.SelectVideoDevice(0));
    // The capture object exists even when no camera could be built, and it keeps the reason for
    // the failure.
    EXPECT_EQ(m.Capture()->LastError(), kNoVideoDeviceText);
    std::filesystem::remove_all(empty);
}

TEST_F(MediaManagerCommands, SelectVideoDeviceRebuildsAndRuns)
{
    // A failed selection does not fall back to the earlier camera: the capture is unbuilt until a
    // valid index is chosen.
    EXPECT_FALSE(m_->SelectVideoDevice(1));
    EXPECT_FALSE(m_->CaptureBuilt());
    EXPECT_TRUE(m_->SelectVideoDevice(0));
    EXPECT_TRUE(m_->CaptureBuilt());
    EXPECT_TRUE(m_->Capture()->IsRunning());
    // One open from Start and one from selecting index 0; the failed selection opened nothing.
    EXPECT_EQ(camera_->OpenCount(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().picturesCaptured >= 2; }, 5000));
    EXPECT_EQ(m_->Stats().videoFramesSent, 0u);  // not sending
}

TEST_F(MediaManagerCommands, AppliedServersGetTheAnnounceAndTheSubscriptions)
{
    m_->RequestUserMedia(kB);
    m_->StartSending(kB);
    Commands(video_);
    Commands(audio_);
    RawUdpPeer video2, audio2;
    ASSERT_TRUE(m_->SetVideoServer("127.0.0.1", video2.Port()));
    ASSERT_TRUE(m_->SetAudioServer("127.0.0.1", audio2.Port()));
    EXPECT_TRUE(Commands(video2, 100).empty());  // stored only
    m_->ApplyVideoServer();
    m_->ApplyAudioServer();
    // The announce comes before the subscription although the member was requested first, so
    // applying a server sends the current state in its own order and does not replay the earlier
    // calls.
    const std::vector<std::tuple<int, DWORD, DWORD>> expected{{1, kA, 0}, {2, kA, kB}};
    EXPECT_EQ(Commands(video2), expected);
    EXPECT_EQ(Commands(audio2), expected);
    // The old server gets no withdrawal or leave when another one is applied.
    EXPECT_TRUE(Commands(video_, 50).empty());
}

// The own camera's pictures reach the own (raw) stream as they were captured: 66 ms apart in
// preview time, numbered on from 2, without being sent while nobody is sent to.
TEST_F(MediaManagerCommands, OwnCameraPicturesFeedTheOwnPreviewStream)
{
    struct Preview {
        std::mutex lock;
        std::vector<DWORD> timestamps;
        std::vector<DWORD> lengths;
    } preview;
    // Set before Start in real use; this manager has started already, so set it directly.
    m_->Streams()->pictureCallback = [](DWORD userId, DecodedPicture* p, void*, void* window) {
        if (userId != kA) return;
        auto* pv = static_cast<Preview*>(window);
        std::lock_guard<std::mutex> g(pv->lock);
        pv->timestamps.push_back(p->timestamp);
        pv->lengths.push_back(p->length);
    };
    m_->StartThreads();  // streams are taken only while the stream thread runs
    m_->OpenVideoStream(kA, kVideoCodecRaw, &preview);
    m_->RunVideoCapture();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(preview.lock);
        return preview.timestamps.size() >= 4;
    }));
    m_->StopThreads();  // the stream thread ends; the counts are final
    // Read before the preview's lock is taken: the stream thread takes them the other way round.
    const auto lastSequence = m_->Streams()->FindStreamForTest(kA)->lastSequence;
    std::lock_guard<std::mutex> g(preview.lock);
    for (std::size_t i = 1; i < preview.timestamps.size(); ++i)
        EXPECT_EQ(preview.timestamps[i] - preview.timestamps[i - 1], 66u) << i;
    // YUYV takes two bytes a pixel, so 176 x 144 gives 50688 bytes: the preview gets the camera's
    // format unconverted.
    for (DWORD length : preview.lengths) EXPECT_EQ(length, YuyvSize(176, 144));
    // Numbering starts at 2, so four pictures carry 2 to 5 and the last number is the count plus
    // one. A picture numbered but not delivered would break the equality.
    EXPECT_EQ(lastSequence, preview.timestamps.size() + 1);
    EXPECT_EQ(m_->Stats().videoFramesSent, 0u);
}

// Received video of payload type 1 (the second codec) is tagged for nobody: an H.264 stream does
// not decode it, while the same bytes as payload type 2 make a picture.
TEST_F(MediaManagerCommands, SecondCodecVideoIsNotDecodedAsH264)
{
    struct Pictures {
        std::mutex lock;
        std::vector<DWORD> timestamps;
    } pictures;
    m_->Streams()->pictureCallback = [](DWORD, DecodedPicture* p, void*, void* window) {
        auto* pv = static_cast<Pictures*>(window);
        std::lock_guard<std::mutex> g(pv->lock);
        pv->timestamps.push_back(p->timestamp);
    };
    m_->RequestUserMedia(kB);
    m_->StartThreads();
    m_->OpenVideoStream(kB, kVideoCodecH264, &pictures);
    Commands(video_);

    CVideoEncoderX264 encoder;
    const VideoEncoderSettings settings{0, 30, 128000, 0, 15};
    ASSERT_TRUE(encoder.Open(&settings, kVideoColourI420));
    // A flat grey picture compresses to very little, which keeps the encoded result within a
    // single datagram.
    std::vector<BYTE> picture(I420Size(176, 144), 0x80), out(65535);
    DWORD length = 0;
    ASSERT_TRUE(encoder.Encode(picture.data(), static_cast<DWORD>(picture.size()), out.data(),
                               static_cast<DWORD>(out.size()), &length, nullptr));
    ASSERT_GT(length, 0u);
    ASSERT_LE(length, 1200u);  // one datagram
    auto datagram = [&](WORD seq, DWORD ts, BYTE pt) {
        auto d = Media({kB, seq, ts, static_cast<std::uint16_t>(length), 0, 1200, pt, true}, length);
        // The encoded picture replaces the filler that Media() put behind the 36-byte header.
        std::memcpy(d.data() + 36, out.data(), length);
        return d;
    };
    const WORD port = m_->VideoTransport()->LocalPort();
    video_.SendTo(port, datagram(1, 1000, 1));
    // The first datagram must be counted before the second is sent, so that it is known to have
    // been received and not merely lost.
    ASSERT_TRUE(WaitUntil([&] { return m_->Stats().videoFramesReceived == 1; }));
    video_.SendTo(port, datagram(2, 1066, 2));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(pictures.lock);
        return !pictures.timestamps.empty();
    }));
    // Ends the stream thread before the list is checked and before `pictures`, to which the stream
    // holds a pointer, goes out of scope.
    m_->StopThreads();
    std::lock_guard<std::mutex> g(pictures.lock);
    // Had the type 1 datagram been decoded, its timestamp 1000 would be in the list too.
    EXPECT_EQ(pictures.timestamps, (std::vector<DWORD>{1066}));
}

// Two members and the relay: A's camera and microphone reach B's decoded-picture callback and
// B's playback.
class MediaManagerPair : public MediaManagerBase { };

// The names of this process's threads, as the kernel lists them.
std::multiset<std::string> ThreadNames()
{
    // A multiset, because two managers in one process run threads of the same name and the count
    // matters.
    std::multiset<std::string> names;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return names;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        // The kernel ends the name with a newline and keeps at most 15 characters of it, so a
        // longer thread name would not compare equal.
        std::string name = ReadFile("/proc/self/task/" + std::string(e->d_name) + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        names.insert(name);
    }
    ::closedir(dir);
    return names;
}

TEST_F(MediaManagerPair, CameraAndMicrophoneReachTheOtherMember)
{
    const std::string videoLog = TempPath("video-relay.log");
    const std::string audioLog = TempPath("audio-relay.log");
    RelayProcess videoRelay({"--log", videoLog});
    RelayProcess audioRelay({"--log", audioLog});
    ASSERT_NE(videoRelay.Port(), 0);
    ASSERT_NE(audioRelay.Port(), 0);

    // Declared before the managers and so destroyed after them, also when an assertion leaves the
    // test early: B's stream thread writes through this pointer.
    Shown shown;
    auto a = std::make_unique<CClientMediaManager>();
    auto b = std::make_unique<CClientMediaManager>();
    for (auto& [m, id] : {std::pair{a.get(), kA}, std::pair{b.get(), kB}}) {
        m->SetOwnUserId(id);
        m->SetVideoServer("127.0.0.1", videoRelay.Port());
        m->SetAudioServer("127.0.0.1", audioRelay.Port());
        m->SetDecodedPictureCallback(&OnDecoded);
    }
    a->Start();
    a->StartThreads();
    b->Start();
    b->StartThreads();

    b->OpenVideoStream(kA, kVideoCodecH264, &shown);
    b->OpenAudioStream(kA, nullptr);
    b->RequestUserMedia(kA);
    const std::string subscribed = "cmd code=2 a=" + std::to_string(kB) + " b=" + std::to_string(kA);
    // A starts sending only after both relays have logged B's subscription, so its first pictures
    // already have a receiver.
    ASSERT_TRUE(WaitUntil([&] {
        return ReadFile(videoLog).find(subscribed) != std::string::npos &&
               ReadFile(audioLog).find(subscribed) != std::string::npos;
    }));

    a->SetMicrophoneSending(true);
    a->StartSending(kB);
    const std::string announced = "cmd code=1 a=" + std::to_string(kA);
    ASSERT_TRUE(WaitUntil([&] {
        return ReadFile(videoLog).find(announced) != std::string::npos &&
               ReadFile(audioLog).find(announced) != std::string::npos;
    }));
    a->RunVideoCapture();
    a->RunAudioCapture();

    ASSERT_TRUE(WaitUntil([&] { return shown.Count() >= 8; }, 30000))
        << "sent " << a->Stats().videoFramesSent << " received " << b->Stats().videoFramesReceived;
    ASSERT_TRUE(
        WaitUntil([&] { return audioBackend_.PlaybackCount() >= 1 && audioBackend_.Played(0).size() >= 22050; }, 30000))
        << "audio sent " << a->Stats().audioFramesSent << " received " << b->Stats().audioFramesReceived;

    // Every thread of the engine says what it is, for per-thread listings and debuggers.
    const std::multiset<std::string> names = ThreadNames();
    for (const char* name : {"video-capture", "video-recv", "video-proc", "audio-recv", "audio-proc", "video-stream",
                             "audio-playback", "wave-in", "wave-out"})
        EXPECT_GE(names.count(name), 1u) << name;
    EXPECT_EQ(names.count("video-recv"), 2u);  // one per member

    // The pictures are A's moving pattern.
    std::set<std::uint32_t> frames;
    {
        // Both managers are still running and more pictures may arrive, so the lock is held for
        // the whole comparison.
        std::lock_guard<std::mutex> g(shown.lock);
        for (std::size_t i = 0; i < shown.pictures.size(); ++i) {
            EXPECT_EQ(shown.users[i], kA);
            EXPECT_EQ(shown.managers[i], b.get());
            ASSERT_EQ(shown.pictures[i].size(), Bgr24Size(176, 144));
            const auto [frame, error] = NearestPatternFrame(shown.pictures[i]);
            // The coding is lossy, so a small mean difference is allowed; a picture of the wrong
            // size would come back with 1e9.
            EXPECT_LT(error, 12.0) << "picture " << i;
            frames.insert(frame);
        }
    }
    // Several different pattern frames show that the picture moves and that one image is not being
    // repeated.
    EXPECT_GE(frames.size(), 3u);

    // B played A's tone: mostly non-silent, about 1000 Hz by its zero crossings.
    const PlayedTone tone = MeasurePlayed(audioBackend_.Played(0));
    // A sine with a peak of 10000 is above 3000 about 80 percent of the time, so 0.1 leaves much
    // room for silence.
    EXPECT_GT(tone.loudShare, 0.1);
    // Silence at the edges of the decoded stream lowers the estimate; the tone sets its top.
    EXPECT_GT(tone.hz, 300.0);
    // The tone changes sign 2000 times a second, which reads as 1000 Hz; if half the stream were
    // silent it would read as 500.
    EXPECT_LT(tone.hz, 1100.0);

    // The leave commands are sent on destruction, so both managers go before the logs are read.
    b.reset();
    a.reset();
    const std::set<int> leaveCodes{3, 7};
    EXPECT_EQ(LoggedCodes(ReadFile(videoLog), kA, leaveCodes), (std::vector<int>{3, 7, 7}));
    EXPECT_EQ(LoggedCodes(ReadFile(audioLog), kA, leaveCodes), (std::vector<int>{3, 7, 7}));
}

}  // namespace
