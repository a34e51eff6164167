// What the trackbar, up-down, progress, hot key and IP address controls share: WM_NOTIFY and
// scroll messages to the parent, the frame a class gives its windows, and arithmetic on int
// ranges that must not overflow.
//
// Inside the controls only. Which thread calls: the UI thread.
#pragma once

#include "platform/ui/controls/control_support_internal.h"

#include <algorithm>
#include <cstdint>

namespace plat::ui::controls {

// WM_NOTIFY to the parent of a child control: fills the record's header (the control, its id,
// `code`) and returns the parent's answer (0 without a parent).
inline LRESULT SendNotify(HWND control, UINT code, NMHDR* header)
{
    detail::Window* w = detail::Find(control);
    if (!w || !w->IsChild() || !IsWindow(w->parent)) return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(w->id);
    header->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

// WM_HSCROLL / WM_VSCROLL (MAKEWPARAM(code, position), the control) to the parent.
inline void SendScroll(HWND control, bool vertical, WORD code, int position)
{
    detail::Window* w = detail::Find(control);
    if (!w || !w->IsChild() || !IsWindow(w->parent)) return;
    SendMessageW(w->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(control));
}

// A frame every window of the class has, whatever the creator's styles: added to the extended
// style while the window is made (WM_NCCREATE), before anything measures its client area.
inline void GiveClassFrame(HWND hwnd, DWORD exStyle)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w || (w->exStyle & exStyle) == exStyle) return;
    w->exStyle |= exStyle;
    w->ncDirty = true;
    detail::ResizeBacking(w);
}

inline int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// `value` kept inside [lo, hi]; a range whose maximum lies below its minimum holds only the
// minimum.
inline int ClampToRange(std::int64_t value, int lo, int hi)
{
    if (hi < lo) return lo;
    return static_cast<int>(std::clamp<std::int64_t>(value, lo, hi));
}

// `offset` of `length` pixels as a value of [lo, hi], rounded to the nearest; the start of the
// range when there is no length.
inline int ValueAtOffset(std::int64_t offset, std::int64_t length, int lo, int hi)
{
    if (length <= 0 || hi <= lo) return lo;
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
    const std::int64_t o = std::clamp<std::int64_t>(offset, 0, length);
    // 128 bits: a span of the whole int range times a window's width does not fit 64.
    const auto scaled = (static_cast<__int128>(o) * span + length / 2) / length;
    return ClampToRange(lo + static_cast<std::int64_t>(scaled), lo, hi);
}

// The pixel offset of `value` in a length of `length` pixels covering [lo, hi].
inline int OffsetOfValue(int value, int lo, int hi, int length)
{
    if (length <= 0 || hi <= lo) return 0;
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
    const std::int64_t v = std::clamp<std::int64_t>(value, lo, hi) - lo;
    return static_cast<int>(static_cast<__int128>(v) * length / span);
}

}  // namespace plat::ui::controls
