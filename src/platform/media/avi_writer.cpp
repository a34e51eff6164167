/*
 * Records an AVI through FFmpeg: bottom-up 32-bit frames are encoded as Microsoft Video 1, and PCM
 * audio is stored as it comes. Create claims the file and opens the muxer, the Add calls declare
 * at most one stream of each kind, and the first write sends the header, after which no stream can
 * be added. The counts of frames and samples written double as timestamps. A failed muxer write
 * blocks further writes until Close, which flushes the encoder, finishes the file and frees
 * everything, so that Create can be called again.
 */
#include "platform/media/avi_writer.h"

#include "platform/media/library_messages.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

struct AviWriter::Impl {
    std::string path;
    AVFormatContext* fmt = nullptr;
    bool headerWritten = false;
    bool failed = false;  // a write of the muxer failed: later writes are refused

    // Both stream pointers belong to `fmt` and are freed with it; the encoder context, frame and
    // packet are owned here.
    AVStream* video = nullptr;
    AVCodecContext* enc = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    int srcWidth = 0;
    int srcHeight = 0;
    std::int64_t frames = 0;

    AVStream* audio = nullptr;
    int blockAlign = 0;
    // Counted in sample frames (one sample for each channel), not in single samples or bytes.
    std::int64_t samples = 0;

    ~Impl() { Release(); }

    // Works on a half-built state and when repeated, since the FFmpeg free calls used on the
    // members accept null and reset the pointer.
    void Release()
    {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&enc);
        if (fmt) {
            // Freeing the format context does not close its file, so this must come first.
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
        // avformat_free_context leaves the pointer as it was, and IsOpen judges by it.
        fmt = nullptr;
        video = nullptr;
        audio = nullptr;
        headerWritten = false;
        failed = false;
        frames = 0;
        samples = 0;
    }

    // The header fixes the set of streams, so it is delayed until the first write or Close. A
    // failure is remembered and not tried again.
    bool EnsureHeader()
    {
        if (headerWritten) return true;
        if (failed || !fmt->nb_streams) return false;
        if (avformat_write_header(fmt, nullptr) < 0) {
            failed = true;
            return false;
        }
        headerWritten = true;
        return true;
    }

    int WritePacket(AVPacket* p, AVStream* st, AVRational from)
    {
        // Writing the header may change a stream's time base, so timestamps are converted from the
        // caller's units at this point.
        av_packet_rescale_ts(p, from, st->time_base);
        p->stream_index = st->index;
        // Takes over the packet's data even on failure; the AVPacket itself stays with the caller,
        // who frees or reuses it.
        if (av_interleaved_write_frame(fmt, p) < 0) {
            failed = true;
            return kFailed;
        }
        return kOk;
    }

    // Takes every packet the encoder has ready.
    int Drain()
    {
        for (;;) {
            const int r = avcodec_receive_packet(enc, pkt);
            // EAGAIN means the encoder wants another frame, EOF that it is fully flushed; both are
            // the normal end of the loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kOk;
            if (r < 0) return kFailed;
            const int w = WritePacket(pkt, video, enc->time_base);
            av_packet_unref(pkt);
            if (w != kOk) return w;
        }
    }
};

AviWriter::AviWriter() : impl_(std::make_unique<Impl>()) { }
// The result of Close is lost here, so a caller who needs to know whether the file was completed
// must call Close first.
AviWriter::~AviWriter() { Close(); }

bool AviWriter::IsOpen() const { return impl_->fmt != nullptr; }
std::int64_t AviWriter::VideoFrames() const { return impl_->frames; }
std::int64_t AviWriter::AudioSamples() const { return impl_->samples; }
int AviWriter::CodedWidth() const { return impl_->enc ? impl_->enc->width : 0; }
int AviWriter::CodedHeight() const { return impl_->enc ? impl_->enc->height : 0; }

int AviWriter::Create(const std::string& path)
{
    if (IsOpen()) return kBadState;
    if (path.empty()) return kBadArg;
    plat::RouteMediaLibraryMessages();
    // Claim the name first, exclusively: the muxer's own open would truncate a file of the same
    // name, and an earlier recording must never be lost to a new one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? kExists : kFailed;
    ::close(fd);
    Impl& d = *impl_;
    if (avformat_alloc_output_context2(&d.fmt, nullptr, "avi", path.c_str()) < 0 || !d.fmt) {
        // From here on a failure also removes the file claimed above, otherwise the empty leftover
        // would make a retry return kExists.
        d.fmt = nullptr;
        ::unlink(path.c_str());
        return kFailed;
    }
    if (avio_open(&d.fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        d.Release();
        ::unlink(path.c_str());
        return kFailed;
    }
    d.path = path;
    return kOk;
}

int AviWriter::AddVideoStream(int width, int height, std::uint32_t scale, std::uint32_t rate, const std::string& name)
{
    Impl& d = *impl_;
    if (!d.fmt || d.video || d.headerWritten) return kBadState;
    if (width < 4 || height < 4 || width > 8192 || height > 8192 || !scale || !rate) return kBadArg;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (!codec) return kFailed;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    if (!enc) return kFailed;
    // The codec works in blocks of 4 by 4 pixels, so sides are rounded down: 1366 by 767 is coded
    // as 1364 by 764.
    enc->width = width & ~3;
    enc->height = height & ~3;
    enc->pix_fmt = AV_PIX_FMT_RGB555;
    // One tick is one frame: scale 1 and rate 15 make each frame last 1/15 second, and the frame
    // count can serve as pts.
    enc->time_base = AVRational{static_cast<int>(scale), static_cast<int>(rate)};
    enc->framerate = AVRational{static_cast<int>(rate), static_cast<int>(scale)};
    // Must be set before avcodec_open2, where the encoder decides whether its headers go into the
    // extradata.
    if (d.fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        avcodec_free_context(&enc);
        return kFailed;
    }
    AVStream* st = avformat_new_stream(d.fmt, nullptr);
    d.frame = av_frame_alloc();
    d.pkt = av_packet_alloc();
    if (!st || !d.frame || !d.pkt || avcodec_parameters_from_context(st->codecpar, enc) < 0) {
        avcodec_free_context(&enc);
        return kFailed;
    }
    // Format and size have to be in place before av_frame_get_buffer, which computes the
    // allocation from them.
    d.frame->format = enc->pix_fmt;
    d.frame->width = enc->width;
    d.frame->height = enc->height;
    if (av_frame_get_buffer(d.frame, 0) < 0) {
        avcodec_free_context(&enc);
        return kFailed;
    }
    // The four-character code by which AVI players find the decoder.
    st->codecpar->codec_tag = MKTAG('M', 'S', 'V', 'C');
    st->time_base = enc->time_base;
    st->avg_frame_rate = enc->framerate;
    av_dict_set(&st->metadata, "title", name.c_str(), 0);
    d.enc = enc;
    d.video = st;
    d.srcWidth = width;
    d.srcHeight = height;
    return kOk;
}

int AviWriter::AddAudioStream(const WAVEFORMATEX& f, const std::string& name)
{
    Impl& d = *impl_;
    if (!d.fmt || d.audio || d.headerWritten) return kBadState;
    if (!IsPlainPcmFormat(f)) return kBadArg;
    AVStream* st = avformat_new_stream(d.fmt, nullptr);
    if (!st) return kFailed;
    AVCodecParameters* p = st->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    // WAVE stores 8-bit samples unsigned and 16-bit ones signed, little-endian.
    p->codec_id = f.wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = static_cast<int>(f.nSamplesPerSec);
    av_channel_layout_default(&p->ch_layout, f.nChannels);
    p->bits_per_coded_sample = f.wBitsPerSample;
    p->block_align = f.nBlockAlign;
    p->bit_rate = static_cast<std::int64_t>(f.nAvgBytesPerSec) * 8;
    // One tick per sample frame, so `samples` can be used directly as a timestamp.
    st->time_base = AVRational{1, static_cast<int>(f.nSamplesPerSec)};
    av_dict_set(&st->metadata, "title", name.c_str(), 0);
    d.audio = st;
    d.blockAlign = f.nBlockAlign;
    return kOk;
}

int AviWriter::WriteVideoFrame(const void* bits, std::size_t bytes)
{
    Impl& d = *impl_;
    if (!d.fmt || !d.video || d.failed) return kBadState;
    // Rows are 4 bytes per pixel over the full source width, not the narrower coded width.
    const std::size_t stride = static_cast<std::size_t>(d.srcWidth) * 4;
    if (!bits || bytes < stride * static_cast<std::size_t>(d.srcHeight)) return kBadArg;
    if (!d.EnsureHeader()) return kFailed;
    // The encoder may still hold a reference to the previous picture; in that case this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(d.frame) < 0) return kFailed;
    // A bottom-up DIB: its top row is the last one in memory. Only the coded part (top-left,
    // sides cut to multiples of 4) is taken over, as 5-5-5 RGB, which is what the codec codes.
    const auto* base = static_cast<const std::uint8_t*>(bits);
    // With a source height of 6, 4 rows are coded: y = 0 reads memory row 5 and y = 3 reads row 2,
    // while rows 0 and 1, the bottom of the picture, are dropped.
    for (int y = 0; y < d.enc->height; ++y) {
        const std::uint8_t* s = base + stride * static_cast<std::size_t>(d.srcHeight - 1 - y);
        auto* o =
            reinterpret_cast<std::uint16_t*>(d.frame->data[0] + static_cast<std::ptrdiff_t>(y) * d.frame->linesize[0]);
        // Source bytes are blue, green, red and one ignored; each colour keeps its top 5 bits.
        // Blue 255, green 128, red 0 gives 16 << 5 | 31 = 543.
        for (int x = 0; x < d.enc->width; ++x, s += 4)
            o[x] = static_cast<std::uint16_t>(((s[2] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[0] >> 3));
    }
    d.frame->pts = d.frames;
    if (avcodec_send_frame(d.enc, d.frame) < 0) return kFailed;
    const int r = d.Drain();
    // Advances only on success, so VideoFrames does not count a frame whose encoding or writing
    // failed.
    if (r == kOk) ++d.frames;
    return r;
}

int AviWriter::WriteAudio(const void* pcm, std::size_t bytes)
{
    Impl& d = *impl_;
    if (!d.fmt || !d.audio || d.failed) return kBadState;
    // Half a sample frame would shift the channels of all later audio. The upper limit keeps the
    // size within the int that av_new_packet takes.
    if (!pcm || !bytes || bytes % static_cast<std::size_t>(d.blockAlign) != 0 || bytes > (1u << 30)) return kBadArg;
    if (!d.EnsureHeader()) return kFailed;
    AVPacket* p = av_packet_alloc();
    if (!p || av_new_packet(p, static_cast<int>(bytes)) < 0) {
        av_packet_free(&p);
        return kFailed;
    }
    std::memcpy(p->data, pcm, bytes);
    // For 16-bit stereo the block is 4 bytes, so 4096 bytes are 1024 sample frames and move the
    // next pts on by 1024.
    const std::int64_t n = static_cast<std::int64_t>(bytes / static_cast<std::size_t>(d.blockAlign));
    p->pts = p->dts = d.samples;
    p->duration = n;
    p->flags |= AV_PKT_FLAG_KEY;
    const int r = d.WritePacket(p, d.audio, d.audio->time_base);
    av_packet_free(&p);
    if (r == kOk) d.samples += n;
    return r;
}

int AviWriter::Close()
{
    Impl& d = *impl_;
    if (!d.fmt) return kOk;
    int r = kOk;
    if (d.enc && d.headerWritten && !d.failed) {
        // A null frame tells the encoder that no more input follows. The packets it still holds
        // must be written before the trailer.
        if (avcodec_send_frame(d.enc, nullptr) >= 0) r = d.Drain();
    }
    // A file whose streams were declared but never written still gets its header, so that what
    // is left on disk is a valid (empty) recording.
    if (!d.failed && d.fmt->nb_streams && !d.EnsureHeader()) r = kFailed;
    // FFmpeg allows a trailer only after a header was written successfully.
    if (d.headerWritten && av_write_trailer(d.fmt) < 0) r = kFailed;
    // Read before Release, which clears the flag; an earlier write failure thus still shows in the
    // result.
    if (d.failed) r = kFailed;
    d.Release();
    return r;
}

}  // namespace plat
