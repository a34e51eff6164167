// The browser window against the web fixture, with the real engine (offscreen): page script off
// first (the mode everything else relies on), raw link texts with real clicks, the settings and
// DOM calls, and hostile pages.
#include "web_test_util.h"

#include "community_web_client.h"
#include "link_table.h"

#include "platform/base/files.h"

#include <QDragEnterEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QWebEngineView>

#include <signal.h>

using namespace webtest;
using namespace plat::ui::web;

namespace {

CommunityWeb* g_web = nullptr;

bool Route(const std::string& path, const std::string& body, const std::string& type = "text/html")
{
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

class Browser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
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
        parent.reset();
        EXPECT_EQ(DesktopCalls(), "") << "a page reached the desktop";
    }

    std::u16string Url(const std::string& path) { return g_web->Url(path); }
    std::string Attributes()
    {
        return Narrow(Dom(browser, u"['inline','file','onerror','jsurl','onclick']"
                                   u".map(function(k){return document.body.getAttribute('data-'+k)||'-';}).join(',')"));
    }
    // Clicks an element the page has and waits until the parent heard `more` more offers (0:
    // lets the page settle and expects none).
    void ClickAndSettle(const std::string& id, std::size_t more)
    {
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
    HWND browser = nullptr;
};

// ---- page script off, proven before anything is built on it -------------------------------------
TEST_F(Browser, PageScriptOffRunsNothingOfThePageButTheListenerAndDomCalls)
{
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
    ClickAndSettle("scheme", 1);
    EXPECT_EQ(Narrow(parent->offers.back().text), "ormaid://12");
    EXPECT_EQ(parent->offers.back().origin, WEBNAV_LINK);
    // DOM calls work, synchronously and by callback.
    EXPECT_EQ(Narrow(Dom(browser, u"var m=document.getElementById('marker'); m.textContent='written'; m.textContent")),
              "written");
    std::u16string async;
    bool called = false;
    ASSERT_TRUE(BrowserRunScript(browser, u"document.getElementById('marker').textContent + ':' + (1+2)",
                                 [&](BOOL ok, const std::u16string& text) {
                                     called = ok;
                                     async = text;
                                 }));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return called; }, 10000));
    EXPECT_EQ(Narrow(async), "written:3");
    // The page's own script objects are out of the isolated world's reach, and its script still
    // does not run after all this.
    EXPECT_EQ(Attributes(), "-,-,-,-,-");
}

TEST_F(Browser, PageScriptOnRunsTheLobbyStylePage)
{
    ASSERT_TRUE(Load(*parent, browser, Url("/script.htm")));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Attributes() == "ran,ran,ran,-,-"; }, 10000)) << Attributes();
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
    struct Case {
        const char16_t* script;
        const char* text;
    } cases[] = {
        {u"'文字'", "文字"}, {u"42", "42"},      {u"0.1", "0.1"},           {u"true", "true"},
        {u"null", ""},       {u"undefined", ""}, {u"[1,'a']", "[1,\"a\"]"}, {u"({k: 'v'})", "{\"k\":\"v\"}"},
        {u"throw 1", ""},
    };
    for (const Case& c : cases) {
        std::u16string out = u"unset";
        EXPECT_TRUE(BrowserRunScriptSync(browser, c.script, &out));
        EXPECT_EQ(Narrow(out), c.text) << Narrow(c.script);
    }
    // The page's own variables are not visible in the isolated world.
    ASSERT_TRUE(BrowserRunScriptSync(browser, u"1", nullptr));
    Dom(browser, u"document.body.setAttribute('onclick', 'x')");
    EXPECT_EQ(Narrow(Dom(browser, u"typeof window.__ormaFrame")), "object");
    // Not a browser: no call.
    EXPECT_FALSE(BrowserRunScriptSync(parent->hwnd, u"1", nullptr));
    EXPECT_FALSE(BrowserRunScript(parent->hwnd, u"1", {}));
}

// ---- raw link texts -------------------------------------------------------------------------
void CheckLinkTable(Browser* self, Parent& parent, HWND browser, bool pageScript);

TEST_F(Browser, LinkTextsArriveAsWrittenWithPageScriptOn) { CheckLinkTable(this, *parent, browser, true); }
TEST_F(Browser, LinkTextsArriveAsWrittenWithPageScriptOff) { CheckLinkTable(this, *parent, browser, false); }

void CheckLinkTable(Browser*, Parent& parent, HWND browser, bool pageScript)
{
    const auto table = LinkTable(g_web->Port());
    ASSERT_TRUE(BrowserSetPageScript(browser, pageScript ? TRUE : FALSE));
    parent.cancel = [&](const Offer& o) {
        if (o.origin == WEBNAV_PROGRAM) return false;
        for (const auto& c : table)
            if (Wide(c.expected) == o.text) return c.cancel;
        return true;
    };
    const std::u16string page = g_web->Url("/links.htm");
    ASSERT_TRUE(Load(parent, browser, page)) << [&] {
        std::string s;
        for (auto& c : parent.completes) s += Narrow(c) + "\n";
        for (auto& r : g_web->Requests()) s += "request " + r.path.toStdString() + "\n";
        return s;
    }();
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

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
