#include "media/video/video_stream_manager.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"
#include "platform/base/sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

CVideoStreamManager::CVideoStreamManager() : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) { }

CVideoStreamManager::~CVideoStreamManager()
{
    StopThread();
    {
        std::lock_guard<std::recursive_mutex> guard(mapLock_);
        streams_.clear();
        std::lock_guard<std::mutex> pendingGuard(pendingLock_);
        pending_.clear();
    }
    if (wakeEvent_) CloseHandle(wakeEvent_);
}

HRESULT CVideoStreamManager::AddStream(DWORD userId, DWORD delayMs, DWORD codec, DWORD sizeIndex)
{
    if (InputBlocked()) return kVideoFail;
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    if (sizeIndex == 0) {
        currentWidth = 176;
        currentHeight = 144;
    } else if (sizeIndex == 1) {
        currentWidth = 320;
        currentHeight = 240;
    }
    if (streams_.count(userId)) return kVideoOk;
    std::unique_ptr<CVideoStreamBase> stream;
    switch (codec) {
    case kVideoCodecRaw: stream = std::make_unique<CVideoStreamBase>(userId); break;
    case kVideoCodecXvid: stream = std::make_unique<CVideoStreamXVID>(userId); break;
    case kVideoCodecH264: stream = std::make_unique<CVideoStreamH264>(userId, currentWidth, currentHeight); break;
    default: return kVideoOk;
    }
    stream->delay = delayMs;
    stream->open = 1;
    streams_.emplace(userId, std::move(stream));
    Wake();
    return kVideoOk;
}

HRESULT CVideoStreamManager::RemoveStream(DWORD userId)
{
    if (InputBlocked()) return kVideoFail;
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    if (it == streams_.end()) return kVideoFail;
    it->second->open = 0;
    streams_.erase(it);
    return kVideoOk;
}

int CVideoStreamManager::AttachWindow(DWORD userId, void* window)
{
    if (InputBlocked()) return 0;
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    if (it == streams_.end() || !it->second->open) return 0;
    it->second->window = window;
    return 1;
}

void* CVideoStreamManager::GetWindow(DWORD userId)
{
    if (InputBlocked()) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    return it == streams_.end() ? nullptr : it->second->window;
}

HRESULT CVideoStreamManager::InputFrame(DWORD userId, DWORD length, const BYTE* data, DWORD* lengthOut, WORD sequence,
                                        DWORD timestamp, BYTE tag)
{
    if (InputBlocked()) return kVideoFail;
    if (data == nullptr && length != 0) return kVideoFail;
    {
        std::lock_guard<std::recursive_mutex> guard(mapLock_);
        if (!streams_.count(userId)) return kVideoFail;
    }
    auto frame = std::make_unique<CVideoStreamFrame>();
    const std::size_t rounded = (static_cast<std::size_t>(length) + 7) & ~static_cast<std::size_t>(7);
    frame->data.reset(new (std::nothrow) BYTE[rounded == 0 ? 8 : rounded]());
    if (!frame->data) return kVideoFail;
    if (length) std::memcpy(frame->data.get(), data, length);
    frame->userId = userId;
    frame->sequence = sequence;
    frame->timestamp = timestamp;
    frame->deadline = 0;
    frame->tag = tag;
    frame->length = length;
    if (lengthOut != nullptr) *lengthOut = length;
    if (queueInput) {
        {
            std::lock_guard<std::mutex> guard(pendingLock_);
            pending_.push_back(std::move(frame));
        }
        Wake();
        return kVideoOk;
    }
    // Decoded at once on the caller's thread.
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    if (it == streams_.end()) return kVideoOk;
    if (!immediatePicture_) immediatePicture_ = std::make_unique<DecodedPicture>();
    DecodedPicture& picture = *immediatePicture_;
    if (it->second->Decode(*frame, &picture, nullptr) >= 0 && pictureCallback != nullptr)
        pictureCallback(userId, &picture, pictureCallbackUser, it->second->window);
    return kVideoOk;
}

DWORD CVideoStreamManager::PacingIntervalMs(DWORD queued)
{
    const DWORD rate = queued > 10 ? 15 : (queued >= 6 ? 10 : 5);
    return 1000 / rate;
}

void CVideoStreamManager::RunOnePass(DecodedPicture& picture)
{
    {
        std::lock_guard<std::recursive_mutex> guard(mapLock_);
        if (!streams_.empty()) {
            const DWORD now = timeGetTime();
            for (auto& [userId, stream] : streams_) {
                DWORD interval = 0;
                DWORD due = 0;
                if (!stream->unpaced) {
                    const DWORD queued = stream->QueueLength();
                    interval = PacingIntervalMs(queued);
                    stream->pacingRate = 1000 / interval;
                    due = stream->lastDecodeTime + interval;
                    if (static_cast<LONG>(now - due) < 0) continue;
                }
                DWORD length = 0;
                const HRESULT hr =
                    noReorder ? stream->TakeFrame(&picture, &length) : stream->TakeNextFrame(&picture, &length);
                if (hr >= 0) {
                    if (pictureCallback != nullptr)
                        pictureCallback(userId, &picture, pictureCallbackUser, stream->window);
                    const DWORD done = timeGetTime();
                    // A paced stream keeps its schedule: the next picture is due one interval
                    // after this one was due, not after the pass that happened to find it due.
                    // Counted from the pass, the 10 ms cycle and the decode stretch 66 ms to
                    // about 72, and a member sending 15 pictures a second falls further behind
                    // with every second. Only a stream that fell a whole interval behind (it had
                    // nothing to show) starts a new schedule, so it does not burst to catch up.
                    stream->lastDecodeTime =
                        (interval != 0 && static_cast<LONG>(done - due) < static_cast<LONG>(interval)) ? due : done;
                }
                // An empty queue is the common case here; a trace line per idle cycle would flood.
            }
        }
    }
    MovePending();
}

void CVideoStreamManager::MovePending()
{
    for (DWORD moved = 0; moved < kMaxMovedPerPass; ++moved) {
        std::unique_ptr<CVideoStreamFrame> frame;
        {
            std::lock_guard<std::mutex> guard(pendingLock_);
            if (pending_.empty()) return;
            frame = std::move(pending_.front());
            pending_.pop_front();
        }
        std::lock_guard<std::recursive_mutex> guard(mapLock_);
        auto it = streams_.find(frame->userId);
        if (it == streams_.end()) continue;  // the frame is freed
        if (noReorder)
            it->second->AppendFrame(std::move(frame));
        else
            it->second->InsertFrame(std::move(frame));
    }
}

DWORD CVideoStreamManager::NextWaitMs()
{
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        if (!pending_.empty()) return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    const DWORD now = timeGetTime();
    DWORD wait = INFINITE;
    for (auto& [userId, stream] : streams_) {
        const DWORD queued = stream->QueueLength();
        if (queued == 0 || !stream->open) continue;  // its next frame wakes the thread
        if (!noReorder) {
            // Held back until its predecessor or its deadline comes: looked at again shortly.
            wait = std::min(wait, kIdlePauseMs);
        } else if (stream->unpaced) {
            return 0;
        } else {
            const LONG left = static_cast<LONG>(stream->lastDecodeTime + PacingIntervalMs(queued) - now);
            if (left <= 0) return 0;
            wait = std::min(wait, static_cast<DWORD>(left));
        }
    }
    return wait;
}

void CVideoStreamManager::Wake()
{
    if (wakeEvent_) SetEvent(wakeEvent_);
}

void CVideoStreamManager::ThreadMain()
{
    plat::SetCurrentThreadName("video-stream");
    DecodedPicture picture;
    while (!stop_) {
        RunOnePass(picture);
        // The thread sleeps until the next paced decode is due, or until input or a new stream
        // arrives, instead of looking every few milliseconds: at 15 pictures a second that is
        // about 15 wake-ups rather than a hundred. The wait reads the process clock, like the
        // pacing, so a test's clock drives both; input and stop end it at once (the event stays
        // set when they come between the look and the wait).
        const DWORD wait = NextWaitMs();
        if (wait != 0 && !stop_) WaitForSingleObject(wakeEvent_, wait);
    }
    // A manager stopped once stays stopped (a new start ends at once); input that nobody would
    // move on is refused rather than piled up.
    running_ = false;
}

void CVideoStreamManager::StartThread()
{
    if (started_) return;
    started_ = true;
    running_ = true;
    thread_ = std::thread([this] { ThreadMain(); });
}

void CVideoStreamManager::StopThread()
{
    stop_ = true;
    running_ = false;
    Wake();
    if (started_) {
        if (thread_.joinable()) thread_.join();
        started_ = false;
    }
}

std::size_t CVideoStreamManager::PendingCount()
{
    std::lock_guard<std::mutex> guard(pendingLock_);
    return pending_.size();
}

DWORD CVideoStreamManager::StreamQueueLength(DWORD userId)
{
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    return it == streams_.end() ? 0 : it->second->QueueLength();
}

CVideoStreamBase* CVideoStreamManager::FindStreamForTest(DWORD userId)
{
    std::lock_guard<std::recursive_mutex> guard(mapLock_);
    auto it = streams_.find(userId);
    return it == streams_.end() ? nullptr : it->second.get();
}
