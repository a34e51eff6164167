// What Qt and the libraries over it (the web engine, the platform plugins) say while the program
// runs: diagnostics for whoever looks into the program, which the member can do nothing about.
// They go to the debugger output (platform/base/debug_output.h), as the media libraries' lines
// do, and reach the terminal only with ORMA_DEBUG_OUTPUT set. A fatal message, after which Qt
// ends the program, still goes to the standard error stream.
#pragma once

namespace plat::ui {

// Installs the handler of Qt's messages, before anything of Qt runs: the program's entry calls
// it first, so that what the QApplication and the web engine say when they start goes there too.
// Which thread calls: the main thread, once.
void RouteQtMessages();

}  // namespace plat::ui
