// The chat window as a real window with its two real chat views (offscreen), over a real session
// logged in to the fake servers as alice and in room 3001. The application's main window is a
// recording window that answers the chat window's questions (0x7447, 0x7477) from a table.
//
// - Layout: a table of client heights gives every part's rectangle; drops of the split bars,
//   dragged with real mouse input, keep both bars inside their limits; the parts' colours.
// - Send rules and sending: each refusal's exact line in the private pane's page; an accepted
//   line reaches the fake room server byte for byte, and the own line shows.
// - Received records: the shared table (chat_received_rows.h), each row's line found in its pane.
// - Fixed lines in the pages, on a wall clock the test sets; the automatic reply.
#include "chat/chat_input_bar.h"
#include "chat/chat_markup.h"
#include "chat/chat_panes.h"
#include "chat/chat_sanitizer.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "skinui/skinkit/skin_loader.h"
#include "chat_layout_rows.h"
#include "chat_received_rows.h"
#include "chat_test_clock.h"
#include "chat_test_pack.h"
#include "chat_view_probe.h"
#include "recording_hosts.h"
#include "session_test_support.h"
#include "web_test_util.h"

#include "app/frame_messages.h"
#include "platform/base/ini.h"
#include "platform/ui/window_internal.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

namespace {

using chattest::ChildRect;
using chattest::kLayout;
using chattest::LayoutRow;
using chattest::SameRect;
using chattest::Str;

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string N(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

chattest::SteppedWallClock g_clock;

// ---- the world every test shares: program folder, fake servers, session, main window, chat ----

class World {
public:
    static World& Get()
    {
        static World* world = new World;
        return *world;
    }
    // The world under construction too (the main window's procedure runs while it is made).
    static World* s_current;
    bool ok = false;
    chattest::ProgramFolder folder;
    std::unique_ptr<sessiontest::FakeServer> server;
    CClientApplication app;
    HWND receiver = nullptr;
    HWND mainWindow = nullptr;
    HWND frame = nullptr;
    // Made once the program folder's skin colours are loaded (the window copies them when made).
    std::unique_ptr<CWndChatWindow> chat;
    testsupport::RecordingHosts hosts;
    std::map<UINT, DWORD> answers{{WM_PUBLIC_CHAT_FORBIDDEN, 1}, {WM_UI_RIGHTS_7477, 1}};
    std::vector<UINT> asked;

    CClientRoomObject* Room() { return app.RoomManager() ? app.RoomManager()->Room() : nullptr; }

private:
    World()
    {
        s_current = this;
        if (!folder.Load()) return;
        // The window's input bar is a skinned window.
        if (SkinKit::SetSkinPath() != 0) return;
        server = std::make_unique<sessiontest::FakeServer>();
        if (!server->ok()) return;
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            World& world = *World::s_current;
            auto it = world.answers.find(m);
            if (it != world.answers.end()) {
                world.asked.push_back(m);
                if (w) *reinterpret_cast<DWORD*>(w) = it->second;
                return 0;
            }
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"OrmaChatTestMainFrame";
        RegisterClassW(&wc);
        mainWindow = CreateWindowExW(0, u"OrmaChatTestMainFrame", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
        plat::ui::SetMainWindow(mainWindow);
        if (!EnterRoom()) return;
        // The members of the received table join the room (alice is its own member 1001).
        if (!chattest::AddMembers(*Room())) return;
        // The room's owner, as the room's properties report it.
        Room()->roomword2 = 1001;
        Room()->text14 = u"爱丽丝";
        frame = CreateWindowExW(0, LogClass(false), u"chat", WS_POPUP | WS_VISIBLE, 40, 40, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        chat = std::make_unique<CWndChatWindow>();
        chat->SetSession(&app);
        hosts.SetWindow(mainWindow);
        chat->SetHosts(&hosts, &hosts);
        if (!chat->Create(CWnd::FromHandle(frame), 1500)) return;
        chat->MoveWindow(0, 0, 640, 480);
        ok = plat::ui::PumpUntil(
            [this] {
                return chattest::PaneReady(*chat->GetPublicPane()) && chattest::PaneReady(*chat->GetPrivatePane());
            },
            60000);
    }

    // Logs alice in and enters room 3001, as the login window and the main frame do.
    bool EnterRoom()
    {
        int stage = 1;
        bool entered = false;
        receiver = plat::CreateMessageWindow([&, this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_NET_CONNECT_RESULT && w == 0) {
                if (stage == 1) app.InputMsg()->SendXmlLogin(0, u"alice", 0);
                if (stage == 2) {
                    app.RoomSession().state = kSessionStateLoggedIn;
                    app.InputMsg()->SendLoginRoom(u"MAC-1", 3001, u"");
                }
                return 0;
            }
            if (m == WM_LOGIN_REPLY && stage == 1) {
                delete[] reinterpret_cast<char16_t*>(w);
                stage = 2;
                return 0;
            }
            if (m == WM_ROOM_ENTERED) entered = true;
            if (m == WM_ROOM_CHAT_MESSAGE) {
                // Lines of the fake server reach the chat window as the frame would hand them.
                auto* record = reinterpret_cast<RoomChatRecord*>(l);
                if (chat && chat->GetSafeHwnd()) chat->ShowChatMessage(record, frame);
                delete record;
                return 0;
            }
            FreeSessionRecord(m, w, l);
            return DefWindowProcW(h, m, w, l);
        });
        if (!app.Init()) return false;
        app.SetReceiverWindow(receiver);
        app.OwnUser()->password = "secret";
        if (!app.LoginConnection()->Connect(static_cast<std::uint16_t>(server->loginPort()), sessiontest::Loopback()))
            return false;
        if (!plat::ui::PumpUntil([&] { return stage == 2; }, 30000)) return false;
        app.LoginConnection()->Close();
        if (!app.RoomConnection()->Connect(static_cast<std::uint16_t>(server->roomPort()), sessiontest::Loopback()))
            return false;
        return plat::ui::PumpUntil([&] { return entered && Room(); }, 30000);
    }
};

World* World::s_current = nullptr;

// What the page makes of `html` as a line of that kind: the sanitizer's output, parsed by the
// browser (read back through the isolated world).
std::string Parsed(CChatOutputPane& pane, const std::u16string& html, ChatLineKind kind)
{
    ChatSanitizerContext context;
    context.programFolder = W(World::Get().folder.path());
    std::u16string folder;
    if (IResourceMrg* mgr = g_pResourceMrg.load()) mgr->GetFlashPath(folder, 6);
    context.diceMoviePath = folder;
    return chattest::ParseInPane(pane, SanitizeChatHtml(html, kind, context));
}

class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(World::Get().ok) << (World::Get().server ? World::Get().server->Log() : "no server");
        chatsend::ForgetLastAccepted();
        World::Get().answers[WM_PUBLIC_CHAT_FORBIDDEN] = 1;
        World::Get().asked.clear();
        Own()->level = 4;
        g_clock.Later(5000);
    }
    CWndChatWindow& Chat() { return *World::Get().chat; }
    CUserObject* Own() { return World::Get().app.OwnUser(); }
    CChatOutputPane& Public() { return *Chat().GetPublicPane(); }
    CChatOutputPane& Private() { return *Chat().GetPrivatePane(); }
    // The DIVs of a pane once every line handed to it has been written.
    std::vector<chattest::PageDiv> Divs(CChatOutputPane& pane) { return chattest::PaneDivs(pane); }
};

// ---- layout ------------------------------------------------------------------------------------------

TEST_F(ChatWindowTest, PartsFollowTheTableAndViewsSitOnePixelInside)
{
    for (const LayoutRow& row : kLayout) {
        Chat().MoveWindow(0, 0, 640, row.height);
        plat::ui::PumpMessages();
        const HWND chat = Chat().GetSafeHwnd();
        EXPECT_TRUE(SameRect(ChildRect(chat, Public()), row.publicPane)) << row.height;
        EXPECT_TRUE(SameRect(ChildRect(chat, Chat().FirstBar()), row.firstBar)) << row.height;
        EXPECT_TRUE(SameRect(ChildRect(chat, Private()), row.privatePane)) << row.height;
        EXPECT_TRUE(SameRect(ChildRect(chat, Chat().SecondBar()), row.secondBar)) << row.height;
        EXPECT_TRUE(SameRect(ChildRect(chat, *Chat().GetInputPlace()), row.inputBar)) << row.height;
        for (CChatOutputPane* pane : {&Public(), &Private()}) {
            RECT paneRect{};
            pane->GetClientRect(&paneRect);
            const RECT view = ChildRect(pane->GetSafeHwnd(), chattest::PaneViewWindow(*pane));
            if (paneRect.right < 3 || paneRect.bottom < 3)
                EXPECT_TRUE(view.right <= view.left || view.bottom <= view.top) << row.height << ": " << Str(view);
            else
                EXPECT_TRUE(SameRect(view, RECT{1, 1, paneRect.right - 1, paneRect.bottom - 1}))
                    << row.height << ": " << Str(view);
        }
    }
    Chat().MoveWindow(0, 0, 640, 480);
    plat::ui::PumpMessages();
}

TEST_F(ChatWindowTest, DraggingTheBarsMovesThePanes)
{
    Chat().MoveWindow(0, 0, 640, 480);
    plat::ui::PumpMessages();
    const HWND chat = Chat().GetSafeHwnd();
    auto drag = [](CSkinSplitBar& bar, int dy) {
        QWidget* w = plat::ui::WidgetForWindow(bar.GetSafeHwnd());
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(300, 1));
        QTest::mouseMove(w, QPoint(300, 1 + dy));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(300, 1 + dy));
        plat::ui::PumpMessages();
    };
    // The first bar 100 pixels up: the drop point (its row 1) lands at 155.
    drag(Chat().FirstBar(), -100);
    EXPECT_EQ(Chat().BarPositions().first, 155);
    EXPECT_EQ(ChildRect(chat, Public()).bottom, 155);
    EXPECT_EQ(ChildRect(chat, Private()).top, 159);
    // Far down: held at its maximum of 375, which lies above the second bar.
    drag(Chat().FirstBar(), 400);
    EXPECT_EQ(Chat().BarPositions().first, 375);
    // The second bar far up: held at its minimum 25, above the first bar: it goes two widths
    // below the first (383), and the private pane between them is 4 pixels high.
    drag(Chat().SecondBar(), -450);
    EXPECT_EQ(Chat().BarPositions().second, 383);
    EXPECT_EQ(ChildRect(chat, Private()).bottom - ChildRect(chat, Private()).top, 4);
    // A size change shares the height out again.
    Chat().MoveWindow(0, 0, 640, 300);
    Chat().MoveWindow(0, 0, 640, 480);
    plat::ui::PumpMessages();
    EXPECT_EQ(Chat().BarPositions().first, 254);
    EXPECT_EQ(Chat().BarPositions().second, 401);
}

TEST_F(ChatWindowTest, ColoursOfTheWindowThePanesAndTheBars)
{
    Chat().MoveWindow(0, 0, 640, 480);
    plat::ui::PumpMessages();
    const QImage shot = plat::ui::GrabClient(Chat().GetSafeHwnd());
    auto rgb = [](COLORREF c) { return static_cast<unsigned>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    const unsigned line = rgb(g_skinColors[CHAT_WND_LINE]);
    const unsigned back = rgb(g_skinColors[CHAT_WND_BG]);
    const unsigned split = rgb(g_skinColors[CHAT_SPLIT_BAR_BG]);
    ASSERT_NE(line, back);
    // The window's own row under the input bar.
    EXPECT_EQ(shot.pixel(320, 479) & 0xFFFFFF, back);
    // The panes' frames: their first and last rows and columns.
    for (const RECT& r : {RECT{0, 0, 640, 254}, RECT{0, 258, 640, 401}}) {
        EXPECT_EQ(shot.pixel(320, r.top) & 0xFFFFFF, line) << Str(r);
        EXPECT_EQ(shot.pixel(320, r.bottom - 1) & 0xFFFFFF, line) << Str(r);
        EXPECT_EQ(shot.pixel(0, (r.top + r.bottom) / 2) & 0xFFFFFF, line) << Str(r);
        EXPECT_EQ(shot.pixel(639, (r.top + r.bottom) / 2) & 0xFFFFFF, line) << Str(r);
    }
    // The bars.
    EXPECT_EQ(shot.pixel(320, 255) & 0xFFFFFF, split);
    EXPECT_EQ(shot.pixel(320, 402) & 0xFFFFFF, split);
    // A pane too small for its view shows its frame over the background.
    Chat().MoveWindow(0, 0, 640, 20);
    plat::ui::PumpMessages();
    const QImage small = plat::ui::GrabClient(Chat().GetSafeHwnd());
    EXPECT_EQ(small.pixel(320, 10) & 0xFFFFFF, line);
    EXPECT_EQ(small.pixel(320, 12) & 0xFFFFFF, line);
    Chat().MoveWindow(0, 0, 640, 480);
    plat::ui::PumpMessages();
}

// ---- send rules and sending ------------------------------------------------------------------------

TEST_F(ChatWindowTest, RefusalsShowTheirExactLineInThePrivatePane)
{
    World& world = World::Get();
    struct Case {
        const char* name;
        int level;
        std::int32_t receiver;
        BOOL privateLine;
        DWORD answer;
        std::function<void()> before;
        std::u16string line;  // empty: no line
        int kind;
    };
    const std::u16string section = chatsend::RoomUserSection(3001, 1001);
    const std::u16string ini = chatsend::UserSettingsFile();
    auto mute = [&](std::int64_t ago) {
        return [=, &section, &ini] {
            const std::string t = std::to_string(g_clock.WallMs() / 1000 - ago);
            WritePrivateProfileStringW(section.c_str(), u"fbd", u"1", ini.c_str());
            WritePrivateProfileStringW(section.c_str(), u"fbtime", W(t).c_str(), ini.c_str());
            WritePrivateProfileStringW(section.c_str(), u"fbroom", u"3001", ini.c_str());
        };
    };
    const Case cases[] = {
        {"right_2", 1, 0, FALSE, 1, nullptr, chatsend::kNeedRightToEveryone, 2},
        {"right_3", 1, 1002, TRUE, 1, nullptr, chatsend::kNeedRightToMember, 2},
        {"main_frame_says_no", 2, 0, FALSE, 0, nullptr, u"", 0},
        {"muted_599", 2, 0, FALSE, 1, mute(599), chatsend::kStillMuted, 1},
        {"muted_600", 2, 0, FALSE, 1, mute(600), chatsend::kStillMuted, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Own()->level = c.level;
        world.answers[WM_PUBLIC_CHAT_FORBIDDEN] = c.answer;
        if (c.before) c.before();
        const std::size_t before = Divs(Private()).size();
        const std::size_t sent = world.server->Received("room", 0x102E).size();
        EXPECT_FALSE(Chat().SendChat(world.frame, u"hi", c.privateLine, c.receiver, u"hi", 42));
        const auto divs = Divs(Private());
        if (c.line.empty()) {
            EXPECT_EQ(divs.size(), before);
        } else {
            ASSERT_EQ(divs.size(), before + 1);
            const std::u16string shown = c.kind == 1 ? chatlines::SystemLine(c.line) : c.line;
            EXPECT_EQ(divs.back().html, Parsed(Private(), shown, ChatLineKind::System));
        }
        EXPECT_EQ(world.server->Received("room", 0x102E).size(), sent);
    }
    WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, ini.c_str());
}

// The body of a chat request as the room server received it.
struct Request {
    std::uint32_t room, type, sender, receiver, zero, number;
    std::string text;
};
Request Decode(const std::string& m)
{
    auto word = [&m](size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(m[at]) | static_cast<unsigned char>(m[at + 1]) << 8 |
            static_cast<unsigned char>(m[at + 2]) << 16 | static_cast<unsigned char>(m[at + 3]) << 24);
    };
    Request r{word(8), word(12), word(16), word(20), word(1424), word(1428), {}};
    r.text = m.substr(24, m.find('\0', 24) - 24);
    return r;
}

TEST_F(ChatWindowTest, AnAcceptedLineReachesTheServerByteForByteAndShowsTheOwnLine)
{
    World& world = World::Get();
    const std::size_t sent = world.server->Received("room", 0x102E).size();
    // The line goes at the start of a second: the flood rule counts whole seconds.
    g_clock.Later(1000 - g_clock.WallMs() % 1000);
    // A muted member whose mute ended 601 seconds ago: the line passes and the ini forgets.
    const std::u16string section = chatsend::RoomUserSection(3001, 1001);
    const std::u16string ini = chatsend::UserSettingsFile();
    const std::string t = std::to_string(g_clock.WallMs() / 1000 - 601);
    WritePrivateProfileStringW(section.c_str(), u"fbd", u"1", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"fbtime", W(t).c_str(), ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"fbroom", u"3001", ini.c_str());
    ASSERT_TRUE(Chat().SendChat(world.frame, u"你好 &amp; <b>", TRUE, 1002, u"你好 &amp; &lt;b&gt;", 424242));
    EXPECT_EQ(GetPrivateProfileIntW(section.c_str(), u"fbd", -1, ini.c_str()), 0u);
    // This line's request, not an earlier case's relay in the same server's log.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return world.server->Received("room", 0x102E).size() == sent + 1; }, 20000));
    const auto requests = world.server->Received("room", 0x102E);
    ASSERT_EQ(requests.size(), sent + 1);
    const std::string& m = requests.back();
    ASSERT_EQ(m.size(), 1432u);
    EXPECT_EQ(m.substr(0, 4), std::string("\x98\x05\x2e\x10", 4));
    const Request r = Decode(m);
    EXPECT_EQ(r.room, 3001u);
    EXPECT_EQ(r.type, 2u);
    EXPECT_EQ(r.sender, 1001u);
    EXPECT_EQ(r.receiver, 1002u);
    EXPECT_EQ(r.text, "你好 &amp; <b>");
    EXPECT_EQ(m[24 + r.text.size()], '\0');
    EXPECT_EQ(r.zero, 0u);
    EXPECT_EQ(r.number, 424242u);
    // The own line in the private pane.
    const auto divs = Divs(Private());
    ASSERT_FALSE(divs.empty());
    EXPECT_EQ(divs.back().html, Parsed(Private(),
                                       u"<font color=red>你</font> 对 <a style='color:#0066CC' href=ormaid://1002 "
                                       u"oncontextmenu=getMousePoint('1002')>Bob</a>悄悄的说:你好 &amp; &lt;b&gt;",
                                       ChatLineKind::Member));

    // Within the second: refused as flooding, nothing sent.
    g_clock.Later(999);
    EXPECT_FALSE(Chat().SendChat(world.frame, u"again", FALSE, 0, u"again", 7));
    EXPECT_EQ(Divs(Private()).back().html,
              Parsed(Private(), chatlines::SystemLine(chatsend::kFlood), ChatLineKind::System));
    // A second later, a line to everyone.
    g_clock.Later(1);
    ASSERT_TRUE(Chat().SendChat(world.frame, u"大家好", FALSE, 0, u"大家好", 8));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return world.server->Received("room", 0x102E).size() == sent + 2; }, 20000));
    const Request all = Decode(world.server->Received("room", 0x102E).back());
    EXPECT_EQ(all.type, 1u);
    EXPECT_EQ(all.receiver, 0u);
    EXPECT_EQ(all.number, 8u);
    EXPECT_EQ(Divs(Private()).back().html,
              Parsed(Private(), u"<font color=red> 你 </font>对<font color=#0066CC> [大家] </font>说:大家好",
                     ChatLineKind::Member));
}

// ---- received records ------------------------------------------------------------------------------

class ReceivedInTheWindow : public ChatWindowTest, public ::testing::WithParamInterface<chattest::Row> { };

TEST_P(ReceivedInTheWindow, LandInTheirPane)
{
    const chattest::Row& row = GetParam();
    Chat().m_blockDice = row.dice ? 1 : 0;
    Chat().m_blockGuestChat = row.guests ? 1 : 0;
    RoomChatRecord record;
    record.kind = row.kind;
    record.senderId = row.sender;
    record.word48 = row.receiver;
    record.text = W(row.text);
    record.word1452 = 5;
    const std::size_t publicBefore = Divs(Public()).size(), privateBefore = Divs(Private()).size();
    Chat().ShowChatMessage(&record, World::Get().frame);
    const auto publicNow = Divs(Public());
    const auto privateNow = Divs(Private());
    Chat().m_blockDice = 0;
    Chat().m_blockGuestChat = 0;
    if (row.pane == 0) {
        EXPECT_EQ(publicNow.size(), publicBefore);
        EXPECT_EQ(privateNow.size(), privateBefore);
        return;
    }
    std::u16string folder;
    ASSERT_TRUE(g_pResourceMrg.load()->GetFlashPath(folder, 6));
    const std::string expected = chattest::Fill(
        row.expected,
        [](int level) {
            return N(FileUrlOfPath(W(World::Get().folder / ("resource/level/" + std::to_string(level) + ".gif"))));
        },
        N(folder));
    const bool toPublic = row.pane == 1;
    const auto& divs = toPublic ? publicNow : privateNow;
    ASSERT_EQ(divs.size(), (toPublic ? publicBefore : privateBefore) + 1);
    EXPECT_EQ((toPublic ? privateNow : publicNow).size(), toPublic ? privateBefore : publicBefore);
    const bool system = std::string(row.text).rfind("//sys:", 0) == 0 && row.sender == 0;
    EXPECT_EQ(divs.back().html, Parsed(toPublic ? Public() : Private(), W(expected),
                                       system ? ChatLineKind::System : ChatLineKind::Member));
}

INSTANTIATE_TEST_SUITE_P(Chat, ReceivedInTheWindow, ::testing::ValuesIn(chattest::Rows()),
                         [](const ::testing::TestParamInfo<chattest::Row>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ChatWindowTest, TheBlacklistNoteKeepsTheRunnerInTheIni)
{
    RoomChatRecord record;
    record.kind = 1;
    record.text = u"//sys:<{blacklist nuserid=1001;runnerid=4711;}>已处理";
    Chat().ShowChatMessage(&record, World::Get().frame);
    EXPECT_EQ(GetPrivateProfileIntW(chatsend::RoomUserSection(3001, 1001).c_str(), u"blrunnerid", 0,
                                    chatsend::UserSettingsFile().c_str()),
              4711u);
    // The runner id read back by an independent reader of the file.
    const std::string text = chattest::ReadFileText(World::Get().folder.IniFile());
    EXPECT_NE(text.find("[30011001]"), std::string::npos) << text;
    EXPECT_NE(text.find("blrunnerid=4711"), std::string::npos) << text;
}

// ---- fixed lines --------------------------------------------------------------------------------

const auto Local = chattest::LocalSeconds;

TEST_F(ChatWindowTest, SystemNoticesAndTheContestLineOnBothEndsOfItsDates)
{
    struct Case {
        std::int64_t at;
        bool contest;
    };
    const Case cases[] = {{Local(2008, 10, 22, 23, 59, 59), false},
                          {Local(2008, 10, 23, 0, 0, 0), true},
                          {Local(2008, 11, 6, 0, 0, 0), true},
                          {Local(2008, 11, 6, 0, 0, 1), false}};
    for (const Case& c : cases) {
        g_clock.SetWallSeconds(c.at);
        chattest::ResetPane(Private());
        Chat().ShowSystemNotices();
        const std::string body = chattest::PaneBody(Private()).text;
        SCOPED_TRACE(body);
        EXPECT_NE(body.find("【系统公告】需要购买VIP或者充点卡的用户请向房间中的代理 爱丽丝  1001 咨询购买！"),
                  std::string::npos);
        EXPECT_NE(body.find("【系统公告】本站为绿色站,请文明聊天遵守房间规定，具体参看"), std::string::npos);
        EXPECT_NE(body.find("【系统公告】每天消费满100万K币，即可获得银宝箱"), std::string::npos);
        EXPECT_EQ(body.find("【系统公告】超级主持大赛火热进行中") != std::string::npos, c.contest);
    }
    g_clock.SetWallSeconds(Local(2026, 1, 1, 12, 0, 0));
}

TEST_F(ChatWindowTest, EntryLinesByRightsTheSettingsFlagAndTheBuiltInLine)
{
    CClientRoomObject* room = World::Get().Room();
    struct Case {
        std::int32_t id;
        int level;
        int hidden;
        BYTE flag;
        const char* text;  // null: no line
    };
    const Case cases[] = {
        {1011, 1, 0, 0, "【系统】游客(1011) 进入房间!"},           // template "0": the built-in line
        {1002, 2, 0, 0, "【系统】Bob(1002) 进入房间"},             // the pack's line
        {1007, 7, 0, 0, nullptr},                                  // no right 63
        {1002, 2, 1, 0, nullptr},                                  // hidden
        {1002, 2, 0, 1, nullptr},                                  // the flag, without right 21
        {1005, 3, 0, 1, "【系统】VIP会员 <b>Eve</b>(1005) 驾到"},  // right 21
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CRefPtr<CUserObject> user = room->GetUser(c.id);
        ASSERT_TRUE(user);
        const int level = user->level, hidden = user->ishide;
        user->level = c.level;
        user->ishide = c.hidden;
        g_clientSettings.pref17658 = c.flag;
        const std::size_t before = Divs(Public()).size();
        Chat().ShowUserEnter(user.Get());
        const auto divs = Divs(Public());
        user->level = level;
        user->ishide = hidden;
        g_clientSettings.pref17658 = 0;
        if (!c.text) {
            EXPECT_EQ(divs.size(), before);
            continue;
        }
        ASSERT_EQ(divs.size(), before + 1);
        EXPECT_EQ(divs.back().text, c.text) << divs.back().html;
    }
}

TEST_F(ChatWindowTest, NoticeWhisperToSelfAndTheWelcomeLineAfterClearing)
{
    CClientRoomObject* room = World::Get().Room();
    room->roomword2 = 1005;
    room->text14 = u"<b>Eve</b>";
    room->text4 = u"欢迎<光临>";
    Chat().ShowRoomNotice();
    EXPECT_EQ(Divs(Public()).back().text, "【房间公告】请文明聊天");
    Chat().ShowWhisperToSelf();
    EXPECT_EQ(Divs(Private()).back().text, "<b>Eve</b>(1005) 在 你 耳边悄悄地说：欢迎<光临>");
    Chat().ClearPublicPane();
    const chattest::PageDiv body = chattest::PaneBody(Public());
    EXPECT_TRUE(Divs(Public()).empty());
    EXPECT_EQ(
        body.text,
        "【系统】公告：欢迎来到本房间，本房间房主是 <b>Eve</b>  1005，本房间长期招聘美女主持，有意者请与房主联系，"
        "祝朋友们在这里玩得开心，愉快！");
    room->roomword2 = 1001;
    room->text14 = u"爱丽丝";
    room->text4.clear();
}

// ---- the automatic reply -----------------------------------------------------------------------

class ReplyBar : public IChatInputBar {
public:
    const std::u16string* GetReplyText() const override { return on ? &text : nullptr; }
    bool IsCustomReply() const override { return custom; }
    bool IsAutoScrollChecked() const override { return true; }
    void SelectChatTarget(std::int32_t userId, const std::u16string&) override { target = userId; }
    void OnReplyChoice(std::uintptr_t item) override { choice = item; }
    void RemoveChatTarget(std::int32_t) override { }
    bool on = true, custom = true;
    std::u16string text;
    std::int32_t target = 0;
    std::uintptr_t choice = 0;
};

TEST_F(ChatWindowTest, AutoReplyAnswersAPrivateLineEscapedWithTheNewNumber)
{
    World& world = World::Get();
    ReplyBar bar;
    bar.text = u"不在 <i>{!2-5-*#$bo@&*!}";
    Chat().SetInputBar(&bar);
    const std::size_t sent = world.server->Received("room", 0x102E).size();
    RoomChatRecord record;
    record.kind = 2;
    record.senderId = 1002;
    record.word48 = 1001;
    record.text = u"在吗";
    Chat().ShowChatMessage(&record, world.frame);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return world.server->Received("room", 0x102E).size() == sent + 1; }, 20000));
    const Request r = Decode(world.server->Received("room", 0x102E).back());
    EXPECT_EQ(r.type, 2u);
    EXPECT_EQ(r.receiver, 1002u);
    EXPECT_EQ(r.text, "不在 &lt;i&gt;{!2-5-" + std::to_string(r.number) + "!}");
    // A line not to the member, or with the reply off: no reply.
    g_clock.Later(2000);
    record.word48 = 0;
    record.kind = 1;
    Chat().ShowChatMessage(&record, world.frame);
    bar.on = false;
    record.word48 = 1001;
    Chat().ShowChatMessage(&record, world.frame);
    Divs(Private());
    EXPECT_EQ(world.server->Received("room", 0x102E).size(), sent + 1);
    // The chat window hands the main frame's reply choice and the chat target to the bar.
    SendMessageW(Chat().GetSafeHwnd(), WM_CHAT_WINDOW_CMD, 2007, 0);
    EXPECT_EQ(bar.choice, 2007u);
    Chat().SetChatTarget(1005, u"Eve");
    EXPECT_EQ(bar.target, 1005);
    EXPECT_EQ(Chat().AskMainFrame7477(), 1u);
    world.answers[WM_UI_RIGHTS_7477] = 0;
    EXPECT_EQ(Chat().AskMainFrame7477(), 0u);
    world.answers[WM_UI_RIGHTS_7477] = 1;
    Chat().SetInputBar(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    plat::SetClock(&g_clock);
    const int result = webtest::RunBrowserTests(argc, argv);
    plat::SetClock(nullptr);
    return result;
}
