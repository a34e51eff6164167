// Wave-out playback and the audio manager's playback rounds over the file backend.
#include "media/audio/audio_level_meter.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_encoder.h"
#include "platform/base/clock.h"
#include "platform/media/wave_file_backend.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// Each buffer is 4096 bytes: 1024 stereo frames of 16-bit samples at 22050 Hz, about 46 ms of a 1
// kHz tone. The result holds whatever the encoder handed to its sink, and that count need not
// equal `buffers`, so tests that index far into it check its size first.
std::vector<std::vector<std::uint8_t>> ToneFrames(int buffers)
{
    CAudioEncoder enc;
    EXPECT_TRUE(enc.Open());
    audiotest::Collector out;
    enc.AddSink(&out);
    const auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * buffers);
    for (int i = 0; i < buffers; ++i) enc.Input(0, pcm.data() + i * 4096, 4096, i);
    return out.frames;
}

// Waits (bounded, on real events) until `pred` holds.
template <class Pred>
bool Eventually(Pred pred, int ms = 10000)
{
    // `waited` adds up the nominal sleeps, not measured time, so the default of 10000 means up to
    // 5000 polls and can last longer than 10 s. `pred` runs on every poll and may have side
    // effects; some callers run a round or advance a clock inside it.
    for (int waited = 0; waited < ms; waited += 2) {
        if (pred()) return true;
        std::this_thread::sleep_for(2ms);
    }
    // One last look after the final sleep, so a condition that came true during it still counts.
    return pred();
}

TEST(WaveOutPlay, FullAbove50QueuedAndWritesWaitAt120)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // With playback held no buffer comes back from the device, which makes the queue counts below
    // exact.
    backend.HoldPlayback(true);
    CWaveOutPlay out;
    ASSERT_TRUE(out.Open());
    const std::vector<BYTE> pcm(4096, 3);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(out.Write(pcm.data(), 4096), 4096);
    // The limit is "more than 50": 50 queued is not yet full, the 51st makes it so.
    EXPECT_FALSE(out.IsFull());
    ASSERT_EQ(out.Write(pcm.data(), 4096), 4096);
    EXPECT_EQ(out.QueuedCount(), 51u);
    EXPECT_TRUE(out.IsFull());
    EXPECT_TRUE(out.HasQueuedData());
    // Being full does not block a write. These 69 writes bring the queue from 51 to 120, the point
    // where the next one has to wait.
    for (int i = 51; i < 120; ++i) ASSERT_EQ(out.Write(pcm.data(), 4096), 4096);

    std::atomic<bool> returned{false};
    std::thread writer([&] {
        out.Write(pcm.data(), 4096);
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned.load()) << "a write with 120 queued must wait for the device";
    // The hold must end before the join: the writer comes back once the device has returned
    // buffers, so joining first would hang.
    backend.HoldPlayback(false);
    writer.join();
    EXPECT_TRUE(returned.load());
    // IsFull is asked first because that call takes back the buffers the device has finished with;
    // QueuedCount can then fall to 0.
    ASSERT_TRUE(Eventually([&] { return !out.IsFull() && out.QueuedCount() == 0; }));
    out.Close();
    // 50 + 1 + 69 writes from this thread and one from the writer make 121 buffers, none of them
    // lost.
    EXPECT_EQ(backend.Played(0).size(), 121u * 4096);
}

TEST(WaveOutPlay, RefusesWhenClosedOrWhenTheDeviceRefuses)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    CWaveOutPlay out;
    const BYTE b[4] = {};
    // Write gives -1 when the device is not open, and the number of bytes taken when it is.
    EXPECT_EQ(out.Write(b, 4), -1);
    backend.RefuseFormats(true);
    EXPECT_FALSE(out.Open());
    backend.RefuseFormats(false);
    // A refused Open leaves the object usable: the same one opens once the backend accepts the
    // format again.
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(out.Write(b, 4), 4);
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Write(b, 4), -1);
    EXPECT_EQ(out.QueuedCount(), 0u);
}

TEST(AudioManager, AddUserTwiceKeepsOneChainAndUnknownFramesAreDiscarded)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    CAudioManager mgr;
    mgr.AddUser(42);
    mgr.AddUser(42);
    EXPECT_EQ(mgr.ChainCount(), 1u);
    // The second AddUser opened no further device.
    EXPECT_EQ(backend.PlaybackCount(), 1u);
    const BYTE f[3] = {1, 2, 3};
    EXPECT_FALSE(mgr.QueueFrame(7, f, 3, 1, 100));
    EXPECT_EQ(mgr.IncomingCount(), 0u);
    EXPECT_TRUE(mgr.QueueFrame(42, f, 3, 1, 100));
    EXPECT_EQ(mgr.IncomingCount(), 1u);
    // Removing the member leaves its record in the incoming list, so the next round meets a record
    // without a chain. The three bytes therefore need not be real AAC.
    mgr.RemoveUser(42);
    EXPECT_FALSE(mgr.HasChain(42));
    // A record that was queued before its chain went away is freed at dispatch.
    mgr.RunRound();
    EXPECT_EQ(mgr.IncomingCount(), 0u);
    mgr.SetStopFlag(true);
    mgr.AddUser(43);
    EXPECT_FALSE(mgr.QueueFrame(43, f, 3, 1, 100)) << "nothing is queued once stopping";
}

TEST(AudioManager, RoundsDispatchAtMost101AndPlayOneFramePerChain)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    const auto frames = ToneFrames(12);
    // The loop below takes `i % frames.size()`, which needs a list that is not empty.
    ASSERT_GE(frames.size(), 8u);
    CAudioManager mgr;
    mgr.AddUser(1);
    mgr.AddUser(2);
    for (int i = 0; i < 150; ++i) {
        const auto& f = frames[i % frames.size()];
        // Even `i` goes to member 1 and odd `i` to member 2, 75 frames each. The step of 46 is the
        // length in milliseconds of 1024 frames at 22050 Hz.
        mgr.QueueFrame(1 + i % 2, f.data(), static_cast<DWORD>(f.size()), i, i * 46);
    }
    ASSERT_EQ(mgr.IncomingCount(), 150u);
    mgr.RunRound();
    // A round first moves at most 101 records into the chains and then lets each chain play one
    // frame; the counts below depend on that order.
    EXPECT_EQ(mgr.IncomingCount(), 150u - 101u);
    // 101 dispatched: 51 for member 1, 50 for member 2; then one played each.
    EXPECT_EQ(mgr.QueuedFor(1), 50u);
    EXPECT_EQ(mgr.QueuedFor(2), 49u);
    mgr.RunRound();
    EXPECT_EQ(mgr.IncomingCount(), 0u);
    EXPECT_EQ(mgr.QueuedFor(1), 75u - 2u);
    EXPECT_EQ(mgr.QueuedFor(2), 75u - 2u);
    mgr.WithChain(1, [](CAudioFaadWaveOutPlay& c) {
        // Member 1 received `i` = 0, 2, 4 and so on, so the second frame it played carries
        // sequence 2 and timestamp 92.
        EXPECT_EQ(c.LastSequence(), 2u);
        EXPECT_EQ(c.LastTimestamp(), 2u * 46);
    });
    // Each played frame but the decoder's first (which only primes it) became one 4096-byte
    // buffer on that member's own device.
    ASSERT_TRUE(Eventually([&] { return backend.Played(0).size() == 4096u && backend.Played(1).size() == 4096u; }));
}

TEST(AudioManager, ChainQueueIsCappedAt200)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    backend.HoldPlayback(true);
    const auto frames = ToneFrames(8);
    CAudioManager mgr;
    mgr.AddUser(5);
    for (int i = 0; i < 260; ++i) mgr.QueueFrame(5, frames[0].data(), static_cast<DWORD>(frames[0].size()), i, i);
    mgr.RunRound();  // 101 in, 1 played
    mgr.RunRound();  // 101 more, 1 played
    mgr.RunRound();  // the last 58: the queue stops at 200, the rest is freed
    EXPECT_EQ(mgr.IncomingCount(), 0u);
    // The chain holds 100 after the first round. The second brings 101 more, which stops at 200
    // and leaves 199 after playing; the third has room for one, and playing takes it back to 199.
    EXPECT_EQ(mgr.QueuedFor(5), 200u - 1u);
    backend.HoldPlayback(false);
    mgr.StopAll();
}

TEST(AudioManager, AFullWaveOutLeavesFramesWaitingUntilTheDeviceReturnsBuffers)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    backend.HoldPlayback(true);
    const auto frames = ToneFrames(10);
    CAudioManager mgr;
    mgr.AddUser(9);
    for (int i = 0; i < 60; ++i) mgr.QueueFrame(9, frames[4].data(), static_cast<DWORD>(frames[4].size()), i, i);
    // Sixty rounds would be enough to play all 60 frames, so what remains is due to the full
    // device and not to a lack of rounds. After 51 rounds 50 buffers are queued, which is not
    // full; round 52 adds the 51st.
    for (int r = 0; r < 60; ++r) mgr.RunRound();
    // 52 frames were played (the decoder's first gives no PCM), so 51 buffers went to the
    // device, which holds them; the chain is full from then on.
    EXPECT_EQ(mgr.QueuedFor(9), 60u - 52u);
    mgr.WithChain(9, [](CAudioFaadWaveOutPlay& c) {
        EXPECT_TRUE(c.IsFull());
        EXPECT_EQ(c.WaveOut()->QueuedCount(), 51u);
    });
    backend.HoldPlayback(false);
    // No playback thread runs here, so the predicate itself drives the rounds while it waits.
    ASSERT_TRUE(Eventually([&] {
        mgr.RunRound();
        return mgr.QueuedFor(9) == 0;
    }));
    mgr.StopAll();
    // 60 frames give 59 buffers, because the first one only primes the decoder.
    EXPECT_EQ(backend.Played(0).size(), 59u * 4096);
}

TEST(AudioManager, MutedChainDiscardsAndResumedChainPlaysAgain)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    const auto frames = ToneFrames(10);
    CAudioManager mgr;
    mgr.AddUser(3);
    mgr.MuteUserPlayback(3);
    mgr.MuteUserPlayback(99);  // unknown: nothing
    for (int i = 0; i < 4; ++i) mgr.QueueFrame(3, frames[5].data(), static_cast<DWORD>(frames[5].size()), i, i);
    for (int r = 0; r < 4; ++r) mgr.RunRound();
    // Muting does not hold frames back for later: the rounds take them off the queue and drop
    // them.
    EXPECT_EQ(mgr.QueuedFor(3), 0u);
    EXPECT_TRUE(backend.Played(0).empty());
    mgr.ResumeUserPlayback(3);
    mgr.QueueFrame(3, frames[5].data(), static_cast<DWORD>(frames[5].size()), 9, 9);
    // Two frames are needed for one buffer of sound, since the first after resuming yields no PCM.
    mgr.QueueFrame(3, frames[6].data(), static_cast<DWORD>(frames[6].size()), 10, 10);
    mgr.RunRound();
    mgr.RunRound();
    // Resuming opens the member's wave-out anew.
    ASSERT_EQ(backend.PlaybackCount(), 2u);
    ASSERT_TRUE(Eventually([&] { return backend.Played(1).size() == 4096u; }));
}

TEST(AudioManager, ChainWhoseDeviceFailsStillDiscardsItsFrames)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    backend.RefuseFormats(true);
    CAudioManager mgr;
    mgr.AddUser(11);
    // The chain exists although its wave-out could not open, so having a chain does not mean
    // having a working device.
    EXPECT_TRUE(mgr.HasChain(11));
    const BYTE f[8] = {};
    mgr.QueueFrame(11, f, 8, 1, 1);
    mgr.RunRound();
    EXPECT_EQ(mgr.IncomingCount(), 0u);
}

TEST(AudioManager, PlaybackThreadPlaysQueuedFramesAndFeedsTheLevelMeter)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    const auto frames = ToneFrames(16);
    CAudioLevelMeter meter;
    CAudioManager mgr;
    mgr.SetPlaybackMode(1);
    mgr.AddUser(77);
    ASSERT_TRUE(mgr.SetUserLevelCallback(77, &CAudioLevelMeter::LevelCallback, &meter));
    // A member without a chain cannot be given a callback, and the call says so.
    EXPECT_FALSE(mgr.SetUserLevelCallback(78, &CAudioLevelMeter::LevelCallback, &meter));
    ASSERT_TRUE(mgr.StartThread());
    for (std::size_t i = 0; i < frames.size(); ++i)
        mgr.QueueFrame(77, frames[i].data(), static_cast<DWORD>(frames[i].size()), static_cast<DWORD>(i), 0);
    ASSERT_TRUE(Eventually([&] { return backend.Played(0).size() == (frames.size() - 1) * 4096; }));
    // The meter works on 512 samples at a time. Both channels together give 44100 samples a
    // second, so the tone lands at 1000 * 512 / 44100, or 11.6.
    EXPECT_GT(meter.Updates(), 0u);
    // Interleaved stereo read as one sequence: the 1 kHz tone sits at about bin 11.6.
    EXPECT_GE(meter.PeakBin(), 11);
    EXPECT_LE(meter.PeakBin(), 12);
    EXPECT_GT(meter.Level(), 10);
    // Cleared under the chain lock: no later call reaches the meter.
    mgr.SetUserLevelCallback(77, nullptr, nullptr);
    const unsigned updates = meter.Updates();
    for (std::size_t i = 0; i < frames.size(); ++i)
        mgr.QueueFrame(77, frames[i].data(), static_cast<DWORD>(frames[i].size()), static_cast<DWORD>(i), 0);
    // The decoder stays primed between the two batches, so the second gives one buffer for each
    // frame: with 16 frames, 15 and then 16, 31 in all.
    ASSERT_TRUE(Eventually([&] { return backend.Played(0).size() == (2 * frames.size() - 1) * 4096; }));
    EXPECT_EQ(meter.Updates(), updates);
    mgr.StopThreads();
    EXPECT_FALSE(mgr.IsThreadRunning());
    // Stopping the threads removes the chains too.
    EXPECT_EQ(mgr.ChainCount(), 0u);
}

// The playback thread's rounds are 10 ms of the process clock apart, and a round plays at most
// one frame per chain, however many wait.
TEST(AudioManager, PlaybackThreadPlaysOneFramePerChainEveryTenMilliseconds)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    const auto frames = ToneFrames(12);
    ASSERT_GE(frames.size(), 8u);
    CAudioManager mgr;
    // However the test ends, the manager's stop waits 50 ms of this clock: let sleeps move it.
    struct AutoAdvanceAtEnd {
        plat::ManualClock& c;
        // Locals are destroyed in reverse order, so this runs before the manager's destructor,
        // also when an ASSERT leaves the test early.
        ~AutoAdvanceAtEnd() { c.SetAutoAdvance(true); }
    } autoAdvance{clock};
    mgr.AddUser(1);
    mgr.AddUser(2);
    constexpr std::size_t kFrames = 8;
    for (std::size_t i = 0; i < kFrames; ++i)
        for (DWORD user : {1u, 2u})
            mgr.QueueFrame(user, frames[i].data(), static_cast<DWORD>(frames[i].size()), static_cast<DWORD>(i), 0);
    ASSERT_TRUE(mgr.StartThread());
    // The first round comes at once.
    ASSERT_TRUE(Eventually([&] { return mgr.QueuedFor(1) == kFrames - 1 && mgr.QueuedFor(2) == kFrames - 1; }));
    for (std::uint64_t ms = 1; ms <= 60; ++ms) {
        clock.Advance(1);
        std::this_thread::sleep_for(1ms);  // the thread's turn
        for (DWORD user : {1u, 2u}) {
            const std::size_t played = kFrames - mgr.QueuedFor(user);
            // This is an upper bound because the thread may lag behind the clock. At 9 ms one
            // frame may have been played, at 10 ms two, and at 60 ms seven of the eight.
            ASSERT_LE(played, 1 + ms / 10) << "member " << user << " after " << ms << " ms";
        }
    }
    ASSERT_TRUE(Eventually([&] {
        clock.Advance(10);
        return mgr.QueuedFor(1) == 0 && mgr.QueuedFor(2) == 0;
    }));
    clock.SetAutoAdvance(true);
    mgr.StopThreads();
}

TEST(AudioLevelMeter, AppendsOnlyWhatFitsAndAnalysesFullBuffers)
{
    CAudioLevelMeter meter;
    // A mono full-scale-ish tone on bin 23 of 512 samples.
    std::vector<BYTE> pcm(3000);
    for (int i = 0; i < 1500; ++i) {
        // 23 whole cycles fit into 512 samples, so the energy falls on one bin instead of
        // spreading to its neighbours.
        const auto s = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 23 * i / 512.0)));
        pcm[2 * i] = static_cast<BYTE>(s & 0xFF);
        pcm[2 * i + 1] = static_cast<BYTE>((s >> 8) & 0xFF);
    }
    CAudioLevelMeter::LevelCallback(pcm.data(), 1000, &meter);
    EXPECT_EQ(meter.Updates(), 0u);
    // 1000 + 24 bytes fill the 1024-byte buffer, which is 512 samples and triggers one analysis.
    // The other 1976 bytes are not carried over, hence one update and not two.
    CAudioLevelMeter::LevelCallback(pcm.data() + 1000, 2000, &meter);  // 24 fit, the rest is dropped
    EXPECT_EQ(meter.Updates(), 1u);
    EXPECT_EQ(meter.PeakBin(), 23);
    // The level is a percentage of full scale; 16000 / 32767 is 48.8 %.
    EXPECT_NEAR(meter.Level(), 48, 2);  // 16000 / 32767
    // Null data, zero length and a null meter must each be ignored without a crash or an update.
    CAudioLevelMeter::LevelCallback(nullptr, 10, &meter);
    CAudioLevelMeter::LevelCallback(pcm.data(), 0, &meter);
    CAudioLevelMeter::LevelCallback(pcm.data(), 10, nullptr);
    EXPECT_EQ(meter.Updates(), 1u);
}

}  // namespace
