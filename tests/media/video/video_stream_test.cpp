// Receive-side streams: pacing, ordered release, acceptance, tags, the stream map, pending
// moves, the lock around the callback, and H.264 pictures of another size than the stream's.
#include "media/video/h264_decoder.h"
#include "media/video/picture_convert.h"
#include "media/video/video_encoder.h"
#include "media/video/video_stream_manager.h"
#include "platform/base/clock.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Feeds small hand-made frames to streams and their manager, so that order, pacing and refusals
// show without a codec. Frames enter a stream by AppendFrame, InsertFrame or CopyAndInsertFrame
// and leave by TakeFrame or TakeNextFrame; at manager level InputFrame takes them in and the
// picture callback sees the result. Timed tests install a manual clock and call RunOnePass
// themselves, which makes due times exact to the millisecond, while the thread tests run in real
// time. Calls needs no lock because its tests make the passes on their own thread. The last test
// uses real H.264 and checks scaling.
struct Calls {
    std::vector<DWORD> timestamps;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<void*> windows;
    static void Callback(DWORD, DecodedPicture* p, void* user, void* window)
    {
        auto* c = static_cast<Calls*>(user);
        c->timestamps.push_back(p->timestamp);
        c->pictures.emplace_back(p->data, p->data + p->length);
        c->windows.push_back(window);
    }
};

// Builds a frame with four payload bytes, the rest of its buffer being zero. Ownership passes to
// the stream when the caller hands the pointer over.
std::unique_ptr<CVideoStreamFrame> Frame(DWORD seq, DWORD ts, DWORD tag = kVideoTagRaw)
{
    auto f = std::make_unique<CVideoStreamFrame>();
    f->sequence = seq;
    f->timestamp = ts;
    f->tag = tag;
    f->length = 4;
    f->data.reset(new BYTE[8]{1, 2, 3, 4});
    return f;
}

TEST(VideoStreamManager, PacingIntervalByQueueDepth)
{
    // Neighbouring depths pin both steps: 5 still gives 200 ms and 6 gives 100, then 10 gives 100
    // and 11 gives 66.
    struct Case {
        DWORD queued, interval;
    } cases[] = {{0, 200}, {3, 200}, {5, 200}, {6, 100}, {10, 100}, {11, 66}, {12, 66}, {60, 66}};
    for (const Case& k : cases) EXPECT_EQ(CVideoStreamManager::PacingIntervalMs(k.queued), k.interval) << k.queued;
}

TEST(VideoStreamManager, PacedStreamDecodesOnTheProcessClock)
{
    plat::ManualClock clock;
    // Declared after clock, so it is destroyed first and the process clock is never left on a dead
    // object.
    plat::ScopedClock scoped(clock);
    CVideoStreamManager m;
    Calls calls;
    m.noReorder = 1;
    m.pictureCallback = &Calls::Callback;
    m.pictureCallbackUser = &calls;
    ASSERT_EQ(m.AddStream(9, 800, kVideoCodecRaw, 0), kVideoOk);
    CVideoStreamBase* s = m.FindStreamForTest(9);
    s->unpaced = 0;  // pace it as an H.264 stream
    // Thirteen, because the first pass takes one and leaves 12, which is in the 66 ms band.
    for (DWORD i = 1; i <= 13; ++i) ASSERT_EQ(s->AppendFrame(Frame(i, 100 * i)), kVideoOk);
    DecodedPicture pic;
    m.RunOnePass(pic);  // never decoded before: due at once
    EXPECT_EQ(calls.timestamps.size(), 1u);
    // 12 queued: every 66 ms.
    clock.Advance(65);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), 1u);
    // Completes the 66 ms since the first decode; the pass at 65 ms must show nothing.
    clock.Advance(1);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), 2u);
    // Down to 3 queued: every 200 ms.
    while (s->QueueLength() > 3) {
        // 200 ms is the longest interval, so a picture is due in each of these passes whatever the
        // depth, and the loop cannot stall.
        clock.Advance(200);
        m.RunOnePass(pic);
    }
    const auto before = calls.timestamps.size();
    clock.Advance(199);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), before);
    clock.Advance(1);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), before + 1);
    // Frame n carries timestamp 100 * n, so this shows that no frame was skipped, repeated or
    // shown out of turn.
    for (std::size_t i = 0; i < calls.timestamps.size(); ++i) EXPECT_EQ(calls.timestamps[i], 100 * (i + 1));
}

// Passes come every 10 ms and a little more; the decodes of a backlogged stream still come every
// 66 ms on average, or a member sending 15 pictures a second would fall behind without end.
TEST(VideoStreamManager, PacedStreamKeepsItsScheduleBetweenPasses)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CVideoStreamManager m;
    Calls calls;
    m.noReorder = 1;
    m.pictureCallback = &Calls::Callback;
    m.pictureCallbackUser = &calls;
    ASSERT_EQ(m.AddStream(9, 800, kVideoCodecRaw, 0), kVideoOk);
    CVideoStreamBase* s = m.FindStreamForTest(9);
    s->unpaced = 0;
    DWORD next = 1;
    // Refilling to 20 before each pass keeps the depth above 10, so the interval stays at 66 ms
    // for the whole run. The assertion inside leaves only the lambda.
    auto topUp = [&] {
        while (s->QueueLength() < 20) {
            ASSERT_EQ(s->AppendFrame(Frame(next, 100 * next)), kVideoOk);
            ++next;
        }
    };
    DecodedPicture pic;
    std::vector<DWORD> decodedAt;
    const DWORD start = timeGetTime();
    // The picture due at 66 is shown at 72 and the next one, due at 132, at 132. Counting each
    // interval from the actual decode would instead give one picture every 72 ms, only 28 in this
    // run.
    for (DWORD t = 0; t <= 1980; t += 12) {  // 12 ms between passes: due times fall between them
        topUp();
        const auto before = calls.timestamps.size();
        m.RunOnePass(pic);
        if (calls.timestamps.size() > before) decodedAt.push_back(timeGetTime() - start);
        clock.Advance(12);
    }
    // Due at 0, 66, 132, ... 1980: 31 pictures, each in the first pass at or after its due time.
    ASSERT_EQ(decodedAt.size(), 31u);
    for (std::size_t i = 0; i < decodedAt.size(); ++i) {
        EXPECT_GE(decodedAt[i], 66 * i) << i;
        // Being late by a full pass or more would mean that a due picture had been passed over.
        EXPECT_LT(decodedAt[i], 66 * i + 12) << i;
    }

    // A stream that had nothing to show for a while starts a new schedule: no burst.
    while (s->QueueLength() > 0) {
        // Once fewer than 11 are queued the interval grows to 100 and then 200 ms, so some of
        // these passes decode nothing; the loop goes on until the queue is empty.
        clock.Advance(66);
        m.RunOnePass(pic);
    }
    // The pause is worth about fifteen 66 ms intervals. If they were owed, the passes that follow
    // would each show a picture until the debt was paid.
    clock.Advance(1000);
    topUp();
    const auto before = calls.timestamps.size();
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), before + 1);
    // The new schedule counts from the pass that showed the first picture after the pause, so 65
    // ms later is still too early.
    clock.Advance(65);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), before + 1);
    clock.Advance(1);
    m.RunOnePass(pic);
    EXPECT_EQ(calls.timestamps.size(), before + 2);
}

TEST(VideoStream, QueueHoldsAtMostItsCap)
{
    CVideoStreamBase s(1);
    // Set by hand because no manager opens this stream; a closed one refuses frames.
    s.open = 1;
    for (DWORD i = 1; i <= CVideoStreamBase::kMaxQueuedFrames; ++i)
        ASSERT_EQ(s.AppendFrame(Frame(i, 10 * i)), kVideoOk);
    // The cap has to hold on each of the three ways in, so each is tried against the full queue.
    EXPECT_EQ(s.AppendFrame(Frame(100, 1000)), kVideoFail);
    EXPECT_EQ(s.InsertFrame(Frame(100, 1000)), kVideoFail);
    EXPECT_EQ(s.CopyAndInsertFrame(3, reinterpret_cast<const BYTE*>("abc"), nullptr, 100, 1000, kVideoTagRaw),
              kVideoFail);
    EXPECT_EQ(s.QueueLength(), CVideoStreamBase::kMaxQueuedFrames);
    DecodedPicture pic;
    DWORD len = 0;
    ASSERT_EQ(s.TakeFrame(&pic, &len), kVideoOk);
    EXPECT_EQ(pic.timestamp, 10u);  // the oldest frames stay, the refused ones are gone
    // Taking one frame frees exactly one place, and the queue is full again after this.
    EXPECT_EQ(s.InsertFrame(Frame(100, 1000)), kVideoOk);
    EXPECT_EQ(s.QueueLength(), CVideoStreamBase::kMaxQueuedFrames);
}

TEST(VideoStream, OrderedReleaseTable)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    DecodedPicture pic;
    DWORD len = 0;
    {
        SCOPED_TRACE("sequence 7 after 5 waits for its deadline");
        CVideoStreamBase s(1);
        s.open = 1;
        s.delay = 800;
        ASSERT_EQ(s.InsertFrame(Frame(5, 1000)), kVideoOk);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);  // nothing released yet: at once
        ASSERT_EQ(s.InsertFrame(Frame(7, 1132)), kVideoOk);
        // Sequence 6 is missing, so 7 is held in case 6 still arrives.
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoFail);
        // The wait has to exceed delay: at exactly 800 ms the frame is still held, and at 801 it
        // goes.
        clock.Advance(800);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoFail);
        clock.Advance(1);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        EXPECT_EQ(pic.timestamp, 1132u);
    }
    {
        SCOPED_TRACE("sequence 7 after 5 goes with 16 queued");
        CVideoStreamBase s(1);
        s.open = 1;
        s.delay = 800;
        ASSERT_EQ(s.InsertFrame(Frame(5, 1000)), kVideoOk);
        ASSERT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        // Sequences 7 to 21, fifteen frames. The clock stands still in this block, so only the
        // queue depth can release them.
        for (DWORD i = 0; i < 15; ++i) ASSERT_EQ(s.InsertFrame(Frame(7 + i, 1100 + i)), kVideoOk);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoFail);
        ASSERT_EQ(s.InsertFrame(Frame(30, 1200)), kVideoOk);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        // The sixteenth frame triggers the release, but the front of the queue goes out, not the
        // newcomer 30.
        EXPECT_EQ(s.lastSequence, 7);
    }
    {
        SCOPED_TRACE("sequence 6 after 5, and the wrap to 0");
        CVideoStreamBase s(1);
        s.open = 1;
        s.delay = 800;
        ASSERT_EQ(s.InsertFrame(Frame(5, 1000)), kVideoOk);
        ASSERT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        ASSERT_EQ(s.InsertFrame(Frame(6, 1066)), kVideoOk);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        // Jumps to the end of the 16-bit range without feeding 65535 frames; 0 then counts as the
        // direct successor.
        s.lastSequence = 65535;
        ASSERT_EQ(s.InsertFrame(Frame(0, 1132)), kVideoOk);
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        ASSERT_EQ(s.InsertFrame(Frame(40, 1200)), kVideoOk);  // after 0: released at once
        EXPECT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
    }
    {
        SCOPED_TRACE("acceptance by timestamp");
        CVideoStreamBase s(1);
        s.open = 1;
        ASSERT_EQ(s.InsertFrame(Frame(1, 100000)), kVideoOk);
        ASSERT_EQ(s.TakeNextFrame(&pic, &len), kVideoOk);
        // Frames are measured against the last released timestamp, 100000. Sequence 2 is the next
        // in line each time, so only the timestamp can cause a refusal.
        EXPECT_EQ(s.InsertFrame(Frame(2, 100000)), kVideoFail);  // equal
        EXPECT_EQ(s.InsertFrame(Frame(2, 99000)), kVideoFail);   // a little older
        EXPECT_EQ(s.InsertFrame(Frame(2, 30000)), kVideoOk);     // 70000 below: the sender's clock wrapped
        // Still measured against 100000: the frame stamped 30000 is only queued, not released, so
        // 100001 counts as newer.
        EXPECT_EQ(s.CopyAndInsertFrame(3, reinterpret_cast<const BYTE*>("abc"), &len, 3, 100001, kVideoTagRaw),
                  kVideoOk);
        EXPECT_EQ(len, 3u);
        // Two frames are waiting at this point, and closing drops both.
        s.Close();
        EXPECT_EQ(s.QueueLength(), 0u);
        EXPECT_EQ(s.InsertFrame(Frame(4, 200000)), kVideoFail);  // closed
        EXPECT_EQ(s.AppendFrame(Frame(4, 200000)), kVideoFail);
    }
    {
        SCOPED_TRACE("timestamp order with wrap");
        CVideoStreamBase s(1);
        s.open = 1;
        // 100 and 200 come after the wrap of the sender's clock, whatever order they arrive in.
        for (DWORD ts : {300u, 100u, 0xFFFFFF00u, 200u, 100u}) ASSERT_EQ(s.InsertFrame(Frame(0, ts)), kVideoOk);
        std::vector<DWORD> order;
        while (s.TakeFrame(&pic, &len) == kVideoOk) order.push_back(pic.timestamp);
        // Order follows the wrapped distance: 0xFFFFFF00 lies 256 before zero, so 100 is 356 after
        // it and 300 is 556 after it. The two frames stamped 100 are both kept, as nothing has
        // been released yet.
        EXPECT_EQ(order, (std::vector<DWORD>{0xFFFFFF00u, 100, 100, 200, 300}));
    }
}

TEST(VideoStream, TagMismatchIsConsumedWithFailure)
{
    DecodedPicture pic;
    DWORD len = 0;
    CVideoStreamBase raw(1);
    raw.open = 1;
    raw.AppendFrame(Frame(1, 10, kVideoTagH264));
    EXPECT_EQ(raw.TakeFrame(&pic, &len), kVideoFail);
    // The refused frame has left the queue; if it stayed, it would block the frames behind it.
    EXPECT_EQ(raw.QueueLength(), 0u);
    CVideoStreamH264 h264(2, 176, 144);
    h264.open = 1;
    EXPECT_TRUE(h264.HasDecoder());
    h264.AppendFrame(Frame(1, 10, kVideoTagRaw));
    h264.AppendFrame(Frame(2, 20, kVideoTagH264));  // not H.264 bytes: no picture
    // Two failures with different causes: the first frame has the wrong tag, the second the right
    // tag but bytes that yield no picture.
    EXPECT_EQ(h264.TakeFrame(&pic, &len), kVideoFail);
    EXPECT_EQ(h264.TakeFrame(&pic, &len), kVideoFail);
    EXPECT_EQ(h264.QueueLength(), 0u);
    CVideoStreamXVID xvid(3);
    xvid.open = 1;
    xvid.AppendFrame(Frame(1, 10, kVideoTagRaw));
    EXPECT_EQ(xvid.TakeFrame(&pic, &len), kVideoFail);
    // A raw frame larger than the picture buffer is refused.
    auto big = std::make_unique<CVideoStreamFrame>();
    big->tag = kVideoTagRaw;
    // One byte over the limit; copying it would run past the end of the picture buffer.
    big->length = DecodedPicture::kCapacity + 1;
    big->data.reset(new BYTE[big->length]());
    raw.AppendFrame(std::move(big));
    EXPECT_EQ(raw.TakeFrame(&pic, &len), kVideoFail);
}

TEST(VideoStreamManager, StreamMapAndInputRules)
{
    CVideoStreamManager m;
    m.queueInput = 1;
    // Queued input without a running thread: everything refused.
    EXPECT_EQ(m.AddStream(1, 800, kVideoCodecRaw, 0), kVideoFail);
    BYTE b[4] = {};
    EXPECT_EQ(m.InputFrame(1, 4, b, nullptr, 1, 10, kVideoTagRaw), kVideoFail);
    // Marks the manager as running without starting a thread, so frames move only when the test
    // calls RunOnePass and the counts below stay exact.
    m.SetRunning(true);
    EXPECT_EQ(m.AddStream(1, 800, kVideoCodecRaw, 0), kVideoOk);
    EXPECT_EQ(m.AddStream(1, 100, kVideoCodecH264, 0), kVideoOk);  // already there: unchanged
    // Both values come from the first AddStream: delay is not lowered to 100, and the stream
    // remains a raw one, which is unpaced.
    EXPECT_EQ(m.FindStreamForTest(1)->delay, 800u);
    EXPECT_EQ(m.FindStreamForTest(1)->unpaced, 1u);
    EXPECT_EQ(m.AddStream(2, 800, 3, 0), kVideoOk);  // unknown codec: nothing
    EXPECT_EQ(m.FindStreamForTest(2), nullptr);
    EXPECT_EQ(m.AddStream(3, 800, kVideoCodecH264, 1), kVideoOk);
    // The last argument selects the size: index 1 gives a width of 320 to the manager and to the
    // new stream.
    EXPECT_EQ(m.currentWidth, 320u);
    EXPECT_EQ(static_cast<CVideoStreamH264*>(m.FindStreamForTest(3))->width, 320u);
    int window = 0;
    EXPECT_EQ(m.AttachWindow(1, &window), 1);
    EXPECT_EQ(m.AttachWindow(2, &window), 0);
    EXPECT_EQ(m.GetWindow(1), &window);
    EXPECT_EQ(m.GetWindow(2), nullptr);
    DWORD len = 0;
    EXPECT_EQ(m.InputFrame(2, 4, b, &len, 1, 10, kVideoTagRaw), kVideoFail);  // no stream
    for (DWORD i = 0; i < 60; ++i) ASSERT_EQ(m.InputFrame(1, 4, b, &len, WORD(i + 1), 10 + i, kVideoTagRaw), kVideoOk);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(m.PendingCount(), 60u);
    DecodedPicture pic;
    m.noReorder = 1;
    m.RunOnePass(pic);
    // One pass moves 51 of the 60 frames into the stream and leaves 9. As 51 + 9 is 60, no frame
    // was taken out for decoding in this pass.
    EXPECT_EQ(m.PendingCount(), 9u);
    EXPECT_EQ(m.StreamQueueLength(1), 51u);
    EXPECT_EQ(m.RemoveStream(1), kVideoOk);
    EXPECT_EQ(m.RemoveStream(1), kVideoFail);
    // The nine frames left pending belong to a stream that no longer exists; the pass has to drop
    // them or they would stay queued.
    m.RunOnePass(pic);  // orphaned frames are freed
    EXPECT_EQ(m.PendingCount(), 0u);
}

TEST(VideoStreamManager, RemoveStreamWaitsForARunningCallback)
{
    CVideoStreamManager m;
    m.queueInput = 1;
    // Handshake between the threads: 1 means the callback has been entered, 2 that the test lets
    // it go on, 3 that it is about to return.
    std::atomic<int> phase{0};
    struct Ctx {
        std::atomic<int>* phase;
    } ctx{&phase};
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the user argument.
    m.pictureCallback = [](DWORD, DecodedPicture*, void* user, void*) {
        auto* c = static_cast<Ctx*>(user);
        c->phase->store(1);
        while (c->phase->load() == 1) std::this_thread::yield();  // held until the test moves on
        // Keeps the callback busy after its release, so a RemoveStream that did not wait would
        // return while phase is still 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c->phase->store(3);
    };
    m.pictureCallbackUser = &ctx;
    m.StartThread();
    ASSERT_EQ(m.AddStream(5, 0, kVideoCodecRaw, 0), kVideoOk);
    BYTE b[4] = {};
    ASSERT_EQ(m.InputFrame(5, 4, b, nullptr, 1, 10, kVideoTagRaw), kVideoOk);
    while (phase.load() != 1) std::this_thread::yield();
    phase.store(2);
    EXPECT_EQ(m.RemoveStream(5), kVideoOk);
    // Once RemoveStream returns, the caller may destroy the window, which is why it must not
    // overtake the callback.
    EXPECT_EQ(phase.load(), 3);  // the callback had finished with the stream's window
    m.StopThread();
}

TEST(VideoStreamManager, AStoppedManagerStartedAgainEndsAtOnceAndRefusesInput)
{
    CVideoStreamManager m;
    m.queueInput = 1;
    m.StartThread();
    ASSERT_EQ(m.AddStream(6, 0, kVideoCodecRaw, 0), kVideoOk);
    m.StopThread();
    BYTE b[4] = {};
    EXPECT_EQ(m.InputFrame(6, 4, b, nullptr, 1, 10, kVideoTagRaw), kVideoFail);
    m.StartThread();  // its thread sees the stop flag and ends
    bool refused = false;
    // Input may still be accepted between StartThread and the moment the new thread sees the flag,
    // so the refusal is polled for, with up to 5000 waits of 1 ms, rather than expected at once.
    for (int i = 0; i < 5000 && !refused; ++i) {
        refused = m.InputFrame(6, 4, b, nullptr, 1, 10, kVideoTagRaw) == kVideoFail;
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(refused);
    m.StopThread();
    EXPECT_EQ(m.InputFrame(6, 4, b, nullptr, 1, 10, kVideoTagRaw), kVideoFail);
}

TEST(VideoStreamManager, WithoutQueuedInputFramesAreDecodedOnTheCallersThread)
{
    CVideoStreamManager m;  // queueInput 0: no thread needed
    struct Seen {
        std::vector<DWORD> timestamps;
        std::vector<std::thread::id> threads;
        std::vector<void*> windows;
    } seen;
    m.pictureCallback = [](DWORD, DecodedPicture* p, void* user, void* window) {
        auto* s = static_cast<Seen*>(user);
        s->timestamps.push_back(p->timestamp);
        s->threads.push_back(std::this_thread::get_id());
        s->windows.push_back(window);
    };
    m.pictureCallbackUser = &seen;
    // Accepted without a running thread, which a manager with queued input would refuse.
    ASSERT_EQ(m.AddStream(4, 800, kVideoCodecRaw, 0), kVideoOk);
    int window = 0;
    ASSERT_EQ(m.AttachWindow(4, &window), 1);
    const BYTE b[3] = {7, 8, 9};
    DWORD len = 0;
    // The callback runs before InputFrame returns, so the results can be checked directly, without
    // waiting or locking.
    EXPECT_EQ(m.InputFrame(4, 3, b, &len, 1, 500, kVideoTagRaw), kVideoOk);
    EXPECT_EQ(len, 3u);
    // In this mode kVideoOk means that the input was taken, not that a picture was shown.
    EXPECT_EQ(m.InputFrame(4, 3, b, nullptr, 2, 566, kVideoTagH264), kVideoOk);  // refused by the stream: no call
    EXPECT_EQ(m.PendingCount(), 0u);
    EXPECT_EQ(seen.timestamps, (std::vector<DWORD>{500}));
    EXPECT_EQ(seen.threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(seen.windows, (std::vector<void*>{&window}));
}

// H.264 pictures of another size than the stream's come out at the stream's size, and a stream
// without a size shows them as decoded, halved until they fit the picture buffer (a 640x480
// picture is larger than the 307200-byte buffer as BGR).
TEST(VideoStreamH264, PicturesOfAnotherSizeAreScaledToTheStream)
{
    // A zero stream size means no fixed size. 640x480 needs 921600 bytes as BGR and is halved to
    // 320x240, which needs 230400; 352x288 needs 304128 and just fits unhalved.
    struct Case {
        DWORD w, h;  // sent
        DWORD streamW, streamH;
        DWORD outW, outH;  // handed to the callback
    } cases[] = {
        {320, 240, 176, 144, 176, 144}, {128, 96, 176, 144, 176, 144},  {176, 144, 176, 144, 176, 144},
        {640, 480, 176, 144, 176, 144}, {640, 480, 320, 240, 320, 240}, {640, 480, 0, 0, 320, 240},
        {352, 288, 0, 0, 352, 288},
    };
    for (const Case& k : cases) {
        const DWORD w = k.w, h = k.h, ow = k.outW, oh = k.outH;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(k.streamW));
        // Opened below the encoder class, which picks its size by index, so that a size such as
        // 128x96 can be sent too.
        X264EncoderState* enc = X264EncoderOpen(w, h, X264ColourSpaceForCode(kVideoColourI420), 15);
        ASSERT_NE(enc, nullptr);
        CVideoStreamH264 s(1, k.streamW, k.streamH);
        s.open = 1;
        std::vector<std::uint8_t> out(512 * 1024);
        DecodedPicture pic;
        for (int i = 0; i < 3; ++i) {
            auto src = videotest::MovingI420(int(w), int(h), i);
            DWORD len = 0;
            ASSERT_EQ(X264EncoderEncode(enc, src.data(), DWORD(src.size()), out.data(), DWORD(out.size()), &len), 1);
            auto f = std::make_unique<CVideoStreamFrame>();
            f->tag = kVideoTagH264;
            f->timestamp = 100 + i;
            f->length = len;
            // The frame gets its own copy because out is overwritten by the next picture.
            f->data.reset(new BYTE[len]);
            std::memcpy(f->data.get(), out.data(), len);
            ASSERT_EQ(s.AppendFrame(std::move(f)), kVideoOk);
            DWORD got = 0;
            // Each picture has to come out right after its own frame; a decoder that held one back
            // would fail on the first round.
            ASSERT_EQ(s.TakeFrame(&pic, &got), kVideoOk);
            ASSERT_EQ(got, ow * oh * 3);
            ASSERT_EQ(pic.length, ow * oh * 3);
            // Compare with the source scaled by libswscale, then made BGR our way.
            SwsContext* ctx = sws_getContext(int(w), int(h), AV_PIX_FMT_YUV420P, int(ow), int(oh), AV_PIX_FMT_YUV420P,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr);
            std::vector<std::uint8_t> scaled(I420Size(ow, oh)), ref(ow * oh * 3);
            // Plane starts for the sent size: at 320x240, U begins at 76800 and V at 96000.
            const std::uint8_t* sp[4] = {src.data(), src.data() + w * h, src.data() + w * h + (w / 2) * (h / 2),
                                         nullptr};
            int ss[4] = {int(w), int(w / 2), int(w / 2), 0};
            std::uint8_t* dp[4] = {scaled.data(), scaled.data() + ow * oh,
                                   scaled.data() + ow * oh + (ow / 2) * (oh / 2), nullptr};
            int ds[4] = {int(ow), int(ow / 2), int(ow / 2), 0};
            sws_scale(ctx, sp, ss, 0, int(h), dp, ds);
            sws_freeContext(ctx);
            ConvertI420ToBgr24(scaled.data(), ref.data(), ow, oh, nullptr);
            // The reference is scaled separately with a bilinear filter and the picture has been
            // through the codec, so the bytes need not match exactly; the limit leaves room for
            // both differences.
            EXPECT_GT(videotest::Psnr(pic.data, ref.data(), ref.size()), 27.0);
        }
        X264EncoderClose(enc);
    }
}

}  // namespace
