// One member's wave-out: plays decoded PCM, keeping count of the buffers in the device.
#pragma once

#include "media/audio/media_node.h"
#include "platform/media/wave.h"

#include <vector>

class CWaveOutPlay : public CMediaNode {
public:
    static constexpr DWORD kFullAbove = 50;       // IsFull above this many queued buffers
    static constexpr DWORD kWriteBlocksAt = 120;  // a write waits while this many are queued

    CWaveOutPlay();
    ~CWaveOutPlay() override;

    void SetFormat(const WAVEFORMATEX& format) { m_format = format; }
    const WAVEFORMATEX& Format() const { return m_format; }

    // Which thread calls: the UI thread (also under the audio manager's chain lock).
    bool Open();
    void Close();
    bool IsOpen() const { return m_opened; }

    bool HasQueuedData() override;
    // Reclaims played buffers, then true when more than 50 are queued.
    bool IsFull() override;
    void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;
    void Output(DWORD, const BYTE*, DWORD, DWORD) override { }

    // Which thread calls: the playback thread. The length written, or -1.
    int Write(const BYTE* data, DWORD length);
    DWORD QueuedCount();

private:
    static void WaveOutProc(HWAVEOUT h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
    void Reclaim();

    WAVEFORMATEX m_format;
    UINT m_device = WAVE_MAPPER;
    HWAVEOUT m_hWaveOut = nullptr;
    bool m_opened = false;
    DWORD m_queued = 0;
    std::vector<WAVEHDR*> m_played;
    CRITICAL_SECTION m_lock;
};
