// The browser pane against the web fixture with the real engine (offscreen): its lifecycle as a
// table of event sequences, on a manual process clock (the 50 ms timers), page loads awaited by
// bounded pumping.
#include "web_test_util.h"

#include "community_web_client.h"

#include "platform/base/clock.h"
#include "skinui/skin_colour_lookup.h"
#include "skinui/web/wnd_web_browser.h"

#include <QJsonObject>
#include <QWebEngineView>

using namespace webtest;

namespace {

// One server for the whole suite. Its request counts run on from test to test, so a test notes the
// count before it acts and compares with that, not with zero.
CommunityWeb* g_web = nullptr;

// The pane's owner: records every WM_WEB_NAVIGATE and answers as the test says.
struct Owner {
    HWND hwnd = nullptr;
    std::vector<std::u16string> navigations;
    // Returns true to cancel the navigation to the given address. Left empty, every navigation
    // goes through.
    std::function<bool(const std::u16string&)> cancel;
    // Runs while WM_WEB_NAVIGATE is still being handled, after the cancel flag is written, so it
    // may even destroy the pane that sent the message.
    std::function<void(const std::u16string&)> during;

    // The window procedure is a lambda without captures and cannot hold an Owner, so it finds the
    // current one here. This allows one live Owner at a time.
    static Owner*& Current()
    {
        static Owner* o = nullptr;
        return o;
    }
    Owner()
    {
        // A window class can be registered only once under its name in a process, while each test
        // makes a new Owner.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                Owner* self = Current();
                // hwnd is set only when CreateWindowExW has returned, so messages sent during
                // creation fall through to the default procedure.
                if (m == WM_WEB_NAVIGATE && self && h == self->hwnd) {
                    // The sender passes a pointer to its flag in wParam and the address as a
                    // VARIANT in lParam; the answer goes back through the flag, not through the
                    // result.
                    auto* cancelFlag = reinterpret_cast<BOOL*>(w);
                    // The flag must arrive as FALSE, because an owner that leaves it alone thereby
                    // lets the navigation go on.
                    EXPECT_EQ(*cancelFlag, FALSE);
                    const std::u16string text = VariantText(reinterpret_cast<VARIANT*>(l));
                    // Recorded before the cancel question is asked, so cancelled navigations are
                    // counted as well. The text is a copy of its own and stays valid if the
                    // handler below destroys the sender.
                    self->navigations.push_back(text);
                    if (self->cancel && self->cancel(text)) *cancelFlag = TRUE;
                    if (self->during) self->during(text);
                    return 0;
                }
                return DefWindowProcW(h, m, w, l);
            };
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = u"WebPaneOwner";
            RegisterClassW(&wc);
        }
        Current() = this;
        hwnd = CreateWindowExW(0, u"WebPaneOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~Owner()
    {
        // The window may already be gone, so it is checked first. The flush at the end completes
        // deferred widget deletion before the next test counts windows.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        // Cleared only if it still points here, so that a newer Owner is not unhooked by the end
        // of an older one.
        if (Current() == this) Current() = nullptr;
        plat::ui::FlushDestroyedWidgets();
    }
};

class WebPane : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
        ASSERT_TRUE(g_web->Route("/a.htm", R"({"body": "<html><body><p id='page'>a</p></body></html>"})"));
        ASSERT_TRUE(g_web->Route("/b.htm", R"({"body": "<html><body><p id='page'>b</p></body></html>"})"));
        // The three seconds between request and answer are real time, long enough to see that the
        // loading page is still in front after the request has arrived.
        ASSERT_TRUE(g_web->Route("/slow.htm", R"({"delay_ms": 3000, "body": "<p id='page'>slow</p>"})"));
        ASSERT_TRUE(g_web->Route("/stall.htm", R"({"stall": true})"));
        ASSERT_TRUE(g_web->Route("/links.htm", R"({"body": "<html><body style='font:16px sans-serif'>)"
                                               R"(<p><a id='other' href='/other.htm'>other</a></p></body></html>"})"));
        ASSERT_TRUE(g_web->Route("/other.htm", R"({"body": "<p id='page'>other</p>"})"));
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
    }
    void SetUp() override
    {
        owner = std::make_unique<Owner>();
        pane = std::make_unique<CWndWebBrowser>();
    }
    void TearDown() override
    {
        // The pane's window is a child of the owner's, so the pane goes first, while its parent
        // still exists.
        pane.reset();
        owner.reset();
        EXPECT_EQ(DesktopCalls(), "");
    }

    // Creates the pane and places it as its owner would.
    void Create(int width = 300, int height = 200)
    {
        ASSERT_TRUE(pane->Create(CWnd::FromHandle(owner->hwnd), 4711));
        EXPECT_EQ(pane->GetControlId(), 4711u);
        EXPECT_EQ(GetDlgCtrlID(pane->GetSafeHwnd()), 0);  // the control id stays in the pane
        pane->MoveWindow(10, 20, width, height, TRUE);
        ASSERT_NE(Content(), nullptr);
        ASSERT_NE(Loading(), nullptr);
    }
    HWND Content() { return GetDlgItem(pane->GetSafeHwnd(), CWndWebBrowser::kContentBrowserId); }
    HWND Loading() { return GetDlgItem(pane->GetSafeHwnd(), CWndWebBrowser::kLoadingBrowserId); }
    // The child's rectangle in the pane's client coordinates. MapWindowPoints treats the RECT as
    // two points and moves both from the screen to the pane, so a browser covering a 300 x 200
    // pane gives (0, 0, 300, 200) wherever the pane stands.
    CRect RectOf(HWND child)
    {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, pane->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    CRect Client()
    {
        CRect r;
        pane->GetClientRect(&r);
        return r;
    }
    // The browser that covers the pane: the one with the client area, the other collapsed.
    bool InFront(HWND front, HWND back) { return RectOf(front) == Client() && RectOf(back) == CRect(0, 0, 0, 0); }
    // Moves the manual clock and then lets the timers that are due deliver their messages. Page
    // loads run in real time and do not depend on this clock; they are awaited with PumpUntil.
    void Tick(std::uint64_t ms)
    {
        clock.Advance(ms);
        plat::ui::PumpMessages();
    }
    // Needs both conditions: the location can already be the new one while the page is still
    // loading.
    bool ShowsPage(HWND browser, const std::u16string& url)
    {
        return plat::ui::PumpUntil(
            [&] { return plat::ui::web::BrowserLocation(browser) == url && !plat::ui::web::BrowserIsLoading(browser); },
            kLoadMs);
    }

    plat::ManualClock clock;
    // Declared after the clock it installs and before the owner and the pane. Members are
    // destroyed in reverse order, so the manual clock stays in force until both of those are gone.
    plat::ScopedClock scopedClock{clock};
    std::unique_ptr<Owner> owner;
    std::unique_ptr<CWndWebBrowser> pane;
};

TEST_F(WebPane, CreationShowsTheLoadingPage50msLater)
{
    Create();
    EXPECT_TRUE(InFront(Loading(), Content()));
    EXPECT_FALSE(IsWindowVisible(Loading()));
    // 49 and then 1: the page must not show a millisecond early, and must show at exactly 50.
    Tick(49);
    EXPECT_FALSE(IsWindowVisible(Loading()));
    EXPECT_EQ(plat::ui::web::BrowserLocation(Loading()), u"");
    Tick(1);
    EXPECT_TRUE(IsWindowVisible(Loading()));
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return !plat::ui::web::BrowserIsLoading(Loading()) &&
                   plat::ui::web::BrowserLocation(Loading()).ends_with(u"/skins/ui/loading.htm");
        },
        kLoadMs))
        << Narrow(plat::ui::web::BrowserLocation(Loading()));
    EXPECT_NE(Dom(Loading(), u"document.body.textContent").find(u"正在加载…"), std::u16string::npos);
    EXPECT_TRUE(owner->navigations.empty());  // the loading browser's navigations are the pane's own
    EXPECT_TRUE(g_web->Requests().empty() || g_web->Requests().back().path != "/a.htm");
}

TEST_F(WebPane, NavigateFetches50msLaterAndSwapsAtDocumentComplete)
{
    Create();
    Tick(50);
    const int slowBefore = g_web->Count("/slow.htm");
    const std::u16string url = g_web->Url("/slow.htm");
    pane->Navigate(url.c_str());
    // The address is taken over at once, although the fetch waits for the timer.
    EXPECT_EQ(pane->GetAddress(), url);
    EXPECT_TRUE(InFront(Loading(), Content()));
    Tick(49);
    // A condition that is never true simply pumps for 200 ms of real time, while the pane's clock
    // stands at 49. A request started by anything but the pane's timer would arrive in that time.
    plat::ui::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(g_web->Count("/slow.htm"), slowBefore);
    EXPECT_TRUE(owner->navigations.empty());
    Tick(1);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return g_web->Count("/slow.htm") == slowBefore + 1; }, kLoadMs));
    ASSERT_EQ(owner->navigations.size(), 1u);
    EXPECT_EQ(owner->navigations[0], url);
    // Asked, not answered yet: the loading page stays in front.
    EXPECT_TRUE(InFront(Loading(), Content()));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return InFront(Content(), Loading()); }, kLoadMs));
    EXPECT_EQ(Narrow(Dom(Content(), u"document.getElementById('page').textContent")), "slow");
    // Still one request: bringing the content browser to the front must not load the page a second
    // time.
    EXPECT_EQ(g_web->Count("/slow.htm"), slowBefore + 1);
}

TEST_F(WebPane, TwoNavigatesWithin50msFetchOnlyTheSecondAddress)
{
    Create();
    const int aBefore = g_web->Count("/a.htm");
    const int bBefore = g_web->Count("/b.htm");
    pane->Navigate(g_web->Url("/a.htm").c_str());
    Tick(30);
    pane->Navigate(g_web->Url("/b.htm").c_str());
    // The first address would have been due at 50 and the clock now stands at 30 + 49 = 79, so
    // silence here shows that the second Navigate restarted the wait. The next tick reaches 80,
    // which is 50 after the second call.
    Tick(49);
    plat::ui::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(owner->navigations.empty());
    Tick(1);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return InFront(Content(), Loading()); }, kLoadMs));
    EXPECT_EQ(g_web->Count("/a.htm"), aBefore);
    EXPECT_EQ(g_web->Count("/b.htm"), bBefore + 1);
    ASSERT_EQ(owner->navigations.size(), 1u);
    EXPECT_EQ(owner->navigations[0], g_web->Url("/b.htm"));
}

TEST_F(WebPane, ACancelledNavigationLeavesTheContentPage)
{
    Create();
    const std::u16string page = g_web->Url("/links.htm");
    pane->Navigate(page.c_str());
    Tick(50);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return InFront(Content(), Loading()); }, kLoadMs));
    ASSERT_TRUE(ShowsPage(Content(), page));
    // Only the link's address is refused, so any other navigation would still go through and be
    // recorded.
    owner->cancel = [](const std::u16string& text) { return text.ends_with(u"/other.htm"); };
    const int otherBefore = g_web->Count("/other.htm");
    Click(Content(), PointOf(Content(), "other"));
    // The first entry is the page itself, the second the click on its link.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return owner->navigations.size() == 2; }, kLoadMs));
    EXPECT_EQ(owner->navigations[1], g_web->Url("/other.htm"));
    // Gives a navigation that was let through by mistake time to reach the server or to be offered
    // again before the counts are compared.
    Settle(Content());
    EXPECT_EQ(owner->navigations.size(), 2u);
    EXPECT_EQ(g_web->Count("/other.htm"), otherBefore);
    EXPECT_EQ(plat::ui::web::BrowserLocation(Content()), page);
    EXPECT_TRUE(InFront(Content(), Loading()));
}

TEST_F(WebPane, AStalledPageKeepsTheLoadingPageInFrontSizedToThePane)
{
    Create();
    Tick(50);
    const int stallBefore = g_web->Count("/stall.htm");
    pane->Navigate(g_web->Url("/stall.htm").c_str());
    Tick(50);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return g_web->Count("/stall.htm") == stallBefore + 1; }, kLoadMs));
    // The request has arrived but the document does not complete, so nothing may bring the content
    // browser forward.
    Settle(Content());
    EXPECT_TRUE(InFront(Loading(), Content()));
    // Resizing runs the layout again, which has to keep the same browser in front at the new size.
    // InFront compares with the current client area, so a loading page left at 300 x 200 would
    // fail.
    pane->MoveWindow(10, 20, 420, 260, TRUE);
    EXPECT_EQ(Client(), CRect(0, 0, 420, 260));
    EXPECT_TRUE(InFront(Loading(), Content()));
}

TEST_F(WebPane, ANullAddressStartsNothing)
{
    Create();
    Tick(50);
    const std::size_t requests = g_web->Requests().size();
    pane->Navigate(nullptr);
    // Four times the 50 ms wait, so a timer started by the null address would have fired.
    Tick(200);
    plat::ui::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(pane->GetAddress(), u"");
    EXPECT_FALSE(IsWindowVisible(Content()));
    EXPECT_TRUE(owner->navigations.empty());
    EXPECT_EQ(g_web->Requests().size(), requests);
    EXPECT_TRUE(InFront(Loading(), Content()));
}

TEST_F(WebPane, ADocumentCompleteBeforeAnyNavigateKeepsTheLoadingPage)
{
    Create();
    Tick(50);
    const std::u16string page = g_web->Url("/a.htm");
    // Goes to the content browser directly and past the pane's own Navigate. The page completes
    // there, but the pane was not asked for it and must not swap.
    pane->GetContentBrowser().Navigate(page.c_str());
    ASSERT_TRUE(ShowsPage(Content(), page));
    Settle(Content());
    EXPECT_TRUE(InFront(Loading(), Content()));
}

TEST_F(WebPane, WithoutTheLoadingPageTheContentBrowserIsInFrontFromTheFirstLayout)
{
    // Set before Create, because the first layout already chooses the browser in front.
    pane->SetShowLoadingPage(FALSE);
    Create();
    EXPECT_TRUE(InFront(Content(), Loading()));
    const std::u16string page = g_web->Url("/slow.htm");
    const int slowBefore = g_web->Count("/slow.htm");
    pane->Navigate(page.c_str());
    EXPECT_TRUE(InFront(Content(), Loading()));
    Tick(50);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return g_web->Count("/slow.htm") > slowBefore; }, kLoadMs));
    // The answer takes three seconds, so this resize normally falls between request and
    // completion, and the layout must not bring the loading browser forward.
    pane->MoveWindow(10, 20, 320, 240, TRUE);
    EXPECT_TRUE(InFront(Content(), Loading()));
    ASSERT_TRUE(ShowsPage(Content(), page));
    EXPECT_TRUE(InFront(Content(), Loading()));
}

// An owner that closes on a link destroys the pane inside WM_WEB_NAVIGATE: the pane's code touches
// nothing of it afterwards and the navigation is dropped.
TEST_F(WebPane, AnOwnerDestroyingThePaneInsideTheNotificationDropsTheNavigation)
{
    Create();
    const std::u16string page = g_web->Url("/links.htm");
    pane->Navigate(page.c_str());
    Tick(50);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return InFront(Content(), Loading()); }, kLoadMs));
    // Kept separately, since the test needs the handle after the window has been destroyed.
    const HWND paneWnd = pane->GetSafeHwnd();
    owner->during = [&](const std::u16string& text) {
        if (text.ends_with(u"/other.htm")) DestroyWindow(paneWnd);
    };
    // Taken while the pane and both browsers still live; the difference at the end is measured
    // from here.
    const int windows = plat::ui::LiveWindowCount();
    const int otherBefore = g_web->Count("/other.htm");
    Click(Content(), PointOf(Content(), "other"));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !IsWindow(paneWnd); }, kLoadMs));
    // Half a second of real time for a late request or a late event to the destroyed pane to show
    // itself, before the widgets are flushed and counted.
    plat::ui::PumpUntil([] { return false; }, 500);
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows - 3);  // the pane and its two browsers
    EXPECT_EQ(g_web->Count("/other.htm"), otherBefore);
    Tick(100);  // no timer of the pane is left to fire
}

TEST_F(WebPane, PaintsTheSkinColourWhereNoBrowserCovers)
{
    Create();
    // Filled with a colour the pane does not use, so a spot it leaves unpainted cannot pass for a
    // painted one.
    Canvas canvas(300, 200, RGB(1, 2, 3));
    // The pane paints into the device context passed in wParam, so its own drawing is seen without
    // the browsers on top.
    SendMessageW(pane->GetSafeHwnd(), WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
    // Both opposite corners and the middle; (299, 199) is the last pixel of a 300 x 200 canvas.
    // White is what the pane uses while no colour lookup is installed.
    for (POINT p : {POINT{0, 0}, POINT{150, 100}, POINT{299, 199}})
        EXPECT_EQ(GetPixel(canvas.dc, p.x, p.y), RGB(255, 255, 255));
}

// The application's colour table, as the application installs it.
COLORREF g_tableColour = 0;
// Knows a single key, spelled exactly as the pane asks for it. For any other it returns FALSE and
// leaves the colour untouched.
BOOL TableLookup(const char16_t* key, COLORREF* colour)
{
    if (std::u16string_view(key) != u"SCROLLBAR_BACKGRROUND") return FALSE;
    *colour = g_tableColour;
    return TRUE;
}

TEST_F(WebPane, PaintsTheInstalledSkinColourReadAtEachPaint)
{
    Create();
    g_tableColour = RGB(12, 34, 56);
    SetSkinColourLookup(&TableLookup);
    // The second colour is set without installing the lookup again, so a pane that kept the colour
    // from its first paint would fail in the second round.
    for (COLORREF colour : {RGB(12, 34, 56), RGB(200, 100, 0)}) {
        g_tableColour = colour;
        Canvas canvas(300, 200, RGB(1, 2, 3));
        SendMessageW(pane->GetSafeHwnd(), WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc), 0);
        for (POINT p : {POINT{0, 0}, POINT{150, 100}, POINT{299, 199}})
            EXPECT_EQ(GetPixel(canvas.dc, p.x, p.y), colour);
    }
    // The lookup is shared by the process; left installed, it would change the white that the test
    // without a lookup expects.
    SetSkinColourLookup(nullptr);
}

TEST_F(WebPane, TheContentBrowserRefreshesAndStopsTakingDrops)
{
    Create();
    const std::u16string page = g_web->Url("/b.htm");
    pane->Navigate(page.c_str());
    Tick(50);
    ASSERT_TRUE(ShowsPage(Content(), page));
    const int served = g_web->Count("/b.htm");
    pane->GetContentBrowser().Refresh();
    // Exactly one more request shows that the refresh went to the server and did not reuse the
    // page already held.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return g_web->Count("/b.htm") == served + 1; }, kLoadMs));
    pane->GetContentBrowser().GetApplication()->put_RegisterAsDropTarget(FALSE);
    // Looks at the Qt view itself, to prove that the setting reaches the widget that would take
    // the drop.
    EXPECT_FALSE(plat::ui::web::detail::ViewOf(Content())->acceptDrops());
    EXPECT_EQ(pane->GetContentBrowser().GetLocationURL(), page);
}

TEST_F(WebPane, CreateWebBrowserPanePlacesAPaneInItsParent)
{
    // The fixture's own pane is not needed; this test makes its pane through the factory function.
    pane.reset();
    auto made = CreateWebBrowserPane(CWnd::FromHandle(owner->hwnd), CRect(7, 30, 293, 288), 5);
    ASSERT_NE(made, nullptr);
    RECT r;
    GetWindowRect(made->GetSafeHwnd(), &r);
    MapWindowPoints(nullptr, owner->hwnd, reinterpret_cast<POINT*>(&r), 2);
    // The rectangle is given by its edges, so (7, 30, 293, 288) is a pane of 286 x 258 at (7, 30)
    // in the owner's client area.
    EXPECT_EQ(CRect(r), CRect(7, 30, 293, 288));
    EXPECT_TRUE(IsWindowVisible(made->GetSafeHwnd()));
    EXPECT_EQ(made->GetControlId(), 5u);
    // Without a parent the function returns null, so callers have to check the result before using
    // it.
    EXPECT_EQ(CreateWebBrowserPane(nullptr, CRect(0, 0, 10, 10)), nullptr);
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
