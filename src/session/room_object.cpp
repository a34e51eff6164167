/*
 * Keeps the table of members present in a room and what hangs on it: microphone seats, manager
 * lists, id sets and media server addresses. Each table slot is a counted holder of an entry, and
 * the entry in turn holds the user object. Lookups copy out what they need under the user-table
 * lock, while removal and clearing let the entries themselves die after leaving it. A status
 * change passes through the table, then the seats, and for the own member also switches the
 * snapshot timer.
 */
#include "session/room_object.h"

#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/client_room_manager.h"
#include "session/net_msg_header.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <atomic>
#include <cstring>
#include <new>

constinit CRITICAL_SECTION g_csRoomEntry;

namespace {
std::atomic<CClientRoomObject::AddUserToRoomListFn> g_addUserToRoomList{nullptr};

// Tests bits 0x701 together: 0x200 counts as being on a microphone, 0x2 does not.
bool OnAnyMic(std::uint32_t status) { return (status & (kRoomStatusPublicMic | kRoomStatusOtherMics)) != 0; }
}  // namespace

// --- RoomUserEntryRef ---

RoomUserEntryRef::RoomUserEntryRef(RoomUserEntry* entry) : m_entry(entry), m_count(nk_refptr::AllocCount()) { }

RoomUserEntryRef::RoomUserEntryRef(const RoomUserEntryRef& other) : m_entry(other.m_entry), m_count(other.m_count)
{
    // An empty holder has no count word, so its copy is empty too.
    if (!m_count) return;
    EnterCriticalSection(&g_csRoomEntry);
    ++*m_count;
    LeaveCriticalSection(&g_csRoomEntry);
}

RoomUserEntryRef& RoomUserEntryRef::operator=(const RoomUserEntryRef& other)
{
    if (this == &other) return *this;
    // The new entry is counted before the old one is released, so it stays alive even if only the
    // old entry kept it. After Release both members are null, and the swap leaves `copy` with
    // nothing to release.
    RoomUserEntryRef copy(other);
    Release();
    std::swap(m_entry, copy.m_entry);
    std::swap(m_count, copy.m_count);
    return *this;
}

void RoomUserEntryRef::Release()
{
    std::int32_t* count = m_count;
    RoomUserEntry* entry = m_entry;
    // Clearing the members first makes a second Release, such as the destructor's, do nothing.
    m_count = nullptr;
    m_entry = nullptr;
    if (!count) return;
    EnterCriticalSection(&g_csRoomEntry);
    // The result is taken inside the lock, so just one of several releasing threads sees 0 and
    // deletes.
    const std::int32_t left = --*count;
    LeaveCriticalSection(&g_csRoomEntry);
    // The entry dies outside the count lock: its user reference takes the CRefPtr lock, and the
    // two count locks are never held together.
    if (left == 0) {
        nk_refptr::FreeCount(count);
        delete entry;
    }
}

std::int32_t RoomUserEntryRef::UseCount() const
{
    if (!m_count) return 0;
    EnterCriticalSection(&g_csRoomEntry);
    // The value may be out of date as soon as the lock is left.
    const std::int32_t v = *m_count;
    LeaveCriticalSection(&g_csRoomEntry);
    return v;
}

// --- CClientRoomObject ---

CClientRoomObject::CClientRoomObject(std::uint32_t roomId, CClientRoomManager* owner)
    : CRoomObject(roomId), m_owner(owner)
{
    InitializeCriticalSection(&m_csSecond);
    InitializeCriticalSection(&m_csUsers);
}

CClientRoomObject::~CClientRoomObject()
{
    // Must come before the locks are deleted, since ClearUsers enters m_csUsers. Reset also goes
    // through m_owner, so a non-null owner has to outlive the room.
    Reset();
    DeleteCriticalSection(&m_csUsers);
    DeleteCriticalSection(&m_csSecond);
}

void CClientRoomObject::SetAddUserToRoomList(AddUserToRoomListFn fn) { g_addUserToRoomList.store(fn); }

int CClientRoomObject::AddUser(std::uint32_t status, CRefPtr<CUserObject> user)
{
    // A null user gets id 0 and is refused like a bad id.
    const std::int32_t id = user ? user->userid : 0;
    if (id < 1) return -1;
    auto* entry = new (std::nothrow) RoomUserEntry;
    if (!entry) return -1;
    // The entry is filled before it enters the table, so no other thread sees it half set. Adding
    // a member again starts a new entry, with chatBlocked back at 0.
    entry->user = user;
    entry->status = status;
    RoomUserEntryRef holder(entry);
    EnterCriticalSection(&m_csUsers);
    m_users[id] = holder;  // a replaced entry loses this table's hold here
    LeaveCriticalSection(&m_csUsers);
    // Seats follow the public microphone bit alone: status 0x100 gives up a seat, 0x101 takes one.
    if (status & kRoomStatusPublicMic)
        TakeMicSeat(id);
    else
        LeaveMicSeat(id);
    return 0;
}

int CClientRoomObject::RemoveUser(std::int32_t userId)
{
    if (userId < 1) return -1;
    // Declared outside the lock so that it outlives it: the erase lowers the count from 2 to 1,
    // and the entry is deleted when this holder goes at the end of the method.
    RoomUserEntryRef dropped;
    EnterCriticalSection(&m_csUsers);
    auto it = m_users.find(userId);
    if (it != m_users.end()) {
        dropped = it->second;
        // Drops the user reference at once, even if another holder keeps the entry. This is why
        // lookups also test the entry's user for null.
        if (dropped) dropped->user.Release();
        m_users.erase(it);
    }
    LeaveCriticalSection(&m_csUsers);
    LeaveMicSeat(userId);
    return 0;
}

void CClientRoomObject::StartOrStopSnapshotTimer(std::int32_t userId, std::uint32_t oldStatus, std::uint32_t newStatus)
{
    CClientApplication* app = m_owner ? m_owner->Session() : nullptr;
    if (!app) return;
    const CUserObject* own = app->OwnUser();
    // The timer serves the own member only; status changes of others end here.
    if (!own || own->userid != userId) return;
    HWND receiver = app->GetReceiverWindow();
    if (!receiver) return;
    // Only the step onto or off the microphones matters. Going from 0x1 to 0x100 takes neither
    // branch, and the running timer keeps its rhythm.
    if (!OnAnyMic(oldStatus) && OnAnyMic(newStatus)) {
        const std::uint32_t minutes = app->Settings().snapshotIntervalMinutes;
        // Settings from 3 to 20 minutes are used as they are, so 10 gives 600000 ms; 2 or 21 falls
        // back to 300000 ms, five minutes.
        const UINT interval = minutes >= 3 && minutes <= 20 ? minutes * 60000u : 300000u;
        SetTimer(receiver, kSnapshotTimerId, interval, nullptr);
    } else if (OnAnyMic(oldStatus) && !OnAnyMic(newStatus)) {
        KillTimer(receiver, kSnapshotTimerId);
    }
}

int CClientRoomObject::SetUserStatus(std::int32_t userId, std::uint32_t status)
{
    if (userId < 1) return -1;
    std::uint32_t old = 0;
    // A member missing from the table counts as status 0. For the own id the timer is switched on
    // that basis before the lookup below can return -1.
    if (QueryUserStatus(userId, &old) != 0) old = 0;
    EnterCriticalSection(&m_csUsers);
    StartOrStopSnapshotTimer(userId, old, status);
    auto it = m_users.find(userId);
    if (it == m_users.end() || !it->second) {
        LeaveCriticalSection(&m_csUsers);
        return -1;
    }
    RoomUserEntryRef holder = it->second;
    holder->status = status;
    if (status & kRoomStatusPublicMic)
        TakeMicSeat(userId);
    else
        LeaveMicSeat(userId);
    LeaveCriticalSection(&m_csUsers);
    return 0;
}

int CClientRoomObject::QueryUserStatus(std::int32_t userId, std::uint32_t* status)
{
    if (userId < 1) return -1;
    if (!status) return -2;
    plat::CritLock hold(m_csUsers);
    auto it = m_users.find(userId);
    if (it == m_users.end() || !it->second) return -1;
    *status = it->second->status;
    return 0;
}

std::uint32_t CClientRoomObject::GetUserStatus(std::int32_t userId)
{
    std::uint32_t status = 0;
    // An absent member gives 0, the same as a present one with no bits set; QueryUserStatus tells
    // them apart.
    return QueryUserStatus(userId, &status) == 0 ? status : 0;
}

CRefPtr<CUserObject> CClientRoomObject::GetUser(std::int32_t userId)
{
    CRefPtr<CUserObject> found;
    if (userId < 1) return found;
    plat::CritLock hold(m_csUsers);
    auto it = m_users.find(userId);
    // The reference is copied under the lock, so the caller may go on using the user after
    // RemoveUser has run.
    if (it != m_users.end() && it->second) found = it->second->user;
    return found;
}

int CClientRoomObject::GetUserNickName(std::int32_t userId, char16_t* buffer, std::size_t capacity)
{
    if (userId < 1) return -1;
    if (!buffer || capacity == 0) return -2;
    plat::CritLock hold(m_csUsers);
    auto it = m_users.find(userId);
    if (it == m_users.end() || !it->second || !it->second->user) return -1;
    const std::u16string& nick = it->second->user->nickname;
    // The capacity check above keeps capacity - 1 from wrapping. With capacity 8 a nickname of 10
    // units gives 7 units and the zero; capacity 1 gives only the zero.
    const std::size_t n = nick.size() < capacity - 1 ? nick.size() : capacity - 1;
    std::memcpy(buffer, nick.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return 0;
}

void CClientRoomObject::SetUserChatBlocked(std::int32_t userId, std::uint32_t flag)
{
    plat::CritLock hold(m_csUsers);
    auto it = m_users.find(userId);
    // The flag lives in the entry, so setting it for an absent member is not remembered.
    if (it != m_users.end() && it->second) it->second->chatBlocked = flag;
}

bool CClientRoomObject::IsUserChatBlocked(std::int32_t userId)
{
    // Anyone who can't be found counts as blocked, while a member just added is not.
    if (userId < 1) return true;
    plat::CritLock hold(m_csUsers);
    auto it = m_users.find(userId);
    if (it == m_users.end() || !it->second) return true;
    return it->second->chatBlocked != 0;
}

void CClientRoomObject::SetUserLevels(std::int32_t userId, std::int32_t level, std::int32_t userLevel,
                                      std::int32_t tempLevel, std::int32_t aux1, std::int32_t aux2)
{
    plat::CritLock hold(m_csUsers);
    if (m_users.empty()) return;
    auto it = m_users.find(userId);
    if (it == m_users.end() || !it->second || !it->second->user) return;
    // The levels go into the shared user object, not the entry, so other holders of that user see
    // them as well.
    CUserObject* u = it->second->user.Get();
    u->level = level;
    u->userlevel = userLevel;
    u->templevel = tempLevel;
    u->auxlevel1 = aux1;
    u->auxlevel2 = aux2;
}

void CClientRoomObject::ApplyUserInfo(const std::uint8_t* body)
{
    if (!body) return;
    // No length is passed in, so the caller must check it: the last word, at 32, ends at byte 36.
    const auto word = [body](std::size_t off) { return static_cast<std::int32_t>(ReadLe32(body + off)); };
    const std::int32_t userId = word(4);
    // SetUserLevels enters the same lock again, which a critical section allows its own thread.
    // Holding it here makes levels and colour change as one step for readers under the lock.
    plat::CritLock hold(m_csUsers);
    SetUserLevels(userId, word(16), word(32), word(28), word(20), word(24));
    auto it = m_users.find(userId);
    if (it != m_users.end() && it->second && it->second->user) it->second->user->decocolor = word(8);
}

int CClientRoomObject::ForEachUser(void* context)
{
    AddUserToRoomListFn fn = g_addUserToRoomList.load();
    plat::CritLock hold(m_csUsers);
    if (!fn) return 0;
    // Members come in ascending id order. The hook runs inside this walk, so it must not remove
    // members, which would invalidate the iterator.
    for (auto& [id, holder] : m_users)
        if (holder) fn(holder->user, holder->status, context);
    return 0;
}

void CClientRoomObject::Reset()
{
    // Only the members, stage and enter word are reset here; names, flags and server addresses
    // stay until something writes them again.
    ClearUsers();
    roomstage = 0;
    enterword = 0;
    CClientApplication* app = m_owner ? m_owner->Session() : nullptr;
    if (app && app->UserManager()) app->UserManager()->ClearUsers();
}

void CClientRoomObject::ClearUsers()
{
    std::map<std::int32_t, RoomUserEntryRef> dropped;
    EnterCriticalSection(&m_csUsers);
    for (auto& [id, holder] : m_users)
        if (holder) holder->user.Release();
    // The swap empties the table under the lock and leaves the freeing of the entries until after
    // it.
    dropped.swap(m_users);
    LeaveCriticalSection(&m_csUsers);
    dropped.clear();
    m_managerLists.clear();
    for (int i = 1; i < 7; ++i) m_idSets[i].clear();
    m_seats[0] = m_seats[1] = m_seats[2] = 0;
}

void CClientRoomObject::MoveUserToList(std::int32_t userId, std::uint32_t key)
{
    if (userId < 1) return;
    // Key 0 creates no list. Unless a list with key 0 exists, the walk below then only erases,
    // taking the member out of each list.
    if (key != 0 && m_managerLists.find(key) == m_managerLists.end()) {
        m_managerLists[key].insert(userId);
        return;
    }
    for (auto& [listKey, ids] : m_managerLists) {
        if (listKey == key)
            ids.insert(userId);
        else
            ids.erase(userId);
    }
}

bool CClientRoomObject::IsInManagerList(std::uint32_t key, std::int32_t userId) const
{
    auto it = m_managerLists.find(key);
    return it != m_managerLists.end() && it->second.count(userId) != 0;
}

void CClientRoomObject::AddListMembers(std::uint32_t count, const std::uint8_t* pairs)
{
    if (!pairs) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t id = static_cast<std::int32_t>(ReadLe32(pairs + 8 * i));
        // Adds to what is there: an unknown key creates its list, and a repeated pair changes
        // nothing. Pair 2 has its id at byte 16 and its key at 20.
        m_managerLists[ReadLe32(pairs + 8 * i + 4)].insert(id);
    }
}

void CClientRoomObject::SetIdList(std::uint32_t kind, const std::uint8_t* ids, std::uint32_t count)
{
    if (kind < 1 || kind > 7) return;
    // A null array is an empty list, which clears the stored text or set.
    if (!ids) count = 0;
    // Kinds 1 to 4 are kept as text only, 5 as text and set, 6 and 7 as a set only. Ids 12 and 7
    // give the text "12,7".
    if (kind <= 5) {
        std::u16string text;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i) text += u',';
            const std::string digits = std::to_string(ReadLe32(ids + 4 * i));
            text.append(digits.begin(), digits.end());
        }
        idlisttext[kind] = std::move(text);
    }
    std::set<std::int32_t>* set = kind == 5   ? &m_idSets[3]
                                  : kind == 6 ? &m_idSets[5]
                                  : kind == 7 ? &m_idSets[6]
                                              : nullptr;
    if (!set) return;
    // The new list replaces the old one instead of adding to it.
    set->clear();
    for (std::uint32_t i = 0; i < count; ++i) set->insert(static_cast<std::int32_t>(ReadLe32(ids + 4 * i)));
}

namespace {
// One entry "ttHOST:PORT": false when it does not parse (no host, or a port out of range).
bool ParseServerEntry(const std::string& entry, std::string& host, std::uint32_t& port)
{
    const std::size_t colon = entry.rfind(':');
    // The colon must leave room for the two-character tag and at least one host character. In
    // "ttmedia:8080" it is at 7, so the host is the 5 characters from index 2, "media".
    if (colon == std::string::npos || colon < 3) return false;
    std::uint32_t value = 0;
    for (std::size_t i = colon + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(entry[i] - '0');
        // Checked after each digit, so the value can't exceed 655359 and never wraps, however long
        // the number is.
        if (value > 65535) return false;
    }
    host = entry.substr(2, colon - 2);
    port = value;
    return true;
}
}  // namespace

void CClientRoomObject::ParseServerText(const std::string& text, MediaServerPair& pair)
{
    const std::size_t semi = text.find(';');
    if (semi == std::string::npos) return;
    std::string host;
    std::uint32_t port = 0;
    // The halves are applied separately, so a bad first entry does not hold back a good second
    // one.
    if (ParseServerEntry(text.substr(0, semi), host, port)) {
        pair.host1 = host;
        pair.port1 = port;
    }
    if (ParseServerEntry(text.substr(semi + 1), host, port)) {
        pair.host2 = host;
        pair.port2 = port;
    }
}

void CClientRoomObject::SetVideoServers(const std::string& text) { ParseServerText(text, m_video); }
void CClientRoomObject::SetAudioServers(const std::string& text) { ParseServerText(text, m_audio); }

void CClientRoomObject::TakeMicSeat(std::int32_t userId)
{
    if (userId < 1) return;
    const auto id = static_cast<std::uint32_t>(userId);
    // A full row changes nothing, not even a seat the member already holds.
    bool hasSeat = false, hasFree = false;
    for (std::uint32_t s : m_seats) {
        hasSeat |= s == id;
        hasFree |= s == 0;
    }
    if (!hasSeat && !hasFree) return;
    // Leaving first keeps a member to one seat at most, and he then takes the lowest free one:
    // with seats {0, 5, 0}, member 5 ends up in {5, 0, 0}.
    LeaveMicSeat(userId);
    for (std::uint32_t& s : m_seats)
        if (s == 0) {
            s = id;
            return;
        }
}

void CClientRoomObject::LeaveMicSeat(std::int32_t userId)
{
    for (std::uint32_t& s : m_seats)
        if (s == static_cast<std::uint32_t>(userId)) s = 0;
}

std::set<std::int32_t>& CClientRoomObject::IdSet(int n)
{
    // An n out of range falls back to the first set, so the reference is valid. Sets are numbered
    // from 1: IdSet(4) is m_idSets[3], which SetIdList fills from kind 5.
    if (n < 1 || n > 7) n = 1;
    return m_idSets[n - 1];
}

std::size_t CClientRoomObject::UserCount()
{
    plat::CritLock hold(m_csUsers);
    return m_users.size();
}
