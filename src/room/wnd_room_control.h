// The room control bar (skin window 1042, child 20007 of the room window): the microphone menu,
// the room management dialog, the recharge page, the web navigation menu, the icon explanation
// and the two balance fields that the main frame writes and reads back.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/room_properties.h"
#include "room/wnd_ico_explain.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <memory>
#include <string>

class CWndMainRoom;
class IRoomHost;
class CWndRoomManager;
class CClientRoomObject;
class CUserObject;

class CWndRoomControl : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kControlId = 20007;
    static constexpr UINT kMicButton = 1043;
    static constexpr UINT kManageButton = 1044;
    static constexpr UINT kRechargeButton = 1045;
    static constexpr UINT kWebNavButton = 1046;
    static constexpr UINT kIconButton = 1047;
    static constexpr UINT kMoneyField = 1048;
    static constexpr UINT kGiftMoneyField = 1049;
    // The microphone menu's items; 100003 is never shown but checked and unchecked with them.
    static constexpr UINT kItemPublicMic = 100001;
    static constexpr UINT kItemPrivateMic = 100002;
    static constexpr UINT kItemFriendMic2 = 100003;
    static constexpr UINT kItemFriendMic = 100004;
    static constexpr UINT kItemLeaveMic = 100005;

    // The room's properties as copied when the management dialog was last opened; the
    // management pages edit it and send it whole.
    using RoomPropertiesRecord = ::RoomPropertiesRecord;

    explicit CWndRoomControl(CWndMainRoom* room = nullptr);
    ~CWndRoomControl() override;

    void SetSkinWindowID() override { m_skinWindowId = 1042; }
    using CWnd::Create;

    void BuildMicMenu();
    void OnMicMenu();
    // kind: 0 public, 1 private, 2 and 3 friend, 4 leave.
    void TakeMic(int kind);
    void OnRoomManage();
    void OnRecharge();
    void OnWebNavMenu();
    void OnIconExplain();
    // A command of the web navigation menu the bar shows: handed to the frame, whose handler of
    // the menu opens the link.
    void OnNavCommand(UINT id);

    void ShowMoney(int coins);
    void ShowGiftMoney(int giftCoins);
    // The shown value when the field holds only decimal digits of a value >= 0; else -1.
    int GetShownMoney() const;
    int GetShownGiftMoney() const;

    const RoomPropertiesRecord& Properties() const { return m_properties; }
    // The record the management pages edit in place.
    RoomPropertiesRecord& EditedProperties() { return m_properties; }
    CWndRoomManager* RoomManagerDialog() const { return m_roomManager.get(); }
    CWndIcoExplain& IconExplainWindow() { return m_icoExplain; }
    CMenuEx& MicMenu() { return m_micMenu; }
    // Drops the management dialog: ends its modal run with 0 when it runs one; it is deleted
    // once that run has returned.
    void ForgetRoomManager();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnMicCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    CClientRoomObject* Room() const;
    CUserObject* OwnUser() const;
    void ShowLine(const std::u16string& html);
    void UncheckMicItems();
    void CheckItem(UINT item, bool checked);
    int ShownValue(UINT field) const;
    void HandMicToFrame(int kind);
    // What the bar asks of the frame: the room window's room host.
    IRoomHost* Host() const;

    RoomPropertiesRecord m_properties;
    std::unique_ptr<CWndRoomManager> m_roomManager;
    bool m_managerRunning = false;
    bool m_managerForgotten = false;
    CMenuEx m_micMenu;
    CWndIcoExplain m_icoExplain;
    CWndMainRoom* m_room;
};
