// The member's props window of a room (skin window 1169): a web page of the props the member owns,
// a list of recent receivers and a list of quantities. A hidden popup owned by the room window,
// shown on request; a click on a prop in the page makes an "ormap:" link that the window checks
// and sends as a gift of kind 4 through the room host.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <string>

class IRoomHost;

class CWndPropsPackage : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kBrowserId = 1169;
    static constexpr UINT kReceiverCombo = 1170;
    static constexpr UINT kQuantityCombo = 1171;

    explicit CWndPropsPackage(IRoomHost* host);
    ~CWndPropsPackage() override;

    void SetSkinWindowID() override { m_skinWindowId = 1169; }
    // The owner the popup belongs to; set before Create.
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // A hidden popup owned by the owner.
    BOOL Create();

    void AddRecentReceiver(std::int32_t userId, const std::u16string& nickname);
    void RemoveRecentReceiver(std::int32_t userId);
    // Loads the page again (the owned counts may have changed).
    void RefreshPage();

protected:
    IRoomHost* m_host;
    CWnd* m_owner = nullptr;
};
