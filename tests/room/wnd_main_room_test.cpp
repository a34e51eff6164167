// The room window inside a real main frame, offscreen, with the generated skin and resource
// pack, on a manual clock: its children and their places at two sizes, its buttons 1014-1020
// pressed with the mouse, the level-timed coin notice, the fireworks queue running a stub player
// that writes its arguments, the crash report fields ten seconds after opening, and the control
// bar's microphone menu, management button, balances and recharge address.
#include "app/config_values.h"
#include "app/crash_report.h"
#include "shell/frame/main_frame.h"
#include "app/frame_messages.h"
#include "chat/chat_window.h"
#include "../app/main_frame_fixture.h"
#include "chat_view_probe.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/media/media_graph.h"
#include "platform/sys/process.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/window_internal.h"
#include "room/room_effects.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The frame with the balance changes it is told about written down.
class RecordingFrame : public CMainFrame {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BALANCE_CHANGED) balances.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return CMainFrame::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<int, int>> balances;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> out;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The sound graph of the effect window, writing down what it renders and how often it runs.
struct GraphLog {
    std::vector<std::u16string> renders;
    int runs = 0;
};

class RecordingGraph : public plat::IMediaGraph {
public:
    explicit RecordingGraph(GraphLog& log) : log_(log) { }
    HRESULT RenderFile(const std::u16string& path) override
    {
        log_.renders.push_back(path);
        return S_OK;
    }
    HRESULT Run() override
    {
        ++log_.runs;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT put_CurrentPosition(double) override { return S_OK; }
    HRESULT get_Duration(double* s) override
    {
        *s = 1.0;
        return S_OK;
    }
    HRESULT GetEvent(long*, LONG_PTR*, LONG_PTR*) override { return E_ABORT; }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(HWND, UINT, LONG_PTR) override { return S_OK; }

private:
    GraphLog& log_;
};

class RoomWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mainframetest::StartClientForTests();
        if (::testing::Test::HasFatalFailure()) return;
        // The manager as the login leaves it: rights, sounds, shows and the settings answered.
        const std::u16string folder = plat::ModuleFolderW();
        ASSERT_TRUE(Res_InitializeConfigfile((folder + u"/config.db").c_str(), (folder + u"/resource").c_str()))
            << Res_LastError();
        g_pResourceMrg.store(Res_GetResMrgInstance());
        ASSERT_NE(g_pResourceMrg.load(), nullptr);
        g_pResourceMrg.load()->GetClientSettings(g_clientSettings);
    }
    static void TearDownTestSuite() { CClientApplication::GetInstance()->Shutdown(); }

    void SetUp() override
    {
        CUserObject* own = Own();
        own->userid = 1001;
        own->nickname = u"爱丽丝";
        own->password = "secret";
        own->nettype = 2;  // no navigation download
        own->level = 2;
        own->userlevel = 2;
        own->decocolorendtime.clear();
        g_clientSettings.levelNoticePeriod = 0;
        g_clientSettings.levelNoticeTotal = 0;
        g_blockFireworks = 0;
        g_blockGifts = 0;
        m_dir = fs::temp_directory_path() / ("orma_room_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        plat::SetMediaGraphFactory([this] { return std::make_unique<RecordingGraph>(m_graphs); });
    }
    void TearDown() override
    {
        m_frame.reset();
        m_room.reset();
        plat::SetMediaGraphFactory({});
        ::setenv("PATH", m_path.c_str(), 1);
        ::unsetenv("ORMA_FIREWORKS_PLAYER");
        fs::remove_all(m_dir);
    }

    static CUserObject* Own() { return CClientApplication::GetInstance()->OwnUser(); }

    // The frame as the login makes it, and the room 3001 "大厅" entered in it.
    CWndMainRoom* Enter()
    {
        m_frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
        m_room = std::make_unique<CClientRoomObject>(3001, nullptr);
        m_room->name = u"大厅";
        m_room->flags = kRoomFlagFreeMic;
        if (m_frame->CreateRoomWindow(m_room.get()) != 0) return nullptr;
        plat::ui::PumpMessages();
        return m_frame->RoomWindow();
    }

    void Advance(std::uint64_t ms)
    {
        m_clock.Advance(ms);
        plat::ui::PumpMessages();
    }

    static void Click(HWND parent, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(parent, id));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }

    // Presses `id` of `parent`, which runs `dialog` modally; `inside` acts on it once it shows.
    static void ClickIntoModal(HWND parent, int id, CWnd& dialog, const std::function<void(HWND)>& inside)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = plat::ui::PumpUntil([&] { return dialog.GetSafeHwnd() && ::IsWindowVisible(dialog.GetSafeHwnd()); },
                                        5000);
            if (shown) inside(dialog.GetSafeHwnd());
        });
        Click(parent, id);
        EXPECT_TRUE(shown);
    }

    static RECT InClient(HWND parent, HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(parent, &a);
        ScreenToClient(parent, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }

    static std::string PrivateText(CWndMainRoom* room)
    {
        return chattest::PaneBody(*room->ChatWindow()->GetPrivatePane()).text;
    }

    // A browser opener that only writes down what it was asked to open, first on PATH.
    fs::path InstallOpener()
    {
        const fs::path opened = m_dir / "opened.txt";
        const fs::path opener = m_dir / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
        return opened;
    }

    // A stub player that writes each argument on a line of `log` and then stops itself, so that
    // it runs (stopped) until the test ends it.
    fs::path InstallStubPlayer()
    {
        const fs::path log = m_dir / "player.log";
        const fs::path stub = m_dir / "player";
        std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string() << "'\nkill -STOP $$\n";
        fs::permissions(stub, fs::perms::owner_all);
        ::setenv("ORMA_FIREWORKS_PLAYER", stub.c_str(), 1);
        return log;
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
    std::unique_ptr<RecordingFrame> m_frame;
    std::unique_ptr<CClientRoomObject> m_room;
    fs::path m_dir;
    std::string m_path;
    GraphLog m_graphs;
};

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

TEST_F(RoomWindowTest, AMemberWithoutRight67KeepsSixVideoWindows)
{
    Own()->level = 2;  // right 67 with 6: not above the default
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->VideoWindowCount(), 6);
}

TEST_F(RoomWindowTest, ButtonsShowTheLobbyRunTheDialogsMinimiseMaximiseAndLeave)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const HWND hwnd = room->GetSafeHwnd();
    const HWND frame = m_frame->GetSafeHwnd();

    Click(hwnd, 1014);
    EXPECT_FALSE(room->IsWindowVisible());
    EXPECT_TRUE(m_frame->Lobby().IsWindowVisible());
    m_frame->ShowRoom();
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
    EXPECT_EQ(m_frame->RoomWindow(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(m_frame->Lobby().IsWindowVisible());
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
    std::vector<std::string> shows;
    for (int index = 1; index <= 3; ++index) {
        std::u16string file;
        ASSERT_TRUE(g_pResourceMrg.load()->GetFlashPath(file, index - 1));
        shows.push_back(plat::Utf16ToUtf8(file) + "?calias=bob \"<b>\"(" + std::to_string(2000 + index) +
                        ") 的烟花&text=hi; $(touch x) " + std::to_string(index));
        room->PlayFireworks(index, u"bob \"<b>\"", 2000 + index,
                            u"hi; $(touch x) " + plat::Utf8ToUtf16(std::to_string(index)));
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
        std::vector<std::string> expected(shows.begin(), shows.begin() + static_cast<long>(n) + 1);
        EXPECT_EQ(Lines(log), expected);
        // While the player runs, the next show waits.
        Advance(1000);
        EXPECT_EQ(room->FireworksPid(), pid);
        EXPECT_EQ(Lines(log).size(), n + 1);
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

TEST_F(RoomWindowTest, BalancesAreShownAndReadBack)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    bar.ShowMoney(5000);
    bar.ShowGiftMoney(120);
    EXPECT_EQ(bar.GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(), u"5000");
    EXPECT_EQ(bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(), u"120");
    EXPECT_EQ(bar.GetShownMoney(), 5000);
    EXPECT_EQ(bar.GetShownGiftMoney(), 120);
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

TEST_F(RoomWindowTest, RechargeOpensTheAddressWithTheIdPasswordDigestAndRoom)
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

TEST_F(RoomWindowTest, TheMicrophoneMenuChecksTheOwnSeatAndRefusesWhatIsNotAllowed)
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
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(plat::ui::PumpUntil([] { return !plat::ui::OpenMenuWindows().empty(); }, 5000));
        const HWND window = plat::ui::OpenMenuWindows().front();
        GetWindowRect(window, &popup);
        checked = (GetMenuState(menu, CWndRoomControl::kItemPublicMic, MF_BYCOMMAND) & MF_CHECKED) != 0;
        QWidget* w = plat::ui::WidgetForWindow(window);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
    });
    Click(bar.GetSafeHwnd(), CWndRoomControl::kMicButton);
    plat::ui::PumpMessages();
    EXPECT_TRUE(checked);
    EXPECT_EQ(popup.left, button.left);
    EXPECT_EQ(popup.bottom, button.top);
    EXPECT_EQ(bar.MicRequests(), 0);
    EXPECT_NE(PrivateText(room).find("您已经在公麦上了!"), std::string::npos);

    // Kind by kind, as the commands of the menu's items arrive.
    struct Case {
        int level;
        std::uint32_t roomFlags;
        UINT command;
        const char* line;  // null: handed to the frame
    };
    const Case cases[] = {
        {2, kRoomFlagFreeMic, 34466, nullptr},                     // private: right 12
        {2, kRoomFlagFreeMic, 34468, "对不起,您没有权限!"},        // friend: right 69 missing
        {2, 0, 34466, "房间当前禁止上麦，请与导播或管理员联系!"},  // no free microphone
        {2, 0, 34469, nullptr},                                    // leaving needs nothing
        {4, 0, 34466, nullptr},                                    // right 57: any room
        {1, kRoomFlagFreeMic, 34466, "对不起,您没有权限!"},        // a guest has no right 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Own()->level = c.level;
        m_room->flags = c.roomFlags;
        const int before = bar.MicRequests();
        ASSERT_TRUE(chattest::ResetPane(*room->ChatWindow()->GetPrivatePane()));
        bar.SendMessage(WM_COMMAND, c.command);
        if (c.line) {
            EXPECT_EQ(bar.MicRequests(), before);
            EXPECT_NE(PrivateText(room).find(c.line), std::string::npos);
        } else {
            EXPECT_EQ(bar.MicRequests(), before + 1);
            EXPECT_EQ(bar.LastMicKind(), static_cast<int>(c.command) - 34465);
        }
    }
}

TEST_F(RoomWindowTest, TheManagementDialogStaysAfterAClosedRunAndGoesWithTheRoom)
{
    Own()->level = 4;  // right 29
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    m_room->roomword1 = 77;
    m_room->shorttext = u"pw";
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = plat::ui::PumpUntil([&] { return bar.RoomManagerDialog() && bar.RoomManagerDialog()->IsModal(); }, 5000);
        if (ran) Click(bar.RoomManagerDialog()->GetSafeHwnd(), 1063);
    });
    Click(bar.GetSafeHwnd(), CWndRoomControl::kManageButton);
    EXPECT_TRUE(ran);
    EXPECT_NE(bar.RoomManagerDialog(), nullptr);
    EXPECT_EQ(bar.Properties().roomId, 3001u);
    EXPECT_EQ(bar.Properties().value2, 77u);
    EXPECT_EQ(bar.Properties().password, u"pw");
    EXPECT_EQ(bar.Properties().roomName, u"大厅");

    // The room closes while the dialog runs: its loop ends with 0 and the dialog goes after.
    // (Opened the way the frame opens it when the chat input asks.)
    ran = false;
    QTimer::singleShot(0, [&] {
        ran = plat::ui::PumpUntil([&] { return bar.RoomManagerDialog() && bar.RoomManagerDialog()->IsModal(); }, 5000);
        if (ran) room->CloseRoom();
    });
    bar.OnRoomManage();
    EXPECT_TRUE(ran);
    EXPECT_EQ(bar.RoomManagerDialog(), nullptr);
    EXPECT_EQ(room->ChatWindow(), nullptr);
    EXPECT_EQ(room->RoomObject(), nullptr);
}

TEST_F(RoomWindowTest, WithoutRight29TheManagementButtonGivesTheRefusalLine)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    Click(room->RoomControl().GetSafeHwnd(), CWndRoomControl::kManageButton);
    EXPECT_EQ(room->RoomControl().RoomManagerDialog(), nullptr);
    EXPECT_NE(PrivateText(room).find("对不起,您没有权限!"), std::string::npos);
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

TEST_F(RoomWindowTest, TheNavigationMenuOpensCentredUnderItsButtonAndItsCommandsOpenTheCaptionsLinks)
{
    const fs::path opened = InstallOpener();
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndRoomControl& bar = room->RoomControl();
    // Without entries the button shows nothing.
    Click(bar.GetSafeHwnd(), CWndRoomControl::kWebNavButton);
    EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());

    const fs::path file = m_dir / "webnavigate.xml";
    ASSERT_EQ(std::system((std::string(ORMA_PYTHON) + " " + ORMA_ROOM_NAV_MENU_FILE + " " + file.string()).c_str()), 0);
    ASSERT_EQ(m_frame->NavMenu().LoadFromXml(plat::Utf8ToUtf16(file.string())), 1);

    RECT button{};
    bar.GetDlgItem(CWndRoomControl::kWebNavButton)->GetWindowRect(&button);
    RECT popup{};
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(plat::ui::PumpUntil([] { return !plat::ui::OpenMenuWindows().empty(); }, 5000));
        const HWND window = plat::ui::OpenMenuWindows().front();
        GetWindowRect(window, &popup);
        QWidget* w = plat::ui::WidgetForWindow(window);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);  // "首页", command 8000
    });
    Click(bar.GetSafeHwnd(), CWndRoomControl::kWebNavButton);
    plat::ui::PumpMessages();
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

TEST_F(RoomWindowTest, TheIconButtonRunsTheIconExplanationWindow)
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
