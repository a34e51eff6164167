// The reply editor (skin window 1216): the modal dialog in which a member writes the one
// automatic reply of his own that the chat input can send for him. The text is composed in a
// chat edit (child 329) with emoticons picked from an emoticon box (button 1217); save (1218)
// stores it in "usersetting.ini", section "AUTOCHAT-<own id>", twice: "Content", the reply as
// it is sent, each emoticon's message number the placeholder the chat input fills when it
// sends, and "IndexData", the text with "{!<emoticon id>!}" codes the editor rebuilds its
// pictures from at the next opening. Both are one line without blanks. The run ends with 1
// after a save and with 0 from cancel (1219), the close buttons (1220, 1063) or command 0;
// Escape does nothing.
//
// The room window owns it; the frame runs it when the member chooses the chat input's own-reply
// item and has the chat input read the reply again after a save.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"

#include <memory>
#include <string>

class CChatEditCtrl;
class CEmotionGatherBox;
class CWndMainRoom;

class CWndUserDefineReply : public CRoomDialog {
public:
    static constexpr UINT kEditId = 329;
    static constexpr UINT kEmotionButton = 1217;
    static constexpr UINT kSaveButton = 1218;
    static constexpr UINT kCancelButton = 1219;
    static constexpr UINT kCloseButton = 1220;

    explicit CWndUserDefineReply(CWndMainRoom* room = nullptr);
    ~CWndUserDefineReply() override;

    // Builds the emoticon box on first use and places it at button 1217 (above it when there is
    // room, else below, kept on the screen); every call after the first of a run shows it and
    // gives it the mouse.
    void ShowEmotionBox();
    // Inserts the picked emoticon (wParam the picker's heap record, freed here) and hides the box.
    LRESULT OnEmotionPicked(WPARAM wParam, LPARAM lParam);
    // Checks and stores the reply; ends the run with 1 when it was stored.
    void OnSave();
    // Fills the edit from the stored short form.
    void LoadReply();

    BOOL PreTranslateMessage(MSG* msg) override;
    // Command 0 (a click, not a control's notice) ends the run with 0 as the close buttons do.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnEmotionButton() { ShowEmotionBox(); }
    DECLARE_MESSAGE_MAP()

private:
    void ShowTooMuch();
    void DestroyParts();

    CWndMainRoom* m_room = nullptr;
    std::unique_ptr<CChatEditCtrl> m_edit;
    std::unique_ptr<CEmotionGatherBox> m_emotionBox;
    CWnd* m_emotionButton = nullptr;
    // Set once the box has been placed in this run: later calls show it.
    bool m_boxPlaced = false;
    HFONT m_editFont = nullptr;
};
