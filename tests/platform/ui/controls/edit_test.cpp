// The system edit control: a table of (message, parameters, result, notifications) over single-
// and multi-line edits, then real input (QTest keys and clicks on the edit's widget, an input-
// method commit) reaching a subclassing procedure first, focus notifications and the colours the
// parent answers.
#include "../ui_test_util.h"

#include "platform/ui/framework_controls.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// As a child window's id this travels in the HMENU argument of CreateWindowExW and comes back with
// each WM_COMMAND. Some tests give two edits this same id, so Notifications also needs the edit's
// handle to tell them apart.
constexpr int kEditId = 42;

// What the parent heard: the WM_COMMAND notifications of the edit, in order.
std::vector<WORD> Notifications(HWND parent, HWND edit) { return CommandNotifications(parent, edit, kEditId); }
std::u16string TextOf(HWND edit) { return WindowTextOf(edit); }

// Every test runs between two counts of live GDI objects. Whatever brush, bitmap or context a test
// makes, it must delete itself, after the edit that uses it is gone, or the comparison in TearDown
// fails.
class EditTest : public ::testing::Test {
protected:
    // The order matters: first the application, then the objects that outlive a test, then the
    // counts, and the parent window last. Objects the parent creates are therefore not in the
    // counts and must be gone again by TearDown. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        TestApp();
        // Stock objects live for the process: made before counting.
        for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
        for (int i = 0; i < 32; ++i) GetSysColorBrush(i);
        for (int t = 0; t < kKinds; ++t) before_[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
        parent_ = BeginWindowTest(40, 40, 300, 200);
        ASSERT_NE(parent_, nullptr);
    }
    // The window goes first, since it may still hold GDI objects. Only then can the counts be
    // compared, kind by kind, with those taken in SetUp; the number in a failure message is the
    // index into GdiObjectType.
    void TearDown() override
    {
        DestroyAndExpectNothingLeft(parent_);
        for (int t = 0; t < kKinds; ++t) {
            EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), before_[t]) << "GDI object kind " << t;
        }
    }
    // Count stands last in the enumeration, so its value is the number of kinds and a new kind
    // added before it is checked without a change here.
    static constexpr int kKinds = static_cast<int>(plat::GdiObjectType::Count);
    long before_[kKinds] = {};
    // Makes a child edit at (10, 10) of the parent and empties the log, so a test starts with no
    // notifications left from the creation. Only the table test checks the returned handle for
    // null. Window class names ignore case, so the spelling here and the "Edit" used elsewhere
    // find the same class.
    HWND Edit(DWORD style, const char16_t* text = u"", int width = 200, int height = 24)
    {
        // A child window takes its id in the menu argument. The step through intptr_t widens the
        // int to pointer size before it becomes a handle.
        HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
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
// Only the pointer goes into the table. That works because string literals live as long as the
// program; a pointer to a temporary string would dangle by the time the message is sent.
LPARAM Str(const char16_t* s) { return reinterpret_cast<LPARAM>(s); }

// One row describes one fresh edit: create it with `style` and `initial`, send `before`, then send
// `step` and compare everything below it.
struct MessageCase {
    const char* name;
    DWORD style;
    const char16_t* initial;
    std::vector<Step> before;  // sent first, their notifications not counted
    // The one message under test. Its return value is compared with `result`, and only what it
    // causes the parent to hear is compared with `notifications`.
    Step step;
    LRESULT result;
    std::u16string text;                     // WM_GETTEXT afterwards
    // Positions count UTF-16 units, and CR LF counts as two. With nullopt the selection is not
    // looked at.
    std::optional<std::pair<int, int>> sel;  // EM_GETSEL afterwards
    // Compared as a whole, in order, so an empty list demands silence and a swapped EN_UPDATE and
    // EN_CHANGE fails.
    std::vector<WORD> notifications;         // of `step`
};

// Some rows by their numbers. Limit 4 with "ab" leaves room for two units, so "cdef" goes in as
// "cd" and EN_MAXTEXT comes before the change pair. The seven-line text has 7 digits and 6 breaks
// of two units, 19 in all, so EM_SETSEL 19, 19 puts the caret at its end. In "ab\r\ncd" the range
// 4 to 5 is the "c", because the break takes positions 2 and 3. U+1F600 arrives as two WM_CHARs
// and leaves the caret at 2.
const MessageCase kMessageCases[] = {
    {"set text: single line tells EN_CHANGE",
     ES_AUTOHSCROLL,
     u"",
     {},
     {WM_SETTEXT, 0, Str(u"hello")},
     TRUE,
     u"hello",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"set text: multi-line does not tell",
     ES_MULTILINE,
     u"",
     {},
     {WM_SETTEXT, 0, Str(u"a\r\nb")},
     TRUE,
     u"a\r\nb",
     std::nullopt,
     {}},
    {"set the same text: no change",
     ES_AUTOHSCROLL,
     u"same",
     {},
     {WM_SETTEXT, 0, Str(u"same")},
     TRUE,
     u"same",
     std::nullopt,
     {}},
    {"text length counts UTF-16 units",
     ES_AUTOHSCROLL,
     u"你好ab",
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     4,
     u"你好ab",
     std::nullopt,
     {}},
    {"multi-line length counts CR LF",
     ES_MULTILINE,
     u"ab\r\ncd",
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     6,
     u"ab\r\ncd",
     std::nullopt,
     {}},
    {"window name is the first text",
     ES_AUTOHSCROLL,
     u"start",
     {},
     {WM_GETTEXTLENGTH, 0, 0},
     5,
     u"start",
     std::nullopt,
     {}},
    {"select a range", ES_AUTOHSCROLL, u"abcdef", {}, {EM_SETSEL, 1, 4}, 0, u"abcdef", std::make_pair(1, 4), {}},
    {"select backwards", ES_AUTOHSCROLL, u"abcdef", {}, {EM_SETSEL, 5, 2}, 0, u"abcdef", std::make_pair(2, 5), {}},
    {"select to the end",
     ES_AUTOHSCROLL,
     u"abcdef",
     {},
     {EM_SETSEL, 2, static_cast<LPARAM>(-1)},
     0,
     u"abcdef",
     std::make_pair(2, 6),
     {}},
    {"select past the end is clamped",
     ES_AUTOHSCROLL,
     u"abc",
     {},
     {EM_SETSEL, 1, 99},
     0,
     u"abc",
     std::make_pair(1, 3),
     {}},
    {"start -1 removes the selection",
     ES_AUTOHSCROLL,
     u"abcdef",
     {{EM_SETSEL, 1, 4}},
     {EM_SETSEL, static_cast<WPARAM>(-1), 0},
     0,
     u"abcdef",
     std::make_pair(4, 4),
     {}},
    {"get selection packs start and end",
     ES_AUTOHSCROLL,
     u"abcdef",
     {{EM_SETSEL, 2, 3}},
     {EM_GETSEL, 0, 0},
     MAKELONG(2, 3),
     u"abcdef",
     std::make_pair(2, 3),
     {}},
    {"multi-line selection counts CR LF",
     ES_MULTILINE,
     u"ab\r\ncd",
     {},
     {EM_SETSEL, 4, 5},
     0,
     u"ab\r\ncd",
     std::make_pair(4, 5),
     {}},
    {"replace the selection",
     ES_AUTOHSCROLL,
     u"abcdef",
     {{EM_SETSEL, 1, 4}},
     {EM_REPLACESEL, TRUE, Str(u"XY")},
     0,
     u"aXYef",
     std::make_pair(3, 3),
     {EN_UPDATE, EN_CHANGE}},
    {"replace in a multi-line edit",
     ES_MULTILINE,
     u"ab",
     {{EM_SETSEL, 1, 1}},
     {EM_REPLACESEL, TRUE, Str(u"1\r\n2")},
     0,
     u"a1\r\n2b",
     std::make_pair(5, 5),
     {EN_UPDATE, EN_CHANGE}},
    {"replace is cut at the limit",
     ES_AUTOHSCROLL,
     u"ab",
     {{EM_LIMITTEXT, 4, 0}, {EM_SETSEL, 2, 2}},
     {EM_REPLACESEL, TRUE, Str(u"cdef")},
     0,
     u"abcd",
     std::make_pair(4, 4),
     {EN_MAXTEXT, EN_UPDATE, EN_CHANGE}},
    {"limit: typed text stops there",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_LIMITTEXT, 3, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::make_pair(3, 3),
     {EN_MAXTEXT}},
    {"limit does not cut set text",
     ES_AUTOHSCROLL,
     u"",
     {{EM_LIMITTEXT, 2, 0}},
     {WM_SETTEXT, 0, Str(u"abcd")},
     TRUE,
     u"abcd",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"limit reads back",
     ES_AUTOHSCROLL,
     u"",
     {{EM_LIMITTEXT, 7, 0}},
     {EM_GETLIMITTEXT, 0, 0},
     7,
     u"",
     std::nullopt,
     {}},
    {"a typed character replaces the selection",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_SETSEL, 0, 2}},
     {WM_CHAR, 'z', 1},
     0,
     u"zc",
     std::make_pair(1, 1),
     {EN_UPDATE, EN_CHANGE}},
    {"backspace character",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_SETSEL, 3, 3}},
     {WM_CHAR, '\b', 1},
     0,
     u"ab",
     std::make_pair(2, 2),
     {EN_UPDATE, EN_CHANGE}},
    {"read-only takes no characters",
     ES_AUTOHSCROLL | ES_READONLY,
     u"abc",
     {{EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::nullopt,
     {}},
    {"EM_SETREADONLY stops typing",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_SETREADONLY, TRUE, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::nullopt,
     {}},
    {"EM_SETREADONLY FALSE allows it again",
     ES_AUTOHSCROLL | ES_READONLY,
     u"abc",
     {{EM_SETREADONLY, FALSE, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abcd",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"number: digits only",
     ES_AUTOHSCROLL | ES_NUMBER,
     u"12",
     {{EM_SETSEL, 2, 2}},
     {WM_CHAR, 'x', 1},
     0,
     u"12",
     std::nullopt,
     {}},
    {"number: a digit goes in",
     ES_AUTOHSCROLL | ES_NUMBER,
     u"12",
     {{EM_SETSEL, 2, 2}},
     {WM_CHAR, '3', 1},
     0,
     u"123",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"password: the text is the real one",
     ES_AUTOHSCROLL | ES_PASSWORD,
     u"",
     {},
     {WM_SETTEXT, 0, Str(u"secret")},
     TRUE,
     u"secret",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"single line ignores Return",
     ES_AUTOHSCROLL,
     u"ab",
     {{EM_SETSEL, 2, 2}},
     {WM_CHAR, '\r', 1},
     0,
     u"ab",
     std::nullopt,
     {}},
    {"multi-line Return breaks the line",
     ES_MULTILINE,
     u"ab",
     {{EM_SETSEL, 1, 1}},
     {WM_CHAR, '\r', 1},
     0,
     u"a\r\nb",
     std::make_pair(3, 3),
     {EN_UPDATE, EN_CHANGE}},
    {"without auto-scroll the line stops at the edge",
     0,
     u"",
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwww",
     std::nullopt,
     {EN_MAXTEXT}},
    {"with auto-scroll it goes on",
     ES_AUTOHSCROLL,
     u"",
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwwww",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"a surrogate pair arrives as two characters",
     ES_AUTOHSCROLL,
     u"",
     {{WM_CHAR, 0xD83D, 1}},
     {WM_CHAR, 0xDE00, 1},
     0,
     u"\U0001F600",
     std::make_pair(2, 2),
     {EN_UPDATE, EN_CHANGE}},
    {"typed upper case",
     ES_AUTOHSCROLL | ES_UPPERCASE,
     u"",
     {},
     {WM_CHAR, 'q', 1},
     0,
     u"Q",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"typed lower case",
     ES_AUTOHSCROLL | ES_LOWERCASE,
     u"",
     {},
     {WM_CHAR, 'Q', 1},
     0,
     u"q",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"margins read back",
     ES_AUTOHSCROLL,
     u"",
     {{EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7)}},
     {EM_GETMARGINS, 0, 0},
     MAKELONG(5, 7),
     u"",
     std::nullopt,
     {}},
    {"one margin alone",
     ES_AUTOHSCROLL,
     u"",
     {{EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7)},
      {EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(1, 2)}},
     {EM_GETMARGINS, 0, 0},
     MAKELONG(5, 2),
     u"",
     std::nullopt,
     {}},
    {"a password edit shows a round dot",
     ES_AUTOHSCROLL | ES_PASSWORD,
     u"",
     {},
     {EM_GETPASSWORDCHAR, 0, 0},
     0x25CF,
     u"",
     std::nullopt,
     {}},
    {"the password character is set",
     ES_AUTOHSCROLL,
     u"",
     {{EM_SETPASSWORDCHAR, '*', 0}},
     {EM_GETPASSWORDCHAR, 0, 0},
     '*',
     u"",
     std::nullopt,
     {}},
    {"undo is there after typing",
     ES_AUTOHSCROLL,
     u"",
     {{WM_CHAR, 'a', 1}},
     {EM_CANUNDO, 0, 0},
     TRUE,
     u"a",
     std::nullopt,
     {}},
    {"undo takes the typing back",
     ES_AUTOHSCROLL,
     u"ab",
     {{EM_SETSEL, 2, 2}, {WM_CHAR, 'c', 1}},
     {EM_UNDO, 0, 0},
     TRUE,
     u"ab",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"clear removes the selection",
     ES_AUTOHSCROLL,
     u"abcd",
     {{EM_SETSEL, 1, 3}},
     {WM_CLEAR, 0, 0},
     0,
     u"ad",
     std::make_pair(1, 1),
     {EN_UPDATE, EN_CHANGE}},
    {"clear of a read-only edit",
     ES_AUTOHSCROLL | ES_READONLY,
     u"abcd",
     {{EM_SETSEL, 1, 3}},
     {WM_CLEAR, 0, 0},
     0,
     u"abcd",
     std::nullopt,
     {}},
    {"a full multi-line edit takes no new line",
     ES_MULTILINE,
     u"",
     {{WM_SETTEXT, 0, Str(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7")}, {EM_SETSEL, 19, 19}},
     {WM_CHAR, '\r', 1},
     0,
     u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7",
     std::nullopt,
     {EN_MAXTEXT}},
    {"ES_AUTOVSCROLL lets it scroll",
     ES_MULTILINE | ES_AUTOVSCROLL,
     u"",
     {{WM_SETTEXT, 0, Str(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7")}, {EM_SETSEL, 19, 19}},
     {WM_CHAR, '\r', 1},
     0,
     u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
     std::nullopt,
     {EN_UPDATE, EN_CHANGE}},
    {"dialog code",
     ES_AUTOHSCROLL,
     u"",
     {},
     {WM_GETDLGCODE, 0, 0},
     DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS,
     u"",
     std::nullopt,
     {}},
};

// Each row gets an edit of its own, so limits, undo, margins and read-only state do not leak from
// one row into the next. SCOPED_TRACE puts the row's name into every failure below it.
TEST_F(EditTest, MessagesAnswerAndNotifyAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        // The edit is narrow enough for the auto-scroll rows to reach its edge.
        HWND e = Edit(c.style, c.initial, c.style & ES_MULTILINE ? 200 : 60, c.style & ES_MULTILINE ? 80 : 24);
        // This ends the whole test, not just the row: without a window there is nothing to send
        // to.
        ASSERT_NE(e, nullptr);
        for (const Step& s : c.before) SendMessageW(e, s.msg, s.wp, s.lp);
        // Edit() has already emptied the log once, but the preparing messages may have notified
        // since. This second clearing leaves only what the tested step causes.
        Log().clear();
        EXPECT_EQ(SendMessageW(e, c.step.msg, c.step.wp, c.step.lp), c.result);
        EXPECT_EQ(Notifications(parent_, e), c.notifications);
        EXPECT_EQ(TextOf(e), c.text);
        if (c.sel) {
            DWORD s = 0, t = 0;
            // The pointers receive full 32-bit positions, while the packed return value has only
            // 16 bits for each. The packed form is tested by a table row of its own.
            SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
            EXPECT_EQ(static_cast<int>(s), c.sel->first);
            EXPECT_EQ(static_cast<int>(t), c.sel->second);
        }
        // The next row makes another child at the same place with the same id, so this one must
        // not stay under the parent.
        DestroyWindow(e);
    }
}

TEST_F(EditTest, StylesShowInTheWindowStyleAndTheClassIsKnownWithoutRegistering)
{
    WNDCLASSW wc{};
    // The lookup is in lower case and comes before this test has created an edit. The last check
    // of the test shows the class reports its own spelling, "Edit", whatever case was used to find
    // or create it.
    EXPECT_TRUE(GetClassInfoW(nullptr, u"edit", &wc));
    HWND e = Edit(ES_AUTOHSCROLL | ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
    // The message has to change the live style bits, not only an inner flag, because callers read
    // the state back through GWL_STYLE.
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
    char16_t name[16] = {};
    GetClassNameW(e, name, 16);
    EXPECT_EQ(std::u16string(name), u"Edit");
}

// ---- real input ----------------------------------------------------------------------------------

TEST_F(EditTest, KeysAndCharactersReachASubclassingProcedureFirst)
{
    HWND e = Edit(ES_AUTOHSCROLL);
    SetFocus(e);
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Being static, it is visible in the lambda without a capture. It must be assigned before the
    // first message the lambda forwards, since CallWindowProcW needs the former procedure that
    // SubclassWindowProc returns.
    static WNDPROC edit;
    // The lambda holds `seen` by reference, so the edit has to be destroyed before the test
    // returns. Otherwise a late message would write into a dead vector.
    edit = SubclassWindowProc(e, [&seen](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_KEYDOWN || m == WM_CHAR) seen.emplace_back(m, w);
        // Returning without CallWindowProcW ends the message here. The text and the notifications
        // further down must then show no trace of the "x".
        if (m == WM_CHAR && w == 'x') return 0;  // eaten: the edit never sees it
        return CallWindowProcW(edit, h, m, w, l);
    });
    QWidget* widget = plat::ui::WidgetForWindow(e);
    ASSERT_NE(widget, nullptr);
    // SetFocus above may have told the parent EN_SETFOCUS, which does not belong to the typing
    // counted below.
    Log().clear();
    QTest::keyClicks(widget, "axb");
    EXPECT_EQ(TextOf(e), u"ab");
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},    {WM_KEYDOWN, 'X'},
                                                        {WM_CHAR, 'x'},    {WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'}};
    // For each key the procedure sees WM_KEYDOWN with the virtual key, which for a letter is its
    // capital, and then WM_CHAR with the character typed. The "x" is in this list although the
    // edit never got its WM_CHAR.
    EXPECT_EQ(seen, expected);
    // Three characters were typed but only two changed the text, so there are two pairs and not
    // three.
    EXPECT_EQ(Notifications(parent_, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    // Keys that move the caret and delete work through WM_KEYDOWN.
    QTest::keyClick(widget, Qt::Key_Left);
    // After typing, the caret stands at 2 in "ab". Left moves it to 1, and Delete then removes the
    // "b" to its right.
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(TextOf(e), u"a");
    DestroyWindow(e);
}

// A commit of several characters must pass the window procedure one unit at a time, so subclassing
// code can see it, yet count as a single change for the parent. Both kinds of edit are run through
// the same steps.
TEST_F(EditTest, AnInputMethodCommitArrivesWholeWithOneChange)
{
    for (DWORD style : {DWORD{ES_AUTOHSCROLL}, DWORD{ES_MULTILINE}}) {
        SCOPED_TRACE(style);
        HWND e = Edit(style, u"", 200, 60);
        SetFocus(e);
        std::vector<WPARAM> chars;
        static WNDPROC edit;
        // The static is assigned afresh on each pass, so it belongs to the edit of that pass. The
        // earlier edit is destroyed by then and can no longer use it.
        edit = SubclassWindowProc(e, [&chars](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_CHAR) chars.push_back(w);
            return CallWindowProcW(edit, h, m, w, l);
        });
        QWidget* widget = plat::ui::WidgetForWindow(e);
        Log().clear();
        // Composing shows a preedit but changes no text.
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        // sendEvent delivers at once and returns when the widget has handled the event, so the
        // text can be checked on the next line without running an event loop.
        QApplication::sendEvent(widget, &composing);
        EXPECT_EQ(TextOf(e), u"");
        QInputMethodEvent commit;
        // The event is built with no preedit text, so besides inserting the two characters it also
        // ends the composition started above.
        commit.setCommitString(QStringLiteral("你好"));
        QApplication::sendEvent(widget, &commit);
        EXPECT_EQ(TextOf(e), u"你好");
        // Two WM_CHARs went through the procedure, but the parent hears one pair. One pair per
        // character would give four entries here.
        EXPECT_EQ(Notifications(parent_, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
        EXPECT_EQ(chars, (std::vector<WPARAM>{0x4F60, 0x597D}));  // one WM_CHAR per UTF-16 unit
        DestroyWindow(e);
    }
}

TEST_F(EditTest, FocusIsToldToTheParentAndAClickGivesIt)
{
    HWND a = Edit(ES_AUTOHSCROLL);
    // The second edit lies below the first, which ends at y = 34, and carries the same id. Only
    // the handle separates their notifications.
    HWND b = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50, 200, 24, parent_,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
    SetFocus(a);
    // Giving the focus to the first edit has been logged as well. Without this the lists below
    // would begin with an extra EN_SETFOCUS for it.
    Log().clear();
    QTest::mouseClick(plat::ui::WidgetForWindow(b), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(Notifications(parent_, a), std::vector<WORD>{EN_KILLFOCUS});
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{EN_SETFOCUS});
    // The click reached the window's procedure as a client message.
    static WNDPROC edit;
    std::vector<UINT> mouse;
    // The procedure is put in after the first click, so only the next click is recorded. By then
    // the edit already has the focus, and the press and release must still arrive as messages.
    edit = SubclassWindowProc(b, [&mouse](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) mouse.push_back(m);
        return CallWindowProcW(edit, h, m, w, l);
    });
    QTest::mouseClick(plat::ui::WidgetForWindow(b), Qt::LeftButton, {}, QPoint(8, 5));
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    DestroyWindow(a);
    DestroyWindow(b);
}

// Grabbing the widget makes it paint, and the paint asks the parent for its colours. The test
// checks which question was asked and then finds both answers, brush and text colour, in the
// pixels.
TEST_F(EditTest, ThePaintUsesTheBrushAndTextColourTheParentAnswers)
{
    struct Case {
        const char* name;
        DWORD style;
        UINT asked;  // what the parent is asked
    };
    const Case cases[] = {{"editable asks WM_CTLCOLOREDIT", ES_AUTOHSCROLL, WM_CTLCOLOREDIT},
                          {"read-only asks WM_CTLCOLORSTATIC", ES_AUTOHSCROLL | ES_READONLY, WM_CTLCOLORSTATIC},
                          {"multi-line too", ES_MULTILINE, WM_CTLCOLOREDIT}};
    // One brush serves all cases. It may be deleted only after the last edit is gone, and must be
    // deleted for the count in TearDown to match.
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(c.style, u"", 120, 40);
        UINT asked = 0;
        // For these two messages wParam is the device context and lParam the control asking.
        // Returning true means *r is the answer; false leaves the message to its usual handling.
        // The lambda refers to locals of this pass, so it is taken out again before they end.
        CurrentHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
            if ((m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC) && reinterpret_cast<HWND>(lp) == e) {
                asked = m;
                SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
                *r = reinterpret_cast<LRESULT>(green);
                return true;
            }
            return false;
        };
        SetWindowTextW(e, u"\u2588\u2588\u2588\u2588");  // full blocks: text pixels in the text colour
        const QImage shot = plat::ui::WidgetForWindow(e)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(asked, c.asked);
        // Three pixels in from the lower right corner is clear of the four blocks at the left. The
        // mask drops the alpha byte. RGB(0, 160, 0) gives 0x00A000 in a COLORREF and in a QRgb
        // alike, since only the middle byte is set; 160 is 0xA0.
        EXPECT_EQ(shot.pixel(shot.width() - 3, shot.height() - 3) & 0xFFFFFF, 0x00A000u) << "background";
        bool white = false;
        // Both loops stop at the first white pixel. Only the left half is searched, as the text
        // begins there.
        for (int y = 0; y < shot.height() && !white; ++y)
            for (int x = 0; x < shot.width() / 2 && !white; ++x) white = (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_TRUE(white) << "text in the answered colour";
        CurrentHandler() = nullptr;
        DestroyWindow(e);
    }
    DeleteObject(green);
}

// Here the edit paints into a context the caller owns instead of its widget. The brush from the
// parent must reach that context as well.
TEST_F(EditTest, PrintClientPaintsTheEditIntoTheCallersContext)
{
    HWND e = Edit(ES_AUTOHSCROLL, u"", 80, 20);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    // There is only one edit in this test, so the handler answers without comparing handles.
    CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CTLCOLOREDIT) return false;
        *r = reinterpret_cast<LRESULT>(blue);
        return true;
    };
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made from the screen context and not from `mem`: a new memory context holds a one-pixel
    // monochrome bitmap, and a bitmap compatible with it would have no colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 80, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessageW(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    // SendMessageW returns after the painting is done, so the pixel can be read at once. The point
    // lies in the empty part of the 80 by 20 edit.
    EXPECT_EQ(GetPixel(mem, 70, 15), RGB(0, 0, 200));
    // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into
    // a context. The brush is deleted last, once the handler is cleared and the edit destroyed.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    CurrentHandler() = nullptr;
    DestroyWindow(e);
    DeleteObject(blue);
}

// ---- more editing with real input --------------------------------------------------------------

TEST_F(EditTest, TheMouseAndShiftSelect)
{
    HWND e = Edit(ES_AUTOHSCROLL, u"hello world");
    QWidget* w = plat::ui::WidgetForWindow(e);
    // A press at the start dragged past the end selects everything.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(1, 10));
    // The edit is 200 wide, so x = 195 lies well to the right of the text and the selection has to
    // stop at its last character.
    QTest::mouseMove(w, QPoint(195, 10));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(195, 10));
    // The start value 9 is neither of the expected results, 0 and 11, so a message that writes
    // nothing cannot pass.
    DWORD s = 9, t = 9;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(t, 11u);
    // The caret to the start, then Shift+Right twice and Shift+End.
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    // Home has dropped the old selection and put the caret at 0. That end stays fixed while two
    // steps to the right move the other to 2; Shift+End then takes it on to 11.
    QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(t, 2u);
    QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(t, 11u);
    // Shift+click extends from the caret.
    QTest::keyClick(w, Qt::Key_Home);
    // Home has again left the caret at 0 with nothing selected. The range 0 to 11 can therefore
    // only come from this click.
    QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(195, 10));
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(t, 11u);
    DestroyWindow(e);
}

TEST_F(EditTest, ClipboardAndUndoKeysGoThroughTheEditsMessages)
{
    HWND a = Edit(ES_AUTOHSCROLL, u"copy me");
    // This edit turns its text into capitals, to show that pasting follows the same rule as
    // typing. It is not subclassed, so its WM_PASTE does not appear in `seen`.
    HWND b = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_UPPERCASE, 10, 50, 200, 24,
                             parent_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
    std::vector<UINT> seen;
    static WNDPROC original;
    // The keys must be turned into the messages an application can intercept, rather than change
    // the text directly. Only the four messages named here are recorded.
    original = SubclassWindowProc(a, [&seen](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COPY || m == WM_CUT || m == WM_PASTE || m == EM_UNDO) seen.push_back(m);
        return CallWindowProcW(original, h, m, w, l);
    });
    SetFocus(a);
    QWidget* wa = plat::ui::WidgetForWindow(a);
    QTest::keyClick(wa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(wa, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copy me"));
    EXPECT_EQ(TextOf(a), u"copy me") << "Ctrl+C types nothing";
    SetFocus(b);
    QTest::keyClick(plat::ui::WidgetForWindow(b), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TextOf(b), u"COPY ME") << "pasted text follows the edit's case";
    SetFocus(a);
    QTest::keyClick(wa, Qt::Key_Home);
    // Home removes the selection left by Ctrl+A, and Shift+Right selects just the "c". The cut
    // thus leaves "opy me", and the undo below brings the letter back.
    QTest::keyClick(wa, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(wa, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(TextOf(a), u"opy me");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c"));
    QTest::keyClick(wa, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TextOf(a), u"copy me");
    // Copy, cut and undo each appear once and in the order of the keys. Ctrl+A is not among the
    // recorded messages.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_COPY, WM_CUT, EM_UNDO}));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(EditTest, PastingKeepsTheLimitTheLineAndThePassword)
{
    HWND e = Edit(ES_AUTOHSCROLL);
    SendMessageW(e, EM_LIMITTEXT, 5, 0);
    // The break comes after two characters, so "12" goes in and the limit of 5 is not reached. The
    // notifications of this first paste hold no EN_MAXTEXT.
    QGuiApplication::clipboard()->setText(QStringLiteral("12\r\n345678"));
    Log().clear();
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"12") << "a single line takes the first line";
    SendMessageW(e, EM_SETSEL, 2, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdef"));
    // With the caret at 2 and a limit of 5 there is room for three more units, so "abcdef" is cut
    // to "abc".
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"12abc");
    // The log is not cleared between the pastes. The first pair belongs to "12"; EN_MAXTEXT and
    // the second pair belong to the paste that was cut.
    EXPECT_EQ(Notifications(parent_, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
    DestroyWindow(e);

    HWND multi = Edit(ES_MULTILINE | ES_AUTOVSCROLL, u"", 200, 80);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
    SendMessageW(multi, WM_PASTE, 0, 0);
    // The clipboard held a lone line feed. The edit stores it as CR LF, the form its positions and
    // lengths count.
    EXPECT_EQ(TextOf(multi), u"a\r\nb");
    DestroyWindow(multi);

    HWND secret = Edit(ES_AUTOHSCROLL | ES_PASSWORD, u"hidden");
    // A known text is put on the clipboard first, so a copy that does happen would be noticed as a
    // change.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    SendMessageW(secret, EM_SETSEL, 0, -1);
    SendMessageW(secret, WM_COPY, 0, 0);
    // A refused cut must do neither half of its work: the clipboard keeps its text and so does the
    // edit.
    SendMessageW(secret, WM_CUT, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "a password is not copied";
    EXPECT_EQ(TextOf(secret), u"hidden");
    // No password character: the text shows and copies again.
    SendMessageW(secret, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongW(secret, GWL_STYLE) & ES_PASSWORD);
    // Everything is still selected from the EM_SETSEL above, so the whole text is copied now that
    // ES_PASSWORD is off.
    SendMessageW(secret, WM_COPY, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hidden"));
    DestroyWindow(secret);
}

// The columns where the text colour shows.
std::pair<int, int> InkColumns(const QImage& img, QRgb ink)
{
    // Start values that no pixel can have. If the colour is nowhere in the image, hi stays below
    // lo, and callers must test for that before using the columns.
    int lo = img.width(), hi = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF)) {
                // The whole image is scanned, so the result is the leftmost and rightmost matching
                // column over all rows, both inclusive. The match is exact apart from alpha, so
                // blended edge pixels do not count.
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST_F(EditTest, AlignmentMarginsAndTheFormattingRectanglePlaceTheText)
{
    struct Case {
        const char* name;
        DWORD style;
        // May be empty, and is then skipped. Otherwise it runs on the new edit before the text is
        // set.
        std::function<void(HWND)> setUp;
        // Gets the inclusive ink columns and the width of the image. For the centred cases,
        // columns 85 to 114 of 200 would have their middle at 99, one off 100 and within the 3
        // allowed.
        std::function<void(int lo, int hi, int width)> check;
    };
    const Case cases[] = {
        {"left", ES_AUTOHSCROLL, {}, [](int lo, int, int) { EXPECT_LE(lo, 4); }},
        {"right", ES_AUTOHSCROLL | ES_RIGHT, {}, [](int, int hi, int w) { EXPECT_GE(hi, w - 8); }},
        {"centre",
         ES_AUTOHSCROLL | ES_CENTER,
         {},
         [](int lo, int hi, int w) { EXPECT_LE(std::abs((lo + hi) / 2 - w / 2), 3); }},
        {"multi-line right", ES_MULTILINE | ES_RIGHT, {}, [](int, int hi, int w) { EXPECT_GE(hi, w - 8); }},
        {"multi-line centre",
         ES_MULTILINE | ES_CENTER,
         {},
         [](int lo, int hi, int w) { EXPECT_LE(std::abs((lo + hi) / 2 - w / 2), 3); }},
        {"left margin", ES_AUTOHSCROLL,
         [](HWND e) { SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(40, 0)); },
         [](int lo, int, int) { EXPECT_GE(lo, 40); }},
        {"formatting rectangle", ES_MULTILINE,
         [](HWND e) {
             // The rectangle is in client coordinates with its right side exclusive, so ink may
             // reach column 149 but not 150. It is read back first, so a rejected rectangle shows
             // up apart from misplaced text.
             RECT r{50, 10, 150, 60};
             SendMessageW(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
             RECT back{};
             SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
             EXPECT_EQ(back.left, 50);
             EXPECT_EQ(back.right, 150);
         },
         [](int lo, int hi, int) {
             EXPECT_GE(lo, 50);
             EXPECT_LT(hi, 150);
         }},
    };
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(c.style, u"", 200, 40);
        // Blue text on white gives InkColumns a colour that the background cannot contain.
        // Messages for other controls are left alone.
        CurrentHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
            if (m != WM_CTLCOLOREDIT || reinterpret_cast<HWND>(lp) != e) return false;
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 255));
            *r = reinterpret_cast<LRESULT>(white);
            return true;
        };
        if (c.setUp) c.setUp(e);
        SetWindowTextW(e, u"\u2588\u2588\u2588");
        const QImage shot = plat::ui::WidgetForWindow(e)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // COLORREF and QRgb keep red and blue in opposite bytes, so the blue set in the handler is
        // built again with qRgb rather than compared as a number.
        const auto [lo, hi] = InkColumns(shot, qRgb(0, 0, 255));
        ASSERT_GE(hi, lo) << "no text drawn";
        c.check(lo, hi, shot.width());
        CurrentHandler() = nullptr;
        DestroyWindow(e);
    }
    DeleteObject(white);
}

// The pattern repeats every two pixels, so moving the brush origin by one column swaps the
// colours. That makes the origin the parent sets visible in any pair of neighbouring pixels.
TEST_F(EditTest, TheBackgroundIsLaidFromTheBrushOriginTheParentSet)
{
    // A pattern of one red and one green column: the origin decides which column a pixel shows.
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 2, 2);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    for (int y = 0; y < 2; ++y) {
        SetPixel(mem, 0, y, RGB(255, 0, 0));
        SetPixel(mem, 1, y, RGB(0, 255, 0));
    }
    // The bitmap is taken out of the context before the context is deleted and before the brush is
    // made from it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    HBRUSH pattern = CreatePatternBrush(bmp);
    for (DWORD style : {DWORD{ES_AUTOHSCROLL}, DWORD{ES_MULTILINE}}) {
        for (int origin : {0, 1}) {
            SCOPED_TRACE(std::to_string(style) + " origin " + std::to_string(origin));
            HWND e = Edit(style, u"", 60, 30);
            CurrentHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
                if (m != WM_CTLCOLOREDIT || reinterpret_cast<HWND>(lp) != e) return false;
                // The origin is set on the context while the question is answered. The edit must
                // still use it when it fills the background after the handler returns.
                SetBrushOrgEx(reinterpret_cast<HDC>(wp), origin, 0, nullptr);
                *r = reinterpret_cast<LRESULT>(pattern);
                return true;
            };
            InvalidateRect(e, nullptr, TRUE);
            const QImage shot = plat::ui::WidgetForWindow(e)->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb at40 = shot.pixel(40, 25) & 0xFFFFFF;
            // With origin 0, column 40 shows pattern column 0, red. With origin 1 it is 40 - 1 =
            // 39, which is odd, so it shows column 1, green. Column 41 is the other way round in
            // both cases.
            EXPECT_EQ(at40, origin == 0 ? 0xFF0000u : 0x00FF00u);
            EXPECT_EQ(shot.pixel(41, 25) & 0xFFFFFF, origin == 0 ? 0x00FF00u : 0xFF0000u);
            CurrentHandler() = nullptr;
            DestroyWindow(e);
        }
    }
    DeleteObject(pattern);
    DeleteObject(bmp);
}

TEST_F(EditTest, AMultiLineEditWrapsUnlessItScrollsSideways)
{
    const char16_t* longText = u"one two three four five six seven eight nine ten eleven twelve";
    HWND wrapped = Edit(ES_MULTILINE | ES_AUTOVSCROLL, longText, 120, 80);
    // The text has no line break at all, so a count above one comes from wrapping alone. With
    // ES_AUTOHSCROLL the same text at the same width stays one line.
    EXPECT_GT(SendMessageW(wrapped, EM_GETLINECOUNT, 0, 0), 2);
    HWND wide = Edit(ES_MULTILINE | ES_AUTOHSCROLL, longText, 120, 80);
    EXPECT_EQ(SendMessageW(wide, EM_GETLINECOUNT, 0, 0), 1);
    DestroyWindow(wrapped);
    DestroyWindow(wide);
}

TEST_F(EditTest, AVerticalScrollBarOfTheWindowScrollsTheLines)
{
    HWND e = Edit(ES_MULTILINE | WS_VSCROLL | ES_WANTRETURN, u"short", 150, 80);
    RECT c{};
    GetClientRect(e, &c);
    EXPECT_EQ(c.right, 150 - GetSystemMetrics(SM_CXVSCROLL)) << "the bar takes its width";
    // Everything fits: the bar stays, with nothing to scroll.
    EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & WS_VSCROLL);
    std::u16string many;
    // Each of the 40 lines ends in CR LF, so an empty line follows the last break: 41 lines,
    // numbered from 0 to 40.
    for (int i = 0; i < 40; ++i) many += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n";
    SetWindowTextW(e, many.c_str());
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 40) << "41 lines";
    // The page is the number of lines that fit in the 80 pixels. It depends on the font, so only a
    // range is checked, and the checks below calculate with the value read here.
    EXPECT_GT(si.nPage, 2u);
    EXPECT_LT(si.nPage, 10u);
    EXPECT_EQ(si.nPos, 0);
    Log().clear();
    SendMessageW(e, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
    EXPECT_EQ(Notifications(parent_, e), std::vector<WORD>{EN_VSCROLL});
    SendMessageW(e, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), si.nMax - static_cast<int>(si.nPage) + 1);
    // Back to the top, so that the first visible line of 1 below can only come from the click.
    SendMessageW(e, WM_VSCROLL, SB_TOP, 0);
    // A real click on the bar's lower arrow, on the edit's own widget.
    QWidget* w = plat::ui::WidgetForWindow(e);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(150 - 8, 80 - 8));
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    // The caret going down past the last line shown scrolls, and the bar follows.
    SetFocus(e);
    SendMessageW(e, EM_SETSEL, 0, 0);
    // Fifteen steps are more than any page allowed above, which is under 10 lines, so the caret
    // must leave the visible part and force scrolling.
    for (int i = 0; i < 15; ++i) QTest::keyClick(w, Qt::Key_Down);
    EXPECT_GT(GetScrollPos(e, SB_VERT), 1);
    // The text and the bar keep the same position whichever of the two caused the scrolling.
    EXPECT_EQ(GetScrollPos(e, SB_VERT), SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0));
    // The bar is painted in the frame: its arrows in the button face.
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The channels are taken out of the COLORREF one by one, as QRgb orders them differently. The
    // point is near the top of the bar, inside its upper arrow.
    EXPECT_EQ(shot.pixel(150 - 14, 3), qRgb(GetRValue(face), GetGValue(face), GetBValue(face)));
    DestroyWindow(e);
}

TEST_F(EditTest, AWindowFrameIsPaintedAroundTheText)
{
    HWND e = Edit(ES_AUTOHSCROLL | WS_BORDER, u"x", 80, 24);
    RECT c{};
    GetClientRect(e, &c);
    // A border of one pixel on each side takes two from the width of 80.
    EXPECT_EQ(c.right, 78);
    const QImage shot = plat::ui::WidgetForWindow(e)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const QRgb edge = qRgb(GetRValue(frame), GetGValue(frame), GetBValue(frame));
    EXPECT_EQ(shot.pixel(0, 0), edge);
    // The last pixel of the 80 by 24 window belongs to the frame, so the widget covers the whole
    // window and not only its client area.
    EXPECT_EQ(shot.pixel(79, 23), edge);
    DestroyWindow(e);
}

TEST_F(EditTest, EnterGoesToAMultiLineEditOnlyWithWantReturn)
{
    HWND plain = Edit(ES_MULTILINE, u"", 200, 60);
    HWND wants = Edit(ES_MULTILINE | ES_WANTRETURN, u"", 200, 60);
    // WM_GETDLGCODE can carry the message being decided on in lParam. The answer then applies to
    // that key alone, so DLGC_WANTMESSAGE claims Enter without claiming other keys.
    MSG enter{plain, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(SendMessageW(plain, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    enter.hwnd = wants;
    EXPECT_TRUE(SendMessageW(wants, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    MSG tab{wants, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // ES_WANTRETURN covers Enter only. Tab is left to the dialog, which can then still move the
    // focus out of the edit.
    EXPECT_FALSE(SendMessageW(wants, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) &
                 (DLGC_WANTTAB | DLGC_WANTMESSAGE));
    DestroyWindow(plain);
    DestroyWindow(wants);
}

TEST_F(EditTest, TheWrapperSendsTheEditsMessages)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(parent_));
    {
        // The inner scope ends the edit's wrapper while the parent is still attached.
        CEdit edit;
        ASSERT_TRUE(edit.Create(ES_AUTOHSCROLL | WS_VISIBLE, CRect(5, 5, 150, 30), &parent, 12));
        edit.SetWindowText(u"wrapper");
        edit.SetSel(1, 4);
        int s = 0, e = 0;
        edit.GetSel(s, e);
        EXPECT_EQ(s, 1);
        EXPECT_EQ(e, 4);
        // Positions 1 to 4 of "wrapper" are "rap", so "w", "X" and "per" remain.
        edit.ReplaceSel(u"X");
        EXPECT_EQ(edit.GetWindowText(), u"wXper");
        edit.SetLimitText(9);
        EXPECT_EQ(edit.GetLimitText(), 9u);
        edit.SetMargins(3, 4);
        EXPECT_EQ(edit.GetMargins(), static_cast<DWORD>(MAKELONG(3, 4)));
        edit.SetPasswordChar(u'#');
        EXPECT_EQ(edit.GetPasswordChar(), u'#');
        edit.SetReadOnly(TRUE);
        EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    }
    // The handle belongs to the fixture. It is released from the wrapper here because TearDown
    // still has to destroy the window.
    parent.Detach();
}

}  // namespace
