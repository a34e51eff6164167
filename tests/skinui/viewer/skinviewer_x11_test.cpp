// skinviewer's browser pane as a person sees it, on a real X server (run under xvfb-run): the
// user information window shows the loading page in its pane at (7, 30), 286 x 258, then the
// community's demo page; a click of the server's own (XTest) on the page's "ormaid://12" link
// prints that link as written, and nothing else happens: no page change, no program started.
#include "platform/base/files.h"

#include "community_web_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <optional>

namespace {

constexpr int kPaneX = 7, kPaneY = 30, kPaneWidth = 286, kPaneHeight = 258;

struct Rgb {
    int r, g, b;
};
bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tolerance;
}

// The X server's own picture of a rectangle of the screen.
struct Screen {
    Display* dpy;
    XImage* image = nullptr;
    Screen(Display* d, int x, int y, int w, int h) : dpy(d)
    {
        image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, w, h, AllPlanes, ZPixmap);
    }
    ~Screen()
    {
        if (image) XDestroyImage(image);
    }
    Rgb At(int x, int y) const
    {
        const unsigned long p = XGetPixel(image, x, y);
        return Rgb{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
};

// Windows come and go while the tree is read (the engine makes and drops its own): an error about
// one that is gone means nothing here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The viewer's top-level window: the one mapped window of the given size (by default the user
// information window's).
std::optional<QPoint> FindViewerWindow(Display* dpy, int width = 300, int height = 326)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<QPoint> found;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        if (a.width == width && a.height == height) found = QPoint(a.x, a.y);
    }
    if (children) XFree(children);
    return found;
}

// Waits (for real time, with the viewer's output read meanwhile) until `done`.
bool WaitFor(QProcess& viewer, QByteArray& output, const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms || viewer.state() != QProcess::Running) return done();
        viewer.waitForReadyRead(20);
        output += viewer.readAllStandardOutput();
    }
    return true;
}

TEST(SkinViewerOnX, BrowserPaneShowsTheLoadingPageThenTheDemoPageAndOffersItsLink)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "run under xvfb-run";
    XSetErrorHandler(&IgnoreXError);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor));

    CommunityWeb web;  // the demo folder
    ASSERT_TRUE(web.Ready());
    // The demo page once more, answered late, so the loading page is surely seen first.
    QFile demo(QStringLiteral(ORMA_COMMUNITY_WEB_DEMO) + QStringLiteral("/index.htm"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QJsonObject route{{"body", QString::fromUtf8(demo.readAll())}, {"delay_ms", 2000}};
    ASSERT_TRUE(web.Route("/late/index.htm", QJsonDocument(route).toJson(QJsonDocument::Compact).toStdString()));
    const std::u16string address16 = web.Url("/late/index.htm");
    const QString address = QString::fromStdU16String(address16);

    // Anything that would open a program on the desktop is recorded instead.
    QTemporaryDir stubs;
    const QString calls = stubs.filePath(QStringLiteral("calls.log"));
    for (const char* name : {"xdg-open", "gio", "x-www-browser", "sensible-browser"}) {
        QFile stub(stubs.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(
            QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(QString::fromLatin1(name), calls).toUtf8());
        stub.close();
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("PATH"), stubs.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    viewer.setProcessEnvironment(env);
    viewer.start(QString::fromStdU16String(plat::ModuleFolderW() + u"/skinviewer"),
                 QStringList{QStringLiteral("1058"), QStringLiteral("--browser"), address});
    ASSERT_TRUE(viewer.waitForStarted(30000));
    QByteArray output;

    std::optional<QPoint> window;
    ASSERT_TRUE(WaitFor(
        viewer, output, [&] { return (window = FindViewerWindow(dpy)).has_value(); }, 60000))
        << "no window of 300 x 326";
    const QPoint pane = *window + QPoint(kPaneX, kPaneY);
    auto paneColour = [&](int x, int y) { return Screen(dpy, pane.x() + x, pane.y() + y, 1, 1).At(0, 0); };

    // Whether a page of one colour fills the pane (a corner and the opposite one).
    auto fills = [&](Rgb colour) {
        return [&, colour] {
            return Near(paneColour(3, 3), colour, 0) && Near(paneColour(kPaneWidth - 4, kPaneHeight - 4), colour, 0);
        };
    };
    // First the loading page (the skin's panel colour over the whole pane) ...
    ASSERT_TRUE(WaitFor(viewer, output, fills(Rgb{236, 240, 246}), 60000)) << "the loading page never showed";
    // ... then the demo page, filling the same place.
    const Rgb page{0xF4, 0xF8, 0xFD};
    ASSERT_TRUE(WaitFor(viewer, output, fills(page), 60000)) << "the demo page never showed";
    EXPECT_FALSE(Near(paneColour(-2, 3), page, 0)) << "the page reaches out of its place";
    EXPECT_TRUE(output.contains("WM_WEB_NAVIGATE " + address.toUtf8() + "\n")) << output.toStdString();

    // The first link on the page is "ormaid://12": the topmost row of the link colour.
    // (The page's background may show before its text.)
    std::optional<QPoint> link;
    auto findLink = [&] {
        Screen shot(dpy, pane.x(), pane.y(), kPaneWidth, kPaneHeight);
        for (int y = 0; y < kPaneHeight && !link; ++y)
            for (int x = 0; x < kPaneWidth && !link; ++x)
                if (Near(shot.At(x, y), Rgb{0x1A, 0x4F, 0x9C}, 24)) link = QPoint(x, y);
        return link.has_value();
    };
    ASSERT_TRUE(WaitFor(viewer, output, findLink, 30000)) << "no link on the page";
    const QByteArray before = output;
    const std::size_t requests = web.Requests().size();
    XTestFakeMotionEvent(dpy, -1, pane.x() + link->x(), pane.y() + link->y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    ASSERT_TRUE(WaitFor(
        viewer, output, [&] { return output.contains("WM_WEB_NAVIGATE ormaid://12\n"); }, 30000))
        << output.toStdString();
    // Nothing else happens: no other offer, the page stays, nothing reaches the desktop.
    WaitFor(
        viewer, output, [] { return false; }, 1500);
    EXPECT_EQ(output.mid(before.size()), QByteArray("WM_WEB_NAVIGATE ormaid://12\n"));
    EXPECT_TRUE(Near(paneColour(3, 3), page, 0));
    const auto log = web.Requests();
    for (std::size_t i = requests; i < log.size(); ++i) EXPECT_EQ(log[i].path, QStringLiteral("/favicon.ico"));
    EXPECT_FALSE(QFile::exists(calls)) << "a program was started";
    EXPECT_EQ(viewer.state(), QProcess::Running);

    viewer.terminate();
    if (!viewer.waitForFinished(30000)) viewer.kill();
    XCloseDisplay(dpy);
}

// skinviewer --demo trees as a person uses it: a click selects the first picture, a drag of it
// across the view shows the insertion mark in the gap where the pointer is, and the release moves
// the picture there.
TEST(SkinViewerOnX, TreesDemoReordersThePicturesByDragging)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "run under xvfb-run";
    XSetErrorHandler(&IgnoreXError);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor));

    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    viewer.setProcessEnvironment(env);
    viewer.start(QString::fromStdU16String(plat::ModuleFolderW() + u"/skinviewer"),
                 QStringList{QStringLiteral("--demo"), QStringLiteral("trees")});
    ASSERT_TRUE(viewer.waitForStarted(30000));
    QByteArray output;
    std::optional<QPoint> window;
    ASSERT_TRUE(WaitFor(
        viewer, output, [&] { return (window = FindViewerWindow(dpy, 900, 500)).has_value(); }, 60000))
        << "no window of 900 x 500";
    // The view lies at (510, 10) of the demo, three cells of 100 x 120 a row, 10 pixels of gap on
    // both sides of each; a picture lies 4 pixels inside its cell, and picture k has its sun at
    // (12 + (k mod 8) x 68 / 7, 12) of it.
    const QPoint view = *window + QPoint(510, 10);
    const Rgb sun{255, 214, 40};
    auto colour = [&](QPoint at) { return Screen(dpy, view.x() + at.x(), view.y() + at.y(), 1, 1).At(0, 0); };
    auto sunOf = [](int cell, int picture) { return QPoint(10 + cell * 120 + 4 + 12 + picture % 8 * 68 / 7, 4 + 12); };
    auto pause = [&](int ms) {
        WaitFor(
            viewer, output, [] { return false; }, ms);
    };
    auto moveTo = [&](QPoint at) {
        XTestFakeMotionEvent(dpy, -1, view.x() + at.x(), view.y() + at.y(), CurrentTime);
        XFlush(dpy);
    };
    auto button = [&](bool down) {
        XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
        XFlush(dpy);
    };
    ASSERT_TRUE(WaitFor(
        viewer, output, [&] { return Near(colour(sunOf(0, 0)), sun, 0); }, 30000))
        << "the first picture never showed";
    EXPECT_FALSE(Near(colour(sunOf(0, 1)), sun, 0));

    // A click selects the first picture alone.
    moveTo(QPoint(60, 60));
    pause(100);
    button(true);
    button(false);
    pause(200);
    // Pressed again and dragged over the second cell into the gap before the third.
    const QPoint gap(10 + 2 * 120 - 10, 60);
    button(true);
    for (int step = 1; step <= 12; ++step) {
        moveTo(QPoint(60 + (gap.x() - 60) * step / 12, 60 + step % 3));
        pause(40);
    }
    moveTo(gap);
    auto markShows = [&] {
        const Rgb a = colour(gap + QPoint(0, 30));
        const Rgb b = colour(gap + QPoint(1, 30));
        return a.r + a.g + a.b < 150 && b.r + b.g + b.b < 150;
    };
    EXPECT_TRUE(WaitFor(viewer, output, markShows, 10000)) << "no insertion mark in the gap";
    EXPECT_FALSE(Near(colour(gap + QPoint(-4, 30)), Rgb{0, 0, 0}, 60)) << "the mark is 2 pixels wide";
    button(false);
    // The first picture now stands second, the second first.
    EXPECT_TRUE(WaitFor(
        viewer, output, [&] { return Near(colour(sunOf(0, 1)), sun, 0) && Near(colour(sunOf(1, 0)), sun, 0); }, 10000))
        << "the picture did not move";
    EXPECT_FALSE(markShows()) << "the mark goes with the drop";
    EXPECT_EQ(viewer.state(), QProcess::Running);

    viewer.terminate();
    if (!viewer.waitForFinished(30000)) viewer.kill();
    XCloseDisplay(dpy);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
