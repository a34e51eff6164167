// The system list view: a table of (message, parameters, result, notifications) over the LVM_
// messages on a report list, the values callers keep (whole pointers, sorting by the caller's
// compare function), the header made in WM_CREATE after the window's object is attached, a
// subclass seeing every LVM_ message of the framework's wrapper, reflected notifications, painting
// into a caller's context, a hidden list's notifications, then real input: clicks, modifier
// clicks, double and right clicks, a drag, the keyboard, the scroll bars and the wheel, hot
// tracking and the hover, the other views; hostile messages last. Positions come from the list
// (LVM_GETITEMRECT, LVM_GETSUBITEMRECT), never from font metrics.
#include "control_test_util.h"

#include "platform/base/clock.h"
#include "platform/ui/list_ctrl.h"

#include <QDir>

#include <climits>
#include <cstdint>
#include <functional>

namespace {

constexpr int kId = 41;

// One WM_NOTIFY the parent got, copied while it was sent (the record is gone afterwards).
struct Note {
    UINT code = 0;
    HWND from = nullptr;
    UINT_PTR id = 0;
    // -2 marks a note whose record was not read as a list record. -1 could not serve, since the
    // list itself sends it for "no item".
    int item = -2;
    int sub = -2;
    UINT oldState = 0;
    UINT newState = 0;
    UINT changed = 0;
    LPARAM lParam = 0;
    POINT pt{0, 0};
    WORD key = 0;
};

class ListTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Without an answer the message is only recorded and goes on as unhandled. With one, the
        // handler claims the message and its result goes back to the list, which is how the tests
        // refuse a change or act in the middle of a notification.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            if (h != parent_ || m != WM_NOTIFY) return false;
            const auto* nm = reinterpret_cast<const NMHDR*>(l);
            Note n;
            n.code = nm->code;
            n.from = nm->hwndFrom;
            n.id = nm->idFrom;
            // Only these codes are read as NMLISTVIEW. Other notifications come with other or
            // shorter records, so reading the item fields from them would read past their end. A
            // new code goes into this list only if its record starts with those fields.
            const bool listRecord = nm->code == LVN_ITEMCHANGING || nm->code == LVN_ITEMCHANGED ||
                                    nm->code == LVN_INSERTITEM || nm->code == LVN_DELETEITEM ||
                                    nm->code == LVN_DELETEALLITEMS || nm->code == LVN_COLUMNCLICK ||
                                    nm->code == LVN_BEGINDRAG || nm->code == LVN_HOTTRACK;
            const bool activate =
                nm->code == NM_CLICK || nm->code == NM_DBLCLK || nm->code == NM_RCLICK || nm->code == LVN_ITEMACTIVATE;
            if (listRecord || activate) {
                // NMITEMACTIVATE starts as NMLISTVIEW does.
                const auto* lv = reinterpret_cast<const NMLISTVIEW*>(l);
                n.item = lv->iItem;
                n.sub = lv->iSubItem;
                n.oldState = lv->uOldState;
                n.newState = lv->uNewState;
                n.changed = lv->uChanged;
                n.lParam = lv->lParam;
                n.pt = lv->ptAction;
            }
            if (nm->code == LVN_KEYDOWN) n.key = reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey;
            // Stored before the answer runs, so a notification is on record even if its answer
            // refuses the change or destroys the list.
            notes.push_back(n);
            if (answer) {
                *r = answer(nm);
                return true;
            }
            return false;
        };
    }

    // A report list with three columns and `rows` items "item i" / "a i" / "b i", value 1000 + i.
    HWND Report(DWORD style = 0, int rows = 10, int width = 280, int height = 200)
    {
        // The columns are 100, 80 and 80 wide, 260 together, so at the default width of 280 a
        // strip stays free on their right. Several tests point into it.
        HWND list = Child(WC_LISTVIEWW, u"", LVS_REPORT | WS_TABSTOP | style, 10, 10, width, height, kId);
        EXPECT_NE(list, nullptr);
        Column(list, 0, u"名称", 100);
        Column(list, 1, u"A", 80);
        Column(list, 2, u"B", 80);
        for (int i = 0; i < rows; ++i) Insert(list, i, u"item " + Num(i), 1000 + i);
        for (int i = 0; i < rows; ++i) {
            SetText(list, i, 1, u"a " + Num(i));
            SetText(list, i, 2, u"b " + Num(i));
        }
        // The notifications of the filling are dropped here, so a test starts with an empty
        // record.
        notes.clear();
        Settle();
        return list;
    }
    // Widening char by char is enough because the digits and the minus sign are plain ASCII.
    static std::u16string Num(int i)
    {
        const std::string s = std::to_string(i);
        return std::u16string(s.begin(), s.end());
    }
    // The text comes by value because the record wants a writable pointer. The copy lives until
    // SendMessageW has returned.
    static void Column(HWND list, int at, std::u16string text, int width, int fmt = LVCFMT_LEFT)
    {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.fmt = fmt;
        c.cx = width;
        c.pszText = text.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
    }
    // Returns what the list answers: the index the item really got, which can differ from the one
    // asked for, or -1 when it was refused.
    static LRESULT Insert(HWND list, int at, std::u16string text, LPARAM value)
    {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = text.data();
        it.lParam = value;
        return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    // LVM_SETITEMTEXTW takes the item's index in wParam and reads the sub-item and the text from
    // the record, so no mask and no iItem are set.
    static LRESULT SetText(HWND list, int item, int sub, std::u16string text)
    {
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = text.data();
        return SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    }
    static std::u16string Text(HWND list, int item, int sub = 0)
    {
        char16_t buffer[128] = {};
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = buffer;
        it.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        return buffer;
    }
    // A missing item gives -1, which looks the same as an item whose stored value is -1. The tests
    // therefore use other values.
    static LPARAM Value(HWND list, int item)
    {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = item;
        return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? it.lParam : -1;
    }
    static UINT State(HWND list, int item)
    {
        return static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, item, 0xFFFF));
    }
    static bool Selected(HWND list, int item) { return State(list, item) & LVIS_SELECTED; }
    // LVM_GETNEXTITEM searches after the index given, so -1 begins with the first item and each
    // find is the next start. With 4 and 6 selected the loop goes -1, 4, 6 and ends on the answer
    // -1.
    static std::vector<int> SelectedItems(HWND list)
    {
        std::vector<int> out;
        for (int i = -1;
             (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    static RECT ItemRect(HWND list, int item, int code = LVIR_BOUNDS)
    {
        // The message reads the kind of rectangle from the left member and then overwrites the
        // whole record. If it fails, the caller gets the code back as the left edge.
        RECT r{code, 0, 0, 0};
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // A cell (sub-item 0: the label, since its bounds are the whole row's).
    static RECT CellRect(HWND list, int item, int sub)
    {
        // On the way in, left holds the kind of rectangle and top the sub-item's index. Both are
        // replaced by coordinates.
        RECT r{sub == 0 ? LVIR_LABEL : LVIR_BOUNDS, sub, 0, 0};
        SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static QPoint Mid(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // A point of the client area as the list's widget has it (inside its frame).
    static QPoint InWidget(HWND h, QPoint client)
    {
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        RECT wr{};
        GetWindowRect(h, &wr);
        return client + QPoint(origin.x - wr.left, origin.y - wr.top);
    }
    // Takes client coordinates, as the rectangle helpers give them, and lets the list settle
    // before the caller looks at its state or the notes.
    void Click(HWND list, QPoint client, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Widget(list), button, mods, InWidget(list, client));
        Settle();
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> out;
        for (const Note& n : notes) out.push_back(n.code);
        return out;
    }
    std::vector<UINT> CodesWithout(std::initializer_list<UINT> skip) const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            if (std::find(skip.begin(), skip.end(), n.code) == skip.end()) out.push_back(n.code);
        return out;
    }
    // Searches from the newest note back, null when there is none. The pointer goes into notes, so
    // it must not be used after the vector is cleared or another notification has come in.
    const Note* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    int CountOf(UINT code) const
    {
        return static_cast<int>(
            std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.code == code; }));
    }

    std::vector<Note> notes;
    // Runs while the list is still waiting in its SendMessage, so it may read the record and may
    // even change or destroy the list. Empty means that notifications are only recorded.
    std::function<LRESULT(const NMHDR*)> answer;
};

// Gets the items' values, not their indexes. It compares instead of subtracting because the
// difference of two pointer-sized values need not fit an int.
int CompareDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }

TEST_F(ListTest, MessagesAsTheTableSays)
{
    HWND list = Report(0, 5);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    std::u16string text = u"新的";
    // These records are shared by the cases below through reference captures: one case fills them
    // and later ones read or change them.
    LVITEMW item{};
    LVITEMW state{};
    RECT rect{};
    LVHITTESTINFO hit{};
    struct Case {
        const char* name;
        std::function<LRESULT()> send;
        LRESULT result;
        std::vector<UINT> codes;
    };
    // The cases are steps of one story on one list, not independent checks. Each starts from what
    // the one before left, so adding, removing or moving a case changes the indexes and counts
    // expected further down.
    const Case cases[] = {
        {"count", [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }, 5, {}},
        {"insert in the middle",
         [&] {
             // The new item takes index 2 and the former items 2 to 4 move down by one, which is
             // why "item 2" is looked for at 3 afterwards.
             item = LVITEMW{};
             item.mask = LVIF_TEXT | LVIF_PARAM;
             item.iItem = 2;
             item.pszText = text.data();
             item.lParam = 77;
             return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         2,
         {LVN_INSERTITEM}},
        {"insert past the end goes to the end",
         [&] {
             // The record still has the text and value of the case before. With six items in the
             // list the index 1000 is brought down to 6, the new last place.
             item.iItem = 1000;
             return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         6,
         {LVN_INSERTITEM}},
        {"the items after moved", [&] { return static_cast<LRESULT>(Text(list, 3) == u"item 2"); }, 1, {}},
        {"a sub-item of the new item is empty", [&] { return static_cast<LRESULT>(Text(list, 2, 1).empty()); }, 1, {}},
        {"set a sub-item text", [&] { return SetText(list, 2, 2, u"第三列"); }, TRUE, {}},
        {"read back", [&] { return static_cast<LRESULT>(Text(list, 2, 2) == u"第三列"); }, 1, {}},
        {"set the item's own text notifies",
         [&] {
             item = LVITEMW{};
             item.mask = LVIF_TEXT;
             item.iItem = 0;
             item.pszText = text.data();
             return SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         TRUE,
         {LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
        {"select item 1",
         [&] {
             // Both bits go in one message and so give one pair of notifications. The record stays
             // filled for the next case, which sends it again and must cause none.
             state = LVITEMW{};
             state.state = LVIS_SELECTED | LVIS_FOCUSED;
             state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
             return SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
         },
         TRUE,
         {LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
        {"the same state again: nothing",
         [&] { return SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)); },
         TRUE,
         {}},
        {"state reads back", [&] { return SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED); }, LVIS_SELECTED, {}},
        {"focus moves: the old item lets go first",
         [&] {
             // Only the focus bit is in the mask, so item 1 keeps its selection while the focus
             // goes from 1 to 4. Two items change, which makes two pairs.
             state.state = LVIS_FOCUSED;
             state.stateMask = LVIS_FOCUSED;
             return SendMessageW(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&state));
         },
         TRUE,
         {LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
        {"the focused item",
         [&] { return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED); },
         4,
         {}},
        {"the selected item",
         [&] { return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); },
         1,
         {}},
        {"no selected item after it", [&] { return SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED); }, -1, {}},
        {"the next item of any state", [&] { return SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_ALL); }, 2, {}},
        {"the item above", [&] { return SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_ABOVE); }, 0, {}},
        {"selected count", [&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0); }, 1, {}},
        {"refused change",
         [&] {
             // The parent's non-zero answer to LVN_ITEMCHANGING stops the change, so no
             // LVN_ITEMCHANGED follows and the message returns FALSE. The answer is removed before
             // the case ends, or the cases below would be refused too.
             answer = [](const NMHDR* nm) -> LRESULT { return nm->code == LVN_ITEMCHANGING ? 1 : 0; };
             state.state = LVIS_SELECTED;
             state.stateMask = LVIS_SELECTED;
             const LRESULT r = SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
             answer = nullptr;
             return r;
         },
         FALSE,
         {LVN_ITEMCHANGING}},
        {"still one selected", [&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0); }, 1, {}},
        {"delete item 0", [&] { return SendMessageW(list, LVM_DELETEITEM, 0, 0); }, TRUE, {LVN_DELETEITEM}},
        {"the selection moved up with its item",
         [&] { return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); },
         0,
         {}},
        {"count after", [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }, 6, {}},
        {"item rectangle",
         [&] {
             // The rectangle of item 1 is kept for the next cases. Its width is that of the
             // columns, 100 + 80 + 80 = 260, not that of the list.
             rect = RECT{LVIR_BOUNDS, 0, 0, 0};
             return SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect));
         },
         TRUE,
         {}},
        {"a row spans the columns", [&] { return static_cast<LRESULT>(rect.right - rect.left); }, 260, {}},
        {"rows start under the header",
         [&] {
             // The header is a child at the top of the list, so its height is the client
             // coordinate where row 0 has to begin. The second part checks that row 1 follows
             // without a gap.
             RECT hr{};
             GetWindowRect(header, &hr);
             const RECT first = ItemRect(list, 0);
             return static_cast<LRESULT>(first.top == hr.bottom - hr.top && rect.top == first.bottom);
         },
         1,
         {}},
        {"hit test on the label",
         [&] {
             hit = LVHITTESTINFO{};
             hit.pt = POINT{rect.left + 20, (rect.top + rect.bottom) / 2};
             return SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         1,
         {}},
        {"on the label", [&] { return static_cast<LRESULT>(hit.flags); }, LVHT_ONITEMLABEL, {}},
        {"a sub-item is no item without full-row selection",
         [&] {
             // 150 lies in column 1, which covers 100 to 180. The y stays from the case before, in
             // the middle of row 1.
             hit.pt.x = rect.left + 150;
             return SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         -1,
         {}},
        {"but the sub-item hit test finds its cell",
         [&] {
             return SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == 1 && hit.iSubItem == 1;
         },
         1,
         {}},
        {"right of the columns: nothing",
         [&] {
             // The columns end at 260, so 270 is still inside the list but belongs to no cell.
             hit.pt.x = rect.left + 270;
             return SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         -1,
         {}},
        {"in the header: above the items",
         [&] {
             hit.pt = POINT{10, 2};
             SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
             return static_cast<LRESULT>(hit.flags);
         },
         LVHT_ABOVE,
         {}},
        {"top index", [&] { return SendMessageW(list, LVM_GETTOPINDEX, 0, 0); }, 0, {}},
        {"column width from the header", [&] { return SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0); }, 80, {}},
        {"set it", [&] { return SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 50); }, TRUE, {}},
        {"the header has it",
         [&] {
             // The width is asked of the header itself, to show that the list and its header do
             // not keep two different numbers.
             HDITEMW hi{};
             hi.mask = HDI_WIDTH;
             SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&hi));
             return static_cast<LRESULT>(hi.cxy);
         },
         50,
         {}},
        {"sort with the caller's function",
         [&] { return SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareDescending)); },
         TRUE,
         {}},
        {"the largest value first", [&] { return Value(list, 0); }, 1004, {}},
        {"colours",
         [&] {
             SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, RGB(1, 2, 3));
             SendMessageW(list, LVM_SETBKCOLOR, 0, CLR_NONE);
             SendMessageW(list, LVM_SETTEXTCOLOR, 0, RGB(9, 8, 7));
             // The three colours are separate settings. They are read back only after all are set,
             // so one overwriting another would show.
             return static_cast<LRESULT>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0) == RGB(1, 2, 3) &&
                                         SendMessageW(list, LVM_GETBKCOLOR, 0, 0) == CLR_NONE &&
                                         SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0) == RGB(9, 8, 7));
         },
         1,
         {}},
        {"extended styles answer the old ones",
         [&] { return SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT); },
         0,
         {}},
        {"a masked change",
         [&] {
             // A non-zero wParam limits the change to the bits it names: track-select is cleared
             // and full-row selection stays. The case before passed 0, which replaces the whole
             // set.
             SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_TRACKSELECT, 0);
             return SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
         },
         LVS_EX_FULLROWSELECT,
         {}},
        {"full-row selection makes the sub-item hit",
         [&] {
             // The sort moved items but not rows, so the old rectangle still fits row 1. Column 1
             // is now 50 wide, so 150 falls in column 2, which is a sub-item as well.
             hit.pt = POINT{rect.left + 150, (rect.top + rect.bottom) / 2};
             return SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         1,
         {}},
        {"delete a column", [&] { return SendMessageW(list, LVM_DELETECOLUMN, 1, 0); }, TRUE, {}},
        {"its texts went with it", [&] { return static_cast<LRESULT>(Text(list, 0, 1) == u"b 4"); }, 1, {}},
        {"the header too", [&] { return SendMessageW(header, HDM_GETITEMCOUNT, 0, 0); }, 2, {}},
        {"column 0 stays while others are there",
         [&] { return SendMessageW(list, LVM_DELETECOLUMN, 0, 0); },
         FALSE,
         {}},
        {"delete all",
         [&] { return SendMessageW(list, LVM_DELETEALLITEMS, 0, 0); },
         TRUE,
         {LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM,
          LVN_DELETEITEM}},
        {"empty", [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }, 0, {}},
    };
    // Notes are cleared before each case, so the codes compared are those of that one message in
    // the order they were sent. The sender and the id must be the list's on all of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        EXPECT_EQ(c.send(), c.result);
        EXPECT_EQ(Codes(), c.codes);
        for (const Note& n : notes) {
            EXPECT_EQ(n.from, list);
            EXPECT_EQ(n.id, static_cast<UINT_PTR>(kId));
        }
    }
}

TEST_F(ListTest, NotificationsCarryTheItemAndItsChange)
{
    HWND list = Report(0, 3);
    LVITEMW st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&st));
    // The pointer is used up before notes is cleared below. The value 1002 is that of item 2, as
    // Report gives 1000 plus the index.
    const Note* changed = Last(LVN_ITEMCHANGED);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->item, 2);
    EXPECT_EQ(changed->oldState, 0u);
    EXPECT_EQ(changed->newState, LVIS_SELECTED);
    EXPECT_EQ(changed->changed, LVIF_STATE);
    EXPECT_EQ(changed->lParam, 1002);
    notes.clear();
    SendMessageW(list, LVM_DELETEITEM, 1, 0);
    ASSERT_NE(Last(LVN_DELETEITEM), nullptr);
    EXPECT_EQ(Last(LVN_DELETEITEM)->item, 1);
    EXPECT_EQ(Last(LVN_DELETEITEM)->lParam, 1001);
    // A parent that answers LVN_DELETEALLITEMS non-zero is spared the item by item.
    notes.clear();
    // Two items are still there, yet only the one notification comes. With an answer of 0 each of
    // them would be told as well.
    answer = [](const NMHDR* nm) -> LRESULT { return nm->code == LVN_DELETEALLITEMS ? 1 : 0; };
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(Codes(), std::vector<UINT>{LVN_DELETEALLITEMS});
    answer = nullptr;
    // Items left when the window goes are told as deleted.
    Insert(list, 0, u"x", 5);
    Insert(list, 1, u"y", 6);
    notes.clear();
    // No message asked for a deletion here. The parent still gets the chance to free what the
    // items' values point to.
    DestroyWindow(list);
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
}

TEST_F(ListTest, CallersKeepTheirValuesWhole)
{
    CWnd parent;
    // The object only borrows the fixture's window. It has to be detached at the end, since a CWnd
    // that goes away while attached destroys its window.
    ASSERT_TRUE(parent.Attach(parent_));
    CListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10, 250, 200), &parent, kId));
    list.InsertColumn(0, u"用户号码", LVCFMT_CENTER, 120);
    // Both halves of the 64 bits are filled, so a value cut to 32 bits on its way would no longer
    // compare equal. The top bit is clear, which makes the value positive as an LPARAM and its
    // complement negative.
    const DWORD_PTR big = (static_cast<DWORD_PTR>(0x12345678u) << 32) | 0x9ABCDEF0u;
    EXPECT_EQ(list.InsertItem(0, u"1001"), 0);
    EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, u"1002", 0, 0, 0, static_cast<LPARAM>(big)), 1);
    EXPECT_TRUE(list.SetItemData(0, ~big));
    EXPECT_EQ(list.GetItemData(0), ~big);
    EXPECT_EQ(list.GetItemData(1), big);
    EXPECT_EQ(list.GetItemData(7), 0u) << "a missing item has no value";
    EXPECT_EQ(list.GetItemText(1, 0), u"1002");
    // Room for three characters means two and the terminator, so "1002" becomes "10" and the
    // answer is the 2 characters copied.
    char16_t small[3] = {};
    EXPECT_EQ(list.GetItemText(1, 0, small, 3), 2) << "cut to the buffer, terminated";
    EXPECT_EQ(std::u16string(small), u"10");
    LVCOLUMNW column{};
    char16_t caption[16] = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.pszText = caption;
    column.cchTextMax = 16;
    ASSERT_TRUE(list.GetColumn(0, &column));
    EXPECT_EQ(column.fmt, LVCFMT_CENTER);
    EXPECT_EQ(column.cx, 120);
    EXPECT_EQ(std::u16string(caption), u"用户号码");
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 1);
    // In descending order the positive value comes first, so "1002" moves to row 0 and the
    // complement goes to row 1 together with its item.
    EXPECT_TRUE(list.SortItems(&CompareDescending, 0));
    EXPECT_EQ(list.GetItemText(0, 0), u"1002") << "as signed values ~big is below 0";
    EXPECT_EQ(list.GetItemData(1), ~big);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    list.DestroyWindow();
    parent.Detach();
}

// A list object that counts the LVM_ messages its window gets and hears its header being made.
class WatchedList : public CListCtrl {
public:
    // The LVM_ messages in the order they came, recorded before the list handles them.
    std::vector<UINT> lvm;
    std::vector<std::u16string> madeChildren;
    std::vector<int> madeIds;
    CHeaderCtrl header;  // takes over the list's header when it is made

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= LVM_FIRST && message < LVM_FIRST + 0x100) lvm.push_back(message);
        // WM_PARENTNOTIFY has the event in the low word of wParam, the child's id in the high word
        // and the child's handle in lParam. It reaches this override during the list's own
        // creation because the object is attached to the window by then.
        if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE) {
            char16_t cls[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(lParam), cls, 64);
            madeChildren.push_back(cls);
            madeIds.push_back(HIWORD(wParam));
            // Taken over only once and only for the header's class. Attaching an object that
            // already has a window would be an error.
            if (std::u16string(cls) == u"SysHeader32" && !header.m_hWnd)
                header.SubclassWindow(reinterpret_cast<HWND>(lParam));
        }
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ListTest, TheHeaderIsMadeInCreateAndTheSubclassSeesEveryMessage)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(parent_));
    {
        // The inner block ends the list and the header object inside it before the parent is
        // detached.
        WatchedList list;
        ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10, 250, 200), &parent, kId));
        EXPECT_EQ(list.madeChildren, std::vector<std::u16string>{u"SysHeader32"});
        EXPECT_EQ(list.madeIds, std::vector<int>{0}) << "the header's id is 0";
        EXPECT_EQ(list.GetHeaderCtrl(), &list.header) << "the subclass is what the list hands out";
        // Drops what Create itself sent, so the comparison below starts with the first wrapper
        // call.
        list.lvm.clear();
        // Each wrapper call must arrive as exactly one message, in the order of the calls. Reading
        // and writing an item's value go through the general LVM_GETITEMW and LVM_SETITEMW, and
        // DeleteAllItems sends its message even though the list is empty by then.
        list.InsertColumn(0, u"c", LVCFMT_LEFT, 60);
        list.InsertItem(0, u"a");
        list.SetItemData(0, 5);
        list.GetItemData(0);
        list.SetItemText(0, 0, u"b");
        list.GetItemText(0, 0);
        list.SortItems(&CompareDescending, 0);
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        list.EnsureVisible(0, FALSE);
        list.DeleteItem(0);
        list.DeleteAllItems();
        EXPECT_EQ(list.lvm, (std::vector<UINT>{LVM_INSERTCOLUMNW, LVM_INSERTITEMW, LVM_SETITEMW, LVM_GETITEMW,
                                               LVM_SETITEMTEXTW, LVM_GETITEMTEXTW, LVM_SORTITEMS, LVM_SETITEMSTATE,
                                               LVM_ENSUREVISIBLE, LVM_DELETEITEM, LVM_DELETEALLITEMS}));
        list.DestroyWindow();
    }
    parent.Detach();
}

// A header that places itself (at the top, a height of its own) and keeps a dragged column at
// most 50 wide, as a skinned header does, and a list that gives its header such an object when
// it hears the header being made.
class PlacedHeader : public CHeaderCtrl {
public:
    // The record is changed before the move takes place, so the header stays at the top and 30
    // high whatever the list asks for. x and the width are left alone, so the list still decides
    // those.
    void OnWindowPosChanging(WINDOWPOS* pos)
    {
        pos->y = 0;
        pos->cy = 30;
    }
    // The width in the record is the one that will be applied, so lowering it here changes the end
    // of the drag. pitem is checked first because a header record can come without an item. The
    // result 0 lets the drag end normally.
    void OnEndTrack(NMHDR* nm, LRESULT* r)
    {
        auto* h = reinterpret_cast<NMHEADERW*>(nm);
        if (h->pitem && h->pitem->cxy > 50) h->pitem->cxy = 50;
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PlacedHeader, CHeaderCtrl)
ON_WM_WINDOWPOSCHANGING()
ON_NOTIFY_REFLECT(HDN_ENDTRACKW, OnEndTrack)
END_MESSAGE_MAP()

class ListWithPlacedHeader : public CListCtrl {
public:
    PlacedHeader header;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The class is asked for only when a child with id 0 was made and the header object has no
        // window yet.
        if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && HIWORD(wParam) == 0 && !header.m_hWnd) {
            char16_t cls[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(lParam), cls, 64);
            if (std::u16string(cls) == u"SysHeader32") header.SubclassWindow(reinterpret_cast<HWND>(lParam));
        }
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ListTest, ASubclassedHeaderPlacesItselfAndCutsADraggedColumn)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(parent_));
    {
        ListWithPlacedHeader list;
        ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10, 290, 210), &parent, kId));
        // The remaining checks only mean something if the list hands out this header object, so
        // the test stops here otherwise.
        ASSERT_EQ(list.GetHeaderCtrl(), &list.header);
        list.InsertColumn(0, u"名称", LVCFMT_LEFT, 40);
        list.InsertColumn(1, u"号码", LVCFMT_LEFT, 60);
        for (int i = 0; i < 5; ++i) list.InsertItem(i, u"行");
        Settle();
        RECT hr{};
        list.header.GetWindowRect(&hr);
        EXPECT_EQ(hr.bottom - hr.top, 30);
        EXPECT_EQ(ItemRect(list.m_hWnd, 0).top, 30) << "the rows start under the header where it put itself";
        // A drag of the first divider by 40 ends at the header's cut of 50; the rows follow.
        notes.clear();
        RECT first{};
        list.header.GetItemRect(0, &first);
        // One pixel left of the edge between the two columns, in the middle of a header 30 high,
        // where a press takes hold of the divider. The column is 40 wide, so a drag of 40 would
        // make it 80 without the header's limit.
        const QPoint divider(first.right - 1, 15);
        QWidget* w = Widget(list.header.m_hWnd);
        QTest::mousePress(w, Qt::LeftButton, {}, divider);
        QTest::mouseMove(w, divider + QPoint(40, 0));
        QTest::mouseRelease(w, Qt::LeftButton, {}, divider + QPoint(40, 0));
        Settle();
        EXPECT_EQ(list.GetColumnWidth(0), 50);
        // The second column's cell starts where the first column now ends, which shows that the
        // rows use the limited width and not the dragged one.
        EXPECT_EQ(CellRect(list.m_hWnd, 0, 1).left, 50);
        EXPECT_TRUE(notes.empty()) << "the header tells the list, not the list's parent";
        list.DestroyWindow();
    }
    parent.Detach();
}

// A list object that handles its own item changes and clicks (the parent's reflection).
class ReflectingList : public CListCtrl {
public:
    std::vector<UINT> heard;
    // The result has to be set because it is what the list gets as its answer. 0 lets the list
    // carry on as usual.
    void OnChanged(NMHDR*, LRESULT* r)
    {
        heard.push_back(LVN_ITEMCHANGED);
        *r = 0;
    }
    void OnClicked(NMHDR*, LRESULT* r)
    {
        heard.push_back(NM_CLICK);
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectingList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnChanged)
ON_NOTIFY_REFLECT(NM_CLICK, OnClicked)
END_MESSAGE_MAP()

TEST_F(ListTest, ItemChangesAndClicksAreReflected)
{
    CWnd parent;
    // The parent is subclassed here and not just attached: reflection needs the parent's WM_NOTIFY
    // to run through the CWnd, which hands it back to the child's object.
    ASSERT_TRUE(parent.SubclassWindow(parent_));
    ReflectingList list;
    ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10, 250, 200), &parent, kId));
    list.InsertColumn(0, u"c", LVCFMT_LEFT, 100);
    list.InsertItem(0, u"a");
    list.InsertItem(1, u"b");
    Settle();
    RECT r{};
    list.GetItemRect(1, &r, LVIR_LABEL);
    Click(list.m_hWnd, Mid(r));
    // Selecting and focusing the row is one change with two bits, so LVN_ITEMCHANGED comes once,
    // and it comes before NM_CLICK.
    EXPECT_EQ(list.heard, (std::vector<UINT>{LVN_ITEMCHANGED, NM_CLICK})) << "selected and focused, then the click";
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    list.DestroyWindow();
    parent.UnsubclassWindow();
}

TEST_F(ListTest, AHiddenListStillNotifies)
{
    // No WS_VISIBLE, no size and no columns: the list serves purely as a store of items.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | LVS_REPORT, 0, 0, 0, 0, parent_, IdOf(kId),
                                nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindowVisible(list));
    notes.clear();
    EXPECT_EQ(Insert(list, 0, u"", 1), 0);
    // Both items go in at index 0, so the second pushes the first down and value 1 is found at
    // index 1.
    EXPECT_EQ(Insert(list, 0, u"", 2), 0);
    EXPECT_EQ(Value(list, 1), 1);
    // An item store without columns keeps texts of later sub-items too.
    EXPECT_TRUE(SetText(list, 0, 3, u"third"));
    EXPECT_EQ(Text(list, 0, 3), u"third");
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_INSERTITEM, LVN_INSERTITEM, LVN_DELETEITEM}));
    DestroyWindow(list);
}

TEST_F(ListTest, PaintsIntoACallersContextOverWhatIsThere)
{
    HWND list = Report(0, 3);
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, RGB(250, 250, 250));
    const RECT last = ItemRect(list, 2);
    RECT c{};
    GetClientRect(list, &c);
    // The checks below need free space under the last row. If larger fonts used it up, the test
    // would say so here.
    ASSERT_LT(last.bottom + 5, c.bottom);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(nullptr, c.right, c.bottom);
    HGDIOBJ old = SelectObject(dc, bm);
    // A colour the list does not use, so a pixel that still has it was certainly not painted.
    FillSolidRect(dc, &c, RGB(255, 0, 255));
    // The context in wParam tells the list to draw there and not into its window.
    SendMessageW(list, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(GetPixel(dc, 5, last.bottom + 3), RGB(255, 0, 255)) << "below the rows: the caller's picture";
    // x 90 is inside column 0 but right of the short text "item 2", so the pixel shows the
    // background and no glyph. The point near the right edge is beyond the 260 of the columns.
    EXPECT_EQ(GetPixel(dc, 90, last.top + 1), RGB(250, 250, 250)) << "in a row: the text background";
    EXPECT_EQ(GetPixel(dc, c.right - 2, last.top + 1), RGB(255, 0, 255)) << "right of the columns";
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    // Into the window the background colour fills the rest.
    SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(0, 0, 200));
    const QImage shot = plat::ui::GrabClient(list);
    EXPECT_EQ(shot.pixel(5, last.bottom + 3) & 0xFFFFFF, Rgb(RGB(0, 0, 200)) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(90, last.top + 1) & 0xFFFFFF, Rgb(RGB(250, 250, 250)) & 0xFFFFFF);
}

// ---- real input ------------------------------------------------------------------------------

TEST_F(ListTest, ClicksSelectAsTheTableSays)
{
    HWND list = Report(0, 8);
    struct Case {
        const char* name;
        int item;  // the row clicked, -1: below the rows
        int sub;   // the column clicked
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
        int focus;
    };
    // Each click builds on the selection before it. Ctrl on row 4 deselects that row but makes it
    // the focus and the mark, so Shift on row 1 selects 1 to 4 and drops 6. The click on a
    // sub-item clears the selection and leaves the focus on 1.
    const Case cases[] = {
        {"a click selects", 2, 0, {}, {2}, 2},
        {"another click selects that one alone", 4, 0, {}, {4}, 4},
        {"Ctrl adds", 6, 0, Qt::ControlModifier, {4, 6}, 6},
        {"Ctrl again takes away", 4, 0, Qt::ControlModifier, {6}, 4},
        {"Shift selects the range from the mark", 1, 0, Qt::ShiftModifier, {1, 2, 3, 4}, 1},
        {"a sub-item is not the item without full-row selection", 5, 1, {}, {}, 1},
        {"a click selects again", 3, 0, {}, {3}, 3},
        {"below the rows clears the selection", -1, 0, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        QPoint at;
        if (c.item >= 0) {
            at = Mid(CellRect(list, c.item, c.sub));
        } else {
            const RECT lastRow = ItemRect(list, 7);
            // Ten pixels under the last of the eight rows, so the point is in the list but on no
            // item.
            at = QPoint(20, lastRow.bottom + 10);
        }
        Click(list, at, c.mods);
        EXPECT_EQ(SelectedItems(list), c.selected);
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), c.focus);
        const Note* click = Last(NM_CLICK);
        ASSERT_NE(click, nullptr);
        EXPECT_EQ(click->item, c.item) << "NM_CLICK names the row of the cell pressed";
        // The column is reported even where the click does not count as one on the item. Below the
        // rows both numbers are -1.
        EXPECT_EQ(click->sub, c.item >= 0 ? c.sub : -1);
        EXPECT_EQ(CountOf(NM_CLICK), 1);
    }
    EXPECT_EQ(GetFocus(), list) << "a click takes the focus";
}

TEST_F(ListTest, SingleSelectionAndFullRows)
{
    HWND list = Report(LVS_SINGLESEL, 5);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    Click(list, Mid(CellRect(list, 1, 2)));
    EXPECT_EQ(SelectedItems(list), std::vector<int>{1}) << "full-row selection: any cell selects";
    // In a single-selection list Ctrl does not add to the selection: row 3 replaces row 1.
    Click(list, Mid(CellRect(list, 3, 0)), Qt::ControlModifier);
    EXPECT_EQ(SelectedItems(list), std::vector<int>{3}) << "one at a time";
    LVITEMW st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    // The message names only item 0, yet item 3 has to lose its selection, since the list may not
    // hold two.
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(SelectedItems(list), std::vector<int>{0}) << "also through LVM_SETITEMSTATE";
    // The selection paints across the row while the list has the focus.
    const QImage shot = plat::ui::GrabClient(list);
    const QPoint inB = Mid(CellRect(list, 0, 2));
    // Three pixels inside the right edge of the last column, away from the text, where only the
    // highlight colour can be. The clicks above gave the list the focus, and it was made without
    // LVS_SHOWSELALWAYS.
    EXPECT_EQ(shot.pixel(CellRect(list, 0, 2).right - 3, inB.y()) & 0xFFFFFF,
              Rgb(GetSysColor(COLOR_HIGHLIGHT)) & 0xFFFFFF);
}

TEST_F(ListTest, DoubleAndRightClicksAndADrag)
{
    HWND list = Report(0, 6);
    // A point in column 1. Full-row selection is off, so it names a row in the notifications
    // without being on the item.
    const QPoint row2 = InWidget(list, Mid(CellRect(list, 2, 1)));
    QTest::mouseClick(Widget(list), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(Widget(list), Qt::LeftButton, {}, row2);
    QTest::mouseRelease(Widget(list), Qt::LeftButton, {}, row2);
    Settle();
    ASSERT_NE(Last(NM_DBLCLK), nullptr);
    EXPECT_EQ(Last(NM_DBLCLK)->item, 2);
    EXPECT_EQ(Last(NM_DBLCLK)->sub, 1);
    EXPECT_EQ(Last(LVN_ITEMACTIVATE), nullptr) << "a sub-item is not the item: nothing to activate";
    notes.clear();
    const QPoint label4 = InWidget(list, Mid(ItemRect(list, 4, LVIR_LABEL)));
    QTest::mouseClick(Widget(list), Qt::LeftButton, {}, label4);
    QTest::mouseDClick(Widget(list), Qt::LeftButton, {}, label4);
    QTest::mouseRelease(Widget(list), Qt::LeftButton, {}, label4);
    Settle();
    ASSERT_NE(Last(LVN_ITEMACTIVATE), nullptr);
    EXPECT_EQ(Last(LVN_ITEMACTIVATE)->item, 4);
    // A right click selects the item alone and tells the parent on release.
    notes.clear();
    Click(list, Mid(ItemRect(list, 1, LVIR_LABEL)), {}, Qt::RightButton);
    EXPECT_EQ(SelectedItems(list), std::vector<int>{1});
    ASSERT_NE(Last(NM_RCLICK), nullptr);
    EXPECT_EQ(Last(NM_RCLICK)->item, 1);
    EXPECT_EQ(Last(NM_CLICK), nullptr);
    // A press dragged away is the parent's to carry: LVN_BEGINDRAG and no click.
    notes.clear();
    const QPoint from = InWidget(list, Mid(ItemRect(list, 3, LVIR_LABEL)));
    // The drag is tested in two moves of one press: one pixel short of the threshold, where
    // nothing may be told, then well past it. The distance comes from the control's own constant,
    // so the test follows a change of it.
    QTest::mousePress(Widget(list), Qt::LeftButton, {}, from);
    QTest::mouseMove(Widget(list), from + QPoint(plat::ui::kListViewDragThreshold - 1, 0));
    Settle();
    EXPECT_EQ(Last(LVN_BEGINDRAG), nullptr) << "not within the threshold";
    QTest::mouseMove(Widget(list), from + QPoint(plat::ui::kListViewDragThreshold + 6, 0));
    QTest::mouseRelease(Widget(list), Qt::LeftButton, {}, from + QPoint(plat::ui::kListViewDragThreshold + 6, 0));
    Settle();
    ASSERT_NE(Last(LVN_BEGINDRAG), nullptr);
    EXPECT_EQ(Last(LVN_BEGINDRAG)->item, 3);
    EXPECT_EQ(Last(NM_CLICK), nullptr);
    // The press may have captured the mouse. After the drag the list must have let it go, or other
    // windows would get no mouse input.
    EXPECT_NE(GetCapture(), list);
}

TEST_F(ListTest, KeysMoveTheSelectionAndScrollItIntoView)
{
    // Sixty rows in a height of 150 cannot all be seen, so End and the page keys have to scroll.
    HWND list = Report(0, 60, 280, 150);
    Click(list, Mid(ItemRect(list, 0, LVIR_LABEL)));
    // How many rows fit depends on the font, so it is asked for and the expectations are worked
    // out from it.
    const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 2);
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
        int focus;
    };
    // The cases continue one another. A page key goes perPage - 1 rows on, so one row stays in
    // view: with 7 rows a page, the first press goes from 0 to 6 and the second to 12. The view
    // then shows 6 to 12, so page up goes back to 6.
    const Case cases[] = {
        {"down", Qt::Key_Down, {}, {1}, 1},
        {"down again", Qt::Key_Down, {}, {2}, 2},
        {"shift down extends", Qt::Key_Down, Qt::ShiftModifier, {2, 3}, 3},
        {"ctrl down moves the focus only", Qt::Key_Down, Qt::ControlModifier, {2, 3}, 4},
        {"ctrl space toggles it", Qt::Key_Space, Qt::ControlModifier, {2, 3, 4}, 4},
        {"up", Qt::Key_Up, {}, {3}, 3},
        {"end", Qt::Key_End, {}, {59}, 59},
        {"home", Qt::Key_Home, {}, {0}, 0},
        {"page down: the last row in view", Qt::Key_PageDown, {}, {perPage - 1}, perPage - 1},
        {"page down again: a page further", Qt::Key_PageDown, {}, {2 * perPage - 2}, 2 * perPage - 2},
        {"page up: the first row in view", Qt::Key_PageUp, {}, {perPage - 1}, perPage - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        QTest::keyClick(Widget(list), static_cast<Qt::Key>(c.key), c.mods);
        Settle();
        EXPECT_EQ(SelectedItems(list), c.selected);
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), c.focus);
        // The front note is read right after, so an empty record has to stop the test first.
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front().code, LVN_KEYDOWN) << "the parent hears the key first";
        const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
        // The focused row must lie between the top row and the last whole row of the page,
        // whichever key moved it.
        EXPECT_LE(top, c.focus);
        EXPECT_LT(c.focus, top + perPage) << "the focused item is in view";
    }
    notes.clear();
    // The last case left the focus on perPage - 1, and that is the item Return must activate.
    QTest::keyClick(Widget(list), Qt::Key_Return);
    Settle();
    ASSERT_NE(Last(LVN_ITEMACTIVATE), nullptr);
    EXPECT_EQ(Last(LVN_ITEMACTIVATE)->item, perPage - 1);
    // In a dialog the arrow keys move between controls unless the focused one says that it wants
    // them.
    EXPECT_EQ(SendMessageW(list, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(ListTest, ScrollBarsAndTheWheelScrollTheRowsAndTheHeaderGoesSideways)
{
    // 200 rows do not fit a height of 160, and 260 of columns do not fit a width of 200, so both
    // scroll bars must be there.
    HWND list = Report(0, 200, 200, 160);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) << "the columns are wider than the list";
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &si);
    // The vertical bar counts rows, not pixels: its largest value is the last row's index.
    EXPECT_EQ(si.nMax, 199);
    EXPECT_EQ(static_cast<int>(si.nPage), SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    const RECT row0 = ItemRect(list, 0);
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(ItemRect(list, 1).top, row0.top) << "row 1 is where row 0 was";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    // At the bottom the last page is full, so the top row is the number of rows less the page.
    // With 7 rows a page that would be 193.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 200 - static_cast<int>(si.nPage));
    // The wheel: three rows a notch.
    QWheelEvent up(QPointF(20, 40), QPointF(Widget(list)->mapToGlobal(QPoint(20, 40))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch, and a positive one turns the wheel away from the user, so the
    // top index goes down by three.
    QApplication::sendEvent(Widget(list), &up);
    Settle();
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 200 - static_cast<int>(si.nPage) - 3);
    // LVM_SCROLL takes pixels, in whole rows; ensure-visible brings an item back.
    const int rowH = row0.bottom - row0.top;
    // The list stands near its end, so item 10 is above the view. It is scrolled in just far
    // enough and becomes the top row.
    SendMessageW(list, LVM_ENSUREVISIBLE, 10, FALSE);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 10);
    SendMessageW(list, LVM_SCROLL, 0, 2 * rowH);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 12);
    // Sideways the header moves with the columns.
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // Row 12 is the top row now, so the same cell can be measured before and after the sideways
    // step.
    const RECT cell0 = CellRect(list, 12, 1);
    SendMessageW(list, WM_HSCROLL, SB_LINEDOWN, 0);
    const RECT cell1 = CellRect(list, 12, 1);
    const int moved = cell0.left - cell1.left;
    EXPECT_GT(moved, 0);
    RECT hr{};
    GetWindowRect(header, &hr);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    // The header is moved left by as much as the cells, past the list's own left edge. Measuring
    // it against the client origin therefore gives a negative number.
    EXPECT_EQ(hr.left - origin.x, -moved) << "the header's left edge is the first column's";
}

TEST_F(ListTest, HotTrackingAndTheHoverSelect)
{
    plat::ManualClock clock;
    // The clock is replaced before the list is made, so the hover time passes only when the test
    // advances it and the result does not depend on how fast the machine is.
    plat::ScopedClock scoped(clock);
    HWND list = Report(0, 5);
    // With full-row selection the cell in column 1 counts as item 2. Without it that point would
    // be no item.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    SendMessageW(list, LVM_SETHOVERTIME, 0, 300);
    EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), -1);
    HoverTo(Widget(list), InWidget(list, Mid(CellRect(list, 2, 1))));
    Settle();
    EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), 2);
    ASSERT_NE(Last(LVN_HOTTRACK), nullptr);
    EXPECT_EQ(Last(LVN_HOTTRACK)->item, 2);
    // The hover with an answer of 1: nothing selected.
    answer = [](const NMHDR* nm) -> LRESULT { return nm->code == NM_HOVER ? 1 : 0; };
    // Exactly the hover time set above. The parent's answer of 1 tells the list to leave the
    // selection alone, but the notification itself still comes once.
    clock.Advance(300);
    Settle();
    EXPECT_EQ(CountOf(NM_HOVER), 1);
    EXPECT_TRUE(SelectedItems(list).empty());
    // Moving on to row 3 and resting, with an answer of 0: the row is selected.
    answer = nullptr;
    HoverTo(Widget(list), InWidget(list, Mid(CellRect(list, 3, 2))));
    Settle();
    // Moving to another row starts the rest anew, so the full time has to pass again before the
    // second hover.
    clock.Advance(300);
    Settle();
    EXPECT_EQ(CountOf(NM_HOVER), 2);
    EXPECT_EQ(SelectedItems(list), std::vector<int>{3});
    // Below the rows, then out of the list: -1.
    notes.clear();
    HoverTo(Widget(list), InWidget(list, QPoint(20, ItemRect(list, 4).bottom + 20)));
    Settle();
    ASSERT_NE(Last(LVN_HOTTRACK), nullptr);
    EXPECT_EQ(Last(LVN_HOTTRACK)->item, -1);
    EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), -1);
    // Back onto a row first: leaving the list can only tell of a change to -1 if there was a hot
    // item.
    HoverTo(Widget(list), InWidget(list, Mid(CellRect(list, 1, 0))));
    Settle();
    EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), 1);
    notes.clear();
    // The list covers 10 to 290 across and 10 to 210 down in the parent, so this point is outside
    // it.
    HoverTo(Widget(parent_), QPoint(300, 230));
    Settle();
    ASSERT_NE(Last(LVN_HOTTRACK), nullptr);
    EXPECT_EQ(Last(LVN_HOTTRACK)->item, -1) << "leaving the list: no hot item";
}

TEST_F(ListTest, ColumnsAndTheHeader)
{
    HWND list = Report(0, 3);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindowVisible(header));
    // A click on a header button is a column click.
    RECT item1{};
    // The rectangle is in the header's own coordinates, so the click goes straight to the header's
    // widget.
    SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item1));
    QTest::mouseClick(Widget(header), Qt::LeftButton, {}, Mid(item1));
    Settle();
    ASSERT_NE(Last(LVN_COLUMNCLICK), nullptr);
    EXPECT_EQ(Last(LVN_COLUMNCLICK)->sub, 1);
    // A column click is about no item, so the row is -1 and the column comes in the sub-item
    // field.
    EXPECT_EQ(Last(LVN_COLUMNCLICK)->item, -1);
    // Widths: as wide as the widest cell; with the header, the last column takes the rest.
    EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE));
    const int autoWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_GT(autoWidth, 0);
    EXPECT_LT(autoWidth, 80);
    // Column 2 is the last one at this point, and only that makes it stretch to the right edge of
    // the client area.
    EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER));
    RECT c{};
    GetClientRect(list, &c);
    EXPECT_EQ(CellRect(list, 0, 2).right, c.right);
    // A column made without a width is as wide as its caption.
    LVCOLUMNW bare{};
    std::u16string caption = u"很长的标题文字";
    bare.mask = LVCF_TEXT;
    bare.pszText = caption.data();
    // The mask has no width bit, so the list has to find one itself. The answer is the new
    // column's index, after 0 to 2.
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 3, reinterpret_cast<LPARAM>(&bare)), 3);
    EXPECT_GT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 20);
    // Without sort header the items are no buttons; without column header there is none shown.
    // (SetWindowLongW sends nothing: the list follows at the next message it gets.)
    SetWindowLongW(list, GWL_STYLE, static_cast<LONG>(GetWindowLongW(list, GWL_STYLE) | LVS_NOSORTHEADER));
    // Any message will do here. The count is asked for only to make the list look at its style
    // again.
    SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    Settle();
    notes.clear();
    QTest::mouseClick(Widget(header), Qt::LeftButton, {}, Mid(item1));
    Settle();
    EXPECT_EQ(Last(LVN_COLUMNCLICK), nullptr);
    SetWindowLongW(list, GWL_STYLE, static_cast<LONG>(GetWindowLongW(list, GWL_STYLE) | LVS_NOCOLUMNHEADER));
    SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    Settle();
    EXPECT_FALSE(IsWindowVisible(header));
    EXPECT_EQ(ItemRect(list, 0).top, 0) << "the rows start at the top";
}

TEST_F(ListTest, TheOtherViewsLayOutEveryItem)
{
    HWND list = Child(WC_LISTVIEWW, u"", LVS_LIST, 10, 10, 280, 200, kId);
    for (int i = 0; i < 40; ++i) Insert(list, i, u"entry " + Num(i), i);
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    HIMAGELIST large = ImageList_Create(32, 32, ILC_COLOR24, 1, 1);
    // Counted while both image lists are alive and before the list view gets them, so the same
    // count after its end means it freed neither.
    const int liveLists = plat::ui::LiveImageLists();
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    for (DWORD view : {LVS_LIST, LVS_SMALLICON, LVS_ICON, LVS_REPORT}) {
        SCOPED_TRACE(view);
        // The old view has to be cleared first because the views are numbers in a two-bit field,
        // not separate flags. LVS_REPORT (1) added to LVS_SMALLICON (2) would give LVS_LIST (3).
        SetWindowLongW(list, GWL_STYLE, static_cast<LONG>((GetWindowLongW(list, GWL_STYLE) & ~LVS_TYPEMASK) | view));
        Settle();
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        EXPECT_EQ(IsWindowVisible(header) != FALSE, view == LVS_REPORT);
        // The list was made without columns, which the other views do not need. Report view comes
        // last in the loop, so they have been checked before this column exists.
        if (view == LVS_REPORT) Column(list, 0, u"名称", 120);
        const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
        for (int i = top; i < top + 5; ++i) {
            const RECT r = ItemRect(list, i, LVIR_LABEL);
            LVHITTESTINFO hit{};
            // Layout and hit test are checked against each other: the middle of an item's label
            // must lead back to the same item in each view.
            hit.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i) << "item " << i;
        }
        EXPECT_GT(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 0);
        SendMessageW(list, LVM_ENSUREVISIBLE, 39, FALSE);
        const RECT last = ItemRect(list, 39);
        RECT c{};
        GetClientRect(list, &c);
        EXPECT_GE(last.top, 0);
        // One pixel of tolerance on the right. At the top and bottom the last item has to be
        // wholly inside.
        EXPECT_LE(last.right, c.right + 1);
        EXPECT_LE(last.bottom, c.bottom);
    }
    DestroyWindow(list);
    EXPECT_EQ(plat::ui::LiveImageLists(), liveLists) << "the list never frees the caller's image lists";
    // The caller still owns the lists and frees them after the window that used them is gone.
    ImageList_Destroy(small);
    ImageList_Destroy(large);
}

TEST_F(ListTest, TheSmallImageListSetsTheRowHeight)
{
    HWND list = Report(LVS_SHOWSELALWAYS, 3);
    const RECT before = ItemRect(list, 0);
    HIMAGELIST tall = ImageList_Create(40, 40, ILC_COLOR24, 1, 1);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(tall));
    const RECT after = ItemRect(list, 0);
    // 40 for the image and 1 for the line make 41, provided that the text is not taller, which the
    // next check covers by comparing with the old height.
    EXPECT_EQ(after.bottom - after.top, 41) << "the image's height and a line";
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    const RECT icon = ItemRect(list, 0, LVIR_ICON);
    EXPECT_EQ(icon.right - icon.left, 40);
    EXPECT_EQ(ItemRect(list, 0, LVIR_LABEL).left, icon.right + 2);
    // A null list takes the images away, and the row returns to its former height. It also means
    // that the list view no longer holds the images when they are destroyed.
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    EXPECT_EQ(ItemRect(list, 0).bottom - ItemRect(list, 0).top, before.bottom - before.top);
    ImageList_Destroy(tall);
}

// ---- hostile input --------------------------------------------------------------------------------

int g_inconsistent = 0;
// The answer depends on the counter and not on the arguments: it runs 0, 1, -1 and again from 0,
// so the same pair can compare differently each time.
int Inconsistent(LPARAM, LPARAM, LPARAM) { return (++g_inconsistent % 3) - 1; }
// Gives the compare function below the list to work on. It is set only around the one sort that
// uses it.
HWND g_sorting = nullptr;
// Deletes the first item on each comparison until two are left, so the items change under the
// running sort. The comparison itself is orderly, which leaves the deletions as the only
// disturbance.
int DeletesWhileSorting(LPARAM a, LPARAM b, LPARAM)
{
    if (SendMessageW(g_sorting, LVM_GETITEMCOUNT, 0, 0) > 2) SendMessageW(g_sorting, LVM_DELETEITEM, 0, 0);
    return a < b ? -1 : 1;
}

TEST_F(ListTest, HostileMessagesFailCleanly)
{
    HWND list = Report(0, 4);
    std::u16string text = u"x";
    // As in the other table, the cases share these records and run in order. A case sets only what
    // differs from the one before.
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE | LVIF_IMAGE;
    item.pszText = text.data();
    item.lParam = 99;
    item.state = LVIS_SELECTED;
    item.stateMask = LVIS_SELECTED;
    char16_t buffer[8] = {u'z'};
    LVITEMW get{};
    RECT r{};
    LVCOLUMNW column{};
    const WPARAM huge = static_cast<WPARAM>(1) << 40;  // no int index, not item 0
    struct Case {
        const char* name;
        std::function<LRESULT()> send;
        LRESULT result;
    };
    const Case cases[] = {
        {"set a missing item",
         [&] {
             // The items are 0 to 3, so 4 is the first index past the end.
             item.iItem = 4;
             return SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         FALSE},
        {"set a negative item",
         [&] {
             item.iItem = -1;
             return SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         FALSE},
        {"set a sub-item past the columns",
         [&] {
             item.iItem = 0;
             item.iSubItem = 3;
             return SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         FALSE},
        {"set with no record", [&] { return SendMessageW(list, LVM_SETITEMW, 0, 0); }, FALSE},
        {"get a missing item",
         [&] {
             get = LVITEMW{};
             get.mask = LVIF_TEXT | LVIF_PARAM;
             get.iItem = INT_MAX;
             get.pszText = buffer;
             get.cchTextMax = 8;
             return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
         },
         FALSE},
        {"a text into no buffer",
         [&] {
             // A missing buffer does not fail the whole request: the value asked for in the same
             // mask can still be given, so the answer is TRUE.
             get.iItem = 0;
             get.pszText = nullptr;
             get.cchTextMax = 100;
             return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
         },
         TRUE},
        {"a text into a zero-sized buffer leaves it",
         [&] {
             // With a size of 0 not even a terminator fits, so the first character must still be
             // the z from the start.
             get.pszText = buffer;
             get.cchTextMax = 0;
             SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
             return static_cast<LRESULT>(buffer[0]);
         },
         u'z'},
        {"a negative buffer size",
         [&] {
             get.cchTextMax = -5;
             return SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&get));
         },
         0},
        {"the callback marker as a buffer",
         [&] {
             // The marker is a special pointer value and not the address of memory, so writing a
             // text there would crash.
             get.pszText = LPSTR_TEXTCALLBACKW;
             get.cchTextMax = 10;
             return SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&get));
         },
         0},
        {"the callback marker as a text",
         [&] {
             // The list has no text of its own for such an item and does not keep the marker as a
             // pointer to read from. The label simply reads as empty.
             LVITEMW cb{};
             cb.pszText = LPSTR_TEXTCALLBACKW;
             SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cb));
             return static_cast<LRESULT>(Text(list, 0).empty());
         },
         1},
        {"the text of a missing item is empty",
         [&] {
             get.pszText = buffer;
             get.cchTextMax = 8;
             get.iSubItem = 0;
             // The length and the first character are added, so one number checks both: nothing
             // was copied and the buffer was terminated all the same.
             const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, 77, reinterpret_cast<LPARAM>(&get));
             return n + buffer[0];
         },
         0},
        {"insert with no record", [&] { return SendMessageW(list, LVM_INSERTITEMW, 0, 0); }, -1},
        {"insert at a negative index",
         [&] {
             // An index past the end is brought down to the end, but a negative one is refused. A
             // record that names a sub-item is refused as well, since only whole items can be
             // inserted.
             item.iItem = -3;
             item.iSubItem = 0;
             return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         -1},
        {"insert a sub-item",
         [&] {
             item.iItem = 0;
             item.iSubItem = 1;
             return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         -1},
        {"delete -1", [&] { return SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(-1), 0); }, FALSE},
        {"delete an index beyond int", [&] { return SendMessageW(list, LVM_DELETEITEM, huge, 0); }, FALSE},
        {"still four", [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }, 4},
        {"a rectangle into nothing", [&] { return SendMessageW(list, LVM_GETITEMRECT, 0, 0); }, FALSE},
        {"a rectangle of an odd kind",
         [&] {
             // 77 is none of the kinds of rectangle, so the call must fail instead of giving some
             // default.
             r = RECT{77, 0, 0, 0};
             return SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
         },
         FALSE},
        {"a sub-item rectangle past the columns",
         [&] {
             r = RECT{LVIR_BOUNDS, 9, 0, 0};
             return SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
         },
         FALSE},
        {"next after the end", [&] { return SendMessageW(list, LVM_GETNEXTITEM, INT_MAX, LVNI_ALL); }, -1},
        {"next above from far below", [&] { return SendMessageW(list, LVM_GETNEXTITEM, INT_MAX, LVNI_ABOVE); }, 3},
        {"ensure a missing item visible", [&] { return SendMessageW(list, LVM_ENSUREVISIBLE, huge, 0); }, FALSE},
        {"scroll by the extremes",
         [&] {
             // The largest steps in both directions, where adding to a position could overflow.
             // Four rows fit the view, so the top index must end at 0.
             SendMessageW(list, LVM_SCROLL, static_cast<WPARAM>(INT_MIN), INT_MAX);
             SendMessageW(list, LVM_SCROLL, static_cast<WPARAM>(INT_MAX), INT_MIN);
             return SendMessageW(list, LVM_GETTOPINDEX, 0, 0);
         },
         0},
        {"an enormous column",
         [&] {
             // Three such widths cannot be added up in an int. The exact width is left open: it
             // only has to stay positive.
             SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, INT_MAX);
             SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, INT_MAX);
             SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, INT_MAX);
             return static_cast<LRESULT>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0) > 0);
         },
         1},
        {"a negative width",
         [&] {
             SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, -50);
             return SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
         },
         0},
        {"a column with no record", [&] { return SendMessageW(list, LVM_INSERTCOLUMNW, 0, 0); }, -1},
        {"a missing column", [&] { return SendMessageW(list, LVM_GETCOLUMNW, 9, reinterpret_cast<LPARAM>(&column)); },
         FALSE},
        {"sort without a function", [&] { return SendMessageW(list, LVM_SORTITEMS, 0, 0); }, FALSE},
        {"an inconsistent compare function",
         [&] {
             // Each item goes in at its own index, in front of the four from Report, which makes
             // 64. Their values are 0 to 59, apart from the 1000 to 1003 of the old ones.
             for (int i = 0; i < 60; ++i) Insert(list, i, u"s", i);
             return SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Inconsistent));
         },
         TRUE},
        {"every item is still there once",
         [&] {
             // Sorted values put equal ones side by side, so no equal neighbours and a size of 64
             // mean that the sort neither lost nor doubled an item, whatever order it ended in.
             std::vector<LPARAM> values;
             for (int i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) values.push_back(Value(list, i));
             std::sort(values.begin(), values.end());
             return static_cast<LRESULT>(std::adjacent_find(values.begin(), values.end(),
                                                            [](LPARAM a, LPARAM b) { return a == b && a < 60; }) ==
                                             values.end() &&
                                         values.size() == 64);
         },
         1},
        {"a compare function that deletes items gives up the sort",
         [&] {
             // The sort must notice that the items changed under it and answer FALSE. The handle
             // is cleared at once, so it does not outlast the call.
             g_sorting = list;
             const LRESULT res = SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&DeletesWhileSorting));
             g_sorting = nullptr;
             return res;
         },
         FALSE},
        {"a state for every item with no record",
         [&] { return SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), 0); }, FALSE},
        {"hit test with no record", [&] { return SendMessageW(list, LVM_HITTEST, 0, 0); }, -1},
        {"an unknown image list", [&] { return SendMessageW(list, LVM_SETIMAGELIST, 7, 1234); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        EXPECT_EQ(c.send(), c.result);
        // The name of a case matters here: one with "missing" in it must also cause no
        // notification. Keep that in mind when naming or renaming a case.
        if (std::string(c.name).find("missing") != std::string::npos) {
            EXPECT_TRUE(notes.empty()) << "nothing told";
        }
    }
    // Painting after all that draws what is there.
    InvalidateRect(list, nullptr, FALSE);
    EXPECT_FALSE(plat::ui::GrabClient(list).isNull());
}

TEST_F(ListTest, AParentThatDestroysTheListInANotification)
{
    HWND list = Report(0, 4);
    answer = [&](const NMHDR* nm) -> LRESULT {
        // The click destroys the list while it is still in the middle of changing the item's
        // state. When the notification returns, the list has no window and no items to go on with.
        // The IsWindow test keeps a later notification from destroying it a second time.
        if (nm->code == LVN_ITEMCHANGING && IsWindow(list)) DestroyWindow(list);
        return 0;
    };
    Click(list, Mid(ItemRect(list, 2, LVIR_LABEL)));
    EXPECT_FALSE(IsWindow(list));
    // The first answer is taken away before the second list is filled, since it belongs to the
    // list that is gone.
    answer = nullptr;
    HWND again = Report(0, 4);
    answer = [&](const NMHDR* nm) -> LRESULT {
        // Emptying the list inside its own deletion may send LVN_DELETEITEM again and so come back
        // here. The list has to let such nested calls end and must not use the old index
        // afterwards.
        if (nm->code == LVN_DELETEITEM) SendMessageW(again, LVM_DELETEALLITEMS, 0, 0);
        return 0;
    };
    EXPECT_EQ(SendMessageW(again, LVM_DELETEITEM, 1, 0), FALSE) << "the item went with all the others";
    EXPECT_EQ(SendMessageW(again, LVM_GETITEMCOUNT, 0, 0), 0);
    answer = nullptr;
}

// The picture of a 200-row report with images; saved when ORMA_SHOT_DIR names a folder.
TEST_F(ListTest, APictureOfTwoHundredRows)
{
    // The parent is made large enough for a list of 400 by 300 placed at 10, 10.
    SetWindowPos(parent_, nullptr, 40, 40, 440, 340, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND list = Child(WC_LISTVIEWW, u"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 10, 10, 400, 300, kId);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
    for (COLORREF c : {RGB(220, 60, 60), RGB(60, 160, 60), RGB(60, 90, 220)}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(nullptr, 16, 16);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, 16, 16};
        FillSolidRect(dc, &all, RGB(255, 0, 255));
        RECT dot{3, 3, 13, 13};
        FillSolidRect(dc, &dot, c);
        // The bitmap is taken out of the context before the image list reads it, since a bitmap
        // selected into a context cannot be used elsewhere.
        SelectObject(dc, old);
        DeleteDC(dc);
        // The magenta around the square becomes the transparent part. The image list keeps its own
        // copy of the pixels, so the bitmap can be deleted right after.
        ImageList_AddMasked(images, bm, RGB(255, 0, 255));
        DeleteObject(bm);
    }
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    Column(list, 0, u"等级", 70);
    Column(list, 1, u"昵称", 150);
    Column(list, 2, u"号码", 90, LVCFMT_RIGHT);
    Column(list, 3, u"备注", 120);
    for (int i = 0; i < 200; ++i) {
        // i % 9 + 1 runs from 1 to 9 and starts over, and the images cycle through 0, 1 and 2, so
        // neighbouring rows differ.
        std::u16string level = u"第" + Num(i % 9 + 1) + u"级";
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = i;
        it.iImage = i % 3;
        it.pszText = level.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
        SetText(list, i, 1, u"会员 " + Num(i) + u" 号");
        SetText(list, i, 2, Num(40000 + i * 7));
        SetText(list, i, 3, u"一段很长很长的说明文字，放不下的部分以省略号结束");
    }
    // Both clicks are on column 1 and still select, because full-row selection is on. The picture
    // shows two selected rows, 3 and 5.
    Click(list, Mid(CellRect(list, 3, 1)));
    Click(list, Mid(CellRect(list, 5, 1)), Qt::ControlModifier);
    Settle();
    const QImage shot = plat::ui::GrabClient(parent_);
    // A loose check that works with any font: in a part of the list, more than 500 pixels must
    // differ from the window colour, so something was drawn.
    EXPECT_GT(PixelsOtherThan(shot.copy(QRect(20, 40, 300, 200)), Rgb(GetSysColor(COLOR_WINDOW))), 500);
    // Without the variable nothing is written, so an ordinary run leaves no file behind.
    if (const QByteArray dir = qgetenv("ORMA_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("list_view_200_rows.png")));
    }
    // The list goes before the images it draws with.
    DestroyWindow(list);
    ImageList_Destroy(images);
}

}  // namespace
