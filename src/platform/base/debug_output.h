// The debugger output: status lines that nothing shows to the member (the media code's, and the
// messages of the libraries the program runs on: Qt's and the web engine's, ALSA's, libav's).
// They go to the standard error stream when ORMA_DEBUG_OUTPUT is set in the environment, and to a
// hook that tests install to read them.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Which thread calls: any.
void OutputDebugText(std::u16string_view text);

// Receives every line; null removes it. The hook is called with an internal lock held, so it
// must not output debug text itself.
using DebugOutputHook = void (*)(std::u16string_view text, void* user);
void SetDebugOutputHook(DebugOutputHook hook, void* user);

}  // namespace plat
