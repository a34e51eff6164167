// The system edit control: a table of (message, parameters, result, notifications) over single-
// and multi-line edits, then real input (QTest keys and clicks on the edit's widget, an input-
// method commit) reaching a subclassing procedure first, focus notifications and the colours the
// parent answers.
#include "../ui_test_util.h"

#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr int kEditId = 42;

// What the parent heard: the WM_COMMAND notifications of the edit, in order.
std::vector<WORD> Notifications(HWND parent, HWND edit) { return CommandNotifications(parent, edit, kEditId); }
std::u16string TextOf(HWND edit) { return WindowTextOf(edit); }

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(40, 40, 300, 200);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    HWND Edit(DWORD style, const char16_t* text = u"", int width = 200, int height = 24)
    {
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
LPARAM Str(const char16_t* s) { return reinterpret_cast<LPARAM>(s); }

struct MessageCase {
    const char* name;
    DWORD style;
    const char16_t* initial;
    std::vector<Step> before;  // sent first, their notifications not counted
    Step step;
    LRESULT result;
    std::u16string text;                     // WM_GETTEXT afterwards
    std::optional<std::pair<int, int>> sel;  // EM_GETSEL afterwards
    std::vector<WORD> notifications;         // of `step`
};

const MessageCase kMessageCases[] = {
    {"set text: single line tells EN_CHANGE",
     ES_AUTOHSCROLL,
     u"",
     {},
     {WM_SETTEXT, 0, Str(u"hello")},
     TRUE,
     u"hello",
     std::nullopt,
     {EN_CHANGE}},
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
     {EN_CHANGE}},
    {"replace in a multi-line edit",
     ES_MULTILINE,
     u"ab",
     {{EM_SETSEL, 1, 1}},
     {EM_REPLACESEL, TRUE, Str(u"1\r\n2")},
     0,
     u"a1\r\n2b",
     std::make_pair(5, 5),
     {EN_CHANGE}},
    {"replace is cut at the limit",
     ES_AUTOHSCROLL,
     u"ab",
     {{EM_LIMITTEXT, 4, 0}, {EM_SETSEL, 2, 2}},
     {EM_REPLACESEL, TRUE, Str(u"cdef")},
     0,
     u"abcd",
     std::make_pair(4, 4),
     {EN_CHANGE}},
    {"limit: typed text stops there",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_LIMITTEXT, 3, 0}, {EM_SETSEL, 3, 3}},
     {WM_CHAR, 'd', 1},
     0,
     u"abc",
     std::make_pair(3, 3),
     {}},
    {"limit does not cut set text",
     ES_AUTOHSCROLL,
     u"",
     {{EM_LIMITTEXT, 2, 0}},
     {WM_SETTEXT, 0, Str(u"abcd")},
     TRUE,
     u"abcd",
     std::nullopt,
     {EN_CHANGE}},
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
     {EN_CHANGE}},
    {"backspace character",
     ES_AUTOHSCROLL,
     u"abc",
     {{EM_SETSEL, 3, 3}},
     {WM_CHAR, '\b', 1},
     0,
     u"ab",
     std::make_pair(2, 2),
     {EN_CHANGE}},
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
     {EN_CHANGE}},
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
     {EN_CHANGE}},
    {"password: the text is the real one",
     ES_AUTOHSCROLL | ES_PASSWORD,
     u"",
     {},
     {WM_SETTEXT, 0, Str(u"secret")},
     TRUE,
     u"secret",
     std::nullopt,
     {EN_CHANGE}},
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
     {EN_CHANGE}},
    {"without auto-scroll the line stops at the edge",
     0,
     u"",
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwww",
     std::nullopt,
     {}},
    {"with auto-scroll it goes on",
     ES_AUTOHSCROLL,
     u"",
     {{WM_SETTEXT, 0, Str(u"wwwwwwwwwwww")}, {EM_SETSEL, 12, 12}},
     {WM_CHAR, 'w', 1},
     0,
     u"wwwwwwwwwwwww",
     std::nullopt,
     {EN_CHANGE}},
    {"a surrogate pair arrives as two characters",
     ES_AUTOHSCROLL,
     u"",
     {{WM_CHAR, 0xD83D, 1}},
     {WM_CHAR, 0xDE00, 1},
     0,
     u"\U0001F600",
     std::make_pair(2, 2),
     {EN_CHANGE}},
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

TEST_F(EditTest, MessagesAnswerAndNotifyAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        // The edit is narrow enough for the auto-scroll rows to reach its edge.
        HWND e = Edit(c.style, c.initial, c.style & ES_MULTILINE ? 200 : 60, c.style & ES_MULTILINE ? 80 : 24);
        ASSERT_NE(e, nullptr);
        for (const Step& s : c.before) SendMessageW(e, s.msg, s.wp, s.lp);
        Log().clear();
        EXPECT_EQ(SendMessageW(e, c.step.msg, c.step.wp, c.step.lp), c.result);
        EXPECT_EQ(Notifications(parent_, e), c.notifications);
        EXPECT_EQ(TextOf(e), c.text);
        if (c.sel) {
            DWORD s = 0, t = 0;
            SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
            EXPECT_EQ(static_cast<int>(s), c.sel->first);
            EXPECT_EQ(static_cast<int>(t), c.sel->second);
        }
        DestroyWindow(e);
    }
}

TEST_F(EditTest, StylesShowInTheWindowStyleAndTheClassIsKnownWithoutRegistering)
{
    WNDCLASSW wc{};
    EXPECT_TRUE(GetClassInfoW(nullptr, u"edit", &wc));
    HWND e = Edit(ES_AUTOHSCROLL | ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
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
    static WNDPROC edit;
    edit = SubclassWindowProc(e, [&seen](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_KEYDOWN || m == WM_CHAR) seen.emplace_back(m, w);
        if (m == WM_CHAR && w == 'x') return 0;  // eaten: the edit never sees it
        return CallWindowProcW(edit, h, m, w, l);
    });
    QWidget* widget = plat::ui::WidgetForWindow(e);
    ASSERT_NE(widget, nullptr);
    Log().clear();
    QTest::keyClicks(widget, "axb");
    EXPECT_EQ(TextOf(e), u"ab");
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},    {WM_KEYDOWN, 'X'},
                                                        {WM_CHAR, 'x'},    {WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Notifications(parent_, e), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
    // Keys that move the caret and delete work through WM_KEYDOWN.
    QTest::keyClick(widget, Qt::Key_Left);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(TextOf(e), u"a");
    DestroyWindow(e);
}

TEST_F(EditTest, AnInputMethodCommitArrivesWholeWithOneChange)
{
    for (DWORD style : {DWORD{ES_AUTOHSCROLL}, DWORD{ES_MULTILINE}}) {
        SCOPED_TRACE(style);
        HWND e = Edit(style, u"", 200, 60);
        SetFocus(e);
        std::vector<WPARAM> chars;
        static WNDPROC edit;
        edit = SubclassWindowProc(e, [&chars](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_CHAR) chars.push_back(w);
            return CallWindowProcW(edit, h, m, w, l);
        });
        QWidget* widget = plat::ui::WidgetForWindow(e);
        Log().clear();
        // Composing shows a preedit but changes no text.
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QApplication::sendEvent(widget, &composing);
        EXPECT_EQ(TextOf(e), u"");
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你好"));
        QApplication::sendEvent(widget, &commit);
        EXPECT_EQ(TextOf(e), u"你好");
        EXPECT_EQ(Notifications(parent_, e), std::vector<WORD>{EN_CHANGE});
        EXPECT_EQ(chars, (std::vector<WPARAM>{0x4F60, 0x597D}));  // one WM_CHAR per UTF-16 unit
        DestroyWindow(e);
    }
}

TEST_F(EditTest, FocusIsToldToTheParentAndAClickGivesIt)
{
    HWND a = Edit(ES_AUTOHSCROLL);
    HWND b = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50, 200, 24, parent_,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
    SetFocus(a);
    Log().clear();
    QTest::mouseClick(plat::ui::WidgetForWindow(b), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(Notifications(parent_, a), std::vector<WORD>{EN_KILLFOCUS});
    EXPECT_EQ(Notifications(parent_, b), std::vector<WORD>{EN_SETFOCUS});
    // The click reached the window's procedure as a client message.
    static WNDPROC edit;
    std::vector<UINT> mouse;
    edit = SubclassWindowProc(b, [&mouse](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) mouse.push_back(m);
        return CallWindowProcW(edit, h, m, w, l);
    });
    QTest::mouseClick(plat::ui::WidgetForWindow(b), Qt::LeftButton, {}, QPoint(8, 5));
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    DestroyWindow(a);
    DestroyWindow(b);
}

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
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = Edit(c.style, u"", 120, 40);
        UINT asked = 0;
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
        EXPECT_EQ(shot.pixel(shot.width() - 3, shot.height() - 3) & 0xFFFFFF, 0x00A000u) << "background";
        bool white = false;
        for (int y = 0; y < shot.height() && !white; ++y)
            for (int x = 0; x < shot.width() / 2 && !white; ++x) white = (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_TRUE(white) << "text in the answered colour";
        CurrentHandler() = nullptr;
        DestroyWindow(e);
    }
    DeleteObject(green);
}

TEST_F(EditTest, PrintClientPaintsTheEditIntoTheCallersContext)
{
    HWND e = Edit(ES_AUTOHSCROLL, u"", 80, 20);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CTLCOLOREDIT) return false;
        *r = reinterpret_cast<LRESULT>(blue);
        return true;
    };
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 80, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessageW(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    EXPECT_EQ(GetPixel(mem, 70, 15), RGB(0, 0, 200));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    CurrentHandler() = nullptr;
    DestroyWindow(e);
    DeleteObject(blue);
}

}  // namespace
