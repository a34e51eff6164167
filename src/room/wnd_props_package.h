// The member's props window of a room (skin window 1169): a web page of the props the member owns,
// a list of recent receivers and a list of quantities. A hidden popup owned by the room window,
// shown on request; a click on a prop in the page makes an "ormap:" link that the window checks
// and sends as a gift of kind 4 through the room host.
//
// After a send the window ignores further links for one second (timer 0), or until the frame
// hears the server's answer to the prop (ClearBusy), whichever comes first: a member who clicks
// twice does not give the prop twice.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <cstdint>
#include <string>

class IRoomHost;
class CClientRoomObject;
class CComboBox;

class CWndPropsPackage : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kBrowserId = 1169;
    static constexpr UINT kReceiverCombo = 1170;
    static constexpr UINT kQuantityCombo = 1171;
    static constexpr UINT kUseButton = 1172;
    static constexpr UINT kCloseButton = 1173;
    // The browser's place in the window.
    static constexpr RECT kBrowserPlace{10, 80, 270, 280};
    static constexpr UINT_PTR kBusyTimer = 0;
    static constexpr UINT kBusyMs = 1000;

    explicit CWndPropsPackage(IRoomHost* host);
    ~CWndPropsPackage() override;

    void SetSkinWindowID() override { m_skinWindowId = 1169; }
    // The owner the popup belongs to; set before Create.
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // The room the props are given in (its record and id); set before Create.
    void SetRoom(CClientRoomObject* room, std::uint32_t roomId)
    {
        m_room = room;
        m_roomId = roomId;
    }
    // A hidden popup owned by the owner, with the main window's font; its page is the settings'
    // props page with the own member's credentials. FALSE when it could not be made (no own
    // member, no browser).
    BOOL Create();

    void AddRecentReceiver(std::int32_t userId, const std::u16string& nickname);
    void RemoveRecentReceiver(std::int32_t userId);
    // Loads the page again (the owned counts may have changed).
    void RefreshPage();
    // The server answered a sent prop: links are handled again at once.
    void ClearBusy();

    // The page's browser pane (null before Create).
    CWndWebBrowser* Browser() { return m_browser.GetSafeHwnd() ? &m_browser : nullptr; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    void OnUse();
    void OnCloseButton();
    DECLARE_MESSAGE_MAP()

private:
    CComboBox* Combo(UINT id) const;
    void FillQuantities();
    void PlaceBrowser();
    // The link's checks and the send; every refusal is told in the skinned box.
    void HandlePropLink(const std::u16string& url);
    void Tell(const std::u16string& message);

    IRoomHost* m_host;
    CWnd* m_owner = nullptr;
    CClientRoomObject* m_room = nullptr;
    std::uint32_t m_roomId = 0;
    CWndWebBrowser m_browser;
    HFONT m_comboFont = nullptr;
    bool m_busy = false;
};
