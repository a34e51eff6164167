// The real device path: a playback chain plays into a PulseAudio null sink through ALSA, and
// wave-in records the sink's monitor. Needs a reachable PulseAudio server (tools/start-pulse.sh).
#include "media/audio/audio_encoder.h"
#include "media/audio/audio_manager.h"
#include "media/audio/wave_in_capture.h"
#include "platform/media/audio_backend.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// Plays to one ALSA device and records from another.
class SplitBackend : public plat::IAudioBackend {
public:
    // The two directions get separate ALSA backends, so playback can go to the sink while capture
    // reads its monitor.
    SplitBackend(const std::string& playDevice, const std::string& captureDevice)
        : play_(plat::MakeAlsaBackend(playDevice)), capture_(plat::MakeAlsaBackend(captureDevice))
    { }
    bool Supports(const WAVEFORMATEX& f, bool capture) override
    {
        // The flag picks the backend as well as being passed on, because the two devices may
        // accept different formats.
        return capture ? capture_->Supports(f, true) : play_->Supports(f, false);
    }
    std::unique_ptr<plat::IPcmCapture> OpenCapture(const WAVEFORMATEX& f) override { return capture_->OpenCapture(f); }
    std::unique_ptr<plat::IPcmPlayback> OpenPlayback(const WAVEFORMATEX& f) override { return play_->OpenPlayback(f); }

private:
    std::unique_ptr<plat::IAudioBackend> play_;
    std::unique_ptr<plat::IAudioBackend> capture_;
};

// A null sink of this test's own, so that other tests playing at the same time do not mix in.
class PrivateSink {
public:
    PrivateSink()
    {
        // The process id keeps the sink names of test programs running side by side apart.
        name = "orma_test_" + std::to_string(getpid());
        bool ok = false;
        // On success pactl prints the index of the new module, which is kept for unloading. Error
        // text is thrown away so that it cannot mix with that number. If loading fails the name is
        // cleared, and the test then falls back to the default devices.
        const std::string out = audiotest::Run(
            "pactl load-module module-null-sink sink_name=" + name + " rate=22050 channels=2 2>/dev/null", &ok);
        if (ok && !out.empty())
            module = std::stoi(out);
        else
            name.clear();
    }
    ~PrivateSink()
    {
        // Without this the sink would outlive the test in the server. An index of -1 means nothing
        // was loaded.
        if (module >= 0) audiotest::Run("pactl unload-module " + std::to_string(module) + " >/dev/null 2>&1");
    }
    std::string name;
    int module = -1;
};

// Sink for the capture node that appends what it receives. The test looks at `pcm` while recording
// goes on, so both sides take `m`.
struct Recorder : CMediaNode {
    std::mutex m;
    std::vector<std::uint8_t> pcm;
    void Input(DWORD, const BYTE* data, DWORD length, DWORD) override
    {
        std::lock_guard<std::mutex> lk(m);
        pcm.insert(pcm.end(), data, data + length);
    }
    void Output(DWORD, const BYTE*, DWORD, DWORD) override { }
};

TEST(PulseAudio, ChainPlaybackRecordedFromTheSinkMonitorIsTheTone)
{
    bool reachable = false;
    audiotest::Run("pactl info >/dev/null 2>&1", &reachable);
    if (!reachable) GTEST_SKIP() << "no PulseAudio server is reachable (start one with tools/start-pulse.sh)";
    PrivateSink sink;
    const std::string playDev = sink.name.empty() ? "default" : "pulse:DEVICE=" + sink.name;
    // PulseAudio offers what a sink plays as a source with the sink's name plus ".monitor".
    const std::string recDev = sink.name.empty() ? "default" : "pulse:DEVICE=" + sink.name + ".monitor";
    SplitBackend backend(playDev, recDev);
    plat::ScopedAudioBackend use(backend);

    // 40 frames of tone (about 1.86 s), then silence to flush the encoder's delay.
    constexpr int kToneBuffers = 40;
    constexpr int kTotalBuffers = kToneBuffers + 6;
    auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * kToneBuffers, 12000);
    // The resize appends six buffers of zero samples after the tone.
    pcm.resize(static_cast<std::size_t>(kTotalBuffers) * 4096, 0);
    CAudioEncoder enc;
    ASSERT_TRUE(enc.Open());
    audiotest::Collector aac;
    enc.AddSink(&aac);
    for (int i = 0; i < kTotalBuffers; ++i) enc.Input(0, pcm.data() + i * 4096, 4096, i);
    // The encoder may still hold a few buffers back, so 42 frames out of 46 buffers are enough.
    ASSERT_GE(aac.Count(), static_cast<std::size_t>(kToneBuffers + 2));

    CWaveInCapture capture;
    capture.SetFormat(plat::MakePcmFormat(2, 22050, 16));
    capture.SetSamplesPerBuffer(1024);
    Recorder rec;
    capture.AddSink(&rec);
    ASSERT_TRUE(capture.Start()) << "ALSA cannot record from " << recDev;
    // Recording is under way (a few buffers in) before anything plays.
    bool recording = false;
    for (int waited = 0; waited < 10000 && !recording; waited += 10) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard<std::mutex> lk(rec.m);
        // 3 * 4096 bytes are three capture buffers, about 139 ms of sound.
        recording = rec.pcm.size() >= 3 * 4096;
    }
    ASSERT_TRUE(recording) << "nothing recorded from " << recDev;

    CAudioManager mgr;
    mgr.SetPlaybackMode(1);
    mgr.AddUser(1001);
    bool open = false;
    // AddUser keeps a chain even when its device does not open, so the wave-out has to be checked
    // here; otherwise the wait further down would end in a less telling failure.
    mgr.WithChain(1001, [&](CAudioFaadWaveOutPlay& c) { open = c.WaveOut() && c.WaveOut()->IsOpen(); });
    ASSERT_TRUE(open) << "ALSA cannot play to " << playDev;
    ASSERT_TRUE(mgr.StartThread());
    for (std::size_t i = 0; i < aac.frames.size(); ++i)
        mgr.QueueFrame(1001, aac.frames[i].data(), static_cast<DWORD>(aac.frames[i].size()), static_cast<DWORD>(i),
                       static_cast<DWORD>(i * 46));

    // Bounded wait for the device to have played everything.
    bool drained = false;
    // A frame passes through the manager's incoming list, the chain's queue and the device's
    // queue, so the loop looks at all three.
    for (int waited = 0; waited < 15000 && !drained; waited += 20) {
        std::this_thread::sleep_for(20ms);
        mgr.WithChain(1001, [&](CAudioFaadWaveOutPlay& c) {
            // IsFull reclaims the buffers the device has handed back.
            drained = c.Queue().empty() && !c.WaveOut()->IsFull() && !c.WaveOut()->HasQueuedData();
        });
        drained = drained && mgr.IncomingCount() == 0;
    }
    // Taken only for the failure message, to show where frames got stuck.
    std::size_t chainQueue = 0, deviceQueue = 0;
    mgr.WithChain(1001, [&](CAudioFaadWaveOutPlay& c) {
        chainQueue = c.Queue().size();
        deviceQueue = c.WaveOut()->QueuedCount();
    });
    ASSERT_TRUE(drained) << "chain queue " << chainQueue << ", device queue " << deviceQueue << ", incoming "
                         << mgr.IncomingCount();
    std::this_thread::sleep_for(300ms);  // the monitor's own latency
    // Playback stops before capture so that the end of the tone is still recorded.
    mgr.StopThreads();
    capture.Stop();

    std::vector<std::uint8_t> got;
    {
        std::lock_guard<std::mutex> lk(rec.m);
        got = rec.pcm;
    }
    // Four bytes make one frame: two channels of 16 bits.
    const std::size_t frames = got.size() / 4;
    ASSERT_GT(frames, 22050u) << "recorded too little";
    // Tone present in a 256-frame window when its left-channel RMS is well above silence.
    constexpr std::size_t kWin = 256;
    std::size_t loud = 0, first = SIZE_MAX, last = 0;
    // A window is 256 frames, about 11.6 ms. A shorter remainder at the end is left out.
    for (std::size_t w = 0; w + kWin <= frames; w += kWin) {
        double e = 0;
        for (std::size_t i = w; i < w + kWin; ++i) {
            // Samples are interleaved, so index 2 * i is the left channel of frame i.
            const double s = audiotest::SampleAt(got.data(), 2 * i);
            e += s * s;
        }
        // For a pure sine an RMS of 2000 means a peak of about 2828.
        if (std::sqrt(e / kWin) > 2000) {
            ++loud;
            first = std::min(first, w);
            last = w;
        }
    }
    const double seconds = static_cast<double>(loud * kWin) / 22050.0;
    const double expected = kToneBuffers * 1024.0 / 22050.0;
    // 40 * 1024 / 22050 is 1.86 s. The tolerance of 0.15 s is worth about 13 windows, which leaves
    // room for the blurred edges of the tone.
    EXPECT_NEAR(seconds, expected, 0.15) << "tone duration; recorded " << frames << " frames, tone from " << first;
    // `first` keeps SIZE_MAX when no window was loud, and the span and middle below would then be
    // meaningless.
    ASSERT_NE(first, SIZE_MAX);
    // The loud windows alone add up to the duration, while the span also includes any silence
    // between them. A dropout would stretch the span, so both have to match.
    const double span = static_cast<double>(last + kWin - first) / 22050.0;
    EXPECT_NEAR(span, expected, 0.2) << "tone without long gaps";

    // The middle of the tone is far from the encoder's fade at either end.
    const std::size_t mid = (first + last) / 2;
    std::vector<double> left(512);
    for (int i = 0; i < 512; ++i) left[i] = audiotest::SampleAt(got.data(), 2 * (mid + i));
    // 1000 * 512 / 22050 is 23.2, so the nearest bin is 23. Only one channel is read here, which
    // is why the bin differs from that of an interleaved reading.
    EXPECT_EQ(audiotest::PeakBin(left), 23);
}

}  // namespace
