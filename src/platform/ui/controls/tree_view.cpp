// The system tree view (see tree_view.h). The layout of this file: the items and their handles,
// the rows and their geometry, the scroll bars, the notifications, selection and expansion,
// inserting, deleting and sorting, painting, the mouse and the keyboard, the procedure.
//
// Every notification may run code of the parent that sends the tree messages, deletes items or
// destroys the window: after each one the state is looked up again (Tree(tree)) and items are
// found again by their handles (Find).
//
// Nothing here recurses over the depth of the tree: a chain of thousands of nested items is walked
// with loops.
#include "platform/ui/controls/tree_view.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::ui::controls {
namespace {

using plat::ui::kTreeViewDefaultIndent;
using plat::ui::kTreeViewDragThreshold;
using plat::ui::kTreeViewTextPadX;
using plat::ui::kTreeViewWheelRows;

constexpr int kIconGap = 2;      // between an image and what follows it
constexpr int kButtonSize = 9;   // the expand button's box
constexpr int kLineScroll = 16;  // pixels a sideways line scrolls
constexpr int kMaxItemHeight = 32767;
constexpr int kMaxIndent = 32767;

// Handles: numbers never used twice in the process (the UI thread's), far below the TVI_ values.
ULONG_PTR g_nextHandle = 1;

// One node of the tree. TreeState::items owns the inserted ones; the links between nodes are plain
// pointers that Link, Unlink and Free keep consistent. The hidden root is an Item as well, with
// handle 0 and no entry in the map.
struct Item {
    ULONG_PTR handle = 0;
    Item* parent = nullptr;
    Item* first = nullptr;  // children
    Item* last = nullptr;
    Item* next = nullptr;  // siblings
    Item* prev = nullptr;
    // Set once at insertion from the parent's depth and not changed later, as items do not move to
    // another parent.
    int depth = 0;  // top-level items 0
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    // Stored as 0 or 1. It lets an item show a button and be expanded while it has no children
    // yet, so the parent can insert them during TVN_ITEMEXPANDINGW.
    int childrenFlag = 0;  // cChildren as the caller gave it
    UINT state = 0;        // without TVIS_SELECTED / TVIS_DROPHILITED, which follow the tree
    LPARAM lParam = 0;
    // Goes back to -1 when the text or the font changes, so the next TextWidth measures again.
    int textWidth = -1;   // pixels in the tree's font; -1 not measured
    // Read it only after IsShown and RebuildRows: the rebuild writes the visible items and does
    // not touch the hidden ones.
    int row = -1;         // while the rows are current: the item's row, -1 when not visible
    // Remembered because RemoveRow must take out the same value that AddRow put in, even when the
    // text or state image has changed in between.
    long long right = 0;  // while counted: the right edge its row adds to the widths
    bool counted = false;
};

// A handle is the item's number, not its address, so a handle to a deleted item fails the map
// lookup instead of pointing at freed memory.
HTREEITEM HandleOf(const Item* item) { return item ? reinterpret_cast<HTREEITEM>(item->handle) : nullptr; }

// All that one tree window keeps between messages. Raw Item pointers in it (caret, drop) are
// cleared by Free; whatever must outlast a notification is held as a handle number instead.
struct TreeState : detail::ControlState {
    ~TreeState() override
    {
        if (measureDc) DeleteDC(measureDc);
    }
    // The root counts as expanded so that the walks that stop at collapsed items pass through it
    // to the top level.
    TreeState() { root.state = TVIS_EXPANDED; }
    Item root;  // holds the top-level items; always expanded
    // The owner of every item except the root. The items are allocated one by one, so a pointer to
    // one stays good while the map grows.
    std::unordered_map<ULONG_PTR, std::unique_ptr<Item>> items;
    HIMAGELIST normalImages = nullptr;  // the caller's, as the one below
    HIMAGELIST stateImages = nullptr;
    COLORREF bk = CLR_NONE;  // CLR_NONE: the system's
    COLORREF text = CLR_NONE;
    int indent = kTreeViewDefaultIndent;
    int heightAsked = -1;  // TVM_SETITEMHEIGHT; -1 the default
    // The selected item, or null. It is the only record of the selection; StateOfItem turns it
    // into TVIS_SELECTED when someone asks.
    Item* caret = nullptr;
    Item* drop = nullptr;
    // Rows: the visible items in order, rebuilt when dirty; `shown` is kept current at every change.
    std::vector<Item*> rows;
    // Set by whatever changes which items are visible or their order. Until RebuildRows runs,
    // `rows` may hold pointers to freed items and must not be read.
    bool rowsDirty = true;
    // Counted up and down at each change, so the scroll range is known without rebuilding the
    // rows. It equals the size of `rows` after a rebuild.
    int shown = 0;
    int top = 0;   // the first row in the client
    int hpos = 0;  // pixels scrolled sideways
    // The right edges of the visible rows (content coordinates) and how many rows end at each,
    // kept as rows come and go; measured again over all rows when dirty.
    std::map<long long, int> rights;
    // While set, `rights` is not maintained at all and Widest starts over. While clear, three rows
    // ending at 120, 120 and 200 are held as {120: 2, 200: 1}, and the last key is the widest.
    bool widestDirty = true;
    // The layout styles the bars and widths were last computed for; Sync compares the window's
    // styles with them.
    DWORD layoutStyle = 0;
    bool laidOut = false;
    // Setting a scroll bar can resize the client area and send WM_SIZE, which leads back to
    // UpdateBars; this stops the inner call.
    bool inBars = false;
    bool focused = false;
    // While above 0, a deletion made by the parent inside such a notification frees items without
    // sending further ones.
    int telling = 0;  // TVN_DELETEITEMW notifications running
    // A press on the tree that is still held.
    bool pressing = false;
    bool pressRight = false;
    // The handle of the item pressed, 0 when the press was beside the items. A handle, because the
    // item can be deleted before the button is released.
    ULONG_PTR pressItem = 0;
    POINT pressPoint{0, 0};
    HDC measureDc = nullptr;
    // The font now selected into measureDc, so it is selected again only when the window's font
    // differs.
    HFONT measureFont = nullptr;
    HFONT heightFont = nullptr;
    int lineHeight = 0;
    // Info tips: the tooltip, the item its one tool lies on, the text last given.
    HWND tip = nullptr;
    ULONG_PTR tipItem = 0;
    // Owned here because the tooltip is handed a pointer into it that must stay good after TipText
    // returns.
    std::u16string tipText;
};

// Looked up afresh after anything that may run outside code. The callers take null to mean that
// the window or its state is gone and stop there.
TreeState* Tree(HWND hwnd) { return StateOf<TreeState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
// Saturates instead of wrapping: 3,000,000,000 becomes INT_MAX. Content coordinates are computed
// in 64 bits and narrowed here at the last moment.
int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
// The coordinates are signed: with the mouse captured, a pointer left of or above the client gives
// negative values.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

Item* Find(TreeState& st, HTREEITEM handle)
{
    if (!handle) return nullptr;
    auto it = st.items.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == st.items.end() ? nullptr : it->second.get();
}

// The same lookup by number. 0 finds nothing, so callers for which 0 means the root must test for
// it first.
Item* FindById(TreeState& st, ULONG_PTR id)
{
    if (!id) return nullptr;
    auto it = st.items.find(id);
    return it == st.items.end() ? nullptr : it->second.get();
}

// The parent named by a message: TVI_ROOT or null is the top level.
Item* ParentOf(TreeState& st, HTREEITEM handle)
{
    if (!handle || handle == TVI_ROOT) return &st.root;
    return Find(st, handle);
}

// Real children or the caller's flag: either one gives the item a button and lets it be expanded.
bool HasChildren(const Item& item) { return item.first != nullptr || item.childrenFlag != 0; }
bool Expanded(const Item& item) { return (item.state & TVIS_EXPANDED) != 0; }

// Whether an item lies in a visible row (all its ancestors expanded).
bool IsShown(const TreeState& st, const Item* item)
{
    // The item's own expanded bit does not matter here, only those above it. The cost is one step
    // for each level.
    for (const Item* p = item->parent; p && p != &st.root; p = p->parent)
        if (!Expanded(*p)) return false;
    return true;
}

// Strict: an item is not its own ancestor, and a null item has none.
bool IsAncestor(const Item* ancestor, const Item* item)
{
    for (const Item* p = item ? item->parent : nullptr; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// The next item in pre-order inside `within`'s branch, going into children only when `into`
// says so for the item left; null after the branch's last item.
template <typename Into>
Item* NextInBranch(Item* item, const Item* within, Into into)
{
    // With A{B{C}, D} and `within` = A, the walk from B goes to C, then climbs from C to B and
    // takes B's sibling D; from D it climbs to A and ends. Start it at a child of `within`: the
    // climb stops there before looking at its siblings, so it does not leave the branch.
    if (item->first && into(*item)) return item->first;
    for (Item* p = item; p && p != within; p = p->parent)
        if (p->next) return p->next;
    return nullptr;
}

// The rows the item's expanded branch adds below it (0 for a collapsed item).
int ShownBelow(Item* item)
{
    // For an expanded A{B{C}, D} with B collapsed this is 2: B and D count, C does not.
    // SetExpanded depends on the 0 for a collapsed item when it chooses the moment to call this.
    if (!Expanded(*item) || !item->first) return 0;
    int n = 0;
    for (Item* c = item->first; c; c = NextInBranch(c, item, [](const Item& i) { return Expanded(i); })) ++n;
    return n;
}

// ---- geometry ------------------------------------------------------------------------------------
SIZE ImageSize(HIMAGELIST list)
{
    // Without a list both sizes stay 0, so the callers can add them up without testing for one.
    int cx = 0;
    int cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{std::max(0, cx), std::max(0, cy)};
}

int DefaultItemHeight(HWND tree, TreeState& st)
{
    const HFONT font = FontOf(tree);
    // The line height is measured again only when the window has another font, since this runs for
    // nearly every geometry question.
    if (font != st.heightFont || st.lineHeight <= 0) {
        st.heightFont = font;
        st.lineHeight = LineHeight(font);
    }
    // With a 16 pixel line and no images a row is 19 high; a 32 pixel image list raises it to 32.
    const int line = st.lineHeight + 3;
    return std::max(
        {line, static_cast<int>(ImageSize(st.normalImages).cy), static_cast<int>(ImageSize(st.stateImages).cy), 1});
}

int ItemHeight(HWND tree, TreeState& st)
{
    int h = st.heightAsked > 0 ? st.heightAsked : DefaultItemHeight(tree, st);
    // Without TVS_NONEVENHEIGHT heights are made even by dropping the lowest bit: 19 becomes 18. A
    // height of 1 is left alone, as it would become 0.
    if (!(StyleOf(tree) & TVS_NONEVENHEIGHT) && h > 1) h &= ~1;
    // At least 1 in every case, which the divisions by the row height in paging, hit testing and
    // painting rely on.
    return std::clamp(h, 1, kMaxItemHeight);
}

// Buttons and lines at the top level too: every item one indent further in.
bool RootLines(DWORD style) { return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)); }

// The number of indents before the item's content. With lines or buttons at the root a top-level
// item is at level 1 and has a slot of its own; otherwise it is at level 0 and has none.
int Level(DWORD style, const Item& item) { return item.depth + (RootLines(style) ? 1 : 0); }

// Measured on first use and cached in the item, so a tree with many collapsed branches measures
// only the texts it lays out.
int TextWidth(HWND tree, TreeState& st, Item& item)
{
    if (item.textWidth >= 0) return item.textWidth;
    const HFONT font = FontOf(tree);
    if (!st.measureDc) st.measureDc = CreateCompatibleDC(nullptr);
    if (st.measureFont != font) {
        SelectObject(st.measureDc, font);
        st.measureFont = font;
    }
    SIZE s{0, 0};
    if (!item.text.empty())
        GetTextExtentPoint32W(st.measureDc, item.text.c_str(), static_cast<int>(item.text.size()), &s);
    item.textWidth = std::max(0, static_cast<int>(s.cx));
    return item.textWidth;
}

// The state image number is one-based and sits in bits 12 to 15: a state of 0x2000 gives 2, and 0
// means no state image.
UINT StateImageOf(const Item& item) { return (item.state & TVIS_STATEIMAGEMASK) >> 12; }

// The parts of an item's row, in content coordinates (x before the sideways scroll, y from the row's
// top).
struct Parts {
    long long slot = 0;  // the indent slot before the content (the button's), its left edge
    long long stateIcon = 0;
    long long icon = 0;
    long long text = 0;   // the text rectangle's left edge
    long long right = 0;  // and right edge
    bool hasStateIcon = false;
    bool hasIcon = false;
};

// Lays a row out from left to right; hit testing, painting and the widths all use this result, so
// they agree. At level 2 with an indent of 20, a 16 pixel state image and a 16 pixel normal image:
// slot 20, state icon 40, icon 56, text 56 + 16 + 2 = 74.
Parts PartsOf(HWND tree, TreeState& st, Item& item)
{
    const DWORD style = StyleOf(tree);
    Parts p;
    // In 64 bits because depth has no limit: 70,000 levels at the largest indent of 32,767 come to
    // about 2.3 billion pixels, more than an int holds.
    const long long x0 = static_cast<long long>(Level(style, item)) * st.indent;
    // Negative at level 0, where there is no slot; the button code checks the level before using
    // it.
    p.slot = x0 - st.indent;
    long long x = x0;
    p.stateIcon = x;
    const SIZE stateSize = ImageSize(st.stateImages);
    // A state image takes room only in rows that have one, while a normal image list takes room in
    // every row, so a change of the state image can change the row's width.
    if (st.stateImages && StateImageOf(item) > 0) {
        p.hasStateIcon = true;
        x += stateSize.cx;
    }
    p.icon = x;
    if (st.normalImages) {
        p.hasIcon = true;
        x += ImageSize(st.normalImages).cx + kIconGap;
    }
    p.text = x;
    p.right = x + TextWidth(tree, st, item) + 2 * kTreeViewTextPadX;
    return p;
}

void RebuildRows(TreeState& st)
{
    // Rebuilding is put off until someone needs row numbers, so a run of insertions does not pay
    // for one rebuild each.
    if (!st.rowsDirty) return;
    // The rows held may name items gone since: only the new rows are touched.
    st.rows.clear();
    // Only a hint for the allocation; the true count is stored when the walk is done.
    st.rows.reserve(static_cast<std::size_t>(std::max(0, st.shown)));
    // Pre-order over expanded branches gives the order on the screen from top to bottom.
    for (Item* i = st.root.first; i; i = NextInBranch(i, &st.root, [](const Item& t) { return Expanded(t); })) {
        i->row = static_cast<int>(st.rows.size());
        st.rows.push_back(i);
    }
    st.shown = static_cast<int>(st.rows.size());
    st.rowsDirty = false;
}

void MarkRows(TreeState& st) { st.rowsDirty = true; }

// A visible row counts in the widths.
void AddRow(HWND tree, TreeState& st, Item& item)
{
    // While the widths are dirty Widest will measure all rows anyway, and a row already counted
    // must not be counted twice or RemoveRow would leave one behind.
    if (st.widestDirty || item.counted) return;
    item.right = PartsOf(tree, st, item).right;
    item.counted = true;
    ++st.rights[item.right];
}

// Must run before the item is freed or its measured right edge is replaced. It works from the
// stored edge and measures nothing.
void RemoveRow(TreeState& st, Item& item)
{
    if (!item.counted) return;
    item.counted = false;
    // The map is out of date and will be cleared, so clearing the item's flag is enough.
    if (st.widestDirty) return;
    auto it = st.rights.find(item.right);
    // An edge no row ends at any more is erased, so the last key in the map is an edge that is in
    // use.
    if (it != st.rights.end() && --it->second <= 0) st.rights.erase(it);
}

// The rows of an item's open branch (and the item's own with `self`) come or go.
template <typename Fn>
void ForBranchRows(Item& item, bool self, Fn fn)
{
    // `fn` gets the item first and then its visible descendants. It must not change links or
    // expanded bits, since the walk reads them to find the next row.
    if (self) fn(item);
    if (!Expanded(item)) return;
    for (Item* c = item.first; c; c = NextInBranch(c, &item, [](const Item& i) { return Expanded(i); })) fn(*c);
}

// Every row's width may have changed (font, indent, images, styles): measured again when next asked.
void Narrow(TreeState& st) { st.widestDirty = true; }

// The widest row's right edge.
int Widest(HWND tree, TreeState& st)
{
    if (st.widestDirty) {
        // Reset on all items, hidden ones too, because one that was counted earlier may have been
        // collapsed away since.
        for (auto& [id, item] : st.items) item->counted = false;
        st.rights.clear();
        // Cleared before the rows are added, because AddRow does nothing while it is set.
        st.widestDirty = false;
        RebuildRows(st);
        for (Item* r : st.rows) AddRow(tree, st, *r);
    }
    return st.rights.empty() ? 0 : ToInt(std::max<long long>(0, st.rights.rbegin()->first));
}

// Whole rows only: a client 100 high with rows of 18 holds 5. It can be 0 in a very low window, so
// callers that step or clamp by it use at least 1.
int PageRows(HWND tree, TreeState& st)
{
    const RECT c = ClientRect(tree);
    return std::max(0, static_cast<int>(c.bottom) / ItemHeight(tree, st));
}

// ---- scroll bars ---------------------------------------------------------------------------------
void ClampScroll(HWND tree, TreeState& st)
{
    const DWORD style = StyleOf(tree);
    if (style & TVS_NOSCROLL) {
        st.top = 0;
        st.hpos = 0;
        return;
    }
    // The last page stays full: with 10 rows and a page of 4 the top is at most 6. With fewer rows
    // than a page it is 0.
    st.top = std::clamp(st.top, 0, std::max(0, st.shown - std::max(1, PageRows(tree, st))));
    if (style & TVS_NOHSCROLL) {
        st.hpos = 0;
    } else {
        const RECT c = ClientRect(tree);
        // The same sideways in pixels: content 500 wide in a client of 300 scrolls by at most 200.
        st.hpos = std::clamp(st.hpos, 0, std::max(0, Widest(tree, st) - static_cast<int>(c.right)));
    }
}

// The window's bars for the rows as they are now (bars that come or go change the client area, so
// it is done again until the area stays).
void UpdateBars(HWND tree)
{
    TreeState* st = Tree(tree);
    if (!st || st->inBars) return;
    // Cleared again only at the end; the early returns in between happen when the state itself is
    // gone.
    st->inBars = true;
    // A vertical bar narrows the client, which can call for a horizontal one, which in turn lowers
    // the page. Three passes bound the loop should the two keep changing each other.
    for (int pass = 0; pass < 3; ++pass) {
        const RECT before = ClientRect(tree);
        const DWORD style = StyleOf(tree);
        ClampScroll(tree, *st);
        if (style & TVS_NOSCROLL) {
            SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
            SetScrollInfo(tree, SB_VERT, &none, TRUE);
            SetScrollInfo(tree, SB_HORZ, &none, TRUE);
        } else {
            // The range is inclusive, so n rows run from 0 to n - 1. With 3 rows in a client that
            // holds 5, the maximum is 2 and the page is cut to 3, which covers the range and needs
            // no bar.
            const int vMax = std::max(0, st->shown - 1);
            const int page = std::min(PageRows(tree, *st), vMax + 1);
            SCROLLINFO v{
                sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, vMax, static_cast<UINT>(page), st->top, 0};
            SetScrollInfo(tree, SB_VERT, &v, TRUE);
            // SetScrollInfo can send messages before it returns, so the state is looked up again
            // before it is used.
            if (!(st = Tree(tree))) return;
            if (style & TVS_NOHSCROLL) {
                SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
                SetScrollInfo(tree, SB_HORZ, &none, TRUE);
            } else {
                // The horizontal range counts pixels and is inclusive like the vertical one.
                const int hMax = std::max(0, Widest(tree, *st) - 1);
                const int width = std::max(0, static_cast<int>(ClientRect(tree).right));
                SCROLLINFO h{sizeof(SCROLLINFO),
                             SIF_RANGE | SIF_PAGE | SIF_POS,
                             0,
                             hMax,
                             static_cast<UINT>(std::min(width, hMax + 1)),
                             st->hpos,
                             0};
                SetScrollInfo(tree, SB_HORZ, &h, TRUE);
            }
        }
        if (!(st = Tree(tree))) return;
        const RECT after = ClientRect(tree);
        // The client area stayed as it was, so the positions and pages just set fit it.
        if (after.right == before.right && after.bottom == before.bottom) break;
    }
    st->inBars = false;
}

// What most changes end with. The bars come first, since they may clamp the scroll position that
// the repaint then uses.
void Changed(HWND tree)
{
    UpdateBars(tree);
    InvalidateRect(tree, nullptr, FALSE);
}

// Takes 64-bit positions so that callers can add and subtract without checking; out-of-range
// values are brought back by ClampScroll.
void ScrollTo(HWND tree, long long top, long long hpos)
{
    TreeState* st = Tree(tree);
    if (!st || (StyleOf(tree) & TVS_NOSCROLL)) return;
    const int oldTop = st->top;
    const int oldH = st->hpos;
    st->top = ToInt(top);
    st->hpos = ToInt(hpos);
    ClampScroll(tree, *st);
    // Already at the end of the range: no new bars and no repaint.
    if (st->top == oldTop && st->hpos == oldH) return;
    Changed(tree);
}

// The styles that change the layout were changed (SetWindowLongW sends nothing): the rows follow.
void Sync(HWND tree)
{
    // TreeProc calls this ahead of most messages, so a style change takes effect with the next one
    // that arrives.
    TreeState* st = Tree(tree);
    if (!st) return;
    const DWORD mask = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOSCROLL | TVS_NOHSCROLL |
                       TVS_NONEVENHEIGHT | TVS_FULLROWSELECT;
    const DWORD style = StyleOf(tree) & mask;
    // `laidOut` makes the first call go through even when none of these styles is set and the
    // comparison would find no difference.
    if (st->laidOut && style == st->layoutStyle) return;
    st->laidOut = true;
    st->layoutStyle = style;
    // Lines at the root shift every row by one indent, so the stored right edges no longer hold.
    st->widestDirty = true;
    Changed(tree);
}

// ---- notifications -------------------------------------------------------------------------------
LRESULT Notify(HWND tree, NMHDR* hdr, UINT code)
{
    // Without a parent window the answer is 0, which the callers that look at it take as consent.
    // `hdr` is the first member of the larger notification structures, so the parent can cast the
    // pointer back to them.
    detail::Window* w = detail::Find(tree);
    if (!w || !IsWindow(w->parent)) return 0;
    hdr->hwndFrom = tree;
    hdr->idFrom = static_cast<UINT_PTR>(w->id);
    hdr->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(hdr));
}

UINT StateOfItem(const TreeState& st, const Item& item)
{
    // The two tracked bits are always derived from the caret and drop pointers, so they cannot
    // disagree with them.
    UINT s = item.state & ~(TVIS_SELECTED | TVIS_DROPHILITED);
    if (&item == st.caret) s |= TVIS_SELECTED;
    if (&item == st.drop) s |= TVIS_DROPHILITED;
    return s;
}

// A copy of the item's fields for a notification, all zero when there is no item. The text is not
// included, as the mask shows.
TVITEMW Describe(const TreeState& st, const Item* item)
{
    TVITEMW tv{};
    if (!item) return tv;
    tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    tv.hItem = HandleOf(item);
    tv.state = StateOfItem(st, *item);
    tv.stateMask = 0xFFFFFFFFu;
    tv.lParam = item->lParam;
    return tv;
}

// ---- selection -------------------------------------------------------------------------------------
void InvalidateAll(HWND tree) { InvalidateRect(tree, nullptr, FALSE); }

// Declared ahead because the functions call in a circle: SelectCaret uses EnsureVisible, that
// expands ancestors through Expand, and Expand may move the caret with SelectCaret.
bool Expand(HWND tree, ULONG_PTR id, UINT code);
void EnsureVisible(HWND tree, ULONG_PTR id);

// Moves the caret to `id` (0: none) with TVN_SELCHANGINGW / TVN_SELCHANGEDW; false when the parent
// refused or the item went.
bool SelectCaret(HWND tree, ULONG_PTR id, UINT action)
{
    TreeState* st = Tree(tree);
    if (!st) return false;
    Item* target = FindById(*st, id);
    // 0 is a valid request to select nothing; a number that finds no item is a failure.
    if (id && !target) return false;
    // Selecting the caret again sends no notifications but still scrolls it into view.
    if (target == st->caret) {
        if (target) EnsureVisible(tree, id);
        return true;
    }
    // Kept as a handle because the parent may delete the old caret while it is being asked.
    const ULONG_PTR oldId = st->caret ? st->caret->handle : 0;
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld = Describe(*st, st->caret);
    nm.itemNew = Describe(*st, target);
    // Any answer other than 0 refuses the change, and the caret has not been touched yet.
    if (Notify(tree, &nm.hdr, TVN_SELCHANGINGW) != 0) return false;
    if (!(st = Tree(tree))) return false;
    target = FindById(*st, id);
    if (id && !target) return false;
    st->caret = target;
    // Null when the old item was deleted meanwhile; the second notification then describes it with
    // zeros.
    Item* old = FindById(*st, oldId);
    InvalidateAll(tree);
    NMTREEVIEWW done{};
    done.action = action;
    done.itemOld = Describe(*st, old);
    done.itemNew = Describe(*st, target);
    Notify(tree, &done.hdr, TVN_SELCHANGEDW);
    // The item may lie under collapsed ancestors or outside the client. EnsureVisible finds it
    // again by its handle, so a deletion during the notification just before is handled there.
    if (id) EnsureVisible(tree, id);
    return true;
}

// Expands every collapsed ancestor of the item (each with its notifications), the outermost
// first, so each expansion shows the next one.
void ExpandAncestors(HWND tree, ULONG_PTR id)
{
    TreeState* st = Tree(tree);
    Item* item = st ? FindById(*st, id) : nullptr;
    if (!item) return;
    // Collected as handles before anything is expanded, because each expansion runs the parent's
    // code and may remove items on the path.
    std::vector<ULONG_PTR> collapsed;
    for (Item* p = item->parent; p && p != &st->root; p = p->parent)
        if (!Expanded(*p)) collapsed.push_back(p->handle);
    // Collected from the nearest ancestor outward, so it is walked backwards.
    for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it) {
        if (!(st = Tree(tree)) || !FindById(*st, id)) return;
        Item* p = FindById(*st, *it);
        // A refused expansion ends the loop: the item stays hidden whatever the inner ancestors
        // do.
        if (p && !Expanded(*p) && !Expand(tree, *it, TVE_EXPAND)) return;
    }
}

// Expands the item's ancestors and scrolls its row into the client.
void EnsureVisible(HWND tree, ULONG_PTR id)
{
    ExpandAncestors(tree, id);
    TreeState* st = Tree(tree);
    Item* item = st ? FindById(*st, id) : nullptr;
    // Still hidden when an ancestor refused to open; it then has no row to scroll to.
    if (!item || !IsShown(*st, item)) return;
    RebuildRows(*st);
    const int page = std::max(1, PageRows(tree, *st));
    long long top = st->top;
    // Scrolls as little as possible. With a top of 0 and a page of 5, row 7 makes the top 3 and so
    // becomes the last full row; a row above the top becomes the top itself.
    if (item->row < top) top = item->row;
    if (item->row >= top + page) top = static_cast<long long>(item->row) - page + 1;
    ScrollTo(tree, top, st->hpos);
}

// ---- expansion -------------------------------------------------------------------------------------
// Sets or clears TVIS_EXPANDED and keeps the row count; no notifications.
void SetExpanded(HWND tree, TreeState& st, Item& item, bool expand)
{
    if (Expanded(item) == expand) return;
    // Opening or closing an item that is itself hidden adds or removes no rows, so only its bit
    // changes.
    const bool shown = IsShown(st, &item);
    // Counted before the bit is cleared, because ShownBelow and ForBranchRows see nothing below a
    // collapsed item.
    if (shown && !expand) {
        st.shown -= ShownBelow(&item);
        ForBranchRows(item, false, [&st](Item& r) { RemoveRow(st, r); });
    }
    if (expand) {
        // TVIS_EXPANDEDONCE is set along with the expansion, and collapsing here leaves it set.
        item.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item.state &= ~TVIS_EXPANDED;
    }
    // The reverse order of a collapse: the bit must be set already for the branch to be walked.
    if (shown && expand) {
        st.shown += ShownBelow(&item);
        ForBranchRows(item, false, [&](Item& r) { AddRow(tree, st, r); });
    }
    MarkRows(st);
}

void DeleteBranch(HWND tree, ULONG_PTR id, bool childrenOnly);

// TVM_EXPAND and what the mouse and keys ask: true when the item changed.
bool Expand(HWND tree, ULONG_PTR id, UINT code)
{
    TreeState* st = Tree(tree);
    Item* item = st ? FindById(*st, id) : nullptr;
    if (!item) return false;
    // Takes off the flag bits, such as TVE_COLLAPSERESET, which are tested separately below.
    const UINT action = code & TVE_ACTIONMASK;
    bool expand = false;
    if (action == TVE_EXPAND) {
        expand = true;
    } else if (action == TVE_COLLAPSE) {
        expand = false;
    } else if (action == TVE_TOGGLE) {
        expand = !Expanded(*item);
    } else {
        return false;
    }
    // Already open, or nothing to open: no notifications are sent and the answer is false.
    if (expand && (Expanded(*item) || !HasChildren(*item))) return false;
    if (!expand && !Expanded(*item)) {
        // For an item that is closed already, a reset still drops the children, without the
        // expanding notifications.
        if ((code & TVE_COLLAPSERESET) && item->first) {
            DeleteBranch(tree, id, true);
            Changed(tree);
            return true;
        }
        return false;
    }
    NMTREEVIEWW nm{};
    nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    nm.itemNew = Describe(*st, item);
    // The parent may refuse here, and it may also insert the children now, which is how an item
    // with only the children flag gets them.
    if (Notify(tree, &nm.hdr, TVN_ITEMEXPANDINGW) != 0) return false;
    if (!(st = Tree(tree)) || !(item = FindById(*st, id))) return false;
    if (expand && !HasChildren(*item)) return false;  // the parent took the children flag away
    SetExpanded(tree, *st, *item, expand);
    // Deleted after the collapse, when their rows are out of the count already. The deletions
    // notify the parent, so the item is looked up again.
    if (!expand && (code & TVE_COLLAPSERESET)) {
        DeleteBranch(tree, id, true);
        // True although the item is gone, because the collapse did take place.
        if (!(st = Tree(tree)) || !(item = FindById(*st, id))) return true;
    }
    Changed(tree);
    if (!(st = Tree(tree)) || !(item = FindById(*st, id))) return true;
    // Tried with notifications first. If that is refused while the caret is still inside the
    // branch, the caret is set directly, as it may not stay on a hidden item.
    if (!expand && st->caret && IsAncestor(item, st->caret)) {
        // The caret would be hidden: it moves to the collapsed item.
        if (!SelectCaret(tree, id, TVC_UNKNOWN) && (st = Tree(tree)) && st->caret && (item = FindById(*st, id)) &&
            IsAncestor(item, st->caret))
            st->caret = item;
        if (!(st = Tree(tree)) || !(item = FindById(*st, id))) return true;
    }
    NMTREEVIEWW done{};
    done.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    done.itemNew = Describe(*st, item);
    Notify(tree, &done.hdr, TVN_ITEMEXPANDEDW);
    return true;
}

// ---- items -------------------------------------------------------------------------------------------
int CompareTexts(const std::u16string& a, const std::u16string& b)
{
    // Case is ignored, so "abc" and "ABC" are equal; the callers then keep the order in which the
    // items were.
    return QString::compare(QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive);
}

std::u16string TextIn(const char16_t* s)
{
    // LPSTR_TEXTCALLBACKW is a marker value and not an address to read from. The item gets an
    // empty text for it, as for null.
    if (!s || s == LPSTR_TEXTCALLBACKW) return {};
    return s;
}

// Puts the item behind `after`, or first when that is null. `after` must be a child of `parent`.
// Row counts and widths are left to the caller.
void Link(Item& parent, Item& item, Item* after)
{
    item.parent = &parent;
    item.prev = after;
    item.next = after ? after->next : parent.first;
    if (item.next) {
        item.next->prev = &item;
    } else {
        parent.last = &item;
    }
    if (after) {
        after->next = &item;
    } else {
        parent.first = &item;
    }
}

// Takes the item out of its parent's list and mends the neighbours. Its own parent pointer and its
// children stay as they are.
void Unlink(Item& item)
{
    Item& parent = *item.parent;
    if (item.prev) {
        item.prev->next = item.next;
    } else {
        parent.first = item.next;
    }
    if (item.next) {
        item.next->prev = item.prev;
    } else {
        parent.last = item.prev;
    }
    item.prev = item.next = nullptr;
}

void ApplyItem(HWND tree, TreeState& st, Item& item, const TVITEMW& in);

// Returns the new handle, or 0 when the named parent is not an item. The item starts collapsed and
// without children, so it adds at most one row.
LRESULT InsertItem(HWND tree, const TVINSERTSTRUCTW* in)
{
    TreeState* st = Tree(tree);
    if (!st || !in) return 0;
    Item* parent = ParentOf(*st, in->hParent);
    if (!parent) return 0;
    auto owned = std::make_unique<Item>();
    Item& item = *owned;
    item.handle = g_nextHandle++;
    item.depth = parent == &st->root ? 0 : parent->depth + 1;
    TVITEMW fields = in->item;
    fields.mask &= ~TVIF_HANDLE;
    // The tree's own states come through its messages, not with the insertion.
    fields.stateMask &= ~(TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if (fields.mask & TVIF_TEXT) item.text = TextIn(fields.pszText);
    if (fields.mask & TVIF_IMAGE) item.image = fields.iImage;
    if (fields.mask & TVIF_SELECTEDIMAGE) item.selectedImage = fields.iSelectedImage;
    if (fields.mask & TVIF_PARAM) item.lParam = fields.lParam;
    if (fields.mask & TVIF_CHILDREN) item.childrenFlag = fields.cChildren != 0 ? 1 : 0;
    // Only bits named in the mask are taken: a state of 0x2000 with a mask of 0xF000 selects state
    // image 2.
    if (fields.mask & TVIF_STATE) item.state = fields.state & fields.stateMask;
    Item* after = parent->last;  // TVI_LAST, and a handle that is not one of the parent's children
    const HTREEITEM where = in->hInsertAfter;
    if (where == TVI_FIRST) {
        after = nullptr;
    } else if (where == TVI_SORT) {
        after = nullptr;
        // Goes behind the last sibling of a leading run whose texts are not greater: "b" among
        // "a", "c" lands after "a", and an equal text goes after those already there. The place is
        // right only when the siblings are sorted.
        for (Item* c = parent->first; c && CompareTexts(c->text, item.text) <= 0; c = c->next) after = c;
    } else if (Item* sibling = Find(*st, where); sibling && sibling->parent == parent) {
        after = sibling;
    }
    Link(*parent, item, after);
    // The map takes over ownership. `item` still refers to the same object, since only the pointer
    // to it moves.
    st->items.emplace(item.handle, std::move(owned));
    // Under a collapsed ancestor neither the row count nor the widths change; the item is counted
    // when its branch is opened.
    if (IsShown(*st, &item)) {
        ++st->shown;
        MarkRows(*st);
        AddRow(tree, *st, item);
    }
    Changed(tree);
    return static_cast<LRESULT>(item.handle);
}

// Frees one item that has no children left, with what points at it.
void Free(HWND tree, TreeState& st, Item& item)
{
    (void)tree;
    // Pointers to the item are dropped before its memory goes. The caller must have freed the
    // children first, as they point at it through `parent`.
    if (st.caret == &item) st.caret = nullptr;
    if (st.drop == &item) st.drop = nullptr;
    // A press on the item ends with it, so the release does not produce a click.
    if (st.pressItem == item.handle) st.pressing = false;
    // These two need the item alive: the first uses its stored right edge, the second its links.
    RemoveRow(st, item);
    Unlink(item);
    st.items.erase(item.handle);
}

// Deletes an item and its branch (or only its children): TVN_DELETEITEMW for each, children
// before their parent, unless such notifications are running already.
void DeleteBranch(HWND tree, ULONG_PTR id, bool childrenOnly)
{
    TreeState* st = Tree(tree);
    // An id of 0 means the root, whose own item cannot be deleted; only its children go.
    Item* item = st ? (id ? FindById(*st, id) : &st->root) : nullptr;
    if (!item) return;
    const bool everything = item == &st->root;
    if (everything) childrenOnly = true;
    // The branch in post-order.
    std::vector<ULONG_PTR> order;
    {
        // For A{B{C}, D} the walk gives B, C, D and the reverse is D, C, B, followed by A itself.
        // Handles are kept because the parent may delete some of these during the notifications.
        std::vector<Item*> walk;
        for (Item* c = item->first; c; c = NextInBranch(c, item, [](const Item&) { return true; })) walk.push_back(c);
        // Pre-order reversed puts every child before its parent.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) order.push_back((*it)->handle);
        if (!childrenOnly) order.push_back(item->handle);
    }
    // A deletion started from inside a TVN_DELETEITEMW handler skips this block and goes straight
    // to the freeing.
    if (st->telling == 0) {
        // A caret inside the branch moves away first: to the next sibling, the previous one, the
        // parent.
        if (!everything && st->caret && (st->caret == item || IsAncestor(item, st->caret)) &&
            !(childrenOnly && st->caret == item)) {
            Item* to = nullptr;
            // When only the children go, the item itself survives and takes the caret.
            if (childrenOnly) {
                to = item;
            } else {
                // A top-level item without siblings has only the root left as a candidate, which
                // cannot be selected, so the caret becomes none.
                to = item->next ? item->next : item->prev ? item->prev : item->parent;
                if (to == &st->root) to = nullptr;
            }
            // The parent may refuse this; Free then clears the caret when its item goes.
            SelectCaret(tree, to ? to->handle : 0, TVC_UNKNOWN);
            if (!(st = Tree(tree))) return;
        }
        ++st->telling;
        for (ULONG_PTR h : order) {
            st = Tree(tree);
            if (!st) return;
            Item* gone = FindById(*st, h);
            // Deleted by the parent during an earlier notification of this loop.
            if (!gone) continue;
            NMTREEVIEWW nm{};
            nm.itemOld = Describe(*st, gone);
            // The notification carries the handle and the caller's value, so the parent can
            // release what belongs to the item while the item still exists.
            nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
            Notify(tree, &nm.hdr, TVN_DELETEITEMW);
        }
        if (!(st = Tree(tree))) return;
        // Matched with the increment above, on state that has just been looked up again.
        --st->telling;
    }
    // The notifications may have deleted the item itself.
    item = id ? FindById(*st, id) : &st->root;
    if (!item) return;
    // What is left of the branch goes now, whatever was added during the notifications.
    const bool shown = item == &st->root || IsShown(*st, item);
    // Row count and widths are taken down while the links are whole, since the walks below need
    // them.
    if (shown) {
        const int below = ShownBelow(item);
        // An expanded item with 3 visible rows below it takes away 4 when it goes as well, and 3
        // when only its children do.
        st->shown -= childrenOnly ? below : below + (item != &st->root ? 1 : 0);
        MarkRows(*st);
        if (item == &st->root) {
            // Emptying the tree discards the widths as a whole instead of taking out one row after
            // another.
            Narrow(*st);
        } else {
            ForBranchRows(*item, !childrenOnly, [&](Item& r) { RemoveRow(*st, r); });
        }
    }
    // Gathered again, because handlers may have inserted or deleted items since the first list was
    // made. Freeing in reverse means each item has lost its children by its turn.
    std::vector<Item*> walk;
    for (Item* c = item->first; c; c = NextInBranch(c, item, [](const Item&) { return true; })) walk.push_back(c);
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) Free(tree, *st, **it);
    if (!childrenOnly) {
        Free(tree, *st, *item);
    } else if (item != &st->root) {
        // The bits are cleared directly and not through SetExpanded, because the rows have been
        // subtracted already.
        item->state &= ~(TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    }
    if (everything) {
        st->caret = nullptr;
        st->drop = nullptr;
        st->shown = 0;
        st->top = 0;
        st->hpos = 0;
    }
}

BOOL DeleteItem(HWND tree, HTREEITEM handle)
{
    TreeState* st = Tree(tree);
    if (!st) return FALSE;
    if (!handle || handle == TVI_ROOT) {
        DeleteBranch(tree, 0, true);
    } else {
        Item* item = Find(*st, handle);
        if (!item) return FALSE;
        Item* parent = item->parent;
        // Remembered before the deletion, which may run code that removes the parent too.
        const ULONG_PTR parentId = parent == &st->root ? 0 : parent->handle;
        DeleteBranch(tree, item->handle, false);
        // A parent left without children shows no button and is collapsed.
        if ((st = Tree(tree)) && parentId) {
            // Without children there are no rows to subtract, so this only clears the bit and
            // marks the rows.
            if (Item* p = FindById(*st, parentId); p && !p->first && Expanded(*p)) SetExpanded(tree, *st, *p, false);
        }
    }
    Changed(tree);
    return TRUE;
}

void ApplyItem(HWND tree, TreeState& st, Item& item, const TVITEMW& in)
{
    if (in.mask & TVIF_TEXT) {
        // Noted first, because RemoveRow clears the flag. The old edge is taken out before the
        // text changes, and the row is counted again only if it was before.
        const bool counted = item.counted;
        RemoveRow(st, item);
        item.text = TextIn(in.pszText);
        item.textWidth = -1;
        if (counted) AddRow(tree, st, item);
    }
    if (in.mask & TVIF_IMAGE) item.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM) item.lParam = in.lParam;
    if (in.mask & TVIF_CHILDREN) item.childrenFlag = in.cChildren != 0 ? 1 : 0;
    if (in.mask & TVIF_STATE) {
        // Selection and drop highlight follow TVM_SELECTITEM; expansion set here comes without
        // notifications.
        const UINT mask = in.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
        const UINT before = item.state;
        // Bits outside the mask keep their value: 0x1000 before, a mask of 0xF000 and a new 0x2000
        // give 0x2000, with all lower bits untouched.
        const UINT after = (before & ~mask) | (in.state & mask);
        // Goes through SetExpanded so that the row count and the widths follow the bit.
        if ((after ^ before) & TVIS_EXPANDED) SetExpanded(tree, st, item, (after & TVIS_EXPANDED) != 0);
        // The expanded bit is taken from what SetExpanded left in the item, the remaining bits
        // from the merged value.
        item.state = (after & ~TVIS_EXPANDED) | (item.state & TVIS_EXPANDED);
        // Gaining or losing a state image moves the text sideways, so the row's right edge is
        // measured again.
        if (((after ^ before) & TVIS_STATEIMAGEMASK) && item.counted) {
            RemoveRow(st, item);
            AddRow(tree, st, item);
        }
    }
}

BOOL SetItem(HWND tree, const TVITEMW* in)
{
    TreeState* st = Tree(tree);
    Item* item = st && in ? Find(*st, in->hItem) : nullptr;
    if (!item) return FALSE;
    ApplyItem(tree, *st, *item, *in);
    Changed(tree);
    return TRUE;
}

BOOL GetItem(TreeState& st, TVITEMW* io)
{
    Item* item = io ? Find(st, io->hItem) : nullptr;
    if (!item) return FALSE;
    if (io->mask & TVIF_TEXT) {
        if (io->pszText && io->pszText != LPSTR_TEXTCALLBACKW && io->cchTextMax > 0) {
            // One place is kept for the terminator: a buffer of 10 receives at most 9 characters.
            const int n = std::min<int>(static_cast<int>(item->text.size()), io->cchTextMax - 1);
            std::copy(item->text.begin(), item->text.begin() + n, io->pszText);
            io->pszText[n] = 0;
        }
    }
    if (io->mask & TVIF_IMAGE) io->iImage = item->image;
    if (io->mask & TVIF_SELECTEDIMAGE) io->iSelectedImage = item->selectedImage;
    if (io->mask & TVIF_PARAM) io->lParam = item->lParam;
    if (io->mask & TVIF_CHILDREN) io->cChildren = HasChildren(*item) ? 1 : 0;
    if (io->mask & TVIF_STATE) {
        // A caller that gives no mask gets all the state bits.
        const UINT mask = io->stateMask ? io->stateMask : 0xFFFFFFFFu;
        io->state = StateOfItem(st, *item) & mask;
    }
    return TRUE;
}

// ---- sorting -------------------------------------------------------------------------------------
// A merge sort whose loops are bounded by the indexes alone, so a compare function that answers
// inconsistently leaves an odd order but never reads outside the keys; equal keys keep their order.
template <typename Less>
void MergeSort(std::vector<int>& order, Less greater)
{
    // Bottom-up: runs of 1, then 2, then 4 are merged pairwise. Keys 3, 1, 2 become 1, 3 | 2 after
    // the first pass and 1, 2, 3 after the second. The right-hand element is taken only when the
    // left one is strictly greater, which keeps equal keys in order.
    const std::size_t n = order.size();
    std::vector<int> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Cut to n for the last, shorter run; when `mid` reaches n the right run is empty and
            // the left one is copied unchanged.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t a = lo;
            std::size_t b = mid;
            std::size_t k = lo;
            while (a < mid && b < hi) buffer[k++] = greater(order[a], order[b]) ? order[b++] : order[a++];
            while (a < mid) buffer[k++] = order[a++];
            while (b < hi) buffer[k++] = order[b++];
        }
        // Each pass writes the buffer and swaps it in, so `order` holds the result whichever pass
        // was the last.
        order.swap(buffer);
    }
}

// Sorts the children of one parent; false when the compare function changed them meanwhile.
bool SortOne(HWND tree, ULONG_PTR parentId, PFNTVCOMPARE compare, LPARAM value)
{
    TreeState* st = Tree(tree);
    Item* parent = st ? (parentId ? FindById(*st, parentId) : &st->root) : nullptr;
    if (!parent) return false;
    // Everything the comparison needs is copied out first, since the caller's function may change
    // or delete the items while the sort runs.
    std::vector<ULONG_PTR> ids;
    std::vector<LPARAM> keys;
    std::vector<std::u16string> texts;
    for (Item* c = parent->first; c; c = c->next) {
        ids.push_back(c->handle);
        if (compare) {
            // The compare function is given the callers' values of the two items, not their
            // handles or texts.
            keys.push_back(c->lParam);
        } else {
            texts.push_back(c->text);
        }
    }
    // What is sorted is a list of positions into these copies, so the items themselves are not
    // touched until the result is known.
    std::vector<int> order(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    if (compare) {
        MergeSort(order, [&](int a, int b) {
            return compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], value) > 0;
        });
    } else {
        MergeSort(order, [&](int a, int b) {
            return CompareTexts(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)]) > 0;
        });
    }
    // The compare function may have sent the tree messages: the children must be those sorted.
    if (!(st = Tree(tree))) return false;
    parent = parentId ? FindById(*st, parentId) : &st->root;
    if (!parent) return false;
    // The list must be the same handles in the same sequence as before. An item added, removed or
    // moved makes the sort fail with the children left as they are.
    std::size_t n = 0;
    for (Item* c = parent->first; c; c = c->next, ++n)
        if (n >= ids.size() || c->handle != ids[n]) return false;
    if (n != ids.size()) return false;
    std::vector<Item*> sorted;
    for (int i : order) sorted.push_back(FindById(*st, ids[static_cast<std::size_t>(i)]));
    // The list is emptied and built again by appending in sorted order. The lookups above found
    // each of these items just now, so none of the pointers is null.
    parent->first = parent->last = nullptr;
    for (Item* c : sorted) {
        c->prev = c->next = nullptr;
        Link(*parent, *c, parent->last);
    }
    // The same rows remain visible with the same widths; only their order has changed.
    if (parent == &st->root || IsShown(*st, parent)) MarkRows(*st);
    return true;
}

BOOL SortChildren(HWND tree, ULONG_PTR parentId, bool recurse, PFNTVCOMPARE compare, LPARAM value)
{
    // A stack of parents still to sort, held as handles because compare functions run in between.
    std::vector<ULONG_PTR> work{parentId};
    bool ok = true;
    while (!work.empty()) {
        const ULONG_PTR id = work.back();
        work.pop_back();
        if (!SortOne(tree, id, compare, value)) {
            ok = false;
            // A failure at the named parent ends the work. Deeper down only that branch is
            // skipped, the others are still sorted, and the result is FALSE.
            if (id == parentId) break;
            continue;
        }
        if (!recurse) break;
        TreeState* st = Tree(tree);
        Item* parent = st ? (id ? FindById(*st, id) : &st->root) : nullptr;
        if (!parent) break;
        // Collapsed branches are included: the test is for children, not for the expanded bit.
        for (Item* c = parent->first; c; c = c->next)
            if (c->first) work.push_back(c->handle);
    }
    InvalidateAll(tree);
    return ok ? TRUE : FALSE;
}

// ---- where things are ------------------------------------------------------------------------------
BOOL ItemRect(HWND tree, TreeState& st, RECT* io, bool textOnly)
{
    if (!io) return FALSE;
    HTREEITEM handle = nullptr;
    // The message passes the item's handle in the first bytes of the rectangle that is to receive
    // the answer, so it must be read before the rectangle is written.
    std::memcpy(&handle, io, sizeof(handle));
    Item* item = Find(st, handle);
    // Fails only for an unknown item or one under a collapsed ancestor. An item scrolled out of
    // the client still gets a rectangle, outside the client's bounds.
    if (!item || !IsShown(st, item)) return FALSE;
    RebuildRows(st);
    const int h = ItemHeight(tree, st);
    // With rows 18 high and a top of 3, row 5 starts at 36; a row above the top gives a negative
    // value.
    const long long top = static_cast<long long>(item->row - st.top) * h;
    if (textOnly) {
        const Parts p = PartsOf(tree, st, *item);
        *io = RECT{ToInt(p.text - st.hpos), ToInt(top), ToInt(p.right - st.hpos), ToInt(top + h)};
    } else {
        *io = RECT{0, ToInt(top), ClientRect(tree).right, ToInt(top + h)};
    }
    return TRUE;
}

Item* HitTest(HWND tree, TreeState& st, POINT p, UINT* flags)
{
    const RECT c = ClientRect(tree);
    UINT f = 0;
    // Outside the client the flags can combine, as above and to the left for a point beyond the
    // corner, and no item is returned.
    if (p.y < 0) f |= TVHT_ABOVE;
    if (p.y >= c.bottom) f |= TVHT_BELOW;
    if (p.x < 0) f |= TVHT_TOLEFT;
    if (p.x >= c.right) f |= TVHT_TORIGHT;
    if (f) {
        if (flags) *flags = f;
        return nullptr;
    }
    RebuildRows(st);
    const int h = ItemHeight(tree, st);
    // With rows 18 high and a top of 3, a y of 40 falls into row 3 + 2 = 5.
    const long long row = st.top + static_cast<long long>(p.y) / h;
    if (row < 0 || row >= static_cast<long long>(st.rows.size())) {
        if (flags) *flags = TVHT_NOWHERE;
        return nullptr;
    }
    Item* item = st.rows[static_cast<std::size_t>(row)];
    const Parts parts = PartsOf(tree, st, *item);
    // Back to content coordinates, which PartsOf uses.
    const long long x = static_cast<long long>(p.x) + st.hpos;
    const DWORD style = StyleOf(tree);
    // Tested from right to left, so each part needs only its left edge: what was not beyond the
    // text is compared with the icon, and so on down to the indent.
    if (x >= parts.right) {
        f = TVHT_ONITEMRIGHT;
    } else if (x >= parts.text) {
        f = TVHT_ONITEMLABEL;
    } else if (parts.hasIcon && x >= parts.icon) {
        f = TVHT_ONITEMICON;
    } else if (parts.hasStateIcon && x >= parts.stateIcon) {
        f = TVHT_ONITEMSTATEICON;
    } else if ((style & TVS_HASBUTTONS) && HasChildren(*item) && Level(style, *item) > 0 && x >= parts.slot) {
        f = TVHT_ONITEMBUTTON;
    } else {
        f = TVHT_ONITEMINDENT;
    }
    if (flags) *flags = f;
    return item;
}

// ---- painting ----------------------------------------------------------------------------------------
COLORREF BkColour(const TreeState& st) { return st.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : st.bk; }
COLORREF TextColour(const TreeState& st) { return st.text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : st.text; }

void DrawButton(HDC dc, int cx, int cy, bool expanded, COLORREF frame, COLORREF bk)
{
    // The box is an odd 9 pixels, so it has a true middle: it covers cx - 4 to cx + 4.
    const int half = kButtonSize / 2;
    RECT box{cx - half, cy - half, cx - half + kButtonSize, cy - half + kButtonSize};
    FillSolidRect(dc, &box, bk);
    RECT edge{box.left, box.top, box.right, box.top + 1};
    FillSolidRect(dc, &edge, frame);
    edge = RECT{box.left, box.bottom - 1, box.right, box.bottom};
    FillSolidRect(dc, &edge, frame);
    edge = RECT{box.left, box.top, box.left + 1, box.bottom};
    FillSolidRect(dc, &edge, frame);
    edge = RECT{box.right - 1, box.top, box.right, box.bottom};
    FillSolidRect(dc, &edge, frame);
    // Five pixels across, from cx - 2 to cx + 2. For a collapsed item the upright bar below turns
    // the minus into a plus.
    RECT minus{cx - 2, cy, cx + 3, cy + 1};
    FillSolidRect(dc, &minus, RGB(0, 0, 0));
    if (!expanded) {
        RECT bar{cx, cy - 2, cx + 1, cy + 3};
        FillSolidRect(dc, &bar, RGB(0, 0, 0));
    }
}

// A dotted line of single pixels, every other one.
void DotsH(HDC dc, long long x0, long long x1, int y, COLORREF c)
{
    // The start moves by one when x + y is odd, so only pixels with an even sum are set. Lines of
    // neighbouring rows and crossing lines thus join in one pattern.
    for (long long x = x0 + ((x0 + y) & 1); x < x1; x += 2) SetPixel(dc, ToInt(x), y, c);
}
void DotsV(HDC dc, long long x, int y0, int y1, COLORREF c)
{
    // The same parity rule as for the horizontal line.
    for (int y = y0 + static_cast<int>((x + y0) & 1); y < y1; y += 2) SetPixel(dc, ToInt(x), y, c);
}

void PaintTree(HWND tree, HDC dc, bool callerContext)
{
    TreeState* st = Tree(tree);
    if (!st || !dc) return;
    RebuildRows(*st);
    const DWORD style = StyleOf(tree);
    // Paired with RestoreDC at the end, so the font, colours and background mode of the context
    // come back as they were.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(tree));
    SetBkMode(dc, TRANSPARENT);
    RECT clip{};
    GetClipBox(dc, &clip);
    const COLORREF bk = BkColour(*st);
    // A context handed in with WM_PAINT keeps the background its owner has put there.
    if (!callerContext) FillSolidRect(dc, &clip, bk);
    const RECT client = ClientRect(tree);
    const int h = ItemHeight(tree, *st);
    const bool enabled = IsWindowEnabled(tree) != FALSE;
    const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF text = enabled ? TextColour(*st) : GetSysColor(COLOR_GRAYTEXT);
    const SIZE imageSize = ImageSize(st->normalImages);
    const SIZE stateSize = ImageSize(st->stateImages);
    // Only rows touching the clip box are painted: with rows 18 high, a clip starting at 40 begins
    // two rows below the top one.
    const long long firstRow = st->top + std::max(0, static_cast<int>(clip.top)) / h;
    const long long lastRow = std::min<long long>(static_cast<long long>(st->rows.size()) - 1,
                                                  st->top + static_cast<long long>(clip.bottom) / h);
    for (long long r = firstRow; r <= lastRow; ++r) {
        Item& item = *st->rows[static_cast<std::size_t>(r)];
        const int y = static_cast<int>((r - st->top) * h);
        const int mid = y + h / 2;
        const Parts p = PartsOf(tree, *st, item);
        const int level = Level(style, item);
        if (style & TVS_HASLINES) {
            // Through the slots of the ancestors that have siblings further down, then into the item.
            int slotLevel = level - 1;
            if (slotLevel >= 0) {
                const long long cx = static_cast<long long>(slotLevel) * st->indent + st->indent / 2 - st->hpos;
                const bool firstOfAll = !item.prev && item.parent == &st->root;
                // The very first item has nothing above it, so its line starts at the middle; an
                // item without a later sibling ends its line there.
                DotsV(dc, cx, firstOfAll ? mid : y, item.next ? y + h : mid + 1, lineColour);
                DotsH(dc, cx, p.stateIcon - st->hpos, mid, lineColour);
            }
            // Each step up the ancestors is one slot to the left. A line passes through a slot
            // only when that ancestor has a sibling further down to lead to.
            for (const Item* a = item.parent; a && a != &st->root; a = a->parent) {
                --slotLevel;
                // Without a root level the top-level ancestors have no slot, and the walk ends.
                if (slotLevel < 0) break;
                if (!a->next) continue;
                const long long cx = static_cast<long long>(slotLevel) * st->indent + st->indent / 2 - st->hpos;
                DotsV(dc, cx, y, y + h, lineColour);
            }
        }
        // Drawn after the lines, so the filled box covers the place where they cross.
        if ((style & TVS_HASBUTTONS) && HasChildren(item) && level > 0) {
            const long long cx = p.slot + st->indent / 2 - st->hpos;
            DrawButton(dc, ToInt(cx), mid, Expanded(item), lineColour, bk);
        }
        const bool selected = &item == st->caret || &item == st->drop;
        // The drop target is always highlighted. The caret is highlighted with the focus, and
        // without it only under TVS_SHOWSELALWAYS, then in the button face colour.
        const bool lit = selected && (st->focused || &item == st->drop || (style & TVS_SHOWSELALWAYS));
        const bool strong = selected && (st->focused || &item == st->drop);
        RECT textRect{ToInt(p.text - st->hpos), y, ToInt(p.right - st->hpos), y + h};
        if (lit) {
            RECT fill = textRect;
            // The full row is filled only without lines, which the fill would otherwise paint
            // over.
            if ((style & TVS_FULLROWSELECT) && !(style & TVS_HASLINES)) fill = RECT{0, y, client.right, y + h};
            FillSolidRect(dc, &fill, GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        }
        // State images count from 1 and list positions from 0, so state image 1 draws the list's
        // first picture. PartsOf has made sure that the number is above 0.
        if (p.hasStateIcon)
            ImageList_Draw(st->stateImages, static_cast<int>(StateImageOf(item)) - 1, dc, ToInt(p.stateIcon - st->hpos),
                           mid - stateSize.cy / 2, ILD_TRANSPARENT);
        if (p.hasIcon) {
            // Only the caret shows the selected image; a drop target keeps its normal one. A
            // negative index draws nothing, yet the room stays reserved.
            const int image = &item == st->caret ? item.selectedImage : item.image;
            if (image >= 0)
                ImageList_Draw(st->normalImages, image, dc, ToInt(p.icon - st->hpos), mid - imageSize.cy / 2,
                               ILD_TRANSPARENT);
        }
        if (!item.text.empty()) {
            SetTextColor(dc, lit && strong ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
            RECT t{textRect.left + kTreeViewTextPadX, y, textRect.right, y + h};
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &t,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        }
        if (&item == st->caret && st->focused && enabled) DrawFocusRect(dc, &textRect);
    }
    RestoreDC(dc, saved);
}

// ---- the mouse ---------------------------------------------------------------------------------------
void SingleExpand(HWND tree, ULONG_PTR oldCaret, ULONG_PTR newCaret)
{
    TreeState* st = Tree(tree);
    if (!st || !(StyleOf(tree) & TVS_SINGLEEXPAND)) return;
    Item* old = FindById(*st, oldCaret);
    Item* now = FindById(*st, newCaret);
    // The old caret is left open when it is an ancestor of the new one, since closing it would
    // hide the item just selected.
    if (old && now && old != now && !IsAncestor(old, now)) Expand(tree, oldCaret, TVE_COLLAPSE);
    // The collapse has run the parent's code, so the new caret is checked again. Expand does
    // nothing when it has no children or is open already.
    if ((st = Tree(tree)) && FindById(*st, newCaret)) Expand(tree, newCaret, TVE_EXPAND);
}

void ButtonDown(HWND tree, UINT msg, LPARAM lp)
{
    // Setting the focus sends messages, so the state is fetched only afterwards.
    if (GetFocus() != tree) SetFocus(tree);
    TreeState* st = Tree(tree);
    if (!st) return;
    const POINT p = PointOf(lp);
    UINT flags = 0;
    Item* item = HitTest(tree, *st, p, &flags);
    const bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK;
    // The button acts on the press itself and records nothing, so the release that follows selects
    // nothing.
    if (!right && item && (flags & TVHT_ONITEMBUTTON)) {
        Expand(tree, item->handle, TVE_TOGGLE);
        return;
    }
    const bool fullRow = (StyleOf(tree) & TVS_FULLROWSELECT) != 0;
    // With TVS_FULLROWSELECT the indent and the space right of the text count as the item too.
    const bool onItem = item && ((flags & TVHT_ONITEM) || fullRow);
    if (msg == WM_LBUTTONDBLCLK) {
        // Taken before the notification, during which the item may be deleted.
        const ULONG_PTR id = onItem ? item->handle : 0;
        NMHDR nm{};
        if (Notify(tree, &nm, NM_DBLCLK) == 0 && id) Expand(tree, id, TVE_TOGGLE);
        return;
    }
    st->pressing = true;
    st->pressRight = right;
    // A press beside the items is recorded as well: its release still sends the click notification
    // but selects nothing.
    st->pressItem = onItem ? item->handle : 0;
    st->pressPoint = p;
    // With the capture, the release and the moves arrive even when the pointer leaves the window.
    SetCapture(tree);
}

void ButtonUp(HWND tree, bool right)
{
    TreeState* st = Tree(tree);
    // Only the button that began the press can end it.
    if (!st || !st->pressing || st->pressRight != right) return;
    st->pressing = false;
    // Read before the capture is released and the parent notified, since both can run other code.
    const ULONG_PTR id = st->pressItem;
    if (GetCapture() == tree) ReleaseCapture();
    NMHDR nm{};
    // A right click is only reported and does not move the caret. For a left click an answer other
    // than 0 suppresses the selection.
    if (Notify(tree, &nm, right ? NM_RCLICK : NM_CLICK) != 0 || right) return;
    if (!(st = Tree(tree)) || !FindById(*st, id)) return;
    // The caret before the click, so that SingleExpand knows which branch to close.
    const ULONG_PTR old = st->caret ? st->caret->handle : 0;
    if (SelectCaret(tree, id, TVC_BYMOUSE)) SingleExpand(tree, old, id);
}

void MouseMove(HWND tree, LPARAM lp)
{
    TreeState* st = Tree(tree);
    if (!st || !st->pressing) return;
    const POINT p = PointOf(lp);
    const int dx = std::abs(p.x - st->pressPoint.x);
    const int dy = std::abs(p.y - st->pressPoint.y);
    // The pointer must pass the threshold in at least one direction, so a slightly shaky click
    // stays a click.
    if (dx <= kTreeViewDragThreshold && dy <= kTreeViewDragThreshold) return;
    Item* item = FindById(*st, st->pressItem);
    // No drag begins from empty space or from an item deleted meanwhile, and the press goes on as
    // a possible click.
    if (!item || (StyleOf(tree) & TVS_DISABLEDRAGDROP)) return;
    // The parent carries the item away: the press ends here.
    st->pressing = false;
    const bool right = st->pressRight;
    NMTREEVIEWW nm{};
    nm.action = 0;
    // Described before the capture is released and the parent called, as the item may not outlive
    // either.
    nm.itemNew = Describe(*st, item);
    nm.ptDrag = st->pressPoint;
    if (GetCapture() == tree) ReleaseCapture();
    Notify(tree, &nm.hdr, right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW);
}

void Wheel(HWND tree, WPARAM wp)
{
    TreeState* st = Tree(tree);
    if (!st) return;
    // In whole notches: a delta of 240 is 2.
    const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
    if (notches == 0) return;
    // A positive delta, the wheel turned away from the user, moves towards the first row.
    ScrollTo(tree, static_cast<long long>(st->top) - static_cast<long long>(notches) * kTreeViewWheelRows, st->hpos);
}

void ScrollBarMessage(HWND tree, int bar, WORD code, WORD thumb)
{
    TreeState* st = Tree(tree);
    if (!st) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(tree, bar, &si);
    // The vertical bar counts rows and the horizontal one pixels, hence the different line steps.
    const int line = bar == SB_HORZ ? kLineScroll : 1;
    const int page = std::max(1, static_cast<int>(si.nPage));
    long long pos = bar == SB_VERT ? st->top : st->hpos;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // A range beyond 16 bits does not fit the message: the bar's tracked position does.
        pos = si.nMax <= 0xFFFF ? thumb : si.nTrackPos;
        break;
    case SB_TOP: pos = 0; break;
    // The maximum is the last row, beyond the last allowed top; ScrollTo clamps it so the final
    // page is full.
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
    }
    if (bar == SB_VERT) {
        ScrollTo(tree, pos, st->hpos);
    } else {
        ScrollTo(tree, st->top, pos);
    }
}

// ---- info tips -------------------------------------------------------------------------------------
constexpr UINT_PTR kTipTool = 1;
// In characters, with the terminator included.
constexpr int kTipTextMax = 1024;

bool WantsInfoTips(HWND tree)
{
    const DWORD style = StyleOf(tree);
    return (style & TVS_INFOTIP) && !(style & TVS_NOTOOLTIPS);
}

// The tooltip sees the tree's mouse messages; its one tool follows the item under the pointer.
void RelayToTip(HWND tree, UINT msg, WPARAM wp, LPARAM lp)
{
    TreeState* st = Tree(tree);
    if (!st || !WantsInfoTips(tree)) return;
    // The tooltip window is made at the first mouse message and not with the tree, so a tree the
    // mouse never visits has none.
    if (!st->tip) {
        const HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, GetAncestorTopLevel(tree),
                                         nullptr, nullptr, nullptr);
        // Creating a window can run other code, so the tree is checked before the new handle is
        // stored.
        if (!(st = Tree(tree)) || !tip) return;
        st->tip = tip;
        // The tool has no fixed text: the callback marker makes the tooltip ask each time with
        // TTN_GETDISPINFOW, which reaches TipText through WM_NOTIFY.
        TOOLINFOW ti{sizeof(TOOLINFOW), 0, tree, kTipTool, RECT{0, 0, 0, 0}, nullptr, LPSTR_TEXTCALLBACKW, 0, nullptr};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    if (msg == WM_MOUSEMOVE) {
        UINT flags = 0;
        Item* item = HitTest(tree, *st, PointOf(lp), &flags);
        // The indent, the button and the space beside the text give no tip.
        if (item && !(flags & TVHT_ONITEM)) item = nullptr;
        const ULONG_PTR id = item ? item->handle : 0;
        if (id != st->tipItem) {
            st->tipItem = id;
            RECT r{0, 0, 0, 0};
            if (item) {
                // ItemRect expects the handle in the first bytes of the rectangle, as the message
                // does.
                std::memcpy(&r, &item->handle, sizeof(item->handle));
                if (!ItemRect(tree, *st, &r, false)) r = RECT{0, 0, 0, 0};
            }
            // With no item the rectangle is empty, so the pointer cannot be inside the tool.
            TOOLINFOW ti{sizeof(TOOLINFOW), 0, tree, kTipTool, r, nullptr, nullptr, 0, nullptr};
            SendMessageW(st->tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
            if (!(st = Tree(tree))) return;
        }
    }
    MSG m{tree, msg, wp, lp, 0, {0, 0}};
    // Relayed after the tool has been moved, so the tooltip judges this message by the new
    // rectangle.
    SendMessageW(st->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// The tooltip asks for the text: the parent gives it with TVN_GETINFOTIPW, starting from the
// item's own text.
LRESULT TipText(HWND tree, NMTTDISPINFOW* info)
{
    TreeState* st = Tree(tree);
    // Only the tree's own tooltip is answered.
    if (!st || !info || info->hdr.hwndFrom != st->tip) return 0;
    Item* item = FindById(*st, st->tipItem);
    // An empty answer is set up first and stands if the item has been deleted since the tool was
    // placed on it.
    info->szText[0] = 0;
    info->lpszText = info->szText;
    if (!item) return 0;
    std::vector<char16_t> buffer(kTipTextMax, 0);
    // Cut so that at least one zero remains behind the text.
    const std::size_t n = std::min<std::size_t>(item->text.size(), kTipTextMax - 1);
    std::copy(item->text.begin(), item->text.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin());
    NMTVGETINFOTIPW ask{};
    ask.pszText = buffer.data();
    ask.cchTextMax = kTipTextMax;
    ask.hItem = HandleOf(item);
    ask.lParam = item->lParam;
    Notify(tree, &ask.hdr, TVN_GETINFOTIPW);
    if (!(st = Tree(tree))) return 0;
    // The parent has written into the buffer, so its end is terminated again before it is read as
    // a string.
    buffer.back() = 0;
    st->tipText = buffer.data();
    info->lpszText = st->tipText.data();
    return 0;
}

// ---- the keyboard --------------------------------------------------------------------------------
void KeyDown(HWND tree, WPARAM vk)
{
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent hears of every key before the tree acts on it. Its answer is not used, but it may
    // have changed the tree, so state and rows are fetched afterwards.
    Notify(tree, &kd.hdr, TVN_KEYDOWN);
    TreeState* st = Tree(tree);
    if (!st) return;
    RebuildRows(*st);
    if (st->rows.empty()) return;
    // A caret under a collapsed ancestor has no row and is treated as none; the movement keys then
    // go to an end of the list.
    Item* caret = st->caret && IsShown(*st, st->caret) ? st->caret : nullptr;
    const int count = static_cast<int>(st->rows.size());
    const int page = std::max(1, PageRows(tree, *st));
    const int from = caret ? caret->row : -1;
    long long to = -2;
    switch (vk) {
    case VK_UP: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN: to = from < 0 ? 0 : static_cast<long long>(from) + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // A page less one row, so that one row stays in sight: with a page of 5, row 7 goes to 3, or
    // to 11 with page down.
    case VK_PRIOR: to = from < 0 ? 0 : static_cast<long long>(from) - std::max(1, page - 1); break;
    case VK_NEXT: to = from < 0 ? 0 : static_cast<long long>(from) + std::max(1, page - 1); break;
    case VK_LEFT:
        if (!caret) return;
        // The first press closes an open branch; on a closed item or a leaf the key goes to the
        // parent. The right arrow mirrors this, opening first and then entering the first child.
        if (Expanded(*caret) && caret->first) {
            Expand(tree, caret->handle, TVE_COLLAPSE);
        } else if (caret->parent != &st->root) {
            SelectCaret(tree, caret->parent->handle, TVC_BYKEYBOARD);
        }
        return;
    case VK_RIGHT:
        if (!caret) return;
        if (!Expanded(*caret) && HasChildren(*caret)) {
            Expand(tree, caret->handle, TVE_EXPAND);
        } else if (caret->first) {
            SelectCaret(tree, caret->first->handle, TVC_BYKEYBOARD);
        }
        return;
    case VK_BACK:
        if (caret && caret->parent != &st->root) SelectCaret(tree, caret->parent->handle, TVC_BYKEYBOARD);
        return;
    default: return;
    }
    // Steps past either end stop at the first or last row: up from row 0 asks for -1 and gets 0.
    const int target = static_cast<int>(std::clamp<long long>(to, 0, count - 1));
    SelectCaret(tree, st->rows[static_cast<std::size_t>(target)]->handle, TVC_BYKEYBOARD);
}

// ---- the procedure -------------------------------------------------------------------------------
LRESULT NextItem(TreeState& st, UINT code, HTREEITEM handle)
{
    auto out = [](const Item* i) { return reinterpret_cast<LRESULT>(HandleOf(i)); };
    switch (code) {
    case TVGN_ROOT: return out(st.root.first);
    case TVGN_CARET: return out(st.caret);
    case TVGN_DROPHILITE: return out(st.drop);
    case TVGN_FIRSTVISIBLE:
        RebuildRows(st);
        return st.top < static_cast<int>(st.rows.size()) ? out(st.rows[static_cast<std::size_t>(st.top)]) : 0;
    // The last row of the whole expanded tree, whether or not it is scrolled into the client.
    case TVGN_LASTVISIBLE: RebuildRows(st); return st.rows.empty() ? 0 : out(st.rows.back());
    default: break;
    }
    // Null or TVI_ROOT stands for the root only when its first child is asked for; with the other
    // codes it finds no item and the answer is 0.
    Item* item = (!handle || handle == TVI_ROOT) && code == TVGN_CHILD ? &st.root : Find(st, handle);
    if (!item) return 0;
    switch (code) {
    case TVGN_NEXT: return out(item->next);
    case TVGN_PREVIOUS: return out(item->prev);
    case TVGN_PARENT: return item->parent == &st.root ? 0 : out(item->parent);
    case TVGN_CHILD: return out(item->first);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        if (!IsShown(st, item)) return 0;
        RebuildRows(st);
        // Visible here means having a row, so the neighbour may be outside the client.
        const long long r = item->row + (code == TVGN_NEXTVISIBLE ? 1LL : -1LL);
        if (r < 0 || r >= static_cast<long long>(st.rows.size())) return 0;
        return out(st.rows[static_cast<std::size_t>(r)]);
    }
    default: return 0;
    }
}

LRESULT SelectItem(HWND tree, UINT code, HTREEITEM handle)
{
    TreeState* st = Tree(tree);
    if (!st) return FALSE;
    Item* item = Find(*st, handle);
    // A null handle clears the caret or the drop target, while a handle that finds nothing is an
    // error.
    if (handle && !item) return FALSE;
    const ULONG_PTR id = item ? item->handle : 0;
    switch (code) {
    case TVGN_CARET: return SelectCaret(tree, id, TVC_UNKNOWN) ? TRUE : FALSE;
    case TVGN_DROPHILITE:
        // The drop target changes without notifications or scrolling.
        if (st->drop != item) {
            st->drop = item;
            InvalidateAll(tree);
        }
        return TRUE;
    case TVGN_FIRSTVISIBLE: {
        if (!item) return FALSE;
        ExpandAncestors(tree, id);
        if (!(st = Tree(tree)) || !(item = FindById(*st, id)) || !IsShown(*st, item)) return FALSE;
        RebuildRows(*st);
        // Near the end of the tree the item may land lower than the top, as ScrollTo keeps the
        // last page full.
        ScrollTo(tree, item->row, st->hpos);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Returns the list that was set before. The tree does not destroy either list; they stay the
// caller's.
LRESULT SetImageList(HWND tree, TreeState& st, WPARAM which, HIMAGELIST images)
{
    HIMAGELIST* slot = nullptr;
    if (which == static_cast<WPARAM>(TVSIL_NORMAL)) slot = &st.normalImages;
    if (which == static_cast<WPARAM>(TVSIL_STATE)) slot = &st.stateImages;
    if (!slot) return 0;
    HIMAGELIST old = *slot;
    *slot = images;
    // Image sizes enter both the text positions and the default row height.
    st.widestDirty = true;
    Changed(tree);
    return reinterpret_cast<LRESULT>(old);
}

// Returns the value stored before, which is CLR_NONE when none was set; the two get messages
// return the colour actually used. Storing CLR_NONE goes back to the system colour.
LRESULT SetColour(HWND tree, COLORREF& slot, LPARAM lp)
{
    const COLORREF shown = slot;
    slot = static_cast<COLORREF>(lp);
    InvalidateAll(tree);
    return static_cast<LRESULT>(shown);
}

LRESULT TreeProc(HWND tree, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(tree);
    if (!w) return 0;
    // The state is made by whichever message comes first, so the code below can count on it.
    if (!w->control) w->control = std::make_unique<TreeState>();
    TreeState* st = Tree(tree);
    if (!st) return DefWindowProcW(tree, msg, wp, lp);
    // Left out while the window is being created or destroyed, when the bars need no update.
    if (msg != WM_CREATE && msg != WM_NCCREATE && msg != WM_DESTROY && msg != WM_NCDESTROY) {
        Sync(tree);
        if (!(st = Tree(tree))) return 0;
    }
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        RelayToTip(tree, msg, wp, lp);
        if (!(st = Tree(tree))) return 0;
    }
    switch (msg) {
    case WM_CREATE: Sync(tree); return 0;
    case WM_DESTROY:
        st->pressing = false;
        if (const HWND tip = st->tip) {
            // Forgotten before it is destroyed, so that code running during the destruction does
            // not find a window on its way out.
            st->tip = nullptr;
            DestroyWindow(tip);
            if (!(st = Tree(tree))) return 0;
        }
        // Deletes everything while the parent can still be told, so it gets TVN_DELETEITEMW for
        // the items that are left.
        DeleteBranch(tree, 0, true);
        return 0;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        if (nm && nm->code == TTN_GETDISPINFOW) return TipText(tree, reinterpret_cast<NMTTDISPINFOW*>(nm));
        return 0;
    }
    case WM_SIZE: Changed(tree); return 0;
    case WM_SETFONT:
        // The default procedure stores the font. The redraw flag is withheld from it, because the
        // texts must be measured again before anything is painted.
        DefWindowProcW(tree, msg, wp, 0);
        for (auto& [id, item] : st->items) item->textWidth = -1;
        st->widestDirty = true;
        UpdateBars(tree);
        if (LOWORD(lp)) InvalidateAll(tree);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        st->focused = msg == WM_SETFOCUS;
        InvalidateAll(tree);
        return 0;
    case WM_ENABLE: InvalidateAll(tree); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Claims the erasing without doing it; PaintTree fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        // A non-zero wParam is a device context supplied by the sender, painted into without
        // BeginPaint.
        if (wp) {
            PaintTree(tree, reinterpret_cast<HDC>(wp), true);
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(tree, &ps);
        if (dc) PaintTree(tree, dc, false);
        EndPaint(tree, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: ButtonDown(tree, msg, lp); return 0;
    case WM_LBUTTONUP: ButtonUp(tree, false); return 0;
    case WM_RBUTTONUP: ButtonUp(tree, true); return 0;
    case WM_MOUSEMOVE: MouseMove(tree, lp); return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so the release will not arrive here and the press
        // is over.
        if (reinterpret_cast<HWND>(lp) != tree) st->pressing = false;
        return 0;
    case WM_MOUSEWHEEL: Wheel(tree, wp); return 0;
    case WM_VSCROLL: ScrollBarMessage(tree, SB_VERT, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_HSCROLL: ScrollBarMessage(tree, SB_HORZ, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_KEYDOWN: KeyDown(tree, wp); return 0;
    case WM_CHAR: return 0;
    // ---- TVM_ messages ----
    case TVM_INSERTITEMW: return InsertItem(tree, reinterpret_cast<const TVINSERTSTRUCTW*>(lp));
    case TVM_DELETEITEM: return DeleteItem(tree, reinterpret_cast<HTREEITEM>(lp));
    case TVM_EXPAND: {
        Item* item = Find(*st, reinterpret_cast<HTREEITEM>(lp));
        return item && Expand(tree, item->handle, static_cast<UINT>(wp)) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: return ItemRect(tree, *st, reinterpret_cast<RECT*>(lp), wp != 0);
    case TVM_GETCOUNT: return static_cast<LRESULT>(st->items.size());
    case TVM_GETINDENT: return st->indent;
    case TVM_SETINDENT:
        // The value is read as signed, so a negative indent becomes 0.
        st->indent = std::clamp(ToInt(static_cast<LONG_PTR>(wp)), 0, kMaxIndent);
        st->widestDirty = true;
        Changed(tree);
        return TRUE;
    case TVM_GETIMAGELIST:
        if (wp == static_cast<WPARAM>(TVSIL_NORMAL)) return reinterpret_cast<LRESULT>(st->normalImages);
        if (wp == static_cast<WPARAM>(TVSIL_STATE)) return reinterpret_cast<LRESULT>(st->stateImages);
        return 0;
    case TVM_SETIMAGELIST: return SetImageList(tree, *st, wp, reinterpret_cast<HIMAGELIST>(lp));
    case TVM_GETNEXTITEM: return NextItem(*st, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp));
    case TVM_SELECTITEM: return SelectItem(tree, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp));
    case TVM_GETITEMW: return GetItem(*st, reinterpret_cast<TVITEMW*>(lp));
    case TVM_SETITEMW: return SetItem(tree, reinterpret_cast<const TVITEMW*>(lp));
    case TVM_GETITEMSTATE: {
        Item* item = Find(*st, reinterpret_cast<HTREEITEM>(wp));
        return item ? static_cast<LRESULT>(StateOfItem(*st, *item) & static_cast<UINT>(lp)) : 0;
    }
    case TVM_GETVISIBLECOUNT: return PageRows(tree, *st);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!info) return 0;
        info->hItem = HandleOf(HitTest(tree, *st, info->pt, &info->flags));
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
        HTREEITEM parent = reinterpret_cast<HTREEITEM>(lp);
        PFNTVCOMPARE compare = nullptr;
        LPARAM value = 0;
        if (msg == TVM_SORTCHILDRENCB) {
            const auto* sort = reinterpret_cast<const TVSORTCB*>(lp);
            // Without a compare function this fails; it does not fall back to sorting by text.
            if (!sort || !sort->lpfnCompare) return FALSE;
            parent = sort->hParent;
            compare = sort->lpfnCompare;
            value = sort->lParam;
        }
        Item* p = ParentOf(*st, parent);
        if (!p) return FALSE;
        // The root is passed on as 0, which is how SortOne names it.
        return SortChildren(tree, p == &st->root ? 0 : p->handle, wp != 0, compare, value);
    }
    case TVM_ENSUREVISIBLE: {
        Item* item = Find(*st, reinterpret_cast<HTREEITEM>(lp));
        if (!item) return FALSE;
        EnsureVisible(tree, item->handle);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        // The old height is worked out before the change, as it is the answer to the message.
        const int old = ItemHeight(tree, *st);
        const int asked = ToInt(static_cast<LONG_PTR>(wp));
        // Anything below 1 goes back to the height derived from font and images.
        st->heightAsked = asked < 1 ? -1 : std::min(asked, kMaxItemHeight);
        Changed(tree);
        return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(tree, *st);
    case TVM_SETBKCOLOR: return SetColour(tree, st->bk, lp);
    case TVM_SETTEXTCOLOR: return SetColour(tree, st->text, lp);
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(BkColour(*st));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(TextColour(*st));
    default: return DefWindowProcW(tree, msg, wp, lp);
    }
}

}  // namespace

// Must have run before a window of this class can be created.
void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEWW, &TreeProc, IDC_ARROW); }

}  // namespace plat::ui::controls
