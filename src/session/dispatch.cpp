// The received-message dispatcher: length check, the six types that pass in any state, the
// logged-in check for everything else, and the per-type table with minimum body lengths.
#include "session/dispatch.h"

#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/client_room_manager.h"
#include "session/login_replies.h"
#include "session/net_msg_header.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <algorithm>
#include <iterator>

namespace {

using O = DispatchOwner;

// Columns are type, minimum body length, copy size and owner. Rows must stay in ascending type
// order, because FindDispatchEntry does a binary search. A nonzero copy size equals the minimum
// length in its row, so the copy made after the length check stays inside the body. 0x1086 has a
// minimum of 0 and accepts an empty body.
constexpr DispatchEntry kTable[] = {
    {0x1009, 848, 0, O::kRoom}, {0x100F, 620, 0, O::kRoom},  {0x1011, 3896, 0, O::kRoom},  {0x1012, 200, 0, O::kRoom},
    {0x1016, 24, 0, O::kRoom},  {0x1017, 20, 20, O::kRoom},  {0x1019, 3372, 0, O::kRoom},  {0x101B, 688, 0, O::kRoom},
    {0x1020, 8, 0, O::kSelf},   {0x1021, 304, 0, O::kCall},  {0x1023, 4, 0, O::kRoom},     {0x1024, 1036, 0, O::kRoom},
    {0x1029, 4, 0, O::kRoom},   {0x102A, 16, 16, O::kRoom},  {0x102C, 12, 0, O::kRoom},    {0x102D, 12, 0, O::kRoom},
    {0x102F, 28, 0, O::kRoom},  {0x1030, 1456, 0, O::kRoom}, {0x1033, 32, 0, O::kCall},    {0x1034, 28, 0, O::kRoom},
    {0x1035, 28, 0, O::kCall},  {0x1037, 8, 0, O::kRoom},    {0x1038, 16, 0, O::kRoom},    {0x103A, 4, 0, O::kRoom},
    {0x103B, 12, 12, O::kRoom}, {0x103D, 4, 0, O::kRoom},    {0x103E, 12, 0, O::kRoom},    {0x1040, 12, 0, O::kRoom},
    {0x1042, 4, 0, O::kRoom},   {0x1043, 12, 0, O::kRoom},   {0x1045, 40, 0, O::kCall},    {0x1046, 216, 0, O::kRoom},
    {0x1048, 4, 0, O::kRoom},   {0x1049, 1216, 0, O::kRoom}, {0x104B, 1220, 0, O::kRoom},  {0x104C, 596, 0, O::kCall},
    {0x104D, 596, 0, O::kCall}, {0x1050, 24, 0, O::kRoom},   {0x1051, 164, 0, O::kSelf},   {0x1052, 501, 0, O::kSelf},
    {0x1054, 24, 0, O::kCall},  {0x1056, 248, 0, O::kRoom},  {0x1057, 36, 0, O::kRoom},    {0x105B, 28, 0, O::kCall},
    {0x105D, 92, 0, O::kRoom},  {0x106E, 24, 0, O::kRoom},   {0x106F, 152, 152, O::kRoom}, {0x1075, 136, 0, O::kSelf},
    {0x1077, 8, 0, O::kSelf},   {0x1079, 8, 0, O::kSelf},    {0x107B, 4, 4, O::kCall},     {0x107C, 12, 12, O::kCall},
    {0x107E, 4, 4, O::kCall},   {0x107F, 12, 12, O::kCall},  {0x1081, 12, 12, O::kRoom},   {0x1082, 8, 8, O::kRoom},
    {0x1084, 4, 4, O::kRoom},   {0x1085, 8, 8, O::kRoom},    {0x1086, 0, 0, O::kRoom},     {0x1088, 8, 8, O::kRoom},
    {0x1089, 24, 24, O::kRoom}, {0x108B, 4, 4, O::kRoom},    {0x108D, 24, 0, O::kRoom},    {0x108F, 604, 604, O::kRoom},
    {0x1091, 40, 0, O::kRoom},  {0x1093, 12, 0, O::kRoom},   {0x1094, 12, 0, O::kRoom},    {0x4004, 8, 0, O::kSelf},
    {0x4007, 8, 0, O::kSelf},   {0x400A, 1032, 0, O::kRoom},
};

// These bounds must match the first and last rows below the 0x4000 family. A row added outside
// them would be ignored by OnNetMessage before the table is searched.
constexpr std::uint16_t kFirstTabled = 0x1009;
constexpr std::uint16_t kLastTabled = 0x1094;
// Counts the numbers in the range, not the rows: 0x1094 - 0x1009 is 139, plus 1 gives 140. Gaps
// such as 0x100A are included.
static_assert(kLastTabled - kFirstTabled + 1 == 140, "the table spans 140 types");

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window test comes first because PostMessageW with a null handle posts to the calling
    // thread's own queue instead of failing.
    return hwnd && PostMessageW(hwnd, message, wParam, lParam);
}

// Messages the dispatcher answers itself.
void HandleOwn(CClientApplication& app, std::uint16_t type, const std::uint8_t* body)
{
    // Checked before the switch, so no record is copied when there is no window to receive it.
    HWND receiver = app.GetReceiverWindow();
    if (!receiver) return;
    switch (type) {
    case 0x1020: Post(receiver, WM_NICKNAME_EXISTS, ReadLe32(body), static_cast<LPARAM>(ReadLe32(body + 4))); break;
    // The fixed sizes copied in this switch equal the minimum lengths in kTable. Change both
    // together, or the copy could read past the body.
    case 0x1051: PostByteRecord(receiver, WM_GIFT_NOTICE, 0, CopyBytes(body, 164)); break;
    case 0x1052: PostByteRecord(receiver, WM_SYSTEM_MESSAGE, 0, CopyBytes(body, 501)); break;
    case 0x1075: PostByteRecord(receiver, WM_SERVER_RECORD_745F, 0, CopyBytes(body, 136)); break;
    // One message produces two posts, each with its own copy of the 8 bytes, so the two records do
    // not share a buffer.
    case 0x1077:
        PostByteRecord(receiver, WM_SERVER_DELAY_REQUEST, 0, CopyBytes(body, 8));
        PostByteRecord(receiver, WM_SERVER_RECORD_745C, 0, CopyBytes(body, 8));
        break;
    case 0x1079: PostByteRecord(receiver, WM_SERVER_RECORD_745C, 0, CopyBytes(body, 8)); break;
    // The words are swapped here: the second goes into wParam and the first into lParam, while
    // 0x4004's neighbour 0x4007 keeps the body order.
    case 0x4004: Post(receiver, WM_EGG_QUOTA_FULL, ReadLe32(body + 4), static_cast<LPARAM>(ReadLe32(body))); break;
    case 0x4007: Post(receiver, WM_EGG_START, ReadLe32(body), static_cast<LPARAM>(ReadLe32(body + 4))); break;
    default: break;
    }
}

}  // namespace

const DispatchEntry* DispatchEntries(int* count)
{
    if (count) *count = static_cast<int>(std::size(kTable));
    return kTable;
}

const DispatchEntry* FindDispatchEntry(std::uint16_t type)
{
    // Finds the first row whose type is not below the one sought. For 0x100A that is the 0x100F
    // row, so the equality test below turns it into null.
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), type,
                               [](const DispatchEntry& e, std::uint16_t t) { return e.type < t; });
    // The end test must precede the read of it->type: a type above 0x400A lands one past the last
    // row.
    return it != std::end(kTable) && it->type == type ? it : nullptr;
}

// Returns false for a message that is too short, malformed or not allowed in the current state,
// and true for one that was handled or deliberately ignored, including when the manager it needs
// is null.
bool CClientApplication::OnNetMessage(const COrmaTcpClient* from, const std::uint8_t* message, int length)
{
    CClientUserManager* users = m_pUserManager;
    CClientRoomManager* rooms = m_pRoomManager;
    // The comparison is signed, so a negative length is refused here, before the unsigned
    // subtraction below could wrap to a huge body length.
    if (!message || length < static_cast<int>(kNetMsgHeaderSize)) return false;
    const std::uint8_t* body = message + kNetMsgHeaderSize;
    const std::uint32_t bodyLength = static_cast<std::uint32_t>(length) - kNetMsgHeaderSize;
    const std::uint16_t type = ReadLe16(message + 2);

    // The six types that pass before the room login has been sent.
    switch (type) {
    case 0x0010:
        if (bodyLength < 8) return false;
        if (users) HandleServerHello(body, bodyLength, users);
        return true;
    case 0x1003:
        // The reply is a zero-terminated text: an empty body has no last byte to check.
        if (bodyLength < 1 || body[bodyLength - 1] != 0) return false;
        if (users) HandleLoginReply(body, bodyLength, users);
        return true;
    case 0x1004:
        if (bodyLength < 8) return false;
        // Both connections receive this type, so the sender decides: on the login connection it
        // closes that connection, on the room connection it is the room login result. From any
        // other sender it is accepted without effect.
        if (from && from == m_pLoginConn)
            CloseLoginConnection();
        else if (from && from == m_pRoomConn && rooms)
            rooms->OnRoomLoginReply(body, bodyLength);
        return true;
    case 0x101D:
        if (bodyLength < 4) return false;
        // These early types bypass the table, so no heap copy exists and the handler gets null.
        if (rooms) rooms->OnRoomMessage(type, body, bodyLength, nullptr);
        return true;
    case 0x101E:
        if (bodyLength < 8) return false;
        if (rooms) rooms->OnRoomMessage(type, body, bodyLength, nullptr);
        return true;
    case 0x1059:
        if (bodyLength < 4) return false;
        // Sent rather than posted, so the call returns only after the window has processed it.
        if (m_hReceiverWnd)
            SendMessageW(m_hReceiverWnd, WM_ROOM_RECONNECT_FAILED, 0, static_cast<LPARAM>(ReadLe32(body)));
        return true;
    default: break;
    }

    // Everything below needs a logged-in room session; types handled above have already returned.
    if (m_roomSession.state != kSessionStateLoggedIn) return false;

    const bool eggFamily = type == 0x4004 || type == 0x4007 || type == 0x400A;
    // Unknown types count as ignored, not as errors, here and for gaps in the table below.
    if (!eggFamily && (type < kFirstTabled || type > kLastTabled)) return true;
    const DispatchEntry* entry = FindDispatchEntry(type);
    if (!entry) return true;
    // A longer body passes: 0x1009 is refused at 847 bytes and accepted at 848 or more.
    if (bodyLength < entry->minBody) return false;

    // Made only after the length check, since it reads copyBytes bytes from the body.
    std::uint8_t* copy = entry->copyBytes ? CopyBytes(body, entry->copyBytes) : nullptr;
    switch (entry->owner) {
    // No copy is passed on because every kSelf row has copy size 0, which makes it null. Giving
    // such a row a size would leak the buffer.
    case DispatchOwner::kSelf: HandleOwn(*this, type, body); break;
    case DispatchOwner::kRoom:
        // OnRoomMessage takes ownership of the copy; without a room manager it must be freed here.
        if (rooms)
            rooms->OnRoomMessage(type, body, bodyLength, copy);
        else
            delete[] copy;
        break;
    case DispatchOwner::kCall: OnCallMessage(type, body, bodyLength, copy); break;
    }
    return true;
}
