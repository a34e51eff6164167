/*
 * Implements the wave-in and wave-out calls on top of the audio backend. An open call checks the
 * format, opens a backend stream, starts a device thread and enters the handle in a live set where
 * later calls look it up. Start, stop, pause and queue calls change flags or the buffer queue
 * under the device's mutex; the thread's Run loop does the reading or writing and hands buffers
 * back through Deliver. A buffer must be prepared before it is queued, and the queue must be empty
 * before a close succeeds.
 */
#include "platform/media/wave.h"

#include "platform/base/sync.h"
#include "platform/media/audio_backend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace {

// Live handles, so that a stale or foreign handle is refused instead of followed.
std::mutex g_handleMutex;
std::unordered_set<const void*> g_liveHandles;

void RegisterHandle(const void* h)
{
    std::lock_guard<std::mutex> lk(g_handleMutex);
    g_liveHandles.insert(h);
}
void UnregisterHandle(const void* h)
{
    std::lock_guard<std::mutex> lk(g_handleMutex);
    g_liveHandles.erase(h);
}
// Compares the address alone, so a stale pointer is never dereferenced here.
bool IsLive(const void* h)
{
    if (!h) return false;
    std::lock_guard<std::mutex> lk(g_handleMutex);
    return g_liveHandles.count(h) != 0;
}

// What wave-in and wave-out share: the buffer queue, the device thread and the reset handshake.
// The device thread is the only one that touches the backend stream after opening.
struct WaveDevice {
    std::mutex m;
    // Shared by the device thread and by callers waiting in RequestReset, hence notify_all:
    // notify_one could wake the wrong one.
    std::condition_variable cv;
    std::deque<WAVEHDR*> queue;
    bool closing = false;
    bool resetRequested = false;
    // A count, not a flag: a waiter that read 4 is released by 5, even if another reset is
    // requested before it wakes.
    std::uint64_t resetServed = 0;
    // Atomic because backend calls are handed it while m is not held. Set along with a stop, reset
    // or close request; Run clears it once a stop or reset is served.
    std::atomic<bool> abort{false};
    std::thread worker;
    std::thread::id workerId;
    DWORD blockAlign = 1;

    bool OnWorker() const { return std::this_thread::get_id() == workerId; }

    // Asks the device thread to hand back every queued buffer. From another thread this waits
    // until that is done; from the device thread (inside a callback) it is done as soon as the
    // callback returns.
    void RequestReset()
    {
        std::unique_lock<std::mutex> lk(m);
        resetRequested = true;
        abort = true;
        cv.notify_all();
        if (OnWorker()) return;
        // Read under the same lock that set the request, so the device thread cannot serve the
        // reset before the old count is known.
        const std::uint64_t seen = resetServed;
        cv.wait(lk, [&] { return resetServed != seen || closing; });
    }

    MMRESULT Prepare(WAVEHDR* hdr)
    {
        if (!hdr || !hdr->lpData) return MMSYSERR_INVALPARAM;
        std::lock_guard<std::mutex> lk(m);
        if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        hdr->dwFlags |= WHDR_PREPARED;
        hdr->dwFlags &= ~WHDR_DONE;
        return MMSYSERR_NOERROR;
    }
    MMRESULT Unprepare(WAVEHDR* hdr)
    {
        if (!hdr) return MMSYSERR_INVALPARAM;
        std::lock_guard<std::mutex> lk(m);
        // A queued header is still in the device thread's hands, so it must come back through
        // Deliver before it can be unprepared.
        if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        hdr->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    MMRESULT Queue(WAVEHDR* hdr)
    {
        if (!hdr || !hdr->lpData) return MMSYSERR_INVALPARAM;
        std::lock_guard<std::mutex> lk(m);
        if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        hdr->dwFlags = (hdr->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
        // Capture uses this count as its fill offset. A reused buffer that kept its old full count
        // would go straight back with stale data.
        hdr->dwBytesRecorded = 0;
        hdr->lpNext = nullptr;
        queue.push_back(hdr);
        cv.notify_all();
        return MMSYSERR_NOERROR;
    }
    // Ends the device thread; refused while buffers are queued or from the device thread.
    MMRESULT Shutdown()
    {
        {
            std::lock_guard<std::mutex> lk(m);
            // A thread cannot join itself, so a close from inside a callback is refused.
            if (OnWorker()) return MMSYSERR_ERROR;
            if (!queue.empty()) return WAVERR_STILLPLAYING;
            closing = true;
            abort = true;
            cv.notify_all();
        }
        // Joined after the block has released m, since the device thread needs m to see `closing`
        // and leave its loop.
        if (worker.joinable()) worker.join();
        return MMSYSERR_NOERROR;
    }
    // Rounds down to whole sample frames: 1003 bytes with a block align of 4 give 1003 - 3 = 1000.
    std::uint32_t Usable(const WAVEHDR* hdr) const { return hdr->dwBufferLength - hdr->dwBufferLength % blockAlign; }
};

// Keeps the modulo in Usable from dividing by zero.
WORD BlockAlignOf(const WAVEFORMATEX& f) { return f.nBlockAlign ? f.nBlockAlign : 1; }

}  // namespace

// The capture device behind an HWAVEIN. `proc`, `instance` and `dev` are set before the thread
// starts, so it reads them without the lock; the flags are guarded by m.
struct HWAVEIN__ : WaveDevice {
    WAVEINPROC proc = nullptr;
    DWORD_PTR instance = 0;
    std::unique_ptr<plat::IPcmCapture> dev;
    bool started = false;
    bool stopRequested = false;
    bool ended = false;  // the source gave out; nothing more is recorded until a reset

    // Expects m held and a header already popped, because the callback may queue it again.
    // WHDR_INQUEUE is cleared first so that Queue accepts it. The lock is dropped for the
    // callback, so queue and flags may have changed on return, and the header must not be touched
    // afterwards: its owner may have freed it.
    void Deliver(std::unique_lock<std::mutex>& lk, WAVEHDR* hdr)
    {
        hdr->dwFlags = (hdr->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
        lk.unlock();
        if (proc) proc(this, MM_WIM_DATA, instance, reinterpret_cast<DWORD_PTR>(hdr), 0);
        lk.lock();
    }

    // Capture loop: serves stop and reset first, then close, then sleeps until there is something
    // to record, and otherwise fills the front buffer. The lock is released around backend calls
    // so that callers can queue buffers or ask for a stop while one blocks.
    void Run()
    {
        bool devRunning = false;
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            if (resetRequested || stopRequested) {
                const bool reset = resetRequested;
                if (devRunning) {
                    lk.unlock();
                    dev->Stop();
                    lk.lock();
                    devRunning = false;
                }
                started = false;
                if (reset) {
                    // Lets a later start try the source again after it failed or ran out.
                    ended = false;
                    // Buffers that callbacks queue again meanwhile are handed back too.
                    while (!queue.empty()) {
                        WAVEHDR* hdr = queue.front();
                        queue.pop_front();
                        Deliver(lk, hdr);
                    }
                    resetRequested = false;
                    // Counted only after the last callback has returned, which is what releases
                    // the caller waiting in RequestReset.
                    ++resetServed;
                } else if (!queue.empty() && queue.front()->dwBytesRecorded > 0) {
                    // A plain stop. Only the front buffer can be partly filled, because reads go
                    // to the front until it is handed back.
                    WAVEHDR* hdr = queue.front();
                    queue.pop_front();
                    Deliver(lk, hdr);
                }
                stopRequested = false;
                // If this stayed set, the next Read would be told to give up at once.
                abort = false;
                cv.notify_all();
                continue;
            }
            if (closing) break;
            if (!started || ended || queue.empty()) {
                // Needs no predicate: after any wakeup, spurious or not, the loop tests all
                // conditions again.
                cv.wait(lk);
                continue;
            }
            if (!devRunning) {
                lk.unlock();
                const bool ok = dev->Start();
                lk.lock();
                if (!ok) {
                    // Makes the thread sleep until a reset instead of retrying a failing start in
                    // a tight loop.
                    ended = true;
                    continue;
                }
                devRunning = true;
            }
            WAVEHDR* hdr = queue.front();
            const std::uint32_t usable = Usable(hdr);
            const std::uint32_t have = hdr->dwBytesRecorded;
            int n = 0;
            // A short read leaves the buffer at the front and the next pass continues behind it:
            // after 300 of 1000 bytes, the next read asks for 700 at offset 300.
            if (have < usable) {
                lk.unlock();
                n = dev->Read(hdr->lpData + have, usable - have, abort);
                lk.lock();
                // Reading nothing counts as the end of the source only if no abort was asked for;
                // an aborted read must not block later recording.
                if (n > 0)
                    hdr->dwBytesRecorded += static_cast<DWORD>(n);
                else if (!abort)
                    ended = true;
            }
            // The buffer is still queued here, so the top of the loop hands it back exactly once.
            if (resetRequested || stopRequested) continue;
            // At the end of the source a partly filled buffer goes back with what it has; empty
            // ones stay queued until a reset.
            if (hdr->dwBytesRecorded >= usable || (ended && hdr->dwBytesRecorded > 0)) {
                queue.pop_front();
                Deliver(lk, hdr);
            }
        }
        if (devRunning) {
            lk.unlock();
            dev->Stop();
        }
    }
};

// The playback device behind an HWAVEOUT. It has no start flag: playback begins with the first
// queued buffer unless `paused` is set.
struct HWAVEOUT__ : WaveDevice {
    WAVEOUTPROC proc = nullptr;
    DWORD_PTR instance = 0;
    std::unique_ptr<plat::IPcmPlayback> dev;
    bool paused = false;

    // Same contract as the capture version: pop first, m held on entry and exit, header not
    // touched after the callback.
    void Deliver(std::unique_lock<std::mutex>& lk, WAVEHDR* hdr)
    {
        hdr->dwFlags = (hdr->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
        lk.unlock();
        if (proc) proc(this, MM_WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(hdr), 0);
        lk.lock();
    }

    // Handed to WaitPlayed as a callback. It locks m itself, so m must be free during that wait.
    // The buffer being played is still in the queue, so a size above 1 means another one is
    // waiting behind it.
    static bool MoreQueued(void* ctx)
    {
        auto* self = static_cast<HWAVEOUT__*>(ctx);
        std::lock_guard<std::mutex> lk(self->m);
        return self->queue.size() > 1 || self->resetRequested || self->closing;
    }

    // Playback loop. The front buffer stays queued while it is written and waited for, so Shutdown
    // and Unprepare refuse meanwhile and a reset finds it in the queue.
    void Run()
    {
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            // Tested before `paused`, so a paused device still gives its buffers back on reset.
            if (resetRequested) {
                lk.unlock();
                dev->Drop();
                lk.lock();
                while (!queue.empty()) {
                    WAVEHDR* hdr = queue.front();
                    queue.pop_front();
                    Deliver(lk, hdr);
                }
                resetRequested = false;
                abort = false;
                ++resetServed;
                cv.notify_all();
                continue;
            }
            if (closing) break;
            if (paused || queue.empty()) {
                cv.wait(lk);
                continue;
            }
            WAVEHDR* hdr = queue.front();
            const std::uint32_t usable = Usable(hdr);
            lk.unlock();
            // Written without the lock so that callers can queue or reset meanwhile. A buffer
            // shorter than one frame has nothing to write and counts as a success.
            const bool ok = usable == 0 || dev->Write(hdr->lpData, usable, abort);
            lk.lock();
            // On a reset the buffer is left in the queue for the drain above; delivering it here
            // as well would return it twice.
            if (resetRequested || closing) continue;
            // A buffer counts as done once it is played. While later buffers wait, writing
            // them keeps the device fed; the last one is waited for.
            if (ok && queue.size() == 1) {
                lk.unlock();
                dev->WaitPlayed(abort, &HWAVEOUT__::MoreQueued, this);
                lk.lock();
                if (resetRequested || closing) continue;
            }
            // A buffer the device refused is handed back all the same, so its owner never
            // waits for it.
            queue.pop_front();
            Deliver(lk, hdr);
        }
    }
};

namespace plat {

bool IsPlainPcmFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels < 1 || f.nChannels > 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 48000) return false;
    // For 16-bit stereo at 44100 Hz the align must be 2 * 2 = 4 and the byte rate 4 * 44100 =
    // 176400.
    const DWORD align = f.nChannels * (f.wBitsPerSample / 8);
    return f.nBlockAlign == align && f.nAvgBytesPerSec == align * f.nSamplesPerSec;
}

// Derives block align and byte rate but checks no ranges; a 3-channel result, for one, is turned
// down by IsPlainPcmFormat.
WAVEFORMATEX MakePcmFormat(WORD channels, DWORD samplesPerSec, WORD bitsPerSample)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = samplesPerSec;
    f.wBitsPerSample = bitsPerSample;
    f.nBlockAlign = static_cast<WORD>(channels * (bitsPerSample / 8));
    f.nAvgBytesPerSec = f.nBlockAlign * samplesPerSec;
    f.cbSize = 0;
    return f;
}

}  // namespace plat

namespace {

// Shared by both open calls and run before the backend is touched. The order of the tests decides
// which error is reported when several apply.
MMRESULT CheckOpenArgs(UINT deviceId, const WAVEFORMATEX* format, DWORD flags)
{
    if (!format) return MMSYSERR_INVALPARAM;
    // There is a single device, reached as number 0 or through the mapper.
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    // Strips the other flags: 0x00030001, a function callback with the query bit, becomes
    // 0x00030000.
    const DWORD cbType = flags & CALLBACK_TYPEMASK;
    if (cbType != CALLBACK_NULL && cbType != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
    if (!plat::IsPlainPcmFormat(*format)) return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

HWAVEIN InHandle(HWAVEIN h) { return IsLive(h) ? h : nullptr; }
HWAVEOUT OutHandle(HWAVEOUT h) { return IsLive(h) ? h : nullptr; }

}  // namespace

MMRESULT waveInOpen(HWAVEIN* phwi, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags)
{
    if (MMRESULT r = CheckOpenArgs(deviceId, format, flags)) return r;
    plat::IAudioBackend& backend = plat::AudioBackend();
    // Comes before the phwi test because a query needs no place for a handle. `true` asks about
    // capture; waveOutOpen passes false.
    if (flags & WAVE_FORMAT_QUERY) return backend.Supports(*format, true) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    if (!phwi) return MMSYSERR_INVALPARAM;
    *phwi = nullptr;
    std::unique_ptr<plat::IPcmCapture> dev = backend.OpenCapture(*format);
    if (!dev) return MMSYSERR_NODRIVER;
    auto* h = new HWAVEIN__;
    h->dev = std::move(dev);
    h->blockAlign = BlockAlignOf(*format);
    // Without CALLBACK_FUNCTION the callback value is ignored, and WHDR_DONE is the only sign that
    // a buffer came back.
    if ((flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION) h->proc = reinterpret_cast<WAVEINPROC>(callback);
    h->instance = instance;
    {
        // Run starts by taking m, so holding it here guarantees that workerId is set before
        // OnWorker can be asked from a callback.
        std::lock_guard<std::mutex> lk(h->m);
        h->worker = std::thread([h] {
            plat::SetCurrentThreadName("wave-in");
            h->Run();
        });
        h->workerId = h->worker.get_id();
    }
    // Registered before the open callback runs, so that callback can already use the handle.
    RegisterHandle(h);
    *phwi = h;
    if (h->proc) h->proc(h, MM_WIM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT)
{
    HWAVEIN d = InHandle(h);
    return d ? d->Prepare(hdr) : MMSYSERR_INVALHANDLE;
}
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT)
{
    HWAVEIN d = InHandle(h);
    return d ? d->Unprepare(hdr) : MMSYSERR_INVALHANDLE;
}
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, UINT)
{
    HWAVEIN d = InHandle(h);
    return d ? d->Queue(hdr) : MMSYSERR_INVALHANDLE;
}
// Only sets the flag; the device thread starts the stream once a buffer is queued as well. It does
// not revive a source that has ended, which takes a reset.
MMRESULT waveInStart(HWAVEIN h)
{
    HWAVEIN d = InHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->m);
    d->started = true;
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}
// Returns without waiting, so the partly filled buffer may arrive after this call. Buffers left in
// the queue still need a reset before the device can be closed.
MMRESULT waveInStop(HWAVEIN h)
{
    HWAVEIN d = InHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->m);
    d->stopRequested = true;
    d->abort = true;
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}
MMRESULT waveInReset(HWAVEIN h)
{
    HWAVEIN d = InHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    d->RequestReset();
    return MMSYSERR_NOERROR;
}
MMRESULT waveInClose(HWAVEIN h)
{
    HWAVEIN d = InHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    // Must come first: it joins the device thread, after which nothing else uses `dev` or `proc`.
    // If it refuses, the device stays open and usable.
    if (MMRESULT r = d->Shutdown()) return r;
    // Done before the close callback, so calls made with the handle from there get
    // MMSYSERR_INVALHANDLE.
    UnregisterHandle(d);
    d->dev.reset();
    if (d->proc) d->proc(d, MM_WIM_CLOSE, d->instance, 0, 0);
    delete d;
    return MMSYSERR_NOERROR;
}

// Follows the same steps as waveInOpen, including the lock that publishes workerId and the
// registration before the open callback.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    if (MMRESULT r = CheckOpenArgs(deviceId, format, flags)) return r;
    plat::IAudioBackend& backend = plat::AudioBackend();
    if (flags & WAVE_FORMAT_QUERY) return backend.Supports(*format, false) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    if (!phwo) return MMSYSERR_INVALPARAM;
    *phwo = nullptr;
    std::unique_ptr<plat::IPcmPlayback> dev = backend.OpenPlayback(*format);
    if (!dev) return MMSYSERR_NODRIVER;
    auto* h = new HWAVEOUT__;
    h->dev = std::move(dev);
    h->blockAlign = BlockAlignOf(*format);
    if ((flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION) h->proc = reinterpret_cast<WAVEOUTPROC>(callback);
    h->instance = instance;
    {
        std::lock_guard<std::mutex> lk(h->m);
        h->worker = std::thread([h] {
            plat::SetCurrentThreadName("wave-out");
            h->Run();
        });
        h->workerId = h->worker.get_id();
    }
    RegisterHandle(h);
    *phwo = h;
    if (h->proc) h->proc(h, MM_WOM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT)
{
    HWAVEOUT d = OutHandle(h);
    return d ? d->Prepare(hdr) : MMSYSERR_INVALHANDLE;
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT)
{
    HWAVEOUT d = OutHandle(h);
    return d ? d->Unprepare(hdr) : MMSYSERR_INVALHANDLE;
}
// Returns once the buffer is queued; a failed device write is not reported here, and the buffer
// still comes back.
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* hdr, UINT)
{
    HWAVEOUT d = OutHandle(h);
    return d ? d->Queue(hdr) : MMSYSERR_INVALHANDLE;
}
// Takes effect between buffers: one already being written or waited for is finished, and the next
// is held back.
MMRESULT waveOutPause(HWAVEOUT h)
{
    HWAVEOUT d = OutHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->m);
    d->paused = true;
    return MMSYSERR_NOERROR;
}
MMRESULT waveOutRestart(HWAVEOUT h)
{
    HWAVEOUT d = OutHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->m);
    d->paused = false;
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}
// Buffers that were never played come back with the same MM_WOM_DONE message as played ones.
MMRESULT waveOutReset(HWAVEOUT h)
{
    HWAVEOUT d = OutHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    d->RequestReset();
    return MMSYSERR_NOERROR;
}
// Same order as waveInClose: join the thread, unregister, release the stream, call back, delete.
MMRESULT waveOutClose(HWAVEOUT h)
{
    HWAVEOUT d = OutHandle(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = d->Shutdown()) return r;
    UnregisterHandle(d);
    d->dev.reset();
    if (d->proc) d->proc(d, MM_WOM_CLOSE, d->instance, 0, 0);
    delete d;
    return MMSYSERR_NOERROR;
}
