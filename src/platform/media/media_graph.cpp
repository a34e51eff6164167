// The wave-out graph: the file's PCM in memory, one buffer queued from the current position, the
// buffer's return (not caused by a stop or a seek) queued as the completion event.
#include "platform/media/media_graph.h"

#include "platform/base/files.h"
#include "platform/media/wave.h"
#include "platform/media/wave_file_backend.h"
#include "platform/msg/msg.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace plat {
namespace {

// Guards the installed factory; Factory() returns a reference, so the lock must be held for as
// long as that reference is used.
std::mutex g_factoryLock;
MediaGraphFactory& Factory()
{
    static MediaGraphFactory f;
    return f;
}

// One file's PCM played as a single wave-out buffer. The public calls belong to the graph's own
// thread; the device's thread enters only through OnDevice, and shares with it just `stopping_`
// and the members under `lock_`. The device is opened by the first Run and stays open across stops
// and seeks.
class WaveOutGraph : public IMediaGraph {
public:
    WaveOutGraph() = default;
    // The device's callback carries `this`, so the device has to be gone before the members are.
    ~WaveOutGraph() override { CloseDevice(); }

    HRESULT RenderFile(const std::u16string& path) override
    {
        WAVEFORMATEX format{};
        std::vector<std::uint8_t> pcm;
        const std::string resolved = ResolvePath(path);
        if (!FileExists(resolved)) return VFW_E_NOT_FOUND;
        if (!ReadWavFile(resolved, format, pcm) || !IsPlainPcmFormat(format)) return VFW_E_UNSUPPORTED_STREAM;
        // Only after the new file has been read in full, so a failed load leaves the earlier one
        // playable. The device must close before `pcm_` is replaced, because the queued buffer
        // points into it and the device was opened with the old format.
        CloseDevice();
        format_ = format;
        pcm_ = std::move(pcm);
        startByte_ = 0;
        rendered_ = true;
        return S_OK;
    }

    HRESULT Run() override
    {
        if (!rendered_) return E_FAIL;
        if (IsRunning()) return S_OK;
        if (!out_) {
            const MMRESULT r = waveOutOpen(&out_, WAVE_MAPPER, &format_, reinterpret_cast<DWORD_PTR>(&OnDevice),
                                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
            if (r != MMSYSERR_NOERROR) {
                out_ = nullptr;
                return E_FAIL;
            }
        }
        // `startByte_` moves only on a seek or a new file, so Run after the end or after a stop
        // starts again from the last position set.
        return QueueFrom(startByte_) ? S_OK : E_FAIL;
    }

    HRESULT Stop() override
    {
        StopDevice();
        return S_OK;
    }

    HRESULT put_CurrentPosition(double seconds) override
    {
        if (!rendered_) return E_FAIL;
        if (seconds < 0) return E_INVALIDARG;
        const double bytes = seconds * format_.nAvgBytesPerSec;
        // Clamps as a double before converting, since a conversion that does not fit the integer
        // is undefined. A position past the end becomes the end.
        std::size_t at = bytes >= static_cast<double>(pcm_.size()) ? pcm_.size() : static_cast<std::size_t>(bytes);
        // Rounds down to a whole sample frame, or the channels would be swapped or the samples
        // split. At 176400 bytes a second with 4-byte frames, 0.1234 s gives byte 21767, which
        // becomes 21764.
        at -= at % format_.nBlockAlign;
        startByte_ = at;
        if (IsRunning()) return QueueFrom(at) ? S_OK : E_FAIL;
        return S_OK;
    }

    HRESULT get_Duration(double* seconds) override
    {
        if (!seconds) return E_POINTER;
        if (!rendered_) return E_FAIL;
        *seconds = static_cast<double>(pcm_.size()) / format_.nAvgBytesPerSec;
        return S_OK;
    }

    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2) override
    {
        if (!code || !param1 || !param2) return E_POINTER;
        std::lock_guard<std::mutex> lock(lock_);
        if (events_.empty()) return E_ABORT;
        *code = events_.front();
        *param1 = 0;
        *param2 = 0;
        events_.pop_front();
        return S_OK;
    }

    // Nothing to free: GetEvent hands out zero for both parameters.
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }

    HRESULT SetNotifyWindow(HWND hwnd, UINT message, LONG_PTR instance) override
    {
        // The three values change under one lock so that the device's thread cannot post with a
        // mix of old and new. Events queued before this call are not posted again.
        std::lock_guard<std::mutex> lock(lock_);
        notify_ = hwnd;
        notifyMessage_ = message;
        notifyInstance_ = instance;
        return S_OK;
    }

private:
    bool IsRunning()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return running_;
    }

    // The device's thread: a buffer came back. Only a buffer that played to its end counts.
    static void OnDevice(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
    {
        if (msg != WOM_DONE) return;
        auto* self = reinterpret_cast<WaveOutGraph*>(instance);
        if (self->stopping_.load()) return;
        self->Complete();
    }

    // Records the end of the stream. It runs on the device's thread when a buffer finishes, or on
    // the caller's when QueueFrom has nothing to play.
    void Complete()
    {
        HWND hwnd = nullptr;
        UINT message = 0;
        LONG_PTR instance = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            running_ = false;
            events_.push_back(EC_COMPLETE);
            hwnd = notify_;
            message = notifyMessage_;
            instance = notifyInstance_;
        }
        // Posted after the event is in the queue, so the window finds it when the message arrives,
        // and outside the lock.
        if (hwnd) PostMessageW(hwnd, message, 0, instance);
    }

    // Throws away what is queued; the device's callbacks for it have run when this returns.
    void StopDevice()
    {
        if (!out_) return;
        // waveOutReset hands the unfinished buffer back as WOM_DONE, the same message as a natural
        // end; the flag tells OnDevice to ignore it. `lock_` is not held here, because a callback
        // already in Complete needs it to finish.
        stopping_ = true;
        waveOutReset(out_);
        stopping_ = false;
        if (header_.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &header_, sizeof(header_));
        header_ = WAVEHDR{};
        std::lock_guard<std::mutex> lock(lock_);
        running_ = false;
    }

    // Stops first, because a wave-out device does not close while a buffer is still queued.
    void CloseDevice()
    {
        if (!out_) return;
        StopDevice();
        waveOutClose(out_);
        out_ = nullptr;
    }

    // Starts playback at byte `at`, replacing whatever is queued; Run and a seek during playback
    // both come through here. Expects an open device.
    bool QueueFrom(std::size_t at)
    {
        StopDevice();
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Set before the write: a short buffer can finish on the device's thread before
            // waveOutWrite returns, and setting it afterwards would overwrite the false from
            // Complete.
            running_ = true;
        }
        // There is no data left to queue, so the end is reported at once and the caller still gets
        // its completion event.
        if (at >= pcm_.size()) {
            Complete();
            return true;
        }
        header_.lpData = reinterpret_cast<char*>(pcm_.data() + at);
        header_.dwBufferLength = static_cast<DWORD>(pcm_.size() - at);
        if (waveOutPrepareHeader(out_, &header_, sizeof(header_)) != MMSYSERR_NOERROR ||
            waveOutWrite(out_, &header_, sizeof(header_)) != MMSYSERR_NOERROR) {
            header_ = WAVEHDR{};
            std::lock_guard<std::mutex> lock(lock_);
            running_ = false;
            return false;
        }
        return true;
    }

    WAVEFORMATEX format_{};
    std::vector<std::uint8_t> pcm_;
    bool rendered_ = false;
    std::size_t startByte_ = 0;
    HWAVEOUT out_ = nullptr;
    WAVEHDR header_{};
    std::atomic<bool> stopping_{false};

    std::mutex lock_;  // what the device's thread touches
    bool running_ = false;
    std::deque<long> events_;
    HWND notify_ = nullptr;
    UINT notifyMessage_ = 0;
    LONG_PTR notifyInstance_ = 0;
};

}  // namespace

std::unique_ptr<IMediaGraph> CreateWaveOutGraph() { return std::make_unique<WaveOutGraph>(); }

std::unique_ptr<IMediaGraph> CreateMediaGraph()
{
    // Copied under the lock but called outside it, so a factory may itself call CreateMediaGraph
    // or SetMediaGraphFactory without deadlock.
    MediaGraphFactory f;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        f = Factory();
    }
    return f ? f() : CreateWaveOutGraph();
}

void SetMediaGraphFactory(MediaGraphFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    Factory() = std::move(factory);
}

}  // namespace plat
