#include "skinui/small_controls_demo.h"

#include "platform/ui/controls/hotkey.h"
#include "skinui/skinkit/skin_factory.h"

#include <algorithm>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFieldBorder = RGB(122, 150, 190);
constexpr COLORREF kFieldBorderDisabled = RGB(170, 170, 170);
constexpr COLORREF kFieldDisabled = RGB(236, 236, 236);
constexpr COLORREF kChannel = RGB(214, 222, 236);
constexpr COLORREF kChannelBorder = RGB(132, 148, 174);
constexpr COLORREF kMark = RGB(74, 128, 204);
constexpr COLORREF kMarkBorder = RGB(40, 86, 150);
constexpr COLORREF kMarkDisabled = RGB(170, 176, 188);
constexpr COLORREF kChannelDisabled = RGB(226, 226, 226);
constexpr COLORREF kProgressFace = RGB(236, 240, 248);

constexpr int kRowHeight = 22;
constexpr int kRowGap = 12;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// A picture of width x height drawn by `draw` on a memory context; null when it cannot be made.
template <typename Draw>
HBITMAP Drawn(int width, int height, Draw draw)
{
    HBITMAP picture = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!picture || !dc) {
        if (picture) DeleteObject(picture);
        if (dc) DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, picture);
    draw(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

// A text field: white (grey when disabled) inside a one-pixel border.
HBITMAP Field(int width, int height, bool disabled)
{
    return Drawn(width, height, [&](HDC dc) {
        Fill(dc, 0, 0, width, height, disabled ? kFieldDisabled : kWhite);
        Frame(dc, 0, 0, width, height, disabled ? kFieldBorderDisabled : kFieldBorder);
    });
}

// A channel 4 pixels high across the middle of a picture of the demo's background colour; the
// mark pictures are the channel filled.
HBITMAP Channel(int width, int height, COLORREF face, COLORREF border, COLORREF background)
{
    return Drawn(width, height, [&](HDC dc) {
        Fill(dc, 0, 0, width, height, background);
        const int middle = height / 2;
        Fill(dc, 0, middle - 2, width, middle + 2, face);
        Frame(dc, 0, middle - 2, width, middle + 2, border);
    });
}

// Both arrows of the spin, one above the other: `face` buttons with a dark triangle each.
HBITMAP Arrows(int width, int height, COLORREF face, COLORREF border)
{
    return Drawn(width, height, [&](HDC dc) {
        const int half = height / 2;
        for (int part = 0; part < 2; ++part) {
            const int top = part * half;
            const int bottom = part == 0 ? half : height;
            Fill(dc, 0, top, width, bottom, face);
            Frame(dc, 0, top, width, bottom, border);
            const int cx = width / 2;
            const int cy = (top + bottom) / 2;
            for (int i = 0; i < 3; ++i) {
                // Up: narrow at the top; down: narrow at the bottom.
                const int y = part == 0 ? cy - 1 + i : cy + 1 - i;
                Fill(dc, cx - i, y, cx + i + 1, y + 1, RGB(40, 60, 90));
            }
        }
    });
}

}  // namespace

CSmallControlsDemo::CSmallControlsDemo() = default;

CSmallControlsDemo::~CSmallControlsDemo()
{
    // The controls go before the font they show.
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_sliderEx, &m_slider, &m_spin, &m_edit, &m_progress, &m_hotKey, &m_address}) {
        if (control->GetSafeHwnd()) control->DestroyWindow();
    }
    if (m_font) DeleteObject(m_font);
}

BOOL CSmallControlsDemo::Build(CWnd* parent, const CRect& area, COLORREF background)
{
    if (!parent || area.Width() < kLeastWidth || area.Height() < kLeastHeight) return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfCharSet = GB2312_CHARSET;
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);

    const int left = area.left;
    const int width = std::min(area.Width(), 240);
    int top = area.top;
    auto row = [&](int w, int h = kRowHeight) {
        const CRect r(left, top, left + w, top + h);
        top += h + kRowGap;
        return r;
    };
    auto file = [](const char16_t* name) { return SkinKit::LoadSkinImage(name); };

    // The self-drawn slider: the channel filled by the mark up to the thumb.
    const CRect sliderEx = row(width);
    if (!m_sliderEx.Create(WS_VISIBLE, sliderEx, parent, kSliderExId)) return FALSE;
    m_sliderEx.SetBitmaps(Channel(width, kRowHeight, kChannel, kChannelBorder, background),
                          Channel(width, kRowHeight, kMark, kMarkBorder, background),
                          Channel(width, kRowHeight, kMarkDisabled, kChannelBorder, background),
                          Channel(width, kRowHeight, kChannelDisabled, kFieldBorderDisabled, background));
    HBITMAP thumb = file(u"ctl_thumb_n.bmp");
    if (thumb) {
        m_sliderEx.SetThumbBitmaps(thumb, file(u"ctl_thumb_h.bmp"), file(u"ctl_thumb_s.bmp"), file(u"ctl_thumb_d.bmp"));
    }
    m_sliderEx.SetUseMark(TRUE);
    m_sliderEx.EnableToolTip(TRUE);
    m_sliderEx.SetPos(60);

    // The trackbar with the skinned channel (its own thumb).
    const CRect slider = row(width);
    if (!m_slider.Create(WS_VISIBLE | WS_TABSTOP | TBS_HORZ, slider, parent, kSliderId)) return FALSE;
    m_slider.SetBitmaps(Channel(width, kRowHeight, kChannel, kChannelBorder, background),
                        Channel(width, kRowHeight, kChannelDisabled, kFieldBorderDisabled, background));
    m_slider.SetRange(0, 10, TRUE);
    m_slider.SetPos(3);

    // A number edit with the spin on its right.
    const CRect edit = row(std::min(width, 100));
    if (!m_edit.Create(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, edit, parent, kEditId)) return FALSE;
    m_edit.SetFont(m_font, FALSE);
    m_edit.SetMargins(4, 3);
    if (!m_spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                       CRect(0, 0, 16, kRowHeight), parent, kSpinId)) {
        return FALSE;
    }
    m_spin.SetBuddy(&m_edit);
    m_spin.SetRange(0, 99);
    m_spin.SetPos(5);
    // The edit's picture at the width the spin left it.
    CRect client;
    m_edit.GetClientRect(&client);
    m_edit.SetBitmaps(Field(client.Width(), client.Height(), false), nullptr, nullptr,
                      Field(client.Width(), client.Height(), true));
    m_spin.GetClientRect(&client);
    const int spinW = std::max<int>(client.Width(), 1);
    const int spinH = std::max<int>(client.Height(), 2);
    m_spin.SetBitmaps(Arrows(spinW, spinH, RGB(222, 230, 244), kFieldBorder),
                      Arrows(spinW, spinH, RGB(236, 242, 252), RGB(90, 130, 200)),
                      Arrows(spinW, spinH, RGB(180, 196, 224), kMarkBorder),
                      Arrows(spinW, spinH, kFieldDisabled, kFieldBorderDisabled));

    // The progress bar at 50 %, with its text.
    const CRect progress = row(width, 18);
    if (!m_progress.Create(WS_VISIBLE, progress, parent, kProgressId)) return FALSE;
    // Its picture covers the whole window: the frame is drawn from it too.
    const int pw = progress.Width();
    const int ph = progress.Height();
    m_progress.SetBitmaps(Drawn(pw, ph,
                                [&](HDC dc) {
                                    Fill(dc, 0, 0, pw, ph, kProgressFace);
                                    Frame(dc, 0, 0, pw, ph, kFieldBorder);
                                }),
                          Field(pw, ph, true));
    m_progress.SetBarBitmaps(file(u"ctl_progress_bar.bmp"), file(u"ctl_progress_bar.bmp"));
    m_progress.SetShowText(TRUE);
    m_progress.SetTextFont(SkinKit::CSkinProgressCtrl::kEnabled, m_font);
    m_progress.SetPos(50);

    // The hot key, Ctrl + Alt + A.
    const CRect hotKey = row(width);
    if (!m_hotKey.Create(WS_VISIBLE | WS_TABSTOP, hotKey, parent, kHotKeyId)) return FALSE;
    m_hotKey.SetFont(m_font, FALSE);
    m_hotKey.SetBitmaps(Field(width, kRowHeight, false), Field(width, kRowHeight, true));
    m_hotKey.SetHotKey('A', HOTKEYF_CONTROL | HOTKEYF_ALT);

    // The IP address field, 127.0.0.1.
    const CRect address = row(std::min(width, 160));
    if (!m_address.Create(WS_VISIBLE | WS_TABSTOP, address, parent, kAddressId)) return FALSE;
    m_address.SetFont(m_font, FALSE);
    m_address.SetBitmaps(Field(address.Width(), kRowHeight, false), Field(address.Width(), kRowHeight, true));
    m_address.SetAddress(127, 0, 0, 1);
    return TRUE;
}
