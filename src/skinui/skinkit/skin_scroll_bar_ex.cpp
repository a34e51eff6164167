/*
 * Computes where the parts of a scroll bar lie, draws them from bitmaps, and turns presses, drags
 * and timer ticks into scroll messages. The layout functions need no window; PartRects feeds them
 * the bar's state, and painting, hit tests and vertical paging read its result, so they share one
 * geometry. A press sets m_pressed, which steers moves and painting until EndPress clears it on
 * release or on loss of focus or capture. Scroll messages are sent, not posted: the receiver runs
 * inside the call and may change the scroll information or destroy the bar, so code that continues
 * afterwards checks the window first.
 */
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstdint>

namespace SkinKit {

namespace {

constexpr char16_t kClassName[] = u"ScrollBarEx";

// The delay before an action repeats, and the repeat interval after it.
constexpr UINT kRepeatDelayMs = 400;
constexpr UINT kRepeatIntervalMs = 100;
// The delay timers are 1 to 4 (arrow 1, arrow 2, page before, page after); each starts the repeat
// timer 9 above it.
constexpr UINT_PTR kRepeatTimerOffset = 9;

int Held(long long v)
{
    // Narrowing clamps instead of wrapping: 2147483648 becomes 1073741824, not a negative number.
    return static_cast<int>(std::clamp<long long>(v, -kScrollBarCoordinateLimit, kScrollBarCoordinateLimit));
}

// Where nPos puts the thumb's start: arrow 1's end plus nPos x track / nMax, or 0 for nMax 0.
long long ThumbStartOf(const SCROLLINFO& info, long long arrow1, long long track)
{
    if (info.nMax == 0) return 0;
    // nMin plays no part, since positions count from 0: with a range of 50 to 100, nPos 50 lies
    // halfway along the track. The product is taken before the division, so only the final pixel
    // is rounded down.
    return arrow1 + static_cast<long long>(info.nPos) * track / info.nMax;
}

// The high bit means the button is down; the low bit is only a toggle and is masked out.
// GetKeyState reports the state as of the message being handled, not of this instant.
bool LeftButtonDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

// ---- geometry -------------------------------------------------------------------------------

int ScaleScrollArrow(int length, int screenDpi, int skinDpi)
{
    const long long l = std::max(0, length);
    if (screenDpi <= 0 || skinDpi <= 0) return Held(l);
    // Rounded to the nearest pixel, halves up.
    const long long scaled = l * screenDpi;
    // The remainder decides the rounding: 15 pixels from 96 to 120 dpi give 1800 / 96 = 18
    // remainder 72, and 144 >= 96 adds one, so 19.
    return Held(scaled / skinDpi + (2 * (scaled % skinDpi) >= skinDpi ? 1 : 0));
}

// Worked example, unscaled: length 230 and arrows of 15 leave a track of 200. With nMax 99 and
// nPage 10 the thumb is 10 x 200 / 100 = 20 long, and nPos 50 starts it at 15 + 10000 / 99 = 116,
// so it covers 116 to 136.
ScrollBarLayout ComputeScrollBarLayout(const SCROLLINFO& info, const ScrollBarMetrics& m, int dragOffset)
{
    ScrollBarLayout out;
    const long long length = std::clamp(m.length, 0, kScrollBarCoordinateLimit);
    const long long a1 = ScaleScrollArrow(m.arrow1, m.screenDpi, m.skinDpi);
    const long long a2 = ScaleScrollArrow(m.arrow2, m.screenDpi, m.skinDpi);
    out.length = Held(length);
    out.arrow1End = Held(a1);
    out.arrow2Start = Held(length - a2);
    // The track may come out negative when the arrows are longer than the bar; the test below
    // relies on the sign being kept.
    const long long track = length - a1 - a2;
    out.track = Held(track);
    if (track <= 0) {
        // Arrows that fill the bar (or overlap): no thumb, and no room to page.
        out.thumbStart = out.thumbEnd = out.arrow1End;
        return out;
    }
    // nMax + 1 in 64 bits: INT_MAX is a range like any other.
    const long long positions = static_cast<long long>(info.nMax) + 1;
    long long thumb = positions > 0 ? static_cast<long long>(info.nPage) * track / positions : 0;
    // A page that covers the whole range leaves nothing to scroll: nPage 100 with nMax 99 gives
    // 200 on a track of 200, so the thumb vanishes.
    if (thumb >= track) thumb = 0;
    // The start is not held inside the track. With the numbers above, nPos 90 gives 196 to 216,
    // one pixel past arrow 2's start at 215; DrawBar corrects this for the picture.
    const long long start = ThumbStartOf(info, a1, track) + dragOffset;
    out.thumbStart = Held(start);
    out.thumbEnd = Held(start + thumb);
    return out;
}

// The drag is measured against the live position, not the previous mouse move, so once the
// receiver has scrolled, only the remaining distance counts. On a track of 200 with nMax 99 and
// nPos 50, a travel of 5 pixels gives 495 / 200 = 2, hence position 52. With 52 set, the two tops
// are 1 pixel apart, 99 is not above 200, and nothing more is sent.
bool ComputeScrollBarDrag(const SCROLLINFO& live, const SCROLLINFO& atPress, const ScrollBarMetrics& m, int dragOffset,
                          int* position)
{
    // The dragged thumb comes from the copy taken at the press, so updates the receiver makes
    // meanwhile do not add to the pointer's travel.
    const ScrollBarLayout dragged = ComputeScrollBarLayout(atPress, m, dragOffset);
    const long long track = dragged.track;
    if (track <= 0) return false;
    // Both tops measured with the same (scaled) arrows.
    const long long current = Held(ThumbStartOf(live, dragged.arrow1End, track));
    const long long moved = static_cast<long long>(dragged.thumbStart) - current;
    // Comparing moved x nMax with the track tests for more than one position's worth of pixels
    // without a lossy division. An nMax of 0 gives 0 here and so ends in false.
    const long long span = moved * live.nMax;
    long long next = 0;
    if (span > track) {
        // The last position is the one that shows the final page: nMax 99 with nPage 10 stops at
        // 90. The casts come first because nPage is unsigned and nMax + 1 could overflow an int.
        const long long last = live.nPage == 0
                                   ? static_cast<long long>(live.nMax) + 1
                                   : static_cast<long long>(live.nMax) - (static_cast<long long>(live.nPage) - 1);
        next = std::min(live.nPos + span / track, last);
    } else if (-span > track) {
        next = std::max<long long>(live.nPos - (-span) / track, 0);
    } else {
        return false;
    }
    // The output pointer may be null; the return value then still tells whether the drag has
    // crossed a position.
    if (position) *position = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
    return true;
}

// ---- the window -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollBarEx, CWnd)
ON_WM_LBUTTONDOWN()
// The second press of a quick double click is a press like the first: each click on an arrow
// moves a line.
ORMA_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDown)
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CScrollBarEx::CScrollBarEx() = default;

CScrollBarEx::~CScrollBarEx()
{
    for (HBITMAP& image : m_groove) ReplaceBitmap(image, nullptr);
    for (HBITMAP& image : m_thumb) ReplaceBitmap(image, nullptr);
}

BOOL CScrollBarEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // This copy alone decides direction and size box, and it is set before the window exists
    // because messages arrive during creation. Changing the window's style later does not alter
    // it, and a bar made through the inherited Create keeps 0 and so acts as a horizontal one.
    m_style = style;
    if (!RegisterSkinClass(kClassName)) return FALSE;
    return CreateEx(0, kClassName, u"", style, rect, parent, id);
}

void CScrollBarEx::DrawSizeBox(CDC*, const CRect&) { }

void CScrollBarEx::DrawHorizontal(CDC* dc, const CRect& client) { DrawBar(dc, client, false); }

void CScrollBarEx::DrawVertical(CDC* dc, const CRect& client) { DrawBar(dc, client, true); }

// The values are taken unchecked, and nMin and nMax go together under SIF_RANGE. UpdateWindow
// paints before returning, so a receiver that calls this while handling a scroll message sees the
// bar follow at once.
bool CScrollBarEx::SetScrollInfo(const SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        m_info.nMin = info.nMin;
        m_info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE) m_info.nPage = info.nPage;
    if (info.fMask & SIF_POS) m_info.nPos = info.nPos;
    if (info.fMask & SIF_TRACKPOS) m_info.nTrackPos = info.nTrackPos;
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return true;
}

bool CScrollBarEx::SetScrollPos(int pos)
{
    // The limit is nMax itself, not the last full page: with nMax 99 and nPage 10, 95 is accepted
    // although a drag stops at 90.
    if (pos < m_info.nMin || pos > m_info.nMax) return false;
    m_info.nPos = pos;
    if (m_hWnd) Invalidate(TRUE);
    return true;
}

namespace {

// The held set is emptied; a new set without its normal image is not taken at all, else each image
// given is stored in its place (a look without its own image is drawn with the normal one). True
// for a full set.
bool StoreImages(HBITMAP (&held)[4], const HBITMAP (&next)[4])
{
    // The old images go before the new ones are looked at, so a bitmap the bar already holds must
    // not be passed in again.
    for (HBITMAP& image : held) ReplaceBitmap(image, nullptr);
    // On this path the other images given remain the caller's to delete.
    if (!next[0]) return false;
    bool full = true;
    for (int i = 0; i < 4; ++i) {
        if (next[i])
            held[i] = next[i];
        else
            full = false;
    }
    // False here does not mean the set was refused: the images given are stored and now belong to
    // the bar.
    return full;
}

// The handles copied out are still owned by the bar and last only until the next set replaces
// them. A null pointer skips that image.
void CopyOut(const HBITMAP (&held)[4], HBITMAP* a, HBITMAP* b, HBITMAP* c, HBITMAP* d)
{
    HBITMAP* out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = held[i];
}

}  // namespace

bool CScrollBarEx::SetBkBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    return StoreImages(m_groove, {normal, highlight, pushed, disabled});
}

void CScrollBarEx::GetBkBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    CopyOut(m_groove, normal, highlight, pushed, disabled);
}

bool CScrollBarEx::SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    return StoreImages(m_thumb, {normal, highlight, pushed, disabled});
}

void CScrollBarEx::GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    CopyOut(m_thumb, normal, highlight, pushed, disabled);
}

// Measured afresh on each call and not cached, so a resize or a new arrow length counts from the
// next paint or hit test.
ScrollBarMetrics CScrollBarEx::Metrics(const CRect& client) const
{
    ScrollBarMetrics m;
    m.length = IsVertical() ? client.Height() : client.Width();
    m.arrow1 = m_arrow1Length;
    m.arrow2 = m_arrow2Length;
    m.screenDpi = GetDeviceCaps(nullptr, LOGPIXELSY);
    m.skinDpi = GetDesignResolutionY();
    return m;
}

CScrollBarEx::Rects CScrollBarEx::PartRects() const
{
    Rects r;
    // A size box has empty rectangles throughout, so no point hits a part of it.
    if (IsSizeBox()) return r;
    CRect client;
    GetClientRect(&client);
    const bool dragging = m_pressed == kThumb;
    // During a drag the layout uses the information from the press plus the pointer's travel. The
    // thumb then follows the pointer by pixels, while m_info changes underneath in whole
    // positions.
    const ScrollBarLayout l =
        ComputeScrollBarLayout(dragging ? m_dragInfo : m_info, Metrics(client), dragging ? m_dragOffset : 0);
    r.thumbLength = l.ThumbLength();
    const bool vertical = IsVertical();
    auto span = [&](int from, int to) {
        return vertical ? CRect(0, from, client.right, to) : CRect(from, 0, to, client.bottom);
    };
    r.arrow1 = span(0, l.arrow1End);
    r.arrow2 = span(l.arrow2Start, l.length);
    r.thumb = span(l.thumbStart, l.thumbEnd);
    r.pageBefore = span(l.arrow1End, l.thumbStart);
    r.pageAfter = span(l.thumbEnd, l.arrow2Start);
    return r;
}

void CScrollBarEx::Notify(WORD code, int position)
{
    // A notify window that has no handle is passed over, and the parent gets the message instead.
    HWND target = m_notifyWnd && m_notifyWnd->GetSafeHwnd() ? m_notifyWnd->GetSafeHwnd() : ::GetParent(m_hWnd);
    // The end of a drag is a vertical message whatever the bar's direction.
    const UINT message = IsVertical() || code == SB_ENDSCROLL ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageW(target, message, MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(m_hWnd));
}

// Windows drops the leave request once WM_MOUSELEAVE has been delivered, so it must be made again
// after the pointer returns; a press and each hover change do so.
void CScrollBarEx::TrackLeave()
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&tme);
}

void CScrollBarEx::OnLButtonDown(UINT, CPoint point)
{
    // The handle is kept in a local because the parent's handler may destroy the bar; the check
    // after the call then needs no member.
    const HWND self = m_hWnd;
    ::SendMessageW(::GetParent(self), WM_CHILD_MOUSE_BUTTON,
                   MAKEWPARAM(WM_LBUTTONDOWN, static_cast<WORD>(GetDlgCtrlID())), MAKELPARAM(point.x, point.y));
    if (!IsWindow(self)) return;
    if (IsSizeBox()) {
        Default();
        return;
    }
    const Rects r = PartRects();
    const bool onThumb = r.thumb.PtInRect(point);
    const bool onArrow1 = !onThumb && r.arrow1.PtInRect(point);
    const bool onArrow2 = !onThumb && !onArrow1 && r.arrow2.PtInRect(point);
    if (onThumb || onArrow1 || onArrow2) {
        m_thumbPressed = onThumb;
        m_arrow1Pressed = onArrow1;
        m_arrow2Pressed = onArrow2;
        UpdateWindow();
    }
    // With the capture held, moves and the release reach the bar even when the pointer is outside
    // it.
    SetCapture();
    int part = kNone;
    if (r.arrow1.PtInRect(point))
        part = kArrow1;
    else if (r.arrow2.PtInRect(point))
        part = kArrow2;
    else if (r.thumb.PtInRect(point))
        part = kThumb;
    else if (r.pageBefore.PtInRect(point))
        part = kPageBefore;
    else if (r.pageAfter.PtInRect(point))
        part = kPageAfter;
    if (part == kThumb) {
        m_dragStart = point;
        // This copy holds the thumb's starting point for the whole drag; ComputeScrollBarDrag and
        // PartRects both depend on it staying unchanged until the release.
        m_dragInfo = m_info;
        m_dragOffset = 0;
        m_pressed = kThumb;
    } else if (part != kNone) {
        // By part (arrow 1, arrow 2, the thumb, page before, page after): the code, the delay timer.
        static constexpr WORD kCodes[] = {SB_LINEUP, SB_LINEDOWN, 0, SB_PAGEUP, SB_PAGEDOWN};
        // Both tables are indexed by the Part values, so their order must match the enum. The
        // thumb's entries are fillers, as the branch above has dealt with it.
        static constexpr UINT_PTR kDelayTimers[] = {1, 2, 0, 3, 4};
        m_pressed = part;
        // The first step is sent at once, and the delay timer starts only after the receiver has
        // returned.
        Notify(kCodes[part]);
        if (!IsWindow(self)) return;
        SetTimer(kDelayTimers[part], kRepeatDelayMs);
    }
    Invalidate();
    Default();
    TrackLeave();
}

void CScrollBarEx::OnLButtonUp(UINT, CPoint point)
{
    const HWND self = m_hWnd;
    ::SendMessageW(::GetParent(self), WM_CHILD_MOUSE_BUTTON,
                   MAKEWPARAM(WM_LBUTTONUP, static_cast<WORD>(GetDlgCtrlID())), MAKELPARAM(point.x, point.y));
    if (!IsWindow(self)) return;
    EndPress();
    if (IsWindow(self)) Default();
}

// Ends a press from any cause and may run more than once for the same one. Since m_pressed is
// cleared before anything is sent, a second run sends no second SB_ENDSCROLL; arrow and page
// presses end without a message.
void CScrollBarEx::EndPress()
{
    // Both groups go, the delay timers 1 to 4 and the repeat timers 10 to 13, because the press
    // may end in either phase.
    for (UINT_PTR id : {1, 2, 3, 4, 10, 11, 12, 13}) KillTimer(id);
    // The press is over before the capture goes: the WM_CAPTURECHANGED that releasing it brings
    // finds nothing left to end.
    const int was = m_pressed;
    m_pressed = kNone;
    m_dragOffset = 0;
    m_thumbPressed = m_arrow1Pressed = m_arrow2Pressed = false;
    const HWND self = m_hWnd;
    if (was == kThumb) Notify(SB_ENDSCROLL);
    if (!IsWindow(self)) return;
    if (::GetCapture() == self) ReleaseCapture();
    Invalidate();
}

void CScrollBarEx::OnMouseMove(UINT, CPoint point)
{
    const HWND self = m_hWnd;
    if (m_pressed == kThumb) {
        const int offset = IsVertical() ? point.y - m_dragStart.y : point.x - m_dragStart.x;
        CRect client;
        GetClientRect(&client);
        int position = 0;
        const bool moved = offset != m_dragOffset;
        // Stored before the notification: the receiver may call SetScrollInfo, which paints at
        // once, and PartRects must already place the thumb at the new offset.
        m_dragOffset = offset;
        if (ComputeScrollBarDrag(m_info, m_dragInfo, Metrics(client), offset, &position)) {
            Notify(SB_THUMBTRACK, position);
            if (!IsWindow(self)) return;
            Invalidate();
        } else if (moved) {
            // The thumb follows the pointer between positions too.
            Invalidate();
        }
    }
    // Taken after the drag step, so the hover test uses the thumb where it now lies.
    const Rects r = PartRects();
    struct Hover {
        bool& flag;
        bool pressed;
        bool now;
    } hovers[] = {{m_thumbHover, m_thumbPressed, r.thumb.PtInRect(point)},
                  {m_arrow1Hover, m_arrow1Pressed, r.arrow1.PtInRect(point)},
                  {m_arrow2Hover, m_arrow2Pressed, r.arrow2.PtInRect(point)}};
    // The flags are references, so assigning here updates the members; a part whose hover state is
    // unchanged costs nothing.
    for (Hover& h : hovers) {
        if (h.flag == h.now) continue;
        h.flag = h.now;
        if (h.pressed) {
            UpdateWindow();
        } else {
            Invalidate();
        }
        TrackLeave();
    }
    Default();
}

void CScrollBarEx::OnMouseLeave()
{
    m_thumbHover = m_arrow1Hover = m_arrow2Hover = false;
    Invalidate();
    Default();
}

void CScrollBarEx::OnTimer(UINT_PTR id)
{
    // The delay's end sends nothing itself; it only swaps the one-time wait for the repeating
    // timer, such as 3 for 12.
    if (id >= 1 && id <= 4) {
        KillTimer(id);
        SetTimer(id + kRepeatTimerOffset, kRepeatIntervalMs);
        return;
    }
    if (id < 10 || id > 13) {
        Default();
        return;
    }
    if (id == 10) {
        Notify(SB_LINEUP);
        return;
    }
    if (id == 11) {
        Notify(SB_LINEDOWN);
        return;
    }
    // Paging on a vertical bar stops once the thumb has reached the pointer.
    if (IsVertical()) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // The pointer is read at each tick, as it may have moved since the press, and is brought
        // into client coordinates to compare with the thumb.
        ScreenToClient(&cursor);
        const CRect thumb = PartRects().thumb;
        // Returning leaves the timer running, so paging resumes if the pointer moves beyond the
        // thumb again while the button is held.
        if (id == 12 && cursor.y >= thumb.top) return;
        if (id == 13 && cursor.y < thumb.bottom) return;
    }
    Notify(id == 12 ? SB_PAGEUP : SB_PAGEDOWN);
}

// Losing the focus or the capture ends a press as a release does, so an interrupted drag still
// sends SB_ENDSCROLL and no repeat timer is left running.
void CScrollBarEx::LostMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    WithRedrawOff(this, [&] { return CWnd::WindowProc(message, wParam, lParam); });
    if (!IsWindow(m_hWnd)) return;
    EndPress();
}

LRESULT CScrollBarEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Claims the background as erased, since Paint fills the whole client area from its memory
    // picture; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED: LostMouse(message, wParam, lParam); return 0;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the picture ------------------------------------------------------------------------------

void CScrollBarEx::Paint()
{
    // Made before the size test because beginning the paint validates the window; returning
    // without it would bring WM_PAINT again and again.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() < 1 || client.Height() < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), client.Width(), client.Height());
    if (!mem || !picture) {
        if (mem) DeleteDC(mem);
        if (picture) DeleteObject(picture);
        return;
    }
    HGDIOBJ old = SelectObject(mem, picture);
    // This mode drops surplus lines when shrinking instead of combining their colours. It is set
    // on the memory DC because StretchBlt follows the destination's mode.
    SetStretchBltMode(mem, COLORONCOLOR);
    // What no image covers shows the class's background.
    FillSolidRect(mem, &client, GetSysColor(COLOR_WINDOW));
    CDC memDc(mem);
    if (IsVertical()) {
        DrawVertical(&memDc, client);
    } else if (IsSizeBox()) {
        DrawSizeBox(&memDc, client);
    } else {
        DrawHorizontal(&memDc, client);
    }
    BitBlt(dc.GetSafeHdc(), 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

void CScrollBarEx::DrawBar(CDC* dc, const CRect& client, bool vertical)
{
    Rects r = PartRects();
    // Along the bar: a = the coordinate along it, across = the other one.
    auto lo = [&](const CRect& rc) { return vertical ? rc.top : rc.left; };
    auto hi = [&](const CRect& rc) { return vertical ? rc.bottom : rc.right; };
    const int across = vertical ? client.Width() : client.Height();
    const int a1End = hi(r.arrow1);
    const int a2Start = lo(r.arrow2);
    // The thumb kept inside the track, its length kept.
    int thumbStart = lo(r.thumb);
    int thumbEnd = hi(r.thumb);
    const int thumbLength = thumbEnd - thumbStart;
    // Keeps the length and shifts the whole thumb: with arrows ending at 15 and starting at 215, a
    // thumb at 196 to 216 is drawn at 195 to 215.
    if (thumbStart < a1End) {
        thumbStart = a1End;
        thumbEnd = a1End + thumbLength;
    }
    if (thumbEnd > a2Start) {
        thumbEnd = a2Start;
        thumbStart = a2Start - thumbLength;
    }

    const bool disabled = !IsWindowEnabled();
    const bool buttonDown = LeftButtonDown();
    // Gives the index into an image set: 0 normal, 1 highlight, 2 pushed, 3 disabled. A pressed
    // part whose pointer has slid off it shows the highlight, and returns to pushed when the
    // pointer comes back.
    auto look = [&](bool pressed, bool hover) {
        if (disabled) return 3;
        if (buttonDown && pressed) return hover ? 2 : 1;
        return hover ? 1 : 0;
    };
    // A state without an image of its own shows the normal one.
    auto image = [](const HBITMAP(&set)[4], int state) { return set[state] ? set[state] : set[0]; };

    HDC src = CreateCompatibleDC(dc->GetSafeHdc());
    // Copies the source rectangle, given along and across the bar, stretched onto the destination's.
    auto stretch = [&](int destAlong, int destLength, int srcAlong, int srcLength, int srcAcross, int srcWidth) {
        // Empty spans are skipped here, so callers may pass a length of 0 or below, as happens
        // when the arrows fill the bar.
        if (destLength <= 0 || srcLength <= 0 || srcWidth <= 0 || across <= 0) return;
        if (vertical) {
            StretchBlt(dc->GetSafeHdc(), 0, destAlong, across, destLength, src, srcAcross, srcAlong, srcWidth,
                       srcLength, SRCCOPY);
        } else {
            StretchBlt(dc->GetSafeHdc(), destAlong, 0, destLength, across, src, srcAlong, srcAcross, srcLength,
                       srcWidth, SRCCOPY);
        }
    };

    // The arrows and the groove: the arrow pictures as long as the skin has them, stretched to the
    // arrows' lengths on this screen.
    const int arrow1Source = std::max(0, m_arrow1Length);
    const int arrow2Source = std::max(0, m_arrow2Length);
    auto drawArrow = [&](HBITMAP bitmap, int destAlong, int destLength, POINT from, int sourceLength) {
        int w = 0, h = 0;
        if (!bitmap || GetBitmapSize(bitmap, &w, &h) != 0) return;
        HGDIOBJ was = SelectObject(src, bitmap);
        stretch(destAlong, destLength, vertical ? from.y : from.x, sourceLength, vertical ? from.x : from.y,
                vertical ? w : h);
        SelectObject(src, was);
    };
    // Without a thumb there is nothing to scroll, so the arrows of an enabled bar stay normal
    // under the pointer.
    const int state1 = thumbLength <= 0 && !disabled ? 0 : look(m_arrow1Pressed, m_arrow1Hover);
    const int state2 = thumbLength <= 0 && !disabled ? 0 : look(m_arrow2Pressed, m_arrow2Hover);
    drawArrow(image(m_groove, state1), 0, a1End, m_arrow1Source, arrow1Source);
    drawArrow(image(m_groove, state2), a2Start, hi(r.arrow2) - a2Start, m_arrow2Source, arrow2Source);

    if (HBITMAP groove = m_groove[0]) {
        int w = 0, h = 0;
        if (GetBitmapSize(groove, &w, &h) == 0 && w > 0 && h > 0) {
            const int along = vertical ? h : w;
            const int width = vertical ? w : h;
            // One line of the groove each side of the thumb's middle, held inside the image.
            const int line1 = std::clamp(arrow1Source + 1, 0, along - 1);
            const int line2 = std::clamp(along - arrow2Source - 1, 0, along - 1);
            // The two halves meet under the thumb's middle, so the thumb, drawn last, hides the
            // seam: a thumb at 116 to 136 puts it at 126.
            const int middle = thumbStart + thumbLength / 2;
            HGDIOBJ was = SelectObject(src, groove);
            stretch(a1End, middle - a1End, line1, 1, 0, width);
            stretch(middle, a2Start - middle, line2, 1, 0, width);
            SelectObject(src, was);
        }
    }

    HBITMAP thumb = image(m_thumb, look(m_thumbPressed, m_thumbHover));
    int tw = 0, th = 0;
    if (thumbLength > 0 && thumb && GetBitmapSize(thumb, &tw, &th) == 0 && tw > 0 && th > 0) {
        const int along = vertical ? th : tw;
        const int width = vertical ? tw : th;
        if (thumbLength >= along) {
            if (vertical) {
                DrawResizedBitmapAt(dc->GetSafeHdc(), 0, thumbStart, across, thumbLength, thumb, tw / 2, th / 2);
            } else {
                DrawResizedBitmapAt(dc->GetSafeHdc(), thumbStart, 0, thumbLength, across, thumb, tw / 2, th / 2);
            }
        } else {
            // Shorter than its picture: the picture's first and last lines at the ends, the
            // lines between them pressed into the rest.
            HGDIOBJ was = SelectObject(src, thumb);
            stretch(thumbStart, 1, 0, 1, 0, width);
            if (thumbLength > 2) stretch(thumbStart + 1, thumbLength - 2, 1, along - 2, 0, width);
            stretch(thumbEnd - 1, 1, along - 1, 1, 0, width);
            SelectObject(src, was);
        }
    }
    DeleteDC(src);
}

}  // namespace SkinKit
