// Names the calling thread, so that per-thread listings (/proc, top -H, debuggers, benchmarks)
// say which part of the program spends the time.
#pragma once

namespace plat {

// Which thread calls: the thread to be named, at its start. The kernel keeps at most 15
// characters; a longer name is cut to them.
void SetCurrentThreadName(const char* name);

}  // namespace plat
