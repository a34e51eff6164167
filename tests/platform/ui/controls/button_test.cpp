// The system button: a table of (message, parameters, result, check state, notifications) over
// push buttons, check boxes and radio buttons, then real input (QTest mouse and keys on the
// button's widget): capture on press, the click on release inside only, Space, arrows in a radio
// group; and the painting rules a subclass relies on (the default paint draws only what is still
// invalid, WM_SETREDRAW FALSE suppresses every paint), the parent's colours, the CButton wrapper.
#include "control_test_util.h"

#include <optional>

namespace {

// Drives one button, or a small group, with messages and simulated Qt input, and reads the outcome
// in three places: the answers to BM_GETCHECK and BM_GETSTATE, the notifications the parent
// logged, and the pixels of a grabbed client area. The log goes on growing during a test, so it is
// cleared where earlier steps would disturb a count. The painting tests put a handler in front of
// the button's or the parent's messages. This id is the one a button gets when a test names none.
constexpr int kId = 77;

class ButtonTest : public ControlTest {
protected:
    // The size is fixed at 90 by 26 and the mouse tests count on it: (20, 10) lies on the button,
    // (150, 10) is past its right edge and (20, 60) is below it.
    HWND Button(DWORD style, const char16_t* text = u"OK", int x = 10, int y = 10, int id = kId)
    {
        return Child(u"Button", text, style, x, y, 90, 26, id);
    }
};

struct Step {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// The test sends the steps of `before`, clears the log, sends `step` and compares the other
// fields. `result` is the return value of `step` alone.
struct MessageCase {
    const char* name;
    DWORD style;
    std::vector<Step> before;  // sent first, their notifications not counted
    Step step;
    LRESULT result;
    // Left empty, it skips the BM_GETCHECK comparison.
    std::optional<LRESULT> check;  // BM_GETCHECK afterwards
    std::vector<WORD> notifications;
};

// BM_SETCHECK changes the check silently, while BM_CLICK notifies unless the button is disabled.
// The automatic styles also change their own check on a click: BS_AUTO3STATE goes from BST_CHECKED
// to BST_INDETERMINATE, but a plain BS_CHECKBOX stays unchecked and leaves the change to its
// parent. A push button ignores BM_SETCHECK and answers 0.
const MessageCase kMessageCases[] = {
    {"push: no check state", BS_PUSHBUTTON, {{BM_SETCHECK, BST_CHECKED, 0}}, {BM_GETCHECK, 0, 0}, 0, 0, {}},
    {"check box keeps its check", BS_CHECKBOX, {}, {BM_SETCHECK, BST_CHECKED, 0}, 0, BST_CHECKED, {}},
    {"three states", BS_3STATE, {}, {BM_SETCHECK, BST_INDETERMINATE, 0}, 0, BST_INDETERMINATE, {}},
    {"BM_SETCHECK tells nobody", BS_AUTOCHECKBOX, {}, {BM_SETCHECK, BST_CHECKED, 0}, 0, BST_CHECKED, {}},
    {"click toggles an automatic check box on", BS_AUTOCHECKBOX, {}, {BM_CLICK, 0, 0}, 0, BST_CHECKED, {BN_CLICKED}},
    {"and off", BS_AUTOCHECKBOX, {{BM_SETCHECK, BST_CHECKED, 0}}, {BM_CLICK, 0, 0}, 0, BST_UNCHECKED, {BN_CLICKED}},
    {"a plain check box only tells", BS_CHECKBOX, {}, {BM_CLICK, 0, 0}, 0, BST_UNCHECKED, {BN_CLICKED}},
    {"automatic three states cycle",
     BS_AUTO3STATE,
     {{BM_SETCHECK, BST_CHECKED, 0}},
     {BM_CLICK, 0, 0},
     0,
     BST_INDETERMINATE,
     {BN_CLICKED}},
    {"push button click", BS_PUSHBUTTON, {}, {BM_CLICK, 0, 0}, 0, 0, {BN_CLICKED}},
    {"a disabled button does not click", BS_PUSHBUTTON | WS_DISABLED, {}, {BM_CLICK, 0, 0}, 0, 0, {}},
    {"pushed state", BS_PUSHBUTTON, {{BM_SETSTATE, TRUE, 0}}, {BM_GETSTATE, 0, 0}, BST_PUSHED, 0, {}},
    {"state carries the check",
     BS_AUTOCHECKBOX,
     {{BM_SETCHECK, BST_CHECKED, 0}, {BM_SETSTATE, TRUE, 0}, {BM_SETSTATE, FALSE, 0}},
     {BM_GETSTATE, 0, 0},
     BST_CHECKED,
     BST_CHECKED,
     {}},
    {"push dialog code", BS_PUSHBUTTON, {}, {WM_GETDLGCODE, 0, 0}, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0, {}},
    {"default push dialog code", BS_DEFPUSHBUTTON, {}, {WM_GETDLGCODE, 0, 0}, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, 0, {}},
    {"made default by BM_SETSTYLE",
     BS_PUSHBUTTON,
     {{BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE}},
     {WM_GETDLGCODE, 0, 0},
     DLGC_BUTTON | DLGC_DEFPUSHBUTTON,
     0,
     {}},
    {"check box dialog code", BS_AUTOCHECKBOX, {}, {WM_GETDLGCODE, 0, 0}, DLGC_BUTTON, BST_UNCHECKED, {}},
    {"radio dialog code",
     BS_AUTORADIOBUTTON,
     {},
     {WM_GETDLGCODE, 0, 0},
     DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS,
     BST_UNCHECKED,
     {}},
};

TEST_F(ButtonTest, MessagesAnswerAndNotifyAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        HWND b = Button(c.style);
        ASSERT_NE(b, nullptr);
        for (const Step& s : c.before) SendMessageW(b, s.msg, s.wp, s.lp);
        // Cleared after the preparing steps, so that the notifications compared below come from
        // the step under test.
        Log().clear();
        EXPECT_EQ(SendMessageW(b, c.step.msg, c.step.wp, c.step.lp), c.result);
        if (c.check) {
            EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), *c.check);
        }
        EXPECT_EQ(Notifications(parent_, b), c.notifications);
        // Rows share the parent, the position and the id, so each button is destroyed before the
        // next one is made.
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksItsGroupOnlyAndHoldsTheTabStop)
{
    // WS_GROUP opens a group that runs, in order of creation, up to the next button with WS_GROUP:
    // a, b and c form one group and d opens another. The order of these four lines therefore
    // matters.
    HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, u"a", 10, 10, 1);
    HWND b = Button(BS_AUTORADIOBUTTON, u"b", 10, 40, 2);
    HWND c = Button(BS_AUTORADIOBUTTON, u"c", 10, 70, 3);
    HWND d = Button(BS_AUTORADIOBUTTON | WS_GROUP, u"d", 10, 100, 4);
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(d, BM_SETCHECK, BST_CHECKED, 0);
    Log().clear();
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(SendMessageW(d, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED)) << "another group";
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{BN_CLICKED});
    // The group takes the check from a; that is not a click on a, so the parent hears of b alone.
    EXPECT_TRUE(Notifications(parent_, a).empty());
    // The checked button of the group is its tab stop.
    EXPECT_FALSE(GetWindowLongW(a, GWL_STYLE) & WS_TABSTOP);
    // a was created with WS_TABSTOP and b without it, so the style bit has moved along with the
    // check.
    EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & WS_TABSTOP);
}

// ---- real input ----------------------------------------------------------------------------------

TEST_F(ButtonTest, APressTakesTheCaptureAndTheReleaseInsideClicks)
{
    HWND b = Button(BS_PUSHBUTTON);
    QWidget* w = Widget(b);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    // The capture directs later moves and the release to the button once the pointer has left it.
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(Notifications(parent_, b).empty()) << "nothing before the release";
    // Off the button: shown up; back on: pushed again.
    QTest::mouseMove(w, QPoint(150, 10));
    // x = 150 is beyond the 90 pixel width. While the mouse button is held, the pushed state
    // follows the pointer out and back in.
    EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    QTest::mouseMove(w, QPoint(30, 12));
    EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{BN_CLICKED});
    // The WM_COMMAND carries the id and the button.
    for (const LoggedMsg& m : Log()) {
        if (m.hwnd == parent_ && m.msg == WM_COMMAND) {
            // The low word is the control id; the high word holds the notification code.
            EXPECT_EQ(LOWORD(m.wp), kId);
        }
    }
}

TEST_F(ButtonTest, AReleaseOutsideDoesNotClick)
{
    HWND b = Button(BS_AUTOCHECKBOX, u"check");
    QWidget* w = Widget(b);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(w, QPoint(20, 60));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(20, 60));
    // y = 60 is below the 26 pixel height, so the release ends the capture but changes no check
    // and tells the parent nothing.
    EXPECT_TRUE(Notifications(parent_, b).empty());
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(GetCapture(), nullptr);
    // A click inside toggles the box.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{BN_CLICKED});
}

TEST_F(ButtonTest, SpaceClicksTheFocusedButtonOnItsRelease)
{
    HWND b = Button(BS_AUTOCHECKBOX, u"space");
    SetFocus(b);
    QWidget* w = Widget(b);
    QTest::keyPress(w, Qt::Key_Space);
    // The key press just pushes the button; check and notification wait for the key release, as
    // they do with the mouse.
    EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(Notifications(parent_, b).empty());
    QTest::keyRelease(w, Qt::Key_Space);
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // Losing the focus between press and release cancels the click.
    HWND other = Button(BS_PUSHBUTTON, u"other", 120, 10, 78);
    // The BN_CLICKED of the first half is still in the log and would fail the empty check below.
    Log().clear();
    QTest::keyPress(w, Qt::Key_Space);
    SetFocus(other);
    QTest::keyRelease(w, Qt::Key_Space);
    EXPECT_TRUE(Notifications(parent_, b).empty());
    // The pushed state must go as well, or the button would be left looking held down.
    EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ButtonTest, ArrowsMoveAndCheckWithinARadioGroup)
{
    HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP, u"a", 10, 10, 1);
    HWND b = Button(BS_AUTORADIOBUTTON, u"b", 10, 40, 2);
    HWND c = Button(BS_AUTORADIOBUTTON, u"c", 10, 70, 3);
    HWND other = Button(BS_AUTORADIOBUTTON | WS_GROUP, u"x", 10, 100, 4);
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(a);
    Log().clear();
    QTest::keyClick(Widget(a), Qt::Key_Down);
    // One arrow key does the work of a click on the neighbour: focus and check move to b, a is
    // unchecked and the parent gets BN_CLICKED from b.
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{BN_CLICKED});
    // Up from the first wraps to the last of the group, never into the next group.
    QTest::keyClick(Widget(b), Qt::Key_Up);
    // The Up before this one went from b back to a, so this one starts at the first button and
    // wraps to c.
    QTest::keyClick(Widget(a), Qt::Key_Up);
    EXPECT_EQ(GetFocus(), c);
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

TEST_F(ButtonTest, ADoubleClickIsTwoClicks)
{
    HWND b = Button(BS_PUSHBUTTON);
    // A press and release, then the second press that Qt reports as a double click.
    QTest::mouseClick(Widget(b), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseDClick(Widget(b), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(Widget(b), Qt::LeftButton, {}, QPoint(20, 10));
    // Both presses count in full: the first press and release give one BN_CLICKED, the
    // double-click press and its release the other.
    EXPECT_EQ(Notifications(parent_, b), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
}

TEST_F(ButtonTest, ADisabledButtonTakesNoClick)
{
    HWND b = Button(BS_PUSHBUTTON);
    EnableWindow(b, FALSE);
    // The table covers BM_CLICK on a disabled button; this covers mouse events, which must not
    // take the capture either.
    QTest::mouseClick(Widget(b), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(Notifications(parent_, b).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- painting ------------------------------------------------------------------------------------

TEST_F(ButtonTest, TheDefaultPaintAfterASubclassPaintDrawsNothing)
{
    for (DWORD style : {DWORD{BS_PUSHBUTTON}, DWORD{BS_AUTOCHECKBOX}, DWORD{BS_AUTORADIOBUTTON}}) {
        SCOPED_TRACE(style);
        HWND b = Button(style, u"paint");
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        // BeginPaint validates the update region, so when the handler returns false and the
        // default WM_PAINT follows, nothing is left invalid for it to draw. Had it painted the
        // whole client area, the button's face would cover the magenta.
        Subclass sub(b, [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != WM_PAINT) return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT c{};
            GetClientRect(h, &c);
            FillRect(dc, &c, magenta);
            EndPaint(h, &ps);
            *r = 0;
            return false;  // and the default WM_PAINT runs after
        });
        InvalidateRect(b, nullptr, TRUE);
        const QImage shot = plat::ui::GrabClient(b);
        EXPECT_EQ(PixelsOtherThan(shot, qRgb(255, 0, 255)), 0);
        DestroyWindow(b);
        // The handler fills with this brush, so it is deleted after the window that could still
        // ask for a paint.
        DeleteObject(magenta);
    }
}

TEST_F(ButtonTest, RedrawOffAroundSetCheckSuppressesEveryPaint)
{
    // With no text, the box is all that can change between the images.
    HWND b = Button(BS_AUTOCHECKBOX, u"");
    Settle();
    const QImage before = plat::ui::GrabClient(b);
    int paints = 0;
    Subclass sub(b, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_PAINT) ++paints;
        return false;
    });
    SendMessageW(b, WM_SETREDRAW, FALSE, 0);
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(b, BM_SETSTATE, TRUE, 0);
    // The state is pushed and released again, so once drawing is back on, the check is the one
    // lasting difference from the first image.
    SendMessageW(b, BM_SETSTATE, FALSE, 0);
    UpdateWindow(b);
    Settle();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(plat::ui::GrabClient(b), before);
    SendMessageW(b, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    // Counted before the next grab, because grabbing the client area can run a paint of its own.
    // The invalidation and UpdateWindow together must give exactly one WM_PAINT.
    EXPECT_EQ(paints, 1);
    EXPECT_NE(plat::ui::GrabClient(b), before) << "the check mark shows now";
}

TEST_F(ButtonTest, ACheckBoxPaintsWithTheParentsStaticColours)
{
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    // U+2588 is a full block, so the text gives solid areas in the exact text colour rather than
    // thin strokes blended with the background.
    HWND b = Button(BS_AUTOCHECKBOX, u"\u2588\u2588\u2588");
    UINT asked = 0;
    CurrentHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        // For the WM_CTLCOLOR messages, wp is the device context to set colours on, lp the control
        // that asks, and the result the background brush. Returning true here makes that brush the
        // answer.
        if (m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == b) {
            asked = m;
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 0));
            *r = reinterpret_cast<LRESULT>(green);
            return true;
        }
        return false;
    };
    InvalidateRect(b, nullptr, TRUE);
    const QImage shot = plat::ui::GrabClient(b);
    EXPECT_EQ(asked, WM_CTLCOLORSTATIC);
    // The top right corner is clear of box and text. The pixel reads as 0xRRGGBB, so the brush's
    // green of 160 appears as 0xA0 in the middle byte.
    EXPECT_EQ(shot.pixel(shot.width() - 2, 1) & 0xFFFFFF, 0x00A000u) << "background";
    // The search begins at x = 16 to leave out the left edge, where the box stands, and stops at
    // the first yellow pixel.
    bool yellow = false;
    for (int y = 0; y < shot.height() && !yellow; ++y)
        for (int x = 16; x < shot.width() && !yellow; ++x) yellow = (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_TRUE(yellow) << "text in the parent's colour";
    // The handler holds references to locals of this test and hands out the green brush, so it is
    // removed before the window and the brush go.
    CurrentHandler() = nullptr;
    DestroyWindow(b);
    DeleteObject(green);
}

TEST_F(ButtonTest, TheCheckMarkShowsOnlyWhenChecked)
{
    HWND b = Button(BS_AUTOCHECKBOX, u"");
    const QImage off = plat::ui::GrabClient(b);
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    const QImage on = plat::ui::GrabClient(b);
    SendMessageW(b, BM_SETCHECK, BST_INDETERMINATE, 0);
    const QImage grey = plat::ui::GrabClient(b);
    EXPECT_NE(off, on);
    EXPECT_NE(on, grey);
    SendMessageW(b, BM_SETCHECK, BST_UNCHECKED, 0);
    // Unchecking must bring back the very first image, so no trace of the earlier marks may
    // remain.
    EXPECT_EQ(plat::ui::GrabClient(b), off);
}

TEST_F(ButtonTest, TheWrapperCreatesAndSendsTheButtonsMessages)
{
    CWnd parent;
    // The wrapper borrows the fixture's window, and Detach at the end lets go of it before the
    // wrapper is destroyed. The inner block makes the button wrapper go first.
    ASSERT_TRUE(parent.Attach(parent_));
    {
        CButton check;
        ASSERT_TRUE(check.Create(u"wrapped", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(5, 5, 100, 30), &parent, 90));
        // The style passed to Create has no WS_CHILD; the wrapper adds it.
        EXPECT_TRUE(check.GetStyle() & WS_CHILD);
        EXPECT_EQ(check.GetDlgCtrlID(), 90);
        EXPECT_EQ(check.GetWindowText(), u"wrapped");
        check.SetCheck(BST_CHECKED);
        EXPECT_EQ(check.GetCheck(), BST_CHECKED);
        check.SetState(TRUE);
        // BM_GETSTATE joins the check and the pushed bit, so a checked box held down shows both.
        EXPECT_EQ(check.GetState(), static_cast<UINT>(BST_CHECKED | BST_PUSHED));
        EXPECT_EQ(check.GetButtonStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));
    }
    parent.Detach();
}

// The window's radio range over buttons 1-3 and 5 (no 4, and 6 outside the range).
TEST_F(ButtonTest, TheWindowChecksOneButtonOfARangeAndFindsTheCheckedOne)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(parent_));
    // Indexed by control id, so entries 0 and 4 stay null and are skipped by the loops.
    HWND buttons[7] = {};
    for (int id : {1, 2, 3, 5, 6}) buttons[id] = Button(BS_RADIOBUTTON, u"r", 10, 10 + 30 * id, id);
    struct Case {
        int first, last, check;
        std::vector<int> checked;  // ids checked afterwards
        int found;                 // GetCheckedRadioButton(first, last)
    };
    // Button 6 is checked beforehand so that each row shows whether a button outside its range was
    // touched.
    SendMessageW(buttons[6], BM_SETCHECK, BST_CHECKED, 0);
    // The rows run in order on the same buttons, each starting from what the one before left. The
    // row for 2 to 5 expects button 1 to be checked because the row before it checked it;
    // reordering the rows breaks such expectations.
    const Case cases[] = {
        {1, 5, 2, {2, 6}, 2}, {1, 5, 5, {5, 6}, 5},
        {1, 5, 4, {6}, 0},                           // no button 4: the others unchecked, none checked
        {1, 3, 1, {1, 6}, 1}, {2, 5, 9, {1, 6}, 0},  // outside the range: 2-5 unchecked, 1 kept
        {5, 1, 5, {1, 6}, 0},                        // an empty range touches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " check " << c.check);
        parent.CheckRadioButton(c.first, c.last, c.check);
        std::vector<int> checked;
        for (int id : {1, 2, 3, 5, 6})
            if (SendMessageW(buttons[id], BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED))
                checked.push_back(id);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(parent.GetCheckedRadioButton(c.first, c.last), c.found);
    }
    // The first checked one wins when several are.
    SendMessageW(buttons[3], BM_SETCHECK, BST_CHECKED, 0);
    // Buttons 1, 3 and 6 are checked now. A range from 1 finds 1, and a range from 2 passes over
    // the unchecked 2 and finds 3.
    EXPECT_EQ(parent.GetCheckedRadioButton(1, 6), 1);
    EXPECT_EQ(parent.GetCheckedRadioButton(2, 6), 3);
    parent.Detach();
}

}  // namespace
