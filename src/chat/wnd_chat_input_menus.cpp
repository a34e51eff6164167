// The chat input bar's menus: blocking kinds of room events and single members, clearing the
// panes, announcements, the edit control's cut/copy/paste, the automatic-reply modes and the
// member's preset phrases.
#include "chat/wnd_chat_input.h"

#include "app/config_values.h"
#include "app/frame_host.h"
#include "app/frame_messages.h"
#include "app/skin_colors.h"
#include "chat/chat_edit_ctrl.h"
#include "chat/chat_lines.h"
#include "chat/chat_panes.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "foundation/util/text_utils.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <iterator>
#include <vector>

namespace {

// A block item: what it switches and the lines it shows.
struct BlockItem {
    // Must equal the matching kBlock constant of the header, because the command handler looks the
    // row up by this value.
    UINT id;
    const char16_t* text;
    // Shown through ShowLine after the switch has changed. Both lines are null for item 1008
    // alone, which is safe only while OnBlockCommand returns for that item before it reaches the
    // shared ShowLine.
    const char16_t* blocked;
    const char16_t* unblocked;
};

// The order here is the order in the menu. A new row also needs its switch, either a case in
// SettingsByte or a branch in OnBlockCommand; without one the command returns with nothing changed
// and no line shown.
constexpr BlockItem kBlockItems[] = {
    {1001, u"屏蔽公聊", u"<font color=green>您已经屏蔽了公聊消息,您将收不到所有公聊消息!</font>",
     u"<font color=green>您已经取消了屏蔽公聊消息!</font>"},
    {1002, u"屏蔽私聊", u"<font color=green>您已经屏蔽了私聊消息,您将收不到所有私聊消息!</font>",
     u"<font color=green>您已经取消了屏蔽私聊消息</font>"},
    {1003, u"屏蔽房间广播", u"<font color=green>您已经屏蔽了房间广播!</font>",
     u"<font color=green>您已经取消了屏蔽房间广播!</font>"},
    {1004, u"屏蔽进出信息", u"<font color=green>您已经屏蔽了房间进出信息!</font>",
     u"<font color=green>您已经取消了屏蔽房间进出信息!</font>"},
    {1005, u"屏蔽礼物", u"<font color=green>您已经屏蔽了礼物显示!</font>",
     u"<font color=green>您已经取消了屏蔽礼物显示!</font>"},
    {1006, u"屏蔽视频", u"<font color=green>您已经屏蔽了房间里所有视频!</font>",
     u"<font color=green>您已经取消了屏蔽房间里视频!</font>"},
    {1007, u"屏蔽声音", u"<font color=green>您已经屏蔽了房间里所有声音!</font>",
     u"<font color=green>您已经取消了屏蔽房间里声音!</font>"},
    {1008, u"屏蔽对方", nullptr, nullptr},
    {1009, u"屏蔽震动", u"<font color=green>您已经屏蔽了房间里所有震动!</font>",
     u"<font color=green>您已经取消了屏蔽房间里震动!</font>"},
    {1010, u"屏蔽烟花", u"<font color=green>您已经屏蔽了房间里所有烟花!</font>",
     u"<font color=green>您已经取消了屏蔽房间里烟花!</font>"},
    {2000, u"屏蔽游客聊天信息", u"<font color=green>您已经屏蔽了所有游客的聊天消息!</font>",
     u"<font color=green>您已经取消了屏蔽所有游客的聊天消息!</font>"},
    {2001, u"屏蔽骰子信息", u"<font color=green>您已经屏蔽了骰子消息!</font>",
     u"<font color=green>您已经取消了屏蔽骰子消息!</font>"},
    {2002, u"屏蔽K币声音", u"<font color=green>您已经屏蔽了K币声音!</font>",
     u"<font color=green>您已经取消了屏蔽K币声音!</font>"},
    {2003, u"屏蔽心情彩条", u"<font color=green>您已经屏蔽了房间里所有心情彩条!</font>",
     u"<font color=green>您已经取消了屏蔽房间里心情彩条!</font>"},
};

constexpr char16_t kNoGuestRight[] = u"<font color=green>您没有权力屏蔽所有游客的聊天消息!</font>";
constexpr char16_t kChooseBlockTarget[] = u"<font color=green>请先选择您要屏蔽的用户!</font>";
constexpr char16_t kNoAutoReplyRight[] = u"<font color=green>您没有权限使用自动回复功能!</font>";
constexpr char16_t kEditPhrasesText[] = u"编辑预存聊天内容";

// The index plus kReplyFirst gives the command: entry 0 is 2005 and entry 5 is 2010, which is
// kReplyCustom. The custom entry therefore has to stay last and the count at six, since 2011
// already belongs to the room notice.
constexpr const char16_t* kReplyItems[] = {
    u"我去吃饭，马上回来！", u"离开一下，有事情Q或者电话我。", u"睡觉中……",
    u"电话中……马上回来！",   u"上厕所…… 马上回来！",           u"自定义回复",
};

// The process-wide switches of the settings block, by item (null: not one of them).
BYTE* SettingsByte(UINT id)
{
    // The result points into live process-wide state, so a write through it takes effect at once
    // for whatever reads the same byte.
    ClientSettings& s = g_clientSettings;
    switch (id) {
    case 1001: return &s.blockPublicChat;
    case 1002: return &s.blockPrivateChat;
    case 1003: return &s.blockBroadcasts;
    case 1004: return &s.pref17658;  // enter and leave notices; not the "show entry lines" byte
    case 1005: return &g_blockGifts;
    case 1006: return &s.dropIncomingVideo;
    case 1007: return &s.muteIncomingAudio;
    case 1009: return &s.pref17661;  // window shakes
    case 1010: return &g_blockFireworks;
    // Items 1008 and 2000 to 2003 end here, so callers have to test for null and handle those
    // items themselves.
    default: return nullptr;
    }
}

// Null for an id outside the table. The pointer refers to static data and stays valid for the
// whole run.
const BlockItem* FindBlockItem(UINT id)
{
    for (const BlockItem& item : kBlockItems)
        if (item.id == id) return &item;
    return nullptr;
}

}  // namespace

// ---- building -------------------------------------------------------------------------------------

void CWndChatInput::ColorMenu(CMenuEx& menu) { ColorMenuFromSkin(menu); }

void CWndChatInput::BuildMenus()
{
    // The other handlers assume this has run: OpenMenuAt does nothing for a menu without a handle,
    // and SetReplyChoice indexes the texts filled in below.
    m_blockMenu.CreatePopupMenu();
    ColorMenu(m_blockMenu);
    for (const BlockItem& item : kBlockItems) {
        m_blockMenu.AppendMenu(MF_STRING, item.id, item.text);
        // Ticks are taken from the stored settings, so a switch set earlier shows as on. Items
        // without a settings byte start unticked, apart from the mood bars handled after the loop.
        const BYTE* flag = SettingsByte(item.id);
        if (flag && *flag) m_blockMenu.CheckMenuItem(item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    // This switch is a DWORD, so it cannot go through SettingsByte, which hands out BYTE pointers.
    if (g_clientSettings.blockMoodBars) m_blockMenu.CheckMenuItem(kBlockMoodBars, MF_BYCOMMAND | MF_CHECKED);
    // Room broadcasts and fireworks are switched from elsewhere; their commands stay handled.
    m_blockMenu.RemoveMenu(kBlockBroadcasts);
    m_blockMenu.RemoveMenu(kBlockFireworks);

    m_clearMenu.CreatePopupMenu();
    ColorMenu(m_clearMenu);
    m_clearMenu.AppendMenu(MF_STRING, kClearPublic, u"清除公屏");
    m_clearMenu.AppendMenu(MF_STRING, kClearPrivate, u"清除私屏");
    m_clearMenu.AppendMenu(MF_STRING, kClearBoth, u"全部清屏");

    m_noticeMenu.CreatePopupMenu();
    ColorMenu(m_noticeMenu);
    m_noticeMenu.AppendMenu(MF_STRING, kRoomNotice, u"房间公告");
    m_noticeMenu.AppendMenu(MF_STRING, kSystemNotice, u"系统公告");

    // The edit control's menu: a bar whose one popup holds plain items.
    m_editMenu.CreatePopupMenu();
    ColorMenu(m_editMenu);
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenuW(edit, MF_STRING, kEditCut, u"剪切");
    ::AppendMenuW(edit, MF_STRING, kEditCopy, u"复制");
    ::AppendMenuW(edit, MF_STRING, kEditPaste, u"粘贴");
    m_editMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"11");

    m_replyMenu.CreatePopupMenu();
    ColorMenu(m_replyMenu);
    // m_replyText may point at an element of this vector, so the vector may be refilled only while
    // no preset reply is chosen.
    m_replyTexts.clear();
    for (UINT i = 0; i < std::size(kReplyItems); ++i) {
        m_replyTexts.emplace_back(kReplyItems[i]);
        m_replyMenu.AppendMenu(MF_STRING, kReplyFirst + i, kReplyItems[i]);
    }
}

void CWndChatInput::DestroyMenus()
{
    for (CMenuEx* menu : {&m_blockMenu, &m_clearMenu, &m_editMenu, &m_replyMenu, &m_phraseMenu, &m_noticeMenu}) {
        // The phrase menu exists only after the frame has sent its list, so a menu without a
        // handle is normal here.
        if (!menu->GetSafeHmenu()) continue;
        menu->RemoveAllItems();
        menu->DestroyMenu();
    }
    m_phrases.clear();
}

void CWndChatInput::OpenMenuAt(CMenuEx& menu, UINT button)
{
    CWnd* control = GetDlgItem(button);
    // No button or no menu handle means nothing opens. The menu reports its choice as a WM_COMMAND
    // to the bar, handled after TrackPopupMenu has returned, so whatever the command needs must
    // outlive the opening.
    if (!control || !menu.GetSafeHmenu()) return;
    RECT r{};
    control->GetWindowRect(&r);
    ::TrackPopupMenu(menu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.top, 0, GetSafeHwnd(), nullptr);
}

// ---- blocking -----------------------------------------------------------------------------------------

void CWndChatInput::OnBlockMenu()
{
    // The tick on "block this user" belongs to the selected target, not to the menu, so it is
    // worked out again at each opening. Without a selection, or with target 0, the item is
    // unticked and the menu still opens.
    std::int32_t targetId = 0;
    bool blocked = false;
    if (SelectedTarget(targetId) && targetId != 0) {
        CClientRoomObject* room = Room();
        if (!Chat() || !room) return;
        blocked = room->IsUserChatBlocked(targetId);
    }
    m_blockMenu.CheckMenuItem(kBlockUser, MF_BYCOMMAND | (blocked ? MF_CHECKED : MF_UNCHECKED));
    OpenMenuAt(m_blockMenu, kBlockButton);
}

void CWndChatInput::OnBlockCommand(UINT id)
{
    CWndChatWindow* chat = Chat();
    const BlockItem* item = FindBlockItem(id);
    if (!chat || !item) return;
    if (id == kBlockUser) {
        // Stays 0 when no target is selected; ToggleBlockUser answers any id below 1 with the
        // request to choose a user.
        std::int32_t targetId = 0;
        SelectedTarget(targetId);
        ToggleBlockUser(targetId);
        return;
    }
    bool nowBlocked = false;
    // A stored 1 becomes 0 and any other value becomes 1, so an odd value such as 5 is brought
    // back to the 0/1 range with the block on.
    if (BYTE* flag = SettingsByte(id)) {
        *flag = *flag == 1 ? 0 : 1;
        nowBlocked = *flag != 0;
    } else if (id == kBlockMoodBars) {
        DWORD& flag = g_clientSettings.blockMoodBars;
        flag = flag == 1 ? 0 : 1;
        nowBlocked = flag != 0;
    } else {
        if (!OwnUser()) return;
        if (id == kBlockGuests) {
            // Checked before anything is switched: without right 54 the member gets the refusal
            // line and the stored switch is left alone.
            if (!OwnRight(54)) {
                m_blockMenu.CheckMenuItem(id, MF_BYCOMMAND | MF_UNCHECKED);
                ShowLine(kNoGuestRight);
                return;
            }
            chat->m_blockGuestChat = chat->m_blockGuestChat == 0 ? 1 : 0;
            nowBlocked = chat->m_blockGuestChat != 0;
        } else if (id == kBlockDice) {
            chat->m_blockDice = chat->m_blockDice == 0 ? 1 : 0;
            nowBlocked = chat->m_blockDice != 0;
        } else if (id == kBlockCoinSound) {
            // The frame keeps the coin sound's switch and says how it stands now.
            const LRESULT answer = ToFrame(WM_AUTO_REPLY, 0, 3);
            // Answer 1 means the sound is now blocked and 2 that it is not. Any other answer
            // leaves both the tick and the panes as they were.
            if (answer != 1 && answer != 2) return;
            nowBlocked = answer == 1;
        } else {
            return;
        }
    }
    // Every branch that gets this far has already stored its new state, so the tick and the line
    // shown agree with it.
    m_blockMenu.CheckMenuItem(id, MF_BYCOMMAND | (nowBlocked ? MF_CHECKED : MF_UNCHECKED));
    ShowLine(nowBlocked ? item->blocked : item->unblocked);
    // Video and sound also need the frame told. The messages carry no state, so they go out only
    // after the flag has been changed.
    if (id == kBlockVideo) ToFrame(WM_CHAT_INPUT_7458, 0, 0);
    if (id == kBlockSound) ToFrame(WM_CHAT_INPUT_7457, 0, 0);
}

void CWndChatInput::ToggleBlockUser(std::int32_t userId)
{
    // Catches 0, which stands for no selected target, as well as negative ids.
    if (userId < 1) {
        ShowLine(kChooseBlockTarget);
        return;
    }
    CClientRoomObject* room = Room();
    if (!room) return;
    // The room object holds the block per user, and this takes the opposite of what it reports.
    // For an unblocked user 500 the query gives false, so 1 is stored, the item is ticked and the
    // line names 500; the next call stores 0.
    const bool blocked = !room->IsUserChatBlocked(userId);
    room->SetUserChatBlocked(userId, blocked ? 1 : 0);
    m_blockMenu.CheckMenuItem(kBlockUser, MF_BYCOMMAND | (blocked ? MF_CHECKED : MF_UNCHECKED));
    const std::u16string id = plat::Utf8ToUtf16(std::to_string(userId));
    const std::u16string text =
        blocked ? u"<font color=green>您已经屏蔽了用户(<font color=black>" + id + u"</font>)!</font>"
                : u"<font color=green>您已经取消了对用户(<font color=black>" + id + u"</font>)的屏蔽!</font>";
    ShowLine(text);
}

// ---- clearing, announcements and the edit menu ------------------------------------------------------------

void CWndChatInput::OnClearMenu() { OpenMenuAt(m_clearMenu, kClearButton); }

void CWndChatInput::OnClearCommand(UINT id)
{
    CWndChatWindow* chat = Chat();
    if (!chat) return;
    // kClearBoth matches this test and the next, so one command clears both panes.
    if (id == kClearPublic || id == kClearBoth) chat->ClearPublicPane();
    if (id == kClearPrivate || id == kClearBoth) {
        CChatOutputPane* pane = chat->GetPrivatePane();
        // The private pane may be absent or have no window yet; it is then skipped without a
        // message.
        if (pane && pane->GetSafeHwnd()) pane->ResetPage();
    }
}

void CWndChatInput::OnNoticeMenu() { OpenMenuAt(m_noticeMenu, kNoticeButton); }

// The frame gets 1 for the room notice and 2 for any other id, so only the two notice commands may
// be routed here.
void CWndChatInput::OnNoticeCommand(UINT id) { ToFrame(WM_UI_ROOM_BROADCAST, 0, id == kRoomNotice ? 1 : 2); }

void CWndChatInput::OnEditCommand(UINT id)
{
    if (!m_edit || !m_edit->GetSafeHwnd()) return;
    // Every id other than cut and copy counts as paste, so only the three edit commands may be
    // routed here.
    const UINT message = id == kEditCut ? WM_CUT : id == kEditCopy ? WM_COPY : WM_PASTE;
    m_edit->SendMessage(message);
}

void CWndChatInput::OnSmoke() { ToFrame(WM_CHAT_INPUT_7453, 0, 0); }
void CWndChatInput::OnShake() { ToFrame(WM_UI_SEND_SHAKE, 0, 0); }
void CWndChatInput::OnProps() { ToFrame(WM_UI_SHOW_PROPS, 0, 0); }

// ---- automatic replies -------------------------------------------------------------------------------------

void CWndChatInput::OnAutoReplyMenu()
{
    // Without right 6 the menu stays closed and the member is told why.
    if (!OwnRight(6)) {
        ShowLine(kNoAutoReplyRight);
        return;
    }
    OpenMenuAt(m_replyMenu, kAutoReplyButton);
}

// Null means no reply is chosen. The custom text is returned by address, so a later
// LoadAutoChatTexts changes what a kept pointer shows.
const std::u16string* CWndChatInput::GetReplyText() const { return m_customReply ? &m_customText : m_replyText; }

void CWndChatInput::UncheckReplies()
{
    // Relies on the reply ids being contiguous, 2005 to 2010.
    for (UINT item = kReplyFirst; item <= kReplyCustom; ++item)
        m_replyMenu.CheckMenuItem(item, MF_BYCOMMAND | MF_UNCHECKED);
}

void CWndChatInput::SetReplyChoice(UINT item)
{
    // Has to be read before UncheckReplies clears every tick, or choosing the active reply again
    // could not switch it off.
    const bool wasChecked = (m_replyMenu.GetMenuState(item, MF_BYCOMMAND) & MF_CHECKED) != 0;
    UncheckReplies();
    // Choosing the ticked item a second time turns automatic replies off altogether.
    if (wasChecked) {
        m_replyText = nullptr;
        m_customReply = 0;
        return;
    }
    m_replyMenu.CheckMenuItem(item, MF_BYCOMMAND | MF_CHECKED);
    if (item == kReplyCustom) {
        m_customReply = 1;
        LoadAutoChatTexts();
        m_replyText = &m_customText;
    } else {
        m_customReply = 0;
        // Item 2006 gives index 1, the second preset. An item outside 2005 to 2009 would index
        // wrongly here, which is why OnReplyChoice checks the range first.
        m_replyText = &m_replyTexts[item - kReplyFirst];
    }
}

void CWndChatInput::OnReplyCommand(UINT id)
{
    if (id != kReplyCustom) {
        SetReplyChoice(id);
        return;
    }
    // Remembers the ticked reply for the message to the frame below, so it has to run before the
    // ticks are cleared.
    for (UINT item = kReplyFirst; item <= kReplyCustom; ++item)
        if (m_replyMenu.GetMenuState(item, MF_BYCOMMAND) & MF_CHECKED) m_replyBeforeCustom = item;
    UncheckReplies();
    m_replyMenu.CheckMenuItem(kReplyCustom, MF_BYCOMMAND | MF_CHECKED);
    m_customReply = 1;
    LoadAutoChatTexts();
    m_replyText = &m_customText;
    // The frame keeps the member's own replies: it either has the text loaded again or hands the
    // earlier choice back (WM_CHAT_WINDOW_CMD through the chat window).
    ToFrame(WM_CHAT_WINDOW_CMD, m_replyBeforeCustom, 0);
}

void CWndChatInput::OnReplyChoice(std::uintptr_t item)
{
    if (item == 0) {
        UncheckReplies();
        return;
    }
    // SetReplyChoice toggles, so an earlier choice such as 2007 is switched back on only because
    // OnReplyCommand has already unticked it.
    if (item < kReplyFirst || item > kReplyCustom) return;
    SetReplyChoice(static_cast<UINT>(item));
}

BOOL CWndChatInput::LoadAutoChatTexts()
{
    CUserObject* own = OwnUser();
    // FALSE means there is no own user to name the section, and the custom text keeps its former
    // value. TRUE does not promise a text: a missing entry yields an empty one.
    if (!own) return FALSE;
    const std::u16string section = u"AUTOCHAT-" + plat::Utf8ToUtf16(std::to_string(own->userid));
    // Holds 519 characters and the terminator; a longer entry is cut there.
    char16_t text[520] = {};
    GetPrivateProfileStringW(section.c_str(), u"Content", u"", text, 520, chatsend::UserSettingsFile().c_str());
    m_customText = text;
    return TRUE;
}

// ---- preset phrases -------------------------------------------------------------------------------------------

LRESULT CWndChatInput::OnAutoReply(WPARAM wParam, LPARAM lParam)
{
    const auto* phrases = reinterpret_cast<const std::vector<std::u16string>*>(lParam);
    if (wParam != 1 || !phrases) return 0;
    // The menu is built anew for each list, so the previous one has to be taken down before
    // CreatePopupMenu makes the next.
    if (m_phraseMenu.GetSafeHmenu()) {
        m_phraseMenu.RemoveAllItems();
        m_phraseMenu.DestroyMenu();
    }
    m_phrases.clear();
    m_phraseMenu.CreatePopupMenu();
    ColorMenu(m_phraseMenu);
    UINT id = kFirstPhrase;
    for (const std::u16string& phrase : *phrases) {
        // The caption is cut to the count returned: 12 for a phrase of 20 characters shows 12 and
        // "...". A negative count falls back to a fixed limit of 15 characters.
        const int fits = FitTextToWidth(phrase.c_str());
        std::u16string shown = phrase;
        if (fits < 0) {
            if (phrase.size() > 15) shown = phrase.substr(0, 15) + u"...";
        } else if (static_cast<std::size_t>(fits) < phrase.size()) {
            shown = phrase.substr(0, static_cast<std::size_t>(fits)) + u"...";
        }
        m_phraseMenu.AppendMenu(MF_STRING, id, shown.c_str());
        // The whole phrase is kept under its command id, because the caption may be shortened.
        // Three phrases get 2014, 2015 and 2016. The copy is needed since the list belongs to the
        // sender.
        m_phrases[id] = phrase;
        ++id;
    }
    // Added even when the list is empty, so the member can still reach the editor.
    m_phraseMenu.AppendMenu(MF_STRING, kEditPhrases, kEditPhrasesText);
    OpenMenuAt(m_phraseMenu, kSendButton);
    return 0;
}

void CWndChatInput::OnPhraseCommand(UINT id)
{
    if (id == kEditPhrases) {
        CWndChatWindow* chat = Chat();
        IFrameHost* frame = chat ? chat->FrameHost() : nullptr;
        // Posted, not sent, so this handler finishes and takes its menu down before the frame acts
        // on the request.
        if (frame && frame->FrameWindow())
            ::PostMessageW(frame->FrameWindow(), WM_AUTO_REPLY, reinterpret_cast<WPARAM>(GetSafeHwnd()), 2);
    } else if (m_phraseMenu.GetSafeHmenu()) {
        const auto found = m_phrases.find(id);
        if (found != m_phrases.end() && !found->second.empty() && m_edit && m_edit->GetSafeHwnd()) {
            // A copy, so the text does not depend on the map, which OnAutoReply and the end of
            // this method empty.
            const std::u16string phrase = found->second;
            // Whatever the member had typed is replaced, and the phrase then goes out through
            // OnSend like a written line.
            m_edit->ClearAll();
            m_edit->SetWindowText(phrase.c_str());
            OnSend();
        }
    }
    // The menu serves one choice. If it is closed without one, it stays until the next list
    // arrives or DestroyMenus runs.
    if (m_phraseMenu.GetSafeHmenu()) {
        m_phraseMenu.RemoveAllItems();
        m_phraseMenu.DestroyMenu();
    }
    m_phrases.clear();
}
