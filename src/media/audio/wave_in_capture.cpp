/*
 * Records through a ring of ten device buffers. Start hands them to the device, WaveInProc
 * receives each filled one, and OnData copies it, gives the buffer back and sends the copy to the
 * level callback and the sinks. Stop takes all buffers back before it frees them and closes the
 * device.
 */
#include "media/audio/wave_in_capture.h"

#include "platform/base/clock.h"

#include <cstdlib>
#include <cstring>

CWaveInCapture::CWaveInCapture() : m_format(plat::MakePcmFormat(1, 8000, 16))
{
    InitializeCriticalSection(&m_levelLock);
}

CWaveInCapture::~CWaveInCapture()
{
    Stop();
    DeleteCriticalSection(&m_levelLock);
}

bool CWaveInCapture::Start()
{
    if (m_running) return true;
    // The query only asks whether the device supports the format; it opens nothing.
    if (waveInOpen(nullptr, m_device, &m_format, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) return false;
    if (waveInOpen(&m_hWaveIn, m_device, &m_format, reinterpret_cast<DWORD_PTR>(&CWaveInCapture::WaveInProc),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_hWaveIn = nullptr;
        return false;
    }
    // With the defaults this is 16 / 8 * 1 * 160 = 320 bytes, or 20 ms at 8000 Hz.
    m_bufferBytes = m_format.wBitsPerSample / 8 * m_format.nChannels * m_samplesPerBuffer;
    // Each block is at least the usual 8000 bytes and never shorter than a buffer, so a larger
    // buffer setting cannot make the device write past its block.
    const DWORD blockBytes = m_bufferBytes > kBufferBlockBytes ? m_bufferBytes : kBufferBlockBytes;
    // Set before recording starts, because WaveInProc ignores a buffer that arrives while this is
    // false and would not give it back to the device.
    m_running = true;
    for (int i = 0; i < kBufferCount; ++i) {
        m_buffers[i] = static_cast<char*>(std::calloc(1, blockBytes));
        WAVEHDR& h = m_headers[i];
        h = WAVEHDR{};
        // A slot without memory is left out and capture runs on the others.
        if (!m_buffers[i]) continue;
        h.lpData = m_buffers[i];
        h.dwBufferLength = m_bufferBytes;
        waveInPrepareHeader(m_hWaveIn, &h, sizeof(WAVEHDR));
        waveInAddBuffer(m_hWaveIn, &h, sizeof(WAVEHDR));
    }
    waveInStart(m_hWaveIn);
    return true;
}

void CWaveInCapture::FreeBuffers()
{
    for (int i = 0; i < kBufferCount; ++i) {
        // Needs the open handle and the block still allocated, so it comes before both the free
        // and waveInClose.
        if (m_buffers[i]) waveInUnprepareHeader(m_hWaveIn, &m_headers[i], sizeof(WAVEHDR));
        std::free(m_buffers[i]);
        m_buffers[i] = nullptr;
        m_headers[i] = WAVEHDR{};
    }
}

void CWaveInCapture::Stop()
{
    if (m_running) {
        // Cleared first, so the buffers that the reset returns are neither sent on nor queued
        // again.
        m_running = false;
        // Every buffer comes back (and its callback has finished) before the reset returns.
        waveInReset(m_hWaveIn);
        FreeBuffers();
        waveInClose(m_hWaveIn);
        m_hWaveIn = nullptr;
    }
    // OnData allocates the copy only when it is null; freeing it here lets the next run size it
    // for its own buffers.
    std::free(m_copy);
    m_copy = nullptr;
    Sleep(50);
}

void CWaveInCapture::SetLevelCallback(AudioLevelCallback cb, void* user)
{
    plat::CritLock lock(m_levelLock);
    m_levelCallback = cb;
    m_levelUser = user;
}

void CWaveInCapture::WaveInProc(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CWaveInCapture*>(instance);
    if (msg == MM_WIM_DATA && self && self->m_running) self->OnData(reinterpret_cast<WAVEHDR*>(param1));
}

void CWaveInCapture::OnData(WAVEHDR* hdr)
{
    if (!hdr || !hdr->lpData) return;
    const DWORD bytes = m_bufferBytes;
    // A short buffer is sent on at full length, its tail silent.
    if (hdr->dwBytesRecorded < bytes) {
        // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit silence is zero.
        const int silence = m_format.wBitsPerSample == 8 ? 0x80 : 0;
        std::memset(hdr->lpData + hdr->dwBytesRecorded, silence, bytes - hdr->dwBytesRecorded);
    }
    if (!m_copy) m_copy = static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
    if (!m_copy) {
        waveInAddBuffer(m_hWaveIn, hdr, sizeof(WAVEHDR));
        return;
    }
    // The copy lets the device have its buffer back before the slower downstream work. The next
    // buffer overwrites it, so a sink that needs the data later must keep its own.
    std::memcpy(m_copy, hdr->lpData, bytes);
    waveInAddBuffer(m_hWaveIn, hdr, sizeof(WAVEHDR));
    Output(m_nodeId, m_copy, bytes, timeGetTime());
}

void CWaveInCapture::Output(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp)
{
    {
        plat::CritLock lock(m_levelLock);
        if (m_levelCallback) m_levelCallback(data, length, m_levelUser);
    }
    CMediaSink::Output(kind, data, length, timestamp);
}
