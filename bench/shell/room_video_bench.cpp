// Prints:
//   room_six_remote_windows_cpu_percent <percent>  CPU time of one client showing six remote
//                                                  members in six 176 x 144 video windows (the
//                                                  receiving media manager decoding six camera
//                                                  and six microphone streams, the decoded-picture
//                                                  hand-off, the six displays, the level meters)
//                                                  over the wall time of a measured window, in
//                                                  percent of one core: the median of five windows
//   room_six_remote_pictures_per_second <n>        pictures the six displays showed over those
//                                                  windows (all six together)
//
// The six senders (synthetic camera at 15 fps, a paced 1 kHz tone) run in a child process, the
// two media relays in two more; none of them is counted. Offscreen, from the run folder (skin).
//
// Usage: room_video_bench [seconds] [--threads]
//   seconds    the length of each of the five measured windows (10 by default)
//   --threads  also lists on stderr each thread's share of one core over the five windows
#include "media_manager_support.h"
#include "media_test_support.h"
#include "recording_hosts.h"

#include "app/config_values.h"
#include "app/decoded_picture_handoff.h"
#include "app/room_connected.h"
#include "media/display/video_show_wnd.h"
#include "media/manager/client_media_manager.h"
#include "platform/media/audio_backend.h"
#include "platform/media/camera.h"
#include "platform/media/camera_synthetic.h"
#include "platform/media/wave_file_backend.h"
#include "platform/ui/ui_loop.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr DWORD kReceiver = 900;
constexpr DWORD kFirstSender = 801;
constexpr int kSenders = 6;

double Seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct ThreadTimes {
    std::string name;
    double seconds = 0;
};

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
        out[tid] = {name, std::atof(ReadFile(task + "/schedstat").c_str()) / 1e9};
    }
    ::closedir(dir);
    return out;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "room_video_bench: %s\n", what);
    return 1;
}

// The child: six members sending their camera and microphone to the receiver until its standard
// input ends.
int RunSenders(std::uint16_t videoPort, std::uint16_t audioPort)
{
    plat::SyntheticCameraBackend camera;
    plat::ScopedCameraBackend useCamera(camera);
    plat::WaveFileBackend playback;
    PacedCaptureBackend microphone(playback, Tone(1000.0, static_cast<std::size_t>(600 * 22050)));
    plat::ScopedAudioBackend useAudio(microphone);
    std::vector<std::unique_ptr<CClientMediaManager>> senders;
    for (int i = 0; i < kSenders; ++i) {
        auto m = std::make_unique<CClientMediaManager>();
        m->SetOwnUserId(kFirstSender + static_cast<DWORD>(i));
        m->SetVideoServer("127.0.0.1", videoPort);
        m->SetAudioServer("127.0.0.1", audioPort);
        m->Start();
        m->StartThreads();
        if (!m->CaptureBuilt()) return Fail("a sender's camera was not built");
        m->SetMicrophoneSending(true);
        m->StartSending(kReceiver);
        m->RunVideoCapture();
        m->RunAudioCapture();
        senders.push_back(std::move(m));
    }
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    senders.clear();
    return 0;
}

// Ends the senders' process: its input closes, and it has 20 s to stop its six members before it is
// killed.
void EndSenders(pid_t senders, int input)
{
    ::close(input);
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(senders, &status, WNOHANG) != 0) return;
        ::usleep(10000);
    }
    std::fprintf(stderr, "room_video_bench: the senders did not stop within 20 s of their input's end\n");
    ::kill(senders, SIGKILL);
    ::waitpid(senders, &status, 0);
}

void OnDecoded(DWORD userId, DecodedPicture* picture, void*, void* window)
{
    CDecodedPictureHandoff::Instance().Deliver(userId, picture, window);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--senders") == 0)
        return RunSenders(static_cast<std::uint16_t>(std::atoi(argv[2])),
                          static_cast<std::uint16_t>(std::atoi(argv[3])));
    double window = 10.0;
    bool perThread = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0)
            perThread = true;
        else
            window = std::atof(argv[i]);
    }
    if (!(window > 0)) return Fail("usage: room_video_bench [seconds] [--threads]");

    std::optional<RelayProcess> videoRelay(std::in_place, std::vector<std::string>{});
    std::optional<RelayProcess> audioRelay(std::in_place, std::vector<std::string>{});
    if (videoRelay->Port() == 0 || audioRelay->Port() == 0) return Fail("the relay did not start");

    // The senders, on a pipe whose end tells them to stop.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return Fail("no pipe");
    const pid_t senders = ::fork();
    if (senders == 0) {
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[1]);
        const std::string v = std::to_string(videoRelay->Port()), a = std::to_string(audioRelay->Port());
        ::execl("/proc/self/exe", "room_video_bench", "--senders", v.c_str(), a.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[0]);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ORMA_MSGBOX_SCRIPT", "", 1);
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    if (SkinKit::SetSkinPath() != 0) return Fail("no skin");
    CClientApplication* session = CClientApplication::GetInstance();
    session->Init();
    LoadConfigDb();
    CUserObject* own = session->OwnUser();
    own->userid = static_cast<std::int32_t>(kReceiver);
    own->level = 2;
    g_bRoomConnected = 1;

    // The receiving client: playback into memory, the frame's hand-off for the pictures.
    plat::WaveFileBackend playback;
    plat::ScopedAudioBackend useAudio(playback);
    auto media = std::make_unique<CClientMediaManager>();
    media->SetOwnUserId(kReceiver);
    media->SetVideoServer("127.0.0.1", videoRelay->Port());
    media->SetAudioServer("127.0.0.1", audioRelay->Port());
    media->SetDecodedPictureCallback(&OnDecoded);
    media->SetAudioLevelCallback(&CWndVideo::FeedLevelSamples);
    media->Start();
    media->StartThreads();

    // A frame window with the six windows where the room window's first two columns put them.
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"RoomVideoBenchFrame";
    AfxRegisterClass(&wc);
    HWND frameWindow = CreateWindowExW(0, u"RoomVideoBenchFrame", u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                       1000, 720, nullptr, nullptr, nullptr, nullptr);
    testsupport::RecordingHosts hosts(frameWindow);
    hosts.mediaManager = media.get();
    CWnd frame;
    frame.Attach(frameWindow);
    std::vector<std::unique_ptr<CWndVideo>> windows;
    for (int i = 0; i < kSenders; ++i) {
        auto w = std::make_unique<CWndVideo>(nullptr, &hosts, &hosts);
        if (!w->Create(&frame)) return Fail("a video window was not made");
        w->SetWindowPos(nullptr, 9 + 195 * (i / 3), 71 + 203 * (i % 3), CWndVideo::kWidth, CWndVideo::kHeight,
                        SWP_NOZORDER);
        w->SetSelf(FALSE);
        w->SetUser(static_cast<std::int32_t>(kFirstSender) + i, u"成员" + std::u16string(1, u'1' + i));
        w->StartMedia();
        windows.push_back(std::move(w));
    }
    auto shownTotal = [&] {
        std::uint64_t n = 0;
        for (auto& w : windows)
            if (w->Display()) n += w->Display()->ShownCount();
        return n;
    };
    auto pumpFor = [](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        plat::ui::PumpUntil([&] { return std::chrono::steady_clock::now() >= end; },
                            static_cast<int>(seconds * 1000) + 1000);
    };

    // Warm-up: every display shows pictures and every meter has had sound.
    const bool warm = plat::ui::PumpUntil(
        [&] {
            return std::all_of(windows.begin(), windows.end(), [](const std::unique_ptr<CWndVideo>& w) {
                return w->Display() && w->Display()->ShownCount() >= 15 && w->Level() > 0;
            });
        },
        30000);
    if (!warm) {
        EndSenders(senders, pipeFds[1]);
        return Fail("the six members' pictures and sound did not all arrive");
    }

    constexpr int kWindows = 5;
    const std::uint64_t shownBefore = shownTotal();
    const auto threads0 = perThread ? ThreadCpu() : std::map<int, ThreadTimes>{};
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    std::vector<double> percent;
    for (int i = 0; i < kWindows; ++i) {
        const double start = Seconds(CLOCK_MONOTONIC);
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        pumpFor(window);
        percent.push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / (Seconds(CLOCK_MONOTONIC) - start) * 100.0);
    }
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    const std::uint64_t shown = shownTotal() - shownBefore;
    if (perThread) {
        std::fprintf(stderr, "thread  name              %% of a core\n");
        for (const auto& [tid, t] : ThreadCpu()) {
            const auto before = threads0.find(tid);
            const double used = t.seconds - (before != threads0.end() ? before->second.seconds : 0.0);
            std::fprintf(stderr, "%-7d %-16s %8.2f\n", tid, t.name.c_str(), used / wall * 100.0);
        }
    }
    std::fprintf(stderr, "windows:");
    for (double p : percent) std::fprintf(stderr, " %.2f", p);
    std::fprintf(stderr, "\n");
    std::sort(percent.begin(), percent.end());

    for (auto& w : windows) w->SetUser(0, u"");
    windows.clear();
    media->StopThreads();
    media.reset();
    frame.Detach();
    DestroyWindow(frameWindow);
    EndSenders(senders, pipeFds[1]);
    videoRelay.reset();
    audioRelay.reset();

    if (shown == 0) return Fail("the pictures stopped during the windows");
    std::printf("room_six_remote_windows_cpu_percent %.2f\n", percent[kWindows / 2]);
    std::printf("room_six_remote_pictures_per_second %.1f\n", shown / wall);
    return 0;
}
