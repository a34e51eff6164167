// The default window procedure: what a window does with a message its own procedure passes on.
// Each group of messages is one helper below; DefWindowProcW only routes.
#include "platform/ui/window_internal.h"

#include <QVariant>

#include <algorithm>
#include <cstdint>

using namespace plat::ui::detail;

namespace {

Window* W(HWND h) { return plat::ui::detail::Find(h); }

LRESULT DefaultText(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
        // A top-level window's text is its title, as the window manager and the task bar show it.
        ShowTitle(w);
        return TRUE;
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return 0;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::copy(w->text.begin(), w->text.begin() + n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default: return static_cast<LRESULT>(w->text.size());  // WM_GETTEXTLENGTH
    }
}

// Every window of the layer paints through BeginPaint, so the default is to paint the window
// itself into the caller's context, as a control does when asked for its picture.
LRESULT DefaultPrintClient(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    auto dc = reinterpret_cast<HDC>(wParam);
    if (!dc) return 0;
    if (lParam & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wParam, 0);
    if ((lParam & PRF_CLIENT) && IsWindow(hwnd)) SendMessageW(hwnd, WM_PAINT, wParam, 0);
    if ((lParam & PRF_CHILDREN) && IsWindow(hwnd)) {
        Window* self = W(hwnd);
        for (HWND c : self ? std::vector<HWND>(self->children) : std::vector<HWND>()) {
            Window* cw = W(c);
            if (!cw || !cw->IsChild() || !IsWindowVisible(c)) continue;
            const QPoint org = cw->rect.topLeft() + QPoint(cw->Border(), cw->Border());
            const QSize size = cw->ClientRectLocal().size();
            const int saved = SaveDC(dc);
            OffsetViewportOrgEx(dc, org.x(), org.y(), nullptr);
            IntersectClipRect(dc, 0, 0, size.width(), size.height());
            SendMessageW(c, WM_PRINTCLIENT, wParam, lParam);
            RestoreDC(dc, saved);
        }
    }
    return 0;
}

// The plain frame: one dark line for WS_BORDER, a sunken line for a static edge, a sunken double
// edge for a client edge; then the window's own scroll bars.
LRESULT DefaultNcPaint(HWND hwnd, Window* w)
{
    if (!w->HasNonClient()) return 0;
    const int b = w->Border();
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return 0;
    const int cx = w->rect.width();
    const int cy = w->rect.height();
    if (b == 1 && !(w->style & WS_BORDER)) {
        Draw3dRect(dc, 0, 0, cx, cy, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else if (b == 1) {
        RECT r{0, 0, cx, cy};
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else if (b == 2) {
        Draw3dRect(dc, 0, 0, cx, cy, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        Draw3dRect(dc, 1, 1, cx - 2, cy - 2, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    PaintScrollBars(hwnd, dc);
    ReleaseDC(hwnd, dc);
    return 0;
}

// A point outside the window is nowhere; inside, the client area or the frame.
LRESULT DefaultHitTest(HWND hwnd, Window* w, LPARAM lParam)
{
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT wr;
    GetWindowRect(hwnd, &wr);
    if (pt.x < wr.left || pt.y < wr.top || pt.x >= wr.right || pt.y >= wr.bottom) return HTNOWHERE;
    ScreenToClient(hwnd, &pt);
    const QRect c = w->ClientRectLocal();
    if (pt.x >= 0 && pt.y >= 0 && pt.x < c.width() && pt.y < c.height()) return HTCLIENT;
    const LRESULT bar = ScrollBarHitTest(w, QPoint(pt.x, pt.y) + c.topLeft());
    return bar != HTNOWHERE ? bar : HTBORDER;
}

// Close, maximise, minimise, restore, and the layer's own move and size drags. A child window
// that is asked to move (a pane dragged by its top band) moves itself inside its parent; every
// other command is the top-level window's.
LRESULT DefaultSysCommand(HWND hwnd, WPARAM wParam)
{
    const WPARAM cmd = wParam & 0xFFF0;
    if (cmd == SC_MOVE && W(hwnd) && W(hwnd)->IsChild()) {
        StartChildMove(hwnd);
        return 0;
    }
    HWND top = GetAncestorTopLevel(hwnd);
    Window* t = W(top);
    if (!t) return 0;
    switch (cmd) {
    case SC_CLOSE: SendMessageW(top, WM_CLOSE, 0, 0); break;
    case SC_MAXIMIZE: Maximise(t); break;
    case SC_MINIMIZE: Minimise(t); break;
    case SC_RESTORE: Restore(t); break;
    case SC_MOVE: StartDrag(top, HTCAPTION); break;
    case SC_SIZE: {
        const LRESULT zone = static_cast<LRESULT>(wParam & 0xF);
        // SC_SIZE + 1..8 names the edge as WMSZ_LEFT..WMSZ_BOTTOMRIGHT.
        static const LRESULT kZones[9] = {HTBOTTOMRIGHT, HTLEFT,   HTRIGHT,      HTTOP,        HTTOPLEFT,
                                          HTTOPRIGHT,    HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT};
        StartDrag(top, kZones[zone <= 8 ? zone : 0]);
        break;
    }
    default: break;
    }
    return 0;
}

// Moves and sizes are told by WM_MOVE and WM_SIZE, as the window now is.
LRESULT DefaultPosChanged(HWND hwnd, Window* w, LPARAM lParam)
{
    auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!(wp->flags & SWP_NOMOVE)) {
        const QPoint org = w->rect.topLeft() + QPoint(w->Border(), w->Border());
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
    }
    if (!(wp->flags & SWP_NOSIZE) && IsWindow(hwnd)) {
        const QRect c = w->ClientRectLocal();
        SendMessageW(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    return 0;
}

// The system colours: window colours for edits and lists, the button face for the rest.
LRESULT DefaultCtlColor(UINT message, WPARAM wParam)
{
    auto dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc,
               GetSysColor(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(
        GetSysColorBrush(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
}

}  // namespace

namespace {

// WM_SETICON: the window keeps both icons (as properties of its widget) and shows the big one as
// its window's icon. Answers the icon of that size it had before.
LRESULT SetIcon(Window* w, WPARAM size, HICON icon)
{
    if (!w->widget || (size != ICON_SMALL && size != ICON_BIG)) return 0;
    const char* key = size == ICON_BIG ? "orma_icon_big" : "orma_icon_small";
    const auto previous = static_cast<std::uintptr_t>(w->widget->property(key).toULongLong());
    w->widget->setProperty(key, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(icon))));
    if (size == ICON_BIG && !w->IsChild()) w->widget->setWindowIcon(IconImage(icon));
    return static_cast<LRESULT>(previous);
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return DefaultText(w, message, wParam, lParam);
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: return SetIcon(w, wParam, reinterpret_cast<HICON>(lParam));
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        if (w->widget) w->widget->setUpdatesEnabled(w->redraw);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: return DefaultPrintClient(hwnd, wParam, lParam);
    case WM_NCPAINT: return DefaultNcPaint(hwnd, w);
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        if (!brush) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_NCHITTEST: return DefaultHitTest(hwnd, w, lParam);
    case WM_SETCURSOR: {
        if (w->IsChild() && IsWindow(w->parent) && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) {
            return TRUE;
        }
        if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if (w->IsChild() && IsWindow(w->parent)) {
            const LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
        if (w->IsChild() && IsWindow(w->parent)) return SendMessageW(w->parent, message, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL)) {
            StartScrollTrack(hwnd, static_cast<LRESULT>(wParam));
        } else if (wParam == static_cast<WPARAM>(HTCAPTION)) {
            StartDrag(hwnd, HTCAPTION);
        } else if (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT)) {
            StartDrag(hwnd, static_cast<LRESULT>(wParam));
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL)) {
            StartScrollTrack(hwnd, static_cast<LRESULT>(wParam));  // a second click on a bar scrolls again
        } else if (wParam == static_cast<WPARAM>(HTCAPTION) &&
                   (GetWindowLongW(GetAncestorTopLevel(hwnd), GWL_STYLE) & WS_MAXIMIZEBOX)) {
            HWND top = GetAncestorTopLevel(hwnd);
            SendMessageW(top, WM_SYSCOMMAND, IsZoomed(top) ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        return 0;
    case WM_SYSCOMMAND: return DefaultSysCommand(hwnd, wParam);
    case WM_WINDOWPOSCHANGED: return DefaultPosChanged(hwnd, w, lParam);
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: return DefaultCtlColor(message, wParam);
    default: return 0;
    }
}
