// The animated image static: loading, the frame timer and the flicker-free paint.
#include "skinui/img_static.h"

#include "gifimage/czimage.h"

#include <algorithm>
#include <new>

namespace {

constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | SS_BLACKFRAME;
static_assert(kControlStyle == 0x50000007);

// GIF delays count hundredths of a second; faster than 10 (100 ms) runs at 10.
constexpr std::uint32_t kShortestDelay = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CImgStatic, CStatic)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

CImgStatic::CImgStatic() = default;

CImgStatic::~CImgStatic() = default;

int CImgStatic::Fail()
{
    m_playing = FALSE;
    // A control that shows nothing must not cover its parent.
    if (m_hWnd) {
        KillTimer(kFrameTimer);
        ShowWindow(SW_HIDE);
    }
    return -1;
}

int CImgStatic::ShowImage(int left, int top, int right, int bottom, CWnd* parent, const char16_t* file)
{
    // Whatever happens, the picture shown so far goes: a failure leaves nothing behind.
    HideImage();
    if (!file) return -1;
    if (m_hWnd) {
        ShowWindow(SW_SHOW);
    } else if (!Create(u"", kControlStyle, CRect(left, top, right, bottom), parent, kControlId)) {
        return Fail();
    }
    m_imageRect = CRect(left, top, right, bottom);
    if (left == 0 && top == 0 && right == 0 && bottom == 0) return Fail();
    if (m_imageRect.IsRectEmpty() || !parent) return Fail();
    if (!m_image) {
        m_image.reset(new (std::nothrow) CzImage(CZIMAGE_FORMAT_UNKNOWN));
        if (!m_image) return Fail();
    }
    // The library reads GIF only: any other file fails here.
    if (!m_image->Load(file, CZIMAGE_FORMAT_UNKNOWN)) return Fail();
    // Once more, keeping every frame: the decode runs to the last frame.
    m_image->SetRetrieveAllFrames(true);
    m_image->SetFrame(m_image->GetNumFrames() - 1);
    if (!m_image->Load(file, CZIMAGE_FORMAT_UNKNOWN)) return Fail();
    Invalidate(TRUE);
    SetTimer(kFrameTimer, 0);
    m_playing = TRUE;
    return 0;
}

void CImgStatic::HideImage()
{
    if (m_image) {
        KillTimer(kFrameTimer);
        m_image->Clear(0);
        m_playing = FALSE;
        m_image.reset();
    }
    if (m_hWnd) ShowWindow(SW_HIDE);
}

int CImgStatic::OnCreate(CREATESTRUCTW*)
{
    if (Default() == -1) return -1;
    if (!m_image) {
        m_image.reset(new (std::nothrow) CzImage(CZIMAGE_FORMAT_UNKNOWN));
        if (!m_image) return -1;
    }
    return 0;
}

void CImgStatic::OnDestroy()
{
    Default();
    if (m_image) {
        KillTimer(kFrameTimer);
        m_playing = FALSE;
        m_image.reset();
    }
}

BOOL CImgStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CImgStatic::OnTimer(UINT_PTR id)
{
    if (id == kFrameTimer && m_image) {
        long next = m_image->GetFrame() + 1;
        if (next >= m_image->GetNumFrames()) next = 0;
        // A frame the library could not keep leaves the picture as it is; the count moves on.
        if (const CzImage* frame = m_image->GetFrameImage(next)) {
            m_image->Copy(*frame, true, true, true);
            Invalidate(FALSE);
        }
        m_image->SetFrame(next);
        KillTimer(kFrameTimer);
        const std::uint32_t delay = std::max(m_image->GetFrameDelay(), kShortestDelay);
        SetTimer(kFrameTimer, delay * 10);
    }
    Default();
}

CRect CImgStatic::Placement(const CRect& client) const
{
    const int areaW = client.Width() - 2;
    const int areaH = client.Height() - 2;
    // Two pixels or less leave no room inside the frame (and no ratio to scale by).
    if (areaW <= 0 || areaH <= 0) return CRect();
    const int w = static_cast<int>(m_image->GetWidth());
    const int h = static_cast<int>(m_image->GetHeight());
    if (w <= areaW && h <= areaH) {
        const int x = client.left + 1 + (areaW - w) / 2;
        const int y = client.top + 1 + (areaH - h) / 2;
        return CRect(x, y, x + w, y + h);
    }
    const double rw = static_cast<double>(w) / areaW;
    const double rh = static_cast<double>(h) / areaH;
    if (rh < rw) {
        const int scaledH = static_cast<int>(h / rw);
        const int y = client.top + 1 + (areaH - scaledH) / 2;
        return CRect(client.left + 1, y, client.left + 1 + areaW, y + scaledH);
    }
    const int scaledW = static_cast<int>(w / rh);
    const int x = client.left + 1 + (areaW - scaledW) / 2;
    return CRect(x, client.top + 1, x + scaledW, client.top + 1 + areaH);
}

void CImgStatic::OnPaint()
{
    // The control sits where it was asked to show (a move to where it is repaints nothing).
    MoveWindow(m_imageRect.left, m_imageRect.top, m_imageRect.Width(), m_imageRect.Height(), TRUE);
    CPaintDC dc(this);
    if (!m_image || !m_playing) return;
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    const CRect place = Placement(client);

    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH field = CreateSolidBrush(m_backgroundColour);
    HPEN frame = CreatePen(PS_SOLID, 1, m_frameColour);
    HGDIOBJ oldBrush = SelectObject(mem, field);
    HGDIOBJ oldPen = SelectObject(mem, frame);
    Rectangle(mem, client.left, client.top, client.right, client.bottom);
    if (!place.IsRectEmpty()) m_image->Draw(mem, place.left, place.top, place.Width(), place.Height(), nullptr, false);
    BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBitmap);
    DeleteObject(frame);
    DeleteObject(field);
    DeleteObject(bitmap);
    DeleteDC(mem);
}
