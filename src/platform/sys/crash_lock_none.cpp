// Builds with sanitizers leave the crash lock out: their runtime intercepts sigaction and signal
// itself, and a second interposer in front of it would take its handling away.
#include "platform/sys/crash_handler.h"
#include "platform/sys/crash_internal.h"

namespace plat::sys {

int detail::RealSigaction(int signal, const struct sigaction* action, struct sigaction* old)
{
    return ::sigaction(signal, action, old);
}

bool LockCrashHandler() { return false; }
bool CrashHandlerLocked() { return false; }

}  // namespace plat::sys
