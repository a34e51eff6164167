// The main frame with the generated skin, offscreen, on a manual process clock: its creation
// (title, lobby, tray menu and icon, navigation download per line), the room window's place and
// the switches between room and lobby, the maximise buttons, the shake, the timers, the tray
// notifications.
#include "main_frame_fixture.h"

#include "app/config_values.h"
#include "shell/frame/main_frame.h"
#include "app/frame_messages.h"
#include "app/room_connected.h"
#include "platform/base/clock.h"
#include "platform/ui/tray.h"
#include "platform/ui/ui_loop.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A "leak:" entry is matched against the module, function and file names in a leak's stack, so
// allocations made through libfontconfig are left out of the report while other leaks still show
// up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using mainframetest::MainFrameTest;

TEST_F(MainFrameTest, CreationBuildsTitleLobbyTrayMenuAndIcon)
{
    // Set to 1 beforehand so that the 0 expected further down proves the flag was cleared while
    // the frame was made, and not merely never set.
    g_bRoomConnected = 1;
    // Counted before the frame exists, because the checks compare against this base: one icon more
    // after creation, the same number again once the frame is gone.
    const int iconsBefore = plat::ui::TrayIconCount();
    auto frame = MakeFrame();
    char16_t title[128] = {};
    GetWindowTextW(frame->GetSafeHwnd(), title, 128);
    // The title is the application's name, two hyphens, the own user's name and the user's number
    // in brackets. The next check rules out a match that rests on an empty application name.
    EXPECT_EQ(std::u16string(title), std::u16string(g_szAppName) + u"--爱丽丝 (1001)");
    EXPECT_FALSE(std::u16string(g_szAppName).empty());
    RECT client{};
    frame->GetClientRect(&client);
    // The lobby fills the client area except for a border one pixel wide on each side, so a client
    // area of 1000 by 700 gives {1, 1, 999, 699}.
    EXPECT_TRUE(Same(InClient(frame->GetSafeHwnd(), frame->Lobby().GetSafeHwnd()),
                     RECT{1, 1, client.right - 1, client.bottom - 1}));
    EXPECT_EQ(GetDlgItem(frame->GetSafeHwnd(), 10000), frame->Lobby().GetSafeHwnd());
    EXPECT_EQ(frame->TrayMenu().GetMenuItemCount(), 3);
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
        // The line has to be set before MakeFrame, because the download is decided during
        // creation. The values 2 and -1 lie just outside the accepted pair on either side.
        CClientApplication::GetInstance()->OwnUser()->nettype = line;
        auto frame = MakeFrame();
        EXPECT_EQ(frame->NavMenu().DownloadThread() != nullptr, line == 0 || line == 1) << line;
        if (HANDLE thread = frame->NavMenu().DownloadThread()) WaitForSingleObject(thread, 30000);
        frame->DestroyWindow();
    }
}

TEST_F(MainFrameTest, TheRoomWindowIsPlacedThenLaidOutAndSwitchesWithTheLobby)
{
    auto frame = MakeFrame();
    RECT client{};
    frame->GetClientRect(&client);
    ASSERT_EQ(frame->CreateRoomWindow(nullptr), 0);
    CWndMainRoom* room = frame->RoomWindow();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(GetDlgItem(frame->GetSafeHwnd(), 10004), room->GetSafeHwnd());
    // The rectangle passed at creation differs from the one the window ends up with. For a client
    // area of 1000 by 700 it is created at {1, 3, 998, 699} and then laid out to {1, 1, 999, 699},
    // the same place the lobby has. Code that reads the position during creation therefore sees
    // the first rectangle.
    EXPECT_TRUE(Same(room->CreationRect(), RECT{1, 3, client.right - 2, client.bottom - 1}));
    const RECT layout{1, 1, client.right - 1, client.bottom - 1};
    EXPECT_TRUE(Same(InClient(frame->GetSafeHwnd(), room->GetSafeHwnd()), layout));
    EXPECT_EQ(frame->m_roomHidden, 0);
    EXPECT_FALSE(frame->Lobby().IsWindowVisible());

    frame->ShowLobby();
    EXPECT_EQ(frame->m_roomHidden, 1);
    EXPECT_FALSE(room->IsWindowVisible());
    EXPECT_TRUE(frame->Lobby().IsWindowVisible());

    frame->ShowRoom();
    EXPECT_EQ(frame->m_roomHidden, 0);
    EXPECT_TRUE(room->IsWindowVisible());
    EXPECT_FALSE(frame->Lobby().IsWindowVisible());

    // A second call keeps the window and shows it again in place of the lobby.
    frame->ShowLobby();
    // The lobby was brought back first so that this call has something to switch. It returns 0
    // just as the first creation did, so the result does not tell a new window from a kept one;
    // the pointer comparison does.
    EXPECT_EQ(frame->CreateRoomWindow(nullptr), 0);
    EXPECT_EQ(frame->RoomWindow(), room);
    EXPECT_FALSE(frame->Lobby().IsWindowVisible());
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, MaximiseAndRestoreCheckTheLobbysAndTheRoomsButtons)
{
    auto frame = MakeFrame();
    ASSERT_EQ(frame->CreateRoomWindow(nullptr), 0);
    CWnd* lobbyButton = frame->Lobby().MaximizeButton();
    CWnd* roomButton = frame->RoomWindow()->MaximizeButton();
    ASSERT_NE(lobbyButton, nullptr);
    ASSERT_NE(roomButton, nullptr);
    // SendMessage returns only after the frame has handled the command, so the button states can
    // be read at once without pumping messages. Both buttons must follow, although the lobby is
    // hidden behind the room at this point.
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_EQ(lobbyButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(roomButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_TRUE(IsZoomed(frame->GetSafeHwnd()));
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
    frame->m_shaking = 1;
    // The first interval is 50 ms and the later ones 100 ms, so the steps fall at 50, 150, 250 and
    // so on up to 950 ms. The counter starts at 1 and names the step that comes next.
    frame->SetTimer(kTimerShake, 50, nullptr);
    Advance(40);
    EXPECT_EQ(frame->m_shakeTick, 1);
    Advance(10);
    EXPECT_EQ(frame->m_shakeTick, 2);
    // Each round stops 10 ms short of the next step to show that it does not come early, then
    // completes it. Round 2 sees the counter still at 2 after 140 ms, and the step at 150 ms makes
    // it 3. Round 10 ends at 950 ms with the tenth step, which puts the counter back to 1.
    for (int step = 2; step <= 10; ++step) {
        Advance(90);
        EXPECT_EQ(frame->m_shakeTick, step) << "early at step " << step;
        Advance(10);
    }
    // The tenth step ended it.
    EXPECT_EQ(frame->m_shakeTick, 1);
    EXPECT_EQ(frame->m_shaking, 0);
    const int moves = frame->moves;
    // Ten steps with at least five window moves each. It is a lower bound, so a step may move the
    // window more often.
    EXPECT_GE(moves, 10 * 5);
    // Three more step intervals pass; a timer left running would move the window again and change
    // the count.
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
    frame->m_treatThrottle = 1;
    frame->SetTimer(kTimerTreatThrottle, 30000, nullptr);
    // Stops 10 ms before the 30 seconds are up, so the two checks pin the release of the throttle
    // to the interval's end.
    Advance(29990);
    EXPECT_EQ(frame->m_treatThrottle, 1);
    Advance(10);
    EXPECT_EQ(frame->m_treatThrottle, 0);

    // The upload timer sends (0, the time in seconds) and stays.
    frame->SetTimer(kTimerPictureUpload, 60000, nullptr);
    Advance(60000);
    ASSERT_EQ(frame->uploads.size(), 1u);
    EXPECT_EQ(frame->uploads[0].first, 0u);
    // The process clock is manual and stands still between the timer's firing and this call, so
    // both sides give the same second. Both are cut to 32 bits because the time travels as a
    // message parameter.
    EXPECT_EQ(static_cast<DWORD>(frame->uploads[0].second), static_cast<DWORD>(plat_time(nullptr)));
    Advance(60000);
    EXPECT_EQ(frame->uploads.size(), 2u);
    // This timer repeats, as the second upload shows, so it has to be ended by hand.
    frame->KillTimer(kTimerPictureUpload);

    // Without an own user the request timers only end themselves.
    frame->SetTimer(kTimerRequest5, 1000, nullptr);
    // The first second fires the timer once. The two seconds after that would fire it twice more
    // if it had not ended itself.
    Advance(1000);
    Advance(2000);
    frame->DestroyWindow();
}

TEST_F(MainFrameTest, TrayNotificationsOfItsIconOnly)
{
    auto frame = MakeFrame();
    // Kept in a variable because the last check asks about the window after the exit command has
    // destroyed it.
    const HWND hwnd = frame->GetSafeHwnd();
    // A notification carrying another icon's id is answered with 0 and must not toggle the frame,
    // although its event is the same left button release.
    EXPECT_EQ(frame->SendMessage(WM_TRAY_NOTIFY, kTrayIconId + 1, WM_LBUTTONUP), 0);
    EXPECT_TRUE(frame->IsWindowVisible());
    // The member's left click on the icon hides the frame, a second one shows it.
    ASSERT_TRUE(plat::ui::InjectTrayClick(hwnd, kTrayIconId, plat::ui::TrayClick::Left));
    // The injected click reaches the frame through the message queue, so nothing changes until the
    // queue is pumped. The menu commands below are sent directly and need no pump.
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
    // Lets the messages that follow from the exit command run before the icon count and the window
    // handle are checked.
    plat::ui::PumpMessages();
    EXPECT_EQ(plat::ui::TrayIconCount(), icons - 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
