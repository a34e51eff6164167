// The application shell's two goals:
//   mask_banned_words_us         masking a 200-character chat line against a full list of 512
//                                entries (the built-in words and configured ones), in microseconds
//   startup_to_login_window_ms   the test build of the client started in a module folder of its
//                                own (offscreen, "NoRemind" set, warm file cache) until its
//                                start-up trace says the login window's modal run begins
//   startup_login_exit_ms        the same start until the login window, shown and clicked shut,
//                                has let the process end (an upper bound of the one above)
// Prints `name value` lines: the median of the runs.
#include "shell/frame/banned_words.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

struct Startup {
    double toLogin = 0;
    double toExit = 0;
};

Startup StartupMillis(const fs::path& runDir)
{
    const fs::path folder = fs::temp_directory_path() / ("orma_startup_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(runDir / "app_test_shell", folder / "app_test_shell");
    for (const char* name : {"Skins", "skins", "resource", "icons", "dmprpt.exe"})
        fs::create_directory_symlink(runDir / name, folder / name);
    std::vector<double> toLogin, toExit;
    const fs::path trace = folder / "trace.txt";
    for (int i = 0; i < 6; ++i) {
        fs::remove(trace);
        const std::string text = "[ROOMFONT]\r\nNoRemind=1\r\n";
        std::string bytes = "\xFF\xFE";
        for (char c : text) bytes += std::string{c, '\0'};
        std::ofstream(folder / "usersetting.ini", std::ios::binary) << bytes;
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("ORMA_TEST_CLICKS", "视频社区:1063", 1);
            ::setenv("ORMA_STARTUP_TRACE", trace.c_str(), 1);
            if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(125);
            ::execl("./app_test_shell", "app_test_shell", nullptr);
            ::_exit(127);
        }
        // The trace is written a line at a time: looked at every half millisecond.
        double login = 0;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (login == 0) {
                std::ifstream in(trace);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (text.find("InitInstance 14\n") != std::string::npos)
                    login = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            ::usleep(500);
        }
        if (i == 0) continue;  // the first run warms the file cache
        toLogin.push_back(login);
        toExit.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    fs::remove_all(folder);
    return {Median(toLogin), Median(toExit)};
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("mask_banned_words_us %.2f\n", MaskMicros());
    // The folder of the test shell: the first argument, else the tests' folder beside this
    // program's folder.
    const fs::path runDir =
        argc > 1 ? fs::path(argv[1]) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "test-run";
    if (fs::exists(runDir / "app_test_shell")) {
        const Startup s = StartupMillis(runDir);
        std::printf("startup_to_login_window_ms %.1f\n", s.toLogin);
        std::printf("startup_login_exit_ms %.1f\n", s.toExit);
    }
    return 0;
}
