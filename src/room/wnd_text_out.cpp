/*
 * Draws a string as a window cut to the shape of its glyphs and moves that window upward on a
 * timer until it reaches the top of its rectangle. ShowText stores the text and both rectangles
 * and creates the popup; Start builds the GDI+ path, cuts the region from it and sets the first
 * position and the step. OnTimer then moves the window and OnPaint draws the same path. StopEffect
 * ends a run by timer or by a new ShowText, so it has to run before the window is destroyed.
 */
#include "room/wnd_text_out.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kClassName[] = u"OrmaWndTextOut";

// Runs on each ShowText, so registering the same class again has to count as success.
bool RegisterTextOutClass()
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return AfxRegisterClass(&wc) != FALSE;
}

void RedrawParent(CWnd* parent)
{
    if (parent && IsWindow(parent->GetSafeHwnd()))
        RedrawWindow(parent->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndTextOut, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

CWndTextOut::CWndTextOut()
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

// The path is a GDI+ object and must be gone before GdiplusShutdown; as a member it would
// otherwise outlive the token.
CWndTextOut::~CWndTextOut()
{
    if (m_hWnd) DestroyWindow();
    m_path.reset();
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

BOOL CWndTextOut::ShowText(const std::u16string& text, CWnd* parent, float fontSize, const RECT& rect)
{
    if (text.empty() || !parent || !IsWindow(parent->GetSafeHwnd()) || CRect(rect).IsRectEmpty()) return FALSE;
    if (m_hWnd) {
        StopEffect();
        DestroyWindow();
    }
    m_text = text;
    m_parent = parent;
    m_fontSize = fontSize;
    m_rect = rect;
    m_screenRect = rect;
    // The popup is placed in screen coordinates, so the rectangle is converted once here; a parent
    // moved during the effect does not take the text along.
    parent->ClientToScreen(&m_screenRect);
    if (!RegisterTextOutClass()) return FALSE;
    // Top-most over everything, but never the active window: the member keeps typing where he was.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, m_text.c_str(), WS_POPUP,
                  m_screenRect, parent, 0))
        return FALSE;
    Start();
    return TRUE;
}

void CWndTextOut::Start()
{
    ShowWindow(SW_HIDE);
    KillTimer(kTimerId);
    RedrawParent(m_parent);
    m_step = 0;

    m_path = std::make_unique<Gdiplus::GraphicsPath>();
    const Gdiplus::FontFamily family(m_fontFamily.c_str());
    m_path->AddString(m_text.c_str(), -1, &family, Gdiplus::FontStyleRegular, m_fontSize, Gdiplus::PointF(0, 0),
                      nullptr);
    Gdiplus::RectF bounds;
    m_path->GetBounds(&bounds);
    // The glyphs start below and right of the layout origin (the font's leading): moved to the
    // window's corner, the whole outline lies inside the h + 5 pixels the window keeps.
    {
        auto moved = std::make_unique<Gdiplus::GraphicsPath>();
        moved->AddString(m_text.c_str(), -1, &family, Gdiplus::FontStyleRegular, m_fontSize,
                         Gdiplus::PointF(-std::floor(bounds.X), -std::floor(bounds.Y)), nullptr);
        m_path = std::move(moved);
        m_path->GetBounds(&bounds);
    }
    // After SetWindowRgn the system owns the region handle, so it is not deleted here.
    Gdiplus::Region region(m_path.get());
    SetWindowRgn(m_hWnd, region.GetHRGN(nullptr), FALSE);

    const int w = static_cast<int>(std::ceil(bounds.X + bounds.Width));
    const int h = static_cast<int>(std::ceil(bounds.Y + bounds.Height));
    const int W = m_screenRect.Width();
    const int H = m_screenRect.Height();
    m_wndRect = m_screenRect;
    // With H = 200 and h = 45 the text has 150 pixels to rise: 150 * 100 / 1500 = 10 pixels a
    // tick, 15 ticks. Text too tall for the rectangle keeps the full rectangle and step 0, and the
    // first tick ends it.
    if (h < H - 5) {
        m_wndRect.top = m_screenRect.bottom - h - 5;
        // A short rise would round down to no movement at all and the effect would never end:
        // it moves at least a pixel a tick.
        m_step = std::max(1, ((H - h - 5) * 100) / m_riseMs);
    }
    if (w < W) m_wndRect.right = m_wndRect.left + w;
    SetWindowPos(nullptr, m_wndRect.left, m_wndRect.top, m_wndRect.Width(), m_wndRect.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetTimer(kTimerId, kTickMs);
}

void CWndTextOut::StopEffect()
{
    if (!m_hWnd) return;
    ShowWindow(SW_HIDE);
    KillTimer(kTimerId);
    RedrawParent(m_parent);
    m_step = 0;
}

void CWndTextOut::OnTimer(UINT_PTR id)
{
    if (id != kTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    CRect r;
    GetWindowRect(&r);
    // Tested before the move, so the last step may carry the window up to m_step - 1 pixels above
    // the target.
    if (r.top <= m_screenRect.top) {
        StopEffect();
        // No handler here takes WM_CLOSE, so the default handling destroys the window; the object
        // stays for the next ShowText.
        SendMessage(WM_CLOSE);
        return;
    }
    r.OffsetRect(0, -m_step);
    m_wndRect = r;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE);
    Invalidate();
    UpdateWindow();
}

void CWndTextOut::OnPaint()
{
    CPaintDC dc(this);
    if (!m_path) return;
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    const Gdiplus::Pen outline(Gdiplus::Color(255, 100, 137, 6), 1.0f);
    const Gdiplus::SolidBrush fill(Gdiplus::Color(255, m_fill[0], m_fill[1], m_fill[2]));
    graphics.DrawPath(&outline, m_path.get());
    graphics.FillPath(&fill, m_path.get());
}

LRESULT CWndTextOut::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }
