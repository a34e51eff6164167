// The template formatter (chat_template.h).
#include "chat/chat_template.h"

#include <memory>

namespace {
std::unique_ptr<ChatTemplate>& Formatter()
{
    static std::unique_ptr<ChatTemplate> formatter;
    return formatter;
}
}  // namespace

ChatTemplate* GetChatTemplateFormatter()
{
    if (!Formatter()) Formatter() = std::make_unique<ChatTemplate>();
    return Formatter().get();
}

void FreeChatTemplateFormatter() { Formatter().reset(); }

void ChatTemplate::FormatUserEvent(std::u16string& out, const UserEventRecord*, int, const ChatTemplateRoom*)
{
    out.clear();
}

void ChatTemplate::FormatServerNotice(std::u16string& out, const NoticeEntry*) { out.clear(); }

bool ChatTemplate::BuildUserNames(std::uint32_t, std::u16string[6], std::uint32_t, int, const ChatTemplateRoom*)
{
    return false;
}

bool ChatTemplate::BuildUserEventTokens(const UserEventRecord*, int, TokenMap&, const ChatTemplateRoom*)
{
    return false;
}

bool ChatTemplate::BuildServerNoticeTokens(const NoticeEntry*, TokenMap&) { return false; }

std::u16string GetResMrgString(int) { return {}; }
