// The trackbar, up-down, hot key and IP address controls under a real X server (xvfb-run), driven
// by real X input injected with XTest at screen coordinates: a trackbar's thumb dragged, an
// up-down's arrow held on an edit, a combination pressed into a hot key field, an address typed
// into an IP field.
#define ORMA_TEST_LSAN_SUPPRESSIONS                                                                                    \
    "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n"
#include "control_test_util.h"

#include "../xtest/xtest_input.h"

#include <QWindow>

namespace {

class XTestSmallControlsTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(input.Available()) << "the X server has no XTest extension";
        QWidget* w = Widget(parent_);
        ASSERT_TRUE(plat::ui::PumpUntil([&] {
            input.Sync();
            return w->windowHandle() && w->windowHandle()->isExposed();
        }));
        Settle();
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT*) {
            // The notifications other than the custom draw offers of the paints.
            if (h == parent_ && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code != NM_CUSTOMDRAW)
                notes_.push_back(reinterpret_cast<NMHDR*>(lp)->code);
            return false;
        };
    }
    // A point of a window's client area on the screen.
    static POINT OnScreen(HWND h, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(h, &p);
        return p;
    }
    bool Until(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                input.Sync();
                return done();
            },
            5000);
    }

    xtest::XTestInput input;
    std::vector<UINT> notes_;
};

TEST_F(XTestSmallControlsTest, AThumbDraggedToTheEnd)
{
    HWND bar = Child(TRACKBAR_CLASSW, u"", 0, 20, 20, 200, 30, 5);
    Settle();
    RECT thumb{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const POINT from = OnScreen(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    input.Drag(from.x, from.y, from.x + 260, from.y);
    EXPECT_TRUE(Until([&] { return SendMessageW(bar, TBM_GETPOS, 0, 0) == 100 && GetCapture() == nullptr; }));
    const std::vector<UINT> scrolls = MessagesOf(parent_, {WM_HSCROLL});
    EXPECT_GE(scrolls.size(), 3u);  // tracks, the position, the end
    EXPECT_EQ(notes_, std::vector<UINT>{NM_RELEASEDCAPTURE});
}

TEST_F(XTestSmallControlsTest, AnUpDownArrowCountsItsBuddy)
{
    HWND edit = Child(u"Edit", u"", ES_AUTOHSCROLL, 20, 20, 100, 24, 6, WS_EX_CLIENTEDGE);
    HWND spin = Child(UPDOWN_CLASSW, u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 24, 7);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    Settle();
    RECT r{};
    GetClientRect(spin, &r);
    const POINT up = OnScreen(spin, r.right / 2, r.bottom / 4);
    input.Click(up.x, up.y);
    ASSERT_TRUE(Until([&] { return WindowText(edit) == u"1" && GetCapture() == nullptr; }));
    input.Click(up.x, up.y);  // a second click soon after: a double click counts as well
    EXPECT_TRUE(Until([&] { return WindowText(edit) == u"2" && GetCapture() == nullptr; }));
    const POINT down = OnScreen(spin, r.right / 2, r.bottom * 3 / 4);
    input.Click(down.x, down.y);
    EXPECT_TRUE(Until([&] { return WindowText(edit) == u"1"; }));
}

TEST_F(XTestSmallControlsTest, ACombinationPressedIntoAHotKeyField)
{
    HWND hk = Child(HOTKEY_CLASSW, u"", 0, 20, 20, 180, 24, 8);
    Settle();
    const POINT c = OnScreen(hk, 10, 10);
    input.Click(c.x, c.y);
    ASSERT_TRUE(Until([&] { return GetFocus() == hk; }));
    ASSERT_TRUE(input.Key("a", false, true, true));
    EXPECT_TRUE(Until([&] { return WindowText(hk) == u"Ctrl + Alt + A"; }));
    EXPECT_EQ(SendMessageW(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT));
    EXPECT_EQ(Notifications(parent_, hk), std::vector<WORD>{EN_CHANGE});
}

TEST_F(XTestSmallControlsTest, AnAddressTypedIntoAnIpField)
{
    HWND ip = Child(WC_IPADDRESSW, u"", 0, 20, 20, 160, 24, 9);
    Settle();
    const POINT c = OnScreen(GetWindow(ip, GW_CHILD), 5, 5);
    input.Click(c.x, c.y);
    ASSERT_TRUE(Until([&] { return GetFocus() == GetWindow(ip, GW_CHILD); }));
    ASSERT_TRUE(input.Type("192.168.1.20"));
    EXPECT_TRUE(Until([&] { return WindowText(ip) == u"192.168.1.20"; }));
    DWORD address = 0;
    EXPECT_EQ(SendMessageW(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)), 4);
    EXPECT_EQ(address, MAKEIPADDRESS(192, 168, 1, 20));
}

}  // namespace
