// A public line typed into the real chat bar of a room whose flags come from the fake room server:
// where the room allows public chat the line leaves (0x102E at the server, relayed to the room)
// and the member reads it; where the room forbids it (flag 0x0800, as room 3001 is configured) a member
// without the right to talk anyway reads the refusal line and nothing is sent.
//
// And a line typed while the room server has dropped the member's connection and the client is
// bringing it back: it is never shown as sent when it did not go. Typed while the connection is
// away (closed, or reopened but not yet taken back by the room), it is refused with a line and
// stays in the edit, and goes once the room has the member back; queued just before the server
// closed the connection and never written, the member is told it did not go.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "chat/chat_edit_ctrl.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "room/wnd_main_room.h"

#include <QTest>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace roomtest;

constexpr char kRefusal[] = "【系统】对不起,当前房间禁止公聊,请勾选上悄悄话,与对方私聊!。";
constexpr char kAway[] = "【系统】对不起,与房间服务器的连接已断开,正在重新连接,您的消息没有发出,请稍后再发!";
constexpr char kUnsent[] = "【系统】对不起,与房间服务器的连接已断开,这条消息没有发出:";

class RoomChatSend : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        chatsend::ForgetLastAccepted();
    }
    void TearDown() override
    {
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }
    // Alice as a registered member (level 2: no right 56) in room 3001 with the server's flags.
    void EnterAsMember(const std::vector<std::string>& overrides)
    {
        std::vector<std::string> all{"account alice/level=2"};
        all.insert(all.end(), overrides.begin(), overrides.end());
        Start(all);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(chattest::WaitIdle(*Chat()->GetPrivatePane()));
    }
    CWndChatWindow* Chat() { return Inside(*m_frame).RoomWindow()->ChatWindow(); }
    CWndChatInput* Bar() { return Chat()->GetChatInput(); }
    // Types ASCII text into the bar's edit and presses its send button.
    void TypeAndSend(const std::string& text)
    {
        Type(text);
        plat::ui::PumpMessages();
        PressSend();
    }
    void Type(const std::string& text)
    {
        const HWND edit = Bar()->Edit()->GetSafeHwnd();
        ::SetFocus(edit);
        QTest::keyClicks(plat::ui::WidgetForWindow(edit), QString::fromStdString(text));
    }
    void PressSend()
    {
        QWidget* send = plat::ui::WidgetForWindow(::GetDlgItem(Bar()->GetSafeHwnd(), CWndChatInput::kSendButton));
        ASSERT_NE(send, nullptr);
        QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
        plat::ui::PumpMessages();
    }
    // Enter in the edit, without serving anything else the frame has waiting.
    void PressEnter() { QTest::keyClick(plat::ui::WidgetForWindow(Bar()->Edit()->GetSafeHwnd()), Qt::Key_Return); }
    std::string EditText() { return plat::Utf16ToUtf8(Bar()->Edit()->GetWindowText()); }
    // Serves the frame's messages without moving the clock: the reconnector and the send-control
    // thread rest on it, so nothing is reopened or written meanwhile.
    bool PumpStill(const std::function<bool()>& done) { return plat::ui::PumpUntil(done, 10000); }
    // The room server has dropped alice's connection and the frame knows it; the clock stands.
    void DropConnection()
    {
        ASSERT_TRUE(m_server->Control("close @1001"));
        ASSERT_TRUE(PumpStill([&] { return RoomBlock().state == 5; })) << m_server->Log();
    }
    bool PrivateShows(const std::string& text)
    {
        return PumpStill([&] { return Text(*Chat()->GetPrivatePane()).find(text) != std::string::npos; });
    }
    std::string Text(CChatOutputPane& pane) { return chattest::PaneBody(pane).text; }

    chattest::ProgramFolder m_folder;
};

TEST_F(RoomChatSend, ALineTheRoomAllowsLeavesAndTheMemberReadsIt)
{
    EnterAsMember({"room 3001/flags=0x2000"});
    TypeAndSend("hello room");
    ASSERT_TRUE(WaitBodies(0x102E, 1)) << m_server->Log();
    const std::string body = Bodies(0x102E)[0];
    EXPECT_EQ(body.substr(0, 8), Words({kRoom, 1}));
    EXPECT_EQ(body.substr(16, 11), std::string("hello room\0", 11));
    // The member reads her own line; the server's copy of it coming back adds nothing.
    ASSERT_TRUE(WaitLog("relay type=1 from=1001"));
    const std::string own = Text(*Chat()->GetPrivatePane());
    EXPECT_NE(own.find("你 对 [大家] 说:hello room"), std::string::npos) << own;
    EXPECT_EQ(own.find(kRefusal), std::string::npos) << own;
}

TEST_F(RoomChatSend, ALineTheRoomForbidsShowsTheRefusalAndStays)
{
    EnterAsMember({});  // room 3001 as configured: public chat forbidden
    TypeAndSend("hello room");
    EXPECT_TRUE(Wait([&] { return Text(*Chat()->GetPrivatePane()).find(kRefusal) != std::string::npos; }))
        << Text(*Chat()->GetPrivatePane());
    EXPECT_TRUE(Bodies(0x102E).empty());
    EXPECT_EQ(Text(*Chat()->GetPublicPane()).find("hello room"), std::string::npos);
}

// The moments between the server's close and the room taking the member back.
struct AwayCase {
    const char* name;
    bool reopened;  // the reconnector has a new socket whose greeting the frame has not seen yet
};

class RoomChatAway : public RoomChatSend, public ::testing::WithParamInterface<AwayCase> { };

TEST_P(RoomChatAway, ALineTypedWhileTheConnectionIsAwayIsRefusedAndGoesOnceTheRoomIsBack)
{
    EnterAsMember({"room 3001/flags=0x2000"});
    DropConnection();
    if (GetParam().reopened) {
        // The reconnector's round comes (the clock moves in small steps until it has reopened the
        // socket); the new connection's greeting waits for the frame, which serves nothing until
        // the line is typed.
        COrmaTcpClient* connection = CClientApplication::GetInstance()->RoomConnection();
        const std::uint32_t serial = connection->Serial();
        for (int moved = 0; connection->Serial() == serial && moved < 2000; moved += 10) {
            m_clock.Advance(10);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (connection->Serial() == serial && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        ASSERT_NE(connection->Serial(), serial) << m_server->Log();
    }
    Type("typed while away");
    PressEnter();
    EXPECT_TRUE(PrivateShows(kAway)) << Text(*Chat()->GetPrivatePane());
    EXPECT_EQ(Text(*Chat()->GetPrivatePane()).find("typed while away"), std::string::npos);
    // Nothing is lost: the line waits in the edit as typed.
    EXPECT_EQ(EditText(), "typed while away");

    // The room takes the member back, with the resume as the new connection's first frame.
    ASSERT_TRUE(WaitLog("resume=ok user=1001 room=3001")) << m_server->Log();
    ASSERT_TRUE(Wait([&] { return RoomBlock().state == 4; }));
    const auto resumes = FrameLines(0x1058);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_TRUE(m_server->LogLines("room#2 recv type=0x102e").empty()) << m_server->Log();
    // Sent again, the line reaches the room after the resume.
    PressSend();
    ASSERT_TRUE(WaitLog("relay type=1 from=1001")) << m_server->Log();
    const auto lines = FrameLines(0x102E);
    ASSERT_EQ(lines.size(), 1u) << m_server->Log();
    EXPECT_EQ(FakeServer::LineWho(lines[0]), "room#2") << lines[0];
    EXPECT_EQ(Bodies(0x102E)[0].substr(16, 17), std::string("typed while away\0", 17));
    EXPECT_TRUE(PrivateShows("你 对 [大家] 说:typed while away"));
    EXPECT_EQ(EditText(), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, RoomChatAway,
                         ::testing::Values(AwayCase{"closed", false}, AwayCase{"reopened", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomChatSend, ALineQueuedWhenTheServerClosesTheConnectionIsReportedNotSent)
{
    EnterAsMember({"room 3001/flags=0x2000"});
    // The clock stands: the send-control thread rests, and the line waits in the queue.
    TypeAndSend("queued as it closed");
    ASSERT_TRUE(PrivateShows("你 对 [大家] 说:queued as it closed"));
    DropConnection();
    EXPECT_TRUE(PrivateShows(std::string(kUnsent) + "queued as it closed")) << Text(*Chat()->GetPrivatePane());
    // It never leaves, neither on the closed connection nor after the resume.
    ASSERT_TRUE(WaitLog("resume=ok user=1001 room=3001")) << m_server->Log();
    ASSERT_TRUE(Wait([&] { return RoomBlock().state == 4; }));
    Advance(2000);
    EXPECT_TRUE(Bodies(0x102E).empty()) << m_server->Log();
}

}  // namespace
