/*
 * Turns a fatal signal into a dump file and a started reporter process. InstallCrashFilter does
 * the work that may allocate, and CrashFilter then runs on static and stack buffers, building its
 * texts with the SafeAppend helpers. The dump is written first; then its name and the exception
 * code go into the shared report record, whose line becomes the reporter's argument.
 */
#include "app/crash_filter.h"

#include "app/crash_report.h"
#include "platform/base/files.h"
#include "platform/sys/crash_handler.h"
#include "platform/ui/msgbox.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kDumpVersion = "-3.6.1.8-";

// Prepared before any crash: the handler may not allocate.
char g_reporterPath[PATH_MAX + 1];
// Null until InstallCrashFilter has run; CrashFilter then still writes the dump but starts no
// reporter.
CrashReportInfo* g_report = nullptr;
// Static, so its 13 * 512 + 16 = 6672 bytes take no room on the stack the handler runs on.
char g_line[CrashReportInfo::kLineBytes];
char g_dumpPath[PATH_MAX + 64];
std::atomic<int> g_calls{0};

void Filter(const plat::sys::CrashContext& crash) { CrashFilter(&crash); }

}  // namespace

void FormatDumpSuffix(char* out, std::size_t capacity, const plat::sys::CivilTime& t)
{
    std::size_t pos = 0;
    out[0] = '\0';
    plat::sys::SafeAppend(out, capacity, &pos, kDumpVersion);
    plat::sys::SafeAppendInt(out, capacity, &pos, t.year);
    for (int v : {t.month, t.day, t.hour, t.minute, t.second}) {
        plat::sys::SafeAppend(out, capacity, &pos, "-");
        plat::sys::SafeAppendInt(out, capacity, &pos, v, 2);
    }
    plat::sys::SafeAppend(out, capacity, &pos, ".dmp");
}

int CrashFilter(const plat::sys::CrashContext* crash)
{
    // fetch_add returns the count before the call, so when two threads crash together just one of
    // them sees 0 and goes on. The count is never reset.
    if (g_calls.fetch_add(1) > 0) return 1;
    if (!crash) {
        MessageBoxW(nullptr, u"程序出现异常需要关闭，给您带来不便，敬请谅解\n请在程序关闭后重新登录。\n谢谢!",
                    u"视频社区", MB_ICONERROR);
        return 1;
    }
    const char* exe = plat::sys::CrashExecutablePath();
    if (!exe || !*exe) return 1;

    char suffix[96];
    FormatDumpSuffix(suffix, sizeof suffix, plat::sys::CrashLocalTime());
    std::size_t pos = 0;
    g_dumpPath[0] = '\0';
    plat::sys::SafeAppend(g_dumpPath, sizeof g_dumpPath, &pos, exe);
    plat::sys::SafeAppend(g_dumpPath, sizeof g_dumpPath, &pos, suffix);

    char code[24];
    pos = 0;
    code[0] = '\0';
    plat::sys::SafeAppendInt(code, sizeof code, &pos, plat::sys::ExceptionCodeOfSignal(crash->signal));
    // The report names the dump file as it lies beside the executable, so the reporter (started
    // in that folder) finds what it is told to send.
    const char* exeName = exe;
    // Keeps what follows the last slash: "/opt/app/client" gives "client", and a path without a
    // slash stays whole.
    for (const char* c = exe; *c; ++c) {
        if (*c == '/') exeName = c + 1;
    }
    char dumpName[NAME_MAX + 1];
    pos = 0;
    dumpName[0] = '\0';
    plat::sys::SafeAppend(dumpName, sizeof dumpName, &pos, exeName);
    plat::sys::SafeAppend(dumpName, sizeof dumpName, &pos, suffix);

    // The dump holds the process's memory: readable by its user alone.
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a dump the report would name a file that does not exist, so no reporter is started.
    // A symbolic link at that name also ends here, because of O_NOFOLLOW.
    if (fd < 0) return 1;
    plat::sys::WriteMinidump(fd, *crash);
    ::close(fd);

    if (!g_report) return 1;
    // Both fields must be set before BuildReportLine, which reads them from the record.
    g_report->SetFieldRaw(4, code);
    g_report->SetFieldRaw(8, dumpName);
    g_report->BuildReportLine(g_line, sizeof g_line);
    if (g_reporterPath[0]) plat::sys::SpawnWithArgument(g_reporterPath, g_line);
    return 1;
}

bool InstallCrashFilter()
{
    // Forces the record to be constructed now; a first use inside the signal handler would run its
    // constructor there.
    g_report = &GetCrashReportInfo();
    const std::string reporter = plat::ResolvePath(std::u16string_view(u"\\dmprpt.exe"));
    // Strictly less, to leave a byte for the terminator. A longer path is stored as empty, and the
    // filter then skips the reporter but keeps the dump.
    if (reporter.size() < sizeof g_reporterPath) {
        std::memcpy(g_reporterPath, reporter.c_str(), reporter.size() + 1);
    } else {
        g_reporterPath[0] = '\0';
    }
    // Comes last, since the filter can run as soon as it is installed and needs the record and the
    // path.
    return plat::sys::InstallCrashHandler(&Filter);
}

bool LockCrashFilter() { return plat::sys::LockCrashHandler(); }
