// Dialog keys in a window of standard controls, as the skinned windows have them: the window's
// framework object passes its keyboard and mouse messages through IsDialogMessageW in
// PreTranslateMessage, and real keys (QTest on the focused control's widget) walk the tab stops
// (Tab, Shift+Tab, into a control parent, past disabled and hidden controls), move within a
// group, press the default button (Enter) and cancel (Esc), while the controls keep the keys they
// ask for (an open combo box, a multi-line edit with ES_WANTRETURN).
#include "control_test_util.h"

namespace {

constexpr int kDefault = 10;
constexpr int kOther = 11;

// The window of the test: dialog keys for every keyboard and mouse message.
class DialogWindow : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
            (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)) {
            return IsDialogMessageW(m_hWnd, msg);
        }
        return CWnd::PreTranslateMessage(msg);
    }
};

class DialogKeysTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(dialog.CreateEx(0, LogClass(true), u"dialog", WS_POPUP | WS_VISIBLE, 60, 60, 400, 300, nullptr, 0));
        dlg = dialog.m_hWnd;
        edit = Make(u"Edit", u"first", WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 150, 22, 21);
        combo = Make(u"ComboBox", u"", WS_TABSTOP | CBS_DROPDOWN, 10, 40, 150, 120, 22);
        SendMessageW(combo, CB_ADDSTRING, 0, Str(u"one"));
        SendMessageW(combo, CB_ADDSTRING, 0, Str(u"two"));
        check = Make(u"Button", u"check", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 70, 150, 22, 23);
        Make(u"Static", u"label", 0, 10, 100, 150, 22, 24);
        disabled = Make(u"Button", u"off", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 10, 130, 80, 24, 25);
        // A pane whose controls are part of the walk.
        pane = CreateWindowExW(WS_EX_CONTROLPARENT, LogClass(false), u"pane", WS_CHILD | WS_VISIBLE, 200, 10, 180, 100,
                               dlg, IdOf(26), nullptr, nullptr);
        inner = CreateWindowExW(0, u"Edit", u"inner", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 150,
                                22, pane, IdOf(27), nullptr, nullptr);
        ok = Make(u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 200, 200, 80, 26, kDefault);
        other = Make(u"Button", u"Other", WS_TABSTOP | BS_PUSHBUTTON, 290, 200, 80, 26, kOther);
        cancel = Make(u"Button", u"Cancel", BS_PUSHBUTTON, 290, 240, 80, 26, IDCANCEL);
        CurrentHandler() = [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
            if (h == dlg && m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
                commands.emplace_back(LOWORD(w), reinterpret_cast<HWND>(l));
            }
            if (h == dlg && m == DM_GETDEFID && defId != 0) {
                *r = MAKELONG(defId, DC_HASDEFID);
                return true;
            }
            return false;
        };
        SetFocus(edit);
    }
    void TearDown() override
    {
        CurrentHandler() = nullptr;
        dialog.DestroyWindow();
        ControlTest::TearDown();
    }
    HWND Make(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg, IdOf(id), nullptr,
                               nullptr);
    }
    // A key on the focused control, as the user presses it.
    void Press(int key, Qt::KeyboardModifiers mods = {})
    {
        QWidget* w = Widget(GetFocus());
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
    }
    // The control that has the focus, or holds it (the combo whose edit has it).
    HWND Focused() const
    {
        HWND f = GetFocus();
        return f && GetParent(f) == combo ? combo : f;
    }

    DialogWindow dialog;
    HWND dlg = nullptr, edit = nullptr, combo = nullptr, check = nullptr, disabled = nullptr, pane = nullptr,
         inner = nullptr, ok = nullptr, other = nullptr, cancel = nullptr;
    std::vector<std::pair<int, HWND>> commands;
    int defId = 0;
};

TEST_F(DialogKeysTest, TabAndShiftTabWalkTheTabStops)
{
    const std::vector<HWND> forward{combo, check, inner, ok, other, edit};
    for (HWND expected : forward) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), expected) << "after " << (&expected - forward.data()) << " tabs";
    }
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), *it);
    }
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), edit);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), other) << "back from the first wraps to the last";
    EXPECT_TRUE(commands.empty());
    // Tabbing into an edit selects its text.
    Press(Qt::Key_Tab);
    DWORD s = 9, e = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 5u);
    // The keys never typed anything.
    EXPECT_EQ(WindowText(edit), u"first");
}

TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonAndEscCancels)
{
    Press(Qt::Key_Return);
    Press(Qt::Key_Escape);
    EXPECT_EQ(commands, (std::vector<std::pair<int, HWND>>{{kDefault, ok}, {IDCANCEL, cancel}}));
    // On a push button, Enter presses that one.
    commands.clear();
    SetFocus(other);
    Press(Qt::Key_Return);
    EXPECT_EQ(commands, (std::vector<std::pair<int, HWND>>{{kOther, other}}));
    // The window may name its default itself.
    commands.clear();
    defId = kOther;
    SetFocus(edit);
    Press(Qt::Key_Return);
    EXPECT_EQ(commands, (std::vector<std::pair<int, HWND>>{{kOther, other}}));
    // A disabled default button does nothing.
    commands.clear();
    defId = 0;
    EnableWindow(ok, FALSE);
    Press(Qt::Key_Return);
    EXPECT_TRUE(commands.empty());
}

TEST_F(DialogKeysTest, AnOpenComboKeepsEnterAndEsc)
{
    SetFocus(combo);
    Press(Qt::Key_F4);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Press(Qt::Key_F4);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(WindowText(combo), u"one");
    EXPECT_TRUE(commands.empty()) << "the combo took both keys";
    // Closed, the dialog has them again.
    Press(Qt::Key_Return);
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(DialogKeysTest, AMultiLineEditWithWantReturnKeepsEnter)
{
    HWND notes = Make(u"Edit", u"", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 10, 160, 150, 60, 20);
    SetFocus(notes);
    Press('A');
    Press(Qt::Key_Return);
    Press('B');
    EXPECT_EQ(WindowText(notes), u"a\r\nb");
    EXPECT_TRUE(commands.empty());
    HWND plain = Make(u"Edit", u"", WS_TABSTOP | ES_MULTILINE, 10, 230, 150, 60, 21);
    SetFocus(plain);
    Press(Qt::Key_Return);
    EXPECT_EQ(WindowText(plain), u"");
    EXPECT_EQ(commands.size(), 1u) << "without ES_WANTRETURN Enter is the default button's";
}

TEST_F(DialogKeysTest, ArrowsMoveWithinAGroup)
{
    SetFocus(ok);
    Press(Qt::Key_Right);
    EXPECT_EQ(GetFocus(), other);
    // Radio buttons of a group: the arrow checks the one it reaches.
    HWND r1 = Make(u"Button", u"r1", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 200, 120, 80, 20, 30);
    HWND r2 = Make(u"Button", u"r2", BS_AUTORADIOBUTTON, 200, 145, 80, 20, 31);
    Make(u"Static", u"end", WS_GROUP, 200, 170, 80, 20, 32);
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(r1);
    Press(Qt::Key_Down);
    EXPECT_EQ(GetFocus(), r2);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    // Tab reaches the group at its checked button.
    SetFocus(other);
    Press(Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), r2);
}

TEST_F(DialogKeysTest, MouseMessagesStillReachTheControls)
{
    QTest::mouseClick(Widget(check), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(GetFocus(), check);
}

}  // namespace
