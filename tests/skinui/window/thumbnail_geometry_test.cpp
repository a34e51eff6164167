// Where the thumbnail view puts its items, as pure functions: the grid (columns, gap, cell and
// frame rectangles, index at a point) for a table of metrics, the grids that cannot be laid out
// (a client narrower than a cell, a cell of no size, a scroll unit above the cell height), the
// scroll range and its rule, ensure-visible, and the reorder a drop makes.
#include "skinui/skinkit/thumbnail_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace SkinKit;

// Arguments run in pairs: client, cell, frame, each width before height. The defaults give one
// scroll position a row and a view at the top. listStyle and rowHeight keep the values
// ThumbnailMetrics starts with, so the list-style cases fill the struct themselves. A frame of -1
// x -1 means that no frame is given, and the frame rectangle is then the cell's.
ThumbnailMetrics Grid(int w, int h, int cw, int ch, int fw, int fh, int count, int unit = 1, int pos = 0)
{
    ThumbnailMetrics m;
    m.clientWidth = w;
    m.clientHeight = h;
    m.cellWidth = cw;
    m.cellHeight = ch;
    m.frameWidth = fw;
    m.frameHeight = fh;
    m.count = count;
    m.scrollUnit = unit;
    m.scrollPos = pos;
    return m;
}

// Gives left,top,right,bottom in one string, so a mismatch prints all four edges at once.
// "0,0,0,0" is the expected answer for an item that has no place.
std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(ThumbnailGeometry, GridCellsFramesAndIndexes)
{
    // One layout and the answers wanted from it. columns 0 marks metrics that cannot be laid out;
    // their rectangles must then be all zero and both point lookups -1.
    struct Case {
        const char* name;
        ThumbnailMetrics m;
        int columns, rows, gap;
        // The item whose cell and frame are compared. It is independent of `at`: a case may
        // measure item 0 and look up a point over item 6.
        int item;
        const char* cell;
        const char* frame;
        POINT at;
        int indexAt;  // insertion index at `at`
        int hit;      // item whose cell holds `at`
    };
    // A cell's left edge is the gap plus column x pitch: with gap 4 and pitch 108, item 1 starts
    // at 4 + 108 = 112. The frame is centred in the cell, so 96 x 118 in 100 x 120 leaves 2 px at
    // the sides and 1 px above and below. In the last case the coordinates stop at 1 << 30 =
    // 1073741824 on either side of zero instead of overflowing: item INT_MAX - 1 would lie near x
    // = INT_MAX, and both its left and right edges are expected at that limit.
    const Case cases[] = {
        // 600 / 100: six columns, no gap; rows (400 + 1) / 120.
        {"exact fit",
         Grid(600, 400, 100, 120, 96, 118, 20),
         6,
         3,
         0,
         7,
         "100,120,200,240",
         "102,121,198,239",
         {149, 130},
         7,
         7},
        {"right half of a cell: the gap after it",
         Grid(600, 400, 100, 120, 96, 118, 20),
         6,
         3,
         0,
         7,
         "100,120,200,240",
         "102,121,198,239",
         {150, 130},
         8,
         7},
        {"right half of the last column: the next row's first",
         Grid(600, 400, 100, 120, 96, 118, 20),
         6,
         3,
         0,
         5,
         "500,0,600,120",
         "502,1,598,119",
         {599, 10},
         6,
         5},
        // 650: six columns, 50 px shared out: gap 50 / 12 = 4, pitch 108.
        {"free width shared",
         Grid(650, 400, 100, 120, 96, 118, 20),
         6,
         3,
         4,
         1,
         "112,0,212,120",
         "114,1,210,119",
         {2, 5},
         0,
         -1},
        {"point in a cell of the shared grid",
         Grid(650, 400, 100, 120, 96, 118, 20),
         6,
         3,
         4,
         6,
         "4,120,104,240",
         "6,121,102,239",
         {50, 125},
         6,
         6},
        // Scroll unit 3: one position is 40 px; position 2 moves the grid up 80 px.
        {"scrolled by lines",
         Grid(600, 400, 100, 120, 96, 118, 20, 3, 2),
         6,
         3,
         0,
         0,
         "0,-80,100,40",
         "2,-79,98,39",
         {10, 50},
         6,
         6},
        {"past the last item",
         Grid(600, 400, 100, 120, 96, 118, 8),
         6,
         3,
         0,
         7,
         "100,120,200,240",
         "102,121,198,239",
         {250, 130},
         -1,
         -1},
        {"no frame given: the cell",
         Grid(300, 200, 100, 100, -1, -1, 4),
         3,
         2,
         0,
         3,
         "0,100,100,200",
         "0,100,100,200",
         {-1, 10},
         -1,
         -1},
        {"narrower than a cell",
         Grid(90, 400, 100, 120, 96, 118, 20),
         0,
         0,
         0,
         0,
         "0,0,0,0",
         "0,0,0,0",
         {10, 10},
         -1,
         -1},
        {"cell width 0", Grid(600, 400, 0, 120, 96, 118, 20), 0, 0, 0, 0, "0,0,0,0", "0,0,0,0", {10, 10}, -1, -1},
        {"cell height 0", Grid(600, 400, 100, 0, 96, 118, 20), 0, 0, 0, 0, "0,0,0,0", "0,0,0,0", {10, 10}, -1, -1},
        {"negative cell", Grid(600, 400, -5, -5, 96, 118, 20), 0, 0, 0, 0, "0,0,0,0", "0,0,0,0", {10, 10}, -1, -1},
        {"scroll unit above the cell height",
         Grid(600, 400, 100, 120, 96, 118, 20, 121),
         0,
         0,
         0,
         0,
         "0,0,0,0",
         "0,0,0,0",
         {10, 10},
         -1,
         -1},
        {"scroll unit 0", Grid(600, 400, 100, 120, 96, 118, 20, 0), 0, 0, 0, 0, "0,0,0,0", "0,0,0,0", {10, 10}, -1, -1},
        {"client of no width", Grid(0, 400, 100, 120, 96, 118, 20), 0, 0, 0, 0, "0,0,0,0", "0,0,0,0", {0, 0}, -1, -1},
        {"huge sizes",
         Grid(INT_MAX, INT_MAX, 1, 1, 1, 1, INT_MAX, 1, INT_MAX),
         INT_MAX,
         1 << 30,
         0,
         INT_MAX - 1,
         "1073741824,-1073741824,1073741824,-1073741824",
         "1073741824,-1073741824,1073741824,-1073741823",
         {5, 5},
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailGrid g = ComputeThumbnailGrid(c.m);
        EXPECT_EQ(g.columns, c.columns);
        // A failed layout is recognised by its 0 columns alone, so rows and gap are compared only
        // for a grid that exists.
        if (c.columns > 0) {
            EXPECT_EQ(g.rows, c.rows);
            EXPECT_EQ(g.gap, c.gap);
        }
        EXPECT_EQ(Str(ThumbnailCellRect(c.m, g, c.item)), c.cell);
        EXPECT_EQ(Str(ThumbnailFrameRect(c.m, g, c.item)), c.frame);
        // The two lookups differ on purpose. x = 150 is the middle of cell 7 (100..200) and
        // already counts as its right half, so the insertion index is 8 while the hit is still
        // item 7. In the gap left of the first cell the insertion index is 0 but no item is hit.
        // An insertion index of -1 is what ThumbnailReorder takes as the end.
        EXPECT_EQ(ThumbnailIndexAtPoint(c.m, g, c.at), c.indexAt);
        EXPECT_EQ(ThumbnailHitTest(c.m, g, c.at), c.hit);
        // Indexes outside the items have no place.
        for (int bad : {-1, c.m.count, INT_MIN}) EXPECT_EQ(Str(ThumbnailCellRect(c.m, g, bad)), "0,0,0,0") << bad;
    }
}

// In list style a row spans the client's whole width and one scroll position is one row. The cell
// and frame sizes are not set here, since the layout has to come from rowHeight alone.
TEST(ThumbnailGeometry, TheListStyleIsOneColumnOfRows)
{
    ThumbnailMetrics m;
    m.listStyle = true;
    m.clientWidth = 300;
    m.clientHeight = 100;
    m.rowHeight = 20;
    m.count = 9;
    m.scrollPos = 1;
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    EXPECT_EQ(g.columns, 1);
    // 100 / 20 = 5 rows.
    EXPECT_EQ(g.rows, 5);
    // Scrolled by one row, item 2 is the second row seen: (2 - 1) x 20 = 20.
    EXPECT_EQ(Str(ThumbnailCellRect(m, g, 2)), "0,20,300,40");
    // y = 45 lies in the third row seen (45 / 20 = 2), and the scroll position adds one: item 3.
    EXPECT_EQ(ThumbnailHitTest(m, g, POINT{150, 45}), 3);
    // x = 150 is the middle of the 300 px row. By the grid's left and right halves this would give
    // 4; in list style the answer stays at 3.
    EXPECT_EQ(ThumbnailIndexAtPoint(m, g, POINT{150, 45}), 3);
    EXPECT_EQ(ThumbnailHitTest(m, g, POINT{150, 500}), -1);
    int first = 0, last = 0;
    // Both ends are inclusive: the five rows seen from position 1 are items 1 to 5. The row that
    // would start at y = 100, just below the client, is not counted.
    ThumbnailVisibleItems(m, g, &first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
    // Without a row height there is nothing to divide by, and the grid must report itself as not
    // valid.
    m.rowHeight = 0;
    EXPECT_FALSE(ComputeThumbnailGrid(m).Valid());
}

TEST(ThumbnailGeometry, TheScrollBarIsNeededWhenTheRowsDoNotFit)
{
    // max is the last position, counted from 0: rows x scroll unit - 1. page is client height x
    // scroll unit / row height, rounded down. The bar is needed when rows x unit is greater than
    // page. With unit 3, four rows make 12 positions, so max is 11, page is 400 x 3 / 120 = 10,
    // and 12 > 10 needs the bar. max and page are filled in even when no bar is needed.
    struct Case {
        const char* name;
        ThumbnailMetrics m;
        bool needed;
        int max, page;
    };
    ThumbnailMetrics list;
    list.listStyle = true;
    list.clientWidth = 300;
    list.clientHeight = 100;
    list.rowHeight = 20;
    // Five rows of 20 px fill the 100 px exactly, which still needs no bar; the sixth in listOver
    // does.
    list.count = 5;
    ThumbnailMetrics listOver = list;
    listOver.count = 6;
    const Case cases[] = {
        // Four rows x 1 > 400 x 1 / 120 = 3.
        {"four rows in three", Grid(600, 400, 100, 120, 96, 118, 20), true, 3, 3},
        {"three rows in three", Grid(600, 400, 100, 120, 96, 118, 18), false, 2, 3},
        {"scroll unit 3", Grid(600, 400, 100, 120, 96, 118, 20, 3), true, 11, 10},
        {"no items", Grid(600, 400, 100, 120, 96, 118, 0), false, 0, 0},
        {"narrower than a cell", Grid(90, 40, 100, 120, 96, 118, 500), false, 0, 0},
        {"cell height 0", Grid(600, 40, 100, 0, 96, 118, 500), false, 0, 0},
        {"list: rows fit", list, false, 4, 5},
        {"list: one row more", listOver, true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailScrollRange r = ComputeThumbnailScrollRange(c.m, ComputeThumbnailGrid(c.m));
        EXPECT_EQ(r.needed, c.needed);
        EXPECT_EQ(r.max, c.max);
        EXPECT_EQ(r.page, c.page);
    }
}

TEST(ThumbnailGeometry, EnsureVisibleMovesByWholeRows)
{
    struct Case {
        const char* name;
        ThumbnailMetrics m;
        // An index outside the items, or a grid without columns or rows, leaves the scroll
        // position as it was.
        int item;
        int pos;
    };
    // 600 x 300, cells 100 x 120: two full rows and a third partly; 20 items in four rows.
    const Case cases[] = {
        {"visible: no move", Grid(600, 300, 100, 120, 96, 118, 20), 14, 0},
        {"below: one row down", Grid(600, 300, 100, 120, 96, 118, 20), 19, 1},
        {"above: back up", Grid(600, 300, 100, 120, 96, 118, 20, 1, 1), 0, 0},
        {"scroll unit 3: three positions a row", Grid(600, 300, 100, 120, 96, 118, 20, 3), 19, 3},
        {"visible at the end: no move", Grid(600, 300, 100, 120, 96, 118, 20, 3, 5), 19, 5},
        {"outside the items", Grid(600, 300, 100, 120, 96, 118, 20, 1, 1), 20, 1},
        {"negative index", Grid(600, 300, 100, 120, 96, 118, 20, 1, 1), -1, 1},
        {"nothing laid out", Grid(50, 300, 100, 120, 96, 118, 20, 1, 1), 19, 1},
        {"no row in the client", Grid(600, 10, 100, 120, 96, 118, 20), 19, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailEnsureVisiblePos(c.m, ComputeThumbnailGrid(c.m), c.item), c.pos);
    }
}

TEST(ThumbnailGeometry, TheVisibleItemsStayWithinTheItemsAtTheLimitsOfInt)
{
    struct Case {
        const char* name;
        ThumbnailMetrics m;
        int first, last;
    };
    // One-pixel cells in a client of INT_MAX: over two thousand million columns. A frame taller
    // than its cell lets rows start above the cell, so the last row seen lies past INT_MAX x 2.
    const Case cases[] = {
        {"scrolled to the end", Grid(INT_MAX - 1, INT_MAX, 1, 1, 1, INT_MAX, INT_MAX, 1, INT_MAX), -1, -1},
        {"at the top", Grid(INT_MAX - 1, INT_MAX, 1, 1, 1, INT_MAX, INT_MAX), 0, INT_MAX - 1},
        {"list style scrolled to the end", [] {
             ThumbnailMetrics m;
             m.listStyle = true;
             m.clientWidth = INT_MAX;
             m.clientHeight = INT_MAX;
             m.rowHeight = 1;
             // One past the last item, INT_MAX - 1, so no item is left to show.
             m.scrollPos = INT_MAX;
             m.count = INT_MAX;
             return m;
         }(), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started at 0, so the expected -1 pair has to be written by the call itself.
        int first = 0, last = 0;
        ThumbnailVisibleItems(c.m, ComputeThumbnailGrid(c.m), &first, &last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// The result lists old indexes in their new order: entry k is the old index of the item that ends
// up at k. The selected items keep their order among themselves and go before the first unselected
// item at or after the insertion index. With 1 and 4 selected and insertion 4, that item is 5,
// which gives 0, 2, 3, 1, 4, 5. If there is none, or the index is -1, the block goes to the end.
TEST(ThumbnailGeometry, TheReorderMovesTheSelectedAsOneBlock)
{
    struct Case {
        const char* name;
        std::vector<int> selected;
        int count;
        int insertion;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"one item forward", {1}, 6, 4, {0, 2, 3, 1, 4, 5}},
        {"one item back", {4}, 6, 1, {0, 4, 1, 2, 3, 5}},
        {"a scattered block before an unselected item", {0, 2, 5}, 7, 4, {1, 3, 0, 2, 5, 4, 6}},
        {"at the front", {3, 4}, 6, 0, {3, 4, 0, 1, 2, 5}},
        {"past the last item: to the end", {1, 2}, 5, -1, {0, 3, 4, 1, 2}},
        {"at a selected item: before the next unselected", {1, 4}, 6, 4, {0, 2, 3, 1, 4, 5}},
        {"selected up to the end", {4, 5}, 6, 4, {0, 1, 2, 3, 4, 5}},
        {"in place", {2, 3}, 6, 2, {0, 1, 2, 3, 4, 5}},
        {"nothing selected", {}, 4, 1, {0, 1, 2, 3}},
        {"all selected", {0, 1, 2}, 3, 1, {0, 1, 2}},
        {"no items", {}, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One flag per item, all false at first. The indexes in a case must be below its count,
        // because operator[] does not check them.
        std::vector<bool> selected(static_cast<std::size_t>(c.count));
        for (int i : c.selected) selected[static_cast<std::size_t>(i)] = true;
        EXPECT_EQ(ThumbnailReorder(selected, c.insertion), c.order);
    }
}

}  // namespace
