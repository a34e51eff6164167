// The split bar as a real child window between two panes (offscreen), dragged with real presses
// and moves on its widget: the hatched tracker over the parent and its children (pictures of the
// parent before, during and after), the cursors, the clamped drop and its report, and a drag that
// is lost on the way.
#include "ui_test_util.h"

#include "skinui/skin_split_bar.h"
#include "skinui/skin_wnd.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kBarId = 20002;

class FilledPane : public CSkinWnd {
public:
    explicit FilledPane(COLORREF colour) : m_colour(colour) { }
    void OnDraw(CDC* dc, const CRect& clip) override { dc->FillSolidRect(&clip, m_colour); }

private:
    COLORREF m_colour;
};

const char16_t* BarClass()
{
    static bool done = false;
    if (!done) {
        done = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = u"OrmaTestSplitBar";
        RegisterClassW(&wc);
    }
    return u"OrmaTestSplitBar";
}

// The pixels of `now` that differ from `before`, counted per row.
std::map<int, int> ChangedRows(const QImage& before, const QImage& now)
{
    std::map<int, int> rows;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if ((now.pixel(x, y) & 0xFFFFFF) != (before.pixel(x, y) & 0xFFFFFF)) ++rows[y];
    return rows;
}
std::map<int, int> ChangedColumns(const QImage& before, const QImage& now)
{
    std::map<int, int> columns;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if ((now.pixel(x, y) & 0xFFFFFF) != (before.pixel(x, y) & 0xFFFFFF)) ++columns[x];
    return columns;
}

// A parent 300 x 240 with a green pane above the bar and a blue one below (horizontal), or left
// and right of it (vertical).
class SplitBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(60, 50, 300, 240, 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
        ASSERT_NE(parent_, nullptr);
        SetActiveWindow(parent_);
    }
    void TearDown() override
    {
        DestroyAndExpectNothingLeft(parent_);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Brush), brushes_);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmaps_);
    }
    // Lays the panes and the bar out: the bar `thickness` thick at `at` on its moving axis.
    void Build(BOOL horizontal, int at, int thickness, int minimum, int maximum)
    {
        ASSERT_TRUE(first_.Create(CWnd::FromHandle(parent_), 1));
        ASSERT_TRUE(second_.Create(CWnd::FromHandle(parent_), 2));
        bar_.SetHorizontal(horizontal);
        bar_.SetRange(minimum, maximum);
        ASSERT_TRUE(bar_.CreateEx(0, BarClass(), u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent_, kBarId));
        if (horizontal) {
            MoveWindow(first_, 0, 0, 300, at, TRUE);
            MoveWindow(bar_, 0, at, 300, thickness, TRUE);
            MoveWindow(second_, 0, at + thickness, 300, 240 - at - thickness, TRUE);
        } else {
            MoveWindow(first_, 0, 0, at, 240, TRUE);
            MoveWindow(bar_, at, 0, thickness, 240, TRUE);
            MoveWindow(second_, at + thickness, 0, 300 - at - thickness, 240, TRUE);
        }
        CurrentHandler() = [this](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
            if (h == parent_ && m == WM_SPLITBAR_MOVED) reports_.push_back({wp, lp});
            return false;
        };
        before_ = plat::ui::GrabClient(parent_);
        brushes_ = plat::GdiLiveObjects(plat::GdiObjectType::Brush);
        bitmaps_ = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    }
    QWidget* BarWidget() { return plat::ui::WidgetForWindow(bar_); }
    QImage Now() { return plat::ui::GrabClient(parent_); }

    HWND parent_ = nullptr;
    FilledPane first_{RGB(0, 160, 0)};
    FilledPane second_{RGB(0, 0, 200)};
    CSkinSplitBar bar_;
    QImage before_;
    std::vector<std::pair<WPARAM, LPARAM>> reports_;
    long brushes_ = 0;
    long bitmaps_ = 0;
};

TEST_F(SplitBarTest, TheBarStartsHorizontalAndGreyAndPaintsItsColour)
{
    CSkinSplitBar fresh;
    EXPECT_TRUE(fresh.IsHorizontal());
    EXPECT_EQ(fresh.GetMinimum(), 0);
    EXPECT_EQ(fresh.GetMaximum(), 0);
    EXPECT_EQ(fresh.GetBarColor(), RGB(125, 125, 125));
    EXPECT_FALSE(fresh.IsDragging());

    Build(TRUE, 100, 6, 40, 200);
    EXPECT_EQ(before_.pixel(150, 103) & 0xFFFFFF, 0x7D7D7Du);
    bar_.SetBarColor(RGB(200, 10, 10));
    bar_.Invalidate();
    EXPECT_EQ(Now().pixel(150, 103) & 0xFFFFFF, 0xC80A0Au);
}

TEST_F(SplitBarTest, DragDrawsAHatchedTrackerOverThePanesAndReportsTheDrop)
{
    Build(TRUE, 100, 2, 40, 200);
    QWidget* w = BarWidget();
    // The press draws the tracker where the bar is, 3 pixels thick for this 2-pixel bar: every
    // other pixel of rows 100 to 102 inverted, the third row over the lower pane.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(150, 1));
    EXPECT_TRUE(bar_.IsDragging());
    EXPECT_EQ(GetCapture(), bar_.GetSafeHwnd());
    EXPECT_EQ(ChangedRows(before_, Now()), (std::map<int, int>{{100, 150}, {101, 150}, {102, 150}}));
    QImage shown = Now();
    EXPECT_NE(shown.pixel(150, 102) & 0xFFFFFF, shown.pixel(151, 102) & 0xFFFFFF) << "a checkerboard";
    EXPECT_EQ((shown.pixel(150, 102) ^ shown.pixel(151, 102)) & 0xFFFFFF, 0xFFFFFFu)
        << "an inverted pixel beside a plain one over the lower pane";

    // Moving 30 pixels down: the tracker follows, centred on the pointer (row 131), over the lower
    // pane, and nothing is left where it was.
    QTest::mouseMove(w, QPoint(150, 31));
    EXPECT_EQ(ChangedRows(before_, Now()), (std::map<int, int>{{130, 150}, {131, 150}, {132, 150}}));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    EXPECT_TRUE(reports_.empty());

    // The drop: the tracker is gone (the parent shows what it showed before) and the parent hears
    // where, in its client coordinates: MAKELONG(x, y).
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(150, 31));
    EXPECT_FALSE(bar_.IsDragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Now(), before_);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].first, static_cast<WPARAM>(kBarId));
    EXPECT_EQ(reports_[0].second, static_cast<LPARAM>(MAKELONG(150, 131)));
    // The bar does not move itself.
    RECT r;
    GetWindowRect(bar_, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent_, &p);
    EXPECT_EQ(p.y, 100);
}

TEST_F(SplitBarTest, PastTheMinimumTheCursorSaysNoAndTheDropReportsTheMinimum)
{
    Build(TRUE, 100, 6, 40, 200);
    QWidget* w = BarWidget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(80, 3));
    // 90 pixels up would be row 13: the tracker stops with its centre at 40 (rows 37 to 42).
    QTest::mouseMove(w, QPoint(80, -87));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
    EXPECT_EQ(ChangedRows(before_, Now()),
              (std::map<int, int>{{37, 150}, {38, 150}, {39, 150}, {40, 150}, {41, 150}, {42, 150}}));
    // Back inside the range the cursor is the bar's own again; past the maximum it says no.
    QTest::mouseMove(w, QPoint(80, 20));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    QTest::mouseMove(w, QPoint(80, 150));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
    QTest::mouseMove(w, QPoint(80, -87));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(80, -87));
    EXPECT_EQ(Now(), before_);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].second, static_cast<LPARAM>(MAKELONG(80, 40)));
}

TEST_F(SplitBarTest, AVerticalBarMovesLeftAndRightAndReportsTheClampedX)
{
    Build(FALSE, 120, 2, 60, 250);
    QWidget* w = BarWidget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(1, 70));
    EXPECT_EQ(ChangedColumns(before_, Now()), (std::map<int, int>{{120, 120}, {121, 120}, {122, 120}}));
    QTest::mouseMove(w, QPoint(200, 75));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
    EXPECT_EQ(ChangedColumns(before_, Now()), (std::map<int, int>{{249, 120}, {250, 120}, {251, 120}}));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(200, 75));
    EXPECT_EQ(Now(), before_);
    ASSERT_EQ(reports_.size(), 1u);
    // x clamped to the maximum, y where the pointer was: both in the parent's client coordinates.
    EXPECT_EQ(reports_[0].second, static_cast<LPARAM>(MAKELONG(250, 75)));
    EXPECT_EQ(LOWORD(reports_[0].second), 250);
    EXPECT_EQ(HIWORD(reports_[0].second), 75);
}

TEST_F(SplitBarTest, TrackerThicknessAndAPressWithoutAMove)
{
    struct Case {
        const char* name;
        int thickness;
        int trackerRows;
    };
    const Case cases[] = {
        {"a 2-pixel bar draws 3 rows", 2, 3},
        {"a 3-pixel bar draws 3 rows", 3, 3},
        {"a 4-pixel bar draws its own 4", 4, 4},
        {"a 6-pixel bar draws its own 6", 6, 6},
    };
    Build(TRUE, 100, 2, 40, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveWindow(bar_, 0, 100, 300, c.thickness, TRUE);
        MoveWindow(second_, 0, 100 + c.thickness, 300, 140 - c.thickness, TRUE);
        before_ = Now();
        reports_.clear();
        QWidget* w = BarWidget();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(40, 1));
        EXPECT_EQ(static_cast<int>(ChangedRows(before_, Now()).size()), c.trackerRows);
        EXPECT_EQ(ChangedRows(before_, Now()).begin()->first, 100);
        // Released where it was pressed: no move, nothing reported.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 1));
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Now(), before_);
        // Moved along the bar's centre line only: the tracker stays where it started, nothing
        // reported either.
        const int centre = c.thickness / 2;
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(40, centre));
        QTest::mouseMove(w, QPoint(90, centre));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(90, centre));
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Now(), before_);
    }
}

TEST_F(SplitBarTest, TheCursorOverTheBarFollowsItsOrientationAndState)
{
    Build(TRUE, 100, 6, 40, 200);
    QTest::mouseMove(BarWidget(), QPoint(20, 2));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    bar_.SetHorizontal(FALSE);
    QTest::mouseMove(BarWidget(), QPoint(22, 3));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    // A disabled window takes no mouse input here; the cursor request it would get says no.
    bar_.EnableWindow(FALSE);
    EXPECT_EQ(SendMessageW(bar_, WM_SETCURSOR, reinterpret_cast<WPARAM>(bar_.GetSafeHwnd()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
}

TEST_F(SplitBarTest, ADragThatIsLostTakesItsTrackerAwayAndReportsNothing)
{
    struct Case {
        const char* name;
        std::function<void(HWND other, HWND bar)> lose;
    };
    const Case cases[] = {
        {"another window takes the capture", [](HWND other, HWND) { SetCapture(other); }},
        {"the focus moves away", [](HWND other, HWND) { SetFocus(other); }},
        {"the bar is told it is deactivated",
         [](HWND other, HWND bar) { SendMessageW(bar, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other)); }},
    };
    Build(TRUE, 100, 2, 40, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        SetFocus(bar_);
        QWidget* w = BarWidget();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(150, 1));
        QTest::mouseMove(w, QPoint(150, 41));
        ASSERT_NE(Now(), before_);
        c.lose(second_.GetSafeHwnd(), bar_.GetSafeHwnd());
        EXPECT_FALSE(bar_.IsDragging());
        // The parent's pixels are those before the drag, with no paint of its own in between.
        EXPECT_EQ(Now(), before_);
        // A window that took the capture keeps it.
        if (GetCapture() != nullptr) {
            EXPECT_EQ(GetCapture(), second_.GetSafeHwnd());
        }
        ReleaseCapture();
        // What the button does afterwards moves and reports nothing.
        QTest::mouseMove(w, QPoint(150, 61));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(150, 61));
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Now(), before_);
    }
}

}  // namespace
