// The thumbnail view's arithmetic with numbers from skin files and drops from other programs: the
// grid for a client size, cell and frame sizes, a scroll unit and position and an item count (all
// from the input), the cell and frame of items, the index and the item at points, the scroll range,
// the visible items, ensure-visible and the reorder; then the rest of the input as a dropped
// payload. Whatever the numbers: no overflow, no division by zero, indexes inside the items,
// positions inside the range, a reorder that is a permutation keeping the unselected in order, and
// the payload accepted exactly when its first nine bytes are "DragItem" and its zero.
#include "skinui/skinkit/skin_thumbnail_ctrl.h"
#include "skinui/skinkit/thumbnail_geometry.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Mostly a small number (-40..215), sometimes a larger one or an end of the range.
    int Number()
    {
        const std::uint8_t kind = Byte();
        if (kind < 200) return static_cast<int>(Byte()) - 40;
        if (kind < 216) return static_cast<int>(static_cast<unsigned>(Byte()) << 8 | Byte()) - 1000;
        constexpr int kExtremes[] = {INT_MIN, INT_MAX, INT_MAX - 1, INT_MIN + 1, 1000000000, -1000000000, 99999, 0};
        return kExtremes[kind % 8];
    }
    const std::uint8_t* Rest() const { return data_ + std::min(pos_, size_); }
    std::size_t RestSize() const { return size_ > pos_ ? size_ - pos_ : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

#define Check(ok) CheckAt((ok), __LINE__)
void CheckAt(bool ok, int line)
{
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

bool InItems(int index, int count) { return index == -1 || (index >= 0 && index < count); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace SkinKit;
    Input in(data, size);
    ThumbnailMetrics m;
    m.listStyle = (in.Byte() & 1) != 0;
    m.clientWidth = in.Number();
    m.clientHeight = in.Number();
    m.cellWidth = in.Number();
    m.cellHeight = in.Number();
    m.frameWidth = in.Number();
    m.frameHeight = in.Number();
    m.scrollUnit = in.Number();
    m.scrollPos = in.Number();
    m.rowHeight = in.Number();
    m.count = in.Number();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    Check(g.columns >= 0 && g.rows >= 0);
    if (g.Valid()) {
        Check(g.pitch > 0 && g.lineHeight > 0);
        if (!m.listStyle) Check(static_cast<long long>(g.columns) * m.cellWidth <= m.clientWidth);
    }
    for (int k = 0; k < 4; ++k) {
        const int item = in.Number();
        const RECT cell = ThumbnailCellRect(m, g, item);
        const RECT frame = ThumbnailFrameRect(m, g, item);
        Check(cell.left <= cell.right || m.listStyle);
        if (!g.Valid() || item < 0 || item >= m.count) {
            Check(cell.left == 0 && cell.top == 0 && cell.right == 0 && cell.bottom == 0);
            Check(frame.left == 0 && frame.right == 0);
        }
        const POINT at{in.Number(), in.Number()};
        Check(InItems(ThumbnailIndexAtPoint(m, g, at), m.count));
        const int hit = ThumbnailHitTest(m, g, at);
        Check(InItems(hit, m.count));
        if (hit >= 0) Check(g.Valid());
    }
    const ThumbnailScrollRange range = ComputeThumbnailScrollRange(m, g);
    Check(range.max >= 0 && range.page >= 0 && range.Limit() >= 0);
    if (!g.Valid()) Check(!range.needed);
    int first = 0, last = 0;
    ThumbnailVisibleItems(m, g, &first, &last);
    Check((first == -1 && last == -1) || (first >= 0 && first <= last && last < m.count));
    const int target = in.Number();
    const int pos = ThumbnailEnsureVisiblePos(m, g, target);
    if (pos != m.scrollPos) Check(pos >= 0 && pos <= range.Limit());

    // A reorder of up to 64 items with a selection and an insertion index from the input.
    const int count = in.Byte() % 65;
    std::vector<bool> selected(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) selected[static_cast<std::size_t>(i)] = (in.Byte() & 1) != 0;
    const std::vector<int> order = ThumbnailReorder(selected, in.Number());
    Check(static_cast<int>(order.size()) == count);
    std::vector<bool> seen(static_cast<std::size_t>(count));
    int lastUnselected = -1, lastSelected = -1;
    for (int old : order) {
        Check(old >= 0 && old < count && !seen[static_cast<std::size_t>(old)]);
        seen[static_cast<std::size_t>(old)] = true;
        int& previous = selected[static_cast<std::size_t>(old)] ? lastSelected : lastUnselected;
        Check(old > previous);
        previous = old;
    }

    // The rest is what another program dropped.
    const std::uint8_t* rest = in.Rest();
    const std::size_t restSize = in.RestSize();
    // A copy of exactly its size, so a read past it is caught.
    std::vector<std::uint8_t> payload(rest, rest + restSize);
    const bool ours = IsThumbnailDragPayload(payload.empty() ? nullptr : payload.data(), payload.size());
    Check(ours == (restSize >= 9 && std::memcmp(rest, "DragItem", 9) == 0));
    return 0;
}
