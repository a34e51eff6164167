// The link table once more on a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb), the
// clicks made by the server itself through XTest at the points the page reports: what a person's
// mouse does.
#include "web_test_util.h"

#include "community_web_client.h"
#include "link_table.h"

#include <QJsonObject>

#include <fstream>
#include <string>
#include <vector>

// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
    // XTest drives the pointer of an X server, so the widgets must live on one. Under another
    // platform plugin the clicks below would not reach them, and the test stops here instead of
    // timing out later.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor));

    CommunityWeb web;
    ASSERT_TRUE(web.Ready());
    // The page and the table are both built from the same port, so the addresses in the links and
    // the texts expected from them agree.
    QJsonObject route{{"body", QString::fromStdString(LinkPage(web.Port()))}};
    ASSERT_TRUE(web.Route("/links.htm", QJsonDocument(route).toJson(QJsonDocument::Compact).toStdString()));
    ASSERT_TRUE(web.Route("/next.htm", R"({"body": "<p id='next'>next</p>"})"));
    const auto table = LinkTable(web.Port());

    {
        Parent parent;
        HWND browser = parent.MakeBrowser();
        ASSERT_TRUE(BrowserSetPageScript(browser, FALSE));
        // Navigations the program starts go through. A text the table knows follows its own case,
        // and an unknown text is cancelled, so a garbled link cannot take the browser to another
        // page.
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
            // Taken before the click: the wait below needs one offer more than this, and the later
            // equality fails if the same click brings a second one.
            const std::size_t before = parent.offers.size();
            const QPoint at = Input(browser)->mapToGlobal(PointOf(browser, c.id));
            // Screen -1 means the screen the pointer is already on. The pointer has to move first,
            // because the button events carry no position of their own.
            XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            // Xlib keeps requests in a buffer of this connection. Without the flush the click
            // could stay there while the test waits for its offer.
            XFlush(dpy);
            ASSERT_TRUE(WaitOffers(parent, before + 1));
            if (!c.cancel) {
                // A link that is let through has to finish before the next case reads its point
                // from the page.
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

// The program draws in software: a page shown on the X server reaches the screen without any
// OpenGL driver in the process (the software one and its shader compiler weigh about 50 MB).
TEST(BrowserOnX, PageReachesTheScreenWithoutAnOpenGlDriver)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    CommunityWeb web;
    ASSERT_TRUE(web.Ready());
    ASSERT_TRUE(web.Route("/green.htm", R"({"body": "<body style='margin:0;background:#00c020'></body>"})"));
    {
        Parent parent;
        HWND browser = parent.MakeBrowser();
        ASSERT_TRUE(Load(parent, browser, web.Url("/green.htm")));
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return Input(browser) && Input(browser)->isVisible(); }, kLoadMs));
        QWidget* input = Input(browser);
        const QPoint at = input->mapToGlobal(QPoint(input->width() / 2, input->height() / 2));
        unsigned long pixel = 0;
        const bool shown = plat::ui::PumpUntil(
            [&] {
                // Reading the root window gives what is on the screen at that point, not what the
                // widget believes it has painted. One pixel at the middle of the pane is enough,
                // since the page is a single colour without margins.
                XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
                if (!image) return false;
                // Only the low 24 bits are colour here, so #00c020 compares as 0x00C020 whatever
                // the upper byte holds.
                pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                return pixel == 0x00C020;
            },
            kLoadMs);
        EXPECT_TRUE(shown) << "the screen shows " << std::hex << pixel << " where the page is";
    }
    XCloseDisplay(dpy);
    // Read after the page has been drawn, when a driver loaded on demand would already be among
    // the mapped files.
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> drivers;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/dri/") != std::string::npos || line.find("libLLVM") != std::string::npos ||
            line.find("libGLX_mesa") != std::string::npos || line.find("libEGL_mesa") != std::string::npos)
            drivers.push_back(line.substr(line.find('/')));
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(drivers.empty()) << "loaded: " << drivers.front();
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
