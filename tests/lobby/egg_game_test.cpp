// The game popup and the registry of game windows with the generated skin and the real engine
// (offscreen), against the web fixture: the caption placed by the window font's metrics, the
// game's own size, the buttons clicked with real mouse events, the consumed messages, and the
// registry's refusals, replacements and destruction (the layer's window count comes back).
#include "web_test_util.h"

#include "community_web_client.h"

#include "lobby/web_game_windows.h"
#include "lobby/key_value_text.h"
#include "session/user_object.h"
#include "lobby/wnd_egg_game.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/web/variant.h"
#include "skinui/skinkit/skin_loader.h"

#include <QUrlQuery>

using namespace webtest;

namespace {

CommunityWeb* g_web = nullptr;

// The lobby's stand-in: the owner of the popups.
struct OwnerWindow {
    CWnd wnd;
    OwnerWindow() { wnd.CreateEx(0, u"STATIC", u"lobby", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0); }
    ~OwnerWindow()
    {
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }
};

void ClickControl(HWND window, int id)
{
    QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(window, id));
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

CRect WindowRectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return CRect(r);
}

class EggGame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SkinKit::SetSkinPath(), 0);
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
        ASSERT_TRUE(g_web->Route("/game.htm", R"({"body": "<html><body><p id='game'>game</p></body></html>"})"));
        ASSERT_TRUE(g_web->Route("/exchange.htm", R"({"body": "<p>exchange</p>"})"));
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
    }
    void SetUp() override { windowsBefore = plat::ui::LiveWindowCount(); }
    void TearDown() override { plat::ui::FlushDestroyedWidgets(); }

    WebGameWindowRequest Request(const std::u16string& name = u"egg")
    {
        WebGameWindowRequest r;
        r.userId = 10001;
        r.owner = &owner.wnd;
        r.name = name;
        r.title = u"砸金蛋---演示(10001)";
        r.width = 410;
        r.height = 335;
        r.baseAddress = g_web->Url("/game.htm?from=nav");
        r.secondAddress = g_web->Url("/exchange.htm");
        r.passwordDigest = "0123456789abcdef0123456789abcdef";
        r.playerType = 1;
        r.loginTicket = u"tick et+/票";
        r.sessionKey = u"k&ey=1";
        return r;
    }

    int GameRequests() const { return g_web->Count(QStringLiteral("/game.htm")); }

    int windowsBefore = 0;
    OwnerWindow owner;
};

TEST_F(EggGame, OpensAtItsSizeCentredWithCaptionPlacedByTheFontMetrics)
{
    WebWindowRegistry registry;
    const int before = GameRequests();
    CWndEggGame* game = OpenWebGameWindow(registry, Request());
    ASSERT_NE(game, nullptr);
    const HWND hwnd = game->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(registry.Find(u"egg"), game);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 0x92000000u, 0x92000000u);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    EXPECT_EQ(WindowTextOf(hwnd), u"砸金蛋---演示(10001)");

    // The game's own size, width and height kept apart, centred on the screen's work area.
    const CRect r = WindowRectOf(hwnd);
    EXPECT_EQ(r.Width(), 410);
    EXPECT_EQ(r.Height(), 335);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(r.left, work.left + ((work.right - work.left) - 410) / 2);
    EXPECT_EQ(r.top, work.top + ((work.bottom - work.top) - 335) / 2);

    // The browser fills the game area: 5 pixels of frame, a 30-pixel title band.
    const HWND browser = game->Browser().GetSafeHwnd();
    ASSERT_TRUE(IsWindow(browser));
    RECT b{};
    GetWindowRect(browser, &b);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&b), 2);
    EXPECT_EQ(CRect(b), CRect(5, 30, 405, 330));

    // The caption: left 25, top 3, 2 x (length x average width) - 25 wide, height + 2 high, by the
    // metrics of the window's font.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = nullptr;
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    ASSERT_GT(tm.tmAveCharWidth, 0);
    const int length = static_cast<int>(std::u16string(u"砸金蛋---演示(10001)").size());
    RECT c{};
    const HWND caption = GetDlgItem(hwnd, CWndEggGame::kCaption);
    GetWindowRect(caption, &c);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&c), 2);
    EXPECT_EQ(CRect(c), CRect(25, 3, 25 + 2 * length * tm.tmAveCharWidth - 25, 3 + tm.tmHeight + 2));
    EXPECT_EQ(WindowTextOf(caption), u"砸金蛋---演示(10001)");
    // A title too short for the formula gives an empty caption, never a negative width.
    EXPECT_EQ(game->SetCaption(u"x"), 1);
    GetWindowRect(caption, &c);
    EXPECT_EQ(c.right - c.left, std::max(0, 2 * tm.tmAveCharWidth - 25));

    // The game page with the login data, the ticket and key URL-encoded as UTF-8.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return GameRequests() > before; }, kLoadMs));
    const auto requests = g_web->Requests();
    QString query;
    for (const auto& q : requests)
        if (q.path == "/game.htm") query = q.query;
    EXPECT_EQ(query.toStdString(), "from=nav&userid=10001&pass=0123456789abcdef0123456789abcdef&playerType=1"
                                   "&loginticket=tick+et%2B%2F%E7%A5%A8&skey=k%26ey%3D1");
}

TEST_F(EggGame, ButtonsCloseOpenTheExchangePageAndRefresh)
{
    WebWindowRegistry registry;
    const int before = GameRequests();
    CWndEggGame* game = OpenWebGameWindow(registry, Request());
    ASSERT_NE(game, nullptr);
    const HWND hwnd = game->GetSafeHwnd();
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return GameRequests() == before + 1; }, kLoadMs));

    // The page's own navigations are let through: the handler answers 1, the flag stays clear.
    BOOL cancel = FALSE;
    const std::u16string next = u"http://127.0.0.1/next";
    VARIANT url = MakeTextVariant(next);
    EXPECT_EQ(SendMessageW(hwnd, WM_WEB_NAVIGATE, reinterpret_cast<WPARAM>(&cancel), reinterpret_cast<LPARAM>(&url)),
              1);
    EXPECT_EQ(cancel, FALSE);

    ClickControl(hwnd, CWndEggGame::kRefreshButton);
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return GameRequests() == before + 2; }, kLoadMs));

    const std::string callsBefore = DesktopCalls();
    ClickControl(hwnd, CWndEggGame::kExchangeButton);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return DesktopCalls().size() > callsBefore.size(); }, 10000));
    EXPECT_EQ(DesktopCalls().substr(callsBefore.size()), "xdg-open " + Narrow(g_web->Url("/exchange.htm")) + "\n");

    ClickControl(hwnd, CWndEggGame::kCloseButton);
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return !IsWindow(hwnd); }, 5000));
    // The closed window's object stays the registry's, without a window, until it goes.
    EXPECT_EQ(registry.Find(u"egg"), game);
    EXPECT_EQ(game->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(registry.DestroyAll());
    EXPECT_EQ(registry.Find(u"egg"), nullptr);
    EXPECT_FALSE(registry.DestroyAll());
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
}

TEST_F(EggGame, ExchangeButtonOpensOnlyWebPagesAndRefreshNeedsTheBrowser)
{
    WebWindowRegistry registry;
    WebGameWindowRequest r = Request();
    r.secondAddress = u"file:///etc/passwd";
    CWndEggGame* game = OpenWebGameWindow(registry, r);
    ASSERT_NE(game, nullptr);
    const HWND hwnd = game->GetSafeHwnd();
    ASSERT_TRUE(
        plat::ui::PumpUntil([&] { return game->Browser().GetContentBrowser().GetLocationURL().size() > 0; }, kLoadMs));
    const std::string callsBefore = DesktopCalls();
    ClickControl(hwnd, CWndEggGame::kExchangeButton);
    plat::ui::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(DesktopCalls(), callsBefore);

    // Without its browser the refresh does nothing.
    const int requests = GameRequests();
    game->Browser().DestroyWindow();
    ClickControl(hwnd, CWndEggGame::kRefreshButton);
    plat::ui::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(GameRequests(), requests);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(EggGame, SizesBelowTheBackgroundEndAtTheBackgroundAndStayForced)
{
    // 1 x 1 of game asks for less than the skin's background: the skin's minimum wins, once,
    // without the size handler chasing its own resize.
    WebWindowRegistry registry;
    WebGameWindowRequest r = Request();
    r.width = 11;
    r.height = 36;
    CWndEggGame* small = OpenWebGameWindow(registry, r);
    ASSERT_NE(small, nullptr);
    const SIZE minimum = small->MinimumSize();
    EXPECT_GT(minimum.cx, 11);
    EXPECT_EQ(WindowRectOf(small->GetSafeHwnd()).Width(), minimum.cx);
    EXPECT_EQ(WindowRectOf(small->GetSafeHwnd()).Height(), minimum.cy);

    // A resize from outside is answered by the stored size at (0, 0).
    r.name = u"big";
    r.width = 500;
    r.height = 300;
    CWndEggGame* big = OpenWebGameWindow(registry, r);
    ASSERT_NE(big, nullptr);
    SetWindowPos(big->GetSafeHwnd(), nullptr, 40, 50, 600, 420, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(WindowRectOf(big->GetSafeHwnd()), CRect(0, 0, 500, 300));
}

// The layer's message loop pre-translates input only (posted messages go straight to their
// window), so the chain is offered the messages here as the loop would offer them.
TEST_F(EggGame, DropsAndThePrivateMessageAreConsumed)
{
    CWndEggGame game(&owner.wnd);
    game.SetWindowSize(300, 200);
    game.SetPageUrl(nullptr);
    EXPECT_EQ(game.PageUrl(), u"about:blank");
    game.SetSecondUrl(nullptr);
    EXPECT_EQ(game.SecondUrl(), u"about:blank");
    ASSERT_TRUE(game.Create(1206, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr));
    EXPECT_TRUE(game.IsCreated());
    for (UINT message : {0x0233u, 0x0700u}) {
        MSG m{game.GetSafeHwnd(), message, 0, 0, 0, {}};
        EXPECT_TRUE(game.PreTranslateMessage(&m)) << message;
    }
    MSG other{game.GetSafeHwnd(), 0x0701, 0, 0, 0, {}};
    EXPECT_FALSE(game.PreTranslateMessage(&other));
}

struct RefusalRow {
    const char* name;
    std::function<void(WebGameWindowRequest&)> change;
};

TEST_F(EggGame, RegistryRefusalsReplacementsAndDestruction)
{
    const std::vector<RefusalRow> rows = {
        {"user id 0", [](auto& r) { r.userId = 0; }},
        {"negative user id", [](auto& r) { r.userId = -5; }},
        {"no owner", [](auto& r) { r.owner = nullptr; }},
        {"empty name", [](auto& r) { r.name.clear(); }},
        {"empty title", [](auto& r) { r.title.clear(); }},
        {"empty page", [](auto& r) { r.baseAddress.clear(); }},
        {"width 0", [](auto& r) { r.width = 0; }},
        {"height 0", [](auto& r) { r.height = 0; }},
        {"negative height", [](auto& r) { r.height = -35; }},
        {"page not on the web", [](auto& r) { r.baseAddress = u"file:///etc/passwd?"; }},
        {"script page", [](auto& r) { r.baseAddress = u"javascript:alert(1)//"; }},
    };
    {
        WebWindowRegistry registry;
        for (const auto& row : rows) {
            WebGameWindowRequest r = Request();
            row.change(r);
            EXPECT_EQ(OpenWebGameWindow(registry, r), nullptr) << row.name;
            EXPECT_EQ(registry.Size(), 0u) << row.name;
            EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore) << row.name;
        }
        EXPECT_FALSE(registry.Register(u"", nullptr));
        EXPECT_FALSE(registry.Register(u"x", nullptr));
        EXPECT_FALSE(registry.DestroyAll());

        // Upper-case schemes are web pages too.
        WebGameWindowRequest upper = Request(u"upper");
        upper.baseAddress = u"HTTP://127.0.0.1:" + Wide(std::to_string(g_web->Port())) + u"/game.htm?";
        EXPECT_NE(OpenWebGameWindow(registry, upper), nullptr);

        // A second window under a name takes the entry; the first stays open, no longer reached.
        CWndEggGame* first = OpenWebGameWindow(registry, Request(u"egg"));
        CWndEggGame* second = OpenWebGameWindow(registry, Request(u"egg"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(registry.Find(u"egg"), second);
        EXPECT_EQ(registry.Find(u"EGG"), nullptr);
        EXPECT_TRUE(IsWindow(first->GetSafeHwnd()));
        EXPECT_EQ(plat::ui::LiveWindowCount() > windowsBefore, true);
        // Closing the first by its button leaves the registry's objects alone.
        const HWND firstWindow = first->GetSafeHwnd();
        ClickControl(firstWindow, CWndEggGame::kCloseButton);
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return !IsWindow(firstWindow); }, 5000));
        // The registry goes with its scope: every window destroyed once, every object deleted.
    }
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
}

// A game link's key/value text as the navigation page sends it: which ones open a window, at
// which size, under which caption.
TEST_F(EggGame, GameLinkTextsOpenOnlyAWholeWebGame)
{
    CUserObject member(10001);
    member.nickname = u"演示";
    member.password = "demo123";
    const std::u16string page = g_web->Url("/game.htm?game=egg");
    struct Row {
        const char* name;
        std::u16string text;
        bool opens;
    };
    const std::u16string tail = u"^gameurl^" + page + u"^exchangeurl^" + g_web->Url("/exchange.htm");
    const std::vector<Row> rows = {
        {"whole", u"gamekey^egg^gametitle^砸金蛋^width^400^height^300" + tail, true},
        {"no gameurl", u"gamekey^egg^gametitle^砸金蛋^width^400^height^300", false},
        {"no game key", u"gametitle^砸金蛋^width^400^height^300" + tail, false},
        {"width 0", u"gamekey^egg^gametitle^砸金蛋^width^0^height^300" + tail, false},
        {"no height", u"gamekey^egg^gametitle^砸金蛋^width^400" + tail, false},
        {"negative width", u"gamekey^egg^gametitle^砸金蛋^width^-5^height^300" + tail, false},
        {"beyond a window", u"gamekey^egg^gametitle^砸金蛋^width^99999999999^height^300" + tail, false},
        {"file page", u"gamekey^egg^gametitle^砸金蛋^width^400^height^300^gameurl^file:///etc/passwd", false},
        {"ftp page", u"gamekey^egg^gametitle^砸金蛋^width^400^height^300^gameurl^ftp://127.0.0.1/x", false},
    };
    CKeyValueText link;
    ASSERT_EQ(link.SetDelimiters(u"{[^\r\n]+}\r\n"), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WebWindowRegistry registry;
        link.Parse(row.text);
        CWndEggGame* game = OpenFlashGameWindow(registry, &owner.wnd, link, member);
        EXPECT_EQ(game != nullptr, row.opens);
        if (!game) {
            EXPECT_EQ(registry.Size(), 0u);
            EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
            continue;
        }
        RECT r{};
        GetWindowRect(game->GetSafeHwnd(), &r);
        EXPECT_EQ(r.right - r.left, 410);
        EXPECT_EQ(r.bottom - r.top, 335);
        char16_t caption[64] = {};
        GetWindowTextW(game->GetSafeHwnd(), caption, 64);
        EXPECT_EQ(std::u16string(caption), u"砸金蛋---演示(10001)");
        EXPECT_EQ(game->PageUrl().substr(0, page.size()), page);
        EXPECT_EQ(registry.Find(u"egg"), game);
    }
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
