// The frame's rights checks and room administration, the handling group "RoomAdministration" of
// the message table (app/frame_messages.h): the chat input's questions, the member actions that
// need a right (kick, blacklist, mute, the microphone for others, managers) and the server's
// answers to them.
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"
#include "shell/frame/posted_record.h"

#include "app/config_values.h"
#include "app/room_connected.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "chat/wnd_user_list.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_dialogs.h"
#include "room/wnd_room_manager.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/session_messages.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace {

using mainframe::PostedRecord;
using mainframe::RecordWord;

// The lines below are page markup for AppendChatLine, not plain text for a message box.
constexpr char16_t kNoRight[] = u"<font color=green>对不起,您没有权限!</font>";
constexpr char16_t kNoPublicChat[] =
    u"<font color=green>【系统】对不起,当前房间禁止公聊,请勾选上悄悄话,与对方私聊!。</font>";
constexpr char16_t kNoPrivateChat[] = u"<font color=green>【系统】对不起,当前房间禁止私聊,请与对方公聊!。</font>";
constexpr char16_t kNoGuestPublicChat[] =
    u"<font color=green>【系统】对不起,只有注册会员才可\"对大家\"公聊！！您可以选定对方昵称与对方说悄悄话。</font>";

// Room flags the chat questions read.
constexpr std::uint32_t kRoomNoPublicChat = 0x0800;
// Tested for public lines, after kRoomNoPublicChat; right 66 lifts it.
constexpr std::uint32_t kRoomNoGuestPublicChat = 0x1000;
constexpr std::uint32_t kRoomNoPrivateChat = 0x4000;

// Asks for a right that concerns no particular member, with 0 as the target level. The right
// counts as held when the lookup succeeds and the value it gives is nonzero; without an own user
// the answer is no.
bool OwnHas(int right)
{
    CUserObject* own = SessionOwnUser();
    int value = 0;
    return own && CheckUserRight(own->level, 0, right, &value) && value != 0;
}

// The own member's right over a member of `targetLevel` (0: no target).
bool OwnHasOver(int targetLevel, int right)
{
    CUserObject* own = SessionOwnUser();
    int value = 0;
    return own && CheckUserRight(own->level, targetLevel, right, &value) && value != 0;
}

// Null while there is no application object; callers then skip the request without a message to
// the user.
CClientInputMsg* Requests() { return g_pClientApp ? g_pClientApp->InputMsg() : nullptr; }

// The room flag that forbids room broadcasts.
constexpr std::uint32_t kRoomNoBroadcast = 0x0400;

// Status bits of a member's microphones.
constexpr std::uint32_t kStatusPublicMic = 0x0001;
constexpr std::uint32_t kStatusSecondMic = 0x0100;
// Two bits in one mask, 0x0200 and 0x0400: OnUiPutOnMic asks the same right for either.
constexpr std::uint32_t kStatusOtherMics = 0x0600;

// The managers' list of the room and the title whose level a new manager gets; a room never
// takes more managers than this, whatever the pack allows.
constexpr std::uint32_t kManagersList = 16000;
// Applied with std::min on the pack's limit: 500 from the pack becomes 300, while 50 stays 50.
constexpr int kManagerLimitCap = 300;

// Kick actions of the kick request.
constexpr std::uint32_t kKickByMenu = 1;
constexpr std::uint32_t kKickSecond = 2;
constexpr std::uint32_t kKickAutoBan = 3;

// Answers of the un-kick request.
constexpr std::uint32_t kAlreadyUnkicked = 0x8009;

// Returned by the kick, ban, blacklist and mute handlers when the right is missing. It has to
// differ from 0, which the member-lists page takes as leave to add its row.
constexpr int kRefused = 2;

constexpr char16_t kAlreadyOnPublicMic[] = u"<font color=green>对方已经在公麦!</font>";
constexpr char16_t kBlacklisted[] = u"<font color=green>[系统]加入黑名单成功！！</font>";
constexpr char16_t kCannotAddManager[] = u"<font color=green>【系统】对不起，你不能添加对方为房间管理员。</font>";
constexpr char16_t kAlreadyManager[] = u"<font color=green>【系统】该用户已在管理员列表,请不要重复加入</font>";
constexpr char16_t kNoBroadcastRight[] = u"<font color=green>对不起，您没有权限发送房间广播!</font>";
constexpr char16_t kBroadcastForbidden[] = u"<font color=green>对不起，本房间的房间广播已被禁止!</font>";
constexpr char16_t kRoomInfoChanged[] = u"<font color=green>房间信息已更改!</font>";
constexpr char16_t kYouAreMuted[] = u"<font color=green>您已被管理员禁言十分钟！</font>";

// The room-property bits whose change the room hears of, in the order of their lines: the line
// when the bit is set, and when it is cleared.
struct FlagLines {
    // A single bit: OnRoomInfoChanged tests it against the old and the new flags.
    std::uint32_t bit;
    const char16_t* set;
    const char16_t* cleared;
};
// Both texts are stored per bit because a set bit does not mean the same thing in each row: 0x2000
// allows something when set, while the other four forbid. A new row belongs where its line should
// appear among the others.
constexpr FlagLines kFlagLines[] = {
    {0x1000, u"<font color=green>管理员禁止了本房间的游客公聊!</font>",
     u"<font color=green>管理员允许了本房间的游客公聊!</font>"},
    {0x2000, u"<font color=green>管理员允许了本房间的宝贝自由上麦!</font>",
     u"<font color=green>管理员禁止了本房间的宝贝自由上麦!</font>"},
    {0x4000, u"<font color=green>管理员禁止了本房间的私聊!</font>",
     u"<font color=green>管理员允许了本房间的私聊!</font>"},
    {0x0800, u"<font color=green>管理员禁止了本房间的公聊!</font>",
     u"<font color=green>管理员允许了本房间的公聊!</font>"},
    {0x0400, u"<font color=green>管理员禁止了本房间的房间广播!</font>",
     u"<font color=green>管理员允许了本房间的房间广播!</font>"},
};

// The kinds of failed room operations that change a member list: kick, mute, blacklist, its
// removal, managers.
constexpr unsigned kListOperations[] = {2, 6, 7, 8, 9};

// The box text of a failed room operation (kind, the server's code); null for none.
const char16_t* OpFailureText(unsigned kind, std::uint32_t code)
{
    // The code matters for kinds 2, 3 and 4 alone; for them an unlisted code gives null, and so no
    // box. The other listed kinds have one text whatever the code. The texts are literals, so the
    // caller frees nothing.
    switch (kind) {
    case 0: return u"对不起,该房间不能进入,请换其它房间!";
    case 1: return u"获取房间公告失败!";
    case 2:
        if (code == 0x8009) return u"踢人失败,对方已不在该房间!";
        if (code == 0x800E) return u"写数据库失败！";
        return nullptr;
    case 3:
        if (code == 0x800F) return u"已经有三人在公麦了!";
        if (code == 0x8028) return u"对不起，您没有上麦权限!";
        return nullptr;
    case 4:
        if (code == 0x8009) return u"抱麦失败,请确保对方在房间!";
        if (code == 0x800F) return u"抱麦失败,已经有三人在公麦了!";
        return nullptr;
    case 5: return u"获取房间用户列表失败!";
    case 6: return u"禁言失败!";
    case 7:
    case 8: return u"操作黑名单失败!";
    case 9: return u"加管理失败!";
    case 10: return u"修改房间属性失败!";
    case 12: return u"获取大礼物消息失败!";
    case 13: return u"获取攻城礼物消息失败!";
    default: return nullptr;
    }
}

// Copying char by char into char16_t is correct here because to_string yields nothing but ASCII
// digits and a minus sign. Ids, codes and the mute time all pass through it.
std::u16string Num(std::int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A member of the room, or null.
CRefPtr<CUserObject> RoomMember(CClientRoomObject* room, std::int32_t id)
{
    // Ids of zero or below are not looked up, and a null room is allowed. The counted pointer
    // holds the member for as long as the caller keeps it.
    return room && id > 0 ? room->GetUser(id) : CRefPtr<CUserObject>();
}

// The member's nickname as page text.
std::u16string EscapedNick(const CUserObject& user) { return EscapeHtmlSpecialCharsCopy(user.nickname); }

// A member's link of the notice lines: the clickable nickname when the member is in the room,
// else the bare id.
std::u16string MemberLink(CClientRoomObject* room, std::int32_t id)
{
    const CRefPtr<CUserObject> user = RoomMember(room, id);
    // A member who has left still gets a readable notice, with the number in place of the link.
    if (!user) return Num(id);
    return UserLinkHtml(id, user->nickname) + u" ";
}

// "<nickname> (id)" as the put-away and microphone reports write a member.
std::u16string NamedId(const CUserObject& user, std::int32_t id)
{
    return u"<font color=#0066CC>" + EscapedNick(user) + u"</font> <font color=black>(" + Num(id) + u")</font>";
}

// Frees a posted record on every way out of its handler.
}  // namespace

const MsgMapEntry* CMainFrame::RoomAdminMessageEntries()
{
    using ThisClass = CMainFrame;
    // Static, so the returned pointer outlives the call; the zero entry marks the end and has to
    // stay last.
    static const MsgMapEntry entries[] = {
        // clang-format off
        // The chat input's questions.
        ON_MESSAGE(WM_UI_CHAT_CMD_7444, OnChatCmd7444)
        ON_MESSAGE(WM_UI_CHAT_CMD_7445, OnChatCmd7445)
        ON_MESSAGE(WM_UI_CHAT_CMD_7446, OnChatCmd7446)
        ON_MESSAGE(WM_UI_RIGHTS_7477, OnRights7477)
        ON_MESSAGE(WM_PUBLIC_CHAT_FORBIDDEN, OnPublicChatForbidden)
        // A manager's actions on members.
        ON_MESSAGE(WM_UI_PUT_ON_MIC, OnUiPutOnMic)
        ON_MESSAGE(WM_UI_KICK_USER, OnUiKickUser)
        ON_MESSAGE(WM_UI_KICK_USER_2, OnUiKickUser2)
        ON_MESSAGE(WM_UI_AUTO_BAN, OnUiAutoBan)
        ON_MESSAGE(WM_UI_BLACKLIST_USER, OnUiBlacklistUser)
        ON_MESSAGE(WM_UI_MUTE_USER, OnUiMuteUser)
        ON_MESSAGE(WM_UI_ADD_MANAGER, OnUiAddManager)
        ON_MESSAGE(WM_ROOM_MGR_7465, OnRoomMgr7465)
        ON_MESSAGE(WM_UI_ROOM_BROADCAST, OnUiRoomBroadcast)
        ON_MESSAGE(WM_RELOAD_USER_MGR_LISTS, OnReloadUserMgrLists)
        // The server's verdicts and reports.
        ON_MESSAGE(WM_ROOM_INFO_CHANGED, OnRoomInfoChanged)
        ON_MESSAGE(WM_ROOM_OP_FAILED, OnRoomOpFailed)
        ON_MESSAGE(WM_MUTED, OnMuted)
        ON_MESSAGE(WM_MUTE_LIFTED, OnMuteLifted)
        ON_MESSAGE(WM_UNMUTE_FAILED, OnUnmuteFailed)
        ON_MESSAGE(WM_KICK_LIFTED, OnKickLifted)
        ON_MESSAGE(WM_UNKICK_RESULT, OnUnkickResult)
        ON_MESSAGE(WM_KICK_MUTE_REPORT, OnKickMuteReport)
        ON_MESSAGE(WM_USER_ACTION_REPORT, OnUserActionReport)
        ON_MESSAGE(WM_USER_ADDED_TO_LIST, OnUserAddedToList)
        // clang-format on
        {0, 0, 0, 0, nullptr},
    };
    return entries;
}

// ---- the chat input's questions ------------------------------------------------------------------

void CMainFrame::AnswerChatRight(WPARAM wParam, int right)
{
    // wParam is the address of a DWORD that belongs to the sender, so it has to stay valid until
    // the handler returns. It is zeroed first and becomes 1 when the right is held. Without a room
    // window or an address nothing is written, so the sender should set its own starting value.
    auto* answer = reinterpret_cast<DWORD*>(wParam);
    if (!m_roomWindow || !answer) return;
    *answer = 0;
    if (OwnHas(right)) {
        *answer = 1;
    } else if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        // The refusal appears in the private pane of the own window; nothing is sent to the room.
        chat->AppendChatLine(kNoRight, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
    }
}

// This handler and the next three differ just in the right they ask about: 7444 asks 7, 7445 asks
// 8, 7446 asks 5 and 7477 asks 9. The answer travels in the DWORD; the message result is 0 either
// way.
LRESULT CMainFrame::OnChatCmd7444(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 7);
    return 0;
}

LRESULT CMainFrame::OnChatCmd7445(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 8);
    return 0;
}

LRESULT CMainFrame::OnChatCmd7446(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 5);
    return 0;
}

LRESULT CMainFrame::OnRights7477(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 9);
    return 0;
}

// Tells the chat input whether a line may be sent, private when lParam is nonzero. The DWORD
// behind wParam becomes 1 when the line is allowed and stays 0 when a refusal is shown.
LRESULT CMainFrame::OnPublicChatForbidden(WPARAM wParam, LPARAM lParam)
{
    auto* answer = reinterpret_cast<DWORD*>(wParam);
    if (!m_roomWindow || !answer) return 0;
    *answer = 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    // Without a room record no flag counts as set, and the line is allowed.
    const std::uint32_t flags = room ? room->flags : 0;
    const bool privateLine = lParam != 0;
    const char16_t* refusal = nullptr;
    // The first match decides the text. With flags 0x1800 and a public line, a member without
    // right 56 gets kNoPublicChat; one with 56 but without 66 passes the first test and gets
    // kNoGuestPublicChat. A private line is held up by 0x4000 alone, unless the member has right
    // 55.
    if (!privateLine && (flags & kRoomNoPublicChat) && !OwnHas(56)) {
        refusal = kNoPublicChat;
    } else if (privateLine && (flags & kRoomNoPrivateChat) && !OwnHas(55)) {
        refusal = kNoPrivateChat;
    } else if (!privateLine && (flags & kRoomNoGuestPublicChat) && !OwnHas(66)) {
        refusal = kNoGuestPublicChat;
    }
    if (!refusal) {
        *answer = 1;
    } else if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendChatLine(refusal, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
    }
    return 0;
}

// ---- a manager's actions on members --------------------------------------------------------------

void CMainFrame::AppendAdminLine(const std::u16string& html, int kind, int pane)
{
    // Without a room window or chat window the line is dropped, so handlers can call this without
    // testing for them.
    if (!m_roomWindow) return;
    if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) chat->AppendChatLine(html, GetSafeHwnd(), kind, pane);
}

void CMainFrame::ShowSkinnedBox(const std::u16string& text)
{
    // DoModal returns when the user closes the box and handles messages meanwhile. Code that goes
    // on after this call has to test m_roomWindow again.
    CWndMessageBox box(this);
    box.SetTexts(text, u"", u"");
    box.DoModal();
}

// Puts a member on the public microphone when wParam is nonzero, or takes him off his microphone
// when it is 0. Nothing changes locally: the handler sends the request, and OnUserActionReport
// writes the line when the server reports the change.
LRESULT CMainFrame::OnUiPutOnMic(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    CUserObject* own = SessionOwnUser();
    const auto targetId = static_cast<std::int32_t>(lParam);
    const CRefPtr<CUserObject> target = RoomMember(room, targetId);
    if (!own || !target) return 0;
    std::uint32_t status = 0;
    // The status is needed before the rights check, because it decides which right is asked for.
    if (room->QueryUserStatus(targetId, &status) != 0) return 0;
    const bool putOn = wParam != 0;
    // A request to take the own user off is dropped here without a line or a message to the
    // server.
    if (!putOn && targetId == own->userid) return 0;
    // Taking off asks for the right that belongs to the microphone held, and the public one is
    // tested first: status 0x0101 asks for right 47, 0x0100 for 48 and 0x0400 for 49. Putting on
    // asks for 46 whatever the status.
    int right = 0;
    if (putOn)
        right = 46;
    else if (status & kStatusPublicMic)
        right = 47;
    else if (status & kStatusSecondMic)
        right = 48;
    else if (status & kStatusOtherMics)
        right = 49;
    if (!OwnHasOver(target->level, right)) {
        AppendAdminLine(kNoRight, chatlines::kChatLine, chatlines::kPrivatePane);
        return 0;
    }
    const std::uint32_t roomId = m_roomWindow->RoomId();
    if (roomId == 0) return 0;
    // Comes after the rights check, so a member without the right sees the refusal and not this
    // notice.
    if (putOn && (status & kStatusPublicMic)) {
        AppendAdminLine(kAlreadyOnPublicMic, chatlines::kChatLine, chatlines::kPrivatePane);
        return 0;
    }
    if (CClientInputMsg* requests = Requests()) requests->SendPutUserOnMic(roomId, targetId, putOn);
    return 0;
}

namespace {

// The two kick commands: the member in the room, the right over the member's level, the request.
LRESULT KickMember(CWndMainRoom* roomWindow, LPARAM lParam, int right, std::uint32_t action,
                   const std::function<void(const char16_t*)>& refuse)
{
    // The result is 0 on the ways out other than a missing right, even when there was no room
    // window or the target had left and nothing was sent. A caller cannot read 0 as proof that a
    // request went out.
    if (!roomWindow) return 0;
    const auto targetId = static_cast<std::int32_t>(lParam);
    const CRefPtr<CUserObject> target = RoomMember(roomWindow->RoomObject(), targetId);
    if (!target) return 0;
    if (!OwnHasOver(target->level, right)) {
        // The caller supplies this function because the line is written by a CMainFrame member,
        // which a free function has no frame to call on. It is used before KickMember returns and
        // not stored.
        refuse(kNoRight);
        return kRefused;
    }
    const std::uint32_t roomId = roomWindow->RoomId();
    if (roomId != 0 && targetId != 0)
        if (CClientInputMsg* requests = Requests()) requests->SendKickUser(roomId, targetId, action);
    return 0;
}

}  // namespace

// The menu's kick asks for right 33 and sends action 1; OnUiKickUser2 asks for right 76 and sends
// action 2. The rest of their way through KickMember is the same.
LRESULT CMainFrame::OnUiKickUser(WPARAM, LPARAM lParam)
{
    return KickMember(m_roomWindow, lParam, 33, kKickByMenu, [this](const char16_t* line) {
        AppendAdminLine(line, chatlines::kChatLine, chatlines::kPrivatePane);
    });
}

LRESULT CMainFrame::OnUiKickUser2(WPARAM, LPARAM lParam)
{
    return KickMember(m_roomWindow, lParam, 76, kKickSecond, [this](const char16_t* line) {
        AppendAdminLine(line, chatlines::kChatLine, chatlines::kPrivatePane);
    });
}

// Unlike the two kicks, this does not need the target to be in the room: the id is enough, and
// right 79 is asked without a target level. The user has to confirm before the request goes out
// with action 3.
LRESULT CMainFrame::OnUiAutoBan(WPARAM, LPARAM lParam)
{
    const auto targetId = static_cast<std::int32_t>(lParam);
    if (!m_roomWindow || targetId <= 0) return 0;
    if (!OwnHas(79)) {
        AppendAdminLine(kNoRight, chatlines::kChatLine, chatlines::kPrivatePane);
        return kRefused;
    }
    // A box, not a page: the nickname goes in as it is.
    std::u16string question;
    if (const CRefPtr<CUserObject> target = RoomMember(m_roomWindow->RoomObject(), targetId))
        question = u"您确定要对用户：" + target->nickname + u"(" + Num(targetId) + u")进行“自动封号”操作！";
    else
        question = u"您确定要对用户：" + Num(targetId) + u"进行“自动封号”操作！";
    // Anything but Yes ends here with 0, the same result as when the request is sent.
    if (MessageBoxW(GetSafeHwnd(), question.c_str(), u"警告", MB_YESNO) != IDYES) return 0;
    // The box ran a loop of its own: the room may have gone meanwhile.
    if (!m_roomWindow) return 0;
    // Read after the box has closed, so the request names the room that is open at that moment.
    const std::uint32_t roomId = m_roomWindow->RoomId();
    if (roomId != 0)
        if (CClientInputMsg* requests = Requests()) requests->SendKickUser(roomId, targetId, kKickAutoBan);
    return 0;
}

// Asks for right 43 over the member's level, sends the request, then writes a private line for the
// user and a line in the public pane. Both appear without waiting for the server; a failure comes
// later through OnRoomOpFailed, which has the member lists reloaded.
LRESULT CMainFrame::OnUiBlacklistUser(WPARAM, LPARAM lParam)
{
    const auto targetId = static_cast<std::int32_t>(lParam);
    if (!m_roomWindow || targetId == 0) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    CUserObject* own = SessionOwnUser();
    const CRefPtr<CUserObject> target = RoomMember(room, targetId);
    if (!own || !target) return 0;
    if (!OwnHasOver(target->level, 43)) {
        // Refused as the kick and the mute are: the member-lists page adds the row only on 0.
        AppendAdminLine(kNoRight, chatlines::kChatLine, chatlines::kPrivatePane);
        return kRefused;
    }
    if (CClientInputMsg* requests = Requests()) requests->SendAddToBlacklist(m_roomWindow->RoomId(), targetId);
    AppendAdminLine(kBlacklisted, 0, chatlines::kPrivatePane);
    // Both nicknames are escaped because they land inside markup; a "<" in a name would otherwise
    // be read as the start of a tag.
    AppendAdminLine(u"<font color=#0066CC>" + EscapedNick(*target) + u"</font> <font color=black>(" + Num(targetId) +
                        u")</font> <font color=green>被管理员</font> <font color=#0066CC>" + EscapedNick(*own) +
                        u"</font> <font color=black>(" + Num(own->userid) +
                        u")</font> <font color=green>关进小黑屋反省，请大家引以为戒，遵守房间纪律。</font>",
                    chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

// Sends the request and writes no line on success. The notice comes from OnMuted when the server's
// record arrives, so a refused mute leaves no false report in the chat.
LRESULT CMainFrame::OnUiMuteUser(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    const auto targetId = static_cast<std::int32_t>(lParam);
    const CRefPtr<CUserObject> target = RoomMember(m_roomWindow->RoomObject(), targetId);
    if (!target) return 0;
    if (!OwnHasOver(target->level, 35)) {
        AppendAdminLine(kNoRight, chatlines::kChatLine, chatlines::kPrivatePane);
        return kRefused;
    }
    if (CClientInputMsg* requests = Requests()) requests->SendMsg1039(m_roomWindow->RoomId(), targetId);
    return 0;
}

// The checks run in a fixed order: the right over the member, whether he is already listed, the
// level and its limit, and last the number of managers. The first that fails ends the handler, so
// the user sees one reason.
LRESULT CMainFrame::OnUiAddManager(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    CUserObject* own = SessionOwnUser();
    const auto targetId = static_cast<std::int32_t>(lParam);
    const CRefPtr<CUserObject> target = RoomMember(room, targetId);
    if (!own || !target) return 0;
    if (!OwnHasOver(target->level, 41)) {
        AppendAdminLine(kCannotAddManager, 0, chatlines::kPrivatePane);
        return 0;
    }
    if (room->IsInManagerList(kManagersList, targetId)) {
        AppendAdminLine(kAlreadyManager, 0, chatlines::kPrivatePane);
        return 0;
    }
    // Read once into a local, so the test for null and both calls below work on the same pointer.
    IResourceMrg* pack = g_pResourceMrg.load();
    int level = 0, limit = 0;
    if (!pack || !pack->GetLevelByTitle(level, u"房间管理员")) return 0;
    // A failed lookup makes the limit 0. A count of 0 already reaches that, so no manager can be
    // added without a known limit.
    if (!pack->GetLevelLimit(limit, level)) limit = 0;
    limit = std::min(limit, kManagerLimitCap);
    // Kept in a local because find and end have to come from the same container, and the iterator
    // is used on the next line.
    const auto lists = room->ManagerLists();
    const auto managers = lists.find(kManagersList);
    const std::size_t count = managers == lists.end() ? 0 : managers->second.size();
    // A room at its limit is full: with a limit of 300, 299 managers let one more in and 300 do
    // not. The cast keeps the comparison signed on both sides.
    if (static_cast<std::int64_t>(count) >= limit) {
        AppendAdminLine(u"<font color=green>【系统】房间管理人数不能超过" + Num(limit) +
                            u"个，请先去掉一些人员。</font>",
                        0, chatlines::kPrivatePane);
        return 0;
    }
    // The request carries the room before the two members, as the manager-list notice does.
    if (CClientInputMsg* requests = Requests())
        requests->SendAddRoomManager(m_roomWindow->RoomId(), static_cast<std::uint32_t>(own->userid),
                                     static_cast<std::uint32_t>(targetId), static_cast<std::uint32_t>(level));
    return 0;
}

// Returns 0 when the request was sent and 1 when it was not, be it for a missing room, user id,
// builder or right 34. No line is shown, so the sender has to act on the result.
LRESULT CMainFrame::OnRoomMgr7465(WPARAM, LPARAM lParam)
{
    CUserObject* own = SessionOwnUser();
    const auto userId = static_cast<std::uint32_t>(lParam);
    if (!own || !m_roomWindow || m_roomWindow->RoomId() == 0 || userId == 0) return 1;
    CClientInputMsg* requests = Requests();
    if (!requests || !OwnHas(34)) return 1;
    requests->SendMsg107D(m_roomWindow->RoomId(), userId);
    return 0;
}

// lParam is the mode of the horn dialog, 1 or 2; other values are ignored. Mode 1 has to pass two
// checks first, mode 2 goes straight to the dialog.
LRESULT CMainFrame::OnUiRoomBroadcast(WPARAM, LPARAM lParam)
{
    if (!m_roomWindow || (lParam != 1 && lParam != 2)) return 0;
    if (lParam == 1) {
        if (!OwnHas(24)) {
            AppendAdminLine(kNoBroadcastRight, chatlines::kChatLine, chatlines::kPrivatePane);
            return 0;
        }
        CClientRoomObject* room = m_roomWindow->RoomObject();
        // Right 24 allows broadcasts in general; right 58 is needed on top of it while the room's
        // 0x0400 flag is set.
        if (room && (room->flags & kRoomNoBroadcast) && !OwnHas(58)) {
            AppendAdminLine(kBroadcastForbidden, chatlines::kSystemLine, chatlines::kPrivatePane);
            return 0;
        }
    }
    CWndHorn& horn = m_roomWindow->HornDialog();
    // Set before DoModal, which does not return until the dialog is closed.
    horn.SetMode(static_cast<int>(lParam));
    horn.DoModal();
    return 0;
}

// Posted, not sent: the reload runs from the message queue after the calling handler has finished,
// and so sees the room record as it is by then.
void CMainFrame::ReloadMemberListsLater() { PostMessageW(GetSafeHwnd(), WM_RELOAD_USER_MGR_LISTS, 0, 0); }

LRESULT CMainFrame::OnReloadUserMgrLists(WPARAM, LPARAM)
{
    // The member-lists page of a running management dialog shows the room record's lists again.
    if (!m_roomWindow) return 0;
    CWndRoomManager* dialog = m_roomWindow->RoomControl().RoomManagerDialog();
    // The dialog object can exist without a window, and so can its page. Both handles are tested
    // before the lists are touched.
    if (!dialog || !dialog->GetSafeHwnd() || !dialog->UserPage().GetSafeHwnd()) return 0;
    dialog->UserPage().ReloadLists();
    return 0;
}

// ---- the server's verdicts and reports ------------------------------------------------------------

LRESULT CMainFrame::OnRoomInfoChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow) return 0;
    // Both parameters are whole flag words. A row is announced when its bit differs between them:
    // from 0x1000 to 0x4000 the difference is 0x5000, which gives the cleared text of the first
    // row and the set text of the third.
    const auto now = static_cast<std::uint32_t>(wParam);
    const auto before = static_cast<std::uint32_t>(lParam);
    AppendAdminLine(kRoomInfoChanged, chatlines::kSystemLine, chatlines::kPublicPane);
    for (const FlagLines& f : kFlagLines) {
        if (((now ^ before) & f.bit) == 0) continue;
        AppendAdminLine((now & f.bit) ? f.set : f.cleared, chatlines::kSystemLine, chatlines::kPublicPane);
    }
    return 0;
}

LRESULT CMainFrame::OnRoomOpFailed(WPARAM wParam, LPARAM lParam)
{
    // The operation sits in the upper half of wParam: 0x00060000 gives kind 6, a failed mute. The
    // lower half is not read here.
    const unsigned kind = HIWORD(static_cast<DWORD>(wParam));
    // A refused kick, mute, blacklist or manager change: the row the member lists added or took
    // away for it goes back to what the room record holds.
    if (std::find(std::begin(kListOperations), std::end(kListOperations), kind) != std::end(kListOperations))
        ReloadMemberListsLater();
    // The inner cast cuts lParam to 32 bits, so that a sign-extended value on a 64-bit build still
    // compares equal to codes such as 0x8009.
    const char16_t* text = OpFailureText(kind, static_cast<std::uint32_t>(static_cast<DWORD>(lParam)));
    // The box depends on the room connection, the reload above does not: the lists are put right
    // even when no text is shown.
    if (text && g_bRoomConnected) ShowPlainBox(text);
    return 0;
}

LRESULT CMainFrame::OnMuted(WPARAM wParam, LPARAM lParam)
{
    // Takes charge of the record before anything can return. The bytes read below are valid until
    // the handler ends.
    const PostedRecord posted{WM_MUTED, wParam, lParam};
    // Done before the checks, so the lists are refreshed even when the record is missing or
    // belongs to another room.
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    CUserObject* own = SessionOwnUser();
    if (!record || !m_roomWindow || !own) return 0;
    // Word 0 is the room, word 1 the manager and word 2 the muted member. OnMuteLifted,
    // OnKickLifted and OnUserActionReport read their records in the same order.
    const auto roomId = static_cast<DWORD>(RecordWord(record, 0));
    const std::int32_t managerId = RecordWord(record, 1);
    const std::int32_t targetId = RecordWord(record, 2);
    if (roomId != m_roomWindow->RoomId()) return 0;
    if (targetId == own->userid) {
        // The mute is kept twice: in the frame's members for this run, and in the user's settings
        // file under a section for this room and user. OnMuteLifted clears m_muted and "fbd"
        // together, so a change to one copy has to be made to the other.
        m_muted = 1;
        m_mutedRoom = roomId;
        m_muteTime = plat_time(nullptr);
        const std::u16string file = chatsend::UserSettingsFile();
        const std::u16string section = chatsend::RoomUserSection(roomId, own->userid);
        WritePrivateProfileStringW(section.c_str(), u"fbd", u"1", file.c_str());
        WritePrivateProfileStringW(section.c_str(), u"fbtime", Num(m_muteTime).c_str(), file.c_str());
        WritePrivateProfileStringW(section.c_str(), u"fbroom", Num(static_cast<std::int32_t>(roomId)).c_str(),
                                   file.c_str());
        AppendAdminLine(kYouAreMuted, chatlines::kSystemLine, chatlines::kPrivatePane);
        return 0;
    }
    // Reached for other members alone: the own user gets a private line and returns above, the
    // rest are announced publicly by their ids.
    AppendAdminLine(u"<font color=green>用户(<font color=black>" + Num(targetId) +
                        u"</font>)被管理员(<font color=black>" + Num(managerId) + u"</font>)设置禁言十分钟!</font>",
                    chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

LRESULT CMainFrame::OnMuteLifted(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_MUTE_LIFTED, wParam, lParam};
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    CUserObject* own = SessionOwnUser();
    if (!record || !m_roomWindow || !own) return 0;
    const auto roomId = static_cast<DWORD>(RecordWord(record, 0));
    const std::int32_t managerId = RecordWord(record, 1);
    const std::int32_t targetId = RecordWord(record, 2);
    if (roomId != m_roomWindow->RoomId()) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    // The own mute is cleared if it was set for this very room; a mute noted for another room
    // stays.
    if (targetId == own->userid && m_mutedRoom == roomId) {
        m_muted = 0;
        const std::u16string section = chatsend::RoomUserSection(roomId, own->userid);
        // Resetting "fbd" marks the mute as over. The time and room entries written by OnMuted are
        // left in the file.
        WritePrivateProfileStringW(section.c_str(), u"fbd", u"0", chatsend::UserSettingsFile().c_str());
    }
    // A manager id of -1 suppresses the notice. It is tested after the own mute has been cleared,
    // so that part takes effect either way.
    if (managerId == -1) return 0;
    AppendAdminLine(u"<font color=green>" + MemberLink(room, managerId) + u"解除了" + MemberLink(room, targetId) +
                        u"的禁言!</font>",
                    chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

LRESULT CMainFrame::OnUnmuteFailed(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_UNMUTE_FAILED, wParam, lParam};
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    if (!record || !m_roomWindow) return 0;
    const std::int32_t code = RecordWord(record, 0);
    // Code 0 shows nothing. Other codes appear in decimal, so 0x8009 reads as 32777. The record is
    // freed after the box has been closed, when the handler returns.
    if (code != 0) ShowSkinnedBox(u" 解禁言失败,错误ID: " + Num(code) + u" 。");
    return 0;
}

// Announces in the public pane that a kick was lifted. The target is written as a bare id, without
// a lookup in the room.
LRESULT CMainFrame::OnKickLifted(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_KICK_LIFTED, wParam, lParam};
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    if (!record || !m_roomWindow) return 0;
    const auto roomId = static_cast<DWORD>(RecordWord(record, 0));
    const std::int32_t managerId = RecordWord(record, 1);
    const std::int32_t targetId = RecordWord(record, 2);
    if (roomId != m_roomWindow->RoomId() || managerId == -1) return 0;
    // No line when either id is 0 or when both are the same member.
    if (managerId == targetId || managerId == 0 || targetId == 0) return 0;
    const std::u16string tabs(7, u'\t');
    // A manager who is in the room is written as a link with his nickname and id; one who is not
    // gets a shorter line with both ids and no link.
    if (const CRefPtr<CUserObject> manager = RoomMember(m_roomWindow->RoomObject(), managerId)) {
        AppendAdminLine(u"<font color=black>(" + Num(targetId) + u")</font>" + tabs +
                            u"   被 <a style='color:#0066CC' href=ormaid://" + Num(managerId) +
                            u" oncontextmenu=getMousePoint('" + Num(managerId) + u"')>" + EscapedNick(*manager) +
                            u"</a> <font color=black>(" + Num(managerId) + u")</font> <font color=#006600>" + tabs +
                            u"   解踢。</font>",
                        chatlines::kSystemLine, chatlines::kPublicPane);
    } else {
        AppendAdminLine(u"<font color=black>(" + Num(targetId) + u")</font> 被<font color=black>(" + Num(managerId) +
                            u")</font>解踢",
                        chatlines::kSystemLine, chatlines::kPublicPane);
    }
    return 0;
}

LRESULT CMainFrame::OnUnkickResult(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_UNKICK_RESULT, wParam, lParam};
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    if (!record || !m_roomWindow) return 0;
    // Made unsigned to compare with kAlreadyUnkicked. That code gets a sentence of its own,
    // another nonzero one is shown as a number: 0x800E reads as 32782. Code 0 ends without a box.
    const auto code = static_cast<std::uint32_t>(RecordWord(record, 0));
    if (code == 0) return 0;
    ShowSkinnedBox(code == kAlreadyUnkicked ? std::u16string(u" 该用户已被解踢 ")
                                            : u" 解踢失败,错误ID: " + Num(static_cast<std::int32_t>(code)) + u" 。");
    return 0;
}

// The two ids come in wParam and lParam themselves, so there is no posted record to free. If
// either member is not in the room, no line is written.
LRESULT CMainFrame::OnKickMuteReport(WPARAM wParam, LPARAM lParam)
{
    if (!m_roomWindow || !m_roomWindow->ChatWindow()) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    const auto memberId = static_cast<std::int32_t>(wParam);
    const auto managerId = static_cast<std::int32_t>(lParam);
    const CRefPtr<CUserObject> member = RoomMember(room, memberId);
    const CRefPtr<CUserObject> manager = RoomMember(room, managerId);
    if (!member || !manager) return 0;
    AppendAdminLine(NamedId(*member, memberId) + u"被管理员 " + NamedId(*manager, managerId) +
                        u" <font color=green>关进小黑屋反省，请大家引以为戒，遵守房间纪律。</font>",
                    chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

// Reports a microphone change made by a manager. The ids are in the record, while the direction is
// in wParam: 0 means the member was taken off, anything else that he was put on.
LRESULT CMainFrame::OnUserActionReport(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_USER_ACTION_REPORT, wParam, lParam};
    const std::uint8_t* record = posted.bytes();
    if (!record || !m_roomWindow || !m_roomWindow->ChatWindow()) return 0;
    const auto roomId = static_cast<DWORD>(RecordWord(record, 0));
    const std::int32_t managerId = RecordWord(record, 1);
    const std::int32_t targetId = RecordWord(record, 2);
    if (roomId != m_roomWindow->RoomId()) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    const CRefPtr<CUserObject> target = RoomMember(room, targetId);
    const CRefPtr<CUserObject> manager = RoomMember(room, managerId);
    // Both nicknames are part of the line, so it is left out when either member cannot be found.
    if (!target || !manager) return 0;
    std::u16string line = NamedId(*target, targetId);
    line += u"<font color=green>被管理员</font> " + NamedId(*manager, managerId);
    line += wParam == 0 ? u" <font color=green>抱下麦。</font>" : u" <font color=green>抱上麦。</font>";
    AppendAdminLine(line, chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}

// Reports that a member was added to or removed from one of the room's lists. It repaints the user
// list first, then builds one public line from the two names and the list's name.
LRESULT CMainFrame::OnUserAddedToList(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_USER_ADDED_TO_LIST, wParam, lParam};
    ReloadMemberListsLater();
    const std::uint8_t* record = posted.bytes();
    CUserObject* own = SessionOwnUser();
    if (!record || !m_roomWindow || !own) return 0;
    // Word 0 is the operation, 0 for removal and 1 for addition. Words 2, 3 and 4 are the acting
    // member, the target and the level; word 1 is not used.
    const std::int32_t operation = RecordWord(record, 0);
    const std::int32_t actingId = RecordWord(record, 2);
    const std::int32_t targetId = RecordWord(record, 3);
    const std::int32_t level = RecordWord(record, 4);
    if (CWndUserList* list = m_roomWindow->UserList()) {
        list->AllList().Invalidate();
        list->ManagersList().Invalidate();
        list->UpdateTabCaptions();
    }
    IResourceMrg* pack = g_pResourceMrg.load();
    std::u16string listName;
    // The level's name stands for the list in the text, so without it there is no line. The
    // repaint above has already been done by then.
    if (!pack || !pack->GetLevelName(listName, level)) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    // Writes the own user as a red "您", a member in the room as a link and anyone else as a red
    // id. It captures locals by reference and so must not outlive this call.
    auto name = [&](std::int32_t id) -> std::u16string {
        if (id == own->userid) return u"<font color=red>您</font>";
        if (const CRefPtr<CUserObject> user = RoomMember(room, id))
            return u"<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>" +
                   EscapedNick(*user) + u"</a>";
        return u"<font color=red>" + Num(id) + u"</font>";
    };
    // "用户" goes in front of another member's name; before the "您" of the own user it is left out.
    const std::u16string prefix = actingId != own->userid ? u"用户" : u"";
    const std::u16string listText = EscapeHtmlSpecialCharsCopy(listName);
    std::u16string line;
    if (operation == 0) {
        // When the own user loses the level, its entry also leaves the combo of his info dialog,
        // provided that dialog has a window.
        if (targetId == own->userid && m_roomWindow->SetMyInfoDialog().GetSafeHwnd())
            m_roomWindow->SetMyInfoDialog().RemoveComboEntry(level);
        line = u"<font color=green>" + prefix + name(actingId) + u"把" + name(targetId) + u"从" + listText +
               u"列表中删除。</font>";
    } else if (operation == 1) {
        line = u"<font color=green>" + prefix + name(actingId) + u"把" + name(targetId) + u"添加到" + listText +
               u"列表中。</font>";
    }
    // An operation other than 0 or 1 leaves the text empty, and no blank line is added to the
    // chat.
    if (!line.empty()) AppendAdminLine(line, chatlines::kSystemLine, chatlines::kPublicPane);
    return 0;
}
