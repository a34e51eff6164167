// The microphone: wave-in capture of 16-bit PCM in buffers of a fixed number of sample frames,
// pushed down the chain (to the encoder) with the millisecond clock as timestamp.
#pragma once

#include "media/audio/media_node.h"
#include "platform/media/wave.h"

#include <atomic>

class CWaveInCapture : public CMediaSink {
public:
    static constexpr int kBufferCount = 10;
    static constexpr DWORD kBufferBlockBytes = 8000;

    CWaveInCapture();
    ~CWaveInCapture() override;

    // Which thread calls: the UI thread, while stopped.
    void SetFormat(const WAVEFORMATEX& format) { m_format = format; }
    const WAVEFORMATEX& Format() const { return m_format; }
    void SetSamplesPerBuffer(DWORD samples) { m_samplesPerBuffer = samples; }
    DWORD SamplesPerBuffer() const { return m_samplesPerBuffer; }
    DWORD BufferBytes() const { return m_bufferBytes; }

    // Which thread calls: the UI thread.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    // The level feed of the own video window. Which thread calls: any. Setting or clearing it
    // waits for a call in flight on the wave-in thread, so once it is cleared the old user
    // pointer is never touched again.
    void SetLevelCallback(AudioLevelCallback cb, void* user);

    void Input(DWORD, const BYTE*, DWORD, DWORD) override { }
    // Level callback, then downstream nodes, then the output callback.
    void Output(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;

private:
    static void WaveInProc(HWAVEIN h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
    void OnData(WAVEHDR* hdr);
    void FreeBuffers();

    WAVEFORMATEX m_format;
    DWORD m_samplesPerBuffer = 160;
    UINT m_device = WAVE_MAPPER;
    HWAVEIN m_hWaveIn = nullptr;
    std::atomic<bool> m_running{false};
    DWORD m_bufferBytes = 0;
    WAVEHDR m_headers[kBufferCount] = {};
    char* m_buffers[kBufferCount] = {};
    BYTE* m_copy = nullptr;

    CRITICAL_SECTION m_levelLock;
    AudioLevelCallback m_levelCallback = nullptr;
    void* m_levelUser = nullptr;
};
