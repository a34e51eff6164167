// Receive-side video streams: one per member whose video is shown, holding that member's frames
// until the stream thread takes and decodes them.
#pragma once

#include "media/video/decoded_picture.h"
#include "platform/base/wintypes.h"

#include <list>
#include <memory>
#include <mutex>

struct H264Decoder;

// Payload tags of queued frames.
enum VideoFrameTag : DWORD {
    kVideoTagRaw = 23,     // the local camera picture as captured
    kVideoTagSecond = 99,  // frames of the second codec (nobody decodes them)
    kVideoTagH264 = 102,
    kVideoTagH264Alt = 103,
};

struct CVideoStreamFrame {
    DWORD userId = 0;
    DWORD sequence = 0;  // holds a 16-bit number
    DWORD timestamp = 0;
    DWORD deadline = 0;  // timeGetTime at insertion plus the stream's delay; 0 when appended
    DWORD tag = 0;
    std::unique_ptr<BYTE[]> data;
    DWORD length = 0;
};

// Raw stream (tag 23); base of the others. Queue operations may run on any thread; Decode runs
// on the stream thread, outside the stream's lock.
class CVideoStreamBase {
public:
    static constexpr DWORD kReleaseQueueDepth = 16;
    // Frames a stream holds at most; further ones are refused. A peer sending faster than the
    // stream thread decodes would otherwise grow the queue, and the delay, without end.
    static constexpr DWORD kMaxQueuedFrames = 64;

    explicit CVideoStreamBase(DWORD user);
    virtual ~CVideoStreamBase();
    CVideoStreamBase(const CVideoStreamBase&) = delete;
    CVideoStreamBase& operator=(const CVideoStreamBase&) = delete;

    // Ordered release: the head goes when it is the next sequence, its deadline passed, 16 or
    // more frames wait, or nothing was released yet.
    virtual HRESULT TakeNextFrame(DecodedPicture* picture, DWORD* length);
    // Takes the head at once.
    virtual HRESULT TakeFrame(DecodedPicture* picture, DWORD* length);
    // Timestamp-ordered insert; a refused frame (closed stream, late timestamp, full queue) is
    // freed.
    virtual HRESULT InsertFrame(std::unique_ptr<CVideoStreamFrame> frame);
    virtual HRESULT CopyAndInsertFrame(DWORD length, const BYTE* data, DWORD* lengthOut, DWORD sequence,
                                       DWORD timestamp, DWORD tag);
    // Appends at the tail in arrival order; a refused frame (closed stream, full queue) is freed.
    virtual HRESULT AppendFrame(std::unique_ptr<CVideoStreamFrame> frame);
    virtual void Close();
    virtual HRESULT Decode(const CVideoStreamFrame& frame, DecodedPicture* picture, DWORD* length);

    DWORD QueueLength();

    DWORD pacingRate = 0;
    DWORD lastDecodeTime = 0;
    DWORD unpaced = 1;
    DWORD delay = 0;
    DWORD userId = 0;
    void* window = nullptr;
    DWORD open = 0;
    DWORD lastTimestamp = 0;
    WORD lastSequence = 0;

protected:
    bool Accepts(DWORD timestamp) const;
    HRESULT Take(DecodedPicture* picture, DWORD* length, bool ordered);
    void Clear();

    std::mutex lock_;
    std::list<std::unique_ptr<CVideoStreamFrame>> queue_;
};

// The second codec: every frame is refused at decode.
class CVideoStreamXVID : public CVideoStreamBase {
public:
    using CVideoStreamBase::CVideoStreamBase;
    HRESULT Decode(const CVideoStreamFrame& frame, DecodedPicture* picture, DWORD* length) override;
};

class CVideoStreamH264 : public CVideoStreamBase {
public:
    // width x height: the size of the pictures handed on (0 x 0: as decoded, shrunk to fit).
    CVideoStreamH264(DWORD user, DWORD width, DWORD height);
    ~CVideoStreamH264() override;
    void Close() override;
    HRESULT Decode(const CVideoStreamFrame& frame, DecodedPicture* picture, DWORD* length) override;

    bool HasDecoder() const { return decoder_ != nullptr; }
    DWORD width = 0;
    DWORD height = 0;

private:
    H264Decoder* decoder_ = nullptr;
    std::unique_ptr<BYTE[]> decoded_;  // one I420 picture of the output size
    DWORD decodedLength_ = 0;
};
