// The whole video path on loopback: x264 pictures from one transport through the media relay
// (which drops some datagrams) to another transport, the stream manager's thread decoding them
// and the decoded-picture callback receiving BGR pictures close to the source.
#include "media/transport/media_transport.h"
#include "media/video/picture_convert.h"
#include "media/video/video_encoder.h"
#include "media/video/video_stream_manager.h"
#include "media_test_support.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace mediatest;

namespace {

// Sends encoded pictures through a relay process and compares what the receiving side shows with
// the sources. The test's thread encodes and calls SendMedia; the receiver's frame callback,
// OnVideoFrame, hands each frame to the stream manager, whose thread decodes it and calls
// OnPicture. Shown is the meeting point between that thread and the test, which polls its count
// and compares pictures after shutdown. The same test body runs once per relay command line.
constexpr DWORD kSender = 31;
constexpr DWORD kReceiver = 32;
constexpr int W = 176, H = 144;

// Filled on the manager's thread while the test polls Count, hence the lock. Index i means the
// same picture in the three vectors.
struct Shown {
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<DWORD> timestamps;
    std::vector<void*> windows;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> g(lock);
        return pictures.size();
    }
};

// Copies the bytes, so the record does not depend on p after the callback returns.
void OnPicture(DWORD userId, DecodedPicture* p, void* user, void* window)
{
    auto* s = static_cast<Shown*>(user);
    std::lock_guard<std::mutex> g(s->lock);
    EXPECT_EQ(userId, kSender);
    s->pictures.emplace_back(p->data, p->data + p->length);
    s->timestamps.push_back(p->timestamp);
    s->windows.push_back(window);
}

// What the media manager does with a reassembled video frame.
void OnVideoFrame(DWORD, const MediaFrame* f, int, void* user)
{
    auto* m = static_cast<CVideoStreamManager*>(user);
    // Payload types other than the second video one are tagged as H.264.
    const BYTE tag = f->PayloadType() == kMediaPayloadSecondVideo ? kVideoTagSecond : kVideoTagH264;
    m->InputFrame(f->Ssrc(), f->ReceivedBytes(), f->Data(), nullptr, f->FirstSequence(), f->Timestamp(), tag);
}

class VideoPath : public ::testing::TestWithParam<std::vector<std::string>> { };

TEST_P(VideoPath, PicturesArriveDecodedAndCloseToTheSource)
{
    RelayProcess relay(GetParam());
    ASSERT_NE(relay.Port(), 0);

    CVideoStreamManager streams;
    streams.noReorder = 1;
    streams.queueInput = 1;
    Shown shown;
    streams.pictureCallback = &OnPicture;
    streams.pictureCallbackUser = &shown;
    // Has to precede AddStream: with queueInput set, a manager that is not running refuses new
    // streams.
    streams.StartThread();
    // Only its address matters, as a token to recognise in the callback.
    int window = 0;
    ASSERT_EQ(streams.AddStream(kSender, 800, kVideoCodecH264, 0), kVideoOk);
    ASSERT_EQ(streams.AttachWindow(kSender, &window), 1);

    MediaTransport sender, receiver;
    ASSERT_TRUE(sender.OpenSocket(kSender));
    ASSERT_TRUE(receiver.OpenSocket(kReceiver));
    sender.SetServer(kLoopback, relay.Port());
    receiver.SetServer(kLoopback, relay.Port());
    receiver.SetFrameCallback(&OnVideoFrame, &streams);
    sender.StartThreads();
    receiver.StartThreads();
    sender.OpenSession(kSender);
    sender.SendAnnounce();
    receiver.OpenSession(kSender);
    receiver.SendCommand(kMediaCmdSubscribe, kReceiver, kSender);

    CVideoEncoderX264 encoder;
    VideoEncoderSettings settings{0, 30, 128000, 0, 15};
    ASSERT_TRUE(encoder.Open(&settings, kVideoColourI420));
    std::vector<std::uint8_t> out(256 * 1024);
    constexpr int kPictures = 30;
    std::vector<std::vector<std::uint8_t>> sources;
    for (int i = 0; i <= kPictures; ++i) {
        sources.push_back(videotest::MovingI420(W, H, i));
        DWORD len = 0;
        ASSERT_TRUE(encoder.Encode(sources.back().data(), DWORD(sources.back().size()), out.data(), DWORD(out.size()),
                                   &len, nullptr));
        ASSERT_GT(len, 0u);
        // Stamps rise by 66, so picture 3 carries 50198; the final loop recomputes them to show
        // that none was lost or swapped.
        ASSERT_EQ(sender.SendMedia(out.data(), len, 50000 + 66 * i, kMediaPayloadH264), 0);
    }
    // The last picture only makes a gap in the one before it visible.
    ASSERT_TRUE(WaitUntil([&] { return shown.Count() >= kPictures; }, 20000)) << shown.Count();
    // The transports close first because the receiver's callback feeds the manager.
    sender.Close();
    receiver.Close();
    streams.StopThread();

    std::lock_guard<std::mutex> g(shown.lock);
    std::vector<std::uint8_t> ref(W * H * 3);
    for (int i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(shown.pictures[i].size(), std::size_t(W * H * 3));
        EXPECT_EQ(shown.timestamps[i], DWORD(50000 + 66 * i));
        EXPECT_EQ(shown.windows[i], &window);
        // The source takes the same step to BGR, so the comparison covers 76032 bytes of three
        // channels in one layout.
        ConvertI420ToBgr24(sources[i].data(), ref.data(), W, H, nullptr);
        EXPECT_GT(videotest::Psnr(shown.pictures[i].data(), ref.data(), ref.size()), 30.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Relay, VideoPath,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--drop", "2,9,20,33,47"},
                      std::vector<std::string>{"--drop", "4,15", "--resend", "forward", "--reorder", "25"}),
    [](const auto& info) {
        // Names go by position, so a change in the order of the values above needs the same change
        // here.
        return std::string(info.index == 0 ? "clean" : info.index == 1 ? "dropped" : "resent_by_sender");
    });

}  // namespace
