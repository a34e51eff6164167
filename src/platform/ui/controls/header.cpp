// The system header control (see header.h): its items, their geometry and hit test, the tracking of
// a divider and the press of an item button, the notifications, its painting and its procedure.
#include "platform/ui/controls/header.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace plat::ui::controls {
namespace {

constexpr int kTextPadX = 6;     // the caption's inset from an item's sides
constexpr int kBitmapGap = 4;    // between a bitmap and the caption
constexpr int kExtraHeight = 4;  // the header is this much higher than its font's line
// Widths are clamped to 0..1048576 wherever they are stored, so no item has a negative width and
// right edges never decrease from one item to the next; the hit test and the painting loop rely on
// that.
constexpr int kMaxWidth = 1 << 20;

struct HeaderItem {
    std::u16string text;
    int width = 0;
    int fmt = HDF_LEFT;
    HBITMAP bitmap = nullptr;  // the caller's
    LPARAM lParam = 0;
};

// The header's state between messages. Normally at most one of `pressed` and `tracking` is an
// index and the other is -1, because a new press is taken only when both are -1. Both are indices
// into `items`, so inserting and deleting must shift them.
struct HeaderState : detail::ControlState {
    std::vector<HeaderItem> items;
    int pressed = -1;  // the item pressed as a button
    // Whether the pointer is on the pressed item now; it decides both the sunken look and whether
    // the release counts as a click.
    bool pressedOver = false;
    int tracking = -1;  // the item whose divider is dragged
    int trackStartX = 0;
    int trackStartWidth = 0;
    // Without HDS_FULLDRAG this runs ahead of the item's own width, which stays unchanged until
    // the drag ends; Paint uses it to place the line.
    int trackWidth = 0;  // the width the pointer gives now
};

HeaderState* Header(HWND hwnd) { return StateOf<HeaderState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
int Count(const HeaderState& st) { return static_cast<int>(st.items.size()); }
bool Valid(const HeaderState& st, int i) { return i >= 0 && i < Count(st); }
int ClampWidth(int w) { return std::clamp(w, 0, kMaxWidth); }

// The item's left edge: the widths before it.
long long LeftOf(const HeaderState& st, int index)
{
    // The sum is 64-bit because 2048 items of the largest width already reach 2^31, one past what
    // an int holds. An index at or past the count gives the total width.
    long long x = 0;
    for (int i = 0; i < index && i < Count(st); ++i) x += st.items[static_cast<std::size_t>(i)].width;
    return x;
}

int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
// A signed index from wParam; values beyond int are out of range, not wrapped onto an item.
int IndexOf(WPARAM wp) { return ToInt(static_cast<LONG_PTR>(wp)); }

// Indexes `items` without a check, so callers must have validated `index` first.
RECT ItemRect(HWND hwnd, const HeaderState& st, int index)
{
    const RECT c = ClientRect(hwnd);
    const long long left = LeftOf(st, index);
    return RECT{ToInt(left), 0, ToInt(left + st.items[static_cast<std::size_t>(index)].width), c.bottom};
}

int NaturalHeight(HWND hwnd)
{
    if (StyleOf(hwnd) & HDS_HIDDEN) return 0;
    return LineHeight(FontOf(hwnd)) + kExtraHeight;
}

// Where a point of the client area lies: an item's divider, an item, or nothing.
int HitTest(HWND hwnd, const HeaderState& st, POINT p, UINT* flags)
{
    const RECT c = ClientRect(hwnd);
    // Outside the client area the flags can combine, such as HHT_ABOVE with HHT_TOLEFT for a point
    // beyond the top left corner, and no item is reported even if a divider is near.
    UINT f = 0;
    if (p.y < 0) f |= HHT_ABOVE;
    if (p.y >= c.bottom) f |= HHT_BELOW;
    if (p.x < 0) f |= HHT_TOLEFT;
    if (p.x >= c.right) f |= HHT_TORIGHT;
    if (f) {
        *flags = f;
        return -1;
    }
    // A divider wins over the items beside it; of dividers at one place (items of no width) the
    // last one, which a drag to the right opens.
    int divider = -1;
    long long best = LLONG_MAX;
    long long right = 0;
    for (int i = 0; i < Count(st); ++i) {
        right += st.items[static_cast<std::size_t>(i)].width;
        const long long d = p.x - right;
        // The grip covers 4 pixels left of the edge and 3 right of it besides the edge itself: an
        // edge at 100 takes x 96 to 103. The nearest edge wins, and `<=` lets a later one win a
        // tie. With widths 100, 0, 50, x 98 is 2 away from both edges at 100, so item 1 is chosen
        // and the hidden column can be dragged open.
        if (d >= -plat::ui::kHeaderDividerGrip && d < plat::ui::kHeaderDividerGrip && std::llabs(d) <= best) {
            best = std::llabs(d);
            divider = i;
        }
    }
    if (divider >= 0) {
        *flags = HHT_ONDIVIDER;
        return divider;
    }
    long long left = 0;
    for (int i = 0; i < Count(st); ++i) {
        const long long r = left + st.items[static_cast<std::size_t>(i)].width;
        // The half-open range gives a shared edge to the item on its right, and an item of width 0
        // never matches here; it can be reached only through its divider.
        if (p.x >= left && p.x < r) {
            *flags = HHT_ONHEADER;
            return i;
        }
        left = r;
    }
    *flags = HHT_NOWHERE;
    return -1;
}

// ---- notifications ----------------------------------------------------------------------------
LRESULT Notify(HWND hwnd, UINT code, int item, HDITEMW* pitem)
{
    detail::Window* w = detail::Find(hwnd);
    // Without a live parent the answer is 0, which the callers that ask permission read as
    // consent.
    if (!w || !IsWindow(w->parent)) return 0;
    NMHEADERW nm{};
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(w->id), code};
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = pitem;
    // The send is synchronous: the parent's handler may delete items or destroy the header before
    // it returns. Callers that go on using the state therefore fetch it again with Header() and
    // recheck the index instead of keeping their old reference.
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&nm));
}

std::u16string TextIn(const char16_t* s)
{
    // LPSTR_TEXTCALLBACKW is a marker value, not a pointer to characters, so it must be caught
    // before the string is read. The header stores an empty text for it and does not ask the
    // parent for one later.
    if (!s || s == LPSTR_TEXTCALLBACKW) return {};
    return s;
}

// Applies what the record names to item `index`, asking first (HDN_ITEMCHANGINGW). False when
// refused or when the item went away meanwhile.
bool ChangeItem(HWND hwnd, int index, const HDITEMW& in)
{
    // The receiver gets a copy, since `pitem` is writable. What it writes there is dropped: the
    // fields applied below come from `in`, so this notification can only allow or refuse.
    HDITEMW ask = in;
    if (Notify(hwnd, HDN_ITEMCHANGINGW, index, &ask)) return false;
    HeaderState* st = Header(hwnd);
    if (!st || !Valid(*st, index)) return false;
    HeaderItem& item = st->items[static_cast<std::size_t>(index)];
    if (in.mask & HDI_WIDTH) item.width = ClampWidth(in.cxy);
    if (in.mask & HDI_TEXT) item.text = TextIn(in.pszText);
    if (in.mask & HDI_FORMAT) item.fmt = in.fmt;
    if (in.mask & HDI_BITMAP) item.bitmap = in.hbm;
    if (in.mask & HDI_LPARAM) item.lParam = in.lParam;
    InvalidateRect(hwnd, nullptr, FALSE);
    // The second notice reports the width as stored: a requested -5 is told as 0.
    HDITEMW told = in;
    if (told.mask & HDI_WIDTH) told.cxy = ClampWidth(in.cxy);
    Notify(hwnd, HDN_ITEMCHANGEDW, index, &told);
    return true;
}

bool SetWidth(HWND hwnd, int index, int width)
{
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = ClampWidth(width);
    return ChangeItem(hwnd, index, item);
}

// ---- the mouse ---------------------------------------------------------------------------------
void StartTracking(HWND hwnd, HeaderState& st, int index, POINT p)
{
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = st.items[static_cast<std::size_t>(index)].width;
    // Asked before any state or capture is set, so a refusal leaves nothing to undo.
    if (Notify(hwnd, HDN_BEGINTRACKW, index, &item)) return;
    HeaderState* again = Header(hwnd);
    if (!again || !Valid(*again, index)) return;
    again->tracking = index;
    again->trackStartX = p.x;
    // Read again after the notification, because the handler may have changed the width; the drag
    // must start from the current one.
    again->trackStartWidth = again->items[static_cast<std::size_t>(index)].width;
    again->trackWidth = again->trackStartWidth;
    SetCapture(hwnd);
}

void StopTracking(HWND hwnd, HeaderState& st)
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into HeaderProc at once;
    // that handler then finds no drag to abandon.
    st.tracking = -1;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (GetCapture() == hwnd) ReleaseCapture();
}

void Track(HWND hwnd, HeaderState& st, POINT p)
{
    const int index = st.tracking;
    // The width follows the pointer's distance from the press, not its position, so the divider
    // does not jump when gripped off its edge: width 100, pressed at x 98, pointer now at 150
    // gives 100 + 150 - 98 = 152.
    const long long wanted = static_cast<long long>(st.trackStartWidth) + p.x - st.trackStartX;
    const int width = static_cast<int>(std::clamp<long long>(wanted, 0, kMaxWidth));
    // Moves that leave the width the same, such as vertical ones or those beyond the clamp, send
    // nothing.
    if (width == st.trackWidth) return;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    if (Notify(hwnd, HDN_TRACKW, index, &item)) {
        if (HeaderState* again = Header(hwnd)) StopTracking(hwnd, *again);
        return;
    }
    HeaderState* again = Header(hwnd);
    // The handler may have ended this drag, started another or deleted the item; the width belongs
    // to the drag only if `tracking` still names the same index.
    if (!again || again->tracking != index || !Valid(*again, index)) return;
    again->trackWidth = width;
    if (StyleOf(hwnd) & HDS_FULLDRAG) {
        SetWidth(hwnd, index, width);
    } else {
        InvalidateRect(hwnd, nullptr, FALSE);  // the line where the divider goes
    }
}

void EndTracking(HWND hwnd, HeaderState& st, POINT p)
{
    // Takes in the release point first, as a last move may not have been reported. This can itself
    // end the drag, when the parent answers HDN_TRACKW with non-zero, and then no HDN_ENDTRACKW
    // follows.
    Track(hwnd, st, p);
    HeaderState* again = Header(hwnd);
    if (!again || again->tracking < 0) return;
    const int index = again->tracking;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = again->trackWidth;
    // The index and width are copied out above, so the drag is over and the capture released
    // before the parent hears of it; its handler may then open a dialog or delete the item without
    // meeting a live drag.
    StopTracking(hwnd, *again);
    // The receiver may cut the width (a header that keeps its columns inside its own width).
    const LRESULT refused = Notify(hwnd, HDN_ENDTRACKW, index, &item);
    again = Header(hwnd);
    if (!again || !Valid(*again, index) || refused) return;
    // With HDS_FULLDRAG the item usually has this width already, and the comparison spares the
    // parent a second pair of change notices. If the receiver cut `cxy` from 90 to 60, the two
    // differ and 60 is set.
    if (again->items[static_cast<std::size_t>(index)].width != ClampWidth(item.cxy)) SetWidth(hwnd, index, item.cxy);
}

void Press(HWND hwnd, HeaderState& st, POINT p)
{
    UINT flags = 0;
    const int hit = HitTest(hwnd, st, p, &flags);
    if (hit < 0) return;
    if (flags & HHT_ONDIVIDER) {
        StartTracking(hwnd, st, hit, p);
        return;
    }
    // Without HDS_BUTTONS a press on an item's body is ignored and takes no capture; only dividers
    // respond.
    if (!(StyleOf(hwnd) & HDS_BUTTONS)) return;
    st.pressed = hit;
    st.pressedOver = true;
    // The capture brings moves and the release here even when the pointer has left the header, so
    // a press can be cancelled by letting go elsewhere.
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void PressMove(HWND hwnd, HeaderState& st, POINT p)
{
    UINT flags = 0;
    // HitTest also returns the item's index for its divider, hence the flag test: on item 0 of
    // width 100, x 97 is the divider, so the item pops up and a release there is no click.
    const bool over = HitTest(hwnd, st, p, &flags) == st.pressed && (flags & HHT_ONHEADER);
    if (over == st.pressedOver) return;
    st.pressedOver = over;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Release(HWND hwnd, HeaderState& st, POINT p)
{
    PressMove(hwnd, st, p);
    // Copied before the reset, and the reset precedes ReleaseCapture, whose WM_CAPTURECHANGED
    // would otherwise treat the press as lost. The click is sent last because its handler may
    // destroy the header.
    const int index = st.pressed;
    const bool click = st.pressedOver;
    st.pressed = -1;
    st.pressedOver = false;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (click && IsWindow(hwnd)) {
        if (HeaderState* again = Header(hwnd); again && Valid(*again, index))
            Notify(hwnd, HDN_ITEMCLICKW, index, nullptr);
    }
}

// ---- painting ----------------------------------------------------------------------------------
void PaintItem(HWND hwnd, HDC dc, const HeaderState& st, int index, bool enabled)
{
    const HeaderItem& item = st.items[static_cast<std::size_t>(index)];
    const RECT r = ItemRect(hwnd, st, index);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    const bool pushed = index == st.pressed && st.pressedOver;
    if (pushed) {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        if (w > 2 && h > 2)
            Draw3dRect(dc, r.left + 1, r.top + 1, w - 2, h - 2, GetSysColor(COLOR_BTNFACE),
                       GetSysColor(COLOR_BTNSHADOW));
    }
    // A pushed item's content moves one pixel right and down. An item from x 100 to 200 lays its
    // content in 106..194, or 107..195 when pushed.
    const int shift = pushed ? 1 : 0;
    RECT content{r.left + kTextPadX + shift, r.top + shift, r.right - kTextPadX + shift, r.bottom + shift};
    // Items up to 12 pixels wide have no room between the insets and show only their border.
    if (content.right <= content.left) return;
    const int saved = SaveDC(dc);
    // Keeps the bitmap and text off the outermost border pixel; the RestoreDC at the end lifts
    // this clip, so the next item is not confined to it.
    IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if ((item.fmt & HDF_BITMAP) && item.bitmap) {
        BITMAP bm{};
        GetObjectW(item.bitmap, sizeof(bm), &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, item.bitmap);
        const int y = content.top + (content.bottom - content.top - bm.bmHeight) / 2;
        // A bitmap wider than the content is cut at the right, not scaled; the text then gets no
        // room and is skipped.
        const int shown = std::min<int>(bm.bmWidth, content.right - content.left);
        BitBlt(dc, content.left, y, shown, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        content.left += shown + kBitmapGap;
    }
    if (!item.text.empty() && content.right > content.left) {
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
        if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
        if (item.fmt & HDF_RTLREADING) format |= DT_RTLREADING;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &content, format);
    }
    RestoreDC(dc, saved);
}

void Paint(HWND hwnd, HDC dc)
{
    HeaderState* st = Header(hwnd);
    if (!st || !dc) return;
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(hwnd));
    const RECT c = ClientRect(hwnd);
    // Covers the whole client area, including the part right of the last item, which is why
    // WM_ERASEBKGND can answer 1 without drawing and avoid flicker.
    FillSolidRect(dc, &c, GetSysColor(COLOR_BTNFACE));
    RECT clip{};
    GetClipBox(dc, &clip);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    long long left = 0;
    // Only items that meet the clip box are drawn; the loop stops at the first one starting at or
    // past its right side.
    for (int i = 0; i < Count(*st) && left < clip.right; ++i) {
        const long long right = left + st->items[static_cast<std::size_t>(i)].width;
        if (right > clip.left) PaintItem(hwnd, dc, *st, i, enabled);
        left = right;
    }
    if (st->tracking >= 0 && !(StyleOf(hwnd) & HDS_FULLDRAG) && Valid(*st, st->tracking)) {
        // Where the divider will go.
        const int x = ToInt(LeftOf(*st, st->tracking) + st->trackWidth);
        // Two pixels centred on the coming edge: with widths 100 and 80, dragging item 1 to 90
        // gives x 190 and a line over 189 and 190. It is drawn after the items so that it lies on
        // top of them.
        RECT line{x - 1, 0, x + 1, c.bottom};
        FillSolidRect(dc, &line, GetSysColor(COLOR_3DDKSHADOW));
    }
    RestoreDC(dc, saved);
}

// ---- the procedure -----------------------------------------------------------------------------
int CopyText(const std::u16string& text, char16_t* out, int capacity)
{
    if (!out || out == LPSTR_TEXTCALLBACKW || capacity <= 0) return 0;
    // `capacity` counts the terminator: "Column" into a buffer of 5 gives "Colu" and a 0, result
    // 4.
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy(text.begin(), text.begin() + n, out);
    out[n] = 0;
    return n;
}

LRESULT InsertItem(HWND hwnd, HeaderState& st, int at, const HDITEMW* in)
{
    if (!in || at < 0) return -1;
    // An index past the end appends: 10 with three items becomes 3, and 3 is the result. Fields
    // not named by the mask keep HeaderItem's defaults, so an item inserted without HDI_WIDTH has
    // width 0.
    at = std::min(at, Count(st));
    HeaderItem item;
    if (in->mask & HDI_WIDTH) item.width = ClampWidth(in->cxy);
    if (in->mask & HDI_TEXT) item.text = TextIn(in->pszText);
    if (in->mask & HDI_FORMAT) item.fmt = in->fmt;
    if (in->mask & HDI_BITMAP) item.bitmap = in->hbm;
    if (in->mask & HDI_LPARAM) item.lParam = in->lParam;
    st.items.insert(st.items.begin() + at, std::move(item));
    // Keeps a press or drag on the same item when one is put in before it: tracking 2 with an
    // insertion at 1 becomes 3. The idle value -1 is below any accepted `at` and stays.
    if (st.pressed >= at) ++st.pressed;
    if (st.tracking >= at) ++st.tracking;
    InvalidateRect(hwnd, nullptr, FALSE);
    return at;
}

BOOL DeleteItem(HWND hwnd, HeaderState& st, int index)
{
    if (!Valid(st, index)) return FALSE;
    st.items.erase(st.items.begin() + index);
    if (st.pressed == index) st.pressed = -1;
    if (st.pressed > index) --st.pressed;
    // Deleting the dragged item ends the drag without HDN_ENDTRACKW. `tracking` is then -1, so the
    // shift below leaves it alone; a drag of a later item moves down with its item.
    if (st.tracking == index) StopTracking(hwnd, st);
    if (st.tracking > index) --st.tracking;
    InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL GetItem(const HeaderState& st, int index, HDITEMW* out)
{
    if (!out || !Valid(st, index)) return FALSE;
    const HeaderItem& item = st.items[static_cast<std::size_t>(index)];
    // The mask is the caller's request; fields it does not name are left untouched.
    if (out->mask & HDI_WIDTH) out->cxy = item.width;
    if (out->mask & HDI_TEXT) CopyText(item.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_FORMAT) out->fmt = item.fmt;
    if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
    if (out->mask & HDI_LPARAM) out->lParam = item.lParam;
    return TRUE;
}

LRESULT Layout(HWND hwnd, HDLAYOUT* layout)
{
    if (!layout || !layout->prc || !layout->pwpos) return FALSE;
    RECT& r = *layout->prc;
    // For an area of 0,0 to 300,200 and a font line of 16, the header gets 300 by 20 at 0,0 and
    // the area's top becomes 20. Nothing is moved here; the owner applies `pos`.
    const int height = NaturalHeight(hwnd);
    WINDOWPOS& pos = *layout->pwpos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = nullptr;
    pos.x = r.left;
    pos.y = r.top;
    pos.cx = std::max<int>(0, r.right - r.left);
    pos.cy = height;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    r.top += height;
    return TRUE;
}

// The coordinates are signed: with the mouse captured, a pointer 5 pixels left of the header
// arrives as -5, which Track and PressMove need.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // The state is made on the first message that finds none, so the cases below can use it
    // whatever message comes first.
    if (!w->control) w->control = std::make_unique<HeaderState>();
    HeaderState* st = Header(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case HDM_GETITEMCOUNT: return Count(*st);
    case HDM_INSERTITEMW: return InsertItem(hwnd, *st, IndexOf(wp), reinterpret_cast<HDITEMW*>(lp));
    case HDM_DELETEITEM: return DeleteItem(hwnd, *st, IndexOf(wp));
    case HDM_GETITEMW: return GetItem(*st, IndexOf(wp), reinterpret_cast<HDITEMW*>(lp));
    case HDM_SETITEMW: {
        const auto* in = reinterpret_cast<const HDITEMW*>(lp);
        const int index = IndexOf(wp);
        if (!in || !Valid(*st, index)) return FALSE;
        return ChangeItem(hwnd, index, *in) ? TRUE : FALSE;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        const int index = IndexOf(wp);
        if (!r || !Valid(*st, index)) return FALSE;
        *r = ItemRect(hwnd, *st, index);
        return TRUE;
    }
    case HDM_LAYOUT: return Layout(hwnd, reinterpret_cast<HDLAYOUT*>(lp));
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
        if (!info) return -1;
        info->iItem = HitTest(hwnd, *st, info->pt, &info->flags);
        return info->iItem;
    }
    case WM_SETCURSOR: {
        if (reinterpret_cast<HWND>(wp) == hwnd && LOWORD(lp) == HTCLIENT) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            UINT flags = 0;
            // During a drag the sizing cursor stays even where the pointer is off the divider, for
            // instance once the width has reached its limit.
            if (st->tracking >= 0 || (HitTest(hwnd, *st, p, &flags) >= 0 && (flags & HHT_ONDIVIDER))) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                return TRUE;
            }
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click's second press counts as an ordinary one, so quick clicks on a button
        // item are each reported. A press during a drag or another press is ignored, which keeps
        // the drag's starting values.
        if (st->tracking < 0 && st->pressed < 0) Press(hwnd, *st, PointOf(lp));
        return 0;
    case WM_MOUSEMOVE:
        if (st->tracking >= 0) {
            Track(hwnd, *st, PointOf(lp));
        } else if (st->pressed >= 0) {
            PressMove(hwnd, *st, PointOf(lp));
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->tracking >= 0) {
            EndTracking(hwnd, *st, PointOf(lp));
        } else if (st->pressed >= 0) {
            Release(hwnd, *st, PointOf(lp));
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lp) != hwnd && (st->tracking >= 0 || st->pressed >= 0)) {
            // Someone else took the mouse: what the drag reached stays, a press clicks nothing.
            st->tracking = -1;
            st->pressed = -1;
            st->pressedOver = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_SETFONT:
        // The redraw flag is withheld from the default handling and honoured on the next line
        // instead. The header's height is not adjusted; the owner must send HDM_LAYOUT again to
        // fit the new font.
        DefWindowProcW(hwnd, msg, wp, 0);
        if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, &Paint);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterHeaderClass() { RegisterControlClass(WC_HEADERW, &HeaderProc, IDC_ARROW); }

}  // namespace plat::ui::controls
