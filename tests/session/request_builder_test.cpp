// Every request type of the builder, sent over a real connection to the fake room server: the
// bytes the server received are checked for type, total length, header word, client id and one
// distinctive field each. Fixed text fields are checked bounded, terminated and cut on UTF-8
// character boundaries.
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/machine_identity.h"
#include "session/orma_tcp_client.h"
#include "session/user_manager.h"
#include "foundation/xml/xml_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace sessiontest {
namespace {

// The low byte goes first whatever the host's own byte order: 0x8014 becomes 14 80 00 00.
std::string U32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A field of `size` bytes holding `text` and zeros.
std::string Field(const std::string& text, size_t size)
{
    // The resize also cuts, and a text that fills the field gets no zero. Callers shorten the text
    // first, as with 63 ticket characters in a 64-byte field, so the comparison covers the
    // terminator too.
    std::string s = text;
    s.resize(size, '\0');
    return s;
}

// One request and the bytes it must leave on the wire. Cases are matched with the server's log by
// position, so their order is the order of the messages. The total includes the 8 header bytes:
// 0x1008, with a single body word, has 12.
struct RequestCase {
    const char* name;
    std::function<void(CClientInputMsg&)> send;
    std::uint16_t type;
    std::uint16_t total;
    // The body starts at 8, behind the header word and the client id.
    size_t offset;         // in the whole message
    std::string expected;  // bytes at that offset
};

// Differs from the room and peer ids used in the cases (3001, 7), so a request that writes two of
// them in the wrong order fails its comparison.
constexpr std::uint32_t kOwnId = 1001;
constexpr std::uint32_t kSpid = 77;
// 68 bytes, as the room login reply's ticket field delivers it.
const std::string kTicket68 = std::string(60, 'T') + "ABCDEFGH";
// A typed password longer than its 32-byte field, with a three-byte character across the cut.
const std::string kLongPassword = std::string(30, 'p') + "密码" + "tail";

class RequestBuilderTest : public ::testing::Test {
protected:
    // Fills the own record by hand, which lets requests be built without a login. A fatal failure
    // here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.ok());
        ASSERT_TRUE(m_app.Init());
        m_app.SetReceiverWindow(m_rx.hwnd());
        CUserObject* own = m_app.OwnUser();
        own->userid = kOwnId;
        own->clientspid = kSpid;
        // The 64-byte ticket field of the enter and leave requests keeps 63 of these 68 characters
        // and a zero.
        own->roomticket = kTicket68;
        // In the 32-byte field of 0x1058 there is room for 31 bytes and a zero. After the 30
        // letters the next character would need bytes 31 to 33, so it is dropped whole and two
        // zeros follow.
        own->password = kLongPassword;
        own->nickname = u"小明";
        own->level = 5;
    }
    void TearDown() override { testsupport::ShutdownHoldingUploadLock(m_app); }

    // Members are destroyed in reverse order, so the receiver's window goes before the
    // application. TearDown has shut the application down by then.
    FakeServer m_server;
    CClientApplication m_app;
    Receiver m_rx;
};

TEST_F(RequestBuilderTest, EveryRequestLeavesWithItsLayout)
{
    CClientInputMsg& b = *m_app.InputMsg();
    // Built before the room connection is up: dropped, never sent later.
    b.SendMsg1008();
    ASSERT_TRUE(m_app.RoomConnection()->Connect(static_cast<std::uint16_t>(m_server.roomPort()), Loopback()));
    // The server's first message shows that the connection is up at both ends. A request built too
    // early would be dropped like the one above, and the count below would be wrong.
    ASSERT_TRUE(m_server.WaitLog("room#1 send type=0x0010"));

    // The empty braces matter for this and the other records: memcpy brings no terminator, so the
    // zeros behind the copied texts come from here.
    ModifyUserInfoRecord info{};
    info.userId = kOwnId;
    std::memcpy(info.signature, "sig", 3);
    roomwire::RoomPropertiesBody props{};
    props.roomId = 0x11;
    props.senderId = 4242;  // the builder writes the own id over whatever the tab left there
    RoomEffectRecord effect{};
    std::memcpy(effect.text88, "boom", 4);
    VideoCallRecord call{};
    std::strcpy(call.callId, "0123456789ABCDEF0123456789ABCDEF");
    // Three different ids let the accept case show a swapped pair. Its layout adds up to 8 header
    // bytes, five words, 513 bytes of action and 67 from the call id to the end: 8 + 20 + 513 + 67
    // = 608.
    call.caller = 9;
    call.sender = 7;  // the peer who asked
    call.target = kOwnId;
    call.kind = 3;
    std::strcpy(call.action, "act");
    // Without an id the refusal has to make one of its own, which the end of this test looks at.
    VideoCallRecord noId{};
    std::u16string longChat(1500, u'x');
    longChat[1398] = u'中';  // its three bytes would cross the 1399-byte limit
    // With the next character the text would have 1398 + 3 = 1401 bytes, so it ends before it. Two
    // zeros fill the 1400-byte field, and the two words behind it start at 24 + 1400 = 1424.
    const std::string chatText = std::string(1398, 'x');

    // The position of a case counts: the invite and the refusal are read again below as 20 and 22,
    // so insert new cases after them or change those numbers. A case compares one run of bytes,
    // which is why the room properties are sent twice, for the first word at 8 and the last at
    // 1040. The treat request carries its amount negated, 50 as -50. Lambdas hold the records by
    // reference, so these must live until the loop has run.
    const std::vector<RequestCase> cases = {
        {"enter room", [](auto& b) { b.SendEnterRoom(3001); }, 0x1004, 80, 16, Field(kTicket68.substr(0, 63), 64)},
        {"1008", [](auto& b) { b.SendMsg1008(); }, 0x1008, 12, 8, U32(kOwnId)},
        {"add manager", [](auto& b) { b.SendAddRoomManager(3001, kOwnId, 7, 4); }, 0x1015, 28, 8,
         U32(1) + U32(3001) + U32(kOwnId) + U32(7) + U32(4)},
        {"remove manager", [](auto& b) { b.SendRemoveRoomManager(3001, kOwnId, 7, 5); }, 0x1015, 28, 8,
         U32(0) + U32(3001) + U32(kOwnId) + U32(7) + U32(5)},
        {"1018", [](auto& b) { b.SendMsg1018(3001); }, 0x1018, 16, 8, U32(3001) + U32(kOwnId)},
        {"leave room", [](auto& b) { b.SendLeaveRoom(3001); }, 0x101C, 80, 8,
         U32(kOwnId) + U32(3001) + Field(kTicket68.substr(0, 63), 64)},
        {"modify user", [&](auto& b) { b.SendModifyUserInfo(info); }, 0x101F, 312, 184, Field("sig", 128)},
        {"modify room", [&](auto& b) { b.SendModifyRoomInfo(props); }, 0x1022, 1044, 8, U32(0x11)},
        {"modify room sender", [&](auto& b) { b.SendModifyRoomInfo(props); }, 0x1022, 1044, 1040, U32(kOwnId)},
        {"kick", [](auto& b) { b.SendKickUser(3001, 7, 3); }, 0x1028, 24, 8, U32(3001) + U32(kOwnId) + U32(7) + U32(3)},
        {"mic state", [](auto& b) { b.SendMicState(11, 0x200); }, 0x102B, 20, 8, U32(11) + U32(kOwnId) + U32(0x200)},
        {"chat", [&](auto& b) { b.SendChatMessage(1, 0xABCD, 0, longChat, 5, 6); }, 0x102E, 1432, 24,
         Field(chatText, 1400) + U32(5) + U32(6)},
        {"gift", [](auto& b) { b.SendGift(7, 1, 2, 3, 4, 99, u"收礼人"); }, 0x1032, 100, 8,
         U32(3) + U32(kOwnId) + U32(7) + U32(4) + U32(1) + U32(2) + U32(99) + Field("收礼人", 32) + Field("小明", 32)},
        {"put on mic", [](auto& b) { b.SendPutUserOnMic(3001, 7, true); }, 0x1036, 24, 20, U32(1)},
        {"1039", [](auto& b) { b.SendMsg1039(3001, 7); }, 0x1039, 20, 16, U32(7)},
        {"blacklist", [](auto& b) { b.SendAddToBlacklist(8, 7); }, 0x103C, 20, 8, U32(8) + U32(kOwnId) + U32(7)},
        {"103F", [](auto& b) { b.SendMsg103F(3001, 7); }, 0x103F, 20, 8, U32(3001) + U32(kOwnId) + U32(7)},
        {"vote", [](auto& b) { b.SendVote(3001, 7, u"00:11:22:33:44:55"); }, 0x1041, 56, 20,
         U32(1) + Field("00:11:22:33:44:55", 32)},
        {"effect", [&](auto& b) { b.SendEffect(effect); }, 0x1044, 224, 96, Field("boom", 128)},
        {"104A", [](auto& b) { b.SendMsg104A(3001, 4, 3); }, 0x104A, 20, 8, U32(3001) + U32(4) + U32(3)},
        {"invite", [](auto& b) { b.SendVideoCallInvite(9, 7, 1, "go"); }, 0x104C, 604, 8,
         U32(9) + U32(kOwnId) + U32(7) + U32(1) + Field("go", 513)},
        {"accept", [&](auto& b) { b.SendVideoCallAccept(call); }, 0x104D, 608, 8,
         // Caller, sender, target and kind as the request had them: the answer does not swap the two ids.
         U32(0) + U32(9) + U32(7) + U32(kOwnId) + U32(3) + Field("act", 513) +
             Field("0123456789ABCDEF0123456789ABCDEF", 67)},
        {"refuse", [&](auto& b) { b.SendVideoCallRefuse(noId); }, 0x104D, 608, 8, U32(0x8014)},
        {"104F",
         [](auto& b) {
             // Two calls, one message: the second finds the first unanswered and is not sent. If
             // it were, the later messages would move by one place against their cases.
             b.SendMsg104F(3001, 1000000);
             b.SendMsg104F(3001, 2);
         },
         0x104F, 20, 16, U32(1000000)},
        {"1058", [](auto& b) { b.SendMsg1058(3001); }, 0x1058, 52, 12,
         Field(kLongPassword.substr(0, 30), 32) + U32(3001) + U32(1)},
        {"exchange", [](auto& b) { b.SendExchangeGiftMoney(1, 2, 3, 4); }, 0x105A, 24, 8,
         U32(1) + U32(2) + U32(3) + U32(4)},
        {"105C", [](auto& b) { b.SendMsg105C(3001); }, 0x105C, 16, 8, U32(kOwnId) + U32(3001)},
        {"treat", [](auto& b) { b.SendTreat(1, 2, 3, 50, u"大厅"); }, 0x106D, 124, 16,
         Field("小明", 32) + Field("大厅", 64) + U32(static_cast<std::uint32_t>(-50)) + U32(1) + U32(2)},
        {"1074", [](auto& b) { b.SendMsg1074(3001); }, 0x1074, 16, 8, U32(kOwnId) + U32(3001)},
        {"1078", [](auto& b) { b.SendMsg1078(5); }, 0x1078, 16, 8, U32(5) + U32(kOwnId)},
        {"107A", [](auto& b) { b.SendMsg107A(3001, 7); }, 0x107A, 20, 8, U32(3001) + U32(kOwnId) + U32(7)},
        {"107D", [](auto& b) { b.SendMsg107D(4, 6); }, 0x107D, 20, 8, U32(4) + U32(kOwnId) + U32(6)},
        {"image", [](auto& b) { b.SendImageMessage(3001, std::string(50, 'n'), "keep"); }, 0x108A, 88, 16,
         Field(std::string(39, 'n'), 40) + Field("keep", 32)},
        {"108C", [](auto& b) { b.SendMsg108C(2, 9); }, 0x108C, 20, 8, U32(2) + U32(kOwnId) + U32(9)},
        {"dice", [](auto& b) { b.SendRollDice(3001); }, 0x1092, 16, 8, U32(3001) + U32(kOwnId)},
    };
    for (const auto& c : cases) c.send(b);
    // The XML framing: "ab" gives 8 header bytes, the text, its zero and two more zeros.
    ASSERT_EQ(b.SendTextMessage(0x1001, u"ab", m_app.RoomConnection()), 0);
    // A document the frame limit cannot carry is refused, not sent with a wrapped length.
    EXPECT_EQ(b.SendTextMessage(0x1001, std::u16string(16380, u'a'), m_app.RoomConnection()), -1);

    // This is the last message sent, and one connection keeps the order, so once it is logged the
    // earlier ones are too.
    ASSERT_TRUE(m_server.WaitLog("recv type=0x1001"));
    std::vector<std::string> got;
    for (const auto& line : m_server.LogLines("room#1 recv "))
        got.push_back(FromHex(line.substr(line.find("hex=") + 4)));
    // One more than the cases, for the text message. The count also proves that the early 0x1008
    // and the second 0x104F did not go out. It is fatal because the loop indexes both lists
    // together.
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const RequestCase& c = cases[i];
        const std::string& m = got[i];
        SCOPED_TRACE(c.name);
        // Fatal, because substr throws when its start lies beyond the end of a short message.
        ASSERT_EQ(m.size(), c.total);
        EXPECT_EQ(m.substr(0, 4), U32(NetHeaderWord(c.type, c.total)));
        EXPECT_EQ(m.substr(4, 4), U32(kSpid));
        EXPECT_EQ(m.substr(c.offset, c.expected.size()), c.expected);
    }
    // The length is 8 header bytes, 2 of text and 3 zeros, 13 or 0x0d. Read as a little-endian
    // word the header is 0x1001000D, with the type in the upper half.
    EXPECT_EQ(got.back(), std::string("\x0d\x00\x01\x10", 4) + U32(kSpid) + std::string("ab\0\0\0", 5));

    // The invite's call id and the refusal's fresh one: 32 upper-case hexadecimal digits.
    for (const std::string* m : {&got[20], &got[22]}) {
        // The answer has a result word ahead of the call's fields, which moves the id 4 bytes
        // further than in the invite.
        const size_t at = m->size() == 604 ? 8 + kVideoCallIdOffset : 12 + kVideoCallIdOffset;
        const std::string id = m->substr(at, 33);
        EXPECT_EQ(id[32], '\0');
        for (char ch : id.substr(0, 32)) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << id;
    }
}

// Builds the inner login document in plain form and parses it again; equal texts prove the
// escaping. Were the birthday written raw, its closing tag would end the element at once and the
// text would come back empty.
TEST_F(RequestBuilderTest, MemberTextsCannotBecomeMarkupOfTheRoomLogin)
{
    CUserObject* own = m_app.OwnUser();
    own->username = u"a<b>&c";
    own->birthday = u"</birthday><userid>1</userid>";
    const std::u16string doc = m_app.InputMsg()->BuildLoginRoomInfo(u"m&m", 3001, u"p\"w");
    CXmlDocument parsed;
    ASSERT_TRUE(parsed.SetDocument(doc));
    ASSERT_TRUE(parsed.FindElement(u"loginroom"));
    ASSERT_TRUE(parsed.FindChildElement(u"userid"));
    EXPECT_EQ(parsed.GetChildData(), u"1001");
    ASSERT_TRUE(parsed.FindChildElement(u"username"));
    EXPECT_EQ(parsed.GetChildData(), u"a<b>&c");
    ASSERT_TRUE(parsed.FindChildElement(u"birthday"));
    EXPECT_EQ(parsed.GetChildData(), u"</birthday><userid>1</userid>");
    ASSERT_TRUE(parsed.FindChildElement(u"room"));
    EXPECT_EQ(parsed.GetChildAttribute(u"password"), u"p\"w");
    ASSERT_TRUE(parsed.FindChildElement(u"mac"));
    EXPECT_EQ(parsed.GetChildData(), u"m&m");
    // Nothing without a password text.
    EXPECT_TRUE(m_app.InputMsg()->BuildLoginRoom(u"m", 1, nullptr).empty());
}

// Passes by coming back without a crash or a hang. TearDown shuts the same application down once
// more, so shutdown has to bear being repeated.
TEST_F(RequestBuilderTest, ShutdownWhileTheServerTalksLeavesNoThreadOnTheConnections)
{
    ASSERT_TRUE(m_app.RoomConnection()->Connect(static_cast<std::uint16_t>(m_server.roomPort()), Loopback()));
    ASSERT_TRUE(m_server.WaitLog("room#1 send type=0x0010"));
    const auto m = Message(0x1059, Words({1}));
    std::string hex;
    for (std::uint8_t b : m) {
        char d[3];
        std::snprintf(d, sizeof d, "%02x", b);
        hex += d;
    }
    // Traffic in both directions and a pump of only 5 can leave work unfinished when the shutdown
    // starts.
    for (int i = 0; i < 50; ++i) m_server.Control("send room " + hex);
    for (int i = 0; i < 20; ++i) m_app.InputMsg()->SendMsg1008();
    PumpFor(5);
    // The runner, the send-control thread and the window task may all hold work for these
    // connections right now; destroying them must wait for each to let go.
    testsupport::ShutdownHoldingUploadLock(m_app);
    // Lets messages still queued for the window be handled after the connections are gone.
    PumpFor(50);
}

// A to E are the five characters that count; zeros and blanks do not.
std::u16string FiveSignificant() { return u"  000A0B0C0D0E000  "; }
std::u16string SixSignificant() { return u"  0A0B0C0D0E0F  "; }
std::u16string AdapterAddress() { return u"00-11-22-33-44-55"; }

TEST(MachineIdentity, DiskSerialNeedsSixCharactersOtherThanZero)
{
    // The providers are shared by the whole process, so each test that sets them clears them at
    // its end.
    SetMachineIdentityProviders(FiveSignificant, AdapterAddress);
    EXPECT_EQ(MachineIdentityText(), u"00-11-22-33-44-55");
    SetMachineIdentityProviders(SixSignificant, AdapterAddress);
    EXPECT_EQ(MachineIdentityText(), u"0A0B0C0D0E0F");  // blanks trimmed from both ends
    SetMachineIdentityProviders(nullptr, nullptr);
}

// The XML login of either kind, without a server: attribute order, the kind record, the state.
TEST(XmlLogin, ModeOneCarriesOnlyTheMachineAttributesAndRecordsItsKind)
{
    SetMachineIdentityProviders(SixSignificant, AdapterAddress);
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    CUserObject* own = app.OwnUser();
    own->password = "pw";
    own->rs = 77;
    CClientInputMsg& b = *app.InputMsg();
    // The name and type arguments leave no trace in kind 1. The two blanks after localip are part
    // of the expected text.
    EXPECT_EQ(b.BuildXmlLogin(1, u"alice", 2),
              u"<msg>\r\n<login localip=\"\"  localport=\"0\" mac=\"0A0B0C0D0E0F\" clientversion=\"3.6.1.8\"/>\r\n"
              u"</msg>\r\n");
    EXPECT_EQ(own->clientversion, u"3.6.1.8");
    // The password enters only this digest, not the document. The hashed line includes its CR LF,
    // and its rc repeats rs: the test sets rs alone, yet both read 77.
    const std::u16string check =
        plat::Utf8ToUtf16(HexUpper(Md5("<login name=\"alice\" password=\"pw\" rs=\"77\" rc=\"77\"/>\r\n")));
    EXPECT_EQ(b.BuildXmlLogin(0, u"alice", 2),
              u"<msg>\r\n<login name=\"alice\" type=\"2\" rc=\"77\" localip=\"\"  localport=\"0\" "
              u"mac=\"0A0B0C0D0E0F\" clientversion=\"3.6.1.8\" checkcode=\"" +
                  check + u"\"/>\r\n</msg>\r\n");

    // The recorded kind is the reverse of the argument: sending 0 records 1, and sending 1 records
    // 0.
    EXPECT_EQ(b.SendXmlLogin(0, u"alice", 2), 0);
    EXPECT_EQ(b.LastLoginKind(), 1);
    // Starts from a state other than 4, so that the 4 below must come from the send.
    app.LoginSession().state = 1;
    EXPECT_EQ(b.SendXmlLogin(1, u"alice", 2), 0);
    EXPECT_EQ(b.LastLoginKind(), 0);
    EXPECT_EQ(app.LoginSession().state, 4u);
    testsupport::ShutdownHoldingUploadLock(app);
    SetMachineIdentityProviders(nullptr, nullptr);
}

// The room login document: its children in order, the user information enciphered under
// MD5(session key) (deciphered here with OpenSSL) with its children in order, and the check code.
TEST(RoomLoginDocument, ChildrenInOrderAndTheBlockDeciphersWithTheSessionKey)
{
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    CUserObject* own = app.OwnUser();
    own->userid = 1001;
    own->username = u"alice";
    own->nickname = u"爱丽丝";
    own->idiograph = u"签名";
    own->integral = 77;
    own->templevel = 2;
    own->templevelendtime = u"2026-12-31";
    own->decocolor = 255;
    own->ishide = 1;
    // Key and iv are kept in two encodings; set both forms to the same text.
    own->sessionkey = u"Kx9fQ2mZp7LwR4tY8vBn3cDe";
    own->sessionkeyutf8 = "Kx9fQ2mZp7LwR4tY8vBn3cDe";
    own->iv = u"0123456789abcdef";
    own->ivutf8 = "0123456789abcdef";
    own->loginticket = u"TICKET-1";
    // Unlike the XML login above, this check code takes rs and rc separately, and different values
    // expose a mix-up.
    own->rs = 5;
    own->rc = 9;
    own->nettype = 1;

    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDocument(app.InputMsg()->BuildLoginRoom(u"MAC-1", 3001, u"pw")));
    ASSERT_TRUE(doc.FindElement(u"msg"));
    std::vector<std::u16string> names, texts;
    while (doc.FindChildElement()) {
        names.push_back(doc.GetTagName(doc.GetChildPos()));
        texts.push_back(doc.GetChildData());
    }
    // Fatal, since the checks below pick texts by their place in this list.
    ASSERT_EQ(names,
              (std::vector<std::u16string>{u"loginticket", u"loginroom", u"checkcode", u"iv", u"rc", u"telecom_type"}));
    EXPECT_EQ(texts[0], u"TICKET-1");
    EXPECT_EQ(texts[2],
              plat::Utf8ToUtf16(HexUpper(
                  Md5("<checkcode userid=\"1001\" sessionkey=\"Kx9fQ2mZp7LwR4tY8vBn3cDe\" rs=\"5\" rc=\"9\"/>\r\n"))));
    EXPECT_EQ(texts[3], u"0123456789abcdef");
    EXPECT_EQ(texts[4], u"9");
    EXPECT_EQ(texts[5], u"1");

    bool ok = false;
    const std::string info =
        DecipherFramed(Md5("Kx9fQ2mZp7LwR4tY8vBn3cDe"), Unbase64(plat::Utf16ToUtf8(texts[1])), &ok);
    ASSERT_TRUE(ok);
    CXmlDocument block;
    // c_str ends the text at its first zero, so zeros behind the document do not reach the parser.
    ASSERT_TRUE(block.SetDocument(plat::Utf8ToUtf16(info.c_str())));
    ASSERT_TRUE(block.FindElement(u"loginroom"));
    names.clear();
    texts.clear();
    while (block.FindChildElement()) {
        names.push_back(block.GetTagName(block.GetChildPos()));
        texts.push_back(block.GetChildData());
        // These three carry their value in an attribute. Putting it in place of the element's text
        // lets the checks below index one list.
        if (names.back() == u"templevel" || names.back() == u"decocolor" || names.back() == u"room")
            texts.back() = block.GetChildAttribute(names.back() == u"room" ? u"ishide" : u"value");
    }
    ASSERT_EQ(names,
              (std::vector<std::u16string>{u"userid", u"username", u"nickname", u"userlevel", u"userendtime",
                                           u"idiograph", u"money", u"giftmoney", u"integral", u"gender", u"birthday",
                                           u"age", u"templevel", u"decocolor", u"lastlevel", u"room", u"mac"}));
    EXPECT_EQ(texts[0], u"1001");
    // Nickname and idiograph travel as Base64 of their UTF-8 bytes.
    EXPECT_EQ(texts[2], plat::Utf8ToUtf16(Base64("爱丽丝")));
    EXPECT_EQ(texts[5], plat::Utf8ToUtf16(Base64("签名")));
    EXPECT_EQ(texts[8], u"77");
    EXPECT_EQ(texts[12], u"2");
    EXPECT_EQ(texts[13], u"255");
    EXPECT_EQ(texts[15], u"1");
    EXPECT_EQ(texts[16], u"MAC-1");
    testsupport::ShutdownHoldingUploadLock(app);
}

TEST_F(RequestBuilderTest, NoOwnRecordMeansNothingIsBuilt)
{
    // Destroyed without a shutdown, unlike the fixture's own application. The two sends have
    // nothing to compare; they must just return.
    CClientApplication bare;  // never initialised: no managers, no connections
    CClientInputMsg b(&bare);
    b.SendMsg1008();
    b.SendLoginRoom(u"m", 1, u"");
    EXPECT_EQ(b.SendTextMessage(0x1001, u"ab", nullptr), -1);
}

}  // namespace
}  // namespace sessiontest
