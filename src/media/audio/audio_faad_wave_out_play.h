// One remote member's playback chain: AAC decoder -> wave-out, with the member's queue of frames
// waiting to be played. The queue and the state are guarded by the audio manager's chain lock.
#pragma once

#include "media/audio/audio_decoder.h"
#include "media/audio/wave_out_play.h"

#include <deque>
#include <memory>
#include <vector>

// A received audio frame on its way to playback.
struct AudioFrameRecord {
    DWORD userId = 0;
    DWORD sequence = 0;  // the frame's first u16 sequence
    DWORD timestamp = 0;
    DWORD deadline = 0;  // millisecond clock
    std::vector<BYTE> data;
    DWORD Length() const { return static_cast<DWORD>(data.size()); }
};

class CAudioFaadWaveOutPlay : public CMediaSink {
public:
    static constexpr DWORD kStatePlaying = 1;
    static constexpr DWORD kStateMuted = 2;

    explicit CAudioFaadWaveOutPlay(DWORD userId);
    ~CAudioFaadWaveOutPlay() override;

    bool Open(DWORD sampleRate, DWORD channels);
    bool IsOpen() const { return m_opened; }

    bool IsFull() override;
    // Decodes and plays when open and playing, then feeds the level callback with the PCM.
    void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;
    void Output(DWORD, const BYTE*, DWORD, DWORD) override { }

    DWORD State() const { return m_state; }
    void SetState(DWORD state) { m_state = state; }
    // Called under the chain lock; the playback thread calls the callback under the same lock,
    // so a cleared callback is never called again.
    void SetLevelCallback(AudioLevelCallback cb, void* user)
    {
        m_levelCallback = cb;
        m_levelUser = user;
    }

    CAudioDecoder* Decoder() { return m_decoder.get(); }
    CWaveOutPlay* WaveOut() { return m_waveOut.get(); }

    std::deque<std::unique_ptr<AudioFrameRecord>>& Queue() { return m_queue; }
    DWORD LastTimestamp() const { return m_lastTimestamp; }
    WORD LastSequence() const { return m_lastSequence; }
    void NotePlayed(DWORD sequence, DWORD timestamp)
    {
        m_lastSequence = static_cast<WORD>(sequence);
        m_lastTimestamp = timestamp;
    }

private:
    bool m_opened = false;
    std::unique_ptr<CAudioDecoder> m_decoder;
    std::unique_ptr<CWaveOutPlay> m_waveOut;
    DWORD m_state = kStatePlaying;
    DWORD m_lastTimestamp = 0;
    WORD m_lastSequence = 0;
    AudioLevelCallback m_levelCallback = nullptr;
    void* m_levelUser = nullptr;
    std::deque<std::unique_ptr<AudioFrameRecord>> m_queue;
};
