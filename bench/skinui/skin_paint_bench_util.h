// What the paint benchmarks of the skinned lists share: pictures painted pixel by pixel from a
// colour function, and a parent window that answers the resize point its children stretch their
// backgrounds around.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_messages.h"

namespace benchutil {

inline HBITMAP Picture(int width, int height, COLORREF (*colour)(int, int))
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A parent whose resize point is (x, y).
class ResizePointParent : public CWnd {
public:
    ResizePointParent(int x, int y) : x_(x), y_(y) { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == SkinKit::WM_GET_RESIZING_POINT) return wParam == 1 ? x_ : y_;
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    int x_;
    int y_;
};

}  // namespace benchutil
