// The lobby's links end to end: a real main frame logged in to the fake servers, the lobby's
// pages served by the community web fixture from a community file of the test's own (its rooms
// point at the fake room server), the real browser engine offscreen, and real clicks on the links
// of the pages. The navigation page's group, game, web game and home-page links; the room list's
// room links entering the fake room (with and without the password window); the saved page
// reopened when the lobby comes back. The process clock is a manual one.
#include "web_test_util.h"
#include "upload_folder_lock.h"

#include "client_start.h"
#include "logged_in_client.h"
#include "login_world.h"
#include "session_test_support.h"

#include "../shell/frame_test_access.h"
#include "app/config_values.h"
#include "app/room_connected.h"
#include "lobby/web_game_windows.h"
#include "lobby/wnd_egg_game.h"
#include "lobby/wnd_lobby.h"
#include "lobby/wnd_login.h"
#include "lobby/wnd_wait_join_room.h"
#include "platform/base/clock.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_passwd.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"
#include "session/user_object.h"
#include "shell/frame/main_frame.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_loader.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>

using namespace webtest;
using sessiontest::FakeServer;

namespace {

// The web fixture's request log: the raw queries of the requests for `path`, in order.
std::vector<std::string> Queries(const logintest::WebFixture& web, const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(web.Log());
    std::string line;
    while (std::getline(in, line)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o.value("path").toString().toStdString() == path) out.push_back(o.value("query").toString().toStdString());
    }
    return out;
}

// A page query without its trailing time parameter (the pages are requested a few clock steps
// after their address is made).
std::string WithoutTime(const std::string& query) { return query.substr(0, query.rfind("&time=")); }

std::string Origin(const logintest::WebFixture& web) { return "http://127.0.0.1:" + std::to_string(web.port()); }

FakeServer* g_server = nullptr;
logintest::WebFixture* g_web = nullptr;
std::string g_dir;

std::string Digest(const std::string& password)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Md5).toHex().toStdString();
}

void SetText(char16_t* field, std::size_t size, const std::u16string& text)
{
    std::fill(field, field + size, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), size - 1), field);
}
template <std::size_t N>
void SetText(char16_t (&field)[N], const std::string& text)
{
    SetText(field, N, Wide(text));
}

class LobbyLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::StartClient("orma-ui-test"));
        g_server = new FakeServer();
        ASSERT_TRUE(g_server->ok());
        char tmpl[] = "/tmp/orma_lobby_links_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        // The rooms of the room list: the open hall, the password room of a stranger, and a
        // password room whose owner is the member. The fake room server knows all three.
        std::ofstream(g_dir + "/community.conf")
            << "[community]\nhost = 127.0.0.1\nroom_port = " << g_server->roomPort()
            << "\n[web]\nnav = /nav/\n"
               "[room 3001]\nname = 大厅\n"
               "[room 3002]\nname = Private\npassword = letmein\n"
               "[room 4002]\nname = 我的房间\nowner = 1001\npassword = 4002\n";
        g_web = new logintest::WebFixture(g_dir + "/community.conf", g_dir + "/requests.log");
        ASSERT_GT(g_web->port(), 0);
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
        delete g_server;
        g_server = nullptr;
        std::system(("rm -rf '" + g_dir + "'").c_str());
        testsupport::ShutdownHoldingUploadLock(*CClientApplication::GetInstance());
    }

    void SetUp() override
    {
        // Every test starts later than the last: the room lists' guard against double clicks
        // compares with the previous test's last room link.
        static std::uint64_t s_offset = 0;
        s_offset += 600000;
        m_clock.Advance(s_offset);
        g_nLoginRequestKind = 1;
        SetText(g_clientSettings.lobbyRoomListPage, Origin(*g_web) + "/lobby/home.php?");
        SetText(g_clientSettings.navigationPage, Origin(*g_web) + "/lobby/navigate.php?");
        SetText(g_clientSettings.gamePage, Origin(*g_web) + "/lobby/game.php?");
        plat::ui::SetMessageBoxHook([this](const plat::ui::MessageBoxCall& call) {
            boxes.push_back(Narrow(call.text));
            return plat::ui::MessageBoxDefaultAnswer(call.type);
        });
        LogIn();
    }
    void TearDown() override
    {
        CClientApplication* session = CClientApplication::GetInstance();
        // Stopping the media threads rests on the process clock.
        m_clock.SetAutoAdvance(true);
        if (m_frame) {
            if (m_frame->GetSafeHwnd()) m_frame->DestroyWindow();
            m_frame.reset();
        }
        plat::ui::FlushDestroyedWidgets();
        session->RoomConnection()->Close();
        session->SetReceiverWindow(nullptr);
        session->RoomSession() = ConnectionSession{};
        g_bRoomConnected = 0;
        plat::ui::SetMessageBoxHook(nullptr);
    }

    // Logs alice in through the session, as the login window does.
    void LogIn()
    {
        ASSERT_TRUE(testsupport::LogInAlice(*g_server, [this](const std::function<bool()>& done) {
            return Until(done);
        })) << g_server->Log();
    }

    // The frame as start-up makes it, the session's receiver; the member on line 0 from then on
    // (no navigation download from the frame: it would outlive the test).
    CWndLobby& MakeFrame()
    {
        CUserObject* own = Own();
        own->nettype = 2;
        m_frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        CClientApplication::GetInstance()->SetReceiverWindow(m_frame->GetSafeHwnd());
        own->nettype = 0;
        plat::ui::PumpMessages();
        return Inside(*m_frame).Lobby();
    }
    static CUserObject* Own() { return CClientApplication::GetInstance()->OwnUser(); }
    static ConnectionSession& RoomBlock() { return CClientApplication::GetInstance()->RoomSession(); }

    // Pumps until `done`, moving the manual clock 10 ms a round (the browser panes' timers, the
    // socket threads' rests); bounded by 20 s of real time.
    bool Until(const std::function<bool()>& done, int boundMs = 20000)
    {
        return plat::ui::PumpUntil(
            [&] {
                if (done()) return true;
                m_clock.Advance(10);
                return false;
            },
            boundMs);
    }
    bool Requested(const std::string& path, std::size_t count)
    {
        return Until([&] { return Queries(*g_web, path).size() >= count; });
    }

    // A real click on the element `id` of a pane's page, once the page is ready for input.
    void ClickLink(CWndWebBrowser& pane, const std::string& id)
    {
        const HWND content = pane.GetContentBrowser().GetSafeHwnd();
        ASSERT_TRUE(Until([&] { return ::IsWindowVisible(content); }));
        const QPoint at = PointOf(content, id);
        ASSERT_GE(at.x(), 0) << id;
        Click(content, at);
        Settle(content);
        plat::ui::PumpMessages();
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::string> boxes;
};

TEST_F(LobbyLinks, GroupAndGameLinksReopenTheRoomListAndTheHomeLinkOpensTheBrowser)
{
    CWndLobby& lobby = MakeFrame();
    const std::string digest = Digest("secret");
    const std::size_t games = Queries(*g_web, "/lobby/game.php").size();
    CWndWebBrowser& nav = lobby.Navigate().Browser();

    struct Row {
        const char* link;
        const char* part;  // the group or game parameter of the page
        int number, kind;
    };
    const Row rows[] = {{"nav-group", "&groupid=3", 3, 0}, {"nav-game", "&game=7", 7, 1}};
    std::size_t expected = games;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        ClickLink(nav, row.link);
        ASSERT_TRUE(Requested("/lobby/game.php", ++expected));
        EXPECT_EQ(WithoutTime(Queries(*g_web, "/lobby/game.php").back()),
                  std::string(row.part) + "&roomid=0&userid=1001&password=" + digest);
        EXPECT_EQ(lobby.SavedPageNumber(), row.number);
        EXPECT_EQ(lobby.SavedPageKind(), row.kind);
    }

    ClickLink(nav, "nav-ahttp");
    const std::string page = Origin(*g_web) + "/ahttp?uid=1001";
    ASSERT_TRUE(Until([&] { return DesktopCalls().find(page) != std::string::npos; })) << DesktopCalls();
    // The navigation pane itself went nowhere: every link was the client's.
    EXPECT_TRUE(Queries(*g_web, "/ahttp").empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LobbyLinks, TheGameLinkOpensOnePopupAtATime)
{
    const int windowsBefore = plat::ui::LiveWindowCount();
    CUserObject* own = Own();
    own->loginticket = u"tick et+/票";
    own->sessionkey = u"k&ey=1";
    const std::string credentials = "&userid=1001&pass=" + Digest("secret") + "&playerType=%d" +
                                    "&loginticket=tick+et%2B%2F%E7%A5%A8&skey=k%26ey%3D1";
    auto query = [&](int playerType) {
        std::string q = "game=egg" + credentials;
        q.replace(q.find("%d"), 2, std::to_string(playerType));
        return q;
    };
    {
        CWndLobby& lobby = MakeFrame();
        CWndWebBrowser& nav = lobby.Navigate().Browser();
        const std::size_t pages = Queries(*g_web, "/game/egg.php").size();

        ClickLink(nav, "nav-flash");
        ASSERT_TRUE(Until([&] { return lobby.GameWindows().Find(u"egg") != nullptr; }));
        CWndEggGame* game = lobby.GameWindows().Find(u"egg");
        const HWND first = game->GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(first));
        char16_t caption[128] = {};
        ::GetWindowTextW(first, caption, 128);
        EXPECT_EQ(Narrow(caption), "砸金蛋---" + Narrow(own->nickname) + "(1001)");
        RECT r{};
        ::GetWindowRect(first, &r);
        EXPECT_EQ(r.right - r.left, 400 + 10);
        EXPECT_EQ(r.bottom - r.top, 300 + 35);
        EXPECT_EQ(::GetParent(first), nullptr);
        ASSERT_TRUE(Requested("/game/egg.php", pages + 1));
        EXPECT_EQ(Queries(*g_web, "/game/egg.php").back(), query(1));

        // A second click raises the open window: no other window, no other page.
        ::BringWindowToTop(m_frame->GetSafeHwnd());
        const int windowsOpen = plat::ui::LiveWindowCount();
        ClickLink(nav, "nav-flash");
        Until([] { return false; }, 300);
        EXPECT_EQ(lobby.GameWindows().Find(u"egg"), game);
        EXPECT_EQ(plat::ui::LiveWindowCount(), windowsOpen);
        EXPECT_EQ(Queries(*g_web, "/game/egg.php").size(), pages + 1);

        // Closed by its close button, the next click opens a new one (a member of the kind that
        // plays as type 0 now).
        QWidget* close = plat::ui::WidgetForWindow(::GetDlgItem(first, 1207));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        ASSERT_TRUE(Until([&] { return !::IsWindow(first); }));
        const int savedLevel = own->auxlevel2;
        own->auxlevel2 = 1000;
        ClickLink(nav, "nav-flash");
        ASSERT_TRUE(Until([&] {
            CWndEggGame* w = lobby.GameWindows().Find(u"egg");
            return w && w->GetSafeHwnd() && ::IsWindow(w->GetSafeHwnd());
        }));
        ASSERT_TRUE(Requested("/game/egg.php", pages + 2));
        EXPECT_EQ(Queries(*g_web, "/game/egg.php").back(), query(0));
        own->auxlevel2 = savedLevel;
        EXPECT_TRUE(boxes.empty());
    }
    // The frame and its lobby go with the open game window: every window is gone again.
    m_clock.SetAutoAdvance(true);
    m_frame->DestroyWindow();
    m_frame.reset();
    plat::ui::FlushDestroyedWidgets();
    plat::ui::PumpMessages();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
}

// The frame's room entry, seen from the room list: a click on a room's link, the wait window,
// the room login at the fake room server, the room window in place of the lobby.
class RoomLinks : public LobbyLinks {
protected:
    // Clicks the room's link and waits until the room is entered; `waited` tells whether the
    // wait window showed meanwhile.
    bool EnterByLink(CWndLobby& lobby, const std::string& room, bool* waited)
    {
        const std::size_t logins = g_server->LogLines("room=" + room + " ").size();
        ClickLink(lobby.RoomList().Browser(), "room-" + room);
        int advanced = 0;
        return plat::ui::PumpUntil(
            [&] {
                CWndWaitToJoinRoom* wait = Inside(*m_frame).WaitWindow();
                if (wait && wait->GetSafeHwnd() && ::IsWindowVisible(wait->GetSafeHwnd())) *waited = true;
                if (Inside(*m_frame).RoomWindow() && RoomBlock().roomStage == 2 &&
                    g_server->LogLines("room=" + room + " ").size() > logins)
                    return true;
                // The clock moves at most three seconds: no later timer of the room runs first.
                if (advanced < 3000) {
                    m_clock.Advance(10);
                    advanced += 10;
                }
                return false;
            },
            20000);
    }
};

// Watches the modal runs while it lives: each room password window that comes up is counted and
// handed to `answer` (by default: cancelled), from inside its modal run.
class PromptWatch {
public:
    explicit PromptWatch(std::function<void(HWND)> answer = nullptr) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (HWND h : plat::ui::ModalWindows()) {
                if (h == m_last || !::IsWindowVisible(h)) continue;
                auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
                if (!w || w->GetSkinWindowID() != 1062) continue;
                m_last = h;
                ++shown;
                if (m_answer) {
                    m_answer(h);
                } else {
                    ::PostMessageW(h, WM_COMMAND, CWndRoomPasswd::kCancelButton, 0);
                }
            }
        });
        m_timer.start(0);
    }
    int shown = 0;

private:
    std::function<void(HWND)> m_answer;
    HWND m_last = nullptr;
    QTimer m_timer;
};

TEST_F(RoomLinks, ARoomLinkEntersTheRoomAndTheLobbyComesBackWithItsSavedPage)
{
    CWndLobby& lobby = MakeFrame();
    const std::string digest = Digest("secret");
    PromptWatch prompts;
    bool waited = false;
    ASSERT_TRUE(EnterByLink(lobby, "3001", &waited)) << g_server->Log();
    EXPECT_TRUE(waited);
    EXPECT_EQ(prompts.shown, 0);
    EXPECT_EQ(Inside(*m_frame).RoomWindow()->RoomId(), 3001u);
    EXPECT_EQ(Own()->ishide, 0);
    EXPECT_FALSE(g_server->LogLines("userid=1001 nickname=").empty());
    EXPECT_TRUE(::IsWindowVisible(Inside(*m_frame).RoomWindow()->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(lobby.GetSafeHwnd()));

    // The lobby shown over the open room reopens the saved page with the room's id.
    const std::size_t games = Queries(*g_web, "/lobby/game.php").size();
    Inside(*m_frame).ShowLobby();
    EXPECT_TRUE(::IsWindowVisible(lobby.GetSafeHwnd()));
    ASSERT_TRUE(Requested("/lobby/game.php", games + 1));
    EXPECT_EQ(WithoutTime(Queries(*g_web, "/lobby/game.php").back()),
              "&groupid=1&roomid=3001&userid=1001&password=" + digest);

    // Leaving the room reopens it once more, now without a room. (Stopping the media threads
    // rests on the process clock: from here on a rest moves it.)
    m_clock.SetAutoAdvance(true);
    Inside(*m_frame).LeaveRoomOrClose();
    EXPECT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    ASSERT_TRUE(Requested("/lobby/game.php", games + 2));
    EXPECT_EQ(WithoutTime(Queries(*g_web, "/lobby/game.php").back()),
              "&groupid=1&roomid=0&userid=1001&password=" + digest);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RoomLinks, TheOwnersRoomEntersWithoutThePasswordWindow)
{
    CWndLobby& lobby = MakeFrame();
    const int savedLevel = Own()->auxlevel2;
    Own()->auxlevel2 = 0;  // no right to pass every password
    PromptWatch prompts;
    bool waited = false;
    ASSERT_TRUE(EnterByLink(lobby, "4002", &waited)) << g_server->Log();
    EXPECT_EQ(prompts.shown, 0);
    EXPECT_FALSE(g_server->LogLines("room=4002 password=4002").empty()) << g_server->Log();
    Own()->auxlevel2 = savedLevel;
}

TEST_F(RoomLinks, AStrangersPasswordRoomAsksAndTheTypedPasswordEntersIt)
{
    CWndLobby& lobby = MakeFrame();
    const int savedLevel = Own()->auxlevel2;
    Own()->auxlevel2 = 0;
    PromptWatch prompts([](HWND h) {
        QWidget* box = plat::ui::WidgetForWindow(::GetDlgItem(h, CWndRoomPasswd::kPasswordBox));
        QWidget* ok = plat::ui::WidgetForWindow(::GetDlgItem(h, CWndRoomPasswd::kOkButton));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(ok, nullptr);
        box->setFocus();
        QTest::keyClicks(box, "letmein");
        plat::ui::PumpMessages();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    bool waited = false;
    const bool entered = EnterByLink(lobby, "3002", &waited);
    EXPECT_EQ(prompts.shown, 1);
    ASSERT_TRUE(entered) << g_server->Log();
    EXPECT_FALSE(g_server->LogLines("room=3002 password=letmein").empty());
    EXPECT_EQ(Inside(*m_frame).RoomWindow()->RoomId(), 3002u);
    EXPECT_TRUE(boxes.empty());
    Own()->auxlevel2 = savedLevel;
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
