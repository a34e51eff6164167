// The heap records of the session's messages: copies of message bodies, posting with the
// layer's freeing of a record whose window is gone, and freeing by message number.
#include "session/session_messages.h"

#include "platform/msg/msg.h"
#include "session/room_records.h"

#include <cstring>
#include <new>

// Returns null for a missing body, a zero length or a failed allocation. The post functions below
// accept that null and return false, so the result can be handed straight to them. The caller owns
// the copy.
std::uint8_t* CopyBytes(const std::uint8_t* body, std::uint32_t n)
{
    if (!body || n == 0) return nullptr;
    auto* copy = new (std::nothrow) std::uint8_t[n];
    if (copy) std::memcpy(copy, body, n);
    return copy;
}

// Takes over the record, which must come from new std::uint8_t[]: without a window it is freed
// here, otherwise it goes to the posting layer together with its deleter. The caller must not use
// it afterwards, whatever is returned.
bool PostByteRecord(void* hwnd, std::uint32_t message, std::uintptr_t wParam, std::uint8_t* record)
{
    if (!record) return false;
    if (!hwnd) {
        delete[] record;
        return false;
    }
    return plat::PostMessageWithDeleter(static_cast<HWND>(hwnd), message, wParam, reinterpret_cast<LPARAM>(record),
                                        [](LPARAM p) { delete[] reinterpret_cast<std::uint8_t*>(p); });
}

// The counterpart of PostByteRecord for messages that carry the record in wParam. Here lParam is a
// plain value, so it gets no deleter.
bool PostWParamRecord(void* hwnd, std::uint32_t message, std::intptr_t lParam, std::uint8_t* record)
{
    if (!record) return false;
    if (!hwnd) {
        delete[] record;
        return false;
    }
    // A receiver that is gone before the message is handled leaves the record to the layer.
    return plat::PostMessageWithDeleters(
        static_cast<HWND>(hwnd), message, reinterpret_cast<WPARAM>(record), lParam,
        [](WPARAM p) { delete[] reinterpret_cast<std::uint8_t*>(p); }, nullptr);
}

// Tells how a message's record was allocated and which parameter carries it. An entry must agree
// with the way the message is posted: a record sent with PostWParamRecord needs the wParam mark,
// or the wrong parameter would be freed as a pointer.
SessionRecordInfo SessionRecordOf(UINT message)
{
    using K = SessionRecordKind;
    auto bytes = [](unsigned n, bool inWParam = false) { return SessionRecordInfo{K::kBytes, inWParam, n}; };
    switch (message) {
    case WM_GIFT_NOTICE: return bytes(164);
    case WM_SYSTEM_MESSAGE: return bytes(501);
    case WM_SERVER_RECORD_745F: return bytes(136);
    case WM_SERVER_DELAY_REQUEST:
    case WM_SERVER_RECORD_745C: return bytes(8);
    case WM_PROP_RESULT:
    case WM_USER_EVENT_LINE: return bytes(28);
    case WM_ROOM_DISCONNECTED: return bytes(16);
    // Records with their own type carry no byte count; their kind selects the typed delete in
    // FreeSessionRecord.
    case WM_ROOM_DISCONNECTED_005: return {K::kDeparture, false, 0};
    case WM_ROOM_CHAT_MESSAGE: return {K::kChat, false, 0};
    case WM_HORN_MESSAGE: return {K::kHorn, false, 0};
    case WM_VIDEO_CALL_REQUEST: return {K::kVideoCall, false, 0};
    case WM_USER_ADDED_TO_LIST: return bytes(20);
    case WM_DAILY_NOTICE: return bytes(24);
    case WM_VOTE_RECEIVED: return bytes(16);
    case WM_BROADCAST_BANNED: return bytes(24, true);
    case WM_BANNER_MESSAGE: return bytes(848);
    case WM_MUTED: return bytes(12);
    // 304 is the size of roomwire::UserListRecord.
    case WM_USER_LIST_UPDATE: return bytes(304, true);
    case WM_GIFT_EXCHANGE_RESULT: return bytes(28, true);
    case WM_SIEGE_BANNER: return bytes(92);
    case WM_TREAT_COST: return bytes(24);
    case WM_SYSTEM_HINT_LINE: return bytes(152);
    case WM_MUTE_NOTICE:
    case WM_UNMUTE_NOTICE: return bytes(12);
    case WM_UNMUTE_FAILED:
    case WM_UNKICK_RESULT: return bytes(4);
    case WM_SERVER_RECORD_746C: return bytes(8);
    case WM_SERVER_RECORD_746D: return bytes(24);
    case WM_SERVER_RECORD_746F: return bytes(8);
    case WM_SERVER_RECORD_7470: return bytes(12);
    case WM_SERVER_RECORD_7472: return bytes(8);
    case WM_SERVER_RECORD_7473:
    case WM_SERVER_RECORD_7475: return bytes(4);
    case WM_SERVER_RECORD_7479: return bytes(604);
    case WM_EGG_RESULT:
    case WM_DICE_ROLL: return bytes(12, true);
    case WM_USER_ACTION_REPORT: return bytes(16);
    case WM_GAME_HINT: return bytes(1032, true);
    default: return {};
    }
}

// For the receiver to call once, when it has finished with the message; a second call would free
// the same record again.
void FreeSessionRecord(UINT message, WPARAM wParam, LPARAM lParam)
{
    const SessionRecordInfo info = SessionRecordOf(message);
    switch (info.kind) {
    case SessionRecordKind::kNone: break;
    case SessionRecordKind::kBytes:
        // WM_DICE_ROLL frees its wParam, WM_MUTED its lParam. A null pointer is harmless to
        // delete[].
        delete[] reinterpret_cast<std::uint8_t*>(info.inWParam ? static_cast<LPARAM>(wParam) : lParam);
        break;
    // The delete must name the real type so that the record's strings are destroyed with it.
    case SessionRecordKind::kChat: delete reinterpret_cast<RoomChatRecord*>(lParam); break;
    case SessionRecordKind::kHorn: delete reinterpret_cast<HornRecord*>(lParam); break;
    case SessionRecordKind::kVideoCall: delete reinterpret_cast<VideoCallRecord*>(lParam); break;
    // Also drops the record's reference to the departed user.
    case SessionRecordKind::kDeparture: delete reinterpret_cast<DepartureRecord*>(lParam); break;
    }
}
