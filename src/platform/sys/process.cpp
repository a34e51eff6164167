/*
 * Reads the process table from /proc and starts, waits for and ends programs with POSIX calls.
 * Scan turns the numeric folders of /proc into entries, which the listing, the name query and the
 * kill share; the latter two pass the wanted name through NormalName once and compare with
 * Matches. Starting goes through posix_spawn with an explicit argument vector and
 * MemberEnvironmentBlock. An ended child stays a zombie until it is reaped, so a pid from
 * StartProcess needs WaitProcess or PollProcess, while StartDetachedProcess and RunForOutput see
 * to that themselves.
 */
#include "platform/sys/process.h"

#include "platform/base/environment.h"
#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace plat {

namespace {

// The member's environment as posix_spawn takes it: a program the client starts for him gets
// none of the variables the client set for its own libraries.
class MemberEnvironmentBlock {
public:
    MemberEnvironmentBlock() : m_entries(MemberEnvironment())
    {
        // The pointers aim into the strings of m_entries, so they are taken once that vector is
        // complete; changing it later, or copying the object, would leave them aimed at the wrong
        // strings.
        for (std::string& e : m_entries) m_pointers.push_back(e.data());
        m_pointers.push_back(nullptr);
    }
    char* const* Get() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

bool IsNumber(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (!IsAsciiDigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

std::string Basename(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's short name from /proc/<pid>/stat ("pid (comm) state ..."), and its state letter.
bool ReadStat(int pid, std::string& comm, char& state)
{
    std::string stat;
    if (!ReadFile("/proc/" + std::to_string(pid) + "/stat", stat)) return false;
    auto open = stat.find('(');
    // The name may itself hold spaces and parentheses, so it runs from the first '(' to the last
    // ')'. For "12 (a) b) S 1" that gives "a) b", and the letter two places after the last ')' is
    // the state, S.
    auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    comm = stat.substr(open + 1, close - open - 1);
    state = close + 2 < stat.size() ? stat[close + 2] : '?';
    return true;
}

// The executable's file name; the kernel's short name (cut to 15 bytes) when the link cannot
// be read (kernel threads, processes of other users).
std::string ExeName(int pid, const std::string& comm)
{
    char buf[PATH_MAX];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0) return comm;
    std::string path(buf, static_cast<std::size_t>(n));
    // Linux adds this to the link's text once the running file has been removed or replaced;
    // without the cut the file name would not match the wanted one.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return Basename(path);
}

// Brings both sides of a comparison to one form: "/opt/Foo.EXE" becomes "foo". A name that is just
// ".exe" is kept, since more than 4 characters are needed.
std::string NormalName(const std::string& name)
{
    std::string n = ToLowerAscii(Basename(name));
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".exe") == 0) n.resize(n.size() - 4);
    return n;
}

struct Entry {
    int pid;
    std::string name;
    std::string comm;
};

bool Scan(std::vector<Entry>& out)
{
    out.clear();
    DIR* d = opendir("/proc");
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        if (!IsNumber(e->d_name)) continue;
        int pid = std::atoi(e->d_name);
        std::string comm;
        char state = '?';
        if (!ReadStat(pid, comm, state)) continue;   // ended meanwhile
        if (state == 'Z' || state == 'X') continue;  // ended, not yet reaped
        out.push_back({pid, ExeName(pid, comm), comm});
    }
    closedir(d);
    return true;
}

// The kernel keeps at most 15 bytes of a short name: one that long may be cut, and would let a
// shorter wanted name end a process whose real name only begins with it.
constexpr std::size_t kShortNameCut = 15;

bool Matches(const Entry& e, const std::string& wanted)
{
    // The executable decides first. The short name helps where the two differ, as for a script,
    // whose executable is its interpreter; at 15 bytes it is not used.
    if (NormalName(e.name) == wanted) return true;
    return e.comm.size() < kShortNameCut && NormalName(e.comm) == wanted;
}

}  // namespace

bool ListProcesses(std::vector<ProcessInfo>& out)
{
    std::vector<Entry> entries;
    out.clear();
    if (!Scan(entries)) return false;
    for (auto& e : entries) out.push_back({e.pid, std::move(e.name)});
    return true;
}

bool IsProcessNameRunning(const std::string& lowerName)
{
    const std::string wanted = NormalName(lowerName);
    if (wanted.empty()) return false;
    std::vector<Entry> entries;
    if (!Scan(entries)) return false;
    for (const auto& e : entries)
        if (Matches(e, wanted)) return true;
    return false;
}

int KillProcessesByName(const std::string& lowerName)
{
    const std::string wanted = NormalName(lowerName);
    std::vector<Entry> entries;
    if (!Scan(entries)) return -1;
    if (wanted.empty()) return 0;
    const int self = getpid();
    int signalled = 0;
    for (const auto& e : entries) {
        if (e.pid == self || !Matches(e, wanted)) continue;
        // Ending a process the Windows way is immediate, with no chance to refuse.
        if (kill(e.pid, SIGKILL) == 0) ++signalled;
    }
    return signalled;
}

int StartProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir)
{
    if (program.empty()) return -1;
    // Filled completely before the pointers are taken, because a growing vector would move its
    // strings and leave argv dangling.
    std::vector<std::string> argvStore;
    argvStore.reserve(args.size() + 1);
    argvStore.push_back(program);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // The change of folder happens in the child before the program is loaded, so the caller's own
    // working folder stays as it is.
    if (!workingDir.empty() && posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling even though we ignore SIGPIPE.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A child inherits the signal mask of the calling thread; the empty set keeps signals blocked
    // here from staying blocked there.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const MemberEnvironmentBlock environment;
    pid_t pid = -1;
    // A bare name is looked up on PATH (as a program name, never through a shell).
    int rc = program.find('/') == std::string::npos
                 ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environment.Get())
                 : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environment.Get());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

int WaitProcess(int pid)
{
    // waitpid takes 0 and negative values as groups of children, so the -1 of a failed start could
    // reap some unrelated child.
    if (pid <= 0) return -1;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int PollProcess(int pid)
{
    if (pid <= 0) return -1;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return 1;
        // The exit status is dropped here, so a later WaitProcess for this child cannot obtain it.
        if (r == pid) return 0;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

int StartDetachedProcess(std::vector<std::string> args)
{
    if (args.empty() || args[0].empty()) return ENOENT;
    const std::string program = args[0];
    args.erase(args.begin());
    const int pid = StartProcess(program, args);
    if (pid < 0) return ENOENT;
    std::thread([pid] {
        SetCurrentThreadName("proc-reap");
        WaitProcess(pid);
    }).detach();
    return 0;
}

bool RunForOutput(const std::vector<std::string>& args, std::string& output)
{
    output.clear();
    if (args.empty()) return false;
    std::vector<std::string> argvStore = args;
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps its standard output while the
    // original pipe ends close when the program loads.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const MemberEnvironmentBlock environment;
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.Get());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[512];
    for (;;) {
        // One deadline covers the reading and the exit below: after 3 seconds of output, poll gets
        // about 2000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the output, which can come only because the parent closed its own
        // write end above.
        if (n <= 0) break;
        // Past the cap the data is still read and dropped, so the program does not block on a full
        // pipe.
        if (output.size() < 4096) output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The output has ended; the program may still need a moment to exit.
    int status = 0;
    for (;;) {
        // Polled rather than waited for, so that a program that closed its output but runs on
        // still meets the deadline. After the kill a blocking wait reaps it.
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

}  // namespace plat
