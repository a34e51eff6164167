// The navigation pane.
#include "lobby/wnd_navigate.h"

#include "app/config_values.h"
#include "lobby/lobby_pages.h"
#include "platform/ui/web/variant.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "skinui/framed_fill.h"

BEGIN_MESSAGE_MAP(CWndNavigate, CSkinWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
ON_MESSAGE(WM_LOBBY_RUN_PENDING, OnRunPending)
END_MESSAGE_MAP()

CWndNavigate::CWndNavigate() = default;

CWndNavigate::~CWndNavigate()
{
    // The window goes while m_browser and this class's handlers still exist; in the base
    // destructor they would already be gone.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

int CWndNavigate::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_page = u"about:blank";
    if (!m_browser.Create(this, kBrowserId)) return -1;
    SetPage(g_clientSettings.navigationPage);
    if (CWebBrowser2* application = m_browser.GetContentBrowser().GetApplication()) {
        // Keeps a file dropped on the pane from opening in place of the page.
        application->put_RegisterAsDropTarget(FALSE);
    }
    return 0;
}

void CWndNavigate::SetPage(const std::u16string& address)
{
    m_page = address;
    const CUserObject* own = SessionOwnUser();
    if (!own) return;
    // The parameters are joined with "&", so the address must already contain its "?": "...?a=1"
    // opens as "...?a=1&time=T&nettype=N". m_page keeps the address without them.
    std::u16string url = address + u"&time=";
    AppendNumber(url, LobbyPageTime());
    url += u"&nettype=";
    AppendNumber(url, own->nettype);
    m_browser.Navigate(url.c_str());
}

void CWndNavigate::OnLayout()
{
    // A layout can arrive before OnCreate has made the browser.
    if (!m_browser.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(1, 1);
    int width = client.Width();
    int height = client.Height();
    // One side without room collapses both: a 200 by 2 client deflates to 198 by 0 and the browser
    // gets 0 by 0.
    if (width < 1 || height < 1) width = height = 0;
    m_browser.MoveWindow(client.left, client.top, width, height, TRUE);
}

void CWndNavigate::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    PaintFramedFill(dc, client.Width(), client.Height(), kBorderColour, RGB(255, 255, 255));
}

LRESULT CWndNavigate::OnWebNavigate(WPARAM wParam, LPARAM lParam)
{
    auto* cancel = reinterpret_cast<BOOL*>(wParam);
    const auto* url = reinterpret_cast<const VARIANT*>(lParam);
    if (!cancel || !url) return 0;
    // The flag is written only for a link that was handled; otherwise it keeps the caller's value.
    if (HandleNavigateLink(VariantText(url), m_host)) *cancel = TRUE;
    return 0;
}

LRESULT CWndNavigate::OnRunPending(WPARAM, LPARAM)
{
    m_host.RunPending();
    return 0;
}
