/*
 * Turns raw AAC frames into 16-bit PCM and passes it downstream under this node's id. Open must
 * succeed first; until then Input and DecodeFrame give nothing. Input asks the first sink for
 * room, DecodeFrame fills the one PCM buffer, and Output sends it on. The next frame overwrites
 * that buffer, so its content holds only until then.
 */
#include "media/audio/audio_decoder.h"

#include "platform/base/debug_output.h"
#include "platform/media/faac.h"

#include <neaacdec.h>

#include <cstdlib>
#include <cstring>

CAudioDecoder::CAudioDecoder() = default;

CAudioDecoder::~CAudioDecoder()
{
    if (m_decoder) NeAACDecClose(static_cast<NeAACDecHandle>(m_decoder));
}

bool CAudioDecoder::Open(DWORD sampleRate, DWORD channels)
{
    unsigned char* dsi = nullptr;
    unsigned long dsiSize = 0;
    unsigned long inputSamples = 0;
    unsigned long maxOutput = 0;
    // This encoder never encodes: it is opened only to produce the decoder-specific information
    // that raw AAC lacks. If it cannot be opened, dsi stays null and no decoder is made.
    if (faacEncHandle enc = faacEncOpen(sampleRate, channels, &inputSamples, &maxOutput)) {
        faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(enc);
        cfg->mpegVersion = MPEG4;
        cfg->aacObjectType = LOW;
        cfg->allowMidside = 0;
        cfg->useLfe = 0;
        cfg->useTns = 0;
        cfg->outputFormat = RAW_STREAM;
        cfg->quantqual = 0;
        cfg->inputFormat = FAAC_INPUT_16BIT;
        cfg->bitRate = 16000;
        faacEncSetConfiguration(enc, cfg);
        faacEncGetDecoderSpecificInfo(enc, &dsi, &dsiSize);
        faacEncClose(enc);
    }
    // A decoder that is already open is kept, and the call succeeds even if it asks for another
    // rate or channel count.
    bool ok = m_opened;
    if (!m_opened && dsi) {
        NeAACDecHandle h = NeAACDecOpen();
        if (h) {
            NeAACDecConfigurationPtr cfg = NeAACDecGetCurrentConfiguration(h);
            cfg->defObjectType = LC;
            cfg->defSampleRate = 16000;
            cfg->outputFormat = FAAD_FMT_16BIT;
            cfg->downMatrix = 0;
            // A 22050 Hz LC stream may carry implicit SBR; left to its default the decoder
            // doubles the rate (44100 Hz, 2048 samples per channel) and the 22050 Hz device
            // would play it at half speed.
            cfg->dontUpSampleImplicitSBR = 1;
            NeAACDecSetConfiguration(h, cfg);
            unsigned long rate = 0;
            unsigned char ch = 0;
            // Zero means success. The reported rate and channel count are not kept; DecodeFrame
            // takes them from each frame.
            if (NeAACDecInit2(h, dsi, dsiSize, &rate, &ch) == 0) {
                m_decoder = h;
                m_opened = true;
                ok = true;
            } else {
                NeAACDecClose(h);
            }
        }
    }
    // FAAC allocates this block and leaves it to the caller; freeing null does nothing.
    std::free(dsi);
    return ok;
}

bool CAudioDecoder::IsFull()
{
    CMediaNode* next = FirstSink();
    return next ? next->IsFull() : false;
}

bool CAudioDecoder::DecodeFrame(const BYTE* data, DWORD length)
{
    // Cleared first, so every failed decode leaves a length of 0.
    m_pcmLength = 0;
    if (!m_opened || !data || length == 0) return false;
    NeAACDecFrameInfo info{};
    void* samples =
        NeAACDecDecode(static_cast<NeAACDecHandle>(m_decoder), &info, const_cast<unsigned char*>(data), length);
    if (!samples || info.error != 0 || info.channels == 0) return false;
    // A low-frequency channel counts as a 6-channel layout, which the test below refuses. The rate
    // and channel members are updated even for frames refused there.
    const DWORD channels = info.num_lfe_channels ? 6 : info.num_front_channels + info.num_back_channels;
    m_channels = channels;
    m_sampleRate = info.samplerate;
    if (info.samples == 0 || channels > 2 || info.channels > 2) return false;
    // The sample count comes from the stream: copy only what the PCM buffer holds, and give no
    // PCM rather than a cut frame.
    if (info.samples > kPcmBufferBytes / 2) return false;
    // samples counts all channels together: 1024 per channel in stereo is 2048 samples, or 4096
    // bytes. The limit is 8000 samples.
    std::memcpy(m_pcm, samples, info.samples * 2);
    m_pcmLength = static_cast<DWORD>(info.samples * 2);
    return true;
}

void CAudioDecoder::Input(DWORD, const BYTE* data, DWORD length, DWORD timestamp)
{
    if (!m_opened) return;
    CMediaNode* next = FirstSink();
    if (!next) return;
    // Tested before decoding, so a dropped frame costs no decoding work.
    if (next->IsFull()) {
        plat::OutputDebugText(u"WaveOut play buffer is up to limited,then drop the receive buffer. \n");
        return;
    }
    if (DecodeFrame(data, length)) Output(m_nodeId, m_pcm, m_pcmLength, timestamp);
}
