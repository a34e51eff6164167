// Helpers shared by the audio tests: signals, a collecting node, temp folders, a naive DFT.
#pragma once

#include "media/audio/media_node.h"

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest {

// Interleaved 16-bit sine on every channel.
inline std::vector<std::uint8_t> Sine(double freq, unsigned rate, unsigned channels, std::size_t frames,
                                      double amplitude = 12000.0)
{
    std::vector<std::uint8_t> out(frames * channels * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * freq * i / rate)));
        for (unsigned c = 0; c < channels; ++c) {
            out[(i * channels + c) * 2] = static_cast<std::uint8_t>(s & 0xFF);
            out[(i * channels + c) * 2 + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
        }
    }
    return out;
}

inline std::int16_t SampleAt(const std::uint8_t* pcm, std::size_t index)
{
    return static_cast<std::int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
}

// The bin (1..256) of the strongest line among 512 samples of one channel.
int PeakBin(const std::vector<double>& samples512);

// Naive DFT, the independent reference of the FFT.
inline void NaiveDft(const double* x, double* re, double* im, int n = 512)
{
    for (int k = 0; k < n; ++k) {
        long double sr = 0, si = 0;
        for (int t = 0; t < n; ++t) {
            const long double a = -2.0L * std::numbers::pi_v<long double> * k * t / n;
            sr += x[t] * std::cos(a);
            si += x[t] * std::sin(a);
        }
        re[k] = static_cast<double>(sr);
        im[k] = static_cast<double>(si);
    }
}

// A node that keeps what it is given.
class Collector : public CMediaNode {
public:
    bool full = false;
    bool IsFull() override { return full; }
    void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override
    {
        std::lock_guard<std::mutex> lk(m);
        frames.emplace_back(data, data + length);
        kinds.push_back(kind);
        stamps.push_back(timestamp);
        cv.notify_all();
    }
    void Output(DWORD, const BYTE*, DWORD, DWORD) override { }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lk(m);
        return frames.size();
    }
    // Bounded wait on a real event.
    bool WaitFor(std::size_t n, int ms = 10000)
    {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return frames.size() >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<DWORD> kinds;
    std::vector<DWORD> stamps;
};

// A unique folder under the temp directory, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orma-audio-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Runs a command and returns its standard output; `ok` is its success.
inline std::string Run(const std::string& cmd, bool* ok = nullptr)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        if (ok) *ok = false;
        return out;
    }
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (ok) *ok = rc == 0;
    return out;
}

// ADTS framing of raw AAC-LC frames (for ffprobe and other readers).
inline std::vector<std::uint8_t> WrapAdts(const std::vector<std::vector<std::uint8_t>>& frames, int rateIndex,
                                          int channels)
{
    std::vector<std::uint8_t> out;
    for (const auto& f : frames) {
        const std::size_t len = f.size() + 7;
        const std::uint8_t h[7] = {0xFF,
                                   0xF1,
                                   static_cast<std::uint8_t>((1 << 6) | (rateIndex << 2) | (channels >> 2)),
                                   static_cast<std::uint8_t>(((channels & 3) << 6) | ((len >> 11) & 3)),
                                   static_cast<std::uint8_t>((len >> 3) & 0xFF),
                                   static_cast<std::uint8_t>(((len & 7) << 5) | 0x1F),
                                   0xFC};
        out.insert(out.end(), h, h + 7);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace audiotest
