// Speed of the audio chain: encoder and decoder against real time, and how many members' chains
// the playback thread serves within a tenth of one core. Prints `name value` lines.
#include "media/audio/audio_decoder.h"
#include "media/audio/audio_encoder.h"
#include "media/audio/audio_manager.h"
#include "platform/media/wave_file_backend.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Speech-like test signal: two tones with a slow envelope and some noise.
std::vector<BYTE> Signal(std::size_t frames)
{
    std::vector<BYTE> pcm(frames * 4);
    unsigned seed = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double env = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3 * i / 22050.0);
        const double v = env * (6000 * std::sin(2 * std::numbers::pi * 440 * i / 22050.0) +
                                3000 * std::sin(2 * std::numbers::pi * 1330 * i / 22050.0)) +
                         ((seed >> 16) % 1000) - 500.0;
        const auto s = static_cast<std::int16_t>(v);
        for (int c = 0; c < 2; ++c) {
            pcm[i * 4 + c * 2] = static_cast<BYTE>(s & 0xFF);
            pcm[i * 4 + c * 2 + 1] = static_cast<BYTE>((s >> 8) & 0xFF);
        }
    }
    return pcm;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "audio_bench: %s\n", what);
    return 1;
}

struct Keep : CMediaNode {
    std::vector<std::vector<BYTE>> frames;
    void Input(DWORD, const BYTE* d, DWORD n, DWORD) override { frames.emplace_back(d, d + n); }
    void Output(DWORD, const BYTE*, DWORD, DWORD) override { }
};

}  // namespace

int main()
{
    constexpr int kBuffers = 2000;  // about 93 s of audio
    const auto pcm = Signal(1024u * kBuffers);
    const double audioSeconds = 1024.0 * kBuffers / 22050.0;

    CAudioEncoder enc;
    if (!enc.Open()) return Fail("the encoder did not open");
    Keep aac;
    enc.AddSink(&aac);
    double t0 = CpuSeconds();
    for (int i = 0; i < kBuffers; ++i) enc.Input(0, pcm.data() + i * 4096, 4096, i);
    const double encCpu = CpuSeconds() - t0;
    if (aac.frames.empty() || !(encCpu > 0)) return Fail("the encoder gave no frames");
    std::printf("aac_encode_realtime_factor %.1f\n", audioSeconds / encCpu);

    CAudioDecoder dec;
    if (!dec.Open(22050, 2)) return Fail("the decoder did not open");
    Keep out;
    dec.AddSink(&out);
    t0 = CpuSeconds();
    for (const auto& f : aac.frames) dec.Input(0, f.data(), static_cast<DWORD>(f.size()), 0);
    const double decCpu = CpuSeconds() - t0;
    if (out.frames.empty() || !(decCpu > 0)) return Fail("the decoder gave no sound");
    std::printf("aac_decode_realtime_factor %.1f\n", (aac.frames.size() * 1024.0 / 22050.0) / decCpu);

    // The playback thread's work for one member per round: dispatch, decode and hand one frame
    // to the wave-out (the file backend, so that device time is not counted). A member needs
    // one frame per 46.4 ms; find how many members fit in 10 % of a core.
    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend use(backend);
    constexpr int kMembers = 40;
    constexpr int kRounds = 150;
    CAudioManager mgr;
    for (int m = 1; m <= kMembers; ++m) mgr.AddUser(m);
    double cpu = 0;
    std::size_t played = 0;
    for (int r = 0; r < kRounds; ++r) {
        for (int m = 1; m <= kMembers; ++m) {
            const auto& f = aac.frames[(r + m) % aac.frames.size()];
            mgr.QueueFrame(m, f.data(), static_cast<DWORD>(f.size()), r, r);
        }
        const double c0 = ThreadCpuSeconds();
        mgr.RunRound();
        if (kMembers > static_cast<int>(CAudioManager::kDispatchPerRound)) mgr.RunRound();
        cpu += ThreadCpuSeconds() - c0;
        played += kMembers;
    }
    std::size_t playedBytes = 0;
    for (std::size_t i = 0; i < backend.PlaybackCount(); ++i) playedBytes += backend.Played(i).size();
    if (!(cpu > 0) || playedBytes == 0) return Fail("the playback rounds played nothing");
    const double perFrame = cpu / played;
    const double framesPerSecondPerMember = 22050.0 / 1024.0;
    std::printf("playback_cpu_us_per_frame %.1f\n", perFrame * 1e6);
    std::printf("mixing_members_at_10pct_core %d\n", static_cast<int>(0.10 / (perFrame * framesPerSecondPerMember)));
    mgr.StopAll();
    return 0;
}
