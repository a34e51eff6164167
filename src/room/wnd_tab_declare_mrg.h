// The room management dialog's declaration page (skin window 1142): the room's notice (box
// 1143) and welcome text (box 1144). It edits the room control bar's copy of the room's
// properties, escaped as chat HTML, and sends it whole (0x1022).
//
// The record holds the texts escaped; the boxes show them with the escape undone, so a text
// saved, echoed by the server and saved again keeps exactly one level of escaping.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>

class CWndMainRoom;
struct RoomPropertiesRecord;

class CWndTabDeclareMrg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kNoticeBox = 1143;
    static constexpr UINT kWelcomeBox = 1144;
    // The longest texts, counted on the escaped text with each emoticon code weighted.
    static constexpr int kNoticeMost = 200;
    static constexpr int kNoticeEmoticonWeight = 50;
    static constexpr int kWelcomeMost = 42;
    static constexpr int kWelcomeEmoticonWeight = 20;

    explicit CWndTabDeclareMrg(CWndMainRoom* room = nullptr);
    ~CWndTabDeclareMrg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1142; }

    // The record's notice and welcome text into the boxes.
    void LoadTexts();
    // True when a box differs from the record.
    bool IsChanged() const;
    // 1 when nothing had to be saved or the record was sent; 0 when a check refused a text or a
    // box or the session was missing, or when a text the server sent does not fit its field:
    // then the edits stay stored in the record, nothing is sent, and unless `tell` is false the
    // member is told in the skinned message box which text is too long.
    int SaveTexts(bool tell = true);
    // 0 only when the member chose to save and the save answered 0.
    int ConfirmSave();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CWndMainRoom* m_room;

private:
    RoomPropertiesRecord* Record() const;
    std::u16string BoxText(UINT id) const;
    // Tells the member `text`, then focuses box `id` with its whole text selected.
    void Refuse(UINT id, const std::u16string& text);

    CWnd* m_noticeBox = nullptr;
    CWnd* m_welcomeBox = nullptr;
    HFONT m_font = nullptr;
};
