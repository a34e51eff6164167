// Call, balance and notice messages: video connection requests and answers, the own balance and
// prop results, fireworks counts, a user-list record, the gift-coin exchange result, and the
// lifting of a mute or a kick.
#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/client_room_manager.h"
#include "session/net_msg_header.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Checks no length: the body must reach at least offset + 4 bytes.
std::uint32_t W(const std::uint8_t* body, std::size_t offset) { return ReadLe32(body + offset); }

// Copies a zero-terminated text from a source field of `srcSize` bytes into a destination field
// of `dstSize` bytes: up to its zero, at most dstSize - 1 bytes, so the copy always ends in a
// zero inside its field.
void CopyBoundedText(char* dst, std::size_t dstSize, const std::uint8_t* src, std::size_t srcSize)
{
    // Without this return, dstSize - 1 would wrap to a huge unsigned limit, and there would be no
    // byte for the zero.
    if (dstSize == 0) return;
    const std::size_t limit = std::min(srcSize, dstSize - 1);
    // The search stops at the limit because a source field may hold no zero. A full 32-byte source
    // going into 32 bytes has limit 31: 31 bytes are copied and dst[31] becomes the zero.
    const void* zero = std::memchr(src, 0, limit);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - src) : limit;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// A video connection record from the invite layout at `p`, of which `available` bytes lie in the
// body (the answer's layout starts four bytes in, so its tail is shorter than the layout).
VideoCallRecord* MakeVideoCallRecord(const std::uint8_t* p, std::size_t available)
{
    using B = roomwire::VideoCallBody;
    auto* r = new (std::nothrow) VideoCallRecord;
    if (!r) return nullptr;
    std::memset(r, 0, sizeof *r);
    // The four words are read without regard to `available`, so the body must reach past `kind`;
    // only the texts below may be cut short.
    r->caller = W(p, offsetof(B, callerValue));
    r->sender = W(p, offsetof(B, senderId));
    r->target = W(p, offsetof(B, targetId));
    r->kind = W(p, offsetof(B, kind));
    // Gives the part of a field that lies inside the body. A 32-byte field at offset 40 with 60
    // bytes available yields 20; with 40 or fewer it yields 0 and the text stays empty. The offset
    // is tested first so that the unsigned subtraction cannot wrap.
    const auto bounded = [available](std::size_t offset, std::size_t size) {
        return offset >= available ? 0 : std::min(size, available - offset);
    };
    CopyBoundedText(r->action, sizeof r->action, p + offsetof(B, action),
                    bounded(offsetof(B, action), sizeof(B::action)));
    CopyBoundedText(r->callId, sizeof r->callId, p + offsetof(B, callId),
                    bounded(offsetof(B, callId), sizeof(B::callId)));
    return r;
}

// Takes ownership of the record on every path: it is deleted here when there is no window,
// otherwise handed to the message layer. A null record, from a failed allocation, posts nothing.
void PostVideoCall(HWND receiver, WPARAM kind, VideoCallRecord* record)
{
    if (!record) return;
    if (!receiver) {
        delete record;
        return;
    }
    plat::PostOwnedMessage(receiver, WM_VIDEO_CALL_REQUEST, kind, record);  // freed by the layer if it fails
}

// The balances travel by value, so the receiver has nothing to free. The cast through 32 unsigned
// bits stops sign extension in 64-bit parameters: -1 arrives as 0xFFFFFFFF.
void PostMoney(HWND receiver, const CUserObject& own)
{
    if (receiver)
        PostMessageW(receiver, WM_ROOM_USER_LIST_CHANGED, static_cast<WPARAM>(static_cast<std::uint32_t>(own.money)),
                     static_cast<LPARAM>(static_cast<std::uint32_t>(own.giftmoney)));
}

}  // namespace

// Returns 0 for a handled message and -1 for a null body, an unknown type, a failed allocation or
// a missing `copy`. Apart from the video calls, the cases read fixed offsets without looking at
// `length`, so the body must already be long enough for its type. Only the mute and kick cases,
// the default and the null-body exit take over `copy`; the others leave it untouched.
int CClientApplication::OnCallMessage(std::uint16_t type, const std::uint8_t* body, std::uint32_t length,
                                      std::uint8_t* copy)
{
    if (!body) {
        delete[] copy;
        return -1;
    }
    HWND receiver = m_hReceiverWnd;
    CUserObject* own = OwnUser();
    const std::uint32_t ownId = own ? static_cast<std::uint32_t>(own->userid) : 0;
    CClientRoomObject* room = m_pRoomManager ? m_pRoomManager->Room() : nullptr;
    switch (type) {
    case 0x104C:
        if (receiver) PostVideoCall(receiver, 1, MakeVideoCallRecord(body, length));
        return 0;
    case 0x104D:
        // A result word precedes the invite layout, hence the shift by four; length must be at
        // least 4 or the subtraction wraps. Result 0 posts kind 2, while 0x8014 is positive and
        // posts kind 3.
        if (receiver)
            PostVideoCall(receiver, static_cast<std::int32_t>(W(body, 0)) > 0 ? 3 : 2,
                          MakeVideoCallRecord(body + 4, length - 4));
        return 0;
    case 0x1033: {
        const auto result = static_cast<std::int32_t>(W(body, 0));
        // A result of zero or less that concerns another member is dropped; a positive one is
        // reported whatever id it carries.
        if (result <= 0 && W(body, 4) != ownId) return 0;
        if (result <= 0 && own && W(body, 16) != 4) {
            own->money = static_cast<std::int32_t>(W(body, 8));
            own->giftmoney = static_cast<std::int32_t>(W(body, 12));
            PostMoney(receiver, *own);
        }
        // The record reorders the body's words, and its first and last words stay zero. The result
        // itself travels in WPARAM.
        auto* r = new (std::nothrow) std::uint8_t[28]();
        if (!r) return -1;
        WriteLe32(r + 4, W(body, 4));
        WriteLe32(r + 8, W(body, 20));
        WriteLe32(r + 12, W(body, 24));
        WriteLe32(r + 16, W(body, 28));
        WriteLe32(r + 20, W(body, 16));
        PostByteRecord(receiver, WM_PROP_RESULT, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(result)), r);
        return 0;
    }
    case 0x1035:
        if (own && W(body, 0) == ownId && W(body, 24) != 4) {
            own->money = static_cast<std::int32_t>(W(body, 4));
            own->giftmoney = static_cast<std::int32_t>(W(body, 8));
            PostMoney(receiver, *own);
        }
        return 0;
    case 0x1054:
        // This notice does not depend on the id in the body; the balance below changes only for
        // the own member.
        if (static_cast<std::int32_t>(W(body, 0)) > 0 && receiver) PostMessageW(receiver, WM_BALANCE_TOO_LOW, 0, 0);
        if (own && W(body, 4) == ownId) {
            own->money = static_cast<std::int32_t>(W(body, 8));
            own->giftmoney = static_cast<std::int32_t>(W(body, 12));
            PostMoney(receiver, *own);
        }
        return 0;
    case 0x1045:
        // Each of the eight words from offset 8 packs two numbers: 0x00050003 calls
        // SetProtechnyCount(3, 5). Zero words and words with the top bit set are skipped. Without
        // an own user the loop does not run, but the notice is still posted.
        for (std::size_t i = 2; i <= 9 && own; ++i) {
            const std::uint32_t w = W(body, 4 * i);
            if (static_cast<std::int32_t>(w) > 0)
                own->SetProtechnyCount(static_cast<std::int32_t>(w & 0xFFFF), static_cast<std::int32_t>(w >> 16));
        }
        if (receiver) PostMessageW(receiver, WM_FIREWORKS_SENT, W(body, 0), static_cast<LPARAM>(W(body, 4)));
        return 0;
    case 0x1021: {
        using R = roomwire::UserListRecord;
        if (!receiver) return 0;
        auto* r = new (std::nothrow) std::uint8_t[sizeof(R)];
        if (!r) return -1;
        std::memset(r, 0, sizeof(R));
        std::memcpy(r, body, 8);
        std::memcpy(r + offsetof(R, word72), body + offsetof(R, word72), 4);
        std::memcpy(r + offsetof(R, word172), body + offsetof(R, word172), 4);
        // Texts are copied one by one so that each ends inside its own field; a raw copy could let
        // an unterminated text run into the next one.
        for (auto [offset, size] : {std::pair<std::size_t, std::size_t>{offsetof(R, text8), 32},
                                    {offsetof(R, text40), 32},
                                    {offsetof(R, text76), 32},
                                    {offsetof(R, text108), 32},
                                    {offsetof(R, text140), 32},
                                    {offsetof(R, text176), 128}})
            CopyBoundedText(reinterpret_cast<char*>(r + offset), size, body + offset, size);
        PostWParamRecord(receiver, WM_USER_LIST_UPDATE, 0, r);
        return 0;
    }
    case 0x105B:
        if (receiver) PostWParamRecord(receiver, WM_GIFT_EXCHANGE_RESULT, 0, CopyBytes(body, 28));
        return 0;
    case 0x107C:
    case 0x107F: {
        if (!copy) return -1;
        // Read before `copy` is posted or deleted below, since it may not be touched afterwards.
        const auto target = static_cast<std::int32_t>(W(copy, 8));
        const bool listChanged = room && target >= 1;
        if (listChanged) room->IdSet(type == 0x107C ? 6 : 7).erase(target);
        if (static_cast<std::int32_t>(W(copy, 4)) > 0) {
            PostByteRecord(receiver, type == 0x107C ? WM_MUTE_NOTICE : WM_UNMUTE_NOTICE, 0, copy);
        } else {
            // A lift that names no manager has no notice, yet the room's list changed: an open
            // member-lists page shows the record again.
            delete[] copy;
            if (listChanged && receiver) PostMessageW(receiver, WM_RELOAD_USER_MGR_LISTS, 0, 0);
        }
        return 0;
    }
    case 0x107B: PostByteRecord(receiver, WM_UNMUTE_FAILED, 0, copy); return 0;
    case 0x107E: PostByteRecord(receiver, WM_UNKICK_RESULT, 0, copy); return 0;
    default: delete[] copy; return -1;
    }
}
