// The room's properties and their request body.
#include "room/room_properties.h"

#include "session/room_object.h"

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

bool BuildRoomPropertiesBody(const RoomPropertiesRecord& record, std::uint32_t ownId, roomwire::RoomPropertiesBody& body)
{
    (void)record;
    (void)ownId;
    body = roomwire::RoomPropertiesBody{};
    return false;
}
