/*
 * Builds a multi-column tree from a tree view and a hidden list view that holds the extra column
 * texts. WindowProc drives it: an insertion makes the tree item first, then its store row, while a
 * paint walks the visible items and DrawItem fetches the cells through GetItemText, which reaches
 * the store by way of FindRow. FindRow rests on a cached order of the store's rows that insertion
 * and deletion must update along with the store. Messages that can move rows are handled first and
 * then repeated to the parent, which reads the new scroll state. A parent may destroy the window
 * while answering, hence the IsWindow checks after sent messages.
 */
#include "skinui/skinkit/skin_tree_list.h"

#include "platform/ui/ownerdraw.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_messages.h"

#include <unordered_map>
#include <vector>

namespace SkinKit {

// The row cache sits behind the m_state pointer, so the const FindRow can still refresh it.
struct CTreeList::State {
    CSkinHeaderCtrl* header = nullptr;
    COLORREF selectedColour = kDefaultSelectedColor;
    HBITMAP background[2] = {};  // normal, disabled
    DWORD hoverTime = HOVER_DEFAULT;
    bool hoverRepeat = false;
    HFONT font[2] = {};  // normal, disabled
    // Mirrors the last WM_SETREDRAW; Paint, WithRedrawOff and the container's redraw query go by
    // it.
    bool redraw = true;
    // Where each item's row is: rows are always inserted at the store's top, so the store's rows
    // read from the bottom up are the items in insertion order. rows[k] is the item of store row
    // (count - 1 - k); at[item] is its k.
    std::vector<HTREEITEM> rows;
    std::unordered_map<HTREEITEM, std::size_t> at;
};

CTreeList::CTreeList() : m_state(std::make_unique<State>()) { }

CTreeList::~CTreeList()
{
    // The window goes while the whole object stands: its items' rows go with it.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    // The images go after the window, so no paint can still draw from them.
    for (HBITMAP& image : m_state->background) ReplaceBitmap(image, nullptr);
}

// ---- settings ---------------------------------------------------------------------------------------

void CTreeList::SetHeader(CSkinHeaderCtrl* header)
{
    m_state->header = header;
    if (m_hWnd) Invalidate(FALSE);
}

CSkinHeaderCtrl* CTreeList::GetHeader() const { return m_state->header; }

int CTreeList::SetBkBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->background[0], normal);
    ReplaceBitmap(m_state->background[1], disabled);
    if (m_hWnd) Invalidate(FALSE);
    return 0;
}

COLORREF CTreeList::GetSelectedColor() const { return m_state->selectedColour; }

void CTreeList::SetSelectedColor(COLORREF colour)
{
    m_state->selectedColour = colour;
    if (m_hWnd) Invalidate(FALSE);
}

void CTreeList::SetHoverTime(DWORD ms, bool repeat)
{
    m_state->hoverTime = ms;
    m_state->hoverRepeat = repeat;
}

DWORD CTreeList::GetHoverTime() const { return m_state->hoverTime; }
bool CTreeList::IsHoverRepeat() const { return m_state->hoverRepeat; }

void CTreeList::SetFonts(HFONT normal, HFONT disabled)
{
    m_state->font[0] = normal;
    m_state->font[1] = disabled;
    if (m_hWnd) Invalidate(FALSE);
}

// ---- the column store -------------------------------------------------------------------------------

int CTreeList::FindRow(HTREEITEM item) const
{
    // A position counted from the bottom stays the same when a row is put on top, so an insertion
    // leaves the noted positions valid. After inserting A, B and C the store holds C, B, A in rows
    // 0, 1, 2; at[A] is 0, which gives row 3 - 1 - 0 = 2.
    State& s = *m_state;
    if (!item || !m_store.GetSafeHwnd()) return -1;
    const int count = m_store.GetItemCount();
    // With equal counts the cache answers at once, and an item it does not know gets -1 without a
    // scan. A row it does know is still checked against the store's own value; a mismatch falls
    // through to the full read.
    if (static_cast<std::size_t>(count) == s.rows.size()) {
        const auto it = s.at.find(item);
        if (it == s.at.end()) return -1;
        const int row = count - 1 - static_cast<int>(it->second);
        if (reinterpret_cast<HTREEITEM>(m_store.GetItemData(row)) == item) return row;
    }
    // The store no longer matches what was noted: read it, from the last row up, and note it anew.
    s.rows.clear();
    s.at.clear();
    int found = -1;
    // Going bottom-up makes the next index of rows the k of this row. Should a value occur twice,
    // both the result and emplace keep the bottommost row, so later cached lookups agree.
    for (int row = count - 1; row >= 0; --row) {
        const auto held = reinterpret_cast<HTREEITEM>(m_store.GetItemData(row));
        if (held == item && found < 0) found = row;
        s.at.emplace(held, s.rows.size());
        s.rows.push_back(held);
    }
    return found;
}

void CTreeList::DeleteRow(HTREEITEM item)
{
    State& s = *m_state;
    // FindRow also brings the cache in step, so below rows.size() is the store's count before the
    // deletion. With A, B, C inserted, B is in row 1 and its k is 3 - 1 - 1 = 1; afterwards C
    // moves from k 2 to 1, which gives row 2 - 1 - 1 = 0.
    const int row = FindRow(item);
    if (row < 0 || !m_store.DeleteItem(row)) return;
    const std::size_t k = static_cast<std::size_t>(static_cast<int>(s.rows.size()) - 1 - row);
    s.at.erase(item);
    s.rows.erase(s.rows.begin() + static_cast<std::ptrdiff_t>(k));
    for (std::size_t j = k; j < s.rows.size(); ++j) s.at[s.rows[j]] = j;
}

std::u16string CTreeList::GetItemText(HTREEITEM item, int column) const
{
    if (column == 0) return CTreeCtrl::GetItemText(item);
    const CSkinHeaderCtrl* header = m_state->header;
    // Reading is bounded by the header's columns, writing is not: a text set for a column the
    // header lacks is stored but reads as empty until the header has that column.
    if (column < 1 || !header || !header->GetSafeHwnd() || column >= header->GetItemCount()) return {};
    const int row = FindRow(item);
    if (row < 0) return {};
    return m_store.GetItemText(row, column);
}

BOOL CTreeList::SetItemText(HTREEITEM item, int column, const char16_t* text)
{
    if (column == 0) return CTreeCtrl::SetItemText(item, text);
    if (column < 1) return FALSE;
    const int row = FindRow(item);
    if (row < 0 || !m_store.SetItemText(row, column, text ? text : u"")) return FALSE;
    // The store is hidden, so a change in it repaints nothing by itself.
    Invalidate(FALSE);
    return TRUE;
}

// The tree's insertion, then the item's row at the store's top, given the item as its value. An
// item whose row cannot be made or given the item is deleted again (and so is that row).
LRESULT CTreeList::InsertItemMessage(WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    // Straight to the base procedure: sending the message to the window would end up here again.
    const LRESULT made = CTreeCtrl::WindowProc(TVM_INSERTITEMW, wParam, lParam);
    const auto item = reinterpret_cast<HTREEITEM>(made);
    if (!item || !IsWindow(self)) return made;
    // A store that is not there takes no row either.
    int row = -1;
    if (m_store.GetSafeHwnd()) {
        LVITEMW lv{};
        lv.mask = LVIF_TEXT;
        lv.iItem = 0;
        lv.pszText = const_cast<char16_t*>(u"");
        row = m_store.InsertItem(&lv);
    }
    if (row < 0) {
        // Undone through the base procedure too, so the TVM_DELETEITEM case does not repeat the
        // message to the parent. The 0 tells the caller that the insertion failed.
        CTreeCtrl::WindowProc(TVM_DELETEITEM, 0, made);
        return 0;
    }
    LVITEMW set{};
    set.mask = LVIF_PARAM;
    set.iItem = row;
    set.lParam = made;
    if (!m_store.SetItem(&set)) {
        // This row is removed by its index: it did not get its item as value, so DeleteRow could
        // not find it.
        m_store.DeleteItem(row);
        CTreeCtrl::WindowProc(TVM_DELETEITEM, 0, made);
        return 0;
    }
    // If the cache matched before, appending is enough: the new k is the old size, which gives row
    // 0, where the row went.
    if (row == 0 && static_cast<std::size_t>(m_store.GetItemCount()) == s.rows.size() + 1) {
        s.at[item] = s.rows.size();
        s.rows.push_back(item);
    } else {
        FindRow(item);  // notes the store anew
    }
    // The container keeps its bar in step with the new row.
    if (IsWindow(self)) ::SendMessageW(::GetParent(self), TVM_INSERTITEMW, wParam, lParam);
    return made;
}

// ---- drawing ------------------------------------------------------------------------------------------

// The header's columns in the tree's coordinates, at most `capacity`; their count.
int CTreeList::RowsFor(RECT* columns, int capacity) const
{
    const CSkinHeaderCtrl* header = m_state->header;
    if (!header || !header->GetSafeHwnd()) return 0;
    const int count = std::min(header->GetItemCount(), capacity);
    int n = 0;
    // c is the column's index, not its place on screen, so a column dragged elsewhere in the
    // header takes its texts along.
    for (int c = 0; c < count; ++c) {
        RECT r{};
        // A column without a rectangle gets zero width instead of being left out, so columns[c]
        // still belongs to text column c.
        if (!header->GetItemRect(c, &r)) r = RECT{0, 0, 0, 0};
        MapWindowPoints(header->GetSafeHwnd(), m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        columns[n++] = r;
    }
    return n;
}

// Expects the text colour to be set in dc already, as Paint does; font and background mode are set
// here and put back at the end.
void CTreeList::DrawItem(CDC* dc, HTREEITEM item)
{
    if (!dc || !item) return;
    State& s = *m_state;
    RECT row{};
    if (!GetItemRect(item, &row, FALSE)) return;
    DRAWITEMSTRUCT offer{};
    offer.CtlType = kOwnerDrawType;
    offer.CtlID = static_cast<UINT>(GetDlgCtrlID());
    // On 64-bit builds itemID holds only the low half of the handle; itemData carries it whole.
    offer.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(item));
    offer.hwndItem = m_hWnd;
    offer.hDC = dc->GetSafeHdc();
    offer.rcItem = row;
    offer.itemData = reinterpret_cast<ULONG_PTR>(item);
    const HWND self = m_hWnd;
    if (::SendMessageW(::GetParent(self), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(offer.CtlID),
                       reinterpret_cast<LPARAM>(&offer)))
        return;
    if (!IsWindow(self)) return;

    if (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) dc->FillSolidRect(&row, s.selectedColour);
    const int saved = dc->SaveDC();
    HFONT font = IsWindowEnabled() ? s.font[0] : s.font[1];
    if (!font) font = GetFont();
    if (font) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);

    constexpr int kMaxColumns = 256;
    RECT columns[kMaxColumns];
    const int count = RowsFor(columns, kMaxColumns);
    RECT text{};
    if (count > 0 && !GetItemRect(item, &text, TRUE)) text = row;
    for (int c = 0; c < count; ++c) {
        // A column from 100 to 180 gets the cell 105 to 180; one no wider than the inset is
        // skipped.
        RECT cell{c == 0 ? text.left : columns[c].left + kColumnTextInset, row.top, columns[c].right, row.bottom};
        if (cell.right <= cell.left) continue;
        const std::u16string value = GetItemText(item, c);
        if (value.empty()) continue;
        // Clipping can only narrow the region, so each cell restores it; otherwise the next column
        // would be clipped to nothing.
        const int cellSaved = dc->SaveDC();
        IntersectClipRect(dc->GetSafeHdc(), cell.left, cell.top, cell.right, cell.bottom);
        dc->DrawText(value, &cell, DT_SINGLELINE | DT_VCENTER);
        dc->RestoreDC(cellSaved);
    }
    dc->RestoreDC(saved);
}

void CTreeList::Paint()
{
    State& s = *m_state;
    CPaintDC dc(this);
    // With redraw off the paint only validates: the tree is repainted when redraw comes back on.
    if (!s.redraw) return;
    const HWND self = m_hWnd;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w < 1 || h < 1) return;
    HDC memory = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    if (memory && picture) {
        HGDIOBJ old = SelectObject(memory, picture);
        // A disabled tree without a disabled image falls back to the normal one.
        const HBITMAP image = !IsWindowEnabled() && s.background[1] ? s.background[1] : s.background[0];
        if (image) {
            const POINT point = ParentResizingPoint(this);
            DrawResizedBitmapAt(memory, 0, 0, w, h, image, point.x, point.y);
        } else {
            ::FillSolidRect(memory, &client, GetBkColor());
        }
        ::SetTextColor(memory, GetTextColor());
        CDC picturedc(memory);
        for (HTREEITEM item = GetFirstVisibleItem(); item && IsWindow(self); item = GetNextVisibleItem(item)) {
            RECT row{};
            // GetNextVisibleItem also returns expanded items below the window's bottom edge, so
            // the walk has to stop here.
            if (!GetItemRect(item, &row, FALSE) || row.top >= h) break;
            DrawItem(&picturedc, item);
        }
        if (IsWindow(self)) BitBlt(dc.GetSafeHdc(), 0, 0, w, h, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before it can be deleted.
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    if (picture) DeleteObject(picture);
}

// ---- messages ----------------------------------------------------------------------------------------

BOOL CTreeList::PreCreateWindow(CREATESTRUCTW& cs)
{
    // A sideways scroll would shift column 0, which follows the item's text rectangle, but not the
    // other columns, which follow the header.
    cs.style |= TVS_NOHSCROLL;
    return CTreeCtrl::PreCreateWindow(cs);
}

// Windows ends hover tracking once it has sent WM_MOUSEHOVER, so each further hover notice needs
// another call.
void CTreeList::ArmHover()
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_HOVER;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = m_state->hoverTime;
    ::TrackMouseEvent(&tme);
}

// The ordinary handling with redraw off while the tree is visible and redraw is on; then the tree
// is repainted at once.
LRESULT CTreeList::WithRedrawOff(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND self = m_hWnd;
    // If someone else already turned redraw off, it stays off here, and the repaint below then
    // only validates.
    const bool off = IsWindowVisible() && m_state->redraw;
    if (off) SendMessage(WM_SETREDRAW, FALSE);
    const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
    if (!IsWindow(self)) return r;
    if (off) SendMessage(WM_SETREDRAW, TRUE);
    Invalidate(FALSE);
    UpdateWindow();
    return r;
}

LRESULT CTreeList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    // The parent hears of the mouse before the tree acts on it; its answer is not used.
    if ((message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) || message == WM_MOUSEHOVER) {
        ::SendMessageW(::GetParent(self), WM_CHILD_MOUSE_BUTTON,
                       MAKEWPARAM(static_cast<WORD>(message), static_cast<WORD>(GetDlgCtrlID())), lParam);
        if (!IsWindow(self)) return 0;
    }
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (r == -1 || !IsWindow(self)) return r;
        // Without a store window insertions are refused and lookups give -1.
        m_store.Create(WS_CHILD, CRect(0, 0, 0, 0), this, kColumnStoreId);
        SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(0xFFFFFF));
        return r;
    }
    case WM_PAINT:
        // A paint with a wParam is left to the base class; Paint serves the ordinary one.
        if (wParam) break;
        Paint();
        return 0;
    // Paint covers the whole client area in one copy, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETREDRAW: s.redraw = wParam != 0; break;
    case WM_TREELIST_GETREDRAW: return s.redraw ? 1 : 0;
    // Goes through WM_SETREDRAW so that the flag and the tree view change together.
    case WM_TREELIST_SETREDRAW: SendMessage(WM_SETREDRAW, lParam ? TRUE : FALSE); return 0;
    case WM_MOUSEMOVE: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(self)) ArmHover();
        return r;
    }
    case WM_MOUSEHOVER: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(self) && s.hoverRepeat) ArmHover();
        return r;
    }
    case WM_TIMER: {
        if (wParam != plat::ui::kTreeViewTimerId) break;
        Invalidate(FALSE);
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(self)) ::SendMessageW(::GetParent(self), message, wParam, lParam);
        return r;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEWHEEL:
    case TVM_DELETEITEM:
    case TVM_SORTCHILDREN:
    case TVM_ENSUREVISIBLE:
    case TVM_SORTCHILDRENCB: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (!IsWindow(self)) return r;
        if (message == WM_MOUSEWHEEL) Invalidate(FALSE);
        ::SendMessageW(::GetParent(self), message, wParam, lParam);
        return r;
    }
    case WM_VSCROLL: {
        const LRESULT r = WithRedrawOff(message, wParam, lParam);
        // The zero lParam lets the container tell this report from a scroll by its own bar.
        if (IsWindow(self)) ::SendMessageW(::GetParent(self), WM_VSCROLL, reinterpret_cast<WPARAM>(self), 0);
        return r;
    }
    case TVM_EXPAND: {
        const LRESULT r = WithRedrawOff(message, wParam, lParam);
        // The container keeps its bar in step with the rows the expansion showed or hid.
        if (IsWindow(self)) ::SendMessageW(::GetParent(self), TVM_EXPAND, wParam, lParam);
        return r;
    }
    case TVM_INSERTITEMW: return InsertItemMessage(wParam, lParam);
    default: break;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
