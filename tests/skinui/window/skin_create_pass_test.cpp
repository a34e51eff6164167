// The creation pass and the resize layout on real windows: the rectangles read back from the
// controls after grip drags equal the layout function's, a window class keeps a control in place,
// a window without controls has no layout records, and the release destroys each control before
// what it uses.
#include "skin_window_fixture.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_create_pass.h"
#include "skinui/skinkit/skin_edit.h"

#include <QTest>

#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

class SkinCreatePassTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
};

LayoutFrame FrameOf(const CSkinBaseWnd& wnd)
{
    LayoutFrame f;
    f.designWidth = wnd.MinimumSize().cx;
    f.designHeight = wnd.MinimumSize().cy;
    f.pointX = wnd.WindowRecord().resizingPtX;
    f.pointY = wnd.WindowRecord().resizingPtY;
    return f;
}

// Every control where the layout function puts it for the window's client size now.
void ExpectLaidOut(const CSkinBaseWnd& wnd, const std::string& when)
{
    RECT client{};
    wnd.GetClientRect(&client);
    for (const SkinLayoutRecord& item : wnd.LayoutRecords()) {
        const RECT now = ClientRectIn(wnd.GetSafeHwnd(), item.Window());
        const RECT want = LayoutControlRect(item.DesignRect(), item.Kind(), FrameOf(wnd), client.right, client.bottom,
                                            now.bottom - now.top);
        const std::string what =
            when + " " + plat::Utf16ToUtf8(item.Keyword()) + " " + std::to_string(GetDlgCtrlID(item.Window()));
        EXPECT_EQ(now.left, want.left) << what;
        EXPECT_EQ(now.top, want.top) << what;
        EXPECT_EQ(now.right, want.right) << what;
        EXPECT_EQ(now.bottom, want.bottom) << what;
    }
}

void DragGrip(HWND hwnd, int dx, int dy)
{
    RECT r = WindowRectOf(hwnd);
    const POINT grip{r.right - 4, r.bottom - 4};
    LeftPress(hwnd, grip);
    MouseMoveTo(hwnd, POINT{grip.x + dx, grip.y + dy}, true);
    LeftRelease(hwnd, POINT{grip.x + dx, grip.y + dy});
    plat::ui::PumpMessages();
}

TEST_F(SkinCreatePassTest, GripDragsOfTheGalleryLayTheControlsOut)
{
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    TestSkinWnd wnd(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(wnd.Create(0, WS_POPUP | WS_VISIBLE, nullptr));
    wnd.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_FALSE(wnd.LayoutRecords().empty());
    // The design rectangles: the skin's for a combo box, the window's as made for the others.
    for (const SkinLayoutRecord& item : wnd.LayoutRecords()) {
        const RECT now = ClientRectIn(wnd.GetSafeHwnd(), item.Window());
        const RECT& d = item.DesignRect();
        EXPECT_EQ(now.left, d.left);
        EXPECT_EQ(now.top, d.top);
        if (item.Kind() != LayoutKind::ComboBox) {
            EXPECT_EQ(now.bottom, d.bottom);
        }
    }
    ExpectLaidOut(wnd, "as made");
    DragGrip(wnd.GetSafeHwnd(), 50, 40);
    RECT client{};
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.right, 530);
    EXPECT_EQ(client.bottom, 400);
    ExpectLaidOut(wnd, "+50,+40");
    DragGrip(wnd.GetSafeHwnd(), -50, -40);
    ExpectLaidOut(wnd, "back");
    for (const SkinLayoutRecord& item : wnd.LayoutRecords()) {
        if (item.Kind() == LayoutKind::ComboBox) continue;
        const RECT now = ClientRectIn(wnd.GetSafeHwnd(), item.Window());
        EXPECT_EQ(now.left, item.DesignRect().left) << "back at the design";
        EXPECT_EQ(now.right, item.DesignRect().right);
    }
    // Below the minimum: still the design.
    DragGrip(wnd.GetSafeHwnd(), -100, -100);
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.right, 480);
    ExpectLaidOut(wnd, "below the minimum");
}

TEST_F(SkinCreatePassTest, AWindowClassKeepsAControlInPlace)
{
    TinySkin skin;
    skin.Window("IDW_L", 3100, {"BkN=l.bmp", "IsResizing=1", "ResizingPtX=50", "ResizingPtY=40"});
    skin.Image("l.bmp", FilledImage(100, 80, qRgb(90, 90, 90)));
    skin.Define("IDC_KEPT", 3101);
    skin.Define("IDC_MOVED", 3102);
    skin.Lines({"[IDW_L_Kept]", "Type=PUSHBUTTON", "IDs=IDC_KEPT", "Rect=60,50,90,70"});
    skin.Lines({"[IDW_L_Moved]", "Type=PUSHBUTTON", "IDs=IDC_MOVED", "Rect=60,10,90,30"});
    ASSERT_EQ(skin.Load(), kSkinOk);
    TestSkinWnd wnd(3100);
    wnd.canMove = [](HWND control) { return GetDlgCtrlID(control) != 3101; };
    ASSERT_TRUE(wnd.Create(3100, WS_POPUP | WS_VISIBLE, nullptr));
    wnd.SetWindowPos(nullptr, 0, 0, 160, 120, SWP_NOMOVE | SWP_NOZORDER);
    const RECT kept = ClientRectIn(wnd.GetSafeHwnd(), GetDlgItem(wnd.GetSafeHwnd(), 3101));
    const RECT moved = ClientRectIn(wnd.GetSafeHwnd(), GetDlgItem(wnd.GetSafeHwnd(), 3102));
    EXPECT_EQ(kept.left, 60);
    EXPECT_EQ(kept.top, 50);
    EXPECT_EQ(moved.left, 120);
    EXPECT_EQ(moved.top, 10);
}

TEST_F(SkinCreatePassTest, AWindowWithoutControlsHasNoLayout)
{
    ASSERT_EQ(LoadSkinFile(GeneratedSkin()), kSkinOk);
    TestSkinWnd frame(1000);
    ASSERT_TRUE(frame.Create(1000, WS_POPUP | WS_VISIBLE, nullptr));
    EXPECT_TRUE(frame.LayoutRecords().empty());
    frame.SetWindowPos(nullptr, 0, 0, 820, 590, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(frame.LayoutRecords().empty());
    // After the skin's release, its records are gone: a window still comes, without controls.
    TestSkinWnd login(1077);
    SkinKit::ReleaseSkin();
    ASSERT_TRUE(login.Create(1077, WS_POPUP, nullptr));
    EXPECT_TRUE(login.LayoutRecords().empty());
}

TEST_F(SkinCreatePassTest, EveryControlOfTheLoginWindow)
{
    ASSERT_EQ(LoadSkinFile(GeneratedSkin()), kSkinOk);
    TestSkinWnd login(1077);
    ASSERT_TRUE(login.Create(1077, WS_POPUP | WS_VISIBLE, nullptr));
    // Every section of the six types makes a control; the browser pane comes with later work.
    std::size_t expected = 0;
    for (const auto& entry : login.WindowRecord().controls) expected += entry->keyword != u"HTMLCTRL";
    EXPECT_EQ(login.LayoutRecords().size(), expected);
    // Tab walks the tab stops in creation order and comes round.
    HWND first = GetNextDlgTabItem(login.GetSafeHwnd(), nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    SetFocus(first);
    std::vector<HWND> seen{GetFocus()};
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(plat::ui::WidgetForWindow(GetFocus()), Qt::Key_Tab);
        plat::ui::PumpMessages();
        if (GetFocus() == seen.front() || (IsChild(seen.front(), GetFocus()) || IsChild(GetFocus(), seen.front())))
            break;
        seen.push_back(GetFocus());
    }
    std::vector<HWND> stops;
    for (HWND c = GetWindow(login.GetSafeHwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) stops.push_back(c);
    }
    ASSERT_EQ(seen.size(), stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // A combo box with an edit takes the focus in its edit.
        EXPECT_TRUE(seen[i] == stops[i] || IsChild(stops[i], seen[i])) << i;
    }
    // Shift+Tab goes back; Enter in the password edit clicks the default button "登录"; Esc cancels.
    const HWND password = GetDlgItem(login.GetSafeHwnd(), GetResourceValue(u"IDC_LOGIN_PASSWORD"));
    SetFocus(password);
    QTest::keyClick(plat::ui::WidgetForWindow(password), Qt::Key_Backtab, Qt::ShiftModifier);
    plat::ui::PumpMessages();
    EXPECT_TRUE(GetFocus() != password);
    SetFocus(password);
    login.received.clear();
    QTest::keyClick(plat::ui::WidgetForWindow(password), Qt::Key_Return);
    plat::ui::PumpMessages();
    auto commanded = [&](int id) {
        for (const MSG& m : login.received)
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == id && HIWORD(m.wParam) == BN_CLICKED) return true;
        return false;
    };
    EXPECT_TRUE(commanded(GetResourceValue(u"IDC_LOGIN_LOGIN")));
    QTest::keyClick(plat::ui::WidgetForWindow(GetFocus()), Qt::Key_Escape);
    plat::ui::PumpMessages();
    EXPECT_TRUE(commanded(IDCANCEL));
}

TEST_F(SkinCreatePassTest, ReleaseDestroysEachControlBeforeWhatItUses)
{
    ASSERT_EQ(LoadSkinFile(GeneratedSkin()), kSkinOk);
    TestSkinWnd login(1077);
    ASSERT_TRUE(login.Create(1077, WS_POPUP | WS_VISIBLE, nullptr));
    // A spy on the password edit: while its window goes, its font must still be a font.
    const HWND edit = GetDlgItem(login.GetSafeHwnd(), GetResourceValue(u"IDC_LOGIN_PASSWORD"));
    ASSERT_NE(edit, nullptr);
    int fontAtDestroy = -1;
    auto previous = std::make_shared<WNDPROC>();
    *previous = SubclassWindowProc(edit, [&, previous](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY) {
            LOGFONTW lf{};
            auto font = reinterpret_cast<HFONT>(CallWindowProcW(*previous, h, WM_GETFONT, 0, 0));
            fontAtDestroy = font ? GetObjectW(font, sizeof lf, &lf) : 0;
        }
        return CallWindowProcW(*previous, h, m, w, l);
    });
    login.DestroyWindow();
    EXPECT_EQ(fontAtDestroy, static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_TRUE(login.LayoutRecords().empty());
}

}  // namespace
