// The fireworks dialog (skin window 1113): how many site-wide and room fireworks the member owns
// (1114), six kinds as radio buttons (1117-1122), the site-wide box (1116), a blessing of at most
// 19 characters (1115, showing a hint until the member first clicks into it), fire (1028), buy
// (1123) and close (1063). The room window owns it; the chat input's button has the frame run it.
// Firing sends the room effect (one show, the kind, the site-wide flag and the blessing) and
// ends the run with 1; the room server answers with the new counts and plays the show to the
// room, or to every room.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"

#include <cstdint>
#include <string>

class CWndMainRoom;

class CWndSmoke : public CRoomDialog {
public:
    static constexpr UINT kCountText = 1114;
    static constexpr UINT kBlessingEdit = 1115;
    static constexpr UINT kSiteWideCheck = 1116;
    static constexpr UINT kFirstKind = 1117;
    static constexpr UINT kLastKind = 1122;
    static constexpr UINT kFireButton = 1028;
    static constexpr UINT kBuyButton = 1123;

    // The blessing edit's hint, and the longest blessing sent (characters).
    static const char16_t kHint[];
    static constexpr std::size_t kMaxBlessing = 19;

    explicit CWndSmoke(CWndMainRoom* room = nullptr);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void ShowCounts();
    void OnBlessingFocus();
    void OnFire();
    void OnBuy();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The shop page with the member's id and password digest.
    std::u16string ShopLink() const;

    CWndMainRoom* m_room = nullptr;
    std::int32_t m_siteWideCount = 0;
    std::int32_t m_roomCount = 0;
    // Set while the blessing edit still shows the hint.
    int m_hint = 1;
    int m_kindIndex = -1;
    CWnd* m_blessing = nullptr;
    CWnd* m_countText = nullptr;
    CWnd* m_siteWide = nullptr;
    CWnd* m_firstKind = nullptr;
};
