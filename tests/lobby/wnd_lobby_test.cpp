// The lobby inside a real main frame with the generated skin and the real browser engine
// (offscreen), its pages served by the community web fixture: the first requests of both panes,
// the layout table, the splitter and its toggle driven by real mouse events, the command buttons
// clicked (the user's browser recorded by a desktop stub on PATH), the top strip, and the
// navigation pane's drawing. The process clock is a manual one: the pages' "time" is known.
#include "web_test_util.h"
#include "upload_folder_lock.h"

#include "client_start.h"
#include "community_web_client.h"
#include "modal_runs.h"

#include "../shell/frame_test_access.h"
#include "../shell/main_frame_fixture.h"
#include "app/config_values.h"
#include "lobby/wnd_change_line.h"
#include "lobby/wnd_lobby.h"
#include "lobby/wnd_login.h"
#include "platform/base/clock.h"
#include "platform/ui/window_internal.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "shell/frame/main_frame.h"
#include "skinui/skinkit/skin_loader.h"

#include <QCryptographicHash>
#include <QImage>

#include <algorithm>
#include <memory>

using namespace webtest;

namespace {

// A whole number of seconds, so the first 999 ms a test adds to the clock stay in the same second
// and the expected "time" text does not change.
constexpr std::int64_t kWallStartMs = 1700000000000LL;  // the pages' first "time": 1700000000

// One web fixture serves every test of the suite, so its request counts keep growing from test to
// test. A test therefore reads a count first and waits for that count plus one, never for a fixed
// number.
CommunityWeb* g_web = nullptr;

// The frame with what it receives written down (the lobby's caption presses among them).
using mainframetest::RecordingFrame;

void SetText(char16_t* field, std::size_t size, const std::u16string& text)
{
    // The whole field is zeroed first, so nothing of a longer earlier text is left behind the new
    // one. At most size - 1 units are copied, which keeps the last unit as the terminator; longer
    // text is cut. The size must not be 0.
    std::fill(field, field + size, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), size - 1), field);
}
// Takes the length from the array's own type, so a caller cannot pass a size that does not fit the
// field.
template <std::size_t N>
void SetText(char16_t (&field)[N], const std::u16string& text)
{
    SetText(field, N, text);
}

std::string Digest(const std::string& password)
{
    // The MD5 of the password's bytes exactly as stored, as 32 lower-case hex digits. The page
    // queries are compared with this text, so the letter case matters.
    return QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Md5).toHex().toStdString();
}

// The child's rectangle in its parent's client coordinates. Windows reports it in screen
// coordinates, so both corners are converted one by one; the result does not depend on where the
// frame stands on the screen.
RECT InParent(HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(GetParent(child), &a);
    ScreenToClient(GetParent(child), &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Writes position and size instead of the four edges, to match the layout tables: left 2, top 95,
// right 202, bottom 736 becomes "2,95 200x641".
std::string Rect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// The client and the web fixture live for the whole suite, while the user's data, the page
// settings, the clock and the frame are set anew for each test. A test calls MakeLobby once its
// starting counts are read, because making the lobby already sends the first page requests.
class LobbyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::StartClient("orma-ui-test"));
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
        // Only the pages that the lobby's own panes load get a body here. The pages first.php to
        // fourth.php are handed to the user's browser, and the tests look for them in the recorded
        // desktop calls instead.
        for (const char* page : {"/rooms.php", "/nav.php", "/game.php"}) {
            ASSERT_TRUE(g_web->Route(page, R"({"body": "<html><body><p id='page'>page</p></body></html>"})"));
        }
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
        testsupport::ShutdownHoldingUploadLock(*CClientApplication::GetInstance());
    }
    // All of this must be in place before MakeLobby, since the panes build their first addresses
    // from the user's record and these settings. Each address already has a query of its own, so
    // what the lobby adds starts with "&", and the different "s" values show which setting a
    // request came from.
    void SetUp() override
    {
        CUserObject* own = CClientApplication::GetInstance()->OwnUser();
        own->userid = 10001;
        own->nickname = u"爱丽丝";
        own->password = "秘密pw";
        // No navigation download from the frame (it would outlive the test).
        own->nettype = 2;
        g_nLoginRequestKind = 1;
        SetText(g_clientSettings.lobbyRoomListPage, g_web->Url("/rooms.php?s=home"));
        SetText(g_clientSettings.navigationPage, g_web->Url("/nav.php?s=nav"));
        SetText(g_clientSettings.gamePage, g_web->Url("/game.php?s=game"));
        SetText(g_clientSettings.lobbyPage, g_web->Url("/first.php?s=1"));
        SetText(g_clientSettings.lobbyUserInfoPage, g_web->Url("/second.php?s=2"));
        SetText(g_clientSettings.lobbyChatNoticePage, g_web->Url("/third.php?s=3"));
        SetText(g_clientSettings.lobbyPage4, g_web->Url("/fourth.php?s=4"));
        // Taken after the password is set; the expected queries of the tests are built from it.
        m_digest = Digest(own->password);
    }
    // A test may have closed the frame already, as the close button test does, so the window is
    // destroyed only if it still exists. The window goes before its object, and the left-over
    // widgets and messages are served while the manual clock is still installed.
    void TearDown() override
    {
        if (m_frame && m_frame->GetSafeHwnd()) m_frame->DestroyWindow();
        m_frame.reset();
        plat::ui::FlushDestroyedWidgets();
        plat::ui::PumpMessages();
    }

    // The lobby belongs to the frame, so the reference is good only while m_frame holds that
    // frame; a second call in one test would replace it. The creation check is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    CWndLobby& MakeLobby()
    {
        m_frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
        return Inside(*m_frame).Lobby();
    }
    // Moves the manual clock in steps of 10 ms, serving timers at each.
    void Advance(std::uint64_t ms)
    {
        // Small steps let a timer that is set again while being served run several times within
        // one call. A time that is no multiple of 10 is rounded up: 25 moves the clock by 30 ms.
        for (std::uint64_t done = 0; done < ms; done += 10) {
            m_clock.Advance(10);
            plat::ui::PumpMessages();
        }
    }
    // Lets the browser panes' navigation timers run, then waits for `count` requests of `path`.
    bool Requested(const QString& path, int count)
    {
        // Each call costs 60 ms of manual time. Tests that compare "time" rely on the sum staying
        // below the next full second.
        Advance(60);
        // The count is the total since the fixture started, so callers pass an earlier count plus
        // the number of new requests they expect.
        return plat::ui::PumpUntil([&] { return g_web->Count(path) >= count; }, 20000);
    }
    // Keeps the order of the fixture's request list; the tests take back() as the latest request.
    std::vector<std::string> Queries(const QString& path) const
    {
        std::vector<std::string> out;
        for (const auto& r : g_web->Requests()) {
            if (r.path == path) out.push_back(r.query.toStdString());
        }
        return out;
    }
    static QWidget* Widget(HWND hwnd) { return plat::ui::WidgetForWindow(hwnd); }
    // Presses the child in its middle with a real mouse event and serves the messages that follow.
    // When the child is missing, the ASSERT leaves only this helper, and the calling test runs on.
    void Click(CWndLobby& lobby, int id)
    {
        QWidget* w = Widget(::GetDlgItem(lobby.GetSafeHwnd(), id));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }
    // Computed from the start value and not read from the clock: Time() is "1700000000" and
    // Time(5) is "1700000005". The caller must know how many full seconds it has advanced.
    std::string Time(int secondsLater = 0) const { return std::to_string(kWallStartMs / 1000 + secondsLater); }

    // The order of these members matters. m_scoped refers to m_clock and so comes after it, and
    // m_frame comes after both, so that the frame is destroyed while the manual clock is still in
    // force.
    plat::ManualClock m_clock{1000000, kWallStartMs};
    plat::ScopedClock m_scoped{m_clock};
    std::unique_ptr<RecordingFrame> m_frame;
    std::string m_digest;
};

TEST_F(LobbyTest, FirstPagesOfBothPanes)
{
    const int rooms = g_web->Count("/rooms.php");
    const int navs = g_web->Count("/nav.php");
    CWndLobby& lobby = MakeLobby();
    ASSERT_TRUE(Requested("/rooms.php", rooms + 1));
    ASSERT_TRUE(Requested("/nav.php", navs + 1));
    // The room list's stored page already holds the user's data, and only "time" is added when it
    // is requested. The navigation page is stored bare and gets both "time" and "nettype" at the
    // request, as the two Page() checks below show.
    EXPECT_EQ(Queries("/rooms.php").back(), "s=home&userid=10001&password=" + m_digest + "&usertype=1&time=" + Time());
    EXPECT_EQ(Queries("/nav.php").back(), "s=nav&time=" + Time() + "&nettype=2");
    EXPECT_EQ(lobby.RoomList().Page(),
              g_web->Url("/rooms.php?s=home") + u"&userid=10001&password=" + Wide(m_digest) + u"&usertype=1");
    EXPECT_EQ(lobby.Navigate().Page(), g_web->Url("/nav.php?s=nav"));
    EXPECT_EQ(lobby.SavedPageNumber(), 1);
    EXPECT_EQ(lobby.SavedPageKind(), 0);
    // The browsers, by their ids, and the children by theirs.
    EXPECT_TRUE(::GetDlgItem(lobby.RoomList().GetSafeHwnd(), CWndRoomList::kBrowserId) == nullptr ||
                lobby.RoomList().Browser().GetSafeHwnd());
    EXPECT_EQ(lobby.Splitter().GetDlgCtrlID(), 10002);
    EXPECT_EQ(lobby.ToggleButton().GetDlgCtrlID(), 10003);
    EXPECT_EQ(lobby.Navigate().GetDlgCtrlID(), 10001);
    // Both panes answer to 10001, so this id alone cannot tell them apart; the tests reach them
    // through the lobby's accessors.
    EXPECT_EQ(lobby.RoomList().GetDlgCtrlID(), 10001);
}

TEST_F(LobbyTest, LayoutTable)
{
    CWndLobby& lobby = MakeLobby();
    struct Row {
        int width, height;
        const char* navigate;
        const char* splitter;
        const char* roomList;
    };
    // With the navigation width at 202, the splitter takes 202 to 207 and the room list the rest
    // less 2 at the right: 798 - 207 - 2 = 589. Heights count from the panes' tops: at 738 the
    // splitter gets 738 - 95 = 643, the navigation pane 2 less, and the room list 738 - 96 - 2 =
    // 640. If either dimension comes to 0 or less, both are expected as 0, as with width 208,
    // where 208 - 207 - 2 = -1.
    const Row rows[] = {
        {798, 558, "2,95 200x461", "202,95 5x463", "207,96 589x460"},
        {798, 738, "2,95 200x641", "202,95 5x643", "207,96 589x640"},
        {1200, 800, "2,95 200x703", "202,95 5x705", "207,96 991x702"},
        {210, 200, "2,95 200x103", "202,95 5x105", "207,96 1x102"},
        // Too small for a pane: that pane keeps its place with no size, never a negative one.
        {208, 200, "2,95 200x103", "202,95 5x105", "207,96 0x0"},
        {400, 97, "2,95 0x0", "202,95 5x2", "207,96 0x0"},
        {400, 95, "2,95 0x0", "202,95 0x0", "207,96 0x0"},
    };
    for (const Row& row : rows) {
        // The layout is called directly with each size on the same lobby, so every row also shows
        // that nothing is left over from the row before.
        lobby.RecalcLayout(RECT{0, 0, row.width, row.height});
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(Rect(InParent(lobby.Navigate().GetSafeHwnd())), row.navigate);
        EXPECT_EQ(Rect(InParent(lobby.Splitter().GetSafeHwnd())), row.splitter);
        EXPECT_EQ(Rect(InParent(lobby.RoomList().GetSafeHwnd())), row.roomList);
        EXPECT_EQ(Rect(InParent(lobby.ToggleButton().GetSafeHwnd())), "202,354 5x81");  // always
    }
}

TEST_F(LobbyTest, SplitterDragToTheLimitTicksTheToggleAndAClickRestores)
{
    CWndLobby& lobby = MakeLobby();
    // Read before anything is moved, since the end of the test compares the maximum with this
    // value after the frame has grown.
    const int limit = lobby.Splitter().GetMaximum();
    EXPECT_EQ(lobby.Splitter().GetMinimum(), 3);
    EXPECT_EQ(limit, 798 - 350);
    QWidget* bar = Widget(lobby.Splitter().GetSafeHwnd());
    ASSERT_NE(bar, nullptr);
    const QPoint start = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // From 202 this would lead to -198, so the minimum of 3 takes effect.
    QTest::mouseMove(bar, start + QPoint(-400, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(-400, 0));
    plat::ui::PumpMessages();
    EXPECT_EQ(lobby.NavigationWidth(), 3);
    EXPECT_EQ(lobby.ToggleButton().GetCheck(), BST_CHECKED);
    // The pane is 2 narrower than the navigation width, 3 - 2 = 1, and the room list starts behind
    // the 5 wide splitter, 3 + 5 = 8.
    EXPECT_EQ(Rect(InParent(lobby.Navigate().GetSafeHwnd())), "2,95 1x641");
    EXPECT_EQ(InParent(lobby.RoomList().GetSafeHwnd()).left, 8);

    // Three clicks in a row, to show that the button goes both ways: it returns to the width from
    // before the drag, collapses to 3 without any drag, and returns again.
    Click(lobby, CWndLobby::kToggleId);
    EXPECT_EQ(lobby.NavigationWidth(), 202);
    EXPECT_EQ(lobby.ToggleButton().GetCheck(), BST_UNCHECKED);
    Click(lobby, CWndLobby::kToggleId);
    EXPECT_EQ(lobby.NavigationWidth(), 3);
    EXPECT_EQ(lobby.ToggleButton().GetCheck(), BST_CHECKED);
    Click(lobby, CWndLobby::kToggleId);
    EXPECT_EQ(lobby.NavigationWidth(), 202);

    // A drag elsewhere unticks it; the limit stays the one of creation when the lobby grows.
    m_frame->MoveWindow(0, 0, 1200, 800, TRUE);
    plat::ui::PumpMessages();
    EXPECT_EQ(lobby.Splitter().GetMaximum(), limit);
    // The middle of the bar is worked out again, because its height changed with the frame. The
    // drag aims at 202 + 900 = 1102 and must stop at the old limit of 448.
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->rect().center());
    QTest::mouseMove(bar, bar->rect().center() + QPoint(900, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center() + QPoint(900, 0));
    plat::ui::PumpMessages();
    EXPECT_EQ(lobby.NavigationWidth(), limit);
    EXPECT_EQ(lobby.ToggleButton().GetCheck(), BST_UNCHECKED);
}

TEST_F(LobbyTest, PageCommandsAndRefresh)
{
    const int firstRooms = g_web->Count("/rooms.php");
    const int firstNavs = g_web->Count("/nav.php");
    const int games = g_web->Count("/game.php");
    CWndLobby& lobby = MakeLobby();
    ASSERT_TRUE(Requested("/rooms.php", firstRooms + 1));
    ASSERT_TRUE(Requested("/nav.php", firstNavs + 1));
    // Counted again once both first pages have arrived, so that the requests below come from the
    // commands alone.
    const int rooms = g_web->Count("/rooms.php");
    const int navs = g_web->Count("/nav.php");
    // The pages for the user's browser carry the user's data under other names, "nuserid" and
    // "cpassword", than the pages inside the panes.
    const std::string credentials = "&time=" + Time() + "&nuserid=10001&cpassword=" + m_digest + "&usertype=1";

    Click(lobby, 1002);
    // This command stores the time of the click in the page itself. The request then adds its own,
    // so the query below holds "time" twice.
    const std::u16string home = g_web->Url("/rooms.php?s=home") + u"&time=" + Wide(Time()) +
                                u"&userid=10001&password=" + Wide(m_digest) + u"&usertype=1";
    EXPECT_EQ(lobby.RoomList().Page(), home);
    ASSERT_TRUE(Requested("/rooms.php", rooms + 1));
    EXPECT_EQ(Queries("/rooms.php").back(),
              "s=home&time=" + Time() + "&userid=10001&password=" + m_digest + "&usertype=1&time=" + Time());

    Click(lobby, 1003);
    Click(lobby, 1004);
    Click(lobby, 1005);
    Click(lobby, 1006);
    // The opener runs as its own process per page: they may finish in any order.
    ASSERT_TRUE(plat::ui::PumpUntil(
        [] {
            const std::string c = DesktopCalls();
            for (const char* page : {"first.php", "second.php", "third.php", "fourth.php"}) {
                if (c.find(page) == std::string::npos) return false;
            }
            return true;
        },
        10000));
    const std::string calls = DesktopCalls();
    EXPECT_NE(calls.find(Narrow(g_web->Url("/first.php?s=1")) + credentials), std::string::npos) << calls;
    EXPECT_NE(calls.find(Narrow(g_web->Url("/second.php?s=2")) + credentials), std::string::npos) << calls;
    // The line end directly after the address proves that nothing was added: these two pages go
    // out without the user's data.
    EXPECT_NE(calls.find(Narrow(g_web->Url("/third.php?s=3")) + "\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find(Narrow(g_web->Url("/fourth.php?s=4")) + "\n"), std::string::npos) << calls;

    // Refresh: both stored pages again with the time of now.
    Advance(5000);
    // Three requests before this used 180 ms, so the clock now stands at 5180 ms. The four
    // requests still to come add 240 ms, which keeps every later "time" at Time(5).
    Click(lobby, 1007);
    ASSERT_TRUE(Requested("/rooms.php", rooms + 2));
    ASSERT_TRUE(Requested("/nav.php", navs + 1));
    // The first "time" is still that of the click on 1002, as it is part of the stored page; only
    // the last one is new. The navigation page stores none and so shows just the new one.
    EXPECT_EQ(Queries("/rooms.php").back(),
              "s=home&time=" + Time() + "&userid=10001&password=" + m_digest + "&usertype=1&time=" + Time(5));
    EXPECT_EQ(Queries("/nav.php").back(), "s=nav&time=" + Time(5) + "&nettype=2");

    // The saved page and the game page: no room window, so roomid=0.
    lobby.SetGamePage(7, 1);
    // The second argument chooses the name of the number in the query: 1 gives "game=7", and 0
    // further down gives "groupid=3".
    EXPECT_EQ(lobby.SavedPageNumber(), 7);
    EXPECT_EQ(lobby.SavedPageKind(), 1);
    ASSERT_TRUE(Requested("/game.php", games + 1));
    EXPECT_EQ(Queries("/game.php").back(),
              "s=game&game=7&roomid=0&userid=10001&password=" + m_digest + "&time=" + Time(5));
    lobby.SetGamePage(3, 0);
    ASSERT_TRUE(Requested("/game.php", games + 2));
    EXPECT_EQ(Queries("/game.php").back(),
              "s=game&groupid=3&roomid=0&userid=10001&password=" + m_digest + "&time=" + Time(5));
}

TEST_F(LobbyTest, LineCommandRunsTheLineDialogAndReloadsTheNavigationPage)
{
    const int firstNavs = g_web->Count("/nav.php");
    CWndLobby& lobby = MakeLobby();
    ASSERT_TRUE(Requested("/nav.php", firstNavs + 1));
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    // Changed only after the first navigation page was asked for, so that the dialog opens on its
    // first line and the count taken next is settled.
    own->nettype = 0;
    const int navs = g_web->Count("/nav.php");

    // Each run is driven inside its modal loop: the start line's radio, a pick, then the way out.
    const auto run = [&](UINT pick, UINT way, LRESULT* startChecked) {
        // The dialog is looked up at every call, because the lobby has none until the command has
        // created it; other windows that appear are passed over.
        const auto isLineDialog = [&](HWND h) {
            CWndChangeLine* dialog = lobby.ChangeLineWindow();
            return dialog && h == dialog->GetSafeHwnd();
        };
        // The click does not return while the dialog's modal loop runs, so the dialog is worked
        // from the callback, and the radio's state is handed out through the pointer.
        const bool ran = testsupport::PressIntoDialog([&] { Click(lobby, 1008); }, isLineDialog, [&](HWND dialog) {
            *startChecked = ::SendMessageW(::GetDlgItem(dialog, 1226), BM_GETCHECK, 0, 0);
            // The order counts: the pick must be made before the button that ends the dialog.
            for (UINT id : {pick, way}) {
                QWidget* w = Widget(::GetDlgItem(dialog, static_cast<int>(id)));
                ASSERT_NE(w, nullptr) << id;
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            }
        });
        EXPECT_TRUE(ran) << "the line command ran no line dialog";
    };

    // Neither checked nor unchecked, so a callback that never ran cannot pass as a checked radio.
    LRESULT firstChecked = -1;
    run(1227, 1229, &firstChecked);  // the second line, then cancel: nothing changes
    EXPECT_EQ(firstChecked, BST_CHECKED);
    EXPECT_EQ(lobby.ChangeLineWindow(), nullptr);
    EXPECT_EQ(own->nettype, 0);
    // Gives the navigation timers the same 60 ms as Requested does, so that a reload started by
    // the cancelled dialog would have its timer served before the count is compared.
    Advance(60);
    plat::ui::PumpMessages();
    EXPECT_EQ(g_web->Count("/nav.php"), navs);

    LRESULT secondChecked = -1;
    run(1227, 1228, &secondChecked);  // the second line, then OK
    // The first line is ticked again although the second was picked before, so the cancelled pick
    // was not kept.
    EXPECT_EQ(secondChecked, BST_CHECKED);
    EXPECT_EQ(lobby.ChangeLineWindow(), nullptr);
    EXPECT_EQ(own->nettype, 1);
    ASSERT_TRUE(Requested("/nav.php", navs + 1));
    EXPECT_EQ(Queries("/nav.php").back(), "s=nav&time=" + Time() + "&nettype=1");
    // The value SetUp gives, put back while the frame still lives.
    own->nettype = 2;
}

TEST_F(LobbyTest, FrameCommandsAndTheTopStrip)
{
    CWndLobby& lobby = MakeLobby();
    const HWND frame = m_frame->GetSafeHwnd();
    CWnd* maxButton = lobby.MaximizeButton();
    ASSERT_NE(maxButton, nullptr);

    // The same button maximises and restores, and its tick must follow the frame's state both
    // times.
    Click(lobby, 1011);
    EXPECT_TRUE(IsZoomed(frame));
    EXPECT_EQ(maxButton->SendMessage(BM_GETCHECK), BST_CHECKED);
    Click(lobby, 1011);
    EXPECT_FALSE(IsZoomed(frame));
    EXPECT_EQ(maxButton->SendMessage(BM_GETCHECK), BST_UNCHECKED);

    // The top strip: a press drags the frame, a double click toggles maximise; lower, nothing.
    QWidget* w = Widget(lobby.GetSafeHwnd());
    ASSERT_NE(w, nullptr);
    // Starts from an empty record, so that the single press expected below can only come from this
    // strip.
    m_frame->captionPresses.clear();
    // The point below the strip is tried first: a wrong press there would show as an entry in the
    // still empty list.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(300, 30));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(300, 30));
    plat::ui::PumpMessages();
    EXPECT_TRUE(m_frame->captionPresses.empty());
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(300, 10));
    plat::ui::PumpMessages();
    // Checked before the double clicks, which contain presses of their own and could add to the
    // list.
    ASSERT_EQ(m_frame->captionPresses.size(), 1u);
    EXPECT_EQ(m_frame->captionPresses[0], static_cast<WPARAM>(HTCAPTION));
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(300, 10));
    plat::ui::PumpMessages();
    EXPECT_TRUE(IsZoomed(frame));
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(300, 10));
    plat::ui::PumpMessages();
    EXPECT_FALSE(IsZoomed(frame));

    Click(lobby, 1009);
    EXPECT_TRUE(IsIconic(frame));
    // The frame is brought back from its minimised state before the close button is clicked.
    m_frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    plat::ui::PumpMessages();

    // No room is open: the close button closes the frame.
    Click(lobby, 1010);
    // The window may go only after the click has returned, so the test waits for it. TearDown then
    // finds no window to destroy.
    plat::ui::PumpUntil([&] { return !IsWindow(frame); }, 5000);
    EXPECT_FALSE(IsWindow(frame));
}

// The band between the title band's buttons and the panes holds the row of page buttons in its
// middle, not at its top over an empty strip.
TEST_F(LobbyTest, ThePageButtonsStandInTheMiddleOfTheBandAboveThePanes)
{
    CWndLobby& lobby = MakeLobby();
    const HWND hwnd = lobby.GetSafeHwnd();
    // The lower edge of this button stands for the end of the title band.
    const RECT title = InParent(GetDlgItem(hwnd, 1009));
    const int panes = InParent(lobby.Navigate().GetSafeHwnd()).top;
    for (int id = 1002; id <= 1008; ++id) {
        SCOPED_TRACE(id);
        const RECT r = InParent(GetDlgItem(hwnd, id));
        const int above = r.top - title.bottom, below = panes - r.bottom;
        EXPECT_GT(above, 0);
        EXPECT_GT(below, 0);
        // Up to 3 pixels of difference are allowed: 10 above and 13 below pass, 10 and 14 do not.
        // The two checks before it rule out a button that touches or overlaps either side.
        EXPECT_LE(std::abs(above - below), 3) << above << " px above, " << below << " px below";
    }
}

TEST_F(LobbyTest, NavigationPaneIsWhiteWithAPurpleBorder)
{
    CWndLobby& lobby = MakeLobby();
    plat::ui::PumpMessages();
    QWidget* pane = Widget(lobby.Navigate().GetSafeHwnd());
    ASSERT_NE(pane, nullptr);
    // The pane's own drawing, without its browser in front.
    lobby.Navigate().Browser().ShowWindow(SW_HIDE);
    plat::ui::PumpMessages();
    const QImage image = pane->grab().toImage();
    // Makes sure the picture has one pixel per unit of the layout; otherwise the one pixel border
    // could not be checked by its coordinates.
    ASSERT_EQ(image.width(), 200);
    const QRgb border = qRgb(186, 42, 198);
    const QRgb white = qRgb(255, 255, 255);
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            // The mask drops the alpha byte, so only the colours are compared. Wrong pixels are
            // counted, and a failure gives one number instead of a message for each pixel.
            wrong += (image.pixel(x, y) & 0xFFFFFF) != ((edge ? border : white) & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The browser pane is inset by a pixel.
    EXPECT_EQ(Rect(InParent(lobby.Navigate().Browser().GetSafeHwnd())), "1,1 198x639");
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
