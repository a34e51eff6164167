#include "foundation/util/browser.h"

#include "platform/base/text.h"
#include "platform/sys/process.h"
#include "platform/sys/shell.h"

#include <algorithm>

namespace {

constexpr const char* kPlaceholders[] = {"%1", "%u", "%U", "%f", "%F"};

}  // namespace

std::string CutBrowserCommand(std::string_view command)
{
    std::size_t cut = std::string_view::npos;
    for (const char* ph : kPlaceholders) {
        const std::string quoted = std::string("\"") + ph + "\"";
        cut = std::min(cut, command.find(quoted));
    }
    if (cut == std::string_view::npos) {
        for (const char* ph : kPlaceholders) cut = std::min(cut, command.find(ph));
    }
    return std::string(cut == std::string_view::npos ? command : command.substr(0, cut));
}

std::string BuildBrowserCommandLine(std::string_view command, std::string_view url)
{
    std::string line = CutBrowserCommand(command);
    line += ' ';
    line += url;
    return line;
}

DWORD OpenUrlInBrowser(const std::u16string& url)
{
    if (url.empty()) return kBrowserEmptyUrl;
    const std::string address = plat::Utf16ToUtf8(url);
    // Passed as its own argument, an address cannot become a command, but one that starts with
    // '-' would still read as an option of the launched program.
    if (address[0] == '-') return kBrowserRefusedUrl;

    if (plat::OpenWithDesktop(address) == 0) return kBrowserLaunched;

    std::string command;
    if (!plat::DefaultBrowserCommand(command)) return kBrowserNotFound;
    // The address joins as one more argument after the split, so nothing in it is ever parsed.
    std::vector<std::string> args = plat::SplitCommandLine(CutBrowserCommand(command));
    if (args.empty()) return kBrowserNotFound;
    args.push_back(address);
    return plat::StartDetachedProcess(std::move(args)) == 0 ? kBrowserLaunched : kBrowserNotFound;
}
