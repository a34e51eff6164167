// The up-down control: a table of its messages (16- and 32-bit ranges and positions), then real
// input on its widget and its buddy's: the arrows counting under a manual process clock with
// UDN_DELTAPOS (cancelled, changed), the buddy's text, wrapping, the automatic buddy and its
// alignment, the arrow keys in the buddy, the pushed and lit halves, a subclass that paints the
// control itself, and ends at the int limits.
#include "control_test_util.h"

#include "platform/base/clock.h"
#include "platform/ui/spin_button_ctrl.h"

#include <climits>

namespace {

// What the parent heard, in order: UDN_DELTAPOS (with its position and step), the scroll codes
// (with their position) and the buddy's EN_CHANGE.
struct Heard {
    char kind;  // 'D' delta, 'S' scroll, 'C' EN_CHANGE
    // The position before the step for 'D', the scroll code for 'S', zero for 'C'.
    int a;
    // The proposed step for 'D', the position for 'S' as 16 bits carry it, zero for 'C'.
    int b;
    bool operator==(const Heard& o) const { return kind == o.kind && a == o.a && b == o.b; }
};
// Lets a failed comparison of two lists print readable entries; it stands in the namespace of
// Heard, where gtest's printer finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Heard& h) { return os << h.kind << "(" << h.a << ", " << h.b << ")"; }

// A parent that writes down what its up-down and buddy tell it. A test builds the pair with Edit()
// and Spin(), clears heard_ once its own set-up messages are through, then presses a half of the
// control and compares the record.
class UpDownTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        CurrentHandler() = [this](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
            if (h != parent_) return false;
            // lp is a pointer only for WM_NOTIFY, so the message has to be tested before the
            // header is read.
            if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
                auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
                // Recorded before deltaAnswer_ runs, so the list holds the step the control
                // proposed even when the answer then overwrites iDelta.
                heard_.push_back({'D', nm->iPos, nm->iDelta});
                if (deltaAnswer_) {
                    *r = deltaAnswer_(nm);
                    return true;
                }
            }
            // The high word is unsigned; the cast gives a negative position its sign back, 0xFFFD
            // becoming -3 and not 65533.
            if (m == WM_VSCROLL || m == WM_HSCROLL) heard_.push_back({'S', LOWORD(wp), static_cast<short>(HIWORD(wp))});
            if (m == WM_COMMAND && HIWORD(wp) == EN_CHANGE) heard_.push_back({'C', 0, 0});
            return false;
        };
    }
    HWND Edit(int x = 10, int y = 10, int w = 100, int h = 24)
    {
        return Child(u"Edit", u"", ES_AUTOHSCROLL, x, y, w, h, 20, WS_EX_CLIENTEDGE);
    }
    // The default place is clear of Edit()'s, whose right edge is at 110, so an up-down found
    // beside its buddy was really moved there.
    HWND Spin(DWORD style, int x = 150, int y = 10, int w = 16, int h = 30)
    {
        return Child(UPDOWN_CLASSW, u"", style, x, y, w, h, 21);
    }
    // The middle of the upper half, (8, 7) for the default 16 by 30. The client rectangle is read
    // on each call because aligning to a buddy changes the control's height.
    static QPoint Upper(HWND spin)
    {
        RECT r{};
        GetClientRect(spin, &r);
        return QPoint(r.right / 2, r.bottom / 4);
    }
    static QPoint Lower(HWND spin)
    {
        RECT r{};
        GetClientRect(spin, &r);
        return QPoint(r.right / 2, r.bottom * 3 / 4);
    }
    // Asks with the 32-bit message, since the 16-bit one could not carry the int limits some tests
    // set.
    static int Pos(HWND spin) { return static_cast<int>(SendMessageW(spin, UDM_GETPOS32, 0, 0)); }
    void Press(HWND spin, QPoint at) { QTest::mousePress(Widget(spin), Qt::LeftButton, {}, at); }
    void Release(HWND spin, QPoint at) { QTest::mouseRelease(Widget(spin), Qt::LeftButton, {}, at); }
    // The press does the counting; the release ends the hold before a repeat is wanted. Tests of
    // the repeat call Press and Release apart.
    void Click(HWND spin, QPoint at)
    {
        Press(spin, at);
        Release(spin, at);
    }

    std::vector<Heard> heard_;
    // The parent's reply to UDN_DELTAPOS: nonzero cancels the count, and a changed iDelta replaces
    // the step. Left empty, the count goes ahead as proposed.
    std::function<LRESULT(NMUPDOWN*)> deltaAnswer_;
};

// ---- the messages -------------------------------------------------------------------------------------

struct Call {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// One row: the calls are sent in order to a new up-down, then its range and position are read
// back. lastResult is what the last call alone answered, zero where there are no calls.
struct MessageCase {
    const char* name;
    std::vector<Call> calls;
    LRESULT lastResult;
    // lower is the end the down arrow counts towards, so it may be the larger number, as in the
    // default 100 down to 0.
    int lower, upper, pos;
};

// The reversed row shows two rules at once. Setting 50 down to 10 moves the starting position 0 to
// the nearer end, 10; setting 60 then stops at 50 and answers that previous 10.
const MessageCase kMessageCases[] = {
    {"a new up-down counts from 100 down to 0", {}, 0, 100, 0, 0},
    {"a 16-bit range: the upper end in the low word", {{UDM_SETRANGE, 0, MAKELPARAM(10, -10)}}, 0, -10, 10, 0},
    {"the position keeps inside the range",
     {{UDM_SETRANGE, 0, MAKELPARAM(10, 0)}, {UDM_SETPOS, 0, MAKELPARAM(50, 0)}},
     0,
     0,
     10,
     10},
    {"set answers the previous position",
     {{UDM_SETRANGE, 0, MAKELPARAM(10, 0)}, {UDM_SETPOS, 0, MAKELPARAM(4, 0)}, {UDM_SETPOS, 0, MAKELPARAM(6, 0)}},
     4,
     0,
     10,
     6},
    {"a negative 16-bit position",
     {{UDM_SETRANGE, 0, MAKELPARAM(10, -10)}, {UDM_SETPOS, 0, MAKELPARAM(-7, 0)}},
     0,
     -10,
     10,
     -7},
    {"32-bit ends at the int limits",
     {{UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), INT_MAX}, {UDM_SETPOS32, 0, INT_MIN}, {UDM_SETPOS32, 0, INT_MAX}},
     INT_MIN,
     INT_MIN,
     INT_MAX,
     INT_MAX},
    {"a reversed range", {{UDM_SETRANGE32, 50, 10}, {UDM_SETPOS32, 0, 60}}, 10, 50, 10, 50},
};

TEST_F(UpDownTest, MessagesAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        HWND spin = Spin(0);
        LRESULT last = 0;
        for (const Call& call : c.calls) last = SendMessageW(spin, call.msg, call.wp, call.lp);
        // Compared as ints, so that the upper bits of a wider LRESULT do not matter for a row such
        // as INT_MIN.
        EXPECT_EQ(static_cast<int>(last), static_cast<int>(c.lastResult));
        int lower = 0, upper = 0;
        SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(Pos(spin), c.pos);
        // The 16-bit answer is the low half of each end, not an end limited to 16 bits: INT_MAX
        // reads as -1 and INT_MIN as 0. The upper end is in the low word, as in UDM_SETRANGE.
        const auto range = static_cast<DWORD>(SendMessageW(spin, UDM_GETRANGE, 0, 0));
        EXPECT_EQ(static_cast<short>(LOWORD(range)), static_cast<short>(c.upper));
        EXPECT_EQ(static_cast<short>(HIWORD(range)), static_cast<short>(c.lower));
        // Only the low word is the position; the high word is the error flag, of no interest for
        // an up-down without a buddy.
        EXPECT_EQ(static_cast<short>(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0))), static_cast<short>(c.pos));
        DestroyWindow(spin);
    }
}

// ---- counting with the mouse ----------------------------------------------------------------------------

TEST_F(UpDownTest, HoldingAnArrowCountsOnTheProcessClockAndWritesTheBuddy)
{
    // The clock is declared before its scope so that it outlives it, and both come before the
    // controls, so that the repeat is timed by this clock from the start.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HWND edit = Edit();
    HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    // The automatic buddy is the window made before; the up-down sits at its right edge.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
    RECT e{}, s{};
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &s);
    // The up-down's width is taken out of the buddy, so the pair together still fills the buddy's
    // old 100 pixels; the height comes from the buddy, 24 and not the 30 asked for.
    EXPECT_EQ(e.right - e.left, 100 - 16);
    EXPECT_EQ(s.left, e.right);
    EXPECT_EQ(s.top, e.top);
    EXPECT_EQ(s.bottom - s.top, 24);
    EXPECT_EQ(WindowText(edit), u"0");
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    heard_.clear();
    Press(spin, Upper(spin));
    EXPECT_EQ(WindowText(edit), u"1");
    // The press has counted at once; the first repeat is due only after the full delay, so one
    // millisecond less must change nothing.
    clock.Advance(plat::ui::kUpDownRepeatDelayMs - 1);
    Settle();
    EXPECT_EQ(WindowText(edit), u"1") << "not before the delay";
    clock.Advance(1);
    Settle();
    EXPECT_EQ(WindowText(edit), u"2");
    // After the first repeat the interval applies in place of the delay.
    clock.Advance(plat::ui::kUpDownRepeatIntervalMs);
    Settle();
    EXPECT_EQ(WindowText(edit), u"3");
    // Off the arrow the count pauses.
    QTest::mouseMove(Widget(spin), Lower(spin));
    // Time enough for three more counts, had the hold gone on counting off its arrow.
    clock.Advance(plat::ui::kUpDownRepeatIntervalMs * 3);
    Settle();
    EXPECT_EQ(WindowText(edit), u"3");
    Release(spin, Lower(spin));
    // Time passes once more after the release, to show that the repeat has ended and not merely
    // paused.
    clock.Advance(plat::ui::kUpDownRepeatIntervalMs * 3);
    Settle();
    EXPECT_EQ(Pos(spin), 3);
    // Each count tells the parent first, with the old position, then writes the buddy, then
    // scrolls with the new position. The release adds a single SB_ENDSCROLL with the final one.
    const std::vector<Heard> expected{{'D', 0, 1},           {'C', 0, 0}, {'S', SB_THUMBPOSITION, 1},
                                      {'D', 1, 1},           {'C', 0, 0}, {'S', SB_THUMBPOSITION, 2},
                                      {'D', 2, 1},           {'C', 0, 0}, {'S', SB_THUMBPOSITION, 3},
                                      {'S', SB_ENDSCROLL, 3}};
    EXPECT_EQ(heard_, expected);
}

// One click on a new pair: the range and start set, the half clicked, the parent's reply, and the
// position and buddy text that must result.
struct CountCase {
    const char* name;
    DWORD style;
    int lower, upper, start;
    bool up;
    std::function<LRESULT(NMUPDOWN*)> answer;
    int pos;
    const char16_t* shown;
    // Stays true when the position is held at an end, since the parent is still told there; only a
    // cancelled count silences the scroll.
    bool told = true;  // SB_THUMBPOSITION reached the parent
};

TEST_F(UpDownTest, EachCountAsTheTableSays)
{
    const CountCase cases[] = {
        {"down counts towards the lower end", 0, 0, 10, 5, false, nullptr, 4, u"4"},
        {"the upper end holds", 0, 0, 10, 10, true, nullptr, 10, u"10"},
        {"wrapping goes round to the lower end", UDS_WRAP, 0, 10, 10, true, nullptr, 0, u"0"},
        {"and round to the upper end", UDS_WRAP, 0, 10, 0, false, nullptr, 10, u"10"},
        {"a reversed range: up goes towards the upper end", 0, 10, 0, 5, true, nullptr, 4, u"4"},
        {"the default range counts up with the down arrow", 0, 100, 0, 0, false, nullptr, 1, u"1"},
        {"a cancelled count changes nothing", 0, 0, 10, 5, true, [](NMUPDOWN*) -> LRESULT { return 1; }, 5, u"5",
         false},
        {"the parent's step", 0, 0, 100, 5, true,
         [](NMUPDOWN* nm) -> LRESULT {
             // Replaces the proposed step of 1, so the count goes from 5 to 25.
             nm->iDelta = 20;
             return 0;
         },
         25, u"25"},
        {"a step past the int limit stops at the end", 0, INT_MIN, INT_MAX, INT_MAX - 1, true,
         [](NMUPDOWN* nm) -> LRESULT {
             // INT_MAX - 1 plus this step does not fit an int, so the control has to stop at the
             // end without adding the two as plain ints.
             nm->iDelta = INT_MAX;
             return 0;
         },
         INT_MAX, u"2,147,483,647"},
        {"thousands", 0, -5000, 5000, -1233, false, nullptr, -1234, u"-1,234"},
        {"no thousands", UDS_NOTHOUSANDS, -5000, 5000, -1233, false, nullptr, -1234, u"-1234"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = Edit();
        HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT | c.style);
        // 100 down to 0 is what a new up-down has, so that row sends no range and tests the
        // untouched default.
        if (!(c.lower == 100 && c.upper == 0))
            SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
        SendMessageW(spin, UDM_SETPOS32, 0, c.start);
        deltaAnswer_ = c.answer;
        heard_.clear();
        Click(spin, c.up ? Upper(spin) : Lower(spin));
        EXPECT_EQ(Pos(spin), c.pos);
        EXPECT_EQ(WindowText(edit), c.shown);
        // The code is compared too, because the release's SB_ENDSCROLL is also recorded as 'S' and
        // does not mean a new position.
        const bool scrolled = std::any_of(heard_.begin(), heard_.end(),
                                          [](const Heard& h) { return h.kind == 'S' && h.a == SB_THUMBPOSITION; });
        EXPECT_EQ(scrolled, c.told);
        // Emptied so that the next row's set-up is not answered by this row's reply. The windows
        // go as well, leaving the next up-down its own edit to find.
        deltaAnswer_ = nullptr;
        DestroyWindow(spin);
        DestroyWindow(edit);
    }
}

TEST_F(UpDownTest, CountingStartsFromWhatTheUserTypedInTheBuddy)
{
    HWND edit = Edit();
    HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(spin, UDM_SETRANGE32, 0, 100);
    SetFocus(edit);
    // Takes away the "0" the up-down wrote, or the typed digits would join it.
    QTest::keyClick(Widget(edit), Qt::Key_Backspace);
    QTest::keyClicks(Widget(edit), "41");
    EXPECT_EQ(WindowText(edit), u"41");
    // The up-down last stored 0, so 42 shows that it read the buddy's 41 before adding its step.
    Click(spin, Upper(spin));
    EXPECT_EQ(WindowText(edit), u"42");
    // A text that is no number of the range: the position stays what it was, and says so.
    SetWindowTextW(edit, u"abc");
    BOOL wrong = FALSE;
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&wrong)), 42);
    EXPECT_TRUE(wrong);
    EXPECT_NE(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 0);
    // The unreadable text is ignored and overwritten: the count goes on from the last good
    // position, 42.
    Click(spin, Upper(spin));
    EXPECT_EQ(WindowText(edit), u"43");
}

TEST_F(UpDownTest, AHorizontalUpDownCountsUpWithItsRightHalf)
{
    HWND spin = Spin(UDS_HORZ, 150, 10, 30, 16);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    heard_.clear();
    // The halves of a 30 pixel wide control meet at 15, so x 25 is up and x 4 is down: 0, 1, 2,
    // then back to 1.
    Click(spin, QPoint(25, 8));
    Click(spin, QPoint(25, 8));
    Click(spin, QPoint(4, 8));
    EXPECT_EQ(Pos(spin), 1);
    const std::vector<UINT> scrolls = MessagesOf(parent_, {WM_HSCROLL, WM_VSCROLL});
    EXPECT_EQ(std::count(scrolls.begin(), scrolls.end(), WM_HSCROLL), static_cast<long>(scrolls.size()));
}

TEST_F(UpDownTest, TheArrowKeysCountInTheBuddy)
{
    HWND edit = Edit();
    HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    SetFocus(edit);
    heard_.clear();
    QTest::keyClick(Widget(edit), Qt::Key_Up);
    QTest::keyClick(Widget(edit), Qt::Key_Up);
    QTest::keyClick(Widget(edit), Qt::Key_Down);
    EXPECT_EQ(WindowText(edit), u"1");
    // Each key is a whole count with its own end. The positions go 1, 2, 1, so an SB_ENDSCROLL
    // with 2 comes once, from the second Up.
    EXPECT_EQ(std::count(heard_.begin(), heard_.end(), Heard{'S', SB_ENDSCROLL, 2}), 1);
    // Once the up-down is gone the buddy keeps its keys.
    DestroyWindow(spin);
    QTest::keyClick(Widget(edit), Qt::Key_Up);
    // Puts the caret behind the 1, so the digit makes 15; had the Up before it still counted, the
    // text would be 25.
    QTest::keyClick(Widget(edit), Qt::Key_End);
    QTest::keyClicks(Widget(edit), "5");
    EXPECT_EQ(WindowText(edit), u"15");
}

TEST_F(UpDownTest, WithoutArrowKeysTheBuddyKeepsItsKeys)
{
    HWND edit = Edit();
    HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    SetFocus(edit);
    QTest::keyClick(Widget(edit), Qt::Key_Up);
    EXPECT_EQ(Pos(spin), 0);
    EXPECT_EQ(SendMessageW(spin, WM_GETDLGCODE, 0, 0), 0);
}

TEST_F(UpDownTest, ABuddySetLaterOnTheLeftGivesUpItsRoom)
{
    HWND edit = Edit(40, 10, 120, 24);
    // Without UDS_AUTOBUDDY the up-down stays alone at its own place and size until SetBuddy moves
    // it to the edit.
    HWND spin = Spin(UDS_ALIGNLEFT | UDS_SETBUDDYINT, 200, 50, 18, 18);
    CSpinButtonCtrl wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(spin));
    EXPECT_EQ(wrapper.SetBuddy(CWnd::FromHandle(edit)), nullptr);
    EXPECT_EQ(wrapper.GetBuddy()->m_hWnd, edit);
    RECT e{}, s{};
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &s);
    EXPECT_EQ(s.right, e.left);
    EXPECT_EQ(e.right - e.left, 120 - 18);
    EXPECT_EQ(s.bottom - s.top, 24);
    EXPECT_EQ(wrapper.SetBuddy(CWnd::FromHandle(edit))->m_hWnd, edit);
    GetWindowRect(edit, &e);
    EXPECT_EQ(e.right - e.left, 120 - 18) << "the same buddy again is not narrowed again";
    wrapper.SetRange32(-3, 3);
    wrapper.SetPos32(-2);
    EXPECT_EQ(WindowText(edit), u"-2");
    int lo = 0, hi = 0;
    wrapper.GetRange32(lo, hi);
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(hi, 3);
    // The window lives on after this test's local wrapper, so the two are parted first.
    wrapper.UnsubclassWindow();
}

// ---- the look ---------------------------------------------------------------------------------------------

TEST_F(UpDownTest, OnlyThePressedHalfUnderThePointerShowsPushed)
{
    HWND spin = Spin(UDS_HOTTRACK, 150, 10, 20, 40);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    const QRgb light = Rgb(GetSysColor(COLOR_3DLIGHT));
    const QRgb shadow = Rgb(GetSysColor(COLOR_BTNSHADOW));
    // The top left pixel of a half is on its raised or sunken edge: light when up, shadow when
    // pushed. The halves are 20 high, so the second starts at y 20. The mask drops the alpha byte.
    auto topLeftOf = [&](bool upper) { return plat::ui::GrabClient(spin).pixel(0, upper ? 0 : 20) & 0xFFFFFF; };
    EXPECT_EQ(topLeftOf(true), light & 0xFFFFFF);
    EXPECT_EQ(topLeftOf(false), light & 0xFFFFFF);
    Press(spin, Lower(spin));
    EXPECT_EQ(topLeftOf(true), light & 0xFFFFFF);
    EXPECT_EQ(topLeftOf(false), shadow & 0xFFFFFF) << "the second half pushed";
    QTest::mouseMove(Widget(spin), Upper(spin));
    EXPECT_EQ(topLeftOf(false), light & 0xFFFFFF) << "up again off it";
    QTest::mouseMove(Widget(spin), Lower(spin));
    EXPECT_EQ(topLeftOf(false), shadow & 0xFFFFFF);
    Release(spin, Lower(spin));
    EXPECT_EQ(topLeftOf(false), light & 0xFFFFFF);
    // With hot tracking, the half under the pointer is lit.
    HoverTo(Widget(spin), Upper(spin));
    // The same spot in both halves, four pixels below each top: light where the pointer is, plain
    // face colour in the other.
    EXPECT_EQ(plat::ui::GrabClient(spin).pixel(10, 4) & 0xFFFFFF, light & 0xFFFFFF);
    EXPECT_EQ(plat::ui::GrabClient(spin).pixel(10, 24) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
}

// A subclass that paints both halves itself, as a skinned up-down does: the control still counts.
TEST_F(UpDownTest, ASubclassThatPaintsItselfKeepsTheCounting)
{
    HWND edit = Edit();
    HWND spin = Spin(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    int pressedHalf = 0;
    // Button messages are only noted and passed on, so the control's own code still counts;
    // WM_PAINT alone is kept from it. pressedHalf is declared first because the handler holds a
    // reference to it.
    Subclass skin(spin, [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (m == WM_LBUTTONDOWN) pressedHalf = GET_Y_LPARAM(lp) < 15 ? 1 : 2;
        if (m == WM_LBUTTONUP) pressedHalf = 0;
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) InvalidateRect(h, nullptr, FALSE);
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        // Having taken WM_PAINT over, the handler must begin and end the paint itself, or the
        // window would stay invalid and be asked to paint again.
        HDC dc = BeginPaint(h, &ps);
        const RECT first{0, 0, 16, 15}, second{0, 15, 16, 30};
        FillSolidRect(dc, &first, pressedHalf == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillSolidRect(dc, &second, pressedHalf == 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        EndPaint(h, &ps);
        (void)wp;
        *r = 0;
        return true;
    });
    heard_.clear();
    Press(spin, Lower(spin) + QPoint(0, 2));
    const QImage shot = plat::ui::GrabClient(spin);
    EXPECT_EQ(shot.pixel(8, 5) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(8, 25) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    // The parent hears the step even at the lower end. The position then holds at 0, which is why
    // the later click up gives 1.
    EXPECT_EQ(heard_.front(), (Heard{'D', 0, -1}));
    Release(spin, Lower(spin) + QPoint(0, 2));
    Click(spin, Upper(spin));
    EXPECT_EQ(WindowText(edit), u"1");
}

// ---- hostile sizes -------------------------------------------------------------------------------------

TEST_F(UpDownTest, TinyUpDownsPaintAndCountSafely)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    // Sizes that leave a half with no pixels, or a single column. Nothing is compared below: the
    // test is that painting and holding get through.
    for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(1, 40)}) {
        for (DWORD style : {DWORD{0}, UDS_HORZ | UDS_WRAP | UDS_HOTTRACK}) {
            HWND spin = Spin(style, 150, 10, size.width(), size.height());
            SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), INT_MAX);
            // The position starts on an int limit, where a step outwards or a wrap would overflow
            // if simply added.
            SendMessageW(spin, UDM_SETPOS32, 0, INT_MAX);
            plat::ui::GrabClient(spin);
            Press(spin, QPoint(0, 0));
            // Two seconds of repeats without waiting, as the clock is moved by hand.
            clock.Advance(2000);
            Settle();
            plat::ui::GrabClient(spin);
            Release(spin, QPoint(0, 0));
            DestroyWindow(spin);
        }
    }
}

}  // namespace
