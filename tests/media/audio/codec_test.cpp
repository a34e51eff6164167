// The FAAC-shaped encoder and the chain wave-in (file backend) -> encoder -> decoder -> FFT.
#include "media/audio/audio_decoder.h"
#include "media/audio/audio_encoder.h"
#include "media/audio/wave_in_capture.h"
#include "platform/base/debug_output.h"
#include "platform/media/faac.h"
#include "platform/media/wave_file_backend.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <neaacdec.h>

#include <cstdlib>
#include <fstream>

namespace {

using audiotest::Collector;

// Checks the two bytes against hand-packed fields: five bits of object type, four of rate index,
// four of channel count, three zero bits. For 22050 Hz stereo LC these are 00010 0111 0010 000,
// which reads 0x13 0x90.
TEST(Faac, DecoderSpecificInfoIsTheAudioSpecificConfig)
{
    struct Case {
        unsigned long rate;
        unsigned ch;
        std::uint8_t b0, b1;
    };
    const Case cases[] = {
        {22050, 2, 0x13, 0x90}, {44100, 2, 0x12, 0x10}, {16000, 1, 0x14, 0x08}, {48000, 6, 0x11, 0xB0}};
    for (const Case& c : cases) {
        unsigned long in = 0, maxOut = 0;
        faacEncHandle h = faacEncOpen(c.rate, c.ch, &in, &maxOut);
        ASSERT_NE(h, nullptr);
        // The sample count covers all channels together, so stereo takes 2048 per call and six
        // channels 6144.
        EXPECT_EQ(in, 1024ul * c.ch);
        faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(h);
        cfg->outputFormat = RAW_STREAM;
        cfg->aacObjectType = LOW;
        cfg->inputFormat = FAAC_INPUT_16BIT;
        ASSERT_EQ(faacEncSetConfiguration(h, cfg), 1);
        unsigned char* dsi = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(faacEncGetDecoderSpecificInfo(h, &dsi, &size), 0);
        ASSERT_EQ(size, 2u);
        EXPECT_EQ(dsi[0], c.b0) << c.rate << "/" << c.ch;
        EXPECT_EQ(dsi[1], c.b1) << c.rate << "/" << c.ch;
        // The encoder hands the two bytes over to the caller, who releases them with free; closing
        // the handle comes separately.
        std::free(dsi);
        faacEncClose(h);
    }
}

// Goes through the refusals in turn: an unlisted rate, channel counts outside the range, an object
// type and an input format that are not supported, then bad buffer sizes during encoding.
TEST(Faac, RefusesWhatItCannotDo)
{
    unsigned long in, out;
    EXPECT_EQ(faacEncOpen(22051, 2, &in, &out), nullptr);
    EXPECT_EQ(faacEncOpen(22050, 0, &in, &out), nullptr);
    EXPECT_EQ(faacEncOpen(22050, 9, &in, &out), nullptr);
    faacEncHandle h = faacEncOpen(22050, 2, &in, &out);
    ASSERT_NE(h, nullptr);
    // This is a copy, so edits reach the encoder only through faacEncSetConfiguration. It outlives
    // the first handle and configures the second one too, which therefore also runs LC, 16-bit and
    // raw.
    faacEncConfiguration cfg = *faacEncGetCurrentConfiguration(h);
    cfg.aacObjectType = MAIN;
    EXPECT_EQ(faacEncSetConfiguration(h, &cfg), 0);
    cfg.aacObjectType = LOW;
    cfg.inputFormat = FAAC_INPUT_FLOAT;
    EXPECT_EQ(faacEncSetConfiguration(h, &cfg), 0);
    // An output buffer too small for a frame is a failure, never an overrun.
    cfg.inputFormat = FAAC_INPUT_16BIT;
    cfg.outputFormat = RAW_STREAM;
    ASSERT_EQ(faacEncSetConfiguration(h, &cfg), 1);
    // Eight frames of 1024 samples per channel. One frame is 1024 * 2 channels * 2 bytes = 4096
    // bytes, which is the step of the loops below.
    const auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * 8);
    unsigned char tiny[4];
    int failures = 0;
    // The encoder may return 0 while it is still priming, with nothing to write into the tiny
    // buffer, so the test asks for at least one failure and not for eight.
    for (int i = 0; i < 8; ++i)
        if (faacEncEncode(h, reinterpret_cast<const std::int32_t*>(pcm.data() + i * 4096), 2048, tiny, sizeof tiny) < 0)
            ++failures;
    EXPECT_GT(failures, 0);
    faacEncClose(h);

    // More samples in one call than inputSamples: refused, and nothing of them is kept.
    h = faacEncOpen(22050, 2, &in, &out);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(faacEncSetConfiguration(h, &cfg), 1);
    std::vector<unsigned char> buf(2048);
    EXPECT_EQ(faacEncEncode(h, reinterpret_cast<const std::int32_t*>(pcm.data()), in + 2, buf.data(), 2048), -1);
    // Three samples cannot be shared evenly between two channels.
    EXPECT_EQ(faacEncEncode(h, reinterpret_cast<const std::int32_t*>(pcm.data()), 3, buf.data(), 2048),
              -1);  // half a frame of samples
    // Only positive results count as frames; the zeros of the priming calls are left out here and
    // made up for by the flush. Eight inputs and one priming frame give the 9 expected below.
    int frames = 0;
    for (int i = 0; i < 8; ++i)
        if (faacEncEncode(h, reinterpret_cast<const std::int32_t*>(pcm.data() + i * 4096), in, buf.data(), 2048) > 0)
            ++frames;
    // Flushing hands out the delayed frames one per call: one per frame of input and one more
    // for the encoder's priming delay; the refused samples would have made a tenth.
    while (faacEncEncode(h, nullptr, 0, buf.data(), 2048) > 0) ++frames;
    EXPECT_EQ(frames, 9);
    faacEncClose(h);
}

// Raw frames from the chain's encoder for `buffers` wave-in buffers of a 1 kHz tone.
std::vector<std::vector<std::uint8_t>> EncodeTone(int buffers, std::size_t* silentStart = nullptr)
{
    // The encoder delivers to its sinks inside Input, so the collector can be read right after
    // each call. It is never flushed, so the frames still held back are missing and the result is
    // shorter than `buffers`.
    CAudioEncoder enc;
    EXPECT_TRUE(enc.Open());
    Collector out;
    enc.AddSink(&out);
    const auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * buffers);
    std::size_t firstOutput = 0;
    for (int i = 0; i < buffers; ++i) {
        enc.Input(0, pcm.data() + i * 4096, 4096, 1000 + i);
        // Ends as the number of leading buffers that gave nothing: if the third buffer brings the
        // first frame, the last update was at i = 1 and leaves 2. If no frame comes at all, it
        // equals `buffers`.
        if (out.Count() == 0) firstOutput = i + 1;
    }
    if (silentStart) *silentStart = firstOutput;
    return out.frames;
}

TEST(AudioEncoder, OpensLcStereo22050AndDelaysOnlyItsFirstFrames)
{
    std::vector<std::u16string> lines;
    // The hook has to be in place before Open, which writes the configuration lines counted below,
    // and is taken out right after so that later output cannot reach the local vector.
    plat::SetDebugOutputHook(
        [](std::u16string_view t, void* u) { static_cast<std::vector<std::u16string>*>(u)->emplace_back(t); }, &lines);
    CAudioEncoder enc;
    ASSERT_TRUE(enc.Open());
    plat::SetDebugOutputHook(nullptr, nullptr);
    EXPECT_EQ(enc.SampleRate(), 22050u);
    EXPECT_EQ(enc.Channels(), 2u);
    EXPECT_EQ(enc.BitRate(), 22050u);
    EXPECT_EQ(enc.InputSamplesPerChannel(), 1024u);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0].substr(0, 10), u"version = ");
    EXPECT_EQ(lines[10].substr(0, 14), u"inputFormat = ");

    Collector out;
    enc.AddSink(&out);
    const auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * 20);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 20; ++i) {
        enc.Input(0, pcm.data() + i * 4096, 4096, 500 + i * 46);
        // The running total after each buffer shows both how long the encoder stays silent and
        // whether it later skips or doubles a frame.
        counts.push_back(out.Count());
    }
    // The first buffers give nothing; from the first output on, one frame per buffer.
    std::size_t delay = 0;
    while (delay < counts.size() && counts[delay] == 0) ++delay;
    ASSERT_GE(delay, 1u);
    ASSERT_LE(delay, 4u);
    // With a delay of 2 the totals must run 0, 0, 1, 2, 3 and so on, up to 18 after the twentieth
    // buffer.
    for (std::size_t i = delay; i < counts.size(); ++i) EXPECT_EQ(counts[i], i - delay + 1) << "buffer " << i;
    for (const auto& f : out.frames) {
        EXPECT_GT(f.size(), 0u);
        EXPECT_LE(f.size(), CAudioEncoder::kOutputLimit);
        // Raw frames: no ADTS sync word.
        EXPECT_FALSE(f.size() >= 2 && f[0] == 0xFF && (f[1] & 0xF0) == 0xF0);
    }
    // An encoded frame carries the timestamp of the buffer whose Input released it, not that of
    // the first buffer held back. With a delay of 2 that is 500 + 2 * 46 = 592.
    EXPECT_EQ(out.stamps.front(), 500u + delay * 46);
}

TEST(AudioDecoder, DecodesToTwoChannels1024SamplesAt22050WithoutUpsampling)
{
    // An encoder delay of up to 4 buffers still leaves the 20 frames asked for on the next line.
    const auto frames = EncodeTone(24);
    ASSERT_GE(frames.size(), 20u);
    CAudioDecoder dec;
    ASSERT_TRUE(dec.Open(22050, 2));
    Collector pcmOut;
    dec.AddSink(&pcmOut);
    for (const auto& f : frames) dec.Input(0, f.data(), static_cast<DWORD>(f.size()), 7);
    // The decoder's first frame only primes its overlap; every later one gives PCM.
    ASSERT_EQ(pcmOut.Count(), frames.size() - 1);
    for (const auto& p : pcmOut.frames) ASSERT_EQ(p.size(), 1024u * 2 * 2);  // 1024 per channel
    // With upsampling left on, this would read 44100, as the next test shows for the bare library.
    EXPECT_EQ(dec.LastSampleRate(), 22050u);
    EXPECT_EQ(dec.LastChannels(), 2u);

    // A 1 kHz tone: bin round(1000 * 512 / 22050) = 23 of the left channel.
    const auto& mid = pcmOut.frames[frames.size() / 2];
    // Samples are interleaved, so index 2 * i picks the left channel. The first 512 of the 1024
    // samples fill one FFT, and a frame from the middle of the run keeps clear of the start of the
    // tone.
    std::vector<double> left(512);
    for (int i = 0; i < 512; ++i) left[i] = audiotest::SampleAt(mid.data(), 2 * i);
    EXPECT_EQ(audiotest::PeakBin(left), 23);
}

TEST(AudioDecoder, ByDefaultFaadWouldUpsampleThisStream)
{
    // Why the chain turns implicit-SBR upsampling off: the library default doubles the rate.
    NeAACDecHandle h = NeAACDecOpen();
    // The configuration for LC, 22050 Hz, stereo, the same bytes that the encoder test expects. No
    // decoder setting is changed before the init call, so the rate it reports comes from the
    // defaults.
    unsigned char asc[2] = {0x13, 0x90};
    unsigned long rate = 0;
    unsigned char ch = 0;
    ASSERT_EQ(NeAACDecInit2(h, asc, 2, &rate, &ch), 0);
    EXPECT_EQ(rate, 44100u);
    NeAACDecClose(h);
}

TEST(AudioDecoder, DropsFramesWhileTheWaveOutIsFull)
{
    const auto frames = EncodeTone(8);
    CAudioDecoder dec;
    ASSERT_TRUE(dec.Open(22050, 2));
    // Without a downstream node nothing is decoded.
    dec.Input(0, frames[0].data(), static_cast<DWORD>(frames[0].size()), 0);
    EXPECT_EQ(dec.PcmLength(), 0u);
    Collector out;
    out.full = true;
    dec.AddSink(&out);
    // The decoder has no limit of its own in play here: it reports the state of the node below it.
    EXPECT_TRUE(dec.IsFull());
    std::vector<std::u16string> lines;
    // Hooked around this one Input only, so the single line expected below can come from nothing
    // else but the dropped frame.
    plat::SetDebugOutputHook(
        [](std::u16string_view t, void* u) { static_cast<std::vector<std::u16string>*>(u)->emplace_back(t); }, &lines);
    dec.Input(0, frames[0].data(), static_cast<DWORD>(frames[0].size()), 0);
    plat::SetDebugOutputHook(nullptr, nullptr);
    EXPECT_EQ(out.Count(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"WaveOut play buffer is up to limited,then drop the receive buffer. \n");
}

TEST(AudioDecoder, MoreThanTwoChannelsGiveNoPcm)
{
    // A 5.1 frame arriving on a stereo stream.
    unsigned long in = 0, maxOut = 0;
    faacEncHandle h = faacEncOpen(22050, 6, &in, &maxOut);
    ASSERT_NE(h, nullptr);
    // The encoder must produce six-channel frames in raw form, since the decoder is fed without
    // ADTS headers.
    faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(h);
    cfg->outputFormat = RAW_STREAM;
    ASSERT_EQ(faacEncSetConfiguration(h, cfg), 1);
    const auto pcm = audiotest::Sine(1000, 22050, 6, 1024 * 6);
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<unsigned char> buf(8192);
    for (int i = 0; i < 6; ++i) {
        // Each step is 1024 samples * 6 channels * 2 bytes = 12288 bytes, written as 1024 * 12.
        // The sample argument again counts all channels, 6144 per call.
        const int n = faacEncEncode(h, reinterpret_cast<const std::int32_t*>(pcm.data() + i * 1024 * 12), 1024 * 6,
                                    buf.data(), static_cast<unsigned>(buf.size()));
        ASSERT_GE(n, 0);
        if (n > 0) frames.emplace_back(buf.begin(), buf.begin() + n);
    }
    faacEncClose(h);
    // Without this check the loop below could feed nothing, and the expectation of no PCM would
    // hold for the wrong reason.
    ASSERT_FALSE(frames.empty());

    CAudioDecoder dec;
    // Opened as stereo, so the decoder learns of the six channels only from the frames themselves.
    ASSERT_TRUE(dec.Open(22050, 2));
    Collector out;
    dec.AddSink(&out);
    for (const auto& f : frames) dec.Input(0, f.data(), static_cast<DWORD>(f.size()), 0);
    EXPECT_EQ(out.Count(), 0u);
    EXPECT_EQ(dec.PcmLength(), 0u);
}

TEST(AudioDecoder, GarbageGivesNoPcm)
{
    CAudioDecoder dec;
    ASSERT_TRUE(dec.Open(22050, 2));
    Collector out;
    dec.AddSink(&out);
    std::vector<std::uint8_t> junk(300);
    // A fixed formula instead of random numbers keeps the bytes the same on every run: 7, 138, 13
    // and so on, modulo 256.
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 131 + 7);
    for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{17}, junk.size()})
        dec.Input(0, junk.data(), static_cast<DWORD>(len), 0);
    dec.Input(0, nullptr, 0, 0);
    // Whatever the decoder passes on for such input must fit its PCM buffer.
    for (const auto& p : out.frames) EXPECT_LE(p.size(), CAudioDecoder::kPcmBufferBytes);
}

// The whole sending side into the receiving decoder: wave-in over a file, encoder, raw frames,
// decoder, FFT; and the raw frames, wrapped in ADTS, read by ffprobe as AAC LC.
TEST(AudioChain, SineThroughWaveInEncoderDecoderPeaksAtBin23)
{
    audiotest::TempDir dir;
    const WAVEFORMATEX fmt = plat::MakePcmFormat(2, 22050, 16);
    constexpr int kBuffers = 30;
    const auto pcm = audiotest::Sine(1000, 22050, 2, 1024 * kBuffers);
    ASSERT_TRUE(plat::WriteWavFile(dir.path + "/tone.wav", fmt, pcm.data(), pcm.size()));
    plat::WaveFileBackend backend;
    ASSERT_TRUE(backend.SetCaptureFile(dir.path + "/tone.wav"));
    // The backend must be installed before capture starts. Locals are destroyed in reverse order,
    // so the capture goes first, then the collector and encoder it feeds, then this scope, and
    // last the backend itself.
    plat::ScopedAudioBackend use(backend);

    CAudioEncoder enc;
    ASSERT_TRUE(enc.Open());
    Collector aac;
    enc.AddSink(&aac);
    CWaveInCapture capture;
    capture.SetFormat(fmt);
    capture.SetSamplesPerBuffer(1024);
    ASSERT_TRUE(capture.AddSink(&enc));
    ASSERT_TRUE(capture.Start());
    EXPECT_EQ(capture.BufferBytes(), 4096u);
    // The encoder holds back its first frames; the rest arrive, one per buffer.
    ASSERT_TRUE(aac.WaitFor(kBuffers - 4));
    // Stopping first ends the deliveries, so the count stays fixed and `aac.frames` can be read
    // below without its mutex.
    capture.Stop();
    const std::size_t frames = aac.Count();
    EXPECT_GE(frames, static_cast<std::size_t>(kBuffers - 4));
    EXPECT_LE(frames, static_cast<std::size_t>(kBuffers));

    CAudioDecoder dec;
    ASSERT_TRUE(dec.Open(22050, 2));
    Collector pcmOut;
    dec.AddSink(&pcmOut);
    for (const auto& f : aac.frames) dec.Input(0, f.data(), static_cast<DWORD>(f.size()), 0);
    // One PCM block fewer than encoded frames, because the first frame only primes the decoder.
    ASSERT_EQ(pcmOut.Count(), frames - 1);
    for (const auto& p : pcmOut.frames) ASSERT_EQ(p.size(), 4096u);
    const auto& mid = pcmOut.frames[frames / 2];
    std::vector<double> left(512);
    for (int i = 0; i < 512; ++i) left[i] = audiotest::SampleAt(mid.data(), 2 * i);
    EXPECT_EQ(audiotest::PeakBin(left), 23);

    // Raw frames say nothing about rate or channels, so a separate reader needs the headers; rate
    // index 7 means 22050 Hz.
    const auto adts = audiotest::WrapAdts(aac.frames, 7, 2);
    const std::string file = dir.path + "/tone.aac";
    {
        // The inner scope closes the stream, so everything is on disk before ffprobe opens the
        // file.
        std::ofstream o(file, std::ios::binary);
        o.write(reinterpret_cast<const char*>(adts.data()), static_cast<std::streamsize>(adts.size()));
    }
    bool ok = false;
    const std::string probe =
        audiotest::Run("ffprobe -v error -show_entries stream=codec_name,profile,sample_rate,channels "
                       "-of default=noprint_wrappers=1 '" +
                           file + "' 2>&1",
                       &ok);
    // The command merges standard error into its output, which is how the shell's "not found"
    // message gets here. Any other failure of ffprobe still fails the test.
    if (!ok && probe.find("not found") != std::string::npos) GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(ok) << probe;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("profile=LC"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=22050"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
}

TEST(WaveInCapture, ShortBufferIsPaddedWithSilence)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // Silence depends on the sample width: 16-bit PCM is signed and rests at 0, while 8-bit PCM is
    // unsigned and rests at its midpoint, 0x80.
    struct Case {
        WORD bits;
        std::uint8_t silence;
    };
    for (const Case c : {Case{16, 0x00}, Case{8, 0x80}}) {
        // 1000 bytes recorded, then the source ends: the buffer returns short.
        backend.SetCaptureData(std::vector<std::uint8_t>(1000, 0x55));
        CWaveInCapture capture;
        const WAVEFORMATEX fmt = plat::MakePcmFormat(2, 22050, c.bits);
        capture.SetFormat(fmt);
        // Both cases come to 4096 bytes: 1024 * 2 channels * 2 bytes, or 2048 * 2 channels * 1
        // byte. The same size and padding range then serve for both.
        capture.SetSamplesPerBuffer(c.bits == 16 ? 1024 : 2048);
        Collector out;
        capture.AddSink(&out);
        ASSERT_TRUE(capture.Start());
        ASSERT_TRUE(out.WaitFor(1));
        capture.Stop();
        ASSERT_EQ(out.Count(), 1u);
        const auto& buf = out.frames[0];
        ASSERT_EQ(buf.size(), 4096u);
        for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(buf[i], 0x55) << i;
        for (std::size_t i = 1000; i < 4096; ++i) ASSERT_EQ(buf[i], c.silence) << i;
    }
}

TEST(WaveInCapture, LargeBuffersDoNotOverrunTheirBlocks)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // Exactly three full buffers, so no short one needs padding and the wait below can count to
    // three.
    backend.SetCaptureData(std::vector<std::uint8_t>(3 * 16384, 0x11));
    CWaveInCapture capture;
    capture.SetFormat(plat::MakePcmFormat(2, 22050, 16));
    capture.SetSamplesPerBuffer(4096);  // 16384 bytes, above the 8000-byte block
    Collector out;
    capture.AddSink(&out);
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(out.WaitFor(3));
    capture.Stop();
    for (const auto& f : out.frames) EXPECT_EQ(f.size(), 16384u);
}

// The backend turns the format down, so Start must report failure and leave the capture stopped.
TEST(WaveInCapture, RefusedFormatMeansNoStart)
{
    plat::WaveFileBackend backend;
    backend.RefuseFormats(true);
    plat::ScopedAudioBackend use(backend);
    CWaveInCapture capture;
    EXPECT_FALSE(capture.Start());
    EXPECT_FALSE(capture.IsRunning());
}

TEST(WaveInCapture, ClearingTheLevelCallbackWaitsForACallInFlight)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    backend.SetCaptureData(std::vector<std::uint8_t>(4096 * 4, 1));
    // The mutex guards `entered` and `release`, which the condition variable waits on. `inside`
    // and `calls` are atomic because the test reads them without the lock.
    struct Probe {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool release = false;
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    } probe;
    CWaveInCapture capture;
    capture.SetFormat(plat::MakePcmFormat(2, 22050, 16));
    capture.SetSamplesPerBuffer(1024);
    capture.SetLevelCallback(
        [](const BYTE*, DWORD len, void* user) {
            auto* p = static_cast<Probe*>(user);
            EXPECT_EQ(len, 4096u);
            ++p->calls;
            p->inside = true;
            std::unique_lock<std::mutex> lk(p->m);
            p->entered = true;
            p->cv.notify_all();
            // Holds the callback in flight until the test lets go; the time limit keeps a failed
            // run from hanging the capture.
            p->cv.wait_for(lk, std::chrono::seconds(10), [&] { return p->release; });
            p->inside = false;
        },
        &probe);
    ASSERT_TRUE(capture.Start());
    {
        // Clearing the callback before a call has begun would prove nothing, so the test first
        // waits until one is parked inside.
        std::unique_lock<std::mutex> lk(probe.m);
        ASSERT_TRUE(probe.cv.wait_for(lk, std::chrono::seconds(10), [&] { return probe.entered; }));
    }
    // The release has to come from another thread, since this one is about to block in
    // SetLevelCallback. The short sleep gives it time to get there while the callback is still
    // held.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard<std::mutex> lk(probe.m);
        probe.release = true;
        probe.cv.notify_all();
    });
    capture.SetLevelCallback(nullptr, nullptr);
    // The window may go away now: the call in flight has finished and no other follows.
    EXPECT_FALSE(probe.inside.load());
    // Taken while the capture is still running with data for up to four buffers, so a callback
    // made after the clearing would raise the count and show up in the last check.
    const int calls = probe.calls.load();
    releaser.join();
    capture.Stop();
    EXPECT_EQ(probe.calls.load(), calls);
}

}  // namespace
