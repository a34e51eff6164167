// The records the room handlers post to the receiving window, and the fixed layouts of the room
// server's message bodies (offsets count from the first byte after the 8-byte header; words are
// little-endian u32, texts zero-terminated UTF-8 or narrow bytes in fixed fields).
#pragma once

#include "foundation/socket/refptr.h"
#include "session/user_object.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A chat line (WM_ROOM_CHAT_MESSAGE).
struct RoomChatRecord {
    std::uint32_t word1452 = 0;
    std::uint32_t senderId = 0;
    std::uint32_t word48 = 0;
    std::uint32_t unfilled = 0;
    std::uint32_t kind = 0;
    std::uint32_t word44 = 0;  // 1000 and 2000 are told apart by the chat view
    std::u16string name;
    std::uint32_t eventWord = 0;
    std::uint32_t kind6Words[3] = {0, 0, 0};
    std::u16string kind6Text1;
    std::u16string kind6Text2;
    std::uint32_t kind7Word = 0;
    std::u16string text;
};

// A member's departure (0x101E) as the session posts it, the lParam of WM_ROOM_DISCONNECTED_005:
// his id and his record as the room knew it when he left (null when it did not know him). The
// room lets him go as soon as the message is posted; the record tells the receiver who he was
// (his nickname, his level's rights, whether he entered hidden). The receiver frees it.
struct DepartureRecord {
    std::int32_t userId = 0;
    CRefPtr<CUserObject> user;
};

// A horn line (WM_HORN_MESSAGE).
struct HornRecord {
    std::uint32_t eventWord = 0;
    std::uint32_t word4 = 0;
    std::uint32_t word40 = 0;
    std::uint32_t word76 = 0;
    std::uint32_t word80 = 0;
    std::uint32_t word84 = 0;
    std::u16string name;
    std::u16string text;
    std::u16string name2;
};

// A received video connection request or answer (WM_VIDEO_CALL_REQUEST); the request builder
// answers one with SendVideoCallAccept or SendVideoCallRefuse.
struct VideoCallRecord {
    char callId[40];
    std::uint32_t caller;
    std::uint32_t sender;
    std::uint32_t target;
    char action[516];
    std::uint32_t kind;  // 1 request, 3 signal
    std::uint8_t zero[8];
};
static_assert(sizeof(VideoCallRecord) == 580);
static_assert(offsetof(VideoCallRecord, caller) == 40);
static_assert(offsetof(VideoCallRecord, action) == 52);
static_assert(offsetof(VideoCallRecord, kind) == 568);

namespace roomwire {

// One member in a user list page or built from an arrival.
struct RoomUserItem {
    std::uint32_t userId;
    std::uint32_t decoColor;
    std::uint32_t status;
    std::uint32_t hidden;
    std::uint32_t listFlag;
    char nickname[32];
    std::uint32_t enterValue;
    std::uint32_t unread;
    std::uint32_t level;
    std::uint32_t userLevel;
    std::uint32_t tempLevel;
    std::uint32_t auxLevel2;
    std::uint32_t auxLevel1;
};
static_assert(sizeof(RoomUserItem) == 80);
static_assert(offsetof(RoomUserItem, nickname) == 20);
static_assert(offsetof(RoomUserItem, enterValue) == 52);
static_assert(offsetof(RoomUserItem, level) == 60);
static_assert(offsetof(RoomUserItem, auxLevel1) == 76);

// 0x100F room information.
struct RoomInfoBody {
    std::uint32_t result, roomId, unused8;
    char name[64];
    char text2[128];
    char text4[128];
    char shortText[16];
    char video[121];
    char audio[123];
    std::uint32_t flags, unused596, unused600, roomWord2, roomWord3, unused612, unused616;
};
static_assert(sizeof(RoomInfoBody) == 620);
static_assert(offsetof(RoomInfoBody, name) == 12 && offsetof(RoomInfoBody, text4) == 204);
static_assert(offsetof(RoomInfoBody, video) == 348 && offsetof(RoomInfoBody, audio) == 469);
static_assert(offsetof(RoomInfoBody, flags) == 592 && offsetof(RoomInfoBody, roomWord2) == 604);

constexpr std::uint32_t kMaxEntryPairs = 312;
// 0x1011 room entry reply.
struct EnterRoomReplyBody {
    std::uint32_t result, unused4, roomId, enterWord, count;
    std::uint32_t pairs[kMaxEntryPairs * 2];
    char ticket[68];
    char name[64];
    char text2[128];
    char shortText[16];
    char video[121];
    char audio[123];
    std::uint32_t flags, unused3040, unused3044, roomWord2, roomWord3, unused3056, unused3060;
    char notice[680];
    char text4[128];
    std::uint32_t unused3872;
    std::uint32_t level, userLevel, tempLevel, auxLevel2, auxLevel1;
};
static_assert(sizeof(EnterRoomReplyBody) == 3896);
static_assert(offsetof(EnterRoomReplyBody, pairs) == 20 && offsetof(EnterRoomReplyBody, ticket) == 2516);
static_assert(offsetof(EnterRoomReplyBody, name) == 2584 && offsetof(EnterRoomReplyBody, video) == 2792);
static_assert(offsetof(EnterRoomReplyBody, audio) == 2913 && offsetof(EnterRoomReplyBody, flags) == 3036);
static_assert(offsetof(EnterRoomReplyBody, roomWord2) == 3048 && offsetof(EnterRoomReplyBody, notice) == 3064);
static_assert(offsetof(EnterRoomReplyBody, text4) == 3744 && offsetof(EnterRoomReplyBody, level) == 3876);
static_assert(offsetof(EnterRoomReplyBody, auxLevel1) == 3892);

// 0x1012 member arrives.
struct UserEnterBody {
    std::uint32_t eventWord, userId, decoColor, hidden, unread, level, userLevel, tempLevel, auxLevel2, auxLevel1;
    char nickname[32];
    char idiograph[128];
};
static_assert(sizeof(UserEnterBody) == 200 && offsetof(UserEnterBody, nickname) == 40);

constexpr std::uint32_t kMaxPageItems = 42;
// 0x1019 user list page.
struct UserListPageBody {
    std::uint32_t result, unused4, count;
    RoomUserItem items[kMaxPageItems];
};
static_assert(sizeof(UserListPageBody) == 3372 && offsetof(UserListPageBody, items) == 12);

// 0x1024 room properties changed, and the body of the change request 0x1022 (which carries the
// room id at 0 and the sender at 1032; 0x1024 leaves both unused). The owner is roomWord2.
struct RoomPropertiesBody {
    std::uint32_t roomId, roomWord1;
    char name[64];
    char text2[128];
    char notice[680];
    char shortText[16];
    char text4[128];
    std::uint32_t roomWord2, flags, senderId;
};
static_assert(sizeof(RoomPropertiesBody) == 1036);
static_assert(offsetof(RoomPropertiesBody, notice) == 200 && offsetof(RoomPropertiesBody, shortText) == 880);
static_assert(offsetof(RoomPropertiesBody, text4) == 896 && offsetof(RoomPropertiesBody, flags) == 1028);

// 0x1056 media servers.
struct MediaServersBody {
    std::uint32_t eventWord;
    char video[121];
    char audio[123];
};
static_assert(sizeof(MediaServersBody) == 248 && offsetof(MediaServersBody, audio) == 125);

constexpr std::uint32_t kMaxIds = 300;

// 0x1030 chat line: the kind-dependent part at 52.
struct ChatBody {
    std::uint32_t eventWord, kind, senderId;
    char name[32];
    std::uint32_t word44, word48;
    std::uint8_t part[1400];
    std::uint32_t word1452;
};
static_assert(sizeof(ChatBody) == 1456 && offsetof(ChatBody, part) == 52);
constexpr std::size_t kChatKind6Text1 = 52, kChatKind6Text2 = 116, kChatKind6Words = 148, kChatKind6Text = 160;
constexpr std::size_t kChatKind7Word = 52, kChatKind7Text = 56, kChatOtherText = 52, kChatPartEnd = 1452;

// 0x1046 horn.
struct HornBody {
    std::uint32_t eventWord, word4;
    char name[32];
    std::uint32_t word40;
    char name2[32];
    std::uint32_t word76, word80, word84;
    char text[128];
};
static_assert(sizeof(HornBody) == 216 && offsetof(HornBody, name2) == 44 && offsetof(HornBody, text) == 88);

// 0x104C video request (0x104D: the same behind a result word).
struct VideoCallBody {
    std::uint32_t callerValue, senderId, targetId, kind;
    char action[513];
    char callId[67];
};
static_assert(sizeof(VideoCallBody) == 596 && offsetof(VideoCallBody, callId) == 529);

// 0x1021 user-list record (the record has the body's layout).
struct UserListRecord {
    std::uint32_t word0, userId;
    char text8[32];
    char text40[32];
    std::uint32_t word72;
    char text76[32];
    char text108[32];
    char text140[32];
    std::uint32_t word172;
    char text176[128];
};
static_assert(sizeof(UserListRecord) == 304 && offsetof(UserListRecord, text176) == 176);

}  // namespace roomwire
