// Crash handling pieces that work without crashing: the alternate signal stack of the platform's
// threads, the signal codes, the local time from the process clock, the text helpers, and a dump
// written from a captured context, read back by the independent reader of tests/app.
#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/sys/crash_handler.h"
#include "../base/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// With a null first argument sigaltstack changes nothing and only reports the calling thread's
// setting, so this has to run on the very thread that is being asked about.
bool HasAltStack()
{
    stack_t ss{};
    return ::sigaltstack(nullptr, &ss) == 0 && !(ss.ss_flags & SS_DISABLE);
}

TEST(CrashHandler, PlatformThreadsGetAnAlternateStack)
{
    // The hooks apply to threads that StartThread creates later, so they are set before it and
    // cleared again below, which keeps them out of the threads of other tests.
    plat::SetThreadHooks([] { plat::sys::EnsureAltSignalStack(); }, [] { plat::sys::ReleaseAltSignalStack(); });
    bool inThread = false;
    HANDLE t = plat::StartThread([&] { inThread = HasAltStack(); });
    ASSERT_NE(t, nullptr);
    // The thread writes inThread through a reference to this frame, so the wait must end before
    // the value is read or the frame is left.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    plat::SetThreadHooks(nullptr, nullptr);
    EXPECT_TRUE(inThread);
    // A thread keeps the alternate stack it had (a sanitizer runtime's); one without gets ours
    // and loses it again.
    const bool before = HasAltStack();
    plat::sys::EnsureAltSignalStack();
    EXPECT_TRUE(HasAltStack());
    plat::sys::ReleaseAltSignalStack();
    EXPECT_EQ(HasAltStack(), before);
}

TEST(CrashHandler, ExceptionCodes)
{
    // The codes are compared as signed 32-bit numbers, so one whose top bit is set reads as
    // negative: the bits 0xC0000005 give -1073741819, while 0x40000015 stays positive. A signal
    // without a code, here SIGTERM, gives 0.
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGSEGV), -1073741819);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGBUS), -1073741818);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGILL), -1073741795);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGFPE), -1073741676);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGABRT), 1073741845);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGTRAP), -2147483645);
    EXPECT_EQ(plat::sys::ExceptionCodeOfSignal(SIGTERM), 0);
}

TEST(CrashHandler, CivilTimesAgreeWithTheCLibrary)
{
    // The values sit on edges: 951782400 is the first second of 29 February 2000 and 951782399 the
    // one before it. -86401 is 1969-12-30 23:59:59, which needs division that rounds down;
    // rounding toward zero would give day -1 and a negative time of day.
    for (std::int64_t s : {0LL, 951782399LL, 951782400LL, 1735787045LL, 4102444799LL, -86401LL, 253402300799LL}) {
        const time_t t = static_cast<time_t>(s);
        struct tm ref { };
        ASSERT_NE(::gmtime_r(&t, &ref), nullptr);
        const plat::sys::CivilTime c = plat::sys::CivilFromSeconds(s);
        // struct tm counts years from 1900 and months from 0, CivilTime holds the calendar numbers
        // themselves.
        EXPECT_EQ(c.year, ref.tm_year + 1900) << s;
        EXPECT_EQ(c.month, ref.tm_mon + 1) << s;
        EXPECT_EQ(c.day, ref.tm_mday) << s;
        EXPECT_EQ(c.hour, ref.tm_hour) << s;
        EXPECT_EQ(c.minute, ref.tm_min) << s;
        EXPECT_EQ(c.second, ref.tm_sec) << s;
    }
}

TEST(CrashHandler, SafeTextHelpersStayInTheirBuffer)
{
    char buf[8];
    std::size_t pos = 0;
    buf[0] = '\0';
    plat::sys::SafeAppend(buf, sizeof buf, &pos, "abc");
    plat::sys::SafeAppendInt(buf, sizeof buf, &pos, -42);
    EXPECT_STREQ(buf, "abc-42");
    // Eight bytes hold seven characters and the terminator. "abc-42" fills six, so only the x of
    // "xyz" fits and pos stops at 7, on the terminator.
    plat::sys::SafeAppend(buf, sizeof buf, &pos, "xyz");
    EXPECT_STREQ(buf, "abc-42x");
    EXPECT_EQ(pos, 7u);
    char n[24];
    pos = 0;
    // INT64_MIN has no positive counterpart in 64 bits, so a helper that simply negated it would
    // overflow. Its text is 20 characters long.
    plat::sys::SafeAppendInt(n, sizeof n, &pos, INT64_MIN);
    EXPECT_STREQ(n, "-9223372036854775808");
    pos = 0;
    // The last argument is the least number of digits, filled up with zeros.
    plat::sys::SafeAppendInt(n, sizeof n, &pos, 7, 2);
    EXPECT_STREQ(n, "07");
}

TEST(CrashHandler, ADumpOfACapturedContextReadsBack)
{
    platform_test::TempDir dir;
    const std::string path = dir / "captured.dmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ucontext_t uc;
    // getcontext records this thread's registers in the form a signal handler is given, so the
    // writer has a real context although nothing has crashed.
    ASSERT_EQ(::getcontext(&uc), 0);
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    info.si_code = SEGV_MAPERR;
    plat::sys::CrashContext crash;
    crash.signal = SIGSEGV;
    crash.info = &info;
    crash.context = &uc;
    crash.threadId = static_cast<pid_t>(::syscall(SYS_gettid));
    plat::sys::PrepareMinidumpWriter();
    EXPECT_TRUE(plat::sys::WriteMinidump(fd, crash));
    ::close(fd);
    // 11 is SIGSEGV's number on Linux, the signal set above. Standard error joins the pipe so that
    // a Python error shows up in the failure message.
    const std::string cmd = "python3 '" ORMA_SOURCE_DIR "/tests/app/minidump_check.py' '" + path + "' 11 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    // OK must stand on a line of its own. If popen fails, out stays empty and this check fails
    // too.
    EXPECT_NE(out.find("\nOK\n"), std::string::npos) << out;
    // A file that cannot take the dump is reported.
    const int readOnly = ::open(path.c_str(), O_RDONLY);
    EXPECT_FALSE(plat::sys::WriteMinidump(readOnly, crash));
    ::close(readOnly);
}

}  // namespace
