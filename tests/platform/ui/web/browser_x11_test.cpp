// The link table once more on a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb), the
// clicks made by the server itself through XTest at the points the page reports: what a person's
// mouse does.
#include "web_test_util.h"

#include "community_web_client.h"
#include "link_table.h"

#include <QJsonObject>

// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted
#undef Always

using namespace webtest;
using namespace plat::ui::web;

namespace {

TEST(BrowserOnX, LinkTextsArriveAsWrittenFromServerClicks)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor));

    CommunityWeb web;
    ASSERT_TRUE(web.Ready());
    QJsonObject route{{"body", QString::fromStdString(LinkPage(web.Port()))}};
    ASSERT_TRUE(web.Route("/links.htm", QJsonDocument(route).toJson(QJsonDocument::Compact).toStdString()));
    ASSERT_TRUE(web.Route("/next.htm", R"({"body": "<p id='next'>next</p>"})"));
    const auto table = LinkTable(web.Port());

    {
        Parent parent;
        HWND browser = parent.MakeBrowser();
        ASSERT_TRUE(BrowserSetPageScript(browser, FALSE));
        parent.cancel = [&](const Offer& o) {
            if (o.origin == WEBNAV_PROGRAM) return false;
            for (const auto& c : table)
                if (Wide(c.expected) == o.text) return c.cancel;
            return true;
        };
        ASSERT_TRUE(Load(parent, browser, web.Url("/links.htm")));
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return Input(browser) && Input(browser)->isVisible(); }, kLoadMs));
        for (const LinkCase& c : table) {
            SCOPED_TRACE(c.id);
            const std::size_t before = parent.offers.size();
            const QPoint at = Input(browser)->mapToGlobal(PointOf(browser, c.id));
            XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XFlush(dpy);
            ASSERT_TRUE(WaitOffers(parent, before + 1));
            if (!c.cancel) {
                ASSERT_TRUE(plat::ui::PumpUntil([&] { return parent.completes.back() == Wide(c.expected); }, kLoadMs));
            }
            Settle(browser);
            ASSERT_EQ(parent.offers.size(), before + 1);
            EXPECT_EQ(Narrow(parent.offers.back().text), c.expected);
        }
        EXPECT_EQ(web.Count("/next.htm"), 1);
    }
    XCloseDisplay(dpy);
    EXPECT_EQ(DesktopCalls(), "");
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
