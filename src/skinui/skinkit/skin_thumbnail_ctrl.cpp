/*
 * Shows items as a grid of framed pictures or as rows of text, with its own scrolling, selection,
 * tooltips and drag reordering. A child list control that is not shown, the store, holds texts and
 * the selected and focused states; each item's data there points to an ItemRecord with its picture
 * and the caller's value. Input handlers change the store or the view's state and invalidate, and
 * Paint draws from metrics computed afresh. Changes of count or size go through Relayout, which
 * settles scroll bar and position. Messages to the parent may end in the window's destruction, so
 * handlers test the window after them.
 */
#include "skinui/skinkit/skin_thumbnail_ctrl.h"

#include "platform/base/global_memory.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/ole_data_source.h"
#include "skinui/skinkit/ole_drop_target_ex.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace SkinKit {

namespace {

constexpr char16_t kClassName[] = u"SysThumbnailView32";
constexpr char16_t kDragFormatName[] = u"DragItem";
// The drag's payload: the format's name as 8-bit text with its terminating zero.
constexpr char kDragPayload[] = "DragItem";
constexpr std::size_t kDragPayloadSize = sizeof kDragPayload;  // 9
constexpr COLORREF kBandGround = RGB(255, 251, 240);
constexpr COLORREF kInsertMarkColour = RGB(0, 0, 0);
constexpr int kTipWidth = 1024;

// Records alive in all views of the process together: InsertItem adds one, FreeRecord takes one
// off.
long g_liveRecords = 0;
// The insertion index of the last drag-over, shared by every view of the process (no drag is over
// two views at once); kNoIndex between drags.
constexpr int kNoIndex = -2;
// InsertMarkRect reads -1 as the place after the last item, so the idle value has to be another
// number.
int g_lastDragIndex = kNoIndex;

// A null handle, or one that is no bitmap, measures 0 x 0, which callers treat as nothing to draw.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The corners may come in either order: a press at (50, 40) dragged to (10, 90) gives {10, 40, 50,
// 90}.
RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would come out inverted; they become the plain empty rectangle.
    return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

// A rectangle of the skin moved by (dx, dy); skin values of any size stay in range.
RECT Offset(RECT r, int dx, int dy)
{
    auto at = [](LONG v, int d) {
        // The sum is taken in 64 bits and then held: 2147483647 moved by 10 becomes 1073741824
        // instead of wrapping to a negative value.
        return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + d, -(1LL << 30), 1LL << 30));
    };
    return RECT{at(r.left, dx), at(r.top, dy), at(r.right, dx), at(r.bottom, dy)};
}

bool Touches(const RECT& a, const RECT& b)
{
    // Sharing an edge is not touching. A band of no width still touches what it runs through: 15
    // to 15 against 10 to 20 passes both horizontal tests, where an intersection would be empty.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The whole bitmap stretched into `to` (nothing for an empty rectangle or a bitmap of no size).
void StretchInto(HDC dc, HBITMAP bitmap, const RECT& to)
{
    const SIZE size = BitmapSize(bitmap);
    if (Empty(to) || size.cx <= 0 || size.cy <= 0) return;
    HDC src = CreateCompatibleDC(dc);
    if (!src) return;
    HGDIOBJ old = SelectObject(src, bitmap);
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, src, 0, 0, size.cx, size.cy, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
}

// Left, up, right and down have consecutive key codes, so one range test covers the four.
bool IsArrowKey(UINT key) { return key >= VK_LEFT && key <= VK_DOWN; }

bool ArrowKeyHeld()
{
    for (int key = VK_LEFT; key <= VK_DOWN; ++key)
        if (GetKeyState(key) < 0) return true;
    return false;
}

}  // namespace

bool IsThumbnailDragPayload(const void* bytes, std::size_t size)
{
    // The size is tested before the bytes are read. A longer block passes, because GlobalSize may
    // report more than was asked for.
    return bytes && size >= kDragPayloadSize && std::memcmp(bytes, kDragPayload, kDragPayloadSize) == 0;
}

// InsertItem makes a record and FreeRecord alone deletes it. The store holds just the pointer, as
// the item's data.
struct CThumbnailCtrl::ItemRecord {
    HBITMAP picture = nullptr;  // owned
    int index = 0;              // the place the item takes in a reorder
    LPARAM value = 0;           // the caller's
};

struct CThumbnailCtrl::State {
    bool listStyle = false;
    bool singleSel = false;
    bool cellSizeGiven = false;
    bool rectsGiven = false;
    // Where the button went down, in client coordinates: the fixed corner of the band and the
    // point reported with LVN_BEGINDRAG.
    CPoint dragStart;
    bool banding = false;
    RECT band{0, 0, 0, 0};
    COleDropTargetEx dropTarget;
    bool draggingEnabled = false;
    // True from the press until the release, the start of a drag or the loss of the capture.
    bool pressed = false;
    bool pressedOnItem = false;
    // The first move after a press decides between band, drag and neither; this flag keeps that
    // decision from being taken again.
    bool pressMoved = false;
    int pressItem = -1;
    // In client coordinates; empty means that no mark is drawn.
    RECT insertMark{0, 0, 0, 0};
    UINT dragFormat = 0;
    // The fixed end of a Shift selection, -1 for none. It is an index, so reordering has to
    // renumber it.
    int anchor = -1;
    int hot = -1;
    CScrollBarEx bar;
    bool barAllowed = true;
    int scrollUnit = 1;
    // barNeeded says that the items overflow the full client; barShown says that the bar is really
    // up, which also takes barAllowed.
    bool barNeeded = true;
    bool barShown = false;
    // The bar shows over the cells' right edge: the client beside it holds no cell, so the one
    // column keeps the whole width and the rows below still scroll into view.
    bool barOverCells = false;
    // The view's own copy of the position. Whoever changes it hands it to the bar as well, or the
    // two drift apart.
    int scrollPos = 0;
    CListCtrl store;
    int barWidth = kScrollBarWidth;
    HBITMAP images[4] = {};  // normal, highlight, selected, disabled
    int cellWidth = 0, cellHeight = 0;
    // -1 means not given yet; SetCellSize fills in a size only while both numbers of a frame are
    // still -1.
    int frameWidthN = -1, frameHeightN = -1;
    int frameWidthH = -1, frameHeightH = -1;
    int rowHeight = 20;
    // Relative to the cell's top left corner. The starting values make empty rectangles, so
    // neither picture nor caption shows until SetItemRects is called.
    RECT pictureN{-1, -1, -1, -1}, captionN{-1, -1, -1, -1};
    RECT pictureH{-1, -1, -1, -1}, captionH{-1, -1, -1, -1};
    COLORREF captionColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    HBITMAP bkBitmap = nullptr;
    // The records this view owns. A pointer from the store is looked up here before it is
    // followed.
    std::unordered_set<ItemRecord*> records;
};

BEGIN_MESSAGE_MAP(CThumbnailCtrl, CWnd)
END_MESSAGE_MAP()

long CThumbnailCtrl::LiveItemRecords() { return g_liveRecords; }

CThumbnailCtrl::CThumbnailCtrl() : m_state(std::make_unique<State>()) { }

CThumbnailCtrl::~CThumbnailCtrl()
{
    // The window goes while the whole object still stands: its WM_DESTROY frees the records.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    // FreeRecord erases from the set, so the loop walks a copy. This takes the records that
    // outlived the window.
    std::vector<ItemRecord*> left(m_state->records.begin(), m_state->records.end());
    for (ItemRecord* record : left) FreeRecord(record);
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
    ReplaceBitmap(m_state->bkBitmap, nullptr);
}

BOOL CThumbnailCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    State& s = *m_state;
    // Both flags must be stored before CreateEx, because WM_CREATE runs inside it and reads
    // listStyle.
    s.listStyle = (style & LVS_TYPEMASK) == LVS_LIST;
    s.singleSel = (style & LVS_SINGLESEL) != 0;
    if (!RegisterSkinClass(kClassName)) return FALSE;
    return CreateEx(0, kClassName, u"", style | WS_CHILD, rect, parent, id);
}

// ---- setup ----------------------------------------------------------------------------------------

bool CThumbnailCtrl::SetImages(HBITMAP normal, HBITMAP highlight, HBITMAP selected, HBITMAP disabled)
{
    State& s = *m_state;
    // The view keeps what it is given, complete or not.
    ReplaceBitmap(s.images[0], normal);
    ReplaceBitmap(s.images[1], highlight);
    ReplaceBitmap(s.images[2], selected);
    ReplaceBitmap(s.images[3], disabled);
    // Without one of the first three pictures the answer is false and frame sizes and layout stay
    // as they were. The disabled picture is optional.
    if (!normal || !highlight || !selected) return false;
    // In a grid the frames take the size of their pictures, replacing what SetCellSize may have
    // filled in.
    if (!s.listStyle) {
        const SIZE n = BitmapSize(normal);
        const SIZE h = BitmapSize(highlight);
        s.frameWidthN = n.cx;
        s.frameHeightN = n.cy;
        s.frameWidthH = h.cx;
        s.frameHeightH = h.cy;
    }
    Relayout();
    return true;
}

bool CThumbnailCtrl::SetCellSize(int width, int height)
{
    State& s = *m_state;
    if (s.listStyle) return false;
    s.cellWidth = width;
    s.cellHeight = height;
    // A frame without a size gets the cell's width and two pixels less than its height: a cell of
    // 100 x 120 gives 100 x 118. The normal and the highlighted frame are tested separately, and
    // sizes already taken from pictures stay.
    if (s.frameWidthN == -1 && s.frameHeightN == -1) {
        s.frameWidthN = width;
        s.frameHeightN = height - 2;
    }
    if (s.frameWidthH == -1 && s.frameHeightH == -1) {
        s.frameWidthH = width;
        s.frameHeightH = height - 2;
    }
    s.cellSizeGiven = true;
    Relayout();
    return true;
}

// A null argument leaves that rectangle as it is, so a caller can change one of the four.
void CThumbnailCtrl::SetItemRects(const RECT* pictureNormal, const RECT* captionNormal, const RECT* pictureHighlight,
                                  const RECT* captionHighlight)
{
    State& s = *m_state;
    if (pictureNormal) s.pictureN = *pictureNormal;
    if (captionNormal) s.captionN = *captionNormal;
    if (pictureHighlight) s.pictureH = *pictureHighlight;
    if (captionHighlight) s.captionH = *captionHighlight;
    s.rectsGiven = true;
    if (m_hWnd) Invalidate(FALSE);
}

bool CThumbnailCtrl::SetRowHeight(int height)
{
    if (height < 1) return false;
    m_state->rowHeight = height;
    Relayout();
    return true;
}

void CThumbnailCtrl::SetCaptionColor(COLORREF colour)
{
    m_state->captionColour = colour;
    if (m_hWnd) Invalidate(FALSE);
}

void CThumbnailCtrl::SetBkColor(COLORREF colour)
{
    m_state->bkColour = colour;
    if (m_hWnd) Invalidate(FALSE);
}

void CThumbnailCtrl::SetBkBitmap(HBITMAP bitmap)
{
    ReplaceBitmap(m_state->bkBitmap, bitmap);
    if (m_hWnd) Invalidate(FALSE);
}

HBITMAP CThumbnailCtrl::GetBkBitmap() const { return m_state->bkBitmap; }
void CThumbnailCtrl::EnableDragging(bool on) { m_state->draggingEnabled = on; }
bool CThumbnailCtrl::IsDraggingEnabled() const { return m_state->draggingEnabled; }
CScrollBarEx& CThumbnailCtrl::GetScrollBar() { return m_state->bar; }

// ---- items ----------------------------------------------------------------------------------------

bool CThumbnailCtrl::Valid(int index) const { return index >= 0 && index < GetItemCount(); }

// Counts 0 while the store has no window, which makes Valid refuse each index before creation.
int CThumbnailCtrl::GetItemCount() const { return m_state->store.GetSafeHwnd() ? m_state->store.GetItemCount() : 0; }

CThumbnailCtrl::ItemRecord* CThumbnailCtrl::RecordOf(int index) const
{
    if (!Valid(index)) return nullptr;
    auto* record = reinterpret_cast<ItemRecord*>(m_state->store.GetItemData(index));
    // The set is asked before the pointer is used, so item data that is not a living record of
    // this view gives null.
    return m_state->records.count(record) ? record : nullptr;
}

void CThumbnailCtrl::FreeRecord(ItemRecord* record)
{
    // Erasing comes first and doubles as the ownership test: null, or a pointer no longer in the
    // set, ends here, so a second call for the same record does nothing.
    if (!record || !m_state->records.erase(record)) return;
    ReplaceBitmap(record->picture, nullptr);
    delete record;
    --g_liveRecords;
}

int CThumbnailCtrl::InsertItem(int index, const char16_t* text, LPARAM value)
{
    State& s = *m_state;
    if (!s.store.GetSafeHwnd() || index < 0) return -1;
    auto* record = new ItemRecord;
    record->value = value;
    // The record joins the set before the store gets the item. The store sends its notifications
    // during the insertion, and ForwardStoreNotify looks records up in the set.
    s.records.insert(record);
    ++g_liveRecords;
    LVITEMW lv{};
    lv.mask = LVIF_TEXT | LVIF_PARAM;
    lv.iItem = index;
    lv.pszText = const_cast<char16_t*>(text ? text : u"");
    lv.lParam = reinterpret_cast<LPARAM>(record);
    // Kept in a local because the parent, told of the insertion, may destroy the window before the
    // call returns.
    const HWND self = m_hWnd;
    const int made = s.store.InsertItem(&lv);
    if (made < 0) {
        FreeRecord(record);
        return -1;
    }
    if (IsWindow(self)) Relayout();
    // This may differ from the index asked for: the list control puts an index past the end at the
    // end.
    return made;
}

bool CThumbnailCtrl::DeleteItem(int index)
{
    State& s = *m_state;
    // The pointer is read before the item goes, since the item data goes with it, and the record
    // is freed afterwards, so that the deletion notice can still carry the caller's value.
    ItemRecord* record = RecordOf(index);
    if (!Valid(index) || !s.store.DeleteItem(index)) return false;
    FreeRecord(record);
    // With five items and the anchor on 4, a deletion leaves indexes 0 to 3, so the anchor is
    // dropped. The hot item follows the same rule.
    if (s.anchor >= GetItemCount()) s.anchor = -1;
    if (s.hot >= GetItemCount()) s.hot = -1;
    Relayout();
    return true;
}

bool CThumbnailCtrl::DeleteAllItems()
{
    State& s = *m_state;
    if (!s.store.GetSafeHwnd()) return false;
    // The store is emptied first, while the records its notifications refer to still exist; then a
    // copy of the set is walked as in the destructor.
    s.store.DeleteAllItems();
    std::vector<ItemRecord*> left(s.records.begin(), s.records.end());
    for (ItemRecord* record : left) FreeRecord(record);
    s.anchor = s.hot = -1;
    s.scrollPos = 0;
    Relayout();
    return true;
}

std::u16string CThumbnailCtrl::GetItemText(int index) const
{
    return Valid(index) ? m_state->store.GetItemText(index, 0) : std::u16string();
}

bool CThumbnailCtrl::SetItemText(int index, const char16_t* text)
{
    if (!Valid(index) || !m_state->store.SetItemText(index, 0, text ? text : u"")) return false;
    Invalidate(FALSE);
    return true;
}

// On success the record owns the picture and the one it held is replaced. On false the picture has
// not been taken and stays with the caller.
bool CThumbnailCtrl::SetItemPicture(int index, HBITMAP picture)
{
    ItemRecord* record = RecordOf(index);
    if (!record) return false;
    ReplaceBitmap(record->picture, picture);
    Invalidate(FALSE);
    return true;
}

HBITMAP CThumbnailCtrl::GetItemPicture(int index) const
{
    const ItemRecord* record = RecordOf(index);
    return record ? record->picture : nullptr;
}

bool CThumbnailCtrl::SetItemData(int index, LPARAM value)
{
    ItemRecord* record = RecordOf(index);
    if (!record) return false;
    record->value = value;
    return true;
}

// 0 is both a possible value and the answer for an index without a record.
LPARAM CThumbnailCtrl::GetItemData(int index) const
{
    const ItemRecord* record = RecordOf(index);
    return record ? record->value : 0;
}

UINT CThumbnailCtrl::GetItemState(int index, UINT mask) const
{
    return Valid(index) ? m_state->store.GetItemState(index, mask) : 0;
}

bool CThumbnailCtrl::SetItemState(int index, UINT state, UINT mask)
{
    if (!Valid(index) || !m_state->store.SetItemState(index, state, mask)) return false;
    Invalidate(FALSE);
    return true;
}

int CThumbnailCtrl::GetSelectedCount() const
{
    return m_state->store.GetSafeHwnd() ? static_cast<int>(m_state->store.GetSelectedCount()) : 0;
}

int CThumbnailCtrl::GetFirstSelectedItem() const
{
    return m_state->store.GetSafeHwnd() ? m_state->store.GetNextItem(-1, LVNI_SELECTED) : -1;
}

int CThumbnailCtrl::GetNextSelectedItem(int index) const
{
    if (!Valid(index)) return -1;
    return m_state->store.GetNextItem(index, LVNI_SELECTED);
}

int CThumbnailCtrl::GetFocusedItem() const
{
    return m_state->store.GetSafeHwnd() ? m_state->store.GetNextItem(-1, LVNI_FOCUSED) : -1;
}

int CThumbnailCtrl::GetAnchorItem() const { return m_state->anchor; }
int CThumbnailCtrl::GetHotItem() const { return m_state->hot; }

void CThumbnailCtrl::SelectAll(bool select)
{
    if (!m_state->store.GetSafeHwnd()) return;
    // Index -1 applies the state to the whole store in one call. Focus and anchor are not touched.
    m_state->store.SetItemState(-1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
    Invalidate(FALSE);
}

// Scrolls only when the computed position differs, and answers true for a valid index even if
// nothing had to move.
bool CThumbnailCtrl::EnsureVisible(int index)
{
    if (!Valid(index)) return false;
    const ThumbnailMetrics m = Metrics();
    const int pos = ThumbnailEnsureVisiblePos(m, ComputeThumbnailGrid(m), index);
    if (pos != m_state->scrollPos) {
        m_state->scrollPos = pos;
        m_state->bar.SetScrollPos(pos);
        Invalidate(FALSE);
    }
    return true;
}

int CThumbnailCtrl::HitTest(POINT client) const
{
    const ThumbnailMetrics m = Metrics();
    return ThumbnailHitTest(m, ComputeThumbnailGrid(m), client);
}

bool CThumbnailCtrl::GetItemRect(int index, RECT* rect) const
{
    if (!rect || !Valid(index)) return false;
    const ThumbnailMetrics m = Metrics();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    // Without a usable grid, for instance when no cell fits, there is no rectangle and *rect is
    // left alone.
    if (!g.Valid()) return false;
    *rect = ThumbnailCellRect(m, g, index);
    return true;
}

int CThumbnailCtrl::GetFirstVisibleItem() const
{
    const ThumbnailMetrics m = Metrics();
    int first = -1, last = -1;
    ThumbnailVisibleItems(m, ComputeThumbnailGrid(m), &first, &last);
    return first;
}

int CThumbnailCtrl::GetLastVisibleItem() const
{
    const ThumbnailMetrics m = Metrics();
    int first = -1, last = -1;
    ThumbnailVisibleItems(m, ComputeThumbnailGrid(m), &first, &last);
    return last;
}

// ---- layout and scrolling -----------------------------------------------------------------------

ThumbnailMetrics CThumbnailCtrl::Metrics() const
{
    // A snapshot: it goes stale as soon as the bar, the position, the sizes or the item count
    // change, so callers take a new one rather than keep it.
    const State& s = *m_state;
    ThumbnailMetrics m;
    RECT client{0, 0, 0, 0};
    if (m_hWnd) GetClientRect(&client);
    // A bar beside the cells takes its width from them: client 400, bar 16, cells 384. A bar over
    // the cells takes nothing.
    m.clientWidth = client.right - client.left - (s.barShown && !s.barOverCells ? s.barWidth : 0);
    m.clientHeight = client.bottom - client.top;
    m.cellWidth = s.cellWidth;
    m.cellHeight = s.cellHeight;
    // The normal frame is used for layout even where the highlighted one is drawn, so hovering
    // does not shift hit areas.
    m.frameWidth = s.frameWidthN;
    m.frameHeight = s.frameHeightN;
    m.scrollUnit = s.scrollUnit;
    m.scrollPos = s.scrollPos;
    m.listStyle = s.listStyle;
    m.rowHeight = s.rowHeight;
    m.count = GetItemCount();
    return m;
}

// Decides whether the bar shows, hands it the range, page and position, and repaints.
void CThumbnailCtrl::Relayout()
{
    State& s = *m_state;
    // Setters called before the window exists end here; WM_CREATE runs the layout once store and
    // bar are made.
    if (!m_hWnd || !s.bar.GetSafeHwnd()) return;
    RECT client{};
    GetClientRect(&client);
    // Metrics takes the bar's width off while barShown is set, so both flags are cleared to
    // measure the full width first.
    s.barShown = false;
    s.barOverCells = false;
    ThumbnailMetrics m = Metrics();
    ThumbnailGrid g = ComputeThumbnailGrid(m);
    ThumbnailScrollRange range = ComputeThumbnailScrollRange(m, g);
    s.barNeeded = range.needed;
    if (range.needed && s.barAllowed) {
        // The bar narrows the client, which can cost a column and lengthen the range, so grid and
        // range are computed again. Cells 100 wide in a client of 400 with a bar of 16: at most
        // four columns become at most three, and 20 items then need seven rows instead of five.
        ThumbnailMetrics narrow = m;
        narrow.clientWidth -= s.barWidth;
        const ThumbnailGrid ng = ComputeThumbnailGrid(narrow);
        s.barShown = true;
        if (ng.Valid()) {
            m = narrow;
            g = ng;
            range = ComputeThumbnailScrollRange(m, g);
        } else {
            // A client that holds no cell beside the bar keeps its whole width under the bar.
            s.barOverCells = true;
        }
    }
    // Fewer items or a larger window may leave the old position past the end. Without a bar the
    // view goes back to 0, since there would be no way to scroll back.
    s.scrollPos = std::clamp(s.scrollPos, 0, s.barShown ? range.Limit() : 0);
    SCROLLINFO si{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  range.max,
                  static_cast<UINT>(std::max(0, range.page)),
                  s.scrollPos,
                  0};
    // Done for a hidden bar too, because ScrollTo and OnVScroll read range and page back from it.
    s.bar.SetScrollInfo(si);
    if (s.barShown) {
        s.bar.SetWindowPos(nullptr, client.right - s.barWidth, 0, s.barWidth, client.bottom - client.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if (s.bar.IsWindowVisible()) {
        s.bar.ShowWindow(SW_HIDE);
    }
    Invalidate(FALSE);
}

void CThumbnailCtrl::ScrollTo(int pos)
{
    State& s = *m_state;
    const SCROLLINFO& info = s.bar.GetScrollInfo();
    // The last position that still fills a page: range 0 to 9 with a page of 4 gives 6, which
    // shows 6 to 9. A page longer than the range gives nMin.
    const int limit = std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
    pos = std::clamp(pos, info.nMin, limit);
    if (!s.barShown) pos = 0;
    if (pos == s.scrollPos) return;
    s.scrollPos = pos;
    s.bar.SetScrollPos(pos);
    Invalidate(FALSE);
}

// Steps are computed without regard to the ends; ScrollTo holds the result inside the range.
void CThumbnailCtrl::OnVScroll(WPARAM wParam)
{
    const SCROLLINFO& info = m_state->bar.GetScrollInfo();
    const int pos = m_state->scrollPos;
    const int page = static_cast<int>(info.nPage);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollTo(pos - 1); break;
    case SB_LINEDOWN: ScrollTo(pos + 1); break;
    case SB_PAGEUP: ScrollTo(pos - page); break;
    case SB_PAGEDOWN: ScrollTo(pos + page); break;
    case SB_THUMBPOSITION:
    // The message carries the position in its 16-bit high word, read as signed, so a thumb drag
    // can name -32768 to 32767.
    case SB_THUMBTRACK: ScrollTo(static_cast<short>(HIWORD(wParam))); break;
    case SB_TOP: ScrollTo(info.nMin); break;
    case SB_BOTTOM: ScrollTo(info.nMax - page + 1); break;
    default: break;
    }
}

// ---- painting -----------------------------------------------------------------------------------

void CThumbnailCtrl::Paint()
{
    State& s = *m_state;
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w < 1 || h < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    if (mem && picture) {
        HGDIOBJ old = SelectObject(mem, picture);
        CDC memDc(mem);
        // The strip under the bar is left out of the copy in both bar layouts, so the view does
        // not paint over the bar.
        const int shown = std::max(0, w - (s.barShown ? s.barWidth : 0));
        if (s.banding) FillSolidRect(mem, &client, kBandGround);
        const HWND self = m_hWnd;
        OnDraw(&memDc);
        // OnDraw sends messages to the parent, which may destroy the window. The drawing stops,
        // but the memory context and its picture still have to be freed.
        if (!IsWindow(self)) {
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(picture);
            return;
        }
        if (s.banding) {
            // The captured pointer can leave the client, so the band can reach beyond it; only the
            // part over the cells is blended.
            const RECT band = Intersection(s.band, RECT{0, 0, shown, h});
            if (!Empty(band)) {
                const int bw = band.right - band.left;
                const int bh = band.bottom - band.top;
                HDC fillDc = CreateCompatibleDC(mem);
                HBITMAP fill = CreateCompatibleBitmap(mem, bw, bh);
                if (fillDc && fill) {
                    HGDIOBJ oldFill = SelectObject(fillDc, fill);
                    const RECT all{0, 0, bw, bh};
                    FillSolidRect(fillDc, &all, GetSysColor(COLOR_HIGHLIGHT));
                    // One alpha for the whole band; the last 0 says that the source has no alpha
                    // of its own. Being blended after the items, the band lets them show through.
                    BLENDFUNCTION blend{AC_SRC_OVER, 0, kThumbnailBandAlpha, 0};
                    AlphaBlend(mem, band.left, band.top, bw, bh, fillDc, 0, 0, bw, bh, blend);
                    SelectObject(fillDc, oldFill);
                }
                if (fill) DeleteObject(fill);
                if (fillDc) DeleteDC(fillDc);
            }
        }
        // Drawn after items and band, so that neither covers it.
        if (!Empty(s.insertMark)) FillSolidRect(mem, &s.insertMark, kInsertMarkColour);
        BitBlt(dc.GetSafeHdc(), 0, 0, shown, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
    if (picture) DeleteObject(picture);
}

void CThumbnailCtrl::OnDraw(CDC* dc)
{
    if (!dc) return;
    State& s = *m_state;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (s.bkBitmap) {
        const POINT point = ParentResizingPoint(this);
        DrawResizedBitmap(dc->GetSafeHdc(), w, h, s.bkBitmap, point.x, point.y);
    } else {
        dc->FillSolidRect(&client, s.bkColour);
    }
    const ThumbnailMetrics m = Metrics();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    int first = -1, last = -1;
    ThumbnailVisibleItems(m, g, &first, &last);
    if (first < 0) return;
    const HWND self = m_hWnd;
    // The parent is asked about each item and may delete items or the whole view meanwhile, so
    // window and count are tested again on each round.
    for (int i = first; i <= last && IsWindow(self) && i < GetItemCount(); ++i)
        OfferAndDraw(dc, i, ThumbnailCellRect(m, g, i));
}

// Describes the item as an owner-draw item and offers it to the parent; a nonzero answer means
// that the parent has drawn it. Otherwise DrawItem does, with the same structure.
void CThumbnailCtrl::OfferAndDraw(CDC* dc, int index, const RECT& rect)
{
    DRAWITEMSTRUCT draw{};
    draw.CtlType = kThumbnailOwnerDrawType;
    draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
    draw.itemID = static_cast<UINT>(index);
    draw.itemAction = ODA_DRAWENTIRE;
    if (GetItemState(index, LVIS_SELECTED) & LVIS_SELECTED) draw.itemState |= ODS_SELECTED;
    if (GetItemState(index, LVIS_FOCUSED) & LVIS_FOCUSED) draw.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled()) draw.itemState |= ODS_DISABLED;
    draw.hwndItem = m_hWnd;
    draw.hDC = dc->GetSafeHdc();
    draw.rcItem = rect;
    // The parent gets the value it stored itself, not the record pointer that the store holds.
    draw.itemData = static_cast<DWORD_PTR>(GetItemData(index));
    const HWND self = m_hWnd;
    const LRESULT drawn = ::SendMessageW(::GetParent(self), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(draw.CtlID),
                                         reinterpret_cast<LPARAM>(&draw));
    if (drawn || !IsWindow(self)) return;
    DrawItem(&draw);
}

void CThumbnailCtrl::DrawItem(LPDRAWITEMSTRUCT draw)
{
    if (!draw || !Valid(static_cast<int>(draw->itemID))) return;
    const int index = static_cast<int>(draw->itemID);
    const bool selected = (GetItemState(index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    const bool hot = index == m_state->hot;
    // Clip, font, background mode and colour are undone by RestoreDC. Without that, the clip of
    // this cell would cut off the cells drawn after it.
    const int saved = SaveDC(draw->hDC);
    IntersectClipRect(draw->hDC, draw->rcItem.left, draw->rcItem.top, draw->rcItem.right, draw->rcItem.bottom);
    if (HFONT font = GetFont()) SelectObject(draw->hDC, font);
    SetBkMode(draw->hDC, TRANSPARENT);
    ::SetTextColor(draw->hDC, m_state->captionColour);
    if (m_state->listStyle) {
        DrawListItem(*draw, selected, hot);
    } else {
        DrawGridItem(*draw, selected, hot);
    }
    RestoreDC(draw->hDC, saved);
}

void CThumbnailCtrl::DrawListItem(const DRAWITEMSTRUCT& draw, bool selected, bool hot)
{
    RECT row = draw.rcItem;
    // Selected wins over hot; a row that is neither keeps the view's background.
    if (selected) {
        FillSolidRect(draw.hDC, &row, kThumbnailListSelected);
    } else if (hot) {
        FillSolidRect(draw.hDC, &row, kThumbnailListHot);
    }
    const std::u16string text = GetItemText(static_cast<int>(draw.itemID));
    DrawTextW(draw.hDC, text.c_str(), static_cast<int>(text.size()), &row,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CThumbnailCtrl::DrawGridItem(const DRAWITEMSTRUCT& draw, bool selected, bool hot)
{
    const State& s = *m_state;
    const RECT& cell = draw.rcItem;
    const int index = static_cast<int>(draw.itemID);
    const bool highlighted = selected || hot;
    const int cellW = cell.right - cell.left;
    const int cellH = cell.bottom - cell.top;
    int fw = highlighted ? s.frameWidthH : s.frameWidthN;
    int fh = highlighted ? s.frameHeightH : s.frameHeightN;
    // A frame without a usable size fills the cell.
    if (fw <= 0 || fh <= 0) {
        fw = cellW;
        fh = cellH;
    }
    // The frame is centred in the cell: cell 100 x 120 and frame 90 x 100 leave 5 pixels at the
    // sides and 10 above and below. A larger frame starts outside the cell and is cut by the clip
    // set in DrawItem.
    const int left = cell.left + (cellW - fw) / 2;
    const int top = cell.top + (cellH - fh) / 2;
    RECT frame{left, top, left + fw, top + fh};
    HBITMAP image = nullptr;
    if (selected) {
        image = s.images[2];
    } else if (hot) {
        image = s.images[1];
    } else {
        // The disabled picture counts only for an item that is neither selected nor hot, and the
        // normal one stands in when it is not set.
        image = !IsWindowEnabled() && s.images[3] ? s.images[3] : s.images[0];
    }
    if (image) {
        StretchInto(draw.hDC, image, frame);
    } else {
        // Without a picture the frame is filled in the colour of its state and then in white one
        // pixel further in, which leaves a one pixel border.
        FillSolidRect(draw.hDC, &frame,
                      selected ? kThumbnailFrameSelected
                      : hot    ? kThumbnailFrameHot
                               : kThumbnailFrameNormal);
        RECT inside{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        if (!Empty(inside)) FillSolidRect(draw.hDC, &inside, RGB(255, 255, 255));
    }
    // Picture and caption rectangles are inside the cell; what a skin puts outside is cut off.
    const RECT picture = Intersection(Offset(highlighted ? s.pictureH : s.pictureN, cell.left, cell.top), cell);
    if (const ItemRecord* record = RecordOf(index)) StretchInto(draw.hDC, record->picture, picture);
    // captionN {0, 80, 100, 100} in a cell at (200, 100) becomes {200, 180, 300, 200}. Selected
    // and hot items share the highlighted rectangles.
    RECT caption = Intersection(Offset(highlighted ? s.captionH : s.captionN, cell.left, cell.top), cell);
    if (!Empty(caption)) {
        const std::u16string text = GetItemText(index);
        DrawTextW(draw.hDC, text.c_str(), static_cast<int>(text.size()), &caption,
                  DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

// ---- selection ------------------------------------------------------------------------------------

void CThumbnailCtrl::SelectOnly(int index)
{
    CListCtrl& store = m_state->store;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const bool want = i == index;
        const bool has = (store.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        // Only items whose state differs are written, which keeps the notices passed on to the
        // parent to real changes.
        if (want != has) store.SetItemState(i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

void CThumbnailCtrl::SelectRange(int from, int to)
{
    // Both ends belong to the range and may come in either order: anchor 6 and a press on 2 select
    // 2 to 6.
    if (from > to) std::swap(from, to);
    CListCtrl& store = m_state->store;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const bool want = i >= from && i <= to;
        const bool has = (store.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        if (want != has) store.SetItemState(i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

void CThumbnailCtrl::SetFocused(int index)
{
    CListCtrl& store = m_state->store;
    const int old = store.GetNextItem(-1, LVNI_FOCUSED);
    // The focus stays on one item at most: the old holder loses it before the new one gets it, and
    // -1 just clears it.
    if (old == index) return;
    if (old >= 0) store.SetItemState(old, 0, LVIS_FOCUSED);
    if (index >= 0) store.SetItemState(index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// What a press on an item does to the selection.
void CThumbnailCtrl::PressRules(int index, bool shift, bool ctrl)
{
    State& s = *m_state;
    // The store is made without LVS_SINGLESEL, so the view keeps to one selected item itself.
    if (s.singleSel) {
        SelectOnly(index);
        s.anchor = index;
    } else if (shift) {
        // The anchor stays where it was during Shift presses, so several in a row stretch the same
        // range. One that no longer names an item starts anew here.
        if (s.anchor < 0 || s.anchor >= GetItemCount()) s.anchor = index;
        // An already selected item keeps the whole selection when pressed plainly, or a group
        // could not be dragged; OnLButtonUp reduces it to one. A Ctrl press likewise waits for the
        // release and only moves the focus here.
        SelectRange(s.anchor, index);
    } else if (!ctrl && !(GetItemState(index, LVIS_SELECTED) & LVIS_SELECTED)) {
        SelectOnly(index);
        s.anchor = index;
    }
    SetFocused(index);
}

// ---- the mouse ----------------------------------------------------------------------------------

void CThumbnailCtrl::OnLButtonDown(WPARAM keys, CPoint point)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    SetFocus();
    // With the capture, moves and the release arrive even when the pointer leaves the window,
    // which band and click need.
    SetCapture();
    s.pressed = true;
    s.pressMoved = false;
    s.pressedOnItem = false;
    s.banding = false;
    s.dragStart = point;
    s.pressItem = HitTest(point);
    if (!IsWindow(self)) return;
    if (s.pressItem >= 0) {
        PressRules(s.pressItem, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    } else {
        // A press on the ground clears selection and focus whether Shift or Ctrl is held or not.
        SelectAll(false);
        SetFocused(-1);
    }
    if (IsWindow(self)) Invalidate(FALSE);
}

void CThumbnailCtrl::OnLButtonUp(WPARAM keys, CPoint point)
{
    State& s = *m_state;
    if (!s.pressed) return;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be handled as a press
    // taken away.
    s.pressed = false;
    const HWND self = m_hWnd;
    if (s.banding) {
        s.banding = false;
        // The band has already set the selection during the moves; the focus goes to its first
        // item, or nowhere when the band touched none.
        SetFocused(GetFirstSelectedItem());
    } else if (!s.singleSel) {
        // The item under the release counts, not the one under the press.
        const int item = HitTest(point);
        if (item >= 0) {
            if (keys & MK_CONTROL) {
                // With an arrow key held the selection is emptied first, so the toggle below finds
                // the item unselected and selects it.
                if (ArrowKeyHeld()) SelectAll(false);
                const bool selected = (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
                m_state->store.SetItemState(item, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
                s.anchor = item;
                SetFocused(item);
            } else if (!(keys & MK_SHIFT)) {
                SelectOnly(item);
                s.anchor = item;
                SetFocused(item);
            }
        }
    }
    if (!IsWindow(self)) return;
    if (::GetCapture() == self) ReleaseCapture();
    Invalidate(FALSE);
}

void CThumbnailCtrl::UpdateBand(CPoint point)
{
    State& s = *m_state;
    // The selection is worked out anew from the whole band on each move, so items it no longer
    // touches are deselected when it shrinks.
    s.band = Normalised(s.dragStart, point);
    const ThumbnailMetrics m = Metrics();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    CListCtrl& store = s.store;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        // The frame counts, not the cell: a band in the space between frames selects nothing.
        const bool want = g.Valid() && Touches(ThumbnailFrameRect(m, g, i), s.band);
        const bool has = (store.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        if (want != has) store.SetItemState(i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    Invalidate(FALSE);
    // Paints at once, so the band keeps up with the pointer.
    UpdateWindow();
}

void CThumbnailCtrl::OnMouseMove(WPARAM keys, CPoint point)
{
    State& s = *m_state;
    if ((keys & MK_LBUTTON) && s.pressed) {
        if (!s.pressMoved) {
            s.pressMoved = true;
            s.pressedOnItem = s.pressItem >= 0;
            if (!s.pressedOnItem) {
                // A press on the ground opens a band, except in a single-selection view, where the
                // moves then do nothing.
                s.banding = !s.singleSel;
            } else if (s.draggingEnabled && (GetItemState(s.pressItem, LVIS_SELECTED) & LVIS_SELECTED)) {
                NMLISTVIEW nm{};
                nm.hdr.hwndFrom = m_hWnd;
                nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
                nm.hdr.code = LVN_BEGINDRAG;
                nm.iItem = s.pressItem;
                nm.ptAction = s.dragStart;
                nm.lParam = GetItemData(s.pressItem);
                const HWND self = m_hWnd;
                const LRESULT refused =
                    ::SendMessageW(::GetParent(self), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
                if (!IsWindow(self)) return;
                // A nonzero answer to LVN_BEGINDRAG refuses the drag; the press then goes on as an
                // ordinary click.
                if (!refused) {
                    StartDrag(s.pressItem);
                    return;
                }
            }
        }
        if (s.banding) UpdateBand(point);
        // While a press is held the hot item stays as it was.
        return;
    }
    const int item = HitTest(point);
    if (item != s.hot) {
        s.hot = item;
        Invalidate(FALSE);
    }
}

// ---- the keyboard ---------------------------------------------------------------------------------

BOOL CThumbnailCtrl::PreTranslateMessage(MSG* msg)
{
    // Only keys meant for this window count, and the parent hears each of them before the view
    // acts.
    if (msg && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN) {
        NMLVKEYDOWN nk{};
        nk.hdr.hwndFrom = m_hWnd;
        nk.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nk.hdr.code = LVN_KEYDOWN;
        nk.wVKey = static_cast<WORD>(msg->wParam);
        nk.flags = 0;
        const HWND self = m_hWnd;
        const LRESULT handled =
            ::SendMessageW(::GetParent(self), WM_NOTIFY, nk.hdr.idFrom, reinterpret_cast<LPARAM>(&nk));
        // The message belongs to a window that is gone, so it is reported as handled and not
        // dispatched.
        if (!IsWindow(self)) return TRUE;
        // The arrow keys are taken here, before the base class can use them; the other keys go on
        // to it.
        if (!handled && GetItemCount() > 0 && IsArrowKey(static_cast<UINT>(msg->wParam)) &&
            OnKeyDown(static_cast<UINT>(msg->wParam)))
            return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

bool CThumbnailCtrl::OnKeyDown(UINT key)
{
    State& s = *m_state;
    const ThumbnailMetrics m = Metrics();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    const int count = GetItemCount();
    // Up and down move by a row, that is by the number of columns: with four columns, up from item
    // 5 goes to 1 and down to 9.
    const int step = s.listStyle ? 1 : std::max(1, g.columns);
    const int focused = GetFocusedItem();
    long long target = -1;
    switch (key) {
    case VK_UP: target = focused < 0 ? 0 : static_cast<long long>(focused) - step; break;
    case VK_DOWN: target = focused < 0 ? 0 : static_cast<long long>(focused) + step; break;
    case VK_LEFT:
        // A list has nothing to its sides; the key is taken without effect.
        if (s.listStyle) return true;
        target = focused < 0 ? 0 : focused - 1;
        break;
    case VK_RIGHT:
        if (s.listStyle) return true;
        target = focused < 0 ? 0 : static_cast<long long>(focused) + 1;
        break;
    default: return false;
    }
    // Past the end means the last item: with ten items and four columns, down from 8 aims at 12
    // and lands on 9. Before the start nothing moves: up from 2 aims at -2 and returns below.
    target = std::min<long long>(target, count - 1);
    if (target < 0) return true;
    const int index = static_cast<int>(target);
    EnsureVisible(index);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (s.singleSel) {
        SelectOnly(index);
        s.anchor = index;
    } else if (shift) {
        if (s.anchor < 0 || s.anchor >= count) s.anchor = index;
        SelectRange(s.anchor, index);
    } else if (!ctrl) {
        // With Ctrl alone none of these branches runs and only the focus moves.
        SelectOnly(index);
        s.anchor = index;
    }
    SetFocused(index);
    Invalidate(FALSE);
    return true;
}

// ---- tooltips -------------------------------------------------------------------------------------

LONG_PTR CThumbnailCtrl::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    const int item = HitTest(point);
    if (item < 0 || !info) return -1;
    RECT cell{};
    GetItemRect(item, &cell);
    info->hwnd = m_hWnd;
    // The item's index plus one, so that no item has id 0; WM_NOTIFY takes the one off again.
    // Separate ids and cell rectangles let the tip change from item to item.
    info->uId = static_cast<UINT_PTR>(item) + 1;
    info->rect = cell;
    // The text is asked for with TTN_NEEDTEXTW when the tip is about to show.
    info->lpszText = LPSTR_TEXTCALLBACKW;
    return static_cast<LONG_PTR>(info->uId);
}

// ---- notifications of the item store --------------------------------------------------------------

// The store's notification, copied with the view's own window and id (and the caller's value in
// place of the record), to the view's parent; its answer.
LRESULT CThumbnailCtrl::ForwardStoreNotify(NMHDR* nm)
{
    const HWND self = m_hWnd;
    const HWND parent = ::GetParent(self);
    const UINT_PTR id = static_cast<UINT_PTR>(GetDlgCtrlID());
    auto value = [this](LPARAM lParam) {
        auto* record = reinterpret_cast<ItemRecord*>(lParam);
        // Only a pointer found in the set is followed; anything else is passed on as 0.
        return m_state->records.count(record) ? record->value : 0;
    };
    switch (nm->code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_DELETEALLITEMS: {
        // The changes go into a copy, so the store's own structure stays as it was.
        NMLISTVIEW copy = *reinterpret_cast<const NMLISTVIEW*>(nm);
        copy.hdr.hwndFrom = self;
        copy.hdr.idFrom = id;
        copy.lParam = value(copy.lParam);
        // The answer goes back to the store and has effect there: a nonzero one to
        // LVN_ITEMCHANGING stops the change.
        return ::SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&copy));
    }
    case LVN_ITEMACTIVATE: {
        NMITEMACTIVATE copy = *reinterpret_cast<const NMITEMACTIVATE*>(nm);
        copy.hdr.hwndFrom = self;
        copy.hdr.idFrom = id;
        copy.lParam = value(copy.lParam);
        return ::SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&copy));
    }
    case LVN_KEYDOWN: {
        NMLVKEYDOWN copy = *reinterpret_cast<const NMLVKEYDOWN*>(nm);
        copy.hdr.hwndFrom = self;
        copy.hdr.idFrom = id;
        return ::SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&copy));
    }
    // Other notifications of the store end here, and the parent does not hear of them.
    default: return 0;
    }
}

// ---- drag and drop --------------------------------------------------------------------------------

void CThumbnailCtrl::StartDrag(int)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    // Ends the press before the capture goes, as in OnLButtonUp; the drag takes the mouse over
    // from here.
    s.pressed = false;
    if (::GetCapture() == self) ReleaseCapture();
    s.dragFormat = RegisterClipboardFormatW(kDragFormatName);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, kDragPayloadSize);
    if (!s.dragFormat || !block) {
        if (block) GlobalFree(block);
        return;
    }
    if (void* bytes = GlobalLock(block)) {
        std::memcpy(bytes, kDragPayload, kDragPayloadSize);
        GlobalUnlock(block);
    }
    COleDataSource source;
    // The data source takes the block over, so it is not freed here. The payload only marks the
    // drag as an item drag; which items move is read from the selection at the drop.
    source.CacheGlobalData(s.dragFormat, block);
    // Runs until the drop or the cancel and delivers the drop messages meanwhile, so the window is
    // tested afterwards.
    source.DoDragDrop(DROPEFFECT_COPY);
    if (IsWindow(self)) Invalidate(FALSE);
}

// Whether the dragged data is this program's item drag: the "DragItem" format whose first nine
// bytes are "DragItem" and its zero (anything shorter or different is foreign).
bool CThumbnailCtrl::HasDragPayload(void* dataObject) const
{
    auto* data = static_cast<COleDataObject*>(dataObject);
    // Registering the same name again returns the same format number, so a view that has not
    // started a drag itself can still recognise one.
    const UINT format = RegisterClipboardFormatW(kDragFormatName);
    if (!data || !format || !data->IsDataAvailable(format)) return false;
    HGLOBAL block = data->GetGlobalData(format);
    if (!block) return false;
    bool ours = false;
    if (const void* bytes = GlobalLock(block)) {
        ours = IsThumbnailDragPayload(bytes, GlobalSize(block));
        GlobalUnlock(block);
    }
    // GetGlobalData hands out a block that the caller has to free.
    GlobalFree(block);
    return ours;
}

// Where the insertion mark for `index` goes: in the gap before that item's cell, as tall as its
// frame; for -1 in the gap after the last item.
RECT CThumbnailCtrl::InsertMarkRect(int index) const
{
    const ThumbnailMetrics m = Metrics();
    const ThumbnailGrid g = ComputeThumbnailGrid(m);
    const int count = GetItemCount();
    if (!g.Valid() || count <= 0) return RECT{0, 0, 0, 0};
    const bool after = index < 0 || index >= count;
    const RECT frame = ThumbnailFrameRect(m, g, after ? count - 1 : index);
    // From the frame's edge across the rest of the cell and the gap: cell 100, frame 90 and gap 6
    // give 5 + 6 = 11, so a frame starting at 205 has its mark at 194.
    const int side = (m.cellWidth - g.frameWidth) / 2 + g.gap;
    if (m.listStyle) {
        // Rows: a line over the row's top (after the last: its bottom).
        const int y = after ? frame.bottom - 1 : frame.top;
        return RECT{frame.left, y, frame.right, y + kThumbnailInsertMarkWidth};
    }
    const int x = after ? frame.right + side : frame.left - side;
    return RECT{x, frame.top, x + kThumbnailInsertMarkWidth, frame.bottom};
}

void CThumbnailCtrl::ReorderSelected(int insertion)
{
    CListCtrl& store = m_state->store;
    const int count = GetItemCount();
    std::vector<bool> selected(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        selected[static_cast<std::size_t>(i)] = (store.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    // order[place] is the old index of the item that goes to that place. For A B C D and the order
    // 1, 2, 0, 3 the result is B C A D, and the record of A gets index 2.
    const std::vector<int> order = ThumbnailReorder(selected, insertion);
    // Each record is numbered with its new place, and the store sorted by those numbers.
    for (int place = 0; place < count; ++place) {
        if (ItemRecord* record = RecordOf(order[static_cast<std::size_t>(place)])) record->index = place;
    }
    // The store moves whole items, so text, selection and focus travel along. The comparison gets
    // the item data, which it uses as record pointers.
    store.SortItems(
        [](LPARAM a, LPARAM b, LPARAM) -> int {
            const int ia = reinterpret_cast<const ItemRecord*>(a)->index;
            const int ib = reinterpret_cast<const ItemRecord*>(b)->index;
            return ia < ib ? -1 : ia > ib ? 1 : 0;
        },
        0);
    // The anchor follows its item.
    if (m_state->anchor >= 0 && m_state->anchor < count) {
        // The place where the old index stands in the order is the new index: in the example
        // above, an anchor on 0 moves to 2.
        const auto it = std::find(order.begin(), order.end(), m_state->anchor);
        m_state->anchor = static_cast<int>(it - order.begin());
    }
}

LRESULT CThumbnailCtrl::OnDropMessage(UINT message, WPARAM wParam)
{
    State& s = *m_state;
    const auto* info = reinterpret_cast<const COleDropInfo*>(wParam);
    const HWND self = m_hWnd;
    switch (message) {
    case WM_DROP_DRAG_ENTER: return info && HasDragPayload(info->m_pDataObject) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    case WM_DROP_DRAG_OVER: {
        if (!info || !HasDragPayload(info->m_pDataObject)) return DROPEFFECT_NONE;
        const ThumbnailMetrics m = Metrics();
        const int index = ThumbnailIndexAtPoint(m, ComputeThumbnailGrid(m), POINT{info->m_x, info->m_y});
        // Drag-over messages keep coming while the pointer rests, so only a change of place
        // repaints. The old mark's area has to be invalidated before its rectangle is overwritten.
        if (index != g_lastDragIndex) {
            if (!Empty(s.insertMark)) InvalidateRect(&s.insertMark, FALSE);
            g_lastDragIndex = index;
            s.insertMark = InsertMarkRect(index);
            if (!Empty(s.insertMark)) InvalidateRect(&s.insertMark, FALSE);
        }
        return DROPEFFECT_COPY;
    }
    // By the convention of the OLE drop classes -1 means not handled, and the plain drop follows.
    case WM_DROP_DROP_EX: return static_cast<LRESULT>(-1);
    case WM_DROP_DRAG_LEAVE:
        if (!Empty(s.insertMark)) InvalidateRect(&s.insertMark, FALSE);
        s.insertMark = RECT{0, 0, 0, 0};
        g_lastDragIndex = kNoIndex;
        return 0;
    case WM_DROP_DROP: {
        // The mark goes before the data is examined, so a refused drop leaves none behind.
        if (!Empty(s.insertMark)) InvalidateRect(&s.insertMark, FALSE);
        s.insertMark = RECT{0, 0, 0, 0};
        g_lastDragIndex = kNoIndex;
        if (!info || !HasDragPayload(info->m_pDataObject)) return FALSE;
        const ThumbnailMetrics m = Metrics();
        const int insertion = ThumbnailIndexAtPoint(m, ComputeThumbnailGrid(m), POINT{info->m_x, info->m_y});
        ReorderSelected(insertion);
        if (!IsWindow(self)) return FALSE;
        Invalidate(FALSE);
        struct {
            NMHDR hdr;
            // Zeros up to the size of an NMLISTVIEW, so a parent that reads the notice as one
            // finds zeros after the header.
            BYTE zeros[sizeof(NMLISTVIEW) - sizeof(NMHDR)];
        } note{};
        note.hdr.hwndFrom = self;
        note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        note.hdr.code = kThumbnailReorderedCode;
        ::SendMessageW(::GetParent(self), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
        // The parent has been told after the sort, so it could already read the new order from its
        // handler.
        return TRUE;
    }
    case WM_DROP_DRAG_SCROLL:
    default: return DROPEFFECT_NONE;
    }
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT CThumbnailCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    switch (message) {
    // The parent hears of these mouse messages before the view acts on them, and may destroy the
    // view in answer.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        ::SendMessageW(::GetParent(self), WM_CHILD_MOUSE_BUTTON,
                       MAKEWPARAM(static_cast<WORD>(message), static_cast<WORD>(GetDlgCtrlID())), lParam);
        if (!IsWindow(self)) return 0;
        break;
    default: break;
    }
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // -1 from the base refuses the creation; the children are made only for a window that
        // stands.
        if (r == -1 || !IsWindow(self)) return r;
        if (!s.store.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 0, 0), this, 0)) return -1;
        s.store.InsertColumn(0, u"", LVCFMT_LEFT, 100);
        RECT client{};
        GetClientRect(&client);
        const CRect barRect(client.right - s.barWidth, 0, client.right, client.bottom);
        if (!s.bar.Create(WS_CHILD | SBS_VERT, barRect, this, 0)) return -1;
        s.bar.m_notifyWnd = this;
        s.dropTarget.Register(this);
        EnableToolTips(TRUE);
        if (s.listStyle) {
            // Rows leave one pixel free on each side of the frame. SetCellSize refuses a list, so
            // its frame sizes are set here.
            s.frameWidthN = s.frameWidthH = s.cellWidth - 2;
            s.frameHeightN = s.frameHeightH = s.cellHeight - 2;
        }
        Relayout();
        return r;
    }
    case WM_SIZE: Relayout(); break;
    case WM_PAINT: Paint(); return 0;
    // Paint covers the view from a memory picture; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_VSCROLL: OnVScroll(wParam); return 0;
    // Each wheel message moves one line whatever the size of its delta, by the same path as the
    // bar's arrows.
    case WM_MOUSEWHEEL:
        ::SendMessageW(self, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and has to count as a press, or
    // its release would be ignored.
    case WM_LBUTTONDBLCLK: OnLButtonDown(wParam, CPoint(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(wParam, CPoint(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, CPoint(lParam)); return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the mouse: the press ends without the click rules of
        // OnLButtonUp, and a band leaves its selection as it stands.
        if (s.pressed && reinterpret_cast<HWND>(lParam) != self) {
            s.pressed = false;
            if (s.banding) {
                s.banding = false;
                SetFocused(GetFirstSelectedItem());
            }
            Invalidate(FALSE);
        }
        break;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (!nm) break;
        if (nm->hwndFrom == s.store.GetSafeHwnd()) return ForwardStoreNotify(nm);
        if (nm->code == TTN_NEEDTEXTW) {
            auto* tip = reinterpret_cast<NMTTDISPINFOW*>(nm);
            // A negative width means that none is set; a tip shows several lines only once it has
            // one.
            if (::SendMessageW(nm->hwndFrom, TTM_GETMAXTIPWIDTH, 0, 0) < 0)
                ::SendMessageW(nm->hwndFrom, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
            // Takes off the one added in OnToolHitTest. Id 0 becomes -1, for which GetItemText
            // gives an empty text.
            const int item = static_cast<int>(nm->idFrom) - 1;
            CopyToolTipText(GetItemText(item), tip->szText);
            tip->lpszText = tip->szText;
            return 0;
        }
        break;
    }
    case WM_DROP_DRAG_ENTER:
    case WM_DROP_DRAG_OVER:
    case WM_DROP_DROP:
    case WM_DROP_DROP_EX:
    case WM_DROP_DRAG_LEAVE:
    case WM_DROP_DRAG_SCROLL: return OnDropMessage(message, wParam);
    case WM_ENABLE: Invalidate(FALSE); break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    case WM_DESTROY: {
        s.dropTarget.Revoke();
        // Item 0 goes as often as there are items, with its record.
        for (int n = GetItemCount(); n > 0 && IsWindow(self); --n) {
            // Read before the deletion and freed after it, as in DeleteItem.
            ItemRecord* record = RecordOf(0);
            s.store.DeleteItem(0);
            FreeRecord(record);
        }
        if (!IsWindow(self)) return 0;
        // The drag index is shared by the views, so only one that still shows a mark resets it.
        if (g_lastDragIndex != kNoIndex && !Empty(s.insertMark)) g_lastDragIndex = kNoIndex;
        break;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
