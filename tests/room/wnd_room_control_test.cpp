// The room control bar inside the room window of a real main frame (room_window_fixture.h): its
// microphone menu, management button, balances, recharge address, web navigation menu and icon
// explanation window.
#include "room_window_fixture.h"
#include "room/wnd_room_manager.h"

#include "modal_runs.h"

#include <gtest/gtest.h>

namespace {

using namespace roomwindowtest;

// The bar's tests: the room window's fixture under a name of their own.
class RoomControlTest : public RoomWindowTest { };

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

TEST_F(RoomControlTest, BalancesAreShownAndReadBack)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    // The session's balance news to the frame, as it posts it, with balances the fields do not
    // show yet (the entry showed the own record's).
    const std::u16string money = bar.GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText();
    const std::u16string giftMoney = bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText();
    ASSERT_NE(money, u"5321");
    ASSERT_NE(giftMoney, u"123");
    ASSERT_TRUE(m_frame->PostMessage(WM_BALANCE_CHANGED, 5321, 123));
    plat::ui::PumpMessages();
    EXPECT_EQ(bar.GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(), u"5321");
    EXPECT_EQ(bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(), u"123");
    EXPECT_EQ(bar.GetShownMoney(), 5321);
    EXPECT_EQ(bar.GetShownGiftMoney(), 123);
    struct Case {
        const char16_t* text;
        int value;
    };
    const Case cases[] = {{u"0", 0},
                          {u"12a", -1},
                          {u"", -1},
                          {u"-5", -1},
                          {u" 7", -1},
                          {u"007", 7},
                          {u"2147483647", 2147483647},
                          {u"2147483648", -1},
                          {u"99999999999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::Utf16ToUtf8(c.text));
        bar.GetDlgItem(CWndRoomControl::kMoneyField)->SetWindowText(c.text);
        bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->SetWindowText(c.text);
        EXPECT_EQ(bar.GetShownMoney(), c.value);
        EXPECT_EQ(bar.GetShownGiftMoney(), c.value);
    }
    CWndRoomControl unmade;
    EXPECT_EQ(unmade.GetShownMoney(), -1);
    unmade.ShowMoney(5);  // no window: nothing
}

TEST_F(RoomControlTest, RechargeOpensTheAddressWithTheIdPasswordDigestAndRoom)
{
    const fs::path opened = InstallOpener();

    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const std::string page = plat::Utf16ToUtf8(g_clientSettings.rechargePage);
    ASSERT_FALSE(page.empty());
    Click(room->RoomControl().GetSafeHwnd(), CWndRoomControl::kRechargeButton);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !Lines(opened).empty(); }, 5000));
    const std::vector<std::string> expected{page + "&nuserid=1001&cpassword=" + Md5Hex("secret") + "&roomid=3001"};
    EXPECT_EQ(Lines(opened), expected);
}

TEST_F(RoomControlTest, TheMicrophoneMenuChecksTheOwnSeatAndRefusesWhatIsNotAllowed)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    const HMENU menu = bar.MicMenu().GetSafeHmenu();
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    CRefPtr<CUserObject> seat(new CUserObject(1001));
    ASSERT_EQ(m_room->AddUser(0x1, seat), 0);

    // The menu opens with its bottom on the button's top, "上公麦" checked; Enter on it.
    RECT button{};
    bar.GetDlgItem(CWndRoomControl::kMicButton)->GetWindowRect(&button);
    bool checked = false;
    RECT popup{};
    const auto enter = [&](HWND window) {
        GetWindowRect(window, &popup);
        checked = (GetMenuState(menu, CWndRoomControl::kItemPublicMic, MF_BYCOMMAND) & MF_CHECKED) != 0;
        QWidget* w = plat::ui::WidgetForWindow(window);
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
    };
    ASSERT_TRUE(testsupport::PressIntoMenu([&] { Click(bar.GetSafeHwnd(), CWndRoomControl::kMicButton); }, enter))
        << "the microphone button opened no menu";
    EXPECT_TRUE(checked);
    EXPECT_EQ(popup.left, button.left);
    EXPECT_EQ(popup.bottom, button.top);
    EXPECT_NE(PrivateText(room).find("您已经在公麦上了!"), std::string::npos);
    // Kind by kind, what the commands send or refuse is read at the room server
    // (tests/shell/room_frame_test.cpp).
}

// The bar runs the management dialog on the room's properties as the room record holds them, and
// deletes it after a run that ended non-zero; a dialog whose run ended with 0 stays for the next
// run, and goes with the room.
TEST_F(RoomControlTest, TheManagementDialogGoesAfterItsButtonsAndStaysOnlyAfterARunEndedWithZero)
{
    Own()->level = 4;  // right 29
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    m_room->roomword1 = 77;
    m_room->roomword2 = 2002;  // the owner
    m_room->flags = kRoomFlagFreeMic | 0x800;
    m_room->shorttext = u"pw";
    // Presses the button (or runs the command as the frame does); `inside` acts on the running
    // dialog. Answers whether the run came up.
    auto run = [&](bool button, const std::function<void(CWndRoomManager&)>& inside) {
        bool ran = false;
        const int id = plat::ui::WhenModal(
            [&](HWND h) { return bar.RoomManagerDialog() && h == bar.RoomManagerDialog()->GetSafeHwnd(); },
            [&](HWND) {
                ran = true;
                inside(*bar.RoomManagerDialog());
            });
        if (button)
            Click(bar.GetSafeHwnd(), CWndRoomControl::kManageButton);
        else
            bar.OnRoomManage();
        plat::ui::CancelWhenModal(id);
        return ran;
    };

    // 1063 and 1129 end the run with 1: the dialog is deleted.
    for (UINT button : {CWndRoomManager::kCloseButton, CWndRoomManager::kCancelButton}) {
        SCOPED_TRACE(button);
        EXPECT_TRUE(run(true, [&](CWndRoomManager& dialog) { Click(dialog.GetSafeHwnd(), button); }));
        EXPECT_EQ(bar.RoomManagerDialog(), nullptr);
    }
    EXPECT_EQ(bar.Properties().roomId, 3001u);
    EXPECT_EQ(bar.Properties().value2, 77u);
    EXPECT_EQ(bar.Properties().password, u"pw");
    EXPECT_EQ(bar.Properties().roomName, u"大厅");
    EXPECT_EQ(bar.Properties().extra[3], 2002u);  // the owner, for the property page's box 1149
    EXPECT_EQ(bar.Properties().extra[4], kRoomFlagFreeMic | 0x800u);

    // A run that ends with the window's destruction (0): the same dialog stays and runs again.
    CWndRoomManager* kept = nullptr;
    EXPECT_TRUE(run(true, [&](CWndRoomManager& dialog) {
        kept = &dialog;
        ::DestroyWindow(dialog.GetSafeHwnd());
    }));
    EXPECT_EQ(bar.RoomManagerDialog(), kept);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetSafeHwnd(), nullptr);

    // The room closes while the dialog runs (opened the way the frame opens it when the chat
    // input asks): its loop ends with 0 and the dialog goes after.
    EXPECT_TRUE(run(false, [&](CWndRoomManager& dialog) {
        EXPECT_EQ(&dialog, kept);
        room->CloseRoom();
    }));
    EXPECT_EQ(bar.RoomManagerDialog(), nullptr);
    EXPECT_EQ(room->ChatWindow(), nullptr);
    EXPECT_EQ(room->RoomObject(), nullptr);
}

TEST_F(RoomControlTest, WithoutRight29TheManagementButtonGivesTheRefusalLine)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    Click(room->RoomControl().GetSafeHwnd(), CWndRoomControl::kManageButton);
    EXPECT_EQ(room->RoomControl().RoomManagerDialog(), nullptr);
    EXPECT_NE(PrivateText(room).find("对不起,您没有权限!"), std::string::npos);
}

TEST_F(RoomControlTest, TheNavigationMenuOpensCentredUnderItsButtonAndItsCommandsOpenTheCaptionsLinks)
{
    const fs::path opened = InstallOpener();
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    // Without entries the button shows nothing. A menu that opens all the same (entries the frame
    // read from a file beside the program) fails the case, and the failure ends its run.
    EXPECT_FALSE(testsupport::PressIntoMenu([&] { Click(bar.GetSafeHwnd(), CWndRoomControl::kWebNavButton); },
                                            [](HWND) { ADD_FAILURE() << "the menu opened before it had entries"; }));
    EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());

    const fs::path file = m_dir / "webnavigate.xml";
    ASSERT_EQ(std::system((std::string(ORMA_PYTHON) + " " + ORMA_ROOM_NAV_MENU_FILE + " " + file.string()).c_str()), 0);
    ASSERT_EQ(Inside(*m_frame).NavMenu().LoadFromXml(plat::Utf8ToUtf16(file.string())), 1);

    RECT button{};
    bar.GetDlgItem(CWndRoomControl::kWebNavButton)->GetWindowRect(&button);
    RECT popup{};
    const auto chooseHome = [&](HWND window) {
        GetWindowRect(window, &popup);
        QWidget* w = plat::ui::WidgetForWindow(window);
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);  // "首页", command 8000
    };
    ASSERT_TRUE(
        testsupport::PressIntoMenu([&] { Click(bar.GetSafeHwnd(), CWndRoomControl::kWebNavButton); }, chooseHome))
        << "the navigation button opened no menu";
    const int width = popup.right - popup.left;
    EXPECT_EQ(popup.left, (button.left + button.right) / 2 - width / 2);
    EXPECT_EQ(popup.top, button.bottom);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Lines(opened).size() == 1; }, 5000));

    // Sub-entry 5 of entry 1; an entry or a position that does not exist opens nothing.
    for (UINT command : {9105u, 9106u, 8007u, 9300u}) bar.SendMessage(WM_COMMAND, command);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Lines(opened).size() >= 2; }, 5000));
    plat::ui::PumpMessages();
    const std::vector<std::string> expected{"http://127.0.0.1:8/home", "http://127.0.0.1:8/sub/5"};
    EXPECT_EQ(Lines(opened), expected);
}

// Items chosen with the keys in the navigation menu the bar shows open their links: top-level
// entries, the items of a sub-menu, and those of a sub-menu late in the menu, whose commands lie
// past 10000 (entry 11's item 2 is command 10102).
TEST_F(RoomControlTest, EachItemChosenInTheNavigationMenuOpensItsLink)
{
    const fs::path opened = InstallOpener();
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    const fs::path file = m_dir / "webnavigate.xml";
    ASSERT_EQ(
        std::system((std::string(ORMA_PYTHON) + " " + ORMA_ROOM_NAV_MENU_FILE + " " + file.string() + " wide").c_str()),
        0);
    ASSERT_EQ(Inside(*m_frame).NavMenu().LoadFromXml(plat::Utf8ToUtf16(file.string())), 1);

    struct Row {
        const char* what;
        int entry;
        int item;  // -1: the entry itself
        const char* link;
    };
    const Row rows[] = {
        {"the first entry", 0, -1, "http://127.0.0.1:8/home"},
        {"an entry further down", 7, -1, "http://127.0.0.1:8/entry/7"},
        {"item 5 of entry 1", 1, 5, "http://127.0.0.1:8/sub/5"},
        {"item 2 of entry 11", 11, 2, "http://127.0.0.1:8/late/2"},
    };
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto choose = [&](HWND window) {
            QWidget* w = plat::ui::WidgetForWindow(window);
            ASSERT_NE(w, nullptr);
            for (int i = 0; i <= row.entry; ++i) QTest::keyClick(w, Qt::Key_Down);
            if (row.item >= 0) {
                QTest::keyClick(w, Qt::Key_Right);
                for (int i = 0; i < row.item; ++i) QTest::keyClick(w, Qt::Key_Down);
            }
            QTest::keyClick(w, Qt::Key_Return);
        };
        ASSERT_TRUE(
            testsupport::PressIntoMenu([&] { Click(bar.GetSafeHwnd(), CWndRoomControl::kWebNavButton); }, choose))
            << "the navigation button opened no menu";
        expected.push_back(row.link);
        EXPECT_TRUE(plat::ui::PumpUntil([&] { return Lines(opened).size() >= expected.size(); }, 5000));
        plat::ui::PumpMessages();
        EXPECT_EQ(Lines(opened), expected);
    }
}

TEST_F(RoomControlTest, TheIconButtonRunsTheIconExplanationWindow)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    bool modal = false;
    ClickIntoModal(bar.GetSafeHwnd(), CWndRoomControl::kIconButton, bar.IconExplainWindow(), [&](HWND window) {
        modal = bar.IconExplainWindow().IsModal() && bar.IconExplainWindow().GetSkinWindowID() == 1111;
        Click(window, CWndIcoExplain::kCloseButton);
    });
    EXPECT_TRUE(modal);
    EXPECT_EQ(bar.IconExplainWindow().GetSafeHwnd(), nullptr);
}

}  // namespace
