// The system list view (see list_view.h). The layout of this file: the state of a list, its
// geometry per view, the scroll bars and the header's place, the notifications, item states and
// selection, the items and columns, painting, the mouse and the keyboard, the procedure.
//
// Every notification may run code of the parent that sends the list messages, deletes items or
// destroys the window: after each one the state is looked up again (List(list)) and indexes are
// checked against the items as they are then.
#include "platform/ui/controls/list_view.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace plat::ui::controls {
namespace {

constexpr int kCellPadX = 6;         // a sub-item's text from its column's sides
constexpr int kLabelPadX = 2;        // the label's text inside its highlight
constexpr int kIconGap = 2;          // around an image in a cell
constexpr int kWheelRows = 3;        // rows a wheel notch scrolls
constexpr int kReportLine = 16;      // pixels a sideways line scrolls the report
constexpr int kMaxWidth = 1 << 20;   // the widest column
constexpr int kCellWidth = 150;      // a list view column, a small-icon cell
constexpr int kIconCellWidth = 76;   // the narrowest large-icon cell
constexpr int kStoreSubItems = 256;  // sub-items of a list without columns

// One text and image of a row. The default image I_IMAGENONE is negative, which DrawImage takes as
// nothing to draw, so a cell made by a resize shows blank.
struct Cell {
    std::u16string text;
    int image = I_IMAGENONE;
};

// One row. The vector starts with one cell and neither column removal nor sorting takes that one
// away, so cells[0] is read without a check. Higher indexes need a size check, because a row holds
// just the sub-items that were set and may be shorter than the column count.
struct Item {
    std::vector<Cell> cells = std::vector<Cell>(1);  // [0] the label; grows as sub-items are set
    // Sixteen bits are kept: the LVIS_ flags, with the state image number in bits 12 to 15.
    // SetState cuts its mask to this range.
    UINT state = 0;
    LPARAM lParam = 0;
    int indent = 0;
};

// The list's own record of a column. Its order matches the header's items, so index c means the
// same column in both, and insertion and removal must touch both.
struct Column {
    int fmt = LVCFMT_LEFT;
    int width = 0;  // used only while the header is not there
};

// Everything one list window remembers. ListProc creates it on the first message and the window
// holds it, so it goes when the window goes. A pointer to it is good until the parent next runs
// code; after that List(list) must be asked again and may give null.
struct ListState : detail::ControlState {
    std::vector<Item> items;
    std::vector<Column> columns;
    HWND header = nullptr;
    HIMAGELIST normalImages = nullptr;  // the caller's, as the two below
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF textBk = GetSysColor(COLOR_WINDOW);
    DWORD ex = 0;
    DWORD layoutStyle = 0;  // the style bits the layout was made for
    // False forces the next Sync to redo the header's style and the layout even though the window
    // style is the same. That Sync also puts both scroll positions back to zero.
    bool laidOut = false;
    int vpos = 0;  // report, list: the first row; icon views: the first row of cells
    int hpos = 0;  // report: pixels; list view: the first column
    // Index of the item that carries LVIS_FOCUSED, or -1. SetState writes it along with the bit;
    // insertions, deletions and sorting move it so that it stays with its item.
    int focus = -1;
    // The fixed end of a Shift range, or -1. SelectOnly and Ctrl clicks move it, SelectRange
    // leaves it, so repeated Shift clicks grow and shrink the range from the same item.
    int mark = -1;
    // The item under the pointer while LVS_EX_TRACKSELECT is on, or -1. WM_MOUSEHOVER selects this
    // one.
    int hot = -1;
    int hoverTime = -1;  // -1: the system's
    int listWidth = 0;   // LVM_SETCOLUMNWIDTH 0 in the list view; 0: kCellWidth
    bool focused = false;
    // A press on the list that is still held.
    bool pressing = false;
    bool pressRight = false;
    bool selectOnRelease = false;  // a press on one of several selected items selects it alone at release
    int pressItem = -1;            // LVM_HITTEST's item
    int pressCellItem = -1;        // LVM_SUBITEMHITTEST's item and sub-item, for NM_CLICK
    int pressSub = -1;
    POINT pressPoint{0, 0};
    // Set while UpdateBars runs. A bar that appears resizes the client area and the WM_SIZE that
    // follows asks for UpdateBars again; with the flag set that inner call returns at once.
    bool inBars = false;
    bool tellingDeletion = false;  // an LVN_DELETE... notification is being sent
    // The font that lineHeight was measured with; another handle makes LineHeightOf measure again.
    HFONT heightFont = nullptr;
    int lineHeight = 0;
};

// Null once the window or its state is gone, which callers test for after notifications.
ListState* List(HWND hwnd) { return StateOf<ListState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
// The mask leaves one of four values: icon, report, small icon or list. Code that tests for the
// report and the list can therefore treat what remains as the two icon views.
DWORD ViewOf(HWND hwnd) { return StyleOf(hwnd) & LVS_TYPEMASK; }
int Count(const ListState& st) { return static_cast<int>(st.items.size()); }
bool Valid(const ListState& st, int i) { return i >= 0 && i < Count(st); }
// Limits instead of truncating: 3,000,000,000 becomes 2,147,483,647, where a plain cast would give
// a negative number. Positions are worked out in long long and pass through here at the end.
int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
// A signed index from wParam; values beyond int are out of range, not wrapped onto an item.
int IndexOf(WPARAM wp) { return ToInt(static_cast<LONG_PTR>(wp)); }
int ClampWidth(int w) { return std::clamp(w, 0, kMaxWidth); }
// The macros read signed halves, so a pointer left of or above the window during capture gives
// negative coordinates, not values near 65535.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
// Right and bottom edges are outside. Neighbouring cells thus share no point, and a rectangle of
// zero width contains none, which is how an absent icon is left out of hit testing.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
Item& ItemAt(ListState& st, int i) { return st.items[static_cast<std::size_t>(i)]; }
const Item& ItemAt(const ListState& st, int i) { return st.items[static_cast<std::size_t>(i)]; }

std::u16string TextIn(const char16_t* s)
{
    // LPSTR_TEXTCALLBACKW is a marker value, not an address, so it has to be caught before the
    // string is read. Both it and null are stored as an empty text.
    if (!s || s == LPSTR_TEXTCALLBACKW) return {};
    return s;
}

int CopyText(const std::u16string& text, char16_t* out, int capacity)
{
    if (!out || out == LPSTR_TEXTCALLBACKW || capacity <= 0) return 0;
    // The capacity counts the terminator. A text of 5 units with room for 4 copies 3 units and
    // then the zero, and the answer is 3.
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy(text.begin(), text.begin() + n, out);
    out[n] = 0;
    return n;
}

SIZE ImageSize(HIMAGELIST list)
{
    // Without an image list both sizes stay 0, and the layout code reads a zero width as no room
    // to reserve.
    int cx = 0;
    int cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

int TextWidth(HDC dc, const std::u16string& text)
{
    // Measures with whatever font is selected into the context, so callers select the list's or
    // the header's font first.
    SIZE s{0, 0};
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

// ---- geometry ------------------------------------------------------------------------------------
struct Span {
    long long left = 0;  // content coordinates (before the sideways scroll)
    int width = 0;
};

// What one layout of the list needs, gathered once per paint, hit test or scroll.
struct Geo {
    // The fields used as divisors start at 1 or more, so a Geo that has not been filled for a view
    // can still be divided by. Spans are in content coordinates: scrolling does not make them
    // stale, but a change of size, columns, images, font or view does.
    DWORD view = LVS_REPORT;
    RECT client{0, 0, 0, 0};
    int top = 0;   // where the rows start (under the header)
    int rowH = 1;  // report and list rows, small-icon cells
    int cellW = kCellWidth;
    int cellH = 1;
    int perColumn = 1;  // list view
    int perRow = 1;     // icon views
    SIZE smallSize{0, 0};
    SIZE normalSize{0, 0};
    SIZE stateSize{0, 0};
    std::vector<Span> spans;
    long long total = 0;  // the columns' width
};

int LineHeightOf(HWND list, ListState& st)
{
    const HFONT font = FontOf(list);
    // A font handle that differs from the remembered one, or no usable height yet, leads to a new
    // measurement. Otherwise the height is reused, as MakeGeo asks for it on each paint, hit test
    // and scroll.
    if (font != st.heightFont || st.lineHeight <= 0) {
        st.heightFont = font;
        st.lineHeight = LineHeight(font);
    }
    return st.lineHeight;
}

int ColumnWidth(const ListState& st, int c)
{
    // The header is the authority on widths while it exists, since the user can drag its dividers
    // without the list's record being written. The stored width serves when there is no header or
    // it does not answer. The index must be a valid column: the fallback does not check it.
    if (IsWindow(st.header)) {
        HDITEMW hi{};
        hi.mask = HDI_WIDTH;
        if (SendMessageW(st.header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi)))
            return ClampWidth(hi.cxy);
    }
    return st.columns[static_cast<std::size_t>(c)].width;
}

// Where the rows start: under the header's bottom edge while it shows.
int ItemsTop(HWND list, const ListState& st)
{
    if (ViewOf(list) != LVS_REPORT) return 0;
    const detail::Window* h = detail::Find(st.header);
    // The header's own WS_VISIBLE bit is read, not whether it can be seen on screen. A list inside
    // a hidden parent is therefore laid out with its header already counted.
    if (!h || !(GetWindowLongW(st.header, GWL_STYLE) & WS_VISIBLE)) return 0;
    return std::max(0, h->rect.y() + h->rect.height());
}

// Collects the view, sizes and column places from the window, the image lists and the header.
// Beyond the cached line height it changes nothing in the state. In the report it sends the header
// a message per column, so it is built once and passed along.
Geo MakeGeo(HWND list, ListState& st)
{
    Geo g;
    g.view = ViewOf(list);
    g.client = ClientRect(list);
    const int line = LineHeightOf(list, st);
    g.smallSize = ImageSize(st.smallImages);
    g.normalSize = ImageSize(st.normalImages);
    g.stateSize = ImageSize(st.stateImages);
    // The tallest of text, small image and state image decides. A 16-pixel line with 16-pixel
    // images gives max(18, 17, 1, 1) = 18; images of 32 pixels give 33. The last 1 keeps the
    // divisions by rowH valid.
    g.rowH = std::max({line + 2, static_cast<int>(g.smallSize.cy) + 1, static_cast<int>(g.stateSize.cy) + 1, 1});
    // The list view and the small-icon view both use this width; the large-icon branch below
    // replaces it.
    g.cellW = st.listWidth > 0 ? st.listWidth : kCellWidth;
    g.cellH = g.rowH;
    if (g.view == LVS_REPORT) {
        g.top = ItemsTop(list, st);
        // Running sum of the widths: columns of 100, 50 and 80 start at 0, 100 and 150, and the
        // total is 230.
        long long x = 0;
        for (int c = 0; c < static_cast<int>(st.columns.size()); ++c) {
            const int w = ColumnWidth(st, c);
            g.spans.push_back(Span{x, w});
            x += w;
        }
        g.total = x;
    } else if (g.view == LVS_LIST) {
        // Whole rows that fit: a client height of 200 with 18-pixel rows gives 11. A window lower
        // than one row still gets one, as the item's place is found by dividing by this number.
        g.perColumn = std::max(1, static_cast<int>(g.client.bottom) / g.rowH);
    } else if (g.view == LVS_ICON) {
        g.cellW = std::max(kIconCellWidth, static_cast<int>(g.normalSize.cx) + 16);
        // Image, one text line and 12 pixels for the gaps: 32-pixel images with a 16-pixel line
        // make cells 60 high. Their width is 76 then, because 32 + 16 stays below the minimum, and
        // a client width of 400 holds 5 of them.
        g.cellH = static_cast<int>(g.normalSize.cy) + line + 12;
        g.perRow = std::max(1, static_cast<int>(g.client.right) / g.cellW);
    } else {
        g.perRow = std::max(1, static_cast<int>(g.client.right) / g.cellW);
    }
    return g;
}

// The parts of an item as it lies now (client coordinates).
struct Parts {
    // With more than one column this is wider than cell0, which covers the first column alone.
    RECT bounds{0, 0, 0, 0};  // report: the whole row
    RECT stateIcon{0, 0, 0, 0};
    RECT icon{0, 0, 0, 0};
    RECT label{0, 0, 0, 0};  // report: the rest of the first column's cell
    RECT cell0{0, 0, 0, 0};  // report: the first column's cell
};

RECT MakeRect(long long l, long long t, long long r, long long b)
{
    return RECT{ToInt(l), ToInt(t), ToInt(r), ToInt(b)};
}

// The report's images and label inside the first cell [left, right) of a row [top, bottom).
void LayOutFirstCell(const Geo& g, const Item& item, long long left, long long right, long long top, long long bottom,
                     Parts& p)
{
    // Places are handed out from left to right, and x is the next free pixel. With left 0, indent
    // 1, 16-pixel small and state images and a state image set: x starts at 2 + 16 = 18, the state
    // image takes 18 to 34, the small image 34 to 50, and the label starts at 52.
    long long x = left + kIconGap + static_cast<long long>(std::max(0, item.indent)) * g.smallSize.cx;
    const long long mid = (top + bottom) / 2;
    // Bits 12 to 15 hold the number: state 0x2000 gives 2. Zero means no state image, and the
    // painters subtract 1 to get the index in the image list.
    const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (g.stateSize.cx > 0 && stateImage > 0) {
        p.stateIcon =
            MakeRect(x, mid - g.stateSize.cy / 2, x + g.stateSize.cx, mid - g.stateSize.cy / 2 + g.stateSize.cy);
        x += g.stateSize.cx;
    } else {
        // An empty rectangle, but at the right x: ItemRect takes the smaller left edge of the two
        // icons as the start of the selection, so this must not stay at 0.
        p.stateIcon = MakeRect(x, top, x, bottom);
    }
    // Room is kept whenever the list has small images, even for an item without one, so that
    // labels at the same indentation line up.
    if (g.smallSize.cx > 0) {
        p.icon = MakeRect(x, mid - g.smallSize.cy / 2, x + g.smallSize.cx, mid - g.smallSize.cy / 2 + g.smallSize.cy);
        x += g.smallSize.cx + kIconGap;
    } else {
        p.icon = MakeRect(x, top, x, bottom);
    }
    // In a column too narrow for its images x has already passed the right edge. The limit makes
    // the label empty instead of giving it a left edge beyond its right one.
    p.label = MakeRect(std::min(x, right), top, right, bottom);
}

// Places item i for given scroll positions. The index must be valid, but the item need not be in
// view: what is scrolled away gets coordinates outside the client area, which callers compare with
// the clip or hand to the parent.
Parts PartsOf(const Geo& g, const ListState& st, int i, int vpos, int hpos)
{
    Parts p;
    const Item& item = ItemAt(st, i);
    if (g.view == LVS_REPORT) {
        // Computed in long long because the index times the row height can pass the int range in a
        // long list; MakeRect then limits the result.
        const long long top = g.top + static_cast<long long>(i - vpos) * g.rowH;
        const long long left = -static_cast<long long>(hpos);
        p.bounds = MakeRect(left, top, left + g.total, top + g.rowH);
        const long long right0 = g.spans.empty() ? left : left + g.spans[0].width;
        p.cell0 = MakeRect(left, top, right0, top + g.rowH);
        LayOutFirstCell(g, item, left, right0, top, top + g.rowH, p);
        return p;
    }
    if (g.view == LVS_LIST) {
        // Items run down a column and then on to the next. With 11 rows per column, item 25 is in
        // column 2, row 3; with hpos 1 and a width of 150 it lies at x 150, and at y 54 when rows
        // are 18 high.
        const long long col = i / g.perColumn - static_cast<long long>(hpos);
        const long long x = col * g.cellW;
        const long long y = static_cast<long long>(i % g.perColumn) * g.rowH;
        p.bounds = MakeRect(x, y, x + g.cellW, y + g.rowH);
        p.cell0 = p.bounds;
        LayOutFirstCell(g, item, x, x + g.cellW, y, y + g.rowH, p);
        return p;
    }
    // Items run across and then down. With 5 cells per row, item 13 is in row 2, column 3; with
    // vpos 1 and cells of 76 by 60 it lies at x 228, y 60.
    const long long row = i / g.perRow - static_cast<long long>(vpos);
    const long long x = static_cast<long long>(i % g.perRow) * g.cellW;
    const long long y = row * g.cellH;
    p.bounds = MakeRect(x, y, x + g.cellW, y + g.cellH);
    p.cell0 = p.bounds;
    if (g.view == LVS_SMALLICON) {
        LayOutFirstCell(g, item, x, x + g.cellW, y, y + g.cellH, p);
        return p;
    }
    // Centres the image in its cell: 32 pixels in a cell of 76 start 22 from the left.
    const long long ix = x + (g.cellW - g.normalSize.cx) / 2;
    p.icon = MakeRect(ix, y + kIconGap, ix + g.normalSize.cx, y + kIconGap + g.normalSize.cy);
    // The large-icon view has no state image. The empty rectangle keeps HitTest from finding one,
    // and PaintIconItem skips it too.
    p.stateIcon = MakeRect(ix, y, ix, y);
    p.label =
        MakeRect(x + kIconGap, y + kIconGap * 2 + g.normalSize.cy, x + g.cellW - kIconGap, y + g.cellH - kIconGap);
    return p;
}

Parts PartsOf(const Geo& g, const ListState& st, int i) { return PartsOf(g, st, i, st.vpos, st.hpos); }

// A sub-item's cell in the report (client coordinates).
RECT CellRect(const Geo& g, const ListState& st, int i, int c)
{
    // Uses the report's spans, so it is for the report view and for a column below spans.size();
    // neither is checked here.
    const long long top = g.top + static_cast<long long>(i - st.vpos) * g.rowH;
    const long long left = g.spans[static_cast<std::size_t>(c)].left - st.hpos;
    return MakeRect(left, top, left + g.spans[static_cast<std::size_t>(c)].width, top + g.rowH);
}

// ---- scrolling ---------------------------------------------------------------------------------
struct Extent {
    int vCount = 0;  // rows (report, icon views)
    int vPage = 1;
    int hCount = 0;  // report: pixels; list view: columns
    int hPage = 1;
};

// Counts content and page in the units that vpos and hpos use in this view. An axis the view does
// not scroll keeps a count of 0 and a page of 1, which holds its position at 0 and leaves its bar
// nothing to scroll. Pages count whole rows, so the last page shows its last row in full.
Extent ExtentOf(const Geo& g, const ListState& st)
{
    Extent e;
    const int count = Count(st);
    const int width = std::max(0, static_cast<int>(g.client.right));
    const int height = std::max(0, static_cast<int>(g.client.bottom));
    if (g.view == LVS_REPORT) {
        e.vCount = count;
        e.vPage = std::max(1, (height - g.top) / g.rowH);
        e.hCount = ToInt(g.total);
        e.hPage = std::max(1, width);
    } else if (g.view == LVS_LIST) {
        // Rounds up, so a column that is partly filled counts: 25 items at 11 per column make (25
        // + 10) / 11 = 3.
        e.hCount = (count + g.perColumn - 1) / g.perColumn;
        e.hPage = std::max(1, width / g.cellW);
    } else {
        e.vCount = (count + g.perRow - 1) / g.perRow;
        e.vPage = std::max(1, height / g.cellH);
    }
    return e;
}

void ClampPositions(const Extent& e, ListState& st, bool noScroll)
{
    if (noScroll) {
        st.vpos = 0;
        st.hpos = 0;
        return;
    }
    // The furthest position still fills the page: 50 rows with 10 on a page stop at 40. When items
    // are deleted or the window grows, a position beyond that is pulled back here.
    st.vpos = std::clamp(st.vpos, 0, std::max(0, e.vCount - e.vPage));
    st.hpos = std::clamp(st.hpos, 0, std::max(0, e.hCount - e.hPage));
}

// The header over the report's columns: where its HDM_LAYOUT answer puts it, moved sideways with
// the rows; shown only in the report without LVS_NOCOLUMNHEADER.
void LayOutHeader(HWND list)
{
    ListState* st = List(list);
    if (!st || !IsWindow(st->header)) return;
    const HWND header = st->header;
    const bool report = ViewOf(list) == LVS_REPORT;
    const bool show = report && !(StyleOf(list) & LVS_NOCOLUMNHEADER);
    if (report) {
        const RECT c = ClientRect(list);
        // The area starts at minus the scroll offset, so the header is placed as far to the left
        // as the report's cells are and its captions stay above their columns.
        RECT area{-st->hpos, 0, c.right, c.bottom};
        WINDOWPOS pos{};
        HDLAYOUT layout{&area, &pos};
        if (SendMessageW(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)) && IsWindow(header))
            SetWindowPos(header, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The messages above may have ended the header, so the handle is tested again before its style
    // is read.
    if (!IsWindow(header)) return;
    const bool shown = (GetWindowLongW(header, GWL_STYLE) & WS_VISIBLE) != 0;
    // Acts on a real change alone: showing or hiding the header moves the start of the rows, and
    // the whole list has to be painted anew.
    if (show != shown) {
        ShowWindow(header, show ? SW_SHOWNA : SW_HIDE);
        InvalidateRect(list, nullptr, FALSE);
    }
}

// The window's scroll bars for the items as they are now (bars that come or go change the client
// area, so it is done again until the area stays), then the header's place.
void UpdateBars(HWND list)
{
    ListState* st = List(list);
    if (!st || st->inBars) return;
    st->inBars = true;
    // A vertical bar takes width, which may call for a horizontal bar, which takes height and may
    // change the vertical one again. The loop ends once the client size stays the same, and after
    // three passes in any case, so an area that flips between two sizes cannot hold it forever.
    for (int pass = 0; pass < 3; ++pass) {
        LayOutHeader(list);  // the rows start under it
        st = List(list);
        if (!st) return;
        const RECT before = ClientRect(list);
        const Geo g = MakeGeo(list, *st);
        const Extent e = ExtentOf(g, *st);
        const bool noScroll = (StyleOf(list) & LVS_NOSCROLL) != 0;
        // Positions are corrected before the bars are written, so that the thumb and the rows
        // agree after items were removed.
        ClampPositions(e, *st, noScroll);
        if (noScroll) {
            ShowScrollBar(list, SB_BOTH, FALSE);
        } else {
            // Copied out because setting the first bar can bring messages back into this window;
            // the second bar is then filled from the copies and not through the old pointer.
            const int vpos = st->vpos;
            const int hpos = st->hpos;
            // The range is 0 to count - 1 with the page given, so the bar stops at count - page:
            // 50 rows and a page of 10 give a maximum of 49 and a last position of 40, the same
            // limit as in ClampPositions.
            SCROLLINFO v{sizeof(SCROLLINFO),
                         SIF_RANGE | SIF_PAGE | SIF_POS,
                         0,
                         std::max(0, e.vCount - 1),
                         static_cast<UINT>(e.vPage),
                         vpos,
                         0};
            SetScrollInfo(list, SB_VERT, &v, TRUE);
            SCROLLINFO h{sizeof(SCROLLINFO),
                         SIF_RANGE | SIF_PAGE | SIF_POS,
                         0,
                         std::max(0, e.hCount - 1),
                         static_cast<UINT>(e.hPage),
                         hpos,
                         0};
            SetScrollInfo(list, SB_HORZ, &h, TRUE);
        }
        const RECT after = ClientRect(list);
        if (after.right == before.right && after.bottom == before.bottom) break;
    }
    // The state is looked up anew, as a message from the bars may have ended it. The flag has to
    // be cleared on this path, or later calls would return without doing anything.
    if ((st = List(list))) st->inBars = false;
    // Once more with the final width and the corrected hpos, since the last pass may have changed
    // both after it placed the header.
    LayOutHeader(list);
}

// The one way to move the list for the mouse, the keys, the bars and the messages. Callers may
// pass positions out of range: they are limited here, and a request that ends where the list
// already is causes no painting.
void ScrollTo(HWND list, int vpos, int hpos)
{
    ListState* st = List(list);
    if (!st || (StyleOf(list) & LVS_NOSCROLL)) return;
    const Geo g = MakeGeo(list, *st);
    const Extent e = ExtentOf(g, *st);
    const int oldV = st->vpos;
    const int oldH = st->hpos;
    st->vpos = vpos;
    st->hpos = hpos;
    ClampPositions(e, *st, false);
    if (st->vpos == oldV && st->hpos == oldH) return;
    InvalidateRect(list, nullptr, FALSE);
    UpdateBars(list);
}

void EnsureVisible(HWND list, int i, bool partialOk)
{
    ListState* st = List(list);
    if (!st || !Valid(*st, i)) return;
    const Geo g = MakeGeo(list, *st);
    const Extent e = ExtentOf(g, *st);
    if (g.view == LVS_REPORT || g.view == LVS_ICON || g.view == LVS_SMALLICON) {
        // Row and unit follow the view: an item is a row of its own in the report, while the icon
        // views scroll by rows of cells, so item 13 at 5 per row is row 2.
        const int row = g.view == LVS_REPORT ? i : i / g.perRow;
        const int unit = g.view == LVS_REPORT ? g.rowH : g.cellH;
        const int room = std::max(0, static_cast<int>(g.client.bottom) - g.top);
        // Rows that show at least in part, rounded up: 185 pixels with 18-pixel rows give (185 +
        // 17) / 18 = 11, where a page has 10. With partialOk the eleventh row counts as visible
        // and nothing scrolls.
        const int shownPartly = (room + unit - 1) / unit;
        int v = st->vpos;
        if (row < v) {
            v = row;
        } else if (row >= v + e.vPage && !(partialOk && row < v + shownPartly)) {
            // The least movement that brings the row in at the bottom: row 25 with a page of 10
            // makes row 16 the first, and 16 to 25 are shown.
            v = row - e.vPage + 1;
        }
        ScrollTo(list, v, st->hpos);
    } else {
        // The list view scrolls by whole columns, so it is the item's column that has to be
        // between hpos and the last column of the page.
        const int col = i / g.perColumn;
        int h = st->hpos;
        if (col < h) h = col;
        if (col >= h + e.hPage) h = col - e.hPage + 1;
        ScrollTo(list, st->vpos, h);
    }
}

// The view or the header styles changed (SetWindowLong sends nothing): the layout follows.
void Sync(HWND list)
{
    ListState* st = List(list);
    // Until Create has stored the header there is nothing to lay out.
    if (!st || !st->header) return;
    const DWORD style = StyleOf(list) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | LVS_NOSCROLL);
    if (st->laidOut && style == st->layoutStyle) return;
    // The positions mean different things in different views: hpos 300 is pixels in the report but
    // would be the 300th column in the list view. A change of view therefore starts at the
    // beginning again.
    if (!st->laidOut || ((style ^ st->layoutStyle) & LVS_TYPEMASK)) {
        st->vpos = 0;
        st->hpos = 0;
    }
    // Recorded before the header and the bars are touched. Messages they send back pass through
    // Sync as well, and find the style already taken over instead of starting the same work again.
    st->laidOut = true;
    st->layoutStyle = style;
    if (IsWindow(st->header)) {
        const DWORD old = static_cast<DWORD>(GetWindowLongW(st->header, GWL_STYLE));
        // Takes away just the bits the list decides and sets them again from its own styles, so
        // the header keeps the other styles it was created with.
        DWORD next = old & ~(HDS_BUTTONS | HDS_HIDDEN | HDS_DRAGDROP);
        if (!(style & LVS_NOSORTHEADER)) next |= HDS_BUTTONS;
        if (style & LVS_NOCOLUMNHEADER) next |= HDS_HIDDEN;
        if (st->ex & LVS_EX_HEADERDRAGDROP) next |= HDS_DRAGDROP;
        if (next != old) SetWindowLongW(st->header, GWL_STYLE, static_cast<LONG>(next));
    }
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
}

// ---- notifications -----------------------------------------------------------------------------
LRESULT Notify(HWND list, NMHDR* hdr, UINT code)
{
    // Fills in the common part and sends WM_NOTIFY. The header struct has to be the first member
    // of the larger one, because the parent casts the pointer back to the full type. Without a
    // parent the answer is 0, which callers read as no objection.
    detail::Window* w = detail::Find(list);
    if (!w || !IsWindow(w->parent)) return 0;
    hdr->hwndFrom = list;
    hdr->idFrom = static_cast<UINT_PTR>(w->id);
    hdr->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(hdr));
}

// Starts a notification for item i and takes lParam along, so the parent can tell which of its
// objects is meant. An index outside the items, such as -1 for the list as a whole, gives lParam
// 0.
NMLISTVIEW Note(const ListState& st, int i)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    if (Valid(st, i)) nm.lParam = ItemAt(st, i).lParam;
    return nm;
}

UINT KeyFlags()
{
    // GetKeyState is negative while a key is down, as of the message being handled.
    UINT f = 0;
    if (GetKeyState(VK_MENU) < 0) f |= LVKF_ALT;
    if (GetKeyState(VK_CONTROL) < 0) f |= LVKF_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0) f |= LVKF_SHIFT;
    return f;
}

// Serves clicks, double clicks and activation. The item may be -1, for a click on empty space: the
// notification is still sent, with lParam 0.
LRESULT NotifyItemActivate(HWND list, UINT code, int item, int sub, POINT at)
{
    ListState* st = List(list);
    if (!st) return 0;
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = at;
    if (Valid(*st, item)) nm.lParam = ItemAt(*st, item).lParam;
    nm.uKeyFlags = KeyFlags();
    return Notify(list, &nm.hdr, code);
}

void InvalidateItem(HWND list, int i)
{
    ListState* st = List(list);
    if (!st || !Valid(*st, i)) return;
    const Geo g = MakeGeo(list, *st);
    RECT r = PartsOf(g, *st, i).bounds;
    // Across the whole client width rather than the row's bounds, which end at the last column or
    // lie partly outside after sideways scrolling.
    if (g.view == LVS_REPORT) {
        r.left = 0;
        r.right = g.client.right;
    }
    InvalidateRect(list, &r, FALSE);
}

// ---- item states and the selection -----------------------------------------------------------
bool SetState(HWND list, int i, UINT value, UINT mask);

void DropOthers(HWND list, int keep, UINT bit)
{
    // Goes by index and looks the state and the count up in each round, because a handler of
    // SetState's notifications may delete items or destroy the window. With keep -1 no item is
    // spared. An item whose change the parent refuses keeps the bit and the loop goes on.
    for (int j = 0;; ++j) {
        ListState* st = List(list);
        if (!st || j >= Count(*st)) return;
        if (j != keep && (ItemAt(*st, j).state & bit)) SetState(list, j, 0, bit);
    }
}

// Changes the bits of `mask` of item i to those of `value`: LVN_ITEMCHANGING first (a non-zero
// answer refuses), then LVN_ITEMCHANGED. One item has the focus, and with LVS_SINGLESEL one is
// selected: the others let go first. False when refused or when the item is gone.
bool SetState(HWND list, int i, UINT value, UINT mask)
{
    // Bits above the low sixteen are dropped, so no state beyond what Item holds is stored or
    // reported.
    mask &= 0xFFFF;
    ListState* st = List(list);
    if (!st || !Valid(*st, i)) return false;
    const UINT old = ItemAt(*st, i).state;
    // Bits outside the mask stay: state 0x1 with value 0x2 and mask 0x3 becomes 0x2, but with mask
    // 0x2 it becomes 0x3. If nothing would change, the call succeeds without notifying.
    const UINT next = (old & ~mask) | (value & mask);
    if (next == old) return true;
    // The earlier holder is released first, by a call of this same function. That call only clears
    // a bit, so it does not come through here again and the recursion ends after one level.
    if ((next & ~old) & LVIS_FOCUSED) {
        const int previous = st->focus;
        if (previous != i && Valid(*st, previous)) SetState(list, previous, 0, LVIS_FOCUSED);
    }
    if (((next & ~old) & LVIS_SELECTED) && (StyleOf(list) & LVS_SINGLESEL)) DropOthers(list, i, LVIS_SELECTED);
    st = List(list);
    if (!st || !Valid(*st, i)) return false;
    // Read afresh: the notifications for the other items ran code of the parent, which may have
    // changed this item or moved another one to this index. The question to the parent has to
    // carry the state as it is now.
    const UINT current = ItemAt(*st, i).state;
    const UINT wanted = (current & ~mask) | (value & mask);
    if (wanted == current) return true;
    NMLISTVIEW asking = Note(*st, i);
    asking.uOldState = current;
    asking.uNewState = wanted;
    asking.uChanged = LVIF_STATE;
    if (Notify(list, &asking.hdr, LVN_ITEMCHANGING)) return false;
    st = List(list);
    if (!st || !Valid(*st, i)) return false;
    // Read a third time, because the handler of LVN_ITEMCHANGING may itself have set states.
    // Applying the mask to the present value keeps bits it changed outside the mask.
    const UINT before = ItemAt(*st, i).state;
    const UINT after = (before & ~mask) | (value & mask);
    ItemAt(*st, i).state = after;
    // Keeps the focus index in step with the bit. Losing the bit clears the index only if it
    // points here, so that releasing an old holder does not drop a newer focus.
    if (after & LVIS_FOCUSED) {
        st->focus = i;
    } else if (st->focus == i) {
        st->focus = -1;
    }
    InvalidateItem(list, i);
    // The parent hears of the change after it is stored, so a handler that asks for the state or
    // the focused item gets the new answer.
    if ((st = List(list)) && Valid(*st, i)) {
        NMLISTVIEW told = Note(*st, i);
        told.uOldState = before;
        told.uNewState = after;
        told.uChanged = LVIF_STATE;
        Notify(list, &told.hdr, LVN_ITEMCHANGED);
    }
    return true;
}

bool IsSelected(HWND list, int i)
{
    ListState* st = List(list);
    return st && Valid(*st, i) && (ItemAt(*st, i).state & LVIS_SELECTED);
}

int SelectedCount(const ListState& st)
{
    // Counted on demand; there is no stored number that insertions, deletions and state changes
    // would have to maintain.
    int n = 0;
    for (const Item& it : st.items) n += (it.state & LVIS_SELECTED) ? 1 : 0;
    return n;
}

// Item i alone selected, focused, and the mark.
void SelectOnly(HWND list, int i)
{
    // The others go first, so the parent sees them deselected before it hears of the new item, and
    // an item that is already in the wanted state sends nothing. The mark is set at the end, and
    // only if the index still exists.
    DropOthers(list, i, LVIS_SELECTED);
    SetState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (ListState* st = List(list); st && Valid(*st, i)) st->mark = i;
}

// The items from `from` to `to` selected (and the others unless `keep`), `to` focused.
void SelectRange(HWND list, int from, int to, bool keep)
{
    // The ends may come in either order: from 7 to 3 covers 3 to 7.
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    for (int j = 0;; ++j) {
        ListState* st = List(list);
        if (!st || j >= Count(*st)) break;
        const bool in = j >= lo && j <= hi;
        const bool selected = ItemAt(*st, j).state & LVIS_SELECTED;
        // Only items whose selection differs are changed, so extending a range from 3..5 to 3..7
        // notifies about 6 and 7 and not about the whole range.
        if (in && !selected) SetState(list, j, LVIS_SELECTED, LVIS_SELECTED);
        if (!in && selected && !keep) SetState(list, j, 0, LVIS_SELECTED);
    }
    // Focus moves to the far end and the mark is left alone, so the next Shift step starts from
    // the same anchor.
    SetState(list, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

void SetHot(HWND list, int item, POINT at)
{
    ListState* st = List(list);
    if (!st || st->hot == item) return;
    NMLISTVIEW nm = Note(*st, item);
    nm.ptAction = at;
    // A non-zero answer keeps the old hot item. Since the index is not stored then, the next mouse
    // move over the item asks again.
    if (Notify(list, &nm.hdr, LVN_HOTTRACK)) return;
    // The index is checked against the items as they are after the handler, and -1 is stored if it
    // no longer exists.
    if ((st = List(list))) st->hot = Valid(*st, item) ? item : -1;
}

// ---- items -------------------------------------------------------------------------------------
void ShiftMarks(ListState& st, int at, int by)
{
    // Indexes kept across messages follow their items. After an insertion at 3, a focus on 3
    // becomes 4 and one on 2 stays. After the removal of 3, a focus on 3 becomes -1 and one on 5
    // becomes 4. The negative branch moves by one, so it serves the removal of a single item. A
    // new remembered index belongs in this list and in the one in SortItems.
    for (int* m : {&st.focus, &st.mark, &st.hot, &st.pressItem, &st.pressCellItem}) {
        if (by > 0 && *m >= at) *m += by;
        if (by < 0) {
            if (*m == at) {
                *m = -1;
            } else if (*m > at) {
                --*m;
            }
        }
    }
}

int CompareLabels(const std::u16string& a, const std::u16string& b)
{
    // Case is ignored and the order does not depend on the user's locale.
    return QString::compare(QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive);
}

LRESULT InsertItem(HWND list, const LVITEMW* in)
{
    ListState* st = List(list);
    // An item is created through its label, so a sub-item index other than 0 is refused; sub-items
    // are set afterwards with SetItem.
    if (!st || !in || in->iSubItem != 0 || in->iItem < 0) return -1;
    Item item;
    if (in->mask & LVIF_TEXT) item.cells[0].text = TextIn(in->pszText);
    if (in->mask & LVIF_IMAGE) item.cells[0].image = in->iImage;
    if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
    if (in->mask & LVIF_INDENT) item.indent = std::clamp(in->iIndent, 0, 255);
    // Selection and focus come after the insertion, with their notifications.
    const UINT stateMask = (in->mask & LVIF_STATE) ? in->stateMask & 0xFFFF : 0;
    const UINT state = in->state & stateMask;
    // Other state bits, such as the state image, go in with the item and send no change
    // notification of their own.
    item.state = state & ~(LVIS_SELECTED | LVIS_FOCUSED);
    // An index beyond the end appends: 100 in a list of 5 items becomes 5.
    int at = std::min(in->iItem, Count(*st));
    const DWORD style = StyleOf(list);
    // A sort style overrides the index asked for. The new item goes before the first one that must
    // follow it, so into b, d an item c goes at 1, and one equal to existing labels lands behind
    // them. This relies on the present items being in order already.
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool down = (style & LVS_SORTDESCENDING) != 0;
        const std::u16string& label = item.cells[0].text;
        const auto after = [&](const Item& other) {
            const int c = CompareLabels(other.cells[0].text, label);
            return down ? c < 0 : c > 0;
        };
        // Must come before the item is moved into the vector: the comparison reads the label
        // through a reference into that item.
        at = static_cast<int>(std::find_if(st->items.begin(), st->items.end(), after) - st->items.begin());
    }
    st->items.insert(st->items.begin() + at, std::move(item));
    // Done before the bars and the parent are involved, as either may lead to code that uses the
    // focus or the mark.
    ShiftMarks(*st, at, 1);
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    if ((st = List(list))) {
        NMLISTVIEW nm = Note(*st, at);
        Notify(list, &nm.hdr, LVN_INSERTITEM);
    }
    // Through SetState, so the focus index, the single selection rule and the parent's right to
    // refuse apply as they do for a later change.
    if (state & (LVIS_SELECTED | LVIS_FOCUSED)) SetState(list, at, state, LVIS_SELECTED | LVIS_FOCUSED);
    return at;
}

// A deletion asked for while the parent is being told of one is carried out without telling
// again, so a parent that deletes items from those notifications cannot make the list recurse.
BOOL DeleteItem(HWND list, int i)
{
    ListState* st = List(list);
    if (!st || !Valid(*st, i)) return FALSE;
    if (!st->tellingDeletion) {
        // The item is still in place while the parent is told, so a handler can read it and
        // release what its lParam stands for.
        NMLISTVIEW nm = Note(*st, i);
        st->tellingDeletion = true;
        Notify(list, &nm.hdr, LVN_DELETEITEM);
        if (!(st = List(list))) return FALSE;
        st->tellingDeletion = false;
    }
    // Handlers may have deleted items meanwhile, so the index is tested again before the erase.
    if (!Valid(*st, i)) return FALSE;
    st->items.erase(st->items.begin() + i);
    // If the removed item had the focus or the mark, that becomes -1; no neighbour takes it over.
    ShiftMarks(*st, i, -1);
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

void DeleteAll(HWND list)
{
    ListState* st = List(list);
    if (!st || st->items.empty()) return;
    if (!st->tellingDeletion) {
        st->tellingDeletion = true;
        NMLISTVIEW all = Note(*st, -1);
        // A non-zero answer means the parent does not want to hear about the items one by one, and
        // the loop below is skipped. With 0 it gets one LVN_DELETEITEM per item, while the items
        // are still there to be read.
        const bool each = Notify(list, &all.hdr, LVN_DELETEALLITEMS) == 0;
        for (int j = 0; each; ++j) {
            st = List(list);
            if (!st || j >= Count(*st)) break;
            NMLISTVIEW nm = Note(*st, j);
            Notify(list, &nm.hdr, LVN_DELETEITEM);
        }
        // The flag is taken back after the last notification, so later deletions are announced
        // again.
        if (!(st = List(list))) return;
        st->tellingDeletion = false;
    }
    st->items.clear();
    // No item is left for any remembered index to point to.
    st->focus = st->mark = st->hot = st->pressItem = st->pressCellItem = -1;
    st->vpos = 0;
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
}

// A sub-item below the column count; a list without columns (an item store that never shows
// them) keeps up to kStoreSubItems.
bool ValidSub(const ListState& st, int sub)
{
    // With 3 columns the valid sub-items are 0 to 2. The fixed limit for a list without columns
    // also bounds how far SetItem can grow a row.
    const int columns = static_cast<int>(st.columns.size());
    return sub >= 0 && sub < (columns > 0 ? columns : kStoreSubItems);
}

BOOL SetItem(HWND list, const LVITEMW* in)
{
    ListState* st = List(list);
    if (!st || !in || !Valid(*st, in->iItem) || !ValidSub(*st, in->iSubItem)) return FALSE;
    const int i = in->iItem;
    const int sub = in->iSubItem;
    // The changes that the parent is asked about and told of: text, image and lParam of the item
    // itself. Sub-item cells and the indentation are changed without these notifications, and the
    // state has its own in SetState.
    const UINT own = sub == 0 ? in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM) : 0;
    if (own) {
        NMLISTVIEW asking = Note(*st, i);
        asking.uChanged = own;
        if (Notify(list, &asking.hdr, LVN_ITEMCHANGING)) return FALSE;
        st = List(list);
        if (!st || !Valid(*st, i)) return FALSE;
    }
    Item& item = ItemAt(*st, i);
    if (in->mask & (LVIF_TEXT | LVIF_IMAGE)) {
        // Grows the row up to the sub-item, with blank cells between. The reference below is taken
        // after this, since a resize can move the cells.
        if (item.cells.size() <= static_cast<std::size_t>(sub)) item.cells.resize(static_cast<std::size_t>(sub) + 1);
        Cell& cell = item.cells[static_cast<std::size_t>(sub)];
        if (in->mask & LVIF_TEXT) cell.text = TextIn(in->pszText);
        if (in->mask & LVIF_IMAGE) cell.image = in->iImage;
    }
    if (sub == 0 && (in->mask & LVIF_PARAM)) item.lParam = in->lParam;
    if (sub == 0 && (in->mask & LVIF_INDENT)) item.indent = std::clamp(in->iIndent, 0, 255);
    InvalidateItem(list, i);
    if (own && (st = List(list)) && Valid(*st, i)) {
        NMLISTVIEW told = Note(*st, i);
        told.uChanged = own;
        Notify(list, &told.hdr, LVN_ITEMCHANGED);
    }
    // State comes last, after text and image are stored. If the parent refuses the state, the
    // answer is FALSE although the other fields have been changed.
    if (sub == 0 && (in->mask & LVIF_STATE)) return SetState(list, i, in->state, in->stateMask) ? TRUE : FALSE;
    return TRUE;
}

BOOL GetItem(const ListState& st, LVITEMW* out)
{
    if (!out || !Valid(st, out->iItem) || !ValidSub(st, out->iSubItem)) return FALSE;
    const Item& item = ItemAt(st, out->iItem);
    const std::size_t sub = static_cast<std::size_t>(out->iSubItem);
    // Stands in for a sub-item that was never set: it reads as empty text and no image, and the
    // row is not grown by reading it.
    static const Cell kEmpty;
    const Cell& cell = sub < item.cells.size() ? item.cells[sub] : kEmpty;
    // Text is copied into the caller's buffer; fields outside the mask are left as the caller had
    // them.
    if (out->mask & LVIF_TEXT) CopyText(cell.text, out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE) out->iImage = cell.image;
    if (out->mask & LVIF_PARAM) out->lParam = item.lParam;
    if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
    return TRUE;
}

// LVM_GETITEMTEXTW: the length copied; a missing item or sub-item gives an empty text.
LRESULT GetItemText(const ListState& st, int i, LVITEMW* io)
{
    if (!io) return 0;
    if (!Valid(st, i) || !ValidSub(st, io->iSubItem)) {
        // The caller's buffer is still terminated, so it does not read what was in there before.
        CopyText(std::u16string(), io->pszText, io->cchTextMax);
        return 0;
    }
    const Item& item = ItemAt(st, i);
    const std::size_t sub = static_cast<std::size_t>(io->iSubItem);
    return CopyText(sub < item.cells.size() ? item.cells[sub].text : std::u16string(), io->pszText, io->cchTextMax);
}

// A merge sort whose loops are bounded by the indexes alone, so a compare function that answers
// inconsistently leaves an odd order but never reads outside the keys.
void MergeSort(std::vector<int>& order, const std::vector<LPARAM>& keys, PFNLVCOMPARE compare, LPARAM value)
{
    const std::size_t n = order.size();
    std::vector<int> buffer(n);
    // Merges from the bottom up: runs of 1 become runs of 2, then 4, and so on. Five entries take
    // three passes, with widths 1, 2 and 4.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are limited to n. A last run without a partner has mid equal to hi, so the
            // merge loop is skipped and the run is copied as it is.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t a = lo;
            std::size_t b = mid;
            std::size_t k = lo;
            while (a < mid && b < hi) {
                // The right side is taken only when the left one is strictly greater, so items
                // that compare equal keep their earlier order.
                const bool takeRight = compare(keys[static_cast<std::size_t>(order[a])],
                                               keys[static_cast<std::size_t>(order[b])], value) > 0;
                buffer[k++] = takeRight ? order[b++] : order[a++];
            }
            while (a < mid) buffer[k++] = order[a++];
            while (b < hi) buffer[k++] = order[b++];
        }
        // After each pass the result is back in order, so it is there at the end whatever the
        // number of passes.
        order.swap(buffer);
    }
}

BOOL SortItems(HWND list, LPARAM value, PFNLVCOMPARE compare)
{
    ListState* st = List(list);
    if (!st || !compare) return FALSE;
    const int count = Count(*st);
    // Copies of the lParam values and an array of indexes are sorted, not the items. The compare
    // function is code of the parent, and what it does to the list cannot pull the data away from
    // under the sort.
    std::vector<LPARAM> keys;
    keys.reserve(st->items.size());
    for (const Item& it : st->items) keys.push_back(it.lParam);
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
    MergeSort(order, keys, compare, value);  // the compare function may send the list messages
    st = List(list);
    // The order was worked out for the earlier number of items. If that changed during the
    // comparisons the indexes no longer fit, and the list is left as it is.
    if (!st || Count(*st) != count) return FALSE;
    std::vector<Item> sorted;
    sorted.reserve(static_cast<std::size_t>(count));
    std::vector<int> where(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // order says which old index goes to place k, and where is its inverse. For order 2, 0, 1
        // the old item 2 comes first, so where[2] = 0, where[0] = 1 and where[1] = 2.
        const int from = order[static_cast<std::size_t>(k)];
        sorted.push_back(std::move(ItemAt(*st, from)));
        where[static_cast<std::size_t>(from)] = k;
    }
    st->items.swap(sorted);
    // The focus, the mark and the press stay with their items through the inverse table: in the
    // example above a focus on 2 becomes 0.
    for (int* m : {&st->focus, &st->mark, &st->hot, &st->pressItem, &st->pressCellItem}) {
        if (*m >= 0 && *m < count) *m = where[static_cast<std::size_t>(*m)];
    }
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

// LVM_GETNEXTITEM: after (or before, LVNI_ABOVE) `start`, the first item with the states asked.
LRESULT NextItem(const ListState& st, int start, UINT flags)
{
    // Flags that are not asked for are not tested, so with none of them each item matches and the
    // answer is simply the next index. With several, an item needs them all.
    const UINT need = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    const int count = Count(st);
    if (flags & LVNI_ABOVE) {
        for (int j = std::min(start, count) - 1; j >= 0; --j)
            if ((ItemAt(st, j).state & need) == need) return j;
        return -1;
    }
    // Starts behind the given index, and -1 or less starts at 0. Counting in long long keeps the +
    // 1 from overflowing when the start is the largest int.
    for (long long j = std::max(start, -1) + 1LL; j < count; ++j)
        if ((ItemAt(st, static_cast<int>(j)).state & need) == need) return static_cast<LRESULT>(j);
    return -1;
}

// ---- columns -------------------------------------------------------------------------------------
int CaptionWidth(HWND list, const std::u16string& text)
{
    ListState* st = List(list);
    HDC dc = CreateCompatibleDC(nullptr);
    // Captions are drawn by the header, so its font is measured when it exists.
    SelectObject(dc, FontOf(st && IsWindow(st->header) ? st->header : list));
    const int w = TextWidth(dc, text);
    DeleteDC(dc);
    // A caption 40 pixels wide gives 40 + 12 + 4 = 56.
    return w + 2 * kCellPadX + 4;
}

void SetHeaderItem(HWND list, int c, UINT mask, int width, const char16_t* text, int fmt)
{
    ListState* st = List(list);
    if (!st || !IsWindow(st->header)) return;
    // The mask tells the header which fields to take over. The others are filled in but not read,
    // so a caller that sets the width alone can pass a null text and a format of 0.
    HDITEMW hi{};
    hi.mask = mask;
    hi.cxy = width;
    hi.pszText = const_cast<char16_t*>(text);
    hi.fmt = HDF_STRING | (fmt & LVCFMT_JUSTIFYMASK);
    SendMessageW(st->header, HDM_SETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
}

LRESULT InsertColumn(HWND list, int at, const LVCOLUMNW* in)
{
    ListState* st = List(list);
    if (!st || !in || at < 0) return -1;
    // An index beyond the last column appends.
    at = std::min(at, static_cast<int>(st->columns.size()));
    Column column;
    if (in->mask & LVCF_FMT) column.fmt = in->fmt & LVCFMT_JUSTIFYMASK;
    const std::u16string caption = (in->mask & LVCF_TEXT) ? TextIn(in->pszText) : std::u16string();
    // No width given: the column becomes as wide as its caption needs.
    column.width = (in->mask & LVCF_WIDTH) ? ClampWidth(in->cx) : CaptionWidth(list, caption);
    if (!(st = List(list))) return -1;
    // The first column shows the items' labels; later ones move the texts after them along.
    if (!st->columns.empty()) {
        // A blank cell goes in so that texts stay with their columns: a row a, b, c with a column
        // inserted at 1 becomes a, blank, b, c. A row too short to reach the place has nothing to
        // move.
        for (Item& item : st->items) {
            if (item.cells.size() > static_cast<std::size_t>(at)) item.cells.insert(item.cells.begin() + at, Cell{});
        }
    }
    st->columns.insert(st->columns.begin() + at, column);
    if (IsWindow(st->header)) {
        // The header's struct wants a writable pointer, so a copy of the caption is passed; it
        // lives until the message returns.
        std::u16string text = caption;
        HDITEMW hi{};
        hi.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
        hi.cxy = column.width;
        hi.pszText = text.data();
        hi.fmt = HDF_STRING | column.fmt;
        SendMessageW(st->header, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&hi));
    }
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    return at;
}

BOOL DeleteColumn(HWND list, int c)
{
    ListState* st = List(list);
    const int columns = st ? static_cast<int>(st->columns.size()) : 0;
    // The first column holds the labels and can go only as the last one left.
    if (!st || c < 0 || c >= columns || (c == 0 && columns > 1)) return FALSE;
    // When the last column is removed the labels stay in the items, and a column inserted later
    // shows them again.
    if (c > 0) {
        for (Item& item : st->items) {
            if (item.cells.size() > static_cast<std::size_t>(c)) item.cells.erase(item.cells.begin() + c);
        }
    }
    // The list's record goes before the header's item, and the bars are updated after both, once
    // the indexes agree again.
    st->columns.erase(st->columns.begin() + c);
    if (IsWindow(st->header)) SendMessageW(st->header, HDM_DELETEITEM, static_cast<WPARAM>(c), 0);
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

BOOL GetColumn(const ListState& st, int c, LVCOLUMNW* out)
{
    if (!out || c < 0 || c >= static_cast<int>(st.columns.size())) return FALSE;
    if (out->mask & LVCF_FMT) out->fmt = st.columns[static_cast<std::size_t>(c)].fmt;
    // Asked from the header, so a width the user dragged is reported and not the one last set by a
    // message.
    if (out->mask & LVCF_WIDTH) out->cx = ColumnWidth(st, c);
    if (out->mask & LVCF_SUBITEM) out->iSubItem = c;
    if (out->mask & LVCF_TEXT) {
        // Empties the buffer first. If there is no header to fill it, the caller still gets a
        // terminated text.
        CopyText(std::u16string(), out->pszText, out->cchTextMax);
        if (IsWindow(st.header) && out->pszText != LPSTR_TEXTCALLBACKW && out->cchTextMax > 0) {
            HDITEMW hi{};
            hi.mask = HDI_TEXT;
            hi.pszText = out->pszText;
            hi.cchTextMax = out->cchTextMax;
            SendMessageW(st.header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
        }
    }
    return TRUE;
}

BOOL SetColumn(HWND list, int c, const LVCOLUMNW* in)
{
    ListState* st = List(list);
    if (!st || !in || c < 0 || c >= static_cast<int>(st->columns.size())) return FALSE;
    // Collects the fields the caller set, so the header keeps its caption when only a width
    // arrives, and the other way round.
    UINT mask = 0;
    Column& column = st->columns[static_cast<std::size_t>(c)];
    if (in->mask & LVCF_FMT) {
        column.fmt = in->fmt & LVCFMT_JUSTIFYMASK;
        mask |= HDI_FORMAT;
    }
    if (in->mask & LVCF_WIDTH) {
        column.width = ClampWidth(in->cx);
        mask |= HDI_WIDTH;
    }
    std::u16string text = (in->mask & LVCF_TEXT) ? TextIn(in->pszText) : std::u16string();
    if (in->mask & LVCF_TEXT) mask |= HDI_TEXT;
    const int fmt = column.fmt;
    const int width = column.width;
    if (mask) SetHeaderItem(list, c, mask, width, text.c_str(), fmt);
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

// The widest text of a report column (its images included), and the caption's with the header.
int AutoWidth(HWND list, int c, bool header)
{
    ListState* st = List(list);
    if (!st) return 0;
    const Geo g = MakeGeo(list, *st);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, FontOf(list));
    int widest = 0;
    for (const Item& item : st->items) {
        const std::size_t sub = static_cast<std::size_t>(c);
        // Rows that were never filled as far as this column add nothing.
        if (sub >= item.cells.size()) continue;
        // An 80-pixel text needs 92 with the padding. In the first column, with 16-pixel small
        // images, no state images and no indentation, 2 + 16 + 2 are added, which makes 112.
        int w = TextWidth(dc, item.cells[sub].text) + 2 * kCellPadX;
        if (c == 0) w += kIconGap + g.smallSize.cx + kIconGap + g.stateSize.cx + item.indent * g.smallSize.cx;
        if (c > 0 && (st->ex & LVS_EX_SUBITEMIMAGES) && item.cells[sub].image >= 0) w += g.smallSize.cx + kIconGap;
        widest = std::max(widest, w);
    }
    DeleteDC(dc);
    if (header && IsWindow(st->header)) {
        // Room for 259 units and the terminator; the width of a longer caption is measured on what
        // fits.
        char16_t caption[260] = {};
        HDITEMW hi{};
        hi.mask = HDI_TEXT;
        hi.pszText = caption;
        hi.cchTextMax = 260;
        SendMessageW(st->header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
        widest = std::max(widest, CaptionWidth(list, caption));
        // The last column takes what is left of the client width.
        if ((st = List(list)) && c == static_cast<int>(st->columns.size()) - 1) {
            // Laid out again because the message to the header came in between, and the column
            // count was just checked against the state as it is now.
            const Geo again = MakeGeo(list, *st);
            // The last column reaches at least to the client's right edge: starting at 300 in a
            // client width of 500 it gets 200, even if 120 would do for the texts.
            const long long rest = again.client.right - again.spans[static_cast<std::size_t>(c)].left;
            widest = ToInt(std::min<long long>(std::max<long long>(widest, rest), kMaxWidth));
        }
    }
    return ClampWidth(widest);
}

BOOL SetColumnWidth(HWND list, int c, int width)
{
    ListState* st = List(list);
    if (!st) return FALSE;
    const DWORD view = ViewOf(list);
    if (view == LVS_LIST) {
        if (c != 0) return FALSE;
        // Zero and negative values, the two automatic widths among them, go back to kCellWidth.
        // The view has a single width for its columns, hence the test for column 0.
        st->listWidth = width > 0 ? ClampWidth(width) : 0;
        UpdateBars(list);
        InvalidateRect(list, nullptr, FALSE);
        return TRUE;
    }
    if (view != LVS_REPORT || c < 0 || c >= static_cast<int>(st->columns.size())) return FALSE;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(list, c, width == LVSCW_AUTOSIZE_USEHEADER);
    // AutoWidth exchanges messages with the header, so the state and the column are checked again
    // before writing.
    if (!(st = List(list)) || c >= static_cast<int>(st->columns.size())) return FALSE;
    // Written to the list's record and to the header, so the width survives if the header goes
    // away.
    st->columns[static_cast<std::size_t>(c)].width = ClampWidth(width);
    SetHeaderItem(list, c, HDI_WIDTH, ClampWidth(width), nullptr, 0);
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

LRESULT GetColumnWidth(HWND list, int c)
{
    ListState* st = List(list);
    if (!st) return 0;
    const DWORD view = ViewOf(list);
    // Answers with the width in effect, so a list width that was never set reads as kCellWidth and
    // not as 0. The icon views have no columns and give 0.
    if (view == LVS_LIST) return c == 0 ? (st->listWidth > 0 ? st->listWidth : kCellWidth) : 0;
    if (view != LVS_REPORT || c < 0 || c >= static_cast<int>(st->columns.size())) return 0;
    return ColumnWidth(*st, c);
}

// ---- hit testing -------------------------------------------------------------------------------
// The item at a point as Geo lays it out, -1 for none; flags as LVHITTESTINFO has them. `anyColumn`:
// in the report, every cell of the row counts (LVM_SUBITEMHITTEST, full-row selection).
int HitTest(HWND list, ListState& st, POINT p, bool anyColumn, UINT* flags, int* sub)
{
    // First the place in the grid is computed from the point, then the parts of the one item there
    // decide what was hit. The items are not searched, so the cost does not grow with their
    // number.
    const Geo g = MakeGeo(list, st);
    *sub = -1;
    UINT f = 0;
    // Outside the client area two directions can be set at once, such as above and to the left.
    // Points on the header count as above, as the rows start at g.top.
    if (p.y < g.top) f |= LVHT_ABOVE;
    if (p.y >= g.client.bottom) f |= LVHT_BELOW;
    if (p.x < 0) f |= LVHT_TOLEFT;
    if (p.x >= g.client.right) f |= LVHT_TORIGHT;
    *flags = f ? f : LVHT_NOWHERE;
    if (f) return -1;
    long long index = -1;
    if (g.view == LVS_REPORT) {
        // With rows from y 20, 18 pixels high, and vpos 4, a point at y 60 is in row 4 + 40 / 18 =
        // 6.
        index = st.vpos + static_cast<long long>((p.y - g.top) / g.rowH);
    } else if (g.view == LVS_LIST) {
        const long long col = st.hpos + static_cast<long long>(p.x / g.cellW);
        const int row = p.y / g.rowH;
        // The strip under the last whole row belongs to no item. Without this test, row 11 in a
        // column of 11 would count as the first item of the next column.
        if (row < g.perColumn) index = col * g.perColumn + row;
    } else {
        const long long row = st.vpos + static_cast<long long>(p.y / g.cellH);
        const int col = p.x / g.cellW;
        // The same for the strip to the right of the last whole cell.
        if (col < g.perRow) index = row * g.perRow + col;
    }
    if (index < 0 || index >= Count(st)) return -1;
    const int i = static_cast<int>(index);
    const Parts parts = PartsOf(g, st, i);
    if (g.view == LVS_REPORT) {
        // Spans are in content coordinates, so the sideways scroll is added back to the point. A
        // column of width 0 contains no x and is not found.
        const long long x = p.x + static_cast<long long>(st.hpos);
        int column = -1;
        for (std::size_t c = 0; c < g.spans.size(); ++c) {
            if (x >= g.spans[c].left && x < g.spans[c].left + g.spans[c].width) column = static_cast<int>(c);
        }
        // Right of the last column there is no hit even in a full row. Without anyColumn a point
        // in a later column is a miss as well.
        if (column < 0 || (column > 0 && !anyColumn)) return -1;
        *sub = column;
    } else {
        *sub = 0;
    }
    // The images are tested before the label. In the report what remains of the row counts as the
    // label, in the list and small-icon views the rest of the cell does, while in the large-icon
    // view the blank space around the image and the text is a miss.
    if (Inside(parts.stateIcon, p)) {
        *flags = LVHT_ONITEMSTATEICON;
    } else if (Inside(parts.icon, p)) {
        *flags = LVHT_ONITEMICON;
    } else if (g.view == LVS_REPORT || Inside(parts.label, p) || (g.view != LVS_ICON && Inside(parts.bounds, p))) {
        *flags = LVHT_ONITEMLABEL;
    } else {
        *sub = -1;
        return -1;
    }
    return i;
}

// LVM_HITTEST: the first column only, unless the whole row selects.
int ItemAtPoint(HWND list, ListState& st, POINT p, UINT* flags = nullptr)
{
    UINT f = 0;
    int sub = -1;
    // Clicks and hover use this too, so the same style decides what LVM_HITTEST finds and what the
    // mouse selects.
    const int i = HitTest(list, st, p, (st.ex & LVS_EX_FULLROWSELECT) != 0, &f, &sub);
    if (flags) *flags = f;
    return i;
}

BOOL ItemRect(HWND list, ListState& st, int i, RECT* r)
{
    if (!r || !Valid(st, i)) return FALSE;
    const Geo g = MakeGeo(list, st);
    const Parts p = PartsOf(g, st, i);
    // The caller puts the wanted part into left, and the answer overwrites it. An item scrolled
    // out of view still gets a rectangle, outside the client area.
    switch (r->left) {
    case LVIR_BOUNDS: *r = p.bounds; return TRUE;
    case LVIR_ICON: *r = p.icon; return TRUE;
    case LVIR_LABEL: *r = p.label; return TRUE;
    case LVIR_SELECTBOUNDS:
        if (g.view == LVS_REPORT) {
            *r = (st.ex & LVS_EX_FULLROWSELECT) ? p.bounds : p.cell0;
            // The selection starts at the item's images, so the indentation before them is not
            // part of it.
            if (!(st.ex & LVS_EX_FULLROWSELECT)) r->left = std::min(p.stateIcon.left, p.icon.left);
        } else {
            *r = p.bounds;
        }
        return TRUE;
    default: return FALSE;
    }
}

BOOL SubItemRect(HWND list, ListState& st, int i, RECT* r)
{
    if (!r || !Valid(st, i) || ViewOf(list) != LVS_REPORT) return FALSE;
    // The request comes in the rectangle itself, the sub-item in top and the part in left. Both
    // are copied before the answer is written over them.
    const int sub = r->top;
    const int code = r->left;
    if (sub < 0 || sub >= static_cast<int>(st.columns.size())) return FALSE;
    const Geo g = MakeGeo(list, st);
    const Parts p = PartsOf(g, st, i);
    // Sub-item 0 is the item itself, so its bounds are the whole row and not just the first cell.
    if (sub == 0) {
        if (code == LVIR_BOUNDS)
            *r = p.bounds;
        else if (code == LVIR_ICON)
            *r = p.icon;
        else if (code == LVIR_LABEL)
            *r = p.label;
        else
            return FALSE;
        return TRUE;
    }
    const RECT cell = CellRect(g, st, i, sub);
    if (code == LVIR_BOUNDS || code == LVIR_LABEL) {
        *r = cell;
    } else if (code == LVIR_ICON) {
        const int mid = (cell.top + cell.bottom) / 2;
        *r = RECT{cell.left + kIconGap, mid - g.smallSize.cy / 2, cell.left + kIconGap + g.smallSize.cx,
                  mid - g.smallSize.cy / 2 + g.smallSize.cy};
    } else {
        return FALSE;
    }
    return TRUE;
}

// ---- painting ----------------------------------------------------------------------------------
COLORREF TextColour(const ListState& st)
{
    return st.text == CLR_DEFAULT || st.text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : st.text;
}

UINT AlignOf(int fmt)
{
    switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

void DrawCellText(HDC dc, const std::u16string& text, RECT r, UINT align, COLORREF colour)
{
    if (text.empty() || r.right <= r.left) return;
    SetTextColor(dc, colour);
    // The rectangle is a copy, as DrawTextW takes a writable one. DT_NOPREFIX shows an ampersand
    // as it is instead of underlining the letter after it.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
}

void DrawImage(HDC dc, HIMAGELIST images, int index, const RECT& at)
{
    if (!images || index < 0 || at.right <= at.left) return;
    ImageList_Draw(images, index, dc, at.left, at.top, ILD_TRANSPARENT);
}

// Colours and flags worked out once in PaintList and the same for all items of that paint.
struct Look {
    bool enabled = true;
    bool fullRow = false;
    COLORREF selBk = 0;
    COLORREF selText = 0;
    COLORREF text = 0;
    bool showSelection = false;  // LVS_SHOWSELALWAYS or the focus
};

void FillCell(HDC dc, const RECT& r, COLORREF colour)
{
    // CLR_NONE means that nothing is filled and what lies behind stays visible.
    if (colour != CLR_NONE && r.right > r.left && r.bottom > r.top) FillSolidRect(dc, &r, colour);
}

// The label's highlight in the first column: as wide as its text, inside the cell.
RECT LabelHighlight(HDC dc, const Parts& p, const std::u16string& text)
{
    // With a label from 20 to 100, a 40-pixel text is lit up to 20 + 40 + 4 = 64; a text too long
    // for the cell is lit up to 100, where it is also cut.
    RECT r = p.label;
    r.right =
        std::min<long long>(p.label.right, static_cast<long long>(p.label.left) + TextWidth(dc, text) + 2 * kLabelPadX);
    return r;
}

void PaintReportItem(HDC dc, const Geo& g, const ListState& st, int i, const RECT& clip, const Look& look)
{
    const Item& item = ItemAt(st, i);
    const Parts p = PartsOf(g, st, i);
    // The item may be selected without showing it: when the list has neither the focus nor
    // LVS_SHOWSELALWAYS, it is painted like the others.
    const bool selected = look.showSelection && (item.state & LVIS_SELECTED);
    const std::u16string& label = item.cells[0].text;
    RECT focusRect = look.fullRow ? p.bounds : LabelHighlight(dc, p, label);
    for (std::size_t c = 0; c < g.spans.size(); ++c) {
        const RECT cell = CellRect(g, st, i, static_cast<int>(c));
        if (cell.right <= clip.left || cell.left >= clip.right || cell.right <= cell.left) continue;
        const int saved = SaveDC(dc);
        // Drawing is limited to the cell and the limit is undone at its end. Without it the images
        // of a narrow column would run into the next one.
        IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        // The text background goes down first and the highlight over it, so the order of these
        // fills matters.
        FillCell(dc, cell, st.textBk);
        const bool lit = selected && (look.fullRow || c == 0);
        if (selected && look.fullRow) FillCell(dc, cell, look.selBk);
        const COLORREF colour = lit ? look.selText : look.text;
        if (c == 0) {
            if (selected && !look.fullRow) FillCell(dc, focusRect, look.selBk);
            const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
            // State images are numbered from 1 in the item's state, and 0 is none.
            if (stateImage > 0) DrawImage(dc, st.stateImages, static_cast<int>(stateImage) - 1, p.stateIcon);
            DrawImage(dc, st.smallImages, item.cells[0].image, p.icon);
            const RECT t{p.label.left + kLabelPadX, cell.top, cell.right - kLabelPadX, cell.bottom};
            DrawCellText(dc, label, t, DT_LEFT, colour);
        } else {
            RECT t{cell.left + kCellPadX, cell.top, cell.right - kCellPadX, cell.bottom};
            const int image = c < item.cells.size() ? item.cells[c].image : I_IMAGENONE;
            if ((st.ex & LVS_EX_SUBITEMIMAGES) && image >= 0 && st.smallImages) {
                const int mid = (cell.top + cell.bottom) / 2;
                const RECT at{cell.left + kIconGap, mid - g.smallSize.cy / 2, cell.left + kIconGap + g.smallSize.cx,
                              mid - g.smallSize.cy / 2 + g.smallSize.cy};
                DrawImage(dc, st.smallImages, image, at);
                // The text starts behind the image only when there is one, so cells without an
                // image in this column begin further left.
                t.left = at.right + kIconGap;
            }
            // A row shorter than the column count leaves these cells blank.
            if (c < item.cells.size()) DrawCellText(dc, item.cells[c].text, t, AlignOf(st.columns[c].fmt), colour);
        }
        RestoreDC(dc, saved);
    }
    // Drawn after the cells, as it may span several of them and a later cell's background would
    // paint over it.
    if (st.focused && i == st.focus && look.enabled) DrawFocusRect(dc, &focusRect);
}

void PaintIconItem(HDC dc, const Geo& g, const ListState& st, int i, const Look& look)
{
    const Item& item = ItemAt(st, i);
    const Parts p = PartsOf(g, st, i);
    const bool selected = look.showSelection && (item.state & LVIS_SELECTED);
    const std::u16string& label = item.cells[0].text;
    const bool large = g.view == LVS_ICON;
    RECT lit = p.label;
    // The large-icon view lights the whole label area under the image; the others light the width
    // of the text.
    if (!large) lit = LabelHighlight(dc, p, label);
    FillCell(dc, lit, selected ? look.selBk : st.textBk);
    const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (stateImage > 0 && !large) DrawImage(dc, st.stateImages, static_cast<int>(stateImage) - 1, p.stateIcon);
    DrawImage(dc, large ? st.normalImages : st.smallImages, item.cells[0].image, p.icon);
    const RECT t{p.label.left + kLabelPadX, p.label.top, p.label.right - kLabelPadX, p.label.bottom};
    DrawCellText(dc, label, t, large ? DT_CENTER : DT_LEFT, selected ? look.selText : look.text);
    if (st.focused && i == st.focus && look.enabled) DrawFocusRect(dc, &lit);
}

// The items that may show: a range of indexes to look at.
void VisibleRange(const Geo& g, const ListState& st, const RECT& clip, int* first, int* last)
{
    const int count = Count(st);
    long long lo = 0;
    long long hi = count;
    if (g.view == LVS_REPORT) {
        // With rows from y 20, 18 high, vpos 4 and a clip from 56 to 110, this gives rows 6 to 9.
        // Row 9 starts exactly at 110 and is dropped by Meets in PaintList: the range may be a
        // little too wide but not too narrow.
        lo = st.vpos + std::max<long long>(0, (clip.top - g.top) / g.rowH);
        hi = st.vpos + std::max<long long>(0, (clip.bottom - g.top) / g.rowH + 1);
    } else if (g.view == LVS_LIST) {
        lo = static_cast<long long>(st.hpos) * g.perColumn;
        // Two columns more than fit whole: one for the column cut off at the right edge, and one
        // because the end is exclusive. The clip is not looked at here; the caller tests each item
        // against it.
        hi = (static_cast<long long>(st.hpos) + g.client.right / g.cellW + 2) * g.perColumn;
    } else {
        lo = static_cast<long long>(st.vpos) * g.perRow;
        hi = (static_cast<long long>(st.vpos) + g.client.bottom / g.cellH + 2) * g.perRow;
    }
    *first = static_cast<int>(std::clamp<long long>(lo, 0, count));
    *last = static_cast<int>(std::clamp<long long>(hi, 0, count));
}

// Into the window: the background colour first; into a caller's context: over what is there.
void PaintList(HWND list, HDC dc, bool callerContext)
{
    ListState* st = List(list);
    if (!st || !dc) return;
    const Geo g = MakeGeo(list, *st);  // asks the header for the widths before anything is drawn
    if (!(st = List(list))) return;
    // Font, text colour and background mode are changed below, and the context may be the
    // caller's, so everything is put back at the end.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(list));
    SetBkMode(dc, TRANSPARENT);
    RECT clip{};
    GetClipBox(dc, &clip);
    if (!callerContext && st->bk != CLR_NONE) FillSolidRect(dc, &clip, st->bk);
    Look look;
    look.enabled = IsWindowEnabled(list) != FALSE;
    look.fullRow = (st->ex & LVS_EX_FULLROWSELECT) != 0;
    look.showSelection = st->focused || (StyleOf(list) & LVS_SHOWSELALWAYS);
    // Without the focus the selection is shown in the button face colour with the normal text
    // colour, so the user sees that the keys go elsewhere.
    look.selBk = GetSysColor(st->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    look.text = look.enabled ? TextColour(*st) : GetSysColor(COLOR_GRAYTEXT);
    look.selText = st->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : look.text;
    int first = 0;
    int last = 0;
    VisibleRange(g, *st, clip, &first, &last);
    for (int i = first; i < last; ++i) {
        if (!Meets(PartsOf(g, *st, i).bounds, clip)) continue;
        if (g.view == LVS_REPORT) {
            PaintReportItem(dc, g, *st, i, clip, look);
        } else {
            PaintIconItem(dc, g, *st, i, look);
        }
    }
    RestoreDC(dc, saved);
}

// ---- the mouse -----------------------------------------------------------------------------------
void ButtonDown(HWND list, UINT msg, WPARAM keys, LPARAM lp)
{
    // Taking the focus sends messages, whose handlers may change or destroy the list, so the state
    // is looked up after this.
    if (GetFocus() != list) SetFocus(list);
    ListState* st = List(list);
    if (!st) return;
    const POINT p = PointOf(lp);
    const int item = ItemAtPoint(list, *st, p);
    const bool ctrl = keys & MK_CONTROL;
    const bool shift = keys & MK_SHIFT;
    const bool single = StyleOf(list) & LVS_SINGLESEL;
    const bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK;
    bool selectOnRelease = false;
    if (item >= 0) {
        if (right) {
            // A right press on a selected item leaves the whole selection and moves only the
            // focus. On another item it selects that one alone.
            if (IsSelected(list, item)) {
                SetState(list, item, LVIS_FOCUSED, LVIS_FOCUSED);
            } else {
                SelectOnly(list, item);
            }
        } else if (shift && !single && st->mark >= 0) {
            // With Ctrl held too, the range is added to what is selected; without it, the rest is
            // let go.
            SelectRange(list, st->mark, item, ctrl);
        } else if (ctrl && !single) {
            // Flips the selection and gives the focus in one change, so the parent gets one pair
            // of notifications: for a selected item the value is the focus bit alone while the
            // mask names both.
            SetState(list, item, (IsSelected(list, item) ? 0 : LVIS_SELECTED) | LVIS_FOCUSED,
                     LVIS_SELECTED | LVIS_FOCUSED);
            if ((st = List(list))) st->mark = item;
        } else if (IsSelected(list, item) && (st = List(list)) && SelectedCount(*st) > 1) {
            // Several selected: they stay so for a drag, and the release selects this one alone.
            SetState(list, item, LVIS_FOCUSED, LVIS_FOCUSED);
            if ((st = List(list))) st->mark = item;
            selectOnRelease = msg == WM_LBUTTONDOWN;
        } else {
            SelectOnly(list, item);
        }
        EnsureVisible(list, item, false);
    } else if (!ctrl) {
        // A press on empty space clears the selection but not the focus, so the keyboard goes on
        // from the same item. Ctrl keeps the selection.
        DropOthers(list, -1, LVIS_SELECTED);
    }
    if (!(st = List(list))) return;
    UINT flags = 0;
    int sub = -1;
    // A second test that accepts every column, made after the selection has changed and the list
    // may have scrolled. Its result is for the click notifications alone: in a report without
    // full-row selection a press in a later column selects nothing, yet its row and sub-item are
    // reported.
    const int cell = HitTest(list, *st, p, true, &flags, &sub);
    // The second press of a double click does not start a new press. The release that follows
    // finds pressing unset and sends no further NM_CLICK.
    if (msg == WM_LBUTTONDBLCLK) {
        NotifyItemActivate(list, NM_DBLCLK, cell, sub, p);
        if ((st = List(list)) && Valid(*st, item)) NotifyItemActivate(list, LVN_ITEMACTIVATE, item, 0, p);
        return;
    }
    // Recorded before the capture is taken, as SetCapture may send messages. Item indexes kept
    // here are moved along by ShiftMarks until the release.
    st->pressing = true;
    st->pressRight = right;
    st->selectOnRelease = selectOnRelease;
    st->pressItem = item;
    st->pressCellItem = cell;
    st->pressSub = sub;
    st->pressPoint = p;
    SetCapture(list);
}

void ButtonUp(HWND list, bool right)
{
    ListState* st = List(list);
    // A release counts only for the button that went down on the list. One that began elsewhere,
    // or whose press has turned into a drag, is ignored.
    if (!st || !st->pressing || st->pressRight != right) return;
    st->pressing = false;
    // Copied out first: ReleaseCapture brings WM_CAPTURECHANGED, which resets the press, and the
    // notifications below may end the state altogether.
    const int item = st->pressItem;
    const int cell = st->pressCellItem;
    const int sub = st->pressSub;
    const POINT at = st->pressPoint;
    const bool selectAlone = st->selectOnRelease;
    st->selectOnRelease = false;
    if (GetCapture() == list) ReleaseCapture();
    if (selectAlone && IsWindow(list)) SelectOnly(list, item);
    // Reports the place of the press, not of the release.
    if (IsWindow(list)) NotifyItemActivate(list, right ? NM_RCLICK : NM_CLICK, cell, sub, at);
}

void MouseMove(HWND list, LPARAM lp)
{
    ListState* st = List(list);
    if (!st) return;
    const POINT p = PointOf(lp);
    // The threshold applies to each direction by itself, and a movement of exactly that size is
    // not yet a drag. A press with the right button or on no item does not begin one.
    if (st->pressing) {
        const int dx = std::abs(p.x - st->pressPoint.x);
        const int dy = std::abs(p.y - st->pressPoint.y);
        if (!st->pressRight && Valid(*st, st->pressItem) &&
            (dx > plat::ui::kListViewDragThreshold || dy > plat::ui::kListViewDragThreshold)) {
            // The parent carries the item away: the press ends here.
            const int item = st->pressItem;
            const POINT at = st->pressPoint;
            // Ended before the parent is told. A handler that runs its own drag loop then finds
            // the capture free, and the release that comes later is not taken as a click.
            st->pressing = false;
            st->selectOnRelease = false;
            if (GetCapture() == list) ReleaseCapture();
            if ((st = List(list)) && Valid(*st, item)) {
                NMLISTVIEW nm = Note(*st, item);
                nm.ptAction = at;
                Notify(list, &nm.hdr, LVN_BEGINDRAG);
            }
        }
        // No hot tracking while a button is held.
        return;
    }
    if (!(st->ex & LVS_EX_TRACKSELECT)) return;
    SetHot(list, ItemAtPoint(list, *st, p), p);
    if (!(st = List(list))) return;
    // Asks first whether a hover is already being waited for. A new request on each move would
    // start the waiting time again.
    TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, list, 0};
    TrackMouseEvent(&query);
    if (!(query.dwFlags & TME_HOVER)) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, list,
                            st->hoverTime < 0 ? HOVER_DEFAULT : static_cast<DWORD>(st->hoverTime)};
        TrackMouseEvent(&tme);
    }
}

void Wheel(HWND list, WPARAM wp)
{
    ListState* st = List(list);
    if (!st) return;
    // A full notch is WHEEL_DELTA, so -240 gives -2 and the report moves 6 rows down. A delta
    // below one notch divides to 0 and does nothing.
    const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
    if (notches == 0) return;
    if (ViewOf(list) == LVS_LIST) {
        // The list view has no vertical scroll; turning the wheel up moves one column to the left
        // per notch.
        ScrollTo(list, st->vpos, st->hpos - notches);
    } else {
        ScrollTo(list, ToInt(static_cast<long long>(st->vpos) - static_cast<long long>(notches) * kWheelRows),
                 st->hpos);
    }
}

void ScrollBarMessage(HWND list, int bar, WORD code, WORD thumb)
{
    ListState* st = List(list);
    if (!st) return;
    // SIF_ALL brings nTrackPos as well, the full 32-bit thumb position, while the message itself
    // carries 16 bits.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, bar, &si);
    const bool pixels = bar == SB_HORZ && ViewOf(list) == LVS_REPORT;
    const int line = pixels ? kReportLine : 1;
    const int page = std::max(1, static_cast<int>(si.nPage));
    long long pos = bar == SB_VERT ? st->vpos : st->hpos;
    // The sideways codes have the same values as the vertical ones, so one switch serves both
    // bars. Results may pass either end, as ScrollTo limits them: a page of 10 down from 35 in 50
    // rows gives 45 and ends at 40.
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_THUMBPOSITION:
        if (si.nMax <= 0xFFFF) pos = thumb;  // a longer range has followed SB_THUMBTRACK already
        break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
    }
    if (bar == SB_VERT) {
        ScrollTo(list, ToInt(pos), st->hpos);
    } else {
        ScrollTo(list, st->vpos, ToInt(pos));
    }
}

// ---- the keyboard --------------------------------------------------------------------------------
void KeyDown(HWND list, WPARAM vk)
{
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key first and may change the items or the focus; the answer is not
    // used. What the key does is worked out from the state after that.
    Notify(list, &kd.hdr, LVN_KEYDOWN);
    ListState* st = List(list);
    if (!st) return;
    const Geo g = MakeGeo(list, *st);
    const Extent e = ExtentOf(g, *st);
    const int count = Count(*st);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool single = StyleOf(list) & LVS_SINGLESEL;
    const int from = st->focus;
    long long to = -1;
    // In the icon views one step up or down is a whole row of cells.
    const int rowStep = g.view == LVS_ICON || g.view == LVS_SMALLICON ? g.perRow : 1;
    switch (vk) {
    case VK_UP: to = from < 0 ? 0 : from - rowStep; break;
    case VK_DOWN: to = from < 0 ? 0 : static_cast<long long>(from) + rowStep; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR:
    case VK_NEXT: {
        // A page less one row, so that a row stays as a landmark: 9 rows for a page of 10. For 2
        // list columns of 11 it is 21 items, and for 3 icon rows of 5 it is 10.
        const int step = std::max(1, (g.view == LVS_LIST ? e.hPage * g.perColumn : e.vPage * rowStep) - rowStep);
        if (g.view == LVS_REPORT && from >= 0) {
            // To the last (first) row in view; from there, a page further.
            const int edge = vk == VK_NEXT ? st->vpos + e.vPage - 1 : st->vpos;
            if (vk == VK_NEXT) to = from < edge ? edge : static_cast<long long>(from) + step;
            if (vk == VK_PRIOR) to = from > edge ? edge : static_cast<long long>(from) - step;
        } else {
            to = from < 0 ? 0 : from + (vk == VK_NEXT ? step : -static_cast<long long>(step));
        }
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const int dir = vk == VK_RIGHT ? 1 : -1;
        if (g.view == LVS_REPORT) {
            // In the report the sideways keys scroll by pixels and leave the selection and the
            // focus as they are.
            ScrollTo(list, st->vpos, st->hpos + dir * kReportLine);
            return;
        }
        const int step = g.view == LVS_LIST ? g.perColumn : 1;
        to = from < 0 ? 0 : from + static_cast<long long>(dir) * step;
        break;
    }
    case VK_SPACE:
        if (!Valid(*st, from)) return;
        if (ctrl && !single) {
            SetState(list, from, IsSelected(list, from) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        } else {
            SelectOnly(list, from);
        }
        return;
    case VK_RETURN:
        // The keyboard has no point to report, hence 0, 0.
        if (Valid(*st, from)) NotifyItemActivate(list, LVN_ITEMACTIVATE, from, 0, POINT{0, 0});
        return;
    default: return;
    }
    // With no items the range 0 to count - 1 would be reversed, which std::clamp does not allow.
    if (count == 0) return;
    const int target = static_cast<int>(std::clamp<long long>(to, 0, count - 1));
    if (shift && !single) {
        // From the mark, or from the target itself when there is none, so the first Shift step in
        // a fresh list selects one item.
        SelectRange(list, st->mark >= 0 ? st->mark : target, target, ctrl);
    } else if (ctrl && !single) {
        // Ctrl moves the focus without touching the selection; Ctrl with Space then selects or
        // releases the focused item.
        SetState(list, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(list, target);
    }
    EnsureVisible(list, target, false);
}

// ---- the procedure -----------------------------------------------------------------------------
LRESULT Create(HWND list)
{
    const DWORD style = StyleOf(list);
    // Made without WS_VISIBLE and without a size: LayOutHeader places it and decides whether it
    // shows.
    DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
    if (!(style & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
    if (style & LVS_NOCOLUMNHEADER) hs |= HDS_HIDDEN;
    // The list's object (attached before WM_CREATE) hears this creation as WM_PARENTNOTIFY.
    const HWND header = CreateWindowExW(0, WC_HEADERW, nullptr, hs, 0, 0, 0, 0, list, nullptr, nullptr, nullptr);
    ListState* st = List(list);
    // An answer of -1 to WM_CREATE makes the creation of the list fail.
    if (!st || !header) return -1;
    st->header = header;
    // Needs the stored header, because Sync does nothing without one.
    Sync(list);
    return 0;
}

LRESULT HeaderNotify(HWND list, const NMHDR* nm)
{
    ListState* st = List(list);
    // Notifications from other children are ignored, as is anything the header sends before Create
    // has stored its handle.
    if (!st || !nm || nm->hwndFrom != st->header) return 0;
    switch (nm->code) {
    case HDN_ITEMCHANGEDW:
        // A changed width moves the columns after it and the right end of the content, so both the
        // sideways bar and the rows have to follow.
        UpdateBars(list);
        InvalidateRect(list, nullptr, FALSE);
        return 0;
    case HDN_ITEMCLICKW: {
        // The click concerns no item, so iItem is -1 and the column's index travels in iSubItem.
        NMLISTVIEW click = Note(*st, -1);
        click.iSubItem = reinterpret_cast<const NMHEADERW*>(nm)->iItem;
        Notify(list, &click.hdr, LVN_COLUMNCLICK);
        return 0;
    }
    default: return 0;
    }
}

LRESULT SetImageList(HWND list, ListState& st, WPARAM which, HIMAGELIST images)
{
    HIMAGELIST* slot = nullptr;
    if (which == static_cast<WPARAM>(LVSIL_NORMAL)) slot = &st.normalImages;
    if (which == static_cast<WPARAM>(LVSIL_SMALL)) slot = &st.smallImages;
    if (which == static_cast<WPARAM>(LVSIL_STATE)) slot = &st.stateImages;
    // Another kind of list is refused by returning 0, with nothing changed.
    if (!slot) return 0;
    HIMAGELIST old = *slot;
    *slot = images;
    // Image sizes go into the row height and the cells, so a new list can change how many rows
    // fit.
    UpdateBars(list);
    InvalidateRect(list, nullptr, FALSE);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT ListProc(HWND list, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(list);
    if (!w) return 0;
    // Created on the first message, whichever that is, so the cases below can count on a state to
    // work with.
    if (!w->control) w->control = std::make_unique<ListState>();
    ListState* st = List(list);
    if (!st) return DefWindowProcW(list, msg, wp, lp);
    // Style changes are noticed here, ahead of the message, so that a question about rectangles or
    // a click is answered for the current view. During creation and destruction the layout is left
    // alone. Sync may run other code, hence the new lookup.
    if (msg != WM_CREATE && msg != WM_DESTROY && msg != WM_NCDESTROY && st->header) {
        Sync(list);
        if (!(st = List(list))) return 0;
    }
    switch (msg) {
    case WM_CREATE: return Create(list);
    case WM_DESTROY:
        st->pressing = false;
        // Gives the parent the deletion notifications while the items can still be read.
        DeleteAll(list);
        return 0;
    case WM_PARENTNOTIFY:
        // The header has been destroyed: the handle is forgotten, and widths come from the list's
        // own records from here on.
        if (LOWORD(wp) == WM_DESTROY && reinterpret_cast<HWND>(lp) == st->header) st->header = nullptr;
        return 0;
    case WM_SIZE:
        UpdateBars(list);
        InvalidateRect(list, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        // The redraw flag is held back and passed as 0. Row height and bars have to follow the new
        // font first, and the repaint comes after them if the sender asked for one.
        DefWindowProcW(list, msg, wp, 0);
        if (IsWindow(st->header)) SendMessageW(st->header, WM_SETFONT, wp, lp);
        UpdateBars(list);
        if (LOWORD(lp)) InvalidateRect(list, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The flag decides the highlight colours and the focus rectangle, so the list is painted
        // again.
        st->focused = msg == WM_SETFOCUS;
        InvalidateRect(list, nullptr, FALSE);
        return 0;
    case WM_ENABLE: InvalidateRect(list, nullptr, FALSE); return 0;
    // Tells a dialog to leave the arrow keys and characters to the list instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Reported as done: PaintList fills the background itself, and an extra erase before it would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(list, &ps);
        if (dc) PaintList(list, dc, wp != 0);
        EndPaint(list, &ps);
        return 0;
    }
    case WM_NOTIFY: return HeaderNotify(list, reinterpret_cast<const NMHDR*>(lp));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: ButtonDown(list, msg, wp, lp); return 0;
    case WM_LBUTTONUP: ButtonUp(list, false); return 0;
    case WM_RBUTTONUP: ButtonUp(list, true); return 0;
    case WM_MOUSEMOVE: MouseMove(list, lp); return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press without a click. The message also
        // comes when the list takes the capture again itself, and then the press goes on.
        if (reinterpret_cast<HWND>(lp) != list) {
            st->pressing = false;
            st->selectOnRelease = false;
        }
        return 0;
    case WM_MOUSEHOVER:
        if (st->ex & LVS_EX_TRACKSELECT) {
            NMHDR hover{};
            // An answer of 0 lets the list select the item under the pointer, as a click would.
            if (Notify(list, &hover, NM_HOVER) == 0 && (st = List(list)) && Valid(*st, st->hot))
                SelectOnly(list, st->hot);
        }
        return 0;
    // Item -1 stands for the pointer having left; the parent hears of it like any other change of
    // the hot item and can refuse it.
    case WM_MOUSELEAVE: SetHot(list, -1, POINT{-1, -1}); return 0;
    case WM_MOUSEWHEEL: Wheel(list, wp); return 0;
    case WM_VSCROLL: ScrollBarMessage(list, SB_VERT, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_HSCROLL: ScrollBarMessage(list, SB_HORZ, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_KEYDOWN: KeyDown(list, wp); return 0;
    case WM_CHAR: return 0;
    // ---- LVM_ messages ----
    case LVM_GETITEMCOUNT: return Count(*st);
    case LVM_INSERTITEMW: return InsertItem(list, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_SETITEMW: return SetItem(list, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_GETITEMW: return GetItem(*st, reinterpret_cast<LVITEMW*>(lp));
    case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lp);
        if (!in) return FALSE;
        // The item comes in wParam, and just the sub-item and the text are taken from the caller's
        // struct. Its mask is not read, as senders of this message need not fill it in.
        LVITEMW set{};
        set.mask = LVIF_TEXT;
        set.iItem = IndexOf(wp);
        set.iSubItem = in->iSubItem;
        set.pszText = in->pszText;
        return SetItem(list, &set);
    }
    case LVM_GETITEMTEXTW: return GetItemText(*st, IndexOf(wp), reinterpret_cast<LVITEMW*>(lp));
    case LVM_DELETEITEM: return DeleteItem(list, IndexOf(wp));
    case LVM_DELETEALLITEMS: DeleteAll(list); return TRUE;
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lp);
        const int i = IndexOf(wp);
        if (!in) return FALSE;
        // Index -1 means all items. State and count are looked up in each round, since the
        // notifications can shorten the list, and a refusal for one item does not stop the others.
        if (i == -1) {
            for (int j = 0;; ++j) {
                ListState* now = List(list);
                if (!now || j >= Count(*now)) break;
                SetState(list, j, in->state, in->stateMask);
            }
            return TRUE;
        }
        if (!Valid(*st, i)) return FALSE;
        return SetState(list, i, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
        const int i = IndexOf(wp);
        return Valid(*st, i) ? static_cast<LRESULT>(ItemAt(*st, i).state & static_cast<UINT>(lp)) : 0;
    }
    case LVM_GETNEXTITEM: return NextItem(*st, IndexOf(wp), static_cast<UINT>(lp));
    case LVM_GETSELECTEDCOUNT: return SelectedCount(*st);
    case LVM_GETSELECTIONMARK: return st->mark;
    case LVM_SETSELECTIONMARK: {
        const int old = st->mark;
        const int i = ToInt(lp);
        st->mark = Valid(*st, i) ? i : -1;
        return old;
    }
    case LVM_SORTITEMS: return SortItems(list, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!info) return -1;
        int sub = -1;
        const bool anyColumn = msg == LVM_SUBITEMHITTEST || (st->ex & LVS_EX_FULLROWSELECT);
        info->iItem = HitTest(list, *st, info->pt, anyColumn, &info->flags, &sub);
        // A miss clears the sub-item too, so an old value in the caller's struct is not mistaken
        // for a hit.
        if (msg == LVM_SUBITEMHITTEST) info->iSubItem = info->iItem >= 0 ? sub : -1;
        return info->iItem;
    }
    case LVM_GETITEMRECT: return ItemRect(list, *st, IndexOf(wp), reinterpret_cast<RECT*>(lp));
    case LVM_GETSUBITEMRECT: return SubItemRect(list, *st, IndexOf(wp), reinterpret_cast<RECT*>(lp));
    case LVM_ENSUREVISIBLE: {
        const int i = IndexOf(wp);
        if (!Valid(*st, i)) return FALSE;
        EnsureVisible(list, i, lp != 0);
        return TRUE;
    }
    case LVM_SCROLL: {
        if (StyleOf(list) & LVS_NOSCROLL) return FALSE;
        const Geo g = MakeGeo(list, *st);
        // In the list view dx counts columns, in the report pixels, and the icon views do not use
        // it.
        const long long dx = static_cast<int>(static_cast<LONG_PTR>(wp));
        const long long dy = static_cast<int>(lp);
        // With 18-pixel rows, 27 gives (27 + 9) / 18 = 2 rows and 26 gives 1. Negative amounts
        // subtract the half, so that -27 gives -2 and both directions round alike.
        const int unit = g.view == LVS_REPORT ? g.rowH : g.cellH;
        // Whole rows: the pixels rounded to the nearest row.
        const long long rows = (dy >= 0 ? dy + unit / 2 : dy - unit / 2) / unit;
        if (g.view == LVS_LIST) {
            ScrollTo(list, st->vpos, ToInt(st->hpos + dx));
        } else {
            ScrollTo(list, ToInt(st->vpos + rows), g.view == LVS_REPORT ? ToInt(st->hpos + dx) : st->hpos);
        }
        return TRUE;
    }
    case LVM_GETTOPINDEX: {
        const DWORD view = ViewOf(list);
        if (view == LVS_REPORT) return st->vpos;
        // The first item of the first column shown: hpos 2 with 11 items per column gives 22.
        if (view == LVS_LIST) return ToInt(static_cast<long long>(st->hpos) * MakeGeo(list, *st).perColumn);
        return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
        const Geo g = MakeGeo(list, *st);
        const Extent e = ExtentOf(g, *st);
        if (g.view == LVS_REPORT) return e.vPage;
        if (g.view == LVS_LIST) return ToInt(static_cast<long long>(e.hPage) * g.perColumn);
        // The icon views answer with the number of all items, not with what fits.
        return Count(*st);
    }
    case LVM_REDRAWITEMS:
        // Both ends are limited to the items there are, so a caller may pass a huge last index
        // without the loop running through it.
        for (long long i = std::max(0, IndexOf(wp)); i <= std::min<long long>(ToInt(lp), Count(*st) - 1); ++i)
            InvalidateItem(list, static_cast<int>(i));
        return TRUE;
    case LVM_UPDATE: InvalidateItem(list, IndexOf(wp)); return Valid(*st, IndexOf(wp)) ? TRUE : FALSE;
    case LVM_INSERTCOLUMNW: return InsertColumn(list, IndexOf(wp), reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_DELETECOLUMN: return DeleteColumn(list, IndexOf(wp));
    case LVM_GETCOLUMNW: return GetColumn(*st, IndexOf(wp), reinterpret_cast<LVCOLUMNW*>(lp));
    case LVM_SETCOLUMNW: return SetColumn(list, IndexOf(wp), reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_GETCOLUMNWIDTH: return GetColumnWidth(list, IndexOf(wp));
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(list, IndexOf(wp), ToInt(static_cast<int>(lp)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(IsWindow(st->header) ? st->header : nullptr);
    case LVM_GETIMAGELIST:
        if (wp == static_cast<WPARAM>(LVSIL_NORMAL)) return reinterpret_cast<LRESULT>(st->normalImages);
        if (wp == static_cast<WPARAM>(LVSIL_SMALL)) return reinterpret_cast<LRESULT>(st->smallImages);
        if (wp == static_cast<WPARAM>(LVSIL_STATE)) return reinterpret_cast<LRESULT>(st->stateImages);
        return 0;
    case LVM_SETIMAGELIST: return SetImageList(list, *st, wp, reinterpret_cast<HIMAGELIST>(lp));
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(st->bk);
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(st->text);
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(st->textBk);
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
        COLORREF& slot = msg == LVM_SETBKCOLOR ? st->bk : msg == LVM_SETTEXTCOLOR ? st->text : st->textBk;
        slot = static_cast<COLORREF>(lp);
        InvalidateRect(list, nullptr, FALSE);
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = st->ex;
        // A wParam of 0 means that all bits are replaced. Otherwise bits outside the mask stay:
        // old 0x21 with mask 0x20 and value 0 leaves 0x01.
        const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        st->ex = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
        if ((old ^ st->ex) & LVS_EX_HEADERDRAGDROP) st->laidOut = false;  // the header's style follows
        // The old hot item means nothing once tracking is switched; the next mouse move finds a
        // new one.
        if ((old ^ st->ex) & LVS_EX_TRACKSELECT) st->hot = -1;
        Sync(list);
        InvalidateRect(list, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(st->ex);
    case LVM_GETHOTITEM: return st->hot;
    case LVM_SETHOTITEM: {
        const int old = st->hot;
        const int i = IndexOf(wp);
        st->hot = Valid(*st, i) ? i : -1;
        return old;
    }
    case LVM_GETHOVERTIME: return st->hoverTime;
    case LVM_SETHOVERTIME: {
        const int old = st->hoverTime;
        const int ms = ToInt(lp);
        // Zero and negative times go back to -1, which MouseMove turns into HOVER_DEFAULT.
        st->hoverTime = ms <= 0 ? -1 : ms;
        return old;
    }
    default: return DefWindowProcW(list, msg, wp, lp);
    }
}

}  // namespace

// Has to run before a window of class WC_LISTVIEWW is created; from then on ListProc receives the
// messages of such windows.
void RegisterListViewClass() { RegisterControlClass(WC_LISTVIEWW, &ListProc, IDC_ARROW); }

}  // namespace plat::ui::controls
