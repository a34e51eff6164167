// The media libraries' own messages (ALSA's at each device it cannot find, libav's about a
// damaged picture) go to the debugger output (debug_output.h), not to the member's terminal:
// they are diagnostics for whoever looks into the program, and the member can do nothing about
// them. What the member must know (no sound device at all) the windows tell him themselves.
#pragma once

#include <cstdarg>
#include <string>

namespace plat {

// Installs ALSA's error handler and libav's log callback, once per process; every opener of a
// sound device or a codec calls it first. Which thread calls: any.
void RouteMediaLibraryMessages();

// One library line (printf form) to the debugger output, with `prefix` before it and a line end
// after it when it has none.
void LibraryMessage(const std::string& prefix, const char* format, va_list args);

}  // namespace plat
