// The personal settings dialog (skin window 1094): the member in a room changes the nickname
// (1096), the signature (1098), the colour of the name (1097, one of seventeen named schemes),
// the identity the room shows (1101, one of the levels the member holds) and the gift flag
// (1100) that every gift request carries. Save (1095) checks nickname and signature, keeps 30
// seconds between two saves of the process, sends the personal data and, when another identity
// was chosen, the identity request; close (1099, and the skin's 1063) ends the run with 0, and so
// does Escape, except while the signature edit has the focus. The room window owns it and runs it
// modally.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"

#include <cstdint>
#include <string>
#include <vector>

class CComboBox;
class CWndMainRoom;

class CWndSetMyInfo : public CRoomDialog {
public:
    static constexpr UINT kSaveButton = 1095;
    static constexpr UINT kNicknameEdit = 1096;
    static constexpr UINT kColourCombo = 1097;
    static constexpr UINT kSignatureEdit = 1098;
    static constexpr UINT kCloseButton = 1099;
    static constexpr UINT kGiftFlagBox = 1100;
    static constexpr UINT kIdentityCombo = 1101;

    // Nickname length in characters (UTF-16 units) after its blanks are gone, and the longest
    // signature.
    static constexpr std::size_t kMinNickname = 2;
    static constexpr std::size_t kMaxNickname = 10;
    static constexpr std::size_t kMaxSignature = 40;
    // Seconds between two successful saves.
    static constexpr std::int64_t kSaveInterval = 30;

    struct ColourScheme {
        const char16_t* name;
        std::uint32_t rgb;  // 0xRRGGBB
    };
    static constexpr std::size_t kSchemeCount = 17;
    static const ColourScheme kColourSchemes[kSchemeCount];

    // The pack's file of further forbidden nickname pieces (one a line, UTF-8), under the program
    // folder.
    static const char16_t kForbiddenTermsFile[];

    explicit CWndSetMyInfo(CWndMainRoom* room = nullptr);
    ~CWndSetMyInfo() override;

    // Takes the identity entry of `level` out of the identity combo and selects the first entry;
    // the frame calls it when the own member was taken off the room's list of that level.
    void RemoveComboEntry(int level);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSave();
    void OnGiftFlag();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CComboBox* Combo(UINT id) const;
    void FillIdentities();
    // The level of the identity entry selected when the combo was last filled or changed by the
    // room, or -1 for none.
    std::int32_t SelectedIdentity() const;
    void AppendPrivateLine(const std::u16string& line);
    void ShowBox(const char16_t* text);

    CWndMainRoom* m_room = nullptr;
    HFONT m_comboFont = nullptr;
    HFONT m_signatureFont = nullptr;
    // The identity the dialog showed before the member chose: a save sends the identity request
    // only for another one. A current level the member holds under no identity (a room's owner
    // or manager level) shows the first entry, and saving that unchanged must not set it.
    std::int32_t m_shownIdentity = -1;
};
