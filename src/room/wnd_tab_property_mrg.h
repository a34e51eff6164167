// The room management dialog's property page (skin window 1145): the room's name (1146), its
// password twice (1147, 1148), the owner's id (1149, read-only), value 1 (1150) and the five
// option check boxes (1151-1155), over a small web page (control 1107) addressed with the
// member's id, password digest and the room. It edits the room control bar's copy of the room's
// properties and sends it whole (0x1022). The password field of the request holds 15 bytes of
// UTF-8: both password boxes take at most 15 characters, and a longer password in bytes is
// refused, never cut.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/web/wnd_web_browser.h"

#include <cstdint>
#include <string>

class CWndMainRoom;
struct RoomPropertiesRecord;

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
    // The option bits of the check boxes; 1154 is checked when kFreeMicBit is clear.
    static constexpr std::uint32_t kNoPrivateChatBit = 0x4000;
    static constexpr std::uint32_t kNoPublicChatBit = 0x800;
    static constexpr std::uint32_t kNoGuestChatBit = 0x1000;
    static constexpr std::uint32_t kFreeMicBit = 0x2000;
    static constexpr std::uint32_t kNoBroadcastBit = 0x400;
    // The longest name in characters, the longest password in UTF-8 bytes.
    static constexpr std::size_t kNameMost = 15;
    static constexpr std::size_t kPasswordMostBytes = 15;

    explicit CWndTabPropertyMrg(CWndMainRoom* room = nullptr);
    ~CWndTabPropertyMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1145; }

    // The record into the controls.
    void LoadFields();
    // True when a control differs from the record.
    bool IsChanged() const;
    // 1 when nothing had to be saved or the record was sent; 0 when a check refused the input
    // or a control or the session was missing, or when a text the server sent does not fit its
    // field: then the edits stay stored in the record, nothing is sent, and unless `tell` is
    // false the member is told in the skinned message box which text is too long.
    int SaveFields(bool tell = true);
    // 0 only when the member chose to save and the save answered 0.
    int ConfirmSave();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CWndMainRoom* m_room;

private:
    RoomPropertiesRecord* Record() const;
    std::u16string Text(UINT id) const;
    bool Checked(UINT id) const;
    void SetChecked(UINT id, bool checked);
    // The flags as the check boxes leave `flags`: their five bits set or cleared, the rest kept.
    std::uint32_t FlagsFromBoxes(std::uint32_t flags) const;
    bool HasAllControls() const;
    void Tell(const char16_t* text);
    void SelectAll(UINT id, bool scroll);

    CWndWebBrowser m_webPane;
};
