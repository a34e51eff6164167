// The member's environment, kept apart from what the program and its libraries do to their own.
// The program sets variables for the libraries it runs on (the web engine's switches, the X
// plugin's OpenGL part), and the libraries set some of their own; the programs it starts for the
// member (his browser through the desktop's opener, the updater, the crash reporter, a fireworks
// player) start with the environment the member started the program with. A variable that the
// program took away since (a start-up notice meant for the program alone) stays away.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Keeps the environment as it is now as the member's: the program's entry calls it first. A
// later call changes nothing. Which thread calls: the main thread, before other threads start.
void KeepMemberEnvironment();

// The environment for a program started for the member, as "NAME=value" entries: each variable
// of the member's environment that this process still has, with the member's value; none that
// the process added. Without KeepMemberEnvironment, this process's environment. Which thread
// calls: any.
std::vector<std::string> MemberEnvironment();

// Turns this process's environment into MemberEnvironment's, in place and without allocating:
// for a child between fork and exec (async-signal-safe), whose copy of the environment it
// changes.
void UseMemberEnvironmentInChild();

}  // namespace plat
