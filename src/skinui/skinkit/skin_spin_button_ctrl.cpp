/*
 * Keeps two facts, the arrow half under the pointer and the half that was pressed, and paints both
 * arrows from them. Mouse messages update these facts and ask for a repaint, then go on to the
 * system up-down, which does the counting. Once a normal picture is set the painting here replaces
 * the system's; without one the control still tracks the pointer but paints as usual.
 */
#include "skinui/skinkit/skin_spin_button_ctrl.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"

namespace SkinKit {

struct CSkinSpinButtonCtrl::State {
    int hot = kNoPart;
    // Stays set while a held pointer wanders off the arrow, so the pushed look comes back when the
    // pointer does.
    int pressed = kNoPart;
    bool horizontal = false;
    HBITMAP images[4] = {};  // normal, highlighted, pushed, disabled
};

CSkinSpinButtonCtrl::CSkinSpinButtonCtrl() : m_state(std::make_unique<State>()) { }

CSkinSpinButtonCtrl::~CSkinSpinButtonCtrl()
{
    // The window goes before the pictures it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

void CSkinSpinButtonCtrl::SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    HBITMAP next[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i) ReplaceBitmap(m_state->images[i], next[i]);
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinSpinButtonCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    HBITMAP* out[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = m_state->images[i];
}

int CSkinSpinButtonCtrl::PartAt(POINT p) const
{
    RECT client{};
    GetClientRect(&client);
    // Points outside the client belong to no arrow; a captured mouse reports them too. With
    // UDS_HORZ and a width of 17 the halves meet at 8: x 0 to 7 is the first arrow, 8 to 16 the
    // second.
    if (p.x < 0 || p.y < 0 || p.x >= client.right || p.y >= client.bottom) return kNoPart;
    if (m_state->horizontal) return p.x < client.right / 2 ? kFirstArrow : kSecondArrow;
    return p.y < client.bottom / 2 ? kFirstArrow : kSecondArrow;
}

void CSkinSpinButtonCtrl::FollowPointer(int part)
{
    State& s = *m_state;
    // TME_LEAVE yields one WM_MOUSELEAVE and is then spent, so it is asked for again at each
    // entry. The test needs the old hot part and so comes before the update below.
    if (s.hot == kNoPart && part != kNoPart) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
    }
    if (part == s.hot) return;
    s.hot = part;
    Invalidate(TRUE);
}

void CSkinSpinButtonCtrl::Paint()
{
    const State& s = *m_state;
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    if (w < 1 || h < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), w, h);
    if (!mem || !picture) {
        if (mem) DeleteDC(mem);
        if (picture) DeleteObject(picture);
        return;
    }
    HGDIOBJ old = SelectObject(mem, picture);
    // A half whose picture cannot be fitted is skipped in the loop and shows this ground.
    FillSolidRect(mem, &client, GetSysColor(COLOR_BTNFACE));
    const POINT point = ParentResizingPoint(this);
    for (int part : {kFirstArrow, kSecondArrow}) {
        const RECT half = s.horizontal ? (part == kFirstArrow ? RECT{0, 0, w / 2, h} : RECT{w / 2, 0, w, h})
                                       : (part == kFirstArrow ? RECT{0, 0, w, h / 2} : RECT{0, h / 2, w, h});
        int look = 0;
        // Pushed needs both facts. With the first arrow held and the pointer moved onto the
        // second, the first gets look 0 and the second look 1.
        if (s.hot == part) look = s.pressed == part ? 2 : 1;
        HBITMAP image = s.images[look] ? s.images[look] : s.images[0];
        HBITMAP fitted = nullptr;
        if (!image || CreateResizedBitmap(image, &fitted, point.x, point.y, w, h) != 0) continue;
        HDC src = CreateCompatibleDC(mem);
        HGDIOBJ was = SelectObject(src, fitted);
        // The picture was fitted to the whole control, so the half's coordinates serve as source
        // and target alike.
        BitBlt(mem, half.left, half.top, half.right - half.left, half.bottom - half.top, src, half.left, half.top,
               SRCCOPY);
        SelectObject(src, was);
        DeleteDC(src);
        DeleteObject(fitted);
    }
    BitBlt(dc.GetSafeHdc(), 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

LRESULT CSkinSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CSpinButtonCtrl::WindowProc(message, wParam, lParam);
        // Read once, at creation; PartAt and Paint take the direction from this copy.
        s.horizontal = (GetStyle() & UDS_HORZ) != 0;
        return r;
    }
    case WM_PAINT:
        // Without a normal picture the up-down paints itself.
        if (!s.images[0] || wParam) break;
        Paint();
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
        // The picture follows the pointer, out of the arrows too (a held arrow stops counting
        // there and no longer looks pushed).
        FollowPointer(PartAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        break;
    case WM_MOUSELEAVE:
        s.hot = kNoPart;
        Invalidate(TRUE);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        s.pressed = PartAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // A press may come without a move before it, so the hot part is brought up to date here.
        // The repaint is asked for separately because hot may not have changed.
        FollowPointer(s.pressed);
        Invalidate(TRUE);
        break;
    case WM_LBUTTONUP:
        s.pressed = kNoPart;
        Invalidate(TRUE);
        break;
    case WM_CAPTURECHANGED:
        // The up-down has stopped counting.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd && s.pressed != kNoPart) {
            s.pressed = kNoPart;
            Invalidate(TRUE);
        }
        break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CSpinButtonCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
