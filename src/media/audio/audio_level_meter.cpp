/*
 * Collects PCM bytes until 1024 are held, then turns them into a level and a peak bin through a
 * 512-point transform. Append fills the buffer under the lock and calls Analyse while still
 * holding it. The results go out through atomics, so readers do not wait for a transform.
 */
#include "media/audio/audio_level_meter.h"

#include "media/audio/fft512.h"

#include <cmath>
#include <cstdint>
#include <cstring>

CAudioLevelMeter::CAudioLevelMeter() { InitializeCriticalSection(&m_lock); }

CAudioLevelMeter::~CAudioLevelMeter() { DeleteCriticalSection(&m_lock); }

void CAudioLevelMeter::LevelCallback(const BYTE* pcm, DWORD length, void* user)
{
    // Nothing may escape into the audio thread that called.
    try {
        if (auto* meter = static_cast<CAudioLevelMeter*>(user)) meter->Append(pcm, length);
    } catch (...) {
    }
}

void CAudioLevelMeter::Append(const BYTE* pcm, DWORD length)
{
    if (!pcm || length == 0 || !m_enabled) return;
    plat::CritLock lock(m_lock);
    const DWORD room = kBufferBytes - m_filled;
    // Bytes beyond the room are dropped, not carried over: with 1000 held and 100 arriving, 24 are
    // copied and 76 lost.
    const DWORD n = length < room ? length : room;
    std::memcpy(m_buffer + m_filled, pcm, n);
    m_filled += n;
    if (m_filled == kBufferBytes) {
        Analyse();
        m_filled = 0;
    }
}

void CAudioLevelMeter::Analyse()
{
    double in[kPoints];
    double re[kPoints];
    double im[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        const auto s = static_cast<std::int16_t>(m_buffer[2 * i] | (m_buffer[2 * i + 1] << 8));
        in[i] = s;
    }
    ComputeFFT512(in, re, im);
    double best = 0.0;
    int bin = 0;
    for (int k = 1; k <= kPoints / 2; ++k) {
        const double mag = std::hypot(re[k], im[k]);
        if (mag > best) {
            best = mag;
            bin = k;
        }
    }
    // A full-scale sine on a bin gives a magnitude of 256 * 32767.
    const double level = 100.0 * best / (256.0 * 32767.0);
    // The cast rounds down, so a sine of amplitude 16383 on a bin (49.998) shows 49; a square
    // wave's fundamental can pass 100, hence the cap.
    m_level = level >= 100.0 ? 100 : static_cast<int>(level);
    m_peakBin = bin;
    ++m_updates;
}
