// The room management dialog's declaration page (skin window 1142): the room's notice (box
// 1143) and welcome text (box 1144). It edits the room control bar's copy of the room's
// properties, escaped as chat HTML, and sends it whole (0x1022).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndMainRoom;

class CWndTabDeclareMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kNoticeBox = 1143;
    static constexpr UINT kWelcomeBox = 1144;

    explicit CWndTabDeclareMrg(CWndMainRoom* room = nullptr);
    ~CWndTabDeclareMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1142; }

    // The record's notice and welcome text into the boxes.
    void LoadTexts();
    // True when a box differs from the record.
    bool IsChanged() const;
    // 1 when nothing had to be saved or the record was sent; 0 when a check refused a text or a
    // box or the session was missing.
    int SaveTexts();
    // 0 only when the member chose to save and the save answered 0.
    int ConfirmSave();

protected:
    CWndMainRoom* m_room;
};
