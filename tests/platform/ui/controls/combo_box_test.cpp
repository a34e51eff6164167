// The system combo box: a table of (message, parameters, result, selection, text, notifications)
// over the CB_ messages, the heights (the closed box from the font, the created height less it for
// the list), the edit as the first child with its colours asked through the combo (also by
// reflection to a framework object), then real input: the list chosen with the mouse (click, and
// press-drag-release), with the keyboard (arrows, F4, Alt+Down, Enter, Esc), the wheel, a click
// outside and the focus leaving, hovering, CBS_SIMPLE, and Chinese text committed by an input
// method into the combo's edit.
#include "control_test_util.h"

#include <QInputMethodEvent>
#include <QWheelEvent>

#include <optional>

namespace {

// Sends a combo box messages and real input, then compares its selection, its text and the CBN_
// notifications logged by the parent, whose order matters. A combo is up to three windows: the
// box, an edit as first child unless it is a drop-down list, and the list, which is found through
// the mouse capture while it is dropped. Input therefore goes to the widget of the part that would
// receive it. Tests clear the log before the steps whose notifications they compare. This id is
// the default for combos made by the fixture.
constexpr int kId = 31;

class ComboTest : public ControlTest {
protected:
    // `height` covers the closed box and the dropped list together, except with CBS_SIMPLE, whose
    // list is always shown. The strings go in one by one through CB_ADDSTRING, so CBS_SORT and the
    // case styles apply to them.
    HWND Combo(DWORD style, std::vector<const char16_t*> items = {}, int height = 150, int id = kId)
    {
        HWND c = Child(u"ComboBox", u"", style | WS_TABSTOP, 10, 10, 160, height, id);
        for (const char16_t* s : items) SendMessageW(c, CB_ADDSTRING, 0, Str(s));
        return c;
    }
    // Answers null unless the window with the capture is a ComboLBox owned by this combo, so a
    // test can assert on the result and cannot mistake another control's capture for an open list.
    static HWND ListOf(HWND combo)
    {
        // The open list holds the capture.
        HWND list = GetCapture();
        char16_t cls[16] = {};
        GetClassNameW(list, cls, 16);
        return std::u16string(cls) == u"ComboLBox" && GetWindow(list, GW_OWNER) == combo ? list : nullptr;
    }
    static int ItemHeight(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0)); }
    // The combo's window is the closed box alone; its list, dropped or not, does not count in this
    // height.
    static int Closed(HWND combo)
    {
        RECT r{};
        GetWindowRect(combo, &r);
        return r.bottom - r.top;
    }
    // Asks for the length first, since CB_GETLBTEXT is given no buffer size. The string gets one
    // extra place for the terminator and is then cut back to n characters. A bad index gives a
    // negative length and the mark <err>.
    static std::u16string Item(HWND combo, int i)
    {
        const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (n < 0) return u"<err>";
        std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    static std::vector<std::u16string> Items(HWND combo)
    {
        std::vector<std::u16string> out;
        const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) out.push_back(Item(combo, i));
        return out;
    }
    // Builds the event by hand and sends it straight to the widget. The angle delta carries the
    // turn: positive scrolls up, negative down, and WHEEL_DELTA is one notch.
    static void Wheel(QWidget* w, QPoint at, int delta)
    {
        QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
};

struct Step {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// The index -1 as a WPARAM. Its meaning depends on the message: no selection for CB_SETCURSEL, the
// end of the list for CB_INSERTSTRING, a search from the first item for the CB_FINDSTRING family,
// and the selection field instead of a list row for the item height messages.
constexpr WPARAM kNone = static_cast<WPARAM>(-1);

// Each row gets its own combo filled with `items`. The steps of `before` run first and their
// notifications are dropped; `result` belongs to `step`, and the fields after it describe the
// combo once `step` is done.
struct MessageCase {
    const char* name;
    DWORD style;
    std::vector<const char16_t*> items;
    std::vector<Step> before;
    Step step;
    LRESULT result;
    // The index expected from CB_GETCURSEL, with -1 for no selection.
    int selection;
    std::u16string text;  // WM_GETTEXT of the combo afterwards
    std::vector<WORD> notifications;
};

// Changes made by message are silent; the rows that expect notifications open or close the list.
// The selection follows its item, so inserting before index 1 moves it to 2, and deleting the
// selected item clears it. Searches start after the given index and wrap: in Alpha, beta, ALPHA, a
// search for alpha from 0 finds 2, and one from 2 comes round to 0. CB_SETCURSEL with -1 answers
// CB_ERR although it does clear the selection.
const MessageCase kMessageCases[] = {
    {"add appends", CBS_DROPDOWN, {u"b", u"a"}, {}, {CB_ADDSTRING, 0, Str(u"c")}, 2, -1, u"", {}},
    {"sorted add ignores case",
     CBS_DROPDOWN | CBS_SORT,
     {u"banana", u"cherry", u"Apple"},
     {},
     {CB_ADDSTRING, 0, Str(u"Blue")},
     2,
     -1,
     u"",
     {}},
    {"insert is never sorted",
     CBS_DROPDOWN | CBS_SORT,
     {u"a", u"b"},
     {},
     {CB_INSERTSTRING, 0, Str(u"z")},
     0,
     -1,
     u"",
     {}},
    {"insert at the end", CBS_DROPDOWN, {u"a"}, {}, {CB_INSERTSTRING, kNone, Str(u"z")}, 1, -1, u"", {}},
    {"insert past the end fails", CBS_DROPDOWN, {u"a"}, {}, {CB_INSERTSTRING, 5, Str(u"z")}, CB_ERR, -1, u"", {}},
    {"insert before the selection moves it",
     CBS_DROPDOWN,
     {u"a", u"b"},
     {{CB_SETCURSEL, 1, 0}},
     {CB_INSERTSTRING, 0, Str(u"z")},
     0,
     2,
     u"b",
     {}},
    {"delete tells the count left", CBS_DROPDOWN, {u"a", u"b", u"c"}, {}, {CB_DELETESTRING, 1, 0}, 2, -1, u"", {}},
    {"delete a bad index", CBS_DROPDOWN, {u"a"}, {}, {CB_DELETESTRING, 3, 0}, CB_ERR, -1, u"", {}},
    {"delete the selection clears it",
     CBS_DROPDOWNLIST,
     {u"a", u"b"},
     {{CB_SETCURSEL, 1, 0}},
     {CB_DELETESTRING, 1, 0},
     1,
     -1,
     u"",
     {}},
    {"set the selection: the edit shows it, nobody is told",
     CBS_DROPDOWN,
     {u"a", u"bee"},
     {},
     {CB_SETCURSEL, 1, 0},
     1,
     1,
     u"bee",
     {}},
    {"select none", CBS_DROPDOWN, {u"a"}, {{CB_SETCURSEL, 0, 0}}, {CB_SETCURSEL, kNone, 0}, CB_ERR, -1, u"", {}},
    {"select out of range", CBS_DROPDOWNLIST, {u"a"}, {}, {CB_SETCURSEL, 4, 0}, CB_ERR, -1, u"", {}},
    {"exact search ignores case",
     CBS_DROPDOWN,
     {u"Alpha", u"beta", u"ALPHA"},
     {},
     {CB_FINDSTRINGEXACT, kNone, Str(u"alpha")},
     0,
     -1,
     u"",
     {}},
    {"exact search starts after the start",
     CBS_DROPDOWN,
     {u"Alpha", u"beta", u"ALPHA"},
     {},
     {CB_FINDSTRINGEXACT, 0, Str(u"alpha")},
     2,
     -1,
     u"",
     {}},
    {"exact search wraps",
     CBS_DROPDOWN,
     {u"Alpha", u"beta", u"ALPHA"},
     {},
     {CB_FINDSTRINGEXACT, 2, Str(u"ALPHA")},
     0,
     -1,
     u"",
     {}},
    {"a prefix is not exact",
     CBS_DROPDOWN,
     {u"Alpha"},
     {},
     {CB_FINDSTRINGEXACT, kNone, Str(u"alp")},
     CB_ERR,
     -1,
     u"",
     {}},
    {"prefix search", CBS_DROPDOWN, {u"Alpha", u"beta"}, {}, {CB_FINDSTRING, kNone, Str(u"BE")}, 1, -1, u"", {}},
    {"Chinese exact search",
     CBS_DROPDOWN,
     {u"电信", u"联通"},
     {},
     {CB_FINDSTRINGEXACT, kNone, Str(u"联通")},
     1,
     -1,
     u"",
     {}},
    {"select a string", CBS_DROPDOWN, {u"Alpha", u"beta"}, {}, {CB_SELECTSTRING, kNone, Str(u"b")}, 1, 1, u"beta", {}},
    {"item data",
     CBS_DROPDOWN,
     {u"a", u"b"},
     {{CB_SETITEMDATA, 1, 0x5150}},
     {CB_GETITEMDATA, 1, 0},
     0x5150,
     -1,
     u"",
     {}},
    {"item data of a bad index", CBS_DROPDOWN, {u"a"}, {}, {CB_SETITEMDATA, 2, 7}, CB_ERR, -1, u"", {}},
    {"text length", CBS_DROPDOWN, {u"你好ab"}, {}, {CB_GETLBTEXTLEN, 0, 0}, 4, -1, u"", {}},
    {"reset empties list, selection and edit",
     CBS_DROPDOWN,
     {u"a", u"b"},
     {{CB_SETCURSEL, 1, 0}},
     {CB_RESETCONTENT, 0, 0},
     CB_OKAY,
     -1,
     u"",
     {}},
    {"a drop-down list's text is its selection",
     CBS_DROPDOWNLIST,
     {u"one", u"two"},
     {{CB_SETCURSEL, 1, 0}},
     {WM_GETTEXTLENGTH, 0, 0},
     3,
     1,
     u"two",
     {}},
    {"setting a drop-down list's text selects the item",
     CBS_DROPDOWNLIST,
     {u"one", u"two"},
     {},
     {WM_SETTEXT, 0, Str(u"TWO")},
     TRUE,
     1,
     u"two",
     {}},
    {"a text not in the list", CBS_DROPDOWNLIST, {u"one"}, {}, {WM_SETTEXT, 0, Str(u"six")}, CB_ERR, -1, u"", {}},
    {"setting a drop-down's text fills its edit",
     CBS_DROPDOWN,
     {u"one"},
     {},
     {WM_SETTEXT, 0, Str(u"free")},
     TRUE,
     -1,
     u"free",
     {}},
    {"upper case list", CBS_DROPDOWN | CBS_UPPERCASE, {}, {}, {CB_ADDSTRING, 0, Str(u"mixed")}, 0, -1, u"", {}},
    {"open", CBS_DROPDOWNLIST, {u"a"}, {}, {CB_SHOWDROPDOWN, TRUE, 0}, TRUE, -1, u"", {CBN_DROPDOWN}},
    {"close without a choice",
     CBS_DROPDOWNLIST,
     {u"a"},
     {{CB_SHOWDROPDOWN, TRUE, 0}},
     {CB_SHOWDROPDOWN, FALSE, 0},
     TRUE,
     -1,
     u"",
     {CBN_SELENDCANCEL, CBN_CLOSEUP}},
    {"closed state", CBS_DROPDOWNLIST, {u"a"}, {}, {CB_GETDROPPEDSTATE, 0, 0}, FALSE, -1, u"", {}},
    {"extended UI", CBS_DROPDOWNLIST, {}, {{CB_SETEXTENDEDUI, TRUE, 0}}, {CB_GETEXTENDEDUI, 0, 0}, TRUE, -1, u"", {}},
};

TEST_F(ComboTest, MessagesAnswerAndNotifyAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        HWND combo = Combo(c.style, c.items);
        ASSERT_NE(combo, nullptr);
        for (const Step& s : c.before) SendMessageW(combo, s.msg, s.wp, s.lp);
        Log().clear();
        EXPECT_EQ(SendMessageW(combo, c.step.msg, c.step.wp, c.step.lp), c.result);
        // A combo without a selection answers CB_ERR, which the table writes as -1.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selection < 0 ? CB_ERR : c.selection);
        EXPECT_EQ(WindowText(combo), c.text);
        EXPECT_EQ(Notifications(parent_, combo), c.notifications);
        DestroyWindow(combo);
    }
}

TEST_F(ComboTest, SortedOrderAndCaseConversionOfTheList)
{
    HWND sorted = Combo(CBS_DROPDOWN | CBS_SORT, {u"banana", u"cherry", u"Apple", u"Blue", u"apple"});
    // Comparing by character code would put Blue ahead of the lower-case words; the list ignores
    // case and sets it between banana and cherry. The two spellings of apple stay in the order
    // they were added.
    EXPECT_EQ(Items(sorted), (std::vector<std::u16string>{u"Apple", u"apple", u"banana", u"Blue", u"cherry"}));
    HWND upper = Combo(CBS_DROPDOWN | CBS_UPPERCASE, {u"mixed Case"});
    EXPECT_EQ(Item(upper, 0), u"MIXED CASE");
    // The case style must reach the edit as well, so that typed text is converted like the items.
    EXPECT_TRUE(GetWindowLongW(GetWindow(upper, GW_CHILD), GWL_STYLE) & ES_UPPERCASE);
    HWND lower = Combo(CBS_DROPDOWN | CBS_LOWERCASE | CBS_AUTOHSCROLL, {u"MIXED"});
    EXPECT_EQ(Item(lower, 0), u"mixed");
    EXPECT_TRUE(GetWindowLongW(GetWindow(lower, GW_CHILD), GWL_STYLE) & ES_LOWERCASE);
    EXPECT_TRUE(GetWindowLongW(GetWindow(lower, GW_CHILD), GWL_STYLE) & ES_AUTOHSCROLL);
}

TEST_F(ComboTest, TheClosedHeightComesFromTheFontAndTheRestIsTheList)
{
    // 13/8 of the font's line height, measured here with the font's own text metrics.
    auto lineHeight = [](HFONT font) {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        DeleteDC(dc);
        return static_cast<int>(tm.tmHeight);
    };
    HWND combo = Combo(CBS_DROPDOWN, {}, 142);
    // Multiplied before dividing, in integers: a line height of 13 would give 169 / 8 = 21.
    const int closed = lineHeight(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) * 13 / 8;
    EXPECT_EQ(Closed(combo), closed);
    // The selection field is the closed box less 3 pixels above and 3 below.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, kNone, 0), closed - 6);
    RECT dropped{}, wr{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    GetWindowRect(combo, &wr);
    EXPECT_EQ(dropped.bottom - dropped.top, 142) << "the created height is box and list";
    EXPECT_EQ(dropped.top, wr.top);

    // A bigger font makes a bigger box; the list keeps its height.
    LOGFONTW lf{};
    // A negative height asks for a character height of 20 rather than a cell height.
    lf.lfHeight = -20;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"Tahoma";
    // The structure was zeroed, so the copied face name is already terminated.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT big = CreateFontIndirectW(&lf);
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    const int bigClosed = lineHeight(big) * 13 / 8;
    EXPECT_GT(bigClosed, closed);
    EXPECT_EQ(Closed(combo), bigClosed);
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The list's share is 142 - closed, and it is carried over unchanged on top of the new box
    // height.
    EXPECT_EQ(dropped.bottom - dropped.top, bigClosed + 142 - closed);
    // Sizing the combo sets the list's height; the box stays closed.
    SetWindowPos(combo, nullptr, 0, 0, 160, bigClosed + 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Closed(combo), bigClosed);
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The size asked for was bigClosed + 60; the box takes what the font needs and the remaining
    // 60 become the list.
    EXPECT_EQ(dropped.bottom - dropped.top, bigClosed + 60);
    // The selection field's height sets the box.
    SendMessageW(combo, CB_SETITEMHEIGHT, kNone, 18);
    // 18 for the field plus the 6 pixels around it.
    EXPECT_EQ(Closed(combo), 24);
    // The combo was told to use this font, so it is destroyed before the font is deleted.
    DestroyWindow(combo);
    DeleteObject(big);
}

TEST_F(ComboTest, TheEditIsTheFirstChildBesideTheButton)
{
    HWND combo = Combo(CBS_DROPDOWN);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    char16_t cls[16] = {};
    GetClassNameW(edit, cls, 16);
    EXPECT_EQ(std::u16string(cls), u"Edit");
    EXPECT_EQ(GetDlgCtrlID(edit), kComboEditId);
    RECT er{}, cr{};
    GetWindowRect(edit, &er);
    GetWindowRect(combo, &cr);
    EXPECT_EQ(er.left - cr.left, 3);
    EXPECT_EQ(er.top - cr.top, 3);
    EXPECT_EQ(cr.bottom - er.bottom, 3);
    // With the scroll bar width of 17 this leaves 19 pixels at the right: 17 for the button and 2
    // for the border.
    EXPECT_EQ(cr.right - er.right, 2 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    // A drop-down list has no edit.
    HWND list = Combo(CBS_DROPDOWNLIST, {}, 100, kId + 1);
    EXPECT_EQ(GetWindow(list, GW_CHILD), nullptr);
}

TEST_F(ComboTest, TheEditsColoursAreAskedThroughTheCombo)
{
    HWND combo = Combo(CBS_DROPDOWN);
    HWND edit = GetWindow(combo, GW_CHILD);
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    bool asked = false;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        // The edit's parent is the combo, yet the request arrives at the combo's own parent. So
        // the combo passes WM_CTLCOLOREDIT on, with lp still naming the edit, and hands the brush
        // back.
        if (h == parent_ && m == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lp) == edit) {
            asked = true;
            *r = reinterpret_cast<LRESULT>(green);
            return true;
        }
        return false;
    };
    SetWindowTextW(combo, u"x");
    const QImage shot = Widget(edit)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(asked);
    // The corner is away from the single letter at the left, so it shows the brush: 150 is 0x96 in
    // the green byte.
    EXPECT_EQ(shot.pixel(shot.width() - 2, shot.height() - 2) & 0xFFFFFF, 0x009600u);
    // The handler refers to locals and to the green brush, so it is taken out before either goes.
    CurrentHandler() = nullptr;
    DestroyWindow(combo);
    DeleteObject(green);
}

// A framework edit that answers its own colour request by reflection, inside a framework combo.
class ReflectingEdit : public CEdit {
public:
    HBRUSH brush = nullptr;
    int asked = 0;
    // Counts the requests, so the test can tell that the brush came through this method and not
    // from elsewhere.
    HBRUSH CtlColor(CDC*, UINT)
    {
        ++asked;
        return brush;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
// The map entry routes the reflected colour request to CtlColor. Without it the class would
// compile, but its method would not be called.
BEGIN_MESSAGE_MAP(ReflectingEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(ComboTest, TheComboObjectReflectsItsEditsColourRequestToTheEditObject)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(parent_));
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    {
        CComboBox combo;
        ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VISIBLE, CRect(10, 10, 170, 150), &parent, kId));
        ReflectingEdit edit;
        edit.brush = red;
        // Takes over the edit that the combo created itself, so both framework objects now stand
        // before real windows: the combo object receives the request and reflects it to this one.
        ASSERT_TRUE(edit.SubclassWindow(::GetWindow(combo.m_hWnd, GW_CHILD)));
        edit.SetWindowText(u"r");
        const QImage shot = Widget(edit.m_hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(edit.asked, 0);
        // 200 is 0xC8, here in the red byte of the pixel.
        EXPECT_EQ(shot.pixel(shot.width() - 2, shot.height() - 2) & 0xFFFFFF, 0xC80000u);
        // The wrapper's calls.
        EXPECT_EQ(combo.AddString(u"一"), 0);
        EXPECT_EQ(combo.AddString(u"二"), 1);
        EXPECT_EQ(combo.SetItemData(1, 42), CB_OKAY);
        EXPECT_EQ(combo.GetItemData(1), 42u);
        EXPECT_EQ(combo.SetCurSel(1), 1);
        EXPECT_EQ(combo.GetCurSel(), 1);
        std::u16string text;
        combo.GetLBText(0, text);
        EXPECT_EQ(text, u"一");
        // -1 begins the search at the first item.
        EXPECT_EQ(combo.FindStringExact(-1, u"二"), 1);
        EXPECT_EQ(combo.GetCount(), 2);
        EXPECT_EQ(combo.GetWindowText(), u"二");
        combo.ResetContent();
        EXPECT_EQ(combo.GetCount(), 0);
        // The edit's window belongs to the combo, so the edit object gives it back before the two
        // objects are destroyed.
        edit.UnsubclassWindow();
    }
    parent.Detach();
    DeleteObject(red);
}

// ---- real input ----------------------------------------------------------------------------------

const std::vector<const char16_t*> kFive{u"zero", u"one", u"two", u"three", u"four"};

TEST_F(ComboTest, AnItemIsChosenWithTheMouse)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kFive);
    QWidget* face = Widget(combo);
    Log().clear();
    // A click on the face opens the list; its release keeps it open.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN}));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), combo);
    // Remembered before Settle, so that an activation caused by showing the list would be seen
    // once pending events have run.
    const HWND active = GetActiveWindow();
    Settle();
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list's showing takes no activation";
    EXPECT_EQ(GetActiveWindow(), active);
    HWND list = ListOf(combo);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_TRUE(GetWindowLongW(list, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT lr{}, cr{};
    GetWindowRect(list, &lr);
    GetWindowRect(combo, &cr);
    EXPECT_EQ(lr.top, cr.bottom) << "under the combo";
    EXPECT_EQ(lr.left, cr.left);
    Log().clear();
    const int ih = ItemHeight(combo);
    // The list has a frame of 1 pixel, so the middle of row 2 is 1 + 2 * ih + ih / 2. With rows of
    // 16 pixels that is y = 41.
    QTest::mouseClick(Widget(list), Qt::LeftButton, {}, QPoint(10, 1 + 2 * ih + ih / 2));
    // CBN_SELCHANGE comes before the closing pair, and CBN_SELENDOK tells the parent that the
    // choice stands.
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(WindowText(combo), u"two");
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), nullptr);

    // Press on the face, drag down and release on an item.
    Log().clear();
    QTest::mousePress(face, Qt::LeftButton, {}, QPoint(20, 8));
    ASSERT_NE(ListOf(combo), nullptr);
    // The drag is sent to the face, so the point is in the combo's coordinates: past the closed
    // box and the list's frame, then to the middle of row 4.
    const QPoint onFour(20, Closed(combo) + 1 + 4 * ih + ih / 2);
    QTest::mouseMove(face, onFour);
    QTest::mouseRelease(face, Qt::LeftButton, {}, onFour);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(Notifications(parent_, combo),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // Choosing the item that is already chosen changes nothing.
    Log().clear();
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseClick(Widget(ListOf(combo)), Qt::LeftButton, {}, QPoint(10, 1 + ih / 2 + (4 - 0) * ih));
    // Item 4 was already selected, so CBN_SELCHANGE is missing while the choice is still confirmed
    // by CBN_SELENDOK.
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboTest, AClickOutsideOrTheFocusLeavingClosesWithoutAChoice)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kFive);
    HWND other = Child(u"Button", u"other", BS_PUSHBUTTON, 200, 10, 80, 24, 99);
    QWidget* face = Widget(combo);
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(20, 8));
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Log().clear();
    // This point is on the parent's empty area, clear of the combo, its list and the other button.
    QTest::mouseClick(Widget(parent_), Qt::LeftButton, {}, QPoint(300, 220));
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(GetCapture(), nullptr);
    // The button of the combo closes an open list too (and does not open it again).
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(150, 8));
    // x = 150 in a combo 160 wide falls on the drop button, which takes up the right edge.
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(150, 8));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The focus going elsewhere.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(20, 8));
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Log().clear();
    SetFocus(other);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The list is cancelled and closed before the parent hears that the focus has left.
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
}

TEST_F(ComboTest, AnItemIsChosenWithTheKeyboard)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kFive);
    SetFocus(combo);
    QWidget* w = Widget(combo);
    Log().clear();
    QTest::keyClick(w, Qt::Key_Down);
    // With nothing selected, the first Down goes to item 0.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Up);
    // From 0, two Downs and one Up go 1, 2, 1.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
    QTest::keyClick(w, Qt::Key_Home);
    // Home went back to zero, so the search for t goes past one and stops at two, ahead of three.
    QTest::keyClick(w, 't');  // the next item starting with "t"
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // Seven keys each moved the selection: three Downs, one Up, End, Home and t. On a closed list
    // each of these reports at once, with no CBN_SELENDOK.
    EXPECT_EQ(Notifications(parent_, combo), std::vector<WORD>(7, CBN_SELCHANGE));

    // F4 opens, arrows move, Enter chooses.
    Log().clear();
    QTest::keyClick(w, Qt::Key_F4);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The list opened on item 2, and Down moved it to 3 before Enter.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Notifications(parent_, combo),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // Alt+Down opens, Esc closes without a choice.
    Log().clear();
    QTest::keyClick(w, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // With the extended interface Down opens and F4 does nothing.
    SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
    QTest::keyClick(w, Qt::Key_F4);
    // This also guards the next step: a list opened by F4 would change what Down does.
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Escape);
}

TEST_F(ComboTest, TheEditOfADropDownPassesTheListKeysToTheCombo)
{
    HWND combo = Combo(CBS_DROPDOWN, kFive);
    SetFocus(combo);
    HWND edit = GetWindow(combo, GW_CHILD);
    EXPECT_EQ(GetFocus(), edit) << "the combo gives the focus to its edit";
    QWidget* w = Widget(edit);
    Log().clear();
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Down);
    // Two Downs from no selection reach item 1, and the edit takes its text.
    EXPECT_EQ(WindowText(combo), u"one");
    QTest::keyClick(w, Qt::Key_F4);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(WindowText(combo), u"two");
    // Alt+Up opens a closed list just as Alt+Down does.
    QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Notifications(parent_, combo),
              (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP,
                                 CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // The edit of an open combo wants Enter and Esc from the dialog keys.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // WM_GETDLGCODE receives the key's message through lParam, so one is put together by hand.
    // While the list is open the edit must claim Enter, or a dialog would take it for its default
    // button; once closed, it must let the key go.
    MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(SendMessageW(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageW(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
}

TEST_F(ComboTest, TheWheelSelectsOnAClosedComboAndScrollsAnOpenList)
{
    std::vector<const char16_t*> many;
    static const std::u16string names[30] = {u"a0",  u"a1",  u"a2",  u"a3",  u"a4",  u"a5",  u"a6",  u"a7",
                                             u"a8",  u"a9",  u"a10", u"a11", u"a12", u"a13", u"a14", u"a15",
                                             u"a16", u"a17", u"a18", u"a19", u"a20", u"a21", u"a22", u"a23",
                                             u"a24", u"a25", u"a26", u"a27", u"a28", u"a29"};
    // The combo is given pointers into `names`, which outlives it.
    for (const auto& n : names) many.push_back(n.c_str());
    HWND combo = Combo(CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL, many, 100);
    SetFocus(combo);
    QWidget* w = Widget(combo);
    Wheel(w, QPoint(20, 8), -WHEEL_DELTA);
    // The first notch down from no selection picks item 0, as the Down key does.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    Wheel(w, QPoint(20, 8), -WHEEL_DELTA);
    Wheel(w, QPoint(20, 8), -WHEEL_DELTA);
    Wheel(w, QPoint(20, 8), WHEEL_DELTA);
    // Two more notches down and one up go 1, 2, 1.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = ListOf(combo);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) << "more items than rows: a scroll bar";
    const LRESULT top = SendMessageW(combo, CB_GETTOPINDEX, 0, 0);
    Wheel(Widget(list), QPoint(10, 10), -WHEEL_DELTA);
    // One notch moves the list by three rows, and the scroll bar's position follows the top index.
    EXPECT_EQ(SendMessageW(combo, CB_GETTOPINDEX, 0, 0), top + 3);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top + 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "scrolling chooses nothing";
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboTest, AShortListShowsItsScrollBarOnlyWithDisableNoScroll)
{
    for (DWORD extra : {DWORD{0}, DWORD{CBS_DISABLENOSCROLL}}) {
        SCOPED_TRACE(extra);
        HWND combo = Combo(CBS_DROPDOWNLIST | extra, {u"a", u"b"});
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        HWND list = ListOf(combo);
        ASSERT_NE(list, nullptr);
        // Two items fit without scrolling, so the bar appears only when CBS_DISABLENOSCROLL asks
        // for it to stay.
        EXPECT_EQ((GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0, extra != 0);
        // The list is as high as its two items (and its frame), not as the room it was given.
        RECT r{};
        GetWindowRect(list, &r);
        // Two rows plus one pixel of frame above and below.
        EXPECT_EQ(r.bottom - r.top, 2 * ItemHeight(combo) + 2);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        DestroyWindow(combo);
    }
}

TEST_F(ComboTest, HoveringHighlightsAndEnterChoosesIt)
{
    HWND combo = Combo(CBS_DROPDOWNLIST, kFive);
    QTest::mouseClick(Widget(combo), Qt::LeftButton, {}, QPoint(20, 8));
    HWND list = ListOf(combo);
    ASSERT_NE(list, nullptr);
    const int ih = ItemHeight(combo);
    // No mouse button is held here: the pointer merely rests in the middle of row 3. Enter then
    // goes to the combo, not the list, and takes the highlighted row.
    HoverTo(Widget(list), QPoint(20, 1 + 3 * ih + ih / 2));
    QTest::keyClick(Widget(combo), Qt::Key_Return);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
}

TEST_F(ComboTest, ASimpleComboShowsItsListBelowTheEdit)
{
    HWND combo = Combo(CBS_SIMPLE, kFive, 120);
    RECT cr{};
    GetWindowRect(combo, &cr);
    EXPECT_EQ(cr.bottom - cr.top, 120) << "a simple combo keeps its height";
    HWND edit = GetWindow(combo, GW_CHILD);
    // The list of a simple combo is a child placed right after the edit, so it is reached as a
    // sibling and not through the capture.
    HWND list = GetWindow(edit, GW_HWNDNEXT);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    Log().clear();
    const int ih = ItemHeight(combo);
    QTest::mouseClick(Widget(list), Qt::LeftButton, {}, QPoint(10, ih + ih / 2));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(WindowText(combo), u"one");
    // Nothing dropped down, so neither CBN_SELENDOK nor CBN_CLOSEUP is sent. CBN_SETFOCUS comes
    // first because the click also brings the focus into the combo.
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SETFOCUS, CBN_SELCHANGE}));
}

TEST_F(ComboTest, ChineseTextCommittedIntoTheEditSelectsTheItem)
{
    HWND combo = Combo(CBS_DROPDOWN, {u"你好", u"再见"});
    SetFocus(combo);
    HWND edit = GetWindow(combo, GW_CHILD);
    // Selects the whole edit, so the committed text replaces its content.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Log().clear();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你好"));
    QApplication::sendEvent(Widget(edit), &commit);
    EXPECT_EQ(WindowText(combo), u"你好");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "the text is an item's";
    // The edit's text brought the selection here, so the parent gets the two edit notifications
    // and no CBN_SELCHANGE.
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
    QTest::keyClick(Widget(edit), Qt::Key_Backspace);
    // One character is left, which matches no item in full, so the selection is dropped again.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ComboTest, FocusIsToldOnceForTheComboAndItsEdit)
{
    HWND combo = Combo(CBS_DROPDOWN, kFive);
    HWND other = Child(u"Button", u"other", BS_PUSHBUTTON, 200, 10, 80, 24, 99);
    Log().clear();
    QTest::mouseClick(Widget(GetWindow(combo, GW_CHILD)), Qt::LeftButton, {}, QPoint(5, 5));
    // The click has already put the focus in the edit. Giving it to the combo passes it on to that
    // same edit, so the parent must see neither a second CBN_SETFOCUS nor a CBN_KILLFOCUS in
    // between.
    SetFocus(combo);
    SetFocus(other);
    EXPECT_EQ(Notifications(parent_, combo), (std::vector<WORD>{CBN_SETFOCUS, CBN_KILLFOCUS}));
}

}  // namespace
