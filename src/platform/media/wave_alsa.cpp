// The ALSA backend of wave-in and wave-out. Streams are opened non-blocking so that a reset or a
// close never waits behind a device that has stopped delivering: every wait is a short poll that
// re-checks the abort flag.
#include "platform/media/audio_backend.h"
#include "platform/media/library_messages.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plat {
namespace {

constexpr snd_pcm_uframes_t kPeriodFrames = 1024;
constexpr snd_pcm_uframes_t kBufferFrames = 4 * kPeriodFrames;
constexpr int kPollMs = 10;

// ALSA's configuration is global state of the library; opening streams from several threads at
// once is serialised here.
std::mutex& AlsaOpenMutex()
{
    static std::mutex m;
    return m;
}

class AlsaStream {
public:
    ~AlsaStream()
    {
        if (pcm_) snd_pcm_close(pcm_);
    }

    bool Open(const std::string& device, snd_pcm_stream_t dir, const WAVEFORMATEX& f)
    {
        std::lock_guard<std::mutex> lk(AlsaOpenMutex());
        if (snd_pcm_open(&pcm_, device.c_str(), dir, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        frameBytes_ = f.nBlockAlign;
        rate_ = f.nSamplesPerSec;
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = f.nSamplesPerSec;
        int dirArg = 0;
        snd_pcm_uframes_t period = kPeriodFrames;
        snd_pcm_uframes_t buffer = kBufferFrames;
        const snd_pcm_format_t fmt = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm_, hw, fmt) < 0 ||
            snd_pcm_hw_params_set_channels(pcm_, hw, f.nChannels) < 0 ||
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
            snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, &dirArg) < 0 || rate != f.nSamplesPerSec ||
            snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dirArg) < 0 ||
            snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) < 0 || snd_pcm_hw_params(pcm_, hw) < 0) {
            return false;
        }
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, &dirArg);
        bufferFrames_ = buffer;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm_, sw) < 0) return false;
        // Playback starts with the first period written, not with a full buffer.
        if (dir == SND_PCM_STREAM_PLAYBACK) snd_pcm_sw_params_set_start_threshold(pcm_, sw, period);
        snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
        return snd_pcm_sw_params(pcm_, sw) >= 0;
    }

    void WaitReady()
    {
        if (snd_pcm_wait(pcm_, kPollMs) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }

    snd_pcm_t* pcm_ = nullptr;
    unsigned frameBytes_ = 1;
    unsigned rate_ = 0;
    snd_pcm_uframes_t bufferFrames_ = kBufferFrames;
};

class AlsaCapture : public IPcmCapture {
public:
    explicit AlsaCapture(std::unique_ptr<AlsaStream> s) : s_(std::move(s)) { }
    bool Start() override
    {
        snd_pcm_drop(s_->pcm_);
        if (snd_pcm_prepare(s_->pcm_) < 0) return false;
        return snd_pcm_start(s_->pcm_) >= 0;
    }
    void Stop() override { snd_pcm_drop(s_->pcm_); }
    int Read(void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
    {
        const snd_pcm_uframes_t frames = bytes / s_->frameBytes_;
        if (frames == 0) return 0;
        int failures = 0;
        while (!abort) {
            const snd_pcm_sframes_t r = snd_pcm_readi(s_->pcm_, data, frames);
            if (r > 0) return static_cast<int>(r * s_->frameBytes_);
            if (r == 0 || r == -EAGAIN) {
                s_->WaitReady();
                continue;
            }
            // An overrun (the callback thread fell behind) or a suspend: start over.
            if (++failures > 50 || snd_pcm_recover(s_->pcm_, static_cast<int>(r), 1) < 0) return -1;
            snd_pcm_start(s_->pcm_);
        }
        return 0;
    }

private:
    std::unique_ptr<AlsaStream> s_;
};

class AlsaPlayback : public IPcmPlayback {
public:
    explicit AlsaPlayback(std::unique_ptr<AlsaStream> s) : s_(std::move(s)) { }
    bool Write(const void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        snd_pcm_uframes_t left = bytes / s_->frameBytes_;
        int failures = 0;
        while (left > 0) {
            if (abort) return false;
            const snd_pcm_sframes_t r = snd_pcm_writei(s_->pcm_, p, left);
            if (r > 0) {
                left -= static_cast<snd_pcm_uframes_t>(r);
                p += r * s_->frameBytes_;
                continue;
            }
            if (r == 0 || r == -EAGAIN) {
                s_->WaitReady();
                continue;
            }
            // An underrun between buffers is normal for a stream fed by the network.
            if (++failures > 50 || snd_pcm_recover(s_->pcm_, static_cast<int>(r), 1) < 0) return false;
        }
        return true;
    }
    void WaitPlayed(const std::atomic<bool>& abort, bool (*moreData)(void*), void* ctx) override
    {
        // The delay (frames written but not yet heard) is what the device reports reliably;
        // the available space is not refreshed by every plugin. A device that stops reporting
        // progress is not waited for beyond twice its buffer and a second.
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(1000 + 2000 * s_->bufferFrames_ / (s_->rate_ ? s_->rate_ : 8000));
        for (;;) {
            if (abort || (moreData && moreData(ctx))) return;
            if (std::chrono::steady_clock::now() > limit) return;
            const snd_pcm_state_t st = snd_pcm_state(s_->pcm_);
            snd_pcm_sframes_t delay = 0;
            if (st == SND_PCM_STATE_PREPARED) {
                // Less than the start threshold was written: start it so it gets played.
                if (snd_pcm_delay(s_->pcm_, &delay) < 0 || delay <= 0) return;
                if (snd_pcm_start(s_->pcm_) < 0) return;
            } else if (st != SND_PCM_STATE_RUNNING) {
                return;  // underrun (all played), stopped or failed
            } else if (snd_pcm_delay(s_->pcm_, &delay) < 0 || delay <= 0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs / 2));
        }
    }
    void Drop() override
    {
        snd_pcm_drop(s_->pcm_);
        snd_pcm_prepare(s_->pcm_);
    }

private:
    std::unique_ptr<AlsaStream> s_;
};

class AlsaBackend : public IAudioBackend {
public:
    explicit AlsaBackend(std::string device) : device_(std::move(device)) { }
    bool Supports(const WAVEFORMATEX& format, bool capture) override
    {
        if (!IsPlainPcmFormat(format)) return false;
        AlsaStream probe;
        return probe.Open(device_, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, format);
    }
    std::unique_ptr<IPcmCapture> OpenCapture(const WAVEFORMATEX& format) override
    {
        auto s = std::make_unique<AlsaStream>();
        if (!IsPlainPcmFormat(format) || !s->Open(device_, SND_PCM_STREAM_CAPTURE, format)) return nullptr;
        return std::make_unique<AlsaCapture>(std::move(s));
    }
    std::unique_ptr<IPcmPlayback> OpenPlayback(const WAVEFORMATEX& format) override
    {
        auto s = std::make_unique<AlsaStream>();
        if (!IsPlainPcmFormat(format) || !s->Open(device_, SND_PCM_STREAM_PLAYBACK, format)) return nullptr;
        return std::make_unique<AlsaPlayback>(std::move(s));
    }

private:
    std::string device_;
};

std::mutex g_backendMutex;
IAudioBackend* g_backend = nullptr;

IAudioBackend& DefaultBackend()
{
    static std::unique_ptr<IAudioBackend> def = [] {
        const char* dev = std::getenv("ORMA_AUDIO_DEVICE");
        return MakeAlsaBackend(dev && *dev ? dev : "default");
    }();
    return *def;
}

}  // namespace

std::unique_ptr<IAudioBackend> MakeAlsaBackend(const std::string& device)
{
    RouteMediaLibraryMessages();
    return std::make_unique<AlsaBackend>(device);
}

IAudioBackend& AudioBackend()
{
    std::lock_guard<std::mutex> lk(g_backendMutex);
    return g_backend ? *g_backend : DefaultBackend();
}

void SetAudioBackend(IAudioBackend* backend)
{
    std::lock_guard<std::mutex> lk(g_backendMutex);
    g_backend = backend;
}

}  // namespace plat
