// Tooltips by hit test: a window object whose OnToolHitTest divides its client area into cells
// enables tooltips; real pointer moves over it (and over a child of it) feed the UI thread's one
// tooltip through the pre-translation chain. The tip of the cell under the pointer shows after the
// initial delay on the manual clock, with the text its window answers to TTN_NEEDTEXTW (through
// an ON_NOTIFY_EX_RANGE entry, which declines id 0); a cell with a new id, or the same id over a
// new rectangle, is a new tool; no tool hides the tip; disabled tooltips show nothing; the tip
// goes with the window.
#include "control_test_util.h"

#include "platform/base/clock.h"

#include <string>

namespace {

// Cells of 50 x 40: id (column << 16) | (row + 1), as a list gives its cells; the cell at column 3
// has id 0 (a tool the window then declines to name). `shift` moves the rectangles (not the ids).
class CellWindow : public CWnd {
public:
    int shift = 0;
    bool declined = false;
    std::vector<UINT> asked;

    LONG_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override
    {
        if (point.x < 0 || point.y < 0 || point.x >= 200 || point.y >= 120) return -1;
        const int col = point.x / 50;
        const int row = point.y / 40;
        const UINT_PTR id = col == 3 ? 0 : (static_cast<UINT_PTR>(col) << 16) | static_cast<UINT_PTR>(row + 1);
        info->hwnd = m_hWnd;
        info->uId = id;
        info->rect = RECT{col * 50, row * 40 + shift, col * 50 + 50, row * 40 + 40 + shift};
        info->lpszText = LPSTR_TEXTCALLBACKW;
        return static_cast<LONG_PTR>(id);
    }
    BOOL OnNeedText(UINT id, NMHDR* nm, LRESULT* result)
    {
        asked.push_back(id);
        if (id == 0) {
            declined = true;
            return FALSE;
        }
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(nm);
        const std::string s = "cell " + std::to_string(id >> 16) + "," + std::to_string(id & 0xFFFF);
        std::u16string text(s.begin(), s.end());
        std::copy(text.begin(), text.end(), info->szText);
        info->szText[text.size()] = 0;
        *result = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CellWindow, CWnd)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, OnNeedText)
END_MESSAGE_MAP()

class ToolTipsTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Attach(parent_));
        ASSERT_TRUE(cells.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 150), &parent, 5));
        cells.EnableToolTips(TRUE);
    }
    void TearDown() override
    {
        cells.DestroyWindow();
        parent.Detach();
        ControlTest::TearDown();
    }
    void Wait(UINT ms)
    {
        clock.Advance(ms);
        Settle();
    }
    // The thread's tooltip: the visible "tooltips_class32" popup owned by the parent.
    HWND Tip() const
    {
        for (HWND h : plat::ui::detail::TopLevelWindows()) {
            char16_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::u16string(cls) == TOOLTIPS_CLASSW && GetWindow(h, GW_OWNER) == parent_) return h;
        }
        return nullptr;
    }
    std::u16string Shown() const
    {
        const HWND tip = Tip();
        return tip && IsWindowVisible(tip) ? WindowText(tip) : u"";
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped{clock};
    CWnd parent;
    CellWindow cells;
};

TEST_F(ToolTipsTest, TheTipOfTheCellUnderThePointer)
{
    const UINT initial = GetDoubleClickTime();
    HoverTo(Widget(cells.m_hWnd), QPoint(70, 50));  // column 1, row 1
    Wait(initial - 1);
    EXPECT_EQ(Shown(), u"") << "not before the initial delay";
    Wait(1);
    EXPECT_EQ(Shown(), u"cell 1,2");
    EXPECT_EQ(cells.asked, std::vector<UINT>{(1u << 16) | 2u}) << "the text is asked when the tip shows";
    // Within the same cell nothing changes.
    HoverTo(Widget(cells.m_hWnd), QPoint(80, 60));
    Wait(10);
    EXPECT_EQ(Shown(), u"cell 1,2");
    // Another cell is another tool: its own tip after the delay.
    HoverTo(Widget(cells.m_hWnd), QPoint(120, 10));  // column 2, row 0
    Settle();
    EXPECT_EQ(Shown(), u"");
    Wait(initial);
    EXPECT_EQ(Shown(), u"cell 2,1");
    // The same id over another rectangle is a new tool too.
    cells.shift = 3;
    HoverTo(Widget(cells.m_hWnd), QPoint(121, 11));
    Settle();
    EXPECT_EQ(Shown(), u"") << "the tip starts over";
    Wait(initial);
    EXPECT_EQ(Shown(), u"cell 2,1");
    cells.shift = 0;
    // No tool: the tip goes.
    HoverTo(Widget(cells.m_hWnd), QPoint(10, 125));
    Settle();
    EXPECT_EQ(Shown(), u"");
    Wait(initial * 2);
    EXPECT_EQ(Shown(), u"");
}

TEST_F(ToolTipsTest, ChildrenFeedTheirParentsTooltipAndADeclinedTextShowsNothing)
{
    // A plain child over column 0: its mouse messages reach the cells' window's pre-translation.
    HWND child = CreateWindowExW(0, LogClass(false), u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, cells.m_hWnd, nullptr,
                                 nullptr, nullptr);
    HoverTo(Widget(child), QPoint(20, 20));
    Wait(GetDoubleClickTime());
    EXPECT_EQ(Shown(), u"cell 0,1");
    // Column 3 has id 0: the window declines it, and no tip shows.
    HoverTo(Widget(cells.m_hWnd), QPoint(170, 20));
    Wait(GetDoubleClickTime() * 2);
    EXPECT_TRUE(cells.declined);
    EXPECT_EQ(Shown(), u"");
    DestroyWindow(child);
}

TEST_F(ToolTipsTest, DisabledTooltipsShowNothingAndTheTipGoesWithItsWindow)
{
    HoverTo(Widget(cells.m_hWnd), QPoint(20, 20));
    Wait(GetDoubleClickTime());
    EXPECT_EQ(Shown(), u"cell 0,1");
    EXPECT_TRUE(cells.EnableToolTips(FALSE));
    Settle();
    EXPECT_EQ(Shown(), u"") << "its tool went";
    HoverTo(Widget(cells.m_hWnd), QPoint(70, 20));
    Wait(GetDoubleClickTime() * 2);
    EXPECT_EQ(Shown(), u"");
    EXPECT_FALSE(cells.EnableToolTips(TRUE));
    // A press hides a shown tip.
    HoverTo(Widget(cells.m_hWnd), QPoint(20, 60));
    Wait(GetDoubleClickTime());
    EXPECT_EQ(Shown(), u"cell 0,2");
    QTest::mousePress(Widget(cells.m_hWnd), Qt::LeftButton, {}, QPoint(20, 60));
    QTest::mouseRelease(Widget(cells.m_hWnd), Qt::LeftButton, {}, QPoint(20, 60));
    Settle();
    EXPECT_EQ(Shown(), u"");
    // The tooltip is owned by the top-level window: TearDown's count of windows proves it goes.
    EXPECT_NE(Tip(), nullptr);
}

}  // namespace
