// The decoded-picture hand-off between the video thread and the windows that show video.
#include "app/decoded_picture_handoff.h"

#include "app/room_connected.h"

std::atomic<BOOL> g_bRoomConnected{0};

// Gives back the slot taken in Deliver, whoever frees the record. The pointer is null in a record
// that was refused before it was counted.
DecodedPictureRecord::~DecodedPictureRecord()
{
    if (inFlight) inFlight->fetch_sub(1);
}

CDecodedPictureHandoff& CDecodedPictureHandoff::Instance()
{
    static CDecodedPictureHandoff handoff;
    return handoff;
}

// Registering a known key again redirects it and makes it not ready until SetReady, but leaves its
// in-flight count alone, since older records may still be queued.
void CDecodedPictureHandoff::Register(const void* key, HWND hwnd, UINT message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Target& t = m_targets[key];
    t.hwnd = hwnd;
    t.message = message;
    t.ready = false;
}

void CDecodedPictureHandoff::SetReady(const void* key, bool ready)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_targets.find(key);
    if (it != m_targets.end()) it->second.ready = ready;
}

void CDecodedPictureHandoff::Unregister(const void* key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_targets.erase(key);
}

bool CDecodedPictureHandoff::Deliver(DWORD userId, const DecodedPicture* picture, const void* key)
{
    // A length beyond the capacity is refused because the copy below trusts length.
    if (g_bRoomConnected.load() != 1 || !picture || !key || picture->length == 0 ||
        picture->length > picture->capacity) {
        m_dropped.fetch_add(1);
        return false;
    }
    auto record = std::make_unique<DecodedPictureRecord>();
    HWND hwnd = nullptr;
    UINT message = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_targets.find(key);
        // Test and increment share one lock, so two deliveries cannot both take the last slot.
        if (it == m_targets.end() || !it->second.ready || it->second.inFlight->load() >= kMaxInFlight) {
            m_dropped.fetch_add(1);
            return false;
        }
        hwnd = it->second.hwnd;
        message = it->second.message;
        it->second.inFlight->fetch_add(1);
        // From here the record's destructor returns the slot, even if the copy below throws.
        record->inFlight = it->second.inFlight;
    }
    record->userId = userId;
    record->timestamp = picture->timestamp;
    // The pixels are copied outside the lock, so window registration does not wait for it.
    record->data.assign(picture->data, picture->data + picture->length);
    // The window may have gone since the look-up: the message layer then frees the copy.
    if (!plat::PostOwnedMessage(hwnd, message, userId, record.release())) {
        // No decrement here: freeing the record has already lowered the count.
        m_dropped.fetch_add(1);
        return false;
    }
    m_posted.fetch_add(1);
    return true;
}
