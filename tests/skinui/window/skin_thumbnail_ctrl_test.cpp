// The thumbnail view on real offscreen windows driven by real input: selection by mouse and keys
// with Shift and Ctrl (a table of input sequences), the band that selects what it touches and shows
// the highlight blended over the view's picture, no band with single selection, the wheel, the
// list view's notifications forwarded as the view's own, the tooltip text, the picture (frames
// without images, the list style's rows, item pictures, the parent drawing an item), and indexes
// outside the items.
#include "skin_thumbnail_fixture.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/controls/tooltip.h"

#include <QWheelEvent>

#include <climits>
#include <cstdlib>

// fontconfig keeps one-time caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace skinthumb;
using namespace SkinKit;

// ---- selection ------------------------------------------------------------------------------------

struct Step {
    // Each kind names the input that Run replays for the step; kClickGap works out its own point,
    // so it ignores the other two fields.
    enum Kind { kClick, kClickGap, kKey } kind;
    int value;  // the item clicked, or the Qt key
    Qt::KeyboardModifiers mods;
};

// C and K are kept this short so that a whole input sequence reads as one row of the case tables;
// leaving out mods means no modifier is held.
Step C(int item, Qt::KeyboardModifiers mods = {}) { return Step{Step::kClick, item, mods}; }
Step K(Qt::Key key, Qt::KeyboardModifiers mods = {}) { return Step{Step::kKey, key, mods}; }
const Step kGap{Step::kClickGap, 0, {}};

// One row of the table: the input, then the state expected once all of it has been replayed.
// Nothing is checked between steps, so a case that must pin down an intermediate state needs a row
// of its own.
struct SelectionCase {
    const char* name;
    std::vector<Step> steps;
    std::set<int> selected;
    // The anchor is the fixed end of a Shift range. It is compared separately from the focus
    // because the two part ways: after a click on 2 and a Shift-click on 6 the anchor is still 2
    // while the focus is 6.
    int anchor;
    // -1 means that no item has the focus.
    int focused;
};

class ThumbSelectionTest : public ThumbTest {
protected:
    // Builds a new view for every case and destroys it at the end, so no selection, anchor or
    // focus carries over from one row to the next.
    void Run(const SelectionCase& c, DWORD style)
    {
        SCOPED_TRACE(c.name);
        // Nine items in three columns, the bar at the right.
        CThumbnailCtrl& view = Make(9, style);
        for (const Step& s : c.steps) {
            if (s.kind == Step::kClick) Click(s.value, s.mods);
            if (s.kind == Step::kKey) Key(static_cast<Qt::Key>(s.value), s.mods);
            if (s.kind == Step::kClickGap) {
                // Between the cells of items 0 and 1.
                RECT a{}, b{};
                view.GetItemRect(0, &a);
                view.GetItemRect(1, &b);
                // The gap has to exist for the next line to work: with a.right below b.left, the
                // midpoint lies at or after a.right, which a RECT excludes, and before b.left, so
                // it belongs to neither cell.
                ASSERT_LT(a.right, b.left);
                ClickAt(POINT{(a.right + b.left) / 2, (a.top + a.bottom) / 2});
            }
        }
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(view.GetAnchorItem(), c.anchor);
        EXPECT_EQ(view.GetFocusedItem(), c.focused);
        // The window goes before the object that wraps it, and m_view is left empty for the next
        // case.
        view.DestroyWindow();
        m_view.reset();
    }
};

TEST_F(ThumbSelectionTest, MouseAndKeysWithShiftAndCtrl)
{
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    // With three columns, Down adds 3 to the index. Two Shift+Down from item 1 move the focus 1,
    // 4, 7 and select everything from 1 to 7; the order of the numbers in the expected set does
    // not matter. Down from 7 would give 10, past the last index 8, so it stops at 8. A Ctrl-click
    // that removes item 5 still leaves the anchor and the focus on 5.
    const SelectionCase cases[] = {
        {"a click selects one", {C(4)}, {4}, 4, 4},
        {"another click moves it", {C(4), C(7)}, {7}, 7, 7},
        {"shift-click: the range from the anchor", {C(2), C(6, shift)}, {2, 3, 4, 5, 6}, 2, 6},
        {"shift-click backwards", {C(6), C(2, shift)}, {2, 3, 4, 5, 6}, 6, 2},
        {"shift-click without an anchor starts at the item", {C(5, shift)}, {5}, 5, 5},
        {"ctrl-click adds", {C(1), C(5, ctrl)}, {1, 5}, 5, 5},
        {"ctrl-click again takes away", {C(1), C(5, ctrl), C(5, ctrl)}, {1}, 5, 5},
        {"a plain click on one of several selected", {C(0), C(2, shift), C(1)}, {1}, 1, 1},
        {"a click on empty space clears selection and focus", {C(3), kGap}, {}, 3, -1},
        {"right", {C(4), K(Qt::Key_Right)}, {5}, 5, 5},
        {"left", {C(4), K(Qt::Key_Left)}, {3}, 3, 3},
        {"down moves by a row", {C(1), K(Qt::Key_Down)}, {4}, 4, 4},
        {"up moves by a row", {C(7), K(Qt::Key_Up)}, {4}, 4, 4},
        {"shift+down extends from the anchor",
         {C(1), K(Qt::Key_Down, shift), K(Qt::Key_Down, shift)},
         {1, 4, 7, 2, 3, 5, 6},
         1,
         7},
        {"ctrl+right moves the focus only", {C(1), K(Qt::Key_Right, ctrl)}, {1}, 1, 2},
        {"ctrl+right then shift+right: the range from the anchor",
         {C(1), K(Qt::Key_Right, ctrl), K(Qt::Key_Right, shift)},
         {1, 2, 3},
         1,
         3},
        {"up from the first row: nothing", {C(1), K(Qt::Key_Up)}, {1}, 1, 1},
        {"left from the first item: nothing", {C(0), K(Qt::Key_Left)}, {0}, 0, 0},
        {"down past the end: the last item", {C(7), K(Qt::Key_Down)}, {8}, 8, 8},
        {"right past the end: stays on the last", {C(8), K(Qt::Key_Right)}, {8}, 8, 8},
    };
    for (const SelectionCase& c : cases) Run(c, 0);
}

TEST_F(ThumbSelectionTest, SingleSelectionKeepsOne)
{
    // The modifiers lose their effect on the range: clicking 1 and then Shift-clicking 5 gives {5}
    // with the anchor moved to 5, where the multiple selection would keep the anchor at 1 and
    // select 1 to 5.
    const SelectionCase cases[] = {
        {"shift-click selects only the item", {C(1), C(5, Qt::ShiftModifier)}, {5}, 5, 5},
        {"ctrl-click selects only the item", {C(1), C(5, Qt::ControlModifier)}, {5}, 5, 5},
        {"shift+right moves the one selection", {C(1), K(Qt::Key_Right, Qt::ShiftModifier)}, {2}, 2, 2},
    };
    for (const SelectionCase& c : cases) Run(c, LVS_SINGLESEL);
}

TEST_F(ThumbTest, TheParentMayTakeAKeyAndIsToldOfEveryKey)
{
    CThumbnailCtrl& view = Make(9);
    Click(4);
    std::vector<WORD> keys;
    // The hook captures this by reference, so the test switches the parent's answer between keys
    // without installing another hook.
    bool take = false;
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        // The hook is offered other messages too; returning false leaves those to their usual
        // handling, and returning true makes *result the reply.
        if (message != WM_NOTIFY) return false;
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->code != LVN_KEYDOWN) return false;
        EXPECT_EQ(nm->hwndFrom, Hwnd());
        EXPECT_EQ(nm->idFrom, static_cast<UINT_PTR>(kViewId));
        keys.push_back(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
        *result = take ? 1 : 0;
        return true;
    };
    take = true;
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::set<int>{4}) << "the parent took the key";
    take = false;
    // A is not a navigation key, so the selection stays even though the parent lets it through. It
    // still has to turn up in the list of keys.
    Key(Qt::Key_A);
    EXPECT_EQ(Selected(), std::set<int>{4});
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::set<int>{5});
    // The first Right is in the list although the parent took it: the parent is asked before the
    // view acts. Letter keys have their capital ASCII code as virtual key, hence 'A'.
    EXPECT_EQ(keys, (std::vector<WORD>{VK_RIGHT, 'A', VK_RIGHT}));
    EXPECT_EQ(view.GetFocusedItem(), 5);
}

// ---- the band ---------------------------------------------------------------------------------------

// The blend of `over` on `under` at alpha/255, computed here.
QRgb Blend(QRgb under, QRgb over, int alpha)
{
    // Adding 127 before dividing rounds to the nearest value instead of down. With u = 1, o = 0
    // and alpha = 99 the sum is 156, which would divide to 0; with 127 added it is 283 and gives
    // 1. Alpha 0 returns u exactly and alpha 255 returns o.
    auto mix = [alpha](int u, int o) { return (o * alpha + u * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)), mix(qBlue(under), qBlue(over)));
}

bool Near(QRgb a, QRgb b)
{
    // One step per channel is allowed, so that a blend which rounds differently from the one above
    // still matches. The alpha channel is not compared.
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

TEST_F(ThumbTest, ABandSelectsWhatItTouchesAndShowsOverThePicture)
{
    // Four items in three columns: the second row holds only item 3.
    CThumbnailCtrl& view = Make(4);
    RECT one{}, three{};
    view.GetItemRect(1, &one);
    view.GetItemRect(3, &three);
    // The press must land on empty space, because a press on an item would act on that item
    // instead of opening a band.
    const POINT start{one.right + 20, three.top + 50};  // empty: right of item 3
    const POINT end{one.left + 30, one.top + 40};       // inside item 1
    LeftPress(Hwnd(), ScreenOf(Hwnd(), start));
    plat::ui::PumpMessages();
    // A short move comes before the long one. The band is still expected to reach back to the
    // press point and not to this position, as the rectangle checked below shows.
    MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), POINT{start.x - 5, start.y - 5}), true);
    plat::ui::PumpMessages();
    MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), end), true);
    plat::ui::PumpMessages();
    // The band runs from 30 px inside item 1 to 20 px past its right edge, which is enough to
    // cross the gap into item 2. Items 0 and 3 are in the first column, left of the band.
    EXPECT_EQ(Selected(), (std::set<int>{1, 2})) << "items 1 and 2 touched, 0 and 3 not";
    // This picture has to be taken while the button is still down, since the release removes the
    // band. The selection is already final here, so the band should be the only difference from
    // the picture taken afterwards.
    const QImage during = WindowPicture(Hwnd());
    LeftRelease(Hwnd(), ScreenOf(Hwnd(), end));
    plat::ui::PumpMessages();
    EXPECT_EQ(Selected(), (std::set<int>{1, 2}));
    EXPECT_EQ(view.GetFocusedItem(), 1) << "the first selected takes the focus";
    const QImage after = WindowPicture(Hwnd());
    ASSERT_EQ(during.size(), after.size());

    const QRgb highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
    // The drag went up and to the left, so the end point supplies the left and top edges and the
    // start point the right and bottom ones. Swapping them would give an empty rectangle.
    const RECT band{end.x, end.y, start.x, start.y};
    int inside = 0, wrong = 0;
    for (int y = 0; y < during.height(); ++y) {
        for (int x = 0; x < during.width(); ++x) {
            const bool in = x >= band.left && x < band.right && y >= band.top && y < band.bottom;
            // The picture without the band serves as the layer under the blend, so the check needs
            // no knowledge of what the items look like. On a white background, a highlight channel
            // of 0 is expected as 156.
            const QRgb want = in ? Blend(after.pixel(x, y), highlight, kThumbnailBandAlpha) : after.pixel(x, y);
            inside += in;
            if (!Near(during.pixel(x, y), want)) ++wrong;
        }
    }
    // Guards the count below: with an empty band every pixel would be compared as outside and the
    // test would prove nothing about the blend.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(wrong, 0) << "pixels not the blend of the highlight at 99/255 (inside) or the picture (outside)";
}

TEST_F(ThumbTest, SingleSelectionStartsNoBand)
{
    CThumbnailCtrl& view = Make(4, LVS_SINGLESEL);
    RECT one{}, three{};
    view.GetItemRect(1, &one);
    view.GetItemRect(3, &three);
    const POINT start{one.right + 20, three.top + 50};
    const POINT end{one.left + 30, one.top + 40};
    // Taken before the press, so that anything drawn by the press or the move shows up. The
    // comparison is exact here because no blending should take place.
    const QImage before = WindowPicture(Hwnd());
    LeftPress(Hwnd(), ScreenOf(Hwnd(), start));
    MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), end), true);
    plat::ui::PumpMessages();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(WindowPicture(Hwnd()), before) << "no band shows";
    LeftRelease(Hwnd(), ScreenOf(Hwnd(), end));
    plat::ui::PumpMessages();
    EXPECT_TRUE(Selected().empty());
}

// ---- scrolling ------------------------------------------------------------------------------------

TEST_F(ThumbTest, TheWheelScrollsOneLine)
{
    // 30 items: ten rows of three, two and a half shown.
    CThumbnailCtrl& view = Make(30);
    EXPECT_TRUE(view.GetScrollBar().IsWindowVisible());
    // Sends one wheel event, lets the view handle what it posted, and returns the first visible
    // item, so each expectation below reads as the position after that turn. One line is a row of
    // three items.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(Widget()->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &e);
        plat::ui::PumpMessages();
        return view.GetFirstVisibleItem();
    };
    EXPECT_EQ(view.GetFirstVisibleItem(), 0);
    EXPECT_EQ(wheel(-120), 3) << "down one line";
    // Three notches' worth of delta moves from 3 to 6, not to 12: only the sign counts, not the
    // size.
    EXPECT_EQ(wheel(-360), 6) << "any negative delta: one line";
    EXPECT_EQ(wheel(120), 3) << "up one line";
    EXPECT_EQ(wheel(480), 0);
    EXPECT_EQ(wheel(120), 0) << "not above the top";
    EXPECT_EQ(wheel(0), 3) << "a delta of 0: one line down";
    EXPECT_EQ(wheel(120), 0);
    EXPECT_EQ(view.GetScrollBar().GetScrollInfo().nPos, 0);
    // Twenty turns are more than the ten rows there are, so the position must have been stopped by
    // the limit.
    for (int i = 0; i < 20; ++i) wheel(-120);
    const SCROLLINFO& info = view.GetScrollBar().GetScrollInfo();
    // The highest position of a scroll bar with a page is nMax - nPage + 1, because nMax is
    // inclusive: with nMax 99 and nPage 20 it is 80, and the page then covers 80 to 99.
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1) << "not past the end";
    EXPECT_EQ(view.GetLastVisibleItem(), 29);
}

TEST_F(ThumbTest, ABarOnlyWhenTheRowsDoNotFitAndNothingInANarrowView)
{
    // Six items make two full rows, which fit in the height; the seventh opens a third row, which
    // does not. Removing it again must also take the bar away.
    CThumbnailCtrl& fits = Make(6);
    EXPECT_FALSE(fits.GetScrollBar().IsWindowVisible());
    fits.InsertItem(6, u"more");
    plat::ui::PumpMessages();
    EXPECT_TRUE(fits.GetScrollBar().IsWindowVisible());
    RECT bar = WindowRectOf(fits.GetScrollBar().GetSafeHwnd());
    EXPECT_EQ(bar.right - bar.left, CThumbnailCtrl::kScrollBarWidth);
    fits.DeleteItem(6);
    plat::ui::PumpMessages();
    EXPECT_FALSE(fits.GetScrollBar().IsWindowVisible());
    fits.DestroyWindow();

    // Narrower than one cell: nothing has a place, no bar, and painting divides by nothing.
    CThumbnailCtrl& narrow = Make(50, 0, 90, 260);
    // At 90 px not one 100 px column fits, so there is nothing to scroll even with 50 items.
    EXPECT_FALSE(narrow.GetScrollBar().IsWindowVisible());
    RECT r{};
    EXPECT_FALSE(narrow.GetItemRect(0, &r));
    EXPECT_EQ(narrow.HitTest(POINT{10, 10}), -1);
    EXPECT_EQ(narrow.GetFirstVisibleItem(), -1);
    // The index is valid, so the call succeeds although no cell can be shown; it fails only for an
    // index outside the items.
    EXPECT_TRUE(narrow.EnsureVisible(3));
    const QImage picture = WindowPicture(Hwnd());
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) other += Opaque(picture.pixel(x, y)) != qRgb(255, 255, 255);
    EXPECT_EQ(other, 0) << "only the background";
}

// Wider than a cell, but narrower than a cell and the bar, with rows that do not fit: the one
// column keeps the whole width and the bar shows over its right edge, so the rows below scroll
// into view by the wheel and by the bar.
TEST_F(ThumbTest, AViewNarrowerThanACellAndItsBarStillScrolls)
{
    // 110 px holds the 100 px cell but leaves too little beside it for the bar.
    CThumbnailCtrl& view = Make(30, 0, 110, 260);
    EXPECT_TRUE(view.GetScrollBar().IsWindowVisible());
    RECT cell{};
    ASSERT_TRUE(view.GetItemRect(0, &cell));
    EXPECT_EQ(cell.right - cell.left, 100);
    EXPECT_EQ(view.GetFirstVisibleItem(), 0);

    QWheelEvent down(QPointF(50, 50), QPointF(Widget()->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget(), &down);
    plat::ui::PumpMessages();
    // With a single column a row is one item, so one wheel line moves from 0 to 1 instead of to 3.
    EXPECT_EQ(view.GetFirstVisibleItem(), 1) << "the wheel: one row down";

    // A press on the bar below its thumb pages down.
    const HWND bar = view.GetScrollBar().GetSafeHwnd();
    const RECT barRect = WindowRectOf(bar);
    // The window rectangle is in screen coordinates, which is what LeftPress takes, so no
    // conversion is needed. The thumb is still near the top after one row of thirty, well above
    // this point.
    const POINT low{(barRect.left + barRect.right) / 2, barRect.bottom - 30};
    LeftPress(bar, low);
    LeftRelease(bar, low);
    plat::ui::PumpMessages();
    EXPECT_GT(view.GetFirstVisibleItem(), 1) << "the bar: further down";
}

// ---- notifications -----------------------------------------------------------------------------------

TEST_F(ThumbTest, TheStoresNotificationsComeAsTheViewsOwn)
{
    CThumbnailCtrl& view = Make(3);
    // Drops what was recorded while the view was being built and filled, so that the codes
    // collected below come only from the four actions of this test.
    m_owner.notes.clear();
    m_owner.noteIds.clear();
    std::vector<LPARAM> values;
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED)
            values.push_back(reinterpret_cast<const NMLISTVIEW*>(lParam)->lParam);
        // The hook only watches: returning false leaves every notification to its usual handling.
        return false;
    };
    Click(1);
    view.InsertItem(3, u"new", 77);
    view.DeleteItem(0);
    view.DeleteAllItems();
    std::set<UINT> codes;
    // notes and noteIds run in parallel: the same index holds the header and the wParam of one
    // message, and both have to carry the view's id.
    for (std::size_t i = 0; i < m_owner.notes.size(); ++i) {
        const NMHDR& nm = m_owner.notes[i];
        codes.insert(nm.code);
        EXPECT_EQ(nm.hwndFrom, Hwnd()) << "code " << static_cast<int>(nm.code);
        EXPECT_EQ(nm.idFrom, static_cast<UINT_PTR>(kViewId));
        EXPECT_EQ(m_owner.noteIds[i], static_cast<WPARAM>(kViewId));
    }
    for (UINT code : {LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM, LVN_DELETEALLITEMS})
        EXPECT_TRUE(codes.count(code)) << "code " << static_cast<int>(code);
    ASSERT_FALSE(values.empty());
    // The fixture gives item i the value 1000 + i, and the first change comes from the click on
    // item 1. The later insertion with the value 77 cannot be first.
    EXPECT_EQ(values.front(), 1001) << "the item's own value, not the view's record";
}

// ---- tooltips -------------------------------------------------------------------------------------------

class ThumbTipTest : public ThumbTest {
protected:
    // Finds the tooltip by its window class and its owner, which is the parent window and not the
    // view, so another tooltip in the process is not mistaken for it. Returns null when there is
    // none.
    HWND Tip() const
    {
        for (HWND h : plat::ui::detail::TopLevelWindows()) {
            char16_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::u16string(cls) == TOOLTIPS_CLASSW && GetWindow(h, GW_OWNER) == m_owner.GetSafeHwnd()) return h;
        }
        return nullptr;
    }
    std::u16string RestOn(int item)
    {
        const POINT at = Centre(item);
        Move(Hwnd(), at.x, at.y);
        Move(Hwnd(), at.x + 1, at.y);
        // The default delay before a tooltip shows is the double-click time. Moving the manual
        // clock on by that much lets the delay pass without a real wait.
        m_clock.Advance(GetDoubleClickTime());
        plat::ui::PumpMessages();
        const HWND tip = Tip();
        // A missing tip and a hidden one both give an empty string, so either fails a comparison
        // with an item's text.
        return tip && IsWindowVisible(tip) ? CWnd::FromHandle(tip)->GetWindowText() : u"";
    }
    plat::ManualClock m_clock;
    // Declared after m_clock because it refers to it: members are built in this order and
    // destroyed in reverse, so the clock outlives its use.
    plat::ScopedClock m_scoped{m_clock};
};

TEST_F(ThumbTipTest, EachItemShowsItsTextCutTo79)
{
    CThumbnailCtrl& view = Make(4);
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    const POINT c = Centre(2);
    // The returned code is the item's index plus one, so item 2 gives 3.
    EXPECT_EQ(view.OnToolHitTest(CPoint(c.x, c.y), &ti), 3);
    RECT cell{};
    view.GetItemRect(2, &cell);
    EXPECT_EQ(CRect(ti.rect), CRect(cell));
    EXPECT_EQ(RestOn(2), u"i2");
    std::u16string longText;
    // Ten times ten characters make 100, each a single UTF-16 unit, so cutting at 79 units cannot
    // split a character.
    for (int i = 0; i < 10; ++i) longText += u"一二三四五六七八九十";
    view.SetItemText(1, longText.c_str());
    EXPECT_EQ(RestOn(1), longText.substr(0, 79));
    EXPECT_EQ(SendMessageW(Tip(), TTM_GETMAXTIPWIDTH, 0, 0), 1024);
}

// ---- the picture --------------------------------------------------------------------------------------

TEST_F(ThumbTest, FramesWithoutImagesAndItemPictures)
{
    CThumbnailCtrl& view = Make(4);
    const RECT pictureRect{10, 10, 50, 50};
    // The rectangles are relative to each cell, not to the view: the probes below find the picture
    // at (30, 30) in item 3's cell and background at (60, 60).
    view.SetItemRects(&pictureRect, nullptr, &pictureRect, nullptr);
    view.SetItemPicture(3, Plain(8, 8, RGB(0, 200, 0)));
    // A picture replaced is freed by the view; so is the last one, with the view.
    view.SetItemPicture(3, Plain(8, 8, RGB(0, 150, 0)));
    Click(1);
    const POINT hot = Centre(2);
    Move(Hwnd(), hot.x, hot.y);
    EXPECT_EQ(view.GetHotItem(), 2);
    const QImage picture = WindowPicture(Hwnd());
    struct Probe {
        const char* name;
        int item;
        int dx, dy;  // from the cell's top-left corner
        COLORREF colour;
    };
    // Items 0, 1 and 2 are in the normal, selected and hot states at the same time, so one picture
    // covers all three frames. In a 100 px cell dx 99 is the last column, and the rows 0 and 1
    // show that the frame begins one pixel below the top of the cell.
    const Probe probes[] = {
        {"normal frame", 0, 0, 50, kThumbnailFrameNormal},
        {"normal inside", 0, 5, 50, RGB(255, 255, 255)},
        {"selected frame", 1, 0, 50, kThumbnailFrameSelected},
        {"hot frame", 2, 99, 50, kThumbnailFrameHot},
        {"frame is 2 px lower than the cell", 0, 50, 0, RGB(255, 255, 255)},
        {"frame's top row", 0, 50, 1, kThumbnailFrameNormal},
        {"item picture", 3, 30, 30, RGB(0, 150, 0)},
        {"outside the picture rectangle", 3, 60, 60, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        RECT cell{};
        view.GetItemRect(p.item, &cell);
        EXPECT_EQ(Opaque(picture.pixel(cell.left + p.dx, cell.top + p.dy)), Opaque(Rgb(p.colour)));
    }
    EXPECT_TRUE(view.DeleteItem(3));
}

TEST_F(ThumbTest, TheParentMayDrawAnItem)
{
    CThumbnailCtrl& view = Make(3);
    // Clears the offers of earlier paints; the UpdateWindow below paints at once, so new ones are
    // there when they are counted.
    m_owner.offers.clear();
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_CHILD_OWNER_DRAW || reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemID != 1)
            return false;
        *result = 1;
        return true;
    };
    view.Invalidate(FALSE);
    view.UpdateWindow();
    // At least three and not exactly three, since more than one paint may have offered the items.
    ASSERT_GE(m_owner.offers.size(), 3u);
    for (const DRAWITEMSTRUCT& d : m_owner.offers) {
        EXPECT_EQ(d.CtlType, kThumbnailOwnerDrawType);
        EXPECT_EQ(d.CtlID, static_cast<UINT>(kViewId));
        EXPECT_EQ(d.hwndItem, Hwnd());
        EXPECT_EQ(d.itemData, static_cast<DWORD_PTR>(1000 + static_cast<int>(d.itemID)));
    }
    const QImage picture = WindowPicture(Hwnd());
    RECT zero{}, one{};
    view.GetItemRect(0, &zero);
    view.GetItemRect(1, &one);
    EXPECT_EQ(Opaque(picture.pixel(zero.left, zero.top + 50)), Opaque(Rgb(kThumbnailFrameNormal)));
    // The same spot shows the frame on item 0, so white here means that the view left item 1
    // entirely to the parent.
    EXPECT_EQ(Opaque(picture.pixel(one.left, one.top + 50)), qRgb(255, 255, 255)) << "the parent drew (nothing)";
}

TEST_F(ThumbTest, TheListStyleShowsRows)
{
    CThumbnailCtrl& view = Make(20, LVS_LIST);
    EXPECT_FALSE(view.SetCellSize(50, 50)) << "no cells in the list style";
    EXPECT_TRUE(view.GetScrollBar().IsWindowVisible()) << "20 rows of 20 px in 260";
    RECT row{};
    ASSERT_TRUE(view.GetItemRect(2, &row));
    // Rows are 20 px high, so row 2 runs from 40 to 60, and its width is the view's 340 px less
    // the bar.
    EXPECT_EQ(CRect(row), CRect(0, 40, 340 - CThumbnailCtrl::kScrollBarWidth, 60));
    Click(2);
    const POINT hot = Centre(4);
    Move(Hwnd(), hot.x, hot.y);
    const QImage picture = WindowPicture(Hwnd());
    EXPECT_EQ(Opaque(picture.pixel(row.right - 3, row.top + 10)), Opaque(Rgb(kThumbnailListSelected)));
    view.GetItemRect(4, &row);
    EXPECT_EQ(Opaque(picture.pixel(row.right - 3, row.top + 10)), Opaque(Rgb(kThumbnailListHot)));
    view.GetItemRect(3, &row);
    // Row 3 lies between the selected row 2 and the hot row 4 and must show neither colour.
    EXPECT_EQ(Opaque(picture.pixel(row.right - 3, row.top + 10)), qRgb(255, 255, 255));
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), std::set<int>{3}) << "down: the next row";
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::set<int>{3}) << "right does nothing in the list style";
}

// ---- indexes outside the items -------------------------------------------------------------------------

TEST_F(ThumbTest, IndexesOutsideTheItemsChangeNothing)
{
    CThumbnailCtrl& view = Make(3);
    Click(1);
    const std::vector<std::u16string> texts = Texts();
    // 3 is the first index past the three items. The two extremes would overflow if the index were
    // added to or subtracted from before being checked.
    for (int bad : {-1, 3, 99, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(view.GetItemText(bad), u"");
        EXPECT_FALSE(view.SetItemText(bad, u"x"));
        HBITMAP picture = Plain(4, 4, RGB(1, 2, 3));
        EXPECT_FALSE(view.SetItemPicture(bad, picture));
        DeleteObject(picture);  // refused: still the caller's
        EXPECT_EQ(view.GetItemPicture(bad), nullptr);
        EXPECT_FALSE(view.SetItemData(bad, 5));
        EXPECT_EQ(view.GetItemData(bad), 0);
        EXPECT_EQ(view.GetItemState(bad, LVIS_SELECTED), 0u);
        EXPECT_FALSE(view.SetItemState(bad, LVIS_SELECTED, LVIS_SELECTED));
        EXPECT_FALSE(view.DeleteItem(bad));
        EXPECT_FALSE(view.EnsureVisible(bad));
        // Recognisable values, so that the next check can tell that a failed call leaves the
        // caller's rectangle alone.
        RECT r{1, 2, 3, 4};
        EXPECT_FALSE(view.GetItemRect(bad, &r));
        EXPECT_EQ(CRect(r), CRect(1, 2, 3, 4));
        // Even -1 gives no result while item 1 is selected, so it does not work as a way to start
        // the search from the beginning.
        EXPECT_EQ(view.GetNextSelectedItem(bad), -1);
    }
    EXPECT_EQ(view.InsertItem(-1, u"no"), -1);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Selected(), std::set<int>{1});
    // Insertion treats the two ends differently: a negative index is refused, while one past the
    // end is brought down to the count, here 3.
    EXPECT_EQ(view.InsertItem(INT_MAX, u"appended"), 3);
}

// ---- images -------------------------------------------------------------------------------------------

TEST_F(ThumbTest, CellImagesAreTheViewsEvenWhenRefused)
{
    CThumbnailCtrl& view = Make(2);
    // The bitmaps are not deleted after the refusal, because SetImages takes ownership whatever it
    // returns. SetItemPicture is the opposite: a refused picture stays with the caller.
    EXPECT_FALSE(view.SetImages(Plain(90, 90, RGB(1, 1, 1)), nullptr, Plain(90, 90, RGB(2, 2, 2)), nullptr));
    EXPECT_TRUE(view.SetImages(Plain(80, 70, RGB(200, 0, 0)), Plain(90, 90, RGB(0, 0, 200)),
                               Plain(90, 90, RGB(0, 200, 200)), Plain(80, 70, RGB(50, 50, 50))));
    plat::ui::PumpMessages();
    const QImage picture = WindowPicture(Hwnd());
    RECT cell{};
    view.GetItemRect(0, &cell);
    // The normal frame is the normal image's size, centred: 80 x 70 at (10, 15).
    EXPECT_EQ(Opaque(picture.pixel(cell.left + 10, cell.top + 15)), qRgb(200, 0, 0));
    // The four probes fix both corners of the frame. (100 - 80) / 2 = 10 and (100 - 70) / 2 = 15
    // give the first pixel, and 10 + 80 - 1 = 89 and 15 + 70 - 1 = 84 the last, so 9 and 90 must
    // be background.
    EXPECT_EQ(Opaque(picture.pixel(cell.left + 9, cell.top + 15)), qRgb(255, 255, 255));
    EXPECT_EQ(Opaque(picture.pixel(cell.left + 89, cell.top + 84)), qRgb(200, 0, 0));
    EXPECT_EQ(Opaque(picture.pixel(cell.left + 90, cell.top + 84)), qRgb(255, 255, 255));
    // Disabled: the disabled image.
    view.EnableWindow(FALSE);
    plat::ui::PumpMessages();
    EXPECT_EQ(Opaque(WindowPicture(Hwnd()).pixel(cell.left + 40, cell.top + 40)), qRgb(50, 50, 50));
}

}  // namespace

namespace {

using namespace skinthumb;
using namespace SkinKit;

// ---- the start of a drag --------------------------------------------------------------------------

TEST_F(ThumbTest, ADragStartsOnlyWhenTurnedOnAndTheParentAgrees)
{
    struct Case {
        const char* name;
        bool enabled;
        // The parent's reply to LVN_BEGINDRAG: zero lets the drag start, anything else refuses it.
        LRESULT answer;
        int beginDrags;
        bool pressGoesOn;  // the view keeps the pointer (no drag took it)
    };
    const Case cases[] = {
        {"dragging off: no drag", false, 0, 0, true},
        {"the parent refuses", true, 1, 1, true},
        {"the parent agrees", true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CThumbnailCtrl& view = Make(4);
        view.EnableDragging(c.enabled);
        Click(2);
        std::vector<NMLISTVIEW> begins;
        m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
            if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != LVN_BEGINDRAG) return false;
            // Stored by value, since the structure behind lParam is only good while the message is
            // being handled.
            begins.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam));
            *result = c.answer;
            return true;
        };
        const POINT at = Centre(2);
        LeftPress(Hwnd(), ScreenOf(Hwnd(), at));
        plat::ui::PumpMessages();
        // 30 px to the right of the centre is still inside the same 100 px cell, so the item
        // reported must be 2.
        MouseMoveTo(Hwnd(), ScreenOf(Hwnd(), POINT{at.x + 30, at.y}), true);
        plat::ui::PumpMessages();
        ASSERT_EQ(static_cast<int>(begins.size()), c.beginDrags);
        if (!begins.empty()) {
            EXPECT_EQ(begins[0].hdr.hwndFrom, Hwnd());
            EXPECT_EQ(begins[0].iItem, 2) << "the item under the start point";
        }
        // Without a drag the view still holds the capture from the press; once a drag has started
        // it no longer does.
        EXPECT_EQ(GetCapture() == Hwnd(), c.pressGoesOn);
        LeftRelease(Hwnd(), ScreenOf(Hwnd(), POINT{at.x + 30, at.y}));
        plat::ui::PumpMessages();
        EXPECT_EQ(Selected(), std::set<int>{2});
        // The hook refers to begins and c, which end with this round of the loop, so it has to go
        // before the window is destroyed and the next view sends its own notifications.
        m_owner.hook = nullptr;
        view.DestroyWindow();
        m_view.reset();
    }
}

}  // namespace
