// What the frame does for the open room, against the fake servers (a separate process): the
// control bar's balances from the entry and from the server's changes, the wait window around
// the room, the microphone requests the bar hands to the frame as the server receives them, and
// closing the frame while a room is open.
#include "room_pack_fixture.h"

#include "chat_test_support.h"
#include "chat_view_probe.h"

#include "chat/chat_window.h"
#include "lobby/wnd_wait_join_room.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "shell/tray_icon.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

class RoomFrameTest : public RoomWithPackTest {
protected:
    void EnterTheRoom()
    {
        Start();
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
    }
    CWndRoomControl& Bar() { return Inside(*m_frame).RoomWindow()->RoomControl(); }
    // The texts of the bar's coin and gift-coin fields, as the member reads them.
    std::u16string Coins() { return Bar().GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(); }
    std::u16string GiftCoins() { return Bar().GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(); }
};

TEST_F(RoomFrameTest, TheBarShowsTheBalancesOfTheEntryAndFollowsTheServer)
{
    EnterTheRoom();
    // Alice's account holds 5000 coins and 120 gift coins; the skin's fields say "0".
    EXPECT_EQ(Coins(), u"5000");
    EXPECT_EQ(GiftCoins(), u"120");

    struct Row {
        const char* what;
        std::string event;  // what the room server sends alice
        const char16_t* coins;
        const char16_t* giftCoins;
    };
    const Row rows[] = {
        {"a new balance (0x1035)", "words type=0x1035 size=28 w0=1001 w1=5100 w2=130", u"5100", u"130"},
        {"a money change (0x1091)", "words type=0x1091 size=40 w1=1001 w2=5 w3=1", u"5105", u"131"},
        {"the balance after a purchase (0x1054)", "words type=0x1054 size=24 w0=0 w1=1001 w2=7000 w3=200", u"7000",
         u"200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(m_server->Control("event @1001 " + row.event));
        EXPECT_TRUE(Wait([&] { return Coins() == row.coins && GiftCoins() == row.giftCoins; }))
            << plat::Utf16ToUtf8(Coins()) << " " << plat::Utf16ToUtf8(GiftCoins()) << "\n"
            << m_server->Log();
    }

    // The coins the room window's notice adds come on top of the balance; gift coins stay.
    Inside(*m_frame).RoomHost().BalanceChanged(100);
    EXPECT_EQ(Coins(), u"7100");
    EXPECT_EQ(GiftCoins(), u"200");
    EXPECT_EQ(CClientApplication::GetInstance()->OwnUser()->money, 7100);
}

TEST_F(RoomFrameTest, ShowingTheRoomHidesTheWaitWindow)
{
    // The room server takes the login and never answers: the wait window stays up.
    Start({"room/reply=silent"});
    Enter();
    ASSERT_TRUE(WaitLog("room=3001")) << m_server->Log();
    CWndWaitToJoinRoom* wait = Inside(*m_frame).WaitWindow();
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(wait->IsWindowVisible());
    Inside(*m_frame).ShowRoom();
    EXPECT_FALSE(wait->IsWindowVisible());
}

TEST_F(RoomFrameTest, LeavingFromTheRoomWindowTakesTheWaitWindowAlong)
{
    EnterTheRoom();
    ASSERT_NE(Inside(*m_frame).WaitWindow(), nullptr);
    LetSleepsPass();
    QWidget* close = plat::ui::WidgetForWindow(::GetDlgItem(Inside(*m_frame).RoomWindow()->GetSafeHwnd(), 1019));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(Wait([&] { return Inside(*m_frame).RoomWindow() == nullptr; }));
    EXPECT_EQ(Inside(*m_frame).WaitWindow(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
}

// The microphone commands the bar hands to the frame reach the server as the own state with the
// kind's flag; a refused one sends nothing and says why in the private pane.
TEST_F(RoomFrameTest, MicrophoneCommandsReachTheServerOrSayWhyNot)
{
    EnterTheRoom();
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    CClientRoomObject* room = CClientApplication::GetInstance()->RoomManager()->Room();
    ASSERT_NE(room, nullptr);
    CWndMainRoom* window = Inside(*m_frame).RoomWindow();
    auto privateText = [&] { return chattest::PaneBody(*window->ChatWindow()->GetPrivatePane()).text; };
    const std::uint32_t roomFlags = room->flags;
    const int level = own->level;

    struct Case {
        int level;
        std::uint32_t roomFlags;
        UINT command;
        std::uint32_t flag;  // the state the server receives
        const char* line;    // else: the refusal shown, nothing sent
    };
    const Case cases[] = {
        {2, kRoomFlagFreeMic, 34466, 0x0100, nullptr},                // private: right 12
        {2, kRoomFlagFreeMic, 34468, 0, "对不起,您没有权限!"},        // friend: right 69 missing
        {2, 0, 34466, 0, "房间当前禁止上麦，请与导播或管理员联系!"},  // no free microphone
        {2, 0, 34469, 0, nullptr},                                    // leaving needs nothing
        {4, 0, 34466, 0x0100, nullptr},                               // right 57: any room
        {1, kRoomFlagFreeMic, 34466, 0, "对不起,您没有权限!"},        // a guest has no right 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        own->level = c.level;
        room->flags = c.roomFlags;
        const std::size_t before = Bodies(0x102B).size();
        ASSERT_TRUE(chattest::ResetPane(*window->ChatWindow()->GetPrivatePane()));
        Bar().SendMessage(WM_COMMAND, c.command);
        if (c.line) {
            EXPECT_TRUE(Wait([&] { return privateText().find(c.line) != std::string::npos; })) << privateText();
        } else {
            ASSERT_TRUE(WaitBodies(0x102B, before + 1)) << m_server->Log();
            EXPECT_EQ(Bodies(0x102B).back(), Words({kRoom, kOwnId, c.flag}));
        }
        // The connection delivers in order: a refused command that sent anyway shows up before
        // this marker.
        Inside(*m_frame).SetMicState(4);
        ASSERT_TRUE(WaitBodies(0x102B, before + (c.line ? 1 : 2))) << m_server->Log();
        EXPECT_EQ(Bodies(0x102B).back(), Words({kRoom, kOwnId, 0}));
        EXPECT_EQ(Bodies(0x102B).size(), before + (c.line ? 1 : 2));
    }
    own->level = level;
    room->flags = roomFlags;
}

// The window manager's close while a room is open: the room is left with the leave request, the
// tray icon goes and the frame closes.
TEST_F(RoomFrameTest, ClosingTheFrameLeavesTheOpenRoomAndTakesTheTrayIcon)
{
    EnterTheRoom();
    ASSERT_TRUE(Inside(*m_frame).TrayIcon().IsAdded());
    const std::string ticket = CClientApplication::GetInstance()->OwnUser()->roomticket;
    LetSleepsPass();
    // The window manager's close of the frame's window.
    QWidget* window = plat::ui::WidgetForWindow(m_frame->GetSafeHwnd());
    ASSERT_NE(window, nullptr);
    window->close();
    ASSERT_TRUE(Wait([&] { return !::IsWindow(m_frame->GetSafeHwnd()) || !m_frame->GetSafeHwnd(); }));
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
    EXPECT_FALSE(Inside(*m_frame).TrayIcon().IsAdded());
    EXPECT_EQ(RoomBlock().roomStage, 0u);
    // The microphone back, then the leave request: own id, room, the ticket in 64 bytes.
    ASSERT_TRUE(WaitBodies(0x101C, 1)) << m_server->Log();
    std::string field(64, '\0');
    field.replace(0, std::min<std::size_t>(ticket.size(), 63), ticket.substr(0, 63));
    EXPECT_EQ(Bodies(0x101C)[0], Words({kOwnId, kRoom}) + field);
    ASSERT_GE(Bodies(0x102B).size(), 2u);
    EXPECT_EQ(Bodies(0x102B)[1], Words({kRoom, kOwnId, 0}));
    EXPECT_LT(FakeServer::LineTime(FrameLines(0x102B)[1]), FakeServer::LineTime(FrameLines(0x101C)[0]));
    EXPECT_TRUE(BoxLines().empty());
}

}  // namespace
