// The start-up trace file.
#include "shell/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void TraceStartupStep(std::string_view phase, int step, std::string_view detail)
{
    const char* path = std::getenv("ORMA_STARTUP_TRACE");
    if (!path || !*path) return;
    std::string line(phase);
    line += ' ';
    line += std::to_string(step);
    if (!detail.empty()) {
        line += ' ';
        line += detail;
    }
    line += '\n';
    // Opened per line, so every step is on disk even when the next one crashes.
    if (FILE* f = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}
