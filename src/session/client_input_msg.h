// The request builder: one operation per request type. Each fills a zeroed fixed-size body,
// writes the header (word type << 16 | length, then the client id from the own record) and hands
// the message to the room connection's send entry; the XML login requests go on the connection
// the caller names. A request built while the room connection or the own record is missing is
// dropped, and so is one built while the room connection is being re-established: until the
// room has the member back, the resume request (0x1058) is the only one that may go, and it
// must be the new connection's first message.
//
// Which thread calls: the UI thread.
#pragma once

#include "session/interfaces.h"
#include "session/net_msg_header.h"
#include "session/room_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CClientApplication;
class COrmaTcpClient;
class NK_ByteBuffer;

// -1 for null data; else the Base64 text followed by one zero byte, 0.
int Base64EncodeToBuffer(NK_ByteBuffer& buffer, const std::uint8_t* data, std::int32_t length);

// Personal data, body of 0x101F.
struct ModifyUserInfoRecord {
    std::uint32_t roomId;
    std::uint32_t userId;
    std::uint8_t nickname[32];
    std::uint8_t text40[32];
    std::uint32_t word72;
    std::uint8_t text76[32];
    std::uint8_t text108[32];
    std::uint8_t text140[32];
    std::uint32_t itemData;
    std::uint8_t signature[128];
};
static_assert(sizeof(ModifyUserInfoRecord) == 304);
static_assert(offsetof(ModifyUserInfoRecord, word72) == 72);
static_assert(offsetof(ModifyUserInfoRecord, itemData) == 172);
static_assert(offsetof(ModifyUserInfoRecord, signature) == 176);

// Room effect, body of 0x1044; the calling window supplies every field.
struct RoomEffectRecord {
    std::uint32_t n0;
    std::uint32_t n4;
    std::uint8_t text8[32];
    std::uint32_t n40;
    std::uint8_t text44[32];
    std::uint32_t n76;
    std::uint32_t n80;
    std::uint32_t n84;
    std::uint8_t text88[128];
};
static_assert(sizeof(RoomEffectRecord) == 216);
static_assert(offsetof(RoomEffectRecord, n40) == 40);
static_assert(offsetof(RoomEffectRecord, text88) == 88);

// The one layout of a room effect that the shake and the fireworks share, the same as the echo
// 0x1046 the room sends back: 0 room id, 4 own id, 8 own nickname, 40 target id (0 for
// fireworks), 44 short text (a shake's value, empty for fireworks), 76 count, 80 kind (0 shake,
// 1-6 fireworks), 84 site-wide flag, 88 the blessing. Texts are cut to their fields.
struct RoomEffectFields {
    std::uint32_t roomId = 0;
    std::uint32_t ownId = 0;
    std::u16string ownNickname;
    std::uint32_t targetId = 0;
    std::u16string shortText;
    std::uint32_t count = 0;
    std::uint32_t kind = 0;
    std::uint32_t siteWide = 0;
    std::u16string blessing;
};
RoomEffectRecord BuildRoomEffect(const RoomEffectFields& fields);

// Body offsets of the invite layout (0x104C, and 0x104D after its result word).
constexpr std::size_t kVideoCallActionOffset = 16;
constexpr std::size_t kVideoCallActionSize = 513;
constexpr std::size_t kVideoCallIdOffset = 529;
constexpr std::size_t kVideoCallBodySize = 596;

// Text field sizes of the requests.
constexpr std::size_t kChatTextField = 1400;
constexpr std::size_t kTicketField = 64;
constexpr std::size_t kPasswordField = 32;
constexpr std::size_t kNicknameField = 32;

class CClientInputMsg : public IInputMsg {
public:
    explicit CClientInputMsg(CClientApplication* session);
    int Check() override { return 1; }

    // Builds a whole message: header word, client id, body. Empty when it would pass the
    // 16-bit length field.
    static std::vector<std::uint8_t> BuildMessage(std::uint16_t type, const void* body, std::size_t bodyLength,
                                                  std::uint32_t clientId);

    // XML requests 0x1001 / 0x1002 / 0x1010: UTF-8 text, its zero and two more zeros. 0, or -1
    // without an own record, and for a document the server's frame limit cannot carry.
    int SendTextMessage(std::uint16_t type, const std::u16string& text, COrmaTcpClient* connection);

    // The XML login document (mode 0 account login 0x1002, mode 1 0x1001) and its check code.
    std::u16string BuildXmlLogin(int mode, const std::u16string& name, int type);
    static std::u16string LoginCheckcode(const std::u16string& name, const std::string& password, std::uint32_t rs);
    // Sets the login session's state to 4, builds and sends the XML login on the login connection.
    int SendXmlLogin(int mode, const std::u16string& name, int type);
    int LastLoginKind() const { return m_lastLoginKind; }

    // The room login 0x1010, then keys the room connection. Nothing without an own record, a
    // password text or a room connection.
    void SendLoginRoom(const std::u16string& mac, std::uint32_t roomId, const char16_t* password);
    // The room login document and its parts (tests read them).
    std::u16string BuildLoginRoomInfo(const std::u16string& mac, std::uint32_t roomId, const char16_t* password);
    std::u16string BuildLoginRoom(const std::u16string& mac, std::uint32_t roomId, const char16_t* password);

    void SendEnterRoom(std::uint32_t roomId);
    void SendMsg1008();
    // 0x1015 with the action (1 add, 0 remove), then the words in the order given.
    void SendAddRoomManager(std::uint32_t roomId, std::uint32_t operatorId, std::uint32_t targetId,
                            std::uint32_t level);
    void SendRemoveRoomManager(std::uint32_t roomId, std::uint32_t operatorId, std::uint32_t targetId,
                               std::uint32_t level);
    void SendMsg1018(std::uint32_t roomId);
    void SendLeaveRoom(std::uint32_t roomId);
    void SendModifyUserInfo(const ModifyUserInfoRecord& record);
    // Sends the record with the own user id as its last word, whatever the record held there.
    void SendModifyRoomInfo(const roomwire::RoomPropertiesBody& record);
    void SendKickUser(std::uint32_t roomId, std::uint32_t targetId, std::uint32_t action);
    void SendMicState(std::uint32_t word, std::uint32_t micFlag);
    // True when the connection took the line; its ticket (COrmaTcpClient::WrittenThrough) goes
    // to `ticket` when one is given.
    bool SendChatMessage(std::uint32_t kind, std::uint16_t flags, std::uint32_t targetId, const std::u16string& html,
                         std::uint32_t word1416, std::uint32_t word1420, std::uint64_t* ticket = nullptr);
    // Whether a request built now would go: the room connection is open and not being
    // re-established.
    bool RoomConnectionTakesRequests() const;
    void SendGift(std::uint32_t receiverId, std::uint32_t gift1, std::uint32_t gift2, std::uint32_t gift3,
                  std::uint32_t gift4, std::uint32_t processNumber, const std::u16string& receiverNickname);
    void SendPutUserOnMic(std::uint32_t roomId, std::uint32_t targetId, bool flag);
    void SendMsg1039(std::uint32_t roomId, std::uint32_t targetId);
    void SendAddToBlacklist(std::uint32_t roomWord, std::uint32_t targetId);
    // Takes a member off the room's blacklist: room, own id, member.
    void SendMsg103F(std::uint32_t roomId, std::uint32_t targetId);
    void SendVote(std::uint32_t roomId, std::uint32_t targetId, const std::u16string& mac);
    void SendEffect(const RoomEffectRecord& record);
    void SendMsg104A(std::uint32_t roomId, std::uint32_t word, std::uint32_t number);
    void SendVideoCallInvite(std::uint32_t caller, std::uint32_t targetId, std::uint32_t kind,
                             const std::string& action);
    void SendVideoCallAccept(const VideoCallRecord& request);
    void SendVideoCallRefuse(const VideoCallRecord& request);
    // Sent only while no earlier one awaits the server's daily notice (ClearPending104F).
    void SendMsg104F(std::uint32_t roomId, std::uint32_t number);
    void ClearPending104F() { m_pending104F = false; }
    bool Pending104F() const { return m_pending104F; }
    // The reconnect request: the typed password travels in clear on a plain connection.
    void SendMsg1058(std::uint32_t roomId);
    void SendExchangeGiftMoney(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    void SendMsg105C(std::uint32_t roomId);
    void SendTreat(std::uint32_t gift1, std::uint32_t gift2, std::uint32_t gift3, std::int32_t number,
                   const std::u16string& roomName);
    void SendMsg1074(std::uint32_t roomId);
    void SendMsg1078(std::uint32_t code);
    // Lifts a member's mute: room, own id, member.
    void SendMsg107A(std::uint32_t roomId, std::uint32_t targetId);
    void SendMsg107D(std::uint32_t a, std::uint32_t b);
    void SendImageMessage(std::uint32_t roomId, const std::string& pictureName, const std::string& text);
    void SendMsg108C(std::uint32_t word, std::uint32_t value);
    void SendRollDice(std::uint32_t roomId);

private:
    bool SendBody(std::uint16_t type, const void* body, std::size_t bodyLength, std::uint64_t* ticket = nullptr);
    bool SendWords(std::uint16_t type, std::initializer_list<std::uint32_t> words);
    void SendVideoAnswer(std::uint32_t result, const VideoCallRecord& request);
    std::uint32_t OwnId() const;

    CClientApplication* m_session;
    bool m_pending104F = false;
    int m_lastLoginKind = 0;
};
