// The room list pane.
#include "lobby/wnd_room_list.h"

#include "app/config_values.h"
#include "lobby/lobby_pages.h"
#include "lobby/wnd_lobby.h"
#include "platform/base/text.h"
#include "platform/ui/web/variant.h"
#include "session/client_application.h"
#include "session/user_object.h"

namespace {

// The id of the room whose window the main frame holds, 0 when it holds none.
int HeldRoomId(const CWndLobby* lobby)
{
    const IFrameHost* frame = lobby ? lobby->FrameHost() : nullptr;
    return frame ? static_cast<int>(frame->OpenRoomId()) : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndRoomList, CSkinWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_WEB_NAVIGATE, OnWebNavigate)
ON_MESSAGE(WM_LOBBY_RUN_PENDING, OnRunPending)
END_MESSAGE_MAP()

CWndRoomList::CWndRoomList() = default;

CWndRoomList::~CWndRoomList()
{
    // Destroying here, not in the base class, lets OnDestroy still run and reach m_browser.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

int CWndRoomList::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_page = u"about:blank";
    if (!m_browser.Create(this, kBrowserId)) return -1;
    const CUserObject* own = SessionOwnUser();
    // The home address needs the member's record, so without one the pane's creation fails,
    // although the browser already exists by then.
    if (!own) return -1;
    SetPage(g_clientSettings.LobbyHomeAddress() + MemberQuery(*own, u"userid", u"password"));
    // Files dropped on the pane are not opened as pages.
    if (CWebBrowser2* application = m_browser.GetContentBrowser().GetApplication()) {
        application->put_RegisterAsDropTarget(FALSE);
    }
    return 0;
}

void CWndRoomList::OnDestroy()
{
    CSkinWnd::OnDestroy();
    // The handle is tested because this also runs after a creation that failed before the browser
    // was made.
    if (m_browser.GetSafeHwnd()) m_browser.DestroyWindow();
}

void CWndRoomList::SetPage(const std::u16string& address)
{
    // Stored without the time stamp, so passing Page() back to SetPage adds one fresh stamp and
    // does not pile up old ones.
    m_page = address;
    std::u16string url = address + u"&time=";
    AppendNumber(url, LobbyPageTime());
    m_browser.Navigate(url.c_str());
}

void CWndRoomList::OpenGamePage(int number, int kind)
{
    const CUserObject* own = SessionOwnUser();
    // Without a user record the current page stays open and m_page is unchanged.
    if (!own) return;
    std::u16string address = g_clientSettings.gamePage;
    // The kind only chooses the parameter's name. Number 7 with kind 0 and no room window adds
    // "&groupid=7&roomid=0"; with kind 1 it adds "&game=7&roomid=0".
    address += kind ? u"&game=" : u"&groupid=";
    AppendNumber(address, number);
    address += u"&roomid=";
    AppendNumber(address, HeldRoomId(m_host.Lobby()));
    address += u"&userid=";
    AppendNumber(address, own->userid);
    address += u"&password=" + plat::Utf8ToUtf16(PasswordDigest(*own));
    // Going through SetPage makes Page() return this full address, member parameters included.
    SetPage(address);
}

void CWndRoomList::OnLayout()
{
    if (!m_browser.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    int width = client.Width();
    int height = client.Height();
    // If either side is empty, both become 0, so the browser never gets a negative or one-sided
    // size.
    if (width < 1 || height < 1) width = height = 0;
    m_browser.MoveWindow(client.left, client.top, width, height, TRUE);
}

// Nothing to paint: OnLayout stretches the browser over the whole client area.
void CWndRoomList::OnDraw(CDC*, const CRect&) { }

LRESULT CWndRoomList::OnWebNavigate(WPARAM wParam, LPARAM lParam)
{
    auto* cancel = reinterpret_cast<BOOL*>(wParam);
    const auto* url = reinterpret_cast<const VARIANT*>(lParam);
    if (!cancel || !url) return 0;
    // A link that is not handled leaves the flag as the caller set it.
    if (HandleRoomListLink(VariantText(url), m_host)) *cancel = TRUE;
    return 0;
}

LRESULT CWndRoomList::OnRunPending(WPARAM, LPARAM)
{
    m_host.RunPending();
    return 0;
}
