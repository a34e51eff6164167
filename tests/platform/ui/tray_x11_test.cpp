// A tray icon on a real X server with a real tray host (run under xvfb-run): the icon added
// before any tray exists shows once the host (trayer) starts, the layer reports where it is, and
// clicks that xdotool makes there reach the window as the callback message pairs.
#include "ui_test_util.h"

#include "platform/ui/tray.h"
#include "tray_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// fontconfig and the X and D-Bus libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

constexpr UINT kCallback = 0x7EB;
constexpr UINT kIconId = 101115;

class TrayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        Log().clear();
    }
    void TearDown() override
    {
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
    }
    std::vector<std::pair<WPARAM, LPARAM>> Callbacks(HWND w)
    {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const LoggedMsg& m : Log())
            if (m.hwnd == w && m.msg == kCallback) out.emplace_back(m.wp, m.lp);
        return out;
    }
    tray_test::TrayHost tray_;
};

TEST_F(TrayX11Test, IconAddedBeforeTheTrayShowsInItAndTakesClicks)
{
    HWND w = CreateWindowExW(0, LogClass(false), u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    NOTIFYICONDATAW d{};
    d.cbSize = 952;
    d.hWnd = w;
    d.uID = kIconId;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = kCallback;
    d.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    std::memcpy(d.szTip, u"Orma", sizeof(u"Orma"));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    EXPECT_FALSE(plat::ui::TrayIconGeometry(w, kIconId, nullptr));

    ASSERT_TRUE(tray_.Start());
    RECT at{};
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return plat::ui::TrayIconGeometry(w, kIconId, &at); }, 20000))
        << "the icon never showed in the tray";
    EXPECT_GT(at.right - at.left, 0);

    struct Case {
        int button;
        LPARAM first;
        LPARAM second;
    };
    for (const Case& c : {Case{1, WM_LBUTTONDOWN, WM_LBUTTONUP}, Case{3, WM_RBUTTONDOWN, WM_RBUTTONUP}}) {
        Log().clear();
        EXPECT_TRUE(tray_test::ClickIconUntil([&](RECT* r) { return plat::ui::TrayIconGeometry(w, kIconId, r); },
                                              c.button, [&] { return Callbacks(w).size() >= 2; }))
            << c.button;
        const std::vector<std::pair<WPARAM, LPARAM>> want{{kIconId, c.first}, {kIconId, c.second}};
        EXPECT_EQ(Callbacks(w), want) << c.button;
        POINT pt{};
        GetCursorPos(&pt);  // where the click was: the icon's middle
        ASSERT_TRUE(plat::ui::TrayIconGeometry(w, kIconId, &at));
        EXPECT_EQ(pt.x, (at.left + at.right) / 2);
        EXPECT_EQ(pt.y, (at.top + at.bottom) / 2);
    }

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_FALSE(plat::ui::TrayIconGeometry(w, kIconId, nullptr));
    DestroyWindow(w);
}

}  // namespace
