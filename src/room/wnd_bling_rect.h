// The blinking frame of the room window: a 2-pixel red frame in a shaped, top-most popup that
// takes no focus, over a rectangle of its parent, shown and hidden in turn every 500 ms (timer
// 10001) for 3 s, then closing itself. Made when first used; ShowFrame again restarts it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/gdi/gdiplus.h"
#include "platform/ui/cwnd.h"

class CWndBlingRect : public CWnd {
public:
    static constexpr UINT_PTR kTimerId = 10001;
    static constexpr int kTotalMs = 3000;
    static constexpr int kPeriodMs = 500;
    static constexpr int kFrameWidth = 2;

    CWndBlingRect();
    ~CWndBlingRect() override;

    // `rect` in `parent`'s client coordinates. FALSE when the parent is missing or the rectangle
    // is empty.
    BOOL ShowFrame(CWnd* parent, const RECT& rect);
    // Stops blinking and hides the frame.
    void Stop();

    // Ticks left before the frame closes (6 at the start).
    int GetRemainingTicks() const { return m_remaining; }
    // The framed rectangle in screen coordinates (empty once the frame has closed).
    const CRect& GetScreenRect() const { return m_rect; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    LRESULT OnMouseActivate(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The ten-point outline of the frame: the outer rectangle, then the inner one back to the
    // outer edge, so that the frame alone is inside.
    void BuildFramePath(Gdiplus::GraphicsPath& path) const;

    ULONG_PTR m_gdiplusToken = 0;
    CWnd* m_parent = nullptr;
    CRect m_rect;
    CRect m_wndRect;
    int m_totalMs = kTotalMs;
    int m_periodMs = kPeriodMs;
    int m_remaining = 0;
    BYTE m_fill[3] = {255, 0, 0};
    int m_frameWidth = kFrameWidth;
};
