/*
 * Runs two child browsers in one pane and swaps them by size: the one in front gets the client
 * area, the other an empty rectangle. Navigate only stores the address and starts a timer; OnTimer
 * starts the load, and the content browser's notifications come back through the message map to
 * ask the owner and to bring the page forward. m_navigating and m_contentReady carry the state
 * between these steps, and OnLayout uses m_contentReady to choose the front browser after a
 * resize.
 */
#include "skinui/web/wnd_web_browser.h"

#include "foundation/util/net_utils.h"
#include "skinui/framed_fill.h"
#include "skinui/skin_colour_lookup.h"

namespace {

constexpr DWORD kBrowserStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;  // 0x46000000
static_assert(kBrowserStyle == 0x46000000);

// The skin colour "SCROLLBAR_BACKGRROUND", which the pane shows where no browser covers it; white
// until the application has loaded its colour table.
COLORREF ScrollBarBackgroundColour() { return GetSkinColour(u"SCROLLBAR_BACKGRROUND", RGB(255, 255, 255)); }

}  // namespace

BEGIN_MESSAGE_MAP(CWndWebBrowser, CSkinWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_NOTIFY(WBN_BEFORENAVIGATE, CWndWebBrowser::kContentBrowserId, OnBeforeNavigateNotify)
ON_NOTIFY(WBN_DOCUMENTCOMPLETE, CWndWebBrowser::kContentBrowserId, OnDocumentCompleteNotify)
END_MESSAGE_MAP()

CWndWebBrowser::CWndWebBrowser() = default;

CWndWebBrowser::~CWndWebBrowser() = default;

BOOL CWndWebBrowser::Create(CWnd* parent, UINT id)
{
    // Stored before the window is made, so the owner's handle is in place for a notification that
    // arrives once OnCreate has made the browsers.
    m_controlId = id;
    m_owner = parent;
    m_ownerWnd = parent ? parent->GetSafeHwnd() : nullptr;
    return CreatePane(parent, 0);
}

int CWndWebBrowser::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_navigating = 0;
    m_contentReady = 0;
    const CRect none(0, 0, 0, 0);
    if (!m_contentBrowser.Create(nullptr, nullptr, kBrowserStyle, none, this, kContentBrowserId, nullptr) ||
        !m_loadingBrowser.Create(nullptr, nullptr, kBrowserStyle, none, this, kLoadingBrowserId, nullptr)) {
        return -1;
    }
    SetTimer(kShowLoadingTimer, kTimerDelayMs);
    return 0;
}

void CWndWebBrowser::OnDestroy()
{
    Default();
    if (m_loadingBrowser.GetSafeHwnd()) m_loadingBrowser.DestroyWindow();
    if (m_contentBrowser.GetSafeHwnd()) m_contentBrowser.DestroyWindow();
}

void CWndWebBrowser::Navigate(const char16_t* address)
{
    if (!address) return;
    m_address = address;
    if (!m_hWnd) return;  // kept for when there is a pane; no timer without a window
    if (m_showLoadingPage) BringToFront(m_loadingBrowser, m_contentBrowser);
    SetTimer(kNavigateTimer, kTimerDelayMs);
}

void CWndWebBrowser::OnTimer(UINT_PTR id)
{
    // Window timers repeat, so each is killed when it is handled; otherwise the page would be
    // navigated again every 50 ms.
    if (id == kShowLoadingTimer && m_loadingBrowser.GetSafeHwnd()) {
        KillTimer(kShowLoadingTimer);
        m_loadingBrowser.ShowWindow(SW_SHOW);
        m_loadingBrowser.Navigate((GetModuleDirectory() + u"\\skins\\ui\\loading.htm").c_str());
    } else if (id == kNavigateTimer && m_contentBrowser.GetSafeHwnd()) {
        KillTimer(kNavigateTimer);
        // Both are set before the load starts: m_navigating lets OnDocumentComplete act, and a
        // cleared m_contentReady makes a layout during the load keep the loading page in front, if
        // that page is on.
        m_navigating = 1;
        m_contentReady = 0;
        m_contentBrowser.ShowWindow(SW_SHOW);
        m_contentBrowser.Navigate(m_address.c_str());
    }
    Default();
}

void CWndWebBrowser::OnBeforeNavigateNotify(NMHDR* nm, LRESULT* result)
{
    auto* nav = reinterpret_cast<NMWEBNAVIGATE*>(nm);
    OnBeforeNavigate2(nav->url, nav->cancel);
    *result = 0;
}

void CWndWebBrowser::OnDocumentCompleteNotify(NMHDR* nm, LRESULT* result)
{
    OnDocumentComplete(reinterpret_cast<NMWEBDOCUMENT*>(nm)->url);
    *result = 0;
}

void CWndWebBrowser::OnBeforeNavigate2(VARIANT* url, BOOL* cancel)
{
    *cancel = FALSE;
    // Copied to the stack because the send below may delete this object, after which m_hWnd can no
    // longer be read.
    const HWND self = m_hWnd;
    ::SendMessageW(m_ownerWnd, WM_WEB_NAVIGATE, reinterpret_cast<WPARAM>(cancel), reinterpret_cast<LPARAM>(url));
    // An owner that closes on a link may have destroyed the pane (and this object with it):
    // nothing of the pane is touched any more, and the navigation is dropped.
    if (!::IsWindow(self)) *cancel = TRUE;
}

void CWndWebBrowser::OnDocumentComplete(VARIANT*)
{
    // Completions before the first navigation are ignored. m_navigating stays 1 afterwards, so a
    // later document, such as one opened from a link, also brings the content browser forward.
    if (!m_navigating) return;
    m_contentReady = 1;
    BringToFront(m_contentBrowser, m_loadingBrowser);
}

void CWndWebBrowser::OnLayout()
{
    if (!m_contentReady && m_showLoadingPage)
        BringToFront(m_loadingBrowser, m_contentBrowser);
    else
        BringToFront(m_contentBrowser, m_loadingBrowser);
}

void CWndWebBrowser::BringToFront(CWebBrowser2& front, CWebBrowser2& back)
{
    CRect client;
    GetClientRect(&client);
    // back is emptied before front grows, so the two do not overlap. The handle tests let this run
    // while a browser has no window.
    if (back.GetSafeHwnd()) back.MoveWindow(0, 0, 0, 0, TRUE);
    if (front.GetSafeHwnd()) front.MoveWindow(&client, TRUE);
}

void CWndWebBrowser::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    // Read at every paint: the skin's colours may change while the pane lives.
    const COLORREF colour = ScrollBarBackgroundColour();
    PaintFramedFill(dc, client.Width(), client.Height(), colour, colour);
}

std::unique_ptr<CWndWebBrowser> CreateWebBrowserPane(CWnd* parent, const RECT& rect, UINT id)
{
    auto pane = std::make_unique<CWndWebBrowser>();
    if (!pane->Create(parent, id)) return nullptr;
    // Create takes no rectangle, so the pane gets its place only here.
    pane->MoveWindow(&rect, TRUE);
    return pane;
}
