// The room manager: owner of the current room record and handler of the room server's messages.
// The dispatcher hands it every room message after the length and state checks; each handler
// decodes the fixed-layout body, updates the room record, the own record and the user manager,
// and announces the event to the session's receiving window.
//
// Which thread calls: the UI thread, one message at a time.
#pragma once

#include "session/interfaces.h"

#include <cstdint>
#include <memory>

class CClientApplication;
class CClientRoomObject;
namespace roomwire {
struct RoomUserItem;
}

class CClientRoomManager : public IRoomManager {
public:
    explicit CClientRoomManager(CClientApplication* session);
    ~CClientRoomManager() override;
    CClientRoomManager(const CClientRoomManager&) = delete;
    CClientRoomManager& operator=(const CClientRoomManager&) = delete;
    int Check() override { return 1; }

    // One room message: `body` is valid during the call, `length` bytes long (at least the
    // type's minimum); `copy` (may be null) is the heap copy the dispatcher made for types that
    // forward a record, owned by the handler from here on (posted to the receiver, or freed with
    // delete[]). 0 handled, -1 refused; the dispatcher does not use the result.
    int OnRoomMessage(std::uint16_t type, const std::uint8_t* body, std::uint32_t length, std::uint8_t* copy);

    // 0x1004 on the room connection: WM_ROOM_LOGIN_OK for result 0, else WM_ROOM_OP_FAILED kind 11.
    int OnRoomLoginReply(const std::uint8_t* body, std::uint32_t length);

    CClientApplication* Session() const { return m_session; }
    // Null until the first accepted room information or entry reply.
    CClientRoomObject* Room() const { return m_room.get(); }

private:
    int OnRoomInfo(const std::uint8_t* body);
    int OnEnterRoomReply(const std::uint8_t* body);
    int OnUserEnter(const std::uint8_t* body);
    int OnUserListPage(const std::uint8_t* body);
    int OnUserLeave(const std::uint8_t* body);
    int OnUserKicked(std::uint8_t* copy);
    int OnUserInfo(const std::uint8_t* body);
    int OnMicReply(const std::uint8_t* body);
    int OnMicState(const std::uint8_t* body);
    int OnMicStateReport(const std::uint8_t* body);
    int OnManagerListChange(std::uint8_t* copy);
    int OnIdList(const std::uint8_t* body);
    int OnIdListReply(const std::uint8_t* body);
    int OnMuted(std::uint8_t* copy);
    int OnRoomPropertiesChanged(const std::uint8_t* body);
    int OnRoomNotice(const std::uint8_t* body);
    int OnMediaServers(const std::uint8_t* body);
    int OnSimpleReply(std::uint16_t kind, std::uint32_t result);

    int OnChatMessage(const std::uint8_t* body);
    int OnHornMessage(const std::uint8_t* body);
    int OnBannerMessage(const std::uint8_t* body);
    int OnSiegeBanner(const std::uint8_t* body);
    int OnUserEventLine(const std::uint8_t* body);
    int OnDailyNotice(const std::uint8_t* body);
    int OnSystemHint(std::uint8_t* copy);
    int OnMoneyChange(const std::uint8_t* body);
    int OnGameHint(const std::uint8_t* body);

    // Applies one user item (arrival or list page); idiograph may be null.
    void ApplyUserItem(const roomwire::RoomUserItem& item, const char* idiograph);
    // The room record for a new room information or entry: created, or reset (its id kept).
    CClientRoomObject* MakeOrResetRoom(std::uint32_t roomId);
    void* Receiver() const;

    CClientApplication* m_session;
    std::unique_ptr<CClientRoomObject> m_room;
};

// wParam of WM_ROOM_OP_FAILED: the failure kind in the high word, the detail in the low word.
constexpr std::uintptr_t RoomOpFailedWParam(std::uint16_t kind, std::uint16_t detail = 0)
{
    return (static_cast<std::uintptr_t>(kind) << 16) | detail;
}
