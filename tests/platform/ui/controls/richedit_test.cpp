// The system rich edit control: a table of (message, parameters, result, notifications) over
// single- and multi-line controls, then real input (QTest keys and clicks on the control's
// widget, an input-method commit) reaching a subclassing procedure first, the styles that show
// (scroll bars, the transparent background, the background colour, the font) on its pixels.
#include "../ui_test_util.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// The controls made by Edit share this id, so notifications are told apart by window as well.
constexpr int kEditId = 329;

std::vector<WORD> Notifications(HWND parent, HWND edit) { return CommandNotifications(parent, edit, kEditId); }
std::u16string TextOf(HWND edit) { return WindowTextOf(edit); }

// Reads the ends through pointers, since the packed answer has only 16 bits for each. The numbers
// are positions in the control, where a paragraph break counts as one, and not offsets into the CR
// LF text that TextOf returns.
std::pair<int, int> SelectionOf(HWND edit)
{
    DWORD s = 0, e = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
}

// Each test gets its own parent window, and its controls are children of it. If the parent cannot
// be made, the fatal assertion in SetUp keeps the test body from running.
class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(40, 40, 360, 240);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    // Makes a child at (10, 10) and clears the log last, so that what a test reads afterwards
    // comes from its own actions and not from the creation. A failed creation is returned as null
    // for the caller to check.
    HWND Edit(DWORD style, const char16_t* text = u"", int width = 200, int height = 80, DWORD exStyle = 0,
              DWORD mask = ENM_CHANGE)
    {
        HWND e =
            CreateWindowExW(exStyle, MSFTEDIT_CLASS, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                            parent_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
        // A rich edit control starts with an empty event mask and sends no EN_CHANGE until it is
        // asked to.
        if (e) SendMessageW(e, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask));
        Log().clear();
        return e;
    }
    HWND parent_ = nullptr;
};

// ---- the message table -------------------------------------------------------------------------

struct Step {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// Only the pointer is stored. String literals last as long as the program, so the tables can hold
// them.
LPARAM Str(const char16_t* s) { return reinterpret_cast<LPARAM>(s); }
// WM_GETDLGCODE takes a pointer to the key message in lParam. These stand at namespace scope
// because the table keeps their addresses.
const MSG kReturnKey{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
const MSG kLetterKey{nullptr, WM_KEYDOWN, 'A', 0, 0, {0, 0}};

// One row makes a control, sends `before`, then sends `step` and checks its answer and what
// follows from it. Without a value in `sel` the selection is not checked. The size comes last so
// that rows which do not depend on it can leave it out.
struct MessageCase {
    const char* name;
    DWORD style;
    const char16_t* initial;
    DWORD mask;
    std::vector<Step> before;  // sent first, their notifications not counted
    Step step;
    LRESULT result;
    std::u16string text;                     // WM_GETTEXT afterwards
    std::optional<std::pair<int, int>> sel;  // EM_GETSEL afterwards
    std::vector<WORD> notifications;         // of `step`
    int width = 200;
    int height = 80;
};

// ES_AUTOVSCROLL lets typed lines go on below the bottom edge. The row with ES_MULTILINE alone
// shows Return being refused there.
constexpr DWORD kMulti = ES_MULTILINE | ES_AUTOVSCROLL;

// Text and positions are counted differently. "ab\r\ncd" has length 6, but its break is one
// position, so 0 to -1 selects 0..5, and 3..4 is the "c" that "X" replaces. The limit counts the
// text already there: with 4 allowed and "ab" present, only "cd" of "cdef" goes in. Neither the
// limit nor a missing auto-scroll style cuts WM_SETTEXT, which is how the narrow controls are
// filled before a character is typed. The system colour is read when the table is built, not when
// its row runs.
const MessageCase kMessageCases[] = {
    {"set text tells EN_CHANGE when asked",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {WM_SETTEXT, 0, Str(u"hello")},
     TRUE,
     u"hello",
     std::nullopt,
     {EN_CHANGE}},
    {"without the event mask nothing is told",
     ES_AUTOHSCROLL,
     u"",
     ENM_NONE,
     {},
     {WM_SETTEXT, 0, Str(u"hello")},
     TRUE,
     u"hello",
     std::nullopt,
     {}},
    {"the same text again is no change",
     ES_AUTOHSCROLL,
     u"same",
     ENM_CHANGE,
     {},
     {WM_SETTEXT, 0, Str(u"same")},
     TRUE,
     u"same",
     std::nullopt,
     {}},
    {"the window name is the first text",
     ES_AUTOHSCROLL,
     u"start",
     ENM_CHANGE,
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     5,
     u"start",
     std::nullopt,
     {}},
    {"length counts UTF-16 units",
     ES_AUTOHSCROLL,
     u"你好ab",
     ENM_CHANGE,
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     4,
     u"你好ab",
     std::nullopt,
     {}},
    {"a no-break space stays what it is",
     ES_AUTOHSCROLL,
     u"a\u00A0b",
     ENM_CHANGE,
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     3,
     u"a\u00A0b",
     std::nullopt,
     {}},
    {"line breaks read back as CR LF",
     kMulti,
     u"",
     ENM_CHANGE,
     {},
     {WM_SETTEXT, 0, Str(u"a\rb\nc\r\nd")},
     TRUE,
     u"a\r\nb\r\nc\r\nd",
     std::nullopt,
     {EN_CHANGE}},
    {"the text length counts CR LF",
     kMulti,
     u"ab\r\ncd",
     ENM_CHANGE,
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     6,
     u"ab\r\ncd",
     std::nullopt,
     {}},
    {"one line keeps the first line of what it is given",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {WM_SETTEXT, 0, Str(u"one\r\ntwo")},
     TRUE,
     u"one",
     std::nullopt,
     {EN_CHANGE}},
    {"get text stops at the buffer",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {},
     {WM_GETTEXT, 0, 0},
     0,
     u"abcdef",
     std::nullopt,
     {}},
    {"select a range",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {},
     {EM_SETSEL, 1, 4},
     0,
     u"abcdef",
     std::make_pair(1, 4),
     {}},
    {"select backwards",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {},
     {EM_SETSEL, 5, 2},
     0,
     u"abcdef",
     std::make_pair(2, 5),
     {}},
    {"0 to -1 selects everything",
     kMulti,
     u"ab\r\ncd",
     ENM_CHANGE,
     {},
     {EM_SETSEL, 0, static_cast<LPARAM>(-1)},
     0,
     u"ab\r\ncd",
     std::make_pair(0, 5),
     {}},
    {"past the end is clamped",
     ES_AUTOHSCROLL,
     u"abc",
     ENM_CHANGE,
     {},
     {EM_SETSEL, 1, 99},
     0,
     u"abc",
     std::make_pair(1, 3),
     {}},
    {"start -1 removes the selection",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {{EM_SETSEL, 1, 4}},
     {EM_SETSEL, static_cast<WPARAM>(-1), 0},
     0,
     u"abcdef",
     std::make_pair(4, 4),
     {}},
    {"get selection packs start and end",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {{EM_SETSEL, 2, 3}},
     {EM_GETSEL, 0, 0},
     MAKELONG(2, 3),
     u"abcdef",
     std::make_pair(2, 3),
     {}},
    {"a paragraph break is one position",
     kMulti,
     u"ab\r\ncd",
     ENM_CHANGE,
     {{EM_SETSEL, 3, 4}},
     {EM_REPLACESEL, TRUE, Str(u"X")},
     0,
     u"ab\r\nXd",
     std::make_pair(4, 4),
     {EN_CHANGE}},
    {"replace the selection",
     ES_AUTOHSCROLL,
     u"abcdef",
     ENM_CHANGE,
     {{EM_SETSEL, 1, 4}},
     {EM_REPLACESEL, TRUE, Str(u"XY")},
     0,
     u"aXYef",
     std::make_pair(3, 3),
     {EN_CHANGE}},
    {"replace with lines in a multi-line control",
     kMulti,
     u"ab",
     ENM_CHANGE,
     {{EM_SETSEL, 1, 1}},
     {EM_REPLACESEL, TRUE, Str(u"1\r\n2")},
     0,
     u"a1\r\n2b",
     std::make_pair(4, 4),
     {EN_CHANGE}},
    {"replace is cut at the limit",
     ES_AUTOHSCROLL,
     u"ab",
     ENM_CHANGE,
     {{EM_EXLIMITTEXT, 0, 4}, {EM_SETSEL, 2, 2}},
     {EM_REPLACESEL, TRUE, Str(u"cdef")},
     0,
     u"abcd",
     std::make_pair(4, 4),
     {EN_CHANGE}},
    {"a new control takes 32767",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {EM_GETLIMITTEXT, 0, 0},
     32767,
     u"",
     std::nullopt,
     {}},
    {"EM_EXLIMITTEXT 0 is 64K",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{EM_EXLIMITTEXT, 0, 0}},
     {EM_GETLIMITTEXT, 0, 0},
     65536,
     u"",
     std::nullopt,
     {}},
    {"EM_LIMITTEXT 0 is 64K",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{EM_LIMITTEXT, 0, 0}},
     {EM_GETLIMITTEXT, 0, 0},
     65536,
     u"",
     std::nullopt,
     {}},
    {"EM_LIMITTEXT sets the same limit",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{EM_LIMITTEXT, 7, 0}},
     {EM_GETLIMITTEXT, 0, 0},
     7,
     u"",
     std::nullopt,
     {}},
    {"typed text stops at the limit",
     ES_AUTOHSCROLL,
     u"abc",
     ENM_CHANGE,
     {{EM_EXLIMITTEXT, 0, 3}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::make_pair(3, 3),
     {}},
    {"the limit does not cut set text",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{EM_EXLIMITTEXT, 0, 2}},
     {WM_SETTEXT, 0, Str(u"abcd")},
     TRUE,
     u"abcd",
     std::nullopt,
     {EN_CHANGE}},
    {"a typed character replaces the selection",
     ES_AUTOHSCROLL,
     u"abc",
     ENM_CHANGE,
     {{EM_SETSEL, 0, 2}},
     {WM_CHAR, 'z', 1},
     0,
     u"zc",
     std::make_pair(1, 1),
     {EN_CHANGE}},
    {"backspace character",
     ES_AUTOHSCROLL,
     u"abc",
     ENM_CHANGE,
     {{EM_SETSEL, 3, 3}},
     {WM_CHAR, '\b', 1},
     0,
     u"ab",
     std::make_pair(2, 2),
     {EN_CHANGE}},
    {"read-only takes no characters",
     ES_AUTOHSCROLL | ES_READONLY,
     u"abc",
     ENM_CHANGE,
     {{EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::nullopt,
     {}},
    {"EM_SETREADONLY stops typing",
     ES_AUTOHSCROLL,
     u"abc",
     ENM_CHANGE,
     {{EM_SETREADONLY, TRUE, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::nullopt,
     {}},
    {"EM_SETREADONLY FALSE allows it again",
     ES_AUTOHSCROLL | ES_READONLY,
     u"abc",
     ENM_CHANGE,
     {{EM_SETREADONLY, FALSE, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abcd",
     std::nullopt,
     {EN_CHANGE}},
    {"one line ignores Return",
     ES_AUTOHSCROLL,
     u"ab",
     ENM_CHANGE,
     {{EM_SETSEL, 2, 2}},
     {WM_CHAR, '\r', 1},
     0,
     u"ab",
     std::nullopt,
     {}},
    {"several lines break at Return",
     kMulti,
     u"ab",
     ENM_CHANGE,
     {{EM_SETSEL, 1, 1}},
     {WM_CHAR, '\r', 1},
     0,
     u"a\r\nb",
     std::make_pair(2, 2),
     {EN_CHANGE}},
    {"a surrogate pair arrives as two characters",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{WM_CHAR, 0xD83D, 1}},
     {WM_CHAR, 0xDE00, 1},
     0,
     u"\U0001F600",
     std::make_pair(2, 2),
     {EN_CHANGE}},
    {"the event mask answers the previous mask",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {EM_SETEVENTMASK, 0, ENM_NONE},
     ENM_CHANGE,
     u"",
     std::nullopt,
     {}},
    {"the background colour answers the window colour first",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(1, 2, 3))},
     static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)),
     u"",
     std::nullopt,
     {}},
    {"then the colour it was given",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(1, 2, 3))}},
     {EM_SETBKGNDCOLOR, 1, 0},
     static_cast<LRESULT>(RGB(1, 2, 3)),
     u"",
     std::nullopt,
     {}},
    {"one line: the dialog code",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {},
     {WM_GETDLGCODE, 0, 0},
     DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS,
     u"",
     std::nullopt,
     {}},
    {"several lines want Return with ES_WANTRETURN",
     kMulti | ES_WANTRETURN,
     u"",
     ENM_CHANGE,
     {},
     {WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&kReturnKey)},
     DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS,
     u"",
     std::nullopt,
     {}},
    {"and leave it to the dialog without",
     kMulti,
     u"",
     ENM_CHANGE,
     {},
     {WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&kReturnKey)},
     DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTTAB,
     u"",
     std::nullopt,
     {}},
    {"other keys are theirs either way",
     kMulti,
     u"",
     ENM_CHANGE,
     {},
     {WM_GETDLGCODE, 'A', reinterpret_cast<LPARAM>(&kLetterKey)},
     DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS,
     u"",
     std::nullopt,
     {}},
    {"one line without auto-scroll stops at the edge",
     0,
     u"",
     ENM_CHANGE,
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwww",
     std::nullopt,
     {},
     60,
     24},
    {"with auto-scroll it goes on",
     ES_AUTOHSCROLL,
     u"",
     ENM_CHANGE,
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwwww",
     std::nullopt,
     {EN_CHANGE},
     60,
     24},
    {"several lines without auto-scroll stop at the bottom",
     ES_MULTILINE,
     u"",
     ENM_CHANGE,
     {{WM_SETTEXT, 0, Str(u"1\r\n2\r\n3\r\n4\r\n5\r\n6")}, {EM_SETSEL, 11, 11}},
     {WM_CHAR, '\r', 1},
     0,
     u"1\r\n2\r\n3\r\n4\r\n5\r\n6",
     std::nullopt,
     {},
     100,
     40},
    {"with auto-scroll they go on",
     kMulti,
     u"",
     ENM_CHANGE,
     {{WM_SETTEXT, 0, Str(u"1\r\n2\r\n3\r\n4\r\n5\r\n6")}, {EM_SETSEL, 11, 11}},
     {WM_CHAR, '\r', 1},
     0,
     u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
     std::nullopt,
     {EN_CHANGE},
     100,
     40},
};

TEST_F(RichEditTest, MessagesAnswerAndNotifyAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(c.style, c.initial, c.width, c.height, 0, c.mask);
        // A fatal assertion, which ends the whole table: the remaining checks need a window.
        ASSERT_NE(e, nullptr);
        for (const Step& s : c.before) SendMessageW(e, s.msg, s.wp, s.lp);
        Log().clear();
        // Compared as a whole LRESULT, so the expected value has to be widened the same way as the
        // control's answer.
        EXPECT_EQ(SendMessageW(e, c.step.msg, c.step.wp, c.step.lp), c.result);
        // Read before the text and selection are asked for, so that only the step itself can have
        // caused what is in the log.
        EXPECT_EQ(Notifications(parent_, e), c.notifications);
        EXPECT_EQ(TextOf(e), c.text);
        if (c.sel) {
            EXPECT_EQ(SelectionOf(e), *c.sel);
        }
        DestroyWindow(e);
    }
}

TEST_F(RichEditTest, TheClassIsKnownWithoutRegisteringAndReadOnlyShowsInTheStyle)
{
    WNDCLASSW wc{};
    // Class names are looked up without regard to case. GetClassNameW below gives the registered
    // spelling, whatever spelling was used to find the class.
    EXPECT_TRUE(GetClassInfoW(nullptr, u"richedit50w", &wc));
    HWND e = Edit(ES_AUTOHSCROLL | ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
    // The message has to change the style bit too, since other code may read the state from
    // GWL_STYLE.
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
    char16_t name[16] = {};
    GetClassNameW(e, name, 16);
    EXPECT_EQ(std::u16string(name), u"RichEdit50W");
    // A text that does not fit the buffer is cut, with its end marker.
    SetWindowTextW(e, u"abcdef");
    // Filled with a letter so that a missing end marker would show. Of the four places three take
    // text and the last takes the marker, so "abcdef" becomes "abc" and the answer is 3.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextW(e, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"abc");
}

// ---- real input ----------------------------------------------------------------------------------

TEST_F(RichEditTest, KeysAndCharactersReachASubclassingProcedureFirst)
{
    HWND e = Edit(kMulti);
    SetFocus(e);
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Static, so the lambda can use it without capturing it. It receives the previous procedure,
    // to which the lambda passes on whatever it does not eat.
    static WNDPROC rich;
    // `seen` is captured by reference, so the control is destroyed at the end of the test while
    // the vector still exists.
    rich = SubclassWindowProc(e, [&seen](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Recorded before anything is eaten, so the list shows what arrived and not what the
        // control was given.
        if (m == WM_KEYDOWN || m == WM_CHAR) seen.emplace_back(m, w);
        if (m == WM_CHAR && w == 'x') return 0;           // eaten: the control never sees it
        if (m == WM_KEYDOWN && w == VK_RETURN) return 0;  // a chat box sends on Return
        return CallWindowProcW(rich, h, m, w, l);
    });
    QWidget* widget = plat::ui::WidgetForWindow(e);
    ASSERT_NE(widget, nullptr);
    Log().clear();
    QTest::keyClicks(widget, "axb");
    // Only the character message of "x" was eaten. Its key-down went through and typed nothing,
    // which shows that text comes from WM_CHAR alone.
    EXPECT_EQ(TextOf(e), u"ab");
    // A key-down carries the virtual key, which is the capital letter, while WM_CHAR carries the
    // character as typed.
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},    {WM_KEYDOWN, 'X'},
                                                        {WM_CHAR, 'x'},    {WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'}};
    EXPECT_EQ(seen, expected);
    // Three keys but two changes, because the eaten "x" never altered the text.
    EXPECT_EQ(Notifications(parent_, e), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
    // Return: its key is eaten, its character still breaks the line (as the system sends both).
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(TextOf(e), u"ab\r\n");
    // Takes the line break out again, leaving "ab" with the caret at 2. Left then moves it to 1
    // and Delete removes the "b".
    QTest::keyClick(widget, Qt::Key_Backspace);
    // Keys that move the caret and delete work through WM_KEYDOWN.
    QTest::keyClick(widget, Qt::Key_Left);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(TextOf(e), u"a");
    // Ctrl+A selects everything; its character (0x01, as a keyboard gives it) types nothing.
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    EXPECT_EQ(TextOf(e), u"a");
    // The selection shows that the shortcut worked. The unchanged text alone would also pass if
    // the key had been ignored.
    EXPECT_EQ(SelectionOf(e), std::make_pair(0, 1));
    DestroyWindow(e);
}

TEST_F(RichEditTest, ChineseFromAnInputMethodArrivesWholeWithOneChange)
{
    // Both kinds of control are tried, since single-line and multi-line input might take different
    // paths.
    for (DWORD style : {DWORD{ES_AUTOHSCROLL}, kMulti}) {
        SCOPED_TRACE(style);
        HWND e = Edit(style, u"", 200, 60);
        SetFocus(e);
        std::vector<WPARAM> chars;
        // One variable serves both rounds. It is assigned again for each control, and the control
        // of the round before is gone by then.
        static WNDPROC rich;
        rich = SubclassWindowProc(e, [&chars](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_CHAR) chars.push_back(w);
            return CallWindowProcW(rich, h, m, w, l);
        });
        QWidget* widget = plat::ui::WidgetForWindow(e);
        Log().clear();
        // Text still being composed is only a preview. It must not appear in WM_GETTEXT until it
        // is committed.
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QApplication::sendEvent(widget, &composing);
        EXPECT_EQ(TextOf(e), u"");
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你好，世界"));
        QApplication::sendEvent(widget, &commit);
        EXPECT_EQ(TextOf(e), u"你好，世界");
        // The commit counts as one edit: five characters pass through the procedure, but the
        // parent is told once.
        EXPECT_EQ(Notifications(parent_, e), std::vector<WORD>{EN_CHANGE});
        // The procedure sees one WM_CHAR for each UTF-16 unit, in text order, so a subclass can
        // filter such input just like typed keys.
        EXPECT_EQ(chars, (std::vector<WPARAM>{0x4F60, 0x597D, 0xFF0C, 0x4E16, 0x754C}));
        DestroyWindow(e);
    }
}

TEST_F(RichEditTest, AClickGivesFocusAndPlacesTheCaretThroughTheProcedure)
{
    HWND a = Edit(ES_AUTOHSCROLL, u"", 200, 24);
    // Made without Edit, so no event mask is set here. The focus notifications expected below have
    // to come without being asked for.
    HWND b = CreateWindowExW(0, MSFTEDIT_CLASS, u"abcdefgh", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50, 200, 24,
                             parent_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
    // The focus starts on the other control, so the click has a focus change to cause. The log is
    // cleared afterwards to drop what this call itself reports.
    SetFocus(a);
    static WNDPROC rich;
    std::vector<UINT> mouse;
    rich = SubclassWindowProc(b, [&mouse](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) mouse.push_back(m);
        return CallWindowProcW(rich, h, m, w, l);
    });
    Log().clear();
    QWidget* widget = plat::ui::WidgetForWindow(b);
    // Far to the right of the eight short letters, so the caret should land behind the last one,
    // at 8.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 5, 12));
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(Notifications(parent_, a), std::vector<WORD>{EN_KILLFOCUS});
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{EN_SETFOCUS});
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // An empty selection at 8 is a caret. A first click that selected the whole text would give 0
    // and 8.
    EXPECT_EQ(SelectionOf(b), std::make_pair(8, 8)) << "the caret at the end, where the click was";
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(RichEditTest, WithAScrollBarStyleTheWholeControlTakesClicks)
{
    // The editor draws its scroll bar itself, only when the text needs it: where it would be,
    // a click still reaches the procedure and places the caret.
    HWND e = Edit(kMulti | WS_VSCROLL, u"abcdefgh", 200, 80);
    static WNDPROC rich;
    std::vector<UINT> mouse;
    rich = SubclassWindowProc(e, [&mouse](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) mouse.push_back(m);
        return CallWindowProcW(rich, h, m, w, l);
    });
    // The caret starts at 0, so finding it at 8 afterwards must be the work of the click.
    SendMessageW(e, EM_SETSEL, 0, 0);
    QWidget* widget = plat::ui::WidgetForWindow(e);
    // Four pixels from the right edge, inside the strip a vertical scroll bar would take, and
    // level with the first line.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 4, 8));
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(SelectionOf(e), std::make_pair(8, 8));
    DestroyWindow(e);
}

TEST_F(RichEditTest, PastedTextKeepsToOneLineAndTheLimit)
{
    HWND e = Edit(ES_AUTOHSCROLL, u"ab", 200, 24);
    // The limit covers the whole text. "ab" uses two of the six, so four characters of the first
    // pasted line fit and the result is "abcdef".
    SendMessageW(e, EM_EXLIMITTEXT, 0, 6);
    SendMessageW(e, EM_SETSEL, 2, 2);
    SetFocus(e);
    Log().clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("cdefgh\r\nsecond"));
    QWidget* widget = plat::ui::WidgetForWindow(e);
    // 0x16 is the character a keyboard gives with Ctrl+V. It must paste and not be typed as text
    // as well.
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    EXPECT_EQ(TextOf(e), u"abcdef");
    // Cutting off the second line and trimming to the limit happen within the one edit, so a
    // single change is reported.
    EXPECT_EQ(Notifications(parent_, e), std::vector<WORD>{EN_CHANGE});
    DestroyWindow(e);
}

TEST_F(RichEditTest, TheTextStylesHoldForTypedAndPastedText)
{
    // `text` is expected after typing and then pasting at the caret. For upper case, "abC"
    // followed by "xy" gives "ABCXY", so both ways in have to convert.
    struct Case {
        const char* name;
        DWORD style;
        const char* typed;
        const char* pasted;
        std::u16string text;
    };
    const Case cases[] = {
        {"digits only", ES_AUTOHSCROLL | ES_NUMBER, "a1-b2 3", "", u"123"},
        {"upper case", ES_AUTOHSCROLL | ES_UPPERCASE, "abC", "xy", u"ABCXY"},
        {"lower case", ES_AUTOHSCROLL | ES_LOWERCASE, "AbC", "XY", u"abcxy"},
        {"a password gives its text", ES_AUTOHSCROLL | ES_PASSWORD, "pw1", "Z9", u"pw1Z9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(c.style, u"", 200, 24);
        SetFocus(e);
        QWidget* widget = plat::ui::WidgetForWindow(e);
        // Characters that the style refuses are dropped one by one, and the rest go on: "a1-b2 3"
        // leaves "123" in the digits-only control.
        QTest::keyClicks(widget, c.typed);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        // For the password row this reads the real characters, not the marks that are shown.
        EXPECT_EQ(TextOf(e), c.text);
        DestroyWindow(e);
    }
}

TEST_F(RichEditTest, APasswordShowsMarksEditsItsTextAndNeverLeaves)
{
    HWND e = Edit(ES_AUTOHSCROLL | ES_PASSWORD, u"", 200, 24);
    SetFocus(e);
    QWidget* widget = plat::ui::WidgetForWindow(e);
    Log().clear();
    QTest::keyClicks(widget, "abcd");
    // Each typed character is a change of its own, even though only marks are shown.
    EXPECT_EQ(Notifications(parent_, e).size(), 4u);
    // Backspace and Delete take the characters around the caret out of the text itself.
    QTest::keyClick(widget, Qt::Key_Left);
    QTest::keyClick(widget, Qt::Key_Left);
    // The caret stands at 2 in "abcd", so Backspace takes the "b" and Delete the "c". An editor
    // that worked on the marks alone could lose track of which characters went.
    QTest::keyClick(widget, Qt::Key_Backspace);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(TextOf(e), u"ad");
    SendMessageW(e, EM_SETSEL, 0, -1);
    // Replacing by message has to store the text itself as well, and not the marks that stand for
    // it.
    SendMessageW(e, EM_REPLACESEL, 0, Str(u"secret"));
    EXPECT_EQ(TextOf(e), u"secret");
    EXPECT_EQ(SendMessageW(e, WM_GETTEXTLENGTH, 0, 0), 6);

    // Copy, cut and undo leave the clipboard and the text alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The whole text is selected, so each shortcut would have something to copy or cut if it were
    // allowed.
    SendMessageW(e, EM_SETSEL, 0, -1);
    // Each key is paired with the control character a keyboard sends with it: 3 for Ctrl+C, 0x18
    // for Ctrl+X and 0x1A for Ctrl+Z. None of them may end up in the text.
    for (auto [key, ch] : {std::pair{Qt::Key_C, 3}, std::pair{Qt::Key_X, 0x18}, std::pair{Qt::Key_Z, 0x1A}}) {
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(QChar(ch)), Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(QChar(ch)), Qt::ControlModifier);
    }
    // The known text put there beforehand makes a copy visible. The check below it would catch a
    // cut that removed the text without copying it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(TextOf(e), u"secret");

    // What shows is what a plain control holding six marks shows.
    SendMessageW(e, EM_SETSEL, 6, 6);
    HWND plain =
        CreateWindowExW(0, MSFTEDIT_CLASS, u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF",
                        WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50, 200, 24, parent_, nullptr, nullptr, nullptr);
    // With no focus and an empty selection, neither a caret nor a highlight can make the two
    // pictures differ.
    SetFocus(nullptr);
    const QImage shot = plat::ui::GrabClient(parent_);
    // Both rectangles have the size of a control and differ only in y, so the images match only if
    // each pixel does.
    EXPECT_EQ(shot.copy(10, 10, 200, 24), shot.copy(10, 50, 200, 24));
    DestroyWindow(plain);
    DestroyWindow(e);
}

// ---- what shows --------------------------------------------------------------------------------

TEST_F(RichEditTest, TransparentShowsTheParentWhereThereIsNoTextOtherwiseItsBackground)
{
    // The parent paints itself dark red.
    HBRUSH red = CreateSolidBrush(RGB(150, 0, 0));
    // The handler refers to `red` and to this test's parent, so it is removed at the end before
    // the brush is deleted.
    CurrentHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        // Other windows and messages are declined, so the edit control's own background handling
        // stays in force.
        if (h != parent_ || m != WM_ERASEBKGND) return false;
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(reinterpret_cast<HDC>(wp), &rc, red);
        *r = 1;
        return true;
    };
    InvalidateRect(parent_, nullptr, TRUE);
    // `expected` has red in its high byte, as QRgb does, whereas COLORREF keeps it in the low one.
    // 150 is 0x96 and gives 0x960000, and a green of 120 is 0x78 and gives 0x007800.
    struct Case {
        const char* name;
        DWORD exStyle;
        std::optional<COLORREF> background;
        QRgb expected;
    };
    const Case cases[] = {
        {"transparent: the parent's picture", WS_EX_TRANSPARENT, std::nullopt, 0x960000u},
        {"transparent wins over a colour", WS_EX_TRANSPARENT, RGB(0, 120, 0), 0x960000u},
        {"opaque: the window colour", 0, std::nullopt, 0xFFFFFFu},
        {"opaque with a colour", 0, RGB(0, 120, 0), 0x007800u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(kMulti, u"W", 160, 80, c.exStyle);
        if (c.background) SendMessageW(e, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(*c.background));
        const QImage shot = plat::ui::GrabClient(parent_);
        // A point 120 across and 60 down inside the 160 x 80 control, well away from the single
        // "W" at its top left.
        EXPECT_EQ(shot.pixel(10 + 120, 10 + 60) & 0xFFFFFF, c.expected);
        // This point lies outside the control. It shows that the parent really painted red,
        // without which the transparent rows would prove nothing.
        EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0x960000u);
        // The text itself shows, in black.
        bool black = false;
        // Looks through the top left 20 x 20 pixels of the control, where the letter is, and stops
        // at the first fully black one.
        for (int y = 10; y < 30 && !black; ++y)
            for (int x = 10; x < 30 && !black; ++x) black = (shot.pixel(x, y) & 0xFFFFFF) == 0;
        EXPECT_TRUE(black);
        DestroyWindow(e);
    }
    CurrentHandler() = nullptr;
    DeleteObject(red);
}

TEST_F(RichEditTest, ScrollBarsComeWithTheirStylesWhenTheTextNeedsThem)
{
    struct Case {
        const char* name;
        DWORD style;
        bool vertical;
    };
    const Case cases[] = {
        {"WS_VSCROLL: a bar once the lines do not fit", kMulti | WS_VSCROLL, true},
        {"no style: none", kMulti, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight lines do not fit into 50 pixels of height, so the two rows differ only in the
        // style.
        HWND e = Edit(c.style, u"", 120, 50);
        SendMessageW(e, WM_SETTEXT, 0, Str(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
        // Null if the widget is no scroll area. The assertion then stops the test before the
        // scroll bars are asked for.
        auto* area = qobject_cast<QAbstractScrollArea*>(plat::ui::WidgetForWindow(e));
        ASSERT_NE(area, nullptr);
        // Painted once first, so the scroll bars are looked at in the state in which the control
        // is shown.
        plat::ui::GrabClient(parent_);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.vertical);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        DestroyWindow(e);
    }
}

TEST_F(RichEditTest, TheFontSetIsTheFontShownAndAnswered)
{
    LOGFONTW lf{};
    // A negative height asks for the size of the characters, a positive one for that of the whole
    // cell.
    lf.lfHeight = -28;
    // Six units: the five letters and the end marker.
    std::copy_n(u"Arial", 6, lf.lfFaceName);
    HFONT big = CreateFontIndirectW(&lf);
    HWND e = Edit(kMulti, u"W", 200, 80);
    const int before = plat::ui::WidgetForWindow(e)->fontMetrics().height();
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    // The same handle has to come back, not merely a font that looks alike.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(e, WM_GETFONT, 0, 0)), big);
    EXPECT_GT(plat::ui::WidgetForWindow(e)->fontMetrics().height(), before + 8);
    // The control goes first, because it still uses the font. WM_SETFONT does not hand over
    // ownership, so the test deletes the font itself.
    DestroyWindow(e);
    DeleteObject(big);
}

TEST_F(RichEditTest, PrintClientPaintsTheControlIntoTheCallersContext)
{
    HWND e = Edit(ES_AUTOHSCROLL, u"", 80, 20);
    SendMessageW(e, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 200)));
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 80, 20);
    // A new memory DC holds only a tiny placeholder bitmap, so nothing could be painted until a
    // real one is selected.
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessageW(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    // The colour was set on the control and never drawn here by the test, so finding it in the
    // bitmap means that the control painted there.
    EXPECT_EQ(GetPixel(mem, 70, 15), RGB(0, 0, 200));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one is put back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DestroyWindow(e);
}

}  // namespace

// ---- picture characters ------------------------------------------------------------------------

namespace {

// Returns a square bitmap in one colour, which the caller owns and must delete.
HBITMAP SolidBitmap(int size, COLORREF colour)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // Deselected before it is returned, since a bitmap can be selected into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Asks twice: without a buffer for the length, then with one that has room for the end marker. The
// second answer cuts the string to what was written, which drops the marker again.
std::u16string SelectedText(HWND edit)
{
    const auto n = SendMessageW(edit, EM_GETSELTEXT, 0, 0);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    text.resize(static_cast<size_t>(SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

}  // namespace

// A picture is one character in every position, carries its value, and never reads as text.
TEST_F(RichEditTest, PictureCharactersCountAsOneAndNeverReadAsText)
{
    HWND e = Edit(kMulti, u"", 300, 80);
    HBITMAP red = SolidBitmap(12, RGB(255, 0, 0));
    SetWindowTextW(e, u"ab");
    SendMessageW(e, EM_SETSEL, 2, 2);
    // The picture goes in at the caret, behind "ab", and the caret ends up behind it, so the text
    // sent next follows the picture.
    ASSERT_TRUE(RichEditInsertPicture(e, red, 7));
    SendMessageW(e, EM_REPLACESEL, 0, Str(u"cd\uFFFC"));  // a given object mark is no picture
    ASSERT_TRUE(RichEditInsertPicture(e, red, 9));
    // Both pictures are still in the control. Inserting does not take over the handle, so the
    // caller deletes it.
    DeleteObject(red);

    // The positions are now a 0, b 1, picture 2, c 3, d 4, picture 5. The object mark sent with
    // "cd" was dropped, otherwise the second picture would be at 6.
    ASSERT_EQ(RichEditObjectCount(e), 2);
    RichEditObject first{}, second{};
    ASSERT_TRUE(RichEditGetObject(e, 0, &first));
    ASSERT_TRUE(RichEditGetObject(e, 1, &second));
    EXPECT_EQ(first.cp, 2);
    EXPECT_EQ(first.user, 7u);
    EXPECT_EQ(second.cp, 5);
    EXPECT_EQ(second.user, 9u);
    // Indexes run from 0, so 2 is the first one past the end and has to be refused.
    EXPECT_FALSE(RichEditGetObject(e, 2, &first));
    // The control has six positions but only four characters of text, because pictures are left
    // out of both the text and its length.
    EXPECT_EQ(TextOf(e), u"abcd");
    EXPECT_EQ(GetWindowTextLengthW(e), 4);

    // `end` is both the answer of EM_EXSETSEL and the cpMax read back. -1 and 50 both become 6,
    // the end of the content. SEL_TEXT is set only if a character is selected, so 2..3, which
    // holds just a picture, gives SEL_OBJECT alone. 4..50 covers "d" and the second picture, and
    // two pictures add SEL_MULTIOBJECT.
    const struct {
        CHARRANGE range;
        LRESULT end;
        LRESULT type;
        std::u16string text;
    } selections[] = {
        {{0, -1}, 6, SEL_TEXT | SEL_MULTICHAR | SEL_MULTIOBJECT, u"abcd"},
        {{2, 3}, 3, SEL_OBJECT, u""},
        {{1, 3}, 3, SEL_TEXT | SEL_OBJECT, u"b"},
        {{3, 3}, 3, SEL_EMPTY, u""},
        {{4, 50}, 6, SEL_TEXT | SEL_OBJECT, u"d"},
    };
    for (const auto& s : selections) {
        SCOPED_TRACE(std::to_string(s.range.cpMin) + ".." + std::to_string(s.range.cpMax));
        EXPECT_EQ(SendMessageW(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&s.range)), s.end);
        CHARRANGE got{};
        SendMessageW(e, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
        EXPECT_EQ(got.cpMax, s.end);
        EXPECT_EQ(SendMessageW(e, EM_SELECTIONTYPE, 0, 0), s.type);
        EXPECT_EQ(SelectedText(e), s.text);
    }

    // Cleared, the first picture is gone and the second moves up.
    const CHARRANGE picture{2, 3};
    SendMessageW(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&picture));
    SendMessageW(e, WM_CLEAR, 0, 0);
    ASSERT_EQ(RichEditObjectCount(e), 1);
    ASSERT_TRUE(RichEditGetObject(e, 0, &first));
    // One position was removed in front of it, so it moves from 5 to 4. Its value, 9, has to move
    // along with it.
    EXPECT_EQ(first.cp, 4);
    EXPECT_EQ(first.user, 9u);

    // Copied, the text alone goes to the clipboard.
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, WM_COPY, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abcd"));

    // A read-only control takes no picture.
    SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    HBITMAP green = SolidBitmap(12, RGB(0, 255, 0));
    // Refused by its return value, and the count below shows that nothing was inserted all the
    // same.
    EXPECT_FALSE(RichEditInsertPicture(e, green, 1));
    DeleteObject(green);
    EXPECT_EQ(RichEditObjectCount(e), 1);
}

// A hidden selection shows as no selection at all, and shows again when asked.
TEST_F(RichEditTest, AHiddenSelectionShowsNothing)
{
    HWND e = Edit(kMulti, u"selected words", 200, 40);
    QWidget* widget = plat::ui::WidgetForWindow(e);
    // The reference picture, taken before anything is selected.
    const QImage plain = widget->grab().toImage();
    SendMessageW(e, EM_SETSEL, 0, -1);
    const QImage selected = widget->grab().toImage();
    // Makes sure that a selection is visible at all. Without this, the comparison with the hidden
    // state would pass for a control that never shows one.
    EXPECT_NE(plain, selected);
    SendMessageW(e, EM_HIDESELECTION, TRUE, 0);
    EXPECT_EQ(widget->grab().toImage(), plain);
    SendMessageW(e, EM_HIDESELECTION, FALSE, 0);
    // No new EM_SETSEL was sent, so the selection must have been kept while it was hidden.
    EXPECT_EQ(widget->grab().toImage(), selected);
}
