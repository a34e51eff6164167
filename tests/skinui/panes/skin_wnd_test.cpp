// The pane base as a real child window (offscreen): its class and creation, painting through
// OnDraw with the clip box, layout after size changes but not after a minimisation, and the drag
// by the top band with real presses and moves on the pane's widget.
#include "ui_test_util.h"

#include "skinui/skin_wnd.h"

#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class RecordingPane : public CSkinWnd {
public:
    void OnDraw(CDC* dc, const CRect& clip) override
    {
        draws.push_back(clip);
        dc->FillSolidRect(&clip, fill);
    }
    void OnLayout() override { ++layouts; }

    std::vector<CRect> draws;
    int layouts = 0;
    COLORREF fill = RGB(10, 200, 30);
};

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }

class SkinWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(40, 40, 400, 300);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    CWnd* Parent() { return CWnd::FromHandle(parent_); }
    // Where the pane is, in the parent's client coordinates.
    std::pair<int, int> PlaceOf(HWND pane)
    {
        RECT r;
        GetWindowRect(pane, &r);
        POINT p{r.left, r.top};
        ScreenToClient(parent_, &p);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    HWND parent_ = nullptr;
};

TEST_F(SkinWndTest, CreateMakesAVisibleChildOfThePaneClassWithTheMainWindowsFont)
{
    LOGFONTW lf{};
    lf.lfHeight = -13;
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HWND main =
        CreateWindowExW(0, LogClass(false), u"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(main, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    plat::ui::SetMainWnd(CWnd::FromHandle(main));

    RecordingPane pane;
    ASSERT_TRUE(pane.Create(Parent(), 7));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(pane, GWL_STYLE)), 0x56000000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(pane, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetParent(pane), parent_);
    EXPECT_EQ(GetDlgCtrlID(pane), 7);
    EXPECT_EQ(pane.GetControlId(), 7u);
    EXPECT_EQ(pane.GetWindowText(), u"");
    EXPECT_TRUE(IsWindowVisible(pane));
    RECT r;
    GetWindowRect(pane, &r);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(pane, WM_GETFONT, 0, 0)), font);

    // The class: redrawn whole on resizing, the arrow, a solid black brush.
    char16_t name[32] = {};
    GetClassNameW(pane, name, 32);
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(nullptr, name, &wc));
    EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW);
    EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 4, 4);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 4, 4};
    FillSolidRect(mem, &all, RGB(255, 255, 255));
    FillRect(mem, &all, wc.hbrBackground);
    EXPECT_EQ(GetPixel(mem, 2, 2), RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);

    // A second pane shares the class; a pane without a parent has no window to be.
    RecordingPane second;
    EXPECT_TRUE(second.Create(Parent(), 8));
    char16_t secondName[32] = {};
    GetClassNameW(second, secondName, 32);
    EXPECT_EQ(std::u16string(secondName), std::u16string(name));
    RecordingPane orphan;
    EXPECT_FALSE(orphan.Create(nullptr, 9));
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);

    // Without a main window the pane keeps the default font.
    plat::ui::SetMainWnd(nullptr);
    RecordingPane plain;
    ASSERT_TRUE(plain.Create(Parent(), 10));
    EXPECT_EQ(SendMessageW(plain, WM_GETFONT, 0, 0), 0);

    DestroyWindow(parent_);
    DestroyWindow(main);
    DeleteObject(font);
}

TEST_F(SkinWndTest, PaintGoesThroughOnDrawWithTheClipBoxAndNothingIsErased)
{
    RecordingPane pane;
    ASSERT_TRUE(pane.Create(Parent(), 7));
    MoveWindow(pane, 20, 30, 120, 90, TRUE);
    QImage shot = plat::ui::GrabClient(parent_);
    ASSERT_FALSE(pane.draws.empty());
    EXPECT_EQ(pane.draws.back(), CRect(0, 0, 120, 90));
    EXPECT_EQ(shot.pixel(25, 35) & 0xFFFFFF, Rgb(pane.fill));

    // A part made invalid is drawn with that part as the clip box; the rest is left as it was,
    // not erased with the class's black brush.
    pane.draws.clear();
    const COLORREF first = pane.fill;
    pane.fill = RGB(0, 0, 220);
    RECT part{10, 20, 40, 50};
    InvalidateRect(pane, &part, TRUE);
    UpdateWindow(pane);
    ASSERT_EQ(pane.draws.size(), 1u);
    EXPECT_EQ(pane.draws[0], CRect(10, 20, 40, 50));
    shot = plat::ui::GrabClient(parent_);
    EXPECT_EQ(shot.pixel(20 + 15, 30 + 25) & 0xFFFFFF, Rgb(pane.fill));
    EXPECT_EQ(shot.pixel(20 + 5, 30 + 5) & 0xFFFFFF, Rgb(first));
    EXPECT_EQ(shot.pixel(20 + 100, 30 + 80) & 0xFFFFFF, Rgb(first));

    // A paint with nothing invalid has an empty clip box: no OnDraw.
    pane.draws.clear();
    SendMessageW(pane, WM_PAINT, 0, 0);
    EXPECT_TRUE(pane.draws.empty());
    // The background is never erased.
    HDC dc = GetDC(pane);
    EXPECT_EQ(SendMessageW(pane, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    EXPECT_EQ(GetPixel(dc, 5, 5), first);
    ReleaseDC(pane, dc);
}

TEST_F(SkinWndTest, LayoutFollowsEverySizeChangeExceptAMinimisation)
{
    RecordingPane pane;
    ASSERT_TRUE(pane.Create(Parent(), 7));
    const int made = pane.layouts;
    EXPECT_GE(made, 1);  // the size the window was made with
    MoveWindow(pane, 0, 0, 100, 80, TRUE);
    EXPECT_EQ(pane.layouts, made + 1);
    MoveWindow(pane, 10, 10, 100, 80, TRUE);  // a move alone is no size change
    EXPECT_EQ(pane.layouts, made + 1);
    ShowWindow(pane, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(pane));
    EXPECT_EQ(pane.layouts, made + 1);
    ShowWindow(pane, SW_RESTORE);
    EXPECT_FALSE(IsIconic(pane));
    EXPECT_EQ(pane.layouts, made + 2);
}

TEST_F(SkinWndTest, APaneThatAllowsItMovesInsideItsParentWhenPressedInTheTopBand)
{
    struct Case {
        const char* name;
        BOOL drag;
        int y;
        bool moves;
    };
    const Case cases[] = {
        {"pressed at y = 25 it moves", TRUE, 25, true},
        {"pressed at y = 26 it stays", TRUE, 26, false},
        {"pressed at the top it moves", TRUE, 0, true},
        {"without the flag it stays", FALSE, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane;
        ASSERT_TRUE(pane.Create(Parent(), 7));
        pane.SetDragByTopBand(c.drag);
        EXPECT_EQ(pane.GetDragByTopBand(), c.drag);
        MoveWindow(pane, 50, 60, 150, 100, TRUE);
        QWidget* w = plat::ui::WidgetForWindow(pane);
        ASSERT_NE(w, nullptr);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, c.y));
        QTest::mouseMove(w, QPoint(70, c.y + 20));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, c.y));
        EXPECT_EQ(PlaceOf(pane), c.moves ? std::make_pair(90, 80) : std::make_pair(50, 60));
        pane.DestroyWindow();
    }
}

}  // namespace
