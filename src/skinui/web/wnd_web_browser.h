// The browser pane: a child pane that shows one web page of a skinned window (the user
// information window, the egg-game popup and the other windows with web content). It holds two
// browsers: a loading browser with the local page "skins\ui\loading.htm" in front while the page
// loads, and a content browser that loads the page and comes to the front when its document is
// complete.
//
// Lifecycle, on the process clock:
//   create             both browsers exist with empty rectangles; 50 ms later (timer 839) the
//                      loading browser shows the loading page
//   Navigate(a)        the loading browser in front (with the loading page shown); 50 ms later
//                      (timer 840) the content browser navigates to `a` (a later Navigate within
//                      the 50 ms replaces `a`: only the last address is fetched)
//   document complete  of the content browser after a navigation: the content browser in front
//   WM_SIZE            the browser in front takes the client area
//   show loading page off: the content browser is the one in front from the first layout on
//
// Every navigation the content browser is about to follow (the pane's own, a link, the page's
// own) goes first to the owner, the parent given to Create, as WM_WEB_NAVIGATE: wParam points to
// a BOOL cancel flag preset to FALSE (set it to TRUE to stop the navigation), lParam to a VARIANT
// holding the address as text (VariantText, platform/ui/web/variant.h). The message is sent from
// the browser's own message, never from inside the engine, so the owner may show message boxes,
// run modal loops, or destroy the pane (the navigation is then dropped).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skin_wnd.h"
#include "skinui/web/web_browser2.h"

#include <memory>
#include <string>

constexpr UINT WM_WEB_NAVIGATE = 0x07EC;

class CWndWebBrowser : public CSkinWnd {
public:
    static constexpr UINT kContentBrowserId = 837;
    static constexpr UINT kLoadingBrowserId = 838;
    static constexpr UINT_PTR kShowLoadingTimer = 839;
    static constexpr UINT_PTR kNavigateTimer = 840;
    static constexpr UINT kTimerDelayMs = 50;

    CWndWebBrowser();
    ~CWndWebBrowser() override;

    using CSkinWnd::Create;
    // Keeps `parent` as the owner and `id` as the control id, and creates the pane in the parent
    // with window id 0. FALSE when the pane or one of its browsers cannot be made.
    BOOL Create(CWnd* parent, UINT id) override;
    // Navigates the pane to `address` (see above); a null address does nothing.
    void Navigate(const char16_t* address);

    // The content browser (for Refresh, and put_RegisterAsDropTarget of its application object).
    CWebBrowser2& GetContentBrowser() { return m_contentBrowser; }
    // Whether the loading browser covers the pane while a page loads (on at construction).
    void SetShowLoadingPage(BOOL on) { m_showLoadingPage = on ? 1 : 0; }
    BOOL GetShowLoadingPage() const { return m_showLoadingPage != 0; }
    // The last address given to Navigate.
    const std::u16string& GetAddress() const { return m_address; }

protected:
    void OnDraw(CDC* dc, const CRect& clip) override;
    void OnLayout() override;

    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    // The content browser's events.
    void OnBeforeNavigate2(VARIANT* url, BOOL* cancel);
    void OnDocumentComplete(VARIANT* url);

    DECLARE_MESSAGE_MAP()

private:
    void OnBeforeNavigateNotify(NMHDR* nm, LRESULT* result);
    void OnDocumentCompleteNotify(NMHDR* nm, LRESULT* result);
    // Gives `front` the client area and collapses `back`, each only when it has a window.
    void BringToFront(CWebBrowser2& front, CWebBrowser2& back);

    CWnd* m_owner = nullptr;
    HWND m_ownerWnd = nullptr;
    CWebBrowser2 m_loadingBrowser;
    CWebBrowser2 m_contentBrowser;
    int m_navigating = 0;
    int m_contentReady = 0;
    std::u16string m_address;
    int m_showLoadingPage = 1;
};

// Creates a browser pane in `parent` at `rect` (the parent's client coordinates); null when it
// cannot be made. The pane's owner is `parent`, which receives WM_WEB_NAVIGATE. The caller owns
// the object; the pane's window goes with its parent's.
std::unique_ptr<CWndWebBrowser> CreateWebBrowserPane(CWnd* parent, const RECT& rect, UINT id = 0);
