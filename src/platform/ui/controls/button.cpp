// The system button (see button.h): its state, what a click does, the keys, the painting and the
// window procedure. The button uses the layer's own widget and paints through the layer's GDI.
#include "platform/ui/controls/button.h"

#include "platform/base/text.h"
#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::ui::controls {
namespace {

constexpr int kBoxSize = 13;  // the check box and the radio circle
constexpr int kBoxGap = 4;    // between the box and the text

// Lives in the window's control slot and is created by ButtonProc on the first message. The style
// bits are not kept here but read from the window each time, so a style change takes effect at
// once.
struct ButtonState : detail::ControlState {
    WPARAM check = BST_UNCHECKED;
    // Only the look: it goes off while a held mouse leaves the button, whereas tracking stays on
    // until the press ends.
    bool pushed = false;    // shown pushed (BM_SETSTATE)
    bool tracking = false;  // a left press holds the capture
    // Set from the first space key down until the key comes up or the focus leaves; key repeats in
    // between do nothing.
    bool spaceDown = false;
};

ButtonState* StateOfButton(HWND hwnd) { return StateOf<ButtonState>(hwnd); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }
// Every type that IsCheckType does not claim is painted and handled as a push button.
bool IsPushType(DWORD style) { return !IsCheckType(style); }

// ---- groups of radio buttons -------------------------------------------------------------------
// The siblings of `hwnd` in its group: from the nearest one at or before it with WS_GROUP (or the
// first child) up to the next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd)
{
    HWND first = hwnd;
    // Walks back and remembers the last window seen, so without a WS_GROUP sibling the walk ends
    // at the first child.
    for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (GetWindowLongW(h, GWL_STYLE) & WS_GROUP) break;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The first window may carry WS_GROUP itself, as it starts the group; only a later one
        // ends it.
        if (h != first && (GetWindowLongW(h, GWL_STYLE) & WS_GROUP)) break;
        group.push_back(h);
    }
    return group;
}

bool IsButtonWindow(HWND hwnd)
{
    char16_t name[16] = {};
    // A class name too long for the buffer may arrive cut, but it still cannot equal the six
    // letters of "button".
    GetClassNameW(hwnd, name, 16);
    return plat::ToLowerAscii(std::u16string_view(name)) == u"button";
}

// ---- clicks ----------------------------------------------------------------------------------------
void Click(HWND hwnd)
{
    // The auto types change their check first and the parent is told last, so the parent reads the
    // new state when BN_CLICKED arrives. The other types leave the check to the parent and only
    // notify.
    const DWORD type = TypeOf(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        const WPARAM now = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
        // Anything but checked turns to checked, so an indeterminate box becomes checked.
        SendMessageW(hwnd, BM_SETCHECK, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        const WPARAM now = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
        // Goes round unchecked 0, checked 1, indeterminate 2 and back to 0.
        SendMessageW(hwnd, BM_SETCHECK, (now + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        // Going through BM_SETCHECK also moves the tab stop and repaints, which writing the state
        // directly would miss.
        SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        for (HWND other : GroupOf(hwnd)) {
            // The group is a list taken beforehand, and the messages sent in this loop can run
            // other code, so each window is checked to exist still. Only auto radio buttons are
            // cleared; other controls in the group keep their state.
            if (other != hwnd && IsWindow(other) && IsButtonWindow(other) &&
                (GetWindowLongW(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }
    // The messages above may have led to the button being destroyed.
    if (IsWindow(hwnd)) NotifyParent(hwnd, BN_CLICKED);
}

// Arrows on a radio button: the previous or next radio button of the group takes the focus and
// is clicked.
void MoveInGroup(HWND hwnd, bool back)
{
    std::vector<HWND> radios;
    for (HWND h : GroupOf(hwnd)) {
        // The button itself is taken whatever its state, so the search below always finds it.
        // Hidden and disabled radios are skipped.
        if (h == hwnd || (IsButtonWindow(h) && IsRadioType(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE))) &&
                          IsWindowVisible(h) && IsWindowEnabled(h))) {
            radios.push_back(h);
        }
    }
    if (radios.size() < 2) return;
    const auto at = static_cast<std::size_t>(std::find(radios.begin(), radios.end(), hwnd) - radios.begin());
    // Wraps at both ends. With three radios, going back from index 0 gives (0 + 3 - 1) % 3 = 2;
    // adding the size first keeps the unsigned value from going below zero.
    const HWND next = radios[back ? (at + radios.size() - 1) % radios.size() : (at + 1) % radios.size()];
    SetFocus(next);
    // BM_CLICK selects an auto radio button and notifies its parent, just as a mouse click would.
    // The focus change before it can destroy the window, hence the check.
    if (IsWindow(next)) SendMessageW(next, BM_CLICK, 0, 0);
}

// ---- painting --------------------------------------------------------------------------------------
UINT TextFormat(DWORD style, bool push)
{
    UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask. With neither bit set,
    // push buttons centre their text and the box types align it left.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= push ? DT_CENTER : DT_LEFT; break;
    }
    return format;
}

// Draws the text into `r` with the vertical placement of the style (centred by default).
void DrawCaption(HDC dc, const std::u16string& text, RECT r, DWORD style)
{
    UINT format = TextFormat(style, IsPushType(style));
    // BS_VCENTER is likewise the top and bottom bits together.
    const DWORD v = style & BS_VCENTER;
    if (format & DT_SINGLELINE) {
        format |= v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
    } else {
        RECT measure = r;
        // DrawTextW places text vertically only for a single line, so wrapped text is measured
        // first and the rectangle moved by hand. In a rectangle 40 high, text 26 high starts 7
        // lower.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
        const int h = measure.bottom - measure.top;
        if (v == BS_BOTTOM)
            r.top = r.bottom - h;
        else if (v != BS_TOP)
            r.top += (r.bottom - r.top - h) / 2;
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void PaintPush(HWND hwnd, HDC dc, const ButtonState& st, DWORD style, const RECT& client, bool enabled, bool focus)
{
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT r = client;
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        // The default button's dark frame takes one pixel on each side, so the edges and the text
        // are laid out inside it.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (st.pushed) {
        // Pushed, the button has a flat one-pixel edge in place of the raised two-pixel one, and
        // the text moves one pixel right and down.
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        Draw3dRect(dc, r.left + 1, r.top + 1, w - 2, h - 2, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    RECT text{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    if (st.pushed) {
        text.left += 1;
        text.top += 1;
        text.right += 1;
        text.bottom += 1;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawCaption(dc, TextOf(hwnd), text, style);
    if (focus && enabled) {
        // Built from r and not from the text rectangle, so the focus frame stays put when the text
        // shifts.
        RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &f);
    }
}

void DrawCheckMark(HDC dc, int x, int y, COLORREF colour)
{
    // A tick of three pixel-wide strokes inside the 13 x 13 box.
    for (int i = 0; i < 7; ++i) {
        const int px = x + 3 + i;
        // The tops go down 5, 6, 7 and then up 6, 5, 4, 3 from y, over the columns x + 3 to x + 9.
        // Each stroke is three pixels high, so the tick covers rows 3 to 9 and stays clear of the
        // two-pixel edge.
        const int py = i < 3 ? y + 5 + i : y + 7 - (i - 2);
        RECT stroke{px, py, px + 1, py + 3};
        FillSolidRect(dc, &stroke, colour);
    }
}

void PaintCheckBox(HDC dc, int x, int y, WPARAM check, bool pushed, bool enabled)
{
    Draw3dRect(dc, x, y, kBoxSize, kBoxSize, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Draw3dRect(dc, x + 1, y + 1, kBoxSize - 2, kBoxSize - 2, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    // The two edges take two pixels per side and leave a field of 9 x 9.
    RECT inner{x + 2, y + 2, x + kBoxSize - 2, y + kBoxSize - 2};
    FillSolidRect(dc, &inner, GetSysColor(pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    if (check == BST_CHECKED) DrawCheckMark(dc, x, y, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // The third state shows the same tick in the shadow colour, whether enabled or not.
    if (check == BST_INDETERMINATE) DrawCheckMark(dc, x, y, GetSysColor(COLOR_BTNSHADOW));
}

// A disc of `radius` around the centre, row by row.
void FillDisc(HDC dc, double cx, double cy, double radius, COLORREF colour)
{
    for (int row = static_cast<int>(std::floor(cy - radius)); row <= static_cast<int>(std::ceil(cy + radius)); ++row) {
        // Measures from the middle of the pixel row. With centre 6.5 and radius 2.5, row 6 has dy
        // 0 and spans 4 to 9, row 4 has dy -2 and spans 5 to 8, and row 9 lies outside and is
        // skipped.
        const double dy = row + 0.5 - cy;
        if (std::abs(dy) > radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        RECT r{static_cast<LONG>(std::lround(cx - half)), row, static_cast<LONG>(std::lround(cx + half)), row + 1};
        if (r.right > r.left) FillSolidRect(dc, &r, colour);
    }
}

void PaintRadio(HDC dc, int x, int y, WPARAM check, bool pushed, bool enabled)
{
    const double c = kBoxSize / 2.0;
    // Discs painted over each other: the second, one pixel smaller in radius, leaves a ring of the
    // first, and the dot goes on top. The order matters, as each covers the one before.
    FillDisc(dc, x + c, y + c, 6.5, GetSysColor(COLOR_BTNSHADOW));
    FillDisc(dc, x + c, y + c, 5.5, GetSysColor(pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    if (check == BST_CHECKED) FillDisc(dc, x + c, y + c, 2.5, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, const ButtonState& st, DWORD style, const RECT& client, bool enabled,
                       bool focus)
{
    FillRect(dc, &client, AskColours(hwnd, WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE));
    // Centres the box: in a client area 20 high it starts 3 below the top.
    const int boxY = client.top + (client.bottom - client.top - kBoxSize) / 2;
    const bool boxRight = style & BS_LEFTTEXT;
    const int boxX = boxRight ? client.right - kBoxSize : client.left;
    if (IsRadioType(style))
        PaintRadio(dc, boxX, boxY, st.check, st.pushed, enabled);
    else
        PaintCheckBox(dc, boxX, boxY, st.check, st.pushed, enabled);
    RECT text = boxRight ? RECT{client.left, client.top, boxX - kBoxGap, client.bottom}
                         : RECT{boxX + kBoxSize + kBoxGap, client.top, client.right, client.bottom};
    SetBkMode(dc, TRANSPARENT);
    // An enabled button draws with the text colour the DC has by now; only the disabled one
    // overrides it, which is why this comes after the background was asked for.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const std::u16string caption = TextOf(hwnd);
    DrawCaption(dc, caption, text, style);
    // Without a caption there is no text to put the frame around, so the focus is not shown.
    if (focus && enabled && !caption.empty()) {
        RECT f = text;
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &f, TextFormat(style, false) | DT_CALCRECT);
        const int h = f.bottom - f.top;
        f.top = text.top + (text.bottom - text.top - h) / 2;
        f.bottom = f.top + h;
        f.left -= 1;
        // The frame is one pixel wider than the measured text on each side but does not pass the
        // text area on the right.
        f.right = std::min<LONG>(f.right + 1, text.right);
        DrawFocusRect(dc, &f);
    }
}

void Paint(HWND hwnd, HDC dc)
{
    ButtonState* st = StateOfButton(hwnd);
    if (!st || !dc) return;
    const DWORD style = StyleOf(hwnd);
    const RECT client = ClientRect(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    const bool focus = GetFocus() == hwnd;
    // Font, background mode and text colour are changed below; restoring the DC hands it back as
    // it came.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(hwnd));
    if (IsPushType(style))
        PaintPush(hwnd, dc, *st, style, client, enabled, focus);
    else
        PaintCheckOrRadio(hwnd, dc, *st, style, client, enabled, focus);
    RestoreDC(dc, saved);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- the window procedure ----------------------------------------------------------------------
void EndTracking(HWND hwnd, ButtonState* st)
{
    // Cleared before anything else, so the WM_CAPTURECHANGED that a following ReleaseCapture
    // brings finds no press to end.
    st->tracking = false;
    if (st->pushed) SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
}

// Mouse and space key both work in two halves: the press shows the button pushed through
// BM_SETSTATE, and the release takes that back and calls Click if the button was still pushed or
// the pointer inside. Messages sent from here can destroy the window and with it the state st
// points to, so IsWindow is asked before going on, and Click comes last.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<ButtonState>();
    ButtonState* st = StateOfButton(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_GETDLGCODE: {
        const DWORD style = StyleOf(hwnd);
        // Asking for the arrow keys makes a dialog pass them on, so that WM_KEYDOWN can move
        // within the group.
        if (IsRadioType(style)) return DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS;
        if (IsCheckType(style)) return DLGC_BUTTON;
        return DLGC_BUTTON | ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    case BM_GETCHECK: return IsCheckType(StyleOf(hwnd)) ? static_cast<LRESULT>(st->check) : 0;
    case BM_SETCHECK: {
        const DWORD style = StyleOf(hwnd);
        if (!IsCheckType(style)) return 0;
        // Any larger value counts as indeterminate.
        const WPARAM next = std::min<WPARAM>(wp, BST_INDETERMINATE);
        if (IsRadioType(style)) {
            // Only the checked radio button stays a tab stop, so Tab enters the group at the
            // chosen one. This runs even if the check does not change, which brings the style bit
            // in line.
            SetWindowLongW(hwnd, GWL_STYLE,
                           static_cast<LONG>(next == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
        }
        if (next != st->check) {
            st->check = next;
            Redraw(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The parts use separate bits: checked, pushed and focused together give 1 + 4 + 8 = 13.
        return static_cast<LRESULT>((IsCheckType(StyleOf(hwnd)) ? st->check : 0) | (st->pushed ? BST_PUSHED : 0) |
                                    (GetFocus() == hwnd ? BST_FOCUS : 0));
    case BM_SETSTATE:
        if ((wp != 0) != st->pushed) {
            st->pushed = wp != 0;
            Redraw(hwnd);
        }
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = StyleOf(hwnd);
        // The button type and its options are in the low 16 bits; the high half holds the general
        // window styles, such as visible and disabled, and must survive.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000u) | (wp & 0xFFFF)));
        if (lp) Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) Click(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click; handled as a press, it gives a
    // click of its own.
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // Moving the focus runs other code, which may destroy the button; st must not be touched
        // then.
        if (!IsWindow(hwnd)) return 0;
        SetCapture(hwnd);
        st->tracking = true;
        SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (st->tracking && GetCapture() == hwnd) {
            const RECT c = ClientRect(hwnd);
            const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const bool inside = p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
            // Dragging out releases the look and dragging back in restores it, while the press
            // itself goes on.
            if (inside != st->pushed) SendMessageW(hwnd, BM_SETSTATE, inside ? TRUE : FALSE, 0);
        }
        return 0;
    case WM_LBUTTONUP: {
        // A release whose press began elsewhere, or was already cancelled, is no click.
        if (!st->tracking) return 0;
        const RECT c = ClientRect(hwnd);
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const bool inside = p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
        // Tracking ends before the capture is released; the other way round, WM_CAPTURECHANGED
        // would still see a press under way.
        EndTracking(hwnd, st);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (inside && IsWindow(hwnd)) Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture in mid-press cancels it without a click.
        if (st->tracking) EndTracking(hwnd, st);
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE) {
            // Key repeats are ignored, and so is the space key while the mouse holds the button.
            if (!st->spaceDown && !st->tracking) {
                st->spaceDown = true;
                SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
            }
            return 0;
        }
        // The four arrow codes are consecutive: left, up, right, down.
        if (IsRadioType(StyleOf(hwnd)) && wp >= static_cast<WPARAM>(VK_LEFT) && wp <= static_cast<WPARAM>(VK_DOWN)) {
            MoveInGroup(hwnd, wp == static_cast<WPARAM>(VK_LEFT) || wp == static_cast<WPARAM>(VK_UP));
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_KEYUP:
        if (wp == VK_SPACE && st->spaceDown) {
            st->spaceDown = false;
            // Read before BM_SETSTATE clears it. A button no longer shown pushed when the key
            // comes up is not clicked.
            const bool wasPushed = st->pushed;
            SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
            if (wasPushed && IsWindow(hwnd)) Click(hwnd);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SETFOCUS: Redraw(hwnd); return 0;
    case WM_KILLFOCUS:
        // Leaving with the space key down drops the press, so the later key up does nothing.
        st->spaceDown = false;
        if (st->tracking) {
            EndTracking(hwnd, st);
            if (GetCapture() == hwnd) ReleaseCapture();
        } else if (st->pushed) {
            SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
        }
        if (IsWindow(hwnd)) Redraw(hwnd);
        return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
        // Comes after the default handling, so the repaint shows the new text.
        Redraw(hwnd);
        return r;
    }
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole button
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterButtonClass() { RegisterControlClass(u"Button", &ButtonProc, IDC_ARROW); }

}  // namespace plat::ui::controls
