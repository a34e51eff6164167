// The room window's room events that are neither arrivals nor video: a member's changed data, the
// room's title, the siege and banner announcements and the shake.
#include "room/wnd_main_room.h"

#include "app/config_values.h"
#include "chat/chat_lines.h"
#include "chat/chat_output_view.h"
#include "chat/chat_window.h"
#include "chat/wnd_user_list.h"
#include "foundation/util/net_utils.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "room/room_notices.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <string>

namespace {

// Right 10: the own level may shake a member; its value travels with the shake.
constexpr int kRightShake = 10;
// Seconds that must pass between two shakes.
constexpr std::int64_t kShakeSpacing = 10;
constexpr std::uint32_t kShakeKind = 0;

// The lambda captures nothing and loads the resource manager on each call. With no manager loaded
// it answers false, so the formatters using it must cope with a line that has no template.
roomnotices::RoomLineSource RoomLines()
{
    return [](std::u16string& out, const TokenMap& tokens, int which) {
        IResourceMrg* res = g_pResourceMrg.load();
        return res && res->GetRoomLineTemplate(out, tokens, which);
    };
}

}  // namespace

// The row is not edited in place: it is removed and made again by UpdateUserInList, which picks
// the icon from the status bits. That call does more than the row: with bit 0x1 set it also adds a
// video window and may request the member's video.
void CWndMainRoom::OnUserInfoChanged(std::int32_t userId)
{
    if (!m_roomObject) return;
    CRefPtr<CUserObject> user = m_roomObject->GetUser(userId);
    const std::uint32_t status = m_roomObject->GetUserStatus(userId);
    // Tested before the removal, so a member the room does not know keeps the row he has.
    if (!user) return;
    if (m_userList) m_userList->RemoveUser(userId);
    UpdateUserInList(status, user);
}

// m_titleControl only tells whether the control was taken; the control itself is looked up by its
// id on each call.
void CWndMainRoom::UpdateRoomTitle()
{
    if (!m_titleControl || !m_roomObject) return;
    if (CWnd* title = GetDlgItem(kTitleControl)) title->SetWindowText(m_roomObject->name.c_str());
}

void CWndMainRoom::ShowBannerMessage(const std::uint8_t* record)
{
    if (!record) return;
    const std::u16string line = roomnotices::BannerHtml(GetModuleDirectory(), roomnotices::BannerText(record));
    if (!m_bannerView || !m_bannerView->GetSafeHwnd()) return;
    // Cleared first, so a new announcement replaces the one before it instead of queuing behind
    // it.
    m_bannerView->ClearLines();
    m_bannerView->AppendLine(line);
}

void CWndMainRoom::ShowSiegeBanner(const std::uint8_t* record)
{
    if (!record) return;
    const NoticeEntry entry = roomnotices::SiegeEntry(record);
    const std::u16string text = roomnotices::FormatSiegeText(&entry, plat_time(nullptr), RoomLines());
    if (m_siegeView && m_siegeView->GetSafeHwnd()) {
        m_siegeView->ClearLines();
        m_siegeView->AppendLine(roomnotices::SiegeBarHtml(GetModuleDirectory(), text));
    }
    // Outside the view's test: the broadcast line is added even when the siege view has no window.
    if (roomnotices::SiegeWantsBroadcast(record))
        AddBroadcastMessage(0, roomnotices::FormatSiegeBroadcast(&entry, RoomLines()));
}

void CWndMainRoom::SendShake()
{
    if (m_targetUserId <= 0) {
        AppendVideoLine(u"<font color=green>请选择您要震动的对方用户！</font>", chatlines::kPrivatePane);
        return;
    }
    if (!m_ownUser) return;
    const std::int64_t now = plat_time(nullptr);
    // A clock set back since the last shake counts as too soon as well.
    const std::int64_t since = now - m_lastShakeTime;
    // The bound itself is refused: after a shake at 1000, 1010 gives 10 and is too soon, while
    // 1011 passes. The last time starts at 0, so the first shake passes under any ordinary clock.
    if (since <= kShakeSpacing) {
        AppendVideoLine(u"<font color=green>请勿频繁发送震动，请十秒后再试！</font>", chatlines::kPrivatePane);
        return;
    }
    int value = 0;
    // A right held with value 0 counts as not held. Any other value goes out as decimal text in
    // shortText.
    if (!CheckUserRight(m_ownUser->level, 0, kRightShake, &value) || value == 0) {
        AppendVideoLine(u"<font color=green>对不起，您没有权限！</font>", chatlines::kPrivatePane);
        return;
    }
    RoomEffectFields fields;
    fields.roomId = m_roomObject ? m_roomObject->roomid : m_roomId;
    fields.ownId = static_cast<std::uint32_t>(m_ownUser->userid);
    fields.ownNickname = m_ownUser->nickname;
    fields.targetId = static_cast<std::uint32_t>(m_targetUserId);
    fields.shortText = plat::Utf8ToUtf16(std::to_string(value));
    fields.count = 1;
    fields.kind = kShakeKind;
    fields.siteWide = 0;
    if (CClientInputMsg* requests = g_pClientApp ? g_pClientApp->InputMsg() : nullptr)
        requests->SendEffect(BuildRoomEffect(fields));
    // Noted only after every check has passed, so a refused try does not lengthen the wait.
    m_lastShakeTime = now;
}
