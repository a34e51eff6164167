/*
 * Plays PCM by giving the device a heap copy of each block. WaveOutProc only lists finished
 * headers in m_played; Reclaim later frees them on the thread that calls IsFull, Write or Close.
 * m_queued counts blocks written and not yet reclaimed, and with m_played it is guarded by m_lock.
 */
#include "media/audio/wave_out_play.h"

#include "platform/base/clock.h"

#include <cstdlib>
#include <cstring>

CWaveOutPlay::CWaveOutPlay() : m_format(plat::MakePcmFormat(2, 22050, 16)) { InitializeCriticalSection(&m_lock); }

CWaveOutPlay::~CWaveOutPlay()
{
    Close();
    DeleteCriticalSection(&m_lock);
}

bool CWaveOutPlay::Open()
{
    if (m_opened) return true;
    if (waveOutOpen(nullptr, m_device, &m_format, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) return false;
    if (waveOutOpen(&m_hWaveOut, m_device, &m_format, reinterpret_cast<DWORD_PTR>(&CWaveOutPlay::WaveOutProc),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_hWaveOut = nullptr;
        return false;
    }
    waveOutReset(m_hWaveOut);
    m_opened = true;
    return true;
}

void CWaveOutPlay::WaveOutProc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CWaveOutPlay*>(instance);
    if (msg != MM_WOM_DONE || !self || !param1) return;
    // Wave functions must not be called from inside this callback, as that can deadlock, so
    // unpreparing is left to Reclaim.
    plat::CritLock lock(self->m_lock);
    self->m_played.push_back(reinterpret_cast<WAVEHDR*>(param1));
}

void CWaveOutPlay::Reclaim()
{
    for (;;) {
        WAVEHDR* hdr = nullptr;
        {
            plat::CritLock lock(m_lock);
            if (m_played.empty()) return;
            hdr = m_played.front();
            m_played.erase(m_played.begin());
            if (m_queued > 0) --m_queued;
        }
        // Done without the lock, so the device callback need not wait for it.
        waveOutUnprepareHeader(m_hWaveOut, hdr, sizeof(WAVEHDR));
        std::free(hdr->lpData);
        std::free(hdr);
    }
}

bool CWaveOutPlay::HasQueuedData()
{
    plat::CritLock lock(m_lock);
    return m_queued > 0;
}

DWORD CWaveOutPlay::QueuedCount()
{
    plat::CritLock lock(m_lock);
    return m_queued;
}

bool CWaveOutPlay::IsFull()
{
    // Finished blocks still count until they are reclaimed, so this must come before the count is
    // read.
    Reclaim();
    return QueuedCount() > kFullAbove;
}

void CWaveOutPlay::Input(DWORD, const BYTE* data, DWORD length, DWORD) { Write(data, length); }

int CWaveOutPlay::Write(const BYTE* data, DWORD length)
{
    if (!m_opened || !data) return -1;
    Reclaim();
    // Holds the caller here until enough blocks have finished.
    while (QueuedCount() >= kWriteBlocksAt) {
        Sleep(26);
        Reclaim();
    }
    // malloc(0) may return null, which would look like a failure, so an empty block asks for one
    // byte.
    char* block = static_cast<char*>(std::malloc(length ? length : 1));
    if (!block) return -1;
    std::memcpy(block, data, length);
    auto* hdr = static_cast<WAVEHDR*>(std::calloc(1, sizeof(WAVEHDR)));
    if (!hdr) {
        std::free(block);
        return -1;
    }
    hdr->lpData = block;
    hdr->dwBufferLength = length;
    if (waveOutPrepareHeader(m_hWaveOut, hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        std::free(block);
        std::free(hdr);
        return -1;
    }
    // Counted before the write: the device may hand the buffer back before the write returns.
    {
        plat::CritLock lock(m_lock);
        ++m_queued;
    }
    if (waveOutWrite(m_hWaveOut, hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        {
            plat::CritLock lock(m_lock);
            // A refused block gets no done message, so its count is taken back here; otherwise
            // Close would wait for it forever.
            --m_queued;
        }
        waveOutUnprepareHeader(m_hWaveOut, hdr, sizeof(WAVEHDR));
        std::free(block);
        std::free(hdr);
        return -1;
    }
    return static_cast<int>(length);
}

void CWaveOutPlay::Close()
{
    if (!m_opened) return;
    // Cleared first so that Write refuses new blocks while the queue drains.
    m_opened = false;
    // A paused device would finish no block and the loop below would not end.
    waveOutRestart(m_hWaveOut);
    for (DWORD queued = QueuedCount(); queued > 0; queued = QueuedCount()) {
        // Sleeps one millisecond per block left, so 12 blocks give a 12 ms pause before the next
        // look.
        Sleep(queued);
        Reclaim();
    }
    waveOutReset(m_hWaveOut);
    waveOutClose(m_hWaveOut);
    m_hWaveOut = nullptr;
    plat::CritLock lock(m_lock);
    m_queued = 0;
}
