// The wave-in / wave-out devices over the file backend, and WAV reading.
#include "platform/media/wave.h"
#include "platform/media/wave_file_backend.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records callbacks; optionally re-queues every buffer (as the capture node does).
struct InLog {
    // Guards `done`, `recorded` and `contents`, which the callback fills while the test may be
    // reading them.
    std::mutex m;
    std::condition_variable cv;
    // Headers in the order they came back. They belong to the test's Buffers object, which has to
    // outlive their use by the device.
    std::vector<WAVEHDR*> done;
    std::vector<DWORD> recorded;
    // Copies taken during the callback, because a re-queued buffer may be overwritten by the next
    // recording.
    std::vector<std::vector<char>> contents;
    // Atomic because the test switches it off while callbacks are running.
    std::atomic<bool> requeue{false};
    // Number of callbacks in progress, which lets a test see that none is left after a reset.
    std::atomic<int> inCallback{0};
    HWAVEIN h = nullptr;

    // `inst` is the InLog pointer given to waveInOpen and `p1` the finished header. Messages other
    // than a filled buffer, such as open and close, are ignored.
    static void Proc(HWAVEIN h, UINT msg, DWORD_PTR inst, DWORD_PTR p1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<InLog*>(inst);
        if (msg != MM_WIM_DATA) return;
        ++self->inCallback;
        auto* hdr = reinterpret_cast<WAVEHDR*>(p1);
        // The device has to let go of the header before it calls back, or it could not be queued
        // again from here.
        EXPECT_TRUE(hdr->dwFlags & WHDR_DONE);
        EXPECT_FALSE(hdr->dwFlags & WHDR_INQUEUE);
        {
            std::lock_guard<std::mutex> lk(self->m);
            self->done.push_back(hdr);
            self->recorded.push_back(hdr->dwBytesRecorded);
            self->contents.emplace_back(hdr->lpData, hdr->lpData + hdr->dwBytesRecorded);
        }
        std::this_thread::sleep_for(1ms);  // a callback in flight while others reset
        // This runs outside the lock, so the test can read the log while the buffer goes back to
        // the device.
        if (self->requeue) waveInAddBuffer(h, hdr, sizeof(WAVEHDR));
        --self->inCallback;
        self->cv.notify_all();
    }
    // Returns false after 10 s without enough buffers. Success means at least `n` have come back;
    // more may follow.
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, 10s, [&] { return done.size() >= n; });
    }
};

// Owns the sample memory and the headers pointing into it. Moving a Buffers keeps those pointers
// good, since a moved vector keeps its heap block; a copy's headers would still point into the
// original's data.
struct Buffers {
    explicit Buffers(int count, DWORD bytes) : data(count, std::vector<char>(bytes)), hdr(count)
    {
        for (int i = 0; i < count; ++i) {
            // Zeroed flags mean neither prepared nor queued, which the tests of unprepared headers
            // rely on.
            hdr[i] = WAVEHDR{};
            hdr[i].lpData = data[i].data();
            hdr[i].dwBufferLength = bytes;
        }
    }
    std::vector<std::vector<char>> data;
    std::vector<WAVEHDR> hdr;
};

const WAVEFORMATEX kFormat = plat::MakePcmFormat(2, 22050, 16);

TEST(WaveIn, QueryChecksTheFormatWithoutOpening)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // A query needs no handle, so a null pointer is accepted together with WAVE_FORMAT_QUERY.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kFormat, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    WAVEFORMATEX bad = kFormat;
    // Two channels of 16 bits need a block of 4 bytes, so 3 contradicts the rest of the format.
    bad.nBlockAlign = 3;
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &bad, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    WAVEFORMATEX six = plat::MakePcmFormat(6, 22050, 16);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &six, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    backend.RefuseFormats(true);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &kFormat, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    HWAVEOUT out = nullptr;
    // Here a real open is tried, not a query; it must fail and leave the handle null.
    EXPECT_NE(waveOutOpen(&out, WAVE_MAPPER, &kFormat, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(backend.CaptureCount(), 0u);
}

TEST(WaveIn, DeliversBuffersInOrderWithRecordedBytesAndAShortLastOne)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // 3 full buffers of 4096 bytes and 1000 bytes more: the source then ends.
    std::vector<std::uint8_t> pcm(3 * 4096 + 1000);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 7 + 1);
    backend.SetCaptureData(pcm);
    InLog log;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&InLog::Proc),
                         reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Buffers bufs(6, 4096);
    for (auto& hdr : bufs.hdr) {
        // A header has to be prepared before it can be queued, and the refused attempt must not
        // spoil the proper one that follows.
        ASSERT_EQ(waveInAddBuffer(h, &hdr, sizeof hdr), WAVERR_UNPREPARED);
        ASSERT_EQ(waveInPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    }
    // A queued header still belongs to the device and cannot be unprepared.
    EXPECT_EQ(waveInUnprepareHeader(h, &bufs.hdr[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // Six buffers are queued but the source fills only four: three whole ones and one of 1000
    // bytes. The end of the data does not complete the other two.
    ASSERT_TRUE(log.WaitFor(4));
    {
        std::lock_guard<std::mutex> lk(log.m);
        ASSERT_EQ(log.done.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(log.done[i], &bufs.hdr[i]);
        EXPECT_EQ(log.recorded, (std::vector<DWORD>{4096, 4096, 4096, 1000}));
        std::vector<std::uint8_t> got;
        for (auto& c : log.contents) got.insert(got.end(), c.begin(), c.end());
        EXPECT_EQ(got, pcm);
    }
    // The remaining two come back, empty, with the reset.
    EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
    // The reset runs the outstanding callbacks before it returns, so the log can be checked at
    // once without waiting.
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    {
        std::lock_guard<std::mutex> lk(log.m);
        ASSERT_EQ(log.done.size(), 6u);
        EXPECT_EQ(log.recorded[4], 0u);
        EXPECT_EQ(log.recorded[5], 0u);
    }
    // Now that nothing is queued, the headers can be unprepared and the device closed, the very
    // calls that were refused before.
    for (auto& hdr : bufs.hdr) EXPECT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);  // stale handle
}

TEST(WaveIn, ResetReturnsEveryBufferEvenThoseRequeuedByTheCallback)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    // 200 buffers of data are far more than the ten awaited, so the source does not run dry while
    // buffers circulate.
    backend.SetCaptureData(std::vector<std::uint8_t>(200 * 4096, 1));
    InLog log;
    log.requeue = true;
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&InLog::Proc),
                         reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Buffers bufs(4, 4096);
    for (auto& hdr : bufs.hdr) {
        waveInPrepareHeader(h, &hdr, sizeof hdr);
        waveInAddBuffer(h, &hdr, sizeof hdr);
    }
    waveInStart(h);
    // Ten completions from four buffers prove that the callback's re-queueing works.
    ASSERT_TRUE(log.WaitFor(10));
    // A callback that read the flag just before this may still queue its buffer while the reset is
    // running, and the reset must return that one as well.
    log.requeue = false;
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    // After the reset nothing is queued and no callback runs: the buffers may be freed.
    EXPECT_EQ(log.inCallback.load(), 0);
    for (auto& hdr : bufs.hdr) {
        EXPECT_TRUE(hdr.dwFlags & WHDR_DONE);
        EXPECT_FALSE(hdr.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

struct OutLog {
    std::mutex m;
    std::condition_variable cv;
    std::vector<WAVEHDR*> done;
    // Handles only finished buffers; `inst` is the OutLog given to waveOutOpen. The lock is held
    // to the end, so a waiting test sees the new entry when it wakes.
    static void Proc(HWAVEOUT, UINT msg, DWORD_PTR inst, DWORD_PTR p1, DWORD_PTR)
    {
        if (msg != MM_WOM_DONE) return;
        auto* self = reinterpret_cast<OutLog*>(inst);
        std::lock_guard<std::mutex> lk(self->m);
        self->done.push_back(reinterpret_cast<WAVEHDR*>(p1));
        self->cv.notify_all();
    }
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, 10s, [&] { return done.size() >= n; });
    }
    // Does not wait, for checks that nothing has come back yet or that a reset has already
    // returned everything.
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lk(m);
        return done.size();
    }
};

TEST(WaveOut, PlaysBuffersInOrderAndReportsEachDone)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    OutLog log;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&OutLog::Proc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Buffers bufs(5, 400);
    for (int i = 0; i < 5; ++i) {
        // Each buffer gets its own letter, 'a' to 'e', so the played bytes show the order.
        std::fill(bufs.data[i].begin(), bufs.data[i].end(), static_cast<char>('a' + i));
        ASSERT_EQ(waveOutWrite(h, &bufs.hdr[i], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        waveOutPrepareHeader(h, &bufs.hdr[i], sizeof(WAVEHDR));
        ASSERT_EQ(waveOutWrite(h, &bufs.hdr[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(log.WaitFor(5));
    // Read without the lock: all five buffers are back, so no further callback will touch the
    // list.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(log.done[i], &bufs.hdr[i]);
    const auto played = backend.Played(0);
    ASSERT_EQ(played.size(), 2000u);
    // Buffer i starts at byte i * 400 of the 2000 played.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(played[i * 400], 'a' + i);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST(WaveOut, HeldBuffersStayQueuedUntilResetReturnsThemAll)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    backend.HoldPlayback(true);
    OutLog log;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&OutLog::Proc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Buffers bufs(8, 64);
    for (auto& hdr : bufs.hdr) {
        waveOutPrepareHeader(h, &hdr, sizeof hdr);
        waveOutWrite(h, &hdr, sizeof hdr);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(log.Count(), 0u);
    // A device with queued buffers refuses to close, so a reset has to come first.
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &bufs.hdr[3], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // All eight callbacks have run by the time the reset returns, so no wait is needed.
    EXPECT_EQ(log.Count(), 8u);
    for (auto& hdr : bufs.hdr) EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST(WaveOut, PauseHoldsPlaybackAndRestartResumesIt)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    OutLog log;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&OutLog::Proc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Paused before anything is written, so no buffer can slip through ahead of the check.
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Buffers bufs(3, 64);
    for (auto& hdr : bufs.hdr) {
        waveOutPrepareHeader(h, &hdr, sizeof hdr);
        waveOutWrite(h, &hdr, sizeof hdr);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST(WaveOut, ManyDevicesAtOnceKeepTheirOwnData)
{
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    constexpr int kDevices = 12;
    // The devices keep pointers to these logs, so the vector is created at full size and does not
    // grow.
    std::vector<OutLog> logs(kDevices);
    std::vector<HWAVEOUT> hs(kDevices);
    std::vector<Buffers> bufs;
    for (int d = 0; d < kDevices; ++d) bufs.emplace_back(4, 32);
    for (int d = 0; d < kDevices; ++d) {
        ASSERT_EQ(waveOutOpen(&hs[d], WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&OutLog::Proc),
                              reinterpret_cast<DWORD_PTR>(&logs[d]), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        for (auto& hdr : bufs[d].hdr) {
            // Every byte carries the device's number, so data that strayed to another device would
            // show up.
            std::fill(hdr.lpData, hdr.lpData + 32, static_cast<char>(d));
            waveOutPrepareHeader(hs[d], &hdr, sizeof hdr);
            waveOutWrite(hs[d], &hdr, sizeof hdr);
        }
    }
    for (int d = 0; d < kDevices; ++d) {
        ASSERT_TRUE(logs[d].WaitFor(4));
        EXPECT_EQ(waveOutClose(hs[d]), MMSYSERR_NOERROR);
        // Playbacks are numbered in the order they were opened, and each got 4 buffers of 32
        // bytes, 128 in all.
        EXPECT_EQ(backend.Played(d), std::vector<std::uint8_t>(128, static_cast<std::uint8_t>(d)));
    }
}

TEST(WavFile, WritesAndReadsBackAndRefusesDamagedFiles)
{
    audiotest::TempDir dir;
    const std::string path = dir.path + "/t.wav";
    const auto pcm = audiotest::Sine(440, 22050, 2, 300);
    ASSERT_TRUE(plat::WriteWavFile(path, kFormat, pcm.data(), pcm.size()));
    WAVEFORMATEX f{};
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(plat::ReadWavFile(path, f, back));
    EXPECT_EQ(back, pcm);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nChannels, 2);

    // A plain PCM file has 44 bytes before the samples: 12 for RIFF, 24 for the fmt chunk and 8
    // for the data chunk's header. The offsets in the table below count on this layout.
    std::vector<std::uint8_t> bytes(44 + pcm.size());
    {
        std::FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), fp), bytes.size());
        std::fclose(fp);
    }
    // One byte at `offset` is replaced, then the file is cut to `truncate` bytes unless that is 0.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        std::size_t truncate;
    };
    // Lengths are little-endian, so bytes 43 and 19 are the top bytes of the data and fmt lengths,
    // and 0x7F there claims about 2 GB. Byte 20 begins the format tag, which is 1 for PCM. The
    // last case writes the 'R' that is already there, so only the cut matters.
    const Case cases[] = {
        {"data length beyond the file", 43, 0x7F, 0},
        {"fmt length beyond the file", 19, 0x7F, 0},
        {"not RIFF", 0, 'X', 0},
        {"fmt not PCM", 20, 3, 0},
        {"cut inside the header", 0, 'R', 30},
    };
    for (const Case& c : cases) {
        // Starts from the intact bytes each time, so a case shows the effect of its own damage
        // alone.
        std::vector<std::uint8_t> v = bytes;
        v[c.offset] = c.value;
        if (c.truncate) v.resize(c.truncate);
        WAVEFORMATEX ff{};
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(plat::ParseWav(v.data(), v.size(), ff, out)) << c.what;
    }
}

TEST(WaveFileBackend, CaptureFileMustMatchTheOpenedFormat)
{
    audiotest::TempDir dir;
    const std::string path = dir.path + "/mono.wav";
    const auto mono = plat::MakePcmFormat(1, 16000, 16);
    const std::vector<std::uint8_t> pcm(64, 0);
    ASSERT_TRUE(plat::WriteWavFile(path, mono, pcm.data(), pcm.size()));
    plat::WaveFileBackend backend;
    ASSERT_TRUE(backend.SetCaptureFile(path));
    EXPECT_TRUE(backend.Supports(mono, true));
    EXPECT_FALSE(backend.Supports(kFormat, true));
    // A 16 kHz mono file is not converted to 22050 Hz stereo; opening gives null instead.
    EXPECT_EQ(backend.OpenCapture(kFormat), nullptr);
    EXPECT_NE(backend.OpenCapture(mono), nullptr);
}

}  // namespace
