// The frame's user events and commands in the open room: alice's real session against the fake
// servers (a separate process), the real frame and room window. What the user menus and the chat
// input ask goes through the frame's host (as the windows send it), what the server says goes out
// as its messages and comes in through the session; the effects are read from the room window,
// its panes' DOM, the box log, the server's log and a recording browser opener.
#include "room_test_fixture.h"

#include "chat_view_probe.h"
#include "modal_runs.h"

#include "app/local_database.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "chat/wnd_user_list.h"
#include "foundation/util/net_utils.h"
#include "platform/base/files.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/copy_data.h"
#include "platform/ui/screenshot.h"
#include "room/upload_picture_name.h"
#include "room/wnd_main_room.h"
#include "room/wnd_props_package.h"
#include "session/room_object.h"

#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;
namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> FileLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The output of a shell command.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class UserEvents : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        // The frame's endpoint for other processes lives in this test's own runtime folder, apart
        // from the other test programs' frames of the same member.
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", m_path.c_str(), 1);
        RoomEntryTest::TearDown();
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Alice in room 3001, the room window's opening lines shown.
    void EnterRoom()
    {
        Start();
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        // The room notice comes with the opening lines, on the room window's timer.
        ASSERT_TRUE(Wait([&] { return Contains(Pane(1), "请文明聊天"); }, 30000)) << Pane(1) << "\n" << Pane(2);
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    std::string Pane(int pane)
    {
        CWndChatWindow* chat = Room() ? Room()->ChatWindow() : nullptr;
        if (!chat) return {};
        return pane == 1 ? chattest::PaneBody(*chat->GetPublicPane()).text
                         : chattest::PaneBody(*chat->GetPrivatePane()).text;
    }
    // What the windows ask of the frame, through its host.
    LRESULT Ask(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return Inside(*m_frame).RoomHost().UserCommand(message, wParam, lParam);
    }
    bool Event(const std::string& line) { return m_server->Control("event @1001 " + line); }
    // The frame has received `message` from the session `count` times.
    bool WaitReceived(UINT message, std::size_t count = 1)
    {
        return Wait([&] {
            std::size_t n = 0;
            for (const auto& r : m_frame->received) n += r.message == message;
            return n >= count;
        });
    }
    // A browser opener that writes down what it was asked to open, first on PATH.
    fs::path InstallOpener()
    {
        const fs::path opened = fs::path(m_dir) / "opened.txt";
        const fs::path opener = fs::path(m_dir) / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", (m_dir + ":" + m_path).c_str(), 1);
        return opened;
    }
    // Makes `press`, which should run `dialog`, and clicks the dialog's close button once it
    // shows; `wasModal` tells whether the dialog ran modally.
    static void PressAndClose(const std::function<void()>& press, CWnd& dialog, bool& wasModal,
                              UINT closeButton = kDialogCloseButton)
    {
        const bool ran = testsupport::PressIntoDialog(
            press, [&dialog](HWND h) { return h == dialog.GetSafeHwnd(); },
            [&dialog, &wasModal, closeButton](HWND h) {
                wasModal = static_cast<SkinKit::CSkinBaseWnd&>(dialog).IsModal();
                QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(h, closeButton));
                ASSERT_NE(w, nullptr) << "no close button " << closeButton;
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            });
        EXPECT_TRUE(ran) << "the command ran no dialog";
    }

    std::string m_path;
};

// With the resource pack as the login leaves it: the user list lists members by their levels'
// rights.
class UserEventsWithPack : public UserEvents {
protected:
    void SetUp() override
    {
        UserEvents::SetUp();
        const std::string run = ORMA_RUN_DIR;
        ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                             plat::Utf8ToUtf16(run + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override
    {
        UserEvents::TearDown();
        Res_UnInitializeResMrg();
    }
};

// ---- the forwarding table -------------------------------------------------------------------------

struct ForwardRow {
    const char* what;
    UINT message;  // 0: an event line of the server
    WPARAM wParam;
    LPARAM lParam;
    const char* event;
    std::function<void()> before;  // the room's data as the session would have changed it
    std::function<bool()> shows;   // what the member sees afterwards
};

TEST_F(UserEventsWithPack, EachForwardedMessageReachesItsRoomWindowOperation)
{
    EnterRoom();
    CClientRoomObject* room = Room()->RoomObject();
    ASSERT_NE(room, nullptr);
    const auto title = [this] { return Room()->GetDlgItem(CWndMainRoom::kTitleControl)->GetWindowText(); };
    const auto manager = [this](std::uint32_t id) { return Room()->UserList()->ManagersList().FindUserItem(id) >= 0; };
    const auto view = [](CChatOutputView* v) { return chattest::PaneBody(*v).text; };
    const std::vector<ForwardRow> rows = {
        {"shake without a target",
         WM_UI_SEND_SHAKE,
         0,
         0,
         "",
         {},
         [&] { return Contains(Pane(2), "请选择您要震动的对方用户！"); }},
        // Alice's level may give props: the props window shows over the room.
        {"props window", WM_UI_SHOW_PROPS, 0, 0, "", {}, [&] { return Room()->PropsWindow()->IsWindowVisible(); }},
        {"notice bit only", WM_ROOM_TITLE_NOTICE, 0x8, 0, "", [&] { room->name = u"新大厅"; },
         [&] { return title() == u"大厅"; }},
        {"neither bit", WM_ROOM_TITLE_NOTICE, 0x6, 0, "", {}, [&] { return title() == u"大厅"; }},
        {"title bit", WM_ROOM_TITLE_NOTICE, 0x1, 0, "", {}, [&] { return title() == u"新大厅"; }},
        {"banner",
         0,
         0,
         0,
         "banner result=0 count=1 e0.user1=2002 e0.name1=Mike e0.template=2 e0.amount=30000",
         {},
         [&] { return Contains(view(Room()->BannerView()), "恭喜 Mike 获得 3万 大奖！"); }},
        {"siege",
         0,
         0,
         0,
         "siege result=0 user1=2002 name1=Mike user2=1001 template=1 amount=9",
         {},
         [&] { return Contains(view(Room()->SiegeView()), "Mike(2002) 以 9 金币攻下了 (1001) 的城池"); }},
        // The member's new level makes him a manager: his row is made again in the managers' list.
        {"info of this room", 0, 0, 0, "info event=3001 user=2002 level=4", {}, [&] { return manager(2002); }},
        {"info of any room", WM_USER_INFO_UPDATED, static_cast<WPARAM>(-1), 2001, "",
         [&] { room->GetUser(2001)->level = 4; }, [&] { return manager(2001); }},
        {"info of any room, a level below the managers", WM_USER_INFO_UPDATED, static_cast<WPARAM>(-1), 2001, "",
         [&] { room->GetUser(2001)->level = 1; }, [&] { return !manager(2001); }},
        {"info of another room", 0, 0, 0, "info event=4001 user=2001 level=4", {}, [&] { return !manager(2001); }},
    };
    ASSERT_FALSE(manager(2002));
    const UINT byEvent[] = {WM_BANNER_MESSAGE, WM_SIEGE_BANNER, WM_USER_INFO_UPDATED};
    std::size_t seen[3] = {0, 0, 0};
    for (const ForwardRow& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.before) row.before();
        if (row.message) {
            Ask(row.message, row.wParam, row.lParam);
        } else {
            ASSERT_TRUE(Event(row.event));
            // The event has come through the session once the frame has one more of its kind.
            ASSERT_TRUE(Wait([&] {
                for (int k = 0; k < 3; ++k) {
                    std::size_t n = 0;
                    for (const auto& r : m_frame->received) n += r.message == byEvent[k];
                    if (n > seen[k]) {
                        seen[k] = n;
                        return true;
                    }
                }
                return false;
            })) << m_server->Log();
            plat::ui::PumpMessages();
        }
        if (row.shows) {
            EXPECT_TRUE(Wait(row.shows));
        }
    }
    // With ORMA_SCREENSHOT_DIR set: the room window with a siege held for a day and a banner of two
    // from the server, as the member sees them.
    if (const char* dir = std::getenv("ORMA_SCREENSHOT_DIR")) {
        const std::string stamp = std::to_string(plat_time(nullptr) - 90061);
        ASSERT_TRUE(Event("siege user1=1001 name1=%E7%88%B1%E4%B8%BD%E4%B8%9D user2=2002 name2=Mike template=1 "
                          "amount=50000 second=1 stamp=" +
                          stamp));
        ASSERT_TRUE(Event("banner count=2 e0.user1=1001 e0.name1=%E7%88%B1%E4%B8%BD%E4%B8%9D e0.user2=2002 "
                          "e0.name2=Mike e0.template=1 e0.amount=1314 e1.user1=2002 e1.name1=Mike e1.template=2 "
                          "e1.amount=880000"));
        ASSERT_TRUE(Wait([&] { return Contains(view(Room()->BannerView()), "88万"); }));
        m_frame->MoveWindow(0, 0, 1280, 760, TRUE);       // wide enough for the siege bar's text
        plat::ui::PumpUntil([] { return false; }, 3000);  // the bars scroll in
        EXPECT_TRUE(plat::ui::SaveClientShot(m_frame->GetSafeHwnd(), std::string(dir) + "/room_notices.png"));
    }
}

// The chat input's props request reaches the room window, which asks the rights: without the
// resource pack (as here) no level may give props, and the member reads why. room_props_test.cpp
// has the window with the pack's rights.
TEST_F(UserEvents, ThePropsRequestWithoutTheRightsGivesTheLineAndNoWindow)
{
    EnterRoom();
    CWndPropsPackage* props = Room()->PropsWindow();
    ASSERT_NE(props, nullptr);
    Ask(WM_UI_SHOW_PROPS, 0, 0);
    ASSERT_TRUE(Wait([&] { return Contains(Pane(2), "您没有权限赠送道具！"); })) << Pane(2);
    EXPECT_FALSE(props->IsWindowVisible());
}

// ---- the shake -------------------------------------------------------------------------------------

// The effect request as the server reads it: room, sender, nickname (32), target, the right's value
// (32), count, kind, scope, blessing (128).
std::string ShakeBody(std::uint32_t target, const std::string& value)
{
    std::string body = Words({kRoom, kOwnId});
    body += std::string("爱丽丝") + std::string(32 - std::string("爱丽丝").size(), '\0');
    body += Words({target});
    body += value + std::string(32 - value.size(), '\0');
    body += Words({1, 0, 0});
    body += std::string(128, '\0');
    return body;
}

TEST_F(UserEventsWithPack, ShakesGoTenSecondsApartOnThePlatformClockAndComeBackFromTheServer)
{
    EnterRoom();
    Ask(WM_UI_SET_TARGET_USER, 0, 2002);
    ASSERT_EQ(Room()->TargetUserId(), 2002);
    // The clock moves only as the test says between the three shakes.
    Ask(WM_UI_SEND_SHAKE, 0, 0);
    m_clock.Advance(10000);
    Ask(WM_UI_SEND_SHAKE, 0, 0);
    m_clock.Advance(1000);
    Ask(WM_UI_SEND_SHAKE, 0, 0);
    ASSERT_TRUE(WaitBodies(0x1044, 2)) << m_server->Log();
    const std::vector<std::string> bodies = Bodies(0x1044);
    ASSERT_EQ(bodies.size(), 2u);
    // Right 10 of alice's level is worth 10: its value goes with the shake.
    for (const std::string& body : bodies) EXPECT_EQ(Hex(body), Hex(ShakeBody(2002, "10")));
    ASSERT_TRUE(WaitLog("shake from=1001 target=2002 value=10 target=absent"));
    // The server's echo reaches the sender: her own line, once per shake sent.
    ASSERT_TRUE(Wait([&] { return Count(Pane(2), "您发给 2002 一个震动窗口！") == 2; })) << Pane(2);
    EXPECT_EQ(Count(Pane(2), "请勿频繁发送震动，请十秒后再试！"), 1) << Pane(2);
}

TEST_F(UserEvents, TheUserMenusActOnTheChatInputTheTargetAndTheSmokeDialog)
{
    EnterRoom();
    CClientRoomObject* room = Room()->RoomObject();
    ASSERT_NE(room, nullptr);

    // The block toggle is the chat input's: twice flips the member back.
    ASSERT_FALSE(room->IsUserChatBlocked(2002));
    Ask(WM_UI_TOGGLE_BLOCK_USER, 0, 2002);
    EXPECT_TRUE(room->IsUserChatBlocked(2002));
    Ask(WM_UI_TOGGLE_BLOCK_USER, 0, 2002);
    EXPECT_FALSE(room->IsUserChatBlocked(2002));

    // The user dialog makes the member the target and runs the information window (closed here).
    bool shown = false;
    const int watch = plat::ui::WhenModal([](HWND w) { return ::GetDlgItem(w, 1061) != nullptr; },
                                          [&](HWND w) {
                                              shown = true;
                                              QWidget* close = plat::ui::WidgetForWindow(::GetDlgItem(w, 1060));
                                              if (close)
                                                  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
                                          });
    Ask(WM_UI_USER_DIALOG, 0, 2002);
    plat::ui::CancelWhenModal(watch);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Room()->TargetUserId(), 2002);
    EXPECT_EQ(Room()->TargetNickname(), u"Mike");

    // The chat input's smoke button runs the room's smoke dialog modally until it is closed.
    bool wasModal = false;
    PressAndClose([&] { Ask(WM_CHAT_INPUT_7453, 0, 0); }, Room()->SmokeDialog(), wasModal);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(Room()->SmokeDialog().GetSafeHwnd(), nullptr);

    // The room notice bit shows the managers' notice again.
    const int notices = Count(Pane(1), "请文明聊天");
    Ask(WM_ROOM_TITLE_NOTICE, 0x8, 0);
    ASSERT_TRUE(Wait([&] { return Count(Pane(1), "请文明聊天") == notices + 1; })) << Pane(1);
}

// The member quits from the tray menu while another member's information is open: the window's
// run ends with the frame, and the program does not stay in it.
TEST_F(UserEvents, ClosingTheFrameEndsTheOpenUserInformationWindow)
{
    EnterRoom();
    // Leaving the room on the way out stops the media threads, which rest on the clock.
    LetSleepsPass();
    const HWND frame = m_frame->GetSafeHwnd();
    HWND information = nullptr;
    bool frameGone = false;
    bool stillRunning = false;
    const int watch =
        plat::ui::WhenModal([](HWND w) { return ::GetDlgItem(w, 1061) != nullptr; },
                            [&](HWND w) {
                                information = w;
                                // The tray menu's last item, "退出", chosen with the keys once the menu shows.
                                QTimer menuKeys;
                                menuKeys.setInterval(10);
                                QObject::connect(&menuKeys, &QTimer::timeout, [&] {
                                    if (plat::ui::OpenMenuWindows().empty()) return;
                                    menuKeys.stop();
                                    QWidget* menu = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
                                    for (int i = 0; i < 3; ++i) QTest::keyClick(menu, Qt::Key_Down);
                                    QTest::keyClick(menu, Qt::Key_Return);
                                });
                                menuKeys.start();
                                ASSERT_TRUE(plat::ui::InjectTrayClick(frame, kTrayIconId, plat::ui::TrayClick::Right));
                                frameGone = plat::ui::PumpUntil([&] { return !::IsWindow(frame); }, 10000);
                                // A run that outlives the frame would keep the program in it: end it here, and fail.
                                CWnd* window = CWnd::FromHandlePermanent(w);
                                stillRunning = window && window->ContinueModal();
                                if (stillRunning) window->EndModalLoop(0);
                            });
    Ask(WM_UI_USER_DIALOG, 0, 2002);
    plat::ui::CancelWhenModal(watch);
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(frameGone);
    EXPECT_FALSE(stillRunning);
    EXPECT_FALSE(::IsWindow(information));
}

// ---- the server's timed requests ------------------------------------------------------------------

TEST_F(UserEvents, DelayRequestsAnswerWith1078AtOnceOrOnTheirTimer)
{
    EnterRoom();
    // No delay: kind 5 at once.
    ASSERT_TRUE(Event("delay kind=3 seconds=0"));
    ASSERT_TRUE(WaitBodies(0x1078, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1078)[0], Words({5, kOwnId}));

    // Longer than the longest delay: nothing, now or later.
    ASSERT_TRUE(Event("delay kind=3 seconds=216001"));
    ASSERT_TRUE(WaitReceived(WM_SERVER_DELAY_REQUEST, 2));
    // A delay within the range: kind 5 once its seconds have passed on the clock.
    ASSERT_TRUE(Event("delay kind=3 seconds=3"));
    ASSERT_TRUE(WaitReceived(WM_SERVER_DELAY_REQUEST, 3));
    EXPECT_EQ(Bodies(0x1078).size(), 1u);
    ASSERT_TRUE(WaitBodies(0x1078, 2)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1078)[1], Words({5, kOwnId}));

    // Kind 4: kind 6 on its own timer.
    ASSERT_TRUE(Event("delay kind=4 seconds=2"));
    ASSERT_TRUE(WaitBodies(0x1078, 3)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1078)[2], Words({6, kOwnId}));

    // The timed-list record changes nothing that is sent.
    ASSERT_TRUE(m_server->Control("event @1001 timedlist kind=6 value=0"));
    ASSERT_TRUE(WaitReceived(WM_SERVER_RECORD_745C, 5));
    EXPECT_EQ(Bodies(0x1078).size(), 3u);
}

// ---- the session's end and the lobby --------------------------------------------------------------

TEST_F(UserEvents, AFailedReconnectLeavesForTheLobbyWithTheErrorBox)
{
    EnterRoom();
    // Leaving stops the media threads, which rest on the clock.
    LetSleepsPass();
    ASSERT_TRUE(Event("words type=0x1059 size=4 w0=7"));
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); })) << m_server->Log();
    const std::vector<std::string> boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0], " 与房间服务器重连失败,请重进房间! 错误ID : 7 ")) << boxes[0];
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    EXPECT_TRUE(m_frame->GetSafeHwnd());
}

struct OfflineCase {
    WPARAM reason;
    const char* box;  // "": none
};

TEST_F(UserEvents, ForcedOfflineLeavesShowsItsBoxAndClosesTheProgram)
{
    const OfflineCase cases[] = {
        {0x1F6, "你的账号在其他地方登陆,被迫下线并关闭程序!"},
        {0x1F9, "系统临时关闭,请稍候再进!"},
        {7, ""},
    };
    for (const OfflineCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EnterRoom();
        ::unlink(m_boxLog.c_str());
        LetSleepsPass();
        m_frame->SendMessage(WM_FORCED_OFFLINE, c.reason, 0);
        const std::vector<std::string> boxes = BoxLines();
        if (*c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(Contains(boxes[0], c.box)) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
        // The close command went to the frame after the box.
        ASSERT_FALSE(m_frame->sysCommands.empty());
        EXPECT_EQ(m_frame->sysCommands.back() & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
        TearDown();
        SetUp();
    }
}

// ---- locating a member, system lines --------------------------------------------------------------

TEST_F(UserEventsWithPack, LocateSelectsAPresentMemberAndNamesAnAbsentOne)
{
    EnterRoom();
    CWndUserList* list = Room()->UserList();
    ASSERT_NE(list, nullptr);
    // The list's rows come on the room window's timer.
    ASSERT_TRUE(Wait([&] { return list->AllList().FindUserItem(kOwnId) >= 0; }));
    const int row = list->AllList().FindUserItem(kOwnId);
    Ask(WM_UI_LOCATE_USER, 0, kOwnId);
    EXPECT_EQ(list->AllList().List().GetNextItem(-1, LVNI_SELECTED), row);
    EXPECT_FALSE(Contains(Pane(2), "您定位的用户"));

    Ask(WM_UI_LOCATE_USER, 0, 4242);
    ASSERT_TRUE(Wait([&] { return Contains(Pane(2), "您定位的用户 （4242）目前不在房间内。"); })) << Pane(2);
}

TEST_F(UserEvents, ASystemLineShowsInItsPaneAndIsFreedWithOrWithoutAChatWindow)
{
    EnterRoom();
    auto text = [](const char16_t* s) {
        const std::u16string t(s);
        auto* copy = new char16_t[t.size() + 1];
        std::copy(t.c_str(), t.c_str() + t.size() + 1, copy);
        return reinterpret_cast<WPARAM>(copy);
    };
    EXPECT_EQ(m_frame->SendMessage(WM_SYSTEM_LINE_7476, text(u"第七四七六行"), chatlines::kPublicPane), 1);
    ASSERT_TRUE(Wait([&] { return Contains(Pane(1), "第七四七六行"); }));
    EXPECT_FALSE(Contains(Pane(2), "第七四七六行"));

    // Without a room window the text is only freed (LSan of the sanitizer build sees a leak).
    LetSleepsPass();
    Inside(*m_frame).LeaveRoom(1);
    ASSERT_EQ(Room(), nullptr);
    EXPECT_EQ(m_frame->SendMessage(WM_SYSTEM_LINE_7476, text(u"无窗口"), chatlines::kPublicPane), 0);
}

// ---- navigation commands --------------------------------------------------------------------------

TEST_F(UserEvents, NavigationCommandsOpenTheirCaptionsLinks)
{
    const fs::path opened = InstallOpener();
    // A navigation file a run of the client downloaded into the run folder would give the frame a
    // menu of its own as it starts.
    std::error_code gone;
    fs::remove(fs::path(plat::ModuleFolder()) / "webnavigate.xml", gone);
    EnterRoom();
    const fs::path file = fs::path(m_dir) / "webnavigate.xml";
    ASSERT_EQ(std::system((std::string(ORMA_PYTHON) + " " + ORMA_ROOM_NAV_MENU_FILE + " " + file.string()).c_str()), 0);
    ASSERT_EQ(Inside(*m_frame).NavMenu().LoadFromXml(plat::Utf8ToUtf16(file.string())), 1);

    // Entry 0 (8000); sub-entry 5 of entry 1 (9105); entries and positions the menu lacks, and
    // the commands at the ranges' ends, open nothing.
    for (UINT command : {8000u, 9105u, 8007u, 8256u, 9106u, 9300u, 34600u}) m_frame->SendMessage(WM_COMMAND, command);
    ASSERT_TRUE(Wait([&] { return FileLines(opened).size() >= 2; }));
    plat::ui::PumpMessages();
    const std::vector<std::string> expected{"http://127.0.0.1:8/home", "http://127.0.0.1:8/sub/5"};
    std::vector<std::string> lines = FileLines(opened);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
}

// ---- automatic replies ----------------------------------------------------------------------------

// A window that keeps the lines the frame answers WM_AUTO_REPLY with.
std::vector<std::u16string> g_answered;
int g_answers = 0;

LRESULT AskingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_AUTO_REPLY && wParam == 1) {
        g_answered = *reinterpret_cast<const std::vector<std::u16string>*>(lParam);
        ++g_answers;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(UserEvents, AutoReplyReadsTheMembersLinesOpensTheManagerAndFlipsTheCoinSound)
{
    // The member's lines as the phrase page stores them, written by the sqlite3 tool.
    const fs::path db = fs::path(m_dir) / "omlocal.db";
    const std::string sql =
        "CREATE TABLE Tab_Automatic_Chat(userid interger, roomid interger, strnum interger, str1 QString, str2 "
        "QString, str3 QString, str4 QString, str5 QString, str6 QString, str7 QString, str8 QString, str9 QString, "
        "str10 QString, str11 QString, str12 QString, str13 QString, str14 QString, str15 QString, str16 QString, "
        "str17 QString, str18 QString, str19 QString, str20 QString);"
        "INSERT INTO Tab_Automatic_Chat VALUES (1001,3001,0,'你好','','it''s me','','','','','','','','','','','',"
        "'','','','','','最后');"
        "INSERT INTO Tab_Automatic_Chat VALUES (1002,3001,0,'别人的','','','','','','','','','','','','','','','',"
        "'','','','');";
    ASSERT_EQ(std::system(("sqlite3 '" + db.string() + "' \"" + sql + "\"").c_str()), 0);
    CLocalDatabase::GetInstance()->Open(plat::Utf8ToUtf16(db.string()).c_str());
    EnterRoom();

    WNDCLASSW wc{};
    wc.lpfnWndProc = AskingWindowProc;
    wc.lpszClassName = u"AutoReplyAsker";
    RegisterClassW(&wc);
    HWND asker = CreateWindowExW(0, u"AutoReplyAsker", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(asker);
    g_answers = 0;
    EXPECT_EQ(Ask(WM_AUTO_REPLY, reinterpret_cast<WPARAM>(asker), 1), 0);
    EXPECT_EQ(g_answers, 1);
    const std::vector<std::u16string> expected{u"你好", u"it's me", u"最后"};
    EXPECT_EQ(g_answered, expected);

    // Without the database the list comes empty.
    CLocalDatabase::GetInstance()->Close();
    Ask(WM_AUTO_REPLY, reinterpret_cast<WPARAM>(asker), 1);
    EXPECT_EQ(g_answers, 2);
    EXPECT_TRUE(g_answered.empty());
    DestroyWindow(asker);

    // Request 2 is the control bar's room management button: alice lacks right 29.
    ::PostMessageW(m_frame->GetSafeHwnd(), WM_AUTO_REPLY, 0, 2);
    ASSERT_TRUE(Wait([&] { return Contains(Pane(2), "对不起,您没有权限!"); })) << Pane(2);

    // Request 3 flips the coin sound: 1 blocked, 2 playing again; others change nothing.
    EXPECT_EQ(Ask(WM_AUTO_REPLY, 0, 3), 1);
    EXPECT_EQ(Room()->CoinSoundBlocked(), 1);
    EXPECT_EQ(Ask(WM_AUTO_REPLY, 0, 4), 0);
    EXPECT_EQ(Ask(WM_AUTO_REPLY, 0, 3), 2);
    EXPECT_EQ(Room()->CoinSoundBlocked(), 0);
}

// ---- another process asks for a room --------------------------------------------------------------

TEST_F(UserEvents, ARoomLinkFromASecondProcessEntersTheRoom)
{
    Start();
    ASSERT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    const std::string link = Output(std::string(ORMA_PYTHON) + " " + ORMA_LINKS_PY +
                                    " fields 3001 0 0 0 '' 127.0.0.1 " + std::to_string(m_server->roomPort()));
    ASSERT_FALSE(link.empty());
    const std::string runFolder = plat::Utf16ToUtf8(GetModuleDirectory());
    const std::string sender = std::string(ORMA_RUN_DIR) + "/send_room_link";
    // Another member's request is not taken; the own one is, as a whole link too.
    int status = -1;
    std::thread other(
        [&] { status = std::system((sender + " '" + runFolder + "' 1002 'tolvcb://" + link + "'").c_str()); });
    ASSERT_TRUE(Wait([&] { return status != -1; }));
    other.join();
    EXPECT_NE(status, 0);
    status = -1;
    std::thread own(
        [&] { status = std::system((sender + " '" + runFolder + "' 1001 'tolvcb://" + link + "'").c_str()); });
    ASSERT_TRUE(Wait([&] { return status != -1; }));
    own.join();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(Entered()) << m_server->Log();
    EXPECT_EQ(Room()->RoomId(), kRoom);
}

TEST_F(UserEvents, TheFramesEndpointRefusesForeignDataWithoutEntering)
{
    Start();
    const std::string runFolder = plat::Utf16ToUtf8(GetModuleDirectory());
    const std::string link = Output(std::string(ORMA_PYTHON) + " " + ORMA_LINKS_PY +
                                    " fields 3001 0 0 0 '' 127.0.0.1 " + std::to_string(m_server->roomPort()));
    struct Case {
        const char* what;
        ULONG_PTR type;
        std::string data;
    };
    const std::string id = Words({kOwnId});
    const std::vector<Case> cases = {
        {"shorter than the id", 0, id.substr(0, 3)},
        {"another type", 1, id + link + std::string(1, '\0')},
        {"no link", 0, id + std::string(1, '\0')},
        {"unterminated link", 0, id + link},
        {"link over the bound", 0, id + std::string(2000, 'A') + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool sent = false, done = false;
        std::thread sender([&] {
            sent = plat::ui::SendCopyData(runFolder, kOwnId, c.type, c.data.data(),
                                          static_cast<std::uint32_t>(c.data.size()));
            done = true;
        });
        ASSERT_TRUE(Wait([&] { return done; }));
        sender.join();
        EXPECT_TRUE(sent);
        EXPECT_EQ(RoomBlock().roomStage, 0u);
        EXPECT_EQ(Inside(*m_frame).WaitWindow(), nullptr);
    }
}

// ---- the picture upload -----------------------------------------------------------------------

struct NameCase {
    std::int32_t own, room;
    std::int64_t seconds;  // UTC, read in the fixed zone UTC
    const char* name;
    const char* sent;  // the 39 bytes the image message carries
};

TEST(UploadPictureName, NamesTheIdsAndLocalTimeAndCutsToThirtyNineBytes)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const NameCase cases[] = {
        {1001, 3001, 1700000000, "1001-3001-2023-11-14-22-13-20.jpg", "1001-3001-2023-11-14-22-13-20.jpg"},
        {7, 9, 0, "7-9-1970-01-01-00-00-00.jpg", "7-9-1970-01-01-00-00-00.jpg"},
        {2147483647, 2147483647, 1700000000, "2147483647-2147483647-2023-11-14-22-13-20.jpg",
         "2147483647-2147483647-2023-11-14-22-13-"},
        {-5, 3001, 1700000000, "-5-3001-2023-11-14-22-13-20.jpg", "-5-3001-2023-11-14-22-13-20.jpg"},
    };
    for (const NameCase& c : cases) {
        const std::u16string name = UploadPictureName(c.own, c.room, c.seconds);
        EXPECT_EQ(plat::Utf16ToUtf8(name), c.name);
        EXPECT_EQ(CutUtf8(plat::Utf16ToUtf8(name), kUploadNameBytes), c.sent);
    }
    // A cut never ends inside a character: one that does not fit whole is left out.
    const std::string wide = std::string(37, 'a') + "图片";  // 37 + 3 + 3 bytes
    EXPECT_EQ(CutUtf8(wide, kUploadNameBytes), std::string(37, 'a'));
    EXPECT_EQ(CutUtf8(std::string(36, 'a') + "图片", kUploadNameBytes), std::string(36, 'a') + "图");
    EXPECT_EQ(CutUtf8(std::string(38, 'a') + "é", kUploadNameBytes), std::string(38, 'a'));
    EXPECT_EQ(CutUtf8("短", kUploadNameBytes), "短");
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(UserEvents, TheUploadStepSetsUpTheTransferOnceAndMakesTheFolderWithoutSending)
{
    EnterRoom();
    const fs::path base = fs::path(plat::Utf16ToUtf8(GetModuleDirectory())) / "skins" / "Orma" / "UpLoad";
    fs::create_directories(base);
    UploadFolderLock lock(base.string());
    const fs::path temp = base / "1001temp";
    const fs::path src = base / "1001src";
    fs::remove_all(temp);
    fs::remove_all(src);
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 0, 1700000000);
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_directory(src));
    // Set up once: the transfer's folder is not made again.
    fs::remove_all(temp);
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 1, 1700000001);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::is_directory(src));
    // Step 2 ends the sequence; nothing went out without the own video window.
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 2, 1700000002);
    plat::ui::PumpMessages();
    EXPECT_TRUE(Bodies(0x108A).empty());
    fs::remove_all(src);
}

}  // namespace

namespace {

// ---- members' data and the session's notices ----------------------------------------------------

TEST_F(UserEvents, AUserListUpdateRenamesTheMemberAndTheOwnRecord)
{
    EnterRoom();
    CClientRoomObject* room = Room()->RoomObject();
    // "%E6%96%B0" is 新.
    ASSERT_TRUE(Event("userlist user=2002 t8=Mike%E6%96%B0 w172=0x123 t176=sig%20one"));
    ASSERT_TRUE(Wait([&] { return room->GetUser(2002) && room->GetUser(2002)->nickname == u"Mike新"; }))
        << m_server->Log();
    EXPECT_EQ(room->GetUser(2002)->idiograph, u"sig one");
    EXPECT_EQ(room->GetUser(2002)->decocolor, 0x123);
    // The status word stays as it was.
    EXPECT_EQ(room->GetUserStatus(2002), 0x100u);

    // The own member: her room entry and her own record.
    ASSERT_TRUE(Event("userlist user=1001 t8=Alice2 w172=7 t176=hello"));
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    ASSERT_TRUE(Wait([&] { return own->nickname == u"Alice2"; })) << m_server->Log();
    EXPECT_EQ(own->idiograph, u"hello");
    EXPECT_EQ(own->decocolor, 7);
}

TEST_F(UserEvents, ATakenNicknameShowsItsBoxAndOtherCodesNone)
{
    EnterRoom();
    ASSERT_TRUE(m_server->Control("event @1001 words type=0x1020 size=8 w0=0x8018"));
    ASSERT_TRUE(m_server->Control("event @1001 words type=0x1020 size=8 w0=0x8019"));
    ASSERT_TRUE(WaitReceived(WM_NICKNAME_EXISTS, 2)) << m_server->Log();
    plat::ui::PumpMessages();
    const std::vector<std::string> boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0], "对不起这个昵称已经存在!")) << boxes[0];
}

TEST_F(UserEvents, Record7478AsksForTheOwnDataAndTheRoomsList)
{
    EnterRoom();
    const std::size_t own = Bodies(0x1008).size(), room = Bodies(0x105C).size();
    EXPECT_EQ(m_frame->SendMessage(WM_SERVER_RECORD_7478, 0, 0), 0);
    ASSERT_TRUE(WaitBodies(0x105C, room + 1)) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x1008, own + 1));
    EXPECT_EQ(Bodies(0x1008).back(), Words({kOwnId}));
    EXPECT_EQ(Bodies(0x105C).back(), Words({kOwnId, kRoom}));
}

TEST_F(UserEvents, TheReplyCommandRunsTheReplyDialogThenHandsTheItemToTheChatWindow)
{
    EnterRoom();
    bool wasModal = false;
    LRESULT answer = 0;
    PressAndClose([&] { answer = Ask(WM_CHAT_WINDOW_CMD, 0, 0); }, Room()->UserDefineReplyDialog(), wasModal, 1220);
    // Closed with 0: the command goes on to the chat window, which restores the reply item.
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(Room()->UserDefineReplyDialog().GetSafeHwnd(), nullptr);
}

// ---- every record freed once ----------------------------------------------------------------------

// Heap records as the session posts them, each handed to the frame once with a room window, once
// for another room where the message names one, and once without; the sanitizer build's LSan and
// ASan see a record kept or freed twice.
TEST_F(UserEvents, EveryRecordIsFreedOnceWithAndWithoutARoomWindow)
{
    struct Record {
        UINT message;
        std::size_t size;
        bool inWParam;
        std::uint32_t word0, word1;
    };
    const Record records[] = {
        {WM_BANNER_MESSAGE, 848, false, 0, 2},     {WM_SIEGE_BANNER, 92, false, 0, 2002},
        {WM_USER_LIST_UPDATE, 304, true, 0, 2002}, {WM_SERVER_DELAY_REQUEST, 8, false, 3, 216001},
        {WM_SERVER_RECORD_745C, 8, false, 5, 0},   {WM_SERVER_RECORD_745F, 136, false, 0, 1},
        {WM_SERVER_RECORD_7479, 604, false, 0, 0}, {WM_SERVER_RECORD_7475, 4, false, 0, 0},
    };
    auto send = [&] {
        for (const Record& r : records) {
            auto* bytes = new std::uint8_t[r.size]();
            std::memcpy(bytes, &r.word0, 4);
            if (r.size >= 8) std::memcpy(bytes + 4, &r.word1, 4);
            const auto p = reinterpret_cast<std::uintptr_t>(bytes);
            m_frame->SendMessage(r.message, r.inWParam ? p : 0, r.inWParam ? 0 : static_cast<LPARAM>(p));
        }
        auto* text = new char16_t[3]{u'a', u'b', 0};
        m_frame->SendMessage(WM_SYSTEM_LINE_7476, reinterpret_cast<WPARAM>(text), 2);
    };
    Start();
    send();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    send();
    // The delay beyond the range sent nothing.
    EXPECT_EQ(Bodies(0x1078).size(), 0u);
}

}  // namespace
