// The fixture of the window tests that run top-level windows under a real window manager: the
// manager itself (openbox, xfwm4 or icewm, started by the test program on the xvfb-run display
// with a configuration of its own from tests/fixtures/window_managers), what the X server says
// of a window (its geometry, properties, states and stacking), and what a member does through the
// manager (an Alt+drag, and a resize, maximise, minimise or activation asked from outside).
//
// Include it last: Xlib's macros (None, Bool, Status, event names) would break headers after it.
#pragma once

#include "ui_test_util.h"

#include "xtest_input.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// fontconfig and the X libraries keep one-time caches for the life of the process. (One source
// file of a test program includes this header.)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace wmtest {

enum class Desktop { Openbox, Xfwm4, Icewm };

inline const char* NameOf(Desktop d)
{
    switch (d) {
    case Desktop::Openbox: return "openbox";
    case Desktop::Xfwm4: return "xfwm4";
    case Desktop::Icewm: return "icewm";
    }
    return "?";
}

inline bool Tool(const QString& program, const QStringList& args) { return QProcess::execute(program, args) == 0; }

// A window manager on the test's display, with its configuration from the repository (the
// folder ORMA_WM_CONFIG_DIR names) and, for what it writes, a folder of its own.
class WindowManager {
public:
    explicit WindowManager(Desktop desktop) : desktop_(desktop) {}
    ~WindowManager()
    {
        for (QProcess* p : {&process_, &bus_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(5000);
            }
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    Desktop desktop() const { return desktop_; }

    bool Start()
    {
        if (!dir_.isValid()) return false;
        const QString configs = QStringLiteral(ORMA_WM_CONFIG_DIR);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        switch (desktop_) {
        case Desktop::Openbox:
            process_.start(QStringLiteral("openbox"),
                           {QStringLiteral("--config-file"), configs + QStringLiteral("/openbox_rc.xml"),
                            QStringLiteral("--sm-disable")});
            break;
        case Desktop::Xfwm4: {
            // xfwm4 reads its settings from the settings daemon, which a session bus of the
            // test's own starts with the channel in a configuration folder of the test's own.
            const QString channels = dir_.filePath(QStringLiteral("config/xfce4/xfconf/xfce-perchannel-xml"));
            if (!QDir().mkpath(channels) ||
                !QFile::copy(configs + QStringLiteral("/xfwm4.xml"), channels + QStringLiteral("/xfwm4.xml")))
                return false;
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            bus_.setProcessEnvironment(env);
            bus_.setStandardErrorFile(QProcess::nullDevice());
            bus_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
            if (!bus_.waitForStarted(5000)) return false;
            QByteArray address;
            while (!address.contains('\n') && bus_.waitForReadyRead(5000)) address += bus_.readAllStandardOutput();
            if (!address.contains('\n')) return false;
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address.trimmed()));
            process_.setProcessEnvironment(env);
            process_.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")});
            break;
        }
        case Desktop::Icewm:
            env.insert(QStringLiteral("ICEWM_PRIVCFG"), dir_.path());
            process_.setProcessEnvironment(env);
            process_.start(QStringLiteral("icewm"), {QStringLiteral("--config=") + configs + QStringLiteral("/icewm_preferences")});
            break;
        }
        if (!process_.waitForStarted(5000)) return false;
        // The manager answers once it has taken the screen, and takes in a window mapped then.
        return plat::ui::PumpUntil(
                   [this] {
                       return process_.state() == QProcess::Running &&
                              Tool(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
                   },
                   20000) &&
               TakesInAWindow();
    }

private:
    // A window of the test's own, mapped, is listed by the manager as a client of its. (A manager
    // answers before it redirects the maps of new windows: a window mapped then is never its.)
    static bool TakesInAWindow()
    {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return false;
        const ::Window root = DefaultRootWindow(d);
        const Atom clients = XInternAtom(d, "_NET_CLIENT_LIST", False);
        auto listed = [&](::Window w) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            bool found = false;
            if (XGetWindowProperty(d, root, clients, 0, 1 << 16, False, XA_WINDOW, &type, &format, &count, &after,
                                   &data) == Success &&
                data && format == 32) {
                const auto* windows = reinterpret_cast<const unsigned long*>(data);
                found = std::find(windows, windows + count, w) != windows + count;
            }
            if (data) XFree(data);
            return found;
        };
        bool taken = false;
        for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
            const ::Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
            XMapWindow(d, probe);
            XSync(d, False);
            taken = plat::ui::PumpUntil([&] { return listed(probe); }, 500);
            XDestroyWindow(d, probe);
            XSync(d, False);
        }
        XCloseDisplay(d);
        return taken;
    }

    Desktop desktop_;
    QTemporaryDir dir_;
    QProcess bus_;
    QProcess process_;
};

inline QRect RectOf(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

inline QRect LayerRect(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return RectOf(r);
}

struct Seen {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool operator==(const Seen&) const = default;
};

// The window manager of the test program, started once for all its tests.
inline std::unique_ptr<WindowManager>& Manager()
{
    static std::unique_ptr<WindowManager> manager;
    return manager;
}

class WindowManagerFixture : public ::testing::Test {
protected:
    // Starts the manager (once; a later call with another desktop replaces it).
    static void StartManager(Desktop desktop)
    {
        TestApp();
        Asked() = desktop;
        if (Manager() && Manager()->desktop() == desktop) return;
        Manager().reset();
        Manager() = std::make_unique<WindowManager>(desktop);
        if (!Manager()->Start()) Manager().reset();
    }
    static void StopManager() { Manager().reset(); }
    static Desktop& Asked()
    {
        static Desktop asked = Desktop::Openbox;
        return asked;
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(Manager()) << NameOf(Asked()) << " did not start";
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        ASSERT_TRUE(input_.Available());
        Log().clear();
        CurrentHandler() = nullptr;
    }
    void TearDown() override
    {
        CurrentHandler() = nullptr;
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        if (dpy_) XCloseDisplay(dpy_);
    }

    Desktop desktop() const { return Manager()->desktop(); }

    HWND Top(const char16_t* text, int x, int y, int w, int h, HWND owner = nullptr, DWORD exStyle = 0,
             DWORD style = WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
    {
        HWND made = CreateWindowExW(exStyle, LogClass(true), text, style, x, y, w, h, owner, nullptr, nullptr, nullptr);
        made_.push_back(made);
        return made;
    }
    ::Window XId(HWND h) { return static_cast<::Window>(plat::ui::WidgetForWindow(h)->winId()); }
    bool Until(const std::function<bool()>& done, int ms = 5000)
    {
        return plat::ui::PumpUntil(
            [&] {
                XSync(dpy_, False);
                return done();
            },
            ms);
    }
    // Lets the program take in what the X server and the manager tell it for `ms`.
    void Settle(int ms) { plat::ui::PumpUntil([] { return false; }, ms); }
    bool Listed(::Window x)
    {
        const std::vector<::Window> clients = WindowsOf(DefaultRootWindow(dpy_), "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), x) != clients.end();
    }
    // Until the window manager has taken the window in (it has framed it and it is shown).
    bool Managed(HWND h)
    {
        return Until([&] {
            const ::Window x = XId(h);
            return Listed(x) && ServerGeometry(x).isValid() && plat::ui::WidgetForWindow(h)->windowHandle()->isExposed();
        });
    }

    // ---- what the X server says ----------------------------------------------------------
    QRect ServerGeometry(::Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy_, w, &a)) return {};
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    bool Viewable(::Window w)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
    }
    std::vector<unsigned long> Property(::Window w, const char* name, Atom type)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1 << 20, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }
    std::vector<::Window> WindowsOf(::Window w, const char* name)
    {
        std::vector<::Window> out;
        for (unsigned long v : Property(w, name, XA_WINDOW)) out.push_back(static_cast<::Window>(v));
        return out;
    }
    std::vector<std::string> AtomNames(::Window w, const char* name)
    {
        std::vector<std::string> out;
        for (unsigned long v : Property(w, name, XA_ATOM)) {
            char* n = XGetAtomName(dpy_, static_cast<Atom>(v));
            out.emplace_back(n ? n : "");
            if (n) XFree(n);
        }
        return out;
    }
    bool HasAtom(::Window w, const char* property, const char* atom)
    {
        const std::vector<std::string> names = AtomNames(w, property);
        return std::find(names.begin(), names.end(), atom) != names.end();
    }
    std::string Utf8Property(::Window w, const char* name)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1 << 16, False,
                               XInternAtom(dpy_, "UTF8_STRING", False), &actual, &format, &count, &after,
                               &data) == Success &&
            data)
            out.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return out;
    }
    // One of the pictures of the window's _NET_WM_ICON (width, height, then ARGB pixels, for
    // each size the window offers) is `icon`.
    bool ShowsIcon(::Window w, const QImage& icon)
    {
        const std::vector<unsigned long> data = Property(w, "_NET_WM_ICON", XA_CARDINAL);
        for (std::size_t at = 0; at + 2 <= data.size();) {
            const auto width = static_cast<int>(data[at]);
            const auto height = static_cast<int>(data[at + 1]);
            const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            if (width <= 0 || height <= 0 || at + 2 + pixels > data.size()) return false;
            if (QSize(width, height) == icon.size()) {
                // The picture goes through a premultiplied pixmap on its way: colours where it is
                // (nearly) transparent may round apart.
                auto near = [](QRgb a, QRgb b) {
                    a = qPremultiply(a);
                    b = qPremultiply(b);
                    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
                           std::abs(qBlue(a) - qBlue(b)) <= 2 && std::abs(qAlpha(a) - qAlpha(b)) <= 2;
                };
                bool same = true;
                for (int y = 0; y < height && same; ++y)
                    for (int x = 0; x < width && same; ++x)
                        same = near(static_cast<QRgb>(data[at + 2 + static_cast<std::size_t>(y * width + x)]),
                                    icon.pixel(x, y));
                if (same) return true;
            }
            at += 2 + pixels;
        }
        return false;
    }
    // ICCCM's WM_STATE as the manager set it: 1 normal, 3 iconic, 0 withdrawn (or none).
    long WmState(::Window w)
    {
        const std::vector<unsigned long> state = Property(w, "WM_STATE", XInternAtom(dpy_, "WM_STATE", False));
        return state.empty() ? 0 : static_cast<long>(state.front());
    }
    bool ServerMinimised(HWND h) { return HasAtom(XId(h), "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"); }
    bool ServerMaximised(HWND h)
    {
        return HasAtom(XId(h), "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasAtom(XId(h), "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    // Where the client windows stand from bottom to top, as the window manager stacks them.
    int StackIndex(HWND h)
    {
        const std::vector<::Window> order = WindowsOf(DefaultRootWindow(dpy_), "_NET_CLIENT_LIST_STACKING");
        const auto it = std::find(order.begin(), order.end(), XId(h));
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }
    // The window that has the keyboard, as the X server says.
    ::Window KeyboardWindow()
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &focus, &revert);
        return focus;
    }
    QPoint Pointer()
    {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return QPoint(rx, ry);
    }
    QRect WorkArea()
    {
        const std::vector<unsigned long> wa = Property(DefaultRootWindow(dpy_), "_NET_WORKAREA", XA_CARDINAL);
        return wa.size() >= 4 ? QRect(int(wa[0]), int(wa[1]), int(wa[2]), int(wa[3])) : QRect();
    }
    // The screen's colour at a point, as the X server shows it.
    QRgb ScreenPixel(QPoint at)
    {
        XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
    }

    // A panel along the bottom of the screen, as a desktop has one: a dock window that keeps
    // `height` pixels of the screen for itself, so the work area is smaller than the screen.
    ::Window Panel(int height)
    {
        const int screen = DefaultScreen(dpy_);
        const int width = DisplayWidth(dpy_, screen), bottom = DisplayHeight(dpy_, screen);
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(dpy_, screen);
        const ::Window panel = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, bottom - height, unsigned(width),
                                             unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                             CWBackPixel, &a);
        const Atom dock = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(dpy_, panel, XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dock), 1);
        // left, right, top, bottom, then the start and end of each
        const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
        XChangeProperty(dpy_, panel, XInternAtom(dpy_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(dpy_, panel, XInternAtom(dpy_, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 4);
        XMapWindow(dpy_, panel);
        XSync(dpy_, False);
        return panel;
    }

    // ---- what the window manager does --------------------------------------------------------
    QString Id(HWND h) { return QString::number(XId(h)); }
    // A move by the window manager: Alt held, the left button dragged from `from` by `by`.
    void AltDrag(QPoint from, QPoint by)
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                         QStringLiteral("keydown"),   QStringLiteral("alt"),     QStringLiteral("mousedown"),
                         QStringLiteral("1")};
        for (int step = 1; step <= 8; ++step) {
            args << QStringLiteral("mousemove") << QString::number(from.x() + by.x() * step / 8)
                 << QString::number(from.y() + by.y() * step / 8) << QStringLiteral("sleep") << QStringLiteral("0.02");
        }
        args << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("keyup") << QStringLiteral("alt");
        ASSERT_TRUE(Tool(QStringLiteral("xdotool"), args));
    }
    void WmResize(HWND h, QRect to)
    {
        ASSERT_TRUE(Tool(QStringLiteral("wmctrl"),
                         {QStringLiteral("-i"), QStringLiteral("-r"), Id(h), QStringLiteral("-e"),
                          QStringLiteral("0,%1,%2,%3,%4").arg(to.x()).arg(to.y()).arg(to.width()).arg(to.height())}));
    }
    void WmMaximise(HWND h, bool on)
    {
        ASSERT_TRUE(
            Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), Id(h), QStringLiteral("-b"),
                                            on ? QStringLiteral("add,maximized_vert,maximized_horz")
                                               : QStringLiteral("remove,maximized_vert,maximized_horz")}));
    }
    void WmMinimise(HWND h) { ASSERT_TRUE(Tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), Id(h)})); }
    // What a click on the window's entry in a task bar does: the window is activated, and
    // shown again when minimised.
    void WmActivate(HWND h)
    {
        ASSERT_TRUE(Tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), Id(h)}));
    }

    // The geometry messages the window received since the log was cleared.
    std::vector<Seen> GeometryMessages(HWND h)
    {
        std::vector<Seen> out;
        for (const LoggedMsg& m : Log()) {
            if (m.hwnd != h) continue;
            if (m.msg == WM_SYSCOMMAND || m.msg == WM_MOVE || m.msg == WM_SIZE || m.msg == WM_WINDOWPOSCHANGED)
                out.push_back(
                    {m.msg, m.msg == WM_WINDOWPOSCHANGED ? 0 : m.wp, m.msg == WM_MOVE || m.msg == WM_SIZE ? m.lp : 0});
        }
        return out;
    }
    // The layer agrees with the server: same rectangle (unless minimised), same states.
    bool Agrees(HWND h)
    {
        const bool min = ServerMinimised(h);
        return IsIconic(h) == (min ? TRUE : FALSE) && IsZoomed(h) == (ServerMaximised(h) ? TRUE : FALSE) &&
               (min || LayerRect(h) == ServerGeometry(XId(h)));
    }

    Display* dpy_ = nullptr;
    xtest::XTestInput input_;
    std::vector<HWND> made_;
};

}  // namespace wmtest
