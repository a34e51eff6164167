// The client's tray icon in a real tray (run under xvfb-run with trayer): the icon the window
// object creates shows in the tray, and a click that xdotool makes on it reaches the object's
// WM_TRAY_NOTIFY handler as the pair of the button.
#include "shell/tray_icon.h"
#include "tray_owner.h"

#include "qt_start.h"

#include "platform/ui/ui_loop.h"
#include "../platform/ui/tray_host.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// fontconfig and the X and D-Bus libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

TEST(TrayIconX11Test, AClickOnTheIconInTheTrayReachesTheOwner)
{
    testsupport::StartQt("orma-tray-x11");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";

    tray_test::TrayHost host;
    ASSERT_TRUE(host.Start());
    TrayOwnerWnd owner;
    ASSERT_TRUE(owner.Make());
    CTrayIcon tray;
    ASSERT_TRUE(tray.Create(&owner, u"Orma", LoadIconW(nullptr, MAKEINTRESOURCEW(128))));
    RECT at{};
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return plat::ui::TrayIconGeometry(owner.m_hWnd, kTrayIconId, &at); }, 20000))
        << "the icon never showed in the tray";
    EXPECT_TRUE(tray_test::ClickIconUntil(
        [&](RECT* r) { return plat::ui::TrayIconGeometry(owner.m_hWnd, kTrayIconId, r); }, 1,
        [&] { return owner.notes.size() >= 2; }));
    const std::vector<std::pair<WPARAM, LPARAM>> want{{kTrayIconId, WM_LBUTTONDOWN}, {kTrayIconId, WM_LBUTTONUP}};
    EXPECT_EQ(owner.notes, want);
    tray.Remove();
    EXPECT_FALSE(plat::ui::TrayIconGeometry(owner.m_hWnd, kTrayIconId, nullptr));
    owner.DestroyWindow();
}

}  // namespace
