/*
 * Draws a button from one bitmap, font, colour and alignment per look and follows the mouse to
 * choose the look. WindowProc maintains the hover and pressed flags and asks for repaints;
 * CurrentLook combines them with the enabled and checked state. Paint composes the picture
 * off-screen, where the parent may draw the whole button or, through DrawButtonText, just the
 * caption. Messages on which the system button would paint itself go through WithoutRedraw.
 */
#include "skinui/skinkit/skin_button.h"

#include "platform/base/ini.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>

namespace SkinKit {

struct CSkinButton::State {
    std::u16string sectionName;
    // Stored as given and not deleted by the setter or the destructor, so a font has to stay valid
    // for as long as the button may paint with it.
    HFONT fonts[kLookCount] = {};
    COLORREF colours[kLookCount] = {};
    int offsetX[kLookCount] = {};  // unchecked N, H, S, D then checked N, H, S, D
    int offsetY[kLookCount] = {};
    int hMode[kLookCount] = {};
    int vMode[kLookCount] = {};
    HBITMAP images[kLookCount] = {};
    int tabStop = 0;
    int endEllipsis = 0;
    // While a press is held this means that the mouse is inside the button, which WM_MOUSEMOVE
    // works out itself.
    int hover = 0;
    int pressed = 0;
    CToolTipCtrl tooltip;
    std::u16string tag;
};

namespace {

// Guards the per-look arrays: setters ignore an index outside the range, and getters answer null
// or 0.
bool ValidLook(int look) { return look >= 0 && look < kLookCount; }

}  // namespace

CSkinButton::CSkinButton() : m_state(std::make_unique<State>()) { }

CSkinButton::~CSkinButton()
{
    if (m_state->tooltip.GetSafeHwnd()) m_state->tooltip.DestroyWindow();
    // The images are the button's: they go with it.
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

void CSkinButton::SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    ReplaceLooks(kLookNormal, normal, highlight, pushed, disabled);
}

int CSkinButton::SetCheckedBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    ReplaceLooks(kLookCheckedNormal, normal, highlight, pushed, disabled);
    return 0;
}

void CSkinButton::ReplaceLooks(int first, HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    const HBITMAP next[4] = {normal, highlight, pushed, disabled};
    // The four pictures fill consecutive slots from first, in the order normal, highlight, pushed,
    // disabled. A null leaves that look without a background, and DrawButton then draws only the
    // text.
    for (int i = 0; i < 4; ++i) ReplaceBitmap(m_state->images[first + i], next[i]);
    if (m_hWnd) Invalidate(TRUE);
}

int CSkinButton::SetToolTips(const char16_t* text)
{
    // Without a window there is nothing to attach the tip to, so a text given before creation is
    // dropped although the result is 0 as well.
    if (!m_hWnd) return 0;
    if (!m_state->tooltip.GetSafeHwnd()) m_state->tooltip.Create(this, 0);
    m_state->tooltip.AddTool(this, text ? text : u"");
    return 0;
}

void CSkinButton::SetLookFont(int look, HFONT font)
{
    if (ValidLook(look)) m_state->fonts[look] = font;
}

void CSkinButton::SetLookTextColor(int look, COLORREF colour)
{
    if (ValidLook(look)) m_state->colours[look] = colour;
}

void CSkinButton::SetLookAlignment(int look, int horizontalMode, int verticalMode)
{
    if (!ValidLook(look)) return;
    m_state->hMode[look] = horizontalMode;
    m_state->vMode[look] = verticalMode;
}

void CSkinButton::SetTextOffset(int look, int horizontal, int vertical)
{
    if (!ValidLook(look)) return;
    m_state->offsetX[look] = horizontal;
    m_state->offsetY[look] = vertical;
}

void CSkinButton::SetEndEllipsis(BOOL on) { m_state->endEllipsis = on ? 1 : 0; }
void CSkinButton::SetTag(const std::u16string& tag) { m_state->tag = tag; }
const std::u16string& CSkinButton::Tag() const { return m_state->tag; }
HFONT CSkinButton::GetLookFont(int look) const { return ValidLook(look) ? m_state->fonts[look] : nullptr; }
// 0 is also black, so this answer alone doesn't reveal an invalid look.
COLORREF CSkinButton::GetLookTextColor(int look) const { return ValidLook(look) ? m_state->colours[look] : 0; }
HBITMAP CSkinButton::GetLookBitmap(int look) const { return ValidLook(look) ? m_state->images[look] : nullptr; }

BOOL CSkinButton::PreTranslateMessage(MSG* msg)
{
    // The tip control learns about the mouse only through relayed messages, so this comes before
    // the normal translation.
    if (m_state->tooltip.GetSafeHwnd()) m_state->tooltip.RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

int CSkinButton::CurrentLook() const
{
    const bool checked = SendMessage(BM_GETCHECK) == BST_CHECKED;
    // The physical button is asked as well as the flag, so a pressed flag left over from a release
    // that went elsewhere doesn't keep the pushed look.
    const bool leftDown = GetKeyState(VK_LBUTTON) < 0;
    int state;
    if (!IsWindowEnabled()) {
        state = kLookDisabled;
    } else if (!leftDown || !m_state->pressed) {
        state = m_state->hover ? kLookHighlight : kLookNormal;
    } else {
        // A press dragged off the button shows the highlight, not the normal look.
        state = m_state->hover ? kLookPushed : kLookHighlight;
    }
    // The checked looks follow the unchecked ones in the same order, four places on: a checked
    // button that is held down under the mouse gives kLookPushed + 4.
    return checked ? state + 4 : state;
}

void CSkinButton::DrawButton(CDC* dc)
{
    const State& s = *m_state;
    const std::u16string caption = GetWindowText();
    RECT client{};
    GetClientRect(&client);
    const int look = CurrentLook();

    // The background stretched around the parent's resize point, in the button's coordinates.
    if (HBITMAP image = s.images[look]) {
        const POINT point = ParentResizingPoint(this);
        DrawResizedBitmap(dc->GetSafeHdc(), client.right, client.bottom, image, point.x, point.y);
    }

    // Selected before any measuring, because the height of multi-line text depends on it. The old
    // font stays null when the look has none, and nothing is restored at the end.
    HGDIOBJ oldFont = s.fonts[look] ? dc->SelectObject(s.fonts[look]) : nullptr;
    dc->SetTextColor(s.colours[look]);

    const bool multiline = (GetStyle() & BS_MULTILINE) != 0;
    // DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE, which is why wrapped text is
    // measured and placed by hand below.
    UINT format = multiline ? DT_WORDBREAK : DT_SINGLELINE;
    RECT text = client;
    const int ox = s.offsetX[look];
    const int oy = s.offsetY[look];
    switch (s.hMode[look]) {
    case kAlignLeft: text.left += ox; break;
    case kAlignRight:
        text.right -= ox;
        format |= DT_RIGHT;
        break;
    default:  // DEFAULT and CENTER
        // Only the left side moves, so centred text shifts by half the offset: in a button 100
        // wide an offset of 10 moves the centre from 50 to 55.
        text.left += ox;
        format |= DT_CENTER;
        break;
    }
    auto measured = [&] {
        // DT_CALCRECT rewrites the rectangle it is given, so a copy protects the real one.
        RECT copy = text;
        dc->DrawText(caption, &copy, format | DT_CALCRECT);
        return copy.bottom - copy.top;
    };
    switch (s.vMode[look]) {
    case kAlignTop: text.top += oy; break;
    case kAlignBottom:
        text.bottom -= oy;
        if (multiline)
            text.top = text.bottom - measured();
        else
            format |= DT_BOTTOM;
        break;
    default:  // DEFAULT and CENTER
        // For wrapped text 20 high in a button 60 high with an offset of 10, the top becomes 10 +
        // (60 - 10 - 20) / 2 = 25.
        text.top += oy;
        if (multiline)
            text.top += (text.bottom - text.top - measured()) / 2;
        else
            format |= DT_VCENTER;
        break;
    }
    DrawButtonText(dc, &caption, &text, format);
    if (oldFont) dc->SelectObject(oldFont);

    if ((GetStyle() & WS_TABSTOP) && ::GetFocus() == m_hWnd && s.tabStop) DrawFocusRect(dc->GetSafeHdc(), &client);
}

void CSkinButton::DrawButtonText(CDC* dc, const std::u16string* text, RECT* rect, UINT format)
{
    NmDrawButtonText notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = NM_DRAWBUTTONTEXT;
    notify.dc = dc->GetSafeHdc();
    notify.rect = *rect;
    notify.format = format;
    // The parent is asked first, and a non-zero answer means that the caption is done. It receives
    // the format without the ellipsis flag, which is added only for the button's own drawing.
    if (::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify))) return;
    dc->SetBkMode(TRANSPARENT);
    if (m_state->endEllipsis) format |= DT_END_ELLIPSIS;
    dc->DrawText(text ? *text : std::u16string(), rect, format);
}

void CSkinButton::Paint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    // An empty client area has nothing to compose; the paint context above has validated the
    // window by then.
    if (client.right < 1 || client.bottom < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, picture);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID());
    item.hwndItem = m_hWnd;
    item.hDC = mem;
    item.rcItem = client;
    // The parent may paint the complete button into the memory context. Only an answer of 0 leads
    // to DrawButton.
    const LRESULT drawn = ::SendMessageW(::GetParent(m_hWnd), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(item.CtlID),
                                         reinterpret_cast<LPARAM>(&item));
    // The parent's handler may have destroyed the button, and then there is no look left to draw.
    if (!drawn && IsWindow(m_hWnd)) {
        CDC memDc(mem);
        DrawButton(&memDc);
    }
    // GetWindowRgn copies into a region that must already exist, hence the empty one; RGN_ERROR
    // means that the button has no region and needs no clipping.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = ::GetWindowRgn(m_hWnd, shape) != RGN_ERROR;
    if (shaped) SelectClipRgn(dc.GetSafeHdc(), shape);
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    if (shaped) SelectClipRgn(dc.GetSafeHdc(), nullptr);
    DeleteObject(shape);
    // The bitmap has to leave the context before either of them can be deleted properly.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

// Default processing with painting suppressed (the system would paint its own button), then one
// paint of the skinned look at once.
LRESULT CSkinButton::WithoutRedraw(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithRedrawOff(this, [&] { return CButton::WindowProc(message, wParam, lParam); });
}

void CSkinButton::TrackLeave()
{
    // A leave request is used up by the one WM_MOUSELEAVE it produces, so WindowProc renews it on
    // mouse moves.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&tme);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    // The parent hears of each mouse message before the button acts on it, with the message number
    // in the low word and the control id in the high word. Its handler may destroy the button, so
    // the window is checked before going on.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) {
        ::SendMessageW(::GetParent(m_hWnd), WM_CHILD_MOUSE_BUTTON,
                       MAKEWPARAM(static_cast<int>(message), GetDlgCtrlID()), lParam);
        if (!IsWindow(m_hWnd)) return 0;
    }
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CButton::WindowProc(message, wParam, lParam);
        if (r == -1) return r;
        // The focus rectangle is asked of the button's own skin section; without one there is
        // none (every button of this program).
        s.tabStop = s.sectionName.empty() ? 0
                                          : static_cast<int>(GetPrivateProfileIntW(s.sectionName.c_str(), u"IsTabStop",
                                                                                   0, GetSkinPath().c_str()));
        return 0;
    }
    case WM_PAINT:
        if (wParam) break;  // painting into a caller's context: the default does it
        Paint();
        // Paint has already validated the window through its CPaintDC, so the default handling
        // finds no area left to draw over the skinned picture.
        return CButton::WindowProc(message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        s.pressed = 1;
        UpdateWindow();
        TrackLeave();
        Invalidate(TRUE);
        break;
    case WM_LBUTTONUP: s.pressed = 0; break;
    case WM_MOUSEMOVE:
        if (s.pressed) {
            RECT client{};
            GetClientRect(&client);
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The right and bottom limits are exclusive: in a button 80 by 24, (79, 10) is inside
            // and (80, 10) is outside. A repaint follows only when this value changes.
            const int inside = p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
            if (inside != s.hover) {
                s.hover = inside;
                // The look changes with the flag (the system button's own state change is not
                // painted: every paint is ours).
                Invalidate(TRUE);
                UpdateWindow();
            }
        } else {
            if (!s.hover) {
                s.hover = 1;
                Invalidate(TRUE);
                UpdateWindow();
            }
            TrackLeave();
        }
        break;
    case WM_MOUSELEAVE:
        s.hover = 0;
        Invalidate(TRUE);
        break;
    // For these messages the system button may draw its new state directly, outside WM_PAINT,
    // which would put its own look over the skin.
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFOCUS: return WithoutRedraw(message, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT r = WithoutRedraw(message, wParam, lParam);
        // A press doesn't survive the loss of the focus, even if no button release is delivered.
        s.pressed = 0;
        return r;
    }
    // These only request a repaint; the default handling still supplies the answer.
    case WM_UPDATEUISTATE:
    case WM_MOUSEACTIVATE:
    case WM_GETDLGCODE:
    case WM_TIMER: Invalidate(TRUE); break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
