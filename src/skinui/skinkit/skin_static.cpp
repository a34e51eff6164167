/*
 * Draws a static completely in a memory picture: background image, then caption, then one copy to
 * the screen. The setters only store values, index 0 for the enabled and 1 for the disabled look,
 * and ask for no repaint. Paint offers the drawing to the parent first and reads the stored values
 * only when the parent declines and a normal image is set. WindowProc keeps the system static from
 * drawing around this path when the text changes.
 */
#include "skinui/skinkit/skin_static.h"

#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_messages.h"

namespace SkinKit {

struct CSkinStatic::State {
    int offsetX[2] = {};
    int offsetY[2] = {};
    int hMode[2] = {};
    int vMode[2] = {};
    int singleLine = 0;
    int pathEllipsis = 0;
    int endEllipsis = 0;
    HFONT fonts[2] = {};
    COLORREF colours[2] = {};
    CToolTipCtrl tooltip;
    HBITMAP images[2] = {};
};

namespace {
// Whatever is not kDisabled selects the enabled set, so a stray value cannot index past the two
// entries.
int Set(int set) { return set == CSkinStatic::kDisabled ? 1 : 0; }
}  // namespace

CSkinStatic::CSkinStatic() : m_state(std::make_unique<State>()) { }

CSkinStatic::~CSkinStatic()
{
    if (m_state->tooltip.GetSafeHwnd()) m_state->tooltip.DestroyWindow();
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

int CSkinStatic::SetBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->images[0], normal);
    ReplaceBitmap(m_state->images[1], disabled);
    return 0;
}

void CSkinStatic::SetToolTips(const char16_t* text)
{
    // The tooltip needs the static's window, so a call before creation has no effect.
    if (!m_hWnd) return;
    if (!m_state->tooltip.GetSafeHwnd()) m_state->tooltip.Create(this, 0);
    m_state->tooltip.AddTool(this, text ? text : u"");
}

void CSkinStatic::SetTextOffset(int set, int horizontal, int vertical)
{
    m_state->offsetX[Set(set)] = horizontal;
    m_state->offsetY[Set(set)] = vertical;
}

void CSkinStatic::SetAlignment(int set, int horizontalMode, int verticalMode)
{
    m_state->hMode[Set(set)] = horizontalMode;
    m_state->vMode[Set(set)] = verticalMode;
}

void CSkinStatic::SetSingleLine(BOOL on) { m_state->singleLine = on ? 1 : 0; }
void CSkinStatic::SetPathEllipsis(BOOL on) { m_state->pathEllipsis = on ? 1 : 0; }
void CSkinStatic::SetEndEllipsis(BOOL on) { m_state->endEllipsis = on ? 1 : 0; }
void CSkinStatic::SetTextFont(int set, HFONT font) { m_state->fonts[Set(set)] = font; }
void CSkinStatic::SetTextColor(int set, COLORREF colour) { m_state->colours[Set(set)] = colour; }
HFONT CSkinStatic::GetTextFont(int set) const { return m_state->fonts[Set(set)]; }
COLORREF CSkinStatic::GetTextColor(int set) const { return m_state->colours[Set(set)]; }
HBITMAP CSkinStatic::GetBitmap(int set) const { return m_state->images[Set(set)]; }

BOOL CSkinStatic::PreTranslateMessage(MSG* msg)
{
    if (m_state->tooltip.GetSafeHwnd()) m_state->tooltip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

void CSkinStatic::Paint()
{
    const State& s = *m_state;
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID());
    item.itemID = static_cast<UINT>(-1);
    item.hwndItem = m_hWnd;
    item.hDC = dc.GetSafeHdc();
    item.rcItem = client;
    item.itemData = static_cast<ULONG_PTR>(GetWindowLongPtrW(m_hWnd, GWL_USERDATA));
    const LRESULT drawn = ::SendMessageW(::GetParent(m_hWnd), WM_CHILD_OWNER_DRAW, static_cast<WPARAM>(item.CtlID),
                                         reinterpret_cast<LPARAM>(&item));
    // The parent's handler may have destroyed the static while it was asked to draw.
    if (!IsWindow(m_hWnd)) return;
    if (drawn || !s.images[0]) {
        // The paint is open and its area validated: the default draws nothing.
        CStatic::WindowProc(WM_PAINT, 0, 0);
        return;
    }
    if (client.right < 1 || client.bottom < 1) return;
    const int set = IsWindowEnabled() ? 0 : 1;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, picture);
    CDC memDc(mem);
    if (HBITMAP image = s.images[set]) {
        const POINT point = ParentResizingPoint(this);
        DrawResizedBitmap(mem, client.right, client.bottom, image, point.x, point.y);
    }
    memDc.SetBkMode(TRANSPARENT);
    const std::u16string caption = GetWindowText();
    // Without a font of its own the set draws with the one already in the memory context, and the
    // null oldFont tells the end of the method that nothing is to be put back.
    HGDIOBJ oldFont = s.fonts[set] ? memDc.SelectObject(s.fonts[set]) : nullptr;
    memDc.SetTextColor(s.colours[set]);

    UINT format = s.singleLine ? DT_SINGLELINE : DT_WORDBREAK;
    RECT text = client;
    const int ox = s.offsetX[set];
    const int oy = s.offsetY[set];
    switch (s.hMode[set]) {
    case kAlignRight:
        // For right-aligned text the offset counts from the right edge: in a client 200 wide, an
        // offset of 10 ends the text at 190.
        text.right -= ox;
        format |= DT_RIGHT;
        break;
    case kAlignCenter:
        format |= DT_CENTER;
        // Only the left edge moves, so centred text shifts by half the offset: 10 moves it 5
        // pixels to the right.
        text.left += ox;
        break;
    default: text.left += ox; break;  // DEFAULT and LEFT
    }
    // DT_CALCRECT rewrites the rectangle it is given, hence the copy. Wrapping depends on the
    // width, so the horizontal offsets must be applied before this is called.
    auto measured = [&] {
        RECT copy = text;
        memDc.DrawText(caption, &copy, format | DT_CALCRECT);
        return copy.bottom - copy.top;
    };
    switch (s.vMode[set]) {
    case kAlignBottom:
        if (s.singleLine) {
            text.bottom -= oy;
            format |= DT_BOTTOM;
        } else {
            text.bottom -= oy;
            // DT_BOTTOM and DT_VCENTER work with DT_SINGLELINE only, so wrapped text is placed by
            // its measured height. Client height 100, offset 4, text 30 high: bottom 96, top 66.
            text.top = text.bottom - measured();
        }
        break;
    case kAlignCenter:
        if (s.singleLine) {
            text.top += oy;
            format |= DT_VCENTER;
        } else {
            text.top += oy;
            // Client height 60, offset 10, text 20 high: the top goes from 10 to 10 + (50 - 20) /
            // 2 = 25.
            text.top += (text.bottom - text.top - measured()) / 2;
        }
        break;
    default: text.top += oy; break;  // DEFAULT and TOP
    }
    if (s.pathEllipsis) format |= DT_PATH_ELLIPSIS;
    if (s.endEllipsis) format |= DT_END_ELLIPSIS;
    memDc.DrawText(caption, &text, format);
    if (oldFont) memDc.SelectObject(oldFont);
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

LRESULT CSkinStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // No sunken frame: the skin draws the whole static.
        ModifyStyle(0x1000, 0);  // SS_SUNKEN
        // SWP_FRAMECHANGED makes the system work out the client area again without the removed
        // borders.
        ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
        break;
    case WM_PAINT:
        if (wParam) break;  // painting into a caller's context: the default does it
        Paint();
        return 0;
    // Paint covers the whole client in one copy; erasing before it would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // WM_SETREDRAW with TRUE makes a hidden window visible, so a hidden static takes the plain
        // path.
        if (!IsWindowVisible()) break;
        // The system static draws a new text at once, past Paint. Redraw is off while it stores
        // the text, then the static is repainted through WM_PAINT.
        SendMessage(WM_SETREDRAW, FALSE);
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        if (!IsWindow(m_hWnd)) return r;
        SendMessage(WM_SETREDRAW, TRUE);
        Invalidate(TRUE);
        UpdateWindow();
        return r;
    }
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
