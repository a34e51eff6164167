// The received-message dispatcher: length check, the six types that pass in any state, the
// logged-in check for everything else, and the per-type table with minimum body lengths.
#include "session/dispatch.h"

#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/client_room_manager.h"
#include "session/login_replies.h"
#include "session/net_msg_header.h"
#include "session/room_records.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

using O = DispatchOwner;

constexpr DispatchEntry kTable[] = {
    {0x1009, 848, 0, O::kRoom}, {0x100F, 620, 0, O::kRoom},  {0x1011, 3896, 0, O::kRoom},  {0x1012, 200, 0, O::kRoom},
    {0x1016, 24, 0, O::kRoom},  {0x1017, 20, 20, O::kRoom},  {0x1019, 3372, 0, O::kRoom},  {0x101B, 688, 0, O::kRoom},
    {0x1020, 8, 0, O::kSelf},   {0x1021, 304, 0, O::kCall},  {0x1023, 4, 0, O::kRoom},     {0x1024, 1036, 0, O::kRoom},
    {0x1029, 4, 0, O::kRoom},   {0x102A, 16, 16, O::kRoom},  {0x102C, 12, 0, O::kRoom},    {0x102D, 12, 0, O::kRoom},
    {0x102F, 28, 0, O::kRoom},  {0x1030, 1456, 0, O::kRoom}, {0x1033, 32, 0, O::kCall},    {0x1034, 28, 0, O::kRoom},
    {0x1035, 28, 0, O::kCall},  {0x1037, 8, 0, O::kRoom},    {0x1038, 16, 0, O::kRoom},    {0x103A, 4, 0, O::kRoom},
    {0x103B, 12, 12, O::kRoom}, {0x103D, 4, 0, O::kRoom},    {0x103E, 12, 0, O::kRoom},    {0x1040, 12, 0, O::kRoom},
    {0x1042, 4, 0, O::kRoom},   {0x1043, 12, 0, O::kRoom},   {0x1045, 40, 0, O::kCall},    {0x1046, 216, 0, O::kRoom},
    {0x1048, 4, 0, O::kRoom},   {0x1049, 1216, 0, O::kRoom}, {0x104B, 1220, 0, O::kRoom},  {0x104C, 596, 0, O::kCall},
    {0x104D, 596, 0, O::kCall}, {0x1050, 24, 0, O::kRoom},   {0x1051, 164, 0, O::kSelf},   {0x1052, 501, 0, O::kSelf},
    {0x1054, 24, 0, O::kCall},  {0x1056, 248, 0, O::kRoom},  {0x1057, 36, 0, O::kRoom},    {0x105B, 28, 0, O::kCall},
    {0x105D, 92, 0, O::kRoom},  {0x106E, 24, 0, O::kRoom},   {0x106F, 152, 152, O::kRoom}, {0x1075, 136, 0, O::kSelf},
    {0x1077, 8, 0, O::kSelf},   {0x1079, 8, 0, O::kSelf},    {0x107B, 4, 4, O::kCall},     {0x107C, 12, 12, O::kCall},
    {0x107E, 4, 4, O::kCall},   {0x107F, 12, 12, O::kCall},  {0x1081, 12, 12, O::kRoom},   {0x1082, 8, 8, O::kRoom},
    {0x1084, 4, 4, O::kRoom},   {0x1085, 8, 8, O::kRoom},    {0x1086, 0, 0, O::kRoom},     {0x1088, 8, 8, O::kRoom},
    {0x1089, 24, 24, O::kRoom}, {0x108B, 4, 4, O::kRoom},    {0x108D, 24, 0, O::kRoom},    {0x108F, 604, 604, O::kRoom},
    {0x1091, 40, 0, O::kRoom},  {0x1093, 12, 0, O::kRoom},   {0x1094, 12, 0, O::kRoom},    {0x4004, 8, 0, O::kSelf},
    {0x4007, 8, 0, O::kSelf},   {0x400A, 1032, 0, O::kRoom},
};

constexpr std::uint16_t kFirstTabled = 0x1009;
constexpr std::uint16_t kLastTabled = 0x1094;
static_assert(kLastTabled - kFirstTabled + 1 == 140, "the table spans 140 types");

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd && PostMessageW(hwnd, message, wParam, lParam);
}

// Messages the dispatcher answers itself.
void HandleOwn(CClientApplication& app, std::uint16_t type, const std::uint8_t* body)
{
    HWND receiver = app.GetReceiverWindow();
    if (!receiver) return;
    switch (type) {
    case 0x1020: Post(receiver, WM_NICKNAME_EXISTS, ReadLe32(body), static_cast<LPARAM>(ReadLe32(body + 4))); break;
    case 0x1051: PostByteRecord(receiver, WM_GIFT_NOTICE, 0, CopyBytes(body, 164)); break;
    case 0x1052: PostByteRecord(receiver, WM_SYSTEM_MESSAGE, 0, CopyBytes(body, 501)); break;
    case 0x1075: PostByteRecord(receiver, WM_SERVER_RECORD_745F, 0, CopyBytes(body, 136)); break;
    case 0x1077:
        PostByteRecord(receiver, WM_SERVER_DELAY_REQUEST, 0, CopyBytes(body, 8));
        PostByteRecord(receiver, WM_SERVER_RECORD_745C, 0, CopyBytes(body, 8));
        break;
    case 0x1079: PostByteRecord(receiver, WM_SERVER_RECORD_745C, 0, CopyBytes(body, 8)); break;
    case 0x4004: Post(receiver, WM_EGG_QUOTA_FULL, ReadLe32(body + 4), static_cast<LPARAM>(ReadLe32(body))); break;
    case 0x4007: Post(receiver, WM_EGG_START, ReadLe32(body), static_cast<LPARAM>(ReadLe32(body + 4))); break;
    default: break;
    }
}

}  // namespace

const DispatchEntry* DispatchEntries(int* count)
{
    if (count) *count = static_cast<int>(std::size(kTable));
    return kTable;
}

const DispatchEntry* FindDispatchEntry(std::uint16_t type)
{
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), type,
                               [](const DispatchEntry& e, std::uint16_t t) { return e.type < t; });
    return it != std::end(kTable) && it->type == type ? it : nullptr;
}

bool PassesWithoutLogin(std::uint16_t type)
{
    switch (type) {
    case 0x0010:
    case 0x1003:
    case 0x1004:
    case 0x101D:
    case 0x101E:
    case 0x1059: return true;
    default: return false;
    }
}

std::uint8_t* CopyBytes(const std::uint8_t* body, std::uint32_t n)
{
    if (!body || n == 0) return nullptr;
    auto* copy = new (std::nothrow) std::uint8_t[n];
    if (copy) std::memcpy(copy, body, n);
    return copy;
}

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
    case WM_ROOM_CHAT_MESSAGE: return {K::kChat, false, 0};
    case WM_HORN_MESSAGE: return {K::kHorn, false, 0};
    case WM_VIDEO_CALL_REQUEST: return {K::kVideoCall, false, 0};
    case WM_USER_ADDED_TO_LIST: return bytes(20);
    case WM_DAILY_NOTICE: return bytes(24);
    case WM_VOTE_RECEIVED: return bytes(16);
    case WM_BROADCAST_BANNED: return bytes(24, true);
    case WM_BANNER_MESSAGE: return bytes(848);
    case WM_MUTED: return bytes(12);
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

void FreeSessionRecord(UINT message, WPARAM wParam, LPARAM lParam)
{
    const SessionRecordInfo info = SessionRecordOf(message);
    switch (info.kind) {
    case SessionRecordKind::kNone: break;
    case SessionRecordKind::kBytes:
        delete[] reinterpret_cast<std::uint8_t*>(info.inWParam ? static_cast<LPARAM>(wParam) : lParam);
        break;
    case SessionRecordKind::kChat: delete reinterpret_cast<RoomChatRecord*>(lParam); break;
    case SessionRecordKind::kHorn: delete reinterpret_cast<HornRecord*>(lParam); break;
    case SessionRecordKind::kVideoCall: delete reinterpret_cast<VideoCallRecord*>(lParam); break;
    }
}

bool CClientApplication::OnNetMessage(const COrmaTcpClient* from, const std::uint8_t* message, int length)
{
    CClientUserManager* users = m_pUserManager;
    CClientRoomManager* rooms = m_pRoomManager;
    if (!message || length < static_cast<int>(kNetMsgHeaderSize)) return false;
    const std::uint8_t* body = message + kNetMsgHeaderSize;
    const std::uint32_t bodyLength = static_cast<std::uint32_t>(length) - kNetMsgHeaderSize;
    const std::uint16_t type = ReadLe16(message + 2);

    // The six types that pass before the room login has been sent.
    switch (type) {
    case 0x0010:
        if (bodyLength < 8) return false;
        if (users) HandleServerHello(body, bodyLength, users);
        return true;
    case 0x1003:
        // The reply is a zero-terminated text: an empty body has no last byte to check.
        if (bodyLength < 1 || body[bodyLength - 1] != 0) return false;
        if (users) HandleLoginReply(body, bodyLength, users);
        return true;
    case 0x1004:
        if (bodyLength < 8) return false;
        if (from && from == m_pLoginConn)
            CloseLoginConnection();
        else if (from && from == m_pRoomConn && rooms)
            rooms->OnRoomLoginReply(body, bodyLength);
        return true;
    case 0x101D:
        if (bodyLength < 4) return false;
        if (rooms) rooms->OnRoomMessage(type, body, bodyLength, nullptr);
        return true;
    case 0x101E:
        if (bodyLength < 8) return false;
        if (rooms) rooms->OnRoomMessage(type, body, bodyLength, nullptr);
        return true;
    case 0x1059:
        if (bodyLength < 4) return false;
        if (m_hReceiverWnd)
            SendMessageW(m_hReceiverWnd, WM_ROOM_RECONNECT_FAILED, 0, static_cast<LPARAM>(ReadLe32(body)));
        return true;
    default: break;
    }

    if (m_roomSession.state != kSessionStateLoggedIn) return false;

    const bool eggFamily = type == 0x4004 || type == 0x4007 || type == 0x400A;
    if (!eggFamily && (type < kFirstTabled || type > kLastTabled)) return true;
    const DispatchEntry* entry = FindDispatchEntry(type);
    if (!entry) return true;
    if (bodyLength < entry->minBody) return false;

    std::uint8_t* copy = entry->copyBytes ? CopyBytes(body, entry->copyBytes) : nullptr;
    switch (entry->owner) {
    case DispatchOwner::kSelf: HandleOwn(*this, type, body); break;
    case DispatchOwner::kRoom:
        if (rooms)
            rooms->OnRoomMessage(type, body, bodyLength, copy);
        else
            delete[] copy;
        break;
    case DispatchOwner::kCall: OnCallMessage(type, body, bodyLength, copy); break;
    }
    return true;
}
