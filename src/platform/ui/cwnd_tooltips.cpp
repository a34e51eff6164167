// Tooltips by hit test (see CWnd::EnableToolTips in cwnd.h): the UI thread's one tooltip and the
// tool it follows. The tooltip is an ordinary "tooltips_class32" popup owned by the top-level
// window the pointer is in, so it goes with that window; the tool under the pointer is its only
// tool, replaced whenever the hit test names another one.
#include "platform/ui/cwnd.h"

#include <string>

namespace {

struct ThreadTip {
    HWND tip = nullptr;
    HWND owner = nullptr;  // the top-level window that owns the tip
    bool hasTool = false;
    HWND toolWindow = nullptr;
    UINT_PTR toolId = 0;
    RECT toolRect{0, 0, 0, 0};
    std::u16string text;  // a tool's own text (the tooltip keeps a copy too)
};
thread_local ThreadTip t_tip;

bool IsMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The thread's tooltip, owned by the top-level window of `hwnd` (made anew for another one).
HWND TipFor(HWND hwnd)
{
    const HWND top = GetAncestorTopLevel(hwnd);
    if (IsWindow(t_tip.tip) && t_tip.owner == top) return t_tip.tip;
    if (IsWindow(t_tip.tip)) DestroyWindow(t_tip.tip);
    t_tip = ThreadTip{};
    t_tip.tip = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, top,
                                nullptr, nullptr, nullptr);
    t_tip.owner = t_tip.tip ? top : nullptr;
    return t_tip.tip;
}

TOOLINFOW CurrentTool()
{
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = t_tip.toolWindow;
    ti.uId = t_tip.toolId;
    return ti;
}

void DropTool(HWND tip)
{
    if (!t_tip.hasTool) return;
    TOOLINFOW ti = CurrentTool();
    t_tip.hasTool = false;
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// The mouse message as the tool's window sees it (the tooltip compares it with the tool).
void Relay(HWND tip, const MSG* msg, HWND toolWindow)
{
    MSG relayed = *msg;
    POINT p = msg->pt;
    ScreenToClient(toolWindow, &p);
    relayed.hwnd = toolWindow;
    relayed.lParam = MAKELPARAM(p.x, p.y);
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL enable)
{
    const BOOL old = m_toolTips ? TRUE : FALSE;
    m_toolTips = enable != FALSE;
    if (!m_toolTips && t_tip.hasTool && IsWindow(t_tip.tip) &&
        (t_tip.toolWindow == m_hWnd || ::IsChild(m_hWnd, t_tip.toolWindow))) {
        DropTool(t_tip.tip);
    }
    return old;
}

LONG_PTR CWnd::OnToolHitTest(CPoint, TOOLINFOW*) const { return -1; }

BOOL CWnd::FilterToolTipMessage(MSG* msg)
{
    if (!m_toolTips || !m_hWnd || !msg || !IsMouseMessage(msg->message)) return FALSE;
    const HWND self = m_hWnd;
    POINT p = msg->pt;
    ::ScreenToClient(self, &p);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    const LONG_PTR hit = OnToolHitTest(CPoint(p.x, p.y), &ti);
    if (!IsWindow(self)) return TRUE;
    const HWND tip = TipFor(self);
    if (!tip) return TRUE;
    if (hit == -1) {
        DropTool(tip);
        return TRUE;
    }
    if (!ti.hwnd || !IsWindow(ti.hwnd)) ti.hwnd = self;
    ti.cbSize = sizeof(ti);
    ti.uFlags &= ~TTF_IDISHWND;
    const bool same = t_tip.hasTool && t_tip.toolWindow == ti.hwnd && t_tip.toolId == ti.uId;
    if (same && SameRect(t_tip.toolRect, ti.rect)) {
        Relay(tip, msg, ti.hwnd);
        return TRUE;
    }
    // A new tool (another id, or the same id over another rectangle): the old one goes first, so
    // the tooltip cannot take the pointer for the old tool where the two overlap, and the new
    // tool's tip comes after the initial delay.
    DropTool(tip);
    if (!ti.lpszText || ti.lpszText == LPSTR_TEXTCALLBACKW) {
        ti.lpszText = LPSTR_TEXTCALLBACKW;
    } else {
        t_tip.text = ti.lpszText;
        ti.lpszText = t_tip.text.data();
    }
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    Relay(tip, msg, ti.hwnd);
    t_tip.hasTool = true;
    t_tip.toolWindow = ti.hwnd;
    t_tip.toolId = ti.uId;
    t_tip.toolRect = ti.rect;
    return TRUE;
}
