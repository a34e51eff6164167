// The frame's gifts, money, effects, votes and room games, the handling group "GiftsAndGames" of
// the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/hardware_id.h"
#include "chat/chat_html.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_window.h"
#include "foundation/util/net_utils.h"
#include "foundation/util/text_utils.h"
#include "platform/base/text.h"
#include "room/wnd_main_room.h"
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

// The room window's own coin notice sends its amount with this in place of a gift-coin balance.
constexpr LPARAM kCoinsAdded = -3;

}  // namespace

const MsgMapEntry* CMainFrame::GiftMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_BALANCE_CHANGED, OnBalanceChanged)
        // effects, votes and games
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

// The server's new balances (wParam coins, lParam gift coins), or coins the room window's notice
// added (wParam the amount, lParam -3): the control bar shows what the member now has. The day's
// spending totals and the treasure-box request come with the other gift handlers.
LRESULT CMainFrame::OnBalanceChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow || m_roomWindow->RoomId() == 0) return 0;
    CWndRoomControl& bar = m_roomWindow->RoomControl();
    if (!bar.GetSafeHwnd()) return 0;
    const auto coins = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
    const auto giftCoins = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam));
    if (coins >= 0) {
        if (lParam == kCoinsAdded) {
            CUserObject* own = SessionOwnUser();
            if (!own) return 0;
            own->money =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(own->money) + static_cast<std::uint32_t>(coins));
            bar.ShowMoney(own->money);
            return 0;
        }
        bar.ShowMoney(coins);
    }
    if (lParam >= 0 && giftCoins >= 0) bar.ShowGiftMoney(giftCoins);
    return 0;
}

// ---- effects, votes and games ----------------------------------------------------------------------

namespace {

// Frees the posted record once the handler is done with it, whatever path it leaves by.
struct PostedEffectRecord {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    ~PostedEffectRecord() { mainframe::FreeFrameMessageRecord(message, wParam, lParam); }
};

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

constexpr std::uint32_t kBroadcastBanned = 0x8018;
constexpr std::uint32_t kBalanceTooLow = 0x800D;
constexpr std::uint32_t kServerBusy = 0x800E;
constexpr std::uint32_t kHornKind = 4;
constexpr std::int32_t kVotedToday = 0x8015;
constexpr std::int32_t kVoteNoRight = 0x8028;

// The six fireworks shows by kind.
constexpr const char16_t* kFireworksNames[] = {u"心跳", u"玫瑰", u"亲亲", u"猪头", u"炸弹", u"生日"};

// The gift notice: the winner's id, name (32 bytes) and prize (128 bytes), UTF-8.
constexpr std::size_t kGiftNoticeName = 4, kGiftNoticeNameBytes = 32;
constexpr std::size_t kGiftNoticePrize = 36, kGiftNoticePrizeBytes = 128;
// The game hint: its UTF-8 text from byte 8 to the record's end.
constexpr std::size_t kGameHintText = 8, kGameHintBytes = 1032;

std::u16string Num(std::int64_t value) { return plat::Utf8ToUtf16(std::to_string(value)); }

std::u16string Esc(const std::u16string& text) { return EscapeHtmlSpecialCharsCopy(text); }

// A fixed field's UTF-8 text, ending at its zero or at the field's end.
std::u16string FieldText(const std::uint8_t* field, std::size_t size)
{
    const void* zero = std::memchr(field, 0, size);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field) : size;
    return plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(field), n));
}

std::uint32_t WordAt(const std::uint8_t* record, std::size_t at)
{
    std::uint32_t w = 0;
    std::memcpy(&w, record + at, 4);
    return w;
}

CClientRoomObject* EffectsRoom()
{
    return g_pClientApp && g_pClientApp->RoomManager() ? g_pClientApp->RoomManager()->Room() : nullptr;
}

// The member's nickname as the room knows it; false when the member is not in the room.
bool NicknameInRoom(std::int32_t userId, std::u16string& name)
{
    CClientRoomObject* room = EffectsRoom();
    if (!room || userId <= 0) return false;
    CRefPtr<CUserObject> user = room->GetUser(userId);
    if (!user) return false;
    name = user->nickname;
    return true;
}

std::u16string UserLinkOpen(std::int32_t id)
{
    return u"<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>";
}

std::u16string MacText()
{
    return plat::Utf8ToUtf16(std::string(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac)));
}

}  // namespace

// wParam the result (0 success), lParam the kind: 0 a shake, 1 to 6 fireworks.
LRESULT CMainFrame::OnFireworksSent(WPARAM wParam, LPARAM lParam)
{
    const auto result = static_cast<std::uint32_t>(wParam);
    const bool shake = static_cast<std::uint32_t>(lParam) == kShakeKind;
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
    if (m_shaking || !m_hWnd) return;
    m_shaking = 1;
    SetTimer(kTimerShake, kShakeTimerFirstMs);
    FlashWindow(m_hWnd, TRUE);
    std::u16string sound;
    IResourceMrg* res = g_pResourceMrg.load();
    if (res && res->GetSoundPath(sound, kShakeSound) && !sound.empty()) m_shakeSound.Play(this, sound);
}

LRESULT CMainFrame::OnHornMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedEffectRecord posted{WM_HORN_MESSAGE, wParam, lParam};
    const auto* record = reinterpret_cast<const HornRecord*>(lParam);
    CUserObject* own = SessionOwnUser();
    if (!record || !own) return 0;
    const auto sender = static_cast<std::int32_t>(record->word4);
    const auto receiver = static_cast<std::int32_t>(record->word40);
    const std::uint32_t kind = record->word80;
    if (kind == kShakeKind) {
        if (own->userid == receiver) {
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
    if (kind > std::size(kFireworksNames) || !m_roomWindow) return 0;
    if (record->word84 == kScopeSite) {
        m_roomWindow->PlayFireworks(static_cast<int>(kind), record->name, sender, record->text);
        m_roomWindow->AddBroadcastMessage(
            0, u"<img src=\"" + GetModuleDirectory() +
                   u"\\skins\\ui\\horn.gif\"></img><font color=#7EB9F3><b>系统提示: </b></font><font color=#FF0000>" +
                   Esc(record->name) + u"(" + Num(sender) + u")</font> <font color=green>发射了一个" +
                   kFireworksNames[kind - 1] + u"烟花！</font>");
    } else if (record->word84 == kScopeRoom && IsOpenRoom(static_cast<DWORD>(wParam))) {
        m_roomWindow->PlayFireworks(static_cast<int>(kind), record->name, sender, record->text);
    }
    return 0;
}

LRESULT CMainFrame::OnGiftNotice(WPARAM wParam, LPARAM lParam)
{
    const PostedEffectRecord posted{WM_GIFT_NOTICE, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    if (!record || !m_roomWindow) return 0;
    const auto winner = static_cast<std::int32_t>(WordAt(record, 0));
    const std::u16string name = FieldText(record + kGiftNoticeName, kGiftNoticeNameBytes);
    const std::u16string prize = FieldText(record + kGiftNoticePrize, kGiftNoticePrizeBytes);
    m_roomWindow->AddBroadcastMessage(0, u"<{image_gift}><font color=#7EB9F3><b>系统提示: </b></font><font "
                                         u"color=#FF0000>恭喜 " +
                                             Esc(name) + u"(" + Num(winner) +
                                             u")</font> <font color=green>开宝箱得到 " + Esc(prize) + u"！</font>");
    return 0;
}

// wParam the broadcast's answer: code, kind, coins, gift coins.
LRESULT CMainFrame::OnBroadcastBanned(WPARAM wParam, LPARAM lParam)
{
    const PostedEffectRecord posted{WM_BROADCAST_BANNED, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record) return 0;
    const std::uint32_t code = WordAt(record, 0);
    switch (code) {
    case kBroadcastBanned: AppendPrivateLine(u"<font color=green>对不起,目前全站 禁止广播!</font>"); return 0;
    case kBalanceTooLow: AppendPrivateLine(GetBalanceTooLowText()); return 0;
    case kServerBusy: AppendPrivateLine(u"<font color=green>对不起,系统忙，请稍候再试。</font>"); return 0;
    case 0: break;
    default: return 0;
    }
    CUserObject* own = SessionOwnUser();
    if (WordAt(record, 4) != kHornKind || !own || CheckUserRight(own->level, 0, kRightKeepBalances, nullptr)) return 0;
    own->money = static_cast<std::int32_t>(WordAt(record, 8));
    own->giftmoney = static_cast<std::int32_t>(WordAt(record, 12));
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
    if (target == own->userid) {
        AppendPrivateLine(u"<font color=green>请不要给自己投票</font>");
        return 0;
    }
    int targetLevel = 0;
    if (CClientRoomObject* room = EffectsRoom()) {
        if (CRefPtr<CUserObject> user = room->GetUser(target)) targetLevel = user->level;
    }
    if (!CheckUserRight(own->level, targetLevel, kRightVote, nullptr)) {
        AppendPrivateLine(u"<font color=green>只能给艺员和代理投票</font>");
        return 0;
    }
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
    const PostedEffectRecord posted{WM_VOTE_RECEIVED, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    CUserObject* own = SessionOwnUser();
    if (!record || !own) return 0;
    const auto voter = static_cast<std::int32_t>(WordAt(record, 4));
    if (static_cast<std::int32_t>(WordAt(record, 8)) != own->userid) return 0;
    std::u16string name;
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
    const PostedEffectRecord posted{WM_DICE_ROLL, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record || !m_roomWindow || !m_roomWindow->GetSafeHwnd()) return 0;
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    if (!chat || !chat->GetSafeHwnd() || chat->m_blockDice) return 0;
    const auto roller = static_cast<std::int32_t>(WordAt(record, 4));
    std::uint16_t dice[2];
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
    const std::size_t at = line.find(u"dice.swf", who.size());
    if (!res || !res->GetFlashPath(folder, kFlashDice) || folder.empty() || at == std::u16string::npos) return 0;
    line.replace(at, 8, folder);
    chat->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

LRESULT CMainFrame::OnGameHint(WPARAM wParam, LPARAM lParam)
{
    const PostedEffectRecord posted{WM_GAME_HINT, wParam, lParam};
    const auto* record = reinterpret_cast<const std::uint8_t*>(wParam);
    if (!record || !m_roomWindow) return 0;
    const std::u16string text = FieldText(record + kGameHintText, kGameHintBytes - kGameHintText);
    const std::u16string line = u"<font color=purple><b> 游戏提示:" + text + u"</b></font>";
    if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendSelfHtml(line);
        chat->AppendMassHtml(line);
    }
    m_roomWindow->AddBroadcastMessage(0, u"<{image_horn}>" + line);
    return 0;
}
