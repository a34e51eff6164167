// A short PCM WAV for the graph tests: a ramp whose bytes tell every position apart.
#pragma once

#include "platform/media/wave.h"
#include "platform/media/wave_file_backend.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace graphtest {

inline std::vector<std::uint8_t> Ramp(std::size_t frames)
{
    std::vector<std::uint8_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return pcm;
}

inline std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("orma_graph_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Takes events until `code` arrives or `realMs` of real time pass (the device plays on its own
// thread; nothing here sleeps).
template <typename Graph>
bool AwaitEvent(Graph& graph, long code, int realMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
        long c = 0;
        LONG_PTR a = 0, b = 0;
        if (graph.GetEvent(&c, &a, &b) == 0) {
            graph.FreeEventParams(c, a, b);
            if (c == code) return true;
        } else {
            std::this_thread::yield();
        }
    }
    return false;
}

}  // namespace graphtest
