#include "skinui/skinkit/skin_ip_address_ctrl.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"

#include <algorithm>

namespace SkinKit {

namespace {
// The fields' brushes are laid this far up and left (CSkinEdit in an IP address control), so each
// field's part reaches this far past the field.
constexpr int kFieldBrushShift = 2;
}  // namespace

struct CSkinIPAddressCtrl::State {
    CSkinEdit fields[kFields];
    HBITMAP images[2] = {};  // normal, disabled
    HBRUSH brush = nullptr;  // the client's part of the picture, for the control's own colour request
};

BEGIN_MESSAGE_MAP(CSkinIPAddressCtrl, CIPAddressCtrl)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CSkinIPAddressCtrl::CSkinIPAddressCtrl() : m_state(std::make_unique<State>()) { }

CSkinIPAddressCtrl::~CSkinIPAddressCtrl()
{
    // The window goes first (its WM_DESTROY lets the field objects go); then each holder deletes
    // its own pictures: the control here, every field in its own destructor.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    ReleaseFields();
    if (m_state->brush) DeleteObject(m_state->brush);
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

CSkinEdit& CSkinIPAddressCtrl::Field(int index) { return m_state->fields[std::clamp(index, 0, kFields - 1)]; }

void CSkinIPAddressCtrl::ReleaseFields()
{
    for (CSkinEdit& field : m_state->fields) {
        if (field.GetSafeHwnd()) field.UnsubclassWindow();
    }
}

void CSkinIPAddressCtrl::SetBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->images[0], normal);
    ReplaceBitmap(m_state->images[1], disabled);
    GiveFieldsTheirParts();
    if (!m_hWnd) return;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CSkinIPAddressCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->images[0];
    if (disabled) *disabled = m_state->images[1];
}

HBITMAP CSkinIPAddressCtrl::Picture() const
{
    const State& s = *m_state;
    return !IsWindowEnabled() && s.images[1] ? s.images[1] : s.images[0];
}

void CSkinIPAddressCtrl::GiveFieldsTheirParts()
{
    State& s = *m_state;
    if (!m_hWnd) return;
    RECT window{};
    GetWindowRect(&window);
    const POINT point = ParentResizingPoint(this);
    HBITMAP fitted[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (s.images[i])
            CreateResizedBitmap(s.images[i], &fitted[i], point.x, point.y, window.right - window.left,
                                window.bottom - window.top);
    }
    for (CSkinEdit& field : s.fields) {
        if (!field.GetSafeHwnd()) continue;
        // The field at (x, y) of the client, whose brush is laid two pixels up and left, shows the
        // picture's pixel (x + 2, y + 2) at its (0, 0): the one under it, the client starting two
        // pixels into the picture.
        const RECT r = RectInParent(&field);
        const int w = r.right - r.left + kFieldBrushShift;
        const int h = r.bottom - r.top + kFieldBrushShift;
        HBITMAP parts[2] = {};
        for (int i = 0; i < 2; ++i) {
            if (fitted[i]) CopyBitmapPart(fitted[i], &parts[i], r.left, r.top, w, h);
        }
        field.SetBitmaps(parts[0], nullptr, nullptr, parts[1]);
    }
    for (HBITMAP f : fitted)
        if (f) DeleteObject(f);
}

HBRUSH CSkinIPAddressCtrl::CtlColor(CDC* dc, UINT)
{
    State& s = *m_state;
    HBITMAP picture = Picture();
    RECT client{};
    GetClientRect(&client);
    if (!picture || client.right < 1 || client.bottom < 1) return nullptr;
    HBITMAP part = CreateCompatibleBitmap(nullptr, client.right, client.bottom);
    if (!part) return nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ was = SelectObject(mem, part);
    FillSolidRect(mem, &client, GetSysColor(COLOR_WINDOW));
    const POINT origin = ClientOriginInWindow(this);
    DrawWindowPicturePart(mem, 0, 0, RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom},
                          picture, this, true);
    SelectObject(mem, was);
    DeleteDC(mem);
    if (s.brush) DeleteObject(s.brush);
    s.brush = CreatePatternBrush(part);
    DeleteObject(part);
    SetBrushOrgEx(dc->GetSafeHdc(), 0, 0, nullptr);
    return s.brush;
}

LRESULT CSkinIPAddressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CIPAddressCtrl::WindowProc(message, wParam, lParam);
        if (r == -1) return r;
        // The fields are the first child and its next siblings, in order.
        HWND child = ::GetWindow(m_hWnd, GW_CHILD);
        for (CSkinEdit& field : s.fields) {
            if (!child) break;
            field.SubclassWindow(child);
            child = ::GetWindow(child, GW_HWNDNEXT);
        }
        return r;
    }
    case WM_NCPAINT: {
        if (!s.images[0]) break;
        HDC dc = ::GetWindowDC(m_hWnd);
        if (!dc) return 1;
        RECT window{};
        GetWindowRect(&window);
        DrawWindowPicturePart(dc, 0, 0, RECT{0, 0, window.right - window.left, window.bottom - window.top}, Picture(),
                              this, true);
        ::ReleaseDC(m_hWnd, dc);
        return 1;
    }
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
        // The fields go with the control's window; their objects stay the control's, without them.
        ReleaseFields();
        break;
    case WM_ENABLE: {
        // The frame shows the state's picture too.
        const LRESULT r = CIPAddressCtrl::WindowProc(message, wParam, lParam);
        if (IsWindow(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return r;
    }
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CIPAddressCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
