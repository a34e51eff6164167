/*
 * Turns the messages of the room connection into changes of the one room record and into window
 * messages for the session's receiver window. OnRoomMessage picks a handler by message type; the
 * handler reads the body by fixed offsets, updates the room, the user manager or the own user, and
 * passes on what the window needs. Room information or an accepted entry makes the room record
 * through MakeOrResetRoom, and until then member and list changes have nothing to land in. Leaving
 * and kicked members are reported before they are removed, so the report can still carry who they
 * were. A record handed to a window is given away, so a handler reads what it still needs from it
 * beforehand.
 */
#include "session/client_room_manager.h"

#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/net_msg_header.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/session_messages.h"
#include "session/text_fields.h"
#include "session/user_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

using namespace roomwire;

namespace {

// An event word of this value keeps the message away from the window. Entering, leaving and user
// info still change the stored data then, while chat, horn and event line messages are dropped
// whole.
constexpr std::uint32_t kNoEvent = 0xFFFFFFFFu;

// Going through ReadLe32 leaves the alignment of the body and the byte order of the machine out of
// it, so any offset may be read.
std::uint32_t W(const std::uint8_t* body, std::size_t offset) { return ReadLe32(body + offset); }
// The same word as a signed number, for ids, levels and results that are compared or stored as
// signed: the bytes FF FF FF FF give -1 here and 4294967295 from W.
std::int32_t I(const std::uint8_t* body, std::size_t offset)
{
    return static_cast<std::int32_t>(ReadLe32(body + offset));
}

// A text field read at most to its size (no terminator needed); invalid UTF-8 becomes U+FFFD.
std::u16string Utf8Field(const std::uint8_t* field, std::size_t size)
{
    return plat::Utf8ToUtf16(ReadTextField(field, size));
}

// Expands to two arguments, the address of a field and its size, so it fits only a call that takes
// such a pair. It relies on a variable named body being in scope.
#define FIELD_AT(Body, field) (body + offsetof(Body, field)), sizeof(Body::field)

// The null test matters: PostMessageW with a null window does not fail but posts to the calling
// thread's own queue, where no window would get the message.
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd && PostMessageW(hwnd, message, wParam, lParam);
}

// The one shape of a failure report: kind and detail packed into wParam, the server's result in
// lParam. The kind tells the window which request failed; the detail is 0 except where a handler
// passes a room id or another word.
void PostOpFailed(HWND hwnd, std::uint16_t kind, std::uint32_t result, std::uint16_t detail = 0)
{
    Post(hwnd, WM_ROOM_OP_FAILED, RoomOpFailedWParam(kind, detail), static_cast<LPARAM>(result));
}

// A byte record (array new) of `n` bytes, zeroed.
std::uint8_t* NewRecord(std::size_t n)
{
    // The non-throwing new gives null on exhaustion, which callers test. As an array, the record
    // has to be freed with delete[].
    auto* r = new (std::nothrow) std::uint8_t[n];
    if (r) std::memset(r, 0, n);
    return r;
}

// Lays the words out one after another in little-endian order, 4 bytes each, so {7, 1} becomes 8
// bytes: 07 00 00 00 01 00 00 00. Null when there is no memory.
std::uint8_t* RecordOfWords(std::initializer_list<std::uint32_t> words)
{
    std::uint8_t* r = NewRecord(words.size() * 4);
    if (!r) return nullptr;
    std::size_t i = 0;
    for (std::uint32_t w : words) WriteLe32(r + 4 * i++, w);
    return r;
}

}  // namespace

// The session is borrowed and may be null, which is why the lookups of the own user and the
// request builder test it first.
CClientRoomManager::CClientRoomManager(CClientApplication* session) : m_session(session) { }

// The record goes first: its reset reaches the session's user manager, which must still exist.
CClientRoomManager::~CClientRoomManager() { m_room.reset(); }

// The handlers ask for the window anew with each message and do not keep it, so a changed receiver
// counts from the next message on.
void* CClientRoomManager::Receiver() const { return m_session ? m_session->GetReceiverWindow() : nullptr; }

// Keeps a single room record for the manager's whole life: an existing one is reset and reused, so
// pointers to it stay valid. The id goes only into a newly made record; OnEnterRoomReply therefore
// writes roomid itself. Null only when the allocation fails.
CClientRoomObject* CClientRoomManager::MakeOrResetRoom(std::uint32_t roomId)
{
    if (m_room) {
        m_room->Reset();
        return m_room.get();
    }
    m_room.reset(new (std::nothrow) CClientRoomObject(roomId, this));
    return m_room.get();
}

// Takes the room login's answer outside the OnRoomMessage switch, and is the one handler that
// checks the length, since it needs the 4 bytes of the result. The room record is not touched;
// that waits for the room information or the enter reply.
int CClientRoomManager::OnRoomLoginReply(const std::uint8_t* body, std::uint32_t length)
{
    if (!body || length < 4) return -1;
    HWND receiver = static_cast<HWND>(Receiver());
    if (!receiver) return 0;
    const std::uint32_t result = ReadLe32(body);
    if (result == 0)
        Post(receiver, WM_ROOM_LOGIN_OK, 0, 0);
    else
        PostOpFailed(receiver, 11, result);
    return 0;
}

// Returns -1 for a null body, an unknown type or a handler that could not do its work, otherwise
// 0. Where a branch passes on the copy, ownership goes with it: the handler either frees it or
// gives it to the window, and the caller must not use it again.
int CClientRoomManager::OnRoomMessage(std::uint16_t type, const std::uint8_t* body, std::uint32_t length,
                                      std::uint8_t* copy)
{
    if (!body) {
        delete[] copy;
        return -1;
    }
    HWND receiver = static_cast<HWND>(Receiver());
    switch (type) {
    case 0x100F: return OnRoomInfo(body);
    case 0x1011: return OnEnterRoomReply(body);
    // The comma drops the result of Post, so a missing window still counts as handled and gives 0.
    case 0x101D: return Post(receiver, WM_RESUME_PENDING_ROOM, 0, 0), 0;
    case 0x1012: return OnUserEnter(body);
    case 0x1019: return OnUserListPage(body);
    case 0x101E: return OnUserLeave(body);
    case 0x102A: return OnUserKicked(copy);
    case 0x1057: return OnUserInfo(body);
    case 0x102C: return OnMicReply(body);
    case 0x102D: return OnMicState(body);
    case 0x1038: return OnMicStateReport(body);
    case 0x1017: return OnManagerListChange(copy);
    case 0x1049: return OnIdList(body);
    case 0x104B: return OnIdListReply(body);
    case 0x103B: return OnMuted(copy);
    // The two words change order on the way: offset 8 goes into wParam and offset 4 into lParam.
    case 0x103E: return Post(receiver, WM_KICK_MUTE_REPORT, W(body, 8), static_cast<LPARAM>(W(body, 4))), 0;
    case 0x1024: return OnRoomPropertiesChanged(body);
    case 0x101B: return OnRoomNotice(body);
    case 0x1056: return OnMediaServers(body);
    // These replies matter only when they fail. The first argument is the kind the window gets in
    // the failure report, the second the result word.
    case 0x1029: return OnSimpleReply(2, W(body, 0));
    case 0x1037: return OnSimpleReply(4, W(body, 0));
    case 0x103A: return OnSimpleReply(6, W(body, 0));
    case 0x103D: return OnSimpleReply(7, W(body, 0));
    case 0x1040: return OnSimpleReply(8, W(body, 0));
    // This reply carries its result at offset 4, not 0, and shares kind 9 with 0x1048, so the
    // window cannot tell the two failures apart by kind.
    case 0x1016: return OnSimpleReply(9, W(body, 4));
    case 0x1048: return OnSimpleReply(9, W(body, 0));
    case 0x1023: return OnSimpleReply(10, W(body, 0));

    case 0x1030: return OnChatMessage(body);
    case 0x1046: return OnHornMessage(body);
    case 0x1009: return OnBannerMessage(body);
    case 0x105D: return OnSiegeBanner(body);
    case 0x1034: return OnUserEventLine(body);
    case 0x102F: PostWParamRecord(receiver, WM_BROADCAST_BANNED, 0, CopyBytes(body, 24)); return 0;
    case 0x1042: {
        // Read as signed, so a negative result counts as accepted just like 0: FF FF FF FF is -1
        // and posts WM_VOTE_OK, while 3 posts WM_VOTE_REFUSED with 3 in lParam.
        const auto result = I(body, 0);
        if (result <= 0)
            Post(receiver, WM_VOTE_OK, 0, 0);
        else
            Post(receiver, WM_VOTE_REFUSED, 0, result);
        return 0;
    }
    case 0x1043:
        // The window's record has its own order: a zero, then the body words at 4, 0 and 8. The
        // receiver is tested first so that no record is built without a taker.
        if (receiver)
            PostByteRecord(receiver, WM_VOTE_RECEIVED, 0, RecordOfWords({0, W(body, 4), W(body, 0), W(body, 8)}));
        return 0;
    case 0x1050: return OnDailyNotice(body);
    case 0x106E:
        // A zero first word means there is nothing to report, and the message ends here without a
        // trace.
        if (W(body, 0) != 0 && receiver) PostByteRecord(receiver, WM_TREAT_COST, 0, CopyBytes(body, 24));
        return 0;
    case 0x106F: return OnSystemHint(copy);
    case 0x1091: return OnMoneyChange(body);
    // The window gets 1 for a non-zero first word and 2 for zero, so wParam is never 0.
    case 0x108D: return Post(receiver, WM_SERVER_RECORD_747A, W(body, 0) != 0 ? 1 : 2, 0), 0;
    case 0x1093: PostWParamRecord(receiver, WM_EGG_RESULT, 0, CopyBytes(body, 12)); return 0;
    case 0x1094: PostWParamRecord(receiver, WM_DICE_ROLL, 0, CopyBytes(body, 12)); return 0;
    case 0x400A: return OnGameHint(body);

    // Forwarded records: the dispatcher's copy goes out unchanged.
    case 0x1081: PostByteRecord(receiver, WM_SERVER_RECORD_7470, 0, copy); return 0;
    case 0x1082: PostByteRecord(receiver, WM_SERVER_RECORD_746F, 0, copy); return 0;
    case 0x1084: PostByteRecord(receiver, WM_SERVER_RECORD_7473, 0, copy); return 0;
    case 0x1085: PostByteRecord(receiver, WM_SERVER_RECORD_7472, 0, copy); return 0;
    // This message tells the window only that it happened, so the copy is freed here instead of
    // being passed on.
    case 0x1086:
        delete[] copy;
        Post(receiver, WM_SERVER_RECORD_746B, 0, 0);
        return 0;
    case 0x1088: PostByteRecord(receiver, WM_SERVER_RECORD_746C, 0, copy); return 0;
    case 0x1089: PostByteRecord(receiver, WM_SERVER_RECORD_746D, 0, copy); return 0;
    case 0x108B: PostByteRecord(receiver, WM_SERVER_RECORD_7475, 0, copy); return 0;
    case 0x108F: PostByteRecord(receiver, WM_SERVER_RECORD_7479, 0, copy); return 0;
    // An unknown type still has to free the copy, because nobody else takes it over after this
    // call.
    default:
        delete[] copy;
        (void)length;
        return -1;
    }
}

// Success is silent: only a non-zero result reaches the window.
int CClientRoomManager::OnSimpleReply(std::uint16_t kind, std::uint32_t result)
{
    if (result != 0) PostOpFailed(static_cast<HWND>(Receiver()), kind, result);
    return 0;
}

// --- room information and entry ---

int CClientRoomManager::OnRoomInfo(const std::uint8_t* body)
{
    const std::uint32_t roomId = W(body, offsetof(RoomInfoBody, roomId));
    // The signed test turns away 0 and every id from 0x80000000 up, before a record could be made
    // or reset for it.
    if (static_cast<std::int32_t>(roomId) <= 0) return 0;
    const std::uint32_t result = W(body, offsetof(RoomInfoBody, result));
    HWND receiver = static_cast<HWND>(Receiver());
    if (result != 0) {
        // The detail holds 16 bits, so a larger room id arrives cut: 70000 becomes 4464.
        PostOpFailed(receiver, 0, result, static_cast<std::uint16_t>(roomId));
        return 0;
    }
    // From here on the former contents of the room record are gone. The refusal above has to
    // return before this, so that a failed query leaves the present room as it was.
    CClientRoomObject* room = MakeOrResetRoom(roomId);
    if (!room) return -1;
    room->roomword2 = W(body, offsetof(RoomInfoBody, roomWord2));
    room->roomword3 = W(body, offsetof(RoomInfoBody, roomWord3));
    room->flags = W(body, offsetof(RoomInfoBody, flags));
    room->name = Utf8Field(FIELD_AT(RoomInfoBody, name));
    room->text2 = Utf8Field(FIELD_AT(RoomInfoBody, text2));
    room->shorttext = Utf8Field(FIELD_AT(RoomInfoBody, shortText));
    room->text4 = Utf8Field(FIELD_AT(RoomInfoBody, text4));
    room->SetVideoServers(ReadTextField(FIELD_AT(RoomInfoBody, video)));
    room->SetAudioServers(ReadTextField(FIELD_AT(RoomInfoBody, audio)));
    // Posted after the fields are filled, so the window finds the new data when it looks at the
    // record.
    Post(receiver, WM_ROOM_INFO_REPLY, roomId, static_cast<LPARAM>(room->flags));
    return 0;
}

// Fills the room record from an accepted entry, then the own user's levels and ticket, tells the
// window and asks for the id lists. A refusal returns before the record is touched, and it is
// reported with a message of its own that carries the whole room id, not through PostOpFailed.
int CClientRoomManager::OnEnterRoomReply(const std::uint8_t* body)
{
    using B = EnterRoomReplyBody;
    const std::uint32_t result = W(body, offsetof(B, result));
    const std::uint32_t roomId = W(body, offsetof(B, roomId));
    HWND receiver = static_cast<HWND>(Receiver());
    if (result != 0) {
        Post(receiver, WM_ROOM_ENTER_REFUSED, roomId, static_cast<LPARAM>(result));
        return 0;
    }
    if (static_cast<std::int32_t>(roomId) <= 0) return 0;
    CClientRoomObject* room = MakeOrResetRoom(roomId);
    if (!room) return -1;
    room->roomword2 = W(body, offsetof(B, roomWord2));
    room->roomword3 = W(body, offsetof(B, roomWord3));
    room->flags = W(body, offsetof(B, flags));
    room->name = Utf8Field(FIELD_AT(B, name));
    room->text2 = Utf8Field(FIELD_AT(B, text2));
    room->shorttext = Utf8Field(FIELD_AT(B, shortText));
    room->notice = Utf8Field(FIELD_AT(B, notice));
    room->SetVideoServers(ReadTextField(FIELD_AT(B, video)));
    room->SetAudioServers(ReadTextField(FIELD_AT(B, audio)));
    // Written here because a reused record was not constructed with this id.
    room->roomid = roomId;
    room->roomstage = 2;
    room->enterword = W(body, offsetof(B, enterWord));
    // The count comes from the server, so it is capped at the number of pairs the body has room
    // for before the pairs are read.
    room->AddListMembers(std::min(W(body, offsetof(B, count)), kMaxEntryPairs), body + offsetof(B, pairs));
    room->text4 = Utf8Field(FIELD_AT(B, text4));

    CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (own) {
        own->roomticket = ReadTextField(FIELD_AT(B, ticket));
        own->level = I(body, offsetof(B, level));
        own->userlevel = I(body, offsetof(B, userLevel));
        own->templevel = I(body, offsetof(B, tempLevel));
        own->auxlevel2 = I(body, offsetof(B, auxLevel2));
        own->auxlevel1 = I(body, offsetof(B, auxLevel1));
        // Level and last level start out equal on entry; OnUserInfo and new members in
        // ApplyUserItem keep the same rule.
        own->lastlevel = own->level;
    }
    Post(receiver, WM_ROOM_ENTERED, roomId, 0);
    // Asks for list kinds 3, 6 and 7, the same three that OnIdListReply stores. Without an own
    // user the requests carry 0 as the id.
    if (CClientInputMsg* input = m_session ? m_session->InputMsg() : nullptr) {
        const auto ownId = own ? static_cast<std::uint32_t>(own->userid) : 0u;
        for (std::uint32_t kind : {3u, 6u, 7u}) input->SendMsg104A(roomId, ownId, kind);
    }
    return 0;
}

// --- members ---

void CClientRoomManager::ApplyUserItem(const RoomUserItem& item, const char* idiograph)
{
    CClientUserManager* users = m_session ? m_session->UserManager() : nullptr;
    CClientRoomObject* room = m_room.get();
    if (!users || !room) return;
    const auto id = static_cast<std::int32_t>(item.userId);
    // Only 1 and 2 change id set 5, adding and removing the member. With any other value, such as
    // the 0 of an item from OnUserEnter, the set stays as it is.
    if (item.listFlag == 1)
        room->IdSet(5).insert(id);
    else if (item.listFlag == 2)
        room->IdSet(5).erase(id);
    CUserObject* own = users->OwnUser();
    if (own && own->userid == id) own->entervalue = static_cast<std::int32_t>(item.enterValue);
    // Tries the status on a present member first; a non-zero return means it did not take, and the
    // member has to be added with that status.
    if (room->SetUserStatus(id, item.status) != 0) {
        // A user already known to the manager is shared, not built again, so his nickname and
        // signature text stay as they were and the item's are ignored.
        CRefPtr<CUserObject> user = users->FindUser(id);
        if (!user) {
            auto* made = new (std::nothrow) CUserObject(id);
            if (!made) return;
            user = CRefPtr<CUserObject>(made);
            made->decocolor = static_cast<std::int32_t>(item.decoColor);
            made->ishide = static_cast<std::int32_t>(item.hidden);
            made->entervalue = static_cast<std::int32_t>(item.enterValue);
            made->level = made->lastlevel = static_cast<std::int32_t>(item.level);
            made->userlevel = static_cast<std::int32_t>(item.userLevel);
            made->templevel = static_cast<std::int32_t>(item.tempLevel);
            made->auxlevel1 = static_cast<std::int32_t>(item.auxLevel1);
            made->auxlevel2 = static_cast<std::int32_t>(item.auxLevel2);
            made->nickname = plat::Utf8ToUtf16(
                ReadTextField(reinterpret_cast<const std::uint8_t*>(item.nickname), sizeof item.nickname));
            // Null from the list pages, whose items have no such text; the field then keeps its
            // initial value.
            if (idiograph) made->idiograph = plat::Utf8ToUtf16(idiograph);
            users->AddUser(id, user);
        }
        room->AddUser(item.status, user);
    }
    // Runs for old and new members alike, and after AddUser, so that a member added just now is
    // found.
    room->SetUserLevels(id, static_cast<std::int32_t>(item.level), static_cast<std::int32_t>(item.userLevel),
                        static_cast<std::int32_t>(item.tempLevel), static_cast<std::int32_t>(item.auxLevel1),
                        static_cast<std::int32_t>(item.auxLevel2));
}

namespace {
// Takes an item apart field by field, because the bytes at p need not be aligned for the struct.
// The nickname is copied raw and may lack a terminator; ApplyUserItem reads it at most to its
// size.
RoomUserItem ReadUserItem(const std::uint8_t* p)
{
    RoomUserItem item{};
    item.userId = W(p, offsetof(RoomUserItem, userId));
    item.decoColor = W(p, offsetof(RoomUserItem, decoColor));
    item.status = W(p, offsetof(RoomUserItem, status));
    item.hidden = W(p, offsetof(RoomUserItem, hidden));
    item.listFlag = W(p, offsetof(RoomUserItem, listFlag));
    std::memcpy(item.nickname, p + offsetof(RoomUserItem, nickname), sizeof item.nickname);
    item.enterValue = W(p, offsetof(RoomUserItem, enterValue));
    item.level = W(p, offsetof(RoomUserItem, level));
    item.userLevel = W(p, offsetof(RoomUserItem, userLevel));
    item.tempLevel = W(p, offsetof(RoomUserItem, tempLevel));
    item.auxLevel2 = W(p, offsetof(RoomUserItem, auxLevel2));
    item.auxLevel1 = W(p, offsetof(RoomUserItem, auxLevel1));
    return item;
}
}  // namespace

int CClientRoomManager::OnUserEnter(const std::uint8_t* body)
{
    using B = UserEnterBody;
    const std::uint32_t id = W(body, offsetof(B, userId));
    const CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    // The own entry is skipped: OnEnterRoomReply has already set up the own user.
    if (own && static_cast<std::uint32_t>(own->userid) == id) return 0;
    // Status and list flag are not filled from this message, so the zeros from the initialisation
    // stand: the member enters with status 0 and id set 5 is not changed.
    RoomUserItem item{};
    item.userId = id;
    item.decoColor = W(body, offsetof(B, decoColor));
    item.hidden = W(body, offsetof(B, hidden));
    item.unread = W(body, offsetof(B, unread));
    item.level = W(body, offsetof(B, level));
    item.userLevel = W(body, offsetof(B, userLevel));
    item.tempLevel = W(body, offsetof(B, tempLevel));
    item.auxLevel2 = W(body, offsetof(B, auxLevel2));
    item.auxLevel1 = W(body, offsetof(B, auxLevel1));
    std::memcpy(item.nickname, body + offsetof(B, nickname), sizeof item.nickname);
    const std::string idiograph = ReadTextField(FIELD_AT(B, idiograph));
    ApplyUserItem(item, idiograph.c_str());
    const std::uint32_t event = W(body, offsetof(B, eventWord));
    if (event != kNoEvent && id != 0)
        Post(static_cast<HWND>(Receiver()), WM_USER_ENTER_ROOM, event, static_cast<LPARAM>(id));
    return 0;
}

// Adds one page of the member list; pages build on each other, as nothing is cleared here. A
// non-zero result is reported as kind 5 and the page is ignored.
int CClientRoomManager::OnUserListPage(const std::uint8_t* body)
{
    using B = UserListPageBody;
    const std::uint32_t result = W(body, offsetof(B, result));
    HWND receiver = static_cast<HWND>(Receiver());
    if (result != 0) {
        PostOpFailed(receiver, 5, result);
        return 0;
    }
    // Capped so that the loop stays within the items a page can hold, whatever count the server
    // names.
    const std::uint32_t count = std::min(W(body, offsetof(B, count)), kMaxPageItems);
    // An empty page gets a message of its own, since no member follows from which the window could
    // see that the page came.
    if (count == 0) Post(receiver, WM_ROOM_EVENT_740D, 0, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RoomUserItem item = ReadUserItem(body + offsetof(B, items) + i * sizeof(RoomUserItem));
        // Entries with id 0 are empty places and are passed over.
        if (item.userId != 0) ApplyUserItem(item, nullptr);
    }
    return 0;
}

int CClientRoomManager::OnUserLeave(const std::uint8_t* body)
{
    const std::uint32_t id = W(body, 0);
    const std::uint32_t event = W(body, 4);
    if (event != kNoEvent) {
        // The member leaves the room record below, before the receiver reads the message: it
        // carries his record, so the receiver can still tell who he was.
        HWND receiver = static_cast<HWND>(Receiver());
        // If the record cannot be allocated only the report is lost; the member is still removed
        // below.
        if (auto* departure = new (std::nothrow) DepartureRecord) {
            departure->userId = static_cast<std::int32_t>(id);
            if (m_room) departure->user = m_room->GetUser(static_cast<std::int32_t>(id));
            // No receiver, or one that is gone: the layer frees the record.
            plat::PostOwnedMessage(receiver, WM_ROOM_DISCONNECTED_005, event, departure);
        }
    }
    // Runs with or without an event word, so a silent departure also clears the member from the
    // room, the user manager and id set 5.
    if (m_room) {
        m_room->RemoveUser(static_cast<std::int32_t>(id));
        if (CClientUserManager* users = m_session->UserManager()) users->RemoveUser(static_cast<std::int32_t>(id));
        m_room->IdSet(5).erase(static_cast<std::int32_t>(id));
    }
    return 0;
}

int CClientRoomManager::OnUserKicked(std::uint8_t* copy)
{
    if (!copy) return -1;
    // Both words are read before the copy is handed over, since the window may have freed it by
    // the time the send returns.
    const std::uint32_t reason = W(copy, 0);
    const auto id = static_cast<std::int32_t>(W(copy, 8));
    HWND receiver = static_cast<HWND>(Receiver());
    // The send is synchronous on this thread, so a live window takes the copy over; a gone one
    // would never free it.
    if (receiver && IsWindow(receiver))
        SendMessageW(receiver, WM_ROOM_DISCONNECTED, reason, reinterpret_cast<LPARAM>(copy));
    else
        delete[] copy;
    // The removal waits until the synchronous send is done, so the window handles the message
    // while the member is still in the room record.
    if (m_room) {
        m_room->RemoveUser(id);
        // Remembers the kicked member in id set 7, the same kind number that OnIdListReply
        // accepts; ids of 0 or below are kept out.
        if (id > 0) m_room->IdSet(7).insert(id);
        if (CClientUserManager* users = m_session->UserManager()) users->RemoveUser(id);
    }
    return 0;
}

// Updates the room's member through ApplyUserInfo, and the own user here as well when the message
// is about him. The body holds the event word at 0, the id at 4, the colour at 8 and the levels
// from 16 on, in a different order from the member items.
int CClientRoomManager::OnUserInfo(const std::uint8_t* body)
{
    if (!m_room) return 0;
    m_room->ApplyUserInfo(body);
    const auto id = I(body, 4);
    CUserObject* own = m_session->OwnUser();
    if (own && own->userid == id) {
        own->decocolor = I(body, 8);
        own->level = own->lastlevel = I(body, 16);
        own->auxlevel1 = I(body, 20);
        own->auxlevel2 = I(body, 24);
        own->templevel = I(body, 28);
        own->userlevel = I(body, 32);
    }
    const std::uint32_t event = W(body, 0);
    if (event != kNoEvent) Post(static_cast<HWND>(Receiver()), WM_USER_INFO_UPDATED, event, id);
    return 0;
}

// --- microphones ---

int CClientRoomManager::OnMicReply(const std::uint8_t* body)
{
    const std::uint32_t result = W(body, 0);
    if (result != 0) {
        PostOpFailed(static_cast<HWND>(Receiver()), 3, result);
        return 0;
    }
    if (m_room) m_room->SetUserStatus(I(body, 4), W(body, 8));
    return 0;
}

// Has the id and status at the same offsets as OnMicReply, but the first word is an event word
// here, not a result, and the window is told.
int CClientRoomManager::OnMicState(const std::uint8_t* body)
{
    if (!m_room) return 0;
    m_room->SetUserStatus(I(body, 4), W(body, 8));
    Post(static_cast<HWND>(Receiver()), WM_MIC_STATE_CHANGED, W(body, 0), I(body, 4));
    return 0;
}

int CClientRoomManager::OnMicStateReport(const std::uint8_t* body)
{
    if (!m_room) return 0;
    const std::int32_t id = I(body, 8);
    const std::uint32_t status = W(body, 12);
    // Has to be read before SetUserStatus overwrites it, or the change of the public microphone
    // could not be seen below.
    const std::uint32_t old = m_room->GetUserStatus(id);
    m_room->SetUserStatus(id, status);
    HWND receiver = static_cast<HWND>(Receiver());
    Post(receiver, WM_MIC_STATE_CHANGED, W(body, 0), id);
    // Only the public microphone bit counts, so other status changes send no report. A member who
    // had the bit and now lacks it gives was true and is false, and the report goes out with 0;
    // getting the bit gives 1.
    const bool was = old & kRoomStatusPublicMic, is = status & kRoomStatusPublicMic;
    if (was != is && receiver) PostByteRecord(receiver, WM_USER_ACTION_REPORT, is ? 1 : 0, CopyBytes(body, 16));
    return 0;
}

// --- lists ---

int CClientRoomManager::OnManagerListChange(std::uint8_t* copy)
{
    if (!copy) return -1;
    if (!m_room) {
        delete[] copy;
        return 0;
    }
    // Operation 0 moves the member to list 0, operation 1 to the list named at offset 16. Any
    // other value moves nobody, but the record still goes to the window. The move comes before the
    // post, as the copy is given away there.
    const std::uint32_t op = W(copy, 0);
    const auto id = I(copy, 12);
    if (op == 0)
        m_room->MoveUserToList(id, 0);
    else if (op == 1)
        m_room->MoveUserToList(id, W(copy, 16));
    PostByteRecord(Receiver(), WM_USER_ADDED_TO_LIST, 0, copy);
    return 0;
}

int CClientRoomManager::OnIdList(const std::uint8_t* body)
{
    // The list-change message's receivers read its lParam as a list-change record, so the id
    // list (which has no record to give) does not announce itself with it; it only asks for the
    // member lists to be shown again, whatever its event word, since the room's list changed.
    if (!m_room) return 0;
    // The wire counts list kinds one lower than the room does: 4 in the message is list kind 5,
    // the one OnIdListReply gets as 3. The id count is capped at kMaxIds before the ids after the
    // 16-byte head are read.
    m_room->SetIdList(W(body, 8) + 1, body + 16, std::min(W(body, 12), kMaxIds));
    Post(static_cast<HWND>(Receiver()), WM_RELOAD_USER_MGR_LISTS, 0, 0);
    return 0;
}

int CClientRoomManager::OnIdListReply(const std::uint8_t* body)
{
    if (!m_room) return 0;
    const std::uint32_t kind = W(body, 12);
    const std::uint32_t count = std::min(W(body, 16), kMaxIds);
    const std::uint8_t* ids = body + 20;
    // Kind 3 of the reply is list kind 5 of the room (id list text 5 and id set 4).
    if (kind == 3)
        m_room->SetIdList(5, ids, count);
    else if (kind == 6 || kind == 7)
        m_room->SetIdList(kind, ids, count);
    return 0;
}

int CClientRoomManager::OnMuted(std::uint8_t* copy)
{
    if (!copy) return -1;
    const auto id = I(copy, 8);
    // Notes the muted member in id set 6 before the copy is given away. The window gets the record
    // even without a room.
    if (m_room && id > 0) m_room->IdSet(6).insert(id);
    PostByteRecord(Receiver(), WM_MUTED, 0, copy);
    return 0;
}

// --- properties, notice, servers ---

int CClientRoomManager::OnRoomPropertiesChanged(const std::uint8_t* body)
{
    using B = RoomPropertiesBody;
    if (!m_room) return 0;
    CClientRoomObject& room = *m_room;
    // Kept because the window gets the new flags in wParam and the old ones in lParam, and can
    // work out from the two what changed.
    const std::uint32_t oldFlags = room.flags;
    room.roomword1 = W(body, offsetof(B, roomWord1));
    room.flags = W(body, offsetof(B, flags));
    room.roomword2 = W(body, offsetof(B, roomWord2));
    std::u16string name = Utf8Field(FIELD_AT(B, name));
    std::u16string text2 = Utf8Field(FIELD_AT(B, text2));
    std::u16string notice = Utf8Field(FIELD_AT(B, notice));
    std::u16string text4 = Utf8Field(FIELD_AT(B, text4));
    // One bit for each text that differs from the stored one, so the comparison has to come before
    // the moves below. A new name and a new notice give 0x1 + 0x8 = 0x9. The short text is stored
    // without a bit, and the message goes out even when no bit is set.
    std::uint32_t bits = 0;
    if (name != room.name) bits |= 0x1;
    if (text2 != room.text2) bits |= 0x2;
    if (notice != room.notice) bits |= 0x8;
    if (text4 != room.text4) bits |= 0x10;
    room.name = std::move(name);
    room.text2 = std::move(text2);
    room.notice = std::move(notice);
    room.shorttext = Utf8Field(FIELD_AT(B, shortText));
    room.text4 = std::move(text4);
    HWND receiver = static_cast<HWND>(Receiver());
    Post(receiver, WM_ROOM_INFO_CHANGED, room.flags, static_cast<LPARAM>(oldFlags));
    Post(receiver, WM_ROOM_TITLE_NOTICE, bits, 0);
    return 0;
}

int CClientRoomManager::OnRoomNotice(const std::uint8_t* body)
{
    const std::uint32_t result = W(body, 0);
    if (result != 0) {
        PostOpFailed(static_cast<HWND>(Receiver()), 1, result, static_cast<std::uint16_t>(W(body, 4)));
        return 0;
    }
    // The notice takes at most 680 bytes after the two leading words. It is stored without telling
    // the window.
    if (m_room) m_room->notice = Utf8Field(body + 8, 680);
    return 0;
}

int CClientRoomManager::OnMediaServers(const std::uint8_t* body)
{
    using B = MediaServersBody;
    if (!m_room) return 0;
    m_room->SetVideoServers(ReadTextField(FIELD_AT(B, video)));
    m_room->SetAudioServers(ReadTextField(FIELD_AT(B, audio)));
    Post(static_cast<HWND>(Receiver()), WM_MEDIA_SERVERS_CHANGED, W(body, offsetof(B, eventWord)), 0);
    return 0;
}

// --- chat and events ---

int CClientRoomManager::OnChatMessage(const std::uint8_t* body)
{
    using B = ChatBody;
    const std::uint32_t event = W(body, offsetof(B, eventWord));
    HWND receiver = static_cast<HWND>(Receiver());
    // Tested before anything is allocated, so a message nobody will see costs nothing.
    if (event == kNoEvent || !receiver) return 0;
    auto* r = new (std::nothrow) RoomChatRecord;
    if (!r) return -1;
    r->word1452 = W(body, offsetof(B, word1452));
    r->senderId = W(body, offsetof(B, senderId));
    r->word48 = W(body, offsetof(B, word48));
    r->kind = W(body, offsetof(B, kind));
    r->word44 = W(body, offsetof(B, word44));
    r->name = Utf8Field(FIELD_AT(B, name));
    r->eventWord = event;
    // Every text is bounded by the part of the body it lives in, so a text without its zero
    // never runs into the word that follows the part.
    std::size_t textAt = kChatOtherText;
    // Kinds 6 and 7 put words of their own into the part, so their text begins elsewhere than for
    // the other kinds. textAt holds that start, and the length below is what remains up to
    // kChatPartEnd.
    if (r->kind == 6) {
        for (int i = 0; i < 3; ++i) r->kind6Words[i] = W(body, kChatKind6Words + 4 * i);
        r->kind6Text1 = Utf8Field(body + kChatKind6Text1, kChatKind6Text2 - kChatKind6Text1);
        r->kind6Text2 = Utf8Field(body + kChatKind6Text2, kChatKind6Words - kChatKind6Text2);
        textAt = kChatKind6Text;
    } else if (r->kind == 7) {
        r->kind7Word = W(body, kChatKind7Word);
        textAt = kChatKind7Text;
    }
    r->text = Utf8Field(body + textAt, kChatPartEnd - textAt);
    // The record belongs to the message from here on and must not be touched after this call.
    plat::PostOwnedMessage(receiver, WM_ROOM_CHAT_MESSAGE, event, r);  // freed by the layer if it fails
    return 0;
}

// Works like OnChatMessage: no event word or no window means no record, and the filled record is
// given away with the post.
int CClientRoomManager::OnHornMessage(const std::uint8_t* body)
{
    using B = HornBody;
    const std::uint32_t event = W(body, offsetof(B, eventWord));
    HWND receiver = static_cast<HWND>(Receiver());
    if (event == kNoEvent || !receiver) return 0;
    auto* r = new (std::nothrow) HornRecord;
    if (!r) return -1;
    r->eventWord = event;
    r->word4 = W(body, offsetof(B, word4));
    r->word40 = W(body, offsetof(B, word40));
    r->word76 = W(body, offsetof(B, word76));
    r->word80 = W(body, offsetof(B, word80));
    r->word84 = W(body, offsetof(B, word84));
    r->name = Utf8Field(FIELD_AT(B, name));
    r->text = Utf8Field(FIELD_AT(B, text));
    r->name2 = Utf8Field(FIELD_AT(B, name2));
    plat::PostOwnedMessage(receiver, WM_HORN_MESSAGE, event, r);  // freed by the layer if it fails
    return 0;
}

int CClientRoomManager::OnBannerMessage(const std::uint8_t* body)
{
    HWND receiver = static_cast<HWND>(Receiver());
    const std::uint32_t result = W(body, 0);
    if (result != 0) {
        PostOpFailed(receiver, 12, result);
        return 0;
    }
    // Forwards a copy of the first 848 bytes, the result word included, so the window reads the
    // same offsets as on the wire.
    if (receiver) PostByteRecord(receiver, WM_BANNER_MESSAGE, 0, CopyBytes(body, 848));
    return 0;
}

int CClientRoomManager::OnSiegeBanner(const std::uint8_t* body)
{
    HWND receiver = static_cast<HWND>(Receiver());
    const std::uint32_t result = W(body, 0);
    if (result != 0) {
        PostOpFailed(receiver, 13, result);
        return 0;
    }
    CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    // The own second auxiliary level falls to 0 unless the own id is one of the two named at
    // offsets 4 and 40. This happens even without a receiver, and before the banner is posted.
    if (own && own->userid != I(body, 4) && own->userid != I(body, 40) && own->auxlevel2 != 0) own->auxlevel2 = 0;
    if (receiver) PostByteRecord(receiver, WM_SIEGE_BANNER, 0, CopyBytes(body, 92));
    return 0;
}

int CClientRoomManager::OnUserEventLine(const std::uint8_t* body)
{
    const std::uint32_t w0 = W(body, 0);
    HWND receiver = static_cast<HWND>(Receiver());
    if (w0 == kNoEvent || !receiver) return 0;
    // The record has seven words, 28 bytes, and the last two change places: the body word at 24
    // lands at offset 20, and the one at 20 lands at offset 24.
    PostByteRecord(receiver, WM_USER_EVENT_LINE, w0,
                   RecordOfWords({w0, W(body, 4), W(body, 8), W(body, 12), W(body, 16), W(body, 24), W(body, 20)}));
    return 0;
}

int CClientRoomManager::OnDailyNotice(const std::uint8_t* body)
{
    // Comes before the event word is looked at, so a notice that shows nothing still lets the next
    // 0x104F go. Returning first would hold that request back.
    if (CClientInputMsg* input = m_session ? m_session->InputMsg() : nullptr) input->ClearPending104F();
    const std::uint32_t w0 = W(body, 0);
    HWND receiver = static_cast<HWND>(Receiver());
    if (w0 == kNoEvent || !receiver) return 0;
    // The window's order differs from the wire: the record begins with the body word at 8, and the
    // event word sits at offset 16.
    PostByteRecord(receiver, WM_DAILY_NOTICE, w0,
                   RecordOfWords({W(body, 8), W(body, 12), W(body, 4), W(body, 16), w0, W(body, 20)}));
    return 0;
}

int CClientRoomManager::OnSystemHint(std::uint8_t* copy)
{
    if (!copy) return -1;
    HWND receiver = static_cast<HWND>(Receiver());
    CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    if (!receiver || !own) {
        delete[] copy;
        return 0;
    }
    // Taken out first, because the copy belongs to the window after the post.
    const std::uint32_t money = W(copy, 144), gift = W(copy, 148);
    PostByteRecord(receiver, WM_SYSTEM_HINT_LINE, 0, copy);
    // The words are amounts to add, not new totals. Adding them unsigned makes the sum wrap
    // instead of being a signed overflow, and a negative amount still works: 100 plus FFFFFFF6
    // gives 90.
    own->money = static_cast<std::int32_t>(static_cast<std::uint32_t>(own->money) + money);
    own->giftmoney = static_cast<std::int32_t>(static_cast<std::uint32_t>(own->giftmoney) + gift);
    Post(receiver, WM_ROOM_USER_LIST_CHANGED, static_cast<WPARAM>(static_cast<std::uint32_t>(own->money)),
         static_cast<LPARAM>(static_cast<std::uint32_t>(own->giftmoney)));
    return 0;
}

int CClientRoomManager::OnMoneyChange(const std::uint8_t* body)
{
    HWND receiver = static_cast<HWND>(Receiver());
    CUserObject* own = m_session ? m_session->OwnUser() : nullptr;
    // Only a change for the own user is applied; without a window the amounts are not added
    // either.
    if (!receiver || !own || own->userid != I(body, 4)) return 0;
    own->money = static_cast<std::int32_t>(static_cast<std::uint32_t>(own->money) + W(body, 8));
    own->giftmoney = static_cast<std::int32_t>(static_cast<std::uint32_t>(own->giftmoney) + W(body, 12));
    Post(receiver, WM_ROOM_USER_LIST_CHANGED, static_cast<WPARAM>(static_cast<std::uint32_t>(own->money)),
         static_cast<LPARAM>(static_cast<std::uint32_t>(own->giftmoney)));
    return 0;
}

int CClientRoomManager::OnGameHint(const std::uint8_t* body)
{
    HWND receiver = static_cast<HWND>(Receiver());
    if (!receiver) return 0;
    std::uint8_t* r = NewRecord(1032);
    // Here a failed allocation is told to the caller with -1, before any byte is copied.
    if (!r) return -1;
    // Copies the first word and everything from offset 8 on. The word at offset 4 is left out, so
    // the window finds 0 there from the zeroed record.
    std::memcpy(r, body, 4);
    std::memcpy(r + 8, body + 8, 1032 - 8);
    PostWParamRecord(receiver, WM_GAME_HINT, 0, r);
    return 0;
}
