// The room window inside a real main frame, offscreen, with the generated skin and resource
// pack, on a manual clock: its children and their places at two sizes, its buttons 1014-1020
// pressed with the mouse, the level-timed coin notice, the fireworks queue running a stub player
// that writes its arguments, the crash report fields ten seconds after opening, leaving and the
// item queue. The control bar has its own file (wnd_room_control_test.cpp).
#include "room_window_fixture.h"

#include "chat/wnd_chat_input.h"
#include "room/wnd_props_package.h"
#include "room/wnd_video.h"
#include "platform/ui/msgbox.h"

#include "modal_runs.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace roomwindowtest;

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

TEST_F(RoomWindowTest, ChildrenExistAndFollowTheLayoutTableAtTwoSizes)
{
    Own()->level = 3;  // right 67 with 8
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND hwnd = room->GetSafeHwnd();
    for (UINT id : {20007u, 20008u, 20009u, 20010u, 20011u, 20012u, 20013u, 20014u}) {
        SCOPED_TRACE(id);
        const HWND child = GetDlgItem(hwnd, id);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(IsWindowVisible(child));
    }
    ASSERT_NE(room->PropsWindow(), nullptr);
    EXPECT_FALSE(room->PropsWindow()->IsWindowVisible());
    EXPECT_EQ(GetDlgItem(hwnd, 20007), room->RoomControl().GetSafeHwnd());
    EXPECT_EQ(GetDlgItem(hwnd, 20014), room->ChatWindow()->GetSafeHwnd());
    ASSERT_NE(room->TitleControl(), nullptr);
    EXPECT_EQ(room->TitleControl()->GetWindowText(), u"大厅");
    EXPECT_EQ(room->MaximizeButton()->GetSafeHwnd(), GetDlgItem(hwnd, 1020));
    EXPECT_EQ(room->VideoWindowCount(), 8);

    struct Place {
        UINT id;
        int x, y, w, h;
    };
    auto expected = [](int W, int H) {
        const bool list = H - 481 >= 1;
        return std::vector<Place>{
            {20009, 4, H - 56, 192, 53},
            {20007, W - 219, H - 100, 210, 93},
            {20008, W - 219, 72, list ? 210 : 0, list ? H - 481 : 0},
            {20013, W - 219, H - 406, 210, 166},
            {20012, W - 218, H - 215, 208, 111},
            {20010, 405, 31, W - 628, 30},
            {20011, 205, 71, W - 427, 46},
            {20014, 205, 121, W - 427, H - 127},
        };
    };
    auto check = [&](const char* size) {
        SCOPED_TRACE(size);
        RECT client{};
        GetClientRect(hwnd, &client);
        for (const Place& p : expected(client.right, client.bottom)) {
            SCOPED_TRACE(p.id);
            const RECT r = InClient(hwnd, GetDlgItem(hwnd, p.id));
            EXPECT_EQ(r.left, p.x);
            EXPECT_EQ(r.top, p.y);
            EXPECT_EQ(r.right - r.left, p.w);
            EXPECT_EQ(r.bottom - r.top, p.h);
        }
        return client;
    };
    const RECT first = check("as created");
    m_frame->MoveWindow(0, 0, 1180, 820, TRUE);
    plat::ui::PumpMessages();
    const RECT second = check("enlarged");
    EXPECT_GT(second.right, first.right);
    EXPECT_GT(second.bottom, first.bottom);
}

// At the frame's own size, as the member first sees the room: the three fixed video windows
// stand whole inside the room window, clear of the device pane below them, and the user list
// has room for rows above the gift panel.
// The video window's menu in the room window of a real frame: a right click on a member's picture
// makes him the room's target, and the copy items copy the target, so each copies the member
// clicked, whoever the target was before. Members in turn, items by keys, the clipboard read back.
TEST_F(RoomWindowTest, TheVideoMenusCopyItemsCopyTheMemberRightClicked)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    struct Member {
        std::int32_t id;
        const char16_t* nickname;
    };
    const Member members[] = {{2001, u"鲍勃"}, {2002, u"卡罗尔"}};
    for (const Member& m : members) {
        CRefPtr<CUserObject> user(new CUserObject(m.id));
        user->nickname = m.nickname;
        user->level = 2;
        ASSERT_EQ(m_room->AddUser(0, user), 0);
        ASSERT_EQ(room->VideoManager().AddWindow(m.id), 1);
    }
    plat::ui::PumpMessages();
    struct Case {
        const Member& member;
        int item;  // the menu's position: 1 the id, 2 the nickname
        QString copied;
    };
    const Case cases[] = {
        {members[0], 1, "2001"}, {members[1], 1, "2002"}, {members[0], 2, "鲍勃"}, {members[1], 2, "卡罗尔"}};
    // The first right-click readies the window's recorder, which probes the microphone: where the
    // sound server does not answer in time (a busy machine), its box comes up and waits. That box
    // is answered; any other is this test's failure.
    std::vector<std::u16string> otherBoxes;
    struct HookGuard {
        ~HookGuard() { plat::ui::SetMessageBoxHook({}); }
    } hookGuard;
    plat::ui::SetMessageBoxHook([&](const plat::ui::MessageBoxCall& call) {
        if (call.text != u"There is no driver present for the microphone!") otherBoxes.push_back(call.text);
        return IDOK;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied.toStdString());
        QGuiApplication::clipboard()->clear();
        CWndVideo* video = room->VideoManager().FindWindowByUser(c.member.id);
        ASSERT_NE(video, nullptr);
        QWidget* area = plat::ui::WidgetForWindow(video->GetDlgItem(CWndVideo::kVideoArea)->GetSafeHwnd());
        ASSERT_NE(area, nullptr);
        bool chosen = false;
        const int watch = testsupport::WhenMenuOpens([&](HWND popup) {
            QWidget* w = plat::ui::WidgetForWindow(popup);
            ASSERT_NE(w, nullptr);
            for (int i = 0; i <= c.item; ++i) QTest::keyClick(w, Qt::Key_Down);
            QTest::keyClick(w, Qt::Key_Return);
            chosen = true;
        });
        // The press reaches the window through the queue: the menu runs while it is pumped.
        QTest::mouseClick(area, Qt::RightButton, {}, area->rect().center());
        plat::ui::PumpMessages();
        testsupport::CancelWhenMenu(watch);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(room->TargetUserId(), c.member.id);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
    EXPECT_TRUE(otherBoxes.empty()) << plat::Utf16ToUtf8(otherBoxes.front());
}

TEST_F(RoomWindowTest, AtTheFramesFirstSizeTheThreeVideoWindowsAndTheUserListShowWhole)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND hwnd = room->GetSafeHwnd();
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT pane = InClient(hwnd, GetDlgItem(hwnd, CWndMainRoom::kMediaSetId));
    for (int slot = 0; slot < CVideoWndManager::kFixedWindowCount; ++slot) {
        SCOPED_TRACE(slot);
        CWndVideo* video = room->VideoManager().SlotAt(slot).window;
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->IsWindowVisible());
        const RECT r = InClient(hwnd, video->GetSafeHwnd());
        EXPECT_GT(r.bottom, r.top);
        EXPECT_LE(r.bottom, client.bottom) << "cut by the room window's bottom edge";
        EXPECT_LE(r.right, client.right);
        const bool underPane = r.left < pane.right && pane.left < r.right && r.top < pane.bottom && pane.top < r.bottom;
        EXPECT_FALSE(underPane) << "covered by the device pane";
    }
    const RECT list = InClient(hwnd, GetDlgItem(hwnd, 20008));
    const RECT gifts = InClient(hwnd, GetDlgItem(hwnd, 20013));
    EXPECT_LE(list.bottom, gifts.top);
    // Room for a dozen rows (the list's rows are under 20 px high), not just one.
    EXPECT_GE(list.bottom - list.top, 12 * 20);
}

// The chat input bar as the member sees it at the frame's first size, enlarged and at a whole
// screen: every control of the bar stands inside the bar, none over another, the edit whole.
TEST_F(RoomWindowTest, EveryControlOfTheChatInputBarStandsInsideItAtEverySize)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndChatInput* input = room->ChatWindow()->GetChatInput();
    ASSERT_NE(input, nullptr);
    const HWND bar = input->GetSafeHwnd();
    auto check = [&](const char* size) {
        SCOPED_TRACE(size);
        RECT client{};
        GetClientRect(bar, &client);
        ASSERT_GT(client.right, 0);
        std::vector<std::pair<int, RECT>> shown;
        for (HWND child = GetWindow(bar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            const int id = GetDlgCtrlID(child);
            const RECT r = InClient(bar, child);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << "control " << id << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                << " outside the bar of " << client.right << " x " << client.bottom;
            for (const auto& [other, o] : shown) {
                const bool overlap = r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
                EXPECT_FALSE(overlap) << "controls " << id << " and " << other << " overlap";
            }
            shown.emplace_back(id, r);
        }
        for (UINT id : {CWndChatInput::kSendButton, CWndChatInput::kPrivateCheck, CWndChatInput::kAutoScrollCheck,
                        CWndChatInput::kTargetCombo}) {
            const HWND control = GetDlgItem(bar, static_cast<int>(id));
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(IsWindowVisible(control)) << id;
        }
    };
    check("as created");
    m_frame->MoveWindow(0, 0, 1180, 820, TRUE);
    plat::ui::PumpMessages();
    check("enlarged");
    m_frame->MoveWindow(0, 0, 1600, 1000, TRUE);
    plat::ui::PumpMessages();
    check("as a whole screen");
}

TEST_F(RoomWindowTest, ButtonsShowTheLobbyRunTheDialogsMinimiseMaximiseAndLeave)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND hwnd = room->GetSafeHwnd();
    const HWND frame = m_frame->GetSafeHwnd();

    Click(hwnd, 1014);
    EXPECT_FALSE(room->IsWindowVisible());
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    Inside(*m_frame).ShowRoom();
    plat::ui::PumpMessages();
    ASSERT_TRUE(room->IsWindowVisible());

    // Each dialog opens over the room and its own button ends it.
    struct Case {
        int button;
        CWnd* dialog;
        int skinId;
        int closeButton;
    };
    const Case cases[] = {
        {1015, &room->SetMyInfoDialog(), 1094, 1099},  // level 2 has right 72
        {1016, &room->MyCostDialog(), 1102, 1107},
        {1017, &room->MyRightDialog(), 1092, 1093},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        bool wasModal = false;
        ClickIntoModal(hwnd, c.button, *c.dialog, [&](HWND dialog) {
            wasModal = static_cast<SkinKit::CSkinBaseWnd*>(c.dialog)->IsModal() &&
                       static_cast<SkinKit::CSkinBaseWnd*>(c.dialog)->GetSkinWindowID() == c.skinId;
            Click(dialog, c.closeButton);
        });
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(c.dialog->GetSafeHwnd(), nullptr);
    }

    Click(hwnd, 1020);
    EXPECT_TRUE(IsZoomed(frame));
    EXPECT_EQ(room->MaximizeButton()->SendMessage(BM_GETCHECK), BST_CHECKED);
    Click(hwnd, 1020);
    EXPECT_FALSE(IsZoomed(frame));

    Click(hwnd, 1018);
    EXPECT_TRUE(IsIconic(frame));
    // Minimised, the maximise button does nothing.
    room->SendMessage(WM_COMMAND, 1020);
    EXPECT_FALSE(IsZoomed(frame));
    ::ShowWindow(frame, SW_RESTORE);
    plat::ui::PumpMessages();

    Click(hwnd, 1019);
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
}

// The band under the room's top edge moves the frame wherever it is pressed, on the room's name
// (control 1013) as beside it; a double click there maximises the frame. Lower down a press
// moves nothing.
TEST_F(RoomWindowTest, TheTitleBandMovesTheFrameOnTheRoomsNameAsBesideIt)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND frame = m_frame->GetSafeHwnd();
    const HWND title = GetDlgItem(room->GetSafeHwnd(), 1013);
    ASSERT_NE(title, nullptr);
    RECT titleRect{};
    GetWindowRect(title, &titleRect);
    POINT onName{(titleRect.left + titleRect.right) / 2, (titleRect.top + titleRect.bottom) / 2};
    POINT beside{titleRect.right + 40, onName.y};
    POINT below{titleRect.left + 20, titleRect.bottom + 60};
    // The widget under a screen point (the name's or the room's) and the point in it.
    auto under = [&](POINT screen, QPoint* local) {
        const bool onTitle = CRect(titleRect).PtInRect(screen);
        const HWND target = onTitle ? title : room->GetSafeHwnd();
        RECT r{};
        GetWindowRect(target, &r);
        *local = QPoint(screen.x - r.left, screen.y - r.top);
        return plat::ui::WidgetForWindow(target);
    };
    struct Case {
        const char* what;
        POINT at;
        bool moves;
    };
    for (const Case& c : {Case{"on the room's name", onName, true}, Case{"beside it", beside, true},
                          Case{"below the band", below, false}}) {
        SCOPED_TRACE(c.what);
        RECT before{};
        GetWindowRect(frame, &before);
        QPoint local;
        QWidget* w = under(c.at, &local);
        ASSERT_NE(w, nullptr);
        QTest::mousePress(w, Qt::LeftButton, {}, local);
        const QPoint to = local + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        plat::ui::PumpMessages();
        QTest::mouseRelease(w, Qt::LeftButton, {}, local);
        plat::ui::PumpMessages();
        RECT after{};
        GetWindowRect(frame, &after);
        EXPECT_EQ(after.left - before.left, c.moves ? 40 : 0);
        EXPECT_EQ(after.top - before.top, c.moves ? 30 : 0);
        // Back where it was for the next case.
        m_frame->SetWindowPos(nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        plat::ui::PumpMessages();
    }
    // A double click on the name maximises the frame.
    QPoint local;
    QWidget* w = under(onName, &local);
    QTest::mouseDClick(w, Qt::LeftButton, {}, local);
    plat::ui::PumpMessages();
    EXPECT_TRUE(IsZoomed(frame));
}

// The maximise buttons of the lobby and the room, pressed: while the frame is maximised each
// shows its own look (the title band's button face with another sign), not a dark square; pressed
// again, the first look comes back.
TEST_F(RoomWindowTest, TheMaximiseButtonsShowARestoreLookWhileTheFrameIsMaximised)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND frame = m_frame->GetSafeHwnd();
    // The colour most of a picture shows.
    auto mostly = [](const QImage& picture) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y) & 0xFFFFFF];
        return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    };
    struct Case {
        const char* what;
        bool inRoom;
        int button;
    };
    for (const Case& c : {Case{"the room's", true, 1020}, Case{"the lobby's", false, 1011}}) {
        SCOPED_TRACE(c.what);
        if (c.inRoom) {
            Inside(*m_frame).ShowRoom();
        } else {
            Inside(*m_frame).ShowLobby();
        }
        plat::ui::PumpMessages();
        const HWND window = c.inRoom ? room->GetSafeHwnd() : Inside(*m_frame).Lobby().GetSafeHwnd();
        QWidget* button = plat::ui::WidgetForWindow(GetDlgItem(window, c.button));
        ASSERT_NE(button, nullptr);
        const QImage plain = button->grab().toImage();
        Click(window, c.button);
        ASSERT_TRUE(IsZoomed(frame));
        const QImage zoomed = button->grab().toImage();
        EXPECT_EQ(mostly(zoomed), mostly(plain)) << "the face of the title band's buttons";
        EXPECT_NE(zoomed, plain) << "a sign of its own";
        Click(window, c.button);
        ASSERT_FALSE(IsZoomed(frame));
        EXPECT_EQ(mostly(button->grab().toImage()), mostly(plain));
    }
}

TEST_F(RoomWindowTest, PersonalSettingsWithoutTheRightGiveTheRefusalLine)
{
    Own()->level = 1;  // no right 72, no colour end time
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    Click(room->GetSafeHwnd(), 1015);
    EXPECT_EQ(room->SetMyInfoDialog().GetSafeHwnd(), nullptr);
    EXPECT_NE(PrivateText(room).find("您没有权限设置个人信息！"), std::string::npos);

    // A colour with an end time opens the dialog all the same.
    Own()->decocolorendtime = u"2030-01-01";
    ClickIntoModal(room->GetSafeHwnd(), 1015, room->SetMyInfoDialog(), [&](HWND dialog) { Click(dialog, 1099); });
}

TEST_F(RoomWindowTest, TheLevelNoticeRunsTwicePlusTheStoppingRunEveryFiveMinutes)
{
    g_clientSettings.levelNoticePeriod = 5;
    g_clientSettings.levelNoticeTotal = 12;
    Own()->userlevel = 3;  // right 16
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->LevelNoticeCount(), 2);
    room->RoomControl().ShowMoney(5000);

    // What the effects are given lies over the coin balance of the bar.
    RECT field{};
    room->RoomControl().GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowRect(&field);
    room->ScreenToClient(&field);
    const RECT frame{field.left - 35, field.top - 3, field.right + 2, field.bottom - 1};

    std::u16string coinSound;
    ASSERT_TRUE(g_pResourceMrg.load()->GetSoundPath(coinSound, 1));
    auto toScreen = [&](RECT r) {
        room->ClientToScreen(&r);
        return r;
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };

    Advance(299990);
    EXPECT_TRUE(m_frame->balances.empty());
    Advance(10);
    ASSERT_EQ(m_frame->balances.size(), 1u);
    EXPECT_EQ(m_frame->balances[0], std::make_pair(5, -3));
    CRoomEffects& effects = room->Effects();
    EXPECT_EQ(m_graphs.renders, std::vector<std::u16string>{coinSound});
    EXPECT_EQ(m_graphs.runs, 1);
    EXPECT_EQ(effects.Sound().GetState(), CWndPlaySound::kStatePlaying);
    // The frame blinks over the widened balance field; "+5" rises from above it.
    EXPECT_TRUE(same(effects.Bling().GetScreenRect(), toScreen(frame)));
    EXPECT_EQ(effects.Bling().GetRemainingTicks(), 6);
    EXPECT_TRUE(effects.Bling().IsWindowVisible());
    EXPECT_EQ(effects.TextOut().GetText(), u"+5");
    EXPECT_TRUE(same(effects.TextOut().GetScreenRect(),
                     toScreen(RECT{frame.left + 43, frame.top - 80, frame.left + 93, frame.top})));
    EXPECT_GT(effects.TextOut().GetStep(), 0);

    // The coin sound switch of the chat input blocks the sound only.
    EXPECT_EQ(room->ToggleCoinSound(), 1);
    Advance(300000);
    EXPECT_EQ(m_frame->balances.size(), 2u);
    EXPECT_EQ(m_graphs.runs, 1);
    EXPECT_EQ(effects.Bling().GetRemainingTicks(), 6);
    EXPECT_EQ(room->ToggleCoinSound(), 2);
    Advance(300000);
    EXPECT_EQ(m_frame->balances.size(), 3u);
    EXPECT_EQ(m_graphs.runs, 2);
    Advance(300000);
    Advance(300000);
    EXPECT_EQ(m_frame->balances.size(), 3u);
}

TEST_F(RoomWindowTest, TheLevelNoticeNeedsAPeriodWithinTheTotalAndRight16)
{
    struct Case {
        DWORD period, total;
        int userlevel;
        int count;
    };
    const Case cases[] = {
        {5, 12, 3, 2}, {12, 12, 3, 1}, {0, 12, 3, 0}, {13, 12, 3, 0}, {5, 12, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << "/" << c.total << " level " << c.userlevel);
        g_clientSettings.levelNoticePeriod = c.period;
        g_clientSettings.levelNoticeTotal = c.total;
        Own()->userlevel = c.userlevel;
        CWndMainRoom* room = Enter();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->LevelNoticeCount(), c.count);
        m_frame.reset();
    }
}

TEST_F(RoomWindowTest, FireworksPlayOneAfterAnotherAndAreDroppedWhileBlockedOrMinimised)
{
    const fs::path log = InstallStubPlayer();
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    std::vector<std::vector<std::string>> shows;
    for (int index = 1; index <= 3; ++index) {
        std::u16string file;
        ASSERT_TRUE(g_pResourceMrg.load()->GetFlashPath(file, index - 1));
        // The show, the caption and the text arrive as three arguments, whatever "&", "?" or
        // shell syntax the alias and the text hold.
        const std::string text = "hi&text=x?y; $(touch x) " + std::to_string(index);
        shows.push_back(
            {plat::Utf16ToUtf8(file), "bob&calias=\"<b>\"(" + std::to_string(2000 + index) + ") 的烟花", text});
        room->PlayFireworks(index, u"bob&calias=\"<b>\"", 2000 + index, plat::Utf8ToUtf16(text));
    }
    room->PlayFireworks(99, u"nobody", 1, u"no such show");
    EXPECT_EQ(room->FireworksQueueSize(), 3u);

    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        Advance(1000);
        const int pid = room->FireworksPid();
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);  // the stub has written and stopped
        ASSERT_TRUE(WIFSTOPPED(status));
        std::vector<std::string> expected;
        for (std::size_t k = 0; k <= n; ++k) expected.insert(expected.end(), shows[k].begin(), shows[k].end());
        EXPECT_EQ(Lines(log), expected);
        // While the player runs, the next show waits.
        Advance(1000);
        EXPECT_EQ(room->FireworksPid(), pid);
        EXPECT_EQ(Lines(log).size(), 3 * (n + 1));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    }
    Advance(1000);
    EXPECT_EQ(room->FireworksQueueSize(), 0u);
    EXPECT_FALSE(fs::exists("x"));

    // Blocked: every waiting show is dropped at the next tick.
    const std::size_t played = Lines(log).size();
    g_blockFireworks = 1;
    room->PlayFireworks(1, u"carol", 3001, u"a");
    room->PlayFireworks(2, u"carol", 3001, u"b");
    Advance(1000);
    EXPECT_EQ(room->FireworksQueueSize(), 0u);
    g_blockFireworks = 0;
    // Minimised: the same.
    ::ShowWindow(m_frame->GetSafeHwnd(), SW_MINIMIZE);
    plat::ui::PumpMessages();
    ASSERT_TRUE(IsIconic(m_frame->GetSafeHwnd()));
    room->PlayFireworks(3, u"carol", 3001, u"c");
    Advance(1000);
    EXPECT_EQ(room->FireworksQueueSize(), 0u);
    EXPECT_EQ(Lines(log).size(), played);
}

TEST_F(RoomWindowTest, TheCrashReportFieldsAreFilledTenSecondsAfterOpening)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CrashReportInfo& info = GetCrashReportInfo();
    info.SetField5(u"999");
    Advance(9990);
    EXPECT_EQ(info.Field(5), "999");
    Advance(10);
    const std::string line = plat::Utf16ToUtf8(info.BuildReportText());
    const std::string expected = std::to_string(::getpid()) + ";tolve001.exe;3.6;1.8;" + info.Field(4) +
                                 ";1001;2;3001;" + info.Field(8) + ";" + info.Field(9) + ";0;" + kCrashUploadAddress +
                                 ";" + kCrashTestAddress + ";end";
    EXPECT_EQ(line, expected);
}

TEST_F(RoomWindowTest, LeavingSendsOnlyFromALoggedInConnectionAndOnlyWhenAsked)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    ConnectionSession& session = CClientApplication::GetInstance()->RoomSession();
    const std::uint32_t saved = session.state;
    session.state = kSessionStateLoggedIn;
    room->SendLeaveRoom(0);
    EXPECT_EQ(session.state, kSessionStateLoggedIn);
    room->SendLeaveRoom(1);
    EXPECT_EQ(session.state, 1u);
    session.state = saved;
}

TEST_F(RoomWindowTest, TheItemQueueIsEmptiedWhileGiftsAreBlocked)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    UserEventRecord record{{0, 0, 1001, 101, 3, 0, 5}};
    room->QueueItemAnnouncement(record);
    room->QueueItemAnnouncement(record);
    EXPECT_EQ(room->ItemQueueSize(), 2u);
    g_blockGifts = 1;
    Advance(40);
    EXPECT_EQ(room->ItemQueueSize(), 0u);
    g_blockGifts = 0;
    // An entry leaves once its steps are done.
    room->QueueItemAnnouncement(record);
    for (int i = 0; i < 3; ++i) Advance(40);
    EXPECT_EQ(room->ItemQueueSize(), 1u);
    Advance(40);
    EXPECT_EQ(room->ItemQueueSize(), 0u);
}

}  // namespace
