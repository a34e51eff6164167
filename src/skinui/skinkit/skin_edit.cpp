#include "skinui/skinkit/skin_edit.h"

#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"

#include <algorithm>
#include <string_view>

namespace SkinKit {

namespace {
// A field of an IP address control lays its brush this far up and left, lined up with the
// control's picture, which starts under the control's frame.
constexpr int kAddressFieldShift = 2;

bool InAddressField(HWND edit)
{
    char16_t parentClass[32] = {};
    GetClassNameW(::GetParent(edit), parentClass, 32);
    return std::u16string_view(parentClass) == u"SysIPAddress32";
}
}  // namespace

struct CSkinEdit::State {
    int reserved = 0;
    COLORREF textColour = 0;
    COLORREF backgroundColour = RGB(255, 255, 255);
    int leftMargin = 0;
    int topMargin = 0;
    HBITMAP images[4] = {};
    HBRUSH brush = nullptr;
    int rightInset = 0;
    bool insetting = false;  // SetRightInset is sizing the window itself
    int pointFromParent = 1;
    int pointX = -1;
    int pointY = -1;
    std::u16string tag;
};

BEGIN_MESSAGE_MAP(CSkinEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CSkinEdit::CSkinEdit() : m_state(std::make_unique<State>()) { }

CSkinEdit::~CSkinEdit()
{
    // The window goes before the brush it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    if (m_state->brush) DeleteObject(m_state->brush);
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

int CSkinEdit::SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    ReplaceBitmap(m_state->images[0], normal);
    ReplaceBitmap(m_state->images[1], highlight);
    ReplaceBitmap(m_state->images[2], pushed);
    ReplaceBitmap(m_state->images[3], disabled);
    BuildBrush();
    return 1;
}

int CSkinEdit::GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->images[0];
    if (highlight) *highlight = m_state->images[1];
    if (pushed) *pushed = m_state->images[2];
    if (disabled) *disabled = m_state->images[3];
    return 1;
}

void CSkinEdit::SetMargins(int left, int top)
{
    m_state->leftMargin = left;
    m_state->topMargin = top;
    if (!m_hWnd) return;
    const DWORD style = GetStyle();
    const bool right = (style & ES_RIGHT) != 0;
    if (style & ES_MULTILINE) {
        RECT r{};
        GetClientRect(&r);
        r.top += top;
        if (right)
            r.right -= left;
        else
            r.left += left;
        SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    } else if (right) {
        SendMessage(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, left));
    } else {
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(left, 0));
    }
}

void CSkinEdit::SetRightInset(int pixels)
{
    m_state->rightInset = pixels;
    if (!m_hWnd) return;
    RECT r{};
    GetClientRect(&r);
    m_state->insetting = true;
    SetWindowPos(nullptr, 0, 0, std::max(0, r.right - pixels), r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_state->insetting = false;
}

void CSkinEdit::SetResizingPoint(bool fromParent, int x, int y)
{
    m_state->pointFromParent = fromParent ? 1 : 0;
    m_state->pointX = x;
    m_state->pointY = y;
}

void CSkinEdit::SetTextColor(COLORREF colour) { m_state->textColour = colour; }
void CSkinEdit::SetBackgroundColor(COLORREF colour) { m_state->backgroundColour = colour; }
void CSkinEdit::SetTag(const std::u16string& tag) { m_state->tag = tag; }
const std::u16string& CSkinEdit::Tag() const { return m_state->tag; }
HBRUSH CSkinEdit::Brush() const { return m_state->brush; }

void CSkinEdit::BuildBrush()
{
    State& s = *m_state;
    HBRUSH next = nullptr;
    RECT client{};
    if (m_hWnd) GetClientRect(&client);
    if (m_hWnd && s.images[0] && client.right > 0 && client.bottom > 0) {
        POINT point{s.pointX, s.pointY};
        if (s.pointFromParent) point = ParentResizingPoint(this);
        // The shifted brush of an address field reaches that far past the field: its picture does
        // too, so the field's last columns and rows show the picture rather than its start again.
        const int reach = InAddressField(m_hWnd) ? kAddressFieldShift : 0;
        HBITMAP picture = nullptr;
        if (CreateResizedBitmap(s.images[0], &picture, point.x, point.y, client.right + reach, client.bottom + reach) ==
            0) {
            next = CreatePatternBrush(picture);
            DeleteObject(picture);
        }
    }
    if (s.brush) DeleteObject(s.brush);
    s.brush = next;
    if (m_hWnd) Invalidate(TRUE);
}

HBRUSH CSkinEdit::CtlColor(CDC* dc, UINT)
{
    const State& s = *m_state;
    // Inside an IP address field the edit's brush lines up with the parent's picture.
    const int shift = InAddressField(m_hWnd) ? -kAddressFieldShift : 0;
    SetBrushOrgEx(dc->GetSafeHdc(), shift, shift, nullptr);
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(s.backgroundColour);
    dc->SetTextColor(s.textColour);
    return s.brush;
}

BOOL CSkinEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) Invalidate(TRUE);
    return CEdit::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CSkinEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        BuildBrush();
        return r;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: return WithRedrawOff(this, [&] { return CEdit::WindowProc(message, wParam, lParam); });
    case EM_SETSEL: {
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return r;
    }
    case WM_WINDOWPOSCHANGING:
        // The inset stays when the owner sizes the edit again (a combo box lays its edit out anew
        // on every resize).
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            pos && m_state->rightInset > 0 && !m_state->insetting && !(pos->flags & SWP_NOSIZE)) {
            pos->cx = std::max(0, pos->cx - m_state->rightInset);
        }
        break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
