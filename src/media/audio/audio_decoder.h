// Decodes one member's raw AAC frames with FAAD2 into 16-bit PCM for its wave-out.
#pragma once

#include "media/audio/media_node.h"

class CAudioDecoder : public CMediaSink {
public:
    static constexpr DWORD kPcmBufferBytes = 16000;

    CAudioDecoder();
    ~CAudioDecoder() override;

    // The stream carries no configuration; the decoder-specific information is made locally
    // for (sample rate, channels). Which thread calls: the UI thread.
    bool Open(DWORD sampleRate, DWORD channels);
    bool IsOpen() const { return m_opened; }

    // Full when the first downstream node is.
    bool IsFull() override;
    // Which thread calls: the playback thread. Decodes unless the downstream node is full.
    void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;

    // The PCM of the most recently decoded frame (length 0 when it gave none).
    const BYTE* Pcm() const { return m_pcm; }
    DWORD PcmLength() const { return m_pcmLength; }
    DWORD LastSampleRate() const { return m_sampleRate; }
    DWORD LastChannels() const { return m_channels; }

    // Decodes one frame into the PCM buffer; true when PCM came out.
    bool DecodeFrame(const BYTE* data, DWORD length);

private:
    BYTE m_pcm[kPcmBufferBytes] = {};
    DWORD m_pcmLength = 0;
    void* m_decoder = nullptr;
    bool m_opened = false;
    DWORD m_sampleRate = 0;
    DWORD m_channels = 0;
};
