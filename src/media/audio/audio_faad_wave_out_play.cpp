/*
 * Open builds one member's chain by making the wave-out a sink of the decoder. Input then hands
 * each frame to the decoder and passes on whatever PCM the decoder holds afterwards to the level
 * callback. A state other than playing drops the frame before it is decoded.
 */
#include "media/audio/audio_faad_wave_out_play.h"

CAudioFaadWaveOutPlay::CAudioFaadWaveOutPlay(DWORD userId) : CMediaSink(userId) { }

CAudioFaadWaveOutPlay::~CAudioFaadWaveOutPlay()
{
    m_levelCallback = nullptr;
    m_levelUser = nullptr;
    if (m_opened) {
        // The wave-out is closed first: the decoder is its upstream.
        m_waveOut.reset();
        m_decoder.reset();
        m_queue.clear();
    }
}

bool CAudioFaadWaveOutPlay::Open(DWORD sampleRate, DWORD channels)
{
    if (m_opened) return true;
    m_decoder = std::make_unique<CAudioDecoder>();
    m_waveOut = std::make_unique<CWaveOutPlay>();
    if (!m_decoder->Open(sampleRate, channels)) {
        m_decoder.reset();
        m_waveOut.reset();
        return false;
    }
    m_waveOut->SetFormat(plat::MakePcmFormat(static_cast<WORD>(channels), sampleRate, 16));
    // The result does not decide Open's: with the device closed, Write returns -1 and the chain
    // still counts as open.
    m_waveOut->Open();
    m_decoder->AddSink(m_waveOut.get());
    m_opened = true;
    return true;
}

bool CAudioFaadWaveOutPlay::IsFull() { return m_decoder ? m_decoder->IsFull() : false; }

void CAudioFaadWaveOutPlay::Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp)
{
    if (!m_opened || m_state != kStatePlaying || !m_decoder) return;
    m_decoder->Input(kind, data, length, timestamp);
    if (m_levelCallback && m_decoder->PcmLength() > 0)
        m_levelCallback(m_decoder->Pcm(), m_decoder->PcmLength(), m_levelUser);
}
