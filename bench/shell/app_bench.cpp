// The application shell's goals:
//   mask_banned_words_us         masking a 200-character chat line against a full list of 512
//                                entries (the built-in words and configured ones), in microseconds
//   startup_to_login_window_ms   the client started in a module folder of its own (offscreen,
//                                "NoRemind" set, warm file cache) until its start-up trace says the
//                                login window's modal run begins
//   startup_login_exit_ms        the same start until the login window, shown and its close button
//                                clicked, has let the process end (an upper bound of the one above)
// Prints `name value` lines: the median of the runs.
//
// The client is this program started again with "--client": the product's entry
// (RunOrmaApplication with the product's application object) and one thing more, a clicker that
// finds the login window by its skin window id and presses and releases the mouse on its close
// button, as a member does. Every start has a bound: the login window within kStepSeconds, the
// end within kStepSeconds more. Only a start that was clicked shut and exited with 0 is timed;
// any other (a bound run out, another exit status, a signal) fails the benchmark with a message
// that names what it waited for and ends the start-up figures unprinted.
#include "platform/ui/skin_id_hook.h"
#include "platform/ui/window_internal.h"
#include "shell/app_entry.h"
#include "shell/frame/banned_words.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The generated skin's login window (IDW_LOGIN) and its close button (IDC_BTN_CLOSE).
constexpr int kLoginWindow = 1077;
constexpr int kCloseButton = 1063;
constexpr int kStarts = 6;  // the first warms the file cache and is not timed
constexpr int kStepSeconds = 30;
// The start-up trace's line as the login window's modal run begins.
constexpr char kLoginStep[] = "InitInstance 14\n";

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MaskMicros()
{
    std::u16string configured;
    for (int i = 0; static_cast<std::size_t>(i) < CBannedWords::kMaxEntries; ++i) {
        configured += u"word";
        for (int n = i; n; n /= 10) configured += static_cast<char16_t>(u'a' + n % 10);
        configured += u';';
    }
    CBannedWords words;
    words.Build(configured);
    std::u16string line;
    while (line.size() < 200) line += u"Hello 大家好, this is a chat line with wordbc and some text; ";
    line.resize(200);
    std::vector<double> runs;
    std::u16string out;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        words.Mask(out, line);
        runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return Median(runs);
}

// ---- the client's side ------------------------------------------------------------------------

bool g_client = false;

// Looks every few milliseconds for the shown login window and clicks its close button once.
void StartClicker()
{
    if (!g_client) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (HWND top : plat::ui::detail::TopLevels()) {
            if (plat::ui::SkinIdOf(top) != kLoginWindow || !IsWindowVisible(top)) continue;
            const HWND close = GetDlgItem(top, kCloseButton);
            QWidget* button = close ? plat::ui::WidgetForWindow(close) : nullptr;
            if (!button || !button->isVisible()) continue;
            timer->stop();
            std::fprintf(stderr, "app_bench: the login window shows; its close button is clicked\n");
            const QPoint centre = button->rect().center();
            QTest::mousePress(button, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
            return;
        }
    });
    timer->start(5);
}
Q_COREAPP_STARTUP_FUNCTION(StartClicker)

// ---- the starts ---------------------------------------------------------------------------------

struct Startup {
    double toLogin = 0;
    double toExit = 0;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last lines of the client's output, for a failure's message.
std::string Tail(const fs::path& path)
{
    const std::string text = ReadText(path);
    std::size_t at = text.size();
    for (int lines = 0; lines <= 12 && at > 0; ++lines) {
        const std::size_t newline = text.rfind('\n', at - 1);
        at = newline == std::string::npos ? 0 : newline;
    }
    return text.substr(at);
}

// A module folder of its own: this program under its own name there (the client finds its data
// beside its executable) and the run folder's data linked in.
bool MakeModuleFolder(const fs::path& runDir, const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path self = fs::canonical("/proc/self/exe");
    fs::create_hard_link(self, folder / "app_bench", ec);
    if (ec) fs::copy_file(self, folder / "app_bench", ec);
    if (ec) {
        std::fprintf(stderr, "app_bench: cannot put the program in %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    for (const char* name : {"Skins", "skins", "resource", "icons", "dmprpt.exe"}) {
        if (!fs::exists(runDir / name)) {
            std::fprintf(stderr, "app_bench: the run folder %s has no %s (build the client first)\n", runDir.c_str(),
                         name);
            return false;
        }
        fs::create_directory_symlink(runDir / name, folder / name, ec);
        if (ec) fs::create_symlink(runDir / name, folder / name, ec);
    }
    return true;
}

void WriteNoRemind(const fs::path& folder)
{
    const std::string text = "[ROOMFONT]\r\nNoRemind=1\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    std::ofstream(folder / "usersetting.ini", std::ios::binary) << bytes;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start, timed; nothing when it did not end as a start that was clicked shut.
std::optional<Startup> StartOnce(const fs::path& folder, int number)
{
    const fs::path trace = folder / "trace.txt";
    const fs::path output = folder / "client.log";
    fs::remove(trace);
    WriteNoRemind(folder);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "app_bench: start %d: no process: %s\n", number, std::strerror(errno));
        return std::nullopt;
    }
    if (pid == 0) {
        // A group of its own: what the client starts (the web engine's processes) ends with it.
        ::setpgid(0, 0);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORMA_STARTUP_TRACE", trace.c_str(), 1);
        if (!std::freopen(output.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) ::_exit(125);
        ::execl("./app_bench", "app_bench", "--client", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The trace is written a line at a time: looked at every half millisecond.
    std::optional<double> login;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
        const double now = MsSince(start);
        if (!login && ReadText(trace).find(kLoginStep) != std::string::npos) login = now;
        const char* waitedFor = !login && now > kStepSeconds * 1000.0 ? "the login window's modal run to begin"
                                : login && now > *login + kStepSeconds * 1000.0
                                    ? "the client to end after its login window's close button was clicked"
                                    : nullptr;
        if (waitedFor) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            std::fprintf(stderr, "app_bench: start %d: waited %d s for %s; its output ends:\n%s\n", number,
                         kStepSeconds, waitedFor, Tail(output).c_str());
            return std::nullopt;
        }
        ::usleep(500);
    }
    const double exitMs = MsSince(start);
    // Whatever the client left running goes with its group.
    ::kill(-pid, SIGKILL);
    if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !login) {
        const std::string how = ended < 0             ? "was lost"
                                : WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : WEXITSTATUS(status) != 0
                                    ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "exited with status 0 but never began the login window's run";
        std::fprintf(stderr, "app_bench: start %d %s, not a start clicked shut; its output ends:\n%s\n", number,
                     how.c_str(), Tail(output).c_str());
        return std::nullopt;
    }
    return Startup{*login, exitMs};
}

std::optional<Startup> StartupMillis(const fs::path& runDir)
{
    const fs::path folder =
        fs::canonical("/proc/self/exe").parent_path() / ("app_bench_startup_" + std::to_string(::getpid()));
    if (!MakeModuleFolder(runDir, folder)) return std::nullopt;
    std::vector<double> toLogin, toExit;
    bool failed = false;
    for (int i = 0; i < kStarts && !failed; ++i) {
        const std::optional<Startup> s = StartOnce(folder, i + 1);
        if (!s) {
            failed = true;
        } else if (i > 0) {
            toLogin.push_back(s->toLogin);
            toExit.push_back(s->toExit);
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (failed) return std::nullopt;
    return Startup{Median(toLogin), Median(toExit)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--client") == 0) {
        g_client = true;
        char* clientArgs[] = {argv[0], nullptr};
        return RunOrmaApplication(1, clientArgs);
    }
    std::printf("mask_banned_words_us %.2f\n", MaskMicros());
    std::fflush(stdout);
    // The folder laid out as the run folder (the tests' own): the first argument, else beside this
    // program's folder.
    const fs::path runDir =
        argc > 1 ? fs::path(argv[1]) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "test-run";
    const std::optional<Startup> s = StartupMillis(runDir);
    if (!s) {
        std::fprintf(stderr, "app_bench: startup_to_login_window_ms and startup_login_exit_ms not measured\n");
        return 1;
    }
    std::printf("startup_to_login_window_ms %.1f\n", s->toLogin);
    std::printf("startup_login_exit_ms %.1f\n", s->toExit);
    return 0;
}
