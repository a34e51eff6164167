/*
 * Draws a tree control in the skin's look and lays two skinned scroll bars over the strips where
 * its own bars would show. WM_PAINT builds the whole client in an off-screen picture, background
 * first and then row by row, and offers each row to the parent before drawing it. The tree's own
 * scroll information stays the master: it is copied to the skinned bars after painting, scrolling,
 * sizing and moving, and only a dragged thumb travels the other way. The skinned bars are children
 * of the tree's parent, so showing, enabling, moving and destroying the tree must each be repeated
 * for them. Messages to the parent can destroy the tree, which is why handlers keep the window
 * handle in a local and test it before going on.
 */
#include "skinui/skinkit/skin_tree_ctrl.h"

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/cursor.h"
#include "platform/ui/drawstate.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>

namespace SkinKit {

namespace {

// A null handle, or one GetObjectW does not know, gives 0 by 0, which DrawRowBackground takes as
// "no image, fill with the colour".
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether a bar with this information has something to scroll: a page that shows less than the
// whole range.
bool NeedsBar(const SCROLLINFO& info)
{
    // Both ends of the range count, so 0 to 99 is 100 units: a page of 20 needs a bar, a page of
    // 100 does not. The sum is done in 64 bits because nMax - nMin + 1 can overflow an int. A page
    // of 0 means the tree has set up no scrolling and never needs a bar.
    const long long whole = static_cast<long long>(info.nMax) - info.nMin + 1;
    return info.nPage != 0 && static_cast<long long>(info.nPage) < whole;
}

// Compares only the four values that UpdateScrollBars hands on; the mask and the track position
// may differ.
bool SameScrollInfo(const SCROLLINFO& a, const SCROLLINFO& b)
{
    return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
}

}  // namespace

// The image and font pairs are chosen while drawing, by the enabled state for background and font
// and by the focus for selected and hot rows. The tree keeps the bitmaps and lets them go itself,
// unlike the fonts.
struct CSkinTreeCtrl::State {
    bool visibleBeforeExpanding = true;
    HBITMAP background[2] = {};  // normal, disabled
    HFONT font[2] = {};          // normal, disabled; the caller's
    // True only while both bars exist and are wired to the tree; placement and the thumb hand-over
    // do nothing without it.
    bool skinnedBars = false;
    CScrollBarEx horizontal;
    CScrollBarEx vertical;
    COLORREF selectedColour = kDefaultSelectedColor;
    COLORREF selectedTextColour = kDefaultSelectedTextColor;
    HBITMAP selected[2] = {};  // with the focus, without it
    COLORREF hotColour = kDefaultHotColor;
    bool hotTracking = true;
    HTREEITEM hotItem = nullptr;
    HBITMAP hot[2] = {};
    COLORREF disabledTextColour = kDefaultDisabledTextColor;
    // What the region and the bars were last set to, so that unchanged ones are left alone.
    bool regionSet = false;
    // In window coordinates, as SetWindowRgn expects, so its left and top are 0. It means
    // something only while regionSet is true.
    RECT region{0, 0, 0, 0};
};

// The expansion notifications go to the parent and are reflected back, so the tree can switch its
// own redrawing off and on around an expansion.
BEGIN_MESSAGE_MAP(CSkinTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDW, OnItemExpanded)
END_MESSAGE_MAP()

CSkinTreeCtrl::CSkinTreeCtrl() : m_state(std::make_unique<State>()) { }

CSkinTreeCtrl::~CSkinTreeCtrl()
{
    // The window goes while the whole object still stands: its WM_DESTROY takes the bars along.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    // Does no harm after WM_DESTROY has already done it: each bar's handle is tested first. It is
    // needed when the tree's window was not destroyed through this object.
    DestroyScrollBars();
    // Six slots in all. The background pair is normally empty by now, since WM_DESTROY clears it,
    // while the selected and hot pairs last as long as the object.
    for (HBITMAP* set : {m_state->background, m_state->selected, m_state->hot})
        for (int i = 0; i < 2; ++i) ReplaceBitmap(set[i], nullptr);
}

// ---- settings -------------------------------------------------------------------------------------

int CSkinTreeCtrl::SetBkBitmaps(HBITMAP normal, HBITMAP disabled)
{
    // The tree takes both bitmaps over. Null clears a slot: without a disabled picture a disabled
    // tree shows the normal one, and without a normal one the background is a plain colour.
    ReplaceBitmap(m_state->background[0], normal);
    ReplaceBitmap(m_state->background[1], disabled);
    if (m_hWnd) Invalidate(FALSE);
    return 0;
}

void CSkinTreeCtrl::SetFonts(HFONT normal, HFONT disabled)
{
    // Only the handles are stored, so the caller must keep the fonts alive while the tree can
    // paint. A null font makes DrawItem use the control's own font.
    m_state->font[0] = normal;
    m_state->font[1] = disabled;
    if (m_hWnd) Invalidate(FALSE);
}

HFONT CSkinTreeCtrl::GetNormalFont() const { return m_state->font[0]; }
HFONT CSkinTreeCtrl::GetDisabledFont() const { return m_state->font[1]; }

// Nothing is invalidated here, so the new colours show with the next paint; the same holds for the
// selected and hot setters below.
void CSkinTreeCtrl::SetSelectedColors(COLORREF background, COLORREF text)
{
    m_state->selectedColour = background;
    m_state->selectedTextColour = text;
}

// The unfocused image also serves a focused tree that has no focused image, but not the reverse:
// with only the focused one set, a tree without the focus fills the row with the colour.
void CSkinTreeCtrl::SetSelectedBitmaps(HBITMAP focused, HBITMAP unfocused)
{
    ReplaceBitmap(m_state->selected[0], focused);
    ReplaceBitmap(m_state->selected[1], unfocused);
}

void CSkinTreeCtrl::SetHotColor(COLORREF background) { m_state->hotColour = background; }

void CSkinTreeCtrl::SetHotBitmaps(HBITMAP focused, HBITMAP unfocused)
{
    ReplaceBitmap(m_state->hot[0], focused);
    ReplaceBitmap(m_state->hot[1], unfocused);
}

// Affects drawing only. MouseMove goes on tracking the hot item and notifying the parent while
// this is off.
void CSkinTreeCtrl::SetHotTracking(bool on) { m_state->hotTracking = on; }
bool CSkinTreeCtrl::IsHotTracking() const { return m_state->hotTracking; }
void CSkinTreeCtrl::SetDisabledTextColor(COLORREF colour) { m_state->disabledTextColour = colour; }
HTREEITEM CSkinTreeCtrl::GetHotItem() const { return m_state->hotItem; }

// ---- the skinned bars -------------------------------------------------------------------------------

BOOL CSkinTreeCtrl::CreateScrollBars()
{
    State& s = *m_state;
    if (s.skinnedBars) return TRUE;
    if (!m_hWnd || !IsWindow(m_hWnd)) return FALSE;
    CWnd* parent = GetParent();
    if (!parent) return FALSE;
    const RECT none{0, 0, 0, 0};
    // Both bars start hidden and empty, as children of the tree's parent, because the tree's own
    // region will cut away the strips they cover. If the second fails, the first is destroyed too,
    // so there is never just one.
    if (!s.vertical.Create(WS_CHILD | SBS_VERT, none, parent, 0) ||
        !s.horizontal.Create(WS_CHILD | SBS_HORZ, none, parent, 0)) {
        DestroyScrollBars();
        return FALSE;
    }
    // The bars' parent is not the tree, so the tree has to be named as the window they notify.
    s.vertical.m_notifyWnd = this;
    s.horizontal.m_notifyWnd = this;
    // Disabling the tree does not reach its siblings; bars created for an already disabled tree
    // must be brought in line here, as WM_ENABLE does later.
    if (!IsWindowEnabled()) {
        s.vertical.EnableWindow(FALSE);
        s.horizontal.EnableWindow(FALSE);
    }
    // Must be set before placing, since PlaceScrollBars returns at once while it is false.
    s.skinnedBars = true;
    PositionScrollBars();
    return TRUE;
}

bool CSkinTreeCtrl::HasSkinnedScrollBars() const { return m_state->skinnedBars; }

CScrollBarEx& CSkinTreeCtrl::GetSkinnedScrollBar(int bar)
{
    return bar == SB_HORZ ? m_state->horizontal : m_state->vertical;
}

void CSkinTreeCtrl::DestroyScrollBars()
{
    State& s = *m_state;
    for (CScrollBarEx* bar : {&s.vertical, &s.horizontal}) {
        // Unhooked before the window goes, so that a bar being destroyed no longer refers to the
        // tree.
        bar->m_notifyWnd = nullptr;
        if (bar->GetSafeHwnd() && IsWindow(bar->GetSafeHwnd())) bar->DestroyWindow();
    }
    s.skinnedBars = false;
    // Forgets the recorded region, so bars created again set it afresh even if the rectangle is
    // the same.
    s.regionSet = false;
}

// Copies range, page and position from the tree's own bars to the skinned ones. A direction for
// which the tree has no scroll information is skipped and its skinned bar keeps its last values.
void CSkinTreeCtrl::UpdateScrollBars()
{
    State& s = *m_state;
    if (!m_hWnd) return;
    const std::pair<int, CScrollBarEx*> bars[] = {{SB_HORZ, &s.horizontal}, {SB_VERT, &s.vertical}};
    for (const auto& [which, bar] : bars) {
        if (!bar->GetSafeHwnd()) continue;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        if (!::GetScrollInfo(m_hWnd, which, &info)) continue;
        // The bar repaints on every change: only a change is handed on.
        if (SameScrollInfo(info, bar->GetScrollInfo())) continue;
        // The information was read with SIF_ALL; the mask is narrowed to the parts that can be
        // set, leaving the track position out.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        bar->SetScrollInfo(info);
    }
}

// Reads the tree's own style bit rather than IsWindowVisible: under a hidden parent the bars are
// hidden along with the tree anyway, and must be ready when the parent shows.
void CSkinTreeCtrl::PositionScrollBars() { PlaceScrollBars((GetStyle() & WS_VISIBLE) != 0); }

// Cuts the strips of the needed bars out of the tree's window, puts the skinned bars there and
// then refreshes their values. Visibility is a parameter because WM_SHOWWINDOW arrives while the
// style bit still has its old value.
void CSkinTreeCtrl::PlaceScrollBars(bool visible)
{
    State& s = *m_state;
    if (!s.skinnedBars || !m_hWnd || !IsWindow(m_hWnd)) return;
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    const bool needV = ::GetScrollInfo(m_hWnd, SB_VERT, &v) && NeedsBar(v);
    const bool needH = ::GetScrollInfo(m_hWnd, SB_HORZ, &h) && NeedsBar(h);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    const RECT placed = RectInParent(this);
    const int width = placed.right - placed.left;
    const int height = placed.bottom - placed.top;

    // The region: the whole window less the strips of the bars that show.
    const RECT region{0, 0, std::max(0, width - (needV ? cx : 0)), std::max(0, height - (needH ? cy : 0))};
    // Setting a region repaints the window and WM_PAINT comes back here, so setting an unchanged
    // one would repaint without end. For a 200 by 300 window with both bars needed and 17 px
    // strips the region is (0, 0, 183, 283).
    if (!s.regionSet || !SameRect(region, s.region)) {
        HRGN shape = CreateRectRgn(region.left, region.top, region.right, region.bottom);
        // After success the system owns the region and it must not be deleted; only a refused one
        // is freed here.
        if (shape && SetWindowRgn(m_hWnd, shape, TRUE)) {
            s.regionSet = true;
            s.region = region;
        } else if (shape) {
            DeleteObject(shape);
        }
    }

    // Each bar over its strip, in the parent's client coordinates; moved and shown only when it
    // is not where and as it should be.
    auto place = [&](CScrollBarEx& bar, bool needed, const RECT& where) {
        const HWND hwnd = bar.GetSafeHwnd();
        if (!hwnd || !IsWindow(hwnd)) return;
        const bool show = needed && visible;
        // A bar that is not needed is only hidden; it gets its place again once it is needed.
        if (needed) {
            const RECT now = RectInParent(&bar);
            if (!SameRect(now, where))
                bar.MoveWindow(where.left, where.top, where.right - where.left, where.bottom - where.top, TRUE);
        }
        const bool shown = (bar.GetStyle() & WS_VISIBLE) != 0;
        // Shown without activation, so that a bar appearing does not take the activation from the
        // window in use.
        if (shown != show) bar.ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    };
    // Each bar stops short of the other's strip. With both showing, the corner square where the
    // strips meet belongs to neither bar nor to the tree's region.
    place(s.vertical, needV, RECT{placed.right - cx, placed.top, placed.right, placed.bottom - (needH ? cy : 0)});
    place(s.horizontal, needH, RECT{placed.left, placed.bottom - cy, placed.right - (needV ? cx : 0), placed.bottom});
    UpdateScrollBars();
}

// A thumb dragged on a skinned bar: the tree's own bar takes the position before the tree scrolls.
void CSkinTreeCtrl::ThumbToOwnPosition(int bar, WPARAM wParam)
{
    const WORD code = LOWORD(wParam);
    // Only the two thumb codes carry a position; line, page and end codes go to the tree as they
    // are.
    if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, bar, &info)) return;
    // Only the position is written back, so the tree's own range and page stay as it computed
    // them.
    info.fMask = SIF_POS;
    info.nPos = HIWORD(wParam);
    ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
}

// ---- expansion ----------------------------------------------------------------------------------------

void CSkinTreeCtrl::OnItemExpanding(NMHDR*, LRESULT* result)
{
    // Remembered for OnItemExpanded, which must undo only what was done here: turning redraw on
    // for a hidden window can make it visible.
    m_state->visibleBeforeExpanding = IsWindowVisible() != FALSE;
    if (m_state->visibleBeforeExpanding) SendMessage(WM_SETREDRAW, FALSE);
    *result = 0;
}

void CSkinTreeCtrl::OnItemExpanded(NMHDR*, LRESULT* result)
{
    if (m_state->visibleBeforeExpanding) {
        // Redraw has to be on before the invalidation, or the tree would not repaint; UpdateWindow
        // then shows the finished expansion in one step.
        SendMessage(WM_SETREDRAW, TRUE);
        Invalidate(FALSE);
        UpdateWindow();
    }
    *result = 0;
}

// ---- painting -------------------------------------------------------------------------------------------

void CSkinTreeCtrl::Paint(HDC target)
{
    // Draws the client into a memory bitmap and copies it to the target at the end, so no
    // half-drawn state is seen. If the memory DC or the bitmap cannot be made, the target is left
    // untouched.
    State& s = *m_state;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    if (w < 1 || h < 1) return;
    HDC memory = CreateCompatibleDC(target);
    HBITMAP picture = CreateCompatibleBitmap(target, w, h);
    if (memory && picture) {
        const HWND self = m_hWnd;
        HGDIOBJ old = SelectObject(memory, picture);
        CDC dc(memory);
        // The background: the skin's picture around the parent's resize point, else the colour.
        const bool enabled = IsWindowEnabled() != FALSE;
        // The disabled picture is used only when the tree is disabled and has one; in the other
        // cases the normal picture is taken, which may be null.
        const HBITMAP image = !enabled && s.background[1] ? s.background[1] : s.background[0];
        if (image) {
            const POINT point = ParentResizingPoint(this);
            DrawResizedBitmapAt(memory, 0, 0, w, h, image, point.x, point.y);
        } else {
            COLORREF colour = GetBkColor();
            // CLR_NONE means that no colour was set on the tree, so the system's window colour
            // stands in.
            if (colour == CLR_NONE) colour = GetSysColor(COLOR_WINDOW);
            dc.FillSolidRect(&client, colour);
        }
        // The rows from the first visible one, at most the rows that fit and the one cut off.
        dc.SetTextColor(GetTextColor());
        // The bound is needed because the next visible item is the next expanded one, which may
        // lie far below the client's bottom edge.
        const UINT rows = GetVisibleCount() + 1;
        HTREEITEM item = GetFirstVisibleItem();
        // DrawItem asks the parent, whose handler may destroy the tree, so the window is tested
        // before the tree is asked for another item.
        for (UINT i = 0; item && i < rows && IsWindow(self); ++i) {
            DrawItem(&dc, item);
            if (!IsWindow(self)) break;
            item = GetNextVisibleItem(item);
        }
        if (IsWindow(self)) BitBlt(target, 0, 0, w, h, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the DC before it is deleted; this runs even when the window
        // has gone, so nothing leaks.
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    if (picture) DeleteObject(picture);
}

// Offers the row to the parent first and draws background, icon and text, in that order, only if
// the answer is zero. An item without a rectangle, such as one under a collapsed parent, is
// skipped.
void CSkinTreeCtrl::DrawItem(CDC* dc, HTREEITEM item)
{
    if (!dc || !item) return;
    State& s = *m_state;
    RECT row{0, 0, 0, 0};
    if (!GetItemRect(item, &row, FALSE)) return;
    DRAWITEMSTRUCT offer{};
    offer.CtlType = kOwnerDrawType;
    offer.CtlID = static_cast<UINT>(GetDlgCtrlID());
    offer.itemID = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(item));
    offer.hwndItem = m_hWnd;
    offer.hDC = dc->GetSafeHdc();
    offer.rcItem = row;
    // Carries the whole handle; itemID above is 32 bits wide and in a 64-bit process holds only
    // its low half.
    offer.itemData = reinterpret_cast<ULONG_PTR>(item);
    const HWND self = m_hWnd;
    const LRESULT drawn = ::SendMessageW(::GetParent(self), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(offer.CtlID),
                                         reinterpret_cast<LPARAM>(&offer));
    if (drawn || !IsWindow(self)) return;

    const bool enabled = IsWindowEnabled() != FALSE;
    const bool selected = (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    DrawRowBackground(dc, item, row, selected);
    RECT text{0, 0, 0, 0};
    // TRUE asks for the rectangle of the text alone, unlike the full row above; the icon is placed
    // from its left edge.
    if (!GetItemRect(item, &text, TRUE)) return;
    DrawIcon(dc, item, text, row);

    // Selection wins over the disabled state: a selected row keeps the selected text colour even
    // in a disabled tree.
    COLORREF colour = s.selectedTextColour;
    if (!selected) {
        colour = enabled ? GetTextColor() : s.disabledTextColour;
        if (colour == CLR_NONE) colour = GetSysColor(COLOR_WINDOWTEXT);
    }
    // All rows share one DC, so font, background mode and text colour are put back before the next
    // row.
    const int saved = dc->SaveDC();
    // A disabled tree without a disabled font goes straight to the control's font, not to the
    // skin's normal one.
    HFONT font = enabled ? s.font[0] : s.font[1];
    if (!font) font = GetFont();
    if (font) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(colour);
    dc->DrawText(GetItemText(item), &text, DT_SINGLELINE | DT_VCENTER);
    dc->RestoreDC(saved);
}

void CSkinTreeCtrl::DrawRowBackground(CDC* dc, HTREEITEM item, const RECT& row, bool selected)
{
    const State& s = *m_state;
    const HBITMAP* images = nullptr;
    COLORREF colour = 0;
    if (selected) {
        images = s.selected;
        // Selected is tested first, so a row both selected and hot looks selected. A row that is
        // neither returns and leaves the tree's background visible.
        colour = s.selectedColour;
    } else if (s.hotTracking && item == s.hotItem) {
        images = s.hot;
        colour = s.hotColour;
    } else {
        return;
    }
    const bool focused = ::GetFocus() == m_hWnd;
    const HBITMAP image = focused && images[0] ? images[0] : images[1];
    const SIZE size = BitmapSize(image);
    if (size.cx > 0 && size.cy > 0) {
        // The image is stretched around its own middle: a 10 by 20 image gets the resize point (5,
        // 10).
        DrawResizedBitmapAt(dc->GetSafeHdc(), row.left, row.top, row.right - row.left, row.bottom - row.top, image,
                            size.cx / 2, size.cy / 2);
    } else {
        dc->FillSolidRect(&row, colour);
    }
}

// The item's image of the normal list, just left of its text, upright in the row; greyed in a
// disabled tree.
void CSkinTreeCtrl::DrawIcon(CDC* dc, HTREEITEM item, const RECT& textRect, const RECT& row)
{
    const HIMAGELIST images = GetImageList(TVSIL_NORMAL);
    if (!images) return;
    int image = -1, selectedImage = -1;
    // Negative indexes, which include the callback value -1, and indexes past the end of the list
    // draw no icon.
    if (!GetItemImage(item, image, selectedImage) || image < 0 || image >= ImageList_GetImageCount(images)) return;
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    HICON icon = ImageList_GetIcon(images, image, ILD_NORMAL);
    if (!icon) return;
    const int x = textRect.left - cx;
    // Centres the icon in the row: a row from 40 to 60 with a 16 px icon gives 40 + (20 - 16) / 2
    // = 42.
    const int y = row.top + (row.bottom - row.top - cy) / 2;
    if (IsWindowEnabled()) {
        DrawIconEx(dc->GetSafeHdc(), x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    } else {
        DrawStateW(dc->GetSafeHdc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, cx, cy,
                   DST_ICON | DSS_DISABLED);
    }
    // ImageList_GetIcon makes a new icon on each call, so it is freed here for each row drawn.
    DestroyIcon(icon);
}

// ---- the pointer -----------------------------------------------------------------------------------------

void CSkinTreeCtrl::MouseMove(CPoint point)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    const HTREEITEM under = HitTest(point);
    // Moves within one item send nothing. Leaving all items counts as a change too, with a null
    // new item.
    if (under != s.hotItem) {
        NMTREEVIEWW nm{};
        nm.hdr.hwndFrom = self;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.hdr.code = kNotifyHotChanging;
        nm.itemOld.hItem = s.hotItem;
        nm.itemNew.hItem = under;
        const LRESULT keep = ::SendMessageW(::GetParent(self), WM_NOTIFY, static_cast<WPARAM>(nm.hdr.idFrom),
                                            reinterpret_cast<LPARAM>(&nm));
        if (!IsWindow(self)) return;
        // A non-zero answer keeps the old hot item, so the parent is asked again at the next move.
        // On zero the item is stored before the second notification, so GetHotItem already gives
        // the new one there.
        if (!keep) {
            s.hotItem = under;
            NMTREEVIEWW changed{};
            changed.hdr = nm.hdr;
            changed.hdr.code = kNotifyHotChanged;
            changed.itemNew.hItem = under;
            ::SendMessageW(::GetParent(self), WM_NOTIFY, static_cast<WPARAM>(changed.hdr.idFrom),
                           reinterpret_cast<LPARAM>(&changed));
            if (!IsWindow(self)) return;
            Invalidate(FALSE);
        }
    }
    // A leave request is used up once WM_MOUSELEAVE is sent, so it is renewed with every move.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, self, 0};
    ::TrackMouseEvent(&tme);
}

// ---- messages --------------------------------------------------------------------------------------------

LRESULT CSkinTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const HWND self = m_hWnd;
    switch (message) {
    case WM_PAINT: {
        // A DC passed in wParam is painted directly, without BeginPaint and without touching the
        // bars.
        if (wParam) {
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        {
            CPaintDC dc(this);
            Paint(dc.GetSafeHdc());
        }
        // Adding, removing or expanding items changes the tree's own scroll information without a
        // message handled here; the repaint that follows brings the bars in line. It runs after
        // the CPaintDC has closed.
        if (IsWindow(self)) PositionScrollBars();
        return 0;
    }
    // Paint covers the whole client, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
        MouseMove(CPoint(lParam));
        if (!IsWindow(self)) return 0;
        break;
    }
    case WM_MOUSELEAVE:
        // The parent is not notified of this; coming back to the same item then counts as a change
        // in MouseMove.
        s.hotItem = nullptr;
        Invalidate(FALSE);
        break;
    case WM_LBUTTONDBLCLK: {
        // The parent hears of the double click before the tree acts on it, and its answer is not
        // used.
        NMHDR nm{self, static_cast<UINT_PTR>(GetDlgCtrlID()), kNotifyDoubleClick};
        ::SendMessageW(::GetParent(self), WM_NOTIFY, static_cast<WPARAM>(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
        if (!IsWindow(self)) return 0;
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
        // Must come before the base class scrolls; the skinned bars are refreshed afterwards from
        // where the tree really ended up.
        if (s.skinnedBars) ThumbToOwnPosition(bar, wParam);
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (!IsWindow(self)) return r;
        if (s.skinnedBars) UpdateScrollBars();
        // The background is fixed to the client while the rows move over it, so the whole client
        // is redrawn.
        Invalidate(FALSE);
        return r;
    }
    case WM_MOUSEWHEEL: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (!IsWindow(self)) return r;
        if (s.skinnedBars) UpdateScrollBars();
        Invalidate(FALSE);
        return r;
    }
    case WM_TIMER: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(self) && wParam == plat::ui::kTreeViewTimerId) Invalidate(FALSE);
        return r;
    }
    case WM_SIZE:
    case WM_MOVE: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(self)) PositionScrollBars();
        return r;
    }
    case WM_SHOWWINDOW: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (!IsWindow(self) || !s.skinnedBars) return r;
        // Sent before the window changes: the bars go as the tree will be.
        if (wParam) {
            PlaceScrollBars(true);
        } else {
            for (CScrollBarEx* bar : {&s.vertical, &s.horizontal})
                if (bar->GetSafeHwnd() && (bar->GetStyle() & WS_VISIBLE)) bar->ShowWindow(SW_HIDE);
        }
        return r;
    }
    case WM_ENABLE: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        for (CScrollBarEx* bar : {&s.vertical, &s.horizontal})
            if (bar->GetSafeHwnd()) bar->EnableWindow(wParam ? TRUE : FALSE);
        if (IsWindow(self)) Invalidate(FALSE);
        return r;
    }
    case WM_SETFOCUS:
    // The focus decides which selected and hot images are drawn, so the rows need repainting.
    case WM_KILLFOCUS: Invalidate(FALSE); break;
    // Goes on to the base class, because default handling of this message is what sends WM_SIZE
    // and WM_MOVE, which move the bars.
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    case WM_DESTROY:
        // As children of the parent the bars would outlive the tree's window, so they are
        // destroyed with it here.
        DestroyScrollBars();
        ReplaceBitmap(s.background[0], nullptr);
        ReplaceBitmap(s.background[1], nullptr);
        s.hotItem = nullptr;
        break;
    default: break;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
