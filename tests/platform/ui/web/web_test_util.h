// Shared by the browser tests: the program's preparation in main, a desktop stub that records any
// attempt to open something on the desktop, a parent window that records what its browser tells
// it (and answers as the test wants), and page helpers (loads awaited by bounded pumping, DOM
// calls, the points of links, real clicks).
#pragma once

#include "ui_test_util.h"

#include "platform/base/text.h"
#include "platform/ui/web/web_browser.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/web/web_internal.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace webtest {

inline std::string Narrow(const std::u16string& s) { return plat::Utf16ToUtf8(s); }
inline std::u16string Wide(const std::string& s) { return plat::Utf8ToUtf16(s); }

// ---- the desktop stub ---------------------------------------------------------------------------
// The programs that open things on a Linux desktop, put first on PATH: each call is recorded.
inline std::string& DesktopLog()
{
    static std::string path;
    return path;
}
inline void InstallDesktopStub()
{
    char tmpl[] = "/tmp/orma_web_desktop_XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return;
    DesktopLog() = std::string(dir) + "/calls.log";
    for (const char* name :
         {"xdg-open", "xdg-email", "gio", "x-www-browser", "sensible-browser", "gnome-open", "kde-open", "kde-open5"}) {
        const std::string path = std::string(dir) + "/" + name;
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << DesktopLog() << "'\n";
        ::chmod(path.c_str(), 0755);
    }
    const char* old = std::getenv("PATH");
    ::setenv("PATH", (std::string(dir) + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
}
inline std::string DesktopCalls()
{
    std::ifstream in(DesktopLog());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The main of every browser test program: the engine is prepared before the application exists.
inline int RunBrowserTests(int argc, char** argv)
{
    InstallDesktopStub();
    plat::ui::web::PrepareWebEngine();
    TestApp();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ---- the parent window ------------------------------------------------------------------------
struct Offer {
    DWORD origin;
    std::u16string text;
};

struct Parent {
    HWND hwnd = nullptr;
    std::vector<Offer> offers;
    std::vector<std::u16string> completes;
    std::vector<BOOL> completeErrors;
    // Whether to cancel a navigation (nothing is cancelled unless the test says so).
    std::function<bool(const Offer&)> cancel;
    // Runs inside WBN_BEFORENAVIGATE, after the offer is recorded (the browser's handle).
    std::function<void(HWND, const Offer&)> during;
    std::function<void(HWND)> duringComplete;

    static Parent*& Current()
    {
        static Parent* p = nullptr;
        return p;
    }

    Parent(int width = 640, int height = 480)
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                Parent* self = Current();
                if (m == WM_NOTIFY && self && h == self->hwnd) return self->OnNotify(reinterpret_cast<NMHDR*>(l));
                return DefWindowProcW(h, m, w, l);
            };
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = u"WebTestParent";
            RegisterClassW(&wc);
        }
        Current() = this;
        hwnd = CreateWindowExW(0, u"WebTestParent", u"web test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }
    ~Parent()
    {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        if (Current() == this) Current() = nullptr;
        plat::ui::FlushDestroyedWidgets();
    }

    LRESULT OnNotify(NMHDR* nm)
    {
        if (nm->code == WBN_BEFORENAVIGATE) {
            auto* nav = reinterpret_cast<NMWEBNAVIGATE*>(nm);
            EXPECT_EQ(*nav->cancel, FALSE);  // preset
            const Offer offer{nav->origin, VariantText(nav->url)};
            offers.push_back(offer);
            if (cancel && cancel(offer)) *nav->cancel = TRUE;
            if (during) during(nm->hwndFrom, offer);
        } else if (nm->code == WBN_DOCUMENTCOMPLETE) {
            auto* doc = reinterpret_cast<NMWEBDOCUMENT*>(nm);
            completes.push_back(VariantText(doc->url));
            completeErrors.push_back(doc->errorPage);
            if (duringComplete) duringComplete(nm->hwndFrom);
        }
        return 0;
    }

    HWND MakeBrowser(int id = 77, int width = 600, int height = 440)
    {
        return CreateWindowExW(0, kWebBrowserClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, hwnd,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
};

// A memory bitmap filled with one colour, for what a window paints into a caller's context.
struct Canvas {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas(int width, int height, COLORREF fill)
    {
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        FillSolidRect(dc, &all, fill);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// ---- pages --------------------------------------------------------------------------------------
constexpr int kLoadMs = 30000;

// Navigates and waits for the document complete of that address.
inline bool Load(Parent& parent, HWND browser, const std::u16string& url)
{
    const std::size_t before = parent.completes.size();
    if (!plat::ui::web::BrowserNavigate(browser, url.c_str())) return false;
    return plat::ui::PumpUntil(
        [&] {
            for (std::size_t i = before; i < parent.completes.size(); ++i)
                if (parent.completes[i] == url) return true;
            return false;
        },
        kLoadMs);
}

inline std::u16string Dom(HWND browser, const std::u16string& script)
{
    std::u16string out;
    EXPECT_TRUE(plat::ui::web::BrowserRunScriptSync(browser, script.c_str(), &out, kLoadMs)) << Narrow(script);
    return out;
}

inline QWidget* Input(HWND browser) { return plat::ui::web::detail::InputWidgetOf(browser); }

// Waits until a click on the page is taken and heard, for at most `ms`:
// - the view's input widget is shown and the page's viewport has its size: a browser that was
//   just sized (a pane brings its content browser to the front by sizing it at the document
//   complete) tells its renderer later than the widget changes, and a point measured in the old
//   viewport misses;
// - the page has painted: the engine drops input that arrives before a page's first paint, and a
//   page laid out in an empty rectangle paints only once it is given a size;
// - the link listener's channel to the browser is up.
// `lastState` gets what the page said last ("WxH channel paints").
inline bool ReadyForInput(HWND browser, int ms = kLoadMs, std::string* lastState = nullptr)
{
    std::string state = "no input widget";
    const bool ready = plat::ui::PumpUntil(
        [&] {
            QWidget* w = Input(browser);
            if (!w || !w->isVisible()) return false;
            std::u16string page;
            if (!plat::ui::web::BrowserRunScriptSync(browser,
                                                     u"window.innerWidth + 'x' + window.innerHeight + ' ' + "
                                                     u"!!(window.__ormaFrame && window.__ormaFrame.bridge) + ' ' + "
                                                     u"(performance.getEntriesByType('paint').length > 0)",
                                                     &page, 5000)) {
                state = "no answer from the page";
                return false;
            }
            const std::string size = std::to_string(w->width()) + "x" + std::to_string(w->height());
            state = Narrow(page) + " (widget " + size + ")";
            return Narrow(page) == size + " true true";
        },
        ms);
    if (lastState) *lastState = state;
    return ready;
}

// The point of an element in the view (a little inside its first line box), as the page reports it
// once the page is ready for input.
inline QPoint PointOf(HWND browser, const std::string& id)
{
    std::string state;
    EXPECT_TRUE(ReadyForInput(browser, kLoadMs, &state)) << "the page never got ready for input: " << state;
    const std::u16string s = Dom(
        browser, Wide("(function(){var e=document.getElementById('" + id +
                      "'); if(!e) return ''; e.scrollIntoView({block:'center'}); var r=e.getClientRects()[0]; return "
                      "Math.round(r.left+Math.min(6,r.width/2))+','+Math.round(r.top+r.height/2);})()"));
    const std::string t = Narrow(s);
    const auto comma = t.find(',');
    if (comma == std::string::npos) return QPoint(-1, -1);
    return QPoint(std::atoi(t.c_str()), std::atoi(t.c_str() + comma + 1));
}

inline void Click(HWND browser, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* w = Input(browser);
    ASSERT_NE(w, nullptr);
    QTest::mouseMove(w, p);
    QTest::mouseClick(w, button, {}, p);
}

// Lets whatever the engine still has to report arrive: two round trips to the page, then a
// short bounded pump.
inline void Settle(HWND browser)
{
    if (IsWindow(browser)) {
        std::u16string ignored;
        plat::ui::web::BrowserRunScriptSync(browser, u"1", &ignored, 5000);
        plat::ui::web::BrowserRunScriptSync(browser, u"2", &ignored, 5000);
    }
    plat::ui::PumpUntil([] { return false; }, 300);
}

inline bool WaitOffers(Parent& parent, std::size_t count, int ms = kLoadMs)
{
    return plat::ui::PumpUntil([&] { return parent.offers.size() >= count; }, ms);
}

}  // namespace webtest
