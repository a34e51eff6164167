// The main frame with the generated skin, offscreen, on a manual process clock: its creation
// (title, lobby, tray menu and icon, navigation download per line), the room window's place and
// the switches between room and lobby, the maximise buttons, the shake, the timers, the tray
// notifications.
#include "main_frame_fixture.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/room_connected.h"
#include "platform/base/clock.h"
#include "platform/ui/tray.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "shell/frame/main_frame.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using mainframetest::MainFrameTest;

TEST_F(MainFrameTest, CreationBuildsTitleLobbyTrayMenuAndIcon)
{
    g_bRoomConnected = 1;
    const int iconsBefore = plat::ui::TrayIconCount();
    auto frame = MakeFrame();
    char16_t title[128] = {};
    GetWindowTextW(frame->GetSafeHwnd(), title, 128);
    EXPECT_EQ(std::u16string(title), std::u16string(g_szAppName) + u"--爱丽丝 (1001)");
    EXPECT_FALSE(std::u16string(g_szAppName).empty());
    RECT client{};
    frame->GetClientRect(&client);
    EXPECT_TRUE(Same(InClient(frame->GetSafeHwnd(), Inside(*frame).Lobby().GetSafeHwnd()),
                     RECT{1, 1, client.right - 1, client.bottom - 1}));
    EXPECT_EQ(GetDlgItem(frame->GetSafeHwnd(), 10000), Inside(*frame).Lobby().GetSafeHwnd());
    EXPECT_EQ(Inside(*frame).TrayMenu().GetMenuItemCount(), 3);
    EXPECT_EQ(plat::ui::TrayIconCount(), iconsBefore + 1);
    EXPECT_EQ(plat::ui::TrayIconTip(frame->GetSafeHwnd(), kTrayIconId), std::u16string(g_szAppName));
    EXPECT_EQ(g_bRoomConnected.load(), 0);
    frame->DestroyWindow();
    frame.reset();
    EXPECT_EQ(plat::ui::TrayIconCount(), iconsBefore);
}

TEST_F(MainFrameTest, TheNavigationDownloadStartsForLinesZeroAndOneOnly)
{
    for (const int line : {0, 1, 2, -1}) {
        CClientApplication::GetInstance()->OwnUser()->nettype = line;
        auto frame = MakeFrame();
        EXPECT_EQ(Inside(*frame).NavMenu().DownloadThread() != nullptr, line == 0 || line == 1) << line;
        if (HANDLE thread = Inside(*frame).NavMenu().DownloadThread()) WaitForSingleObject(thread, 30000);
        frame->DestroyWindow();
    }
}

TEST_F(MainFrameTest, TheRoomWindowIsPlacedThenLaidOutAndSwitchesWithTheLobby)
{
    auto frame = MakeFrame();
    RECT client{};
    frame->GetClientRect(&client);
    ASSERT_EQ(Inside(*frame).CreateRoomWindow(nullptr), 0);
    CWndMainRoom* room = Inside(*frame).RoomWindow();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(GetDlgItem(frame->GetSafeHwnd(), 10004), room->GetSafeHwnd());
    EXPECT_TRUE(Same(room->CreationRect(), RECT{1, 3, client.right - 2, client.bottom - 1}));
    const RECT layout{1, 1, client.right - 1, client.bottom - 1};
    EXPECT_TRUE(Same(InClient(frame->GetSafeHwnd(), room->GetSafeHwnd()), layout));
    EXPECT_EQ(Inside(*frame).RoomHidden(), 0);
    EXPECT_FALSE(Inside(*frame).Lobby().IsWindowVisible());

    Inside(*frame).ShowLobby();
    EXPECT_EQ(Inside(*frame).RoomHidden(), 1);
    EXPECT_FALSE(room->IsWindowVisible());
    EXPECT_TRUE(Inside(*frame).Lobby().IsWindowVisible());

    Inside(*frame).ShowRoom();
    EXPECT_EQ(Inside(*frame).RoomHidden(), 0);
    EXPECT_TRUE(room->IsWindowVisible());
    EXPECT_FALSE(Inside(*frame).Lobby().IsWindowVisible());

    // A second call keeps the window and shows it again in place of the lobby.
    Inside(*frame).ShowLobby();
    EXPECT_EQ(Inside(*frame).CreateRoomWindow(nullptr), 0);
    EXPECT_EQ(Inside(*frame).RoomWindow(), room);
    EXPECT_FALSE(Inside(*frame).Lobby().IsWindowVisible());
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, MaximiseAndRestoreCheckTheLobbysAndTheRoomsButtons)
{
    auto frame = MakeFrame();
    ASSERT_EQ(Inside(*frame).CreateRoomWindow(nullptr), 0);
    CWnd* lobbyButton = Inside(*frame).Lobby().MaximizeButton();
    CWnd* roomButton = Inside(*frame).RoomWindow()->MaximizeButton();
    ASSERT_NE(lobbyButton, nullptr);
    ASSERT_NE(roomButton, nullptr);
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_EQ(lobbyButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(roomButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_TRUE(IsZoomed(frame->GetSafeHwnd()));
    // Minimised and restored from the task bar, the frame comes back maximised: its buttons
    // stay checked.
    frame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(IsIconic(frame->GetSafeHwnd()));
    frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(IsIconic(frame->GetSafeHwnd()));
    EXPECT_TRUE(IsZoomed(frame->GetSafeHwnd()));
    EXPECT_EQ(lobbyButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(roomButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ(lobbyButton->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(roomButton->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_FALSE(IsZoomed(frame->GetSafeHwnd()));
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, TheShakeMovesTenTimesIn100msStepsAfter50msAndEndsInPlace)
{
    auto frame = MakeFrame();
    RECT start{};
    frame->GetWindowRect(&start);
    // As the shake's starter arms it.
    Inside(*frame).Shaking() = 1;
    frame->SetTimer(kTimerShake, 50, nullptr);
    Advance(40);
    EXPECT_EQ(Inside(*frame).ShakeTick(), 1);
    Advance(10);
    EXPECT_EQ(Inside(*frame).ShakeTick(), 2);
    for (int step = 2; step <= 10; ++step) {
        Advance(90);
        EXPECT_EQ(Inside(*frame).ShakeTick(), step) << "early at step " << step;
        Advance(10);
    }
    // The tenth step ended it.
    EXPECT_EQ(Inside(*frame).ShakeTick(), 1);
    EXPECT_EQ(Inside(*frame).Shaking(), 0);
    const int moves = frame->moves;
    EXPECT_GE(moves, 10 * 5);
    Advance(300);
    EXPECT_EQ(frame->moves, moves) << "the timer still runs";
    RECT end{};
    frame->GetWindowRect(&end);
    EXPECT_TRUE(Same(start, end));
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, TimersOfTheThrottleAndThePictureUpload)
{
    auto frame = MakeFrame();
    Inside(*frame).TreatThrottle() = 1;
    frame->SetTimer(kTimerTreatThrottle, 30000, nullptr);
    Advance(29990);
    EXPECT_EQ(Inside(*frame).TreatThrottle(), 1);
    Advance(10);
    EXPECT_EQ(Inside(*frame).TreatThrottle(), 0);

    // The upload timer sends (0, the time in seconds) and stays.
    frame->SetTimer(kTimerPictureUpload, 60000, nullptr);
    Advance(60000);
    ASSERT_EQ(frame->uploads.size(), 1u);
    EXPECT_EQ(frame->uploads[0].first, 0u);
    EXPECT_EQ(static_cast<DWORD>(frame->uploads[0].second), static_cast<DWORD>(plat_time(nullptr)));
    Advance(60000);
    EXPECT_EQ(frame->uploads.size(), 2u);
    frame->KillTimer(kTimerPictureUpload);
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, TrayNotificationsOfItsIconOnly)
{
    auto frame = MakeFrame();
    const HWND hwnd = frame->GetSafeHwnd();
    EXPECT_EQ(frame->SendMessage(WM_TRAY_NOTIFY, kTrayIconId + 1, WM_LBUTTONUP), 0);
    EXPECT_TRUE(frame->IsWindowVisible());
    // The member's left click on the icon hides the frame, a second one shows it.
    ASSERT_TRUE(plat::ui::InjectTrayClick(hwnd, kTrayIconId, plat::ui::TrayClick::Left));
    plat::ui::PumpMessages();
    EXPECT_FALSE(frame->IsWindowVisible());
    ASSERT_TRUE(plat::ui::InjectTrayClick(hwnd, kTrayIconId, plat::ui::TrayClick::Left));
    plat::ui::PumpMessages();
    EXPECT_TRUE(frame->IsWindowVisible());
    // The menu's commands as they arrive.
    frame->SendMessage(WM_COMMAND, kTrayHideCommand);
    EXPECT_FALSE(frame->IsWindowVisible());
    frame->SendMessage(WM_COMMAND, kTrayShowCommand);
    EXPECT_TRUE(frame->IsWindowVisible());
    // Exit: the icon leaves the tray and the frame closes.
    const int icons = plat::ui::TrayIconCount();
    frame->SendMessage(WM_COMMAND, kTrayExitCommand);
    plat::ui::PumpMessages();
    EXPECT_EQ(plat::ui::TrayIconCount(), icons - 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

// A frame the member minimised with its own button is out of sight: the first left click on the
// icon brings it back (shown, restored, in front) rather than hiding it; a click on the frame in
// sight then hides it. The same after the tray menu's 隐藏窗口 on a minimised frame.
TEST_F(MainFrameTest, AfterTheOwnMinimiseTheFirstTrayClickRestoresTheFrame)
{
    auto frame = MakeFrame();
    const HWND hwnd = frame->GetSafeHwnd();
    const HWND lobby = Inside(*frame).Lobby().GetSafeHwnd();
    auto pressMinimise = [&] {
        QWidget* button = plat::ui::WidgetForWindow(::GetDlgItem(lobby, 1009));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        plat::ui::PumpMessages();
        ASSERT_TRUE(IsIconic(hwnd));
    };
    auto trayClick = [&] {
        ASSERT_TRUE(plat::ui::InjectTrayClick(hwnd, kTrayIconId, plat::ui::TrayClick::Left));
        plat::ui::PumpMessages();
    };
    struct Case {
        const char* what;
        bool hiddenByTheMenu;  // 隐藏窗口 after the minimise
    };
    for (const Case& c : {Case{"minimised", false}, Case{"minimised, then hidden by the menu", true}}) {
        SCOPED_TRACE(c.what);
        pressMinimise();
        if (c.hiddenByTheMenu) frame->SendMessage(WM_COMMAND, kTrayHideCommand);
        trayClick();
        EXPECT_TRUE(frame->IsWindowVisible());
        EXPECT_FALSE(IsIconic(hwnd));
        EXPECT_EQ(GetForegroundWindow(), hwnd);
        trayClick();
        EXPECT_FALSE(frame->IsWindowVisible()) << "a frame in sight is hidden";
        trayClick();
        EXPECT_TRUE(frame->IsWindowVisible());
        EXPECT_FALSE(IsIconic(hwnd));
    }
    frame->DestroyWindow();
}

// Each handler's entry sits in the list of its handling group (the file the group's handlers
// live in), and the map has an entry for every number of the table that reaches the frame.
TEST_F(MainFrameTest, EachHandlerSitsInItsGroupsListAndEveryFrameNumberHasAnEntry)
{
    const auto groups = FrameTestAccess::HandlerGroups();
    ASSERT_EQ(groups.size(), 7u);
    for (const auto& [handling, entries] : groups) {
        SCOPED_TRACE(mainframe::HandlingDescription(handling));
        for (const MsgMapEntry* e = entries; e->thunk; ++e) {
            SCOPED_TRACE(e->message);
            const mainframe::MessageRow* row = mainframe::FindMessage(e->message);
            if (!row) {
                // The standard messages and commands are the frame's own.
                EXPECT_EQ(handling, mainframe::Handling::Frame);
                continue;
            }
            EXPECT_EQ(row->handling, handling) << row->name;
        }
    }
    // A row that reaches the frame is in the group of its handling, unless no window acts on it
    // (or nothing answers it but 0): those only get the entry that frees their record.
    for (const mainframe::MessageRow& row : mainframe::kMessageTable) {
        if (row.receiver != mainframe::Receiver::MainFrame) continue;
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(FrameTestAccess::MapHandles(row.number));
        int listed = 0;
        for (const auto& [handling, entries] : groups) {
            for (const MsgMapEntry* e = entries; e->thunk; ++e) listed += e->message == row.number ? 1 : 0;
        }
        const bool freedOnly =
            row.handling == mainframe::Handling::Unhandled || row.handling == mainframe::Handling::NoAction;
        EXPECT_EQ(listed, freedOnly ? 0 : 1) << mainframe::HandlingDescription(row.handling);
    }
}

// What the room's windows ask through the room host arrives as the frame's own numbered message,
// and only a number of the frame's table does; a question only when its row is one.
TEST_F(MainFrameTest, TheRoomHostSendsTheFramesNumbersOnly)
{
    auto frame = MakeFrame();
    IRoomHost& host = Inside(*frame).RoomHost();
    frame->answers[WM_PUBLIC_CHAT_FORBIDDEN] = 7;
    EXPECT_EQ(host.AskFrame(WM_PUBLIC_CHAT_FORBIDDEN, 1), 7u);
    ASSERT_EQ(frame->received.size(), 1u);
    EXPECT_EQ(frame->received[0].lParam, 1);
    // A question without an answer of the frame's: the preset 0.
    EXPECT_EQ(host.AskFrame(WM_UI_RIGHTS_7477, 0), 0u);
    // Not a question, or not the frame's: nothing is sent.
    frame->received.clear();
    EXPECT_EQ(host.AskFrame(WM_UI_KICK_USER, 5), 0u);
    EXPECT_EQ(host.AskFrame(0x74FF, 5), 0u);
    EXPECT_TRUE(frame->received.empty());

    host.UserCommand(WM_UI_SET_TARGET_USER, 0, 2002);
    host.UserCommand(WM_UI_PUT_ON_MIC, 1, 2002);
    host.UserCommand(0x74FF, 1, 2002);
    ASSERT_EQ(frame->received.size(), 2u);
    EXPECT_EQ(frame->received[0].message, WM_UI_SET_TARGET_USER);
    EXPECT_EQ(frame->received[1].message, WM_UI_PUT_ON_MIC);
    EXPECT_EQ(frame->received[1].wParam, 1u);
    EXPECT_EQ(frame->received[1].lParam, 2002);

    host.BalanceChanged(5);
    ASSERT_EQ(frame->received.size(), 3u);
    EXPECT_EQ(frame->received[2].message, WM_BALANCE_CHANGED);
    EXPECT_EQ(frame->received[2].wParam, 5u);
    EXPECT_EQ(frame->received[2].lParam, -3);
    frame->DestroyWindow();
}

}  // namespace
