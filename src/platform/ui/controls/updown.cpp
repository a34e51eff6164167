// The system up-down control (see updown.h): counting, the buddy, the arrows under the mouse and
// the keys, and the painting. It uses the layer's own widget and paints through the layer's GDI.
#include "platform/ui/controls/updown.h"

#include "platform/ui/controls/common_controls_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace plat::ui::controls {
namespace {

// One timer serves both the first delay and the later repeats: Press sets it with the long delay,
// and WM_TIMER sets the same id again with the short interval, which replaces the running timer.
constexpr UINT_PTR kRepeatTimer = 1;

enum class Arrow { None, Up, Down };

// The state of one up-down. Counting sends messages to the parent and the buddy, whose handlers
// may destroy the control, so code that needs the state after such a call fetches it again through
// StateOfUpDown instead of keeping the old pointer.
struct UpDownState : detail::ControlState {
    // The lower end may be the larger number, as it is here. The direction of counting comes from
    // comparing the two ends, while limits are checked through Lo and Hi.
    int lower = 100;
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    // A replaced buddy stays in this list, because its window procedure stays wrapped. Setting it
    // again later then adds no second wrapper.
    std::vector<HWND> hooked;  // buddies whose keys pass through the up-down first
    // Anything but None means that a mouse count is running. It stays set while the pointer is
    // dragged off the arrow, and EndCount clears it.
    Arrow pressed = Arrow::None;
    bool pressedUnder = false;  // the pressed arrow is under the pointer
    Arrow hot = Arrow::None;
    // Set on key down and cleared on key up, so a key held down through many repeats ends with a
    // single SB_ENDSCROLL.
    bool keyCounted = false;  // an arrow key counted: its release ends the count
};

UpDownState* StateOfUpDown(HWND hwnd) { return StateOf<UpDownState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
bool IsHorizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

int Lo(const UpDownState& st) { return std::min(st.lower, st.upper); }
int Hi(const UpDownState& st) { return std::max(st.lower, st.upper); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- the halves ----------------------------------------------------------------------------------
// The first half (the upper one, the left one of a horizontal up-down) and the second.
RECT HalfRect(HWND hwnd, bool first)
{
    const RECT c = ClientRect(hwnd);
    if (IsHorizontal(hwnd)) {
        // The second half takes the odd pixel: a width of 21 gives mid 10, so the halves are 10
        // and 11 wide and meet without a gap.
        const LONG mid = c.right / 2;
        return first ? RECT{0, 0, mid, c.bottom} : RECT{mid, 0, c.right, c.bottom};
    }
    const LONG mid = c.bottom / 2;
    return first ? RECT{0, 0, c.right, mid} : RECT{0, mid, c.right, c.bottom};
}

// The up arrow is the upper half, or the right half of a horizontal up-down.
RECT ArrowRect(HWND hwnd, Arrow a) { return HalfRect(hwnd, (a == Arrow::Up) != IsHorizontal(hwnd)); }

Arrow ArrowAt(HWND hwnd, LPARAM lp)
{
    // The coordinates are signed: while the mouse is captured the pointer can be left of or above
    // the control, and such a point matches neither arrow.
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    for (Arrow a : {Arrow::Up, Arrow::Down}) {
        const RECT r = ArrowRect(hwnd, a);
        // The right and bottom edges are exclusive, so a point on the dividing line belongs to the
        // second half only.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return a;
    }
    return Arrow::None;
}

// ---- the buddy's number ------------------------------------------------------------------------------
std::u16string Format(int value, bool thousands)
{
    const bool negative = value < 0;
    // The sign is removed in 64 bits, because the magnitude of the smallest int does not fit in an
    // int.
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
    std::u16string digits;
    int n = 0;
    // Digits are collected from the right and reversed at the end. For -1234 the string grows as
    // "4321", with the comma put in before the fourth digit, to "432,1-", and reverses to
    // "-1,234". The do loop makes zero give "0".
    do {
        if (thousands && n > 0 && n % 3 == 0) digits.push_back(u',');
        digits.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
        ++n;
    } while (magnitude != 0);
    if (negative) digits.push_back(u'-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The number a text shows ("1,234", " -7 "); none for anything else.
std::optional<std::int64_t> Parse(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Commas are skipped wherever they stand, so "1,234" and "12,34" both read as 1234.
        if (c == u',') continue;
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        // The limit stops the loop long before the 64-bit value could overflow. Leading zeros
        // count as digits too.
        if (++digits > 11) return std::nullopt;  // far outside every int range
    }
    while (i < text.size() && text[i] == u' ') ++i;
    // Without a digit, or with anything left after the trailing spaces, the text is no number: "",
    // "-" and "12a" all give none.
    if (digits == 0 || i != text.size()) return std::nullopt;
    return negative ? -value : value;
}

// With UDS_SETBUDDYINT: the position the buddy shows, when it shows one inside the range.
std::optional<int> BuddyNumber(HWND hwnd, const UpDownState& st)
{
    if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(st.buddy)) return std::nullopt;
    const std::optional<std::int64_t> v = Parse(TextOf(st.buddy));
    // The range check comes before the cast to int, so a number too large for an int is turned
    // down here and never cut short.
    if (!v || *v < Lo(st) || *v > Hi(st)) return std::nullopt;
    return static_cast<int>(*v);
}

void ShowInBuddy(HWND hwnd, const UpDownState& st)
{
    const DWORD style = StyleOf(hwnd);
    if (!(style & UDS_SETBUDDYINT) || !IsWindow(st.buddy)) return;
    const std::u16string text = Format(st.pos, !(style & UDS_NOTHOUSANDS));
    // Equal text is not written again, so the buddy sees no text change when the position stays
    // the same, for example at the end of the range.
    if (TextOf(st.buddy) != text) SetWindowTextW(st.buddy, text.c_str());
}

// ---- counting ----------------------------------------------------------------------------------------
void Tell(HWND hwnd, WORD code, int pos) { SendScroll(hwnd, !IsHorizontal(hwnd), code, pos); }

// One step of the arrow: asked of the parent, moved, shown in the buddy, told.
void Count(HWND hwnd, Arrow a)
{
    UpDownState* st = StateOfUpDown(hwnd);
    if (!st) return;
    // A typed number is taken over before the parent is asked, so iPos shows it, and it stays the
    // position even when the parent cancels the step.
    if (const std::optional<int> typed = BuddyNumber(hwnd, *st)) st->pos = *typed;
    const bool rising = st->upper >= st->lower;
    NMUPDOWN nm{};
    nm.iPos = st->pos;
    // The step is +1 when the arrow leads towards the larger number. With the first range, lower
    // 100 and upper 0, rising is false, so Up gives -1 and Down gives +1.
    nm.iDelta = (a == Arrow::Up) == rising ? 1 : -1;
    const LRESULT cancel = SendNotify(hwnd, UDN_DELTAPOS, &nm.hdr);
    // The parent's handler has run by now, so the state is looked up again. The step is then added
    // to the position as it is at that moment, not to the iPos that was sent.
    if (cancel || (st = StateOfUpDown(hwnd)) == nullptr) return;
    // The sum is made in 64 bits because the parent may have put any int into iDelta.
    const std::int64_t next = static_cast<std::int64_t>(st->pos) + nm.iDelta;
    // Wrapping goes to the far end itself and drops the remainder: in the range 0 to 10, position
    // 9 with a step of 5 gives 14, which becomes 0 with UDS_WRAP and 10 without it.
    const bool wrap = StyleOf(hwnd) & UDS_WRAP;
    if (next > Hi(*st))
        st->pos = wrap ? Lo(*st) : Hi(*st);
    else if (next < Lo(*st))
        st->pos = wrap ? Hi(*st) : Lo(*st);
    else
        st->pos = static_cast<int>(next);
    ShowInBuddy(hwnd, *st);
    // Changing the buddy's text can run code of the buddy and its parent, so the state is fetched
    // once more before the position is told.
    if ((st = StateOfUpDown(hwnd)) == nullptr) return;
    Tell(hwnd, SB_THUMBPOSITION, st->pos);
}

void EndCount(HWND hwnd)
{
    UpDownState* st = StateOfUpDown(hwnd);
    if (!st || st->pressed == Arrow::None) return;
    // The press is cleared before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED,
    // which calls EndCount again; that inner call finds None and returns, so the parent gets one
    // SB_ENDSCROLL.
    st->pressed = Arrow::None;
    st->pressedUnder = false;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    Redraw(hwnd);
    if ((st = StateOfUpDown(hwnd)) != nullptr) Tell(hwnd, SB_ENDSCROLL, st->pos);
}

// The Up and Down keys (UDS_ARROWKEYS), in the up-down or its buddy: true when they counted.
bool ArrowKey(HWND hwnd, UINT msg, WPARAM vk)
{
    if ((vk != VK_UP && vk != VK_DOWN) || !(StyleOf(hwnd) & UDS_ARROWKEYS) || !IsWindowEnabled(hwnd)) return false;
    if (msg == WM_KEYDOWN) {
        Count(hwnd, vk == VK_UP ? Arrow::Up : Arrow::Down);
        if (UpDownState* st = StateOfUpDown(hwnd)) st->keyCounted = true;
    } else if (UpDownState* st = StateOfUpDown(hwnd); st && st->keyCounted) {
        st->keyCounted = false;
        Tell(hwnd, SB_ENDSCROLL, st->pos);
    }
    return true;
}

// ---- the buddy ---------------------------------------------------------------------------------------
// The buddy's keys reach the up-down first while it is the buddy of a live up-down; every other
// message, and every message once that is over, goes on to the buddy's own procedure.
void HookBuddyKeys(HWND hwnd, HWND buddy)
{
    WNDPROC old = GetWindowProc(buddy);
    // The handler holds the up-down's handle, not its state, and looks the state up for each key.
    // A key that ArrowKey takes never reaches the buddy's own procedure, so an edit does not also
    // move its caret.
    SubclassWindowProc(buddy, [hwnd, old](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_KEYDOWN || m == WM_KEYUP) {
            const UpDownState* st = StateOfUpDown(hwnd);
            if (st && st->buddy == h && ArrowKey(hwnd, m, wp)) return 0;
        }
        return CallWindowProcW(old, h, m, wp, lp);
    });
}

// UDS_ALIGNRIGHT / UDS_ALIGNLEFT: the up-down sits at the buddy's edge and the buddy gives up
// the room.
void AlignWithBuddy(HWND hwnd, HWND buddy)
{
    const DWORD style = StyleOf(hwnd);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent(buddy) != GetParent(hwnd)) return;
    RECT b{}, u{};
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &u);
    const HWND parent = GetParent(hwnd);
    // The buddy's screen rectangle is turned into parent coordinates, which SetWindowPos expects
    // for a child. The up-down's rectangle needs no mapping, as only its width is used.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    const int width = std::max<LONG>(0, u.right - u.left);
    const int height = std::max<LONG>(0, b.bottom - b.top);
    // A buddy at left 10 and 100 wide with an up-down 16 wide is narrowed to 84. With
    // UDS_ALIGNRIGHT the up-down goes to 94; with UDS_ALIGNLEFT it goes to 10 and the buddy to 26.
    const int narrowed = std::max<LONG>(0, b.right - b.left - width);
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (style & UDS_ALIGNRIGHT) {
        SetWindowPos(buddy, nullptr, b.left, b.top, narrowed, height, kFlags);
        if (IsWindow(hwnd)) SetWindowPos(hwnd, nullptr, b.left + narrowed, b.top, width, height, kFlags);
    } else {
        SetWindowPos(buddy, nullptr, b.left + width, b.top, narrowed, height, kFlags);
        if (IsWindow(hwnd)) SetWindowPos(hwnd, nullptr, b.left, b.top, width, height, kFlags);
    }
}

HWND SetBuddy(HWND hwnd, HWND buddy)
{
    UpDownState* st = StateOfUpDown(hwnd);
    if (!st) return nullptr;
    const HWND previous = st->buddy;
    // The buddy is stored before its keys are hooked and its text is set, since the hook and
    // ShowInBuddy both go by this field. A null or dead handle leaves the up-down without a buddy.
    st->buddy = IsWindow(buddy) ? buddy : nullptr;
    if (!st->buddy) return previous;
    if (std::find(st->hooked.begin(), st->hooked.end(), buddy) == st->hooked.end()) {
        st->hooked.push_back(buddy);
        HookBuddyKeys(hwnd, buddy);
    }
    // The same buddy again is placed already (and gave up its room once).
    if (buddy != previous) AlignWithBuddy(hwnd, buddy);
    if ((st = StateOfUpDown(hwnd)) != nullptr) ShowInBuddy(hwnd, *st);
    return previous;
}

// ---- the mouse ---------------------------------------------------------------------------------------
void Press(HWND hwnd, UpDownState* st, LPARAM lp)
{
    const Arrow a = ArrowAt(hwnd, lp);
    // A second press during a running count is ignored, so one count has one arrow and one end.
    if (a == Arrow::None || st->pressed != Arrow::None) return;
    st->pressed = a;
    st->pressedUnder = true;
    SetCapture(hwnd);
    Redraw(hwnd);
    Count(hwnd, a);
    // The parent may have destroyed the control or ended the press during the first count. The
    // repeat timer starts only if the same arrow is still held.
    if ((st = StateOfUpDown(hwnd)) != nullptr && st->pressed == a)
        SetTimer(hwnd, kRepeatTimer, plat::ui::kUpDownRepeatDelayMs, nullptr);
}

void Follow(HWND hwnd, UpDownState* st, LPARAM lp)
{
    const Arrow at = ArrowAt(hwnd, lp);
    if (st->pressed != Arrow::None) {
        // Dragging off the pressed arrow only pauses the count: the timer keeps running, and
        // counting goes on at the next tick after the pointer returns.
        const bool under = at == st->pressed;
        if (under != st->pressedUnder) {
            st->pressedUnder = under;
            Redraw(hwnd);
        }
    }
    if (at != st->hot) {
        st->hot = at;
        if (at != Arrow::None) {
            // A leave request is used up once WM_MOUSELEAVE arrives, so it is made again each time
            // the pointer enters an arrow.
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&tme);
        }
        if (StyleOf(hwnd) & UDS_HOTTRACK) Redraw(hwnd);
    }
}

// ---- painting ----------------------------------------------------------------------------------------
// A filled triangle pointing the arrow's way, centred in `r`.
void DrawArrow(HDC dc, const RECT& r, bool horizontal, bool up, COLORREF colour)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // An arrow area of 16 by 10 gives 10 / 4 + 1 = 3 rows, 1, 3 and 5 pixels wide. From a smaller
    // side of 16 pixels on, the size stays at 5.
    const int size = std::clamp(std::min(w, h) / 4 + 1, 1, 5);  // rows from the tip
    const int cx = r.left + w / 2;
    const int cy = r.top + h / 2;
    for (int i = 0; i < size; ++i) {
        RECT line{};
        if (!horizontal) {
            // Row 0 is the tip and each further row is two pixels wider. Up starts at the top and
            // goes down; Down starts at the bottom and goes up.
            const int y = up ? cy - size / 2 + i : cy + size / 2 - i;
            line = RECT{cx - i, y, cx + i + 1, y + 1};
        } else {
            const int x = up ? cx + size / 2 - i : cx - size / 2 + i;
            line = RECT{x, cy - i, x + 1, cy + i + 1};
        }
        FillSolidRect(dc, &line, colour);
    }
}

void PaintArrow(HWND hwnd, HDC dc, const UpDownState& st, Arrow a)
{
    RECT r = ArrowRect(hwnd, a);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    const bool pushed = st.pressed == a && st.pressedUnder;
    const bool lit = !pushed && st.hot == a && (StyleOf(hwnd) & UDS_HOTTRACK);
    FillSolidRect(dc, &r, GetSysColor(lit ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (pushed) {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        // Only the triangle uses the moved rectangle, which shifts it one pixel right and down so
        // the arrow looks pressed in.
        r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    } else {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        if (w > 2 && h > 2)
            Draw3dRect(dc, r.left + 1, r.top + 1, w - 2, h - 2, GetSysColor(COLOR_BTNHIGHLIGHT),
                       GetSysColor(COLOR_BTNSHADOW));
    }
    DrawArrow(dc, r, IsHorizontal(hwnd), a == Arrow::Up,
              GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

void Paint(HWND hwnd, HDC dc)
{
    const UpDownState* st = StateOfUpDown(hwnd);
    if (!st || !dc) return;
    PaintArrow(hwnd, dc, *st, Arrow::Up);
    PaintArrow(hwnd, dc, *st, Arrow::Down);
}

// ---- the window procedure ------------------------------------------------------------------------------
LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // The state is made on the first message that gets here, so the cases below, WM_CREATE among
    // them, can rely on it.
    if (!w->control) w->control = std::make_unique<UpDownState>();
    UpDownState* st = StateOfUpDown(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_CREATE:
        if (StyleOf(hwnd) & UDS_AUTOBUDDY) {
            if (HWND previous = GetWindow(hwnd, GW_HWNDPREV)) SetBuddy(hwnd, previous);
        }
        return 0;
    case UDM_SETRANGE:
        // The casts to short keep the sign, so a low word of 0xFFFF means -1 and not 65535.
        st->upper = static_cast<short>(LOWORD(static_cast<DWORD>(lp)));
        st->lower = static_cast<short>(HIWORD(static_cast<DWORD>(lp)));
        st->pos = ClampToRange(st->pos, Lo(*st), Hi(*st));
        return 0;
    case UDM_GETRANGE: return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(st->upper, st->lower)));
    case UDM_SETRANGE32:
        st->lower = static_cast<int>(wp);
        st->upper = static_cast<int>(lp);
        st->pos = ClampToRange(st->pos, Lo(*st), Hi(*st));
        return 0;
    case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<int*>(wp) = st->lower;
        if (lp) *reinterpret_cast<int*>(lp) = st->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = st->pos;
        const int asked = msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD>(lp))) : static_cast<int>(lp);
        st->pos = ClampToRange(asked, Lo(*st), Hi(*st));
        ShowInBuddy(hwnd, *st);
        return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<short>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        const std::optional<int> typed = BuddyNumber(hwnd, *st);
        // The error is reported only when a live buddy should show the number and does not. The
        // last good position is then still returned.
        const bool wrong = (StyleOf(hwnd) & UDS_SETBUDDYINT) && IsWindow(st->buddy) && !typed;
        if (typed) st->pos = *typed;
        if (msg == UDM_GETPOS32) {
            if (lp) *reinterpret_cast<BOOL*>(lp) = wrong ? TRUE : FALSE;
            return st->pos;
        }
        // Only the low 16 bits of the position fit in this answer; UDM_GETPOS32 returns the whole
        // int.
        return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(st->pos, wrong ? 1 : 0)));
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(hwnd, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(IsWindow(st->buddy) ? st->buddy : nullptr);
    case WM_GETDLGCODE: return (StyleOf(hwnd) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The second of two quick clicks can arrive as a double-click message, so both messages
        // count as a press.
        if (IsWindowEnabled(hwnd)) Press(hwnd, st, lp);
        return 0;
    case WM_MOUSEMOVE: Follow(hwnd, st, lp); return 0;
    case WM_MOUSELEAVE:
        if (st->hot != Arrow::None) {
            st->hot = Arrow::None;
            if (StyleOf(hwnd) & UDS_HOTTRACK) Redraw(hwnd);
        }
        return 0;
    case WM_LBUTTONUP: EndCount(hwnd); return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the count just as releasing the button does.
        if (reinterpret_cast<HWND>(lp) != hwnd) EndCount(hwnd);
        return 0;
    case WM_TIMER:
        if (wp != kRepeatTimer) return DefWindowProcW(hwnd, msg, wp, lp);
        if (st->pressed == Arrow::None) {
            KillTimer(hwnd, kRepeatTimer);
            return 0;
        }
        // The timer is set again before counting. Count can end the press or destroy the control,
        // and setting the timer afterwards would start it again after EndCount had stopped it.
        SetTimer(hwnd, kRepeatTimer, plat::ui::kUpDownRepeatIntervalMs, nullptr);
        if (st->pressedUnder) Count(hwnd, st->pressed);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (ArrowKey(hwnd, msg, wp)) return 0;
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ENABLE:
        // Disabling the control in the middle of a press ends the count. EndCount tells the
        // parent, which may destroy the window, hence the check before the redraw.
        if (!wp) EndCount(hwnd);
        if (IsWindow(hwnd)) Redraw(hwnd);
        return 0;
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole control
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterUpDownClass() { RegisterControlClass(UPDOWN_CLASSW, &UpDownProc, IDC_ARROW); }

}  // namespace plat::ui::controls
