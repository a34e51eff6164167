// The room window's gift panel (skin window 1157, child 20013): the gift catalogue as a local web
// page, a list of recent receivers and a list of quantities. A click on a gift in the page makes
// an "ormap:" link; the panel turns it into a gift request through the room host, or for the
// cheque kind opens the cheque dialog.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <string>

class IRoomHost;

class CWndRoomPresent : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kReceiverCombo = 1158;
    static constexpr UINT kQuantityCombo = 1159;
    static constexpr UINT kBrowserId = 1402;

    explicit CWndRoomPresent(IRoomHost* host);
    ~CWndRoomPresent() override;

    void SetSkinWindowID() override { m_skinWindowId = 1157; }
    // A visible child of `parent` with the control id `id`.
    BOOL Create(CWnd* parent, UINT id);

    // The member who becomes the chat and gift target goes to the end of the receiver list and is
    // selected (a list of more than ten is emptied first).
    void AddRecentReceiver(std::int32_t userId, const std::u16string& nickname);
    // A member who left goes from the list; the selection is cleared when it was his.
    void RemoveRecentReceiver(std::int32_t userId);

protected:
    IRoomHost* m_host;
};
