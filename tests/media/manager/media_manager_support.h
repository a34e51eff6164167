// Test-side helpers shared by the media manager test and its benchmark: a sine tone in the
// microphone's format and a microphone that delivers prepared PCM at the pace of a real one.
#pragma once

#include "platform/media/audio_backend.h"
#include "platform/media/wave_file_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace mediatest {

// `frames` frames of a `freq` Hz sine, 16-bit stereo at 22050 Hz, both channels alike.
inline std::vector<std::uint8_t> Tone(double freq, std::size_t frames)
{
    std::vector<std::uint8_t> out(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<std::int16_t>(std::lround(10000.0 * std::sin(2 * std::numbers::pi * freq * i / 22050)));
        for (int c = 0; c < 2; ++c) {
            out[i * 4 + c * 2] = static_cast<std::uint8_t>(s & 0xFF);
            out[i * 4 + c * 2 + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
        }
    }
    return out;
}

// What a played stream (16-bit stereo at 22050 Hz, left channel read) sounds like: the share of
// loud samples and the frequency its zero crossings give.
struct PlayedTone {
    double loudShare = 0;
    double hz = 0;
};
inline PlayedTone MeasurePlayed(const std::vector<std::uint8_t>& played)
{
    PlayedTone t;
    const std::size_t frameCount = played.size() / 4;
    if (frameCount == 0) return t;
    std::size_t crossings = 0, loud = 0;
    std::int16_t prev = 0;
    for (std::size_t i = 0; i < frameCount; ++i) {
        const auto s = static_cast<std::int16_t>(played[i * 4] | (played[i * 4 + 1] << 8));
        if (std::abs(s) > 3000) ++loud;
        if ((prev < 0) != (s < 0)) ++crossings;
        prev = s;
    }
    t.loudShare = static_cast<double>(loud) / static_cast<double>(frameCount);
    t.hz = crossings / 2.0 / (static_cast<double>(frameCount) / 22050.0);
    return t;
}

// A microphone at the pace of a real one (one buffer's worth of time per read), over prepared
// PCM; playback goes to the file backend.
class PacedCaptureBackend : public plat::IAudioBackend {
public:
    PacedCaptureBackend(plat::WaveFileBackend& playback, std::vector<std::uint8_t> pcm)
        : playback_(playback), pcm_(std::move(pcm))
    { }
    bool Supports(const WAVEFORMATEX& f, bool capture) override { return playback_.Supports(f, capture); }
    std::unique_ptr<plat::IPcmPlayback> OpenPlayback(const WAVEFORMATEX& f) override
    {
        return playback_.OpenPlayback(f);
    }
    std::unique_ptr<plat::IPcmCapture> OpenCapture(const WAVEFORMATEX& f) override
    {
        if (!plat::IsPlainPcmFormat(f)) return nullptr;
        return std::make_unique<Stream>(pcm_, f.nAvgBytesPerSec);
    }

private:
    class Stream : public plat::IPcmCapture {
    public:
        Stream(const std::vector<std::uint8_t>& pcm, DWORD bytesPerSecond) : pcm_(pcm), rate_(bytesPerSecond) { }
        bool Start() override { return true; }
        void Stop() override { }
        int Read(void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
        {
            const std::size_t n = std::min<std::size_t>(bytes, pcm_.size() - pos_);
            if (n == 0) return 0;
            const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(n * 1000000 / rate_);
            // Sleeps in slices short enough to notice an abort, long enough to cost nothing
            // against the chain being measured.
            for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now()) {
                if (abort) return 0;
                std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(25)));
            }
            std::memcpy(data, pcm_.data() + pos_, n);
            pos_ += n;
            return static_cast<int>(n);
        }

    private:
        const std::vector<std::uint8_t>& pcm_;
        DWORD rate_;
        std::size_t pos_ = 0;
    };

    plat::WaveFileBackend& playback_;
    std::vector<std::uint8_t> pcm_;
};

}  // namespace mediatest
