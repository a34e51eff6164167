// The room the member is in, as the client knows it: CRoomObject holds the room's descriptive
// fields as the room server last reported them; CClientRoomObject adds what the session keeps
// about members and servers (the user table, seats, manager lists, id sets, media servers).
//
// Which thread calls: the protocol writers run on the UI thread. The user table, status words
// and chat-block flags are read and written only under the user-table lock, so the lookups
// (GetUser, QueryUserStatus, GetUserStatus, GetUserNickName, IsUserChatBlocked) may run on any
// thread. Everything else (lists, sets, texts, servers, seats) is UI-thread only.
//
// Lock order: the user-table lock, then the room-entry count lock or the CRefPtr count lock,
// which are innermost and never held together.
#pragma once

#include "foundation/socket/refptr.h"
#include "platform/base/sync.h"
#include "session/user_object.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CClientRoomManager;

// Status bits of a member in the room.
constexpr std::uint32_t kRoomStatusPublicMic = 0x1;
constexpr std::uint32_t kRoomStatusOtherMics = 0x700;
// Room flags.
constexpr std::uint32_t kRoomFlagNoBroadcast = 0x400;
constexpr std::uint32_t kRoomFlagNoPublicChat = 0x800;
constexpr std::uint32_t kRoomFlagNoGuestChat = 0x1000;
constexpr std::uint32_t kRoomFlagFreeMic = 0x2000;
constexpr std::uint32_t kRoomFlagNoPrivateChat = 0x4000;

class CRoomObject {
public:
    explicit CRoomObject(std::uint32_t roomId) : roomid(roomId) { }
    virtual ~CRoomObject() = default;

    // The room owner's user id, as the room's information, the entry reply and the properties
    // message report it.
    std::uint32_t OwnerId() const { return roomword2; }

    std::uint32_t roomid = 0;
    std::uint32_t roomword1 = 0;
    std::u16string name;
    std::u16string text2;
    std::u16string notice;
    std::u16string text4;
    std::uint32_t flags = 0;
    std::uint32_t word8 = 0, word9 = 0;
    std::u16string shorttext;
    std::uint32_t word11 = 0, word12 = 0;
    std::uint32_t roomword2 = 0;
    std::u16string text14;
    std::uint32_t word15 = 0, word16 = 0;
    std::u16string texts17[3];
    std::u16string text18, text19;
    std::u16string idlisttext[6];  // [1..5]: the id lists of kinds 1..5, "id,id,..."
    std::uint32_t roomword3 = 0;
    std::uint32_t word22 = 0, word23 = 0, word24 = 0;
    std::uint32_t roomstage = 0;  // 2 after an accepted entry reply
    std::uint32_t word26 = 0;
    std::uint16_t half27 = 0;
    std::uint32_t word28 = 0, word29 = 0;
    std::uint32_t enterword = 0;
    std::uint32_t word31 = 0;
};

// One member present in the room.
struct RoomUserEntry {
    CRefPtr<CUserObject> user;
    std::uint32_t status = 0;
    std::uint32_t chatBlocked = 0;
};

// The room-entry counts: changed under their own process-wide lock, taken only inside a room
// record's user-table lock. Constant-initialised, never destroyed.
extern CRITICAL_SECTION g_csRoomEntry;

// A shared holder of a RoomUserEntry (count word allocated apart, created at 1). Releasing the
// last holder deletes the entry, which drops its user reference.
class RoomUserEntryRef {
public:
    RoomUserEntryRef() = default;
    explicit RoomUserEntryRef(RoomUserEntry* entry);
    RoomUserEntryRef(const RoomUserEntryRef& other);
    RoomUserEntryRef& operator=(const RoomUserEntryRef& other);
    ~RoomUserEntryRef() { Release(); }
    void Release();
    RoomUserEntry* operator->() const { return m_entry; }
    RoomUserEntry* Get() const { return m_entry; }
    explicit operator bool() const { return m_entry != nullptr; }
    std::int32_t UseCount() const;

private:
    RoomUserEntry* m_entry = nullptr;
    std::int32_t* m_count = nullptr;
};

// The media servers of one kind: line 1 and line 2, host and port each.
struct MediaServerPair {
    std::string host1, host2;
    std::uint32_t port1 = 0, port2 = 0;

    // The server of the pair for the member's network line: the second on line 1, the first on
    // any other.
    const std::string& HostFor(int line) const { return line == 1 ? host2 : host1; }
    std::uint32_t PortFor(int line) const { return line == 1 ? port2 : port1; }
};

class CClientRoomObject : public CRoomObject {
public:
    CClientRoomObject(std::uint32_t roomId, CClientRoomManager* owner);
    ~CClientRoomObject() override;
    CClientRoomObject(const CClientRoomObject&) = delete;
    CClientRoomObject& operator=(const CClientRoomObject&) = delete;

    // Ids below 1 are refused (-1) throughout.
    int AddUser(std::uint32_t status, CRefPtr<CUserObject> user);
    int RemoveUser(std::int32_t userId);
    // Starts/kills the snapshot timer on the session's receiving window when the own member
    // gains/loses a microphone.
    int SetUserStatus(std::int32_t userId, std::uint32_t status);
    int QueryUserStatus(std::int32_t userId, std::uint32_t* status);
    std::uint32_t GetUserStatus(std::int32_t userId);
    CRefPtr<CUserObject> GetUser(std::int32_t userId);
    // Copies the nickname, cut to capacity - 1 units and zero-terminated. 0 found, -1 absent or
    // bad id, -2 null buffer or no capacity.
    int GetUserNickName(std::int32_t userId, char16_t* buffer, std::size_t capacity);
    void SetUserChatBlocked(std::int32_t userId, std::uint32_t flag);
    bool IsUserChatBlocked(std::int32_t userId);
    void SetUserLevels(std::int32_t userId, std::int32_t level, std::int32_t userLevel, std::int32_t tempLevel,
                       std::int32_t aux1, std::int32_t aux2);
    // The member-information body (0x1057, at least 36 bytes).
    void ApplyUserInfo(const std::uint8_t* body);
    // The room window's hook for ForEachUser, called on the UI thread under the user-table lock.
    using AddUserToRoomListFn = void (*)(CRefPtr<CUserObject> user, std::uint32_t status, void* context);
    static void SetAddUserToRoomList(AddUserToRoomListFn fn);
    int ForEachUser(void* context);
    void Reset();
    void ClearUsers();
    void MoveUserToList(std::int32_t userId, std::uint32_t key);
    bool IsInManagerList(std::uint32_t key, std::int32_t userId) const;
    // pairs: count x {user id, list key}, little-endian words.
    void AddListMembers(std::uint32_t count, const std::uint8_t* pairs);
    // ids: count little-endian words (may be null with count 0).
    void SetIdList(std::uint32_t kind, const std::uint8_t* ids, std::uint32_t count);
    void SetVideoServers(const std::string& text);
    void SetAudioServers(const std::string& text);
    void TakeMicSeat(std::int32_t userId);
    void LeaveMicSeat(std::int32_t userId);

    // Read access for the windows and tests (UI thread).
    const MediaServerPair& VideoServers() const { return m_video; }
    const MediaServerPair& AudioServers() const { return m_audio; }
    const std::map<std::uint32_t, std::set<std::int32_t>>& ManagerLists() const { return m_managerLists; }
    std::set<std::int32_t>& IdSet(int n);  // 1..7
    // The room's punishment lists, as the list messages fill them.
    std::set<std::int32_t>& Blacklist() { return IdSet(4); }
    std::set<std::int32_t>& MutedList() { return IdSet(6); }
    std::set<std::int32_t>& KickedList() { return IdSet(7); }
    const std::uint32_t* Seats() const { return m_seats; }
    std::map<std::uint32_t, std::u16string>& TextTable() { return m_textTable; }
    std::size_t UserCount();
    CClientRoomManager* Owner() const { return m_owner; }

    // Parses one address text "ttHOST:PORT;ttHOST:PORT" into `pair`. Entries without a host
    // after the two-character tag, or whose port is not a decimal number in 0..65535, are
    // ignored (that line keeps its value). Without ';' nothing changes.
    static void ParseServerText(const std::string& text, MediaServerPair& pair);

private:
    void StartOrStopSnapshotTimer(std::int32_t userId, std::uint32_t oldStatus, std::uint32_t newStatus);

    MediaServerPair m_video;
    MediaServerPair m_audio;
    CRITICAL_SECTION m_csSecond;
    std::map<std::uint32_t, std::u16string> m_textTable;
    std::map<std::int32_t, RoomUserEntryRef> m_users;
    std::set<std::int32_t> m_idSets[7];
    std::map<std::uint32_t, std::set<std::int32_t>> m_managerLists;
    CRITICAL_SECTION m_csUsers;
    CClientRoomManager* m_owner;
    std::uint32_t m_seats[3] = {0, 0, 0};
    std::u16string m_spare;
};
