// The system static control (see static_control.h): painting and the window procedure. It uses
// the layer's own widget and paints through the layer's GDI.
#include "platform/ui/controls/static_control.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

namespace plat::ui::controls {
namespace {

// Draws a text label, a frame or a filled rectangle, and tells the parent about presses and
// enabling. StaticProc takes the messages and hands WM_PAINT to Paint through PaintControl; Paint
// splits on the type bits of the style between PaintFrameOrRect and a text branch that uses
// TextFormat. Nothing is stored here: style, text and font are read from the window at each paint,
// so a change shows once the window is invalidated.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

UINT TextFormat(DWORD style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    // Assigns instead of adding, so a simple label also loses DT_EXPANDTABS.
    case SS_SIMPLE: format = DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DT_VCENTER works only on a single line, so word wrapping has to go: SS_CENTER with
    // SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
    if (style & SS_PATHELLIPSIS) format |= DT_PATH_ELLIPSIS;
    return format;
}

void PaintFrameOrRect(HDC dc, DWORD type, const RECT& client)
{
    int colour = COLOR_WINDOWFRAME;
    if (type == SS_GRAYFRAME || type == SS_GRAYRECT) colour = COLOR_BTNSHADOW;
    if (type == SS_WHITEFRAME || type == SS_WHITERECT) colour = COLOR_BTNHIGHLIGHT;
    if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME)
        FrameRect(dc, &client, GetSysColorBrush(colour));
    else
        FillRect(dc, &client, GetSysColorBrush(colour));
}

void Paint(HWND hwnd, HDC dc)
{
    if (!dc) return;
    const DWORD style = StyleOf(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    RECT client = ClientRect(hwnd);
    const int saved = SaveDC(dc);
    // The six frame and rectangle types are consecutive values, 4 to 9, so a range test finds
    // them.
    if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) {
        PaintFrameOrRect(dc, type, client);
    } else {
        SelectObject(dc, FontOf(hwnd));
        FillRect(dc, &client, AskColours(hwnd, WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE));
        // Must follow AskColours: the parent may set its own text colour in the context there,
        // which would replace the grey.
        if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        const std::u16string text = TextOf(hwnd);
        RECT r = client;
        if (style & SS_SUNKEN) r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(style));
    }
    // Drawn last so that the background or the fill does not cover the edge.
    if (style & SS_SUNKEN) {
        Draw3dRect(dc, client.left, client.top, client.right - client.left, client.bottom - client.top,
                   GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    RestoreDC(dc, saved);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NCHITTEST:
        if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_LBUTTONDOWN:
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, wp ? STN_ENABLE : STN_DISABLE);
        // The parent may have destroyed the control while handling the notification.
        if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the paint that follows reads it back.
        const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole window
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterStaticClass() { RegisterControlClass(u"Static", &StaticProc, IDC_ARROW); }

}  // namespace plat::ui::controls
