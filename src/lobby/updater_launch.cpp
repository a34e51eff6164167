// Starting the updater stand-in.
#include "lobby/updater_launch.h"

#include "app/config_values.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/sys/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string BaseName(const std::string& path)
{
    // "/opt/tools/Run" gives "Run"; a path without a slash comes back whole, and one that ends in
    // a slash gives an empty name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Lower(const std::string& s) { return plat::ToLowerAscii(s); }

template <std::size_t N>
std::string FieldUtf8(const char16_t (&field)[N])
{
    return plat::Utf16ToUtf8(FieldText(field));
}

}  // namespace

std::string UpdaterProgram()
{
    const char* value = std::getenv("ORMA_UPDATER");
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // unset and empty both come out as the empty string that the callers test for.
    return value ? value : "";
}

std::vector<std::string> UpdaterArguments(UpdaterReason reason)
{
    const std::string folder = plat::ModuleFolder();
    return {
        "*3.6.1.8",
        "*" + folder,
        "*" + FieldUtf8(g_clientSettings.updateConfigUrl),
        "*" + FieldUtf8(g_clientSettings.appName),
        "*" + folder + "/" + FieldUtf8(g_clientSettings.appExe),
        reason == UpdaterReason::kAfterLogin ? "*2" : "*1",
    };
}

bool UpdaterRunning()
{
    const std::string program = UpdaterProgram();
    return !program.empty() && plat::IsProcessNameRunning(Lower(BaseName(program)));
}

void KillUpdater()
{
    const std::string program = UpdaterProgram();
    if (!program.empty()) plat::KillProcessesByName(Lower(BaseName(program)));
}

bool StartUpdater(UpdaterReason reason)
{
    const std::string program = UpdaterProgram();
    if (program.empty()) {
        std::fprintf(stderr, "orma: no updater configured (ORMA_UPDATER is not set): nothing started\n");
        return false;
    }
    std::vector<std::string> args = UpdaterArguments(reason);
    // The program's path goes in front as the first element, ahead of the six "*" arguments.
    args.insert(args.begin(), program);
    return plat::StartDetachedProcess(std::move(args)) == 0;
}

void ExitAtOnce(int code)
{
    // _exit skips exit handlers, static destructors and the flushing of stdio buffers, so pending
    // output is written out here first. The mask keeps the low byte: -1 becomes 255.
    std::fflush(nullptr);
    ::_exit(code & 0xFF);
}
