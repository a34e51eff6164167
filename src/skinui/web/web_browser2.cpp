/*
 * Forwards each call to the platform browser layer with the wrapper's own window handle, so Create
 * has to succeed first. Until then the navigation calls do nothing and GetLocationURL gives an
 * empty string.
 */
#include "skinui/web/web_browser2.h"

CWebBrowser2::CWebBrowser2() = default;

CWebBrowser2::~CWebBrowser2() = default;

BOOL CWebBrowser2::Create(const char16_t*, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                          UINT id, void*)
{
    // The browser is made with WS_CHILD, so the parent must already have a window.
    if (!parent || !parent->GetSafeHwnd()) return FALSE;
    return CreateEx(0, kWebBrowserClass, windowName ? windowName : u"", style | WS_CHILD, rect, parent, id);
}

void CWebBrowser2::Navigate(const char16_t* url)
{
    if (m_hWnd) plat::ui::web::BrowserNavigate(m_hWnd, url);
}

void CWebBrowser2::Refresh()
{
    if (m_hWnd) plat::ui::web::BrowserRefresh(m_hWnd);
}

void CWebBrowser2::Stop()
{
    if (m_hWnd) plat::ui::web::BrowserStop(m_hWnd);
}

std::u16string CWebBrowser2::GetLocationURL() const
{
    return m_hWnd ? plat::ui::web::BrowserLocation(m_hWnd) : std::u16string();
}

void CWebBrowser2::put_RegisterAsDropTarget(BOOL accept)
{
    if (m_hWnd) plat::ui::web::BrowserSetAcceptDrops(m_hWnd, accept);
}
