// The lobby: creation, layout, the splitter and its toggle, the command buttons.
#include "lobby/wnd_lobby.h"

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "foundation/util/browser.h"
#include "lobby/lobby_pages.h"
#include "lobby/wnd_change_line.h"
#include "lobby/wnd_egg_game.h"
#include "platform/base/text.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_loader.h"

namespace {

// Moves a child that has a window; a size below one pixel either way becomes no size at all.
void Place(CWnd& child, int x, int y, int width, int height)
{
    // A size message can arrive before OnCreate has made the panes, or after a pane is gone; such
    // a child is skipped.
    if (!child.GetSafeHwnd()) return;
    if (width < 1 || height < 1) width = height = 0;
    child.MoveWindow(x, y, width, height, TRUE);
}

HBITMAP LoadSkinBitmap(const char16_t* name) { return SkinKit::LoadBitmapFile(SkinKit::GetSkinFolder() + name); }

}  // namespace

BEGIN_MESSAGE_MAP(CWndLobby, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_SPLITBAR_MOVED, OnSplitBarMoved)
ON_COMMAND(CWndLobby::kToggleId, OnToggle)
ON_COMMAND(1002, OnRoomListPage)
ON_COMMAND(1003, OnWebPage1)
ON_COMMAND(1004, OnWebPage2)
ON_COMMAND(1005, OnWebPage3)
ON_COMMAND(1006, OnWebPage4)
ON_COMMAND(1007, OnRefresh)
ON_COMMAND(1008, OnChangeLine)
ON_COMMAND(1009, OnMinimize)
ON_COMMAND(1010, OnClose)
ON_COMMAND(1011, OnMaximize)
END_MESSAGE_MAP()

CWndLobby::CWndLobby(IFrameHost* frame) : m_frame(frame)
{
    m_keyValue.SetDelimiters(u"{[^\r\n]+}\r\n");
    // Both panes learn their lobby before their windows are created, so it is already known while
    // those are being made.
    m_navigate.SetLobby(this);
    m_roomList.SetLobby(this);
}

CWndLobby::~CWndLobby()
{
    // The panes' windows go before the members they reach.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    delete m_changeLine;
    m_changeLine = nullptr;
}

// Makes the panes with an empty rectangle; RecalcLayout gives them their places later. The first
// pane that cannot be made fails the whole lobby with -1, and OnDestroy copes with the ones that
// are missing.
int CWndLobby::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    const CRect none(0, 0, 0, 0);
    if (!m_navigate.Create(nullptr, nullptr, kChildWindowStyle, none, this, kNavigateId)) return -1;
    if (!m_splitter.Create(nullptr, nullptr, kChildWindowStyle, none, this, kSplitterId)) return -1;
    CRect client;
    GetClientRect(&client);
    m_splitter.SetHorizontal(FALSE);
    // Both limits are widths of the navigation pane, because OnSplitBarMoved takes the bar's
    // position directly as m_navWidth.
    m_splitter.SetRange(kCollapsedWidth, client.Width() - kSplitterRoom);
    m_splitter.SetBarColor(g_skinColors[LOBBY_SPLIT_BG]);
    if (!m_roomList.Create(nullptr, nullptr, kChildWindowStyle, none, this, kRoomListId)) return -1;

    // A check box that never ticks itself: the toggle's handler decides the check.
    if (!m_toggle.Create(u"", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, none, this, kToggleId)) return -1;
    ::BringWindowToTop(m_toggle.GetSafeHwnd());
    m_toggle.SetBitmaps(LoadSkinBitmap(u"IDB_BTN_SPLIT_0.bmp"), LoadSkinBitmap(u"IDB_BTN_SPLIT_1.bmp"),
                        LoadSkinBitmap(u"IDB_BTN_SPLIT_2.bmp"), LoadSkinBitmap(u"IDB_BTN_SPLIT_3.bmp"));
    // The checked set shows while the navigation pane is collapsed, the plain set while it is
    // open.
    m_toggle.SetCheckedBitmaps(LoadSkinBitmap(u"IDB_BTN_SPLIT_B_0.bmp"), LoadSkinBitmap(u"IDB_BTN_SPLIT_B_1.bmp"),
                               LoadSkinBitmap(u"IDB_BTN_SPLIT_B_2.bmp"), LoadSkinBitmap(u"IDB_BTN_SPLIT_B_3.bmp"));

    // Borrowed from the skin and null when the skin has no such control. OnDestroy clears it, as
    // it goes with the window.
    m_maxButton = GetDlgItem(kMaximizeButton);
    return 0;
}

void CWndLobby::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    // Each child is tested by itself, since a creation that broke off half-way leaves some of them
    // without a window.
    if (m_navigate.GetSafeHwnd()) m_navigate.DestroyWindow();
    if (m_splitter.GetSafeHwnd()) m_splitter.DestroyWindow();
    if (m_roomList.GetSafeHwnd()) m_roomList.DestroyWindow();
    if (m_toggle.GetSafeHwnd()) m_toggle.DestroyWindow();
    m_maxButton = nullptr;
}

void CWndLobby::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    Relayout();
}

// Lays out for the present client area; the splitter and the toggle call it after changing
// m_navWidth, when no size message comes.
void CWndLobby::Relayout()
{
    CRect client;
    GetClientRect(&client);
    RecalcLayout(client);
}

// Everything follows from m_navWidth. In a client area of 1000 by 700 with a width of 200, the
// navigation covers x 2 to 200, the splitter 200 to 205 and the room list 205 to 998, both panes
// ending at y 698. The toggle shares the splitter's left edge, which is why OnCreate raises it to
// the top.
void CWndLobby::RecalcLayout(const RECT& client)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int w = m_navWidth;
    Place(m_navigate, 2, 95, w - 2, height - 97);
    Place(m_splitter, w, 95, 5, height - 95);
    Place(m_roomList, w + 5, 96, width - w - 7, height - 98);
    Place(m_toggle, w, kToggleTop, kToggleWidth, kToggleHeight);
}

void CWndLobby::SetGamePage(int number, int kind)
{
    // Stored before the page is opened, so anything OpenGamePage calls back into finds the new
    // values.
    m_savedNumber = number;
    m_savedKind = kind;
    m_roomList.OpenGamePage(number, kind);
}

void CWndLobby::EnterRoom(int roomId, int ownerId, std::uint32_t address, int port, const std::u16string& password)
{
    // Without a frame the request is dropped. The port must fit in 16 bits, as the cast cuts off
    // the rest, and the password pointer is good only while the caller's string lives.
    if (m_frame) {
        m_frame->EnterRoom(static_cast<DWORD>(roomId), static_cast<DWORD>(ownerId), address, static_cast<WORD>(port),
                           password.c_str());
    }
}

// Keeps one popup per "gamekey": a game whose window is still there is raised, not opened again.
// An entry whose window is gone falls through and opens afresh. An empty text, or no logged-in
// member, opens nothing.
void CWndLobby::OpenFlashGame(const std::u16string& keyValueText)
{
    if (keyValueText.empty()) return;
    m_keyValue.Parse(keyValueText);
    if (CWndEggGame* open = m_gameWindows.Find(m_keyValue.Lookup(u"gamekey"))) {
        const HWND hwnd = open->GetSafeHwnd();
        if (hwnd && ::IsWindow(hwnd)) {
            ::BringWindowToTop(hwnd);
            return;
        }
    }
    if (const CUserObject* own = SessionOwnUser()) OpenFlashGameWindow(m_gameWindows, this, m_keyValue, *own);
}

// ---- the splitter and its toggle ----------------------------------------------------------------

LRESULT CWndLobby::OnSplitBarMoved(WPARAM wParam, LPARAM lParam)
{
    // The message carries the id of the bar that moved; any other bar is ignored.
    if (wParam != kSplitterId) return 0;
    m_navWidth = LOWORD(lParam);
    // Dragging the bar right down to the collapsed width ticks the toggle, so that its next press
    // opens the pane; one pixel more leaves it unticked.
    m_toggle.SetCheck(m_navWidth == kCollapsedWidth ? BST_CHECKED : BST_UNCHECKED);
    Relayout();
    return 0;
}

void CWndLobby::OnToggle()
{
    // The box does not tick itself, so GetCheck still gives the state before the press: unticked
    // means open, and the press collapses the pane. Opening goes to kNavigationWidth, not to a
    // width dragged earlier.
    if (m_toggle.GetCheck() == BST_UNCHECKED) {
        m_toggle.SetCheck(BST_CHECKED);
        m_navWidth = kCollapsedWidth;
    } else {
        m_toggle.SetCheck(BST_UNCHECKED);
        m_navWidth = kNavigationWidth;
    }
    Relayout();
}

// ---- the command buttons -----------------------------------------------------------------------

void CWndLobby::OnRoomListPage()
{
    const CUserObject* own = SessionOwnUser();
    if (!own) return;
    // The next part is joined with "&", so the configured address must already contain its "?" and
    // a first parameter.
    std::u16string address = g_clientSettings.LobbyHomeAddress();
    address += u"&time=";
    AppendNumber(address, LobbyPageTime());
    m_roomList.SetPage(address + MemberQuery(*own, u"userid", u"password"));
}

// Builds the address as OnRoomListPage does, but with other parameter names and for the user's own
// browser instead of the room list pane. Without a logged-in member nothing opens.
void CWndLobby::OpenCredentialPage(const char16_t* base)
{
    const CUserObject* own = SessionOwnUser();
    if (!own) return;
    std::u16string address = base;
    address += u"&time=";
    AppendNumber(address, LobbyPageTime());
    OpenUrlInBrowser(address + MemberQuery(*own, u"nuserid", u"cpassword"));
}

void CWndLobby::OnWebPage1() { OpenCredentialPage(g_clientSettings.LobbyFirstAddress()); }

void CWndLobby::OnWebPage2() { OpenCredentialPage(g_clientSettings.LobbySecondAddress()); }

// This page and the fourth open exactly as configured, with no member data, so they work without a
// logged-in member too.
void CWndLobby::OnWebPage3() { OpenUrlInBrowser(g_clientSettings.LobbyThirdAddress()); }

void CWndLobby::OnWebPage4() { OpenUrlInBrowser(g_clientSettings.LobbyFourthAddress()); }

void CWndLobby::OnRefresh()
{
    // Setting the same address again is what reloads a pane. SetPage gets a separate copy, so it
    // does not depend on the text the pane is about to replace.
    m_roomList.SetPage(std::u16string(m_roomList.Page()));
    m_navigate.SetPage(std::u16string(m_navigate.Page()));
}

void CWndLobby::OnChangeLine()
{
    CUserObject* own = SessionOwnUser();
    // A non-null m_changeLine means the dialog is open: a second command arriving during its modal
    // loop ends here.
    if (!own || m_changeLine) return;
    m_changeLine = new CWndChangeLine(this);
    m_changeLine->SetInitialLine(own->nettype);
    // -1 (the window could not be made) changes nothing, like a cancel.
    if (m_changeLine->DoModal() > 0) {
        // Brought down to 0 or 1 whatever the dialog held; then only the navigation pane is
        // reloaded, so it is fetched with the new line in force.
        own->nettype = m_changeLine->ChosenLine() ? 1 : 0;
        m_navigate.SetPage(std::u16string(m_navigate.Page()));
    }
    // The window goes before its object, and the null pointer afterwards lets the dialog be opened
    // again.
    if (m_changeLine->GetSafeHwnd()) m_changeLine->DestroyWindow();
    delete m_changeLine;
    m_changeLine = nullptr;
}

// ---- the frame ---------------------------------------------------------------------------------

void CWndLobby::OnMinimize()
{
    if (m_frame) m_frame->MinimizeFrame();
}

void CWndLobby::OnClose()
{
    // The lobby does not close itself; the frame decides, and without one the button does nothing.
    if (m_frame) m_frame->LeaveRoomOrClose();
}

void CWndLobby::OnMaximize()
{
    if (m_frame) m_frame->ToggleMaximize();
}

void CWndLobby::OnLButtonDown(UINT flags, CPoint point)
{
    // Only the strip above kTopStrip drags the frame, and only in the normal state: a maximised or
    // minimised window stays put. The base gets the press in every case.
    if (!IsZoomed(m_hWnd) && !IsIconic(m_hWnd) && point.y < kTopStrip && m_frame) m_frame->DragFrame(point);
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndLobby::OnLButtonDblClk(UINT flags, CPoint point)
{
    // Needs no test for the maximised state, since a double click in the strip switches both ways.
    if (point.y < kTopStrip && m_frame) m_frame->ToggleMaximize();
    CSkinBaseWnd::OnLButtonDblClk(flags, point);
}
