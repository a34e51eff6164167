/*
 * Encodes 16-bit PCM into raw AAC frames with FAAC and sends each one downstream with the kind and
 * timestamp of the input that released it. Open fixes the format and must succeed before Input
 * does anything. Input reuses one output buffer, so a frame's bytes last only until the next call.
 */
#include "media/audio/audio_encoder.h"

#include "platform/base/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void DebugLine(const char* format, auto value)
{
    char line[160];
    std::snprintf(line, sizeof(line), format, value);
    std::u16string wide;
    // Going through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (const char* p = line; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    plat::OutputDebugText(wide);
}
}  // namespace

CAudioEncoder::CAudioEncoder() = default;

CAudioEncoder::~CAudioEncoder()
{
    if (m_opened) faacEncClose(m_encoder);
    std::free(m_output);
}

bool CAudioEncoder::Open()
{
    if (m_opened) return true;
    m_sampleRate = 22050;
    m_channels = 2;
    m_bitRate = 22050;
    unsigned long inputSamples = 0;
    unsigned long maxOutput = 0;
    m_encoder = faacEncOpen(m_sampleRate, m_channels, &inputSamples, &maxOutput);
    if (!m_encoder) return false;
    // FAAC counts samples over all channels, so 2048 for stereo is stored as 1024 per channel.
    m_inputSamples = static_cast<DWORD>(inputSamples / m_channels);

    faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(m_encoder);
    // These lines show the library's defaults, since they run before the settings below replace
    // them.
    DebugLine("version = %d\r\n", cfg->version);
    DebugLine("name = %s\r\n", cfg->name ? cfg->name : "");
    DebugLine("allowMidside = %d\r\n", static_cast<int>(cfg->allowMidside));
    DebugLine("useLfe = %d\r\n", static_cast<int>(cfg->useLfe));
    DebugLine("useTns = %d\r\n", static_cast<int>(cfg->useTns));
    DebugLine("bitRate = %lu\r\n", cfg->bitRate);
    DebugLine("bandWidth = %d\r\n", static_cast<int>(cfg->bandWidth));
    DebugLine("quantqual = %lu\r\n", cfg->quantqual);
    DebugLine("outputFormat = %d\r\n", static_cast<int>(cfg->outputFormat));
    DebugLine("psymodelidx = %d\r\n", cfg->psymodelidx);
    DebugLine("inputFormat = %d\r\n", static_cast<int>(cfg->inputFormat));

    cfg->mpegVersion = MPEG4;
    cfg->aacObjectType = LOW;
    cfg->allowMidside = 0;
    cfg->useLfe = 0;
    cfg->useTns = 0;
    cfg->outputFormat = RAW_STREAM;
    cfg->quantqual = 0;
    cfg->inputFormat = FAAC_INPUT_16BIT;
    // FAAC takes the rate per channel: 22050 / 2 = 11025 for each of the two.
    cfg->bitRate = m_bitRate / 2;
    faacEncSetConfiguration(m_encoder, cfg);
    m_opened = true;
    return true;
}

void CAudioEncoder::Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp)
{
    if (!m_opened || !data || (m_channels != 1 && m_channels != 2)) return;
    // Allocated on the first input and kept until the destructor.
    if (!m_output) {
        m_output = static_cast<BYTE*>(std::malloc(kOutputLimit));
        if (!m_output) return;
    }
    // Rounds down to whole sample frames: 4098 stereo bytes give 4098 / 4 = 1024 frames, or 2048
    // samples, and the last 2 bytes are left out.
    const unsigned samples = (length / (2 * m_channels)) * m_channels;
    int result = -1;
    try {
        result = faacEncEncode(m_encoder, reinterpret_cast<const std::int32_t*>(data), samples, m_output, kOutputLimit);
    } catch (...) {
        result = -1;
    }
    // Zero (still buffering) and negative (error) both become length 0, and nothing is sent.
    m_outputLength = result > 0 ? static_cast<DWORD>(result) : 0;
    if (m_outputLength != 0) Output(kind, m_output, m_outputLength, timestamp);
}
