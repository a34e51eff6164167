/*
 * Runs a dialog that sends a gift whose amount the user types. OnCreate fills in today's date and
 * the receiver and puts the focus on the amount; OnSend parses the text with AmountOfText, checks
 * it against the gift's minimum and passes it to the host. A refused amount shows a message box
 * and leaves the dialog open. The dialog ends with 1 from the send path and 0 when cancelled or
 * closed.
 */
#include "room/wnd_check.h"

#include "app/room_host.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "room/room_links.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/room_object.h"

#include <cstdio>
#include <ctime>
#include <string>

BEGIN_MESSAGE_MAP(CWndCheck, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(CWndCheck::kSendButton, OnSend)
ON_COMMAND(CWndCheck::kCancelButton, OnClose)
ON_COMMAND(CWndCheck::kCloseButton, OnClose)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndCheck::CWndCheck(CWndMainRoom* room, IRoomHost* host, const CRefPtr<CUserObject>& receiver,
                     const GiftInfoRecord& gift)
    : CSkinBaseWnd(room), m_room(room), m_host(host), m_receiver(receiver), m_gift(gift)
{ }

CWndCheck::~CWndCheck()
{
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

int CWndCheck::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // A skin that lacks one of these controls fails the creation, so the unchecked GetDlgItem
    // calls below have a window to work on.
    for (UINT id :
         {kYearEdit, kMonthEdit, kDayEdit, kAmountEdit, kSendButton, kCancelButton, kCloseButton, kReceiverText})
        if (!GetDlgItem(id)) return -1;

    const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 5 June fills the fields with 06 and 05. The
    // date is for show: OnSend reads only the amount.
    std::snprintf(text, sizeof text, "%d", local.tm_year + 1900);
    GetDlgItem(kYearEdit)->SetWindowText(plat::Utf8ToUtf16(text).c_str());
    std::snprintf(text, sizeof text, "%02d", local.tm_mon + 1);
    GetDlgItem(kMonthEdit)->SetWindowText(plat::Utf8ToUtf16(text).c_str());
    std::snprintf(text, sizeof text, "%02d", local.tm_mday);
    GetDlgItem(kDayEdit)->SetWindowText(plat::Utf8ToUtf16(text).c_str());

    std::u16string receiver;
    if (m_receiver)
        receiver = m_receiver->nickname + u"(" + plat::Utf8ToUtf16(std::to_string(m_receiver->userid)) + u")";
    GetDlgItem(kReceiverText)->SetWindowText(receiver.c_str());
    GetDlgItem(kAmountEdit)->SetFocus();
    return 0;
}

std::optional<std::uint32_t> CWndCheck::AmountOfText(std::u16string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
    text.remove_prefix(start);
    // Counts the leading digits only, so that a real zero such as "000" can be told from a number
    // that was too big; "12abc" has two digits.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    const std::uint32_t value = roomlinks::LeadingDecimal(text);
    // Digits that read as 0 without all being zeros passed the bound.
    if (value == 0 && text.substr(0, digits).find_first_not_of(u'0') != std::u16string_view::npos) return std::nullopt;
    return value;
}

void CWndCheck::OnSend()
{
    CClientRoomObject* record = m_room ? m_room->RoomObject() : nullptr;
    if (!record || !m_room->OwnUser() || !m_host) return;
    if (!m_receiver) {
        // Nothing is sent here, yet the result is 1 as after a send, so 1 alone does not prove
        // that a gift went out.
        EndDialog(1);
        return;
    }
    std::u16string typed;
    if (CWnd* amountEdit = GetDlgItem(kAmountEdit)) typed = amountEdit->GetWindowText();
    const std::optional<std::uint32_t> amount = AmountOfText(typed);
    if (!amount) {
        ShowBox(u"支票金额太大,请重新输入!");
        return;
    }
    // An empty text parses as 0 and is refused here whenever the minimum is above 0. The message
    // gives the minimum in units of ten thousand: 50000 is shown as 5.
    const std::uint32_t minimum = m_gift.block.values[5];
    if (*amount < minimum) {
        ShowBox(u"支票最小金额不能少于" + plat::Utf8ToUtf16(std::to_string(minimum / 10000)) + u"万!");
        return;
    }
    m_host->SendGift(m_receiver->userid, kChequeGift, static_cast<int>(*amount), static_cast<int>(m_room->RoomId()),
                     kChequeKind);
    EndDialog(1);
}

void CWndCheck::OnClose() { EndDialog(0); }

void CWndCheck::OnLButtonDown(UINT flags, CPoint point)
{
    // A press anywhere moves the window, as a press on a caption would.
    if (!(GetStyle() & (WS_MAXIMIZE | WS_MINIMIZE)))
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndCheck::ShowBox(const std::u16string& text)
{
    CWndMessageBox box(this);
    box.SetTexts(text, u"", u"");
    box.DoModal();
}
