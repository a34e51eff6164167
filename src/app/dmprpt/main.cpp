// dmprpt.exe: the crash reporter. The crashed client starts it with its report line; it appends
// the line and the dump's name to "crashreports.log" beside itself and tells the member that the
// program ended. A line that is not a well-formed report ends it with 2 and nothing written.
#include "app/dmprpt/report_line.h"
#include "platform/base/files.h"
#include "platform/ui/msgbox.h"

#include <QApplication>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool AppendToLog(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == text.size();
}

bool CanShowWindows()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string line = argv[1];
    std::vector<std::string> fields;
    if (!ParseReportLine(line, fields)) return 2;

    const std::string folder = plat::ModuleFolder();
    AppendToLog(folder + "/crashreports.log", line + "\t" + fields[8] + "\n");

    const char16_t* text =
        u"程序意外终止，给您带来不便，敬请谅解\n为了更好地为您提供服务，请将该问题反馈给客服。\n谢谢!";
    if (std::getenv("ORMA_MSGBOX_SCRIPT")) {
        MessageBoxW(nullptr, text, u"视频社区", MB_ICONERROR | MB_OK);
    } else if (CanShowWindows()) {
        QApplication app(argc, argv);
        MessageBoxW(nullptr, text, u"视频社区", MB_ICONERROR | MB_OK);
    }
    return 0;
}
