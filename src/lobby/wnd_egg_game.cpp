// The game popup.
#include "lobby/wnd_egg_game.h"

#include "foundation/util/browser.h"
#include "platform/base/text.h"

#include <algorithm>

namespace {
constexpr int kFrame = 5;
constexpr int kTitleBand = 30;
constexpr int kCaptionLeft = 25;
constexpr int kCaptionTop = 3;
constexpr UINT kDropFiles = 0x0233;
constexpr UINT kConsumedPrivate = 0x0700;
}  // namespace

BEGIN_MESSAGE_MAP(CWndEggGame, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndEggGame::kCloseButton, OnClose)
ON_COMMAND(CWndEggGame::kCaption, OnDragCaption)
ON_COMMAND(CWndEggGame::kExchangeButton, OnOpenExchange)
ON_COMMAND(CWndEggGame::kRefreshButton, OnRefresh)
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
END_MESSAGE_MAP()

bool IsWebPageAddress(const std::u16string& url)
{
    const std::u16string lower = plat::ToLowerAscii(url);
    return lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0;
}

// The base gets no parent, which keeps the popup unowned; the owner is merely remembered for
// Owner().
CWndEggGame::CWndEggGame(CWnd* owner) : CSkinBaseWnd(nullptr), m_owner(owner) { }

CWndEggGame::~CWndEggGame()
{
    // Destroys the window while m_browser, whose pane is its child, still exists.
    if (GetSafeHwnd()) DestroyWindow();
}

// Stores the size without moving an open window; the next size message applies it. A value below 1
// in either direction turns the forcing off.
void CWndEggGame::SetWindowSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

int CWndEggGame::SetPageUrl(const char16_t* url)
{
    // Read once, when OnCreate navigates; setting it later does not load the new page.
    m_pageUrl = url ? url : u"about:blank";
    return 1;
}

int CWndEggGame::SetSecondUrl(const char16_t* url)
{
    m_secondUrl = url ? url : u"about:blank";
    return 1;
}

// Needs the created window, since both the caption control and the device context belong to it.
int CWndEggGame::SetCaption(const char16_t* text)
{
    CWnd* caption = GetDlgItem(kCaption);
    if (!caption) return 0;
    CClientDC dc(this);
    if (!dc.GetSafeHdc()) return 0;
    const std::u16string value = text ? text : u"";
    caption->SetWindowText(value.c_str());
    HGDIOBJ old = nullptr;
    // The metrics are those of the font selected into the context, so the window's font goes in
    // first and the old one is put back before the context is released.
    if (HFONT font = GetFont()) old = dc.SelectObject(font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old) dc.SelectObject(old);
    const int length = static_cast<int>(value.size());
    // A short title would give a negative width: the caption is then simply empty.
    const int width = std::max(0, 2 * (length * tm.tmAveCharWidth) - kCaptionLeft);
    caption->MoveWindow(kCaptionLeft, kCaptionTop, width, tm.tmHeight + 2);
    return 1;
}

BOOL CWndEggGame::PreTranslateMessage(MSG* msg)
{
    // The page's keys pass here on their way to the browser and go on to it; what stays is the
    // drop of files and the private message, which a game window never acts upon.
    if (msg->message == kDropFiles || msg->message == kConsumedPrivate) return TRUE;
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

int CWndEggGame::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (m_width >= 1 && m_height >= 1) {
        // SetWindowPos sends its size message before it returns; the flag keeps OnSize from
        // forcing the size again. The browser does not exist yet, so PlaceBrowser skips it.
        m_forcingSize = true;
        SetWindowPos(nullptr, 0, 0, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
        m_forcingSize = false;
    }
    ModifyStyle(0, WS_SYSMENU);
    // Returning -1 makes the whole window creation fail, and m_created stays FALSE.
    if (!m_browser.Create(this, kBrowserId)) return -1;
    m_created = TRUE;
    PlaceBrowser();
    m_browser.Navigate(m_pageUrl.c_str());
    return 0;
}

// Fits the browser inside the frame and below the title band: a client area of 810 by 635 leaves
// 800 by 600 at (5, 30). When either side has no pixel left, both become 0.
void CWndEggGame::PlaceBrowser()
{
    if (!m_browser.GetSafeHwnd()) return;
    RECT client{};
    GetClientRect(&client);
    int w = client.right - client.left - 2 * kFrame;
    int h = client.bottom - client.top - kTitleBand - kFrame;
    if (w < 1 || h < 1) w = h = 0;
    m_browser.MoveWindow(kFrame, kTitleBand, w, h);
}

void CWndEggGame::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    PlaceBrowser();
    // The browser is placed first, for the size the window really has. Forcing is skipped for a
    // minimised window, whose small size is not the game's.
    if (m_forcingSize || m_width < 1 || m_height < 1 || type == SIZE_MINIMIZED) return;
    RECT r{};
    GetWindowRect(&r);
    if (r.right - r.left == m_width && r.bottom - r.top == m_height) return;
    // Once: when the skin keeps the window larger than the game asks, the forced size comes
    // back changed, and answering that by forcing again would never end.
    m_forcingSize = true;
    SetWindowPos(nullptr, 0, 0, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
    m_forcingSize = false;
}

void CWndEggGame::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    // A modal popup destroyed by some way other than EndDialog must still have its modal loop
    // ended, or DoModal would not return.
    if (IsModal()) EndDialog(IDCANCEL);
}

void CWndEggGame::DragByCursor()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    // WM_NCLBUTTONDOWN takes screen coordinates, which GetCursorPos delivers. This also serves
    // OnDragCaption, which as a command handler gets no point.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

void CWndEggGame::OnLButtonDown(UINT flags, CPoint point)
{
    CSkinBaseWnd::OnLButtonDown(flags, point);
    DragByCursor();
}

// Goes through the system command, so the button closes the popup the same way as the system's own
// close.
void CWndEggGame::OnClose() { SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }

void CWndEggGame::OnDragCaption() { DragByCursor(); }

void CWndEggGame::OnOpenExchange()
{
    if (IsWebPageAddress(m_secondUrl)) OpenUrlInBrowser(m_secondUrl);
}

void CWndEggGame::OnRefresh()
{
    if (m_browser.GetSafeHwnd()) m_browser.GetContentBrowser().Refresh();
}

LRESULT CWndEggGame::OnWebNavigate(WPARAM, LPARAM) { return 1; }
