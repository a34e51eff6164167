// The trees demo: its tree, tree list and thumbnail view, the pictures it draws, and their layout.
#include "skinui/trees_demo.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_factory.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kMargin = 10;
constexpr COLORREF kWash = RGB(226, 236, 248);

// The pictures' colours, one per picture's hue step.
COLORREF Hue(int index)
{
    // Around the colour wheel in kPictures steps, bright and not too pale.
    const int h = index * 360 / CTreesDemo::kPictures;
    const int x = 255 - std::abs((h / 60) % 2 * 255 - (h % 60) * 255 / 60) ;
    int r = 0, g = 0, b = 0;
    switch (h / 60) {
    case 0: r = 255, g = 255 - x; break;
    case 1: r = 255 - x, g = 255; break;
    case 2: g = 255, b = 255 - x; break;
    case 3: g = 255 - x, b = 255; break;
    case 4: r = 255 - x, b = 255; break;
    default: r = 255, b = 255 - x; break;
    }
    return RGB(40 + r * 200 / 255, 40 + g * 200 / 255, 40 + b * 200 / 255);
}

}  // namespace

CTreesDemo::CTreesDemo() = default;

CTreesDemo::~CTreesDemo()
{
    if (m_font) DeleteObject(m_font);
}

HBITMAP CTreesDemo::DrawPicture(int index)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(nullptr, kPictureWidth, kPictureHeight);
    HGDIOBJ old = SelectObject(dc, picture);
    const COLORREF colour = Hue(index);
    // A sky fading down to the picture's colour, a ground band and a sun whose place tells the index.
    for (int y = 0; y < kPictureHeight; ++y) {
        const int t = y * 255 / (kPictureHeight - 1);
        RECT line{0, y, kPictureWidth, y + 1};
        FillSolidRect(dc, &line,
                      RGB((255 * (255 - t) + GetRValue(colour) * t) / 255, (255 * (255 - t) + GetGValue(colour) * t) / 255,
                          (255 * (255 - t) + GetBValue(colour) * t) / 255));
    }
    RECT ground{0, kPictureHeight * 3 / 4, kPictureWidth, kPictureHeight};
    FillSolidRect(dc, &ground, RGB(GetRValue(colour) / 2, GetGValue(colour) / 2, GetBValue(colour) / 2));
    const int cx = 12 + (index % 8) * (kPictureWidth - 24) / 7;
    const int cy = 14 + (index / 8) * 6;
    for (int y = -9; y <= 9; ++y)
        for (int x = -9; x <= 9; ++x)
            if (x * x + y * y <= 81) SetPixel(dc, cx + x, cy + y, RGB(255, 220, 40));
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

BOOL CTreesDemo::Build(CWnd* parent)
{
    if (!parent || !Create(parent, kDemoId)) return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfCharSet = GB2312_CHARSET;
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);
    SetFont(m_font, FALSE);
    CRect area;
    parent->GetClientRect(&area);
    MoveWindow(&area);
    return TRUE;
}

void CTreesDemo::OnDraw(CDC* dc, const CRect& clip) { FillSolidRect(dc->GetSafeHdc(), &clip, kWash); }

void CTreesDemo::OnLayout() { }

void CTreesDemo::PostNcDestroy() { delete this; }

CTreesDemo* BuildTreesDemo(HWND parent)
{
    auto* demo = new CTreesDemo;
    if (!demo->Build(CWnd::FromHandle(parent))) {
        if (demo->GetSafeHwnd())
            demo->DestroyWindow();
        else
            delete demo;
        return nullptr;
    }
    return demo;
}
