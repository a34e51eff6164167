/*
 * Puts a skin picture under the system hot key control by answering WM_ERASEBKGND and WM_NCPAINT,
 * while the base class keeps the keys and the text. Both branches take the image from Picture()
 * and the stretching choice from the stored resize flag, so frame and client show parts of one
 * picture. Whatever changes Picture()'s answer, new images or WM_ENABLE, must invalidate the
 * window together with its frame.
 */
#include "skinui/skinkit/skin_hot_key_ctrl.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_messages.h"

namespace SkinKit {

struct CSkinHotKeyCtrl::State {
    HBITMAP images[2] = {};  // normal, disabled
    WPARAM crosses = 0;
};

CSkinHotKeyCtrl::CSkinHotKeyCtrl() : m_state(std::make_unique<State>()) { }

CSkinHotKeyCtrl::~CSkinHotKeyCtrl()
{
    // The window goes before the pictures it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

void CSkinHotKeyCtrl::SetBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->images[0], normal);
    ReplaceBitmap(m_state->images[1], disabled);
    // Before the window exists the images are only stored; its first paint picks them up.
    if (!m_hWnd) return;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CSkinHotKeyCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->images[0];
    if (disabled) *disabled = m_state->images[1];
}

BOOL CSkinHotKeyCtrl::CrossesResizingPoint() const { return m_state->crosses ? TRUE : FALSE; }

HBITMAP CSkinHotKeyCtrl::Picture() const
{
    const State& s = *m_state;
    // A disabled field without a disabled image keeps the normal one.
    return !IsWindowEnabled() && s.images[1] ? s.images[1] : s.images[0];
}

LRESULT CSkinHotKeyCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_ERASEBKGND: {
        if (!s.images[0]) break;
        // The client shows the picture from the frame's inner corner on.
        RECT client{};
        GetClientRect(&client);
        // With the client's corner at (2, 2) and a 96 x 16 client, the part drawn is (2, 2)-(98,
        // 18).
        const POINT origin = ClientOriginInWindow(this);
        DrawWindowPicturePart(reinterpret_cast<HDC>(wParam), 0, 0,
                              RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}, Picture(),
                              this, s.crosses != 0);
        return 1;
    }
    case WM_NCPAINT: {
        if (!s.images[0]) break;
        HDC dc = ::GetWindowDC(m_hWnd);
        if (!dc) return 0;
        RECT window{};
        GetWindowRect(&window);
        DrawWindowPicturePart(dc, 0, 0, RECT{0, 0, window.right - window.left, window.bottom - window.top}, Picture(),
                              this, s.crosses != 0);
        ::ReleaseDC(m_hWnd, dc);
        return 0;
    }
    // Only stored here; the next paint uses it.
    case WM_SET_CROSSES_RESIZING_POINT: s.crosses = wParam; return 0;
    case WM_ENABLE: {
        // The frame shows the state's picture too.
        const LRESULT r = CHotKeyCtrl::WindowProc(message, wParam, lParam);
        // The base call may have ended the window, hence the test.
        if (IsWindow(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return r;
    }
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CHotKeyCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
