// The system trackbar (see trackbar.h): its geometry, what the keys and the mouse do, the custom
// draw offers and the painting. It uses the layer's own widget and paints through the layer's
// GDI.
#include "platform/ui/controls/trackbar.h"

#include "platform/ui/controls/common_controls_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>

namespace plat::ui::controls {
namespace {

// Sizes in pixels, and each one is a limit rather than a promise: LayoutOf shrinks the thumb and
// clips the channel and the tics when the client area is too small for them.
constexpr int kThumbBreadth = 11;     // the thumb along the channel
constexpr int kMaxThumbLength = 20;   // the thumb across the channel
constexpr int kChannelThickness = 4;  // the channel across
constexpr int kTicLength = 3;
constexpr int kTicRoom = kTicLength + 1;  // a row of tics and its gap to the thumb
constexpr int kAcrossMargin = 2;
constexpr UINT_PTR kRepeatTimer = 1;

// Drag and Page both take the mouse capture in Press, and EndTrack alone brings the state back to
// None. Paging also runs the repeat timer.
enum class Track { None, Drag, Page };

// One per trackbar, owned by the window's `control` pointer and made by TrackbarProc at the first
// message. A message sent to the parent can end with the window destroyed and this state with it,
// so code that goes on after such a send looks the state up again or asks IsWindow first.
struct TrackbarState : detail::ControlState {
    // Both limits are kept as given, so `max` may lie below `min`; Lo and Hi give the range that
    // is really used.
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    bool pageSet = false;  // TBM_SETPAGESIZE: the page no longer follows the range
    Track track = Track::None;
    int grab = 0;           // a drag: the pointer's distance from the thumb's centre at the press
    WORD pageCode = 0;      // paging: TB_PAGEUP or TB_PAGEDOWN
    POINT pointer{0, 0};    // where the pointer is while paging
    bool hot = false;       // the pointer is over the thumb
    bool keyMoved = false;  // a key moved the thumb: its release ends the track
    bool pressing = false;  // a press is giving the trackbar the focus
    bool focusCue = false;  // the keyboard brought or used the focus: the focus rectangle shows
};

TrackbarState* StateOfTrackbar(HWND hwnd) { return StateOf<TrackbarState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
bool IsVertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// ---- geometry ------------------------------------------------------------------------------------
// The parts in "along / across" coordinates: along the channel (x of a horizontal trackbar, y of a
// vertical one) and across it.
struct Span {
    // Half-open: a span with end equal to start is empty, and DrawTics skips it.
    int start = 0;
    int end = 0;  // exclusive
};
struct Layout {
    Span channelAlong, channelAcross;
    Span thumbAlong, thumbAcross;
    Span ticsBefore, ticsAfter;  // the tics across; empty when there are none on that side
    int travel = 0;              // pixels between the thumb's centre at the minimum and at the maximum
};

// Measures everything anew from the client size, the style and the position; nothing is cached.
// Example: horizontal, 200 by 30, default style. The tics below take 4 pixels, so room is 26 and
// the thumb is 20 long, at 3..23 across; the channel lies at 11..15 and the tics at 24..27. Along,
// the inset is 7, the channel 7..193 and the travel 185. An offset of 0 puts the thumb at 2..13,
// an offset of 185 at 187..198.
Layout LayoutOf(HWND hwnd, const TrackbarState& st)
{
    const DWORD style = StyleOf(hwnd);
    const RECT c = ClientRect(hwnd);
    const bool vertical = style & TBS_VERT;
    const int along = std::max<LONG>(0, vertical ? c.bottom : c.right);
    const int across = std::max<LONG>(0, vertical ? c.right : c.bottom);
    Layout l;
    const bool tics = !(style & TBS_NOTICKS);
    // Without TBS_TOP or TBS_BOTH the tics go after the thumb; TBS_TOP moves them before it, and
    // TBS_BOTH gives both rows whether or not TBS_TOP is set.
    const bool before = tics && (style & (TBS_TOP | TBS_BOTH));
    const bool after = tics && (!(style & TBS_TOP) || (style & TBS_BOTH));
    const int roomBefore = before ? kTicRoom : 0;
    const int roomAfter = after ? kTicRoom : 0;
    const int room = std::max(0, across - roomBefore - roomAfter);
    // The lower bound gives a thumb of one pixel while there is room at all: a room of 3 would
    // otherwise come out as -1. With no room both the bound and the length are 0, and the thumb is
    // empty.
    const int length = std::clamp(room - 2 * kAcrossMargin, std::min(room, 1), kMaxThumbLength);
    l.thumbAcross.start = roomBefore + (room - length) / 2;
    l.thumbAcross.end = l.thumbAcross.start + length;
    const int middle = l.thumbAcross.start + length / 2;
    l.channelAcross.start = std::max(0, middle - kChannelThickness / 2);
    l.channelAcross.end = std::min(across, l.channelAcross.start + kChannelThickness);
    const int breadth = std::min(kThumbBreadth, along);
    // Half the thumb plus 2 pixels, so that the thumb, centred on either end of the channel, still
    // stays 2 pixels inside the client area. In a very short control the inset stops at the middle
    // and the travel becomes 0.
    const int inset = std::min(breadth / 2 + 2, along / 2);
    l.channelAlong.start = inset;
    l.channelAlong.end = std::max(inset, along - inset);
    // One less than the channel's length because the end is exclusive: for a channel 7..193 the
    // thumb's centre runs from 7 to 192, which is 185 steps.
    l.travel = std::max(0, l.channelAlong.end - l.channelAlong.start - 1);
    const int offset = OffsetOfValue(st.pos, st.min, std::max(st.min, st.max), l.travel);
    l.thumbAlong.start = l.channelAlong.start + offset - breadth / 2;
    l.thumbAlong.end = l.thumbAlong.start + breadth;
    // Cuts a row of tics to the client area; in a very thin control the row may become empty.
    auto within = [across](int from, int to) { return Span{std::clamp(from, 0, across), std::clamp(to, 0, across)}; };
    if (before) l.ticsBefore = within(l.thumbAcross.start - 1 - kTicLength, l.thumbAcross.start - 1);
    if (after) l.ticsAfter = within(l.thumbAcross.end + 1, l.thumbAcross.end + 1 + kTicLength);
    return l;
}

RECT ToRect(bool vertical, Span along, Span across)
{
    return vertical ? RECT{across.start, along.start, across.end, along.end}
                    : RECT{along.start, across.start, along.end, across.end};
}

RECT ThumbRect(HWND hwnd, const Layout& l) { return ToRect(IsVertical(hwnd), l.thumbAlong, l.thumbAcross); }
RECT ChannelRect(HWND hwnd, const Layout& l) { return ToRect(IsVertical(hwnd), l.channelAlong, l.channelAcross); }
// The rectangle offered to the owner for the tics. With rows on both sides it reaches from the
// first row to the second and so covers the thumb's strip between them; with none it is empty
// across.
RECT TicsRect(HWND hwnd, const Layout& l)
{
    const bool before = l.ticsBefore.end > l.ticsBefore.start;
    const bool after = l.ticsAfter.end > l.ticsAfter.start;
    const Span across{before ? l.ticsBefore.start : l.ticsAfter.start, after ? l.ticsAfter.end : l.ticsBefore.end};
    // The extra 1 takes in the tic at the maximum, which stands on the pixel `travel` steps from
    // the first.
    return ToRect(IsVertical(hwnd), Span{l.channelAlong.start, l.channelAlong.start + l.travel + 1}, across);
}

int AlongOf(HWND hwnd, LPARAM lp) { return IsVertical(hwnd) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp); }

// Right and bottom are exclusive, as in the spans, so a point just past the thumb counts as
// channel, in agreement with the test in PageTowardsPointer.
bool OnThumb(HWND hwnd, const Layout& l, LPARAM lp)
{
    const RECT t = ThumbRect(hwnd, l);
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return p.x >= t.left && p.x < t.right && p.y >= t.top && p.y < t.bottom;
}

// ---- position and notifications ------------------------------------------------------------------
int Lo(const TrackbarState& st) { return st.min; }
// With the maximum below the minimum the range shrinks to the minimum alone; the clamps then still
// get limits in the right order.
int Hi(const TrackbarState& st) { return std::max(st.min, st.max); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Keeps `pos` (clamped) and shows it; true when it changed.
bool Place(HWND hwnd, TrackbarState* st, std::int64_t pos)
{
    // The target comes in as 64 bits, so a caller may add a page to a position near the int limits
    // and the sum is cut to the range here instead of overflowing.
    const int next = ClampToRange(pos, Lo(*st), Hi(*st));
    if (next == st->pos) return false;
    st->pos = next;
    Redraw(hwnd);
    return true;
}

void Tell(HWND hwnd, WORD code, int pos = 0) { SendScroll(hwnd, IsVertical(hwnd), code, pos); }

// A user's move: the thumb goes to `pos` and the parent hears `code` when it moved.
void Move(HWND hwnd, TrackbarState* st, WORD code, std::int64_t pos)
{
    // No change, no message: a drag within the same value or an arrow key at the end of the range
    // stays silent. The new position is stored before the parent is told, so a TBM_GETPOS from its
    // handler already sees it. That handler may destroy the window, so `st` must not be used after
    // the call without a new check.
    if (!Place(hwnd, st, pos)) return;
    Tell(hwnd, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? st->pos : 0);
}

// Called after either limit changed. Until TBM_SETPAGESIZE the page is a fifth of the range, at
// least 1: 0..100 gives 20, 0..3 gives 1. The position is pulled into the range without telling
// the parent.
void RangeChanged(HWND hwnd, TrackbarState* st, BOOL redraw)
{
    if (!st->pageSet) {
        // Widened first, since the distance between two int limits can exceed an int.
        const std::int64_t span = static_cast<std::int64_t>(Hi(*st)) - Lo(*st);
        st->page = ClampToInt(std::max<std::int64_t>(1, span / 5));
    }
    st->pos = ClampToRange(st->pos, Lo(*st), Hi(*st));
    if (redraw) Redraw(hwnd);
}

// ---- the mouse ----------------------------------------------------------------------------------------
// One page towards the pointer, while the thumb has not reached it; false when it has.
bool PageTowardsPointer(HWND hwnd, TrackbarState* st)
{
    const Layout l = LayoutOf(hwnd, *st);
    const int at = IsVertical(hwnd) ? st->pointer.y : st->pointer.x;
    // The direction was fixed at the press. When a page carries the thumb past the pointer, this
    // test fails and the thumb rests there instead of paging back and forth around the pointer.
    const bool beyond = st->pageCode == TB_PAGEUP ? at < l.thumbAlong.start : at >= l.thumbAlong.end;
    if (!beyond) return false;
    // Widened before the sign is changed, so the negation cannot overflow an int.
    const std::int64_t step = st->pageCode == TB_PAGEUP ? -static_cast<std::int64_t>(st->page) : st->page;
    Move(hwnd, st, st->pageCode, static_cast<std::int64_t>(st->pos) + step);
    return true;
}

void Press(HWND hwnd, TrackbarState* st, LPARAM lp)
{
    // SetFocus sends WM_SETFOCUS before it returns, and that handler reads `pressing` to leave out
    // the focus rectangle. Handlers of the focus change may destroy the window, hence the IsWindow
    // test before the state is touched again.
    st->pressing = true;
    SetFocus(hwnd);
    if (!IsWindow(hwnd)) return;
    st->pressing = false;
    // A press during a running drag or paging changes neither its kind nor its grab point.
    if (st->track != Track::None) return;
    const Layout l = LayoutOf(hwnd, *st);
    if (OnThumb(hwnd, l, lp)) {
        st->track = Track::Drag;
        // Example: the thumb is at 2..13, its centre at 7, and the press comes at 10, so grab is
        // 3. Drag subtracts it again; without it the thumb would jump 3 pixels at the first move.
        st->grab = AlongOf(hwnd, lp) - (l.thumbAlong.start + (l.thumbAlong.end - l.thumbAlong.start) / 2);
        SetCapture(hwnd);
        Redraw(hwnd);
        return;
    }
    st->track = Track::Page;
    st->pointer = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    st->pageCode = AlongOf(hwnd, lp) < l.thumbAlong.start ? TB_PAGEUP : TB_PAGEDOWN;
    SetCapture(hwnd);
    // The first page comes at once. The parent hears of it and may destroy the window, or take the
    // capture or the focus and so end the track; the repeat timer is started only if the paging
    // still stands.
    PageTowardsPointer(hwnd, st);
    if (IsWindow(hwnd) && st->track == Track::Page)
        SetTimer(hwnd, kRepeatTimer, plat::ui::kTrackbarRepeatDelayMs, nullptr);
}

void Drag(HWND hwnd, TrackbarState* st, LPARAM lp)
{
    const Layout l = LayoutOf(hwnd, *st);
    const int centre = AlongOf(hwnd, lp) - st->grab;
    // The inverse of the step in LayoutOf: with a grab of 3 and the channel starting at 7, a
    // pointer at 60 means a centre at 57 and an offset of 50 out of the travel.
    const int pos = ValueAtOffset(centre - l.channelAlong.start, l.travel, Lo(*st), Hi(*st));
    Move(hwnd, st, TB_THUMBTRACK, pos);
}

// Ends a drag or paging: `released` by the button (NM_RELEASEDCAPTURE follows), else by a lost
// capture.
void EndTrack(HWND hwnd, TrackbarState* st, bool released)
{
    const Track was = st->track;
    if (was == Track::None) return;
    // Cleared before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED, which calls
    // EndTrack again, and that inner call must find None and return, or the parent would hear the
    // end twice.
    st->track = Track::None;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    Redraw(hwnd);
    // Sent at the end of any drag, moved or not, by release or by lost capture, and before
    // TB_ENDTRACK. Each send may destroy the window, so the next one asks IsWindow first.
    if (was == Track::Drag) Tell(hwnd, TB_THUMBPOSITION, st->pos);
    if (!IsWindow(hwnd)) return;
    Tell(hwnd, TB_ENDTRACK);
    if (released && IsWindow(hwnd)) {
        NMHDR nm{};
        SendNotify(hwnd, NM_RELEASEDCAPTURE, &nm);
    }
}

// Repaints only when the pointer crosses the thumb's edge, not at each move.
void FollowHot(HWND hwnd, TrackbarState* st, LPARAM lp)
{
    const bool hot = OnThumb(hwnd, LayoutOf(hwnd, *st), lp);
    if (hot == st->hot) return;
    st->hot = hot;
    if (hot) {
        // A leave request is used up by one WM_MOUSELEAVE, so it is made again each time the thumb
        // becomes hot. Without it a pointer going straight from the thumb out of the window would
        // leave the thumb hot.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
    }
    Redraw(hwnd);
}

// ---- keys ---------------------------------------------------------------------------------------------
bool Key(HWND hwnd, TrackbarState* st, WPARAM vk)
{
    // Held as 64 bits so that adding or subtracting a line or a page cannot overflow before Place
    // clamps it.
    const std::int64_t pos = st->pos;
    switch (vk) {
    case VK_LEFT:
    case VK_UP: Move(hwnd, st, TB_LINEUP, pos - st->line); break;
    case VK_RIGHT:
    case VK_DOWN: Move(hwnd, st, TB_LINEDOWN, pos + st->line); break;
    case VK_PRIOR: Move(hwnd, st, TB_PAGEUP, pos - st->page); break;
    case VK_NEXT: Move(hwnd, st, TB_PAGEDOWN, pos + st->page); break;
    case VK_HOME: Move(hwnd, st, TB_TOP, Lo(*st)); break;
    case VK_END: Move(hwnd, st, TB_BOTTOM, Hi(*st)); break;
    default: return false;
    }
    // Looked up again because the parent was told inside Move. The flag is set even when the thumb
    // could not move: Left at the minimum sends no TB_LINEUP, yet its release sends TB_ENDTRACK.
    if (TrackbarState* again = StateOfTrackbar(hwnd)) {
        again->keyMoved = true;
        if (!again->focusCue) {
            again->focusCue = true;
            Redraw(hwnd);
        }
    }
    return true;
}

// ---- painting ------------------------------------------------------------------------------------------
UINT PartState(HWND hwnd, const TrackbarState& st, DWORD_PTR part)
{
    UINT s = 0;
    if (!IsWindowEnabled(hwnd)) s |= CDIS_DISABLED;
    if (GetFocus() == hwnd) s |= CDIS_FOCUS;
    if (part == TBCD_THUMB) {
        if (st.track == Track::Drag) s |= CDIS_SELECTED;
        if (st.hot) s |= CDIS_HOT;
    }
    return s;
}

// Offers the owner a drawing stage; its answer (0 without an owner).
LRESULT Offer(HWND hwnd, HDC dc, DWORD stage, const RECT& rc, DWORD_PTR part, UINT state)
{
    NMCUSTOMDRAW cd{};
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rc;
    cd.dwItemSpec = part;
    cd.uItemState = state;
    // The owner may select fonts, colours or a clip region into the DC; restoring it keeps them
    // out of the trackbar's own drawing. After this call the caller must look the state up again.
    const int saved = SaveDC(dc);
    const LRESULT r = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr);
    RestoreDC(dc, saved);
    return r;
}

void DrawTics(HWND hwnd, HDC dc, const Layout& l)
{
    const bool vertical = IsVertical(hwnd);
    const COLORREF colour = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (const Span& across : {l.ticsBefore, l.ticsAfter}) {
        if (across.end <= across.start) continue;
        // The two pixels where the thumb's centre stands at the minimum and at the maximum; with
        // no travel both fall on the same place.
        for (int at : {l.channelAlong.start, l.channelAlong.start + l.travel}) {
            const RECT r = ToRect(vertical, Span{at, at + 1}, across);
            FillSolidRect(dc, &r, colour);
        }
    }
}

void DrawChannel(HDC dc, const RECT& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    FillSolidRect(dc, &r, GetSysColor(COLOR_WINDOW));
    // The dark edge at the top left and the light one at the bottom right make the channel look
    // sunken; DrawThumb has light and dark the other way round and looks raised.
    Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void DrawThumb(HDC dc, const RECT& r, const TrackbarState& st)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    FillSolidRect(dc, &r, GetSysColor(st.track == Track::Drag ? COLOR_3DLIGHT : COLOR_BTNFACE));
    Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    // The inner edge needs a pixel of its own on each side, so a thumb up to 2 pixels wide or high
    // has just the outer one.
    if (w > 2 && h > 2)
        Draw3dRect(dc, r.left + 1, r.top + 1, w - 2, h - 2, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

// Draws from back to front: background, tics, channel, thumb, focus rectangle. Asking for the
// brush and each offer run the parent's code, so the state is fetched again after them and the
// paint stops when it is gone.
void Paint(HWND hwnd, HDC dc)
{
    TrackbarState* st = StateOfTrackbar(hwnd);
    if (!st || !dc) return;
    const RECT client = ClientRect(hwnd);
    FillRect(dc, &client, AskColours(hwnd, WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE));
    st = StateOfTrackbar(hwnd);
    if (!st) return;
    const LRESULT whole = Offer(hwnd, dc, CDDS_PREPAINT, client, 0, PartState(hwnd, *st, 0));
    // Skipping here also leaves out the focus rectangle and the CDDS_POSTPAINT offer.
    if ((st = StateOfTrackbar(hwnd)) == nullptr || (whole & CDRF_SKIPDEFAULT)) return;
    for (DWORD_PTR part : {TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB}) {
        // The owner's drawing may ask for the thumb's place again: each part is measured anew.
        const Layout l = LayoutOf(hwnd, *st);
        const RECT rc = part == TBCD_TICS      ? TicsRect(hwnd, l)
                        : part == TBCD_CHANNEL ? ChannelRect(hwnd, l)
                                               : ThumbRect(hwnd, l);
        LRESULT answer = CDRF_DODEFAULT;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            answer = Offer(hwnd, dc, CDDS_ITEMPREPAINT, rc, part, PartState(hwnd, *st, part));
            if ((st = StateOfTrackbar(hwnd)) == nullptr) return;
        }
        if (!(answer & CDRF_SKIPDEFAULT)) {
            if (part == TBCD_TICS)
                DrawTics(hwnd, dc, l);
            else if (part == TBCD_CHANNEL)
                DrawChannel(dc, rc);
            else
                DrawThumb(dc, rc, *st);
        }
        // Asked apart from CDRF_SKIPDEFAULT: an owner that answers with both draws the part itself
        // and still gets the stage after it.
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            Offer(hwnd, dc, CDDS_ITEMPOSTPAINT, rc, part, PartState(hwnd, *st, part));
            if ((st = StateOfTrackbar(hwnd)) == nullptr) return;
        }
    }
    if (GetFocus() == hwnd && st->focusCue && client.right > 0 && client.bottom > 0) DrawFocusRect(dc, &client);
    if (whole & CDRF_NOTIFYPOSTPAINT) Offer(hwnd, dc, CDDS_POSTPAINT, client, 0, PartState(hwnd, *st, 0));
}

// ---- the window procedure ------------------------------------------------------------------------------
LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // The state is made on whichever message comes first, so the messages below can count on the
    // defaults: range 0..100, position 0.
    if (!w->control) w->control = std::make_unique<TrackbarState>();
    TrackbarState* st = StateOfTrackbar(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case TBM_GETPOS: return st->pos;
    case TBM_GETRANGEMIN: return st->min;
    case TBM_GETRANGEMAX: return st->max;
    case TBM_SETPOS:
        // A program's change is clamped like a user's but sends the parent nothing, so a scroll
        // handler may set the position without calling itself again. With wParam 0 the old picture
        // stays until the next paint.
        st->pos = ClampToRange(static_cast<int>(lp), Lo(*st), Hi(*st));
        if (wp) Redraw(hwnd);
        return 0;
    case TBM_SETRANGE:
        // The cast to short brings back the sign: a minimum of -10 arrives as the word 65526.
        st->min = static_cast<short>(LOWORD(static_cast<DWORD>(lp)));
        st->max = static_cast<short>(HIWORD(static_cast<DWORD>(lp)));
        RangeChanged(hwnd, st, static_cast<BOOL>(wp));
        return 0;
    case TBM_SETRANGEMIN:
        // Each limit takes effect at once. Going from 0..100 at position 50 to 200..300 by setting
        // the minimum first moves the position to 200, and the new maximum then leaves it there.
        st->min = static_cast<int>(lp);
        RangeChanged(hwnd, st, static_cast<BOOL>(wp));
        return 0;
    case TBM_SETRANGEMAX:
        st->max = static_cast<int>(lp);
        RangeChanged(hwnd, st, static_cast<BOOL>(wp));
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = st->page;
        st->page = static_cast<int>(lp);
        st->pageSet = true;
        return old;
    }
    case TBM_GETPAGESIZE: return st->page;
    case TBM_SETLINESIZE: {
        const int old = st->line;
        st->line = static_cast<int>(lp);
        return old;
    }
    case TBM_GETLINESIZE: return st->line;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        const Layout l = LayoutOf(hwnd, *st);
        *r = msg == TBM_GETTHUMBRECT ? ThumbRect(hwnd, l) : ChannelRect(hwnd, l);
        return 0;
    }
    // In a dialog the arrow keys would otherwise move the focus between controls and not reach
    // WM_KEYDOWN here.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // In a class that gets double clicks the second of two quick presses arrives as this message;
    // treating it as a press keeps fast clicking on the channel paging.
    case WM_LBUTTONDBLCLK:
        if (IsWindowEnabled(hwnd)) Press(hwnd, st, lp);
        return 0;
    case WM_MOUSEMOVE:
        if (st->track == Track::Drag && GetCapture() == hwnd) {
            Drag(hwnd, st, lp);
        } else if (st->track == Track::Page) {
            // Just notes the place; the next timer tick pages towards it. The timer keeps running
            // after the thumb has reached the pointer, so moving the pointer further on resumes
            // the paging.
            st->pointer = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        } else {
            FollowHot(hwnd, st, lp);
        }
        return 0;
    case WM_MOUSELEAVE:
        if (st->hot) {
            st->hot = false;
            Redraw(hwnd);
        }
        return 0;
    case WM_LBUTTONUP: EndTrack(hwnd, st, true); return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gets the capture; when it is the trackbar itself nothing was
        // lost and the track goes on.
        if (reinterpret_cast<HWND>(lp) != hwnd) EndTrack(hwnd, st, false);
        return 0;
    case WM_TIMER:
        if (wp != kRepeatTimer) return DefWindowProcW(hwnd, msg, wp, lp);
        // A WM_TIMER already in the queue can still arrive after KillTimer, so a tick without
        // paging must not move the thumb.
        if (st->track != Track::Page) {
            KillTimer(hwnd, kRepeatTimer);
            return 0;
        }
        // Setting the same timer id replaces the longer first delay with the repeat interval. It
        // has to come before the paging: that may end the track and kill the timer, and a later
        // SetTimer would start it again.
        SetTimer(hwnd, kRepeatTimer, plat::ui::kTrackbarRepeatIntervalMs, nullptr);
        PageTowardsPointer(hwnd, st);
        return 0;
    case WM_KEYDOWN:
        if (!Key(hwnd, st, wp)) return DefWindowProcW(hwnd, msg, wp, lp);
        return 0;
    case WM_KEYUP:
        // A held key sends its code at each repeat, but the end of the track goes out once, at the
        // release.
        if (st->keyMoved) {
            st->keyMoved = false;
            Tell(hwnd, TB_ENDTRACK);
        }
        return 0;
    case WM_SETFOCUS:
        // Focus cues are for the keyboard's user, not for every click.
        st->focusCue = !st->pressing;
        Redraw(hwnd);
        return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_KILLFOCUS:
        // Written before EndTrack, whose messages to the parent may destroy the window and the
        // state; after it the code asks IsWindow and leaves `st` alone.
        st->focusCue = false;
        if (st->track != Track::None) EndTrack(hwnd, st, false);
        if (IsWindow(hwnd)) Redraw(hwnd);
        return 0;
    case WM_SIZE: Redraw(hwnd); return 0;
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole control
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterTrackbarClass() { RegisterControlClass(TRACKBAR_CLASSW, &TrackbarProc, IDC_ARROW); }

}  // namespace plat::ui::controls
