// Skinned windows under a real X server (xvfb-run), driven by real X input injected with XTest at
// screen coordinates: the main frame dragged by its grip grows with its background stretched
// through the resize point; in the login window a button is clicked, text typed into an edit and
// a combo box opened; the gallery's self-drawn scroll bar scrolls a line when its arrow is
// pressed, and then steadily while the button stays down; the real pointer resting on a cell of
// the gallery's skinned list shows the cell's text.
#include "../window/skin_window_fixture.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "xtest_input.h"

#include <QWindow>

// LeakSanitizer looks this function up by its exact name, hence the C linkage. Leaks whose call
// stack passes through one of the listed libraries are not reported; those from the program's own
// code still are.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using namespace skinwin;
using namespace SkinKit;

// Each test starts with the generated skin loaded. The two gallery tests release it and load the
// gallery's skin in its place, and TearDown releases whichever is loaded.
class SkinXTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        // XTest injects input into the X server, so windows of another Qt platform would never
        // receive it.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_TRUE(m_input.Available());
        ASSERT_EQ(LoadSkinFile(GeneratedSkin()), kSkinOk);
    }
    void TearDown() override
    {
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    // Injected input comes back through the X server as events, so its effect cannot be checked
    // straight after the call. Each round syncs with the server before asking done(), and the wait
    // gives up at the 5000 limit and returns false.
    bool Until(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                m_input.Sync();
                return done();
            },
            5000);
    }
    void Show(TestSkinWnd& wnd, int x, int y)
    {
        wnd.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        wnd.ShowWindow(SW_SHOW);
        QWidget* w = plat::ui::WidgetForWindow(wnd.GetSafeHwnd());
        // Input aimed at screen coordinates reaches the window only once the server has it on
        // screen, so the wait is for exposure and not just for ShowWindow to return.
        ASSERT_TRUE(Until([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    }

    xtest::XTestInput m_input;
};

SIZE ClientSize(HWND h)
{
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    RECT r{};
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
}

TEST_F(SkinXTest, TheMainFrameGrowsByItsGrip)
{
    TestSkinWnd frame(1000);
    ASSERT_TRUE(frame.Create(1000, WS_POPUP, nullptr));
    Show(frame, 40, 40);
    const RECT r = WindowRectOf(frame.GetSafeHwnd());
    // From 4 px inside the bottom right corner the pointer travels 100 px right and 60 px down,
    // which takes the frame from 800 x 740 to 900 x 800.
    m_input.Drag(r.right - 4, r.bottom - 4, r.right + 96, r.bottom + 56);
    ASSERT_TRUE(Until([&] { return ClientSize(frame.GetSafeHwnd()).cx == 900; }));
    EXPECT_EQ(ClientSize(frame.GetSafeHwnd()).cy, 800);
    // The background stretched through the resize point to the new size.
    HBITMAP bkN = LoadBitmapFile(GetSkinFolder() + frame.WindowRecord().bkN);
    HBITMAP stretched = nullptr;
    // Returns 0 on success. The test owns both bitmaps and deletes them at the end.
    ASSERT_EQ(CreateResizedBitmap(bkN, &stretched, frame.WindowRecord().resizingPtX, frame.WindowRecord().resizingPtY,
                                  900, 800),
              0);
    // Where the stretched background has the mask colour, the window has no pixels (outside its
    // shape); everywhere else it shows the stretched background.
    const QImage shown = WindowPicture(frame.GetSafeHwnd());
    const QImage expected = BitmapImage(stretched);
    const QRegion shape = plat::ui::WindowShape(frame.GetSafeHwnd());
    // Mismatches are counted and checked once after the loop, so a wrong picture gives one failure
    // and not one for each of 720000 pixels.
    int differ = 0;
    int maskInside = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // The & drops the alpha byte, leaving the colour to compare with the mask colour.
            if ((expected.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) {
                maskInside += shape.contains(QPoint(x, y));
                continue;
            }
            differ += shown.pixel(x, y) != expected.pixel(x, y);
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(maskInside, 0);
    // The loop would also pass if the background had no mask pixels, so two opposite corners are
    // checked to be really cut out of the shape.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(899, 799))) << "the corner moved with the grip";
    DeleteObject(stretched);
    DeleteObject(bkN);
}

TEST_F(SkinXTest, TheLoginWindowByHand)
{
    TestSkinWnd login(1077);
    ASSERT_TRUE(login.Create(1077, WS_POPUP, nullptr));
    Show(login, 100, 100);
    // Finds a control by its resource name and returns its middle in screen coordinates, which is
    // what the injected pointer needs.
    auto centre = [&](const char16_t* ids) {
        const RECT r = WindowRectOf(GetDlgItem(login.GetSafeHwnd(), GetResourceValue(ids)));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // "登录" clicked.
    const int loginId = GetResourceValue(u"IDC_LOGIN_LOGIN");
    const POINT button = centre(u"IDC_LOGIN_LOGIN");
    m_input.Click(button.x, button.y);
    EXPECT_TRUE(Until([&] {
        // WM_COMMAND carries the control's id in the low word of wParam and the notification code
        // in the high word.
        for (const MSG& m : login.received)
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == loginId && HIWORD(m.wParam) == BN_CLICKED) return true;
        return false;
    }));
    // Text typed into the password edit, which masks it.
    const HWND password = GetDlgItem(login.GetSafeHwnd(), GetResourceValue(u"IDC_LOGIN_PASSWORD"));
    const POINT field = centre(u"IDC_LOGIN_PASSWORD");
    // The click gives the edit the keyboard focus; the typed keys go to whichever window holds it.
    m_input.Click(field.x, field.y);
    ASSERT_TRUE(m_input.Type("abc12"));
    // The mask changes only what is drawn, so the window text is still what was typed.
    EXPECT_TRUE(Until([&] { return CWnd::FromHandle(password)->GetWindowText() == u"abc12"; }));
    EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0) != 0, true);
    // The line combo box opened by a click on its face.
    auto* line = dynamic_cast<CSkinComboBox*>(
        CWnd::FromHandlePermanent(GetDlgItem(login.GetSafeHwnd(), GetResourceValue(u"IDC_LOGIN_LINE"))));
    // Null if the control is missing or was created as another class than the skin's combo box.
    ASSERT_NE(line, nullptr);
    const POINT face = centre(u"IDC_LOGIN_LINE");
    m_input.Click(face.x, face.y);
    EXPECT_TRUE(Until([&] { return line->GetDroppedState() != FALSE; }));
    ASSERT_TRUE(m_input.Key("Escape"));
    EXPECT_TRUE(Until([&] { return line->GetDroppedState() == FALSE; }));
}

TEST_F(SkinXTest, TheScrollBarArrowHeldDown)
{
    // Time stands still unless the test advances it, so the repeats can be checked to the
    // millisecond. The clock is declared before the window and therefore outlives it.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    SkinKit::ReleaseSkin();
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    TestSkinWnd gallery(GetResourceValue(u"IDW_GALLERY"));
    std::vector<WORD> codes;
    gallery.hook = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_VSCROLL) codes.push_back(LOWORD(wParam));
        return false;
    };
    ASSERT_TRUE(gallery.Create(0, WS_POPUP, nullptr));
    Show(gallery, 60, 60);
    const HWND bar = GetDlgItem(gallery.GetSafeHwnd(), GetResourceValue(u"IDC_G_SCROLLBAREX"));
    auto* object = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(bar));
    ASSERT_NE(object, nullptr);
    // Range 0..99 with a page of 10 at position 0: the last position is 90, so there is room below
    // for every line step.
    object->SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 0, 0});
    // The middle of the down arrow (the bottom 15 pixels).
    const RECT r = WindowRectOf(bar);
    m_input.MoveTo((r.left + r.right) / 2, r.bottom - 7);
    m_input.Press();
    // The first line step comes with the press itself, before the clock has moved.
    ASSERT_TRUE(Until([&] { return codes.size() == 1; }));
    EXPECT_EQ(codes[0], SB_LINEDOWN);
    // 400 + 99 = 499 ms, one short of the first repeat.
    clock.Advance(400);
    plat::ui::PumpMessages();
    clock.Advance(99);
    plat::ui::PumpMessages();
    EXPECT_EQ(codes.size(), 1u) << "the first repeat comes 500 ms after the press";
    for (std::size_t n = 2; n <= 4; ++n) {
        // 1 ms more completes the 500 ms; after that a repeat is due every 100 ms, at 600 and 700.
        clock.Advance(n == 2 ? 1 : 100);
        ASSERT_TRUE(Until([&] { return codes.size() == n; })) << n;
    }
    m_input.Release();
    // The release must have been handled before the clock moves on. A repeat still running would
    // then add about ten codes in the 1000 ms.
    ASSERT_TRUE(Until([&] { return GetCapture() == nullptr; }));
    clock.Advance(1000);
    plat::ui::PumpMessages();
    EXPECT_EQ(codes, std::vector<WORD>(4, SB_LINEDOWN));
    // The hook writes to codes by reference, and codes, declared after gallery, is destroyed
    // first. The window therefore goes while codes still exists.
    gallery.DestroyWindow();
}

TEST_F(SkinXTest, APointerRestingOnAListCellShowsItsText)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    SkinKit::ReleaseSkin();
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    TestSkinWnd gallery(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(gallery.Create(0, WS_POPUP, nullptr));
    Show(gallery, 60, 60);
    auto* list = dynamic_cast<CSkinListCtrl*>(
        CWnd::FromHandlePermanent(GetDlgItem(gallery.GetSafeHwnd(), GetResourceValue(u"IDC_G_LISTCTRL"))));
    ASSERT_NE(list, nullptr);
    for (int c = 0; c < 3; ++c) list->InsertColumn(c, u"列", LVCFMT_LEFT, 45);
    list->InsertItem(0, u"甲");
    list->SetItemText(0, 1, u"乙");
    list->SetItemText(0, 2, u"第三列的字");
    list->InsertItem(1, u"丙");
    RECT cell{};
    // The rectangle is in the list's client coordinates; ClientToScreen below turns its middle
    // into a pointer position.
    ASSERT_TRUE(list->GetSubItemRect(0, 2, LVIR_BOUNDS, cell));
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ClientToScreen(list->GetSafeHwnd(), &at);
    // Two moves, so the pointer arrives at the middle with a short motion inside the cell.
    m_input.MoveTo(at.x - 3, at.y);
    m_input.MoveTo(at.x, at.y);
    // Text of the first visible tooltip among the top-level windows, or an empty string when none
    // is shown.
    auto shown = [&] {
        for (HWND h : plat::ui::detail::TopLevelWindows()) {
            char16_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::u16string(cls) == TOOLTIPS_CLASSW && IsWindowVisible(h))
                return CWnd::FromHandle(h)->GetWindowText();
        }
        return std::u16string();
    };
    // The list must have noticed the pointer before time is advanced. Until then the manual clock
    // has not moved, so no tip may be up yet.
    ASSERT_TRUE(Until([&] { return list->GetHotRow() == 0; }));
    EXPECT_EQ(shown(), u"");
    // One double-click time of rest is enough to bring up the tip.
    clock.Advance(GetDoubleClickTime());
    EXPECT_TRUE(Until([&] { return shown() == u"第三列的字"; })) << plat::Utf16ToUtf8(shown());
    m_input.MoveTo(at.x, at.y + 200);
    gallery.DestroyWindow();
}

}  // namespace
