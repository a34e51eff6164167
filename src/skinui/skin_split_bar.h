// A thin bar between two panes that the user drags to share the space between them. While the
// button is down a hatched tracker follows the pointer over the parent and its children; on
// release the bar tells its parent where it was dropped (WM_SPLITBAR_MOVED) and the parent lays
// the panes out again. The bar never moves itself.
//
// The owner creates the bar as a child window (class, style and rectangle its own), places it,
// and sets its orientation and the range of its centre before the user may drag it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

// Sent to the parent on a drop: wParam the bar's control id (GWL_ID), lParam MAKELONG(x, y) of
// the drop point in the parent's client coordinates, the coordinate on the bar's moving axis
// clamped into [minimum, maximum].
constexpr UINT WM_SPLITBAR_MOVED = 0x2642;

class CSkinSplitBar : public CWnd {
public:
    CSkinSplitBar();
    ~CSkinSplitBar() override;

    // TRUE (the default): the bar lies horizontally and moves up and down; FALSE: it stands
    // and moves left and right.
    void SetHorizontal(BOOL horizontal) { m_horizontal = horizontal; }
    BOOL IsHorizontal() const { return m_horizontal; }
    // The range of the bar's centre on its moving axis, in the parent's client coordinates.
    void SetRange(int minimum, int maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    void SetBarColor(COLORREF colour) { m_barColour = colour; }
    COLORREF GetBarColor() const { return m_barColour; }
    BOOL IsDragging() const { return m_dragging; }

    // Bars thinner than this draw a tracker of kThinTracker pixels, so it stays visible.
    static constexpr int kThinBar = 4;
    static constexpr int kThinTracker = 3;

protected:
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnKillFocus(CWnd* next);
    void OnCaptureChanged(CWnd* next);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    // The bar's window rectangle on the screen, made at least kThinTracker thick when it is
    // thinner than kThinBar: where the tracker starts.
    CRect TrackerOfBar() const;
    // Inverts the tracker rectangle's checkerboard over the parent and its children; drawn a
    // second time at the same place, it is gone.
    void DrawTracker(const CRect& screenRect);
    // Clamps a point in the parent's client coordinates on the moving axis; true when it moved.
    bool Clamp(POINT& point) const;
    // Ends a drag that is lost (capture, focus or activation gone): the tracker is taken away,
    // nothing is reported.
    void AbandonDrag();

    BOOL m_horizontal = TRUE;
    int m_minimum = 0;
    int m_maximum = 0;
    HCURSOR m_cursorNo = nullptr;
    HCURSOR m_cursorWE = nullptr;
    HCURSOR m_cursorNS = nullptr;
    CRect m_tracker;
    BOOL m_dragging = FALSE;
    COLORREF m_barColour = RGB(125, 125, 125);
};
