// The level display's sample buffer, safe to feed from the audio threads while the window reads
// the level: the 1024-byte buffer has its own lock, and the level is handed over as a number.
//
// A window installs `CAudioLevelMeter::LevelCallback` with the meter as user pointer on a
// playback chain (CAudioManager::SetUserLevelCallback) or on the wave-in capture
// (CWaveInCapture::SetLevelCallback). Both clear their callback under the lock the call is made
// with, so the window clears it there before the meter goes away.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/wintypes.h"

#include <atomic>

class CAudioLevelMeter {
public:
    static constexpr DWORD kBufferBytes = 1024;
    static constexpr int kPoints = 512;

    CAudioLevelMeter();
    ~CAudioLevelMeter();
    CAudioLevelMeter(const CAudioLevelMeter&) = delete;
    CAudioLevelMeter& operator=(const CAudioLevelMeter&) = delete;

    // Fits the level callback signature; `user` is the meter. Which thread calls: the playback
    // thread or the wave-in callback thread.
    static void LevelCallback(const BYTE* pcm, DWORD length, void* user);

    // Appends as many bytes as fit; a full buffer (512 16-bit samples) is transformed, gives a
    // new level and is emptied.
    void Append(const BYTE* pcm, DWORD length);
    // Turns feeding on or off (off while the window is not showing audio).
    void SetEnabled(bool on) { m_enabled = on; }

    // Which thread calls: any (the window reads these on the UI thread).
    // Level 0..100: the strongest spectral line relative to a full-scale sine.
    int Level() const { return m_level; }
    // The bin (0..256) of the strongest line of the last full buffer, DC excluded.
    int PeakBin() const { return m_peakBin; }
    unsigned Updates() const { return m_updates; }

private:
    void Analyse();

    CRITICAL_SECTION m_lock;
    BYTE m_buffer[kBufferBytes] = {};
    DWORD m_filled = 0;
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_level{0};
    std::atomic<int> m_peakBin{0};
    std::atomic<unsigned> m_updates{0};
};
