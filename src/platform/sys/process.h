// Processes: found and ended by executable name through /proc, started from an argument vector
// (never through a shell string, so no argument is ever interpreted) with the member's
// environment (platform/base/environment.h: none of the variables the program set for its own
// libraries). Which thread calls: any.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ProcessInfo {
    int pid;
    std::string name;  // executable file name, as the kernel reports it
};

// Every process of the machine; false when /proc cannot be read.
bool ListProcesses(std::vector<ProcessInfo>& out);
// Names compare lower-cased; a Windows-style ".exe" suffix on either side is ignored.
bool IsProcessNameRunning(const std::string& lowerName);
// Ends every process of that name but the calling one. Returns the number signalled, -1 when
// the list cannot be read.
int KillProcessesByName(const std::string& lowerName);
// Starts program with args (args[0] is not the program; it is added). Returns the pid, or -1.
int StartProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir = {});
// Waits for a child started by StartProcess; returns its exit status (128 + the signal number
// when a signal ended it), -1 on failure.
int WaitProcess(int pid);
// Asks, without waiting, whether a child started by StartProcess still runs: 1 while it runs,
// 0 once it has ended (it is then reaped, and its pid must not be asked again), -1 for a pid
// that is not a child of ours.
int PollProcess(int pid);

// Starts args[0] (a bare name is looked up on PATH) with the rest as its arguments, and reaps
// it on a background thread ("proc-reap"), so the caller never waits for it. 0 when started,
// otherwise ENOENT.
int StartDetachedProcess(std::vector<std::string> args);

// Runs a short query program (args as above) and collects its standard output, at most 4 KiB;
// its error output is discarded. True only when it exits with status 0 within five seconds; a
// program still running then is killed.
bool RunForOutput(const std::vector<std::string>& args, std::string& output);

}  // namespace plat
