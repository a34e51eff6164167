// The updater beside the program. The original client starts "OMupdate.exe" from its folder;
// here the program to start is named by the environment variable ORMA_UPDATER (unset or empty:
// nothing is started, and one log line says so). It gets six arguments: "*<client version>",
// "*<run folder>", "*<update address>", "*<application name>", "*<run folder>/<program file>"
// and "*2" after a login, "*1" when the server asks for a newer version. Running and kill checks
// use the started program's file name.
//
// Which thread calls: the UI thread.
#pragma once

#include <string>
#include <vector>

enum class UpdaterReason { kAfterLogin, kNewVersion };

// The program ORMA_UPDATER names; empty when none is configured.
std::string UpdaterProgram();
// The argument vector for a reason (without the program itself).
std::vector<std::string> UpdaterArguments(UpdaterReason reason);
// True when a process with the configured program's file name runs (false when none is set).
bool UpdaterRunning();
// Ends every process with the configured program's file name.
void KillUpdater();
// Starts the configured program; false when none is configured or it could not be started.
bool StartUpdater(UpdaterReason reason);
// Ends the process at once with `code` (an exit status of 255 for -1), without the shut-down
// sequence: the updater replaces the program's files.
[[noreturn]] void ExitAtOnce(int code);
