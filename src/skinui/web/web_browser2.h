// The wrapper of one browser window (platform/ui/web): the program's panes create it as a child
// with a control id and navigate it. Its events reach the parent window as WM_NOTIFY with that
// id (WBN_BEFORENAVIGATE, WBN_DOCUMENTCOMPLETE, web_browser.h), sent outside the engine.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/web/web_browser.h"

#include <string>

class CWebBrowser2 : public CWnd {
public:
    CWebBrowser2();
    ~CWebBrowser2() override;

    using CWnd::Create;
    // Creates the browser as a child of `parent` with `style`, `rect` and `id`. The class name and
    // the creation context are not used (the browser is always the layer's browser window).
    // FALSE when the window cannot be made.
    BOOL Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context);

    // Navigates to `url` (an address or a program path, BrowserNavigate). Nothing without a window.
    void Navigate(const char16_t* url);
    void Refresh();
    void Stop();
    std::u16string GetLocationURL() const;

    // The browser's application object: the wrapper itself, whose put_RegisterAsDropTarget(FALSE)
    // stops the view taking things dropped on it.
    CWebBrowser2* GetApplication() { return this; }
    void put_RegisterAsDropTarget(BOOL accept);
};
