// The spending dialog.
#include "room/wnd_my_cost.h"

#include "app/config_values.h"
#include "foundation/util/browser.h"
#include "foundation/util/file_utils.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/user_object.h"

#include <algorithm>
#include <iterator>

namespace {

// Lets the member turn gift coins into another balance at nine tenths, previewing the result while
// he types, and opens the recharge pages in the browser. OnCreate reads the balance once, and
// later checks compare with that copy. Typing and the exchange button both go through
// CheckedAmount, which reports a refusal itself, so its callers only test for a positive number.
std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

const char16_t CWndMyCost::kNotAPositiveNumber[] = u"请输入大于零 的数";
const char16_t CWndMyCost::kNotEnoughGiftCoins[] = u"礼物币不够";

BEGIN_MESSAGE_MAP(CWndMyCost, CRoomDialog)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_CONTROL(EN_CHANGE, CWndMyCost::kAmountEdit, OnAmountChange)
ON_COMMAND(CWndMyCost::kExchangeButton, OnExchange)
ON_COMMAND(CWndMyCost::kRechargeButton1, OnRecharge1)
ON_COMMAND(CWndMyCost::kRechargeButton2, OnRecharge2)
END_MESSAGE_MAP()

CWndMyCost::CWndMyCost(CWndMainRoom* room)
    : CRoomDialog(room, 1102, {kDialogCloseButton, kCloseButton, kCloseCross}), m_room(room)
{ }

int CWndMyCost::OnCreate(CREATESTRUCTW* cs)
{
    if (CRoomDialog::OnCreate(cs) == -1) return -1;
    // The own user supplies balance and level; -1 makes the creation fail, so without him the
    // dialog does not open.
    CUserObject* own = SessionOwnUser();
    if (!own) return -1;
    m_giftMoney = own->giftmoney;
    if (CWnd* balance = GetDlgItem(kBalanceText)) balance->SetWindowText(Decimal(m_giftMoney).c_str());
    // One of the level bits is enough.
    const bool mayRecharge = (own->level & kRechargeLevelBits) != 0;
    for (UINT id : {kRechargeButton1, kRechargeButton2}) {
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(mayRecharge);
    }
    return 0;
}

std::int32_t CWndMyCost::Amount() const
{
    CWnd* edit = GetDlgItem(kAmountEdit);
    if (!edit) return 0;
    const std::u16string text = edit->GetWindowText();
    // _wtoi saturates, so a text of more digits than an int holds never equals its own value.
    const int value = _wtoi(text.c_str());
    // The text must be exactly what its number prints as: "12" passes, while "012", "+12" and
    // "12a" also read as 12 but are refused.
    if (value <= 0 || text != Decimal(value)) return 0;
    return value;
}

void CWndMyCost::ShowResult(const std::u16string& text)
{
    if (CWnd* result = GetDlgItem(kResultText)) result->SetWindowText(text.c_str());
}

std::int32_t CWndMyCost::CheckedAmount()
{
    const std::int32_t amount = Amount();
    const char16_t* refusal = nullptr;
    if (amount <= 0) {
        refusal = kNotAPositiveNumber;
    } else if (amount > m_giftMoney) {
        // An amount equal to the balance passes; only a larger one is refused.
        refusal = kNotEnoughGiftCoins;
    }
    if (refusal) {
        MessageBoxW(GetSafeHwnd(), refusal, g_szAppName, MB_OK);
        ShowResult(u"0");
        return 0;
    }
    return amount;
}

void CWndMyCost::OnAmountChange()
{
    ShowResult(u"");
    const std::int32_t amount = CheckedAmount();
    // Rounded down: 15 gives 135 / 10 = 13. The amount is widened before the multiplication, since
    // nine times a large 32-bit amount would overflow.
    if (amount > 0) ShowResult(Decimal(static_cast<long long>(amount) * 9 / 10));
}

void CWndMyCost::OnExchange()
{
    // The edit is read and checked again here, so the amount sent does not depend on the preview.
    const std::int32_t amount = CheckedAmount();
    if (amount <= 0) return;
    CUserObject* own = SessionOwnUser();
    CClientInputMsg* requests = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    if (own && requests && m_room) {
        requests->SendExchangeGiftMoney(m_room->RoomId(), static_cast<std::uint32_t>(own->userid),
                                        static_cast<std::uint32_t>(amount), 1);
    }
    EndDialog(1);
}

void CWndMyCost::OpenRecharge(const char16_t* page, std::size_t size)
{
    CUserObject* own = SessionOwnUser();
    if (!own) return;
    // The search is bounded by `size`, so a page array filled to its end without a terminator is
    // not read past.
    const std::u16string address(page, std::find(page, page + size, u'\0'));
    OpenUrlInBrowser(address + u"&nuserid=" + Decimal(own->userid) + u"&cpassword=" +
                     plat::Utf8ToUtf16(Md5HexOfString(own->password)));
}

void CWndMyCost::OnRecharge1()
{
    OpenRecharge(g_clientSettings.rechargePage1, std::size(g_clientSettings.rechargePage1));
}

void CWndMyCost::OnRecharge2()
{
    OpenRecharge(g_clientSettings.rechargePage2, std::size(g_clientSettings.rechargePage2));
}

void CWndMyCost::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kDragBand) {
        SendMessage(WM_SYSCOMMAND, 0xF012, MAKELPARAM(point.x, point.y));
        // The base handler does not see a press in the drag band.
        return;
    }
    CRoomDialog::OnLButtonDown(flags, point);
}

void CWndMyCost::OnDestroy()
{
    // A window that goes while it runs modally ends its run with 0.
    if (IsModal() && ContinueModal()) EndModalLoop(0);
    CRoomDialog::OnDestroy();
}
