/*
 * Turns H.264 data, one frame per call, into contiguous I420 pictures in the caller's buffer. A
 * decode copies the bytes into padded memory, sends them to libavcodec, then drains whatever
 * pictures come out, copying or scaling each one that fits into the same buffer. The handle
 * carries codec, frame, packet and scaler between calls and has no lock, so calls on one handle
 * must not overlap.
 */
#include "media/video/h264_decoder.h"

#include "media/video/picture_convert.h"
#include "platform/media/library_messages.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

struct H264Decoder {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<BYTE> input;  // the frame with the zero padding libavcodec reads past its end
    // Set for each picture that libavcodec gives back, even one that is then dropped because it
    // does not fit; outWidth and outHeight change only once a picture has been written.
    DWORD lastWidth = 0;
    DWORD lastHeight = 0;
    DWORD outWidth = 0;
    DWORD outHeight = 0;
    DWORD userId = 0;
};

H264Decoder* H264DecoderOpen(DWORD userId)
{
    plat::RouteMediaLibraryMessages();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) return nullptr;
    auto* d = new (std::nothrow) H264Decoder;
    if (d == nullptr) return nullptr;
    d->userId = userId;
    d->context = avcodec_alloc_context3(codec);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (d->context == nullptr || d->frame == nullptr || d->packet == nullptr ||
        avcodec_open2(d->context, codec, nullptr) < 0) {
        // Close also takes a half-built decoder: its free calls accept null, so it does not matter
        // which allocation failed.
        H264DecoderClose(d);
        return nullptr;
    }
    return d;
}

void H264DecoderClose(H264Decoder* d)
{
    if (d == nullptr) return;
    avcodec_free_context(&d->context);
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    sws_freeContext(d->scaler);
    delete d;
}

void H264DecoderLastSize(const H264Decoder* d, DWORD* width, DWORD* height)
{
    if (width) *width = d ? d->lastWidth : 0;
    if (height) *height = d ? d->lastHeight : 0;
}

void H264DecoderOutputSize(const H264Decoder* d, DWORD* width, DWORD* height)
{
    if (width) *width = d ? d->outWidth : 0;
    if (height) *height = d ? d->outHeight : 0;
}

int H264DecodeFrame(const BYTE* data, DWORD length, H264Decoder* d, BYTE* i420, DWORD capacity, DWORD* outLength,
                    DWORD targetWidth, DWORD targetHeight)
{
    if (outLength != nullptr) *outLength = 0;
    if (d == nullptr || data == nullptr || length == 0 || i420 == nullptr) return 0;
    d->input.assign(data, data + length);
    d->input.resize(static_cast<std::size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The packet only borrows the vector's memory and holds no buffer reference, so unref resets
    // its fields and frees nothing. The size set below leaves out the padding.
    av_packet_unref(d->packet);
    d->packet->data = d->input.data();
    d->packet->size = static_cast<int>(length);
    if (avcodec_send_packet(d->context, d->packet) < 0) {
        // "WRONG: Input Data Wrong, go out decoder" - the frame is consumed without a picture.
        return 0;
    }
    // A packet may release no picture or, rarely, more than one; the newest one is shown.
    bool got = false;
    for (;;) {
        av_frame_unref(d->frame);
        int r = avcodec_receive_frame(d->context, d->frame);
        // A negative result usually means that more input is needed; real errors end the loop the
        // same way, and a picture already written still counts.
        if (r < 0) break;
        const DWORD w = static_cast<DWORD>(d->frame->width);
        const DWORD h = static_cast<DWORD>(d->frame->height);
        d->lastWidth = w;
        d->lastHeight = h;
        DWORD tw = targetWidth, th = targetHeight;
        if (tw == 0 || th == 0) {
            // Chroma is stored at half size, so both sides are kept even. With a capacity of
            // 307200, 1280x720 needs 1382400 bytes and 640x360 needs 345600, so the loop ends at
            // 320x180 with 86400.
            tw = w & ~1u;
            th = h & ~1u;
            while (tw > 2 && th > 2 && I420Size(tw, th) > capacity) {
                tw = (tw / 2) & ~1u;
                th = (th / 2) & ~1u;
            }
        }
        const std::size_t need = I420Size(tw, th);
        // Skips only this picture and keeps draining; one written earlier in the call stays in the
        // buffer with its length.
        if (w == 0 || h == 0 || tw == 0 || th == 0 || need > capacity) {
            continue;
        }
        const auto fmt = static_cast<AVPixelFormat>(d->frame->format);
        if (w == tw && h == th && (fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUVJ420P)) {
            if (av_image_copy_to_buffer(i420, static_cast<int>(capacity), d->frame->data, d->frame->linesize, fmt,
                                        static_cast<int>(w), static_cast<int>(h), 1) < 0) {
                continue;
            }
        } else {
            // The old context is reused while sizes and format stay the same, otherwise freed and
            // replaced, so the result must overwrite the stored pointer, null included.
            d->scaler =
                sws_getCachedContext(d->scaler, static_cast<int>(w), static_cast<int>(h), fmt, static_cast<int>(tw),
                                     static_cast<int>(th), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (d->scaler == nullptr) {
                continue;
            }
            BYTE* planes[4] = {i420, i420 + tw * th, i420 + tw * th + (tw / 2) * (th / 2), nullptr};
            int strides[4] = {static_cast<int>(tw), static_cast<int>(tw / 2), static_cast<int>(tw / 2), 0};
            sws_scale(d->scaler, d->frame->data, d->frame->linesize, 0, static_cast<int>(h), planes, strides);
        }
        got = true;
        d->outWidth = tw;
        d->outHeight = th;
        if (outLength != nullptr) *outLength = static_cast<DWORD>(need);
    }
    return got ? 1 : 0;
}
