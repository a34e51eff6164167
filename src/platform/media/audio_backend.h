// Where wave-in and wave-out get their PCM devices: a process-wide backend. The default one is
// ALSA; tests install a file/memory backend (wave_file_backend.h) to run without timing, or an
// ALSA backend on a named device (for instance a PulseAudio sink of their own).
#pragma once

#include "platform/media/wave.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// A capture stream. Every call but the constructor-time open is made on the wave-in device's
// own thread; `abort` is raised by other threads to make a blocked Read return early.
class IPcmCapture {
public:
    virtual ~IPcmCapture() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Reads up to `bytes` (whole sample frames). Returns the bytes read (> 0), 0 when the
    // source has ended, -1 on a failure the stream cannot recover from, or 0 with `abort` set.
    virtual int Read(void* data, std::uint32_t bytes, const std::atomic<bool>& abort) = 0;
};

// A playback stream; same threading as IPcmCapture.
class IPcmPlayback {
public:
    virtual ~IPcmPlayback() = default;
    // Writes all of `bytes` at the device's pace. Returns false when aborted or failed (the rest
    // is dropped).
    virtual bool Write(const void* data, std::uint32_t bytes, const std::atomic<bool>& abort) = 0;
    // Blocks until everything written has been played, `abort` is raised or `moreData()` says a
    // further buffer is waiting to be written.
    virtual void WaitPlayed(const std::atomic<bool>& abort, bool (*moreData)(void*), void* ctx) = 0;
    // Throws away whatever is written but not played yet.
    virtual void Drop() = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Whether a stream of this format can be opened (WAVE_FORMAT_QUERY).
    virtual bool Supports(const WAVEFORMATEX& format, bool capture) = 0;
    // Null when the device cannot be opened with this format.
    virtual std::unique_ptr<IPcmCapture> OpenCapture(const WAVEFORMATEX& format) = 0;
    virtual std::unique_ptr<IPcmPlayback> OpenPlayback(const WAVEFORMATEX& format) = 0;
};

// The backend that devices opened from now on use. Which thread calls: any.
IAudioBackend& AudioBackend();
// Installs a backend (null restores the default ALSA one); the caller keeps it alive while
// devices opened through it exist.
void SetAudioBackend(IAudioBackend* backend);

class ScopedAudioBackend {
public:
    explicit ScopedAudioBackend(IAudioBackend& b) { SetAudioBackend(&b); }
    ~ScopedAudioBackend() { SetAudioBackend(nullptr); }
    ScopedAudioBackend(const ScopedAudioBackend&) = delete;
    ScopedAudioBackend& operator=(const ScopedAudioBackend&) = delete;
};

// ALSA on a named PCM device ("default", "pulse", "pulse:DEVICE=name", "hw:0"). The default
// backend uses the device named by the environment variable ORMA_AUDIO_DEVICE, else "default".
// Periods are 1024 sample frames.
std::unique_ptr<IAudioBackend> MakeAlsaBackend(const std::string& device);

}  // namespace plat
