// A tray icon on a real X server with a real tray host (run under xvfb-run): the icon added
// before any tray exists shows once the host (trayer) starts, the layer reports where it is, and
// clicks that xdotool makes there reach the window as the callback message pairs; the right
// button's up message comes when the button is let go, so a menu opened on it stays up and the
// right button chooses in it.
#include "ui_test_util.h"

#include "platform/ui/menu.h"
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
    // The test's icon of window w: its callback message, the program's icon and a tip.
    static NOTIFYICONDATAW IconData(HWND w)
    {
        NOTIFYICONDATAW d{};
        d.cbSize = 952;
        d.hWnd = w;
        d.uID = kIconId;
        d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        d.uCallbackMessage = kCallback;
        d.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
        std::memcpy(d.szTip, u"Orma", sizeof(u"Orma"));
        return d;
    }
    tray_test::TrayHost tray_;
};

TEST_F(TrayX11Test, IconAddedBeforeTheTrayShowsInItAndTakesClicks)
{
    HWND w = CreateWindowExW(0, LogClass(false), u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    NOTIFYICONDATAW d = IconData(w);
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

// The tray menu as the member works it: the right button pressed on the icon and let go there
// (held a while, or a quick click), the menu opening at the release and staying up, the pointer
// moved onto the last item and the right button clicked there choosing it.
TEST_F(TrayX11Test, RightButtonOnTheIconOpensTheMenuAtItsReleaseAndChoosesWithIt)
{
    HWND w = CreateWindowExW(0, LogClass(false), u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(tray_.Start());
    NOTIFYICONDATAW d = IconData(w);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    RECT icon{};
    ASSERT_TRUE(tray_test::SettledPlace([&](RECT* r) { return plat::ui::TrayIconGeometry(w, kIconId, r); }, &icon))
        << "the icon never showed in the tray";
    const QString x = QString::number((icon.left + icon.right) / 2);
    const QString y = QString::number((icon.top + icon.bottom) / 2);

    // Owner-drawn items, so the owner sees which one the menu shows selected.
    HMENU menu = CreatePopupMenu();
    constexpr UINT kItems[] = {501, 502, 503};
    for (UINT id : kItems) ASSERT_TRUE(AppendMenuW(menu, MF_OWNERDRAW, id, nullptr));

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "quick click");
        Log().clear();
        std::vector<UINT> drawnSelected;
        bool released = false;        // the test let the right button go
        bool upAfterRelease = false;  // the up message came after that
        bool stayedUp = false;        // the menu was still up once the pointer reached the last item
        bool tracked = false;
        BOOL chosen = -1;
        const auto release = [&] {
            if (released) return;
            EXPECT_TRUE(tray_test::Xdotool({QStringLiteral("mouseup"), QStringLiteral("3")}));
            released = true;
        };
        CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
            if (h != w) return false;
            if (m == WM_MEASUREITEM) {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
                mis->itemWidth = 90;
                mis->itemHeight = 22;
                *r = TRUE;
                return true;
            }
            if (m == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                const bool selected = (dis->itemState & ODS_SELECTED) != 0;
                FillSolidRect(dis->hDC, &dis->rcItem, selected ? RGB(0, 0, 128) : RGB(224, 224, 224));
                if (selected) drawnSelected.push_back(dis->itemID);
                *r = TRUE;
                return true;
            }
            if (m != kCallback || lp != WM_RBUTTONUP) return false;
            upAfterRelease = released;
            // Once the menu is up: the button let go where it was pressed (if it is still down),
            // the pointer moved onto the last item, the right button clicked there.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    release();
                    RECT last{};
                    EXPECT_TRUE(GetMenuItemRect(w, menu, 2, &last));
                    EXPECT_TRUE(
                        tray_test::Xdotool({QStringLiteral("mousemove"), QString::number((last.left + last.right) / 2),
                                            QString::number((last.top + last.bottom) / 2)}));
                    plat::ui::PumpUntil(
                        [&] {
                            return plat::ui::OpenMenuWindows().empty() ||
                                   (!drawnSelected.empty() && drawnSelected.back() == kItems[2]);
                        },
                        10000);
                    stayedUp = !plat::ui::OpenMenuWindows().empty();
                    if (stayedUp) {
                        EXPECT_TRUE(tray_test::Xdotool({QStringLiteral("click"), QStringLiteral("3")}));
                    }
                },
                Qt::QueuedConnection);
            POINT at{};
            GetCursorPos(&at);
            chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_RETURNCMD, at.x, at.y, 0, w, nullptr);
            tracked = true;
            *r = 0;
            return true;
        };

        if (held) {
            ASSERT_TRUE(tray_test::Xdotool(
                {QStringLiteral("mousemove"), x, y, QStringLiteral("mousedown"), QStringLiteral("3")}));
            EXPECT_TRUE(plat::ui::PumpUntil([&] { return !Callbacks(w).empty(); }, 10000))
                << "the press reached nobody";
            release();
        } else {
            ASSERT_TRUE(
                tray_test::Xdotool({QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("3")}));
            released = true;
        }
        EXPECT_TRUE(plat::ui::PumpUntil([&] { return tracked; }, 20000)) << "no menu opened";
        const std::vector<std::pair<WPARAM, LPARAM>> want{{kIconId, WM_RBUTTONDOWN}, {kIconId, WM_RBUTTONUP}};
        EXPECT_EQ(Callbacks(w), want);
        EXPECT_TRUE(upAfterRelease) << "the up message came while the button was still down";
        EXPECT_TRUE(stayedUp) << "the release that opened the menu closed it";
        EXPECT_EQ(chosen, static_cast<BOOL>(kItems[2]));
        CurrentHandler() = nullptr;
        ASSERT_TRUE(plat::ui::PumpUntil([] { return plat::ui::OpenMenuWindows().empty(); }, 10000));
    }

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    DestroyMenu(menu);
    DestroyWindow(w);
}

}  // namespace
