// Prints:
//   media_manager_cpu_per_stream <percent>  CPU time of the whole process - one member sending
//                                           its camera (176x144, 15 fps) and microphone, one
//                                           member receiving and decoding both - over the wall
//                                           time of a measured window, in percent of one core:
//                                           the median of five windows one after the other
//   media_manager_pictures_per_second <n>   pictures decoded by the receiver over the windows
//   media_manager_audio_ratio <r>           seconds of audio the receiver played per second
//   media_relay_cpu_percent <percent>       the two relays (child processes, not counted above),
//                                           over their whole life
//   synthetic_camera_cpu_percent <percent>  what drawing the test pattern alone costs at 15 fps
//                                           (part of the first figure; a real camera's driver
//                                           fills its buffers without this)
//
// Usage: media_manager_bench [seconds] [--threads]
//   seconds    the length of each of the five measured windows (10 by default)
//   --threads  also lists on stderr each thread's share of one core over the five windows and
//              how often it woke up (where the time goes)
#include "media/manager/client_media_manager.h"
#include "media_manager_support.h"
#include "media_test_support.h"
#include "platform/media/audio_backend.h"
#include "platform/media/camera_synthetic.h"
#include "platform/media/wave_file_backend.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace mediatest;

namespace {

constexpr DWORD kSender = 701;
constexpr DWORD kReceiver = 702;

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallSeconds() { return CpuSeconds(CLOCK_MONOTONIC); }

double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

struct ThreadTimes {
    std::string name;
    double seconds = 0;
    long switches = 0;  // context switches, voluntary (the thread waited) and not
};

long SwitchCount(const std::string& status)
{
    long total = 0;
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        const std::size_t at = status.find(key);
        if (at != std::string::npos) total += std::atol(status.c_str() + at + std::strlen(key));
    }
    return total;
}

// Each thread's CPU time so far, from /proc (the scheduler's run time, in nanoseconds).
std::map<int, ThreadTimes> ThreadCpu()
{
    std::map<int, ThreadTimes> out;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return out;
    while (dirent* e = ::readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0) continue;
        const std::string task = "/proc/self/task/" + std::string(e->d_name);
        std::string name = ReadFile(task + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        out[tid] = {name, std::atof(ReadFile(task + "/schedstat").c_str()) / 1e9,
                    SwitchCount(ReadFile(task + "/status"))};
    }
    ::closedir(dir);
    return out;
}

// The receiver's display: keeps a copy of the latest picture, as a display sink would.
struct Display {
    std::vector<std::uint8_t> latest;
    std::atomic<std::uint64_t> shown{0};
};

void OnDecoded(DWORD, DecodedPicture* p, void*, void* window)
{
    auto* d = static_cast<Display*>(window);
    if (d == nullptr || p == nullptr) return;
    d->latest.assign(p->data, p->data + p->length);  // one stream thread calls this
    ++d->shown;
}

// The synthetic camera's drawing of one 176x144 YUYV picture, as a share of one core at 15 fps.
double SyntheticDrawingPercent()
{
    std::vector<std::uint8_t> picture;
    constexpr int kPictures = 300;
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int n = 0; n < kPictures; ++n)
        plat::DrawSyntheticPicture(static_cast<std::uint32_t>(n), plat::kFourccYuyv, 176, 144, false, picture);
    const double perPicture = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) / kPictures;
    return perPicture * 15 * 100;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "media_manager_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    double window = 10.0;
    bool perThread = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0)
            perThread = true;
        else
            window = std::atof(argv[i]);
    }
    if (!(window > 0)) return Fail("usage: media_manager_bench [seconds] [--threads]");

    plat::SyntheticCameraBackend camera;
    plat::ScopedCameraBackend useCamera(camera);
    plat::WaveFileBackend playback;
    // Enough tone for the warm-up and the windows; the microphone delivers it in real time.
    PacedCaptureBackend microphone(playback, Tone(1000.0, static_cast<std::size_t>((5 * window + 20) * 22050)));
    plat::ScopedAudioBackend useAudio(microphone);

    const double relayStart = WallSeconds();
    const double childrenBefore = ChildrenCpuSeconds();
    std::optional<RelayProcess> videoRelay(std::in_place, std::vector<std::string>{});
    std::optional<RelayProcess> audioRelay(std::in_place, std::vector<std::string>{});
    if (videoRelay->Port() == 0 || audioRelay->Port() == 0) return Fail("the relay did not start");

    Display display;
    auto a = std::make_unique<CClientMediaManager>();
    auto b = std::make_unique<CClientMediaManager>();
    for (auto& [m, id] : {std::pair{a.get(), kSender}, std::pair{b.get(), kReceiver}}) {
        m->SetOwnUserId(id);
        m->SetVideoServer("127.0.0.1", videoRelay->Port());
        m->SetAudioServer("127.0.0.1", audioRelay->Port());
        m->SetDecodedPictureCallback(&OnDecoded);
    }
    a->Start();
    a->StartThreads();
    b->Start();
    b->StartThreads();
    if (!a->CaptureBuilt()) return Fail("the synthetic camera was not built");

    b->OpenVideoStream(kSender, kVideoCodecH264, &display);
    b->OpenAudioStream(kSender, nullptr);
    b->RequestUserMedia(kSender);
    a->SetMicrophoneSending(true);
    a->StartSending(kReceiver);
    a->RunVideoCapture();
    a->RunAudioCapture();

    // Warm-up: the first pictures and sound have come through (the stream delay is 800 ms).
    if (!WaitUntil(
            [&] { return display.shown >= 15 && playback.PlaybackCount() >= 1 && playback.Played(0).size() > 0; },
            20000)) {
        return Fail("no pictures or sound reached the receiver");
    }

    // Five windows one after the other: a single window on a shared machine says as much about
    // the neighbours as about us, the median of five much less.
    constexpr int kWindows = 5;
    const std::uint64_t shownBefore = display.shown;
    const std::size_t playedBefore = playback.Played(0).size();
    const auto threads0 = perThread ? ThreadCpu() : std::map<int, ThreadTimes>{};
    const double wall0 = WallSeconds();
    std::vector<double> percent;
    for (int w = 0; w < kWindows; ++w) {
        const double start = WallSeconds();
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        const double cpu1 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        percent.push_back((cpu1 - cpu0) / (WallSeconds() - start) * 100.0);
    }
    const double wall1 = WallSeconds();
    if (perThread) {
        std::fprintf(stderr, "thread  name              %% of a core  wake-ups/s\n");
        for (const auto& [tid, t] : ThreadCpu()) {
            const auto before = threads0.find(tid);
            const bool old = before != threads0.end();
            const double used = t.seconds - (old ? before->second.seconds : 0.0);
            const long woke = t.switches - (old ? before->second.switches : 0);
            std::fprintf(stderr, "%-7d %-16s %8.2f %11.1f\n", tid, t.name.c_str(), used / (wall1 - wall0) * 100.0,
                         woke / (wall1 - wall0));
        }
    }
    const std::uint64_t shown = display.shown - shownBefore;
    const std::size_t played = playback.Played(0).size() - playedBefore;
    std::fprintf(stderr, "windows:");
    for (double p : percent) std::fprintf(stderr, " %.2f", p);
    std::fprintf(stderr, "\n");
    std::sort(percent.begin(), percent.end());

    b.reset();
    a.reset();
    videoRelay.reset();
    audioRelay.reset();
    const double relayWall = WallSeconds() - relayStart;
    const double relayCpu = ChildrenCpuSeconds() - childrenBefore;

    // A stream that stopped leaves nothing to measure: no figure of the windows is printed.
    if (shown == 0 || played == 0) return Fail("the stream stopped during the windows");
    const double wall = wall1 - wall0;
    std::printf("media_manager_cpu_per_stream %.2f\n", percent[kWindows / 2]);
    std::printf("media_manager_pictures_per_second %.1f\n", shown / wall);
    std::printf("media_manager_audio_ratio %.2f\n", played / (22050.0 * 4) / wall);
    std::printf("media_relay_cpu_percent %.2f\n", relayCpu / relayWall * 100.0);
    std::printf("synthetic_camera_cpu_percent %.2f\n", SyntheticDrawingPercent());
    return 0;
}
