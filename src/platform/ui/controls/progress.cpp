// The system progress bar (see progress.h): the range arithmetic, the frame and the painting. It
// uses the layer's own widget and paints through the layer's GDI.
#include "platform/ui/controls/progress.h"

#include "platform/ui/controls/common_controls_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>

namespace plat::ui::controls {
namespace {

constexpr int kBlockGap = 2;

struct ProgressState : detail::ControlState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

ProgressState* StateOfProgress(HWND hwnd) { return StateOf<ProgressState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

int Hi(const ProgressState& st) { return std::max(st.low, st.high); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Moves to `pos` (kept inside the range); the previous position.
LRESULT MoveTo(HWND hwnd, ProgressState* st, std::int64_t pos)
{
    const int old = st->pos;
    st->pos = ClampToRange(pos, st->low, Hi(*st));
    if (st->pos != old) Redraw(hwnd);
    return old;
}

// The previous range as the 16-bit messages give it.
LRESULT SetRange(HWND hwnd, ProgressState* st, int low, int high)
{
    const LRESULT old = static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(st->low, st->high)));
    st->low = low;
    st->high = high;
    st->pos = ClampToRange(st->pos, st->low, Hi(*st));
    Redraw(hwnd);
    return old;
}

// PBM_STEPIT: past either end the count starts over from the other one.
LRESULT StepIt(HWND hwnd, ProgressState* st)
{
    const std::int64_t low = st->low;
    const std::int64_t span = static_cast<std::int64_t>(Hi(*st)) - low + 1;
    std::int64_t next = static_cast<std::int64_t>(st->pos) + st->step;
    next = low + (((next - low) % span) + span) % span;
    return MoveTo(hwnd, st, next);
}

void Paint(HWND hwnd, HDC dc)
{
    const ProgressState* st = StateOfProgress(hwnd);
    if (!st || !dc) return;
    const RECT client = ClientRect(hwnd);
    FillSolidRect(dc, &client, GetSysColor(COLOR_BTNFACE));
    const RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    if (inner.right <= inner.left || inner.bottom <= inner.top) return;
    const DWORD style = StyleOf(hwnd);
    const bool vertical = style & PBS_VERTICAL;
    const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    const int across = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    const int filled = OffsetOfValue(st->pos, st->low, Hi(*st), length);
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    // Blocks as wide as two thirds of the bar's thickness, the last one cut at the filled length.
    const int block = (style & PBS_SMOOTH) ? length : std::max(1, across * 2 / 3);
    for (int at = 0; at < filled; at += block + kBlockGap) {
        const int end = std::min(filled, at + block);
        const RECT r = vertical ? RECT{inner.left, inner.bottom - end, inner.right, inner.bottom - at}
                                : RECT{inner.left + at, inner.top, inner.left + end, inner.bottom};
        FillSolidRect(dc, &r, bar);
    }
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<ProgressState>();
    ProgressState* st = StateOfProgress(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: GiveClassFrame(hwnd, WS_EX_STATICEDGE); return DefWindowProcW(hwnd, msg, wp, lp);
    case PBM_SETRANGE: return SetRange(hwnd, st, LOWORD(static_cast<DWORD>(lp)), HIWORD(static_cast<DWORD>(lp)));
    case PBM_SETRANGE32: return SetRange(hwnd, st, static_cast<int>(wp), static_cast<int>(lp));
    case PBM_GETRANGE:
        if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{st->low, st->high};
        return wp ? st->low : st->high;
    case PBM_SETPOS: return MoveTo(hwnd, st, static_cast<int>(wp));
    case PBM_GETPOS: return st->pos;
    case PBM_DELTAPOS: return MoveTo(hwnd, st, static_cast<std::int64_t>(st->pos) + static_cast<int>(wp));
    case PBM_SETSTEP: {
        const int old = st->step;
        st->step = static_cast<int>(wp);
        return old;
    }
    case PBM_STEPIT: return StepIt(hwnd, st);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole control
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterProgressClass() { RegisterControlClass(PROGRESS_CLASSW, &ProgressProc, IDC_ARROW); }

}  // namespace plat::ui::controls
