// The game popup (skin window 1206): one web game of the navigation page in a browser pane,
// opened as an unowned top-level popup with the game's own size (game area plus a 5-pixel frame
// and a 30-pixel title band). 1207 closes it, 1209 opens the game's exchange page in the user's
// browser, 1210 reloads the game; a press anywhere (or on the caption 1208) drags it.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <string>

class CWndEggGame : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kCloseButton = 1207;
    static constexpr UINT kCaption = 1208;
    static constexpr UINT kExchangeButton = 1209;
    static constexpr UINT kRefreshButton = 1210;
    static constexpr UINT kBrowserId = 10016;

    explicit CWndEggGame(CWnd* owner = nullptr);
    ~CWndEggGame() override;

    void SetSkinWindowID() override { m_skinWindowId = 1206; }

    // The window's size, given before creation and kept while it is open.
    void SetWindowSize(int width, int height);
    int StoredWidth() const { return m_width; }
    int StoredHeight() const { return m_height; }
    CWnd* Owner() const { return m_owner; }

    // The game page and the exchange page; a null text stores "about:blank". Result 1.
    int SetPageUrl(const char16_t* url);
    int SetSecondUrl(const char16_t* url);
    const std::u16string& PageUrl() const { return m_pageUrl; }
    const std::u16string& SecondUrl() const { return m_secondUrl; }
    // Puts `text` into the caption 1208 and sizes the caption to it with the window font's
    // metrics. 1, or 0 without the caption control or a device context.
    int SetCaption(const char16_t* text);

    CWndWebBrowser& Browser() { return m_browser; }
    BOOL IsCreated() const { return m_created; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnClose();
    void OnDragCaption();
    void OnOpenExchange();
    void OnRefresh();
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceBrowser();
    void DragByCursor();

    CWndWebBrowser m_browser;
    BOOL m_created = FALSE;
    std::u16string m_pageUrl;
    std::u16string m_secondUrl;
    int m_height = 0;
    int m_width = 0;
    CWnd* m_owner = nullptr;
    // Set while the window forces its own size, so the size messages that causes are not
    // answered by forcing again (the skin keeps a window at least as large as its background).
    bool m_forcingSize = false;
};

// Whether `url` is an http or https address (any letter case): the only game and exchange pages
// the popups open, since the game page receives the member's login data.
bool IsWebPageAddress(const std::u16string& url);
