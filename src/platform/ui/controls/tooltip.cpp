// The system tooltip control (see tooltip.h): its tools, what the relayed messages do, the timers
// on the process clock, the tip's size and place, its painting and the window procedure. The tip
// is a popup of the layer that stays on top and never takes the activation.
#include "platform/ui/controls/tooltip.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plat::ui::controls {
namespace {

// Shows a small popup with a tool's text some time after the pointer enters the tool, and hides it
// after a delay, on a click or when the pointer leaves. The program adds tools with TTM messages
// and relays its mouse messages; Relay picks the tool and starts kShowTimer, whose tick runs Show,
// which in turn starts kPopTimer. kLeaveTimer keeps checking the pointer meanwhile, and Leave
// resets everything. These steps share one TooltipState per window, where current names the tool
// and shown and spent say what its tip has done.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
constexpr int kBelowPointer = 20;  // the tip's top under the pointer
// Space between the one-pixel frame and the text; TipSize adds it and Paint takes it off again, so
// both must use the same values.
constexpr int kPadX = 4;
constexpr int kPadY = 2;

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself the handle of
// the tool's window, and rect is not used to find the pointer.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    std::u16string text;
    // The text is then empty here and is asked of hwnd when it is needed.
    bool callback = false;
    LPARAM lParam = 0;
};

struct TooltipState : detail::ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int initial = -1;  // -1: the automatic times, from the double-click time
    int autopop = -1;
    int reshow = -1;
    // -1: no limit, the tip is a single line; otherwise the width in pixels at which it wraps.
    int maxWidth = -1;
    int current = -1;  // the tool under the pointer
    bool shown = false;
    bool spent = false;   // the current tool's tip popped: not again until the pointer leaves it
    std::u16string text;  // what the tip shows
};

TooltipState* Tip(HWND hwnd) { return StateOf<TooltipState>(hwnd); }

// Times that were not set follow from this one: a double-click time of 500 ms gives 500 to appear,
// 5000 to stay and 100 to reappear. Setting just the initial time to 300 changes the other two to
// 3000 and 60.
int Initial(const TooltipState& st) { return st.initial >= 0 ? st.initial : static_cast<int>(GetDoubleClickTime()); }
int AutoPop(const TooltipState& st) { return st.autopop >= 0 ? st.autopop : 10 * Initial(st); }
int Reshow(const TooltipState& st) { return st.reshow >= 0 ? st.reshow : Initial(st) / 5; }

bool Same(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int FindTool(const TooltipState& st, const TOOLINFOW* ti)
{
    // A null info counts as not found, so callers may use the pointer once the index is 0 or more.
    if (!ti) return -1;
    for (std::size_t i = 0; i < st.tools.size(); ++i) {
        if (Same(st.tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
    }
    return -1;
}

std::u16string TextOfInfo(const TOOLINFOW* ti, bool* callback)
{
    *callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
    // The callback value is a marker, not a string, so it must be sorted out before the pointer is
    // read as text.
    if (*callback || !ti->lpszText) return {};
    return ti->lpszText;
}

// The tool the relayed message is over: the tool window itself (or a child of it) for
// TTF_IDISHWND, else the tool's rectangle of its window.
int ToolAt(const TooltipState& st, const MSG* m)
{
    const POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    // The first match in the order of adding wins where tools overlap. Right and bottom edges are
    // outside: a rectangle from 0 to 20 contains x 19 but not 20.
    for (std::size_t i = 0; i < st.tools.size(); ++i) {
        const Tool& t = st.tools[i];
        if (t.flags & TTF_IDISHWND) {
            const HWND tool = reinterpret_cast<HWND>(t.id);
            if (m->hwnd == tool || IsChild(tool, m->hwnd)) return static_cast<int>(i);
        } else if (m->hwnd == t.hwnd && p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top &&
                   p.y < t.rect.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether the pointer is still over the tool (the tooltip sees only relayed messages: it looks).
bool PointerOnTool(const Tool& t)
{
    POINT c{};
    GetCursorPos(&c);
    RECT r{};
    if (t.flags & TTF_IDISHWND) {
        const HWND tool = reinterpret_cast<HWND>(t.id);
        // A hidden tool counts as left, so its tip does not outlive it.
        if (!IsWindowVisible(tool)) return false;
        GetWindowRect(tool, &r);
    } else {
        if (!IsWindowVisible(t.hwnd)) return false;
        // The rectangle is in client coordinates and the cursor in screen coordinates, so both
        // corners are converted before the comparison.
        POINT a{t.rect.left, t.rect.top};
        POINT b{t.rect.right, t.rect.bottom};
        ClientToScreen(t.hwnd, &a);
        ClientToScreen(t.hwnd, &b);
        r = RECT{a.x, a.y, b.x, b.y};
    }
    return c.x >= r.left && c.x < r.right && c.y >= r.top && c.y < r.bottom;
}

void Notify(HWND tip, const Tool& t, UINT code)
{
    if (!IsWindow(t.hwnd)) return;
    NMHDR nm{tip, t.id, code};
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
}

// The tool's text: its own, or asked of its window.
std::u16string AskText(HWND tip, const Tool& t)
{
    if (!t.callback) return t.text;
    if (!IsWindow(t.hwnd)) return {};
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{tip, t.id, TTN_GETDISPINFOW};
    info.uFlags = t.flags;
    info.lParam = t.lParam;
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // The window may have filled all 80 units without an end marker.
    info.szText[79] = 0;
    // A pointer set by the window wins over szText. If it filled in neither, szText is still
    // zeroed and the empty result keeps Show from showing a tip.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW) return info.lpszText;
    return info.szText;
}

UINT TextFormat(HWND tip, const TooltipState& st)
{
    UINT format = st.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    if (GetWindowLongW(tip, GWL_STYLE) & TTS_NOPREFIX) format |= DT_NOPREFIX;
    return format | DT_EXPANDTABS;
}

// The tip's size for its text: the text's extent (wrapped at the maximum width) and a frame.
SIZE TipSize(HWND tip, const TooltipState& st)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, FontOf(tip));
    // The limit covers the whole tip, so the padding and frame come off first: a maximum of 200
    // leaves 190 for the text. The lower bound of 1 keeps a tiny limit from giving a width of zero
    // or less.
    RECT r{0, 0, st.maxWidth >= 0 ? std::max(1, st.maxWidth - 2 * kPadX - 2) : 100000, 0};
    std::u16string text = st.text;
    // Line breaks become spaces on a single-line tip. Paint does the same replacement; if the two
    // differed, the measured size would not fit the drawn text.
    if (st.maxWidth < 0) std::replace(text.begin(), text.end(), u'\n', u' ');
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(tip, st) | DT_CALCRECT);
    DeleteDC(dc);
    // A text of 100 by 16 pixels gives a tip of 110 by 22.
    return SIZE{r.right - r.left + 2 * kPadX + 2, r.bottom - r.top + 2 * kPadY + 2};
}

// Leaves current as it is, so that the caller decides whether the tool is left, spent or replaced.
void Hide(HWND tip, TooltipState& st)
{
    KillTimer(tip, kPopTimer);
    if (!st.shown) return;
    // Cleared before the notification, so a Hide reached from the tool window's handler returns
    // early and TTN_POP is not sent twice.
    st.shown = false;
    ShowWindow(tip, SW_HIDE);
    if (st.current >= 0 && st.current < static_cast<int>(st.tools.size()))
        Notify(tip, st.tools[static_cast<std::size_t>(st.current)], TTN_POP);
}

void Show(HWND tip, TooltipState& st)
{
    // Timers repeat until killed; this makes the tick a single one, even when the checks below
    // refuse to show.
    KillTimer(tip, kShowTimer);
    if (!st.active || st.spent || st.current < 0 || st.current >= static_cast<int>(st.tools.size())) return;
    // A copy, because the window asked for its text may add or delete tools and so move the
    // elements of the vector.
    const Tool tool = st.tools[static_cast<std::size_t>(st.current)];
    std::u16string text = AskText(tip, tool);
    // The tool's window can also destroy the tooltip while it answers, so the state is looked up
    // again and st is not used from here on.
    TooltipState* again = Tip(tip);
    if (!again || text.empty()) return;
    again->text = std::move(text);
    const SIZE size = TipSize(tip, *again);
    POINT at{};
    GetCursorPos(&at);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area from 0 to 1920 and a tip 200 wide, a pointer at 1800 puts the tip at 1720.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow, when the tip is wider than the area.
    int x = std::clamp<int>(at.x, work.left, std::max<int>(work.left, work.right - size.cx));
    int y = at.y + kBelowPointer;
    // No room below, so the tip goes above the pointer: at y 1030 with height 22 and a bottom of
    // 1040, 1050 + 22 is too low and the top becomes 1006.
    if (y + size.cy > work.bottom) y = std::max<int>(work.top, at.y - size.cy - 2);
    again->shown = true;
    SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(tip, nullptr, FALSE);
    // Placing the window sends messages too, so the state is checked once more before the timer
    // starts.
    if ((again = Tip(tip))) {
        SetTimer(tip, kPopTimer, static_cast<UINT>(AutoPop(*again)), nullptr);
        Notify(tip, tool, TTN_SHOW);
    }
}

void Leave(HWND tip, TooltipState& st)
{
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kLeaveTimer);
    // Must come before current is cleared: Hide uses it to find the tool that gets TTN_POP.
    Hide(tip, st);
    st.current = -1;
    st.spent = false;
}

bool IsMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN;
}

void Relay(HWND tip, TooltipState& st, const MSG* m)
{
    if (!m || !st.active || !IsMouseMessage(m->message)) return;
    const int at = ToolAt(st, m);
    if (m->message != WM_MOUSEMOVE && m->message != WM_NCMOUSEMOVE) {
        // A button or the wheel: the tip goes, and stays away while the pointer is on this tool.
        KillTimer(tip, kShowTimer);
        Hide(tip, st);
        st.current = at;
        // Later moves on the same tool then end at the comparison with current below, and Show
        // refuses a spent tool as well. A click off all tools leaves nothing spent.
        st.spent = at >= 0;
        return;
    }
    // The timer is not restarted by moves inside a tool, so the delay counts from entering it.
    if (at == st.current) return;
    // Read before Hide clears it: going straight from a visible tip to another tool uses the short
    // reshow time, for example 100 ms instead of 500.
    const bool wasShown = st.shown;
    Hide(tip, st);
    st.current = at;
    st.spent = false;
    if (at < 0) {
        Leave(tip, st);
        return;
    }
    SetTimer(tip, kShowTimer, static_cast<UINT>(wasShown ? Reshow(st) : Initial(st)), nullptr);
    // Runs repeatedly until Leave kills it, because no relayed message may arrive once the pointer
    // is over some other window.
    SetTimer(tip, kLeaveTimer, plat::ui::kTooltipLeaveCheckMs, nullptr);
}

void Paint(HWND tip, HDC dc)
{
    TooltipState* st = Tip(tip);
    if (!st || !dc) return;
    const int saved = SaveDC(dc);
    RECT c = ClientRect(tip);
    FillRect(dc, &c, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &c, GetSysColorBrush(COLOR_INFOTEXT));
    SelectObject(dc, FontOf(tip));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    // The inverse of what TipSize added: one pixel of frame and the padding on each side.
    RECT t{c.left + 1 + kPadX, c.top + 1 + kPadY, c.right - 1 - kPadX, c.bottom - 1 - kPadY};
    std::u16string text = st->text;
    if (st->maxWidth < 0) std::replace(text.begin(), text.end(), u'\n', u' ');
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, TextFormat(tip, *st));
    RestoreDC(dc, saved);
}

int CopyOut(const std::u16string& text, char16_t* out, std::size_t capacity)
{
    if (!out || capacity == 0) return 0;
    // Cuts the text to leave room for the end marker, so a capacity of 80 holds at most 79 units;
    // the marker is not counted in the result.
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<int>(n);
}

LRESULT TooltipProc(HWND tip, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(tip);
    if (!w) return 0;
    // Made on the first message that gets here, so the cases below can rely on a state, even
    // during creation.
    if (!w->control) w->control = std::make_unique<TooltipState>();
    TooltipState* st = Tip(tip);
    if (!st) return DefWindowProcW(tip, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        // Always on top, never in the task bar, never active.
        w->exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
        if (w->widget) w->widget->setAttribute(Qt::WA_ShowWithoutActivating);
        return DefWindowProcW(tip, msg, wp, lp);
    case TTM_ADDTOOLW: {
        const auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
        if (!ti) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.text = TextOfInfo(ti, &t.callback);
        t.lParam = ti->lParam;
        // Adding a known tool replaces it in place. That avoids duplicates, of which FindTool
        // would see just the first, and keeps current pointing at the same tool.
        if (const int i = FindTool(*st, ti); i >= 0)
            st->tools[static_cast<std::size_t>(i)] = std::move(t);
        else
            st->tools.push_back(std::move(t));
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const int i = FindTool(*st, reinterpret_cast<const TOOLINFOW*>(lp));
        if (i < 0) return 0;
        // Leave runs while the tool is still in the list, because hiding a visible tip notifies
        // that tool's window.
        if (i == st->current) Leave(tip, *st);
        // Erasing moves later tools down by one: with current 3, deleting tool 1 makes it 2. After
        // Leave current is -1 and stays so.
        if (st->current > i) --st->current;
        st->tools.erase(st->tools.begin() + i);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        const auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
        if (const int i = FindTool(*st, ti); i >= 0) st->tools[static_cast<std::size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        const auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
        const int i = FindTool(*st, ti);
        if (i < 0) return 0;
        Tool& t = st->tools[static_cast<std::size_t>(i)];
        t.text = TextOfInfo(ti, &t.callback);
        // A visible tip is refreshed at once; otherwise Show fetches the text when the tip next
        // appears.
        if (i == st->current && st->shown) {
            st->text = AskText(tip, t);
            if ((st = Tip(tip))) {
                const SIZE size = TipSize(tip, *st);
                // Resizes where it stands: the position, the stacking order and the activation are
                // left alone.
                SetWindowPos(tip, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                InvalidateRect(tip, nullptr, FALSE);
            }
        }
        return 0;
    }
    case TTM_GETTOOLINFOW:
    case TTM_GETTEXTW: {
        auto* ti = reinterpret_cast<TOOLINFOW*>(lp);
        const int i = FindTool(*st, ti);
        if (i < 0) return FALSE;
        const Tool& t = st->tools[static_cast<std::size_t>(i)];
        if (msg == TTM_GETTOOLINFOW) {
            ti->uFlags = t.flags;
            ti->rect = t.rect;
            ti->lParam = t.lParam;
        }
        if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW) {
            // wParam: the buffer's size in characters, when the caller gives it.
            CopyOut(t.callback ? std::u16string() : t.text, ti->lpszText, wp ? wp : 80);
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(st->tools.size());
    case TTM_ACTIVATE:
        st->active = wp != 0;
        // Also stops a pending show; while inactive, Relay ignores messages and Show refuses.
        if (!st->active) Leave(tip, *st);
        return 0;
    case TTM_SETDELAYTIME: {
        // A negative time restores the automatic value.
        const int ms = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
        switch (wp) {
        case TTDT_AUTOMATIC:
            st->initial = ms;
            // Stored as fixed values: an automatic time of 400 sets 4000 and 80, and a later
            // TTDT_INITIAL no longer changes them.
            st->autopop = ms < 0 ? -1 : 10 * ms;
            st->reshow = ms < 0 ? -1 : ms / 5;
            break;
        case TTDT_INITIAL: st->initial = ms; break;
        case TTDT_AUTOPOP: st->autopop = ms; break;
        case TTDT_RESHOW: st->reshow = ms; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME: {
        switch (wp) {
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC: return Initial(*st);
        case TTDT_AUTOPOP: return AutoPop(*st);
        case TTDT_RESHOW: return Reshow(*st);
        default: return 0;
        }
    }
    case TTM_SETMAXTIPWIDTH: {
        const int old = st->maxWidth;
        st->maxWidth = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return st->maxWidth;
    // Does not touch current, so further moves inside the same tool do not bring a popped tip
    // back.
    case TTM_POP: Hide(tip, *st); return 0;
    case TTM_RELAYEVENT: Relay(tip, *st, reinterpret_cast<const MSG*>(lp)); return 0;
    case WM_TIMER:
        if (wp == kShowTimer) {
            Show(tip, *st);
        } else if (wp == kPopTimer) {
            KillTimer(tip, kPopTimer);
            Hide(tip, *st);
            // The pointer may still rest on the tool; without this mark the tip could be shown
            // again there. The lookup is repeated because Hide notifies the tool's window.
            if ((st = Tip(tip))) st->spent = true;
        } else if (wp == kLeaveTimer) {
            // An index outside the list counts as left, like a pointer that is no longer on the
            // tool.
            if (st->current < 0 || st->current >= static_cast<int>(st->tools.size()) ||
                !PointerOnTool(st->tools[static_cast<std::size_t>(st->current)])) {
                Leave(tip, *st);
            }
        }
        return 0;
    case WM_MOUSEMOVE: Hide(tip, *st); return 0;  // the pointer came onto the tip itself
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(tip, &Paint);  // only what is still invalid
    // Gives the text last shown; hiding the tip does not clear it.
    case WM_GETTEXT: return CopyOut(st->text, reinterpret_cast<char16_t*>(lp), wp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(st->text.size());
    default: return DefWindowProcW(tip, msg, wp, lp);
    }
}

}  // namespace

void RegisterTooltipClass() { RegisterControlClass(TOOLTIPS_CLASSW, &TooltipProc, IDC_ARROW, &MakePopupWidget, 0); }

}  // namespace plat::ui::controls
