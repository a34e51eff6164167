// The spending dialog (skin window 1102): the member's gift coins (1105), the amount to exchange
// for coins (1103) with what the exchange gives (1106, nine tenths of the amount), the exchange
// button (1104), the two recharge pages (1109, 1110: only for members whose level has one of
// the bits 0x10, 0x20 or 0x80) and the close buttons (1107, 1108). The room window owns it and
// runs it modally from its button 1016. The exchange asks the room server and ends the run with
// 1; the new balances come with the server's answer, not from this dialog.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"

#include <cstdint>
#include <string>

class CWndMainRoom;

class CWndMyCost : public CRoomDialog {
public:
    static constexpr UINT kAmountEdit = 1103;
    static constexpr UINT kExchangeButton = 1104;
    static constexpr UINT kBalanceText = 1105;
    static constexpr UINT kResultText = 1106;
    static constexpr UINT kCloseButton = 1107;
    static constexpr UINT kCloseCross = 1108;
    static constexpr UINT kRechargeButton1 = 1109;
    static constexpr UINT kRechargeButton2 = 1110;
    // The level bits that may open the recharge pages from here.
    static constexpr std::int32_t kRechargeLevelBits = 0x10 | 0x20 | 0x80;
    static constexpr int kDragBand = 24;

    static const char16_t kNotAPositiveNumber[];
    static const char16_t kNotEnoughGiftCoins[];

    explicit CWndMyCost(CWndMainRoom* room = nullptr);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnAmountChange();
    void OnExchange();
    void OnRecharge1();
    void OnRecharge2();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The amount typed when its text is the plain decimal form of a number above 0, else 0.
    std::int32_t Amount() const;
    // Checks the amount, showing the box and "0" for a refused one; the amount, or 0 when refused.
    std::int32_t CheckedAmount();
    void ShowResult(const std::u16string& text);
    void OpenRecharge(const char16_t* page, std::size_t size);

    CWndMainRoom* m_room = nullptr;
    // The gift coins when the dialog opened.
    std::int32_t m_giftMoney = 0;
};
