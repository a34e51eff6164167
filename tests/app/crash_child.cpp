// Test program of the crash tests: installs and locks the crash filter under a manual clock set
// to 2025-01-02 03:04:05 UTC, then crashes the way its argument says.
#include "app/crash_filter.h"
#include "app/crash_report.h"
#include "platform/base/clock.h"

#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

volatile int g_zero = 0;
volatile int g_seven = 7;
int* volatile g_null = nullptr;
pthread_barrier_t g_barrier;

[[gnu::noinline]] void Fault() { *g_null = 42; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 100;
    const std::string mode = argv[1];
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);  // the dump is ours; no core file besides it

    static plat::ManualClock clock(5000000, 1735787045000LL);  // 2025-01-02 03:04:05 UTC
    plat::SetClock(&clock);
    GetCrashReportInfo();
    if (!InstallCrashFilter()) return 101;
    if (!LockCrashFilter()) return 102;

    if (mode == "segv") Fault();
    if (mode == "fpe") return g_seven / g_zero;
    if (mode == "abort") std::abort();
    if (mode == "ill") __builtin_trap();
    if (mode == "trap") ::raise(SIGTRAP);
    if (mode == "bus") ::raise(SIGBUS);
    if (mode == "terminate") std::terminate();
    if (mode == "resignal") {
        // Later callers, the program's own and a library's (which finds the executable's entry
        // first), try to take the crash signals back.
        std::signal(SIGSEGV, SIG_DFL);
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        using SigactionFn = int (*)(int, const struct sigaction*, struct sigaction*);
        auto viaLibrary = reinterpret_cast<SigactionFn>(dlsym(RTLD_DEFAULT, "sigaction"));
        if (!viaLibrary || viaLibrary(SIGSEGV, &ignore, nullptr) != 0) return 103;
        sigaction(SIGSEGV, &ignore, nullptr);
        // Other signals are not locked.
        if (std::signal(SIGUSR1, SIG_IGN) == SIG_ERR) return 104;
        struct sigaction now { };
        sigaction(SIGUSR1, nullptr, &now);
        if (now.sa_handler != SIG_IGN) return 105;
        Fault();
    }
    if (mode == "two_threads") {
        pthread_barrier_init(&g_barrier, nullptr, 2);
        std::thread other([] {
            pthread_barrier_wait(&g_barrier);
            Fault();
        });
        pthread_barrier_wait(&g_barrier);
        Fault();
        other.join();
    }
    return 99;
}
