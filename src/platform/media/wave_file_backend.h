// A wave backend over files and memory, for runs that must not depend on timing: capture streams
// read prepared PCM as fast as buffers are queued and then end (the buffer being filled comes
// back short); playback streams keep what is written, at once, or hold it back while playback
// is held so that buffers stay queued.
#pragma once

#include "platform/media/audio_backend.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// RIFF/WAVE with a PCM "fmt " chunk. Chunk lengths are checked against the file before use.
bool ReadWavFile(const std::string& path, WAVEFORMATEX& format, std::vector<std::uint8_t>& pcm);
bool ParseWav(const std::uint8_t* data, std::size_t size, WAVEFORMATEX& format, std::vector<std::uint8_t>& pcm);
bool WriteWavFile(const std::string& path, const WAVEFORMATEX& format, const std::uint8_t* pcm, std::size_t bytes);

class WaveFileBackend : public IAudioBackend {
public:
    WaveFileBackend() = default;
    ~WaveFileBackend() override;

    // PCM that each capture stream opened from now on records, from its start. Raw data is
    // taken to be in whatever format the stream is opened with; a file's format must match.
    void SetCaptureData(std::vector<std::uint8_t> pcm);
    bool SetCaptureFile(const std::string& wavPath);

    // While held, playback streams accept no data: their buffers stay queued.
    void HoldPlayback(bool hold);
    // Every open and query fails while set (a device that refuses the format).
    void RefuseFormats(bool refuse);
    // When set, each playback stream writes "<folder>/play-<n>.wav" when it is closed.
    void SetOutputFolder(std::string folder);

    std::size_t PlaybackCount();
    // Bytes written so far to the n-th playback stream opened through this backend.
    std::vector<std::uint8_t> Played(std::size_t index);
    std::size_t CaptureCount();

    bool Supports(const WAVEFORMATEX& format, bool capture) override;
    std::unique_ptr<IPcmCapture> OpenCapture(const WAVEFORMATEX& format) override;
    std::unique_ptr<IPcmPlayback> OpenPlayback(const WAVEFORMATEX& format) override;

    struct Shared;  // state that outlives the streams' use of it

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

struct WaveFileBackend::Shared {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false;
    bool refuse = false;
    std::string folder;
    bool captureIsFile = false;
    WAVEFORMATEX captureFormat{};
    std::vector<std::uint8_t> capture;
    std::size_t captures = 0;
    std::vector<std::vector<std::uint8_t>> played;
};

}  // namespace plat
