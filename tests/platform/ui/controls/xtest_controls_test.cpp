// The standard controls under a real X server (xvfb-run), driven by real X input injected with
// XTest at screen coordinates: a button clicked, text typed into an edit, a combo box opened and
// an item chosen in its list popup, a scroll bar's arrow clicked, Tab between edits of a window
// that has the dialog keys.
#define ORMA_TEST_LSAN_SUPPRESSIONS                                                                                    \
    "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n"
#include "control_test_util.h"

#include "../xtest/xtest_input.h"

#include <QWindow>

namespace {

// Input goes out through the X server and comes back as events, so its effect is not there when a
// call returns. The tests therefore wait with Until for each result before sending what depends on
// it.
class XTestControlsTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(input.Available()) << "the X server has no XTest extension";
        WaitShown(parent_);
    }
    // Until the server shows the window where the layer put it.
    void WaitShown(HWND top)
    {
        QWidget* w = Widget(top);
        // The native window may not exist yet, hence the null test before asking whether it is
        // exposed. Input sent earlier could miss the window.
        ASSERT_TRUE(plat::ui::PumpUntil([&] {
            input.Sync();
            return w->windowHandle() && w->windowHandle()->isExposed();
        }));
        Settle();
    }
    static POINT CentreOnScreen(HWND h)
    {
        RECT r{};
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Pumps events until the condition holds, syncing with the server on each round, and gives up
    // with false after 5000 ms.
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
};

TEST_F(XTestControlsTest, AClickOnAButton)
{
    HWND b = Child(u"Button", u"Press", BS_PUSHBUTTON, 20, 20, 100, 30, 7);
    Settle();
    const POINT c = CentreOnScreen(b);
    input.Click(c.x, c.y);
    // The whole list is compared, so a second BN_CLICKED or another notification would fail as
    // well.
    EXPECT_TRUE(Until([&] { return Notifications(parent_, b) == std::vector<WORD>{BN_CLICKED}; }));
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(XTestControlsTest, TextTypedIntoAnEdit)
{
    HWND e = Child(u"Edit", u"", ES_AUTOHSCROLL | WS_BORDER, 20, 20, 200, 24, 8);
    Settle();
    const POINT c = CentreOnScreen(e);
    input.Click(c.x, c.y);
    // The keys go to whichever window has the focus, so typing has to wait for the click to have
    // given it.
    ASSERT_TRUE(Until([&] { return GetFocus() == e; }));
    ASSERT_TRUE(input.Type("Hello 42"));
    EXPECT_TRUE(Until([&] { return WindowText(e) == u"Hello 42"; })) << "got the text typed";
    input.Key("BackSpace");
    EXPECT_TRUE(Until([&] { return WindowText(e) == u"Hello 4"; }));
    input.Key("a", false, true);  // Ctrl+A selects everything, then a letter replaces it
    input.Type("z");
    EXPECT_TRUE(Until([&] { return WindowText(e) == u"z"; }));
}

TEST_F(XTestControlsTest, AComboOpensAndAnItemIsChosenInItsList)
{
    HWND combo = Child(u"ComboBox", u"", CBS_DROPDOWNLIST, 20, 20, 150, 150, 9);
    for (const char16_t* s : {u"zero", u"one", u"two", u"three"}) SendMessageW(combo, CB_ADDSTRING, 0, Str(s));
    Settle();
    const POINT face = CentreOnScreen(combo);
    input.Click(face.x, face.y);
    ASSERT_TRUE(Until([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    RECT list{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int ih = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    Settle();
    // The middle of the third row: one pixel of border, two whole rows, half a row. With rows of
    // 16 that is 41 below the list's top.
    input.Click(list.left + 20, list.top + 1 + 2 * ih + ih / 2);
    EXPECT_TRUE(Until([&] {
        return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0 && SendMessageW(combo, CB_GETCURSEL, 0, 0) == 2;
    }));
    EXPECT_EQ(WindowText(combo), u"two");
    // Opened again by the keyboard, closed by a click outside.
    input.Key("F4");
    ASSERT_TRUE(Until([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    RECT pr{};
    GetWindowRect(parent_, &pr);
    input.Click(pr.right - 10, pr.bottom - 10);
    EXPECT_TRUE(Until([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    // Closing the list by a click elsewhere keeps the earlier choice.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(XTestControlsTest, AScrollBarArrowScrollsAMultiLineEdit)
{
    std::u16string lines;
    for (int i = 0; i < 30; ++i) lines += u"line\r\n";
    HWND e = Child(u"Edit", lines.c_str(), ES_MULTILINE | WS_VSCROLL, 20, 20, 200, 100, 10);
    Settle();
    RECT r{};
    GetWindowRect(e, &r);
    // Eight pixels in from the bottom right corner is on the vertical bar's down arrow, as the
    // edit has no horizontal bar below it. One click moves one line.
    input.Click(r.right - 8, r.bottom - 8);
    EXPECT_TRUE(Until([&] { return SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0) == 1; }));
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
}

// A window with the dialog keys, as the skinned windows have them.
class DialogWindow : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Keys are offered to the dialog handling, and its result is the answer: true for a key it
        // used up, such as Tab, false to let the key go on to the focused control.
        if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) return IsDialogMessageW(m_hWnd, msg);
        return CWnd::PreTranslateMessage(msg);
    }
};

TEST_F(XTestControlsTest, TabMovesBetweenTheEditsOfAWindow)
{
    DialogWindow dialog;
    // The edits' parent becomes a DialogWindow, so that its PreTranslateMessage gets to see the
    // keys meant for them.
    ASSERT_TRUE(dialog.SubclassWindow(parent_));
    HWND a = Child(u"Edit", u"", WS_TABSTOP | ES_AUTOHSCROLL, 20, 20, 150, 24, 11);
    HWND b = Child(u"Edit", u"", WS_TABSTOP | ES_AUTOHSCROLL, 20, 60, 150, 24, 12);
    Settle();
    const POINT c = CentreOnScreen(a);
    input.Click(c.x, c.y);
    ASSERT_TRUE(Until([&] { return GetFocus() == a; }));
    input.Type("1");
    input.Key("Tab");
    ASSERT_TRUE(Until([&] { return GetFocus() == b; }));
    input.Type("2");
    EXPECT_TRUE(Until([&] { return WindowText(b) == u"2"; }));
    // Tab moved the focus and left no character in the first edit.
    EXPECT_EQ(WindowText(a), u"1");
    // With Shift, Tab goes backwards, from the second edit to the first.
    input.Key("Tab", true);
    EXPECT_TRUE(Until([&] { return GetFocus() == a; }));
    // The fixture's window outlives the local dialog, so it is let go before that ends.
    dialog.UnsubclassWindow();
}

}  // namespace
