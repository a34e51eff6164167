// Writes a minidump of the calling (crashing) thread from inside a signal handler: no
// allocation, no stdio, no locks; only system calls and static buffers. The dump holds the system
// information, the faulting thread with its x86-64 context and stack memory, the modules and
// the memory ranges of the process (from /proc/self/maps, whose text also goes in as the Linux
// maps stream) and the exception (Linux convention: the code is the signal number, the flags the
// signal's code, the address the fault address).
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

namespace plat::sys {

// What a crash hands to the filter: the counterpart of the exception pointers.
struct CrashContext {
    int signal = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
    pid_t threadId = 0;
};

// Takes the values that cannot be read safely later (the processor count). Called when the crash
// handling is installed; WriteMinidump works without it too.
void PrepareMinidumpWriter();

// Writes the dump to `fd` (a new, empty file). False when a write failed; the file may then be
// cut short. Which thread calls: the crashing one, inside the signal handler. Not reentrant.
bool WriteMinidump(int fd, const CrashContext& crash);

}  // namespace plat::sys
