/*
 * Works in two steps: the metrics are first reduced to a grid, and every other question about
 * cells, hits or scrolling is then answered from the metrics and that grid together. The grid
 * depends on neither the scroll position nor the item count, so it stays good while only those
 * change; a change of size, style or scroll unit needs a new one. A valid grid also vouches for
 * the divisors used later, which is why the functions test it before dividing.
 */
#include "skinui/skinkit/thumbnail_geometry.h"

#include <algorithm>
#include <cstdint>

namespace SkinKit {

namespace {

using i64 = std::int64_t;

// Coordinates are kept well inside int so sums of two of them never overflow.
constexpr i64 kLimit = i64{1} << 30;

int Clamp(i64 v) { return static_cast<int>(std::clamp<i64>(v, -kLimit, kLimit)); }

// Division rounding towards minus infinity (b > 0).
i64 FloorDiv(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool InItems(const ThumbnailMetrics& m, int index) { return index >= 0 && index < m.count; }

}  // namespace

ThumbnailGrid ComputeThumbnailGrid(const ThumbnailMetrics& m)
{
    ThumbnailGrid g;
    if (m.clientWidth <= 0) return g;
    if (m.listStyle) {
        if (m.rowHeight <= 0) return g;
        g.columns = 1;
        g.rows = std::max(0, m.clientHeight) / m.rowHeight;
        g.pitch = m.clientWidth;
        g.lineHeight = m.rowHeight;
        g.frameWidth = m.clientWidth;
        g.frameHeight = m.rowHeight;
        return g;
    }
    // A cell of no size, or a scroll unit finer than a pixel, lays out nothing.
    if (m.cellWidth <= 0 || m.cellHeight <= 0 || m.scrollUnit < 1 || m.scrollUnit > m.cellHeight) return g;
    const int columns = m.clientWidth / m.cellWidth;
    if (columns < 1) return g;
    g.columns = columns;
    g.frameWidth = m.frameWidth > 0 ? m.frameWidth : m.cellWidth;
    g.frameHeight = m.frameHeight > 0 ? m.frameHeight : m.cellHeight;
    // Each column has a gap on both sides, hence the division by twice the columns. Width 335 with
    // cells of 100: 3 columns, 35 / 6 = 5, pitch 110; the 5 pixels left over stay at the right
    // edge.
    g.gap = static_cast<int>((i64{m.clientWidth} - i64{columns} * m.cellWidth) / (i64{columns} * 2));
    g.pitch = Clamp(i64{m.cellWidth} + 2 * i64{g.gap});
    g.lineHeight = m.cellHeight / m.scrollUnit;
    // A row counts once its frame fits, even if the cell's lower margin is cut off. Client height
    // 290, cell 100, frame 80: (290 + 10) / 100 = 3, as the third frame ends exactly at 290.
    const i64 rows = (std::max<i64>(0, m.clientHeight) + (i64{m.cellHeight} - g.frameHeight) / 2) / m.cellHeight;
    g.rows = static_cast<int>(std::clamp<i64>(rows, 0, kLimit));
    return g;
}

RECT ThumbnailCellRect(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index)
{
    if (!g.Valid() || !InItems(m, index)) return RECT{0, 0, 0, 0};
    if (m.listStyle) {
        const i64 k = i64{index} - m.scrollPos;
        return RECT{0, Clamp(k * m.rowHeight), m.clientWidth, Clamp((k + 1) * m.rowHeight)};
    }
    const i64 column = index % g.columns;
    const i64 row = index / g.columns;
    const i64 left = i64{g.pitch} * column + g.gap;
    const i64 top = i64{m.cellHeight} * row - i64{g.lineHeight} * m.scrollPos;
    return RECT{Clamp(left), Clamp(top), Clamp(left + m.cellWidth), Clamp(top + m.cellHeight)};
}

RECT ThumbnailFrameRect(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index)
{
    const RECT cell = ThumbnailCellRect(m, g, index);
    if (m.listStyle || !g.Valid() || !InItems(m, index)) return cell;
    // The frame is centred in the cell; one larger than the cell gets a negative offset and sticks
    // out on both sides.
    const i64 left = i64{cell.left} + (i64{m.cellWidth} - g.frameWidth) / 2;
    const i64 top = i64{cell.top} + (i64{m.cellHeight} - g.frameHeight) / 2;
    return RECT{Clamp(left), Clamp(top), Clamp(left + g.frameWidth), Clamp(top + g.frameHeight)};
}

int ThumbnailHitTest(const ThumbnailMetrics& m, const ThumbnailGrid& g, POINT point)
{
    if (!g.Valid() || point.x < 0 || point.y < 0 || point.x >= m.clientWidth) return -1;
    i64 index = -1;
    if (m.listStyle) {
        index = i64{m.scrollPos} + point.y / m.rowHeight;
    } else {
        const i64 y = i64{point.y} + i64{g.lineHeight} * m.scrollPos;
        // Integer division rounds towards zero, so without this test a point just left of the
        // first cell would count as column 0.
        if (y < 0 || point.x < g.gap) return -1;
        const i64 column = (point.x - g.gap) / g.pitch;
        // The remainder tells a cell from the space beside it: with gap 5, pitch 110 and cell 100,
        // x = 107 leaves 102 and hits nothing.
        if (column >= g.columns || point.x - g.gap - column * g.pitch >= m.cellWidth) return -1;
        index = (y / m.cellHeight) * g.columns + column;
    }
    return index >= 0 && index < m.count ? static_cast<int>(index) : -1;
}

int ThumbnailIndexAtPoint(const ThumbnailMetrics& m, const ThumbnailGrid& g, POINT point)
{
    if (m.listStyle) return ThumbnailHitTest(m, g, point);
    if (!g.Valid() || point.x < 0 || point.y < 0) return -1;
    const i64 row = (i64{point.y} / g.lineHeight + m.scrollPos) / m.scrollUnit;
    // Half a pitch moves the switch to the middle of a cell: with pitch 110, x = 54 gives column 0
    // and x = 55 column 1. Right of the last column's middle the result is the next row's first
    // item.
    const i64 index = i64{g.columns} * row + (i64{point.x} + g.pitch / 2) / g.pitch;
    return index >= 0 && index < m.count ? static_cast<int>(index) : -1;
}

ThumbnailScrollRange ComputeThumbnailScrollRange(const ThumbnailMetrics& m, const ThumbnailGrid& g)
{
    ThumbnailScrollRange r;
    if (!g.Valid() || m.count <= 0) return r;
    if (m.listStyle) {
        r.max = m.count - 1;
        r.page = g.rows;
        r.needed = m.count > g.rows;
        return r;
    }
    // Rounds up without a larger sum; count is at least 1 here. 7 items in 3 columns make 3 rows,
    // which at scroll unit 4 are 12 positions, so max is 11.
    const i64 rows = (i64{m.count} - 1) / g.columns + 1;
    const i64 positions = rows * m.scrollUnit;
    const i64 page = std::max<i64>(0, m.clientHeight) * m.scrollUnit / m.cellHeight;
    r.max = static_cast<int>(std::clamp<i64>(positions - 1, 0, kLimit));
    r.page = static_cast<int>(std::clamp<i64>(page, 0, kLimit));
    r.needed = positions > page;
    return r;
}

void ThumbnailVisibleItems(const ThumbnailMetrics& m, const ThumbnailGrid& g, int* first, int* last)
{
    *first = *last = -1;
    if (!g.Valid() || m.count <= 0 || m.clientHeight <= 0) return;
    i64 firstRow = 0, lastRow = -1;
    if (m.listStyle) {
        // Row k of the client lies at k x row height: those starting above the client's bottom.
        firstRow = m.scrollPos;
        // Rounded up so that a partly shown bottom row is included: height 50 with rows of 20
        // gives three rows.
        lastRow = i64{m.scrollPos} + (i64{m.clientHeight} + m.rowHeight - 1) / m.rowHeight - 1;
    } else {
        // The frame of row r spans [cell height x r - shift + inset, ... + frame height).
        const i64 shift = i64{g.lineHeight} * m.scrollPos;
        const i64 inset = (i64{m.cellHeight} - g.frameHeight) / 2;
        // The dividend is negative near the top, so it must round down. Cell 100, frame 80, shift
        // 0: -90 gives -1, plus 1 is row 0; plain division would start at row 1 and lose the top
        // row.
        firstRow = FloorDiv(shift - inset - g.frameHeight, m.cellHeight) + 1;
        lastRow = FloorDiv(i64{m.clientHeight} + shift - inset - 1, m.cellHeight);
    }
    // Rows past the last item hold nothing; bounding them keeps the products below inside 64 bits.
    firstRow = std::max<i64>(firstRow, 0);
    lastRow = std::min<i64>(lastRow, m.count);
    if (firstRow >= m.count || lastRow < firstRow) return;
    const i64 a = firstRow * g.columns;
    // The last row may be only partly filled, so the end is held to the last item.
    const i64 b = std::min<i64>(lastRow * g.columns + g.columns - 1, i64{m.count} - 1);
    if (a > b) return;
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
}

int ThumbnailEnsureVisiblePos(const ThumbnailMetrics& m, const ThumbnailGrid& g, int index)
{
    // When not even one row fits the page, the position is also left alone.
    if (!g.Valid() || g.rows < 1 || !InItems(m, index)) return m.scrollPos;
    const ThumbnailScrollRange range = ComputeThumbnailScrollRange(m, g);
    const i64 unit = m.listStyle ? 1 : m.scrollUnit;
    int first = -1, last = -1;
    ThumbnailVisibleItems(m, g, &first, &last);
    i64 pos = m.scrollPos;
    if (first < 0) {
        // Nothing shows: the item's row goes to the top.
        pos = i64{index / g.columns} * unit;
    } else if (index < first) {
        pos -= (i64{first / g.columns} - index / g.columns) * unit;
    } else if (index > last) {
        pos += (i64{index / g.columns} - last / g.columns) * unit;
    } else {
        // Partly shown items lie within first..last too, so they cause no scrolling.
        return m.scrollPos;
    }
    return static_cast<int>(std::clamp<i64>(pos, 0, range.Limit()));
}

std::vector<int> ThumbnailReorder(const std::vector<bool>& selected, int insertion)
{
    const int count = static_cast<int>(selected.size());
    // With items 1 and 3 of five selected and insertion 1, item 1 is skipped and this becomes 2;
    // the order is then 0, 1, 3, 2, 4.
    int before = count;  // the unselected item the block goes in front of (count: the end)
    if (insertion >= 0) {
        for (int i = insertion; i < count; ++i) {
            if (!selected[static_cast<std::size_t>(i)]) {
                before = i;
                break;
            }
        }
    }
    std::vector<int> order;
    order.reserve(selected.size());
    auto block = [&] {
        for (int i = 0; i < count; ++i)
            if (selected[static_cast<std::size_t>(i)]) order.push_back(i);
    };
    for (int i = 0; i < count; ++i) {
        if (i == before) block();
        if (!selected[static_cast<std::size_t>(i)]) order.push_back(i);
    }
    // The loop above never reaches count, so the block for the end is added here; the two places
    // exclude each other and the block goes in once.
    if (before == count) block();
    return order;
}

}  // namespace SkinKit
