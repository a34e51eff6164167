// The crash lock. The executable defines sigaction and signal (exported, so every shared library
// resolves its calls to them first); they pass every call to the C library's own until the lock
// is set, and from then on answer calls for the crash signals with success without changing them.
#include "platform/sys/crash_handler.h"
#include "platform/sys/crash_internal.h"

#include <atomic>

// The C library's own entries under names that nobody interposes.
extern "C" int __sigaction(int signal, const struct sigaction* action, struct sigaction* old);
extern "C" sighandler_t bsd_signal(int signal, sighandler_t handler);

namespace {
std::atomic<bool> g_locked{false};
}

namespace plat::sys {

int detail::RealSigaction(int signal, const struct sigaction* action, struct sigaction* old)
{
    return ::__sigaction(signal, action, old);
}

bool LockCrashHandler()
{
    g_locked.store(true);
    return true;
}

bool CrashHandlerLocked() { return g_locked.load(); }

}  // namespace plat::sys

extern "C" int sigaction(int sig, const struct sigaction* action, struct sigaction* old)
{
    if (action && g_locked.load() && plat::sys::detail::IsCrashSignal(sig)) return ::__sigaction(sig, nullptr, old);
    return ::__sigaction(sig, action, old);
}

extern "C" sighandler_t signal(int sig, sighandler_t handler)
{
    if (g_locked.load() && plat::sys::detail::IsCrashSignal(sig)) {
        struct sigaction current { };
        ::__sigaction(sig, nullptr, &current);
        return current.sa_handler;
    }
    return ::bsd_signal(sig, handler);
}
