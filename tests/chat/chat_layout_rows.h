// The chat window's layout table: client heights and the rectangles of every part (the pure
// layout in chat_layout_test, the real window's children in chat_window_test).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#include <string>

namespace chattest {

struct LayoutRow {
    int height;
    int first, second;  // the bars' top edges
    RECT publicPane, firstBar, privatePane, secondBar, inputBar;
};

inline const LayoutRow kLayout[] = {
    // 480: A = 472, 0.54 A = 254.88, 0.305 A = 143.96.
    {480, 254, 401, {0, 0, 640, 254}, {0, 254, 640, 258}, {0, 258, 640, 401}, {0, 401, 640, 405}, {0, 405, 640, 479}},
    // 300: A = 292 -> 157 and 89.
    {300, 157, 250, {0, 0, 640, 157}, {0, 157, 640, 161}, {0, 161, 640, 250}, {0, 250, 640, 254}, {0, 254, 640, 299}},
    // 120: A = 112 -> 60 and 34.
    {120, 60, 98, {0, 0, 640, 60}, {0, 60, 640, 64}, {0, 64, 640, 98}, {0, 98, 640, 102}, {0, 102, 640, 119}},
    // 20: A = 12 -> 6 and 3: a private pane of 3 pixels, an input bar of 2.
    {20, 6, 13, {0, 0, 640, 6}, {0, 6, 640, 10}, {0, 10, 640, 13}, {0, 13, 640, 17}, {0, 17, 640, 19}},
    // 10: A = 2 -> 1 and 0: a public pane of 1 pixel, an empty private pane and input bar.
    {10, 1, 5, {0, 0, 640, 1}, {0, 1, 640, 5}, {0, 5, 640, 5}, {0, 5, 640, 9}, {0, 9, 640, 9}},
    // 3: nothing fits; no part is upside down or outside.
    {3, 0, 4, {0, 0, 640, 0}, {0, 0, 640, 3}, {0, 3, 640, 3}, {0, 3, 640, 3}, {0, 3, 640, 3}},
};

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
inline RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

}  // namespace chattest
