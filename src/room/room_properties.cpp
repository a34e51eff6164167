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
    // The two words cross over: value1 takes roomword2 and value2 takes roomword1.
    // BuildRoomPropertiesBody sends value2 as roomWord1, so both places must change together.
    out.value1 = room.roomword2;
    out.value2 = room.roomword1;
    out.roomName = room.name;
    out.text2 = room.text2;
    out.text3 = room.notice;
    out.text4 = room.text4;
    out.roomFlags = room.flags;
    out.value3 = room.word8;
    out.password = room.shorttext;
    // The option flags are held twice, in roomFlags and in extra[4], and the request reads
    // extra[4]; an edit made to roomFlags alone is not sent. The owner's id travels from extra[3].
    const std::uint32_t extra[8] = {room.word12, room.word11, room.roomword3, room.OwnerId(),
                                    room.flags,  room.word22, room.word23,    room.word24};
    for (int i = 0; i < 8; ++i) out.extra[i] = extra[i];
    out.unsent = RoomPropertiesText::None;
}

namespace {

using Body = roomwire::RoomPropertiesBody;

// Each text of the record with the size of its field in the request body, in the body's order.
struct TextField {
    RoomPropertiesText text;
    std::u16string RoomPropertiesRecord::*member;
    std::size_t size;
};
// The order decides which text TextThatDoesNotFit names when several are too long; the sizes are
// taken from the body itself, so they follow a change of its fields.
constexpr TextField kTextFields[] = {
    {RoomPropertiesText::Name, &RoomPropertiesRecord::roomName, sizeof(Body::name)},
    {RoomPropertiesText::Text2, &RoomPropertiesRecord::text2, sizeof(Body::text2)},
    {RoomPropertiesText::Notice, &RoomPropertiesRecord::text3, sizeof(Body::notice)},
    {RoomPropertiesText::Password, &RoomPropertiesRecord::password, sizeof(Body::shortText)},
    {RoomPropertiesText::Welcome, &RoomPropertiesRecord::text4, sizeof(Body::text4)},
};

// The text's UTF-8 goes whole into a field of `size` bytes with room for the terminating zero.
// Lone surrogates come out as U+FFFD, so the bytes are always well-formed UTF-8.
bool FitsField(const std::u16string& text, std::size_t size)
{
    // A zero inside the text would end it early for a reader of the zero-terminated field. The
    // comparison is strict to leave the terminator its byte: the 16-byte password field takes 15
    // bytes, so five three-byte characters.
    return text.find(u'\0') == std::u16string::npos && plat::Utf16ToUtf8(text).size() < size;
}

}  // namespace

RoomPropertiesText TextThatDoesNotFit(const RoomPropertiesRecord& record)
{
    for (const TextField& f : kTextFields)
        if (!FitsField(record.*f.member, f.size)) return f.text;
    return RoomPropertiesText::None;
}

std::u16string TextTooLongMessage(RoomPropertiesText text)
{
    // At three bytes a character, 42 characters of welcome text make 126 bytes, which fit the
    // 128-byte field with its zero; a change of a field's size affects its sentence here.
    switch (text) {
    case RoomPropertiesText::Name: return u"房间名称太长啦,请在房间属性页改到15字符以内再保存!";
    case RoomPropertiesText::Text2: return u"房间的附加文字太长啦,本窗口无法修改它,请联系客服!";
    case RoomPropertiesText::Notice: return u"房间公告太长啦,请在公告欢迎页改到200字符以内再保存!";
    case RoomPropertiesText::Password: return u"房间密码太长啦,请在房间属性页改到15个字节以内再保存!";
    case RoomPropertiesText::Welcome: return u"欢迎消息太长啦,请在公告欢迎页改到42字符以内再保存!";
    case RoomPropertiesText::None: break;
    }
    return {};
}

bool BuildRoomPropertiesBody(const RoomPropertiesRecord& record, std::uint32_t ownId,
                             roomwire::RoomPropertiesBody& body)
{
    body = roomwire::RoomPropertiesBody{};
    // Each text goes whole into its field with room for the terminating zero, or nothing is
    // sent: a cut name, notice or password would change the room behind the member's back.
    const auto put = [](char* field, std::size_t size, const std::u16string& text) {
        if (!FitsField(text, size)) return false;
        const std::string utf8 = plat::Utf16ToUtf8(text);
        // A copy shorter than the whole UTF-8 text also counts as a failure.
        return CopyTextField(reinterpret_cast<std::uint8_t*>(field), size, utf8) == utf8.size();
    };
    const bool fits =
        put(body.name, sizeof body.name, record.roomName) && put(body.text2, sizeof body.text2, record.text2) &&
        put(body.notice, sizeof body.notice, record.text3) &&
        put(body.shortText, sizeof body.shortText, record.password) && put(body.text4, sizeof body.text4, record.text4);
    if (!fits) {
        // The texts put before the failing one are already in `body`, so it is cleared again.
        body = roomwire::RoomPropertiesBody{};
        return false;
    }
    body.roomId = record.roomId;
    body.roomWord1 = record.value2;
    // The request's roomWord2 carries the owner's id from extra[3], not the roomword2 that was
    // copied into value1.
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
                    // Moving past the whole entity keeps its result from being read again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i += entity.size();
                    undone = true;
                    break;
                }
            }
        }
        // An "&" that starts none of the four entities is copied like other characters.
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

bool SendStoredProperties(RoomPropertiesRecord& record)
{
    // Checked before sending so that the text can be named; on false, `unsent` tells a text that
    // does not fit from a missing session, which leaves it None.
    record.unsent = TextThatDoesNotFit(record);
    if (record.unsent != RoomPropertiesText::None) return false;
    return SendRoomProperties(record);
}
