// The cheque dialog (skin window 1184) the gift panel runs for a gift of the cheque kind: the
// member writes an amount of coins for the receiver; the date and the receiver are shown. Sending
// asks the room host to send gift 801 of kind 5 with the amount, after the gift's minimum amount
// is checked.
//
// Which thread calls: the UI thread.
#pragma once

#include "foundation/socket/refptr.h"
#include "platform/respack/resource_mrg.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <optional>
#include <string_view>

class IRoomHost;
class CWndMainRoom;

class CWndCheck : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kYearEdit = 1185;
    static constexpr UINT kMonthEdit = 1186;
    static constexpr UINT kDayEdit = 1187;
    static constexpr UINT kAmountEdit = 1188;
    static constexpr UINT kSendButton = 1189;
    static constexpr UINT kCancelButton = 1190;
    static constexpr UINT kCloseButton = 1191;
    static constexpr UINT kReceiverText = 1192;
    // The gift a cheque travels as.
    static constexpr int kChequeGift = 801;
    static constexpr int kChequeKind = 5;

    // `room` is the room window (owner, room record, own user); the receiver's record is held for
    // the dialog's life.
    CWndCheck(CWndMainRoom* room, IRoomHost* host, const CRefPtr<CUserObject>& receiver, const GiftInfoRecord& gift);
    ~CWndCheck() override;

    void SetSkinWindowID() override { m_skinWindowId = 1184; }

    // The amount a typed text stands for: its leading decimal digits (blanks before them skipped),
    // 0 when there are none; nothing when the number is too big for a coin count.
    static std::optional<std::uint32_t> AmountOfText(std::u16string_view text);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSend();
    void OnClose();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ShowBox(const std::u16string& text);

    CWndMainRoom* m_room;
    IRoomHost* m_host;
    CRefPtr<CUserObject> m_receiver;
    GiftInfoRecord m_gift;
};
