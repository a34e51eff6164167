// The microphone's AAC encoder: 16-bit PCM in, raw AAC-LC frames out (22050 Hz, two channels,
// 11025 bit/s per channel, 1024 samples per channel a frame).
#pragma once

#include "media/audio/media_node.h"
#include "platform/media/faac.h"

class CAudioEncoder : public CMediaSink {
public:
    static constexpr DWORD kOutputLimit = 1536;

    CAudioEncoder();
    ~CAudioEncoder() override;

    // Which thread calls: the UI thread.
    bool Open();
    bool IsOpen() const { return m_opened; }

    // Which thread calls: the wave-in callback thread. Encodes; the library delays its output by
    // its internal frames, so the first buffers give nothing.
    void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;

    DWORD InputSamplesPerChannel() const { return m_inputSamples; }
    DWORD SampleRate() const { return m_sampleRate; }
    DWORD Channels() const { return m_channels; }
    DWORD BitRate() const { return m_bitRate; }
    DWORD LastOutputLength() const { return m_outputLength; }

private:
    DWORD m_inputSamples = 0;
    DWORD m_sampleRate = 16000;
    DWORD m_channels = 1;
    DWORD m_bitRate = 16000;
    bool m_opened = false;
    faacEncHandle m_encoder = nullptr;
    BYTE* m_output = nullptr;
    DWORD m_outputLength = 0;
};
