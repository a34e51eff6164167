/*
 * Catches fatal signals, passes the first crash to the installed filter and lets the process die
 * by that signal. InstallCrashHandler prepares what the handler will need, such as the executable
 * path, zone offset and alternate stack, before it registers Handler. Handler claims g_dumper,
 * which decides whether a thread runs the filter, waits or ends the process. The remaining
 * functions give the filter dates, text building and process start without heap allocation or
 * stdio.
 */
#include "platform/sys/crash_handler.h"

#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/base/sync.h"
#include "platform/sys/crash_internal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace plat::sys {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t kAltStackSize = 128 * 1024;
constexpr std::size_t kMinAltStackSize = 16 * 1024;  // what the filter and the dump writer need

std::atomic<CrashFilterFn> g_filter{nullptr};
// Thread id of the first thread to crash, 0 before that. It is never reset, which is what limits
// the filter to one call.
std::atomic<pid_t> g_dumper{0};
// Seconds added to UTC to get local time, for example 3600 for UTC+1.
std::atomic<std::int64_t> g_zoneOffset{0};
char g_exePath[PATH_MAX + 1];
std::atomic<bool> g_exeRead{false};

// Set only for a stack mapped here, so null also covers a thread that kept a stack owned by
// someone else.
thread_local void* t_altStack = nullptr;

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void ReadExecutablePath()
{
    const ssize_t n = ::readlink("/proc/self/exe", g_exePath, PATH_MAX);
    // readlink does not terminate its result; the array's extra byte leaves room for this zero
    // even at PATH_MAX characters.
    g_exePath[n > 0 ? n : 0] = '\0';
    g_exeRead.store(n > 0);
}

void RestoreDefault(int signal)
{
    struct sigaction sa { };
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // Must bypass the interposed sigaction: once the lock is set, that one reports success but
    // leaves Handler in place, and the process would not end by the default action.
    detail::RealSigaction(signal, &sa, nullptr);
}

void Handler(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t self = CurrentThreadId();
    pid_t expected = 0;
    // On failure the exchange stores the current owner in `expected`. If thread 4120 owns the
    // dump, thread 4131 reads 4120 and waits, while 4120 itself reads its own id and ends the
    // process.
    if (!g_dumper.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing the dump and will end the process: wait for that.
            for (;;) ::pause();
        }
        // A fault inside the filter: end at once.
        RestoreDefault(signal);
        ::raise(signal);
        return;
    }
    if (CrashFilterFn filter = g_filter.load()) {
        CrashContext crash;
        crash.signal = signal;
        crash.info = info;
        crash.context = static_cast<const ucontext_t*>(context);
        crash.threadId = self;
        filter(crash);
    }
    // End by the same signal: with the default action restored it is delivered as soon as the
    // handler returns (a fault would also come again on the faulting instruction).
    RestoreDefault(signal);
    ::raise(signal);
    errno = savedErrno;
}

[[noreturn]] void TerminateHandler() { std::abort(); }

void ThreadStart() { EnsureAltSignalStack(); }
void ThreadEnd() { ReleaseAltSignalStack(); }

}  // namespace

// A thread that overflowed its normal stack has no room left for a handler frame, so the handler
// needs memory of its own.
void EnsureAltSignalStack()
{
    if (t_altStack) return;
    // A thread that has a large enough alternate stack already (a sanitizer runtime gives every
    // thread one) keeps it: it is its owner's to release.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kMinAltStackSize)
        return;
    void* mem = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    // Failure here is tolerated: the thread goes on without an alternate stack, and its handlers
    // run on the normal one.
    if (mem == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackSize;
    ss.ss_flags = 0;
    if (::sigaltstack(&ss, nullptr) != 0) {
        ::munmap(mem, kAltStackSize);
        return;
    }
    t_altStack = mem;
}

void ReleaseAltSignalStack()
{
    if (!t_altStack) return;
    stack_t ss{};
    // The stack is disabled before it is unmapped, so the kernel never holds an address that is
    // already gone. This has to run on the thread that owns the stack, because both the setting
    // and t_altStack are per thread.
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    ::munmap(t_altStack, kAltStackSize);
    t_altStack = nullptr;
}

bool InstallCrashHandler(CrashFilterFn filter)
{
    // The filter and the prepared values come before the signal registration, so a crash right
    // after the first registration already finds them.
    g_filter.store(filter);
    ReadExecutablePath();
    PrepareMinidumpWriter();
    const std::time_t now = std::time(nullptr);
    struct tm local { };
    if (::localtime_r(&now, &local)) g_zoneOffset.store(local.tm_gmtoff);
    // The hooks act on threads as they start, so the calling thread gets its stack directly.
    EnsureAltSignalStack();
    plat::SetThreadHooks(&ThreadStart, &ThreadEnd);
    std::set_terminate(&TerminateHandler);
    bool ok = true;
    for (int signal : kSignals) {
        struct sigaction sa { };
        sa.sa_sigaction = &Handler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // With an empty mask only the signal being handled is blocked. A different crash signal
        // raised in the filter therefore re-enters Handler and reaches its branch for the same
        // thread.
        sigemptyset(&sa.sa_mask);
        // One failure does not stop the loop; false means at least one signal was not registered.
        if (detail::RealSigaction(signal, &sa, nullptr) != 0) ok = false;
    }
    return ok;
}

// Reads the same list as the installation, so the lock covers exactly the signals registered
// there.
bool detail::IsCrashSignal(int signal)
{
    for (int s : kSignals) {
        if (s == signal) return true;
    }
    return false;
}

std::int32_t ExceptionCodeOfSignal(int signal)
{
    switch (signal) {
    case SIGSEGV: return static_cast<std::int32_t>(0xC0000005u);
    case SIGBUS: return static_cast<std::int32_t>(0xC0000006u);
    case SIGILL: return static_cast<std::int32_t>(0xC000001Du);
    case SIGFPE: return static_cast<std::int32_t>(0xC0000094u);
    case SIGABRT: return 0x40000015;
    case SIGTRAP: return static_cast<std::int32_t>(0x80000003u);
    default: return 0;
    }
}

CivilTime CivilFromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 are moved to a non-negative time of
    // day: -1 becomes day -1 and second 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
    days += 719468;
    // Day 0 is now 0000-03-01. Years counted from March put the leap day last, and subtracting
    // 146096 makes the division round down for negative days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes out the leap days so that 365 divides evenly into years. For 2024-02-29, day 19782
    // since 1970, era is 5, doe 8765, yoe 23 and doy 365.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 to 11. With doy 365 it is 11, which gives day 29 and month 2.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, hence the added one: 23 + 2000 +
    // 1 = 2024.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    CivilTime t{};
    t.year = static_cast<int>(year);
    t.month = static_cast<int>(month);
    t.day = static_cast<int>(day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

CivilTime CrashLocalTime()
{
    const std::int64_t ms = plat::Clock().WallMs();
    std::int64_t seconds = ms / 1000;
    // Rounds down for negative clocks, so -1 ms counts as second -1 and not 0.
    if (ms % 1000 < 0) --seconds;
    return CivilFromSeconds(seconds + g_zoneOffset.load());
}

std::size_t SafeLength(const char* s)
{
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

void SafeAppend(char* buffer, std::size_t capacity, std::size_t* pos, const char* s)
{
    // Text that does not fit is cut silently: with capacity 8 and `*pos` 0, ten characters leave
    // seven and `*pos` at 7. A null `s` only writes the terminator.
    if (!buffer || capacity == 0) return;
    while (s && *s && *pos + 1 < capacity) buffer[(*pos)++] = *s++;
    buffer[*pos < capacity ? *pos : capacity - 1] = '\0';
}

void SafeAppendInt(char* buffer, std::size_t capacity, std::size_t* pos, std::int64_t value, int minDigits)
{
    // Digits are collected in reverse and capped at 20, so the sign and terminator still fit in
    // 24. minDigits does not count the sign: -5 with 2 gives "-05".
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Works on the negative side so that the smallest value needs no special case.
    std::int64_t v = negative ? value : -value;
    do {
        // v is zero or negative, so the remainder is too: for -7 this is '0' + 7.
        digits[n++] = static_cast<char>('0' - v % 10);
        v /= 10;
    } while (v != 0 && n < 20);
    while (n < minDigits && n < 20) digits[n++] = '0';
    char text[24];
    int k = 0;
    if (negative) text[k++] = '-';
    while (n > 0) text[k++] = digits[--n];
    text[k] = '\0';
    SafeAppend(buffer, capacity, pos, text);
}

const char* CrashExecutablePath()
{
    // A failed read leaves the flag false, so the next call tries again.
    if (!g_exeRead.load()) ReadExecutablePath();
    return g_exePath;
}

int SpawnWithArgument(const char* program, const char* argument)
{
    // The raw system call: the C library's fork runs handlers that take locks a crashed thread
    // may hold.
    const long pid = ::syscall(SYS_fork);
    if (pid != 0) return pid > 0 ? static_cast<int>(pid) : -1;
    // The child inherits the signals blocked in the handler and execve would keep them blocked, so
    // the mask is cleared first.
    sigset_t none;
    sigemptyset(&none);
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, _NSIG / 8);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    // If execve fails, the child leaves with 127 without running exit handlers. The caller already
    // has the pid by then, so a positive result does not prove that the program started.
    plat::UseMemberEnvironmentInChild();
    ::execve(program, argv, environ);
    ::_exit(127);
}

}  // namespace plat::sys
