/*
 * Keeps each stream's frames in a locked queue and turns the head frame into a picture when asked.
 * InsertFrame sorts by timestamp and CopyAndInsertFrame feeds it, while AppendFrame keeps arrival
 * order. Both take calls go through Take, which removes the head under the lock, records its
 * sequence and timestamp, and calls the virtual Decode after unlocking. The recorded timestamp
 * then decides which later inserts are still accepted. A stream starts closed, so its owner has to
 * set open before frames go in or out.
 */
#include "media/video/video_stream.h"

#include "media/video/h264_decoder.h"
#include "media/video/picture_convert.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/debug_output.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// t comes after u in the sender's wrapping 32-bit clock: a larger value, unless the two are so
// far apart that the smaller one must have wrapped past zero.
bool TimestampGreater(DWORD t, DWORD u) { return (t > u && t - u <= 4294901760u) || (t < u && u - t > 4294901760u); }

void DebugOut(const char* text) { plat::OutputDebugText(plat::Utf8ToUtf16(text)); }

}  // namespace

CVideoStreamBase::CVideoStreamBase(DWORD user) : userId(user) { }

CVideoStreamBase::~CVideoStreamBase() { Clear(); }

void CVideoStreamBase::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
}

DWORD CVideoStreamBase::QueueLength()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<DWORD>(queue_.size());
}

bool CVideoStreamBase::Accepts(DWORD timestamp) const
{
    // Equal or slightly older timestamps are late, but a step back of 65535 or more counts as a
    // wrapped or restarted clock. With lastTimestamp 100000, 99000 is refused and 34465 is
    // accepted.
    return timestamp > lastTimestamp || lastTimestamp - timestamp >= 65535;
}

HRESULT CVideoStreamBase::InsertFrame(std::unique_ptr<CVideoStreamFrame> frame)
{
    if (!frame) return kVideoFail;
    std::lock_guard<std::mutex> guard(lock_);
    if (!open || !Accepts(frame->timestamp) || queue_.size() >= kMaxQueuedFrames) return kVideoFail;
    frame->deadline = timeGetTime() + delay;
    // Frames with equal timestamps keep their arrival order, because the search passes those
    // already queued.
    auto pos = queue_.begin();
    while (pos != queue_.end() && !TimestampGreater((*pos)->timestamp, frame->timestamp)) ++pos;
    queue_.insert(pos, std::move(frame));
    return kVideoOk;
}

HRESULT CVideoStreamBase::CopyAndInsertFrame(DWORD length, const BYTE* data, DWORD* lengthOut, DWORD sequence,
                                             DWORD timestamp, DWORD tag)
{
    if (data == nullptr && length != 0) return kVideoFail;
    auto frame = std::make_unique<CVideoStreamFrame>();
    // The buffer is zeroed and four bytes longer than the data, so even an empty frame has a
    // non-null buffer.
    frame->data.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(length) + 4]());
    if (!frame->data) return kVideoFail;
    if (length) std::memcpy(frame->data.get(), data, length);
    frame->length = length;
    frame->userId = userId;
    frame->sequence = sequence & 0xFFFF;
    frame->timestamp = timestamp;
    frame->tag = tag & 0xFF;
    // Written before the insert, so the caller gets the length even when the queue refuses the
    // frame.
    if (lengthOut != nullptr) *lengthOut = length;
    return InsertFrame(std::move(frame));
}

HRESULT CVideoStreamBase::AppendFrame(std::unique_ptr<CVideoStreamFrame> frame)
{
    if (!frame) return kVideoFail;
    std::lock_guard<std::mutex> guard(lock_);
    // A closed stream keeps no frames: they would pile up with nobody to take them.
    if (!open || queue_.size() >= kMaxQueuedFrames) return kVideoFail;
    queue_.push_back(std::move(frame));
    return kVideoOk;
}

HRESULT CVideoStreamBase::Take(DecodedPicture* picture, DWORD* length, bool ordered)
{
    std::unique_ptr<CVideoStreamFrame> frame;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!open) return kVideoFail;
        if (length != nullptr) *length = 0;
        if (queue_.empty()) return kVideoFail;
        const DWORD now = timeGetTime();
        if (ordered) {
            const CVideoStreamFrame& head = *queue_.front();
            // The cast to WORD lets sequence 0 follow 65535. The signed difference keeps the
            // deadline test right when timeGetTime wraps: now 5 against deadline 4294967290 gives
            // 11, so the deadline has passed.
            const bool release = lastSequence == 0 ||
                                 static_cast<WORD>(lastSequence + 1) == static_cast<WORD>(head.sequence) ||
                                 static_cast<LONG>(now - head.deadline) > 0 || queue_.size() >= kReleaseQueueDepth;
            if (!release) return kVideoFail;
            lastDecodeTime = now;
        }
        frame = std::move(queue_.front());
        queue_.pop_front();
        // Recorded before decoding, so a frame that fails to decode is still used up and the next
        // sequence can follow it.
        lastSequence = static_cast<WORD>(frame->sequence);
        lastTimestamp = frame->timestamp;
    }
    // The local pointer owns the frame by now, so clearing the queue cannot free it, and inserts
    // need not wait for the decoder.
    const HRESULT hr = Decode(*frame, picture, length);
    if (!ordered && hr < 0) DebugOut("Decode Error!!!!!!!!!\n");
    return hr;
}

HRESULT CVideoStreamBase::TakeNextFrame(DecodedPicture* picture, DWORD* length) { return Take(picture, length, true); }

HRESULT CVideoStreamBase::TakeFrame(DecodedPicture* picture, DWORD* length) { return Take(picture, length, false); }

void CVideoStreamBase::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    open = 0;
    queue_.clear();
    lastTimestamp = 0;
    // With both values at zero, a reopened stream releases its first frame without waiting for a
    // predecessor.
    lastSequence = 0;
}

HRESULT CVideoStreamBase::Decode(const CVideoStreamFrame& frame, DecodedPicture* picture, DWORD* length)
{
    if (frame.tag != kVideoTagRaw || picture == nullptr) return kVideoFail;
    if (frame.length > picture->capacity) return kVideoFail;
    if (frame.length) std::memcpy(picture->data, frame.data.get(), frame.length);
    picture->kind = 0;
    picture->length = frame.length;
    picture->timestamp = frame.timestamp;
    if (length != nullptr) *length = frame.length;
    return kVideoOk;
}

HRESULT CVideoStreamXVID::Decode(const CVideoStreamFrame&, DecodedPicture*, DWORD*) { return kVideoFail; }

CVideoStreamH264::CVideoStreamH264(DWORD user, DWORD w, DWORD h) : CVideoStreamBase(user), width(w), height(h)
{
    // Makes the manager space out this stream's decodes by queue depth.
    unpaced = 0;
    decoded_.reset(new (std::nothrow) BYTE[DecodedPicture::kCapacity]);
    decoder_ = H264DecoderOpen(user);
}

CVideoStreamH264::~CVideoStreamH264()
{
    H264DecoderClose(decoder_);
    decoder_ = nullptr;
}

void CVideoStreamH264::Close()
{
    CVideoStreamBase::Close();
    H264DecoderClose(decoder_);
    // Cleared so the destructor does not close the same decoder again; Decode refuses every frame
    // from here on.
    decoder_ = nullptr;
}

HRESULT CVideoStreamH264::Decode(const CVideoStreamFrame& frame, DecodedPicture* picture, DWORD* length)
{
    if ((frame.tag != kVideoTagH264 && frame.tag != kVideoTagH264Alt) || picture == nullptr) return kVideoFail;
    if (decoder_ == nullptr || !decoded_) return kVideoFail;
    // The picture goes out at the stream's size whatever size the peer sends (a stale or
    // garbled picture otherwise); with no size set, at the decoded size, halved until it fits.
    DWORD w = width, h = height;
    if (w == 0 || h == 0 || Bgr24Size(w, h) > picture->capacity) w = h = 0;
    // BGR24 takes 3 bytes a pixel and I420 one and a half, so halving the output capacity ensures
    // the converted picture fits. At 320x240 that is 115200 bytes of I420 and 230400 of BGR24.
    const DWORD i420Capacity = std::min<DWORD>(DecodedPicture::kCapacity, picture->capacity / 2);
    decodedLength_ = 0;
    if (!H264DecodeFrame(frame.data.get(), frame.length, decoder_, decoded_.get(), i420Capacity, &decodedLength_, w, h))
        return kVideoFail;
    H264DecoderOutputSize(decoder_, &w, &h);
    // The conversion trusts w and h, so the decoded length must match them exactly, for example
    // 38016 bytes at 176x144.
    if (decodedLength_ == 0 || w == 0 || h == 0 || decodedLength_ != I420Size(w, h)) return kVideoFail;
    DWORD outLen = 0;
    ConvertI420ToBgr24(decoded_.get(), picture->data, w, h, &outLen);
    picture->kind = 0;
    picture->length = outLen;
    picture->timestamp = frame.timestamp;
    if (length != nullptr) *length = outLen;
    return kVideoOk;
}
