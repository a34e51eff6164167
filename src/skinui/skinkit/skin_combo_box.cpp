/*
 * Keeps a combo box's system behaviour while painting its closed face from held skin images.
 * WindowProc drives it: creation, or a later colour request from the edit field, attaches the
 * child edit, which is then narrowed and given its own image cut-outs. Mouse messages only update
 * the hover flag and invalidate; the next WM_PAINT has Paint ask CurrentFace which image to draw.
 * The setters write into the shared State and mostly leave repainting to the caller. WM_DESTROY
 * releases the edit again while its window still exists.
 */
#include "skinui/skinkit/skin_combo_box.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"

#include <algorithm>

namespace SkinKit {

struct CSkinComboBox::State {
    // Indexed by CurrentFace's result, 0 to 2; index 3 is never chosen for the face and reaches
    // the screen only through the edit's cut-outs.
    HBITMAP images[4] = {};
    HFONT font = nullptr;
    COLORREF textColour = 0;
    int reserved = 0;
    int textLeft = 0;
    int textTop = 0;
    int buttonWidth = 0;
    int hover = 0;
    std::u16string tag;
    int focusRect = 0;
    bool editAttached = false;
    bool editNarrowed = false;
};

BEGIN_MESSAGE_MAP(CSkinComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CSkinComboBox::CSkinComboBox() : m_state(std::make_unique<State>()) { }

CSkinComboBox::~CSkinComboBox()
{
    DetachEdit();
    for (HBITMAP& image : m_state->images) ReplaceBitmap(image, nullptr);
}

int CSkinComboBox::SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    HBITMAP next[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i) {
        // A null argument keeps the image already held, so a partial call is valid; GiveEditImages
        // then cuts from all four, old and new together.
        if (next[i]) ReplaceBitmap(m_state->images[i], next[i]);
    }
    GiveEditImages();
    if (m_hWnd) Invalidate(TRUE);
    return 0;
}

void CSkinComboBox::SetTextFont(HFONT font) { m_state->font = font; }
void CSkinComboBox::SetTextColor(COLORREF colour) { m_state->textColour = colour; }

void CSkinComboBox::SetTextOffset(int left, int top)
{
    m_state->textLeft = left;
    m_state->textTop = top;
}

void CSkinComboBox::SetButtonWidth(int width)
{
    m_state->buttonWidth = width;
    NarrowEdit();
}

void CSkinComboBox::SetFocusRect(BOOL on) { m_state->focusRect = on ? 1 : 0; }
void CSkinComboBox::SetTag(const std::u16string& tag) { m_state->tag = tag; }
const std::u16string& CSkinComboBox::Tag() const { return m_state->tag; }
// An index outside 0 to 3 gives null. The returned handle stays owned by the combo box and becomes
// invalid once SetBitmaps replaces that image.
HBITMAP CSkinComboBox::GetBitmap(int state) const { return state >= 0 && state < 4 ? m_state->images[state] : nullptr; }
int CSkinComboBox::ButtonWidth() const { return m_state->buttonWidth; }
CSkinEdit& CSkinComboBox::Edit() { return m_edit; }
bool CSkinComboBox::EditAttached() const { return m_state->editAttached; }

void CSkinComboBox::OnCloseUp() { Invalidate(TRUE); }

int CSkinComboBox::CurrentFace() const
{
    // GetKeyState is negative while the button is down. Hover is required too, so holding the
    // button with the pointer elsewhere leaves the normal face.
    if (m_state->hover && GetKeyState(VK_LBUTTON) < 0) return 2;
    return m_state->hover ? 1 : 0;
}

// Safe to call repeatedly: it does nothing once attached, before the window exists, or when the
// first child is not an edit, as in a drop-down list. The class name is lowered first because the
// system registers it as "Edit".
void CSkinComboBox::AttachEdit()
{
    if (m_state->editAttached || !m_hWnd) return;
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    char16_t cls[16] = {};
    if (!child || !GetClassNameW(child, cls, 16) || plat::ToLowerAscii(std::u16string_view(cls)) != u"edit") return;
    // Subclassing looks the child up by control ID, so the handle is compared afterwards to make
    // sure it is the same window that was found above.
    if (!m_edit.SubclassDlgItem(static_cast<UINT>(::GetDlgCtrlID(child)), this) || m_edit.GetSafeHwnd() != child)
        return;
    // Must be set before the two calls below, since both return at once while it is false.
    m_state->editAttached = true;
    NarrowEdit();
    GiveEditImages();
}

// A button wider than the system's scroll bar takes the difference from the edit field (once
// for the field the combo box made).
void CSkinComboBox::NarrowEdit()
{
    if (!m_state->editAttached || m_state->editNarrowed) return;
    // With a button 25 wide and a system scroll bar 17 wide, extra is 8 and the edit gets a right
    // inset of 8; at 17 or less nothing changes and the latch stays open for a later width.
    const int extra = m_state->buttonWidth - GetSystemMetrics(SM_CXVSCROLL);
    if (extra <= 0) return;
    m_state->editNarrowed = true;
    m_edit.SetRightInset(extra);
}

void CSkinComboBox::GiveEditImages()
{
    if (!m_state->editAttached || !m_edit.GetSafeHwnd()) return;
    // The edit's place in the combo box's client area is also used as the place to cut from each
    // unstretched image. A missing image or an empty rectangle leaves that cut null.
    const RECT r = RectInParent(&m_edit);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HBITMAP cut[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (m_state->images[i] && width > 0 && height > 0)
            CopyBitmapPart(m_state->images[i], &cut[i], r.left, r.top, width, height);
    }
    // The combo box's resize point, in the edit's coordinates.
    const POINT point = ParentResizingPoint(this);
    // Moves the origin to the edit's corner: a combo box point of (60, 10) with the edit at (3, 3)
    // becomes (57, 7).
    m_edit.SetResizingPoint(false, point.x - r.left, point.y - r.top);
    m_edit.SetBitmaps(cut[0], cut[1], cut[2], cut[3]);
}

void CSkinComboBox::DetachEdit()
{
    if (!m_state->editAttached) return;
    m_state->editAttached = false;
    m_state->editNarrowed = false;
    if (m_edit.GetSafeHwnd()) m_edit.UnsubclassWindow();
}

void CSkinComboBox::Paint()
{
    const State& s = *m_state;
    // Constructed before the size test on purpose: it validates the update region, and returning
    // without it would make WM_PAINT arrive again and again.
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    if (client.right < 1 || client.bottom < 1) return;
    HBITMAP image = s.images[CurrentFace()];
    const POINT point = ParentResizingPoint(this);
    // The two low style bits hold the combo box type: 1 simple, 2 drop-down, 3 drop-down list.
    if ((GetStyle() & 3) != CBS_DROPDOWNLIST) {
        // An editable combo box: the face goes straight to the window; the edit paints itself.
        if (image) DrawResizedBitmap(dc.GetSafeHdc(), client.right, client.bottom, image, point.x, point.y);
        return;
    }
    // Image, text and focus rectangle are put together off screen and copied in one step, so no
    // half-drawn face shows.
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, picture);
    CDC memDc(mem);
    if (image) DrawResizedBitmap(mem, client.right, client.bottom, image, point.x, point.y);
    memDc.SetBkMode(TRANSPARENT);
    // For a 120 x 22 client with offsets 4 and 3 and a button 18 wide, the text gets (4, 3) to
    // (102, 20).
    RECT text{client.left + s.textLeft, client.top + s.textTop, client.right - s.buttonWidth, client.bottom - 2};
    HGDIOBJ oldFont = s.font ? memDc.SelectObject(s.font) : nullptr;
    memDc.SetTextColor(s.textColour);
    memDc.DrawText(GetWindowText(), &text, DT_NOPREFIX);
    if (oldFont) memDc.SelectObject(oldFont);
    if (s.focusRect && (GetStyle() & WS_TABSTOP) && ::GetFocus() == m_hWnd) {
        RECT focus{client.left + 1, client.top + 1, client.right - s.buttonWidth, client.bottom - 2};
        DrawFocusRect(mem, &focus);
    }
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

BOOL CSkinComboBox::PreTranslateMessage(MSG* msg)
{
    // Invalidating only marks the face; the paint comes after the key has been handled, so it
    // shows the selection the key led to.
    if (msg->message == WM_KEYDOWN) Invalidate(TRUE);
    return CComboBox::PreTranslateMessage(msg);
}

LRESULT CSkinComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_NCCREATE:
        // WS_VSCROLL of a combo box is its list's (which has its own bar); the window layer would
        // give the closed box a scroll bar of its own.
        if (GetStyle() & WS_VSCROLL) ModifyStyle(WS_VSCROLL, 0);
        break;
    case WM_CREATE: {
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        // The base runs first because the attach searches for an existing child window; -1 means
        // creation failed, so there is nothing to attach.
        if (r != -1) AttachEdit();
        return r;
    }
    case WM_PAINT:
        // A non-zero wParam carries a device context to draw into, which Paint does not use, so
        // the base handles it, as it does simple and typeless boxes.
        if (wParam || (GetStyle() & 3) == CBS_SIMPLE || (GetStyle() & 3) == 0) break;
        Paint();
        return 0;
    case WM_ERASEBKGND:
        if ((GetStyle() & 3) == CBS_SIMPLE) break;
        return 1;
    case WM_MOUSEMOVE:
        // Leave tracking reports once and then ends, so it is requested on entry only;
        // WM_MOUSELEAVE clears the flag and the next move asks again.
        if (!s.hover) {
            s.hover = 1;
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            TrackMouseEvent(&tme);
            Invalidate(TRUE);
        }
        break;
    case WM_MOUSELEAVE:
        s.hover = 0;
        Invalidate(TRUE);
        break;
    case WM_MOUSEACTIVATE:
    case WM_GETDLGCODE:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONUP: Invalidate(TRUE); break;
    case WM_KILLFOCUS: return WithRedrawOff(this, [&] { return CComboBox::WindowProc(message, wParam, lParam); });
    case WM_DESTROY:
        // Puts the system font back so that the window no longer refers to the caller's font, then
        // lets go of the edit, whose window is destroyed only after this message.
        SendMessage(WM_SETFONT, 0, TRUE);
        DetachEdit();
        break;
    case WM_CTLCOLOREDIT:
        // Second chance to attach: the edit asks its parent for colours when it draws, so a box
        // that missed the attach at creation catches up here.
        if (!s.editAttached) AttachEdit();
        break;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
