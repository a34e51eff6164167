// A public line typed into the real chat bar of a room whose flags come from the fake room server:
// where the room allows public chat the line leaves (0x102E at the server, relayed to the room)
// and the member reads it; where the room forbids it (flag 0x0800, as room 3001 is configured) a member
// without the right to talk anyway reads the refusal line and nothing is sent.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "chat/chat_edit_ctrl.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "room/wnd_main_room.h"

#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace roomtest;

constexpr char kRefusal[] = "【系统】对不起,当前房间禁止公聊,请勾选上悄悄话,与对方私聊!。";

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
        const HWND edit = Bar()->Edit()->GetSafeHwnd();
        ::SetFocus(edit);
        QTest::keyClicks(plat::ui::WidgetForWindow(edit), QString::fromStdString(text));
        plat::ui::PumpMessages();
        QWidget* send = plat::ui::WidgetForWindow(::GetDlgItem(Bar()->GetSafeHwnd(), CWndChatInput::kSendButton));
        ASSERT_NE(send, nullptr);
        QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
        plat::ui::PumpMessages();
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

}  // namespace
