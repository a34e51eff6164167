// A window's own scroll bars (see scroll_bar.h): their values, their geometry in the window's
// frame, their picture, and the press that scrolls (with auto-repeat on the process clock).
#include "platform/ui/controls/scroll_bar.h"

#include "platform/ui/window_internal.h"

#include <QMouseEvent>

#include <algorithm>

using plat::ui::detail::Find;
using plat::ui::detail::ScrollBarState;
using plat::ui::detail::Window;

namespace {

// ---- values ------------------------------------------------------------------------------------
ScrollBarState* BarOf(Window* w, int bar)
{
    // A null window or any value but SB_VERT and SB_HORZ, SB_BOTH included, gives null, so callers
    // pass the result of Find straight in and test only the pointer they get back. The pointer
    // leads into the Window itself, so it must not be used after a message that may have destroyed
    // the window.
    if (!w) return nullptr;
    if (bar == SB_VERT) return &w->vScroll;
    if (bar == SB_HORZ) return &w->hScroll;
    return nullptr;
}

// Anything that is not SB_VERT counts as horizontal; ShowBar handles SB_BOTH before it comes here.
DWORD StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// The largest position: the last one at which a whole page still fits.
int MaxPos(const ScrollBarState& s) { return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0)); }

// The order matters: the range is put right first, the page is cut to the range, and only then is
// the position limited, because MaxPos depends on both. With range 0..99 and page 20 the largest
// position is 99 - 19 = 80, so a position of 95 becomes 80.
void Clamp(ScrollBarState& s)
{
    if (s.max < s.min) s.max = s.min;
    // Computed in 64 bits because a range from a large negative to a large positive value does not
    // fit an int.
    const long long span = static_cast<long long>(s.max) - s.min + 1;
    s.page = static_cast<int>(std::clamp<long long>(s.page, 0, span));
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
}

// True when there are at least two positions. With range 0..99 a page of 99 still scrolls
// (positions 0 and 1), while a page of 100 shows everything.
bool CanScroll(const ScrollBarState& s) { return s.max > s.min && s.page <= s.max - s.min; }

// ---- geometry ----------------------------------------------------------------------------------
enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct BarGeometry {
    QRect rect;  // window coordinates
    bool vertical = true;
    int arrow = 0;                        // arrow button length along the bar
    int thumbStart = 0, thumbLength = 0;  // along the bar, from its start; length 0: no thumb
};

int Thickness(int bar) { return GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); }

// Gives an empty rectangle when the window lacks the bar's style. When both bars are present each
// is shortened by the other's thickness, which leaves a corner square that belongs to neither.
// QRect's right() and bottom() name the last pixel inside, hence the + 1.
QRect BarRect(const Window* w, int bar)
{
    const int b = w->Border();
    const QRect inner(b, b, std::max(0, w->rect.width() - 2 * b), std::max(0, w->rect.height() - 2 * b));
    const bool v = w->style & WS_VSCROLL;
    const bool h = w->style & WS_HSCROLL;
    if (bar == SB_VERT && v) {
        const int t = Thickness(SB_VERT);
        return QRect(inner.right() + 1 - t, inner.top(), t, inner.height() - (h ? Thickness(SB_HORZ) : 0));
    }
    if (bar == SB_HORZ && h) {
        const int t = Thickness(SB_HORZ);
        return QRect(inner.left(), inner.bottom() + 1 - t, inner.width() - (v ? Thickness(SB_VERT) : 0), t);
    }
    return {};
}

// A bar is also disabled when its range leaves nothing to scroll, so a visible bar can turn grey
// without any call to EnableScrollBar.
bool Disabled(const Window* w, const ScrollBarState& s)
{
    return (w->style & WS_DISABLED) || s.arrows == ESB_DISABLE_BOTH || !CanScroll(s);
}

// Painting, hit testing and dragging all take their layout from here, so they agree on where the
// thumb is. For a bar 200 long and 16 thick with range 0..99, page 20 and position 40: the arrows
// take 16 each, the track is 168, the thumb is 168 * 20 / 100 = 33, and its offset is (168 - 33) *
// 40 / 80 = 67, so it starts at 83.
BarGeometry GeometryOf(const Window* w, int bar, const ScrollBarState& s)
{
    BarGeometry g;
    g.rect = BarRect(w, bar);
    g.vertical = bar == SB_VERT;
    const int length = g.vertical ? g.rect.height() : g.rect.width();
    const int thick = g.vertical ? g.rect.width() : g.rect.height();
    // On a bar too short for two square arrows they share its length: at length 20 and thickness
    // 16 each gets 10, and the track that remains is 0, so there is no thumb.
    g.arrow = std::min(thick, length / 2);
    const int track = length - 2 * g.arrow;
    if (Disabled(w, s) || track <= 0) return g;
    const long long span = static_cast<long long>(s.max) - s.min + 1;
    // Without a page size the thumb is as long as the bar is thick.
    int thumb = s.page > 0 ? static_cast<int>(track * static_cast<long long>(s.page) / span) : thick;
    // A tiny page in a huge range would shrink the thumb to nothing, so it keeps at least 8
    // pixels, or the whole track where that is shorter. A thumb that would fill the track is left
    // out, as it could not move.
    thumb = std::max(thumb, std::min(8, track));
    if (thumb >= track) return g;
    // During a drag the thumb is drawn at the dragged position, so it follows the pointer even if
    // the window has not yet set its own position.
    const int shown = s.tracking ? s.trackPos : s.pos;
    const int positions = MaxPos(s) - s.min;
    const int offset =
        positions > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (shown - s.min) / positions) : 0;
    g.thumbStart = g.arrow + std::clamp(offset, 0, track - thumb);
    g.thumbLength = thumb;
    return g;
}

// The arrows are tested first, so they answer even on a bar without a thumb. The track then gives
// None, since there is no thumb to tell page up from page down.
Part PartAt(const BarGeometry& g, QPoint windowPoint)
{
    if (!g.rect.contains(windowPoint)) return Part::None;
    const int along = g.vertical ? windowPoint.y() - g.rect.top() : windowPoint.x() - g.rect.left();
    const int length = g.vertical ? g.rect.height() : g.rect.width();
    if (along < g.arrow) return Part::LineUp;
    if (along >= length - g.arrow) return Part::LineDown;
    if (g.thumbLength == 0) return Part::None;
    if (along < g.thumbStart) return Part::PageUp;
    if (along >= g.thumbStart + g.thumbLength) return Part::PageDown;
    return Part::Thumb;
}

// ---- the press that scrolls ----------------------------------------------------------------------
struct Track {
    // Null while no press is being followed; StartScrollTrack and ContinueScrollTrack decide by
    // it.
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    Part part = Part::None;
    bool over = false;        // the pointer is on the pressed part (arrows and track are shown pushed)
    int grab = 0;             // thumb: where along it the pointer took it
    // Created at the first press on an arrow or the track and kept for later presses; the end of a
    // press only stops its timer.
    HWND repeater = nullptr;  // message window whose timer repeats the scroll
};
Track g_track;  // the UI thread's
constexpr UINT_PTR kRepeatTimer = 1;

UINT ScrollMessage(int bar) { return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

// None and Thumb would fall into the default and page down, so callers must rule them out first,
// as RepeaterProc and StartScrollTrack do.
WORD CodeOf(Part part)
{
    switch (part) {
    case Part::LineUp: return SB_LINEUP;
    case Part::LineDown: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
    }
}

// The frame is marked dirty even while redrawing is switched off; only the request to the widget
// is held back.
void RepaintBar(HWND hwnd)
{
    if (Window* w = Find(hwnd)) {
        w->ncDirty = true;
        if (w->widget && w->redraw) w->widget->update();
    }
}

// Asks for the current pointer position instead of using an event's, so the repeat timer, which
// has no mouse event, can share it with the mouse handlers.
QPoint CursorInWindow(HWND hwnd)
{
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    POINT c{};
    GetCursorPos(&c);
    return QPoint(c.x - wr.left, c.y - wr.top);
}

// Whether the pressed part is still under the pointer (the thumb moves, so the track halves are
// looked at again).
bool StillOver()
{
    Window* w = Find(g_track.hwnd);
    ScrollBarState* s = BarOf(w, g_track.bar);
    if (!s) return false;
    return PartAt(GeometryOf(w, g_track.bar, *s), CursorInWindow(g_track.hwnd)) == g_track.part;
}

// The message carries only the low 16 bits of the position: 70000 arrives as 4464. A window with a
// larger range reads the full value through GetScrollInfo with SIF_TRACKPOS. The window's handler
// runs before this returns and may change the bar or end the press.
void SendScroll(WORD code, int pos = 0)
{
    SendMessageW(g_track.hwnd, ScrollMessage(g_track.bar), MAKEWPARAM(code, pos), 0);
}

LRESULT RepeaterProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    if (msg != WM_TIMER || wp != kRepeatTimer) return 0;
    if (!IsWindow(g_track.hwnd) || g_track.part == Part::None || g_track.part == Part::Thumb) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
    }
    // The first tick comes after the longer initial delay; setting the same timer again replaces
    // that delay with the shorter repeat interval.
    SetTimer(hwnd, kRepeatTimer, plat::ui::kScrollRepeatIntervalMs, nullptr);
    const bool over = StillOver();
    if (over != g_track.over) {
        g_track.over = over;
        RepaintBar(g_track.hwnd);
    }
    // The timer keeps running while the pointer is off the part, so scrolling resumes when it
    // returns. Paging stops by itself once the thumb has moved under the pointer, because the part
    // there is then Thumb.
    if (over) SendScroll(CodeOf(g_track.part));
    return 0;
}

// The shared record is copied and cleared before any message goes out, so a handler that starts
// another press does not have it wiped afterwards. If the window is gone, the record and timer are
// still cleared but nothing is sent.
void EndTrack()
{
    const HWND hwnd = g_track.hwnd;
    const int bar = g_track.bar;
    const Part part = g_track.part;
    if (g_track.repeater) KillTimer(g_track.repeater, kRepeatTimer);
    g_track.hwnd = nullptr;
    g_track.part = Part::None;
    Window* w = Find(hwnd);
    ScrollBarState* s = BarOf(w, bar);
    if (!s) return;
    if (part == Part::Thumb && s->tracking) {
        const int pos = s->trackPos;
        // Cleared before the message, so that a position the handler sets also updates the tracked
        // one. If the handler sets none, the thumb goes back to the window's own position.
        s->tracking = false;
        SendMessageW(hwnd, ScrollMessage(bar), MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
    }
    // Ends each kind of press, after the final thumb position if there is one. The window is
    // checked again because that message may have destroyed it.
    if (IsWindow(hwnd)) SendMessageW(hwnd, ScrollMessage(bar), MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    RepaintBar(hwnd);
}

// The reverse of GeometryOf: turns the pointer's place into a position. Subtracting the grab
// offset keeps the thumb under the point where it was taken.
void DragThumb()
{
    Window* w = Find(g_track.hwnd);
    ScrollBarState* s = BarOf(w, g_track.bar);
    if (!s) return;
    const BarGeometry g = GeometryOf(w, g_track.bar, *s);
    const QPoint p = CursorInWindow(g_track.hwnd);
    const int along = (g.vertical ? p.y() - g.rect.top() : p.x() - g.rect.left()) - g_track.grab;
    const int length = g.vertical ? g.rect.height() : g.rect.width();
    const int room = length - 2 * g.arrow - g.thumbLength;
    const int positions = MaxPos(*s) - s->min;
    int pos = s->min;
    if (room > 0 && positions > 0) {
        const int offset = std::clamp(along - g.arrow, 0, room);
        // Adding half the room rounds to the nearest position. With room 135 and 80 positions,
        // offset 67 gives (5360 + 67) / 135 = 40, the position that GeometryOf draws at 67; plain
        // division would give 39, and the thumb would slip back on a press without movement.
        pos = s->min + static_cast<int>((static_cast<long long>(offset) * positions + room / 2) / room);
    }
    if (pos != s->trackPos) {
        // Stored before the message is sent, so a handler that asks for SIF_TRACKPOS gets the new
        // value. Moves that do not reach another position send nothing.
        s->trackPos = pos;
        RepaintBar(g_track.hwnd);
        SendScroll(SB_THUMBTRACK, pos);
    }
}

void ShowBar(HWND hwnd, int bar, bool show)
{
    Window* w = Find(hwnd);
    if (!w) return;
    const DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : StyleBit(bar);
    const DWORD next = show ? (w->style | bits) : (w->style & ~bits);
    // Stops here when nothing changes, which also keeps a WM_SIZE handler that sets the same
    // scroll values from looping back through this function.
    if (next == w->style) return;
    const QSize before = w->ClientRectLocal().size();
    w->style = next;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Looked up again because the frame change may run the window's code, which could destroy it.
    w = Find(hwnd);
    if (!w) return;
    const QSize after = w->ClientRectLocal().size();
    // The outer size is the same, but the client area has grown or shrunk by the bar, so the
    // window is told to lay out its content again.
    if (after != before) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.width(), after.height()));
}

}  // namespace

namespace plat::ui::detail {

// Disabled bars are reported too; StartScrollTrack is what refuses the press. The corner between
// two bars gives HTNOWHERE.
LRESULT ScrollBarHitTest(const Window* w, QPoint windowPoint)
{
    if (BarRect(w, SB_VERT).contains(windowPoint)) return HTVSCROLL;
    if (BarRect(w, SB_HORZ).contains(windowPoint)) return HTHSCROLL;
    return HTNOWHERE;
}

void PaintScrollBars(HWND hwnd, HDC dc)
{
    Window* w = Find(hwnd);
    if (!w || !(w->style & (WS_VSCROLL | WS_HSCROLL))) return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    auto raised = [&](QRect r, bool pushed) {
        RECT rr{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        FillSolidRect(dc, &rr, face);
        if (pushed) {
            Draw3dRect(dc, r.left(), r.top(), r.width(), r.height(), shadow, shadow);
        } else {
            Draw3dRect(dc, r.left(), r.top(), r.width(), r.height(), light, dark);
            Draw3dRect(dc, r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2, GetSysColor(COLOR_3DLIGHT),
                       shadow);
        }
    };
    // A small filled triangle pointing `dir` (0 up, 1 down, 2 left, 3 right) in the middle of r.
    auto arrow = [&](QRect r, int dir, bool enabled, bool pushed) {
        const COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        const int cx = r.center().x() + (pushed ? 1 : 0);
        const int cy = r.center().y() + (pushed ? 1 : 0);
        // Four lines, 1, 3, 5 and 7 pixels long, form the triangle from its tip to its base.
        for (int i = 0; i < 4; ++i) {
            RECT line{};
            if (dir == 0) line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
            if (dir == 1) line = RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i};
            if (dir == 2) line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
            if (dir == 3) line = RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1};
            FillSolidRect(dc, &line, c);
        }
    };
    for (int bar : {SB_VERT, SB_HORZ}) {
        const ScrollBarState* s = BarOf(w, bar);
        const BarGeometry g = GeometryOf(w, bar, *s);
        if (g.rect.isEmpty()) continue;
        // A pressed arrow or track half looks pushed only while the pointer is on it.
        const bool active = g_track.hwnd == hwnd && g_track.bar == bar && g_track.over;
        const bool off = Disabled(w, *s);
        RECT all{g.rect.left(), g.rect.top(), g.rect.left() + g.rect.width(), g.rect.top() + g.rect.height()};
        FillSolidRect(dc, &all, GetSysColor(COLOR_SCROLLBAR));
        const int length = g.vertical ? g.rect.height() : g.rect.width();
        auto piece = [&](int start, int len) {
            return g.vertical ? QRect(g.rect.left(), g.rect.top() + start, g.rect.width(), len)
                              : QRect(g.rect.left() + start, g.rect.top(), len, g.rect.height());
        };
        if (active && (g_track.part == Part::PageUp || g_track.part == Part::PageDown)) {
            const QRect half = g_track.part == Part::PageUp ? piece(g.arrow, g.thumbStart - g.arrow)
                                                            : piece(g.thumbStart + g.thumbLength,
                                                                    length - g.arrow - g.thumbStart - g.thumbLength);
            RECT hr{half.left(), half.top(), half.left() + half.width(), half.top() + half.height()};
            FillSolidRect(dc, &hr, GetSysColor(COLOR_3DDKSHADOW));
        }
        const bool upPushed = active && g_track.part == Part::LineUp;
        const bool downPushed = active && g_track.part == Part::LineDown;
        raised(piece(0, g.arrow), upPushed);
        raised(piece(length - g.arrow, g.arrow), downPushed);
        // One arrow can be grey while the rest of the bar works; a disabled bar greys both.
        const bool upOn = !off && !(s->arrows & ESB_DISABLE_LTUP);
        const bool downOn = !off && !(s->arrows & ESB_DISABLE_RTDN);
        arrow(piece(0, g.arrow), g.vertical ? 0 : 2, upOn, upPushed);
        arrow(piece(length - g.arrow, g.arrow), g.vertical ? 1 : 3, downOn, downPushed);
        if (g.thumbLength > 0) raised(piece(g.thumbStart, g.thumbLength), false);
    }
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
        const QRect v = BarRect(w, SB_VERT);
        const QRect h = BarRect(w, SB_HORZ);
        RECT corner{v.left(), h.top(), v.left() + v.width(), h.top() + h.height()};
        FillSolidRect(dc, &corner, face);
    }
}

void StartScrollTrack(HWND hwnd, LRESULT hit)
{
    // A press still being followed is finished first, so its window gets its SB_ENDSCROLL. This
    // comes before the lookup below because it sends messages.
    if (g_track.hwnd) EndTrack();
    Window* w = Find(hwnd);
    const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    ScrollBarState* s = BarOf(w, bar);
    if (!s || (w->style & WS_DISABLED)) return;
    const BarGeometry g = GeometryOf(w, bar, *s);
    const QPoint p = CursorInWindow(hwnd);
    const Part part = PartAt(g, p);
    if (part == Part::None || Disabled(w, *s)) return;
    if ((part == Part::LineUp && (s->arrows & ESB_DISABLE_LTUP)) ||
        (part == Part::LineDown && (s->arrows & ESB_DISABLE_RTDN)))
        return;
    g_track.hwnd = hwnd;
    g_track.bar = bar;
    g_track.part = part;
    g_track.over = true;
    if (part == Part::Thumb) {
        g_track.grab = (g.vertical ? p.y() - g.rect.top() : p.x() - g.rect.left()) - g.thumbStart;
        s->tracking = true;
        // Starting from the current position keeps the thumb where it is when GeometryOf switches
        // to the tracked value.
        s->trackPos = s->pos;
        RepaintBar(hwnd);
        SendScroll(SB_THUMBTRACK, s->pos);
        return;
    }
    if (!g_track.repeater) g_track.repeater = plat::CreateMessageWindow(&RepeaterProc);
    SetTimer(g_track.repeater, kRepeatTimer, plat::ui::kScrollRepeatDelayMs, nullptr);
    RepaintBar(hwnd);
    // The first step happens at once and the timer adds the later ones. It is sent last because
    // the handler may end the press or destroy the window.
    SendScroll(CodeOf(part));
}

// Returns true when the event belonged to a press and is used up. Moves drag the thumb, or for
// other parts only refresh the pushed look, since the timer does their scrolling.
bool ContinueScrollTrack(const QMouseEvent* e)
{
    if (!g_track.hwnd) return false;
    if (!IsWindow(g_track.hwnd)) {
        EndTrack();
        return false;
    }
    if (e->type() == QEvent::MouseMove) {
        if (g_track.part == Part::Thumb) {
            DragThumb();
        } else {
            const bool over = StillOver();
            if (over != g_track.over) {
                g_track.over = over;
                RepaintBar(g_track.hwnd);
            }
        }
    } else if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        // Takes in the pointer's last place, so the final SB_THUMBPOSITION reports where the
        // button was let go.
        if (g_track.part == Part::Thumb) DragThumb();
        EndTrack();
    }
    return true;
}

}  // namespace plat::ui::detail

// =============================================================================================

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    Window* w = Find(hwnd);
    ScrollBarState* s = BarOf(w, bar);
    if (!s || !info) return 0;
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = std::max(info->nMin, info->nMax);
    }
    // Limited before the cast so a huge unsigned page does not turn negative; Clamp then cuts it
    // to the range.
    if (info->fMask & SIF_PAGE) s->page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    Clamp(*s);
    // A window usually answers SB_THUMBTRACK by setting its position; leaving the tracked value
    // alone during a drag keeps the thumb with the pointer.
    if (!s->tracking) s->trackPos = s->pos;
    // Copied now because ShowBar below sends messages that may alter the bar or destroy the
    // window.
    const int pos = s->pos;
    // Only a new range or page shows or hides the bar; setting the position alone does not. With
    // SIF_DISABLENOSCROLL a bar that has nothing to scroll stays visible and is drawn disabled.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        if (CanScroll(*s)) {
            if (info->fMask & SIF_DISABLENOSCROLL) s->arrows = ESB_ENABLE_BOTH;
            ShowBar(hwnd, bar, true);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            ShowBar(hwnd, bar, true);
        } else {
            ShowBar(hwnd, bar, false);
        }
    }
    if (redraw) RepaintBar(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    const ScrollBarState* s = BarOf(Find(hwnd), bar);
    if (!s || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s->page);
    if (info->fMask & SIF_POS) info->nPos = s->pos;
    // Outside a thumb drag the tracked position is simply the current one.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    const ScrollBarState* s = BarOf(Find(hwnd), bar);
    if (!s) return 0;
    // Saved before the change: this function returns the old position, whereas SetScrollInfo
    // returns the new one after limiting.
    const int previous = s->pos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    const ScrollBarState* s = BarOf(Find(hwnd), bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    if (!BarOf(Find(hwnd), bar)) return FALSE;
    // Goes through the range path of SetScrollInfo, so it can also show or hide the bar: a range
    // of 0..0 hides it. The position is kept if it still fits.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    const ScrollBarState* s = BarOf(Find(hwnd), bar);
    if (!s) return FALSE;
    if (min) *min = s->min;
    if (max) *max = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    // SB_BOTH is allowed here though BarOf rejects it, because ShowBar changes only style bits and
    // leaves range, page and position alone.
    if (!Find(hwnd) || (bar != SB_VERT && bar != SB_HORZ && bar != SB_BOTH)) return FALSE;
    ShowBar(hwnd, bar, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The bits replace the earlier ones, so zero enables both arrows again. Disabling both
    // disables the whole bar, and its thumb disappears.
    if (bar == SB_VERT || bar == SB_BOTH) w->vScroll.arrows = arrows & ESB_DISABLE_BOTH;
    if (bar == SB_HORZ || bar == SB_BOTH) w->hScroll.arrows = arrows & ESB_DISABLE_BOTH;
    RepaintBar(hwnd);
    return TRUE;
}
