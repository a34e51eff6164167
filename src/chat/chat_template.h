// The chat lines made from the resource pack's templates: user events (a gift given, an item
// used) and server notices (banners, sieges). The caller hands the room the line is for (its
// object, name and own member); the formatter fills the template's tokens ("{<!1!>}" ...) and
// the resource manager returns the finished line.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/respack/resource_mrg.h"

#include <cstdint>
#include <string>

class CClientRoomObject;
class CUserObject;

// A user event as the session posts it (the 0x1034 record): event number, first user id,
// second user id, template id, amount, then two further words (the item announcement reads the
// seventh, the amount added at its first step).
struct UserEventRecord {
    std::uint32_t words[7];
};
static_assert(sizeof(UserEventRecord) == 28);

// One server notice, 84 bytes as they come: user ids, nicknames (UTF-8, zero-terminated within
// their 32 bytes when they fit), template number, amount, time (seconds since 1970, UTC).
struct NoticeEntry {
    std::uint32_t firstId;
    char firstName[32];
    std::uint32_t secondId;
    char secondName[32];
    std::int32_t templateId;
    std::int32_t amount;
    std::uint32_t time;
};
static_assert(sizeof(NoticeEntry) == 84);

// The open room a line is made for; "no room window" is the caller passing none.
struct ChatTemplateRoom {
    CClientRoomObject* room = nullptr;
    std::u16string roomName;
    const CUserObject* ownUser = nullptr;
};

class ChatTemplate {
public:
    // out := the event's line from chat template record->words[3] of `kind`; empty without a
    // record, a room, the resource manager or the template.
    void FormatUserEvent(std::u16string& out, const UserEventRecord* record, int kind, const ChatTemplateRoom* room);
    // out := the notice's line from chat template templateId of kind 2; empty without a record,
    // the resource manager or the template.
    void FormatServerNotice(std::u16string& out, const NoticeEntry* record);
    // names := first id text, name, link, then the second's; "you" (您, 您自己) for kinds 1 and
    // 11. False without a room or its own member.
    bool BuildUserNames(std::uint32_t firstId, std::u16string names[6], std::uint32_t secondId, int kind,
                        const ChatTemplateRoom* room);
    bool BuildUserEventTokens(const UserEventRecord* record, int kind, TokenMap& tokens, const ChatTemplateRoom* room);
    bool BuildServerNoticeTokens(const NoticeEntry* record, TokenMap& tokens);
};

// The process's formatter, made on first request; FreeChatTemplateFormatter (the main frame's
// destructor) frees it, after which a request makes a new one.
ChatTemplate* GetChatTemplateFormatter();
void FreeChatTemplateFormatter();

// The resource manager's text `id`; empty without the resource manager.
std::u16string GetResMrgString(int id);
