// The user card: a small framed popup beside the room's user list that shows the hovered
// member's card page in a browser pane. The list window makes it hidden, places it at the hovered
// row and hides it again.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skin_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <string>

class CWndAvatar : public CSkinWnd {
public:
    static constexpr UINT kBrowserId = 883;
    static constexpr COLORREF kFrameColour = RGB(186, 42, 198);

    CWndAvatar();
    ~CWndAvatar() override;

    using CSkinWnd::Create;
    // A hidden popup owned by `parent` (its own class: a black ground, the arrow cursor), with
    // the main window's font; `id` is kept as its control id. FALSE without a parent.
    BOOL Create(CWnd* parent, UINT id) override;
    // Shows `address` in the card's browser.
    void Navigate(const std::u16string& address);
    const std::u16string& Address() const { return m_address; }
    CWndWebBrowser& Browser() { return m_browser; }

    void OnDraw(CDC* dc, const CRect& clip) override;
    void OnLayout() override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    DECLARE_MESSAGE_MAP()

private:
    CWndWebBrowser m_browser;
    std::u16string m_address;
};
