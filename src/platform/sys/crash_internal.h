// Private to the crash handling of platform/sys: the C library's own signal calls, which the
// crash lock's interposed ones stand in front of.
#pragma once

#include <csignal>

namespace plat::sys::detail {

int RealSigaction(int signal, const struct sigaction* action, struct sigaction* old);
bool IsCrashSignal(int signal);

}  // namespace plat::sys::detail
