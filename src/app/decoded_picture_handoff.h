// How a decoded picture travels from the media engine's video thread to the window that shows
// it, without the video thread ever waiting for the UI thread or touching a window the UI thread
// may be destroying.
//
// The UI thread keeps a table of the windows that show video: a window enters it (by the key the
// media engine was given for the stream, with its handle and the message it wants) once it can
// show pictures, and leaves it before it is destroyed. The video thread looks the key up under
// the table's short lock and, when the room is connected and the window is ready, posts the
// window a copy of the picture as an owned record: the window frees it when it handles the
// message, the message layer when the window is gone first. At most kMaxInFlight copies per
// window wait in its queue; pictures beyond that are dropped, so a busy UI thread never makes
// the queue grow.
//
// No Qt: the table and the posts are the message layer's.
#pragma once

#include "media/video/decoded_picture.h"
#include "platform/base/wintypes.h"
#include "platform/msg/msg.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The copy a window receives (lParam of its message; wParam is the stream's user id).
struct DecodedPictureRecord {
    DecodedPictureRecord() = default;
    DecodedPictureRecord(const DecodedPictureRecord&) = delete;
    DecodedPictureRecord& operator=(const DecodedPictureRecord&) = delete;
    ~DecodedPictureRecord();

    DWORD userId = 0;
    DWORD timestamp = 0;
    std::vector<BYTE> data;  // the picture's bytes (its length)
    std::shared_ptr<std::atomic<int>> inFlight;  // the window's count of copies on their way
};

class CDecodedPictureHandoff {
public:
    static constexpr int kMaxInFlight = 2;

    // The process's table (the main frame's callback has no other way to reach it).
    static CDecodedPictureHandoff& Instance();

    // UI thread. `key` is the window pointer the media engine stores for the stream; pictures
    // for it go to `hwnd` as `message` while it is ready (not yet on entering).
    void Register(const void* key, HWND hwnd, UINT message);
    void SetReady(const void* key, bool ready);
    // UI thread, before the window goes: once this returns, no copy for it is posted any more
    // (copies already posted are freed by the message layer when the window is gone).
    void Unregister(const void* key);

    // Video thread (with the stream manager's lock held): true when a copy was posted. Drops
    // the picture while g_bRoomConnected is 0, for an unknown or unready key, an empty picture,
    // and while kMaxInFlight copies of the window are waiting.
    bool Deliver(DWORD userId, const DecodedPicture* picture, const void* key);

    // Any thread.
    std::size_t Dropped() const { return m_dropped.load(); }
    std::size_t Posted() const { return m_posted.load(); }

private:
    struct Target {
        HWND hwnd = nullptr;
        UINT message = 0;
        bool ready = false;
        std::shared_ptr<std::atomic<int>> inFlight = std::make_shared<std::atomic<int>>(0);
    };
    std::mutex m_lock;
    std::unordered_map<const void*, Target> m_targets;
    std::atomic<std::size_t> m_dropped{0};
    std::atomic<std::size_t> m_posted{0};
};
