// The system tree view: a table of what a member does with the mouse and the keyboard on a small
// tree (rows shown, the selected item, the notifications heard), then insertion places and sorting,
// rectangles and hit tests, scroll information, deletion with its notifications, the framework's
// wrapper seen through a subclass, PreCreateWindow, painting, and hostile input with a tree of
// 10,000 items. Positions come from the tree (TVM_GETITEMRECT), never from font metrics.
#include "control_test_util.h"

#include "platform/base/clock.h"
#include "platform/ui/tree_ctrl.h"

#include <QDir>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

// The control id given to each tree that MakeTree creates. It comes back as idFrom in the
// notifications, and the table test compares every recorded note with it.
constexpr int kId = 52;
// The usual style. Table cases that need another one either add a bit to this or, for full-row
// selection, spell out their own set. TVS_SHOWSELALWAYS keeps the selection drawn when the focus
// is elsewhere.
constexpr DWORD kLook = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// One WM_NOTIFY the parent got, copied while it was sent (the record is gone afterwards).
struct Note {
    UINT code = 0;
    HWND from = nullptr;
    UINT_PTR id = 0;
    UINT action = 0;
    // Handles are copied as plain values and may name an item that is deleted by the time a test
    // reads the note. Compare them, but don't expect a message sent with them to succeed.
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
    // The value from itemOld. For TVN_DELETEITEMW this is the value of the item being deleted,
    // which is how the deletion test reads the order of removal.
    LPARAM oldParam = 0;
    LPARAM newParam = 0;
    UINT newState = 0;
    // Client coordinates of the tree, as ptDrag gives them, so they compare directly with points
    // built from ItemRect and not with widget points.
    POINT drag{0, 0};
    // Filled for TVN_KEYDOWN and left 0 for other codes.
    WORD key = 0;
};

// Guards the cast in SetUp. These codes carry an NMTREEVIEWW, while NM_CLICK or TVN_KEYDOWN carry
// other, smaller records, and reading itemOld or itemNew from those would run past their end. A
// code not listed here still gives a note, but its item, value, state and drag fields stay zero.
bool IsTreeRecord(UINT code)
{
    return code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == TVN_ITEMEXPANDINGW ||
           code == TVN_ITEMEXPANDEDW || code == TVN_DELETEITEMW || code == TVN_BEGINDRAGW || code == TVN_BEGINRDRAGW;
}

// The fixture plays the parent window. SetUp installs a handler that turns each WM_NOTIFY into a
// Note and then lets `answer`, when set, choose the result. The static helpers wrap single TVM_
// messages so that tests read positions and texts from the tree itself, and the mouse and key
// helpers drive the Qt widget behind the window handle.
class TreeTest : public ControlTest {
public:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Installed after the base SetUp. The lambda captures `this`, so notes and answer are
        // looked up at the time of each notification and a test can swap them while it runs.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            // Other windows and messages are left alone. *r is written only on the path that
            // returns true.
            if (h != parent_ || m != WM_NOTIFY) return false;
            const auto* nm = reinterpret_cast<const NMHDR*>(l);
            Note n;
            n.code = nm->code;
            n.from = nm->hwndFrom;
            n.id = nm->idFrom;
            if (IsTreeRecord(nm->code)) {
                const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(l);
                n.action = tv->action;
                n.oldItem = tv->itemOld.hItem;
                n.newItem = tv->itemNew.hItem;
                n.oldParam = tv->itemOld.lParam;
                n.newParam = tv->itemNew.lParam;
                n.newState = tv->itemNew.state;
                n.drag = tv->ptDrag;
            }
            // TVN_KEYDOWN has a record of its own, NMTVKEYDOWN, so it is read apart from the tree
            // records above.
            if (nm->code == TVN_KEYDOWN) n.key = reinterpret_cast<const NMTVKEYDOWN*>(l)->wVKey;
            // The note is stored before `answer` runs. If the answer sends the tree a message that
            // causes further notifications, this handler is entered again and those notes follow
            // the outer one, so the vector keeps the order in which things were told.
            notes.push_back(n);
            // With an answer set, its result is returned for every notification, including 0. With
            // none, the handler returns false after recording.
            if (answer) {
                *r = answer(nm);
                return true;
            }
            return false;
        };
    }

    HWND MakeTree(DWORD style = kLook, int width = 240, int height = 180)
    {
        HWND tree = Child(WC_TREEVIEWW, u"", style | WS_TABSTOP, 10, 10, width, height, kId);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a handle.
        EXPECT_NE(tree, nullptr);
        return tree;
    }

    // The text is taken by value because pszText is a pointer to non-const characters. The local
    // copy gives a writable buffer that lives until SendMessageW returns. The result is null when
    // the tree refuses the insertion, which several tests rely on.
    static HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, std::u16string text, LPARAM value = 0)
    {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = text.data();
        in.item.lParam = value;
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // Appends as the last child, so a run of calls with the same parent gives siblings in call
    // order.
    static HTREEITEM Add(HWND tree, HTREEITEM parent, std::u16string text, LPARAM value = 0)
    {
        return Insert(tree, parent, TVI_LAST, std::move(text), value);
    }
    static std::u16string Text(HWND tree, HTREEITEM item)
    {
        char16_t buffer[128] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = 128;
        if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return u"<none>";
        return buffer;
    }
    // The relation goes in wParam and the starting item in lParam. Root, caret, first visible and
    // last visible need no starting item, so the tests pass null for those.
    static HTREEITEM Next(HWND tree, HTREEITEM item, UINT code)
    {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    static HTREEITEM Caret(HWND tree) { return Next(tree, nullptr, TVGN_CARET); }
    // The texts of the visible rows, top to bottom (the visible enumeration).
    static std::vector<std::u16string> Rows(HWND tree)
    {
        std::vector<std::u16string> out;
        // Starts at the root rather than at TVGN_FIRSTVISIBLE, so rows scrolled off the top are
        // included. The result depends on which branches are open, not on the scroll position.
        HTREEITEM first = Next(tree, nullptr, TVGN_ROOT);
        // The size limit ends the loop if a broken enumeration goes round in a circle. It is ten
        // times the largest tree built here, so it does not cut a correct result.
        for (HTREEITEM i = first; i && out.size() < 100000; i = Next(tree, i, TVGN_NEXTVISIBLE))
            out.push_back(Text(tree, i));
        return out;
    }
    // Gives the text rectangle by default, or the whole row with textOnly false. Failure, such as
    // an item inside a closed branch or a dead handle, gives -1 in all four fields, and callers
    // test for it with left == -1.
    static RECT ItemRect(HWND tree, HTREEITEM item, bool textOnly = true)
    {
        RECT r{};
        // TVM_GETITEMRECT reads the item handle from the start of the RECT that it later
        // overwrites with the answer. A 64-bit handle covers both left and top, so it is copied as
        // bytes instead of being assigned to one field.
        std::memcpy(&r, &item, sizeof(item));
        if (!SendMessageW(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r))) return RECT{-1, -1, -1, -1};
        return r;
    }
    static QPoint Mid(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // QTest wants positions relative to the widget, while the tree answers in client coordinates.
    // The difference is the offset of the client area inside the window. With the window at
    // (100,100) and its client origin at (101,101), client point (5,5) becomes widget point (6,6).
    static QPoint InWidget(HWND h, QPoint client)
    {
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        RECT wr{};
        GetWindowRect(h, &wr);
        return client + QPoint(origin.x - wr.left, origin.y - wr.top);
    }
    // Takes a client point and converts it. Settle runs before returning, so a test reads notes
    // and state after the click has been dealt with.
    void Click(HWND tree, QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Widget(tree), button, {}, InWidget(tree, client));
        Settle();
    }
    // A full click comes first, then the double click and a release, all at one point computed up
    // front, so a change of layout after the first click cannot shift the later events. The table
    // expects one NM_CLICK and one NM_DBLCLK from this sequence.
    void DoubleClick(HWND tree, QPoint client)
    {
        const QPoint at = InWidget(tree, client);
        QTest::mouseClick(Widget(tree), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Widget(tree), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Widget(tree), Qt::LeftButton, {}, at);
        Settle();
    }
    void Key(HWND tree, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(Widget(tree), key, mods);
        Settle();
    }
    // The centre of an item's expand button: half an indent left of where its content starts.
    static QPoint ButtonOf(HWND tree, HTREEITEM item)
    {
        // With an indent of 20 and a text starting at x = 40, the button centre is x = 30. This
        // starts from the text rectangle, so it fits a tree without an image list: an icon would
        // push the text right and the point would miss the button.
        const RECT r = ItemRect(tree, item);
        const int indent = static_cast<int>(SendMessageW(tree, TVM_GETINDENT, 0, 0));
        return QPoint(r.left - indent / 2, (r.top + r.bottom) / 2);
    }
    // The codes heard so far, in order, without those in `skip`.
    std::vector<UINT> Codes(std::initializer_list<UINT> skip = {}) const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            if (std::find(skip.begin(), skip.end(), n.code) == skip.end()) out.push_back(n.code);
        return out;
    }
    // Searches from the newest note back and returns null if the code was not heard. The pointer
    // goes into `notes`, so it is invalid once another note is recorded or the vector is cleared.
    // Read what you need before the next click or message.
    const Note* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    // Cast to int so that it compares with plain literals without a signed and unsigned mismatch.
    int CountOf(UINT code) const
    {
        return static_cast<int>(
            std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.code == code; }));
    }

    // Grows from the first message on, including what the tree tells while a test sets it up.
    // Tests clear it just before the step they measure.
    std::vector<Note> notes;
    // Usually a lambda that captures locals of the test by reference. Set it back to null before
    // those locals go out of scope, because destroying a tree still sends TVN_DELETEITEMW through
    // here.
    std::function<LRESULT(const NMHDR*)> answer;
};

// The small tree of the table:
//   A         (1)
//     A1      (11)
//     A2      (12)
//       A2x   (121)
//   B         (2)
//   C         (3)
//     C1      (31)
struct Small {
    // Handles stay here as plain values after their items are deleted, which lets tests use them
    // as stale handles on purpose.
    HTREEITEM a, a1, a2, a2x, b, c, c1;
    std::map<std::u16string, HTREEITEM> byName;
    HTREEITEM operator[](const std::u16string& name) const { return byName.at(name); }
};

// Builds the tree top down, since a child needs the handle of its parent. No branch is expanded,
// so the rows shown at the start are A, B and C. The values spell the path: 121 is the first child
// of 12, which is the second child of 1, so a list of values shows which items were told and in
// what order.
Small Fill(HWND tree)
{
    Small s{};
    s.a = TreeTest::Add(tree, TVI_ROOT, u"A", 1);
    s.a1 = TreeTest::Add(tree, s.a, u"A1", 11);
    s.a2 = TreeTest::Add(tree, s.a, u"A2", 12);
    s.a2x = TreeTest::Add(tree, s.a2, u"A2x", 121);
    s.b = TreeTest::Add(tree, TVI_ROOT, u"B", 2);
    s.c = TreeTest::Add(tree, TVI_ROOT, u"C", 3);
    s.c1 = TreeTest::Add(tree, s.c, u"C1", 31);
    s.byName = {{u"A", s.a}, {u"A1", s.a1}, {u"A2", s.a2}, {u"A2x", s.a2x}, {u"B", s.b}, {u"C", s.c}, {u"C1", s.c1}};
    return s;
}

using RowList = std::vector<std::u16string>;
using CodeList = std::vector<UINT>;
constexpr UINT kChanging = TVN_SELCHANGINGW;
constexpr UINT kChanged = TVN_SELCHANGEDW;
constexpr UINT kExpanding = TVN_ITEMEXPANDINGW;
constexpr UINT kExpanded = TVN_ITEMEXPANDEDW;

// A behaviour: what is done to a fresh small tree (with the parent answering as `refuse` says),
// and then the rows shown, the selected item and the notifications heard (TVN_KEYDOWN left out).
struct Case {
    const char* name;
    // The fixture is passed in because the lambdas are not members. They use it for clicks, keys
    // and clearing notes. An act that needs a starting selection or an open branch makes it first
    // and then clears the notes, so `codes` covers just the step under test.
    std::function<void(TreeTest&, HWND, const Small&)> act;
    // What Rows returns after the act: the open part of the tree, whatever the scroll position.
    RowList rows;
    std::u16string caret;  // empty: none
    CodeList codes;
    // The default 0 matches none of the codes the table lists, so nothing is refused. The fields
    // are filled by position, so a case that sets `action` or `style` must write the 0 here too.
    UINT refuse = 0;  // a notification the parent answers non-zero
    // Compared with the last TVN_SELCHANGEDW of the case. It is not looked at when no such
    // notification was recorded.
    UINT action = 0;  // the TVN_SELCHANGEDW action, when one was heard
    DWORD style = kLook;
};

TEST_F(TreeTest, BehavesAsAMemberExpects)
{
    // Each entry is one independent scenario. The order of `codes` is part of the contract:
    // NM_CLICK before the selection change, for example, means a parent can stop the selection by
    // answering the click.
    const std::vector<Case> cases = {
        {"a click on an item's text selects it by mouse, after the click is told",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, Mid(ItemRect(tree, s.b))); },
         {u"A", u"B", u"C"},
         u"B",
         {NM_CLICK, kChanging, kChanged},
         0,
         TVC_BYMOUSE},
        {"a click on the button expands without selecting",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, ButtonOf(tree, s.a)); },
         {u"A", u"A1", u"A2", u"B", u"C"},
         u"",
         {kExpanding, kExpanded}},
        {"a second click on the button collapses",
         [](TreeTest& t, HWND tree, const Small& s) {
             // The button position is asked for anew before each click instead of being kept, so
             // the helper follows whatever layout the tree has at that moment.
             t.Click(tree, ButtonOf(tree, s.a));
             t.Click(tree, ButtonOf(tree, s.a));
         },
         {u"A", u"B", u"C"},
         u"",
         {kExpanding, kExpanded, kExpanding, kExpanded}},
        {"a double click on an item with children toggles it",
         [](TreeTest& t, HWND tree, const Small& s) { t.DoubleClick(tree, Mid(ItemRect(tree, s.c))); },
         {u"A", u"B", u"C", u"C1"},
         u"C",
         {NM_CLICK, kChanging, kChanged, NM_DBLCLK, kExpanding, kExpanded},
         0,
         TVC_BYMOUSE},
        {"a double click answered non-zero does not toggle",
         [](TreeTest& t, HWND tree, const Small& s) { t.DoubleClick(tree, Mid(ItemRect(tree, s.c))); },
         {u"A", u"B", u"C"},
         u"C",
         {NM_CLICK, kChanging, kChanged, NM_DBLCLK},
         NM_DBLCLK,
         TVC_BYMOUSE},
        {"a click answered non-zero keeps the selection",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, Mid(ItemRect(tree, s.b))); },
         {u"A", u"B", u"C"},
         u"",
         {NM_CLICK},
         NM_CLICK},
        {"a refused selection change leaves the caret",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, Mid(ItemRect(tree, s.b))); },
         {u"A", u"B", u"C"},
         u"",
         {NM_CLICK, kChanging},
         kChanging},
        {"a refused expansion leaves the branch closed",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, ButtonOf(tree, s.a)); },
         {u"A", u"B", u"C"},
         u"",
         {kExpanding},
         kExpanding},
        {"a click right of the text selects nothing",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Twenty pixels past the end of the text is still inside the row of B but not on its
             // label. The click is told, yet nothing is selected.
             const RECT r = ItemRect(tree, s.b);
             t.Click(tree, QPoint(r.right + 20, (r.top + r.bottom) / 2));
         },
         {u"A", u"B", u"C"},
         u"",
         {NM_CLICK}},
        {"with full-row selection a click right of the text selects the row",
         [](TreeTest& t, HWND tree, const Small& s) {
             // The same point as in the case before, now with TVS_FULLROWSELECT. The style set for
             // this case leaves out TVS_HASLINES, because the two styles do not work together.
             const RECT r = ItemRect(tree, s.b);
             t.Click(tree, QPoint(r.right + 20, (r.top + r.bottom) / 2));
         },
         {u"A", u"B", u"C"},
         u"B",
         {NM_CLICK, kChanging, kChanged},
         0,
         TVC_BYMOUSE,
         TVS_HASBUTTONS | TVS_LINESATROOT | TVS_FULLROWSELECT},
        {"a right click tells the parent and selects nothing",
         [](TreeTest& t, HWND tree, const Small& s) { t.Click(tree, Mid(ItemRect(tree, s.b)), Qt::RightButton); },
         {u"A", u"B", u"C"},
         u"",
         {NM_RCLICK}},
        {"a click below the rows selects nothing",
         [](TreeTest& t, HWND tree, const Small&) { t.Click(tree, QPoint(30, 170)); },
         {u"A", u"B", u"C"},
         u"",
         {NM_CLICK}},
        {"Down without a selection selects the first row, again the next",
         [](TreeTest& t, HWND tree, const Small&) {
             // With no caret the first Down lands on A and the second moves on to B, so two
             // changing and changed pairs are expected.
             t.Key(tree, Qt::Key_Down);
             t.Key(tree, Qt::Key_Down);
         },
         {u"A", u"B", u"C"},
         u"B",
         {kChanging, kChanged, kChanging, kChanged},
         0,
         TVC_BYKEYBOARD},
        {"Right expands, Right again goes to the first child",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Selecting by message sets the starting point. Its notifications are then cleared so
             // that only the two key presses count. The first Right opens A without moving the
             // caret, the second goes to A1.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.a));
             t.notes.clear();
             t.Key(tree, Qt::Key_Right);
             t.Key(tree, Qt::Key_Right);
         },
         {u"A", u"A1", u"A2", u"B", u"C"},
         u"A1",
         {kExpanding, kExpanded, kChanging, kChanged},
         0,
         TVC_BYKEYBOARD},
        {"Left on a child goes to its parent, Left again collapses it",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Selecting A2x opens A and A2 on the way. The first Left moves the caret from A2x to
             // A2. A2 is open, so the second Left closes it and the caret stays. A itself remains
             // open, hence the rows A, A1, A2, B, C.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.a2x));
             t.notes.clear();
             t.Key(tree, Qt::Key_Left);
             t.Key(tree, Qt::Key_Left);
         },
         {u"A", u"A1", u"A2", u"B", u"C"},
         u"A2",
         {kChanging, kChanged, kExpanding, kExpanded},
         0,
         TVC_BYKEYBOARD},
        {"End and Home go to the last and first visible rows",
         [](TreeTest& t, HWND tree, const Small& s) {
             // With C open the last visible row is C1, not C. End therefore has to follow the
             // visible rows rather than the top-level siblings.
             SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s.c));
             t.notes.clear();
             t.Key(tree, Qt::Key_End);
             // Checked between the two keys, because the caret compared after the act shows just
             // where Home went.
             EXPECT_EQ(Text(tree, Caret(tree)), u"C1");
             t.Key(tree, Qt::Key_Home);
         },
         {u"A", u"B", u"C", u"C1"},
         u"A",
         {kChanging, kChanged, kChanging, kChanged},
         0,
         TVC_BYKEYBOARD},
        {"Backspace goes to the parent",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Selecting C1 opens C. Backspace moves the caret up and closes nothing, so C1 stays
             // among the rows, and no expansion is heard.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.c1));
             t.notes.clear();
             t.Key(tree, Qt::Key_Backspace);
         },
         {u"A", u"B", u"C", u"C1"},
         u"C",
         {kChanging, kChanged},
         0,
         TVC_BYKEYBOARD},
        {"Page Down and Page Up move by the rows that fit",
         [](TreeTest& t, HWND tree, const Small& s) {
             // The tree is 180 high, so rows of 60 leave three on screen. A page step moves by one
             // row less than that, which keeps one row in common: from row 0 (A) to row 2 (A2),
             // then to row 4 (C), and Page Up goes back to row 2.
             SendMessageW(tree, TVM_SETITEMHEIGHT, 60, 0);  // three rows fit
             // A has to be open to give five rows. With A, B and C alone a second Page Down would
             // have nowhere to go.
             SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s.a));
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.a));
             t.notes.clear();
             t.Key(tree, Qt::Key_PageDown);
             EXPECT_EQ(Text(tree, Caret(tree)), u"A2");
             t.Key(tree, Qt::Key_PageDown);
             EXPECT_EQ(Text(tree, Caret(tree)), u"C");
             t.Key(tree, Qt::Key_PageUp);
         },
         {u"A", u"A1", u"A2", u"B", u"C"},
         u"A2",
         {kChanging, kChanged, kChanging, kChanged, kChanging, kChanged},
         0,
         TVC_BYKEYBOARD},
        {"selecting a hidden item expands its branch",
         [](TreeTest&, HWND tree, const Small& s) {
             // A and A2 are both closed above A2x, so two expanding and expanded pairs follow the
             // selection change. The change is told first and the branches open after it.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.a2x));
         },
         {u"A", u"A1", u"A2", u"A2x", u"B", u"C"},
         u"A2x",
         {kChanging, kChanged, kExpanding, kExpanded, kExpanding, kExpanded},
         0,
         TVC_UNKNOWN},
        {"collapsing the branch of the selection selects the collapsed item",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Opens A and A2 and puts the caret at the bottom of the branch that the click then
             // closes.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.a2x));
             t.notes.clear();
             // The selection moves to A in the middle of the collapse, between expanding and
             // expanded, so the caret is not left on a hidden item. The action is TVC_UNKNOWN
             // although a click started it, because the tree made the change itself.
             t.Click(tree, ButtonOf(tree, s.a));
         },
         {u"A", u"B", u"C"},
         u"A",
         {kExpanding, kChanging, kChanged, kExpanded},
         0,
         TVC_UNKNOWN},
        {"deleting the selected item selects its next sibling",
         [](TreeTest& t, HWND tree, const Small& s) {
             // B has a next sibling, so the selection goes to C. The change is told before
             // TVN_DELETEITEMW, while B still exists.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.b));
             t.notes.clear();
             SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.b));
         },
         {u"A", u"C"},
         u"C",
         {kChanging, kChanged, TVN_DELETEITEMW},
         0,
         TVC_UNKNOWN},
        {"deleting the last selected item selects the previous sibling",
         [](TreeTest& t, HWND tree, const Small& s) {
             // C has no next sibling, so the selection falls back to B. Its child C1 goes with it,
             // which accounts for the two delete notifications.
             SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s.c));
             t.notes.clear();
             SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.c));
         },
         {u"A", u"B"},
         u"B",
         {kChanging, kChanged, TVN_DELETEITEMW, TVN_DELETEITEMW},
         0,
         TVC_UNKNOWN},
        {"a press on an item and a move past the threshold begins a drag, no click",
         [](TreeTest& t, HWND tree, const Small& s) {
             // The press point is worked out once, in widget coordinates, and the moves and the
             // release are offsets from it.
             const QPoint from = InWidget(tree, Mid(ItemRect(tree, s.b)));
             QTest::mousePress(Widget(tree), Qt::LeftButton, {}, from);
             // Exactly the threshold is not enough. A drag begins when the pointer has gone beyond
             // it, which the next move does by five more pixels.
             QTest::mouseMove(Widget(tree), from + QPoint(plat::ui::kTreeViewDragThreshold, 0));
             EXPECT_EQ(t.CountOf(TVN_BEGINDRAGW), 0) << "not past the threshold yet";
             QTest::mouseMove(Widget(tree), from + QPoint(plat::ui::kTreeViewDragThreshold + 5, 0));
             // The release ends the gesture without a click or a selection change. The one
             // expected code is TVN_BEGINDRAGW and the caret stays empty.
             QTest::mouseRelease(Widget(tree), Qt::LeftButton, {}, from + QPoint(40, 0));
             Settle();
         },
         {u"A", u"B", u"C"},
         u"",
         {TVN_BEGINDRAGW}},
        {"TVS_DISABLEDRAGDROP: the same move is a click",
         [](TreeTest&, HWND tree, const Small& s) {
             // The same press, move past the threshold and release as above. With dragging
             // switched off the case expects it to count as a click that selects B.
             const QPoint from = InWidget(tree, Mid(ItemRect(tree, s.b)));
             QTest::mousePress(Widget(tree), Qt::LeftButton, {}, from);
             QTest::mouseMove(Widget(tree), from + QPoint(plat::ui::kTreeViewDragThreshold + 5, 0));
             QTest::mouseRelease(Widget(tree), Qt::LeftButton, {}, from + QPoint(40, 0));
             Settle();
         },
         {u"A", u"B", u"C"},
         u"B",
         {NM_CLICK, kChanging, kChanged},
         0,
         TVC_BYMOUSE,
         kLook | TVS_DISABLEDRAGDROP},
        {"TVS_SINGLEEXPAND: selecting by mouse expands the item and collapses the one left",
         [](TreeTest& t, HWND tree, const Small& s) {
             // Selects and opens A, which gives the first five codes: click, changing, changed,
             // expanding, expanded.
             t.Click(tree, Mid(ItemRect(tree, s.a)));
             // Selecting C gives seven codes: the click, the selection pair and two expansion
             // pairs, one for C opening and one for A closing.
             t.Click(tree, Mid(ItemRect(tree, s.c)));
         },
         {u"A", u"B", u"C", u"C1"},
         u"C",
         {NM_CLICK, kChanging, kChanged, kExpanding, kExpanded, NM_CLICK, kChanging, kChanged, kExpanding, kExpanded,
          kExpanding, kExpanded},
         0,
         TVC_BYMOUSE,
         kLook | TVS_SINGLEEXPAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own tree, so nothing such as an open branch or a changed row height
        // carries over to the next.
        HWND tree = MakeTree(c.style);
        const Small s = Fill(tree);
        Settle();
        // What creation and filling told is dropped here, after Settle, so `notes` starts empty
        // for the act.
        notes.clear();
        // Answers 1 to the code the case refuses and 0 to the rest. The lambda refers to `c`, so
        // it must not outlive this pass of the loop.
        answer = [&c](const NMHDR* nm) -> LRESULT { return nm->code == c.refuse ? 1 : 0; };
        c.act(*this, tree, s);
        // Switched off before the tree is destroyed below, since the delete notifications sent
        // then would still call it.
        answer = nullptr;
        EXPECT_EQ(Rows(tree), c.rows);
        // An empty string stands for no caret, matching the convention of Case::caret.
        EXPECT_EQ(Caret(tree) ? Text(tree, Caret(tree)) : u"", c.caret);
        // TVN_KEYDOWN is told for every key press and would only clutter the expected lists.
        // NotificationsCarryTheItems checks it.
        EXPECT_EQ(Codes({TVN_KEYDOWN}), c.codes);
        // Looks at the last change only. Its new item must still be the caret after the act, and
        // the selected bit must already be set, because this notification is sent after the
        // change.
        if (const Note* changed = Last(kChanged)) {
            EXPECT_EQ(changed->action, c.action);
            EXPECT_EQ(changed->newItem, Caret(tree));
            EXPECT_NE(changed->newState & TVIS_SELECTED, 0u);
        }
        for (const Note& n : notes) {
            EXPECT_EQ(n.from, tree);
            EXPECT_EQ(n.id, static_cast<UINT_PTR>(kId));
        }
        // Destroyed inside the loop, so two trees with the same id do not exist side by side.
        DestroyWindow(tree);
        Settle();
    }
}

TEST_F(TreeTest, NotificationsCarryTheItems)
{
    HWND tree = MakeTree();
    const Small s = Fill(tree);
    Settle();
    // This first click gives the second one an old item to report. The change is then from B
    // (value 2) to C (value 3).
    Click(tree, Mid(ItemRect(tree, s.b)));
    Click(tree, Mid(ItemRect(tree, s.c)));
    const Note* changing = Last(kChanging);
    ASSERT_NE(changing, nullptr);
    EXPECT_EQ(changing->oldItem, s.b);
    EXPECT_EQ(changing->oldParam, 2);
    EXPECT_EQ(changing->newItem, s.c);
    EXPECT_EQ(changing->newParam, 3);
    notes.clear();
    // Opens A, which also makes A1 visible for the drag further down.
    Click(tree, ButtonOf(tree, s.a));
    ASSERT_NE(Last(kExpanding), nullptr);
    EXPECT_EQ(Last(kExpanding)->action, TVE_EXPAND);
    EXPECT_EQ(Last(kExpanding)->newItem, s.a);
    EXPECT_EQ(Last(kExpanding)->newState & TVIS_EXPANDED, 0u) << "told before it opens";
    // The expanded bit is clear in the first notification and set in the second, so the pair
    // brackets the real change.
    EXPECT_NE(Last(kExpanded)->newState & TVIS_EXPANDED, 0u);
    // Every key is told before the tree moves.
    notes.clear();
    Key(tree, Qt::Key_Down);
    ASSERT_FALSE(notes.empty());
    // The key has to be the first note. Any selection change it causes may come only after it,
    // which gives the parent its chance to act beforehand.
    EXPECT_EQ(notes.front().code, TVN_KEYDOWN);
    EXPECT_EQ(notes.front().key, VK_DOWN);
    // A drag names the item and where the press was.
    notes.clear();
    // Kept in client coordinates because the drag notification reports in those. Each mouse event
    // converts it for the widget.
    const QPoint from = Mid(ItemRect(tree, s.a1));
    QTest::mousePress(Widget(tree), Qt::RightButton, {}, InWidget(tree, from));
    // Twelve pixels straight down is far enough to start a drag. It is also vertical, so the
    // threshold has to count in that direction as well.
    QTest::mouseMove(Widget(tree), InWidget(tree, from + QPoint(0, 12)));
    QTest::mouseRelease(Widget(tree), Qt::RightButton, {}, InWidget(tree, from + QPoint(0, 12)));
    Settle();
    ASSERT_NE(Last(TVN_BEGINRDRAGW), nullptr);
    EXPECT_EQ(Last(TVN_BEGINRDRAGW)->newItem, s.a1);
    EXPECT_EQ(Last(TVN_BEGINRDRAGW)->newParam, 11);
    EXPECT_EQ(Last(TVN_BEGINRDRAGW)->drag.x, from.x());
    // The press point is reported and not where the pointer had got to. Reporting the move would
    // give from.y() + 12 here.
    EXPECT_EQ(Last(TVN_BEGINRDRAGW)->drag.y, from.y());
    // A right drag takes the place of the right click, just as a left drag replaces NM_CLICK.
    EXPECT_EQ(CountOf(NM_RCLICK), 0);
    DestroyWindow(tree);
}

TEST_F(TreeTest, InsertionPlacesAndSorting)
{
    HWND tree = MakeTree();
    // The top level grows in this order: m; first, m; first, m, z; first, m, after m, z; and the
    // item with the unknown insert-after handle goes to the end.
    HTREEITEM m = Add(tree, TVI_ROOT, u"m", 5);
    Insert(tree, TVI_ROOT, TVI_FIRST, u"first", 1);
    HTREEITEM z = Add(tree, nullptr, u"z", 9);  // null parent: the top level
    Insert(tree, TVI_ROOT, m, u"after m", 6);
    // The insert-after handle names no item. The insertion is expected to succeed and fall back to
    // the last place instead of failing.
    Insert(tree, TVI_ROOT, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x7777777)), u"bad after", 10);
    EXPECT_EQ(Rows(tree), (RowList{u"first", u"m", u"after m", u"z", u"bad after"}));
    // TVI_SORT puts each at its place, ignoring case, after equal texts.
    HTREEITEM box = Add(tree, TVI_ROOT, u"box");
    // After delta and Alpha, charlie goes between them and Bravo before charlie. The last one,
    // alpha, equals Alpha when case is ignored and so lands behind it, which shows that equal
    // texts keep the order of insertion.
    for (const char16_t* t : {u"delta", u"Alpha", u"charlie", u"Bravo", u"alpha"}) Insert(tree, box, TVI_SORT, t);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(box));
    std::vector<std::u16string> kids;
    // Walks the siblings instead of using Rows, which would mix in the other levels.
    for (HTREEITEM i = Next(tree, box, TVGN_CHILD); i; i = Next(tree, i, TVGN_NEXT)) kids.push_back(Text(tree, i));
    EXPECT_EQ(kids, (RowList{u"Alpha", u"alpha", u"Bravo", u"charlie", u"delta"}));
    // Sorting the top level by text, and by the caller's compare function over the values.
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDREN, FALSE, 0));
    // The box branch is open, so Rows would list its five children too. The sibling walk gives the
    // top level alone.
    std::vector<std::u16string> top;
    for (HTREEITEM i = Next(tree, nullptr, TVGN_ROOT); i; i = Next(tree, i, TVGN_NEXT)) top.push_back(Text(tree, i));
    EXPECT_EQ(top, (RowList{u"after m", u"bad after", u"box", u"first", u"m", u"z"}));
    // The third argument is the record's lParam, here -1, and it flips the order: for 10 and 9 the
    // function returns sign, which is -1, so 10 comes first. A null hParent means the top level.
    TVSORTCB cb{nullptr, [](LPARAM a, LPARAM b, LPARAM sign) -> int { return a < b ? -sign : a > b ? sign : 0; }, -1};
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&cb)));
    top.clear();
    for (HTREEITEM i = Next(tree, nullptr, TVGN_ROOT); i; i = Next(tree, i, TVGN_NEXT)) top.push_back(Text(tree, i));
    EXPECT_EQ(top, (RowList{u"bad after", u"z", u"after m", u"m", u"first", u"box"})) << "values 10 9 6 5 1 0";
    // Recursive sorting reaches the children; the parent's place follows.
    cb.hParent = TVI_ROOT;
    // A sign of 1 makes the order ascending. The box item was added with the default value 0, the
    // lowest, so it moves to the front.
    cb.lParam = 1;
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&cb)));
    EXPECT_EQ(Text(tree, Next(tree, nullptr, TVGN_ROOT)), u"box");
    // A compare function that answers at random leaves the same items, in some order.
    static std::mt19937 rng(7);
    // The remainder is 0, 1 or 2, so the answers are -1, 0 or 1 with no consistent order behind
    // them. The sort must still finish and must not lose or repeat an item.
    cb.lpfnCompare = [](LPARAM, LPARAM, LPARAM) -> int { return static_cast<int>(rng() % 3) - 1; };
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&cb)));
    // Six top-level items and the five children of box.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 11);
    // A compare function that deletes an item gives the sort up.
    static HWND s_tree = nullptr;
    // Static for the same reason as the generator: the lambda below has no captures and reaches
    // the tree and the victim through these.
    static HTREEITEM s_victim = nullptr;
    s_tree = tree;
    s_victim = z;
    cb.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) -> int {
        // Deletes z on the first comparison only. Clearing the handle stops later comparisons from
        // sending the message again.
        if (s_victim) {
            SendMessageW(s_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s_victim));
            s_victim = nullptr;
        }
        return a < b ? -1 : 1;
    };
    cb.hParent = nullptr;
    // The sort reports failure because the set of items changed under it. The deletion itself
    // stands, so ten items are left and z no longer answers.
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&cb)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(Text(tree, z), u"<none>");
    // A parent that is gone takes no children.
    EXPECT_EQ(Add(tree, z, u"orphan"), nullptr);
    DestroyWindow(tree);
}

TEST_F(TreeTest, RectanglesHitTestsAndTheVisibleRows)
{
    HWND tree = MakeTree();
    const Small s = Fill(tree);
    // With A open the rows are A, A1, A2, B and C. A2 stays closed, so A2x serves as the hidden
    // item in the checks below.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s.a));
    Settle();
    // Row height and indent are read from the tree, since they can depend on the font. The
    // positions below are multiples of these.
    const int h = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
    const int indent = static_cast<int>(SendMessageW(tree, TVM_GETINDENT, 0, 0));
    ASSERT_GT(h, 0);
    RECT client{};
    GetClientRect(tree, &client);
    // Rows follow each other, children one indent further in.
    const std::vector<HTREEITEM> shown = {s.a, s.a1, s.a2, s.b, s.c};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The whole-row rectangle runs from 0 to the client's right edge whatever the level of the
        // item. The text rectangle, read next, is the one that moves with the indent.
        const RECT row = ItemRect(tree, shown[i], false);
        EXPECT_EQ(row.top, static_cast<int>(i) * h);
        EXPECT_EQ(row.bottom - row.top, h);
        EXPECT_EQ(row.left, 0);
        EXPECT_EQ(row.right, client.right);
        const RECT text = ItemRect(tree, shown[i]);
        EXPECT_EQ(text.top, row.top);
        EXPECT_GT(text.right, text.left);
    }
    EXPECT_EQ(ItemRect(tree, s.a1).left - ItemRect(tree, s.a).left, indent);
    EXPECT_EQ(ItemRect(tree, s.a2x).left, -1) << "inside a collapsed branch: no rectangle";
    // The visible enumeration, both ways.
    EXPECT_EQ(Next(tree, nullptr, TVGN_FIRSTVISIBLE), s.a);
    // A2 has a child but is closed, so the next visible row is B. The walk back from B must return
    // to A2 in the same way.
    EXPECT_EQ(Next(tree, s.a2, TVGN_NEXTVISIBLE), s.b);
    EXPECT_EQ(Next(tree, s.b, TVGN_PREVIOUSVISIBLE), s.a2);
    EXPECT_EQ(Next(tree, s.a, TVGN_PREVIOUSVISIBLE), nullptr);
    // The last row of the open tree, found without a starting item.
    EXPECT_EQ(Next(tree, nullptr, TVGN_LASTVISIBLE), s.c);
    EXPECT_EQ(Next(tree, s.a2x, TVGN_NEXTVISIBLE), nullptr) << "a hidden item has no visible neighbours";
    EXPECT_EQ(Next(tree, s.a2, TVGN_PARENT), s.a);
    EXPECT_EQ(Next(tree, s.a, TVGN_PARENT), nullptr);
    EXPECT_EQ(Next(tree, s.a, TVGN_CHILD), s.a1);
    EXPECT_EQ(Next(tree, s.a1, TVGN_NEXT), s.a2);
    EXPECT_EQ(Next(tree, s.a1, TVGN_PREVIOUS), nullptr);
    // Whole rows only: a client 180 high with rows of 16 gives 11, and the last 4 pixels do not
    // count.
    EXPECT_EQ(static_cast<int>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0)), client.bottom / h);
    // Hit tests: each part of a row, then outside.
    struct Probe {
        const char* name;
        POINT at;
        HTREEITEM item;
        UINT flags;
    };
    // A2 suits the probes because it is one level down and has a child. Its row therefore has an
    // indent, a button and a text.
    const RECT a2 = ItemRect(tree, s.a2);
    const int mid = (a2.top + a2.bottom) / 2;
    // The x positions are taken from the start of the text. With an indent of 20 and text at 60,
    // the button is probed at 50 and the indent at 38, two pixels beyond the button's cell. The
    // points outside lie three pixels past an edge of the client.
    const std::vector<Probe> probes = {
        {"text", {(a2.left + a2.right) / 2, mid}, s.a2, TVHT_ONITEMLABEL},
        {"right of the text", {a2.right + 3, mid}, s.a2, TVHT_ONITEMRIGHT},
        {"button", {a2.left - indent / 2, mid}, s.a2, TVHT_ONITEMBUTTON},
        {"indent", {a2.left - indent - 2, mid}, s.a2, TVHT_ONITEMINDENT},
        {"below the rows", {20, 5 * h + 2}, nullptr, TVHT_NOWHERE},
        {"above", {20, -3}, nullptr, TVHT_ABOVE},
        {"below", {20, client.bottom + 3}, nullptr, TVHT_BELOW},
        {"left", {-3, 5}, nullptr, TVHT_TOLEFT},
        {"right", {client.right + 3, 5}, nullptr, TVHT_TORIGHT},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        // `pt` goes in, while `flags` and `hItem` come back in the same record. The item is also
        // the result of the message, and both are checked.
        TVHITTESTINFO info{};
        info.pt = p.at;
        const auto got =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        EXPECT_EQ(got, p.item);
        EXPECT_EQ(info.hItem, p.item);
        EXPECT_EQ(info.flags, p.flags);
    }
    // An image list puts an icon before the text.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    const RECT withIcon = ItemRect(tree, s.a2);
    EXPECT_GE(withIcon.left - a2.left, 16);
    TVHITTESTINFO onIcon{};
    // Eight pixels left of the text is the middle of a 16-pixel icon that ends where the text
    // begins, or close to it.
    onIcon.pt = POINT{withIcon.left - 8, mid};
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&onIcon));
    EXPECT_EQ(onIcon.flags, TVHT_ONITEMICON);
    EXPECT_GE(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 16);
    // The list is taken off the tree before it is destroyed, since a tree view does not own its
    // image lists and would be left with a dead handle.
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images);
    // Item height and indent as set.
    EXPECT_EQ(SendMessageW(tree, TVM_SETITEMHEIGHT, 31, 0), h);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 30) << "made even";
    // B is the fourth row, after A, A1 and A2, so its top is three rows down at 90.
    EXPECT_EQ(ItemRect(tree, s.b, false).top, 3 * 30);
    // A height of -1 asks for the default again, which must equal the height read at the start.
    SendMessageW(tree, TVM_SETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), h);
    SendMessageW(tree, TVM_SETINDENT, 30, 0);
    EXPECT_EQ(SendMessageW(tree, TVM_GETINDENT, 0, 0), 30);
    EXPECT_EQ(ItemRect(tree, s.a1).left - ItemRect(tree, s.a).left, 30);
    DestroyWindow(tree);
}

// cbSize and fMask have to be filled in before the call. The other fields start at zero and stay
// so if the window has no information for that bar.
SCROLLINFO Bar(HWND h, int bar)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &si);
    return si;
}

TEST_F(TreeTest, ScrollInformationFollowsEveryChange)
{
    HWND tree = MakeTree(kLook, 200, 150);
    HTREEITEM first = Add(tree, TVI_ROOT, u"0");
    SCROLLINFO v = Bar(tree, SB_VERT);
    // Positions count rows and nMax is the index of the last one, so a single row gives nMax 0 and
    // a page of 1.
    EXPECT_EQ(v.nMax, 0);
    EXPECT_EQ(static_cast<int>(v.nPage), v.nMax + 1) << "rows that fit: the page holds them all";
    // Whether the bar is shown is read from the window style, which the tree has to keep in step
    // with the rows.
    EXPECT_FALSE(GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL);
    std::vector<HTREEITEM> items{first};
    // Forty top-level rows in all, counting the first. Their labels repeat after ten, so the
    // checks below use handles and not texts.
    for (int i = 1; i < 40; ++i) items.push_back(Add(tree, TVI_ROOT, u"row " + std::u16string(1, u'0' + i % 10)));
    v = Bar(tree, SB_VERT);
    EXPECT_EQ(v.nMax, 39);
    const int page = static_cast<int>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_EQ(static_cast<int>(v.nPage), page);
    EXPECT_LT(page, 40);
    EXPECT_TRUE(GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL);
    // Children of a collapsed item add no rows; expanding adds them.
    HTREEITEM parent = items[5];
    for (int i = 0; i < 5; ++i) Add(tree, parent, u"child");
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 39);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    // Five children join the 40 rows, so the last index goes from 39 to 44.
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 44);
    // The bar's messages, the wheel and ensure-visible move the first visible row.
    SendMessageW(tree, WM_VSCROLL, SB_LINEDOWN, 0);
    // One line down makes row 1 the first visible one. nPos is the index of that row throughout
    // this test.
    EXPECT_EQ(Next(tree, nullptr, TVGN_FIRSTVISIBLE), items[1]);
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 1);
    SendMessageW(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 1 + page);
    // The scroll code is in the low word and the wanted position in the high word.
    SendMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 3);
    EXPECT_EQ(Next(tree, nullptr, TVGN_FIRSTVISIBLE), items[3]);
    SendMessageW(tree, WM_VSCROLL, SB_BOTTOM, 0);
    // The last position that still fills the window: 45 rows less a page. With a page of 8 that
    // would be 37.
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 45 - page);
    // An angle delta of 120 is one notch of the wheel, and a positive one scrolls up.
    QWheelEvent up(QPointF(20, 40), QPointF(Widget(tree)->mapToGlobal(QPoint(20, 40))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget(tree), &up);
    Settle();
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 45 - page - plat::ui::kTreeViewWheelRows);
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[2]));
    // Row 2 lies above the window at this point, so the tree scrolls just far enough to make it
    // the first row.
    EXPECT_EQ(Next(tree, nullptr, TVGN_FIRSTVISIBLE), items[2]);
    EXPECT_EQ(ItemRect(tree, items[2], false).top, 0);
    // TVGN_FIRSTVISIBLE scrolls the item to the top without selecting it. items[10] is row 15,
    // because the open children of items[5] come before it.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(items[10]));
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 15) << "row 15: five children above it";
    // Keys scroll the selection into view.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[39]));
    // Selecting the last item must bring its whole row into the client area, top and bottom.
    const RECT last = ItemRect(tree, items[39], false);
    RECT client{};
    GetClientRect(tree, &client);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GE(last.top, 0);
    SetFocus(tree);
    Key(tree, Qt::Key_Home);
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 0);
    // Deleting rows until they fit gives the page back: it holds all rows again, and the bar goes.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(parent));
    // Removing everything from index `page` on leaves exactly as many rows as fit, which is the
    // boundary at which the bar has to disappear.
    for (std::size_t i = static_cast<std::size_t>(page); i < items.size(); ++i)
        SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[i]));
    v = Bar(tree, SB_VERT);
    EXPECT_EQ(v.nMax, page - 1);
    EXPECT_EQ(static_cast<int>(v.nPage), page);
    EXPECT_FALSE(GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL);
    // A text wider than the client gives a sideways bar, in pixels.
    HTREEITEM wide = Add(tree, TVI_ROOT, std::u16string(120, u'W'));
    SCROLLINFO hz = Bar(tree, SB_HORZ);
    // Measured while the sideways position is 0, so the right edge of the longest text is the full
    // width of the content.
    EXPECT_EQ(hz.nMax + 1, ItemRect(tree, wide).right);
    EXPECT_LT(static_cast<int>(hz.nPage), hz.nMax + 1);
    EXPECT_TRUE(GetWindowLongW(tree, GWL_STYLE) & WS_HSCROLL);
    const RECT before = ItemRect(tree, wide);
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so on the horizontal bar it moves the view
    // to the right and the text to the left.
    SendMessageW(tree, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_LT(ItemRect(tree, wide).left, before.left);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(wide));
    EXPECT_FALSE(GetWindowLongW(tree, GWL_STYLE) & WS_HSCROLL);
    // items[0] is at the same level as the wide item was, so with the position back at 0 its text
    // starts where `before` recorded it.
    EXPECT_EQ(ItemRect(tree, items[0]).left, before.left + (Bar(tree, SB_HORZ).nPos == 0 ? 0 : 1))
        << "the sideways scroll goes back to 0";
    DestroyWindow(tree);
    // TVS_NOHSCROLL has no sideways bar, TVS_NOSCROLL none at all and never scrolls.
    for (DWORD style : {static_cast<DWORD>(TVS_NOHSCROLL), static_cast<DWORD>(TVS_NOSCROLL)}) {
        HWND t = MakeTree(kLook | style, 200, 150);
        // Forty rows are too many for the height and row 3 alone is too wide, so both bars would
        // be called for if the style allowed them.
        for (int i = 0; i < 40; ++i) Add(t, TVI_ROOT, std::u16string(i == 3 ? 120 : 4, u'W'));
        EXPECT_FALSE(GetWindowLongW(t, GWL_STYLE) & WS_HSCROLL);
        EXPECT_EQ((GetWindowLongW(t, GWL_STYLE) & WS_VSCROLL) != 0, style == TVS_NOHSCROLL);
        SendMessageW(t, WM_VSCROLL, SB_LINEDOWN, 0);
        // With TVS_NOSCROLL the line-down message must change nothing, and the first visible row
        // is still the root. With TVS_NOHSCROLL vertical scrolling works as usual.
        EXPECT_EQ(Next(t, nullptr, TVGN_FIRSTVISIBLE) != Next(t, nullptr, TVGN_ROOT), style == TVS_NOHSCROLL);
        DestroyWindow(t);
    }
}

TEST_F(TreeTest, DeletionTellsEachItemChildrenFirst)
{
    HWND tree = MakeTree();
    const Small s = Fill(tree);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
    notes.clear();
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.a)));
    std::vector<LPARAM> told;
    for (const Note& n : notes)
        if (n.code == TVN_DELETEITEMW) told.push_back(n.oldParam);
    // From the bottom up: A2x, A2, A1, then A. A child is told before its parent, and the later
    // sibling before the earlier one, so the parent window can free what belongs to a child while
    // the parent item still exists.
    EXPECT_EQ(told, (std::vector<LPARAM>{121, 12, 11, 1}));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
    EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.a1))) << "gone with its parent";
    // A deletion asked for during the notifications is carried out without further ones.
    notes.clear();
    // While C1 is being told, the parent window asks for B to go as well. The request arrives
    // inside the running deletion of C.
    answer = [&](const NMHDR* nm) -> LRESULT {
        if (nm->code == TVN_DELETEITEMW && reinterpret_cast<const NMTREEVIEWW*>(nm)->itemOld.hItem == s.c1)
            SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.b));
        return 0;
    };
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.c));
    answer = nullptr;
    // C1 and C are told and B is not, although the count of 0 below shows that B was removed too.
    EXPECT_EQ(CountOf(TVN_DELETEITEMW), 2);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Rows(tree), RowList{});
    // Everything at once (TVI_ROOT), and at the window's end: each item told once.
    const Small again = Fill(tree);
    notes.clear();
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // One notification for each of the seven items. A repeat would show here, and would make a
    // parent that frees the item's value do so twice.
    EXPECT_EQ(CountOf(TVN_DELETEITEMW), 7);
    Fill(tree);
    notes.clear();
    // No TVM_DELETEITEM is sent this time. Destroying the window has to give the same seven
    // notifications, so a parent can rely on them for releasing its data.
    DestroyWindow(tree);
    EXPECT_EQ(CountOf(TVN_DELETEITEMW), 7);
    (void)again;
}

TEST_F(TreeTest, AParentThatDestroysTheTreeInANotification)
{
    HWND tree = MakeTree();
    const Small s = Fill(tree);
    Settle();
    // `tree` is captured by reference, so the same answer destroys the second tree too. Destroying
    // sends delete notifications back through this lambda; their codes do not match, so it does
    // not destroy twice.
    answer = [&](const NMHDR* nm) -> LRESULT {
        if (nm->code == kChanging || nm->code == kExpanding) DestroyWindow(tree);
        return 0;
    };
    // The window goes away while the tree is still waiting for the result of its own notification.
    // After that call returns, the tree must not touch its items or its window again.
    Click(tree, Mid(ItemRect(tree, s.b)));
    EXPECT_FALSE(IsWindow(tree));
    tree = MakeTree();
    const Small t = Fill(tree);
    Settle();
    // The same situation reached through a message instead of the mouse, at the expanding
    // notification.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t.a));
    EXPECT_FALSE(IsWindow(tree));
    answer = nullptr;
}

// The framework's wrapper: each member goes through its TVM_ message, which a subclass sees.
class LoggingTree : public CTreeCtrl {
public:
    // Messages in the order they reached WindowProc, with repeats.
    std::vector<UINT> seen;
    // Copies taken before the changes below are applied. The class and title pointers in them are
    // copied as pointers, not as texts.
    std::vector<CREATESTRUCTW> pre;
    DWORD addStyle = 0;
    int widen = 0;
    bool refuse = false;

protected:
    // Records what Create asked for, then changes style and width. The test compares the recorded
    // 100 with the real width afterwards. Returning FALSE must stop the creation.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        pre.push_back(cs);
        cs.style |= static_cast<LONG>(addStyle);
        cs.cx += widen;
        return refuse ? FALSE : TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only tree view messages are logged. They are noted before being passed on, so a message
        // sent while another one is handled appears after it.
        if (message >= TV_FIRST && message < TV_FIRST + 0x100) seen.push_back(message);
        return CTreeCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(TreeTest, TheWrapperSendsEveryMessageASubclassSees)
{
    LoggingTree tree;
    // The fixture's parent is a plain window handle. FromHandle gives the wrapper that Create
    // expects.
    CWnd* parent = CWnd::FromHandle(parent_);
    ASSERT_TRUE(tree.Create(kLook | WS_VISIBLE, RECT{10, 10, 250, 190}, parent, kId));
    HTREEITEM a = tree.InsertItem(u"A");
    HTREEITEM a1 = tree.InsertItem(u"A1", 1, 2, a);
    HTREEITEM b = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"B", 0, 0, 0, 0, 77, TVI_ROOT, TVI_LAST);
    // A value is kept whole, as a pointer is.
    const DWORD_PTR big = static_cast<DWORD_PTR>(0xFEDCBA9876543210ull);
    EXPECT_TRUE(tree.SetItemData(a1, big));
    EXPECT_EQ(tree.GetItemData(a1), big);
    EXPECT_EQ(tree.GetItemData(b), 77u);
    // A text longer than any first buffer comes back whole.
    const std::u16string longText(1000, u'长');
    EXPECT_TRUE(tree.SetItemText(b, longText.c_str()));
    EXPECT_EQ(tree.GetItemText(b), longText);
    int image = -1;
    int selected = -1;
    EXPECT_TRUE(tree.GetItemImage(a1, image, selected));
    EXPECT_EQ(image, 1);
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(tree.SetItemImage(a1, 3, 4));
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_TRUE(tree.SetItemState(b, TVIS_BOLD, TVIS_BOLD));
    // The mask asks for two bits and b has only one of them, so the answer shows that bits which
    // are not set stay out.
    EXPECT_EQ(tree.GetItemState(b, TVIS_BOLD | TVIS_EXPANDED), TVIS_BOLD);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    EXPECT_EQ(tree.GetFirstVisibleItem(), a);
    EXPECT_EQ(tree.GetNextVisibleItem(a), a1);
    // The branch of a is open, so the row above b is the child a1 and not the sibling a.
    EXPECT_EQ(tree.GetPrevVisibleItem(b), a1);
    EXPECT_TRUE(tree.SelectItem(b));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    // The drop highlight is separate from the selection: b stays selected while a1 is marked as
    // the drop target.
    EXPECT_TRUE(tree.Select(a1, TVGN_DROPHILITE));
    EXPECT_EQ(tree.GetDropHilightItem(), a1);
    EXPECT_EQ(tree.GetItemState(a1, TVIS_DROPHILITED), TVIS_DROPHILITED);
    RECT r{};
    EXPECT_TRUE(tree.GetItemRect(a1, &r, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), &flags), a1);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_GT(tree.GetVisibleCount(), 3u);
    EXPECT_TRUE(tree.EnsureVisible(a1));
    EXPECT_TRUE(tree.SortChildren(nullptr));
    TVSORTCB cb{a, [](LPARAM, LPARAM, LPARAM) -> int { return 0; }, 0};
    EXPECT_TRUE(tree.SortChildrenCB(&cb));
    // No list has been set, so the previous one is null, and so is the one read back.
    EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
    tree.SetBkColor(RGB(1, 2, 3));
    EXPECT_EQ(tree.GetBkColor(), RGB(1, 2, 3));
    tree.SetTextColor(RGB(4, 5, 6));
    EXPECT_EQ(tree.GetTextColor(), RGB(4, 5, 6));
    // Returns the colour that was set before. CLR_NONE drops the tree's own colour, so the next
    // read gives the system's window colour.
    EXPECT_EQ(tree.SetBkColor(CLR_NONE), RGB(1, 2, 3));
    EXPECT_EQ(tree.GetBkColor(), GetSysColor(COLOR_WINDOW)) << "back to the system's";
    tree.SetItemHeight(24);
    EXPECT_EQ(tree.GetItemHeight(), 24);
    tree.SetIndent(25);
    EXPECT_EQ(tree.GetIndent(), 25u);
    // Deleted singly before the rest, so that both deletion members are used while there is
    // something to delete.
    EXPECT_TRUE(tree.DeleteItem(a1));
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    const std::set<UINT> seen(tree.seen.begin(), tree.seen.end());
    // Each message listed here is sent by one of the calls above. A message added to the list
    // needs a matching member call before this point.
    for (UINT m : {TVM_INSERTITEMW,    TVM_DELETEITEM,      TVM_EXPAND,        TVM_GETITEMRECT,  TVM_GETCOUNT,
                   TVM_GETINDENT,      TVM_SETINDENT,       TVM_GETIMAGELIST,  TVM_SETIMAGELIST, TVM_GETNEXTITEM,
                   TVM_SELECTITEM,     TVM_GETVISIBLECOUNT, TVM_HITTEST,       TVM_SORTCHILDREN, TVM_ENSUREVISIBLE,
                   TVM_SORTCHILDRENCB, TVM_SETITEMHEIGHT,   TVM_GETITEMHEIGHT, TVM_SETBKCOLOR,   TVM_SETTEXTCOLOR,
                   TVM_GETBKCOLOR,     TVM_GETTEXTCOLOR,    TVM_GETITEMSTATE,  TVM_GETITEMW,     TVM_SETITEMW}) {
        EXPECT_TRUE(seen.count(m)) << "message 0x" << std::hex << m;
    }
    tree.DestroyWindow();
}

TEST_F(TreeTest, PreCreateWindowChangesWhatIsCreated)
{
    CWnd* parent = CWnd::FromHandle(parent_);
    LoggingTree changed;
    changed.addStyle = TVS_NOHSCROLL;
    changed.widen = 17;
    ASSERT_TRUE(changed.Create(kLook | WS_VISIBLE, RECT{10, 20, 110, 120}, parent, kId));
    // Exactly one call for one creation. Changes such as widening would otherwise be applied
    // twice.
    ASSERT_EQ(changed.pre.size(), 1u);
    const CREATESTRUCTW& cs = changed.pre[0];
    EXPECT_EQ(cs.x, 10);
    EXPECT_EQ(cs.y, 20);
    // The width from the rectangle, 110 - 10. The record holds it without the 17 that were added
    // after the copy was taken.
    EXPECT_EQ(cs.cx, 100);
    EXPECT_EQ(cs.cy, 100);
    EXPECT_EQ(cs.hwndParent, parent_);
    // For a child window the hMenu field carries the control id.
    EXPECT_EQ(cs.hMenu, IdOf(kId));
    EXPECT_TRUE(cs.style & WS_CHILD);
    EXPECT_EQ(std::u16string(cs.lpszClass), WC_TREEVIEWW);
    EXPECT_TRUE(changed.GetStyle() & TVS_NOHSCROLL) << "the changed style is used";
    RECT wr{};
    changed.GetWindowRect(&wr);
    // 100 as asked plus the 17 added in PreCreateWindow.
    EXPECT_EQ(wr.right - wr.left, 117);
    changed.DestroyWindow();
    // A refusal creates nothing.
    LoggingTree refused;
    refused.refuse = true;
    // The count is taken before the attempt and compared afterwards, so a window created and then
    // forgotten would be noticed.
    const int windows = plat::ui::LiveWindowCount();
    EXPECT_FALSE(refused.Create(kLook, RECT{0, 0, 50, 50}, parent, kId));
    EXPECT_EQ(refused.m_hWnd, nullptr);
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows);
    // The framework's own windows pass through it too.
    struct Plain : CWnd {
        // A bare CWnd with no class name passed to CreateEx. Its hook has to run before the
        // framework picks one, when lpszClass is still null.
        int calls = 0;
        BOOL PreCreateWindow(CREATESTRUCTW& c) override
        {
            ++calls;
            EXPECT_EQ(c.lpszClass, nullptr) << "no class named yet";
            return TRUE;
        }
    } plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"plain", WS_CHILD, RECT{0, 0, 10, 10}, parent, 9));
    EXPECT_EQ(plain.calls, 1);
    plain.DestroyWindow();
}

TEST_F(TreeTest, PaintsRowsSelectionAndColours)
{
    HWND tree = MakeTree(kLook, 200, 150);
    const Small s = Fill(tree);
    SendMessageW(tree, TVM_SETBKCOLOR, 0, RGB(250, 240, 200));
    SendMessageW(tree, TVM_SETTEXTCOLOR, 0, RGB(0, 0, 255));
    Settle();
    QImage shot = plat::ui::GrabClient(tree);
    ASSERT_FALSE(shot.isNull());
    // A point near the bottom right corner, away from the text of the rows. The mask removes the
    // alpha byte, so just the colours are compared.
    EXPECT_EQ(shot.pixel(190, 140) & 0xFFFFFF, Rgb(RGB(250, 240, 200)) & 0xFFFFFF) << "the background colour";
    const RECT b = ItemRect(tree, s.b);
    // Counts pixels in the text rectangle of B that differ from the background. A handful is
    // enough to prove drawing without depending on the font.
    EXPECT_GT(
        PixelsOtherThan(shot.copy(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top)), Rgb(RGB(250, 240, 200))),
        5)
        << "the text is drawn";
    EXPECT_GT(InkColumns(shot, Rgb(RGB(0, 0, 255))).second, b.left) << "in the text colour";
    // The selected item in the highlight colour while the tree has the focus.
    Click(tree, Mid(b));
    shot = plat::ui::GrabClient(tree);
    // Two pixels in from the top right corner of the text rectangle, where the highlight shows and
    // the letter is not expected.
    EXPECT_EQ(shot.pixel(b.right - 2, b.top + 2) & 0xFFFFFF, Rgb(GetSysColor(COLOR_HIGHLIGHT)) & 0xFFFFFF);
    // Redraw off: nothing is painted until it is on again.
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    // The colour is changed while redrawing is off, so the tree must remember it and use it at the
    // next paint.
    SendMessageW(tree, TVM_SETBKCOLOR, 0, RGB(10, 100, 10));
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on again does not repaint by itself, so the window is invalidated to ask for
    // it.
    InvalidateRect(tree, nullptr, FALSE);
    Settle();
    shot = plat::ui::GrabClient(tree);
    EXPECT_EQ(shot.pixel(190, 140) & 0xFFFFFF, Rgb(RGB(10, 100, 10)) & 0xFFFFFF);
    DestroyWindow(tree);
}

TEST_F(TreeTest, HostileMessagesFailCleanly)
{
    HWND tree = MakeTree();
    const Small s = Fill(tree);
    // A handle that was good once. B is deleted right away and its handle is then tried like the
    // made-up ones.
    const auto stale = s.b;
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(stale));
    // A deleted item, two values that are no item, and two insertion codes that have a meaning
    // only as hInsertAfter. TVI_ROOT is not among them, since it is accepted where a parent or
    // everything is meant.
    const HTREEITEM bogus[] = {stale, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0xDEADBEEF)),
                               reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-1)), TVI_FIRST, TVI_SORT};
    for (HTREEITEM h : bogus) {
        const auto lp = reinterpret_cast<LPARAM>(h);
        EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, lp));
        EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, lp));
        EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, lp));
        EXPECT_FALSE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, lp));
        EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, lp), 0);
        EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, lp), 0);
        // TVM_GETITEMSTATE takes the handle in wParam and the mask in lParam, the other way round
        // from the calls above.
        EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), 0xFFFF), 0);
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_PARAM;
        tv.hItem = h;
        EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
        EXPECT_FALSE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
        EXPECT_EQ(ItemRect(tree, h).left, -1);
        EXPECT_EQ(Add(tree, h, u"x"), nullptr);
    }
    // Seven items less the one deleted on purpose. None of the calls in the loop removed or added
    // anything.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
    // Null records, unknown codes and odd values.
    EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, 0), 0);
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, 0));
    EXPECT_FALSE(SendMessageW(tree, TVM_SETITEMW, 0, 0));
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, 0, 0));
    EXPECT_EQ(SendMessageW(tree, TVM_HITTEST, 0, 0), 0);
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, 0));
    // The record itself is valid but has no compare function, so the sort must refuse before
    // trying to call it.
    TVSORTCB noFn{nullptr, nullptr, 0};
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&noFn)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, 0x99, reinterpret_cast<LPARAM>(s.a)), 0);
    EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, 0x99, reinterpret_cast<LPARAM>(s.a)));
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, 0, reinterpret_cast<LPARAM>(s.a)));
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s.b == stale ? s.a1 : s.a1)))
        << "no children: nothing to expand";
    // These extreme values are left in place on purpose. The scroll messages, the text read and
    // the paint below all run with them, so sums such as row times height must cope with an
    // enormous row.
    SendMessageW(tree, TVM_SETITEMHEIGHT, static_cast<WPARAM>(INT_MAX), 0);
    SendMessageW(tree, TVM_SETINDENT, static_cast<WPARAM>(-5), 0);
    // A negative indent may be refused or clamped. What counts is that the tree does not report
    // one below zero.
    EXPECT_GE(SendMessageW(tree, TVM_GETINDENT, 0, 0), 0);
    // 0xFFFF is the largest position the high word can carry, far beyond the rows there are.
    SendMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFF), 0);
    SendMessageW(tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0xFFFF), 0);
    TVITEMW small{};
    char16_t one[1] = {u'?'};
    small.mask = TVIF_TEXT;
    small.hItem = s.a;
    small.pszText = one;
    // Space for one character, which the terminating zero uses up. The message still succeeds, and
    // the '?' put there beforehand must be overwritten by the zero.
    small.cchTextMax = 1;
    EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&small)));
    EXPECT_EQ(one[0], 0) << "room for the terminating zero only";
    EXPECT_FALSE(plat::ui::GrabClient(tree).isNull());
    DestroyWindow(tree);
}

// Ten thousand items, flat and as one chain: each message stays sane and nothing recurses over the
// depth.
TEST_F(TreeTest, TenThousandItems)
{
    HWND tree = MakeTree(kLook, 220, 200);
    std::vector<HTREEITEM> flat;
    flat.reserve(10000);
    // The value is the index at insertion, so flat[i] has value i. The sort below relies on that.
    for (int i = 0; i < 10000; ++i) flat.push_back(Add(tree, TVI_ROOT, u"item", i));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 10000);
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 9999);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(flat[9999]));
    // Selecting the last item scrolls to the end: 10,000 rows less the page that fits.
    EXPECT_EQ(Bar(tree, SB_VERT).nPos, 10000 - static_cast<int>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0)));
    SetFocus(tree);
    Key(tree, Qt::Key_PageUp);
    Key(tree, Qt::Key_Home);
    EXPECT_EQ(Caret(tree), flat[0]);
    EXPECT_FALSE(plat::ui::GrabClient(tree).isNull());
    // Descending by value, which turns the whole list round: the item inserted last, with value
    // 9999, becomes the root.
    TVSORTCB cb{nullptr, [](LPARAM a, LPARAM b, LPARAM) -> int { return a > b ? -1 : a < b ? 1 : 0; }, 0};
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&cb)));
    EXPECT_EQ(Next(tree, nullptr, TVGN_ROOT), flat[9999]);
    // Removes the items with even index one at a time and leaves 5,000, so the last row index is
    // 4999. The handles in `flat` stay good after the sort because sorting moves items without
    // replacing them.
    for (int i = 0; i < 10000; i += 2) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(flat[i]));
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 4999);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    // One chain 10,000 deep, expanded from the bottom by selecting its last item.
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM last = nullptr;
    // Each new item becomes the parent of the next, so only the first one is at the top level and
    // `last` ends at the bottom of the chain.
    for (int i = 0; i < 10000; ++i) parent = last = Add(tree, parent, u"level", i);
    notes.clear();
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(last));
    // Every item above the last has to open, 9,999 of them. The last has no children and is not
    // expanded.
    EXPECT_EQ(CountOf(kExpanded), 9999);
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 9999);
    EXPECT_NE(ItemRect(tree, last).left, -1);
    EXPECT_FALSE(plat::ui::GrabClient(tree).isNull());
    notes.clear();
    // Closing the topmost item hides the other 9,999, which leaves one row. The selection was
    // inside, so it moves up to that item.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(Next(tree, nullptr, TVGN_ROOT)));
    EXPECT_EQ(Bar(tree, SB_VERT).nMax, 0);
    EXPECT_EQ(Caret(tree), Next(tree, nullptr, TVGN_ROOT));
    notes.clear();
    DestroyWindow(tree);
    // Children are told before parents, so the whole chain has to be walked to its end before the
    // first notification. Doing that by recursion would need a call depth of 10,000.
    EXPECT_EQ(CountOf(TVN_DELETEITEMW), 10000);
}

TEST_F(TreeTest, APictureOfABranchingTree)
{
    // The parent is enlarged first so that the 260 by 220 tree at (10,10) fits inside it and shows
    // whole in the picture.
    SetWindowPos(parent_, nullptr, 40, 40, 300, 260, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND tree = MakeTree(kLook | WS_BORDER, 260, 220);
    HTREEITEM rooms = Add(tree, TVI_ROOT, u"房间");
    for (int i = 0; i < 4; ++i) {
        HTREEITEM room = Add(tree, rooms, u"大厅 " + std::u16string(1, u'1' + i));
        for (int j = 0; j < 3; ++j) Add(tree, room, u"成员 " + std::u16string(1, u'a' + j));
        // Opens the first and third room while their own parent is still closed. An item keeps its
        // open state when it is hidden, so both show their children as soon as the top branch
        // opens.
        if (i % 2 == 0) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(room));
    }
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(rooms));
    Add(tree, TVI_ROOT, u"好友");
    // Selects the first room, so the picture includes a highlighted row.
    Click(tree, Mid(ItemRect(tree, Next(tree, rooms, TVGN_CHILD))));
    const QImage shot = plat::ui::GrabClient(parent_);
    // The area starts just inside the tree, which is at (10,10) with a border. The count is a low
    // bar that shows that texts, lines and buttons were drawn without fixing their exact look.
    EXPECT_GT(PixelsOtherThan(shot.copy(QRect(12, 12, 200, 150)), Rgb(GetSysColor(COLOR_WINDOW))), 300);
    // The picture is written only when the variable names a folder, so an ordinary run leaves no
    // file behind.
    if (const QByteArray dir = qgetenv("ORMA_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("tree_view_branches.png")));
    }
    DestroyWindow(tree);
}

}  // namespace

namespace {

// With TVS_INFOTIP the pointer resting on an item asks the parent for the tip (the buffer holding
// the item's text) and shows the answer; TVS_NOTOOLTIPS shows none.
TEST_F(TreeTest, InfoTipsAskTheParent)
{
    // The delay before a tip appears is driven by hand, so the test neither sleeps nor depends on
    // the speed of the machine.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    for (DWORD extra : {static_cast<DWORD>(TVS_INFOTIP), static_cast<DWORD>(TVS_INFOTIP | TVS_NOTOOLTIPS)}) {
        SCOPED_TRACE(extra);
        HWND tree = MakeTree(kLook | extra);
        const Small s = Fill(tree);
        Settle();
        notes.clear();
        HWND tip = nullptr;
        // The tip window asks its owner, the tree, for the text with TTN_GETDISPINFOW. Watching
        // that message is how the test learns the handle of the tip. Returning false leaves the
        // message to the tree.
        Subclass spy(tree, [&tip](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
            if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == TTN_GETDISPINFOW)
                tip = reinterpret_cast<const NMHDR*>(l)->hwndFrom;
            return false;
        });
        std::u16string given;
        answer = [&](const NMHDR* nm) -> LRESULT {
            if (nm->code != TVN_GETINFOTIPW) return 0;
            const auto* ask = reinterpret_cast<const NMTVGETINFOTIPW*>(nm);
            // Copied before the buffer is overwritten below, since the same buffer brings the
            // item's text in and carries the answer out.
            given = ask->pszText;
            EXPECT_EQ(ask->hItem, s.b);
            EXPECT_EQ(ask->lParam, 2);
            const std::u16string answerText = u"第二项：" + given;
            std::copy(answerText.begin(), answerText.end(), ask->pszText);
            // std::copy writes no terminator. The answer is four characters and "B", five in all,
            // so the zero goes to index 5.
            ask->pszText[answerText.size()] = 0;
            return 0;
        };
        HoverTo(Widget(tree), InWidget(tree, Mid(ItemRect(tree, s.b))));
        // The usual delay before a tip is shown equals the double-click time, so advancing the
        // clock by that much makes it due.
        clock.Advance(GetDoubleClickTime());
        Settle();
        answer = nullptr;
        // Without tooltips the parent must not even be asked, and no tip window may have spoken to
        // the tree.
        if (extra & TVS_NOTOOLTIPS) {
            EXPECT_EQ(CountOf(TVN_GETINFOTIPW), 0);
            EXPECT_EQ(tip, nullptr);
        } else {
            EXPECT_EQ(given, u"B");
            ASSERT_NE(tip, nullptr);
            EXPECT_TRUE(IsWindowVisible(tip));
            EXPECT_EQ(WindowText(tip), u"第二项：B");
        }
        DestroyWindow(tree);
        Settle();
    }
}

}  // namespace

namespace {

// The skinned trees hear their expansion as reflected notifications and turn redrawing off
// between them: a tree object under a framework parent gets both, in order, around the change.
class ReflectingTree : public CTreeCtrl {
public:
    std::vector<std::pair<UINT, bool>> heard;  // the code, and whether the item was open then

protected:
    // A zero result lets the expansion go ahead. A non-zero one would refuse it, as the table test
    // shows for the parent's answer.
    void OnExpanding(NMHDR* nm, LRESULT* result)
    {
        Heard(nm);
        *result = 0;
    }
    void OnExpanded(NMHDR* nm, LRESULT* result)
    {
        Heard(nm);
        *result = 0;
    }
    // The open state is asked from the tree and not taken from the record, so it tells what the
    // tree holds while the notification is being handled.
    void Heard(NMHDR* nm)
    {
        const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(nm);
        heard.emplace_back(nm->code, (GetItemState(tv->itemNew.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0);
    }
    DECLARE_MESSAGE_MAP()
};

// These entries receive notifications that the tree sent to its parent and that the framework
// hands back to the tree object. It takes a framework window as parent, which is why the test
// below creates its own frame.
BEGIN_MESSAGE_MAP(ReflectingTree, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnExpanding)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDW, OnExpanded)
END_MESSAGE_MAP()

TEST_F(TreeTest, ExpansionIsReflectedToTheTreeObject)
{
    // Declared before the tree, so the tree object goes out of scope first. The windows are
    // destroyed in the same order at the end, child before parent.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{60, 60, 360, 300}, nullptr, 0));
    ReflectingTree tree;
    ASSERT_TRUE(tree.Create(kLook | WS_VISIBLE, RECT{5, 5, 250, 200}, &frame, kId));
    HTREEITEM a = tree.InsertItem(u"A");
    tree.InsertItem(u"A1", a);
    Settle();
    RECT r{};
    ASSERT_TRUE(tree.GetItemRect(a, &r, TRUE));
    const int indent = static_cast<int>(tree.GetIndent());
    // The same point as ButtonOf gives, worked out through the wrapper's members.
    Click(tree.m_hWnd, QPoint(r.left - indent / 2, (r.top + r.bottom) / 2));
    ASSERT_EQ(tree.heard.size(), 2u);
    // Exactly two entries: the item is still closed at the first and open at the second, so work
    // placed in the two handlers encloses the change.
    EXPECT_EQ(tree.heard[0], std::make_pair(TVN_ITEMEXPANDINGW, false));
    EXPECT_EQ(tree.heard[1], std::make_pair(TVN_ITEMEXPANDEDW, true));
    EXPECT_EQ(tree.GetNextVisibleItem(a), tree.GetChildItem(a));
    tree.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace

namespace {

// An item with the children flag shows a button and expands though it has no children yet: the
// parent fills it while TVN_ITEMEXPANDINGW is told; TVE_COLLAPSERESET empties it again.
TEST_F(TreeTest, TheChildrenFlagLetsTheParentFillABranch)
{
    HWND tree = MakeTree();
    // Filled in by hand because Insert sets just the text and the value, and this item needs
    // cChildren as well.
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    std::u16string text = u"lazy";
    in.item.pszText = text.data();
    in.item.cChildren = 1;
    const auto lazy =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    Add(tree, TVI_ROOT, u"after");
    Settle();
    // Counts how often the parent was asked to fill the branch: once for the first opening and
    // again after the reset.
    int filled = 0;
    answer = [&](const NMHDR* nm) -> LRESULT {
        const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(nm);
        // The code is checked first, because the cast above fits only the tree records and the
        // fields may be read only for those. The action check keeps a collapse, told with the same
        // code, from adding the children again.
        if (nm->code == kExpanding && tv->action == TVE_EXPAND && tv->itemNew.hItem == lazy) {
            ++filled;
            // Inserted while the tree is waiting for the answer. The tree has to look at the
            // children again after the notification, or it would find nothing to show.
            Add(tree, lazy, u"one");
            Add(tree, lazy, u"two");
        }
        return 0;
    };
    TVHITTESTINFO hit{};
    // Kept for both clicks. The item is the first row and its level does not change, so its button
    // stays where it is.
    const QPoint button = ButtonOf(tree, lazy);
    hit.pt = POINT{button.x(), button.y()};
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON) << "a button before any child";
    Click(tree, button);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(Rows(tree), (RowList{u"lazy", u"one", u"two", u"after"}));
    // TVE_COLLAPSERESET works together with TVE_COLLAPSE. It removes the children as well as
    // closing the branch, so the count falls from 4 to 2.
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(lazy)));
    EXPECT_EQ(Rows(tree), (RowList{u"lazy", u"after"}));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
    // The mark for having been opened once must be gone too, so the next opening is treated as a
    // first one and the parent is asked again.
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(lazy), TVIS_EXPANDEDONCE), 0);
    Click(tree, button);
    EXPECT_EQ(filled, 2) << "filled again after the reset";
    EXPECT_EQ(Rows(tree), (RowList{u"lazy", u"one", u"two", u"after"}));
    // Without the flag and without children nothing expands.
    TVITEMW off{};
    off.mask = TVIF_CHILDREN;
    // The sibling after the lazy item, which has no children. Its flag is cleared explicitly, so
    // nothing is left that could make it expandable.
    off.hItem = Next(tree, lazy, TVGN_NEXT);
    off.cChildren = 0;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&off));
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(off.hItem)));
    // The lambda refers to locals of this test, so it is removed before the tree is destroyed and
    // its last notifications are sent.
    answer = nullptr;
    DestroyWindow(tree);
}

}  // namespace
