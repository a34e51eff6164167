/*
 * Draws a progress bar from pictures while the system control goes on keeping the position.
 * Setters store pictures, fonts and flags in one State record and, where a picture or the text
 * switch changes, ask for a repaint if the window exists. WindowProc then routes frame painting to
 * PaintFrame and client painting to Paint, which both read that record and cut their parts from
 * the same background. Without a normal background both messages go on to CProgressCtrl.
 */
#include "skinui/skinkit/skin_progress_ctrl.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <string>

namespace SkinKit {

// In each pair, index 0 is the normal state and index 1 the disabled one. The bitmaps are owned
// here; the fonts are only borrowed and must outlive their use in Paint.
struct CSkinProgressCtrl::State {
    bool showText = true;
    WPARAM crosses = 0;
    int barWidth = 0;
    POINT barPoint{0, 0};  // where the bar picture stretches
    HFONT fonts[2] = {};
    HBITMAP backgrounds[2] = {};  // normal, disabled
    HBITMAP bars[2] = {};         // normal, disabled
};

namespace {
// Every value other than kDisabled maps to slot 0, so an odd set number cannot index outside the
// two fonts.
int Set(int set) { return set == CSkinProgressCtrl::kDisabled ? 1 : 0; }
}  // namespace

CSkinProgressCtrl::CSkinProgressCtrl() : m_state(std::make_unique<State>()) { }

CSkinProgressCtrl::~CSkinProgressCtrl()
{
    // The window goes before the pictures it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    for (HBITMAP& image : m_state->backgrounds) ReplaceBitmap(image, nullptr);
    for (HBITMAP& image : m_state->bars) ReplaceBitmap(image, nullptr);
}

void CSkinProgressCtrl::SetBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->backgrounds[0], normal);
    ReplaceBitmap(m_state->backgrounds[1], disabled);
    // RDW_FRAME is needed because the background's edge lies in the non-client area, which a plain
    // Invalidate would not repaint.
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CSkinProgressCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->backgrounds[0];
    if (disabled) *disabled = m_state->backgrounds[1];
}

// The stretch point is the centre of the normal picture, halved in integers: a 9 by 5 picture
// gives (4, 2). Without a normal picture it is (0, 0). The disabled picture is drawn with the same
// point.
void CSkinProgressCtrl::SetBarBitmaps(HBITMAP normal, HBITMAP disabled)
{
    State& s = *m_state;
    ReplaceBitmap(s.bars[0], normal);
    ReplaceBitmap(s.bars[1], disabled);
    int w = 0, h = 0;
    if (normal) GetBitmapSize(normal, &w, &h);
    s.barWidth = w;
    s.barPoint = POINT{w / 2, h / 2};
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinProgressCtrl::GetBarBitmaps(HBITMAP* normal, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->bars[0];
    if (disabled) *disabled = m_state->bars[1];
}

void CSkinProgressCtrl::SetShowText(BOOL on)
{
    m_state->showText = on != FALSE;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CSkinProgressCtrl::GetShowText() const { return m_state->showText ? TRUE : FALSE; }
void CSkinProgressCtrl::SetTextFont(int set, HFONT font) { m_state->fonts[Set(set)] = font; }
HFONT CSkinProgressCtrl::GetTextFont(int set) const { return m_state->fonts[Set(set)]; }
BOOL CSkinProgressCtrl::CrossesResizingPoint() const { return m_state->crosses ? TRUE : FALSE; }

void CSkinProgressCtrl::PaintFrame()
{
    const State& s = *m_state;
    HBITMAP background = !IsWindowEnabled() && s.backgrounds[1] ? s.backgrounds[1] : s.backgrounds[0];
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc) return;
    RECT window{};
    GetWindowRect(&window);
    // The context draws on the frame only: the picture laid over the whole window leaves its
    // edge rows and columns there.
    const RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
    DrawWindowPicturePart(dc, 0, 0, whole, background, this, s.crosses != 0);
    ::ReleaseDC(m_hWnd, dc);
}

void CSkinProgressCtrl::Paint()
{
    const State& s = *m_state;
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    // The paint context already exists here, so its destructor ends the paint on an early return
    // too and the area does not stay invalid.
    if (w < 1 || h < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    if (!mem || !picture) {
        if (mem) DeleteDC(mem);
        if (picture) DeleteObject(picture);
        return;
    }
    HGDIOBJ old = SelectObject(mem, picture);
    FillSolidRect(mem, &client, GetSysColor(COLOR_BTNFACE));
    const bool disabled = !IsWindowEnabled();
    HBITMAP background = disabled && s.backgrounds[1] ? s.backgrounds[1] : s.backgrounds[0];
    // The client area's offset within the window selects the matching part of the background, so
    // it continues the frame without a seam. With a one-pixel frame and a 100 by 20 client, the
    // part is (1, 1, 101, 21).
    const POINT origin = ClientOriginInWindow(this);
    DrawWindowPicturePart(mem, 0, 0, RECT{origin.x, origin.y, origin.x + w, origin.y + h}, background, this,
                          s.crosses != 0);

    // The position as a percentage, whatever the range; outside 0..100 the bar is empty or full.
    const int percent = std::clamp(GetPos(), 0, 100);
    HBITMAP bar = disabled && s.bars[1] ? s.bars[1] : s.bars[0];
    int bw = 0, bh = 0;
    if (bar && GetBitmapSize(bar, &bw, &bh) == 0 && bw > 0 && bh > 0) {
        if (GetStyle() & PBS_VERTICAL) {
            // Division rounds down: a height of 40 at 25 percent fills 10 rows starting at y 30,
            // while a height of 20 at 4 percent fills none.
            const int filled = h * percent / 100;
            if (filled > 0) {
                HDC src = CreateCompatibleDC(mem);
                HGDIOBJ was = SelectObject(src, bar);
                StretchBlt(mem, 0, h - filled, w, filled, src, 0, 0, bw, 1, SRCCOPY);
                SelectObject(src, was);
                DeleteDC(src);
            }
        } else {
            const int filled = w * percent / 100;
            if (filled > 0) DrawResizedBitmapAt(mem, 0, 0, filled, h, bar, s.barPoint.x, s.barPoint.y);
        }
    }
    if (s.showText) {
        const std::u16string text = plat::Utf8ToUtf16(std::to_string(percent) + "%");
        // With neither font set, the text is drawn in the memory context's default font.
        HFONT font = disabled && s.fonts[1] ? s.fonts[1] : s.fonts[0];
        HGDIOBJ was = font ? SelectObject(mem, font) : nullptr;
        SetBkMode(mem, TRANSPARENT);
        RECT r = client;
        DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (was) SelectObject(mem, was);
    }
    BitBlt(dc.GetSafeHdc(), 0, 0, w, h, mem, 0, 0, SRCCOPY);
    // The picture must leave the context before deletion, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

LRESULT CSkinProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_NCPAINT:
        if (!s.backgrounds[0]) break;
        PaintFrame();
        return 1;
    case WM_PAINT:
        // A non-zero wParam goes to the base class, because Paint draws only through its own
        // CPaintDC.
        if (!s.backgrounds[0] || wParam) break;
        Paint();
        return 0;
    // Paint covers the whole client area in one copy, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SET_CROSSES_RESIZING_POINT: s.crosses = wParam; return 0;
    case WM_ENABLE: {
        // The frame shows the state's picture too.
        const LRESULT r = CProgressCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return r;
    }
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
