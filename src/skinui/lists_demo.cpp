// The lists demo: its list, the bar beside it, the skin picture they show, and their layout.
#include "skinui/lists_demo.h"

#include "skinui/demo_build.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_factory.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kMargin = 10;
constexpr int kBarWidth = 16;
constexpr int kIconSize = 16;
// Where the bar's down arrow starts in the skin's groove pictures.
constexpr POINT kArrow2Source{0, 75};

// Members' nicknames, states and their icons (green online, amber away, red busy, blue on video).
constexpr const char16_t* kNames[] = {u"小明", u"阿花", u"大熊", u"星星", u"月亮", u"海风", u"白云", u"青松"};
constexpr const char16_t* kStates[] = {u"在线", u"离开", u"忙碌", u"视频中"};
constexpr COLORREF kStateColours[] = {RGB(40, 170, 70), RGB(230, 160, 30), RGB(210, 50, 50), RGB(40, 110, 220)};
constexpr COLORREF kIconKey = RGB(255, 0, 255);

// Four round icons side by side, magenta around them.
HBITMAP IconStrip()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, kIconSize * 4, kIconSize);
    HGDIOBJ old = SelectObject(dc, strip);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                const int d = dx * dx + dy * dy;
                COLORREF c = kIconKey;
                if (d <= 13 * 13) c = kStateColours[i];
                if (d <= 13 * 13 && d > 10 * 10) c = RGB(255, 255, 255);
                if (d <= 5 * 5 && dx < 0 && dy < 0) c = RGB(250, 250, 250);
                SetPixel(dc, i * kIconSize + x, y, c);
            }
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

}  // namespace

// ---- the list --------------------------------------------------------------------------------------------

LRESULT CListsDemo::DemoList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CSkinListCtrl::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_VSCROLL:
    case WM_SIZE:
        if (onScrolled && GetSafeHwnd()) onScrolled();
        break;
    default: break;
    }
    return r;
}

// ---- the demo --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CListsDemo, CSkinWnd)
ON_MESSAGE(WM_VSCROLL, OnBarScroll)
END_MESSAGE_MAP()

CListsDemo::CListsDemo() = default;

CListsDemo::~CListsDemo()
{
    // The windows are gone by now: what they used can go.
    if (m_icons) ImageList_Destroy(m_icons);
    if (m_font) DeleteObject(m_font);
    if (m_picture) DeleteObject(m_picture);
}

BOOL CListsDemo::Build(CWnd* parent)
{
    if (!parent || !Create(parent, kDemoId)) return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfCharSet = GB2312_CHARSET;
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);
    SetFont(m_font, FALSE);
    if (!m_frame.Create(this, kFrameId) || !BuildList()) return FALSE;
    if (!m_bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(), this, kBarId)) return FALSE;
    auto file = [](const char16_t* name) { return SkinKit::LoadSkinImage(name); };
    m_bar.SetThumbBitmaps(file(u"ctl_sb_thumb_n.bmp"), file(u"ctl_sb_thumb_h.bmp"), file(u"ctl_sb_thumb_s.bmp"),
                          file(u"ctl_sb_thumb_d.bmp"));
    m_bar.SetBkBitmaps(file(u"ctl_sb_groove_n.bmp"), file(u"ctl_sb_groove_h.bmp"), file(u"ctl_sb_groove_s.bmp"),
                       file(u"ctl_sb_groove_d.bmp"));
    m_bar.m_arrow2Source = kArrow2Source;
    m_list.onScrolled = [this] { MirrorBar(); };

    CRect area;
    parent->GetClientRect(&area);
    MoveWindow(&area);
    AddSmallControls(CRect(kMargin + kListWidth + kMargin, kMargin, area.right - kMargin, area.bottom - kMargin));
    return TRUE;
}

BOOL CListsDemo::BuildList()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
    if (!m_list.Create(style, CRect(0, 0, 100, 100), &m_frame, kListId)) return FALSE;
    m_list.SetFont(m_font, FALSE);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    auto file = [](const char16_t* name) { return SkinKit::LoadSkinImage(name); };
    m_list.GetSkinHeader().SetBitmaps(file(u"ctl_header_n.bmp"), file(u"ctl_header_h.bmp"), file(u"ctl_header_s.bmp"),
                                      file(u"ctl_header_d.bmp"), file(u"ctl_header_sep.bmp"));
    m_icons = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 4, 0);
    HBITMAP strip = IconStrip();
    ImageList_AddMasked(m_icons, strip, kIconKey);
    DeleteObject(strip);
    m_list.SetImageList(m_icons, LVSIL_SMALL);
    m_list.InsertColumn(0, u"昵称", LVCFMT_LEFT, 150);
    m_list.InsertColumn(1, u"号码", LVCFMT_RIGHT, 90);
    m_list.InsertColumn(2, u"状态", LVCFMT_LEFT, 100);
    for (int i = 0; i < kRows; ++i) {
        const int state = (i * 7 + i / 3) % 4;
        const std::u16string name = kNames[i % 8] + plat::Utf8ToUtf16(std::to_string(i + 1));
        const int row = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, name.c_str(), 0, 0, state, i);
        m_list.SetItemText(row, 1, plat::Utf8ToUtf16(std::to_string(100000 + i * 37)).c_str());
        m_list.SetItemText(row, 2, kStates[state]);
    }
    return TRUE;
}

void CListsDemo::AddSmallControls(const CRect& area)
{
    // The right-hand column holds the small skinned controls: a SLIDEREX with its mark and thumb, a
    // SLIDER, a spin on an edit, a progress bar at 50%, a hot key and an IP field. The sliders'
    // pictures blend into the pale wash the demo paints behind them. A column too small for them
    // stays empty: the list is the demo's main part.
    m_small.Build(this, area, RGB(226, 236, 248));
}

void CListsDemo::OnDraw(CDC* dc, const CRect& clip)
{
    if (!m_picture) return;
    HDC src = CreateCompatibleDC(dc->GetSafeHdc());
    HGDIOBJ old = SelectObject(src, m_picture);
    BitBlt(dc->GetSafeHdc(), clip.left, clip.top, clip.Width(), clip.Height(), src, clip.left, clip.top, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
}

void CListsDemo::OnLayout()
{
    if (!m_list.GetSafeHwnd() || !m_bar.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int height = std::max(0, client.Height() - 2 * kMargin);
    const int width = kListWidth - kBarWidth - 2;
    m_frame.MoveWindow(kMargin, kMargin, width, height);
    // The list's own bar lies beyond the frame's right edge, out of sight.
    m_list.MoveWindow(0, 0, width + GetSystemMetrics(SM_CXVSCROLL), height);
    m_list.SetColumnWidth(2, std::max(40, width - 150 - 90));
    const int headerHeight = m_list.GetSkinHeader().GetHeight();
    m_bar.MoveWindow(kMargin + width + 2, kMargin + headerHeight, kBarWidth, std::max(0, height - headerHeight));
    // The small controls keep the places AddSmallControls gave them.
    Repaint();
    MirrorBar();
}

void CListsDemo::Repaint()
{
    CRect client;
    GetClientRect(&client);
    if (m_picture) DeleteObject(m_picture);
    m_picture = nullptr;
    if (client.Width() < 1 || client.Height() < 1) return;
    // The skin picture: a pale blue wash with a fine grid, so it shows where the list lets it through.
    HDC dc = CreateCompatibleDC(nullptr);
    m_picture = CreateCompatibleBitmap(nullptr, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(dc, m_picture);
    for (int y = 0; y < client.Height(); ++y) {
        const int t = y * 255 / std::max(1, client.Height() - 1);
        RECT line{0, y, client.Width(), y + 1};
        FillSolidRect(dc, &line, RGB(214 + t * 34 / 255, 228 + t * 22 / 255, 246 + t * 8 / 255));
        if (y % 12 == 0) FillSolidRect(dc, &line, RGB(196, 214, 238));
    }
    for (int x = 0; x < client.Width(); x += 12) {
        RECT line{x, 0, x + 1, client.Height()};
        FillSolidRect(dc, &line, RGB(200, 218, 240));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // The list shows its part of the picture.
    RECT listClient{};
    m_list.GetClientRect(&listClient);
    HBITMAP part = nullptr;
    if (SkinKit::CopyBitmapPart(m_picture, &part, kMargin, kMargin, listClient.right, listClient.bottom) == 0)
        m_list.SetBkBitmaps(part, nullptr);
    Invalidate(FALSE);
}

void CListsDemo::MirrorBar()
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(m_list.GetSafeHwnd(), SB_VERT, &si)) si = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    const SCROLLINFO& now = m_bar.GetScrollInfo();
    if (si.nMin == now.nMin && si.nMax == now.nMax && si.nPage == now.nPage && si.nPos == now.nPos) return;
    m_bar.SetScrollInfo(si);
}

LRESULT CListsDemo::OnBarScroll(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(lParam) != m_bar.GetSafeHwnd()) return Default();
    // The bar's actions scroll the list as its own bar's would; a drag places it at once.
    WORD code = LOWORD(wParam);
    if (code == SB_THUMBTRACK) code = SB_THUMBPOSITION;
    if (code != SB_ENDSCROLL) m_list.SendMessage(WM_VSCROLL, MAKEWPARAM(code, HIWORD(wParam)), 0);
    MirrorBar();
    return 0;
}

void CListsDemo::PostNcDestroy() { delete this; }

CListsDemo* BuildListsDemo(HWND parent) { return BuildDemoWindow<CListsDemo>(parent); }
