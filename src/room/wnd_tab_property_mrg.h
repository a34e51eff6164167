// The room management dialog's property page (skin window 1145): the room's name (1146), its
// password twice (1147, 1148), the owner's id (1149, read-only), value 1 (1150) and the five
// option check boxes (1151-1155), over a small web page (control 1107) addressed with the
// member's id, password digest and the room. It edits the room control bar's copy of the room's
// properties and sends it whole (0x1022).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndMainRoom;

class CWndTabPropertyMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kNameBox = 1146;
    static constexpr UINT kPasswordBox = 1147;
    static constexpr UINT kPasswordAgainBox = 1148;
    static constexpr UINT kOwnerBox = 1149;
    static constexpr UINT kValue1Box = 1150;
    static constexpr UINT kNoPrivateChat = 1151;
    static constexpr UINT kNoPublicChat = 1152;
    static constexpr UINT kNoGuestChat = 1153;
    static constexpr UINT kNoFreeMic = 1154;
    static constexpr UINT kNoBroadcast = 1155;
    static constexpr UINT kWebPaneId = 1107;

    explicit CWndTabPropertyMrg(CWndMainRoom* room = nullptr);
    ~CWndTabPropertyMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1145; }

    // The record into the controls.
    void LoadFields();
    // True when a control differs from the record.
    bool IsChanged() const;
    // 1 when nothing had to be saved or the record was sent; 0 when a check refused the input
    // or a control or the session was missing.
    int SaveFields();
    // 0 only when the member chose to save and the save answered 0.
    int ConfirmSave();

protected:
    CWndMainRoom* m_room;
};
