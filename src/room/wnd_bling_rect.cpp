/*
 * Draws a blinking frame as a popup window cut to the frame's shape. ShowFrame turns the rectangle
 * into screen coordinates, creates the window and starts the timer; OnCreate cuts the region and
 * OnPaint fills the same path. Each timer tick toggles visibility until the count runs out and the
 * window closes itself. GDI+ is started and shut down with the object, so the window must be gone
 * before the shutdown.
 */
#include "room/wnd_bling_rect.h"

namespace {

constexpr char16_t kClassName[] = u"OrmaWndBlingRect";

bool RegisterBlingClass()
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    // AfxRegisterClass also succeeds when the class is already registered, so each ShowFrame may
    // call this.
    return AfxRegisterClass(&wc) != FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndBlingRect, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

CWndBlingRect::CWndBlingRect()
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

CWndBlingRect::~CWndBlingRect()
{
    if (m_hWnd) DestroyWindow();
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

BOOL CWndBlingRect::ShowFrame(CWnd* parent, const RECT& rect)
{
    if (!parent || !IsWindow(parent->GetSafeHwnd()) || CRect(rect).IsRectEmpty()) return FALSE;
    if (m_hWnd) {
        Stop();
        DestroyWindow();
    }
    m_parent = parent;
    m_rect = rect;
    parent->ClientToScreen(&m_rect);
    // Must be set before CreateEx, because OnCreate runs inside that call and builds the frame
    // path from this size.
    m_wndRect = m_rect;
    if (!RegisterBlingClass()) return FALSE;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, u"", WS_POPUP, m_rect, parent, 0))
        return FALSE;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // 3000 / 500 gives 6 ticks: the first five toggle the window and the sixth closes it.
    m_remaining = m_totalMs / m_periodMs;
    SetTimer(kTimerId, static_cast<UINT>(m_periodMs));
    return TRUE;
}

void CWndBlingRect::Stop()
{
    if (!m_hWnd) return;
    KillTimer(kTimerId);
    ShowWindow(SW_HIDE);
}

int CWndBlingRect::OnCreate(CREATESTRUCTW* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The shape is the frame alone, whatever the window shows inside it.
    Gdiplus::GraphicsPath path;
    BuildFramePath(path);
    Gdiplus::Region region(&path);
    // After a successful call the system owns the region handle, so it is not deleted here.
    SetWindowRgn(m_hWnd, region.GetHRGN(nullptr), FALSE);
    return 0;
}

void CWndBlingRect::BuildFramePath(Gdiplus::GraphicsPath& path) const
{
    const int W = m_wndRect.Width();
    const int H = m_wndRect.Height();
    const int b = m_frameWidth;
    // With W 100, H 50 and b 2 the inner corners are (2,2), (2,48), (98,48) and (98,2). A point in
    // the middle lies inside both outlines, so the alternate fill leaves it out.
    const Gdiplus::Point points[10] = {{0, 0}, {W, 0},     {W, H},         {0, H},     {0, b},
                                       {b, b}, {b, H - b}, {W - b, H - b}, {W - b, b}, {0, b}};
    path.AddLines(points, 10);
}

void CWndBlingRect::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::GraphicsPath path;
    BuildFramePath(path);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const Gdiplus::Color colour(255, m_fill[0], m_fill[1], m_fill[2]);
    const Gdiplus::Pen pen(colour, 16.0f);
    const Gdiplus::SolidBrush brush(colour);
    // The pen is far wider than the frame, but the window region clips what falls outside.
    graphics.DrawPath(&pen, &path);
    graphics.FillPath(&brush, &path);
}

void CWndBlingRect::OnTimer(UINT_PTR id)
{
    if (id != kTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    if (--m_remaining <= 0) {
        m_remaining = 0;
        KillTimer(kTimerId);
        // Emptied before the close, so GetScreenRect already reports no frame while WM_CLOSE is
        // handled.
        m_rect = CRect();
        SendMessage(WM_CLOSE);
        return;
    }
    ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOWNA);
}

LRESULT CWndBlingRect::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }
