#include "foundation/util/browser.h"

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kPlaceholders[] = {"%1", "%u", "%U", "%f", "%F"};

std::vector<char*> ArgvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts the program (looked up in PATH) and reaps it in the background. 0 or an errno value.
int SpawnDetached(std::vector<std::string> args)
{
    if (args.empty() || args[0].empty()) return ENOENT;
    const std::string program = args[0];
    args.erase(args.begin());
    const int pid = plat::StartProcess(program, args);
    if (pid < 0) return ENOENT;
    std::thread([pid] { plat::WaitProcess(pid); }).detach();
    return 0;
}

// Runs a short query program and returns its standard output (at most 4 KiB, 5 s).
bool RunForOutput(std::vector<std::string> args, std::string& output)
{
    output.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = ArgvOf(args);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < 4096) output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The output has ended; the program may still need a moment to exit.
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

// The Exec line of the default web browser's desktop entry.
bool DefaultBrowserCommand(std::string& command)
{
    std::string id;
    if (!RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/http"}, id) || plat::Trim(id).empty()) {
        if (!RunForOutput({"xdg-mime", "query", "default", "text/html"}, id)) return false;
    }
    id = plat::Trim(id);
    if (id.empty() || id.find('/') != std::string::npos) return false;

    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    folders.push_back(EnvOr("XDG_DATA_HOME", home != nullptr ? std::string(home) + "/.local/share" : std::string()));
    const std::string dirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t colon = dirs.find(':', start);
        const std::size_t end = colon == std::string::npos ? dirs.size() : colon;
        if (end > start) folders.push_back(dirs.substr(start, end - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::string entry;
        if (!plat::ReadFile(folder + "/applications/" + id, entry)) continue;
        bool inMainGroup = false;
        std::size_t pos = 0;
        while (pos < entry.size()) {
            std::size_t eol = entry.find('\n', pos);
            if (eol == std::string::npos) eol = entry.size();
            const std::string line = plat::Trim(std::string_view(entry).substr(pos, eol - pos));
            pos = eol + 1;
            if (!line.empty() && line[0] == '[') {
                inMainGroup = line == "[Desktop Entry]";
            } else if (inMainGroup && line.compare(0, 5, "Exec=") == 0) {
                command = line.substr(5);
                return !command.empty();
            }
        }
    }
    return false;
}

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

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::string current;
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < line.size() &&
                (line[i + 1] == '"' || line[i + 1] == '`' || line[i + 1] == '$' || line[i + 1] == '\\')) {
                current.push_back(line[++i]);
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current.push_back(c);
            }
        } else if (c == '"') {
            inQuotes = true;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            current.push_back(line[++i]);
            inWord = true;
        } else if (plat::IsAsciiSpace(static_cast<unsigned char>(c))) {
            if (inWord) args.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) args.push_back(std::move(current));

    std::vector<std::string> kept;
    for (auto& a : args) {
        if (a == "%%") {
            kept.push_back("%");
        } else if (a.size() == 2 && a[0] == '%') {
            continue;  // a field code with nothing to fill in
        } else {
            kept.push_back(std::move(a));
        }
    }
    return kept;
}

DWORD OpenUrlInBrowser(const std::u16string& url)
{
    if (url.empty()) return kBrowserEmptyUrl;
    const std::string address = plat::Utf16ToUtf8(url);
    // Passed as its own argument, an address cannot become a command, but one that starts with
    // '-' would still read as an option of the launched program.
    if (address[0] == '-') return kBrowserRefusedUrl;

    if (SpawnDetached({"xdg-open", address}) == 0) return kBrowserLaunched;

    std::string command;
    if (!DefaultBrowserCommand(command)) return kBrowserNotFound;
    std::vector<std::string> args = SplitCommandLine(CutBrowserCommand(command));
    if (args.empty()) return kBrowserNotFound;
    args.push_back(address);
    return SpawnDetached(std::move(args)) == 0 ? kBrowserLaunched : kBrowserNotFound;
}
