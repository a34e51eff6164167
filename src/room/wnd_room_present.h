// The room window's gift panel (skin window 1157, child 20013): the gift catalogue as a local web
// page, a list of recent receivers and a list of quantities. A click on a gift in the page makes
// an "ormap:" link; the panel turns it into a gift request through the room host, or for the
// cheque kind opens the cheque dialog.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class IRoomHost;
class CWndMainRoom;
class CWndWebBrowser;

class CWndRoomPresent : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kReceiverCombo = 1158;
    static constexpr UINT kQuantityCombo = 1159;
    static constexpr UINT kBrowserId = 1402;
    static constexpr UINT kFirstButton = 1160;
    static constexpr UINT kLastButton = 1163;
    // Where the page sits in the panel.
    static constexpr RECT kBrowserPlace{1, 31, 1 + 208, 31 + 134};
    // Two Enter key messages closer than this: the second is the page's echo of the first.
    static constexpr DWORD kEnterEchoMs = 300;
    // A typed quantity outside 1 .. kMaxQuantity sends one.
    static constexpr std::int32_t kMaxQuantity = 9999999;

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

    // The page pane (null before creation and after destruction).
    CWndWebBrowser* Browser() const { return m_browser.get(); }

    // The quantity a typed text stands for: its decimal value, or 1 when that is not a number in
    // 1 .. kMaxQuantity (a number too long for any counter included).
    static std::int32_t QuantityOfText(std::u16string_view text);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

    // A gift of `giftId` to the selected receiver, or the cheque dialog for the cheque kind.
    void SendPresent(std::uint32_t giftId);

private:
    CWndMainRoom* Room() const;
    void ShowLine(const std::u16string& html);

    IRoomHost* m_host;
    std::unique_ptr<CWndWebBrowser> m_browser;
    HFONT m_comboFont = nullptr;
};
