// The system tooltip: a table of (message, parameters, result) over tools, delays and widths,
// then the tip driven by real mouse events on a button whose framework object relays every
// message it pre-translates (TTM_RELAYEVENT), with the delays on a manual process clock: the
// initial delay, the automatic pop, leaving the tool, a press, the reshow time between tools,
// text asked of the tool's window, a rectangle tool, wrapping at the maximum width, the colours.
#include "control_test_util.h"

#include "platform/base/clock.h"

namespace {

// A button that relays what it pre-translates to its tooltip, as the skinned controls do.
class RelayButton : public CButton {
public:
    CToolTipCtrl tip;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (tip.m_hWnd) tip.RelayEvent(msg);
        return CButton::PreTranslateMessage(msg);
    }
};

class TooltipTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Attach(parent_));
    }
    void TearDown() override
    {
        parent.Detach();
        ControlTest::TearDown();
    }
    // A button at (x, 10) with a tooltip tool of the given text.
    void MakeButton(RelayButton& b, int x, int id, const char16_t* text)
    {
        ASSERT_TRUE(b.Create(u"tool", BS_PUSHBUTTON | WS_VISIBLE, CRect(x, 10, x + 80, 36), &parent, id));
        ASSERT_TRUE(b.tip.Create(&b));
        ASSERT_TRUE(b.tip.AddTool(&b, text));
    }
    void Wait(plat::ManualClock& clock, UINT ms)
    {
        clock.Advance(ms);
        Settle();
    }
    static std::u16string Shown(HWND tip) { return IsWindowVisible(tip) ? WindowText(tip) : u""; }

    CWnd parent;
};

TEST_F(TooltipTest, ToolsDelaysAndWidthsAsTheTableSays)
{
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(GetWindowLongW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST) << "a tooltip is topmost by itself";
    std::u16string text = u"first";
    TOOLINFOW ti{sizeof(TOOLINFOW), 0, parent_, 7, RECT{0, 0, 50, 50}, nullptr, text.data(), 0, nullptr};
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT result;
    };
    const Case cases[] = {
        {"add", TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti), TRUE},
        {"one tool", TTM_GETTOOLCOUNT, 0, 0, 1},
        {"the same tool again replaces it", TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti), TRUE},
        {"still one", TTM_GETTOOLCOUNT, 0, 0, 1},
        {"no maximum width at first", TTM_SETMAXTIPWIDTH, 0, 120, -1},
        {"the width reads back", TTM_GETMAXTIPWIDTH, 0, 0, 120},
        {"automatic delays from the double-click time", TTM_GETDELAYTIME, TTDT_INITIAL, 0,
         static_cast<LRESULT>(GetDoubleClickTime())},
        {"auto-pop is ten times", TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 10 * static_cast<LRESULT>(GetDoubleClickTime())},
        {"set automatic 300", TTM_SETDELAYTIME, TTDT_AUTOMATIC, 300, 0},
        {"initial", TTM_GETDELAYTIME, TTDT_INITIAL, 0, 300},
        {"auto-pop", TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 3000},
        {"reshow a fifth", TTM_GETDELAYTIME, TTDT_RESHOW, 0, 60},
        {"one time alone", TTM_SETDELAYTIME, TTDT_AUTOPOP, 800, 0},
        {"auto-pop set", TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 800},
        {"back to the defaults", TTM_SETDELAYTIME, TTDT_AUTOMATIC, -1, 0},
        {"initial default", TTM_GETDELAYTIME, TTDT_INITIAL, 0, static_cast<LRESULT>(GetDoubleClickTime())},
        {"delete", TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti), 0},
        {"no tools", TTM_GETTOOLCOUNT, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendMessageW(tip, c.msg, c.wp, c.lp), c.result);
    }
    // The text of a tool reads back, and is updated.
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    std::u16string updated = u"更新";
    TOOLINFOW up = ti;
    up.lpszText = updated.data();
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&up));
    char16_t buffer[80] = {};
    TOOLINFOW get = ti;
    get.lpszText = buffer;
    EXPECT_TRUE(SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::u16string(buffer), u"更新");
    DestroyWindow(tip);
}

TEST_F(TooltipTest, TheTipShowsAfterTheInitialDelayBelowThePointerAndPopsLater)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    RelayButton b;
    MakeButton(b, 10, 1, u"提示");
    const HWND active = GetActiveWindow();
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));
    Wait(clock, GetDoubleClickTime() - 1);
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd)) << "not before the initial delay";
    Wait(clock, 1);
    ASSERT_TRUE(IsWindowVisible(b.tip.m_hWnd));
    EXPECT_EQ(Shown(b.tip.m_hWnd), u"提示");
    EXPECT_EQ(GetActiveWindow(), active) << "the tip takes no activation";
    RECT tr{};
    GetWindowRect(b.tip.m_hWnd, &tr);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(tr.top, cursor.y + 20);
    EXPECT_EQ(tr.left, cursor.x);
    // Its colours.
    const QImage shot = plat::ui::GrabClient(b.tip.m_hWnd);
    EXPECT_EQ(shot.pixel(2, 2), Rgb(GetSysColor(COLOR_INFOBK)));
    // The automatic pop; moving on the same tool brings nothing back.
    Wait(clock, 10 * GetDoubleClickTime());
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    HoverTo(Widget(b.m_hWnd), QPoint(30, 12));
    Wait(clock, 2 * GetDoubleClickTime());
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    // Leaving the tool (the parent's moves are not relayed: the tip looks for itself) and coming
    // back starts again.
    HoverTo(Widget(parent_), QPoint(250, 150));
    Wait(clock, plat::ui::kTooltipLeaveCheckMs);
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));
    Wait(clock, GetDoubleClickTime());
    EXPECT_TRUE(IsWindowVisible(b.tip.m_hWnd));
    HoverTo(Widget(parent_), QPoint(250, 150));
    Wait(clock, plat::ui::kTooltipLeaveCheckMs);
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd)) << "gone when the pointer left the tool";
}

TEST_F(TooltipTest, APressHidesTheTipAndDeactivationKeepsItAway)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    RelayButton b;
    MakeButton(b, 10, 1, u"tip");
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));
    Wait(clock, GetDoubleClickTime());
    ASSERT_TRUE(IsWindowVisible(b.tip.m_hWnd));
    QTest::mousePress(Widget(b.m_hWnd), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    QTest::mouseRelease(Widget(b.m_hWnd), Qt::LeftButton, {}, QPoint(20, 10));
    Wait(clock, 2 * GetDoubleClickTime());
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    // Deactivated: nothing shows.
    b.tip.Activate(FALSE);
    HoverTo(Widget(parent_), QPoint(250, 150));
    Wait(clock, plat::ui::kTooltipLeaveCheckMs);
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));
    Wait(clock, 2 * GetDoubleClickTime());
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    b.tip.Activate(TRUE);
    HoverTo(Widget(b.m_hWnd), QPoint(21, 10));
    Wait(clock, GetDoubleClickTime());
    EXPECT_TRUE(IsWindowVisible(b.tip.m_hWnd));
}

TEST_F(TooltipTest, FromOneToolToTheNextTheReshowTimeIsEnough)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    RelayButton a;
    RelayButton b;
    MakeButton(a, 10, 1, u"A");
    MakeButton(b, 100, 2, u"B");
    // One tooltip for both buttons.
    ASSERT_TRUE(a.tip.AddTool(&b, u"B"));
    HoverTo(Widget(a.m_hWnd), QPoint(20, 10));
    Wait(clock, GetDoubleClickTime());
    ASSERT_EQ(Shown(a.tip.m_hWnd), u"A");
    // b's own tooltip is not asked here: the move is relayed to a's, which has b as a tool too.
    MSG move{b.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10), 0, {0, 0}};
    SetCursorPos(110 + 50, 10 + 50);
    a.tip.RelayEvent(&move);
    EXPECT_FALSE(IsWindowVisible(a.tip.m_hWnd));
    Wait(clock, GetDoubleClickTime() / 5);
    EXPECT_EQ(Shown(a.tip.m_hWnd), u"B");
}

TEST_F(TooltipTest, TextAskedOfTheToolsWindowARectangleToolAndWrapping)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    RelayButton b;
    ASSERT_TRUE(b.Create(u"ask", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 200, 60), &parent, 5));
    ASSERT_TRUE(b.tip.Create(&b));
    // The button's right half is a tool with id 9 whose text its window (the button) gives.
    const RECT half{95, 0, 190, 50};
    ASSERT_TRUE(b.tip.AddTool(&b, LPSTR_TEXTCALLBACKW, &half, 9));
    int asked = 0;
    Subclass sub(b.m_hWnd, [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        if (m != WM_NOTIFY || info->hdr.code != TTN_GETDISPINFOW) return false;
        ++asked;
        EXPECT_EQ(info->hdr.idFrom, 9u);
        const std::u16string t = u"动态的提示文字 with words that wrap";
        std::copy(t.begin(), t.end(), info->szText);
        info->szText[t.size()] = 0;
        *r = 0;
        return true;
    });
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));  // the left half: no tool
    Wait(clock, GetDoubleClickTime());
    EXPECT_FALSE(IsWindowVisible(b.tip.m_hWnd));
    HoverTo(Widget(b.m_hWnd), QPoint(120, 10));
    Wait(clock, GetDoubleClickTime());
    ASSERT_TRUE(IsWindowVisible(b.tip.m_hWnd));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Shown(b.tip.m_hWnd), u"动态的提示文字 with words that wrap");
    RECT one{};
    GetWindowRect(b.tip.m_hWnd, &one);
    // With a maximum width the same text wraps: narrower, taller.
    b.tip.SetMaxTipWidth(90);
    b.tip.Pop();
    HoverTo(Widget(b.m_hWnd), QPoint(20, 10));
    HoverTo(Widget(b.m_hWnd), QPoint(120, 10));
    Wait(clock, GetDoubleClickTime());
    ASSERT_TRUE(IsWindowVisible(b.tip.m_hWnd));
    RECT wrapped{};
    GetWindowRect(b.tip.m_hWnd, &wrapped);
    EXPECT_LE(wrapped.right - wrapped.left, 90);
    EXPECT_GT(wrapped.bottom - wrapped.top, one.bottom - one.top);
}

}  // namespace
