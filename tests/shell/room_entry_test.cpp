// Entering and leaving a room through the main frame, in process and offscreen, against the
// fake servers (a separate process): the real session logs alice in, the frame enters room 3001
// as the lobby will, and what reaches the room server is read back from its log of deciphered
// frames. Boxes are answered by the script and logged to a file.
#include "media_test_support.h"
#include "room_test_fixture.h"

#include "app/room_connected.h"
#include "lobby/wnd_wait_join_room.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/winapp.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_passwd.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// The leave request of the own member: own id, room, the room ticket in 64 bytes.
std::string LeaveRequestBody(std::uint32_t room, const std::string& ticket)
{
    std::string field(64, '\0');
    field.replace(0, std::min<std::size_t>(ticket.size(), 63), ticket.substr(0, 63));
    return Words({kOwnId, room}) + field;
}

std::string PlainBox(const std::string& text) { return "视频社区\t" + text; }

TEST_F(RoomEntryTest, EnteringShowsTheWaitWindowAndSetsUpTheRoom)
{
    Start();
    const std::u16string appName = g_szAppName;
    Enter();
    ASSERT_NE(Inside(*m_frame).WaitWindow(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).WaitWindow()->IsWindowVisible());
    EXPECT_EQ(RoomBlock().roomStage, 1u);
    ASSERT_TRUE(Entered()) << m_server->Log();

    // The room login went out plain and named the room; everything after it enciphered.
    ASSERT_TRUE(WaitLog("loginroom=ok userid=1001")) << m_server->Log();
    EXPECT_FALSE(m_server->LogLines("room=3001 password= ").empty()) << m_server->Log();
    EXPECT_FALSE(m_server->LogLines("room-checkcode=ok").empty()) << m_server->Log();
    ASSERT_EQ(FrameLines(0x1010).size(), 1u);
    EXPECT_NE(FrameLines(0x1010)[0].find(" enc=0 "), std::string::npos);

    // The microphone state (no camera: 0) after the acceptance, enciphered.
    ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x102B)[0], Words({kRoom, kOwnId, 0}));
    EXPECT_NE(FrameLines(0x102B)[0].find(" enc=1 "), std::string::npos);

    EXPECT_FALSE(Inside(*m_frame).WaitWindow()->IsWindowVisible());
    CWndMainRoom* room = Inside(*m_frame).RoomWindow();
    EXPECT_EQ(room->RoomId(), kRoom);
    EXPECT_EQ(room->GetDlgCtrlID(), 10004);
    EXPECT_TRUE(room->IsWindowVisible());
    EXPECT_FALSE(Inside(*m_frame).Lobby().IsWindowVisible());
    EXPECT_EQ(m_frame->GetWindowText(), appName + u"--爱丽丝 (1001)");
    EXPECT_EQ(RoomBlock().state, 4u);
    EXPECT_EQ(g_bRoomConnected.load(), 1);
    EXPECT_NE(Inside(*m_frame).MediaManager(), nullptr);

    // Entering the open room again only shows it: no second connection.
    Enter();
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), room);
    plat::ui::PumpMessages();
    EXPECT_EQ(FrameLines(0x1010).size(), 1u);
    EXPECT_TRUE(BoxLines().empty());
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> overrides;
    bool nothingListening;
    std::string box;  // the box's log line starts with this; empty: no box
};

class RoomEntryRefusals : public RoomEntryTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RoomEntryRefusals, ShowTheirTextAndCloseTheEntry)
{
    const RefusalCase& rc = GetParam();
    Start(rc.overrides);
    const bool refusedAtOnce = rc.nothingListening;
    Enter(kRoom, rc.nothingListening ? ClosedPort() : 0);
    if (!refusedAtOnce) {
        ASSERT_TRUE(Wait([&] { return !BoxLines().empty() || (rc.box.empty() && RoomBlock().roomStage == 4); }))
            << m_server->Log();
    }
    const auto boxes = BoxLines();
    if (rc.box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].substr(0, rc.box.size()), rc.box) << boxes[0];
    }
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
    EXPECT_TRUE(m_frame->IsWindowVisible());
    EXPECT_FALSE(Inside(*m_frame).WaitWindow() && Inside(*m_frame).WaitWindow()->IsWindowVisible());
}

const std::string kRulesLink = "\t点此查看聊天室管理条例\t";

INSTANTIATE_TEST_SUITE_P(
    Frame, RoomEntryRefusals,
    ::testing::Values(
        RefusalCase{
            "blacklisted", {"room 3001/blacklist=1001"}, false, "CWndMessageBox\t对不起,您在黑名单中!" + kRulesLink},
        RefusalCase{"unknown", {"room/enter_result=0x8004"}, false, PlainBox("对不起该房间未加载成功!")},
        RefusalCase{"full",
                    {"room 3001/full=1"},
                    false,
                    "CWndMessageBox\t房间人数已满,请升级为VIP会员！\t点此查看如何加入VIP\t"},
        RefusalCase{"password", {"room/enter_result=0x8006"}, false, PlainBox("对不起,房间密码不正确!")},
        RefusalCase{"password8", {"room/enter_result=0x8008"}, false, PlainBox("对不起,房间密码不正确!")},
        RefusalCase{"relogin", {"room/enter_result=0x8007"}, false, PlainBox("对不起,请重新登陆再进房间!")},
        RefusalCase{"relogin27", {"room/enter_result=0x8027"}, false, PlainBox("对不起,请重新登陆再进房间!")},
        RefusalCase{
            "kicked", {"room 3001/kicked=1001"}, false, "CWndMessageBox\t您已被踢出房间,请稍后进入!" + kRulesLink},
        RefusalCase{"silent_code", {"room/enter_result=0x8003"}, false, ""},
        RefusalCase{"nothing_listening", {}, true, "CWndMessageBox\t 连接房间服务器失败,请检查网络！ " + kRulesLink},
        RefusalCase{
            "closed_while_connecting", {"room/on_connect=close"}, false, PlainBox("对不起连接不上房间服务器,请重试!")},
        RefusalCase{"error_greeting", {"room/hello_code=7", "room/hello_errors=7=维护中"}, false, "提示：\t维护中\t"},
        RefusalCase{
            "closed_before_acceptance", {"room/reply=close"}, false, PlainBox("001-由于网络不稳定,链接失败,请重试!")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomEntryTest, ASilentRefusalStillClosesTheConnection)
{
    Start({"room/enter_result=0x8003"});
    Enter();
    ASSERT_TRUE(Wait([&] { return RoomBlock().roomStage == 4; })) << m_server->Log();
    EXPECT_TRUE(WaitLog("room#1 note closed")) << m_server->Log();
}

TEST_F(RoomEntryTest, AnErrorGreetingLeavesNothingWaiting)
{
    Start({"room/hello_code=7"});
    Enter();
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); }));
    EXPECT_EQ(RoomBlock().state, 1u);
    EXPECT_FALSE(Inside(*m_frame).WaitWindow()->IsWindowVisible());
    EXPECT_TRUE(m_frame->IsWindowVisible());
    EXPECT_TRUE(WaitLog("room#1 note closed")) << m_server->Log();
    EXPECT_TRUE(FrameLines(0x1010).empty());
}

TEST_F(RoomEntryTest, ADroppedConnectionComesBackSilently)
{
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    CWndMainRoom* room = Inside(*m_frame).RoomWindow();
    const HWND roomHwnd = room->GetSafeHwnd();
    ASSERT_TRUE(m_server->Control("close @1001"));
    ASSERT_TRUE(Wait([&] { return RoomBlock().state == 5; })) << m_server->Log();
    ASSERT_TRUE(WaitLog("resume=ok user=1001 room=3001")) << m_server->Log();
    ASSERT_TRUE(Wait([&] { return RoomBlock().state == 4; }));

    // The reconnect request: own id, the password in 32 bytes, the room, 1; plain, on the second
    // connection, and nothing enciphered after it.
    const auto resumes = FrameLines(0x1058);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(FakeServer::LineWho(resumes[0]), "room#2") << resumes[0];
    EXPECT_NE(resumes[0].find(" enc=0 "), std::string::npos);
    std::string password(32, '\0');
    password.replace(0, 6, "secret");
    EXPECT_EQ(Bodies(0x1058)[0], Words({kOwnId}) + password + Words({kRoom, 1}));
    EXPECT_TRUE(m_server->LogLines("room#2 recv type=0x1010").empty());
    EXPECT_TRUE(BoxLines().empty());
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), room);
    EXPECT_EQ(room->GetSafeHwnd(), roomHwnd);
    // The time-out was taken back: 30 s later the room is still open.
    m_frame->timers.clear();
    Advance(30010);
    EXPECT_EQ(std::count(m_frame->timers.begin(), m_frame->timers.end(), kTimerReconnect), 0);
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), room);
}

TEST_F(RoomEntryTest, AReturnThatNeverComesLeavesTheRoomAfterThirtySeconds)
{
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(m_server->Control("close @1001"));
    ASSERT_TRUE(Wait([&] { return RoomBlock().state == 5; })) << m_server->Log();
    // The server goes away: every reopen is refused.
    m_server.reset();
    Advance(29990);
    EXPECT_NE(Inside(*m_frame).RoomWindow(), nullptr);
    LetSleepsPass();
    Advance(20);
    const auto boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, PlainBox("002-").size()), PlainBox("002-"));
    EXPECT_EQ(boxes[0].find("002-由于网络不稳定,与房间服务器断开,请重新进入房间!") != std::string::npos, true);
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    EXPECT_EQ(RoomBlock().state, 1u);
}

struct NoticeCase {
    const char* name;
    std::uint32_t reason;
    bool leaves;
    std::string box;
};

class RoomNotices : public RoomEntryTest, public ::testing::WithParamInterface<NoticeCase> { };

TEST_P(RoomNotices, ForTheOwnUserShowTheirBox)
{
    const NoticeCase& nc = GetParam();
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    LetSleepsPass();
    ASSERT_TRUE(m_server->Control("event @1001 kick room=3001 detail=9 user=1001 reason=" + std::to_string(nc.reason)));
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); })) << m_server->Log();
    const auto boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, nc.box.size()), nc.box) << boxes[0];
    EXPECT_EQ(Inside(*m_frame).RoomWindow() == nullptr, nc.leaves);
    if (nc.leaves) {
        EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
        // Leaving takes the microphone back: 0x102B (room, own id, 0).
        ASSERT_TRUE(WaitBodies(0x102B, 2));
        EXPECT_EQ(Bodies(0x102B)[1], Words({kRoom, kOwnId, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Frame, RoomNotices,
                         ::testing::Values(NoticeCase{"kicked", 1, true,
                                                      "CWndMessageBox\t对不起,您被 管理员 踢出房间!" + kRulesLink},
                                           NoticeCase{"dropped", 4, true, PlainBox("003-由于网络不稳定,与服务器断开!")},
                                           NoticeCase{"elsewhere", 5, true, PlainBox("您的帐号在其它地方登陆!")},
                                           NoticeCase{"closed", 6, true, PlainBox("对不起房间关闭!")},
                                           NoticeCase{"other", 9, true, PlainBox("004-由于网络不稳定,与服务器断开!")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The child of the test below: enters the room, has the server send the notice whose reason
// ORMA_ROOM_NOTICE_REASON names, and runs the application's message loop and shut-down, ending
// with what they return (as the program's entry does). Not run on its own.
TEST_F(RoomEntryTest, DISABLED_ChildRunsUntilTheNoticeEndsTheProgram)
{
    const char* reason = std::getenv("ORMA_ROOM_NOTICE_REASON");
    ASSERT_NE(reason, nullptr);
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    LetSleepsPass();
    ASSERT_TRUE(m_server->Control(std::string("event @1001 kick room=3001 detail=9 user=1001 reason=") + reason));
    const int code = AfxGetApp()->Run();
    std::fflush(nullptr);
    std::_Exit(code);
}

class RoomNoticesEndingTheProgram : public ::testing::TestWithParam<int> { };

TEST_P(RoomNoticesEndingTheProgram, EndItWithCodeOneThroughTheNormalShutDown)
{
    char tmpl[] = "/tmp/orma_room_notice_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string trace = std::string(tmpl) + "/trace.log";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("ORMA_ROOM_NOTICE_REASON", std::to_string(GetParam()).c_str(), 1);
        ::setenv("ORMA_STARTUP_TRACE", trace.c_str(), 1);
        ::execl("/proc/self/exe", "shell_room_entry_test",
                "--gtest_filter=RoomEntryTest.DISABLED_ChildRunsUntilTheNoticeEndsTheProgram",
                "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    // Bounded in real time: a child that never ends is a failure, not a wait.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(50000);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The application's shut-down ran to its end.
    std::ifstream in(trace);
    std::stringstream steps;
    steps << in.rdbuf();
    EXPECT_NE(steps.str().find("ExitInstance 1\n"), std::string::npos) << steps.str();
    EXPECT_NE(steps.str().find("ExitInstance 9\n"), std::string::npos) << steps.str();
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Frame, RoomNoticesEndingTheProgram, ::testing::Values(2, 3));

TEST_F(RoomEntryTest, OwnDepartureNoticeKeepsTheRoomAndOtherRoomsChangeNothing)
{
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    CWndMainRoom* room = Inside(*m_frame).RoomWindow();
    // A notice for another room shows nothing.
    ASSERT_TRUE(m_server->Control("event @1001 leave user=1001 event=3999"));
    ASSERT_TRUE(m_server->Control("event @1001 leave user=1001 event=3001"));
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); })) << m_server->Log();
    const auto boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, PlainBox("005-").size()), PlainBox("005-"));
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), room);
}

TEST_F(RoomEntryTest, LeavingTakesTheRoomDownAndShowsTheLobby)
{
    Start();
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    LetSleepsPass();
    Inside(*m_frame).LeaveRoom(0);
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    EXPECT_EQ(RoomBlock().roomStage, 0u);
    ASSERT_TRUE(WaitBodies(0x102B, 2));
    EXPECT_EQ(Bodies(0x102B)[1], Words({kRoom, kOwnId, 0}));
    // Leaving with 0 asks nothing of the server.
    plat::ui::PumpMessages();
    EXPECT_TRUE(Bodies(0x101C).empty());
}

// The password prompt, driven inside its modal run by real input: `typed` into box 1064, then
// a click on `button`. The answer is taken back when the guard goes, so an answer whose prompt
// never came cannot act on a later test's prompt.
class PromptAnswer {
public:
    explicit PromptAnswer(int id) : m_id(id) { }
    ~PromptAnswer() { plat::ui::CancelWhenModal(m_id); }
    PromptAnswer(const PromptAnswer&) = delete;
    PromptAnswer& operator=(const PromptAnswer&) = delete;

private:
    int m_id;
};

[[nodiscard]] std::unique_ptr<PromptAnswer> AnswerPasswordPrompt(const std::string& typed, UINT button, bool* shown)
{
    return std::make_unique<PromptAnswer>(plat::ui::WhenModal(
        [](HWND h) {
            auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
            return w && w->GetSkinWindowID() == 1062;
        },
        [typed, button, shown](HWND h) {
            *shown = true;
            QWidget* box = plat::ui::WidgetForWindow(::GetDlgItem(h, CWndRoomPasswd::kPasswordBox));
            QWidget* press = plat::ui::WidgetForWindow(::GetDlgItem(h, static_cast<int>(button)));
            ASSERT_NE(box, nullptr);
            ASSERT_NE(press, nullptr);
            box->setFocus();
            QTest::keyClicks(box, QString::fromStdString(typed));
            plat::ui::PumpMessages();  // the typed characters reach the box before the click
            QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
        }));
}

// The command codes a relay's log holds from one user, in order.
std::vector<int> RelayCodes(const std::string& path, std::uint32_t user)
{
    std::vector<int> codes;
    std::istringstream in(mediatest::ReadFile(path));
    std::string line;
    const std::string from = " a=" + std::to_string(user) + " ";
    while (std::getline(in, line)) {
        if (line.rfind("cmd code=", 0) != 0 || line.find(from) == std::string::npos) continue;
        codes.push_back(std::atoi(line.c_str() + 9));
    }
    return codes;
}

// The room window's close button (1019) leaves with the leave request: the microphone taken
// back, 0x101C byte for byte, the media manager gone (each relay hears it withdraw and leave),
// the lobby shown.
TEST_F(RoomEntryTest, TheCloseButtonLeavesTheRoomWithTheLeaveRequest)
{
    const std::string videoLog = mediatest::TempPath("video-relay.log");
    const std::string audioLog = mediatest::TempPath("audio-relay.log");
    mediatest::RelayProcess videoRelay({"--log", videoLog});
    mediatest::RelayProcess audioRelay({"--log", audioLog});
    ASSERT_NE(videoRelay.Port(), 0);
    ASSERT_NE(audioRelay.Port(), 0);
    Start({"room 3001/video_relay=" + std::to_string(videoRelay.Port()),
           "room 3001/audio_relay=" + std::to_string(audioRelay.Port())});
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    own->nettype = 0;  // the first line of each media-server text
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    ASSERT_NE(Inside(*m_frame).MediaManager(), nullptr);
    // The media servers are the relays the room's texts name.
    EXPECT_STREQ(Inside(*m_frame).MediaManager()->VideoServer().text, "127.0.0.1");
    EXPECT_EQ(Inside(*m_frame).MediaManager()->VideoServer().port, videoRelay.Port());
    EXPECT_EQ(Inside(*m_frame).MediaManager()->AudioServer().port, audioRelay.Port());
    const std::string ticket = own->roomticket;
    LetSleepsPass();

    QWidget* close = plat::ui::WidgetForWindow(::GetDlgItem(Inside(*m_frame).RoomWindow()->GetSafeHwnd(), 1019));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(Wait([&] { return Inside(*m_frame).RoomWindow() == nullptr; }));
    EXPECT_EQ(Inside(*m_frame).MediaManager(), nullptr);
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    EXPECT_EQ(RoomBlock().roomStage, 0u);
    ASSERT_TRUE(WaitBodies(0x101C, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x102B)[1], Words({kRoom, kOwnId, 0}));
    EXPECT_EQ(Bodies(0x101C)[0], LeaveRequestBody(kRoom, ticket));
    EXPECT_NE(FrameLines(0x101C)[0].find(" enc=1 "), std::string::npos);
    // The microphone went back before the leave request.
    EXPECT_LT(FakeServer::LineTime(FrameLines(0x102B)[1]), FakeServer::LineTime(FrameLines(0x101C)[0]));
    // Each relay heard the manager withdraw and leave (3, 7, 7), after nothing but its
    // announcements (1): whether one went out before the leave depends on the manager's timer.
    const auto withdrawal = [](std::vector<int> codes) {
        const auto firstOther = std::find_if(codes.begin(), codes.end(), [](int c) { return c != 1; });
        return std::vector<int>(firstOther, codes.end());
    };
    const std::vector<int> withdrawn{3, 7, 7};
    ASSERT_TRUE(Wait([&] {
        return withdrawal(RelayCodes(videoLog, kOwnId)).size() >= 3 &&
               withdrawal(RelayCodes(audioLog, kOwnId)).size() >= 3;
    })) << mediatest::ReadFile(videoLog);
    EXPECT_EQ(withdrawal(RelayCodes(videoLog, kOwnId)), withdrawn) << mediatest::ReadFile(videoLog);
    EXPECT_EQ(withdrawal(RelayCodes(audioLog, kOwnId)), withdrawn) << mediatest::ReadFile(audioLog);
    EXPECT_TRUE(BoxLines().empty());
    own->nettype = 2;
}

// The own member's levels grant no right (the prompt's right 27 among them) for the test's
// span.
class NoRights {
public:
    explicit NoRights(CUserObject* own)
        : m_own(own), m_user(own->userlevel), m_aux(own->auxlevel2), m_temp(own->templevel)
    {
        own->userlevel = own->auxlevel2 = own->templevel = 0;
    }
    ~NoRights()
    {
        m_own->userlevel = m_user;
        m_own->auxlevel2 = m_aux;
        m_own->templevel = m_temp;
    }
    NoRights(const NoRights&) = delete;
    NoRights& operator=(const NoRights&) = delete;

private:
    CUserObject* m_own;
    int m_user, m_aux, m_temp;
};

// Switching rooms: the open room is left first; the server's answer (after which it ends the old
// connection, so its loss meets the new entry) runs the prompt, typed into, and the entry to
// 3002 on a new connection.
TEST_F(RoomEntryTest, SwitchingRoomsLeavesFirstAndEntersOnTheLeaveAnswer)
{
    Start({"room/leave_reply=answer_close"});
    const NoRights noRights(CClientApplication::GetInstance()->OwnUser());
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x102B, 1));
    const std::string ticket = CClientApplication::GetInstance()->OwnUser()->roomticket;
    ASSERT_FALSE(ticket.empty());
    LetSleepsPass();
    bool shown = false;
    const auto answer = AnswerPasswordPrompt("letmein", CWndRoomPasswd::kOkButton, &shown);
    Inside(*m_frame).EnterRoom(3002, 0, kLoopbackHostOrder, static_cast<WORD>(m_server->roomPort()), u"letmein");
    // Nothing is asked before the old room is left.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(Inside(*m_frame).HasPendingRoom());
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    EXPECT_EQ(Inside(*m_frame).CurrentRoomId(), 3002u);
    ASSERT_TRUE(Entered()) << "window " << (Inside(*m_frame).RoomWindow() != nullptr) << " stage "
                           << RoomBlock().roomStage << " state " << RoomBlock().state << " boxes " << BoxLines().size()
                           << "\n"
                           << m_server->Log();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Inside(*m_frame).RoomWindow()->RoomId(), 3002u);
    EXPECT_FALSE(Inside(*m_frame).HasPendingRoom());
    EXPECT_TRUE(BoxLines().empty());
    // The old connection: the microphone taken back, then the leave request, answered and closed.
    EXPECT_EQ(Bodies(0x102B)[1], Words({kRoom, kOwnId, 0}));
    ASSERT_EQ(Bodies(0x101C).size(), 1u);
    EXPECT_EQ(Bodies(0x101C)[0], LeaveRequestBody(kRoom, ticket));
    EXPECT_EQ(FakeServer::LineWho(FrameLines(0x101C)[0]), "room#1");
    EXPECT_FALSE(m_server->LogLines("room#1 note closed").empty());
    // The new one: the room login for 3002 with the typed password.
    ASSERT_EQ(FrameLines(0x1010).size(), 2u);
    EXPECT_EQ(FakeServer::LineWho(FrameLines(0x1010)[1]), "room#2");
    EXPECT_FALSE(m_server->LogLines("room=3002 password=letmein").empty()) << m_server->Log();
}

// A loss while the leave answer is awaited goes unheard; the answer, when it comes, still
// resumes the entry.
TEST_F(RoomEntryTest, ALossWhileTheLeaveAnswerIsAwaitedGoesUnheard)
{
    Start({"room/leave_reply=hold"});
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    LetSleepsPass();
    // The owner of 3002 is asked nothing.
    Inside(*m_frame).EnterRoom(3002, kOwnId, kLoopbackHostOrder, static_cast<WORD>(m_server->roomPort()), u"letmein");
    ASSERT_TRUE(WaitLog("room#1 note leave-request=held"));
    const int lossesBefore = m_frame->losses;
    ASSERT_TRUE(m_server->Control("close @1001"));
    ASSERT_TRUE(Wait([&] { return m_frame->losses > lossesBefore; })) << m_server->Log();
    plat::ui::PumpMessages();
    EXPECT_TRUE(BoxLines().empty());
    EXPECT_TRUE(Inside(*m_frame).HasPendingRoom());
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    ::PostMessageW(m_frame->GetSafeHwnd(), WM_RESUME_PENDING_ROOM, 0, 0);
    ASSERT_TRUE(Entered()) << m_server->Log();
    EXPECT_EQ(Inside(*m_frame).RoomWindow()->RoomId(), 3002u);
    EXPECT_FALSE(Inside(*m_frame).HasPendingRoom());
    EXPECT_FALSE(m_server->LogLines("room#2 note loginroom=ok userid=1001 ").empty()) << m_server->Log();
    EXPECT_TRUE(BoxLines().empty());
}

struct PasswordCase {
    const char* name;
    int auxlevel2;        // 9 grants right 27, 0 does not
    std::uint32_t owner;  // the room's owner
    const char16_t* roomPassword;
    std::string typed;  // empty: the prompt must not show
    UINT button;
    bool connects;
    std::string box;
};

class RoomPasswords : public RoomEntryTest, public ::testing::WithParamInterface<PasswordCase> { };

TEST_P(RoomPasswords, AskOnlyWhenNeededAndRefuseAWrongOne)
{
    const PasswordCase& pc = GetParam();
    Start();
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    const int savedAux = own->auxlevel2;
    const int savedTemp = own->templevel;
    own->auxlevel2 = pc.auxlevel2;
    own->templevel = 0;
    // The generated resource pack answers the rights: the site level (9) has right 27, level 0
    // none.
    const std::string run = ORMA_RUN_DIR;
    ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                         plat::Utf8ToUtf16(run + "/resource").c_str()));
    g_pResourceMrg.store(Res_GetResMrgInstance());
    int value = 0;
    ASSERT_EQ(CheckUserRight(9, 0, 27, &value), true);
    ASSERT_EQ(CheckUserRight(0, 0, 27, &value), false);
    bool shown = false;
    // A prompt that should not show is cancelled, so the test fails instead of waiting.
    const auto answer =
        AnswerPasswordPrompt(pc.typed, pc.typed.empty() ? CWndRoomPasswd::kCancelButton : pc.button, &shown);
    Inside(*m_frame).EnterRoom(3002, pc.owner, kLoopbackHostOrder, static_cast<WORD>(m_server->roomPort()),
                               pc.roomPassword);
    EXPECT_EQ(shown, !pc.typed.empty());
    if (pc.connects) {
        ASSERT_TRUE(Entered()) << m_server->Log();
        EXPECT_EQ(Inside(*m_frame).RoomWindow()->RoomId(), 3002u);
        EXPECT_FALSE(m_server->LogLines("room=3002 password=letmein").empty()) << m_server->Log();
    } else {
        plat::ui::PumpMessages();
        EXPECT_TRUE(m_server->LogLines("room#1 note accepted").empty()) << m_server->Log();
        EXPECT_EQ(RoomBlock().state, 0u);
    }
    const auto boxes = BoxLines();
    if (pc.box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].substr(0, pc.box.size()), pc.box);
    }
    own->auxlevel2 = savedAux;
    own->templevel = savedTemp;
}

INSTANTIATE_TEST_SUITE_P(
    Frame, RoomPasswords,
    ::testing::Values(PasswordCase{"right_27", 9, 0, u"letmein", "", 0, true, ""},
                      PasswordCase{"owner", 0, kOwnId, u"letmein", "", 0, true, ""},
                      PasswordCase{"typed_right", 0, 0, u"letmein", "letmein", CWndRoomPasswd::kOkButton, true, ""},
                      PasswordCase{"typed_wrong", 0, 0, u"letmein", "LetMeIn", CWndRoomPasswd::kOkButton, false,
                                   "CWndMessageBox\t对不起房间密码错误，无法进入房间！" + kRulesLink},
                      PasswordCase{"cancelled", 0, 0, u"letmein", "letmein", CWndRoomPasswd::kCancelButton, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomEntryTest, AnEmptyRoomPasswordNeverAsks)
{
    Start();
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    const int savedAux = own->auxlevel2;
    own->auxlevel2 = 0;
    Enter(kRoom, 0, u"");
    EXPECT_TRUE(plat::ui::ModalWindows().empty());
    ASSERT_TRUE(Entered()) << m_server->Log();
    own->auxlevel2 = savedAux;
}

}  // namespace
