// The process's crash handling: signal handlers for the fatal signals (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGTRAP) that run on an alternate stack, hand the crash to one filter and
// then end the process by the same signal with its default action.
//
// Everything the filter does runs inside a signal handler: it may use only the async-signal-safe
// helpers of this file and minidump_writer.h, and values prepared beforehand.
#pragma once

#include "platform/sys/minidump_writer.h"

#include <cstdint>

namespace plat::sys {

// The filter: the crashing thread calls it once per process (a second crash, in the filter or on
// another thread, does not reach it).
using CrashFilterFn = void (*)(const CrashContext& crash);

// Installs the handlers of the six signals (SA_SIGINFO | SA_ONSTACK), gives the calling thread
// (the UI thread) and every thread the platform starts an alternate signal stack, makes
// std::terminate end in abort, and takes the local time zone's offset for CrashLocalTime.
// Which thread calls: the UI thread, at start-up.
bool InstallCrashHandler(CrashFilterFn filter);

// From now on, sigaction and signal calls of anyone in the process for the six signals succeed
// and change nothing, so no library can take the crash handling away. False when this build
// cannot lock (sanitizer builds, whose runtime owns these calls).
bool LockCrashHandler();
bool CrashHandlerLocked();

// Gives the calling thread its alternate signal stack (idempotent); the thread hooks call it.
void EnsureAltSignalStack();
void ReleaseAltSignalStack();

// The signal's counterpart among the exception codes: SIGSEGV 0xC0000005, SIGBUS 0xC0000006,
// SIGILL 0xC000001D, SIGFPE 0xC0000094, SIGABRT 0x40000015, SIGTRAP 0x80000003; 0 for others.
std::int32_t ExceptionCodeOfSignal(int signal);

struct CivilTime {
    int year, month, day, hour, minute, second;
};
// The local time now, from the process clock and the zone offset taken at installation (no
// time-zone lookup: it is not safe in a handler). Async-signal-safe.
CivilTime CrashLocalTime();
// Days-based conversion of seconds since 1970 (already shifted to local time) to a date.
CivilTime CivilFromSeconds(std::int64_t seconds);

// Async-signal-safe text helpers for the filter.
std::size_t SafeLength(const char* s);
// Appends `s` to the buffer at `*pos`, never past capacity - 1; keeps it terminated.
void SafeAppend(char* buffer, std::size_t capacity, std::size_t* pos, const char* s);
void SafeAppendInt(char* buffer, std::size_t capacity, std::size_t* pos, std::int64_t value, int minDigits = 1);

// The executable's full path (read at installation, or now when not installed); empty on failure.
const char* CrashExecutablePath();

// Starts `program` with the one argument `argument` (both kept by the caller) by fork and
// execve, without the C library's fork handlers, with every signal unblocked in the child and
// the member's environment (platform/base/environment.h); the child is not waited for. Returns
// its pid or -1.
int SpawnWithArgument(const char* program, const char* argument);

}  // namespace plat::sys
