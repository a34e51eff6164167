// The split bar: cursors, the drag with its tracker, the drop report and the bar's own paint.
#include "skinui/skin_split_bar.h"

namespace {

// The tracker's hatch: an 8 x 8 checkerboard, one bit per pixel, rows padded to 16 bits.
constexpr BYTE kEvenRow = 0x55;
constexpr BYTE kOddRow = 0xAA;

}  // namespace

BEGIN_MESSAGE_MAP(CSkinSplitBar, CWnd)
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_ACTIVATE()
ON_WM_KILLFOCUS()
ON_WM_CAPTURECHANGED()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSkinSplitBar::CSkinSplitBar()
    : m_cursorNo(LoadCursorW(nullptr, IDC_NO)), m_cursorWE(LoadCursorW(nullptr, IDC_SIZEWE)),
      m_cursorNS(LoadCursorW(nullptr, IDC_SIZENS))
{ }

CSkinSplitBar::~CSkinSplitBar() = default;

CRect CSkinSplitBar::TrackerOfBar() const
{
    CRect r;
    GetWindowRect(&r);
    if (m_horizontal && r.Height() < kThinBar) r.bottom = r.top + kThinTracker;
    if (!m_horizontal && r.Width() < kThinBar) r.right = r.left + kThinTracker;
    return r;
}

bool CSkinSplitBar::Clamp(POINT& point) const
{
    LONG& v = m_horizontal ? point.y : point.x;
    if (v < m_minimum) {
        v = m_minimum;
        return true;
    }
    if (v > m_maximum) {
        v = m_maximum;
        return true;
    }
    return false;
}

void CSkinSplitBar::DrawTracker(const CRect& screenRect)
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    // The context is the parent's window context: (0, 0) is the parent's outer corner.
    RECT parentRect;
    ::GetWindowRect(parent, &parentRect);
    CRect r = screenRect;
    r.OffsetRect(-parentRect.left, -parentRect.top);
    HDC dc = ::GetDCEx(parent, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    if (!dc) return;
    BYTE rows[16] = {};
    for (int y = 0; y < 8; ++y) rows[y * 2] = (y % 2) ? kOddRow : kEvenRow;
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH hatch = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    HGDIOBJ old = SelectObject(dc, hatch);
    PatBlt(dc, r.left, r.top, r.Width(), r.Height(), PATINVERT);
    SelectObject(dc, old);
    ::ReleaseDC(parent, dc);
    DeleteObject(hatch);
}

void CSkinSplitBar::AbandonDrag()
{
    const BOOL wasDragging = m_dragging;
    m_dragging = FALSE;
    // Only the bar's own capture is given up: a window that took the capture keeps it.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    // The tracker is taken away now rather than left on the parent until its next paint.
    if (wasDragging) DrawTracker(m_tracker);
}

BOOL CSkinSplitBar::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(!IsWindowEnabled() ? m_cursorNo : m_horizontal ? m_cursorNS : m_cursorWE);
    return TRUE;
}

void CSkinSplitBar::OnLButtonDown(UINT, CPoint)
{
    Default();
    if (m_dragging || !m_hWnd) return;
    m_tracker = TrackerOfBar();
    SetCapture();
    m_dragging = TRUE;
    DrawTracker(m_tracker);
}

void CSkinSplitBar::OnMouseMove(UINT, CPoint point)
{
    if (m_dragging) {
        DrawTracker(m_tracker);
        m_tracker = TrackerOfBar();
        HWND parent = ::GetParent(m_hWnd);
        POINT p = point;
        ::MapWindowPoints(m_hWnd, parent, &p, 1);
        const bool clamped = Clamp(p);
        ::SetCursor(clamped ? m_cursorNo : m_horizontal ? m_cursorNS : m_cursorWE);
        ::ClientToScreen(parent, &p);
        if (m_horizontal) {
            const int h = m_tracker.Height();
            m_tracker.top = p.y - h / 2;
            m_tracker.bottom = m_tracker.top + h;
        } else {
            const int w = m_tracker.Width();
            m_tracker.left = p.x - w / 2;
            m_tracker.right = m_tracker.left + w;
        }
        DrawTracker(m_tracker);
    }
    Default();
}

void CSkinSplitBar::OnLButtonUp(UINT, CPoint point)
{
    if (m_dragging) {
        // Dragging ends before the capture goes, so the capture change this causes finds no
        // drag to abandon.
        m_dragging = FALSE;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        DrawTracker(m_tracker);
        // A tracker where it started is no move: nothing to report. (A thin bar's tracker is
        // thicker than the bar, so it is compared with the tracker the press made.)
        if (!(m_tracker == TrackerOfBar())) {
            HWND parent = ::GetParent(m_hWnd);
            POINT p = point;
            ::MapWindowPoints(m_hWnd, parent, &p, 1);
            Clamp(p);
            ::SendMessageW(parent, WM_SPLITBAR_MOVED, static_cast<WPARAM>(::GetWindowLongW(m_hWnd, GWL_ID)),
                           MAKELPARAM(p.x, p.y));
        }
    }
    Default();
}

void CSkinSplitBar::OnActivate(UINT state, CWnd*, BOOL)
{
    Default();
    if (state == WA_INACTIVE) AbandonDrag();
}

void CSkinSplitBar::OnKillFocus(CWnd*)
{
    AbandonDrag();
    Default();
}

void CSkinSplitBar::OnCaptureChanged(CWnd*)
{
    AbandonDrag();
    Default();
}

void CSkinSplitBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_barColour);
}
