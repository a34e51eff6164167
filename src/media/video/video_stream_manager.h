// Holds the receive-side video streams by member, queues incoming frames and decodes them on
// its own thread, handing each picture to the owner's decoded-picture callback.
//
// Threads: InputFrame from the transport's processor thread and the camera thread; AddStream,
// RemoveStream, AttachWindow, StartThread and StopThread from the UI thread; decoding and the
// callback on the stream thread, with the stream-map lock held.
#pragma once

#include "media/video/decoded_picture.h"
#include "media/video/video_stream.h"
#include "platform/base/wintypes.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

enum VideoStreamCodec : DWORD {
    kVideoCodecRaw = 0,
    kVideoCodecXvid = 1,
    kVideoCodecH264 = 2,
};

class CVideoStreamManager {
public:
    static constexpr DWORD kMaxMovedPerPass = 51;
    static constexpr DWORD kIdlePauseMs = 10;

    CVideoStreamManager();
    virtual ~CVideoStreamManager();
    CVideoStreamManager(const CVideoStreamManager&) = delete;
    CVideoStreamManager& operator=(const CVideoStreamManager&) = delete;

    // Size index 0 sets the current size to 176x144, 1 to 320x240. Nothing when the user has a
    // stream already or the codec is unknown.
    virtual HRESULT AddStream(DWORD userId, DWORD delayMs, DWORD codec, DWORD sizeIndex);
    virtual HRESULT RemoveStream(DWORD userId);
    virtual int AttachWindow(DWORD userId, void* window);
    virtual void* GetWindow(DWORD userId);
    virtual HRESULT InputFrame(DWORD userId, DWORD length, const BYTE* data, DWORD* lengthOut, WORD sequence,
                               DWORD timestamp, BYTE tag);
    virtual void StartThread();
    virtual void StopThread();

    // Paced streams: the interval between two decodes for a queue depth (66, 100 or 200 ms).
    static DWORD PacingIntervalMs(DWORD queued);

    // One cycle of the stream thread: decode what is due, then move pending frames. Called by
    // the stream thread; tests may drive it by hand while the thread is not started.
    void RunOnePass(DecodedPicture& picture);
    // For driving passes by hand: lets the input operations through without a thread.
    void SetRunning(bool on) { running_ = on; }

    std::size_t PendingCount();
    DWORD StreamQueueLength(DWORD userId);
    CVideoStreamBase* FindStreamForTest(DWORD userId);

    // Set by the owner before use.
    DWORD noReorder = 0;
    DWORD queueInput = 0;
    DecodedPictureCallback pictureCallback = nullptr;
    void* pictureCallbackUser = nullptr;

    DWORD currentWidth = 0;
    DWORD currentHeight = 0;

private:
    bool InputBlocked() const { return queueInput && !running_; }
    void ThreadMain();
    void MovePending();
    // How long the stream thread may sleep after a pass, on the process clock: 0 when something
    // is due now, until the next paced decode is due when frames wait, INFINITE when nothing is
    // queued (new input wakes it).
    DWORD NextWaitMs();
    // Ends such a sleep; called after the change that gives the thread work.
    void Wake();

    std::recursive_mutex mapLock_;
    // The picture frames decoded at once are decoded into (under mapLock_), made on the first:
    // a picture is 300 KB, too much to make and clear for every frame.
    std::unique_ptr<DecodedPicture> immediatePicture_;
    std::map<DWORD, std::unique_ptr<CVideoStreamBase>> streams_;
    std::mutex pendingLock_;
    std::list<std::unique_ptr<CVideoStreamFrame>> pending_;

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::thread thread_;
    HANDLE wakeEvent_ = nullptr;  // auto-reset: new input, a new stream or the stop
};
