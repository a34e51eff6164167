// The room's properties and their request body.
#include "room/room_properties.h"

#include "platform/base/text.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "session/text_fields.h"

#include <string>
#include <utility>

void CopyRoomProperties(const CRoomObject& room, RoomPropertiesRecord& out)
{
    out.roomId = room.roomid;
    out.value1 = room.roomword2;
    out.value2 = room.roomword1;
    out.roomName = room.name;
    out.text2 = room.text2;
    out.text3 = room.notice;
    out.text4 = room.text4;
    out.roomFlags = room.flags;
    out.value3 = room.word8;
    out.password = room.shorttext;
    const std::uint32_t extra[8] = {room.word12, room.word11, room.roomword3, room.OwnerId(),
                                    room.flags,  room.word22, room.word23,    room.word24};
    for (int i = 0; i < 8; ++i) out.extra[i] = extra[i];
}

bool BuildRoomPropertiesBody(const RoomPropertiesRecord& record, std::uint32_t ownId,
                             roomwire::RoomPropertiesBody& body)
{
    body = roomwire::RoomPropertiesBody{};
    // Each text goes whole into its field with room for the terminating zero, or nothing is
    // sent: a cut name, notice or password would change the room behind the member's back.
    // Lone surrogates come out as U+FFFD, so the bytes are always well-formed UTF-8.
    const auto put = [](char* field, std::size_t size, const std::u16string& text) {
        if (text.find(u'\0') != std::u16string::npos) return false;
        const std::string utf8 = plat::Utf16ToUtf8(text);
        if (utf8.size() >= size) return false;
        return CopyTextField(reinterpret_cast<std::uint8_t*>(field), size, utf8) == utf8.size();
    };
    const bool fits =
        put(body.name, sizeof body.name, record.roomName) && put(body.text2, sizeof body.text2, record.text2) &&
        put(body.notice, sizeof body.notice, record.text3) &&
        put(body.shortText, sizeof body.shortText, record.password) && put(body.text4, sizeof body.text4, record.text4);
    if (!fits) {
        body = roomwire::RoomPropertiesBody{};
        return false;
    }
    body.roomId = record.roomId;
    body.roomWord1 = record.value2;
    body.roomWord2 = record.extra[3];
    body.flags = record.extra[4];
    body.senderId = ownId;
    return true;
}

std::u16string UndoChatHtmlEscape(std::u16string_view escaped)
{
    static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
        {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    std::u16string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size();) {
        bool undone = false;
        if (escaped[i] == u'&') {
            for (const auto& [entity, c] : kEntities) {
                if (escaped.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    undone = true;
                    break;
                }
            }
        }
        if (!undone) out += escaped[i++];
    }
    return out;
}

bool SendRoomProperties(const RoomPropertiesRecord& record)
{
    CClientInputMsg* input = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    const CUserObject* own = SessionOwnUser();
    if (!input || !own) return false;
    roomwire::RoomPropertiesBody body{};
    if (!BuildRoomPropertiesBody(record, static_cast<std::uint32_t>(own->userid), body)) return false;
    input->SendModifyRoomInfo(body);
    return true;
}
