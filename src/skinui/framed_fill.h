// A pane's plain background: its client rectangle filled with one colour inside a one-pixel
// border of another, drawn off screen and copied to the pane in one go, so nothing flickers.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/ui/cwnd.h"

// Paints the rectangle (0, 0, width, height) of `dc`; nothing for an empty size.
inline void PaintFramedFill(CDC* dc, int width, int height, COLORREF border, COLORREF fill)
{
    if (width <= 0 || height <= 0) return;
    HDC mem = CreateCompatibleDC(dc->GetSafeHdc());
    HBITMAP bitmap = CreateCompatibleBitmap(dc->GetSafeHdc(), width, height);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HPEN pen = CreatePen(PS_SOLID, 1, border);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(mem, pen);
    HGDIOBJ oldBrush = SelectObject(mem, brush);
    Rectangle(mem, 0, 0, width, height);
    BitBlt(dc->GetSafeHdc(), 0, 0, width, height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBitmap);
    DeleteObject(brush);
    DeleteObject(pen);
    DeleteObject(bitmap);
    DeleteDC(mem);
}
