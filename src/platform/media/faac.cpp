/*
 * Offers the FAAC calls over libavcodec. Interleaved 16-bit samples gather in `pending`, go to the
 * encoder as whole planar float frames, and the packets that come back wait in `ready` until an
 * encode call hands one out, raw or behind an ADTS header. The codec is opened by the first encode
 * call, so the configuration has to be set before that. A call without samples ends the input, and
 * the calls after it empty `ready`. The decoder-specific information is worked out from the handle
 * alone and needs no open codec.
 */
#include "platform/media/faac.h"

#include "platform/media/library_messages.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr unsigned kFrameSamples = 1024;
// A rate's position here is the sampling frequency index written into both the ADTS header and the
// AudioSpecificConfig, so the order is part of the format: 44100 is index 4.
constexpr unsigned long kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                       22050, 16000, 12000, 11025, 8000,  7350};

// Matches exactly, with no rounding to a near rate; -1 means the rate has no index and faacEncOpen
// refuses it.
int RateIndex(unsigned long rate)
{
    for (int i = 0; i < static_cast<int>(sizeof(kAacRates) / sizeof(kAacRates[0])); ++i)
        if (kAacRates[i] == rate) return i;
    return -1;
}

}  // namespace

struct FaacEncoder {
    unsigned long sampleRate = 0;
    unsigned int channels = 0;
    faacEncConfiguration config{};
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool failed = false;
    bool draining = false;
    std::vector<std::int16_t> pending;            // interleaved input not yet framed
    std::deque<std::vector<std::uint8_t>> ready;  // encoded frames not yet handed out

    // Also right for a handle that never encoded or whose codec opened only in part: the libav
    // free functions accept a pointer that is still null.
    ~FaacEncoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }

    bool OpenCodec()
    {
        if (ctx) return true;
        if (failed) return false;
        failed = true;  // until the open below succeeds
        plat::RouteMediaLibraryMessages();
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) return false;
        ctx = avcodec_alloc_context3(codec);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!ctx || !frame || !packet) return false;
        ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ctx->sample_rate = static_cast<int>(sampleRate);
        av_channel_layout_default(&ctx->ch_layout, static_cast<int>(channels));
        ctx->profile = FF_PROFILE_AAC_LOW;
        ctx->thread_count = 1;
        // The configured rate is per channel while libavcodec wants the total: 64000 for stereo
        // becomes 128000. Zero leaves the codec's own default in place.
        if (config.bitRate) ctx->bit_rate = static_cast<std::int64_t>(config.bitRate) * channels;
        if (config.bandWidth) ctx->cutoff = static_cast<int>(config.bandWidth);
        av_opt_set_int(ctx->priv_data, "aac_ms", config.allowMidside ? 1 : 0, 0);
        av_opt_set_int(ctx->priv_data, "aac_tns", config.useTns ? 1 : 0, 0);
        // The search coder is several times faster than the default trellis one and, at the
        // low voice bit rates used here, sounds no different.
        av_opt_set(ctx->priv_data, "aac_coder", "fast", 0);
        // faacEncOpen has already told the caller to expect 1024 samples per channel, and
        // SendFrame fills exactly that many, so a codec with another frame size is refused.
        if (avcodec_open2(ctx, codec, nullptr) < 0 || ctx->frame_size != static_cast<int>(kFrameSamples)) return false;
        frame->format = ctx->sample_fmt;
        frame->nb_samples = ctx->frame_size;
        frame->sample_rate = ctx->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout) < 0) return false;
        // The format, sample count and channel layout must be set before this, because the
        // buffer's size is computed from them.
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        failed = false;
        return true;
    }

    // Takes exactly kFrameSamples * channels values and splits them into one float plane per
    // channel. In stereo, sample 5 of channel 1 comes from index 5 * 2 + 1 = 11.
    bool SendFrame(const std::int16_t* interleaved)
    {
        // The encoder may still hold a reference to the samples of the previous frame; this gives
        // the frame a buffer of its own again before it is overwritten.
        if (av_frame_make_writable(frame) < 0) return false;
        for (unsigned c = 0; c < channels; ++c) {
            auto* dst = reinterpret_cast<float*>(frame->extended_data[c]);
            // Scales to the range the float format expects: -32768 becomes -1.0 and 32767 just
            // under 1.0.
            for (unsigned i = 0; i < kFrameSamples; ++i) dst[i] = interleaved[i * channels + c] / 32768.0f;
        }
        return avcodec_send_frame(ctx, frame) >= 0;
    }

    // Moves every packet the encoder has finished into `ready`. One sent frame may yield none,
    // because the encoder looks ahead, so running dry is the normal way out and not an error.
    bool Collect()
    {
        for (;;) {
            const int r = avcodec_receive_packet(ctx, packet);
            // EAGAIN means more input is needed; EOF comes once a drained encoder has given its
            // last packet.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            ready.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }

    // Writes the 7-byte header without a checksum. For 44100 Hz stereo and a 200-byte frame, len
    // is 207: h[2] is 0x50 (profile 1, rate index 4), h[3] is 0x80, h[4] is 0x19 and h[5] is 0xFF.
    void AdtsHeader(std::uint8_t* h, std::size_t frameBytes) const
    {
        // The length field counts the header itself as well as the frame.
        const std::size_t len = frameBytes + 7;
        const int profile = static_cast<int>(config.aacObjectType) - 1;
        const int rateIdx = RateIndex(sampleRate);
        h[0] = 0xFF;
        h[1] = static_cast<std::uint8_t>(0xF1 | (config.mpegVersion == MPEG2 ? 0x08 : 0));
        h[2] = static_cast<std::uint8_t>((profile << 6) | (rateIdx << 2) | ((channels >> 2) & 1));
        h[3] = static_cast<std::uint8_t>(((channels & 3) << 6) | ((len >> 11) & 3));
        h[4] = static_cast<std::uint8_t>((len >> 3) & 0xFF);
        // The low three bits of the length, then the start of the 11-bit buffer fullness; all ones
        // there, continued in h[6], means it is not stated.
        h[5] = static_cast<std::uint8_t>(((len & 7) << 5) | 0x1F);
        h[6] = 0xFC;
    }
};

faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels, unsigned long* inputSamples,
                          unsigned long* maxOutputBytes)
{
    // Up to six channels the count and the AAC channel configuration number are the same, which
    // lets the header code write `channels` directly.
    if (RateIndex(sampleRate) < 0 || numChannels < 1 || numChannels > 6) return nullptr;
    auto* h = new FaacEncoder;
    h->sampleRate = sampleRate;
    h->channels = numChannels;
    faacEncConfiguration& c = h->config;
    c.version = FAAC_CFG_VERSION;
    c.name = "libavcodec aac";
    c.copyright = "";
    c.mpegVersion = MPEG4;
    c.aacObjectType = LOW;
    c.allowMidside = 1;
    c.useLfe = 0;
    c.useTns = 0;
    c.bitRate = 64000;
    c.bandWidth = 0;
    c.quantqual = 100;
    c.outputFormat = ADTS_STREAM;
    c.psymodelidx = 0;
    c.inputFormat = FAAC_INPUT_16BIT;
    if (inputSamples) *inputSamples = kFrameSamples * numChannels;
    if (maxOutputBytes) *maxOutputBytes = 768ul * numChannels;
    return h;
}

faacEncConfigurationPtr faacEncGetCurrentConfiguration(faacEncHandle h) { return h ? &h->config : nullptr; }

int faacEncSetConfiguration(faacEncHandle h, faacEncConfigurationPtr config)
{
    // The codec context takes its settings once, when it is created, so a later change would not
    // reach it.
    if (!h || !config || h->ctx) return 0;
    // Only the low-complexity profile with 16-bit input is offered.
    if (config->aacObjectType != LOW || config->inputFormat != FAAC_INPUT_16BIT) return 0;
    if (config->mpegVersion != MPEG4 && config->mpegVersion != MPEG2) return 0;
    if (config->outputFormat != RAW_STREAM && config->outputFormat != ADTS_STREAM) return 0;
    if (config->bitRate != 0 && (config->bitRate < 4000 || config->bitRate > 320000)) return 0;
    // The two strings stay the handle's own: the caller's struct may carry other pointers, and
    // those are not kept.
    const char* name = h->config.name;
    const char* copyright = h->config.copyright;
    h->config = *config;
    h->config.version = FAAC_CFG_VERSION;
    h->config.name = name;
    h->config.copyright = copyright;
    return 1;
}

int faacEncEncode(faacEncHandle h, const std::int32_t* input, unsigned int samplesInput, unsigned char* output,
                  unsigned int bufferSize)
{
    if (!h || !output || (samplesInput && !input)) return -1;
    if (!h->OpenCodec()) return -1;
    const std::size_t frameSamples = static_cast<std::size_t>(kFrameSamples) * h->channels;
    if (samplesInput > 0 && !h->draining) {
        // One call gives at most one frame: more input than a frame would pile up encoded
        // frames faster than they are handed out.
        if (samplesInput % h->channels != 0 || samplesInput > frameSamples) return -1;
        const auto* s = reinterpret_cast<const std::int16_t*>(input);
        h->pending.insert(h->pending.end(), s, s + samplesInput);
        std::size_t used = 0;
        // In stereo a frame is 2048 values: with 1500 pending and 1000 new, one frame is sent and
        // 452 stay. What stays is always less than a frame, so one call sends at most one.
        while (h->pending.size() - used >= frameSamples) {
            if (!h->SendFrame(h->pending.data() + used) || !h->Collect()) {
                h->pending.clear();
                return -1;
            }
            used += frameSamples;
        }
        h->pending.erase(h->pending.begin(), h->pending.begin() + static_cast<std::ptrdiff_t>(used));
    } else if (samplesInput == 0 && !h->draining) {
        // End of input: the last partial frame is padded with silence, then the delay drains.
        h->draining = true;
        if (!h->pending.empty()) {
            h->pending.resize(frameSamples, 0);
            h->SendFrame(h->pending.data());
            h->pending.clear();
        }
        // A null frame tells the encoder that the input has ended, and Collect then fetches the
        // delayed packets in one go.
        avcodec_send_frame(h->ctx, nullptr);
        if (!h->Collect()) return -1;
    }
    // Nothing ready yet is no failure; early calls return 0 until the encoder's delay is filled.
    if (h->ready.empty()) return 0;
    std::vector<std::uint8_t> pkt = std::move(h->ready.front());
    h->ready.pop_front();
    const bool adts = h->config.outputFormat == ADTS_STREAM;
    const std::size_t need = pkt.size() + (adts ? 7 : 0);
    // 8191 is the largest value the 13-bit ADTS length field can hold.
    if (need > bufferSize || need > 8191) return -1;
    std::size_t at = 0;
    if (adts) {
        h->AdtsHeader(output, pkt.size());
        at = 7;
    }
    std::memcpy(output + at, pkt.data(), pkt.size());
    return static_cast<int>(need);
}

int faacEncGetDecoderSpecificInfo(faacEncHandle h, unsigned char** buffer, unsigned long* size)
{
    if (!h || !buffer || !size) return -1;
    *buffer = nullptr;
    *size = 0;
    const int rateIdx = RateIndex(h->sampleRate);
    if (rateIdx < 0) return -1;
    // AudioSpecificConfig: object type (5 bits), rate index (4), channel configuration (4), then
    // the GASpecificConfig flags frame length 1024, no core coder, no extension (3 bits).
    const unsigned v = (h->config.aacObjectType << 11) | (static_cast<unsigned>(rateIdx) << 7) | (h->channels << 3);
    // Two bytes, high one first. For AAC-LC at 44100 Hz stereo, v is 0x1000 | 0x200 | 0x10 =
    // 0x1210, so the bytes are 0x12 and 0x10.
    auto* out = static_cast<unsigned char*>(std::malloc(2));
    if (!out) return -1;
    out[0] = static_cast<unsigned char>(v >> 8);
    out[1] = static_cast<unsigned char>(v & 0xFF);
    *buffer = out;
    *size = 2;
    return 0;
}

int faacEncClose(faacEncHandle h)
{
    delete h;
    return 0;
}
