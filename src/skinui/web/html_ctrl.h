// The HTML control of the skin: an HTML view used as a child control (created from the skin's
// HTMLCTRL record), a plain child window with a browser window (platform/ui/web) filling its
// client area. The host flags of the record become the browser's settings when the control is
// created or the flags change:
//   2 (HOST_HIDE_CONTEXTMENU)  no context menu on a right click (OnShowContextMenu answers 0)
//   4 (DOCHOSTUIFLAG_NO3DBORDER) no border; the view never draws one, so there is none either way
//   8 (DOCHOSTUIFLAG_SCROLL_NO)  no scroll bars, and the document does not scroll
// Neither the control nor its browser paints a background of its own.
//
// The browser's inner windows of the original control, their subclassing and the accessibility
// answers have nothing to stand for here: message 0xA41 (the saved browser procedure) answers
// null.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <cstddef>

namespace SkinKit {

// The host information the view asks its host for. Two pointers make it 32 bytes here (20 where
// pointers have 4 bytes).
struct DOCHOSTUIINFO {
    ULONG cbSize;
    DWORD dwFlags;
    DWORD dwDoubleClick;
    char16_t* pchHostCss;
    char16_t* pchHostNS;
};
static_assert(offsetof(DOCHOSTUIINFO, dwFlags) == 4);
static_assert(offsetof(DOCHOSTUIINFO, dwDoubleClick) == 8);
static_assert(offsetof(DOCHOSTUIINFO, pchHostCss) == 16);
static_assert(sizeof(DOCHOSTUIINFO) == 32);

constexpr DWORD HOST_HIDE_CONTEXTMENU = 0x00000002;
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x00000004;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x00000008;
constexpr DWORD DOCHOSTUIDBLCLK_DEFAULT = 0;
constexpr DWORD DOCHOSTUIDBLCLK_SHOWPROPERTIES = 1;
constexpr DWORD DOCHOSTUIDBLCLK_SHOWCODE = 2;

// Asked of the control for the saved procedure of the browser's inner window.
constexpr UINT WM_HTMLCTRL_BROWSER_PROC = 0x0A41;

class CHtmlCtrl : public CWnd {
public:
    CHtmlCtrl();
    ~CHtmlCtrl() override;

    using CWnd::Create;
    // Creates the control as a child of `parent` with `style`, `rect` and `id`, and its browser.
    // The class name, window name and creation context are not used. FALSE when either window
    // cannot be made.
    BOOL Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context);

    void SetHostFlags(DWORD flags);
    DWORD GetHostFlags() const;
    void SetDoubleClick(DWORD behaviour);
    DWORD GetDoubleClick() const;

    // Navigates the browser (an address or a program path, BrowserNavigate).
    void Navigate(const char16_t* url);
    // The browser window inside the control (null before creation).
    HWND GetBrowserWindow() const;

    // The host information: the record's size, the host flags, the double-click behaviour.
    virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);
    // 0 (handled, no menu) with HOST_HIDE_CONTEXTMENU in the host flags, else 1 (the browser's own
    // menu). Asked when the settings are made, not at each right click.
    virtual HRESULT OnShowContextMenu(DWORD id, POINT* point, void* commandTarget, void* object);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    void ApplyHostInfo();

    struct Private;
    Private* m_private;
};

}  // namespace SkinKit
