/*
 * Shows a web page in a small framed popup that doesn't take the activation. Create registers the
 * window class when needed and makes the window, whose creation message in turn makes the browser
 * pane; if the pane fails, the whole creation fails. Navigate then sets the page, while drawing
 * paints a one-pixel frame that the layout keeps free of the browser.
 */
#include "chat/wnd_avatar.h"

#include <algorithm>

namespace {

const char16_t* AvatarClassName()
{
    static const char16_t kName[] = u"OrmaUserCard";
    WNDCLASSW existing{};
    // The lookup lets later cards use the class the first one registered.
    if (!GetClassInfoW(nullptr, kName, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kName;
        RegisterClassW(&wc);
    }
    return kName;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndAvatar, CSkinWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CWndAvatar::CWndAvatar() = default;

CWndAvatar::~CWndAvatar()
{
    // This body runs before the members are destroyed, so the browser's window goes down while
    // m_browser still exists.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWndAvatar::Create(CWnd* parent, UINT id)
{
    if (!parent || !parent->GetSafeHwnd()) return FALSE;
    // For a popup the last argument of CreateEx is a menu, not a control id, so the id is stored
    // apart.
    m_controlId = id;
    // A popup, so the card may lie beside the list, over the chat, without being clipped by it;
    // it never takes the activation from the room.
    if (!CreateEx(WS_EX_NOACTIVATE, AvatarClassName(), u"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0,
                  parent->GetSafeHwnd(), 0))
        return FALSE;
    if (CWnd* main = AfxGetMainWnd(); main && IsWindow(main->GetSafeHwnd()))
        SendMessage(WM_SETFONT, static_cast<WPARAM>(main->SendMessage(WM_GETFONT)), TRUE);
    return TRUE;
}

int CWndAvatar::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_address = u"about:blank";
    return m_browser.Create(this, kBrowserId) ? 0 : -1;
}

void CWndAvatar::Navigate(const std::u16string& address)
{
    // The address is kept even when the pane has no window to load it.
    m_address = address;
    if (m_browser.GetSafeHwnd()) m_browser.Navigate(m_address.c_str());
}

void CWndAvatar::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    const int w = client.Width(), h = client.Height();
    dc->FillSolidRect(0, 0, w, 1, kFrameColour);
    dc->FillSolidRect(0, h - 1, w, 1, kFrameColour);
    dc->FillSolidRect(0, 0, 1, h, kFrameColour);
    dc->FillSolidRect(w - 1, 0, 1, h, kFrameColour);
}

void CWndAvatar::OnLayout()
{
    if (!m_browser.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // The one-pixel inset leaves OnDraw's frame visible; the floor of 0 matters for a card of size
    // 0 by 0, which would otherwise ask for -2.
    m_browser.MoveWindow(1, 1, std::max(0, client.Width() - 2), std::max(0, client.Height() - 2));
}
