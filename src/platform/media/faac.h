// An AAC encoder with the calls of the FAAC library (open, get and set the configuration, encode,
// decoder-specific information, close), which is not packaged here, over libavcodec's native
// "aac" encoder. Only what the audio chain uses is offered: MPEG-4 AAC-LC, 16-bit input, raw
// frames or ADTS, 1024 samples per channel a frame, average bit rate per channel.
//
// A handle is used by one thread at a time.
#pragma once

#include <cstdint>

struct FaacEncoder;
using faacEncHandle = FaacEncoder*;

// mpegVersion
constexpr unsigned int MPEG4 = 0;
constexpr unsigned int MPEG2 = 1;
// aacObjectType
constexpr unsigned int MAIN = 1;
constexpr unsigned int LOW = 2;
constexpr unsigned int SSR = 3;
constexpr unsigned int LTP = 4;
// inputFormat
constexpr unsigned int FAAC_INPUT_NULL = 0;
constexpr unsigned int FAAC_INPUT_16BIT = 1;
constexpr unsigned int FAAC_INPUT_FLOAT = 4;
// outputFormat
constexpr unsigned int RAW_STREAM = 0;
constexpr unsigned int ADTS_STREAM = 1;

constexpr int FAAC_CFG_VERSION = 104;

struct faacEncConfiguration {
    int version;
    const char* name;
    const char* copyright;
    unsigned int mpegVersion;
    unsigned int aacObjectType;
    unsigned int allowMidside;
    unsigned int useLfe;
    unsigned int useTns;
    unsigned long bitRate;    // per channel, bit/s; 0 leaves the encoder's default
    unsigned int bandWidth;   // Hz; 0 lets the encoder choose
    unsigned long quantqual;  // kept for shape; the encoder runs at the average bit rate
    unsigned int outputFormat;
    int psymodelidx;
    unsigned int inputFormat;
};
using faacEncConfigurationPtr = faacEncConfiguration*;

// Null for an unsupported rate (not one of the AAC rates 8000..96000) or channel count (1..6).
// `inputSamples` = 1024 * channels (samples of all channels per encode call), `maxOutputBytes`
// = 768 * channels.
faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels, unsigned long* inputSamples,
                          unsigned long* maxOutputBytes);
faacEncConfigurationPtr faacEncGetCurrentConfiguration(faacEncHandle h);
// 1 when accepted, 0 when a setting is not supported (the configuration is then unchanged).
// Refused once encoding has begun.
int faacEncSetConfiguration(faacEncHandle h, faacEncConfigurationPtr config);
// `input` holds `samplesInput` interleaved samples of `inputFormat` (16-bit: int16 values).
// Gives at most one frame per call: its byte count, 0 while the encoder fills its delay, or -1
// on failure (also when the frame does not fit in `bufferSize`). More than inputSamples per call
// is refused; 0 samples flushes the delayed frames one per call.
int faacEncEncode(faacEncHandle h, const std::int32_t* input, unsigned int samplesInput, unsigned char* output,
                  unsigned int bufferSize);
// The AudioSpecificConfig of the configured stream, allocated with malloc (the caller frees it).
// 0 on success, -1 on failure.
int faacEncGetDecoderSpecificInfo(faacEncHandle h, unsigned char** buffer, unsigned long* size);
int faacEncClose(faacEncHandle h);
