// The owner-drawn menu open on a real X server (run under xvfb-run): the server shows the popup
// where it was asked to be, in the menu's colours, with the highlighted item framed; the
// screen's picture is saved (ORMA_SHOT) for a person to look at.
#include "menu_fixture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

// fontconfig and the X libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using menutest::Pixel;

TEST(MenuExX11Test, TheOpenMenuOnTheScreen)
{
    menutest::App();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    menutest::OwnerWnd owner;
    ASSERT_TRUE(owner.Make(40, 40, 420, 300));
    SetActiveWindow(owner.m_hWnd);
    CMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101116, u"显示窗口"));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING | MF_CHECKED, 101117, u"隐藏窗口"));
    ASSERT_TRUE(menu.AppendMenu(MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING | MF_GRAYED | MF_CHECKED, 101119, u"不可用"));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101118, u"退出"));

    QImage screen;
    RECT where{}, next{}, line{};
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
            const HWND popup = plat::ui::OpenMenuWindows().front();
            GetWindowRect(popup, &where);
            // The second item and the line, where the menu placed them for its font.
            next = menutest::ScreenItem(menu.m_hMenu, 1);
            line = menutest::ScreenItem(menu.m_hMenu, 2);
            // Wait (bounded) until the server shows the highlighted first item.
            plat::ui::PumpUntil(
                [&] {
                    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                    return Pixel(screen, where.left + 10, where.top + 10) == RGB(193, 210, 238);
                },
                10000);
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 400, 120, &owner));
    ASSERT_TRUE(ran);
    ASSERT_FALSE(screen.isNull());
    if (const QByteArray path = qgetenv("ORMA_SHOT"); !path.isEmpty()) screen.save(QString::fromLocal8Bit(path));

    EXPECT_EQ(where.right, 400);
    EXPECT_EQ(where.top, 120);
    // The server's picture: the frame of the highlight, its fill, the next item's background
    // and icon column, and the separator.
    EXPECT_EQ(Pixel(screen, where.left + 1, where.top + 1), RGB(49, 106, 197));
    EXPECT_EQ(Pixel(screen, where.left + 10, where.top + 10), RGB(193, 210, 238));
    ASSERT_EQ(line.top, next.bottom);
    EXPECT_EQ(Pixel(screen, next.right - 2, next.top + 2), RGB(239, 243, 255));
    EXPECT_EQ(Pixel(screen, next.left + 5, next.top + 2), RGB(210, 210, 210));
    EXPECT_EQ(Pixel(screen, line.left + 30, line.top), RGB(64, 0, 128));
    EXPECT_TRUE(owner.commands.empty());
    owner.DestroyWindow();
}

}  // namespace
