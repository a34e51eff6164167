// The room window's members arriving and leaving: their rows in the user list, the entry, leave
// and expel lines, and the target of the room's actions.
#include "room/wnd_main_room.h"

#include "app/config_values.h"
#include "chat/chat_input_bar.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_window.h"
#include "chat/wnd_user_list.h"
#include "platform/base/text.h"
#include "room/wnd_props_package.h"
#include "room/wnd_room_present.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <string>

namespace {

// Right 63: the member's level announces its leaving.
constexpr int kRightLeaveLine = 63;
constexpr char16_t kExpelText[] = u"驱逐出本房间，请大家引以为戒，遵守房间纪律。";
constexpr char16_t kAdvertising[] = u"(发违规广告)";

std::u16string Num(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// The chat input's switch that blocks the enter and leave notices of other members.
bool EnterLeaveBlocked() { return g_clientSettings.pref17658 != 0; }

// A bare id as a link, for a member the room no longer knows.
std::u16string IdLink(std::int32_t id, const char16_t* lead, const char16_t* tail)
{
    return u"<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>" + lead + Num(id) +
           tail + u"</a>";
}

// The line of a member expelled by a manager; `extra` follows the text inside its colour.
std::u16string ExpelLine(std::int32_t userId, const CUserObject* user, std::int32_t managerId,
                         const CUserObject* manager, const std::u16string& extra)
{
    if (user && manager) {
        return UserLinkHtml(userId, user->nickname) + u" <font color=black>(" + Num(userId) + u")</font> 被管理员 " +
               UserLinkHtml(managerId, manager->nickname) + u" <font color=black>(" + Num(managerId) +
               u")</font> <font color=#006600>" + kExpelText + extra + u"</font>";
    }
    return IdLink(userId, u" ", u"") + u" 被管理员( " + IdLink(managerId, u"", u"") + u") <font color=#006600>" +
           kExpelText + extra + u"</font>";
}

}  // namespace

void CWndMainRoom::OnUserEnterRoom(std::int32_t userId)
{
    if (!m_roomObject) return;
    CRefPtr<CUserObject> user = m_roomObject->GetUser(userId);
    if (!user) return;
    UpdateUserInList(0, user);
    if (m_chatWindow) m_chatWindow->ShowUserEnter(user.Get());
}

void CWndMainRoom::UpdateUserInList(std::uint32_t status, CRefPtr<CUserObject> user)
{
    if (!m_userList || !user) return;
    // A member on the public microphone is shown at once, and asked for his video unless he is
    // the member himself.
    if ((status & 0x1) && m_videoManager.AddWindow(user->userid) && user->userid != OwnUserId() && m_host)
        m_host->RequestVideoCall(static_cast<DWORD>(user->userid), m_roomId);
    int icon = 0;
    if (status & 0x1)
        icon = 1;
    else if (status & 0x100)
        icon = 2;
    else if (status & 0x200)
        icon = 3;
    else if (status & 0x400)
        icon = 4;
    m_userList->AddUser(user, icon, (status & 0x2) ? 1 : 0);
}

void CWndMainRoom::OnUserLeaveRoom(std::int32_t userId, std::int32_t managerId, const CUserObject* departed)
{
    if (!m_roomObject) return;
    CRefPtr<CUserObject> known = m_roomObject->GetUser(userId);
    // An ordinary departure reaches the window after the room record has let the member go; the
    // record he left with says who he was, so a member who entered hidden leaves unannounced.
    const CUserObject* user = known ? known.Get() : (departed && departed->userid == userId ? departed : nullptr);
    std::u16string line;
    if (managerId != 0 && managerId != userId) {
        // An expel line is always shown: no right and no block setting applies to it.
        CRefPtr<CUserObject> manager = m_roomObject->GetUser(managerId);
        line = ExpelLine(userId, user, managerId, manager.Get(), u"");
    } else if (user) {
        int value = 0;
        const bool announces = CheckUserRight(user->level, 0, kRightLeaveLine, &value);
        if (announces && user->ishide == 0 && !EnterLeaveBlocked()) {
            line = UserLinkHtml(userId, user->nickname, u" ") + u"<font color=black>(" + Num(userId) +
                   u")</font><font color=#006600>走啦......</font>";
        }
    } else if (!EnterLeaveBlocked()) {
        line = u"<a style='color:black' href=ormaid://" + Num(userId) + u" oncontextmenu=getMousePoint('" +
               Num(userId) + u"')> " + Num(userId) + u" </a><font color=#006600>走啦......</font>";
    }
    if (!line.empty() && m_chatWindow)
        m_chatWindow->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPublicPane);
    RemoveUserEverywhere(userId);
    CloseUserVideo(userId);
}

void CWndMainRoom::OnUserKickedForAds(std::int32_t userId, std::int32_t managerId)
{
    if (!m_roomObject) return;
    CRefPtr<CUserObject> user = m_roomObject->GetUser(userId);
    CRefPtr<CUserObject> manager = m_roomObject->GetUser(managerId);
    if (managerId != 0 && managerId != userId && m_chatWindow) {
        m_chatWindow->AppendChatLine(ExpelLine(userId, user.Get(), managerId, manager.Get(), kAdvertising),
                                     GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPublicPane);
    }
    RemoveUserEverywhere(userId);
    CloseUserVideo(userId);
}

void CWndMainRoom::RemoveUserEverywhere(std::int32_t userId)
{
    if (m_chatWindow)
        if (IChatInputBar* bar = m_chatWindow->GetInputBar()) bar->RemoveChatTarget(userId);
    if (m_userList) m_userList->RemoveUser(userId);
    if (m_giftWindow) m_giftWindow->RemoveRecentReceiver(userId);
    if (m_propsWindow) m_propsWindow->RemoveRecentReceiver(userId);
}

void CWndMainRoom::SetTargetUser(std::int32_t userId)
{
    if (userId == 0 || !m_roomObject) return;
    char16_t name[256] = {};
    if (m_roomObject->GetUserNickName(userId, name, 256) != 0) return;
    m_targetNickname = name;
    if (m_targetNickname.empty()) return;
    m_targetUserId = userId;
    if (m_chatWindow) m_chatWindow->SetChatTarget(userId, m_targetNickname);
    if (m_giftWindow) m_giftWindow->AddRecentReceiver(userId, m_targetNickname);
    if (m_propsWindow) m_propsWindow->AddRecentReceiver(userId, m_targetNickname);
}
