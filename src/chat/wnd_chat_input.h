// The chat input bar (skin window 1021, child 10015 of the chat window): the edit control in
// which a member writes a line, the chat-target list, the private box, the send button and the
// buttons for emoticons, moods, fonts, action emoticons, dice, props, window shakes and the
// menus (blocking, clearing, announcements, automatic replies, preset phrases, the edit
// control's cut/copy/paste). Every line leaves through the chat window's SendChat; the bar does
// what comes before: the checks, the limits, the rights asked and the texts built.
//
// What it asks of the main frame goes through the chat window's hosts: the questions (0x7444 to
// 0x7446, 0x7477) through IRoomHost::AskFrame, the other messages through UserCommand.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/act_emotion_viewer.h"
#include "chat/chat_input_bar.h"
#include "chat/emotion_gather_box.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CChatEditCtrl;
class CClientRoomObject;
class CComboBox;
class CUserObject;
class CWndChatWindow;
class IRoomHost;

// What the action-emoticon picker reports of the chosen action emoticon (valid during the call).
using ActEmotionChoice = CActEmotionViewer::PickedRecord;

class CWndChatInput : public SkinKit::CSkinBaseWnd, public IChatInputBar {
public:
    // Controls of the skin window.
    static constexpr UINT kEditId = 1000;
    static constexpr UINT kEmotionButton = 1022;
    static constexpr UINT kMoodButton = 1023;
    static constexpr UINT kFontButton = 1024;
    static constexpr UINT kBlockButton = 1025;
    static constexpr UINT kClearButton = 1026;
    static constexpr UINT kSmokeButton = 1027;
    static constexpr UINT kSendButton = 1028;
    static constexpr UINT kPrivateCheck = 1029;
    static constexpr UINT kAutoScrollCheck = 1030;
    static constexpr UINT kTargetCombo = 1031;
    static constexpr UINT kShakeButton = 1032;
    static constexpr UINT kNoticeButton = 1033;
    static constexpr UINT kAutoReplyButton = 1034;
    static constexpr UINT kDiceButton = 1035;
    static constexpr UINT kPropsButton = 1036;
    static constexpr UINT kActionButton = 1037;

    // Menu commands.
    static constexpr UINT kBlockPublic = 1001;
    static constexpr UINT kBlockPrivate = 1002;
    static constexpr UINT kBlockBroadcasts = 1003;
    static constexpr UINT kBlockEnterLeave = 1004;
    static constexpr UINT kBlockGifts = 1005;
    static constexpr UINT kBlockVideo = 1006;
    static constexpr UINT kBlockSound = 1007;
    static constexpr UINT kBlockUser = 1008;
    static constexpr UINT kBlockShakes = 1009;
    static constexpr UINT kBlockFireworks = 1010;
    static constexpr UINT kClearPublic = 1011;
    static constexpr UINT kClearPrivate = 1012;
    static constexpr UINT kClearBoth = 1013;
    static constexpr UINT kEditCut = 1014;
    static constexpr UINT kEditCopy = 1015;
    static constexpr UINT kEditPaste = 1016;
    static constexpr UINT kBlockGuests = 2000;
    static constexpr UINT kBlockDice = 2001;
    static constexpr UINT kBlockCoinSound = 2002;
    static constexpr UINT kBlockMoodBars = 2003;
    static constexpr UINT kReplyFirst = 2005;  // 2005 .. 2009 the preset replies
    static constexpr UINT kReplyCustom = 2010;
    static constexpr UINT kRoomNotice = 2011;
    static constexpr UINT kSystemNotice = 2012;
    static constexpr UINT kEditPhrases = 2013;
    static constexpr UINT kFirstPhrase = 2014;

    // The rate limits: dice rolls and action emoticons (3 in a window) by this many milliseconds.
    static constexpr std::uint32_t kDiceIntervalMs = 10000;
    static constexpr std::uint32_t kActWindowMs = 10000;
    static constexpr int kActPerWindow = 3;
    // The action-emoticon picker's report of a choice: wParam an ActEmotionChoice (valid during
    // the call).
    static constexpr UINT kActEmotionPicked = WM_ACT_EMOTION_PICKED;

    CWndChatInput();
    ~CWndChatInput() override;

    void SetSkinWindowID() override { m_skinWindowId = 1021; }
    using CWnd::Create;

    // ---- IChatInputBar ----
    const std::u16string* GetReplyText() const override;
    bool IsCustomReply() const override { return m_customReply != 0; }
    bool IsAutoScrollChecked() const override;
    void SelectChatTarget(std::int32_t userId, const std::u16string& name) override;
    void OnReplyChoice(std::uintptr_t item) override;

    // ---- the target list ----
    void ResetChatTargets();
    void RemoveChatTarget(std::int32_t userId) override;
    void ClearWhisperCheck();

    // ---- lines ----
    void OnSend();
    void OnMood();
    void OnDice();
    void OnFont();
    void OnEmotion();
    void OnActionButton();
    // The picker's choice (valid during the call).
    LRESULT OnActEmotionPicked(WPARAM wParam, LPARAM lParam);
    // A cell picked in the emoticon box: wParam the page's record, freed here.
    LRESULT OnEmotionPicked(WPARAM wParam, LPARAM lParam);

    // ---- menus ----
    void ToggleBlockUser(std::int32_t userId);
    BOOL LoadAutoChatTexts();
    // The frame's answer to WM_AUTO_REPLY kind 1: wParam 1, lParam the phrase list
    // (std::vector<std::u16string>*, the sender's).
    LRESULT OnAutoReply(WPARAM wParam, LPARAM lParam);

    CChatEditCtrl* Edit() const { return m_edit.get(); }
    CMenuEx& BlockMenu() { return m_blockMenu; }
    CMenuEx& ClearMenu() { return m_clearMenu; }
    CMenuEx& NoticeMenu() { return m_noticeMenu; }
    CMenuEx& AutoReplyMenu() { return m_replyMenu; }
    CMenuEx& PhraseMenu() { return m_phraseMenu; }
    // Before the chat window goes: the menus, the edit control and the pickers.
    void DestroyParts();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void PlaceRightControls(int cx, int cy);
    LRESULT OnMinMaxInfo(WPARAM wParam, LPARAM lParam);
    void OnAutoScroll();
    void OnBlockMenu();
    void OnClearMenu();
    void OnNoticeMenu();
    void OnAutoReplyMenu();
    void OnShake();
    void OnProps();
    void OnSmoke();
    void OnBlockCommand(UINT id);
    void OnClearCommand(UINT id);
    void OnEditCommand(UINT id);
    void OnNoticeCommand(UINT id);
    void OnReplyCommand(UINT id);
    void OnPhraseCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // ---- the emoticon box and the action-emoticon picker (wnd_chat_input_pickers.cpp) ----
    // Builds the emoticon box on the first call (later calls do nothing); false when its window
    // cannot be made.
    bool CreateEmotionBox();
    // Places the box at the emoticon button; with `show` also shows it and gives it the mouse.
    void ShowEmotionBox(bool show);
    // Makes the action-emoticon picker on first use (false when it or its list cannot be made),
    // then places it at button 1037 and shows it.
    void ShowActEmotionPicker();
    // Destroys and deletes the box and the picker.
    void DestroyPickers();
    // Where a popup of `size` goes at control `button` (screen coordinates): its left edge at the
    // button's, above the button when the button's top leaves room, else below, kept on the
    // screen's width.
    void PlaceAtButton(UINT button, SIZE size, RECT& place) const;

    CWndChatWindow* Chat() const;
    CUserObject* OwnUser() const;
    CClientRoomObject* Room() const;
    IRoomHost* Host() const;
    bool OwnRight(int right) const;
    DWORD Ask(UINT question) const;
    LRESULT ToFrame(UINT message, WPARAM wParam, LPARAM lParam) const;
    CComboBox* Targets() const;
    bool PrivateTicked() const;
    // The selected target's id; false without a selection.
    bool SelectedTarget(std::int32_t& userId) const;
    // A line in the private pane: kind 1 (system) unless said.
    void ShowLine(const std::u16string& html, int kind = 1);
    void ClearAndFocusEdit();
    // Opens `menu` above the control `button`, its bottom-left corner at the button's top-left.
    void OpenMenuAt(CMenuEx& menu, UINT button);

    void BuildMenus();
    void DestroyMenus();
    void ColorMenu(CMenuEx& menu);
    void SetReplyChoice(UINT item);
    void UncheckReplies();

    std::unique_ptr<CChatEditCtrl> m_edit;
    // The emoticon box, built with the bar; the action-emoticon picker, made on first use.
    std::unique_ptr<CEmotionGatherBox> m_emotionBox;
    std::unique_ptr<CActEmotionViewer> m_actPicker;
    HFONT m_comboFont = nullptr;
    HFONT m_editFont = nullptr;
    DWORD m_boxPlaced = 0;
    bool m_diceRolled = false;
    std::uint32_t m_lastDice = 0;
    std::uint32_t m_actWindowStart = 0;
    int m_actCount = 0;

    CMenuEx m_blockMenu;
    CMenuEx m_clearMenu;
    CMenuEx m_editMenu;
    CMenuEx m_replyMenu;
    CMenuEx m_phraseMenu;
    CMenuEx m_noticeMenu;
    const std::u16string* m_replyText = nullptr;
    std::vector<std::u16string> m_replyTexts;
    DWORD m_customReply = 0;
    UINT m_replyBeforeCustom = 0;
    std::u16string m_customText;
    std::map<UINT, std::u16string> m_phrases;
};
