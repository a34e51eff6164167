// The room window's microphones and video: members' microphone changes, the video windows they
// get, the own preview, and the answers to the member's requests to see someone.
#include "room/wnd_main_room.h"

#include "app/config_values.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_window.h"
#include "chat/video_call_text.h"
#include "chat/wnd_user_list.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/user_object.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Rights of the own level over the member asked for: his video on a private microphone, on a
// friend microphone or in friend chat.
constexpr int kRightPrivateMicVideo = 51;
constexpr int kRightFriendMicVideo = 52;
// The media type of a video connection.
constexpr long kVideoMediaType = 2;
// The signal that ends a video connection.
constexpr int kSignalEnd = 2;
// The bits MicKind tests, together 0x701; a status with none of them is exactly the one for which
// MicKind answers 0. Keep the two in step when a microphone kind is added.
constexpr std::uint32_t kStatusMicBits = 0x1 | 0x100 | 0x200 | 0x400;

std::u16string Num(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// The microphone a status word shows: 1 public, 2 private, 3 friend, 4 friend chat, 0 none.
int MicKind(std::uint32_t status)
{
    // The order decides when several bits are set: 0x101 answers 1, not 2. UpdateUserInList picks
    // its icons in the same order, so both paths give a member the same mark.
    if (status & 0x1) return 1;
    if (status & 0x100) return 2;
    if (status & 0x200) return 3;
    if (status & 0x400) return 4;
    return 0;
}

// The media type of a call record: the leading number of its text (bounded by its field), 0 when
// it holds none.
long MediaType(const VideoCallRecord& record)
{
    // One byte longer than the field and zeroed, so a field filled to its last byte still ends in
    // a terminator for strtol.
    char text[sizeof record.action + 1] = {};
    std::memcpy(text, record.action, sizeof record.action);
    // strtol sets errno on overflow but does not clear it on success; an ERANGE left by an earlier
    // call would turn a good number into 0.
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

// The answer's action (1: the request was accepted).
std::uint32_t CallAction(const VideoCallRecord& record) { return record.kind; }

}  // namespace

void CWndMainRoom::AppendVideoLine(const std::u16string& line, int pane)
{
    if (m_chatWindow) m_chatWindow->AppendChatLine(line, GetSafeHwnd(), chatlines::kSystemLine, pane);
}

std::int32_t CWndMainRoom::OwnUserId() const
{
    if (m_ownUser) return m_ownUser->userid;
    CUserObject* own = SessionOwnUser();
    return own ? own->userid : 0;
}

// The new state is read from the room's record, not passed in, so the record must already hold the
// change when this is called. A member whose status or record cannot be had changes nothing here.
void CWndMainRoom::OnMicStateChanged(std::int32_t userId)
{
    if (!m_host || !m_roomObject) return;
    std::uint32_t status = 0;
    if (m_roomObject->QueryUserStatus(userId, &status) != 0) return;
    CRefPtr<CUserObject> user = m_roomObject->GetUser(userId);
    if (!user) return;

    const int kind = MicKind(status);
    std::u16string line;
    switch (kind) {
    case 1: line = UserLinkHtml(userId, user->nickname) + u" <font color=green>上了公麦!</font>"; break;
    case 2: line = UserLinkHtml(userId, user->nickname) + u"<font color=green> 上了私麦!</font>"; break;
    case 3: line = UserLinkHtml(userId, user->nickname) + u" <font color=green>上了好友麦!</font>"; break;
    case 4: line = UserLinkHtml(userId, user->nickname) + u" <font color=green>进入好友聊天状态!</font>"; break;
    default: break;
    }
    // Runs for kind 0 too, which takes the microphone mark off the row although no line is shown
    // for it. Bit 0x2 is passed on separately and does not affect the kind.
    if (m_userList) m_userList->SetUserState(kind, (status & 0x2) ? 1 : 0, userId);
    if (!line.empty()) AppendVideoLine(line, chatlines::kPublicPane);

    const bool own = userId == OwnUserId();
    if (own) {
        CClientMediaManager* media = m_host->MediaManager();
        if (!media) return;
        if (media->CameraOn() && kind == 1) media->RunVideoCapture();
        if (media->MicrophoneSending() && kind == 1) media->RunAudioCapture();
        // Only a status with no microphone bit at all stops the own capture and closes the own
        // window. Moving from the public to a private microphone, 0x1 to 0x100, leaves both as
        // they are.
        if ((status & kStatusMicBits) == 0) {
            if (media->CameraOn() && media->Capture()) media->Capture()->StopCaptureGraph();
            if (media->MicrophoneSending() && media->WaveIn()) media->WaveIn()->Stop();
            media->StopAllSending();
            CloseUserVideo(userId);
        }
        if (m_roomControl.GetSafeHwnd()) {
            if (CWnd* button = m_roomControl.GetDlgItem(CWndRoomControl::kMicButton))
                button->SetWindowText(kind > 0 ? u"     下麦" : u"     上麦");
        }
    } else if (kind != 1) {
        // Only the public microphone keeps another member's window open; for a member without a
        // window the call does nothing.
        CloseUserVideo(userId);
    }
    // The window comes first: when none can be added, no call is requested. The own member gets
    // his window here as well, but is not asked for a call.
    if (kind == 1 && m_videoManager.AddWindow(userId) && !own)
        m_host->RequestVideoCall(static_cast<DWORD>(userId), m_roomId);
}

void CWndMainRoom::OpenVideoWindow()
{
    CClientMediaManager* media = m_host ? m_host->MediaManager() : nullptr;
    const std::int32_t ownId = OwnUserId();
    if (!media || ownId < 1 || m_videoManager.HasUser(ownId)) return;
    if (!m_videoManager.AddWindow(ownId)) {
        // The count is compared only after AddWindow has failed, to tell a full set of windows
        // from another failure.
        const char16_t* text = m_videoManager.CountWindows() >= m_videoManager.AllowedCount()
                                   ? u"您的可用视频窗口数达到上限。"
                                   : u"增加视频窗口出错。";
        MessageBoxW(GetSafeHwnd(), text, g_szAppName, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (media->CameraOn() && media->Capture()) {
        // The graph runs only when the capture could be started.
        if (media->StartVideoCapture()) media->Capture()->RunCaptureGraph();
    }
    if (media->MicrophoneSending() && media->WaveIn()) media->WaveIn()->Start();
}

// Does nothing for a member without a window, so the leave, expel and microphone paths call it
// without asking first. The window goes last, after the media that fed it.
void CWndMainRoom::CloseUserVideo(std::int32_t userId)
{
    CClientMediaManager* media = m_host ? m_host->MediaManager() : nullptr;
    if (userId < 1 || !media || !m_videoManager.HasUser(userId)) return;
    const auto id = static_cast<DWORD>(userId);
    if (userId != OwnUserId()) {
        // The member hears first that the connection ends, then his media is given up.
        m_host->SendVideoCallSignal(id, m_roomId, kSignalEnd);
        media->CancelUserMedia(id);
        media->CloseVideoStream(id);
        media->CloseAudioStream(id);
    } else {
        // For the own member there is nobody to signal, and only the video stream is closed: his
        // audio stream is left alone, so closing the preview does not end it.
        media->CloseVideoStream(id);
    }
    m_videoManager.CloseWindowForUser(userId);
}

void CWndMainRoom::CloseAllVideo()
{
    CClientMediaManager* media = m_host ? m_host->MediaManager() : nullptr;
    if (!media) return;
    std::int32_t ids[CVideoWndManager::kSlotCount] = {};
    // Goes in as the room in the array and comes back as the number of ids filled, which bounds
    // the loop below.
    int count = CVideoWndManager::kSlotCount;
    if (!m_videoManager.GetUserIds(ids, &count)) {
        MessageBoxW(GetSafeHwnd(), u"删除视频窗口出错!", g_szAppName, MB_OK);
        return;
    }
    const std::int32_t ownId = OwnUserId();
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<DWORD>(ids[i]);
        if (ids[i] != ownId) {
            m_host->SendVideoCallSignal(id, m_roomId, kSignalEnd);
            media->CancelUserMedia(id);
        }
        // Reached for the own id too, so unlike CloseUserVideo this ends the own audio stream as
        // well. No window is closed here.
        if (CVideoStreamManager* streams = media->Streams()) streams->RemoveStream(id);
        media->CloseAudioStream(id);
    }
}

void CWndMainRoom::RequestUserVideo(std::int32_t userId)
{
    if (userId < 1 || !m_roomObject || !m_ownUser) return;
    CRefPtr<CUserObject> user = m_roomObject->GetUser(userId);
    if (!user) return;
    std::uint32_t status = 0;
    if (m_roomObject->QueryUserStatus(userId, &status) == 0) {
        // Stays 0 for a member on the public microphone or on none, and then no right is asked
        // for.
        int right = 0;
        switch (MicKind(status)) {
        case 2: right = kRightPrivateMicVideo; break;
        case 3:
        case 4: right = kRightFriendMicVideo; break;
        default: break;
        }
        int value = 0;
        // Both levels go into the check, the own and the asked member's, so the same right may be
        // judged differently from member to member. A value of 0 counts as a refusal.
        if (right != 0 && !(CheckUserRight(m_ownUser->level, user->level, right, &value) && value != 0)) {
            AppendVideoLine(u"<font color=green>你没有权限查看用户视频</font>", chatlines::kPrivatePane);
            return;
        }
    }
    if (userId == m_ownUser->userid) {
        OpenVideoWindow();
        return;
    }
    if (m_videoManager.HasUser(userId)) {
        AppendVideoLine(u"<font color=green>用户视频窗口打开,如长时间没有画面,请先关闭后再重试请求连接.</font>",
                        chatlines::kPrivatePane);
        return;
    }
    // No window is made yet: OnVideoRequestAccepted adds it when the answer arrives, so a request
    // under way takes up no slot.
    if (m_host) m_host->RequestVideoCall(static_cast<DWORD>(userId), m_roomId);
    AppendVideoLine(u"<font color=green>向用户(" + Num(userId) + u")发出视频连接请求,正在等待对方连接...</font>",
                    chatlines::kPrivatePane);
}

void CWndMainRoom::OnVideoRequestAccepted(const VideoCallRecord& record)
{
    CClientMediaManager* media = m_host ? m_host->MediaManager() : nullptr;
    // An answer for another room, with an action other than 1 or a media type other than 2 is
    // dropped without a line. Requiring the media manager also proves m_host is set, which the
    // signal below relies on.
    if (videocall::CallRoomId(record) != m_roomId || CallAction(record) != 1 || MediaType(record) != kVideoMediaType ||
        !media)
        return;
    const std::int32_t callee = videocall::AskedMember(record);
    // A member on the public microphone already has his window from the moment he was asked; one
    // asked through RequestUserVideo gets it here.
    if (!m_videoManager.HasUser(callee) && !m_videoManager.AddWindow(callee)) {
        if (m_videoManager.CountWindows() == m_videoManager.AllowedCount()) {
            AppendVideoLine(u"视频窗口数目达到上限,请关闭部分视频后重试.", chatlines::kPrivatePane);
        } else {
            // The callee has accepted but no window can show him, so he is told that the
            // connection ends.
            m_host->SendVideoCallSignal(static_cast<DWORD>(callee), m_roomId, kSignalEnd);
        }
        return;
    }
    if (m_videoManager.HasUser(callee) && m_ownUser) {
        media->RequestUserMedia(static_cast<DWORD>(callee));
        m_videoManager.StartVideo(callee);
        AppendVideoLine(videocall::CalleeAcceptedLine(callee), chatlines::kPrivatePane);
    }
}

void CWndMainRoom::OnVideoRequestRefused(const VideoCallRecord& record)
{
    const std::int32_t callee = videocall::AskedMember(record);
    // Only a member who already holds a window is handled, as when the window was added before the
    // call was requested. The record's action is not looked at.
    if (videocall::CallRoomId(record) != m_roomId || MediaType(record) != kVideoMediaType ||
        !m_videoManager.HasUser(callee))
        return;
    m_videoManager.CloseWindowForUser(callee);
    // The member may have left the room before his answer came; the line is then made without a
    // nickname.
    CRefPtr<CUserObject> user = m_roomObject ? m_roomObject->GetUser(callee) : CRefPtr<CUserObject>();
    AppendVideoLine(videocall::CalleeRefusedLine(callee, user ? &user->nickname : nullptr), chatlines::kPrivatePane);
}

void CWndMainRoom::RestartLocalVideo()
{
    CWndVideo* window = m_videoManager.FindWindowByUser(OwnUserId());
    if (!window) return;
    // Only the display is replaced: the window keeps its place and its user, so the video manager
    // is not involved.
    window->DestroyDisplay();
    window->BuildDisplay();
}
