// Tray icons without a tray host (offscreen): adding, changing and deleting by window and id,
// clicks turned into the callback message pair, and the program icon the build generates. The
// icon in a real tray is tried under Xvfb with a tray host (tray_x11_test.cpp).
#include "ui_test_util.h"

#include "platform/ui/cursor_internal.h"
#include "platform/ui/tray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus\n"; }

namespace {

constexpr UINT kCallback = 0x7EB;

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        window_ = CreateWindowExW(0, LogClass(false), u"tray owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override
    {
        DestroyWindow(window_);
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::TrayIconCount(), 0);
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
    }
    NOTIFYICONDATAW Data(UINT id, UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP, const char16_t* tip = u"Orma")
    {
        NOTIFYICONDATAW d{};
        d.cbSize = 952;
        d.hWnd = window_;
        d.uID = id;
        d.uFlags = flags;
        d.uCallbackMessage = kCallback;
        d.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
        std::u16string t(tip);
        std::memcpy(d.szTip, t.c_str(), (t.size() + 1) * sizeof(char16_t));
        return d;
    }
    // (wParam, lParam) of the callback messages the window got.
    std::vector<std::pair<WPARAM, LPARAM>> Callbacks()
    {
        plat::ui::PumpMessages();
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const LoggedMsg& m : Log())
            if (m.hwnd == window_ && m.msg == kCallback) out.emplace_back(m.wp, m.lp);
        return out;
    }
    HWND window_ = nullptr;
};

TEST_F(TrayTest, IconsAreKnownByWindowAndIdWhetherOrNotATrayIsThere)
{
    NOTIFYICONDATAW d = Data(101115);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));   // no tray here: it still counts as added
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));  // the same window and id twice
    EXPECT_EQ(plat::ui::TrayIconCount(), 1);
    EXPECT_FALSE(plat::ui::TrayIconGeometry(window_, 101115, nullptr));  // shown nowhere
    EXPECT_EQ(plat::ui::TrayIconTip(window_, 101115), u"Orma");

    NOTIFYICONDATAW other = Data(7);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &other));  // another id of the same window
    NOTIFYICONDATAW tip = Data(7, NIF_TIP, u"Changed");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip));
    EXPECT_EQ(plat::ui::TrayIconTip(window_, 7), u"Changed");
    NOTIFYICONDATAW missing = Data(8);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &missing));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &missing));

    // A record that does not reach the tip, or a null one, is refused.
    NOTIFYICONDATAW shortRecord = Data(9);
    shortRecord.cbSize = 40;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &shortRecord));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
    EXPECT_FALSE(Shell_NotifyIconW(7, &d));

    // A tip of 128 characters without an end is read as its first 127.
    NOTIFYICONDATAW full = Data(10);
    for (char16_t& c : full.szTip) c = u'x';
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &full));
    EXPECT_EQ(plat::ui::TrayIconTip(window_, 10), std::u16string(127, u'x'));

    const long calls = plat::ui::ShellNotifyIconCalls();
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &other));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &full));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_EQ(plat::ui::ShellNotifyIconCalls(), calls + 4);
}

TEST_F(TrayTest, ClicksBecomeTheCallbackMessagePairOfTheIcon)
{
    NOTIFYICONDATAW d = Data(101115);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    NOTIFYICONDATAW silent = Data(5, NIF_ICON);  // no callback message
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &silent));
    struct Case {
        plat::ui::TrayClick click;
        LPARAM first;
        LPARAM second;
    };
    const Case cases[] = {
        {plat::ui::TrayClick::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {plat::ui::TrayClick::Right, WM_RBUTTONDOWN, WM_RBUTTONUP},
        {plat::ui::TrayClick::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP},
        {plat::ui::TrayClick::Double, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
    };
    for (const Case& c : cases) {
        Log().clear();
        ASSERT_TRUE(plat::ui::InjectTrayClick(window_, 101115, c.click));
        const std::vector<std::pair<WPARAM, LPARAM>> want{{101115, c.first}, {101115, c.second}};
        EXPECT_EQ(Callbacks(), want) << c.first;
    }
    Log().clear();
    EXPECT_TRUE(plat::ui::InjectTrayClick(window_, 5, plat::ui::TrayClick::Left));
    EXPECT_FALSE(plat::ui::InjectTrayClick(window_, 6, plat::ui::TrayClick::Left));
    EXPECT_TRUE(Callbacks().empty());
    // A callback message given later is the one used.
    NOTIFYICONDATAW later = Data(5, NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &later));
    ASSERT_TRUE(plat::ui::InjectTrayClick(window_, 5, plat::ui::TrayClick::Right));
    EXPECT_EQ(Callbacks().size(), 2u);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &silent));
}

TEST_F(TrayTest, ProgramIconIsTheGeneratedPicture)
{
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), icon);
    const QImage generated(QStringLiteral("icons/128.png"));
    ASSERT_FALSE(generated.isNull()) << "the build writes icons/128.png into the run folder";
    EXPECT_EQ(icon->image.size(), QSize(32, 32));
    EXPECT_EQ(icon->image, generated.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(qAlpha(icon->image.pixel(0, 0)), 0);  // transparent around the badge
    const QRgb live = icon->image.pixel(25, 7);     // the red dot
    EXPECT_GT(qRed(live), qBlue(live) + 100);
    EXPECT_EQ(icon->image.pixel(16, 16), qRgb(255, 255, 255));  // the white lens
}

}  // namespace
