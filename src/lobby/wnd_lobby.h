// The lobby (skin window 1001): the main frame's child (control id 10000) that fills the frame
// while no room window is shown. The navigation pane on the left, the room list on the right, a
// splitter between them with a toggle button that collapses the navigation pane, and the skin's
// command buttons along the top (1002 room list, 1003 to 1006 web pages, 1007 refresh, 1008
// network line, 1009 minimise, 1010 close, 1011 maximise). It and its panes reach the frame only
// through the frame host it is made with.
//
// Which thread calls: the UI thread.
#pragma once

#include "app/frame_host.h"
#include "lobby/key_value_text.h"
#include "lobby/web_game_windows.h"
#include "lobby/wnd_navigate.h"
#include "lobby/wnd_room_list.h"
#include "skinui/skin_split_bar.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_button.h"

#include <cstdint>
#include <string>

class CWndChangeLine;

class CWndLobby : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kControlId = 10000;
    static constexpr UINT kNavigateId = 10001;
    static constexpr UINT kSplitterId = 10002;
    static constexpr UINT kRoomListId = 10001;  // the same id as the navigation pane
    static constexpr UINT kToggleId = 10003;
    static constexpr UINT kMaximizeButton = 1011;
    static constexpr int kNavigationWidth = 202;
    static constexpr int kCollapsedWidth = 3;
    static constexpr int kToggleTop = 354;
    static constexpr int kToggleWidth = 5;
    static constexpr int kToggleHeight = 81;
    static constexpr int kSplitterRoom = 350;  // the splitter stops this far from the right edge
    static constexpr int kTopStrip = 24;       // the strip that drags the frame

    // `frame`: the frame that holds the lobby (none: what the lobby asks of the frame does
    // nothing).
    explicit CWndLobby(IFrameHost* frame = nullptr);
    ~CWndLobby() override;

    using CWnd::Create;
    void SetSkinWindowID() override { m_skinWindowId = 1001; }

    // Places the lobby's panes in its client rectangle `client`.
    void RecalcLayout(const RECT& client);
    // Saves (number, kind) as the lobby's page (kind 0 group, 1 game) and opens it in the room list.
    void SetGamePage(int number, int kind);
    int SavedPageNumber() const { return m_savedNumber; }
    int SavedPageKind() const { return m_savedKind; }

    // Asks the frame to enter a room (from a room link, after the browser's callback returned).
    void EnterRoom(int roomId, int ownerId, std::uint32_t address, int port, const std::u16string& password);
    // A web game link's key/value text: parsed; the open window of its game key comes to the
    // top, else the member's game window for it opens (OpenFlashGameWindow), kept by the lobby.
    void OpenFlashGame(const std::u16string& keyValueText);
    CKeyValueText& KeyValueText() { return m_keyValue; }
    // The open game windows by game key; they go with the lobby.
    WebWindowRegistry& GameWindows() { return m_gameWindows; }
    // Has the room list reopen the saved page.
    void ReopenSavedPage() { m_roomList.OpenGamePage(m_savedNumber, m_savedKind); }

    // The maximise button, taken at the end of creation; null before.
    CWnd* MaximizeButton() const { return m_maxButton; }
    CWndNavigate& Navigate() { return m_navigate; }
    CWndRoomList& RoomList() { return m_roomList; }
    CSkinSplitBar& Splitter() { return m_splitter; }
    SkinKit::CSkinButton& ToggleButton() { return m_toggle; }
    int NavigationWidth() const { return m_navWidth; }
    // The frame that holds the lobby; null when it was made without one.
    IFrameHost* FrameHost() const { return m_frame; }
    // The open network-line window, null when none.
    CWndChangeLine* ChangeLineWindow() const { return m_changeLine; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnSplitBarMoved(WPARAM wParam, LPARAM lParam);
    void OnToggle();
    void OnRoomListPage();
    void OnWebPage1();
    void OnWebPage2();
    void OnWebPage3();
    void OnWebPage4();
    void OnRefresh();
    void OnChangeLine();
    void OnMinimize();
    void OnClose();
    void OnMaximize();
    DECLARE_MESSAGE_MAP()

private:
    void Relayout();
    void OpenCredentialPage(const char16_t* address);

    CWndNavigate m_navigate;
    CSkinSplitBar m_splitter;
    CWndRoomList m_roomList;
    int m_navWidth = kNavigationWidth;
    SkinKit::CSkinButton m_toggle;
    CWnd* m_maxButton = nullptr;
    int m_savedNumber = 1;
    int m_savedKind = 0;
    CKeyValueText m_keyValue;
    WebWindowRegistry m_gameWindows;
    CWndChangeLine* m_changeLine = nullptr;
    IFrameHost* m_frame;
};
