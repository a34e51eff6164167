// What the chat window asks of its input bar: the automatic-reply state it answers incoming
// private lines with, the auto-scroll box, the chat target, and the reply choice the main frame
// hands back. The input bar implements it; until then the chat window holds a placeholder pane
// in the bar's place and no bar (a null pointer), and every question has its "no bar" answer.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>
#include <string>

class CWnd;
class CWndChatInput;

class IChatInputBar {
public:
    virtual ~IChatInputBar() = default;

    // The text the member answers private lines with while away: null when no automatic reply is
    // on. With IsCustomReply the text is the member's own (it may carry the message-number
    // placeholder "*#$bo@&*"); otherwise it is one of the preset texts, sent as it stands.
    virtual const std::u16string* GetReplyText() const = 0;
    virtual bool IsCustomReply() const = 0;
    // Whether the auto-scroll box is ticked (both panes scroll to each new line then).
    virtual bool IsAutoScrollChecked() const = 0;
    // Makes the member the chat target, as choosing the name in the target list does.
    virtual void SelectChatTarget(std::int32_t userId, const std::u16string& name) = 0;
    // The reply item the main frame hands back through the chat window (0, or 2005 to 2010).
    virtual void OnReplyChoice(std::uintptr_t item) = 0;
    // Forgets the member as a chat target (a member who left the room).
    virtual void RemoveChatTarget(std::int32_t userId) = 0;
};

// The input bar the chat window makes as its child `id` (chat/wnd_chat_input.cpp): its window, the
// bar and what the chat window asks of it; all null when it cannot be made.
struct ChatInputBarParts {
    CWnd* window = nullptr;
    CWndChatInput* bar = nullptr;
    IChatInputBar* answers = nullptr;
};
ChatInputBarParts CreateChatInputBar(CWnd* parent, UINT id);
// Takes the bar's menus, edit control and pickers down, destroys its window and deletes it.
void DestroyChatInputBar(CWndChatInput* bar);
