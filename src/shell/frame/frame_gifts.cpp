// The frame's gifts, money, effects, votes and room games, the handling group "GiftsAndGames" of
// the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"
#include "shell/frame/posted_record.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/hardware_id.h"
#include "chat/chat_html.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_window.h"
#include "foundation/util/file_utils.h"
#include "foundation/util/net_utils.h"
#include "foundation/util/text_utils.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/respack/resource_mrg.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "room/wnd_props_package.h"
#include "room/wnd_room_control.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/user_object.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using mainframe::PostedRecord;
using mainframe::RecordWord;

// The room window's own coin notice sends its amount with this in place of a gift-coin balance.
constexpr LPARAM kCoinsAdded = -3;

}  // namespace

// The table is a function-local static, so the returned pointer stays valid for the life of the
// program. No length is returned with it; the zero row marks the end and has to stay last.
const MsgMapEntry* CMainFrame::GiftMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        // ---- money, gift and treat results, golden eggs ----
        ON_MESSAGE(WM_BALANCE_CHANGED, OnBalanceChanged)
        ON_MESSAGE(WM_PROP_RESULT, OnPropResult)
        ON_MESSAGE(WM_BALANCE_TOO_LOW, OnBalanceTooLow)
        ON_MESSAGE(WM_DAILY_NOTICE, OnDailyNotice)
        ON_MESSAGE(WM_GIFT_EXCHANGE_RESULT, OnGiftExchangeResult)
        ON_MESSAGE(WM_TREAT_COST, OnTreatCost)
        ON_MESSAGE(WM_SYSTEM_HINT_LINE, OnSystemHintLine)
        ON_MESSAGE(WM_EGG_START, OnEggStart)
        ON_MESSAGE(WM_EGG_COUNTDOWN, OnEggCountdown)
        ON_MESSAGE(WM_EGG_QUOTA_FULL, OnEggQuotaFull)
        ON_MESSAGE(WM_EGG_RESULT, OnEggResult)
        // ---- effects, votes and games ----
        ON_MESSAGE(WM_FIREWORKS_SENT, OnFireworksSent)
        ON_MESSAGE(WM_HORN_MESSAGE, OnHornMessage)
        ON_MESSAGE(WM_GIFT_NOTICE, OnGiftNotice)
        ON_MESSAGE(WM_BROADCAST_BANNED, OnBroadcastBanned)
        ON_MESSAGE(WM_UI_VOTE, OnUiVote)
        ON_MESSAGE(WM_VOTE_OK, OnVoteOk)
        ON_MESSAGE(WM_VOTE_REFUSED, OnVoteRefused)
        ON_MESSAGE(WM_VOTE_RECEIVED, OnVoteReceived)
        ON_MESSAGE(WM_DICE_ROLL, OnDiceRoll)
        ON_MESSAGE(WM_GAME_HINT, OnGameHint)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// ---- money, gift and treat results, golden eggs -------------------------------------------------

namespace {

// A UTF-8 text of a fixed field: up to its first zero, never past the field.
std::u16string FieldUtf8(const void* record, std::size_t offset, std::size_t size)
{
    // The offset and size are in bytes, while RecordWord counts 32-bit words: byte 104 of a record
    // is its word 26.
    const char* at = static_cast<const char*>(record) + offset;
    std::size_t n = 0;
    while (n < size && at[n]) ++n;
    return plat::Utf8ToUtf16(std::string_view(at, n));
}

std::u16string Num(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// Reads a UTF-16 settings field whose capacity is counted in characters. The bound matters for a
// field filled to its last character, which has no closing zero.
std::u16string SettingsField(const char16_t* field, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

// The treasure-box page's link after a daily-notice line.
std::u16string BoxPageLink(const CUserObject& own)
{
    const std::u16string address =
        SettingsField(g_clientSettings.roomEventPage, std::size(g_clientSettings.roomEventPage)) + u"&nuserid=" +
        Num(own.userid) + u"&cpassword=" + plat::Utf8ToUtf16(Md5HexOfString(own.password));
    // The address joins its parameters with '&', so it is escaped as a whole before it goes
    // between the quotes of the href.
    return u"<a href=\"" + EscapeHtmlSpecialCharsCopy(address) +
           u"\" target=\"_blank\"><font color=blue><u>点此进入开宝箱页面</u></font></a>";
}

// The head leaves a green font open. Each line built on it has to close that font itself, before
// the link is added.
constexpr std::u16string_view kNoticeHead = u"<font color=red>【系统公告】</font><font color=green>";

// The daily notice's lines, in the order they are shown.
std::vector<std::u16string> DailyNoticeLines(std::int32_t spent, std::int32_t giftCoins, std::uint32_t flags,
                                             const CUserObject& own)
{
    constexpr std::uint32_t kSilverWon = 0x100, kGoldWon = 0x200;
    std::vector<std::u16string> lines;
    const std::u16string head(kNoticeHead);
    const std::u16string link = BoxPageLink(own);
    const std::u16string currency =
        SettingsField(g_clientSettings.currencyName, std::size(g_clientSettings.currencyName));
    // With neither box flag set the lines tell the progress made. Coins spent and gift coins are
    // judged apart, so 600000 spent together with 300000 gift coins gives two lines, the spending
    // one first.
    if (!(flags & (kSilverWon | kGoldWon))) {
        if (spent > 500000 && spent < 1000000)
            lines.push_back(head + u"您今天已经刷出" + Num(spent) + currency +
                            u"币，当天只需刷满100万就可获得银宝箱，开启神秘礼物，加油哦！</font>" + link);
        else if (spent > 1000000 && spent < 5000000)
            lines.push_back(head + u"您今天已经刷出" + Num(spent) + currency +
                            u"币，当天只需刷满500万就可获得金宝箱，开启神秘礼物，加油哦！</font>" + link);
        if (giftCoins > 250000 && giftCoins < 500000)
            lines.push_back(head + u"您今天已经获得" + Num(giftCoins) +
                            u"礼物币，当天只需获得50万就可获得银宝箱，开启神秘礼物，加油哦！</font>" + link);
        else if (giftCoins > 500000 && giftCoins < 2500000)
            lines.push_back(head + u"您今天已经获得" + Num(giftCoins) +
                            u"礼物币，当天只需获得250万就可获得金宝箱，开启神秘礼物，加油哦！</font>" + link);
        return lines;
    }
    // The number of boxes sits above the low 12 bits. Flags 0x3101 give the count 3, a silver box
    // (0x100) and the line about further spending (0x1); 0x3102 gives the line about gift coins
    // instead.
    const std::u16string count = Num(static_cast<std::int32_t>(flags) >> 12);
    if (flags & kSilverWon) {
        if (flags & 0x1)
            lines.push_back(head + u"<font color=red>恭喜您获得银宝箱" + count +
                            u"只！今天刷满500万可获得金宝箱,加油哦！</font></font>" + link);
        else if (flags & 0x2)
            lines.push_back(head + u"<font color=red>恭喜您获得银宝箱" + count +
                            u"只！今天获得250万礼物币就可获得金宝箱,加油哦！</font></font>" + link);
    } else if (flags & 0x3) {
        // Reached with the gold flag set and the silver flag clear, because silver is tested
        // first. At least one of the two lowest bits must be set too, or no line is made.
        lines.push_back(head + u"<font color=red>恭喜您获得金宝箱" + count +
                        u"只！您已获得今日全部奖励，厉害！明天再接再励！</font></font>" + link);
    }
    return lines;
}

// The numbers overlap with those of GiftFailureText but the texts differ. Here 0x800D means too
// few props, whereas for a gift it means a short balance and is handled by OnPropResult itself.
const char16_t* PropFailureText(std::int32_t code)
{
    switch (code) {
    case 0x8004: return u"房间不存在!";
    case 0x800B: return u"道具类型不存在!";
    case 0x800C: return u"道具数量不正确!";
    case 0x800D: return u"您剩余的道具数目不足够!";
    case 0x800E: return u"写入数据失败!";
    default: return u"";
    }
}

// Null means that the code has no text, and OnPropResult then opens no box. 0x800D is missing on
// purpose of the caller's order: it is tested before this function is asked.
const char16_t* GiftFailureText(std::int32_t code)
{
    switch (code) {
    case 0x8004: return u"房间不存在!";
    case 0x800B: return u"礼物类型不存在!";
    case 0x800C: return u"礼物数量不正确!";
    case 0x800E: return u"写入数据失败!";
    default: return nullptr;
    }
}

constexpr char16_t kBalanceTooLow[] = u"对不起,您的余额不足,请先充值!";
// The treat's fewest members, room or site.
constexpr int kTreatFewest = 50;

}  // namespace

// Writes to the private pane of the open room's chat. Without a room window or its chat window the
// line is dropped, so callers need not test for them first.
void CMainFrame::AppendGiftLine(const std::u16string& html, int kind)
{
    if (m_roomWindow && m_roomWindow->ChatWindow())
        m_roomWindow->ChatWindow()->AppendChatLine(html, GetSafeHwnd(), kind, chatlines::kPrivatePane);
}

// Undoes both things SendGift sets up when a treat goes out: the flag that makes it refuse another
// treat, and the timer of the pause. They belong together, since a timer left running could end
// the pause of a later treat early.
void CMainFrame::LiftTreatThrottle()
{
    KillTimer(kTimerTreatThrottle);
    m_treatThrottle = 0;
}

// The server's new balances (wParam coins, lParam gift coins), or coins the room window's notice
// added (wParam the amount, lParam -3): the control bar shows what the member now has, and what
// left or came in since the last balance counts towards the day's treasure boxes.
LRESULT CMainFrame::OnBalanceChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow || m_roomWindow->RoomId() == 0) return 0;
    CWndRoomControl& bar = m_roomWindow->RoomControl();
    if (!bar.GetSafeHwnd()) return 0;
    // Both values are cut to 32 bits and then read as signed, so a negative marker is recognised
    // even when the message carries it without sign extension: 0xFFFFFFFD becomes -3.
    const auto coins = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
    const auto giftCoins = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam));
    std::int64_t spent = 0;
    if (coins >= 0) {
        // In this form wParam is an amount to add and not a balance. It returns before the day's
        // totals are touched, so coins added this way count neither as spent nor as received.
        if (giftCoins == kCoinsAdded) {
            CUserObject* own = SessionOwnUser();
            if (!own) return 0;
            // The sum is taken unsigned, where running over is defined, and then stored back as
            // signed. SendGift reads the same field as unsigned when it compares it with a cost.
            own->money =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(own->money) + static_cast<std::uint32_t>(coins));
            bar.ShowMoney(own->money);
            return 0;
        }
        // The old figure must be read before ShowMoney replaces it, as it is the only record of
        // the previous balance here. Shown 1000 and new 400 gives 600 spent; a balance that rose
        // gives a negative number, which is ignored further down.
        const int shown = bar.GetShownMoney();
        if (giftCoins >= 0 && shown >= 0) spent = static_cast<std::int64_t>(shown) - coins;
        bar.ShowMoney(coins);
    }
    if (giftCoins >= 0) {
        // Gift coins work the other way round: a rise counts as received. When the bar has no
        // earlier figure (a negative one), the first balance counts as zero and not as a gain of
        // the whole amount.
        const int shown = bar.GetShownGiftMoney();
        const std::int64_t received = shown >= 0 ? static_cast<std::int64_t>(giftCoins) - shown : 0;
        if (received > 0) m_giftCoinsToday += received;
        bar.ShowGiftMoney(giftCoins);
    }
    // Values below -1 end here. With -1 the gift coins stay as they are and nothing is counted as
    // spent, but the box check still runs.
    if (giftCoins < -1) return 0;
    // Until the server has told the day's spending, what left now is part of what it will tell.
    if (spent > 0 && m_spentToday >= 0) m_spentToday += spent;
    CheckDailyBoxes();
    return 0;
}

// Asks the server for the day's state while the spending is unknown (-1), or once a total reaches
// a box's threshold and that box is not yet marked as won. With 1200000 spent and no silver box it
// asks at each call until OnDailyNotice sets m_silverBoxes; after that the spending total stays
// quiet up to 5000000.
void CMainFrame::CheckDailyBoxes()
{
    const bool ask = m_spentToday == -1 || (m_spentToday >= 1000000 && m_silverBoxes == 0) ||
                     (m_spentToday >= 5000000 && m_goldBoxes == 0) ||
                     (m_giftCoinsToday >= 500000 && m_silverBoxes == 0) ||
                     (m_giftCoinsToday >= 2500000 && m_goldBoxes == 0);
    if (ask && m_roomWindow) m_roomWindow->SendDailyBoxRequest();
}

// A prop's or a gift's result (wParam the code, lParam [0, user, w5, w6, w7, kind, 0]).
LRESULT CMainFrame::OnPropResult(WPARAM wParam, LPARAM lParam)
{
    // Being the first local, posted is destroyed last, after the boxes below have closed and all
    // reading of the record is over. The other handlers that take a record declare it first for
    // the same reason.
    const PostedRecord posted{WM_PROP_RESULT, wParam, lParam};
    const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
    if (!lParam) return 0;
    constexpr std::int32_t kProp = 4;
    // Word 5 is the kind, and 4 is the same number that SendGift treats as a prop. It decides
    // which of the two sets of failure texts applies.
    const bool prop = RecordWord(reinterpret_cast<const void*>(lParam), 5) == kProp;
    // The server has answered the prop: the props window takes the next click at once, whatever
    // the answer.
    if (prop && m_roomWindow)
        if (CWndPropsPackage* props = m_roomWindow->PropsWindow()) props->ClearBusy();
    // Zero and negative codes have nothing to report. The test has to stay below the clearing of
    // the busy state, which is due on success as well.
    if (code < 1) return 0;
    if (prop) {
        CWndMessageBox box(this);
        box.SetTexts(PropFailureText(code), u"", u"");
        box.DoModal();
        return 0;
    }
    // A short balance gets the box with the recharge link for the open room instead of a plain
    // one.
    if (code == 0x800D) {
        ShowRechargeBox(kBalanceTooLow, OpenRoomId());
    } else if (const char16_t* text = GiftFailureText(code)) {
        ShowPlainBox(text);
    }
    return 0;
}

// The room is left and the lobby shown before the box opens, because the modal box holds this
// handler until it is closed. With the room gone, the recharge link gets room id 0.
LRESULT CMainFrame::OnBalanceTooLow(WPARAM, LPARAM)
{
    LeaveRoom(1);
    ShowLobby();
    ShowRechargeBox(kBalanceTooLow, 0);
    return 0;
}

// The day's totals (wParam the room, lParam [spent, gift coins, flags, box state, room, w5]).
LRESULT CMainFrame::OnDailyNotice(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_DAILY_NOTICE, wParam, lParam};
    const void* record = reinterpret_cast<const void*>(lParam);
    if (!record) return 0;
    const std::int32_t spent = RecordWord(record, 0);
    const std::int32_t giftCoins = RecordWord(record, 1);
    const auto flags = static_cast<std::uint32_t>(RecordWord(record, 2));
    const std::int32_t boxes = RecordWord(record, 3);
    // The server's totals replace the running sums and do not add to them. This also ends the
    // unknown state of -1, from which point OnBalanceChanged adds what is spent. They are stored
    // before the room test, so they hold even when the notice's lines are not shown.
    m_spentToday = spent;
    m_giftCoinsToday = giftCoins;
    // The state is a level: 0 is no box, 1 is silver and 2 is silver and gold, so a value of 2
    // sets both marks.
    m_silverBoxes = boxes >= 1 ? 1 : 0;
    m_goldBoxes = boxes >= 2 ? 1 : 0;
    CUserObject* own = SessionOwnUser();
    // The totals belong to the member, but the lines are written only while the room named in
    // wParam is the open one.
    if (!own || !IsOpenRoom(static_cast<DWORD>(wParam))) return 0;
    for (const std::u16string& line : DailyNoticeLines(spent, giftCoins, flags, *own)) AppendGiftLine(line, 0);
    return 0;
}

// The gift-coin exchange (wParam [code, coins, gift coins]).
LRESULT CMainFrame::OnGiftExchangeResult(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_GIFT_EXCHANGE_RESULT, wParam, lParam};
    // The record comes in wParam here, unlike in the handlers around it that read lParam.
    const void* record = reinterpret_cast<const void*>(wParam);
    if (!record) return 0;
    const std::int32_t code = RecordWord(record, 0);
    // Words 1 and 2 are complete new balances, so they are set and not added. The bar is updated
    // directly and not through OnBalanceChanged, which keeps an exchange out of the day's spent
    // and received totals.
    if (code == 0) {
        CUserObject* own = SessionOwnUser();
        if (own) {
            own->money = RecordWord(record, 1);
            own->giftmoney = RecordWord(record, 2);
        }
        if (m_roomWindow && m_roomWindow->RoomControl().GetSafeHwnd()) {
            m_roomWindow->RoomControl().ShowMoney(RecordWord(record, 1));
            m_roomWindow->RoomControl().ShowGiftMoney(RecordWord(record, 2));
        }
        return 0;
    }
    // This code has its own text; any other is printed as a decimal number, so 0x8004 would appear
    // as 32772.
    if (code == 0x8017) {
        AppendGiftLine(u"<font color=green>您的礼物币不够！</font>", chatlines::kSystemLine);
    } else {
        AppendGiftLine(u"<font color=green>兑换错误，错误号：" + Num(code) + u" </font>", chatlines::kSystemLine);
    }
    return 0;
}

// The server's refusal of a treat (lParam [code, amount, scope, wait seconds, ...]).
LRESULT CMainFrame::OnTreatCost(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_TREAT_COST, wParam, lParam};
    // The answer ends the wait: the next treat may go (stopping the timer alone would keep the
    // throttle set for good).
    LiftTreatThrottle();
    const void* record = reinterpret_cast<const void*>(lParam);
    if (!record || !m_roomWindow || !m_roomWindow->GetSafeHwnd()) return 0;
    const std::int32_t code = RecordWord(record, 0);
    std::u16string text;
    switch (code) {
    // Code 0 needs no message, yet the throttle has already been lifted above, as it is for every
    // other answer.
    case 0: return 0;
    case 0x800D:
        // Word 1 is the amount the treat would cost. The box belongs to the room window, and the
        // link carries the open room's id.
        ShowRechargeBox(u"本次请客需要金钱:" + Num(RecordWord(record, 1)) + u" K币,请先充值!", OpenRoomId(),
                        m_roomWindow);
        return 0;
    case 0x801A: text = u"服务器忙,请稍后再尝试请客"; break;
    case 0x801B:
        // For this code word 2 tells which limit was missed: 1 the room's, 2 the whole site's.
        // Another scope shows nothing. The number in the text is the constant kTreatFewest and is
        // not read from the record.
        if (RecordWord(record, 2) == 1)
            text = u"目前房间人数少于" + Num(kTreatFewest) + u",不能进行房间请客!";
        else if (RecordWord(record, 2) == 2)
            text = u"目前全站人数少于" + Num(kTreatFewest) + u",不能进行全站请客!";
        else
            return 0;
        break;
    case 0x801C: text = u"目前有人正在请客,请" + Num(RecordWord(record, 3)) + u"秒后再尝试请客"; break;
    default: text = u"目前不能请客,请稍后再尝试请客"; break;
    }
    CWndMessageBox box(m_roomWindow);
    box.SetTexts(text, u"", u"");
    box.DoModal();
    return 0;
}

// A treat's announcement (lParam the 152-byte record: room 0, giver 4, giver's name 8 (32 bytes),
// room name 40 (64 bytes), scope 104, gift 108, count 112).
LRESULT CMainFrame::OnSystemHintLine(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_SYSTEM_HINT_LINE, wParam, lParam};
    // The giver is not compared with the own member, so the announcement of anyone's treat ends
    // the pause. This happens even when the record is null or is refused below.
    if (m_treatThrottle) LiftTreatThrottle();
    const void* record = reinterpret_cast<const void*>(lParam);
    if (!record) return 0;
    const std::int32_t roomId = RecordWord(record, 0);
    const std::int32_t giverId = RecordWord(record, 1);
    // Words 26, 27 and 28 are the bytes 104, 108 and 112 named above.
    const std::int32_t scope = RecordWord(record, 26);
    const std::int32_t giftId = RecordWord(record, 27);
    const std::int32_t count = RecordWord(record, 28);
    if (giverId < 0 || giftId < 0) return 0;
    // Names are the members' own words: they go into the line as text.
    const std::u16string giver = EscapeHtmlSpecialCharsCopy(FieldUtf8(record, 8, 32));
    const std::u16string roomName = EscapeHtmlSpecialCharsCopy(FieldUtf8(record, 40, 64));
    ChatLineRecord gift;
    IResourceMrg* resources = g_pResourceMrg.load();
    // The gift's wording comes from the resources. A gift without a template there gives no line,
    // since the text could not name what was given.
    if (!resources || !resources->GetHintTemplate(gift, giftId) || !m_roomWindow) return 0;
    // The head ends inside an open green font, which each scope's branch closes after naming the
    // receivers. A new scope has to do the same.
    const std::u16string head = u"<font color=#7EB9F3><b>系统提示: </b></font><font color=green>" + giver + u"(" +
                                Num(giverId) + u")</font>赠送给<font color=green>";
    // The count is followed directly by the two template texts: count 3 with texts A and B ends
    // the line in "3AB。".
    const std::u16string tail = Num(count) + gift.text1 + gift.text2 + u"。";
    std::u16string text;
    if (scope == 1)
        text = head + roomName + u"(" + Num(roomId) + u")房间</font>所有朋友" + tail;
    else if (scope == 2) {
        // A treat for the whole site is kept as the frame's hint record.
        if (!m_hintRecord) m_hintRecord = new HintRecord;
        // The bytes are copied because the posted record does not outlive this handler. The buffer
        // is allocated once and then reused, so it holds the latest treat for the whole site.
        std::memcpy(m_hintRecord->bytes, record, sizeof m_hintRecord->bytes);
        text = head + u"全站所有人</font>" + tail;
    } else
        return 0;
    m_roomWindow->AddBroadcastMessage(0,
                                      u"<img src=\"" + GetModuleDirectory() + u"\\skins\\ui\\horn.gif\"></img>" + text);
    return 0;
}

// The server's golden-egg countdown (lParam the seconds until the egg) restarts the room's.
LRESULT CMainFrame::OnEggStart(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    // Start returns without doing anything for fewer than 11 seconds, so the reset has to be made
    // here: a new value of 5 must stop the old countdown even though no new one begins.
    m_eggTimer.Reset();
    // The start is taken from the same clock, in the same whole seconds, that CEggTimer::Tick
    // compares with.
    m_eggTimer.Start(static_cast<std::int32_t>(lParam), GetTickCount64() / 1000, GetSafeHwnd());
    return 1;
}

// Runs once for each point the timer posted and takes one text per message. If several points
// fired in one tick, their messages take the texts one after another, oldest first.
LRESULT CMainFrame::OnEggCountdown(WPARAM, LPARAM)
{
    // A countdown left from a room that is gone has no one to tell.
    if (!m_roomWindow || !m_roomWindow->ChatWindow()) {
        m_eggTimer.Reset();
        return 0;
    }
    constexpr std::int32_t kNewcomerLevel = 1000;
    CUserObject* own = SessionOwnUser();
    // Members of this level see no countdown. The return comes before NextNotice, so the text
    // stays in the timer's queue.
    if (!own || own->userlevel == kNewcomerLevel) return 0;
    const std::u16string notice = m_eggTimer.NextNotice();
    if (!notice.empty()) m_roomWindow->ChatWindow()->AppendSelfHtml(notice);
    return 0;
}

// Serves two outcomes: lParam 2 says that the day's quota is used up, and any other value
// announces an egg won.
LRESULT CMainFrame::OnEggQuotaFull(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow || !m_roomWindow->ChatWindow()) return 0;
    m_roomWindow->ChatWindow()->AppendSelfHtml(lParam == 2
                                                   ? u"<font  color=purple>今天赠送金蛋的数量已满！</font><br>"
                                                   : u"<font  color=purple>恭喜您，获得了一个金蛋！</font><br>");
    return 0;
}

// A golden-egg operation's result (wParam [w0, w1, code]).
LRESULT CMainFrame::OnEggResult(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_EGG_RESULT, wParam, lParam};
    const void* record = reinterpret_cast<const void*>(wParam);
    if (!record || !m_roomWindow || !m_roomWindow->ChatWindow()) return 0;
    const std::int32_t code = RecordWord(record, 2);
    if (code <= 0) return 0;
    // The general failure text is the default, so a positive code that is not listed below still
    // tells the member something.
    const char16_t* text = u"<font  color=Violet>操作失败！</font><br>";
    if (code == 0x8004)
        text = u"<font  color=Violet>请重新查找房间信息！操作失败！</font><br>";
    else if (code == 0x8009)
        text = u"<font  color=Violet>请重新确定用户身份！操作失败！</font><br>";
    else if (code == 0x8028)
        text = u"<font  color=Violet>请重新确定用户权限！操作失败！</font><br>";
    m_roomWindow->ChatWindow()->AppendSelfHtml(text);
    return 0;
}

// ---- effects, votes and games ----------------------------------------------------------------------

namespace {

// In a horn record, kind 0 is a shake and the scope is ignored for it; the two scope values apply
// to the fireworks kinds.
constexpr std::uint32_t kShakeKind = 0;
constexpr std::uint32_t kScopeRoom = 0;
constexpr std::uint32_t kScopeSite = 1;
constexpr UINT kShakeTimerFirstMs = 50;
constexpr int kShakeSound = 134;
constexpr int kFlashDice = 6;
// A member whose level has this right keeps the balances shown after a horn of theirs.
constexpr int kRightKeepBalances = 23;
// Who may be voted for: the voter's right over the target's level.
constexpr int kRightVote = 45;

// These numbers are read per message, not globally: 0x800E means a busy server in a broadcast's
// answer, but a failed write in the prop and gift results.
constexpr std::uint32_t kBroadcastBanned = 0x8018;
constexpr std::uint32_t kCoinsShort = 0x800D;
constexpr std::uint32_t kServerBusy = 0x800E;
// This is the kind word of a broadcast's answer. It is not the kind of a HornRecord, where 4 is
// one of the fireworks.
constexpr std::uint32_t kHornKind = 4;
constexpr std::int32_t kVotedToday = 0x8015;
constexpr std::int32_t kVoteNoRight = 0x8028;

// The six fireworks shows by kind.
constexpr const char16_t* kFireworksNames[] = {u"心跳", u"玫瑰", u"亲亲", u"猪头", u"炸弹", u"生日"};

// The gift notice: the winner's id, name (32 bytes) and prize (128 bytes), UTF-8.
constexpr std::size_t kGiftNoticeName = 4, kGiftNoticeNameBytes = 32;
// The prize follows the name directly: 4 + 32 = 36.
constexpr std::size_t kGiftNoticePrize = 36, kGiftNoticePrizeBytes = 128;
// The game hint: its UTF-8 text from byte 8 to the record's end.
constexpr std::size_t kGameHintText = 8, kGameHintBytes = 1032;

std::u16string Esc(const std::u16string& text) { return EscapeHtmlSpecialCharsCopy(text); }

// The room comes from the session's room manager and not from the room window, so it can be null
// while m_roomWindow is set; callers test the two separately.
CClientRoomObject* EffectsRoom()
{
    return g_pClientApp && g_pClientApp->RoomManager() ? g_pClientApp->RoomManager()->Room() : nullptr;
}

// The member's nickname as the room knows it; false when the member is not in the room.
bool NicknameInRoom(std::int32_t userId, std::u16string& name)
{
    CClientRoomObject* room = EffectsRoom();
    // Ids of zero or below are refused before the lookup. On false the name is left untouched, and
    // the callers show the number instead.
    if (!room || userId <= 0) return false;
    CRefPtr<CUserObject> user = room->GetUser(userId);
    if (!user) return false;
    name = user->nickname;
    return true;
}

// Opens a link for a member and leaves it open; the caller writes the visible text and the closing
// tag. The id goes into the address and into the context-menu script.
std::u16string UserLinkOpen(std::int32_t id)
{
    return u"<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>";
}

std::u16string MacText()
{
    // The length is bounded by the array, so an address that fills it without a closing zero is
    // still read correctly.
    return plat::Utf8ToUtf16(std::string(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac)));
}

}  // namespace

// wParam the result (0 success), lParam the kind: 0 a shake, 1 to 6 fireworks.
LRESULT CMainFrame::OnFireworksSent(WPARAM wParam, LPARAM lParam)
{
    const auto result = static_cast<std::uint32_t>(wParam);
    const bool shake = static_cast<std::uint32_t>(lParam) == kShakeKind;
    // A shake that succeeded writes nothing here, because OnHornMessage writes the sender's line
    // when the shake itself arrives. Fireworks have no such line for the sender, so their success
    // is told here.
    if (result != 0) {
        AppendPrivateLine(
            shake ? u"<font color=green>对不起，发送震动窗口失败，您已达本日使用上限次数，请明日再试！！</font>"
                  : u"<font color=green>发送烟花失败，请确保您的烟花数量足够！</font>");
    } else if (!shake) {
        AppendPrivateLine(u"<font color=green>恭喜您，发送烟花成功！</font>");
    }
    return 0;
}

void CMainFrame::StartShake()
{
    // A shake already running is not restarted, and without a window there is nothing to move or
    // flash. The flag is set before the timer, so a second call in the meantime returns here.
    if (m_shaking || !m_hWnd) return;
    m_shaking = 1;
    SetTimer(kTimerShake, kShakeTimerFirstMs);
    FlashWindow(m_hWnd, TRUE);
    std::u16string sound;
    IResourceMrg* res = g_pResourceMrg.load();
    // The sound is optional: when the resources or the path are missing, the window still shakes
    // and flashes.
    if (res && res->GetSoundPath(sound, kShakeSound) && !sound.empty()) m_shakeSound.Play(this, sound);
}

LRESULT CMainFrame::OnHornMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_HORN_MESSAGE, wParam, lParam};
    const auto* record = reinterpret_cast<const HornRecord*>(lParam);
    CUserObject* own = SessionOwnUser();
    if (!record || !own) return 0;
    const auto sender = static_cast<std::int32_t>(record->word4);
    const auto receiver = static_cast<std::int32_t>(record->word40);
    const std::uint32_t kind = record->word80;
    if (kind == kShakeKind) {
        // The receiver and the sender are tested separately and not as alternatives. A member who
        // shakes their own window gets both lines, while the second StartShake finds the first one
        // running and does nothing.
        if (own->userid == receiver) {
            // The setting, a missing room or a blocked sender stop the movement alone. The line
            // that names the sender is written in any case.
            CClientRoomObject* room = EffectsRoom();
            // A member whose chat the own member blocked shakes nothing.
            if (!g_clientSettings.pref17661 && room && !room->IsUserChatBlocked(sender)) StartShake();
            AppendPrivateLine(u"<font color=green>" + UserLinkOpen(sender) + Esc(record->name) +
                              u"</a> 发给您一个震动窗口！</font>");
        }
        if (own->userid == sender) {
            StartShake();
            AppendPrivateLine(u"<font color=green>您发给 " + UserLinkOpen(receiver) + Num(receiver) +
                              u"</a> 一个震动窗口！</font>");
        }
        return 0;
    }
    // Kind 0 has returned above and larger kinds than the table has names end here, so kind - 1 is
    // a valid index: kind 5 reads entry 4.
    if (kind > std::size(kFireworksNames) || !m_roomWindow) return 0;
    // A show for the whole site plays in whatever room is open and also adds a broadcast line.
    // wParam is not looked at.
    if (record->word84 == kScopeSite) {
        m_roomWindow->PlayFireworks(static_cast<int>(kind), record->name, sender, record->text);
        m_roomWindow->AddBroadcastMessage(
            0, u"<img src=\"" + GetModuleDirectory() +
                   u"\\skins\\ui\\horn.gif\"></img><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>" +
                   Esc(record->name) + u"(" + Num(sender) + u")</font> <font color=green>发射了一个" +
                   kFireworksNames[kind - 1] + u"烟花！</font>");
    } else if (record->word84 == kScopeRoom && IsOpenRoom(static_cast<DWORD>(wParam))) {
        // A show for one room plays if that room is the open one, and adds no broadcast line.
        m_roomWindow->PlayFireworks(static_cast<int>(kind), record->name, sender, record->text);
    }
    return 0;
}

LRESULT CMainFrame::OnGiftNotice(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_GIFT_NOTICE, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    if (!record || !m_roomWindow) return 0;
    const auto winner = RecordWord(record, 0);
    const std::u16string name = FieldUtf8(record, kGiftNoticeName, kGiftNoticeNameBytes);
    const std::u16string prize = FieldUtf8(record, kGiftNoticePrize, kGiftNoticePrizeBytes);
    // Name and prize are plain text from the record, so both are escaped before they are put
    // between the tags.
    m_roomWindow->AddBroadcastMessage(0, u"<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font "
                                         u"color=#FF0000>恭喜 " +
                                             Esc(name) + u"(" + Num(winner) +
                                             u")</font> <font color=green>开宝箱得到 " + Esc(prize) + u"！</font>");
    return 0;
}

// wParam the broadcast's answer: code, kind, coins, gift coins.
LRESULT CMainFrame::OnBroadcastBanned(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_BROADCAST_BANNED, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record) return 0;
    const std::uint32_t code = static_cast<std::uint32_t>(RecordWord(record, 0));
    // Code 0 alone goes on to the balances; every other code ends in the switch, with a line or
    // silently.
    switch (code) {
    case kBroadcastBanned: AppendPrivateLine(u"<font color=green>对不起,目前全站 禁止广播!</font>"); return 0;
    case kCoinsShort: AppendPrivateLine(GetBalanceTooLowText()); return 0;
    case kServerBusy: AppendPrivateLine(u"<font color=green>对不起,系统忙，请稍候再试。</font>"); return 0;
    case 0: break;
    default: return 0;
    }
    CUserObject* own = SessionOwnUser();
    // The balances are taken over for a horn answer and a member without the right. The null test
    // stands before the right is asked, as that reads own->level.
    if (static_cast<std::uint32_t>(RecordWord(record, 1)) != kHornKind || !own ||
        CheckUserRight(own->level, 0, kRightKeepBalances, nullptr))
        return 0;
    // Words 2 and 3 are complete balances. As in OnGiftExchangeResult, they are set directly, so
    // the horn's price is not added to the day's spending here.
    own->money = RecordWord(record, 2);
    own->giftmoney = RecordWord(record, 3);
    if (m_roomWindow && m_roomWindow->RoomControl().GetSafeHwnd()) {
        m_roomWindow->RoomControl().ShowMoney(own->money);
        m_roomWindow->RoomControl().ShowGiftMoney(own->giftmoney);
    }
    return 0;
}

// lParam the member voted for.
LRESULT CMainFrame::OnUiVote(WPARAM, LPARAM lParam)
{
    CUserObject* own = SessionOwnUser();
    if (!own) return 0;
    const auto target = static_cast<std::int32_t>(lParam);
    // Tested before the right, so that a vote for oneself gets its own explanation and not the one
    // about who may be voted for.
    if (target == own->userid) {
        AppendPrivateLine(u"<font color=green>请不要给自己投票</font>");
        return 0;
    }
    // A target who is not in the room keeps level 0, and the right is then asked against that
    // level.
    int targetLevel = 0;
    if (CClientRoomObject* room = EffectsRoom()) {
        if (CRefPtr<CUserObject> user = room->GetUser(target)) targetLevel = user->level;
    }
    if (!CheckUserRight(own->level, targetLevel, kRightVote, nullptr)) {
        AppendPrivateLine(u"<font color=green>只能给艺员和代理投票</font>");
        return 0;
    }
    // Nothing is shown when the request goes out; the texts for its outcome are in OnVoteOk and
    // OnVoteRefused.
    CClientInputMsg* builder = g_pClientApp ? g_pClientApp->InputMsg() : nullptr;
    if (builder && m_roomWindow)
        builder->SendVote(m_roomWindow->RoomId(), static_cast<std::uint32_t>(target), MacText());
    return 0;
}

LRESULT CMainFrame::OnVoteOk(WPARAM, LPARAM)
{
    AppendPrivateLine(u"<font color=green>恭喜您,投票成功!</font>");
    return 0;
}

LRESULT CMainFrame::OnVoteRefused(WPARAM, LPARAM lParam)
{
    // The reason is the value of lParam itself, not a record, so there is nothing to free. Codes
    // not listed get the general failure line.
    switch (static_cast<std::int32_t>(lParam)) {
    case kVotedToday: AppendPrivateLine(u"<font color=green>对不起,您今天已经给该宝贝投过票了!</font>"); break;
    case kVoteNoRight: AppendPrivateLine(u"<font color=green>对不起,您没有权限给她投票！</font>"); break;
    default: AppendPrivateLine(u"<font color=green>对不起,投票失败，请检查网络！</font>"); break;
    }
    return 0;
}

// lParam the vote: an unused word, the voter, the member voted for.
LRESULT CMainFrame::OnVoteReceived(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_VOTE_RECEIVED, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    CUserObject* own = SessionOwnUser();
    if (!record || !own) return 0;
    const auto voter = RecordWord(record, 1);
    // Votes for other members are dropped here; the line is meant for the one who received the
    // vote.
    if (RecordWord(record, 2) != own->userid) return 0;
    std::u16string name;
    // A voter in the room is shown as a link with nickname and number. One who is not there has no
    // nickname to show, so the line gives the bare number without a link.
    if (NicknameInRoom(voter, name)) {
        AppendPrivateLine(UserLinkOpen(voter) + Esc(name) + u" (" + Num(voter) +
                          u")</a> <font color=green>觉得您很有亲和力给 您 投了一票!</font>");
    } else {
        AppendPrivateLine(u"<font color=green>" + Num(voter) + u" 觉得您很有亲和力给 您 投了一票!</font>");
    }
    return 0;
}

// wParam the roll: the room, the member, two 16-bit dice.
LRESULT CMainFrame::OnDiceRoll(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_DICE_ROLL, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record || !m_roomWindow || !m_roomWindow->GetSafeHwnd()) return 0;
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    // When dice are blocked for this chat window, the roll is dropped before any of the line is
    // built.
    if (!chat || !chat->GetSafeHwnd() || chat->m_blockDice) return 0;
    const auto roller = RecordWord(record, 1);
    std::uint16_t dice[2];
    // The dice are two 16-bit values behind the two 32-bit words, at bytes 8 and 10. Copying them
    // avoids reading the byte buffer through a pointer of another type.
    std::memcpy(dice, record + 8, sizeof dice);
    std::u16string name;
    const std::u16string who = NicknameInRoom(roller, name) ? Esc(name) : Num(roller);
    std::u16string line =
        who +
        u" 掷色子啦！<font color=red>(禁止赌博)</font>"
        u"<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" "
        u"codebase=\"http://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=7,0,0,0\" "
        u"width=\"230\" height=\"65\"><param name=\"movie\" value=\"" +
        GetModuleDirectory() + u"\\yanhua\\dice.swf?value1=" + Num(dice[0]) + u"&value2=" + Num(dice[1]) +
        u"&time=1\"><param name=\"quality\" value=\"high\"><param name=\"bgcolor\" value=\"" +
        ColorToHtmlString(chat->BackColor()) +
        u"\"><param name=\"menu\" value=\"false\"><embed src=\"dice.swf\" width=\"230\" height=\"60\" "
        u"quality=\"high\" bgcolor=\"" +
        ColorToHtmlString(chat->LineColor()) +
        u"\" pluginspage=\"http://www.macromedia.com/go/getflashplayer\" "
        u"type=\"application/x-shockwave-flash\"></embed></object>";
    std::u16string folder;
    IResourceMrg* res = g_pResourceMrg.load();
    // The search starts behind the name, so a nickname that contains "dice.swf" is not taken for
    // the file. The first match is the one in the movie parameter.
    const std::size_t at = line.find(u"dice.swf", who.size());
    // Without a path for the dice film the whole line is dropped and not shown with a film that
    // cannot be loaded.
    if (!res || !res->GetFlashPath(folder, kFlashDice) || folder.empty() || at == std::u16string::npos) return 0;
    // The 8 is the length of "dice.swf"; the query with the two dice values behind it is kept.
    line.replace(at, 8, folder);
    chat->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

LRESULT CMainFrame::OnGameHint(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_GAME_HINT, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record || !m_roomWindow) return 0;
    // The text may take 1032 - 8 = 1024 bytes and ends earlier at a zero.
    const std::u16string text = FieldUtf8(record, kGameHintText, kGameHintBytes - kGameHintText);
    const std::u16string line = u"<font color=purple><b> 游戏提示:" + text + u"</b></font>";
    // The hint goes to both views of the chat. A missing chat window skips these two, but the
    // broadcast below is still added.
    if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendSelfHtml(line);
        chat->AppendMassHtml(line);
    }
    m_roomWindow->AddBroadcastMessage(0, u"<{image_horn}>" + line);
    return 0;
}
