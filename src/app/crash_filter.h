// The client's crash filter: on a crash it writes a minidump beside the executable, completes
// the report record and starts the crash reporter "dmprpt.exe" with the report line; the
// reporter tells the member (a box shown from the crashed thread could hang or fault again).
#pragma once

#include "platform/sys/crash_handler.h"

#include <cstddef>

// The filter itself: returns 1 (the process ends). A second call returns 1 at once. Null (only a
// direct call) shows the box of an unexpected error and returns. Runs inside the signal handler
// of the crashing thread: async-signal-safe.
int CrashFilter(const plat::sys::CrashContext* crash);

// Prepares what the filter needs (the report record, the reporter's path, the executable's
// path) and installs it for the fatal signals. Which thread calls: the UI thread, at start-up.
bool InstallCrashFilter();

// No later caller in the process can replace the filter. False in builds that cannot lock
// (sanitizer builds).
bool LockCrashFilter();

// The dump file's suffix for a time: "-3.6.1.8-%d-%02d-%02d-%02d-%02d-%02d.dmp". Async-signal-safe.
void FormatDumpSuffix(char* out, std::size_t capacity, const plat::sys::CivilTime& t);
