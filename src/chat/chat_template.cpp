// The template formatter (chat_template.h).
#include "chat/chat_template.h"

#include "chat/chat_markup.h"
#include "foundation/util/text_utils.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstring>
#include <ctime>
#include <memory>

namespace {

// The single slot behind GetChatTemplateFormatter and FreeChatTemplateFormatter, returned by
// reference so that one can fill it and the other empty it.
std::unique_ptr<ChatTemplate>& Formatter()
{
    static std::unique_ptr<ChatTemplate> formatter;
    return formatter;
}

// Ids and amounts are written as the signed 32-bit numbers they are on the wire.
std::u16string Decimal(std::uint32_t value)
{
    // The cast makes 0xFFFFFFFF print as -1 rather than 4294967295.
    return plat::Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(value)));
}

// The own member shown to himself.
constexpr char16_t kYou[] = u"<font color=red>您</font>";
constexpr char16_t kYourself[] = u"<font color=red>您自己</font>";

// Name and link of a user of the room, or the id in red for a user the room does not know.
void NameAndLink(CClientRoomObject& room, std::uint32_t id, std::u16string& name, std::u16string& link)
{
    const std::u16string idText = Decimal(id);
    if (CRefPtr<CUserObject> user = room.GetUser(static_cast<std::int32_t>(id))) {
        // The nickname is escaped before it goes into the markup, so a "<" in it shows as text
        // instead of opening a tag. The link repeats the same digits in href and getMousePoint,
        // the pairing the sanitizer demands before it keeps the oncontextmenu attribute.
        name = EscapeHtmlSpecialCharsCopy(user->nickname);
        link = u"<a href=ormaid://" + idText + u" oncontextmenu=getMousePoint('" + idText + u"')>" + name + u"</a>";
        return;
    }
    name = link = u"<font color=red>" + idText + u"</font>";
}

// A nickname of a notice: UTF-8 within its field, whether or not it ends in a zero there.
std::u16string NoticeName(const char (&field)[32])
{
    const std::size_t length = strnlen(field, sizeof(field));
    return EscapeHtmlSpecialCharsCopy(plat::Utf8ToUtf16(std::string(field, length)));
}

IResourceMrg* Resources() { return g_pResourceMrg.load(); }

}  // namespace

ChatTemplate* GetChatTemplateFormatter()
{
    if (!Formatter()) Formatter() = std::make_unique<ChatTemplate>();
    return Formatter().get();
}

// Pointers handed out earlier dangle after this, so callers must ask GetChatTemplateFormatter
// again rather than keep one.
void FreeChatTemplateFormatter() { Formatter().reset(); }

bool ChatTemplate::BuildUserNames(std::uint32_t firstId, std::u16string names[6], std::uint32_t secondId, int kind,
                                  const ChatTemplateRoom* room)
{
    // The caller's array must hold six strings; when this returns false none of them has been
    // touched.
    if (!names || !room || !room->room || !room->ownUser) return false;
    const bool you = kind == 1 || kind == 11;
    const auto own = static_cast<std::uint32_t>(room->ownUser->userid);

    names[0] = Decimal(firstId);
    if (you && firstId == own)
        names[1] = names[2] = kYou;
    else
        NameAndLink(*room->room, firstId, names[1], names[2]);

    names[3] = Decimal(secondId);
    // With own id 7 and kind 1, ids 5 and 7 give 您 for the second user; ids 7 and 7 give 您 for the
    // first and 您自己 for the second, so a line about acting on oneself reads properly.
    if (you && secondId == own)
        names[4] = names[5] = firstId == own ? kYourself : kYou;
    else
        NameAndLink(*room->room, secondId, names[4], names[5]);
    return true;
}

bool ChatTemplate::BuildUserEventTokens(const UserEventRecord* record, int kind, TokenMap& tokens,
                                        const ChatTemplateRoom* room)
{
    if (!record) return false;
    std::u16string names[6];
    // Runs before the first token is set, so a false return leaves the caller's tokens unchanged.
    if (!BuildUserNames(record->words[1], names, record->words[2], kind, room)) return false;
    const auto amount = static_cast<std::int32_t>(record->words[4]);
    tokens[u"{<!1!>}"] = EscapeHtmlSpecialCharsCopy(room->roomName);
    tokens[u"{<!2!>}"] = Decimal(record->words[0]);
    // Tokens 3 and 4 take the plain names, 5 and 6 the clickable links, 7 and 8 the bare ids; for
    // "you" and for unknown users the name and the link are the same text.
    tokens[u"{<!3!>}"] = names[1];
    tokens[u"{<!4!>}"] = names[4];
    tokens[u"{<!5!>}"] = names[2];
    tokens[u"{<!6!>}"] = names[5];
    tokens[u"{<!7!>}"] = names[0];
    tokens[u"{<!8!>}"] = names[3];
    tokens[u"{<!9!>}"] = Decimal(record->words[4]);
    // Divided as a floating-point number, so 25000 becomes 2.5 before formatting; the server
    // notice divides whole numbers and gets 2.
    tokens[u"{<!10!>}"] = FormatNumberTrimmed(amount / 10000.0) + u"万";
    return true;
}

void ChatTemplate::FormatUserEvent(std::u16string& out, const UserEventRecord* record, int kind,
                                   const ChatTemplateRoom* room)
{
    out.clear();
    TokenMap tokens;
    if (!record || !BuildUserEventTokens(record, kind, tokens, room)) return;
    IResourceMrg* res = Resources();
    std::u16string line;
    // The line is built aside and moved over only on success, so out stays empty when the lookup
    // fails, whatever was left in the local string.
    if (res && res->GetChatTemplate(line, static_cast<int>(record->words[3]), tokens, kind)) out = std::move(line);
}

bool ChatTemplate::BuildServerNoticeTokens(const NoticeEntry* record, TokenMap& tokens)
{
    if (!record) return false;
    // A time the conversion rejects (before 1970) stands for now.
    std::tm local{};
    // Times from 2^31 on turn negative here, so they too are replaced by the present time.
    const auto stamp = static_cast<std::int32_t>(record->time);
    std::time_t when = stamp;
    if (stamp < 0 || !localtime_r(&when, &local)) {
        when = static_cast<std::time_t>(plat_time(nullptr));
        localtime_r(&when, &local);
    }
    tokens[u"{<!3!>}"] = NoticeName(record->firstName);
    tokens[u"{<!4!>}"] = NoticeName(record->secondName);
    tokens[u"{<!7!>}"] = Decimal(record->firstId);
    tokens[u"{<!8!>}"] = Decimal(record->secondId);
    tokens[u"{<!9!>}"] = Decimal(static_cast<std::uint32_t>(record->amount));
    tokens[u"{<!10!>}"] = Decimal(static_cast<std::uint32_t>(record->amount / 10000)) + u"万";
    const int parts[] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
    // Tokens 14 to 19 are year, month, day, hour, minute and second in local time, without leading
    // zeros: five past nine gives "9" and "5".
    for (int i = 0; i < 6; ++i)
        tokens[u"{<!" + plat::Utf8ToUtf16(std::to_string(14 + i)) + u"!>}"] =
            plat::Utf8ToUtf16(std::to_string(parts[i]));
    return true;
}

void ChatTemplate::FormatServerNotice(std::u16string& out, const NoticeEntry* record)
{
    out.clear();
    TokenMap tokens;
    if (!record || !BuildServerNoticeTokens(record, tokens)) return;
    IResourceMrg* res = Resources();
    std::u16string line;
    if (res && res->GetChatTemplate(line, record->templateId, tokens, 2)) out = std::move(line);
}

std::u16string GetResMrgString(int id)
{
    std::u16string text;
    IResourceMrg* res = Resources();
    // A failed lookup returns a fresh empty string, not what the call may have put into the local
    // one.
    if (!res || !res->GetTextById(id, text)) return {};
    return text;
}
