/*
 * Draws a list view over a skin picture and keeps a private record behind each item's value.
 * WindowProc intercepts the insert, get, set, delete and sort messages so that callers meet their
 * own values, while InternalAccess lets the list reach the record pointers. Paint merges the skin
 * and the list view's drawing in memory, and DrawListItem draws single items unless the parent
 * does. The set in State tells records from plain values, so it has to outlive the window.
 * Messages to the parent can destroy the list, which is why handlers hold the window handle in a
 * local and test it afterwards.
 */
#include "skinui/skinkit/skin_list_ctrl.h"

#include "platform/base/text.h"
#include "platform/ui/drawstate.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

namespace SkinKit {

namespace {

// Counts the records of all lists together: raised in InsertItemMessage, lowered in FreeRecord. It
// is a plain long, so the lists are expected to share one thread.
long g_liveRecords = 0;

constexpr int kColumnInset = 4;  // columns after the first start this far inside
constexpr int kImageGap = 2;     // between a column's image and its text

// A null handle, or one that is no bitmap, gives 0 x 0, which DrawItemBackground takes as "no
// picture" and answers with a plain colour.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// What the list's own compare function needs during LVM_SORTITEMS.
struct SortCall {
    const CSkinListCtrl* list;
    PFNLVCOMPARE compare;
    LPARAM value;
};

}  // namespace

// Keeps at most 79 units and the terminator. A text of 100 units whose 79th is a high surrogate
// ends after 78; a text of exactly 79 units is copied whole, since nothing was cut off it.
void CopyToolTipText(std::u16string_view text, char16_t (&out)[80])
{
    std::size_t n = std::min<std::size_t>(text.size(), 79);
    // A pair cut in two would leave half a character at the end.
    if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
}

void CopyToolTipText(std::u16string_view text, char (&out)[80])
{
    const std::string narrow = plat::WideToAnsiCut(text, 79);
    // Bounds the copy by the buffer whatever length the conversion returns, leaving the last byte
    // for the terminator.
    const std::size_t n = std::min<std::size_t>(narrow.size(), 79);
    std::memcpy(out, narrow.data(), n);
    out[n] = 0;
}

// ---- the item records ---------------------------------------------------------------------------

struct CSkinListCtrl::ItemRecord {
    LPARAM value = 0;                 // the caller's value, whole
    std::map<int, int> columnImages;  // column -> small image index
};

// The destructor passes the bitmaps through ReplaceBitmap but does not touch itemFont, so the font
// has to be freed by whoever set it, and must stay valid while the list draws with it.
struct CSkinListCtrl::State {
    HBITMAP background[2] = {};  // normal, disabled
    HFONT itemFont = nullptr;
    bool fullRow = false;
    COLORREF selectedColour = kDefaultSelectedColor;
    HBITMAP selection[2] = {};  // with the focus, without it
    bool hotTracking = true;
    COLORREF hotColour = kDefaultHotColor;
    HBITMAP hot[2] = {};
    // The row under the mouse, or -1 for none; MouseMove sets it and WM_MOUSELEAVE clears it.
    int hotItem = -1;
    std::u16string tag;
    // A count and not a flag, so that the end of an inner scope does not turn translation back on
    // while an outer one is still open.
    int internal = 0;  // the list itself reads or writes an item's value: no translation
    std::unordered_set<ItemRecord*> records;
};

// While alive, the list's own LVM_ messages pass its records untranslated.
class CSkinListCtrl::InternalAccess {
public:
    explicit InternalAccess(const CSkinListCtrl& list) : m_state(*list.m_state) { ++m_state.internal; }
    ~InternalAccess() { --m_state.internal; }
    InternalAccess(const InternalAccess&) = delete;
    InternalAccess& operator=(const InternalAccess&) = delete;

private:
    State& m_state;
};

long CSkinListCtrl::LiveItemRecords() { return g_liveRecords; }

// Only looks the pointer up in the set and does not follow it, so a caller's plain number can be
// passed in as well.
CSkinListCtrl::ItemRecord* CSkinListCtrl::RecordOf(LPARAM value) const
{
    auto* record = reinterpret_cast<ItemRecord*>(value);
    return m_state->records.count(record) ? record : nullptr;
}

CSkinListCtrl::ItemRecord* CSkinListCtrl::RecordOfItem(int item) const
{
    // Without this scope GetItem would come back through WindowProc with the caller's value, and
    // the record could not be found.
    InternalAccess internal(*this);
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    if (!GetItem(&lv)) return nullptr;
    return RecordOf(lv.lParam);
}

// An item's value as its caller knows it: the record's value, or the value itself where the item
// has no record (one the parent refused to let the list store).
LPARAM CSkinListCtrl::CallersValue(LPARAM value) const
{
    const ItemRecord* record = RecordOf(value);
    return record ? record->value : value;
}

void CSkinListCtrl::FreeRecord(ItemRecord* record)
{
    // The erase is also the ownership test: a record that was freed meanwhile, for instance by a
    // handler running during the same deletion, is no longer in the set and is not deleted twice.
    if (!record || !m_state->records.erase(record)) return;
    delete record;
    --g_liveRecords;
}

// The records no item holds any more.
void CSkinListCtrl::FreeUnusedRecords()
{
    std::unordered_set<ItemRecord*> held;
    // Without a window no item can hold anything, so every record counts as unused.
    if (m_hWnd && IsWindow(m_hWnd)) {
        InternalAccess internal(*this);
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i) {
            LVITEMW lv{};
            lv.mask = LVIF_PARAM;
            lv.iItem = i;
            // This may also collect values that are not records; they are only compared, not
            // followed.
            if (GetItem(&lv)) held.insert(reinterpret_cast<ItemRecord*>(lv.lParam));
        }
    }
    // Gathered first, because FreeRecord erases from the set this loop walks.
    std::vector<ItemRecord*> unused;
    for (ItemRecord* record : m_state->records)
        if (!held.count(record)) unused.push_back(record);
    for (ItemRecord* record : unused) FreeRecord(record);
}

// ---- the object ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinListCtrl, CListCtrl)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, OnToolTipTextW)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipTextA)
END_MESSAGE_MAP()

CSkinListCtrl::CSkinListCtrl() : m_state(std::make_unique<State>()) { }

CSkinListCtrl::~CSkinListCtrl()
{
    // The window goes while the whole object still stands: its WM_DESTROY frees the records.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    // A copy for the walk, since FreeRecord changes the set itself.
    std::vector<ItemRecord*> left(m_state->records.begin(), m_state->records.end());
    for (ItemRecord* record : left) FreeRecord(record);
    for (HBITMAP* set : {m_state->background, m_state->selection, m_state->hot})
        for (int i = 0; i < 2; ++i) ReplaceBitmap(set[i], nullptr);
}

// The normal picture also decides who paints: while it is null, WM_PAINT goes to the list view's
// own drawing, even if a disabled picture is set.
int CSkinListCtrl::SetBkBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->background[0], normal);
    ReplaceBitmap(m_state->background[1], disabled);
    if (m_hWnd) Invalidate(TRUE);
    return 0;
}

int CSkinListCtrl::GetHeaderBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled,
                                    HBITMAP* separator) const
{
    m_header.GetBitmaps(normal, highlight, pushed, disabled, separator);
    return 0;
}

// The simple setters below only store their value. Unlike SetBkBitmaps and SetColumnImage they do
// not invalidate the list, so a change shows at the next repaint.
const std::u16string& CSkinListCtrl::GetTag() const { return m_state->tag; }
void CSkinListCtrl::SetTag(const std::u16string& tag) { m_state->tag = tag; }
HFONT CSkinListCtrl::GetItemFont() const { return m_state->itemFont; }
void CSkinListCtrl::SetItemFont(HFONT font) { m_state->itemFont = font; }
bool CSkinListCtrl::IsFullRowBackground() const { return m_state->fullRow; }
void CSkinListCtrl::SetFullRowBackground(bool on) { m_state->fullRow = on; }
COLORREF CSkinListCtrl::GetSelectedColor() const { return m_state->selectedColour; }
void CSkinListCtrl::SetSelectedColor(COLORREF colour) { m_state->selectedColour = colour; }
bool CSkinListCtrl::IsHotTracking() const { return m_state->hotTracking; }
void CSkinListCtrl::SetHotTracking(bool on) { m_state->hotTracking = on; }
COLORREF CSkinListCtrl::GetHotColor() const { return m_state->hotColour; }
void CSkinListCtrl::SetHotColor(COLORREF colour) { m_state->hotColour = colour; }
int CSkinListCtrl::GetHotRow() const { return m_state->hotItem; }

void CSkinListCtrl::SetSelectionBitmaps(HBITMAP focused, HBITMAP unfocused)
{
    ReplaceBitmap(m_state->selection[0], focused);
    ReplaceBitmap(m_state->selection[1], unfocused);
}

void CSkinListCtrl::SetHotBitmaps(HBITMAP focused, HBITMAP unfocused)
{
    ReplaceBitmap(m_state->hot[0], focused);
    ReplaceBitmap(m_state->hot[1], unfocused);
}

// Fails when the item does not exist or has no record, as there is then nowhere to keep the image.
// A negative image removes the column's entry, after which GetColumnImage answers -1 again.
bool CSkinListCtrl::SetColumnImage(int item, int column, int image)
{
    ItemRecord* record = RecordOfItem(item);
    if (!record) return false;
    if (image < 0) {
        record->columnImages.erase(column);
    } else {
        record->columnImages[column] = image;
    }
    if (m_hWnd) Invalidate(FALSE);
    return true;
}

int CSkinListCtrl::GetColumnImage(int item, int column) const
{
    const ItemRecord* record = RecordOfItem(item);
    if (!record) return -1;
    const auto it = record->columnImages.find(column);
    return it == record->columnImages.end() ? -1 : it->second;
}

// ---- the item values ------------------------------------------------------------------------------

LRESULT CSkinListCtrl::InsertItemMessage(LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    // The item is inserted with the caller's own value and gets its record afterwards. A
    // notification sent during the insertion therefore finds no record, and CallersValue hands
    // back the value as it is.
    const LRESULT index = CListCtrl::WindowProc(LVM_INSERTITEMW, 0, lParam);
    if (index < 0 || !in || !m_hWnd) return index;
    auto* record = new ItemRecord;
    // An item inserted without LVIF_PARAM reads back as 0.
    record->value = (in->mask & LVIF_PARAM) ? in->lParam : 0;
    m_state->records.insert(record);
    ++g_liveRecords;
    InternalAccess internal(*this);
    LVITEMW set{};
    set.mask = LVIF_PARAM;
    set.iItem = static_cast<int>(index);
    set.lParam = reinterpret_cast<LPARAM>(record);
    // A parent that refuses the change keeps the caller's value in the item itself.
    if (!SetItem(&set)) FreeRecord(record);
    return index;
}

LRESULT CSkinListCtrl::SetItemMessage(LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    // Only the value of the item itself needs translating; texts, images and subitem changes go
    // through untouched.
    if (!in || !(in->mask & LVIF_PARAM) || in->iSubItem != 0) return CListCtrl::WindowProc(LVM_SETITEMW, 0, lParam);
    LPARAM held = 0;
    {
        InternalAccess internal(*this);
        LVITEMW lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = in->iItem;
        // No such item: nothing to set, and no record to write into.
        if (!GetItem(&lv)) return FALSE;
        held = lv.lParam;
    }
    ItemRecord* record = RecordOf(held);
    // An item without a record holds the caller's value directly, so the new one is stored the
    // same way.
    if (!record) return CListCtrl::WindowProc(LVM_SETITEMW, 0, lParam);
    // The item keeps its record; the record takes the caller's value (which the parent's
    // LVN_ITEMCHANGED already reads), and gives the old one back if the change is refused.
    const LPARAM old = record->value;
    record->value = in->lParam;
    // The caller's structure stays unchanged. The copy carries the record pointer in place of the
    // value, so the other fields named in the mask are still set by the same message.
    LVITEMW pass = *in;
    pass.lParam = held;
    const LRESULT r = CListCtrl::WindowProc(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&pass));
    // The record is looked up again because a handler of the parent may have deleted the item, and
    // the record with it, during the call.
    if (!r && RecordOf(held)) record->value = old;
    return r;
}

LRESULT CSkinListCtrl::SortItemsMessage(WPARAM wParam, LPARAM lParam)
{
    auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
    if (!compare) return CListCtrl::WindowProc(LVM_SORTITEMS, wParam, lParam);
    // May live on the stack, since LVM_SORTITEMS returns only when the sort is finished. The list
    // view passes its wParam to each comparison as the third argument, so this structure travels
    // there with the caller's own argument inside it.
    SortCall call{this, compare, static_cast<LPARAM>(wParam)};
    return CListCtrl::WindowProc(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&call),
                                 reinterpret_cast<LPARAM>(&CompareCallersValues));
}

// The caller's compare function over the callers' values.
int CSkinListCtrl::CompareCallersValues(LPARAM first, LPARAM second, LPARAM callValue)
{
    // The list view calls this directly with the stored values, with no message that WindowProc
    // could translate, so the record pointers are turned into callers' values here.
    const auto* call = reinterpret_cast<const SortCall*>(callValue);
    return call->compare(call->list->CallersValue(first), call->list->CallersValue(second), call->value);
}

// ---- painting -----------------------------------------------------------------------------------

void CSkinListCtrl::Paint()
{
    State& s = *m_state;
    CPaintDC dc(this);
    const HWND self = m_hWnd;
    // The parent gets the open paint DC first and can draw the whole list itself; a nonzero answer
    // ends the work here.
    const LRESULT parentPainted = ::SendMessageW(::GetParent(self), WM_LIST_PREPAINT, reinterpret_cast<WPARAM>(&dc),
                                                 reinterpret_cast<LPARAM>(self));
    if (!IsWindow(self)) return;
    if (parentPainted) {
        // The paint is open and its area validated: the default draws nothing more.
        CListCtrl::WindowProc(WM_PAINT, 0, 0);
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    if (w < 1 || h < 1) return;
    // Two layers of the client's size: back takes the skin and later the finished picture, front
    // takes the list view's drawing.
    HDC back = CreateCompatibleDC(dc.GetSafeHdc());
    HDC front = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP backPicture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    HBITMAP frontPicture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    if (back && front && backPicture && frontPicture) {
        HGDIOBJ oldBack = SelectObject(back, backPicture);
        HGDIOBJ oldFront = SelectObject(front, frontPicture);
        // The skin: the normal picture, the disabled one in a disabled list (the normal one when
        // the skin has none), stretched around the parent's resize point.
        HBITMAP image = !IsWindowEnabled() && s.background[1] ? s.background[1] : s.background[0];
        const POINT point = ParentResizingPoint(this);
        DrawResizedBitmap(back, w, h, image, point.x, point.y);
        // The list view over its text background; what stays of that colour shows the skin.
        COLORREF key = GetTextBkColor();
        // CLR_NONE is not a colour that can be filled or compared with, so the skin's key colour
        // replaces it.
        if (key == CLR_NONE) key = kSkinKeyColor;
        // Every pixel starts in the key colour, so whatever the list view leaves undrawn turns
        // transparent in the merge.
        FillSolidRect(front, &client, key);
        ::SendMessageW(self, WM_PAINT, reinterpret_cast<WPARAM>(front), 0);
        if (IsWindow(self)) {
            DrawTransparentBitmap(back, 0, 0, w, h, front, 0, 0, w, h, key);
            // The screen receives only the finished picture in one copy, so the separate layers
            // are not seen.
            BitBlt(dc.GetSafeHdc(), 0, 0, w, h, back, 0, 0, SRCCOPY);
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old ones go back in
        // before the cleanup.
        SelectObject(back, oldBack);
        SelectObject(front, oldFront);
    }
    // Each handle is tested by itself, because any of the four creations may have failed while the
    // others succeeded.
    if (back) DeleteDC(back);
    if (front) DeleteDC(front);
    if (backPicture) DeleteObject(backPicture);
    if (frontPicture) DeleteObject(frontPicture);
}

// Offers the item to the parent in the form of an owner-draw request and draws it here only when
// the parent answers zero. With a null dc the parent is still asked, but nothing is drawn here.
LRESULT CSkinListCtrl::DrawListItem(CDC* dc, int item)
{
    DRAWITEMSTRUCT offer{};
    offer.CtlType = ODT_LISTVIEW;
    offer.CtlID = static_cast<UINT>(GetDlgCtrlID());
    offer.itemID = static_cast<UINT>(item);
    offer.hwndItem = m_hWnd;
    offer.hDC = dc ? dc->GetSafeHdc() : nullptr;
    RECT bounds{0, 0, 0, 0};
    GetItemRect(item, &bounds, LVIR_BOUNDS);
    offer.rcItem = bounds;
    // GetItemData passes through WindowProc, so the parent receives the value it stored and not
    // the record pointer.
    offer.itemData = static_cast<ULONG_PTR>(GetItemData(item));
    const HWND self = m_hWnd;
    const LRESULT drawn = ::SendMessageW(::GetParent(self), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(offer.CtlID),
                                         reinterpret_cast<LPARAM>(&offer));
    if (drawn || !IsWindow(self) || !dc) return drawn;
    // LVS_REPORT and LVS_LIST draw as rows, the icon views as cells.
    if (GetStyle() & LVS_REPORT) {
        DrawReportItem(dc, item, &bounds);
    } else {
        DrawIconItem(dc, item, &bounds);
    }
    return 0;
}

// Selection wins over hot tracking. An item that is neither gets no background at all, which lets
// the skin show through.
void CSkinListCtrl::DrawItemBackground(CDC* dc, int item, RECT area)
{
    const State& s = *m_state;
    const HBITMAP* images = nullptr;
    COLORREF colour = 0;
    if (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) {
        images = s.selection;
        colour = s.selectedColour;
    } else if (s.hotTracking && item == s.hotItem) {
        images = s.hot;
        colour = s.hotColour;
    } else {
        return;
    }
    const bool focused = ::GetFocus() == m_hWnd;
    // The first picture is for a focused list; the second serves an unfocused list and also a
    // focused one that lacks the first. If the chosen slot is empty, the colour is used.
    const HBITMAP image = focused && images[0] ? images[0] : images[1];
    const SIZE size = BitmapSize(image);
    if (size.cx > 0 && size.cy > 0) {
        // The picture's middle is passed as its resize point: a 40 x 20 picture gives 20, 10.
        DrawResizedBitmapAt(dc->GetSafeHdc(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                            image, size.cx / 2, size.cy / 2);
    } else {
        dc->FillSolidRect(&area, colour);
    }
}

// An image of the list drawn as an icon; greyed in a disabled list.
void CSkinListCtrl::DrawImage(CDC* dc, HIMAGELIST images, int index, int x, int y)
{
    if (IsWindowEnabled()) {
        ImageList_Draw(images, index, dc->GetSafeHdc(), x, y, ILD_TRANSPARENT);
        return;
    }
    // ImageList_GetIcon creates a new icon on each call, so it has to be destroyed after drawing.
    if (HICON icon = ImageList_GetIcon(images, index, ILD_NORMAL)) {
        DrawStateW(dc->GetSafeHdc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, 0, 0,
                   DST_ICON | DSS_DISABLED);
        DestroyIcon(icon);
    }
}

void CSkinListCtrl::DrawReportItem(CDC* dc, int item, const RECT* itemRect)
{
    if (!dc || !itemRect) return;
    const State& s = *m_state;
    RECT area = *itemRect;
    if (s.fullRow) {
        RECT client{};
        GetClientRect(&client);
        // Only the background widens to the client's edge; the cells below keep to the columns.
        area.right = client.right;
    }
    DrawItemBackground(dc, item, area);

    const HIMAGELIST images = GetImageList(LVSIL_SMALL);
    int imageWidth = 0, imageHeight = 0;
    if (images) ImageList_GetIconSize(images, &imageWidth, &imageHeight);
    // Covers the font, text colour and background mode, so the caller gets its DC back as it was.
    const int saved = dc->SaveDC();
    HFONT font = s.itemFont ? s.itemFont : GetFont();
    if (font) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetTextColor());

    // The cells: the header's columns in the list's coordinates (a list without columns shows its
    // label across the item).
    struct Cell {
        RECT rect;
        int format;
    };
    std::vector<Cell> cells;
    const HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int c = 0; c < columns; ++c) {
        RECT r{};
        if (!::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&r))) continue;
        // The header window shifts when the list scrolls sideways, so mapping from it also brings
        // in the scroll position.
        MapWindowPoints(header, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        HDITEMW hi{};
        hi.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
        cells.push_back(Cell{RECT{r.left, itemRect->top, r.right, itemRect->bottom}, hi.fmt});
    }
    if (cells.empty()) cells.push_back(Cell{*itemRect, HDF_LEFT});

    for (std::size_t c = 0; c < cells.size(); ++c) {
        const RECT& cell = cells[c].rect;
        // A column dragged to zero width has nothing to show.
        if (cell.right <= cell.left) continue;
        const int column = static_cast<int>(c);
        // IntersectClipRect can only shrink the clip region. Without saving and restoring it for
        // each cell, the second cell would be cut against the first and come out empty.
        const int cellSaved = dc->SaveDC();
        IntersectClipRect(dc->GetSafeHdc(), cell.left, cell.top, cell.right, cell.bottom);
        // For a second column starting at 100 with a 16 pixel wide image, the image is drawn at
        // 104 and the text begins at 104 + 16 + 2 = 122.
        int left = cell.left + (column > 0 ? kColumnInset : 0);
        const int image = GetColumnImage(item, column);
        if (images && image >= 0) {
            // Centred vertically: a 16 pixel image in a 20 pixel row starts 2 pixels below the
            // top.
            DrawImage(dc, images, image, left, cell.top + (cell.bottom - cell.top - imageHeight) / 2);
            left += imageWidth + kImageGap;
        }
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        // Left alignment needs no flag, since DT_LEFT is zero.
        if ((cells[c].format & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
        if ((cells[c].format & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
        if (cells[c].format & HDF_RTLREADING) format |= DT_RTLREADING;
        RECT text{left, cell.top, cell.right, cell.bottom};
        // In a narrow column the inset and the image can use up the whole cell, which leaves no
        // room for text.
        if (text.right > text.left) dc->DrawText(GetItemText(item, column), &text, format);
        dc->RestoreDC(cellSaved);
    }
    dc->RestoreDC(saved);
}

// Marks the item with the plain selection or hot colour; the pictures for those states are used by
// report rows only. The image is the item's own index in the large image list, not one of the
// record's column images.
void CSkinListCtrl::DrawIconItem(CDC* dc, int item, const RECT* itemRect)
{
    if (!dc || !itemRect) return;
    const State& s = *m_state;
    if (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) {
        dc->FillSolidRect(itemRect, s.selectedColour);
    } else if (s.hotTracking && item == s.hotItem) {
        dc->FillSolidRect(itemRect, s.hotColour);
    }
    const HIMAGELIST images = GetImageList(LVSIL_NORMAL);
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    RECT icon{};
    // An item without an image, or a list without an image list, still gets its label.
    if (images && GetItem(&lv) && lv.iImage >= 0 && GetItemRect(item, &icon, LVIR_ICON)) {
        int w = 0, h = 0;
        ImageList_GetIconSize(images, &w, &h);
        DrawImage(dc, images, lv.iImage, icon.left + (icon.right - icon.left - w) / 2,
                  icon.top + (icon.bottom - icon.top - h) / 2);
    }
    RECT label{};
    if (!GetItemRect(item, &label, LVIR_LABEL)) return;
    // The label takes the full width of the item, so the text is centred in the cell and shortened
    // only at its edges.
    label.left = itemRect->left;
    label.right = itemRect->right;
    const int saved = dc->SaveDC();
    if (HFONT font = s.itemFont ? s.itemFont : GetFont()) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetTextColor());
    dc->DrawText(GetItemText(item, 0), &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
    dc->RestoreDC(saved);
}

// ---- tooltips -------------------------------------------------------------------------------------

LONG_PTR CSkinListCtrl::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int item = static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // -1 tells the framework that there is no tool at this point.
    if (item < 0) return -1;
    // Each cell is a tool of its own.
    const UINT_PTR id =
        (static_cast<UINT_PTR>(static_cast<UINT>(hit.iSubItem)) << 16) | (static_cast<UINT_PTR>(item + 1) & 0xFFFF);
    // The id holds the column in its upper half and the item plus one in its lower half: item 4 in
    // column 2 gives 0x20005. The added one keeps the first cell from getting id 0, which the text
    // handlers decline.
    info->hwnd = m_hWnd;
    info->uId = id;
    RECT bounds{0, 0, 0, 0};
    GetItemRect(item, &bounds, LVIR_BOUNDS);
    info->rect = bounds;
    // Makes the tooltip ask for its text when it is about to show; OnToolTipTextW or
    // OnToolTipTextA then answers.
    info->lpszText = LPSTR_TEXTCALLBACKW;
    return static_cast<LONG_PTR>(id);
}

// Starts from the cell's own text and passes the string's address to the parent, which can change
// it in place before the send returns.
std::u16string CSkinListCtrl::ToolTipText(UINT id)
{
    // Reverses the packing of OnToolHitTest: 0x20005 gives item 4, column 2.
    const int item = static_cast<int>(id & 0xFFFF) - 1;
    const int column = static_cast<int>(id >> 16);
    std::u16string text = GetItemText(item, column);
    const HWND self = m_hWnd;
    if (const HWND parent = ::GetParent(self))
        ::SendMessageW(parent, WM_GET_TOOLTIP_TEXT, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(self));
    return text;
}

BOOL CSkinListCtrl::OnToolTipTextW(UINT id, NMHDR* nm, LRESULT* result)
{
    if (id == 0) return FALSE;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(nm);
    // The text goes into the notification's own buffer, because the string from ToolTipText is
    // gone after this statement.
    CopyToolTipText(ToolTipText(id), info->szText);
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}

BOOL CSkinListCtrl::OnToolTipTextA(UINT id, NMHDR* nm, LRESULT* result)
{
    if (id == 0) return FALSE;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(nm);
    // The same answer for a tooltip that asks in ANSI; the char overload converts the text.
    CopyToolTipText(ToolTipText(id), info->szText);
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}

// ---- messages ----------------------------------------------------------------------------------------

void CSkinListCtrl::MouseMove(CPoint point)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int item = static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Repaints only when the mouse reaches another row. Off the rows the hit test gives -1, which
    // clears the hot row.
    if (item != m_state->hotItem) {
        m_state->hotItem = item;
        Invalidate(TRUE);
    }
    // Leave tracking ends once WM_MOUSELEAVE has been sent, so it is requested again on each move.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&tme);
}

// Receives the list's own notifications as reflected by its parent. A changed item or a click
// repaints everything, and the notification then continues to the base class.
BOOL CSkinListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY && lParam) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == LVN_ITEMCHANGED || code == NM_CLICK) Invalidate(TRUE);
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

// Cases that break go on to the base class at the end, while those that return have already called
// it or replace it. The item messages check the internal count first, so the list's own calls
// reach the list view unchanged.
LRESULT CSkinListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    // The parent hears of each mouse message, moves included, before the list acts on it: the low
    // word holds the message, the high word the control's id.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) {
        ::SendMessageW(::GetParent(self), WM_CHILD_MOUSE_BUTTON,
                       MAKEWPARAM(static_cast<WORD>(message), static_cast<WORD>(GetDlgCtrlID())), lParam);
        if (!IsWindow(self)) return 0;
    }
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // -1 means that creation was refused, so there is no window to set up.
        if (r == -1 || !IsWindow(self)) return r;
        // White is where the skin shows through the list view's drawing.
        SetTextBkColor(kSkinKeyColor);
        EnableToolTips(TRUE);
        return r;
    }
    case WM_PARENTNOTIFY:
        // The list view creates its header as a child, and this message is the first sight of it.
        // The class name is checked because other children may be created too, and only the first
        // header is taken over.
        if (LOWORD(wParam) == WM_CREATE && HIWORD(wParam) == 0 && !m_header.GetSafeHwnd()) {
            const HWND child = reinterpret_cast<HWND>(lParam);
            char16_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (std::u16string_view(name) == WC_HEADERW && m_header.SubclassWindow(child)) m_header.SetOwner(this);
        }
        break;
    case WM_PAINT:
        // A nonzero wParam is the memory DC that Paint sends along. Passing that message on to the
        // list view gives Paint its front layer and stops it from calling itself without end.
        if (wParam || !s.background[0]) break;
        Paint();
        return 0;
    // Claims the background is already erased, so it is not cleared before each paint.
    case WM_ERASEBKGND: return 1;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        // Notifications from the header reach only the list, its direct parent, so they are passed
        // on to the list's parent under the list's own id.
        if (nm && nm->hwndFrom && ::GetParent(nm->hwndFrom) == self) {
            if (nm->code == HDN_ITEMCHANGEDW) Invalidate(TRUE);
            ::SendMessageW(::GetParent(self), WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), lParam);
            if (!IsWindow(self)) return 0;
        }
        break;
    }
    case WM_MOUSEMOVE: MouseMove(CPoint(lParam)); break;
    case WM_MOUSELEAVE:
        s.hotItem = -1;
        Invalidate(TRUE);
        break;
    case WM_TIMER:
        if (wParam == plat::ui::kListViewTimerId) Invalidate(TRUE);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    // The skin stays in place while the rows scroll, so moving the old pixels would drag the
    // picture along and the whole list has to be redrawn. Losing the focus changes the selection
    // picture.
    case WM_KILLFOCUS: Invalidate(TRUE); break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    case WM_DESTROY: {
        // Every item goes (last first) through LVM_DELETEITEM, which frees its record.
        for (int i = GetItemCount() - 1; i >= 0 && IsWindow(self); --i) DeleteItem(i);
        if (!IsWindow(self)) return 0;
        break;
    }
    case LVM_INSERTITEMW:
        if (s.internal) break;
        return InsertItemMessage(lParam);
    case LVM_GETITEMW: {
        auto* io = reinterpret_cast<LVITEMW*>(lParam);
        if (s.internal || !io || !(io->mask & LVIF_PARAM)) break;
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // The list view has just written the stored record pointer into the caller's structure; it
        // is replaced before the caller sees it.
        if (r) io->lParam = CallersValue(io->lParam);
        return r;
    }
    case LVM_SETITEMW:
        if (s.internal) break;
        return SetItemMessage(lParam);
    case LVM_DELETEITEM: {
        if (s.internal) break;
        // Found before the deletion, because afterwards the same index names the next item. It is
        // freed only after a successful deletion, so the notification sent in between can still
        // read the caller's value.
        ItemRecord* record = RecordOfItem(static_cast<int>(static_cast<LONG_PTR>(wParam)));
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r && record) FreeRecord(record);
        return r;
    }
    case LVM_DELETEALLITEMS: {
        if (s.internal) break;
        // The items go first, so their deletion notifications still find their records.
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // Compares the set with the items that remain instead of clearing it, so if the deletion
        // fails, the records still in use survive.
        FreeUnusedRecords();
        return r;
    }
    case LVM_SORTITEMS:
        if (s.internal) break;
        return SortItemsMessage(wParam, lParam);
    default: break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
