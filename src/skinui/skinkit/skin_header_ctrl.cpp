/*
 * Paints a header control from five skin images and holds it at a height set by the skin.
 * WindowProc turns mouse messages into a pressed and a hot column in the shared State and
 * invalidates; the next WM_PAINT runs Paint, which has DrawItem draw each column into a memory
 * bitmap and then copies the result to the screen. This painting needs both the normal and the
 * separator image; without them the standard header draws itself. The height is stored first and
 * then enforced while the header is laid out and positioned, so SetHeight also works before a
 * window exists. The images belong to the object, while the font and the owner are only borrowed.
 */
#include "skinui/skinkit/skin_header_ctrl.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace SkinKit {

namespace {

constexpr int kTextInset = 4;    // the caption's inset from a column's sides
constexpr int kBitmapInset = 4;  // a column's bitmap starts this far inside the column
constexpr int kSeparatorWidth = 2;
// Pixels of this magenta in a column's bitmap are left out by TransparentBlt, so the column's face
// shows through.
constexpr COLORREF kBitmapKey = RGB(255, 0, 255);

// The order is that of the parameters of SetBitmaps and GetBitmaps, whose arrays are indexed by
// these values. A new image goes before kImageCount, which sizes the arrays.
enum Image { kNormal, kHighlight, kPushed, kDisabled, kSeparator, kImageCount };

// A null or unreadable bitmap gives 0 by 0, so callers need only test the size.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// The whole bitmap stretched over the rectangle; nothing for an empty bitmap or rectangle.
void StretchImage(HDC dc, HBITMAP bitmap, const RECT& r)
{
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0 || r.right <= r.left || r.bottom <= r.top) return;
    HDC src = CreateCompatibleDC(dc);
    if (!src) return;
    HGDIOBJ old = SelectObject(src, bitmap);
    // COLORONCOLOR drops surplus rows and columns instead of combining them, which keeps the
    // colours true when an image shrinks. The DC is the caller's, so its former mode is put back
    // afterwards.
    const int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, size.cx, size.cy, SRCCOPY);
    SetStretchBltMode(dc, mode);
    SelectObject(src, old);
    DeleteDC(src);
}

// Matches the parent by its exact window class and reads the style anew on each call, so a later
// change of LVS_NOCOLUMNHEADER counts. No parent, or a name that can't be read, gives false.
bool IsListWithoutHeader(HWND parent)
{
    if (!parent) return false;
    char16_t name[260] = {};
    GetClassNameW(parent, name, 260);
    return std::u16string_view(name) == WC_LISTVIEWW &&
           (static_cast<DWORD>(GetWindowLongW(parent, GWL_STYLE)) & LVS_NOCOLUMNHEADER) != 0;
}

}  // namespace

// Works in long long so that the product can't overflow, and the division drops the fraction: a
// height of 25 on a 120 dpi screen with a 96 dpi skin is 3000 / 96, so 31. The limits of 0 and
// kMaxHeaderHeight also apply to a height left unscaled.
int ScaleHeaderHeight(int height, int screenDpi, int skinDpi)
{
    const long long h = height;
    long long scaled = h;
    // A resolution of 0 or below (the skin's -1 says "none") leaves the height unscaled.
    if (screenDpi > 0 && skinDpi > 0) scaled = h * screenDpi / skinDpi;
    return static_cast<int>(std::clamp<long long>(scaled, 0, kMaxHeaderHeight));
}

// `pressed` and `hot` are column indexes, with -1 for none. The destructor deals with the images
// alone, so whoever supplies `font` and `owner` must keep them alive while the header uses them.
struct CSkinHeaderCtrl::State {
    CWnd* owner = nullptr;
    HBITMAP images[kImageCount] = {};
    COLORREF textColour = RGB(0, 0, 0);
    HFONT font = nullptr;
    int height = kDefaultHeight;
    int heightOffset = kHeightOffset;
    int pressed = -1;
    int hot = -1;
};

BEGIN_MESSAGE_MAP(CSkinHeaderCtrl, CHeaderCtrl)
ON_NOTIFY_REFLECT(HDN_ENDTRACKW, OnEndTrack)
END_MESSAGE_MAP()

CSkinHeaderCtrl::CSkinHeaderCtrl() : m_state(std::make_unique<State>()) { }

CSkinHeaderCtrl::~CSkinHeaderCtrl()
{
    // The images live as long as the object, not the window: messages that come after the
    // window's WM_DESTROY may still paint or hand them out.
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

// The header keeps these handles until the next call or its destructor, so the caller must not
// delete them. It may be called before the window is made, and null leaves a state without an
// image.
int CSkinHeaderCtrl::SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled, HBITMAP separator)
{
    const HBITMAP next[kImageCount] = {normal, highlight, pushed, disabled, separator};
    for (int i = 0; i < kImageCount; ++i) ReplaceBitmap(m_state->images[i], next[i]);
    if (m_hWnd) Invalidate(TRUE);
    return 0;
}

// A null pointer skips that image. The handles remain the header's and are good only until
// SetBitmaps replaces them.
void CSkinHeaderCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled,
                                 HBITMAP* separator) const
{
    HBITMAP* out[kImageCount] = {normal, highlight, pushed, disabled, separator};
    for (int i = 0; i < kImageCount; ++i)
        if (out[i]) *out[i] = m_state->images[i];
}

void CSkinHeaderCtrl::SetHeight(int height)
{
    m_state->height = height;
    if (!m_hWnd) return;
    const HWND parent = ::GetParent(m_hWnd);
    RECT area{0, 0, 0, 0};
    if (parent) ::GetClientRect(parent, &area);
    // The HDM_LAYOUT case in WindowProc computes the same top from the stored height. With a
    // height of 30 and an offset of 17, top is 13 and `height - top` below is 17 again; the header
    // reaches its full 30 only when WM_WINDOWPOSCHANGING overwrites that value.
    const int top = height - m_state->heightOffset;
    area.top = top;
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    // Layout sends a message, and its handling may destroy the window, so the handle is tested
    // again before it is used.
    if (!Layout(&layout) || !IsWindow(m_hWnd)) return;
    if (parent) ::InvalidateRect(parent, nullptr, TRUE);
    // Where the layout puts the header; its WM_WINDOWPOSCHANGING brings it to the top, its height.
    // A list without a column header keeps the header as its layout gives it.
    const int cy = IsListWithoutHeader(parent) ? pos.cy : height - top;
    SetWindowPos(nullptr, pos.x, pos.y, pos.cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(TRUE);
}

int CSkinHeaderCtrl::GetHeight() const { return m_state->height; }

void CSkinHeaderCtrl::SetOwner(CWnd* owner) { m_state->owner = owner; }

CWnd* CSkinHeaderCtrl::GetOwner() const { return m_state->owner; }

void CSkinHeaderCtrl::SetTextColor(COLORREF colour)
{
    m_state->textColour = colour;
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinHeaderCtrl::SetTextFont(HFONT font)
{
    m_state->font = font;
    if (m_hWnd) Invalidate(TRUE);
}

// Takes a point in client coordinates and returns the item's index or -1. HitTest serves only to
// rule out dividers; the column is found by its rectangle, whose right edge is excluded, so
// between columns 0..100 and 100..180 the point x = 100 belongs to the second.
int CSkinHeaderCtrl::HitColumn(POINT point) const
{
    HDHITTESTINFO info{};
    info.pt = point;
    HitTest(&info);
    // On a divider the pointer belongs to no column.
    if (info.flags & HHT_ONDIVIDER) return -1;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        RECT r{};
        if (GetItemRect(i, &r) && CRect(r).PtInRect(point)) return i;
    }
    return -1;
}

// A leave request is used up by the WM_MOUSELEAVE it produces, so it has to be made again when the
// pointer returns.
void CSkinHeaderCtrl::TrackLeave()
{
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&tme);
}

void CSkinHeaderCtrl::OnEndTrack(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    auto* header = reinterpret_cast<NMHEADERW*>(nm);
    // Only a drag that reports a new width has anything to limit.
    if (!header->pitem || !(header->pitem->mask & HDI_WIDTH)) return;
    long long left = 0;
    for (int i = 0; i < header->iItem; ++i) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        if (GetItem(i, &item)) left += item.cxy;
    }
    RECT client{};
    GetClientRect(&client);
    // In a client width of 300, with columns of 100 and 120 before the dragged one, the room is
    // 80, so a drag to 150 is cut to 80. Where the earlier columns already pass the edge the room
    // is negative and the width becomes 0.
    const long long room = client.right - left;
    // A header inside a control keeps its columns within its own width.
    if (room < header->pitem->cxy && m_state->owner && m_state->owner->GetSafeHwnd())
        header->pitem->cxy = static_cast<int>(std::max<long long>(0, room));
}

void CSkinHeaderCtrl::DrawItem(CDC* dc, int index)
{
    State& s = *m_state;
    RECT r{};
    if (!GetItemRect(index, &r)) return;
    // The parent is offered the column first, and a nonzero answer means it has drawn it. The
    // state and action fields stay zero, so the offer doesn't tell it about a press or hover.
    DRAWITEMSTRUCT offer{};
    offer.CtlType = ODT_HEADER;
    offer.CtlID = static_cast<UINT>(GetDlgCtrlID());
    offer.itemID = static_cast<UINT>(index);
    offer.hwndItem = m_hWnd;
    offer.hDC = dc->GetSafeHdc();
    offer.rcItem = r;
    const HWND self = m_hWnd;
    if (const HWND parent = ::GetParent(self)) {
        if (::SendMessageW(parent, WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(offer.CtlID),
                           reinterpret_cast<LPARAM>(&offer)))
            return;
        // The parent's handler may have destroyed the header. The handle was copied beforehand
        // because m_hWnd no longer names the window then.
        if (!IsWindow(self)) return;
    }

    // The column's face; a state without an image of its own shows the normal one.
    int look = kNormal;
    if (!IsWindowEnabled()) {
        look = kDisabled;
    } else if (s.pressed == index) {
        // A pressed column looks pushed only while the pointer is on it, and highlighted once the
        // pointer has left it. During a press the other columns stay normal: with column 1 pressed
        // and column 2 hot, 1 is highlighted and 2 is not.
        look = s.hot == index ? kPushed : kHighlight;
    } else if (s.pressed < 0 && s.hot == index) {
        look = kHighlight;
    }
    StretchImage(dc->GetSafeHdc(), s.images[look] ? s.images[look] : s.images[kNormal], r);
    // Drawn after the face, since it covers the face's last two pixels: x = 98 and 99 in a column
    // that ends at 100.
    StretchImage(dc->GetSafeHdc(), s.images[kSeparator], RECT{r.right - kSeparatorWidth, r.top, r.right, r.bottom});

    char16_t text[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP;
    item.pszText = text;
    item.cchTextMax = 260;
    if (!GetItem(index, &item)) return;

    // The bitmap at the column's top-left corner, inside the margin, cut at the column's right edge;
    // the caption starts after it.
    const SIZE bm = (item.fmt & HDF_BITMAP) ? BitmapSize(item.hbm) : SIZE{0, 0};
    const int bitmapLeft = r.left + kBitmapInset;
    // In a column from 100 to 130, a bitmap 40 wide starts at 104 and is cut to 26. A column
    // narrower than the inset gives a negative width, which hasBitmap turns into no bitmap.
    const int bitmapWidth = std::min<int>(bm.cx, r.right - bitmapLeft);
    const int bitmapHeight = std::min<int>(bm.cy, r.bottom - r.top);
    const bool hasBitmap = bitmapWidth > 0 && bitmapHeight > 0;

    if (text[0]) {
        // The saved state takes the font, colour and background mode out of the DC again, as the
        // same DC goes on to the next column.
        const int saved = dc->SaveDC();
        HFONT font = s.font ? s.font : GetFont();
        if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        dc->SelectObject(font);
        dc->SetTextColor(s.textColour);
        dc->SetBkMode(TRANSPARENT);
        RECT area{r.left + kTextInset, r.top, r.right - kTextInset, r.bottom};
        // A 16 pixel bitmap at 104 moves the caption's start to 104 + 16 + 4 = 124.
        if (hasBitmap) area.left = std::max<LONG>(area.left, bitmapLeft + bitmapWidth + kTextInset);
        UINT format = DT_SINGLELINE | DT_VCENTER;
        if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
        if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
        if (item.fmt & HDF_RTLREADING) format |= DT_RTLREADING;
        const std::u16string caption(text);
        // DT_CALCRECT changes the rectangle it is given, so the measuring works on a copy and
        // `area` keeps the room available.
        RECT measured = area;
        dc->DrawText(caption, &measured, format | DT_CALCRECT);
        // A caption wider than its room starts at the left and ends in an ellipsis.
        if (measured.right - measured.left > area.right - area.left) format &= ~(DT_CENTER | DT_RIGHT);
        if (area.right > area.left) dc->DrawText(caption, &area, format | DT_END_ELLIPSIS);
        dc->RestoreDC(saved);
    }
    if (hasBitmap) {
        HDC src = CreateCompatibleDC(dc->GetSafeHdc());
        if (src) {
            HGDIOBJ old = SelectObject(src, item.hbm);
            // Source and target have the same size, so a bitmap too large for the column is
            // cropped and not shrunk.
            TransparentBlt(dc->GetSafeHdc(), bitmapLeft, r.top, bitmapWidth, bitmapHeight, src, 0, 0, bitmapWidth,
                           bitmapHeight, kBitmapKey);
            SelectObject(src, old);
            DeleteDC(src);
        }
    }
}

void CSkinHeaderCtrl::Paint()
{
    // Constructed before the early returns, because it validates the update region; otherwise
    // WM_PAINT would keep coming back.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() < 1 || client.Height() < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = mem ? CreateCompatibleBitmap(dc.GetSafeHdc(), client.Width(), client.Height()) : nullptr;
    if (!picture) {
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, picture);
    // The normal face first covers the whole client area, so the stretch past the last column is
    // filled too.
    StretchImage(mem, m_state->images[kNormal], client);
    CDC memDc(mem);
    const HWND self = m_hWnd;
    const int count = GetItemCount();
    // DrawItem calls out to the parent, which may destroy the window, so the handle is tested
    // before each column and again before the copy to the screen.
    for (int i = 0; i < count && IsWindow(self); ++i) DrawItem(&memDc, i);
    if (IsWindow(self)) BitBlt(dc.GetSafeHdc(), 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    // The picture must be out of the DC before DeleteObject, which fails on a bitmap that is still
    // selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

LRESULT CSkinHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const bool skinned = s.images[kNormal] && s.images[kSeparator];
    switch (message) {
    case WM_PAINT:
        // A nonzero wParam carries a DC to draw into, which Paint doesn't handle, so the base
        // class takes that message.
        if (wParam || !skinned) break;
        Paint();
        return 0;
    case WM_ERASEBKGND:
        if (!skinned) break;
        // Paint covers the whole client area, so erasing first would only cause flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The message still goes on to the base class, which does the clicking and the dragging of
        // dividers; only the look is tracked here.
        s.pressed = HitColumn(CPoint(lParam));
        UpdateWindow();
        TrackLeave();
        Invalidate(TRUE);
        break;
    case WM_LBUTTONUP:
        s.pressed = -1;
        Invalidate(TRUE);
        break;
    case WM_CAPTURECHANGED:
        // The press ends where the button's release can no longer reach the header.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd && s.pressed >= 0) {
            s.pressed = -1;
            Invalidate(TRUE);
        }
        break;
    case WM_MOUSEMOVE: {
        const int hot = HitColumn(CPoint(lParam));
        // Repainting only when the column changes spares a redraw for each small movement inside
        // it.
        if (hot != s.hot) {
            s.hot = hot;
            Invalidate(TRUE);
        }
        if (s.pressed < 0) TrackLeave();
        break;
    }
    case WM_MOUSELEAVE:
        s.hot = -1;
        Invalidate(TRUE);
        break;
    case HDM_LAYOUT:
        // The base class computes the layout after this change, so the list's area below the
        // header starts at the adjusted top.
        if (auto* layout = reinterpret_cast<HDLAYOUT*>(lParam); layout && layout->prc)
            layout->prc->top = s.height - s.heightOffset;
        break;
    case WM_WINDOWPOSCHANGING:
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam)) {
            // Whoever moves the header, it ends at the top with the stored height, so a new height
            // must be in State before the window is moved. A list without a column header is
            // exempt in height, as the forced value would make its header visible.
            pos->y = 0;
            if (!IsListWithoutHeader(::GetParent(m_hWnd))) pos->cy = s.height;
        }
        break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
