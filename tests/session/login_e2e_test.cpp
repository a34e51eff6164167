// The login and the room login end to end: the real connections, socket runtime and message
// layer against the fake servers, which check what the client sent with OpenSSL.
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "foundation/socket/net_msg_wnd_handler.h"
#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "session/client_input_msg.h"
#include "session/login_replies.h"
#include "session/machine_identity.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <thread>

namespace sessiontest {
namespace {

std::u16string FixedDisk() { return u"  WD-SERIAL-4711  "; }

class LoginE2E : public ::testing::Test {
protected:
    void SetUp() override { SetMachineIdentityProviders(FixedDisk, nullptr); }
    void TearDown() override
    {
        if (m_app) testsupport::ShutdownHoldingUploadLock(*m_app);
        SetMachineIdentityProviders(nullptr, nullptr);
    }

    // A session whose receiver plays the login window: on the server's first message (code 0)
    // it sends the XML login.
    void StartLogin(FakeServer& server, const std::string& account, const std::string& password)
    {
        m_app = std::make_unique<CClientApplication>();
        ASSERT_TRUE(m_app->Init());
        m_app->SetReceiverWindow(m_rx.hwnd());
        CUserObject* own = m_app->OwnUser();
        own->password = password;
        own->clientspid = 77;
        own->nettype = 1;
        m_rx.onMessage = [this, account](const Received& r) {
            if (r.message == WM_NET_CONNECT_RESULT && r.wParam == 0 && !m_loginSent) {
                m_loginSent = true;
                m_app->InputMsg()->SendXmlLogin(0, plat::Utf8ToUtf16(account), 0);
            }
        };
        ASSERT_TRUE(m_app->LoginConnection()->Connect(static_cast<std::uint16_t>(server.loginPort()), Loopback()));
    }
    bool WaitVerdict()
    {
        return PumpUntil([&] {
            return !m_rx.Of(WM_LOGIN_REPLY).empty() || !m_rx.Of(WM_LOGIN_FAILED).empty() ||
                   (!m_rx.Of(WM_NET_CONNECT_RESULT).empty() && m_rx.Of(WM_NET_CONNECT_RESULT)[0].wParam != 0);
        });
    }

    Receiver m_rx;
    std::unique_ptr<CClientApplication> m_app;
    bool m_loginSent = false;
};

TEST_F(LoginE2E, AcceptedLoginFillsTheOwnRecord)
{
    FakeServer server;
    ASSERT_TRUE(server.ok());
    StartLogin(server, "alice", "secret");
    ASSERT_TRUE(WaitVerdict());
    ASSERT_EQ(m_rx.Of(WM_NET_CONNECT_RESULT).size(), 1u);
    EXPECT_EQ(m_rx.Of(WM_NET_CONNECT_RESULT)[0].lParam, 0);
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u) << (m_rx.Of(WM_LOGIN_FAILED).empty() ? "" : "refused");
    const Received reply = m_rx.Of(WM_LOGIN_REPLY)[0];
    EXPECT_EQ(reply.text, u"2026.12.1");
    EXPECT_EQ(reply.text2, u"登录服务器成功！");
    EXPECT_EQ(m_app->LoginSession().state, 4u);

    // The server recomputed the check code with OpenSSL MD5.
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=alice"));
    // The XML login, byte for byte: attribute order, the blank before "localport", the framing.
    const auto hello = server.LogLines("login#1 note hello rs=");
    ASSERT_EQ(hello.size(), 1u);
    const std::string rs = hello[0].substr(hello[0].find("rs=") + 3);
    const auto sent = server.Received("login", 0x1002);
    ASSERT_EQ(sent.size(), 1u);
    const std::string check =
        HexUpper(Md5("<login name=\"alice\" password=\"secret\" rs=\"" + rs + "\" rc=\"" + rs + "\"/>\r\n"));
    const COrmaTcpClient* login = m_app->LoginConnection();
    const std::string text = "<msg>\r\n<login name=\"alice\" type=\"0\" rc=\"" + rs + "\" localip=\"" +
                             login->LocalAddressText() + "\"  localport=\"" + std::to_string(login->LocalPort()) +
                             "\" mac=\"WD-SERIAL-4711\" clientversion=\"3.6.1.8\" checkcode=\"" + check +
                             "\"/>\r\n</msg>\r\n";
    EXPECT_EQ(sent[0].substr(8), text + std::string(3, '\0'));
    EXPECT_EQ(static_cast<unsigned char>(sent[0][0]) | (static_cast<unsigned char>(sent[0][1]) << 8), text.size() + 11);
    // The header word's type half and the client id the login window wrote ("CLIENTSPID").
    EXPECT_EQ(sent[0].substr(2, 6), std::string("\x02\x10\x4d\x00\x00\x00", 6));
    EXPECT_EQ(server.LogLines("login#1 recv type=0x1002 len=" + std::to_string(text.size() + 11) + " enc=0").size(),
              1u);

    const CUserObject* own = m_app->OwnUser();
    EXPECT_EQ(own->userid, 1001);
    EXPECT_EQ(own->username, u"alice");
    EXPECT_EQ(own->nickname, u"爱丽丝");
    EXPECT_EQ(own->idiograph, u"你好 & welcome");
    EXPECT_EQ(own->userlevel, 3);
    EXPECT_EQ(own->userendtime, u"2027-01-01");
    EXPECT_EQ(own->money, 5000);
    EXPECT_EQ(own->giftmoney, 120);
    EXPECT_EQ(own->integral, 77);
    EXPECT_EQ(own->gender, 1);
    EXPECT_EQ(own->birthday, u"1990-05-04");
    EXPECT_EQ(own->age, 36);
    EXPECT_EQ(own->templevel, 2);
    EXPECT_EQ(own->templevelendtime, u"2026-12-31");
    EXPECT_EQ(own->decocolor, 255);
    EXPECT_EQ(own->decocolorendtime, u"2026-11-30");
    EXPECT_EQ(own->lastlevel, 2);
    EXPECT_EQ(own->externalip, u"127.0.0.1");
    EXPECT_EQ(own->sessionkey, u"Kx9fQ2mZp7LwR4tY8vBn3cDe");
    EXPECT_EQ(own->sessionkeyutf8, "Kx9fQ2mZp7LwR4tY8vBn3cDe");
    EXPECT_EQ(own->iv, u"0123456789abcdef");
    EXPECT_EQ(own->ivutf8, "0123456789abcdef");
    EXPECT_FALSE(own->loginticket.empty());
    EXPECT_EQ(own->clientversion, u"3.6.1.8");
    CUserObject* mutableOwn = m_app->OwnUser();
    EXPECT_EQ(mutableOwn->GetProtechnyCount(1), 5);
    EXPECT_EQ(mutableOwn->GetProtechnyCount(7), 2);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> overrides;
    const char* password;
    std::uintptr_t code;
    const char16_t* text;
    UINT message;
};
// Readable parameters in gtest's messages.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class LoginRefusals : public LoginE2E, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(LoginRefusals, YieldTheCodeAndText)
{
    const RefusalCase& c = GetParam();
    FakeServer server(c.overrides);
    ASSERT_TRUE(server.ok());
    StartLogin(server, "alice", c.password);
    ASSERT_TRUE(WaitVerdict());
    const auto got = m_rx.Of(c.message);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, c.code);
    EXPECT_EQ(got[0].text, c.text);
    EXPECT_TRUE(m_rx.Of(WM_LOGIN_REPLY).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Session, LoginRefusals,
    ::testing::Values(
        RefusalCase{"error",
                    {"login/reply=error", "login/error_code=42", "login/error_desc=账号已冻结"},
                    "secret",
                    42,
                    u"账号已冻结",
                    WM_LOGIN_FAILED},
        RefusalCase{"wrong_password", {}, "wrong", 1, u"账号或密码错误", WM_LOGIN_FAILED},
        RefusalCase{"hash", {"login/reply=hash"}, "secret", 3333, u"登录服务器失败！Hash", WM_LOGIN_FAILED},
        RefusalCase{"parser", {"login/reply=parser"}, "secret", 3333, u"登录服务器失败！Parser", WM_LOGIN_FAILED},
        RefusalCase{
            "bad_cipher", {"login/reply=badcipher"}, "secret", 3333, u"登录服务器失败！Parser", WM_LOGIN_FAILED},
        RefusalCase{"hello_code",
                    {"login/hello_code=7", "login/hello_errors=5=five|7=服务器维护"},
                    "secret",
                    7,
                    u"服务器维护",
                    WM_NET_CONNECT_RESULT},
        RefusalCase{"hello_fallback",
                    {"login/hello_code=9", "login/hello_errors=5=five"},
                    "secret",
                    9,
                    u"登陆服务器失败！",
                    WM_NET_CONNECT_RESULT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginE2E, ReplyWithoutCheckcodeIsAccepted)
{
    FakeServer server({"login/reply=nocheck"});
    ASSERT_TRUE(server.ok());
    StartLogin(server, "alice", "secret");
    ASSERT_TRUE(WaitVerdict());
    EXPECT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
}

TEST_F(LoginE2E, SilentServerGivesNoVerdictAndCloseIsBounded)
{
    FakeServer server({"login/on_connect=silent"});
    ASSERT_TRUE(server.ok());
    StartLogin(server, "alice", "secret");
    ASSERT_TRUE(server.WaitLog("login#1 note accepted"));
    PumpFor(300);
    EXPECT_TRUE(m_rx.messages.empty());
    const auto start = std::chrono::steady_clock::now();
    m_app->CloseLoginConnection();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_EQ(m_app->LoginSession().state, 1u);
    EXPECT_EQ(m_app->LoginConnection()->GetState(), COrmaTcpClient::kIdle);
    PumpFor(200);
    // A close the client made itself is not a lost connection.
    EXPECT_TRUE(m_rx.Of(WM_ROOM_CONNECT_LOST).empty());
}

TEST_F(LoginE2E, ServerThatClosesOnConnectIsOneLostConnection)
{
    FakeServer server({"login/on_connect=close"});
    ASSERT_TRUE(server.ok());
    StartLogin(server, "alice", "secret");
    ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_ROOM_CONNECT_LOST).empty(); }));
    PumpFor(200);
    const auto lost = m_rx.Of(WM_ROOM_CONNECT_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].lParam, reinterpret_cast<LPARAM>(m_app->LoginConnection()));
}

struct RoomCase {
    const char* account;
    const char* password;
    const char* sessionKey;
};
// Readable parameters in gtest's messages.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.account; }

class RoomLogin : public LoginE2E, public ::testing::WithParamInterface<RoomCase> { };

TEST_P(RoomLogin, EnciphersEverythingAfterTheRoomLogin)
{
    const RoomCase& c = GetParam();
    FakeServer server;
    ASSERT_TRUE(server.ok());
    StartLogin(server, c.account, c.password);
    ASSERT_TRUE(WaitVerdict());
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
    // The application closes the login connection before the main frame takes over.
    m_app->LoginConnection()->Close();

    // The main frame's part: on the room server's first message, the room login.
    m_rx.messages.clear();
    m_rx.onMessage = [this](const Received& r) {
        if (r.message == WM_NET_CONNECT_RESULT && r.wParam == 0) {
            m_app->RoomSession().state = kSessionStateLoggedIn;
            m_app->InputMsg()->SendLoginRoom(u"MAC-1", 3001, u"");
        }
    };
    COrmaTcpClient* room = m_app->RoomConnection();
    ASSERT_TRUE(room->Connect(static_cast<std::uint16_t>(server.roomPort()), Loopback()));
    ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_ROOM_LOGIN_OK).empty() || !m_rx.Of(0x7432).empty(); }));
    ASSERT_EQ(m_rx.Of(WM_ROOM_LOGIN_OK).size(), 1u);
    EXPECT_EQ(room->CipherOption(), 3);
    EXPECT_EQ(m_app->LoginConnection()->CipherOption(), 0);

    // The server deciphered "loginroom" under MD5(session key) and checked the check code.
    const std::string id = std::to_string(m_app->OwnUser()->userid);
    EXPECT_TRUE(server.WaitLog("loginroom=ok userid=" + id));
    EXPECT_EQ(server.LogLines("room=3001 password= ishide=0 mac=MAC-1").size(), 1u);
    EXPECT_EQ(server.LogLines("room-checkcode=ok").size(), 1u);
    EXPECT_EQ(server.LogLines("telecom_type=1").size(), 1u);
    EXPECT_EQ(server.LogLines("room#1 recv type=0x1010").size(), 1u);
    EXPECT_EQ(server.LogLines("room#1 recv type=0x1010")[0].find(" enc=0 ") != std::string::npos, true);

    // The next request leaves enciphered with the first 16 bytes of the session key (zero-padded
    // when shorter): the server deciphers it with OpenSSL.
    m_app->InputMsg()->SendChatMessage(1, 0, 0, u"你好", 0, 0);
    ASSERT_TRUE(server.WaitLog("room#1 recv type=0x102e len=1432 enc=1"));
    const auto chat = server.Received("room", 0x102E);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].substr(24, 7), std::string("你好") + '\0');
    for (const auto& line : server.LogLines("login#1 recv")) EXPECT_NE(line.find(" enc=0 "), std::string::npos);

    // A server-side close while connected: exactly one lost-connection message naming the room.
    ASSERT_TRUE(server.Control("close room"));
    ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_ROOM_CONNECT_LOST).empty(); }));
    PumpFor(200);
    const auto lost = m_rx.Of(WM_ROOM_CONNECT_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].lParam, reinterpret_cast<LPARAM>(room));
    EXPECT_EQ(room->GetState(), COrmaTcpClient::kConnected);

    // Every line of the server's log carries a time stamp, rising with the lines, and names
    // its connection after it.
    double last = 0;
    std::istringstream lines(server.Log());
    std::string line;
    while (std::getline(lines, line)) {
        const double t = FakeServer::LineTime(line);
        EXPECT_GE(t, last) << line;
        last = t;
        const std::string who = FakeServer::LineWho(line);
        EXPECT_TRUE(who.rfind("room#", 0) == 0 || who.rfind("login#", 0) == 0) << line;
    }

    // The same socket reopened starts plain again.
    m_rx.onMessage = nullptr;
    ASSERT_TRUE(room->Connect(static_cast<std::uint16_t>(server.roomPort()), Loopback()));
    EXPECT_EQ(room->CipherOption(), 0);
}

INSTANTIATE_TEST_SUITE_P(Session, RoomLogin,
                         ::testing::Values(RoomCase{"alice", "secret", "Kx9fQ2mZp7LwR4tY8vBn3cDe"},
                                           RoomCase{"bob", "hunter2", "short"}),
                         [](const auto& info) { return std::string(info.param.account); });

TEST(ServerConnection, RefusesTheNoAddressAndClosesQuicklyWhenNeverOpened)
{
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    COrmaTcpClient* c = app.RoomConnection();
    EXPECT_FALSE(c->Connect(4000, 0xFFFFFFFFu));
    EXPECT_EQ(c->GetState(), COrmaTcpClient::kIdle);
    EXPECT_EQ(c->GetSafeHwnd(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c->Close());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    testsupport::ShutdownHoldingUploadLock(app);
}

std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Reconnecting while the delivery worker holds a record of the earlier connection: the worker
// checked the record's connection before its send, the client connects again before it serves
// the send, and the record arrives after the new connect. It must not act on the new connection.
TEST(ServerConnection, AnEarlierConnectionsMessagesAndCloseNeverReachTheNextOne)
{
    FakeServer server({"room/on_connect=silent"});
    ASSERT_TRUE(server.ok());
    Receiver rx;
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    app.SetReceiverWindow(rx.hwnd());
    app.RoomSession().state = kSessionStateLoggedIn;
    COrmaTcpClient* c = app.RoomConnection();
    const auto port = static_cast<std::uint16_t>(server.roomPort());
    ASSERT_TRUE(c->Connect(port, Loopback()));
    ASSERT_TRUE(PumpUntil([&] { return c->GetState() == COrmaTcpClient::kConnected; }));
    ASSERT_TRUE(server.WaitLog("room#1 note accepted"));
    const std::uint32_t first = c->Serial();

    // From here this thread serves nothing until the new connect: a send that reaches it wakes
    // the hook, which says the worker has passed its check and waits in the send.
    std::atomic<int> wakes{0};
    plat::SetQueueWakeHook(GetCurrentThreadId(), [&wakes] { ++wakes; });
    // The server answers a leave request (a message the session takes in any state), then ends
    // the connection.
    ASSERT_TRUE(server.Control("send room " + HexOf(Message(0x101D, Words({0})))));
    ASSERT_TRUE(server.Control("close room"));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((wakes.load() == 0 || c->GetSocket() != INVALID_SOCKET) && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_GT(wakes.load(), 0) << "socket " << c->GetSocket() << "\n" << server.Log();
    ASSERT_EQ(c->GetSocket(), INVALID_SOCKET) << "the client has seen the end of the first connection";

    ASSERT_TRUE(c->Connect(port, Loopback()));
    ASSERT_NE(c->Serial(), first);
    plat::SetQueueWakeHook(GetCurrentThreadId(), {});
    ASSERT_TRUE(PumpUntil([&] { return c->GetState() == COrmaTcpClient::kConnected; }));
    PumpFor(200);
    EXPECT_TRUE(rx.Of(WM_RESUME_PENDING_ROOM).empty()) << "the first connection's answer reached the second";
    EXPECT_TRUE(rx.Of(WM_ROOM_CONNECT_LOST).empty()) << "the first connection's close reached the second";
    EXPECT_EQ(c->GetState(), COrmaTcpClient::kConnected);

    // The current connection's own messages and close still arrive.
    ASSERT_TRUE(server.WaitLog("room#2 note accepted"));
    ASSERT_TRUE(server.Control("send room " + HexOf(Message(0x101D, Words({0})))));
    ASSERT_TRUE(PumpUntil([&] { return !rx.Of(WM_RESUME_PENDING_ROOM).empty(); }));
    ASSERT_TRUE(server.Control("close room"));
    ASSERT_TRUE(PumpUntil([&] { return !rx.Of(WM_ROOM_CONNECT_LOST).empty(); }));
    EXPECT_EQ(rx.Of(WM_ROOM_CONNECT_LOST)[0].lParam, reinterpret_cast<LPARAM>(c));
    testsupport::ShutdownHoldingUploadLock(app);
}

TEST(ServerConnection, CloseEventBeforeTheOpenEventOnlyResetsTheState)
{
    FakeServer server({"login/on_connect=silent"});
    ASSERT_TRUE(server.ok());
    Receiver rx;
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    app.SetReceiverWindow(rx.hwnd());
    COrmaTcpClient* c = app.LoginConnection();
    ASSERT_TRUE(c->Connect(static_cast<std::uint16_t>(server.loginPort()), Loopback()));
    // Nothing has been pumped yet, so the open event is still on its way.
    ASSERT_EQ(c->GetState(), COrmaTcpClient::kConnectIssued);
    c->OnNetClose(0, 0);
    EXPECT_EQ(c->GetState(), COrmaTcpClient::kIdle);
    PumpFor(100);
    EXPECT_TRUE(rx.Of(WM_ROOM_CONNECT_LOST).empty());
    testsupport::ShutdownHoldingUploadLock(app);
}

}  // namespace
}  // namespace sessiontest
