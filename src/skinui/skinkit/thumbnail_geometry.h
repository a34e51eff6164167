// Where the thumbnail view puts its items: the grid (or the one-column list) for a client size, a
// cell size, a frame size, a scroll unit and a scroll position, as pure functions. The view and its
// tests ask these; nothing here touches a window.
//
// The grid: columns = width / cell width; the free width is shared out as a gap on both sides of
// every cell; row r starts at cell height x r less (cell height / scroll unit) x the scroll
// position, so one scroll position moves the grid by one "line" of cell height / scroll unit
// pixels. A grid that cannot be laid out (a client narrower than one cell, a cell width or height
// of 0 or less, a scroll unit below 1 or above the cell height) has no columns: no item has a
// place, no point an index, and no scroll bar is needed. Sizes come from skin files: every
// product is taken in 64 bits and clamped, so no value of the input overflows.
//
// Which thread calls: any (pure functions).
#pragma once

#include "platform/gdi/gdi.h"

#include <vector>

namespace SkinKit {

// What the layout is computed from.
struct ThumbnailMetrics {
    int clientWidth = 0;  // the client width the items may use (less a shown scroll bar)
    int clientHeight = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int frameWidth = -1;  // the normal frame (cell picture); 0 or less: the whole cell
    int frameHeight = -1;
    int scrollUnit = 1;  // scroll positions per grid row
    int scrollPos = 0;
    bool listStyle = false;  // one item per row of rowHeight pixels
    int rowHeight = 20;
    int count = 0;  // items in the view
};

// The layout derived from the metrics. columns == 0: nothing is laid out.
struct ThumbnailGrid {
    int columns = 0;
    int rows = 0;        // rows of one page (grid: visible rows; list: client height / row height)
    int gap = 0;         // half the free space between two cells
    int pitch = 0;       // cell width + 2 x gap
    int lineHeight = 0;  // pixels of one scroll position (grid: cell height / scroll unit; list: row height)
    int frameWidth = 0;  // the frame as used (the cell where the metrics give none)
    int frameHeight = 0;
    bool Valid() const { return columns > 0; }
};

ThumbnailGrid ComputeThumbnailGrid(const ThumbnailMetrics& m);

// The cell and the (normal) frame of item `index`, in client coordinates; empty (all 0) for an
// index outside [0, count - 1] or a grid that is not laid out. In list style both are the item's
// row (0, k x row height, client width, (k + 1) x row height) with k = index - scroll position.
RECT ThumbnailCellRect(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index);
RECT ThumbnailFrameRect(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index);

// The insertion index at a client point (where dropped items go): the gap nearest the point in
// its row, columns x row + (x + pitch / 2) / pitch; -1 when that is not an item (past the last
// one) or the point lies above or left of the client.
int ThumbnailIndexAtPoint(const ThumbnailMetrics& m, const ThumbnailGrid& g, POINT point);

// The item whose cell (list style: row) holds the point, -1 none.
int ThumbnailHitTest(const ThumbnailMetrics& m, const ThumbnailGrid& g, POINT point);

// The scroll range for the metrics: positions 0..max, `page` of them shown. Grid: max = rows of
// all items x scroll unit - 1, page = client height x scroll unit / cell height. List: max =
// count - 1, page = client height / row height.
struct ThumbnailScrollRange {
    int max = 0;
    int page = 0;
    bool needed = false;  // the content is taller than the client
    // The highest position the view may scroll to (max - page + 1, at least 0).
    int Limit() const { return max - page + 1 > 0 ? max - page + 1 : 0; }
};
ThumbnailScrollRange ComputeThumbnailScrollRange(const ThumbnailMetrics& m, const ThumbnailGrid& g);

// The first and last items whose frames (list style: rows) meet the client area; both -1 when
// none does.
void ThumbnailVisibleItems(const ThumbnailMetrics& m, const ThumbnailGrid& g, int* first, int* last);

// The scroll position that shows item `index`: the position as it is when the item is visible or
// the index is outside [0, count - 1] or nothing is laid out; else moved by whole rows (scroll
// unit positions each) until it is, kept within [0, range.Limit()].
int ThumbnailEnsureVisiblePos(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index);

// The order after dropping the selected items at `insertion`: the old index of each item in its
// new place. The selected items, in their order, go as one block directly before the first
// unselected item at or after `insertion`; with no such item (past the last one, or -1) to the
// end. The other items keep their order. Nothing selected: the order as it is.
std::vector<int> ThumbnailReorder(const std::vector<bool>& selected, int insertion);

}  // namespace SkinKit
