// The frame's gift and treat sending: what the room's gift and props windows and gift buttons
// ask through IRoomHost::SendGift, and the recharge box that a short balance opens here and in
// the money handlers (frame_gifts.cpp).
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "chat/chat_template.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/respack/resource_mrg.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// May receive gifts; asked of the receiver's first level word.
constexpr int kRightReceiveGifts = 73;
// Sent as it is: props cost nothing here, the server counts them.
constexpr int kKindProp = 4;
// A cheque: its count is the amount.
constexpr int kKindCheque = 5;
constexpr UINT kTreatPauseMs = 30000;

// What a gift of `kind` costs for `count` pieces at `unitPrice` (-1: the price is unknown). The
// product is taken in 64 bits, so a large count cannot wrap into a small price; an unknown or
// negative price costs more than any balance can hold.
std::int64_t GiftCost(int kind, int unitPrice, int count)
{
    constexpr std::int64_t kBeyondAnyBalance = std::numeric_limits<std::int64_t>::max();
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6: {
        if (unitPrice < 0) return kBeyondAnyBalance;
        const std::int64_t cost = static_cast<std::int64_t>(unitPrice) * count;
        return cost < 0 ? kBeyondAnyBalance : cost;
    }
    case kKindCheque: return count < 0 ? kBeyondAnyBalance : count;
    default: return 0;
    }
}

std::u16string FieldText(const char16_t* field, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

}  // namespace

int CMainFrame::GetGiftPrice(int giftId)
{
    IResourceMrg* resources = g_pResourceMrg.load();
    int price = 0;
    if (!resources || !resources->GetNumberById(giftId, price)) return -1;
    return price;
}

std::u16string CMainFrame::RechargeLink(DWORD roomId)
{
    const CUserObject* own = SessionOwnUser();
    if (!own) return {};
    char tail[96];
    std::snprintf(tail, sizeof tail, "&nuserid=%d&cpassword=%s&roomid=%d", own->userid,
                  Md5HexOfString(own->password).c_str(), static_cast<int>(roomId));
    return FieldText(g_clientSettings.rechargePage, std::size(g_clientSettings.rechargePage)) + plat::Utf8ToUtf16(tail);
}

void CMainFrame::ShowRechargeBox(const std::u16string& message, DWORD roomId, CWnd* owner)
{
    CWndMessageBox box(owner ? owner : this);
    box.SetTexts(message, u"点此进行充值", RechargeLink(roomId));
    box.DoModal();
}

void CMainFrame::SendGift(int receiverId, int giftId, int count, int value, int kind)
{
    if (!m_roomWindow || receiverId == 0 || count == 0) return;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    if (!room) return;
    const CRefPtr<CUserObject> receiver = room->GetUser(receiverId);
    if (!receiver && receiverId >= 0) {
        CWndMessageBox box(this);
        box.SetTexts(u"您赠送的用户目前不在房间!", u"", u"");
        box.DoModal();
        return;
    }
    if (receiver && !CheckUserRight(receiver->level, 0, kRightReceiveGifts, nullptr)) {
        CWndMessageBox box(this);
        box.SetTexts(receiver->nickname + u"为游客,不能接收您的礼物!", u"", u"");
        box.DoModal();
        return;
    }
    CClientApplication* session = g_pClientApp;
    CUserObject* own = SessionOwnUser();
    CClientInputMsg* requests = session ? session->InputMsg() : nullptr;
    if (!GetChatTemplateFormatter() || !own || !requests) return;

    const std::u16string receiverName = receiver ? receiver->nickname : std::u16string();
    const auto sendGift = [&] {
        requests->SendGift(static_cast<std::uint32_t>(receiverId), static_cast<std::uint32_t>(giftId),
                           static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(count),
                           static_cast<std::uint32_t>(kind), g_clientSettings.giftPreference, receiverName);
    };
    if (kind == kKindProp) {
        sendGift();
        return;
    }
    IResourceMrg* resources = g_pResourceMrg.load();
    int giftKind = 0;
    if (!resources || !resources->GetGiftKind(giftKind, giftId)) return;
    const std::int64_t cost = GiftCost(giftKind, GetGiftPrice(giftId), count);
    const auto balance = static_cast<std::int64_t>(static_cast<std::uint32_t>(own->money));
    if (balance <= cost) {
        ShowRechargeBox(u"对不起,您的余额不足,请先充值!", m_roomWindow->RoomId());
        return;
    }
    if (receiverId < 0) {
        if (m_treatThrottle) {
            CWndMessageBox box(this);
            box.SetTexts(u"请客速度太快拉,请稍稍休息会！", u"", u"");
            box.DoModal();
            return;
        }
        m_treatThrottle = 1;
        requests->SendTreat(static_cast<std::uint32_t>(giftId), static_cast<std::uint32_t>(value),
                            static_cast<std::uint32_t>(count), receiverId, room->name);
        SetTimer(kTimerTreatThrottle, kTreatPauseMs);
        return;
    }
    sendGift();
}
