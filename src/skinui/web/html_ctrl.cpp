/*
 * Hosts a browser window inside a plain child window and keeps it as large as the client area.
 * Create makes the outer window, then the browser, and then applies the stored settings. The
 * settings live in the private record, so they can be set before Create and take effect there.
 * ApplyHostInfo reads them through the virtual OnGetHostInfo and OnShowContextMenu, so a derived
 * class can change the answers, and passes the result to the browser.
 */
#include "skinui/web/html_ctrl.h"

#include "platform/ui/web/web_browser.h"

namespace SkinKit {

namespace {

// The id of the view's browser inside the control.
constexpr int kBrowserId = 0xE900;

// Registers the window class on first use. Later calls find it and only return the name, so each
// Create may call this.
const char16_t* ControlClassName()
{
    static const char16_t kName[] = u"OrmaHtmlCtrl";
    WNDCLASSW existing{};
    if (!GetClassInfoW(nullptr, kName, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;  // the browser covers the client area; nothing is erased
        wc.lpszClassName = kName;
        RegisterClassW(&wc);
    }
    return kName;
}

}  // namespace

struct CHtmlCtrl::Private {
    DWORD hostFlags = 0;
    DWORD doubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    WNDPROC savedBrowserProc;  // the original's hook of the browser's inner window: none here
    HWND browser = nullptr;
};

BEGIN_MESSAGE_MAP(CHtmlCtrl, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

CHtmlCtrl::CHtmlCtrl() : m_private(new Private) { }

CHtmlCtrl::~CHtmlCtrl()
{
    delete m_private;
    m_private = nullptr;
}

// WM_SIZE can arrive while CreateEx is still running; OnSize then finds no browser and leaves it,
// so the browser gets its first size here. If the browser cannot be made the outer window is
// destroyed too, and no empty control stays behind.
BOOL CHtmlCtrl::Create(const char16_t*, const char16_t*, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*)
{
    if (!parent || !parent->GetSafeHwnd()) return FALSE;
    if (!CreateEx(0, ControlClassName(), u"", style | WS_CHILD, rect, parent, id)) return FALSE;
    CRect client;
    GetClientRect(&client);
    m_private->browser =
        CreateWindowExW(0, kWebBrowserClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, client.Width(), client.Height(), m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kBrowserId)), nullptr, nullptr);
    if (!m_private->browser) {
        DestroyWindow();
        return FALSE;
    }
    ApplyHostInfo();
    return TRUE;
}

// Before Create the flags are only stored, as ApplyHostInfo returns without a browser.
void CHtmlCtrl::SetHostFlags(DWORD flags)
{
    m_private->hostFlags = flags;
    ApplyHostInfo();
}

DWORD CHtmlCtrl::GetHostFlags() const { return m_private->hostFlags; }

// Stored for OnGetHostInfo to report; ApplyHostInfo sends the browser only the scroll bar and menu
// settings.
void CHtmlCtrl::SetDoubleClick(DWORD behaviour) { m_private->doubleClick = behaviour; }

DWORD CHtmlCtrl::GetDoubleClick() const { return m_private->doubleClick; }

void CHtmlCtrl::Navigate(const char16_t* url)
{
    // A call before Create is dropped, not kept for later.
    if (m_private->browser) plat::ui::web::BrowserNavigate(m_private->browser, url);
}

HWND CHtmlCtrl::GetBrowserWindow() const { return m_private->browser; }

// Leaves the two string pointers as the caller set them; ApplyHostInfo passes a zeroed record.
HRESULT CHtmlCtrl::OnGetHostInfo(DOCHOSTUIINFO* info)
{
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = m_private->hostFlags;
    info->dwDoubleClick = m_private->doubleClick;
    return 0;
}

HRESULT CHtmlCtrl::OnShowContextMenu(DWORD, POINT*, void*, void*)
{
    return (m_private->hostFlags & HOST_HIDE_CONTEXTMENU) ? 0 : 1;
}

// Flags of 10 (2 + 8), for example, turn off both the menu and the scroll bars.
void CHtmlCtrl::ApplyHostInfo()
{
    const HWND browser = m_private->browser;
    // The stored handle is not cleared when the browser window goes, so null alone is not enough
    // to test.
    if (!browser || !IsWindow(browser)) return;
    DOCHOSTUIINFO info{};
    OnGetHostInfo(&info);
    plat::ui::web::BrowserSetScrollBars(browser, (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) ? FALSE : TRUE);
    // An override of OnShowContextMenu has to accept null pointers, since it is asked here without
    // a click.
    plat::ui::web::BrowserSetContextMenu(browser, OnShowContextMenu(0, nullptr, nullptr, nullptr) != 0 ? TRUE : FALSE);
}

void CHtmlCtrl::OnSize(UINT, int, int)
{
    Default();
    const HWND browser = m_private->browser;
    if (!browser || !IsWindow(browser)) return;
    // The view has no edge of its own to keep outside: the browser takes the client area as it is.
    CRect client;
    GetClientRect(&client);
    ::SetWindowPos(browser, nullptr, client.left, client.top, client.Width(), client.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CHtmlCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HTMLCTRL_BROWSER_PROC) return 0;
    if (message == WM_WINDOWPOSCHANGED && lParam) {
        // Inside a layered parent nothing repaints the area on its own.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        const HWND parent = ::GetParent(m_hWnd);
        // Showing repaints the control itself; hiding repaints the area it covered in the parent.
        if (pos->hwnd == m_hWnd && parent && (::GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            if (pos->flags & SWP_SHOWWINDOW) {
                ::InvalidateRect(m_hWnd, nullptr, TRUE);
            } else if (pos->flags & SWP_HIDEWINDOW) {
                CRect covered;
                ::GetWindowRect(m_hWnd, &covered);
                // Window rectangles are in screen coordinates; both corners are mapped to the
                // parent's client area before it is invalidated.
                CRect inParent = covered;
                ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&inParent), 2);
                ::InvalidateRect(parent, &inParent, TRUE);
            }
        }
    }
    // The position message must still go on, because default handling turns it into the WM_SIZE
    // that OnSize relies on.
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
