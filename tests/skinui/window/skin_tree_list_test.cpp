// The tree list on real offscreen windows driven by Qt input: rows drawn across the header's
// columns from the hidden column store, the texts per column, a store that refuses rows, rows
// going with their items, the header click reaching the parent, the hover on the process clock,
// the skinned bar (hidden while the rows fit, in step with the tree without a message loop between
// them) and the factory's TREELIST sections.
#include "skin_list_fixture.h"

#include "platform/base/clock.h"
#include "platform/msg/msg.h"
#include "platform/ui/controls/scroll_bar.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_tree_list_ctrl.h"

#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace skinlist;
using namespace SkinKit;

// The container's control id. It should come back as the id in the draw offer, in the column click
// and in the high word of the mouse notices.
constexpr UINT kId = 77;

// A child's window rectangle in its parent's client coordinates.
CRect At(const CWnd& child) { return CRect(SkinKit::RectInParent(&child)); }
// The widths add up to 300, the container's width, so the columns start at 0, 110 and 200 and fill
// the header exactly.
constexpr int kColumnWidths[3] = {110, 90, 100};

// Counts what a window's procedure is handed, and may answer some messages itself, for as long as
// the object lives.
class Spy {
public:
    // An answer that returns true ends the message with the value it put in the result; otherwise
    // the previous procedure handles it. With no answer given, the object only records.
    Spy(HWND hwnd, std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> answer = nullptr)
        : m_hwnd(hwnd), m_answer(std::move(answer))
    {
        // The installed procedure holds this object's address, so the object must stay where it is
        // until the destructor has put the old procedure back. That is why copying is deleted
        // below.
        m_previous = plat::SetWindowProc(hwnd, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // Recorded before the answer is asked, so messages that the answer swallows are
            // counted too. Time and point are left at zero, and a pointer in lParam may be dead by
            // the time a test looks at the record.
            seen.push_back(MSG{h, m, w, l, 0, {0, 0}});
            LRESULT r = 0;
            if (m_answer && m_answer(m, w, l, &r)) return r;
            return m_previous(h, m, w, l);
        });
    }
    ~Spy()
    {
        // The window may have gone first, in which case there is no procedure to restore. Two
        // spies on one window would have to end in reverse order, or the older procedure would be
        // put back too early.
        if (IsWindow(m_hwnd)) plat::SetWindowProc(m_hwnd, m_previous);
    }
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;
    int Count(UINT message, const std::function<bool(const MSG&)>& also = nullptr) const
    {
        int n = 0;
        // The whole condition is a bool, so each match adds 1. An empty extra condition accepts
        // any message of the given number.
        for (const MSG& m : seen) n += m.message == message && (!also || also(m));
        return n;
    }
    std::vector<MSG> seen;

private:
    HWND m_hwnd;
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> m_answer;
    WNDPROC m_previous;
};

class TreeListTest : public OwnerTest {
protected:
    void TearDown() override
    {
        // The container is a child of m_owner, so it is destroyed before the base class takes the
        // owner down.
        m_ctrl.reset();
        OwnerTest::TearDown();
    }
    // A container of 300 x 200 at (10, 10) of the owner, three columns in its header.
    CTreeListCtrl& Make(bool skinnedBar, int columns = 3)
    {
        m_ctrl = std::make_unique<CTreeListCtrl>();
        // The container is 300 x 200. The header takes the top 24 pixels, which leaves the tree
        // 176, the height that the region and background tests count on.
        EXPECT_TRUE(m_ctrl->Create(skinnedBar, WS_VISIBLE, CRect(10, 10, 310, 210), &m_owner, kId));
        const char16_t* captions[3] = {u"名称", u"大小", u"类型"};
        // The captions and widths have three entries, so columns must not exceed 3.
        for (int c = 0; c < columns; ++c) {
            HDITEMW item{};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.cxy = kColumnWidths[c];
            item.pszText = const_cast<char16_t*>(captions[c]);
            m_ctrl->GetHeader().InsertItem(c, &item);
        }
        plat::ui::PumpMessages();
        return *m_ctrl;
    }
    CTreeList& Tree() { return m_ctrl->GetTreeList(); }
    HWND Store() { return GetDlgItem(Tree().GetSafeHwnd(), CTreeList::kColumnStoreId); }
    int StoreRows() { return static_cast<int>(SendMessageW(Store(), LVM_GETITEMCOUNT, 0, 0)); }
    // The item values of the store's rows, top to bottom.
    std::vector<HTREEITEM> StoreItems()
    {
        // Read by messages straight from the list view, so the result shows what is really stored
        // and not what the tree reports. Row order is the store's own; tests that compare whole
        // sets sort them first.
        std::vector<HTREEITEM> out;
        for (int row = 0; row < StoreRows(); ++row) {
            LVITEMW lv{};
            lv.mask = LVIF_PARAM;
            lv.iItem = row;
            SendMessageW(Store(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
            out.push_back(reinterpret_cast<HTREEITEM>(lv.lParam));
        }
        return out;
    }
    HTREEITEM Add(const char16_t* text, const char16_t* size = nullptr, const char16_t* kind = nullptr,
                  HTREEITEM parent = TVI_ROOT)
    {
        // A refused insertion gives null, and then no column text is set. Columns left null stay
        // unset, which is how the tests get empty cells.
        HTREEITEM item = Tree().InsertItem(text, parent);
        if (item && size) Tree().SetItemText(item, 1, size);
        if (item && kind) Tree().SetItemText(item, 2, kind);
        return item;
    }
    // The header's column in the tree's client coordinates.
    RECT Column(int c)
    {
        RECT r{};
        m_ctrl->GetHeader().GetItemRect(c, &r);
        // Header and tree are siblings, so the rectangle moves from one client area to the other;
        // the 2 stands for its two corners. The header lies above the tree, so top comes out
        // negative and callers use only left and right.
        MapWindowPoints(m_ctrl->GetHeader().GetSafeHwnd(), Tree().GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    RECT Row(HTREEITEM item, bool textOnly = false)
    {
        RECT r{};
        Tree().GetItemRect(item, &r, textOnly);
        return r;
    }
    SCROLLINFO TreeScroll()
    {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(Tree().GetSafeHwnd(), SB_VERT, &si);
        return si;
    }
    // Without a skinned bar there is no window handle and the answer is false. IsWindowVisible
    // also needs visible parents, so this says nothing about a bar in a hidden container.
    bool BarShown() { return m_ctrl->GetScrollBar().GetSafeHwnd() && m_ctrl->GetScrollBar().IsWindowVisible(); }
    CRect TreeRegion()
    {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        // The box stays at -1 on all sides when the tree has no window region, which cannot be
        // mistaken for an empty one. GetWindowRgn copies into the region made here, so it is
        // deleted in either case.
        CRect box{-1, -1, -1, -1};
        if (GetWindowRgn(Tree().GetSafeHwnd(), rgn) != 0) GetRgnBox(rgn, &box);
        DeleteObject(rgn);
        return box;
    }

    std::unique_ptr<CTreeListCtrl> m_ctrl;
};

// ---- drawing ------------------------------------------------------------------------------------------

TEST_F(TreeListTest, RowsAreDrawnAcrossTheHeadersColumnsFromTheHiddenStore)
{
    Make(false);
    const HTREEITEM first = Add(u"文件夹甲", u"12 KB", u"文件夹");
    // The long text is far wider than its 90 pixel column and the third text is missing, so any
    // spill over the column's edge would show as ink in an empty cell.
    const HTREEITEM second = Add(u"乙", u"一个很长很长很长很长很长很长很长的大小说明文字", nullptr);
    const HTREEITEM third = Add(u"丙", u"3 KB", u"图片");
    ASSERT_TRUE(first && second && third);
    Tree().SelectItem(third);
    plat::ui::PumpMessages();

    // The store: a hidden list view child of the tree, one row per item, the item as its value.
    ASSERT_NE(Store(), nullptr);
    char16_t name[32] = {};
    GetClassNameW(Store(), name, 32);
    EXPECT_EQ(std::u16string(name), WC_LISTVIEWW);
    EXPECT_TRUE(GetWindowLongW(Store(), GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(GetWindowLongW(Store(), GWL_STYLE) & WS_VISIBLE);
    std::vector<HTREEITEM> rows = StoreItems();
    // Both lists are sorted because the test asks for one row per item, not for a certain order of
    // rows.
    std::sort(rows.begin(), rows.end());
    std::vector<HTREEITEM> items{first, second, third};
    std::sort(items.begin(), items.end());
    EXPECT_EQ(rows, items);

    const QImage shown = WindowPicture(Tree().GetSafeHwnd());
    const QRgb white = qRgb(255, 255, 255);
    auto cell = [&](HTREEITEM item, int c) {
        const RECT row = Row(item);
        const RECT col = Column(c);
        return RECT{col.left, row.top, col.right, row.bottom};
    };
    // Column 0 from the item's text rectangle, the others from 5 inside their column, each within
    // its column.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // InkSpan gives the first and last x whose pixels differ from the background. Without ink
        // the first is greater than the last, which is how the empty cells below are recognised.
        const auto [lo, hi] = InkSpan(shown, cell(first, c), white);
        ASSERT_LE(lo, hi) << "column " << c << " of the first row shows its text";
        // For the second column the text may start at 110 + 5 = 115, for the third at 200 + 5 =
        // 205. The first has the tree's own indentation before it, so its limit is the item's text
        // rectangle.
        EXPECT_GE(lo, c == 0 ? Row(first, true).left : Column(c).left + 5);
        EXPECT_LT(hi, Column(c).right);
    }
    // A long text stays in its column: the empty third column of the second row shows nothing.
    const auto [lo1, hi1] = InkSpan(shown, cell(second, 1), white);
    EXPECT_LE(lo1, hi1);
    const auto [lo2, hi2] = InkSpan(shown, cell(second, 2), white);
    EXPECT_GT(lo2, hi2) << "no ink in the second row's empty third column";
    // The selected row is filled with the selected colour where no text is.
    const RECT selected = Row(third);
    // Two pixels from the right edge lies in the third column, beyond the end of its short text,
    // so the pixel shows the row's fill. The next check takes the same x in an unselected row.
    EXPECT_EQ(Opaque(shown.pixel(selected.right - 2, (selected.top + selected.bottom) / 2)), qRgb(0, 0, 128));
    EXPECT_EQ(Opaque(shown.pixel(selected.right - 2, (Row(first).top + Row(first).bottom) / 2)), white);

    // What the rows show comes from the store: emptied there, the first row's size is gone.
    int row = -1;
    // The row is looked up by its item value, since its index need not match the order of
    // insertion.
    for (int r = 0; r < StoreRows(); ++r)
        if (StoreItems()[static_cast<std::size_t>(r)] == first) row = r;
    ASSERT_GE(row, 0);
    LVITEMW empty{};
    empty.iSubItem = 1;
    empty.pszText = const_cast<char16_t*>(u"");
    ASSERT_TRUE(SendMessageW(Store(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&empty)));
    // The text was changed in the store without the tree's methods, so the tree has to be told to
    // redraw before the next picture.
    Tree().Invalidate(FALSE);
    plat::ui::PumpMessages();
    const QImage after = WindowPicture(Tree().GetSafeHwnd());
    const auto [lo3, hi3] = InkSpan(after, cell(first, 1), white);
    EXPECT_GT(lo3, hi3);
    EXPECT_EQ(Tree().GetItemText(first, 1), u"");
}

TEST_F(TreeListTest, TheParentMayDrawARowAndTheContainerPaintsGrey)
{
    Make(false);
    const HTREEITEM item = Add(u"甲", u"1", u"2");
    ASSERT_NE(item, nullptr);
    // The tree's offers reach its parent, the container; a container of a zero-height tree shows
    // its own grey.
    Spy container(m_ctrl->GetSafeHwnd(), [&](UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_CHILD_OWNER_DRAW) return false;
        const auto* offer = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        EXPECT_EQ(offer->CtlType, CTreeList::kOwnerDrawType);
        EXPECT_EQ(offer->CtlID, kId);
        EXPECT_EQ(offer->hwndItem, Tree().GetSafeHwnd());
        // The handler runs inside UpdateWindow below, while item and the tree are alive. One row
        // is there, so one offer is expected.
        EXPECT_EQ(offer->itemData, reinterpret_cast<ULONG_PTR>(item));
        ::FillSolidRect(offer->hDC, &offer->rcItem, RGB(0, 200, 0));
        *r = 1;
        return true;
    });
    Tree().Invalidate(FALSE);
    Tree().UpdateWindow();
    EXPECT_EQ(container.Count(WM_CHILD_OWNER_DRAW), 1);
    const RECT row = Row(item);
    const QImage shown = WindowPicture(Tree().GetSafeHwnd());
    // Green is passed as the background here. InkSpan returns the rectangle's right edge as first
    // when it finds nothing else, so equality means the whole row is still the parent's green.
    EXPECT_EQ(InkSpan(shown, row, qRgb(0, 200, 0)).first, row.right) << "the parent's row, nothing drawn over it";
    // A tree of zero height uncovers the container below the header, so the point 150, 150 shows
    // the container's own painting.
    Tree().MoveWindow(0, 24, 300, 0);
    m_ctrl->Invalidate(FALSE);
    plat::ui::PumpMessages();
    EXPECT_EQ(Opaque(WindowPicture(m_ctrl->GetSafeHwnd()).pixel(150, 150)), qRgb(128, 128, 128));
}

TEST_F(TreeListTest, TheBackgroundStretchesAroundTheWindowsResizePoint)
{
    // The owner's resize point lies 30, 20 into the tree (the container at 10, 10, the tree 24
    // below the container's top); the picture is 50 x 40 with its coordinates in its pixels.
    m_owner.hook = [](UINT m, WPARAM w, LPARAM, LRESULT* r) {
        // The answers are in the owner's client coordinates: 10 + 30 = 40 across, and 10 + 24 + 20
        // = 54 down. The tree must take off its own position to get back to 30, 20.
        if (m != WM_GET_RESIZING_POINT) return false;
        *r = w == 1 ? 40 : 54;
        return true;
    };
    Make(false);
    // Each pixel's red and green hold its own x and y, so a colour on screen tells which pixel of
    // the picture landed there.
    Tree().SetBkBitmaps(Picture(50, 40, [](int x, int y) { return RGB(x, y, 7); }), nullptr);
    const QImage shown = WindowPicture(Tree().GetSafeHwnd());
    // The tree is 300 x 176 and the picture 50 x 40. Far edges are counted from the end: x 299
    // shows column 299 - (300 - 50) = 49, and y 175 shows row 175 - (176 - 40) = 39. Between the
    // point and the far part, as at x 150, column 30 is repeated.
    struct Probe {
        int x, y;
        QRgb colour;
    };
    // Before the point as it is, the point's column and row repeated, the rest at the far edges.
    const Probe probes[] = {{29, 5, qRgb(29, 5, 7)},     {150, 5, qRgb(30, 5, 7)},   {299, 5, qRgb(49, 5, 7)},
                            {5, 19, qRgb(5, 19, 7)},     {5, 100, qRgb(5, 20, 7)},   {5, 175, qRgb(5, 39, 7)},
                            {150, 100, qRgb(30, 20, 7)}, {299, 175, qRgb(49, 39, 7)}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x * 1000 + p.y);
        EXPECT_EQ(Opaque(shown.pixel(p.x, p.y)), p.colour);
    }
    // Disabled without a disabled picture: the normal one.
    m_ctrl->EnableWindow(FALSE);
    Tree().EnableWindow(FALSE);
    EXPECT_EQ(Opaque(WindowPicture(Tree().GetSafeHwnd()).pixel(29, 5)), qRgb(29, 5, 7));
}

TEST_F(TreeListTest, ResizingAColumnInTheHeaderMovesTheTextsOfTheRows)
{
    Make(false);
    const HTREEITEM item = Add(u"甲", u"大小", u"种类");
    ASSERT_NE(item, nullptr);
    const QRgb white = qRgb(255, 255, 255);
    // Takes a new picture and asks for the column anew at each call, so the same lambda serves
    // before and after the drag.
    auto columnInk = [&](int c) {
        const RECT row = Row(item);
        const RECT col = Column(c);
        return InkSpan(WindowPicture(Tree().GetSafeHwnd()), RECT{col.left, row.top, col.right, row.bottom}, white);
    };
    const int before = columnInk(1).first;
    // The first column's divider dragged 40 pixels to the right.
    const HWND header = m_ctrl->GetHeader().GetSafeHwnd();
    RECT first{};
    m_ctrl->GetHeader().GetItemRect(0, &first);
    const int y = (first.top + first.bottom) / 2;
    // The press is one pixel inside the first column's right edge, at x 109, where the header
    // takes it for the divider. The pointer then moves in four steps of 10 to 149, so the divider
    // lands at 150.
    Press(header, first.right - 1, y);
    for (int dx = 10; dx <= 40; dx += 10) Move(header, first.right - 1 + dx, y, true);
    Release(header, first.right - 1 + 40, y);
    ASSERT_EQ(Column(1).left, kColumnWidths[0] + 40);
    const auto [lo, hi] = columnInk(1);
    ASSERT_LE(lo, hi);
    EXPECT_GE(lo, Column(1).left + CTreeList::kColumnTextInset);
    // The text is the same in both pictures, so its first ink must shift by exactly the 40 pixels
    // the column grew.
    EXPECT_EQ(lo - before, 40) << "the row's second column moved with its header column";
}

// ---- the texts ------------------------------------------------------------------------------------------

TEST_F(TreeListTest, ItemTextsByColumn)
{
    Make(false);
    const HTREEITEM item = Add(u"根", u"大小", u"种类");
    const HTREEITEM bare = Add(u"空");
    ASSERT_TRUE(item && bare);
    struct Case {
        HTREEITEM item;
        int column;
        std::u16string text;
    };
    // The header has columns 0 to 2, so 3, 4, 255 and 100000 lie past its end and -1 before its
    // start. These, a null item and a column that was given no text yield an empty string, not a
    // failure.
    const Case cases[] = {
        {item, 0, u"根"}, {item, 1, u"大小"}, {item, 2, u"种类"},  {item, 3, u""},   {item, 4, u""},
        {item, -1, u""},  {item, 255, u""},   {item, 100000, u""}, {bare, 0, u"空"}, {bare, 1, u""},
        {bare, 2, u""},   {nullptr, 0, u""},  {nullptr, 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Tree().GetItemText(c.item, c.column), c.text);
    }
    // Beyond the header's count even a stored text is not given.
    m_ctrl->GetHeader().DeleteItem(2);
    EXPECT_EQ(Tree().GetItemText(item, 1), u"大小");
    EXPECT_EQ(Tree().GetItemText(item, 2), u"");
    // A deleted item has no texts.
    Tree().DeleteItem(item);
    // The handle is stale now and may only serve as a value to look up. No row holds it any more,
    // so both columns come back empty.
    EXPECT_EQ(Tree().GetItemText(item, 0), u"");
    EXPECT_EQ(Tree().GetItemText(item, 1), u"");
}

// ---- insertion and deletion --------------------------------------------------------------------------

TEST_F(TreeListTest, AnInsertionWhoseRowCannotBeStoredIsTakenBack)
{
    Make(false);
    const HTREEITEM kept = Add(u"留", u"1", u"一");
    ASSERT_NE(kept, nullptr);
    struct Case {
        const char* name;
        UINT refused;  // the store's message that fails
    };
    // An insertion has two steps in the store, the new row and then the item as its value, and
    // each case fails one of them. LVM_INSERTITEMW reports failure with -1, LVM_SETITEMW with
    // FALSE.
    const Case cases[] = {{"no row", LVM_INSERTITEMW}, {"no item value", LVM_SETITEMW}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The spy lives only in this inner block, so the store answers normally again before
            // its rows are counted.
            Spy store(Store(), [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
                if (m != c.refused) return false;
                *r = m == LVM_INSERTITEMW ? -1 : FALSE;
                return true;
            });
            EXPECT_EQ(Tree().InsertItem(u"拒", kept), nullptr);
            // The message was sent exactly once, so the refusal really took place and the
            // insertion was not tried again.
            EXPECT_EQ(store.Count(c.refused), 1);
        }
        EXPECT_EQ(Tree().GetCount(), 1u) << "the tree holds no item without a row";
        EXPECT_EQ(Tree().GetChildItem(kept), nullptr);
        EXPECT_EQ(StoreRows(), 1);
        // In the second case the row had already been made when its value was refused, so taking
        // back the tree item alone would leave an ownerless row behind.
        EXPECT_EQ(StoreItems(), std::vector<HTREEITEM>{kept});
        EXPECT_EQ(Tree().GetItemText(kept, 1), u"1");
    }
    // The store takes rows again.
    const HTREEITEM next = Add(u"再", u"2", u"二", kept);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(StoreRows(), 2);
    EXPECT_EQ(Tree().GetItemText(next, 2), u"二");
    EXPECT_EQ(Tree().GetItemText(kept, 2), u"一");
}

TEST_F(TreeListTest, DeletingItemsRemovesTheirRows)
{
    Make(false);
    const HTREEITEM a = Add(u"甲", u"a1", u"a2");
    const HTREEITEM b = Add(u"乙", u"b1", u"b2");
    const HTREEITEM b1 = Add(u"乙一", u"b11", nullptr, b);
    const HTREEITEM b2 = Add(u"乙二", u"b21", nullptr, b);
    const HTREEITEM c = Add(u"丙", u"c1", u"c2");
    ASSERT_TRUE(a && b && b1 && b2 && c);
    EXPECT_EQ(StoreRows(), 5);
    // A branch takes its children's rows with it; the others keep their texts.
    ASSERT_TRUE(Tree().DeleteItem(b));
    // Of five rows, the branch and its two children account for three, which leaves those of a and
    // c.
    std::vector<HTREEITEM> rows = StoreItems();
    std::sort(rows.begin(), rows.end());
    std::vector<HTREEITEM> left{a, c};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(rows, left);
    EXPECT_EQ(Tree().GetItemText(a, 1), u"a1");
    // The rows of b, b1 and b2 are gone, so the row of c may have a new index. The text is still
    // right only if the row is found by its item and not by a remembered number.
    EXPECT_EQ(Tree().GetItemText(c, 2), u"c2");
    EXPECT_EQ(Tree().GetItemText(b1, 1), u"");
    // Items added after a deletion find their own rows.
    const HTREEITEM d = Add(u"丁", u"d1", u"d2");
    EXPECT_EQ(Tree().GetItemText(d, 1), u"d1");
    EXPECT_EQ(Tree().GetItemText(a, 2), u"a2");
    ASSERT_TRUE(Tree().DeleteAllItems());
    EXPECT_EQ(StoreRows(), 0);
    EXPECT_EQ(Tree().GetCount(), 0u);
}

// ---- the parent ------------------------------------------------------------------------------------------

TEST_F(TreeListTest, AHeaderClickReachesTheParentAsAColumnClick)
{
    Make(false);
    std::vector<NMLISTVIEW> clicks;
    std::vector<WPARAM> ids;
    m_owner.hook = [&](UINT m, WPARAM w, LPARAM l, LRESULT*) {
        if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == LVN_COLUMNCLICK) {
            // The structure is copied because the sender's pointer need not outlive the message.
            // The hook returns false, so the owner still handles the notice in the usual way.
            clicks.push_back(*reinterpret_cast<const NMLISTVIEW*>(l));
            ids.push_back(w);
        }
        return false;
    };
    const HWND header = m_ctrl->GetHeader().GetSafeHwnd();
    // The columns are clicked out of order, so a handler that counted clicks or reported a fixed
    // column would fail.
    for (int c : {2, 0, 1}) {
        SCOPED_TRACE(c);
        clicks.clear();
        ids.clear();
        RECT r{};
        m_ctrl->GetHeader().GetItemRect(c, &r);
        // The middle of the column keeps the click clear of the dividers, where a press would
        // start a resize.
        ClickAt(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        plat::ui::PumpMessages();
        ASSERT_EQ(clicks.size(), 1u);
        // The notice names the container and its id, not the header where the click took place, so
        // to the parent the control looks like a single list. No row was hit, hence the item of
        // -1.
        EXPECT_EQ(clicks[0].hdr.hwndFrom, m_ctrl->GetSafeHwnd());
        EXPECT_EQ(clicks[0].hdr.idFrom, kId);
        EXPECT_EQ(ids[0], kId);
        EXPECT_EQ(clicks[0].iItem, -1);
        EXPECT_EQ(clicks[0].iSubItem, c);
    }
}

TEST_F(TreeListTest, HoverArmedWithTheHoverTimeWithAndWithoutRepeat)
{
    // Time moves only when the test advances it, which makes the hover moments exact. The clock is
    // declared before the scope that installs it, so it is still there when that scope ends.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    struct Case {
        DWORD hoverTime;
        bool repeat;
        std::vector<int> hoversAfter;  // hovers seen after 1, 2 and 3 hover times
    };
    UINT system = 0;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &system, 0);
    const Case cases[] = {{250, false, {1, 1, 1}}, {250, true, {1, 2, 3}}, {HOVER_DEFAULT, false, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        Make(false);
        Add(u"甲", u"1", u"2");
        Tree().SetHoverTime(c.hoverTime, c.repeat);
        // HOVER_DEFAULT is not a time but a request for the system's setting, so the steps for
        // that case use the value read above.
        const DWORD step = c.hoverTime == HOVER_DEFAULT ? system : c.hoverTime;
        m_owner.mouse.clear();
        // The move over the tree starts the hover timing. The owner's list was emptied just
        // before, so anything counted below comes from this case.
        Move(Tree().GetSafeHwnd(), 40, 8);
        auto hovers = [&] {
            int n = 0;
            for (const MSG& m : m_owner.mouse) {
                // The owner's records keep the mouse message in the low word of wParam and the
                // control's id in the high word.
                if (LOWORD(m.wParam) != WM_MOUSEHOVER) continue;
                ++n;
                EXPECT_EQ(HIWORD(m.wParam), kId);
            }
            return n;
        };
        ASSERT_GT(m_owner.mouse.size(), 0u) << "the move reached the owner";
        clock.Advance(step - 1);
        plat::ui::PumpMessages();
        EXPECT_EQ(hovers(), 0) << "not before the hover time";
        for (int i = 0; i < 3; ++i) {
            // The clock already stands one short of the hover time, so the first step adds only 1.
            // With 250 the checks fall at 249, 250, 500 and 750; without repeat the count stays at
            // 1, with it the count goes 1, 2, 3.
            clock.Advance(i == 0 ? 1 : step);
            plat::ui::PumpMessages();
            EXPECT_EQ(hovers(), c.hoversAfter[static_cast<std::size_t>(i)]) << "after " << i + 1;
        }
        m_ctrl.reset();
    }
}

// ---- the skinned bar --------------------------------------------------------------------------------

TEST_F(TreeListTest, TheSkinnedBarShowsOnlyWhileTheRowsOverflow)
{
    // The width of a system scroll bar. With the skinned bar the tree is made this much wider,
    // which pushes its own bar past the container's right edge, where it is clipped.
    const int sx = GetSystemMetrics(SM_CXVSCROLL);
    Make(false);
    EXPECT_EQ(m_ctrl->GetScrollBar().GetSafeHwnd(), nullptr);
    EXPECT_EQ(At(Tree()).right, 300) << "without the skinned bar the tree fills the client";
    m_ctrl.reset();

    Make(true);
    ASSERT_NE(m_ctrl->GetScrollBar().GetSafeHwnd(), nullptr);
    EXPECT_EQ(At(m_ctrl->GetHeader()), CRect(0, 0, 300, CTreeListCtrl::kHeaderHeight));
    const RECT treeAt = At(Tree());
    EXPECT_EQ(treeAt.left, 0);
    EXPECT_EQ(treeAt.top, CTreeListCtrl::kHeaderHeight);
    EXPECT_EQ(treeAt.right, 300 + sx) << "the tree's own bar lies outside the container";
    EXPECT_EQ(treeAt.bottom, 200);
    // The tree's height: 200 less the header's 24.
    const int rows = 176;
    for (int i = 0; i < 3; ++i) Add(u"行");
    SCROLLINFO si = TreeScroll();
    // Positions run from 0 to nMax, which makes nMax + 1 of them. A page of that size or more
    // means that everything fits and there is nothing to scroll.
    EXPECT_EQ(static_cast<int>(si.nPage), si.nMax + 1);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(TreeRegion(), (CRect(0, 0, 300 + sx, rows))) << "the tree at its full width";

    std::vector<HTREEITEM> more;
    // No messages are pumped between these insertions and the checks, so the bar has to be brought
    // up to date within the insertion itself.
    for (int i = 0; i < 40; ++i) more.push_back(Add(u"更多"));
    si = TreeScroll();
    ASSERT_LT(static_cast<int>(si.nPage), si.nMax + 1);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(At(m_ctrl->GetScrollBar()),
              (CRect(300 - CTreeListCtrl::kScrollBarWidth, CTreeListCtrl::kHeaderHeight, 300, 200)));
    // The region now ends where the skinned bar begins, so the wider tree cannot draw over it.
    // While the bar is hidden the region covers the full width again.
    EXPECT_EQ(TreeRegion(), (CRect(0, 0, 300 - CTreeListCtrl::kScrollBarWidth, rows)));
    const SCROLLINFO bar = m_ctrl->GetScrollBar().GetScrollInfo();
    EXPECT_EQ(bar.nMax, si.nMax);
    EXPECT_EQ(bar.nPage, si.nPage);
    EXPECT_EQ(bar.nPos, si.nPos);

    for (HTREEITEM item : more) Tree().DeleteItem(item);
    si = TreeScroll();
    EXPECT_EQ(static_cast<int>(si.nPage), si.nMax + 1);
    EXPECT_FALSE(BarShown()) << "hidden again once the rows fit";
    EXPECT_EQ(TreeRegion(), (CRect(0, 0, 300 + sx, rows)));
}

TEST_F(TreeListTest, ExpandingAndCollapsingABranchBringsTheBarInStep)
{
    Make(true);
    const HTREEITEM branch = Add(u"分支");
    // The branch is still closed, so its 40 children exist in the tree without taking up rows, and
    // the bar must go by visible rows and not by the item count.
    for (int i = 0; i < 40; ++i) Add(u"叶", nullptr, nullptr, branch);
    EXPECT_FALSE(BarShown()) << "one row shows";
    // By the keyboard: Right opens the selected branch.
    Tree().SelectItem(branch);
    Tree().SetFocus();
    QTest::keyClick(plat::ui::WidgetForWindow(Tree().GetSafeHwnd()), Qt::Key_Right);
    plat::ui::PumpMessages();
    ASSERT_TRUE(Tree().GetItemState(branch, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(m_ctrl->GetScrollBar().GetScrollInfo().nMax, TreeScroll().nMax);
    // An expansion that left redraw off would keep the right state but no longer paint its rows,
    // so the flag is asked for after opening and again after closing.
    EXPECT_EQ(Tree().SendMessage(CTreeList::WM_TREELIST_GETREDRAW), 1) << "redraw back on after the expansion";
    // By message: collapsed again, the bar goes.
    Tree().Expand(branch, TVE_COLLAPSE);
    plat::ui::PumpMessages();
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(TreeRegion(), CRect(0, 0, 300 + GetSystemMetrics(SM_CXVSCROLL), 176));
    EXPECT_EQ(Tree().SendMessage(CTreeList::WM_TREELIST_GETREDRAW), 1);
}

TEST_F(TreeListTest, BarTreeWheelAndKeysStayInStepWithoutALoop)
{
    Make(true);
    for (int i = 0; i < 60; ++i) Add(u"项目", u"1", u"2");
    ASSERT_TRUE(BarShown());
    CScrollBarEx& bar = m_ctrl->GetScrollBar();
    const HWND barWnd = bar.GetSafeHwnd();
    // One spy on each window lets the test follow a scroll message from the bar to the container,
    // on to the tree, and back to the container as the tree's report.
    Spy container(m_ctrl->GetSafeHwnd());
    Spy tree(Tree().GetSafeHwnd());
    // A WM_VSCROLL from a control carries that control's handle in lParam. The tree's report has 0
    // there and the tree's handle in wParam, so the two kinds can be counted apart.
    auto fromBar = [&](const MSG& m) { return reinterpret_cast<HWND>(m.lParam) == barWnd; };
    auto fromTree = [&](const MSG& m) {
        return m.lParam == 0 && reinterpret_cast<HWND>(m.wParam) == Tree().GetSafeHwnd();
    };

    // A drag of the bar's thumb.
    RECT client{};
    bar.GetClientRect(&client);
    ScrollBarMetrics metrics;
    metrics.length = client.bottom;
    metrics.screenDpi = GetDeviceCaps(nullptr, LOGPIXELSY);
    // The thumb's place is worked out from the bar's current scroll values and its length, so the
    // press hits the thumb whatever its size. It is taken at the middle.
    const ScrollBarLayout parts = ComputeScrollBarLayout(bar.GetScrollInfo(), metrics);
    ASSERT_GT(parts.ThumbLength(), 0);
    const int x = client.right / 2;
    const int y = (parts.thumbStart + parts.thumbEnd) / 2;
    Press(barWnd, x, y);
    for (int dy = 5; dy <= 40; dy += 5) Move(barWnd, x, y + dy, true);
    Release(barWnd, x, y + 40);
    const int sent = container.Count(WM_VSCROLL, fromBar);
    ASSERT_GT(sent, 0);
    EXPECT_EQ(tree.Count(WM_VSCROLL), sent) << "each of the bar's messages reaches the tree once";
    EXPECT_EQ(container.Count(WM_VSCROLL, fromTree), sent) << "and the tree reports each once";
    // If the tree's report were passed back to the bar or the tree as a new command, the total
    // would exceed one command and one report per step.
    EXPECT_EQ(container.Count(WM_VSCROLL), 2 * sent) << "nothing else";
    EXPECT_GT(TreeScroll().nPos, 0);
    EXPECT_EQ(bar.GetScrollInfo().nPos, TreeScroll().nPos);

    // The wheel over the tree: three rows up a notch, the bar follows.
    const int before = TreeScroll().nPos;
    QWidget* widget = plat::ui::WidgetForWindow(Tree().GetSafeHwnd());
    // An angle of 120 is one notch of the wheel away from the user. The drag has left the tree
    // below the top, so there is room to scroll up.
    QWheelEvent up(QPointF(40, 40), QPointF(widget->mapToGlobal(QPoint(40, 40))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &up);
    plat::ui::PumpMessages();
    EXPECT_LT(TreeScroll().nPos, before);
    EXPECT_EQ(bar.GetScrollInfo().nPos, TreeScroll().nPos);

    // Keys: End goes to the last row, Home back to the first, two pages down scroll; the bar
    // follows each.
    Tree().SetFocus();
    // Home comes before the two page downs, so the position above 0 at the end is due to them and
    // not to End.
    for (int key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageDown}) {
        SCOPED_TRACE(key);
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
        plat::ui::PumpMessages();
        EXPECT_EQ(bar.GetScrollInfo().nPos, TreeScroll().nPos);
        if (key == Qt::Key_End) {
            // The last position at which a full page still shows. With nMax 59 and nPage 11 it
            // would be 59 - 11 + 1 = 49.
            EXPECT_EQ(TreeScroll().nPos, TreeScroll().nMax - static_cast<int>(TreeScroll().nPage) + 1);
        }
        if (key == Qt::Key_Home) {
            EXPECT_EQ(TreeScroll().nPos, 0);
        }
    }
    EXPECT_GT(TreeScroll().nPos, 0);
}

// ---- the factory -------------------------------------------------------------------------------------

class TreeListFactoryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The same order as for the trees of the plain factory: window, its object, the skin, then
        // the base class. A window that the test has destroyed is skipped.
        if (m_wnd && m_wnd->GetSafeHwnd()) m_wnd->DestroyWindow();
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    CTreeListCtrl* CtrlOf(int id) const
    {
        return dynamic_cast<CTreeListCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), id)));
    }

    std::unique_ptr<TestSkinWnd> m_wnd;
};

TEST_F(TreeListFactoryTest, SectionsGiveStyleBarAndBackgroundsBelowTheHeader)
{
    constexpr int kWin = 3400;
    TinySkin skin;
    skin.Window("IDW_T", kWin, {"BkN=w_n.bmp", "BkD=w_d.bmp"});
    // The pictures hold their own x and y in red and green, and the last argument in blue: 10
    // marks the normal picture, 90 the disabled one.
    skin.Image("w_n.bmp", CoordinateImage(400, 300, 10));
    skin.Image("w_d.bmp", CoordinateImage(400, 300, 90));
    skin.Image("own_n.bmp", FilledImage(50, 50, qRgb(250, 200, 0)));
    struct Case {
        int id;
        const char* rect;
        std::vector<std::string> keys;
        DWORD style;  // beyond WS_CHILD
        bool bar;
    };
    // The skinned bar follows IsVariableItemHeight, where 7 counts like 1. The rectangle of 3405
    // is only 20 high, less than the header's 24, so its tree is left with no height.
    const std::vector<Case> cases = {
        {3401, "10,20,150,120", {"IsVisible=1"}, WS_VISIBLE, false},
        {3402, "160,20,300,120", {"IsVisible=1", "IsVariableItemHeight=1"}, WS_VISIBLE, true},
        {3403,
         "10,130,150,230",
         {"IsVisible=1", "IsTabStop=1", "IsDisabled=1"},
         WS_VISIBLE | WS_TABSTOP | WS_DISABLED,
         false},
        {3404, "160,130,300,230", {"IsVisible=0", "IsVariableItemHeight=7"}, 0, true},
        {3405, "310,20,390,40", {"IsVisible=1"}, WS_VISIBLE, false},  // no room below the header
        {3406, "310,50,390,150", {"IsVisible=1", "IsSpecifyImages=1", "BkN=own_n.bmp"}, WS_VISIBLE, false},
    };
    for (const Case& c : cases) {
        const std::string ids = "IDC_T" + std::to_string(c.id);
        skin.Define(ids, c.id);
        std::vector<std::string> lines = {"[IDW_T_" + std::to_string(c.id) + "]", "Type=TREELIST", "IDs=" + ids,
                                          "Rect=" + std::string(c.rect)};
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        skin.Lines(lines);
    }
    ASSERT_EQ(skin.Load(), kSkinOk);
    m_wnd = std::make_unique<TestSkinWnd>(kWin);
    ASSERT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CTreeListCtrl* ctrl = CtrlOf(c.id);
        ASSERT_NE(ctrl, nullptr);
        char16_t name[32] = {};
        GetClassNameW(ctrl->GetSafeHwnd(), name, 32);
        EXPECT_EQ(std::u16string(name), u"SysTreeListView32");
        EXPECT_EQ(ctrl->GetStyle(), WS_CHILD | c.style);
        // The inner tree keeps WS_VISIBLE even when its container is made hidden. Disabled and tab
        // stop are taken over from the section, so for 3403 both bits must appear on the tree as
        // well.
        EXPECT_EQ(ctrl->GetTreeList().GetStyle() & (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | TVS_NOHSCROLL),
                  WS_CHILD | WS_VISIBLE | TVS_NOHSCROLL | (c.style & (WS_DISABLED | WS_TABSTOP)));
        EXPECT_EQ(ctrl->HasSkinnedBar(), c.bar);
        EXPECT_EQ(ctrl->GetScrollBar().GetSafeHwnd() != nullptr, c.bar);
    }
    // The cut-outs: the window's picture from 24 pixels below the rectangle's top.
    const QImage plain = WindowPicture(CtrlOf(3401)->GetTreeList().GetSafeHwnd());
    for (QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(139, 75)}) {
        SCOPED_TRACE(p.x() * 1000 + p.y());
        EXPECT_EQ(Opaque(plain.pixel(p)), qRgb(10 + p.x(), 20 + 24 + p.y(), 10));
    }
    const QImage disabled = WindowPicture(CtrlOf(3403)->GetTreeList().GetSafeHwnd());
    // The section starts at 10, 130, so the pixel 7, 9 comes from 17, 163 of the window, and the
    // 90 in blue shows that the disabled picture was cut.
    EXPECT_EQ(Opaque(disabled.pixel(7, 9)), qRgb(10 + 7, 130 + 24 + 9, 90)) << "the disabled cut-out";
    // No room below the header: no cut-out, the tree's white.
    EXPECT_EQ(At(CtrlOf(3405)->GetTreeList()).bottom - At(CtrlOf(3405)->GetTreeList()).top, 0);
    // A tree list made hidden shows its tree once it is shown.
    CTreeListCtrl* hidden = CtrlOf(3404);
    // The tree already has WS_VISIBLE, but a window counts as visible only when its parents are
    // too. Showing the container is therefore enough.
    EXPECT_FALSE(hidden->IsWindowVisible());
    hidden->ShowWindow(SW_SHOW);
    EXPECT_TRUE(hidden->GetTreeList().IsWindowVisible());
    const QImage own = WindowPicture(CtrlOf(3406)->GetTreeList().GetSafeHwnd());
    EXPECT_EQ(Opaque(own.pixel(20, 20)), qRgb(250, 200, 0));
    // Destroyed while the local skin still exists. TearDown then has only the window's object to
    // drop.
    m_wnd->DestroyWindow();
}

TEST_F(TreeListFactoryTest, TheGallerysTreeListGoesWithItsWindow)
{
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    m_wnd = std::make_unique<TestSkinWnd>(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(m_wnd->Create(GetResourceValue(u"IDW_GALLERY"), WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    CTreeListCtrl* ctrl = CtrlOf(1017);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->HasSkinnedBar()) << "IsVariableItemHeight=1";
    CTreeList& tree = ctrl->GetTreeList();
    // Rows with a second column fill both the tree and its store, so the window goes with items,
    // texts and the skinned bar in place, and the leak check covers them all.
    for (int i = 0; i < 30; ++i) {
        HTREEITEM item = tree.InsertItem(u"画廊");
        tree.SetItemText(item, 1, u"1");
    }
    plat::ui::PumpMessages();
    m_wnd->DestroyWindow();
    m_wnd.reset();
}

}  // namespace
