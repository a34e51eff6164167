// The start-up trace: when the environment names a file (ORMA_STARTUP_TRACE), each step of the
// application's start-up and shut-down appends one line to it ("InitInstance 7", "ExitInstance
// 3 ..."), so a test or a member reporting a problem sees how far the program came and in what
// order. Without the switch nothing is written.
//
// Which thread calls: the UI thread.
#pragma once

#include <string_view>

// Appends "<phase> <step>" and, when given, a blank and `detail`.
void TraceStartupStep(std::string_view phase, int step, std::string_view detail = {});
