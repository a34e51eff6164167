/*
 * Builds the client's requests and queues them on the server connections. Most senders fill a
 * zeroed body with little-endian words and fixed-size texts and pass it to SendBody, directly or
 * through SendWords; SendBody adds the header with BuildMessage and queues the frame on the room
 * connection. The XML logins take other routes: SendXmlLogin goes through SendTextMessage to the
 * login connection, and SendLoginRoom frames its own text because the room connection's cipher
 * must start right after it. Ids, keys and tickets are read from the session's own user record at
 * each call, and without that record nothing is sent. While the room connection is being
 * re-established, SendBody lets only the resume request pass.
 */
#include "session/client_input_msg.h"

#include "foundation/crypt/base64.h"
#include "foundation/crypt/hex.h"
#include "foundation/crypt/md5.h"
#include "foundation/crypt/rijndael.h"
#include "foundation/socket/net_msg_wnd_handler.h"
#include "foundation/util/text_utils.h"
#include "foundation/xml/xml_document.h"
#include "platform/base/text.h"
#include "session/client_application.h"
#include "session/machine_identity.h"
#include "session/orma_tcp_client.h"
#include "session/text_fields.h"
#include "session/user_manager.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char16_t kClientVersion[] = u"3.6.1.8";
// The request that takes the member back into the room on a re-established connection.
constexpr std::uint16_t kResumeRequest = 0x1058;

std::u16string Dec(std::int32_t v) { return plat::Utf8ToUtf16(std::to_string(v)); }
// Goes through the signed form, so values from 2^31 up print as negative: 4294967295 becomes "-1".
// The XML texts and the check codes share this form and therefore agree with each other.
std::u16string Dec(std::uint32_t v) { return Dec(static_cast<std::int32_t>(v)); }

std::string Md5UpperHex(const std::string& bytes)
{
    unsigned char digest[16];
    basic_crypt::CMD5().Calculate(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned int>(bytes.size()), digest);
    unsigned char hex[33] = {};
    // Passed in as the room for 32 digits; the string is built from the count that comes back, so
    // it does not depend on a terminator.
    unsigned int n = 32;
    basic_crypt::CHex().Encode(digest, 16, hex, &n);
    return std::string(reinterpret_cast<char*>(hex), n);
}

// Encodes the UTF-8 bytes, not the 16-bit units, so the document holds plain ASCII whatever
// characters the member typed. A failed encoding gives an empty text.
std::u16string Base64OfUtf8(const std::u16string& text)
{
    const std::string utf8 = plat::Utf16ToUtf8(text);
    NK_ByteBuffer buffer;
    if (Base64EncodeToBuffer(buffer, reinterpret_cast<const std::uint8_t*>(utf8.data()),
                             static_cast<std::int32_t>(utf8.size())) != 0)
        return {};
    return plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.WritePos()));
}

void PutWord(std::uint8_t* body, std::size_t offset, std::uint32_t v) { WriteLe32(body + offset, v); }

// A fresh call id: 32 upper-case hexadecimal digits of 16 random bytes.
std::string NewCallId()
{
    // The buffer belongs to this function and is released with free, after the digits have been
    // made from it.
    unsigned char* bytes = GenerateRandomBytes();
    std::string id = FormatHex16(bytes);
    std::free(bytes);
    return id;
}

}  // namespace

// Returns -1 for null data or when the buffer cannot grow. A codec error returns 0 with an empty
// buffer, so a caller that must tell the difference has to look at WritePos. A negative length
// counts as 0.
int Base64EncodeToBuffer(NK_ByteBuffer& buffer, const std::uint8_t* data, std::int32_t length)
{
    if (!data) return -1;
    buffer.Clear();
    const std::uint32_t n = length > 0 ? static_cast<std::uint32_t>(length) : 0;
    // Four characters for each started group of three bytes, plus one: 5 bytes give (5 + 2) / 3 *
    // 4 + 1 = 9, of which 8 are text.
    const std::uint32_t capacity = (n + 2) / 3 * 4 + 1;
    if (!buffer.Reserve(capacity + 1)) return -1;
    basic_crypt::CBase64 codec;
    unsigned int written = capacity;
    if (codec.Encode(data, n, buffer.Data(), &written) != 0) written = 0;
    // Keeps the zero written below inside the reserved space, whatever count the codec reports.
    if (written >= capacity) written = capacity - 1;
    buffer.Data()[written] = 0;
    // WritePos becomes the text length without the zero; callers build their strings from it.
    buffer.SetPositions(0, written);
    return 0;
}

// The session creates this builder and deletes it, so the plain pointer stays valid for the
// builder's whole life.
CClientInputMsg::CClientInputMsg(CClientApplication* session) : m_session(session) { }

// Gives 0 when there is no own record. A body built with that 0 does not leave, because SendBody
// refuses without the record too.
std::uint32_t CClientInputMsg::OwnId() const
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    return own ? static_cast<std::uint32_t>(own->userid) : 0;
}

std::vector<std::uint8_t> CClientInputMsg::BuildMessage(std::uint16_t type, const void* body, std::size_t bodyLength,
                                                        std::uint32_t clientId)
{
    const std::size_t total = kNetMsgHeaderSize + bodyLength;
    // The header's length field has 16 bits. An empty vector reports the refusal and cannot be
    // mistaken for a message, since even one without a body has its header.
    if (total > 0xFFFF) return {};
    std::vector<std::uint8_t> m(total, 0);
    WriteLe32(m.data(), NetHeaderWord(type, static_cast<std::uint16_t>(total)));
    WriteLe32(m.data() + 4, clientId);
    // The test allows a null body of length 0, which must not be passed to memcpy.
    if (bodyLength) std::memcpy(m.data() + kNetMsgHeaderSize, body, bodyLength);
    return m;
}

// True means that the message was queued, not that the server has taken it. The early refusals
// leave `ticket` unwritten, so its value means nothing after false.
bool CClientInputMsg::SendBody(std::uint16_t type, const void* body, std::size_t bodyLength, std::uint64_t* ticket)
{
    if (!m_session) return false;
    const CUserObject* own = m_session->OwnUser();
    COrmaTcpClient* room = m_session->RoomConnection();
    if (!own || !room || !EnsureSocketRuntime()) return false;
    // While the connection comes back, the reconnector may have a new socket open before the
    // room's greeting has been answered: anything queued then would reach the room ahead of the
    // resume, which the room takes only as the first message.
    if (m_session->RoomSession().state == kSessionStateReconnecting && type != kResumeRequest) return false;
    const std::vector<std::uint8_t> m = BuildMessage(type, body, bodyLength, own->clientspid);
    if (m.empty()) return false;
    return room->SendData(m.data(), static_cast<std::uint32_t>(m.size()), ticket) == 0;
}

// Lets a caller ask beforehand whether a request has a chance, using the same reconnect test as
// SendBody. It does not look at the own user record, so SendBody can still refuse after a true
// here.
bool CClientInputMsg::RoomConnectionTakesRequests() const
{
    COrmaTcpClient* room = m_session ? m_session->RoomConnection() : nullptr;
    return room && room->TakesMessages() && m_session->RoomSession().state != kSessionStateReconnecting;
}

bool CClientInputMsg::SendWords(std::uint16_t type, std::initializer_list<std::uint32_t> words)
{
    // Room for eight words, with no check in the loop; the longest list used here has five. A
    // longer request needs a larger array. `offset` ends up as the body length.
    std::uint8_t body[32] = {};
    std::size_t offset = 0;
    for (std::uint32_t w : words) {
        PutWord(body, offset, w);
        offset += 4;
    }
    return SendBody(type, body, offset);
}

// Returns 0 once the text fits and the message is built; whether the connection accepted it is not
// reported, and a null connection also gives 0. -1 means no own user or a text that is too long.
int CClientInputMsg::SendTextMessage(std::uint16_t type, const std::u16string& text, COrmaTcpClient* connection)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return -1;
    std::string utf8 = plat::Utf16ToUtf8(text);
    // An embedded zero ends the text here, so that the terminator is the first zero in the body.
    const std::size_t zero = utf8.find('\0');
    if (zero != std::string::npos) utf8.resize(zero);
    const std::size_t n = utf8.size() + 1;  // with its zero
    // The length field is 16 bits and the servers take frames of at most 16384 bytes: a longer
    // document is refused instead of leaving with a wrapped length.
    if (n + 10 > kNetMaxMessage) return -1;
    // The zero fill supplies the terminator and two more zero bytes: "abc" has n = 4 and a body of
    // 6 bytes. The 10 in the test above stands for these two bytes and the two header words.
    std::vector<std::uint8_t> body(n + 2, 0);
    std::memcpy(body.data(), utf8.data(), utf8.size());
    const std::vector<std::uint8_t> m = BuildMessage(type, body.data(), body.size(), own->clientspid);
    if (connection) m_session->SendOnConnection(connection, m.data(), static_cast<std::uint32_t>(m.size()));
    return 0;
}

// The digest covers the exact XML text, so the attribute order, the names and the number format
// are all part of it; changing any of them changes the code. `rs` fills both the rs and the rc
// attribute.
std::u16string CClientInputMsg::LoginCheckcode(const std::u16string& name, const std::string& password,
                                               std::uint32_t rs)
{
    CXmlDocument doc;
    doc.AddElement(u"login");
    doc.SetAttribute(u"name", name.c_str());
    doc.SetAttribute(u"password", plat::Utf8ToUtf16(password).c_str());
    doc.SetAttribute(u"rs", Dec(rs).c_str());
    doc.SetAttribute(u"rc", Dec(rs).c_str());
    return plat::Utf8ToUtf16(Md5UpperHex(plat::Utf16ToUtf8(doc.GetDoc())));
}

// Mode 0 is the login by name, with type, rc and check code; any other mode sends only the
// address, machine and version attributes. It also stores the client version in the own record, so
// it is not a pure builder.
std::u16string CClientInputMsg::BuildXmlLogin(int mode, const std::u16string& name, int type)
{
    CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return {};
    own->clientversion = kClientVersion;
    const COrmaTcpClient* login = m_session->LoginConnection();
    const std::u16string localIp = login ? plat::Utf8ToUtf16(login->LocalAddressText()) : std::u16string();
    // Without a login connection the address is empty and the port is 0; the document is still
    // built.
    const std::u16string localPort = plat::Utf8ToUtf16(std::to_string(login ? login->LocalPort() : 0));
    CXmlDocument doc;
    doc.AddElement(u"msg");
    doc.AddChildElement(u"login");
    if (mode == 0) {
        doc.SetChildAttribute(u"name", name.c_str());
        doc.SetChildAttribute(u"type", Dec(static_cast<std::int32_t>(type)).c_str());
        // Carries own->rs, the same value that LoginCheckcode digests, so the two must be changed
        // together.
        doc.SetChildAttribute(u"rc", Dec(own->rs).c_str());
    }
    doc.SetChildAttribute(u"localip", localIp.c_str());
    doc.SetChildAttribute(u" localport", localPort.c_str());
    doc.SetChildAttribute(u"mac", MachineIdentityText().c_str());
    doc.SetChildAttribute(u"clientversion", kClientVersion);
    if (mode == 0) doc.SetChildAttribute(u"checkcode", LoginCheckcode(name, own->password, own->rs).c_str());
    return doc.GetDoc();
}

int CClientInputMsg::SendXmlLogin(int mode, const std::u16string& name, int type)
{
    if (!m_session || !m_session->OwnUser()) return -1;
    const std::u16string text = BuildXmlLogin(mode, name, type);
    // The state is set when the login is sent, not when it is answered, and it stays set even if
    // the text is refused as too long.
    m_session->LoginSession().state = kSessionStateLoggedIn;
    const int r = SendTextMessage(mode == 0 ? 0x1002 : 0x1001, text, m_session->LoginConnection());
    // Remembers which form went out last: 1 for the login by name, 0 for the other.
    m_lastLoginKind = mode == 0 ? 1 : 0;
    return r;
}

// Makes the inner document, which BuildLoginRoom enciphers before it goes out. It returns an empty
// text without an own user or with a null password; an empty password is allowed.
std::u16string CClientInputMsg::BuildLoginRoomInfo(const std::u16string& mac, std::uint32_t roomId,
                                                   const char16_t* password)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own || !password) return {};
    CXmlDocument doc;
    doc.AddElement(u"loginroom");
    // Every value is added as escaped text, so a '<' or '&' in a member's text cannot turn into
    // markup of the document.
    auto text = [&](const char16_t* name, const std::u16string& value) { doc.AddChildElement(name, value.c_str()); };
    text(u"userid", Dec(own->userid));
    text(u"username", own->username);
    // Nickname and idiograph are the only two values carried in Base64; the other texts go in as
    // they are.
    text(u"nickname", Base64OfUtf8(own->nickname));
    text(u"userlevel", Dec(own->userlevel));
    text(u"userendtime", own->userendtime);
    text(u"idiograph", Base64OfUtf8(own->idiograph));
    text(u"money", Dec(own->money));
    text(u"giftmoney", Dec(own->giftmoney));
    text(u"integral", Dec(own->integral));
    text(u"gender", Dec(own->gender));
    text(u"birthday", own->birthday);
    text(u"age", Dec(own->age));
    // SetChildAttribute works on the child added last, so the attributes must follow directly
    // after their element, before the next one is added.
    doc.AddChildElement(u"templevel");
    doc.SetChildAttribute(u"value", Dec(own->templevel).c_str());
    doc.SetChildAttribute(u"endtime", own->templevelendtime.c_str());
    doc.AddChildElement(u"decocolor");
    doc.SetChildAttribute(u"value", Dec(own->decocolor).c_str());
    doc.SetChildAttribute(u"endtime", own->decocolorendtime.c_str());
    text(u"lastlevel", Dec(own->lastlevel));
    doc.AddChildElement(u"room");
    doc.SetChildAttribute(u"id", Dec(roomId).c_str());
    doc.SetChildAttribute(u"password", password);
    doc.SetChildAttribute(u"ishide", Dec(own->ishide).c_str());
    text(u"mac", mac);
    return doc.GetDoc();
}

// Wraps the enciphered user information together with the ticket, the iv, rc and a check code. Any
// failure of the cipher or of the Base64 buffer gives an empty text, on which SendLoginRoom sends
// nothing.
std::u16string CClientInputMsg::BuildLoginRoom(const std::u16string& mac, std::uint32_t roomId,
                                               const char16_t* password)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own || !password) return {};

    // The user information, enciphered under MD5(session key) in ECB and Base64-coded.
    const std::string info = plat::Utf16ToUtf8(BuildLoginRoomInfo(mac, roomId, password));
    // The digest turns a session key of any length into the 16 bytes that the cipher takes.
    std::uint8_t key[16];
    basic_crypt::CMD5().Calculate(reinterpret_cast<const unsigned char*>(own->sessionkeyutf8.data()),
                                  static_cast<unsigned int>(own->sessionkeyutf8.size()), key);
    std::uint8_t chain[16] = {};
    // A shorter iv leaves the remaining bytes zero and a longer one is cut, so SetKey is handed a
    // full 16-byte block.
    std::memcpy(chain, own->ivutf8.data(), own->ivutf8.size() < 16 ? own->ivutf8.size() : 16);
    basic_crypt::CRijndael cipher;
    if (cipher.SetKey(key, chain, 0, 16, 16) != 0) return {};
    // Leaves room for one whole block of padding and one byte more: 32 bytes of text get a buffer
    // of 49.
    std::vector<std::uint8_t> enciphered(info.size() + 17, 0);
    const int n =
        cipher.Encrypt(reinterpret_cast<const std::uint8_t*>(info.data()), static_cast<unsigned int>(info.size()),
                       enciphered.data(), static_cast<unsigned int>(enciphered.size()));
    // Must be caught here: Base64EncodeToBuffer would take a negative length as empty data and
    // report success.
    if (n < 0) return {};
    NK_ByteBuffer b64;
    if (Base64EncodeToBuffer(b64, enciphered.data(), n) != 0) return {};
    const std::u16string loginroom =
        plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(b64.Data()), b64.WritePos()));

    // This document is never sent, only its digest. Of its values rc also goes out in the outer
    // document, while the session key and rs enter the message through the digest alone.
    CXmlDocument check;
    check.AddElement(u"checkcode");
    check.SetAttribute(u"userid", Dec(own->userid).c_str());
    check.SetAttribute(u"sessionkey", own->sessionkey.c_str());
    check.SetAttribute(u"rs", Dec(own->rs).c_str());
    check.SetAttribute(u"rc", Dec(own->rc).c_str());
    const std::u16string checkcode = plat::Utf8ToUtf16(Md5UpperHex(plat::Utf16ToUtf8(check.GetDoc())));

    CXmlDocument doc;
    doc.AddElement(u"msg");
    doc.AddChildElement(u"loginticket", own->loginticket.c_str());
    doc.AddChildElement(u"loginroom", loginroom.c_str());
    doc.AddChildElement(u"checkcode", checkcode.c_str());
    doc.AddChildElement(u"iv", own->iv.c_str());
    doc.AddChildElement(u"rc", Dec(own->rc).c_str());
    doc.AddChildElement(u"telecom_type", Dec(own->nettype).c_str());
    return doc.GetDoc();
}

// Does its own framing rather than using SendBody, so the reconnect test there does not apply.
// Every early return comes before the cipher key is set and so leaves the connection's cipher as
// it was; the key has to come after the login is queued.
void CClientInputMsg::SendLoginRoom(const std::u16string& mac, std::uint32_t roomId, const char16_t* password)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    COrmaTcpClient* room = m_session ? m_session->RoomConnection() : nullptr;
    if (!own || !password || !room) return;
    const std::u16string text = BuildLoginRoom(mac, roomId, password);
    if (text.empty()) return;
    std::string utf8 = plat::Utf16ToUtf8(text);
    const std::size_t n = utf8.size() + 1;
    if (n + 10 > kNetMaxMessage) return;
    std::vector<std::uint8_t> body(n + 2, 0);
    std::memcpy(body.data(), utf8.data(), utf8.size());
    const std::vector<std::uint8_t> m = BuildMessage(0x1010, body.data(), body.size(), own->clientspid);
    m_session->SendOnConnection(room, m.data(), static_cast<std::uint32_t>(m.size()));
    // Queued in plain text; from here on both directions of the room connection are enciphered.
    room->SetCipherKeyFromText(own->sessionkeyutf8);
}

// The room id comes first and the own id second; SendLeaveRoom has them the other way round. The
// ticket field starts at 8 and may take at most the remaining 64 bytes.
void CClientInputMsg::SendEnterRoom(std::uint32_t roomId)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return;
    std::uint8_t body[72] = {};
    PutWord(body, 0, roomId);
    PutWord(body, 4, OwnId());
    CopyTextField(body + 8, kTicketField, own->roomticket);
    SendBody(0x1004, body, sizeof body);
}

void CClientInputMsg::SendMsg1008() { SendWords(0x1008, {OwnId()}); }

void CClientInputMsg::SendAddRoomManager(std::uint32_t roomId, std::uint32_t operatorId, std::uint32_t targetId,
                                         std::uint32_t level)
{
    // Adding and removing share type 0x1015; the first word tells them apart, 1 for add and 0 for
    // remove. The operator is the caller's value, not filled in from the own record.
    SendWords(0x1015, {1, roomId, operatorId, targetId, level});
}

void CClientInputMsg::SendRemoveRoomManager(std::uint32_t roomId, std::uint32_t operatorId, std::uint32_t targetId,
                                            std::uint32_t level)
{
    SendWords(0x1015, {0, roomId, operatorId, targetId, level});
}

void CClientInputMsg::SendMsg1018(std::uint32_t roomId) { SendWords(0x1018, {roomId, OwnId()}); }

void CClientInputMsg::SendLeaveRoom(std::uint32_t roomId)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return;
    std::uint8_t body[72] = {};
    PutWord(body, 0, OwnId());
    PutWord(body, 4, roomId);
    CopyTextField(body + 8, kTicketField, own->roomticket);
    SendBody(0x101C, body, sizeof body);
}

// The record's memory is the message body, so its field order, sizes and packing are the wire
// format. Nothing is filled in here, in contrast to SendModifyRoomInfo, which sets the sender.
void CClientInputMsg::SendModifyUserInfo(const ModifyUserInfoRecord& record)
{
    SendBody(0x101F, &record, sizeof record);
}

void CClientInputMsg::SendModifyRoomInfo(const roomwire::RoomPropertiesBody& record)
{
    // The pages hand over the room's properties as they changed them; the sender is always the
    // own member.
    roomwire::RoomPropertiesBody body = record;
    body.senderId = OwnId();
    SendBody(0x1022, &body, sizeof body);
}

void CClientInputMsg::SendKickUser(std::uint32_t roomId, std::uint32_t targetId, std::uint32_t action)
{
    SendWords(0x1028, {roomId, OwnId(), targetId, action});
}

void CClientInputMsg::SendMicState(std::uint32_t word, std::uint32_t micFlag)
{
    SendWords(0x102B, {word, OwnId(), micFlag});
}

// Four words, then the text from 16 up to 1416, then two more words; the text field may therefore
// take at most 1400 bytes. The 16-bit flags occupy a whole word. The result and `ticket` come from
// SendBody, so the caller can tell whether the line was queued.
bool CClientInputMsg::SendChatMessage(std::uint32_t kind, std::uint16_t flags, std::uint32_t targetId,
                                      const std::u16string& html, std::uint32_t word1416, std::uint32_t word1420,
                                      std::uint64_t* ticket)
{
    std::uint8_t body[1424] = {};
    PutWord(body, 0, kind);
    PutWord(body, 4, flags);
    PutWord(body, 8, OwnId());
    PutWord(body, 12, targetId);
    CopyWideField(body + 16, kChatTextField, html);
    PutWord(body, 1416, word1416);
    PutWord(body, 1420, word1420);
    return SendBody(0x102E, body, sizeof body, ticket);
}

// The body order differs from the parameter order: gift3 opens the body, gift4 follows the two
// ids, and then come gift1 and gift2. The receiver's nickname is at 28 and the own one at 60, with
// 32 bytes for each.
void CClientInputMsg::SendGift(std::uint32_t receiverId, std::uint32_t gift1, std::uint32_t gift2, std::uint32_t gift3,
                               std::uint32_t gift4, std::uint32_t processNumber, const std::u16string& receiverNickname)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return;
    std::uint8_t body[92] = {};
    PutWord(body, 0, gift3);
    PutWord(body, 4, OwnId());
    PutWord(body, 8, receiverId);
    PutWord(body, 12, gift4);
    PutWord(body, 16, gift1);
    PutWord(body, 20, gift2);
    PutWord(body, 24, processNumber);
    CopyWideField(body + 28, kNicknameField, receiverNickname);
    CopyWideField(body + 60, kNicknameField, own->nickname);
    SendBody(0x1032, body, sizeof body);
}

void CClientInputMsg::SendPutUserOnMic(std::uint32_t roomId, std::uint32_t targetId, bool flag)
{
    SendWords(0x1036, {roomId, OwnId(), targetId, flag ? 1u : 0u});
}

void CClientInputMsg::SendMsg1039(std::uint32_t roomId, std::uint32_t targetId)
{
    SendWords(0x1039, {roomId, OwnId(), targetId});
}

void CClientInputMsg::SendAddToBlacklist(std::uint32_t roomWord, std::uint32_t targetId)
{
    SendWords(0x103C, {roomWord, OwnId(), targetId});
}

void CClientInputMsg::SendMsg103F(std::uint32_t roomId, std::uint32_t targetId)
{
    SendWords(0x103F, {roomId, OwnId(), targetId});
}

void CClientInputMsg::SendVote(std::uint32_t roomId, std::uint32_t targetId, const std::u16string& mac)
{
    std::uint8_t body[48] = {};
    PutWord(body, 0, roomId);
    PutWord(body, 4, targetId);
    PutWord(body, 8, OwnId());
    PutWord(body, 12, 1);
    // The field runs from 16 to the end of the body: 32 bytes, which is 16 UTF-16 units.
    CopyWideField(body + 16, 32, mac);
    SendBody(0x1041, body, sizeof body);
}

// Only lays out the record; SendEffect then sends its memory unchanged. Starting from zero keeps
// leftover stack bytes out of the unused parts of the texts.
RoomEffectRecord BuildRoomEffect(const RoomEffectFields& fields)
{
    RoomEffectRecord r{};
    r.n0 = fields.roomId;
    r.n4 = fields.ownId;
    CopyWideField(r.text8, sizeof r.text8, fields.ownNickname);
    r.n40 = fields.targetId;
    CopyWideField(r.text44, sizeof r.text44, fields.shortText);
    r.n76 = fields.count;
    r.n80 = fields.kind;
    r.n84 = fields.siteWide;
    CopyWideField(r.text88, sizeof r.text88, fields.blessing);
    return r;
}

void CClientInputMsg::SendEffect(const RoomEffectRecord& record) { SendBody(0x1044, &record, sizeof record); }

void CClientInputMsg::SendMsg104A(std::uint32_t roomId, std::uint32_t word, std::uint32_t number)
{
    SendWords(0x104A, {roomId, word, number});
}

void CClientInputMsg::SendVideoCallInvite(std::uint32_t caller, std::uint32_t targetId, std::uint32_t kind,
                                          const std::string& action)
{
    std::uint8_t body[kVideoCallBodySize] = {};
    PutWord(body, 0, caller);
    PutWord(body, 4, OwnId());
    PutWord(body, 8, targetId);
    PutWord(body, 12, kind);
    CopyTextField(body + kVideoCallActionOffset, kVideoCallActionSize, action);
    // Each invite gets a new id. The field takes everything from its offset to the end of the
    // body, and SendVideoAnswer returns the id it received.
    CopyTextField(body + kVideoCallIdOffset, kVideoCallBodySize - kVideoCallIdOffset, NewCallId());
    SendBody(0x104C, body, sizeof body);
}

// Answers with a result word followed by the invite layout, four bytes further in. The request's
// words are returned unchanged: the sender stays the one who invited and is not replaced by the
// own id.
void CClientInputMsg::SendVideoAnswer(std::uint32_t result, const VideoCallRecord& request)
{
    std::uint8_t body[4 + kVideoCallBodySize] = {};
    std::uint8_t* invite = body + 4;
    PutWord(body, 0, result);
    PutWord(invite, 0, request.caller);
    PutWord(invite, 4, request.sender);
    PutWord(invite, 8, request.target);
    PutWord(invite, 12, request.kind);
    // The array is not trusted to hold a zero: strnlen stops at its size, so a completely filled
    // text is still read within bounds.
    CopyTextField(invite + kVideoCallActionOffset, kVideoCallActionSize,
                  std::string_view(request.action, ::strnlen(request.action, sizeof request.action)));
    std::string callId(request.callId, ::strnlen(request.callId, sizeof request.callId));
    // MakeVideoCallRecord leaves the id empty when the body ends before it; the answer then
    // carries a fresh one.
    if (callId.empty()) callId = NewCallId();
    CopyTextField(invite + kVideoCallIdOffset, kVideoCallBodySize - kVideoCallIdOffset, callId);
    SendBody(0x104D, body, sizeof body);
}

// 0 accepts and 0x8014 refuses. OnCallMessage reads an answer by its sign, so a refusal code has
// to stay positive as a signed 32-bit number.
void CClientInputMsg::SendVideoCallAccept(const VideoCallRecord& request) { SendVideoAnswer(0, request); }
void CClientInputMsg::SendVideoCallRefuse(const VideoCallRecord& request) { SendVideoAnswer(0x8014, request); }

void CClientInputMsg::SendMsg104F(std::uint32_t roomId, std::uint32_t number)
{
    // While the flag is set, further calls are dropped without a message. It is set only after the
    // request was queued, so one that SendBody refused can be tried again.
    if (m_pending104F) return;
    if (SendWords(0x104F, {roomId, OwnId(), number})) m_pending104F = true;
}

// The resume request, the one type that SendBody passes while the room session is reconnecting. It
// identifies the member by id and password instead of the room ticket; the last word is 0 for
// level 1000 and 1 for any other level.
void CClientInputMsg::SendMsg1058(std::uint32_t roomId)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return;
    std::uint8_t body[44] = {};
    PutWord(body, 0, OwnId());
    CopyTextField(body + 4, kPasswordField, own->password);
    PutWord(body, 36, roomId);
    PutWord(body, 40, own->level != 1000 ? 1 : 0);
    SendBody(kResumeRequest, body, sizeof body);
}

void CClientInputMsg::SendExchangeGiftMoney(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    SendWords(0x105A, {a, b, c, d});
}

// The own id precedes the room id here and in SendMsg1074, while SendMsg1018 puts the room first;
// the words are positional, so the order must be kept.
void CClientInputMsg::SendMsg105C(std::uint32_t roomId) { SendWords(0x105C, {OwnId(), roomId}); }

void CClientInputMsg::SendTreat(std::uint32_t gift1, std::uint32_t gift2, std::uint32_t gift3, std::int32_t number,
                                const std::u16string& roomName)
{
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!own) return;
    std::uint8_t body[116] = {};
    PutWord(body, 0, gift3);
    PutWord(body, 4, OwnId());
    CopyWideField(body + 8, kNicknameField, own->nickname);
    CopyWideField(body + 40, 64, roomName);
    // Sends the negated number in two's complement: 5 leaves as 0xFFFFFFFB, which reads as -5. The
    // unsigned subtraction is also defined for the smallest 32-bit value, where a signed negation
    // would overflow.
    PutWord(body, 104, static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(number)));
    PutWord(body, 108, gift1);
    PutWord(body, 112, gift2);
    SendBody(0x106D, body, sizeof body);
}

void CClientInputMsg::SendMsg1074(std::uint32_t roomId) { SendWords(0x1074, {OwnId(), roomId}); }
void CClientInputMsg::SendMsg1078(std::uint32_t code) { SendWords(0x1078, {code, OwnId()}); }

void CClientInputMsg::SendMsg107A(std::uint32_t roomId, std::uint32_t targetId)
{
    SendWords(0x107A, {roomId, OwnId(), targetId});
}

void CClientInputMsg::SendMsg107D(std::uint32_t a, std::uint32_t b) { SendWords(0x107D, {a, OwnId(), b}); }

// The two text fields fill the body exactly: 40 bytes from 8 for the picture name and 32 from 48
// for the text.
void CClientInputMsg::SendImageMessage(std::uint32_t roomId, const std::string& pictureName, const std::string& text)
{
    std::uint8_t body[80] = {};
    PutWord(body, 0, roomId);
    PutWord(body, 4, OwnId());
    CopyTextField(body + 8, 40, pictureName);
    CopyTextField(body + 48, 32, text);
    SendBody(0x108A, body, sizeof body);
}

void CClientInputMsg::SendMsg108C(std::uint32_t word, std::uint32_t value)
{
    SendWords(0x108C, {word, OwnId(), value});
}

// Carries only the two ids; the roll itself is neither made nor sent here.
void CClientInputMsg::SendRollDice(std::uint32_t roomId) { SendWords(0x1092, {roomId, OwnId()}); }
