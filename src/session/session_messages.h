// Window messages by which the session layer tells the window that receives session events (the
// login window during login, the main frame afterwards) what happened. A message carries two
// plain words or one heap record; the receiving handler frees a heap record (array delete for
// texts and byte records) unless the message says otherwise. The functions at the end make,
// post and free those records (session_messages.cpp).
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>

// Connection events.
constexpr UINT WM_NET_CONNECT_RESULT = 0x07E9;  // wParam code; lParam 0 or heap char16_t[] (freed)
constexpr UINT WM_ROOM_CONNECT_LOST = 0x07EA;   // wParam 0; lParam the COrmaTcpClient that closed

// Login.
constexpr UINT WM_LOGIN_REPLY = 0x7402;   // wParam heap char16_t[] resource version or 0 (freed); lParam fixed text
constexpr UINT WM_LOGIN_FAILED = 0x7403;  // wParam code; lParam text owned by the session (not freed)

// Room login and room operations.
constexpr UINT WM_ROOM_LOGIN_OK = 0x7431;
constexpr UINT WM_ROOM_OP_FAILED = 0x7432;         // HIWORD(wParam) kind 0..13; lParam the server's result
constexpr UINT WM_ROOM_RECONNECT_FAILED = 0x7433;  // sent; lParam the error id

// Records the dispatcher posts itself.
constexpr UINT WM_NICKNAME_EXISTS = 0x7434;
constexpr UINT WM_GIFT_NOTICE = 0x742E;           // lParam heap 164 bytes
constexpr UINT WM_SYSTEM_MESSAGE = 0x742F;        // lParam heap 501 bytes
constexpr UINT WM_SERVER_DELAY_REQUEST = 0x745B;  // lParam heap 8 bytes
constexpr UINT WM_SERVER_RECORD_745C = 0x745C;    // lParam heap 8 bytes
constexpr UINT WM_SERVER_RECORD_745F = 0x745F;    // lParam heap 136 bytes
constexpr UINT WM_EGG_START = 0x9401;
constexpr UINT WM_EGG_QUOTA_FULL = 0x9402;

// The main frame's snapshot timer and its upload message.
constexpr UINT_PTR kSnapshotTimerId = 102222;
constexpr UINT WM_PICTURE_UPLOAD = 0x7474;

// Room state (heap records noted; the receiver frees them).
constexpr UINT WM_ROOM_USER_LIST_CHANGED = 0x7404;  // wParam money, lParam gift money
constexpr UINT WM_PROP_RESULT = 0x7405;             // wParam result; lParam heap 28 bytes
constexpr UINT WM_USER_EVENT_LINE = 0x7406;         // wParam event word; lParam heap 28 bytes
constexpr UINT WM_ROOM_INFO_CHANGED = 0x7407;       // wParam new flags, lParam old flags
constexpr UINT WM_ROOM_EVENT_740D = 0x740D;         // an empty user list page
constexpr UINT WM_USER_ENTER_ROOM = 0x740E;         // wParam event word, lParam user id
constexpr UINT WM_ROOM_DISCONNECTED = 0x740F;       // sent; wParam reason; lParam heap 16 bytes
constexpr UINT WM_ROOM_INFO_REPLY = 0x7410;         // wParam room id, lParam flags
constexpr UINT WM_ROOM_ENTERED = 0x7411;            // wParam room id
constexpr UINT WM_ROOM_CHAT_MESSAGE = 0x7412;       // wParam event word; lParam heap RoomChatRecord
constexpr UINT WM_MIC_STATE_CHANGED = 0x7414;       // wParam event word, lParam user id
constexpr UINT WM_USER_ADDED_TO_LIST = 0x7415;      // lParam heap 20 bytes
constexpr UINT WM_VIDEO_CALL_REQUEST = 0x7417;      // wParam 1/2/3; lParam heap VideoCallRecord
constexpr UINT WM_BALANCE_TOO_LOW = 0x7418;
constexpr UINT WM_ROOM_ENTER_REFUSED = 0x741B;     // wParam room id, lParam result
constexpr UINT WM_DAILY_NOTICE = 0x741F;           // wParam w0; lParam heap 24 bytes
constexpr UINT WM_MEDIA_SERVERS_CHANGED = 0x7420;  // wParam event word
constexpr UINT WM_FIREWORKS_SENT = 0x7421;         // wParam, lParam body words 0 and 1
constexpr UINT WM_HORN_MESSAGE = 0x7422;           // wParam event word; lParam heap HornRecord
constexpr UINT WM_VOTE_OK = 0x7423;
constexpr UINT WM_VOTE_REFUSED = 0x7424;           // lParam result
constexpr UINT WM_VOTE_RECEIVED = 0x7425;          // lParam heap 16 bytes
constexpr UINT WM_USER_INFO_UPDATED = 0x7426;      // wParam event word, lParam user id
constexpr UINT WM_ROOM_DISCONNECTED_005 = 0x7429;  // wParam event word, lParam heap DepartureRecord
constexpr UINT WM_BROADCAST_BANNED = 0x742A;       // wParam heap 24 bytes
constexpr UINT WM_KICK_MUTE_REPORT = 0x742B;       // wParam word 8, lParam word 4
constexpr UINT WM_BANNER_MESSAGE = 0x742C;         // lParam heap 848 bytes
constexpr UINT WM_MUTED = 0x7430;                  // lParam heap 12 bytes
constexpr UINT WM_USER_LIST_UPDATE = 0x7435;       // wParam heap 304 bytes
constexpr UINT WM_GIFT_EXCHANGE_RESULT = 0x7436;   // wParam heap 28 bytes
constexpr UINT WM_SIEGE_BANNER = 0x7437;           // lParam heap 92 bytes
constexpr UINT WM_ROOM_TITLE_NOTICE = 0x7450;      // wParam change bits
constexpr UINT WM_RESUME_PENDING_ROOM = 0x7459;
constexpr UINT WM_TREAT_COST = 0x745D;        // lParam heap 24 bytes
constexpr UINT WM_SYSTEM_HINT_LINE = 0x745E;  // lParam heap 152 bytes
constexpr UINT WM_MUTE_NOTICE = 0x7463;       // lParam heap 12 bytes
constexpr UINT WM_UNMUTE_FAILED = 0x7464;     // lParam heap 4 bytes
constexpr UINT WM_UNMUTE_NOTICE = 0x7466;     // lParam heap 12 bytes
constexpr UINT WM_UNKICK_RESULT = 0x7467;     // lParam heap 4 bytes
// A punishment list of the room record changed (0x1049; 0x107C and 0x107F when they name no
// manager): the room management dialog's member lists show the record again. No record.
constexpr UINT WM_RELOAD_USER_MGR_LISTS = 0x744D;
constexpr UINT WM_SERVER_RECORD_746B = 0x746B;  // no record
constexpr UINT WM_SERVER_RECORD_746C = 0x746C;  // lParam heap 8 bytes
constexpr UINT WM_SERVER_RECORD_746D = 0x746D;  // lParam heap 24 bytes
constexpr UINT WM_SERVER_RECORD_746F = 0x746F;  // lParam heap 8 bytes
constexpr UINT WM_SERVER_RECORD_7470 = 0x7470;  // lParam heap 12 bytes
constexpr UINT WM_SERVER_RECORD_7472 = 0x7472;  // lParam heap 8 bytes
constexpr UINT WM_SERVER_RECORD_7473 = 0x7473;  // lParam heap 4 bytes
constexpr UINT WM_SERVER_RECORD_7475 = 0x7475;  // lParam heap 4 bytes
constexpr UINT WM_SERVER_RECORD_7479 = 0x7479;  // lParam heap 604 bytes
constexpr UINT WM_SERVER_RECORD_747A = 0x747A;  // wParam 1 or 2
constexpr UINT WM_EGG_RESULT = 0x747D;          // wParam heap 12 bytes
constexpr UINT WM_DICE_ROLL = 0x747E;           // wParam heap 12 bytes
constexpr UINT WM_USER_ACTION_REPORT = 0x747F;  // wParam 1/0; lParam heap 16 bytes
constexpr UINT WM_GAME_HINT = 0x9403;           // wParam heap 1032 bytes

// Where a session message carries a heap record, and of what kind: receivers that do not handle
// a message still free its record with FreeSessionRecord.
enum class SessionRecordKind { kNone, kBytes, kChat, kHorn, kVideoCall, kDeparture };
struct SessionRecordInfo {
    SessionRecordKind kind = SessionRecordKind::kNone;
    bool inWParam = false;
    unsigned size = 0;  // bytes of a byte record
};
SessionRecordInfo SessionRecordOf(UINT message);
void FreeSessionRecord(UINT message, WPARAM wParam, LPARAM lParam);

// Posts a heap byte record (array new) as lParam; it is freed if the window is gone before the
// message is handled, and by the receiver otherwise.
bool PostByteRecord(void* hwnd, std::uint32_t message, std::uintptr_t wParam, std::uint8_t* record);
// Posts a heap byte record (array new) as wParam, with `lParam` beside it. The layer frees only
// lParam records of a dead window, so this frees the record itself when the post fails.
bool PostWParamRecord(void* hwnd, std::uint32_t message, std::intptr_t lParam, std::uint8_t* record);
// A heap copy (array new) of the first n bytes; null when n is 0 or allocation fails.
std::uint8_t* CopyBytes(const std::uint8_t* body, std::uint32_t n);
