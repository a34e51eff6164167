// The browser window against the web fixture, with the real engine (offscreen): page script off
// first (the mode everything else relies on), raw link texts with real clicks, the settings and
// DOM calls, and hostile pages.
#include "web_test_util.h"

#include "community_web_client.h"
#include "link_table.h"

#include "platform/base/files.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <signal.h>

#include <algorithm>

using namespace webtest;
using namespace plat::ui::web;

namespace {

// The tests of a suite share this one web fixture: SetUpTestSuite creates it and TearDownTestSuite
// deletes it. Its request counts and routes therefore carry over from one test to the next, which
// is why tests usually take a count first and compare with it afterwards.
CommunityWeb* g_web = nullptr;

// Must run while g_web is set, so from SetUpTestSuite up to TearDownTestSuite.
bool Route(const std::string& path, const std::string& body, const std::string& type = "text/html")
{
    // Building the route as a JSON object escapes the quotes in the body, so pages may mix single
    // and double quotes freely. The body is read as UTF-8.
    QJsonObject route{{"body", QString::fromStdString(body)}, {"type", QString::fromStdString(type)}};
    return g_web->Route(path, QJsonDocument(route).toJson(QJsonDocument::Compact).toStdString());
}

const char kScriptPage[] =
    "<!DOCTYPE html><html><head><title>script</title>"
    "<style>body{font:16px sans-serif} a{display:inline-block;margin:8px 0}</style></head><body>"
    "<p id='marker'>static</p>"
    "<script>document.body.setAttribute('data-inline','ran');</script>"
    "<script src='/set.js'></script>"
    "<img src='/missing.gif' onerror=\"document.body.setAttribute('data-onerror','ran')\">"
    "<div><a id='js' href=\"javascript:void(document.body.setAttribute('data-jsurl','ran'))\">javascript link</a></div>"
    "<div><a id='onclick' href='#here' onclick=\"document.body.setAttribute('data-onclick','ran')\">onclick "
    "link</a></div>"
    "<div><a id='scheme' href='ormaid://12'>scheme link</a></div>"
    "</body></html>";

// Gives each test a new parent and browser on top of the shared web fixture. HostilePage derives
// from it and is a suite of its own to googletest, so the static set-up runs again for it and it
// gets its own CommunityWeb.
class Browser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
        // LinkPage here and LinkTable in CheckLinkTable are given the same port, so that the
        // addresses written into the page and the expected texts agree.
        const int port = g_web->Port();
        ASSERT_TRUE(Route("/script.htm", kScriptPage));
        ASSERT_TRUE(Route("/set.js", "document.body.setAttribute('data-file','ran');", "application/javascript"));
        ASSERT_TRUE(Route("/links.htm", LinkPage(port)));
        ASSERT_TRUE(Route("/next.htm", "<html><body><p id='next'>next page</p></body></html>"));
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
    }
    void SetUp() override
    {
        parent = std::make_unique<Parent>();
        browser = parent->MakeBrowser();
        ASSERT_NE(browser, nullptr);
    }
    void TearDown() override
    {
        // The parent goes before the desktop calls are read, so a call made while the windows are
        // being torn down is counted too.
        parent.reset();
        EXPECT_EQ(DesktopCalls(), "") << "a page reached the desktop";
    }

    std::u16string Url(const std::string& path) { return g_web->Url(path); }
    // Gives one field per way of running script, in the order inline, file, onerror, jsurl,
    // onclick, with "-" for an attribute that is not set. "ran,ran,ran,-,-" means the load-time
    // scripts ran and nothing was clicked. Attributes are used because the isolated world shares
    // the document with the page but not its script variables.
    std::string Attributes()
    {
        return Narrow(Dom(browser, u"['inline','file','onerror','jsurl','onclick']"
                                   u".map(function(k){return document.body.getAttribute('data-'+k)||'-';}).join(',')"));
    }
    // Clicks an element the page has and waits until the parent heard `more` more offers (0:
    // lets the page settle and expects none).
    void ClickAndSettle(const std::string& id, std::size_t more)
    {
        // Counted before the click, because the program's own navigation is in the list already:
        // after one Load with one offer, a call with more = 1 waits for 2. The count is compared
        // again after Settle, so a second, late offer fails the test as well. An ASSERT in here
        // ends this helper, not the test that called it.
        const std::size_t before = parent->offers.size();
        const QPoint p = PointOf(browser, id);
        ASSERT_GE(p.x(), 0) << id;
        Click(browser, p);
        if (more) {
            ASSERT_TRUE(WaitOffers(*parent, before + more)) << id;
        }
        Settle(browser);
        EXPECT_EQ(parent->offers.size(), before + more) << id;
    }

    std::unique_ptr<Parent> parent;
    // A plain handle that does not follow the window's life: once a test has destroyed the window,
    // it has to store a new one here before using it as a browser again.
    HWND browser = nullptr;
};

// ---- page script off, proven before anything is built on it -------------------------------------
TEST_F(Browser, PageScriptOffRunsNothingOfThePageButTheListenerAndDomCalls)
{
    // The mode is set before the load, since the inline script, the script file and the onerror
    // attribute would run while the page is loading.
    ASSERT_TRUE(BrowserSetPageScript(browser, FALSE));
    ASSERT_TRUE(Load(*parent, browser, Url("/script.htm")));
    // Inline script, script file and "on..." attribute: none ran.
    EXPECT_EQ(Attributes(), "-,-,-,-,-");
    // A "javascript:" link and an "onclick" attribute do nothing, and nothing is offered.
    ClickAndSettle("js", 0);
    ClickAndSettle("onclick", 0);
    EXPECT_EQ(Attributes(), "-,-,-,-,-");
    // The isolated-world listener still reports links.
    parent->cancel = [](const Offer&) { return true; };
    // This cancel answers true to whatever is offered, the program's own navigation included, so
    // it is set after the Load; set earlier, it would have cancelled the page itself.
    ClickAndSettle("scheme", 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), "ormaid://12");
    EXPECT_EQ(parent->offers.back().origin, WEBNAV_LINK);
    // DOM calls work, synchronously and by callback.
    EXPECT_EQ(Narrow(Dom(browser, u"var m=document.getElementById('marker'); m.textContent='written'; m.textContent")),
              "written");
    std::u16string async;
    // Set from the call's ok flag rather than just to true, so a callback that reports failure
    // leaves the wait below to run out and fail the test.
    bool called = false;
    ASSERT_TRUE(BrowserRunScript(browser, u"document.getElementById('marker').textContent + ':' + (1+2)",
                                 [&](BOOL ok, const std::u16string& text) {
                                     called = ok;
                                     async = text;
                                 }));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return called; }, kLoadMs));
    // The first half shows that the text written by the synchronous call is still in the document.
    // The 3 shows that the sum was worked out as numbers: without the brackets in the script, the
    // result would read "written:12".
    EXPECT_EQ(Narrow(async), "written:3");
    // The page's own script objects are out of the isolated world's reach, and its script still
    // does not run after all this.
    EXPECT_EQ(Attributes(), "-,-,-,-,-");
}

TEST_F(Browser, PageScriptOnRunsTheLobbyStylePage)
{
    // No BrowserSetPageScript call comes before this, so the test also holds the browser to having
    // page script on from the start.
    ASSERT_TRUE(Load(*parent, browser, Url("/script.htm")));
    // Polled instead of checked once, because the onerror attribute is written when the image
    // request has failed, which need not be before the document completes.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Attributes() == "ran,ran,ran,-,-"; }, kLoadMs)) << Attributes();
    // With page script on, both clicks run their script, yet neither a jump to "#here" nor a
    // "javascript:" link may count as an offer to the parent.
    ClickAndSettle("onclick", 0);
    ClickAndSettle("js", 0);
    EXPECT_EQ(Attributes(), "ran,ran,ran,ran,ran");
    parent->cancel = [](const Offer&) { return true; };
    ClickAndSettle("scheme", 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), "ormaid://12");
}

TEST_F(Browser, DomCallValuesComeBackAsText)
{
    ASSERT_TRUE(Load(*parent, browser, Url("/next.htm")));
    // Strings come back bare, numbers and booleans as script prints them, arrays and objects as
    // JSON. null, undefined and a thrown value all give an empty text, and the call still returns
    // true, so a caller cannot tell these three apart. The object literal needs its round
    // brackets, or the braces would be read as a block.
    struct Case {
        const char16_t* script;
        const char* text;
    } cases[] = {
        {u"'文字'", "文字"}, {u"42", "42"},      {u"0.1", "0.1"},           {u"true", "true"},
        {u"null", ""},       {u"undefined", ""}, {u"[1,'a']", "[1,\"a\"]"}, {u"({k: 'v'})", "{\"k\":\"v\"}"},
        {u"throw 1", ""},
    };
    for (const Case& c : cases) {
        // Starts with a text no case expects, so a call that leaves the output untouched is not
        // mistaken for one that gave an empty result.
        std::u16string out = u"unset";
        EXPECT_TRUE(BrowserRunScriptSync(browser, c.script, &out));
        EXPECT_EQ(Narrow(out), c.text) << Narrow(c.script);
    }
    // The page's own variables are not visible in the isolated world.
    ASSERT_TRUE(BrowserRunScriptSync(browser, u"1", nullptr));
    Dom(browser, u"document.body.setAttribute('onclick', 'x')");
    // The object belongs to the world the DOM calls run in.
    // PanesSharingARendererKeepTheirListenerAfterItEnds uses the same expression as its sign that
    // a pane has its listener.
    EXPECT_EQ(Narrow(Dom(browser, u"typeof window.__ormaFrame")), "object");
    // Not a browser: no call.
    EXPECT_FALSE(BrowserRunScriptSync(parent->hwnd, u"1", nullptr));
    EXPECT_FALSE(BrowserRunScript(parent->hwnd, u"1", {}));
}

// ---- raw link texts -------------------------------------------------------------------------
void CheckLinkTable(Browser* self, Parent& parent, HWND browser, bool pageScript);

// Both modes go through the same table, because the text of a link must not depend on whether the
// page may run script.
TEST_F(Browser, LinkTextsArriveAsWrittenWithPageScriptOn) { CheckLinkTable(this, *parent, browser, true); }
TEST_F(Browser, LinkTextsArriveAsWrittenWithPageScriptOff) { CheckLinkTable(this, *parent, browser, false); }

// Clicks each link the table marks as cancelled and expects one offer with the exact text and no
// navigation, then follows the table's last link. That last entry has to stay an uncancelled link
// to /next.htm, because the end of the check waits for its address and reads the element "next".
// The page also needs an element with the id "ormaid" for the keyboard step.
void CheckLinkTable(Browser*, Parent& parent, HWND browser, bool pageScript)
{
    const auto table = LinkTable(g_web->Port());
    ASSERT_TRUE(BrowserSetPageScript(browser, pageScript ? TRUE : FALSE));
    // The program's own navigation passes, or the page could not load. A text the table does not
    // know is cancelled, so a link that arrives altered fails the text comparison without also
    // moving the browser off the page and upsetting the links after it.
    parent.cancel = [&](const Offer& o) {
        if (o.origin == WEBNAV_PROGRAM) return false;
        for (const auto& c : table)
            if (Wide(c.expected) == o.text) return c.cancel;
        return true;
    };
    const std::u16string page = g_web->Url("/links.htm");
    // The lambda is run when the assertion fails, and then lists the completed addresses and the
    // requests the server saw.
    ASSERT_TRUE(Load(parent, browser, page)) << [&] {
        std::string s;
        for (auto& c : parent.completes) s += Narrow(c) + "\n";
        for (auto& r : g_web->Requests()) s += "request " + r.path.toStdString() + "\n";
        return s;
    }();
    // Taken after the page has loaded, so the requests for the page itself are left out of the
    // check further down. The engine may ask for /favicon.ico at a moment of its own, so that path
    // is allowed there.
    const std::size_t requestsBefore = g_web->Requests().size();
    for (const LinkCase& c : table) {
        if (!c.cancel) continue;
        SCOPED_TRACE(c.id);
        const std::size_t before = parent.offers.size();
        const std::size_t completes = parent.completes.size();
        const QPoint p = PointOf(browser, c.id);
        ASSERT_GE(p.x(), 0);
        Click(browser, p);
        ASSERT_TRUE(WaitOffers(parent, before + 1));
        Settle(browser);
        ASSERT_EQ(parent.offers.size(), before + 1);
        EXPECT_EQ(Narrow(parent.offers.back().text), c.expected);
        EXPECT_EQ(parent.offers.back().origin, WEBNAV_LINK);
        // Cancelled: the page stays, nothing loads.
        EXPECT_EQ(BrowserLocation(browser), page);
        EXPECT_EQ(parent.completes.size(), completes);
        EXPECT_EQ(Narrow(Dom(browser, u"document.getElementById('marker').textContent")), "links");
    }
    // Keyboard activation of a focused link is a link activation too.
    Dom(browser, u"document.getElementById('ormaid').focus()");
    const std::size_t beforeKey = parent.offers.size();
    // The key goes to the widget that takes the browser's input, and the page passes it to the
    // element focused by the DOM call just above. Without that focus, Return would activate no
    // link.
    QTest::keyClick(Input(browser), Qt::Key_Return);
    ASSERT_TRUE(WaitOffers(parent, beforeKey + 1));
    Settle(browser);
    ASSERT_EQ(parent.offers.size(), beforeKey + 1);
    EXPECT_EQ(Narrow(parent.offers.back().text), "ormaid://12");
    // No cancelled link asked the server for anything.
    for (std::size_t i = requestsBefore; i < g_web->Requests().size(); ++i)
        EXPECT_EQ(g_web->Requests()[i].path, "/favicon.ico") << g_web->Requests()[i].path.toStdString();
    // The http link, not cancelled, loads in this browser: one offer, one request.
    const LinkCase& http = table.back();
    const std::size_t before = parent.offers.size();
    // The page may have been served before in this suite, so the check is for one more request
    // than now, not for a total of one.
    const int served = g_web->Count("/next.htm");
    Click(browser, PointOf(browser, http.id));
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] { return !parent.completes.empty() && parent.completes.back() == Wide(http.expected); }, kLoadMs));
    Settle(browser);
    ASSERT_EQ(parent.offers.size(), before + 1);
    EXPECT_EQ(Narrow(parent.offers.back().text), http.expected);
    EXPECT_EQ(g_web->Count("/next.htm"), served + 1);
    EXPECT_EQ(Narrow(Dom(browser, u"document.getElementById('next').textContent")), "next page");
}

// ---- the address and the settings ----------------------------------------------------------------
TEST_F(Browser, NavigateTakesUrlsAndProgramPathsOnly)
{
    EXPECT_EQ(BrowserLocation(browser), u"");
    EXPECT_FALSE(BrowserNavigate(browser, nullptr));
    EXPECT_FALSE(BrowserNavigate(browser, u""));
    EXPECT_FALSE(BrowserNavigate(browser, u"ormaid://12"));
    EXPECT_FALSE(BrowserNavigate(browser, u"mailto:someone@example.com"));
    EXPECT_FALSE(BrowserNavigate(parent->hwnd, g_web->Url("/next.htm").c_str()));
    // The condition is never true, so this simply runs the loop for 200 ms. Offers arrive through
    // the loop, and one caused by a refused address would otherwise be missed.
    plat::ui::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(parent->offers.empty());

    // A program path with the program's separators becomes a file URL.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    QFile file(dir.path() + "/sub/page.htm");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p id='local'>local</p></body></html>");
    // Closing writes the buffered text out; the engine reads the file from another process and
    // could find it empty otherwise.
    file.close();
    const std::u16string path = Wide(dir.path().toStdString()) + u"\\sub\\page.htm";
    const std::u16string fileUrl = Wide(QUrl::fromLocalFile(dir.path() + "/sub/page.htm").toString().toStdString());
    ASSERT_TRUE(BrowserNavigate(browser, path.c_str()));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !parent->completes.empty(); }, kLoadMs));
    EXPECT_EQ(parent->completes.back(), fileUrl);
    ASSERT_EQ(parent->offers.size(), 1u);
    EXPECT_EQ(parent->offers[0].text, path);  // offered as the program gave it
    EXPECT_EQ(parent->offers[0].origin, WEBNAV_PROGRAM);
    EXPECT_EQ(BrowserLocation(browser), fileUrl);
    EXPECT_EQ(Narrow(Dom(browser, u"document.getElementById('local').textContent")), "local");

    // The program's own navigation, cancelled, loads nothing.
    parent->cancel = [](const Offer&) { return true; };
    const int served = g_web->Count("/next.htm");
    // Navigate returns true although the parent then cancels: its result says that the address was
    // accepted, not that it loads. The wait is for 2 offers because the file page above made the
    // first.
    ASSERT_TRUE(BrowserNavigate(browser, g_web->Url("/next.htm").c_str()));
    ASSERT_TRUE(WaitOffers(*parent, 2));
    Settle(browser);
    EXPECT_EQ(g_web->Count("/next.htm"), served);
    EXPECT_EQ(BrowserLocation(browser), fileUrl);
}

TEST_F(Browser, ABrowserShowsWhenItsStyleSaysSo)
{
    // The style has no WS_VISIBLE, unlike a window meant to show at once. For a child window the
    // menu argument carries the control id, here 78.
    const HWND hidden = CreateWindowExW(0, kWebBrowserClass, u"", WS_CHILD, 0, 0, 100, 100, parent->hwnd,
                                        reinterpret_cast<HMENU>(78), nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(GetWindowLongW(hidden, GWL_STYLE) & WS_VISIBLE);
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowVisible(browser));
    DestroyWindow(hidden);
}

TEST_F(Browser, BackgroundColourDropsAndErrorPages)
{
    ASSERT_TRUE(BrowserSetBackgroundColor(browser, RGB(10, 200, 30)));
    ASSERT_TRUE(Load(*parent, browser, u"about:blank"));
    // about:blank paints nothing of its own, so the colour set above shows through at the sampled
    // point. It is polled because painting may follow the completed load, and the input widget is
    // checked for null before it is grabbed.
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] { return Input(browser) && Input(browser)->grab().toImage().pixelColor(300, 200) == QColor(10, 200, 30); },
        kLoadMs));

    ASSERT_TRUE(BrowserSetAcceptDrops(browser, FALSE));
    auto* view = plat::ui::web::detail::ViewOf(browser);
    // The view, the widget inside it that takes the input and the engine's navigate-on-drop
    // setting each have a switch of their own, so turning off one would leave the others
    // accepting.
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_FALSE(Input(browser)->acceptDrops());
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::NavigateOnDropEnabled));
    ASSERT_TRUE(BrowserSetAcceptDrops(browser, TRUE));
    EXPECT_TRUE(Input(browser)->acceptDrops());

    // A server that is not there: the engine's error page is the document, and it completes.
    const std::u16string nowhere = u"http://127.0.0.1:9/none.htm";
    ASSERT_TRUE(Load(*parent, browser, nowhere));
    // A completed document is not proof of success: Load is satisfied by the error page too, and
    // this flag is what tells the two apart.
    EXPECT_TRUE(parent->completeErrors.back());
}

// ---- hostile pages --------------------------------------------------------------------------------
// Everything a page may try: it is offered to the parent or ignored; no window, no program, no
// dialog, no hang.
class HostilePage : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        // The baseline is taken after the base set-up, so the parent's own window is in it, and
        // TearDown compares before the base class destroys that window. Swapping either order
        // would make the counts differ without any page having opened a window.
        topLevels = VisibleTopLevels();
    }
    void TearDown() override
    {
        EXPECT_EQ(VisibleTopLevels(), topLevels) << "a page opened a window";
        Browser::TearDown();
    }
    static int VisibleTopLevels()
    {
        // Hidden top-level widgets are left out, since a page opening a window matters here when
        // it can be seen.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
        return n;
    }
    int topLevels = 0;
};

TEST_F(HostilePage, ReloadingEveryZeroSecondsHangsNothing)
{
    ASSERT_TRUE(
        Route("/reload.htm", "<html><head><meta http-equiv='refresh' content='0'></head><body>again</body></html>"));
    const std::u16string page = Url("/reload.htm");
    ASSERT_TRUE(Load(*parent, browser, page));
    // Six requests mean the first load and at least five reloads.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return g_web->Count("/reload.htm") >= 6; }, kLoadMs));
    // Each reload was offered (or let through as a reload); either way the program is not held up.
    for (const Offer& o : parent->offers) EXPECT_TRUE(o.origin == WEBNAV_PROGRAM || o.text == page) << Narrow(o.text);
    ASSERT_TRUE(Load(*parent, browser, Url("/next.htm")));
    // Lets a reload that was already on its way reach the server before the count is taken. The
    // second Settle then shows that the old page's timer has ended with the page.
    Settle(browser);
    const int reloads = g_web->Count("/reload.htm");
    Settle(browser);
    EXPECT_EQ(g_web->Count("/reload.htm"), reloads);
}

TEST_F(HostilePage, LongAndMalformedLinksArriveWhole)
{
    // The text is 9 + 65536 + 1 = 65546 characters long, and the Z at its end shows that nothing
    // was cut off. The other two links hold a percent sign without valid hex digits, which must
    // stay as it is, and a zero character, which the HTML parser itself replaces with U+FFFD.
    const std::string longHref = "ormaid://" + std::string(65536, 'A') + "Z";
    ASSERT_TRUE(Route("/long.htm", "<html><body style='font:16px sans-serif'><p><a id='long' href='" + longHref +
                                       "'>long</a></p><p><a id='bad' href='ormaid://%ZZ'>bad</a></p>"
                                       "<p><a id='nul' href='ormaid://1&#0;2'>nul</a></p></body></html>"));
    // Set before the load, so it has to let the program's own navigation through.
    parent->cancel = [](const Offer& o) { return o.origin != WEBNAV_PROGRAM; };
    ASSERT_TRUE(Load(*parent, browser, Url("/long.htm")));
    ClickAndSettle("long", 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), longHref);
    ClickAndSettle("bad", 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), "ormaid://%ZZ");
    ClickAndSettle("nul", 1);
    EXPECT_EQ(parent->offers.back().text, u"ormaid://1\uFFFD2");
    // A middle click asks for a new window: the same text, offered as one.
    const std::size_t before = parent->offers.size();
    Click(browser, PointOf(browser, "bad"), Qt::MiddleButton);
    ASSERT_TRUE(WaitOffers(*parent, before + 1));
    Settle(browser);
    ASSERT_EQ(parent->offers.size(), before + 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), "ormaid://%ZZ");
    EXPECT_EQ(parent->offers.back().origin, WEBNAV_NEWWINDOW);
}

TEST_F(HostilePage, JavascriptAndFileLinksGoNowhere)
{
    ASSERT_TRUE(Route("/links2.htm", "<html><body style='font:16px sans-serif'>"
                                     "<p><a id='js' href='javascript:alert(1)'>js</a></p>"
                                     "<p><a id='js2' href=' JavaScript:alert(2)'>js2</a></p>"
                                     "<p><a id='file' href='file:///etc/hostname'>file</a></p></body></html>"));
    const std::u16string page = Url("/links2.htm");
    // The second link has a leading space and mixed case, which a URL parser ignores, so it is a
    // script link just like the first. With page script on, the alerts do run but must not show a
    // window, which TearDown checks.
    for (BOOL script : {FALSE, TRUE}) {
        SCOPED_TRACE(script ? "page script on" : "page script off");
        ASSERT_TRUE(BrowserSetPageScript(browser, script));
        ASSERT_TRUE(Load(*parent, browser, page));
        ClickAndSettle("js", 0);
        ClickAndSettle("js2", 0);
        // The file link is offered, and not loaded although not cancelled: a page from the
        // network never opens local files.
        const std::size_t completes = parent->completes.size();
        ClickAndSettle("file", 1);
        EXPECT_EQ(Narrow(parent->offers.back().text), "file:///etc/hostname");
        EXPECT_EQ(BrowserLocation(browser), page);
        EXPECT_EQ(parent->completes.size(), completes);
    }
}

TEST_F(HostilePage, NewWindowsBecomeNavigationsOfThisBrowser)
{
    // The inline script sets data-after behind its three dialogs, so the attribute can be there
    // only if alert, confirm and prompt have all returned.
    ASSERT_TRUE(Route("/windows.htm",
                      "<html><body style='font:16px sans-serif'>"
                      "<p><a id='blank' href='/next.htm' target='_blank'>blank</a></p>"
                      "<p><button id='open' onclick=\"window.open('/popup.htm')\">open</button></p>"
                      "<p><button id='scheme' onclick=\"window.open('ormaid://12')\">scheme</button></p>"
                      "<script>alert('x'); confirm('y'); prompt('z'); document.body.setAttribute('data-after', "
                      "'1');</script></body></html>"));
    ASSERT_TRUE(Route("/popup.htm", "<html><body><p id='popup'>popup</p></body></html>"));
    const std::u16string page = Url("/windows.htm");
    ASSERT_TRUE(Load(*parent, browser, page));
    // The dialogs returned at once, unseen.
    EXPECT_EQ(Narrow(Dom(browser, u"document.body.getAttribute('data-after')")), "1");

    // A link with a target of its own: one offer, then it loads here.
    ClickAndSettle("blank", 1);
    EXPECT_EQ(parent->offers.back().text, Url("/next.htm"));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return parent->completes.back() == Url("/next.htm"); }, kLoadMs));
    Settle(browser);
    EXPECT_EQ(parent->offers.back().text, Url("/next.htm"));

    // window.open: offered as a new window, loaded here.
    ASSERT_TRUE(Load(*parent, browser, page));
    // The offer is made at once, but the popup's address loads into this same browser afterwards,
    // so its completion is waited for separately below.
    ClickAndSettle("open", 1);
    EXPECT_EQ(parent->offers.back().origin, WEBNAV_NEWWINDOW);
    EXPECT_EQ(parent->offers.back().text, Url("/popup.htm"));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return parent->completes.back() == Url("/popup.htm"); }, kLoadMs));

    // window.open of a program scheme: offered or ignored, nothing opens, the page stays.
    ASSERT_TRUE(Load(*parent, browser, page));
    const std::size_t before = parent->offers.size();
    Click(browser, PointOf(browser, "scheme"));
    Settle(browser);
    // Zero or one offer is accepted; what is held firm is that the page stays where it was.
    EXPECT_LE(parent->offers.size(), before + 1);
    EXPECT_EQ(BrowserLocation(browser), page);
}

TEST_F(HostilePage, FormPostingToAProgramSchemeIsOfferedAsWritten)
{
    // The action mixes upper and lower case and ends in "+/=", so any normalising or escaping of
    // the address would show. With post, the field k=v belongs to the request body, so no query is
    // added to the text.
    ASSERT_TRUE(Route("/form.htm", "<html><body><form method='post' action='tolvcb://AbC+/='>"
                                   "<input name='k' value='v'><input id='go' type='submit' value='go'></form>"
                                   "<p id='marker'>form</p></body></html>"));
    const std::u16string page = Url("/form.htm");
    ASSERT_TRUE(BrowserSetPageScript(browser, FALSE));
    ASSERT_TRUE(Load(*parent, browser, page));
    const std::size_t requests = g_web->Requests().size();
    ClickAndSettle("go", 1);
    // A form is not a link, so the offer comes with the page origin instead of WEBNAV_LINK, and it
    // has to come with page script off.
    EXPECT_EQ(parent->offers.back().origin, WEBNAV_PAGE);
    EXPECT_EQ(Narrow(parent->offers.back().text), "tolvcb://AbC+/=");
    EXPECT_EQ(BrowserLocation(browser), page);
    EXPECT_EQ(Narrow(Dom(browser, u"document.getElementById('marker').textContent")), "form");
    for (std::size_t i = requests; i < g_web->Requests().size(); ++i)
        EXPECT_EQ(g_web->Requests()[i].path, "/favicon.ico");
}

TEST_F(HostilePage, ParentRunsAModalBoxAndANestedLoopInsideTheNotification)
{
    ::setenv("ORMA_MSGBOX_SCRIPT", "ok", 1);
    int boxes = 0;
    // Cancelling keeps the page in place, so its title can still be read inside the notification
    // and the same link can be clicked a second time.
    parent->cancel = [](const Offer& o) { return o.origin != WEBNAV_PROGRAM; };
    parent->during = [&](HWND b, const Offer& o) {
        if (o.origin == WEBNAV_PROGRAM) return;
        // The variable set above answers the box without a person. The box runs its own message
        // loop while the browser is still waiting for the notification to return.
        boxes += MessageBoxW(parent->hwnd, u"link", u"test", MB_OK) == IDOK ? 1 : 0;
        // The page answers from inside the box's loop and the notification; a busy machine may
        // keep its renderer waiting well past the default five seconds.
        std::u16string text;
        EXPECT_TRUE(BrowserRunScriptSync(b, u"document.title", &text, kLoadMs));
        EXPECT_EQ(Narrow(text), "box");
    };
    ASSERT_TRUE(Route("/box.htm", "<html><head><title>box</title></head><body style='font:16px sans-serif'>"
                                  "<p><a id='a' href='ormaid://1'>a</a></p></body></html>"));
    ASSERT_TRUE(Load(*parent, browser, Url("/box.htm")));
    ClickAndSettle("a", 1);
    // The second click shows that the browser still reports links after a notification that nested
    // two loops.
    ClickAndSettle("a", 1);
    ::unsetenv("ORMA_MSGBOX_SCRIPT");
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(BrowserLocation(browser), Url("/box.htm"));
}

TEST_F(HostilePage, ParentDestroysTheBrowserInsideTheNotifications)
{
    ASSERT_TRUE(Route("/gone.htm", "<html><body style='font:16px sans-serif'><p><a id='a' href='/next.htm'>a</a></p>"
                                   "</body></html>"));
    const int windows = plat::ui::LiveWindowCount();
    // Limited to link offers, because the Load below makes a program offer, and destroying the
    // browser there would leave nothing to click.
    parent->during = [&](HWND b, const Offer& o) {
        if (o.origin == WEBNAV_LINK) DestroyWindow(b);
    };
    ASSERT_TRUE(Load(*parent, browser, Url("/gone.htm")));
    const int served = g_web->Count("/next.htm");
    Click(browser, PointOf(browser, "a"));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !IsWindow(browser); }, kLoadMs));
    // Leaves half a second for a navigation that outlived its window to reach the server, so the
    // count of /next.htm below would show it.
    plat::ui::PumpUntil([] { return false; }, 500);
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows - 1);
    EXPECT_EQ(g_web->Count("/next.htm"), served);  // the destroyed browser followed nothing

    // Destroyed at its document complete.
    browser = parent->MakeBrowser();
    // The handler set earlier stays in place but does not fire, as this navigation comes from the
    // program and not from a link.
    parent->duringComplete = [&](HWND b) { DestroyWindow(b); };
    ASSERT_TRUE(BrowserNavigate(browser, Url("/next.htm").c_str()));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !IsWindow(browser); }, kLoadMs));
    plat::ui::PumpUntil([] { return false; }, 500);
    plat::ui::FlushDestroyedWidgets();
    // The replacement browser raised the count by one and its end lowered it again, so the result
    // is the same as after the first half.
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows - 1);
}

TEST_F(HostilePage, TheNextNavigateWorksAfterTheRendererIsKilled)
{
    ASSERT_TRUE(Load(*parent, browser, Url("/next.htm")));
    const long long pid = plat::ui::web::detail::RendererPid(browser);
    // Must hold before the kill: a pid of 0 would send the signal to the test's own process group,
    // and a negative one to other groups of processes.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // A changed pid is the sign that the browser has noticed the loss; going on sooner could still
    // address the old renderer.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return plat::ui::web::detail::RendererPid(browser) != pid; }, kLoadMs));
    // A DOM call on the dead page gives up within its time.
    EXPECT_FALSE(BrowserRunScriptSync(browser, u"1", nullptr, 500));
    ASSERT_TRUE(Load(*parent, browser, Url("/script.htm")));
    EXPECT_EQ(Narrow(Dom(browser, u"document.getElementById('marker').textContent")), "static");
}

TEST_F(HostilePage, PanesSharingARendererKeepTheirListenerAfterItEnds)
{
    // Panes of the program's pages share one renderer; when it ends and they load again at
    // once, each still gets its own world's listener.
    std::vector<HWND> panes{browser, parent->MakeBrowser(78, 200, 200), parent->MakeBrowser(79, 200, 200)};
    for (HWND pane : panes) ASSERT_TRUE(Load(*parent, pane, Url("/next.htm")));
    const long long pid = plat::ui::web::detail::RendererPid(browser);
    ASSERT_GT(pid, 0);
    // Without one shared renderer, the kill below would hit a single pane and the test would prove
    // nothing about the others.
    for (HWND pane : panes) EXPECT_EQ(plat::ui::web::detail::RendererPid(pane), pid);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return std::all_of(panes.begin(), panes.end(),
                               [&](HWND pane) { return plat::ui::web::detail::RendererPid(pane) != pid; });
        },
        kLoadMs));
    const std::size_t before = parent->completes.size();
    // The panes are sent off one after another without waiting, so that their loads overlap in the
    // new renderer. All three report to the same parent, hence the wait for three more
    // completions.
    for (HWND pane : panes) ASSERT_TRUE(BrowserNavigate(pane, Url("/script.htm").c_str()));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return parent->completes.size() >= before + panes.size(); }, kLoadMs));
    for (HWND pane : panes) {
        // Checked pane by pane, because a listener set up for one pane's world says nothing about
        // the worlds of the others in the same process.
        EXPECT_EQ(Narrow(Dom(pane, u"typeof window.__ormaFrame")), "object");
        EXPECT_EQ(Narrow(Dom(pane, u"document.getElementById('marker').textContent")), "static");
    }
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
