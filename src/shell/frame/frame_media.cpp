// The frame's microphone, video-call and media-settings messages, the handling group
// "MediaAndCalls" of the message table.
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "chat/vcx_link.h"
#include "chat/video_call_rule.h"
#include "chat/video_call_text.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "media/audio/audio_manager.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Kinds of a video-call record: they go out as the third argument of SendVideoCallInvite, and
// OnVideoCallRequest branches on the same values in record->kind.
constexpr int kActionRequest = 1;
constexpr int kActionEndSending = 3;
// A kind 3 record stops our sending when videocall::ActionCode reads this code from it; with
// another code OnVideoCallRequest does nothing.
constexpr int kStopSendingCode = 2;
// Ample for an int: the longest, -2147483648, needs 12 bytes with its closing zero, so snprintf
// does not cut the text.
constexpr std::size_t kActionTextBytes = 51;
// The bits of a member's status word that mean he holds a microphone of any kind.
constexpr std::uint32_t kMicStatusBits = 0x1 | 0x100 | 0x200 | 0x400;

CClientApplication* Session() { return g_pClientApp; }
// Null while there is no application object, so callers test the result before sending.
CClientInputMsg* Builder() { return g_pClientApp ? g_pClientApp->InputMsg() : nullptr; }
// The session's room record, null when the application, its room manager or the room is absent. It
// is reached apart from m_roomWindow, so a handler that needs both tests both.
CClientRoomObject* SessionRoom()
{
    CClientApplication* session = Session();
    return session && session->RoomManager() ? session->RoomManager()->Room() : nullptr;
}

std::string ActionText(int code)
{
    char text[kActionTextBytes];
    std::snprintf(text, sizeof text, "%d", code);
    return text;
}

// Frees the posted record once the handler is done with it, whatever path it leaves by.
struct PostedRecord {
    // Both parameters are kept because the destructor hands them back to FreeFrameMessageRecord.
    // Do not copy this struct: each copy would free the same record again.
    WPARAM wParam;
    LPARAM lParam;
    ~PostedRecord() { mainframe::FreeFrameMessageRecord(WM_VIDEO_CALL_REQUEST, wParam, lParam); }
    VideoCallRecord* get() const { return reinterpret_cast<VideoCallRecord*>(lParam); }
};

}  // namespace

const MsgMapEntry* CMainFrame::MediaMessageEntries()
{
    using ThisClass = CMainFrame;
    // Static, so the returned pointer stays valid after the call. The zero entry closes the list
    // and has to stay last.
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_VIDEO_CALL_REQUEST, OnVideoCallRequest)
        ON_MESSAGE(WM_VIDEO_CALL_ACCEPT, OnVideoCallAccept)
        ON_MESSAGE(WM_MIC_STATE_CHANGED, OnMicStateChanged)
        ON_MESSAGE(WM_MEDIA_SERVERS_CHANGED, OnMediaServersChanged)
        ON_MESSAGE(WM_MEDIASET_VIDEO_DEVICE, OnMediaSetVideoDevice)
        ON_MESSAGE(WM_MEDIASET_PLAYBACK, OnMediaSetPlayback)
        ON_MESSAGE(WM_MEDIASET_CLOSED, OnMediaSetClosed)
        ON_MESSAGE(WM_CHAT_INPUT_7457, OnChatInput7457)
        ON_MESSAGE(WM_CHAT_INPUT_7458, OnChatInput7458)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// Sends a kind 1 invite with the text "2". Nothing goes out for id 0, for the own id, or without
// an own user or a message builder. The cast compares the DWORD id as a signed 32-bit number.
void CMainFrame::RequestVideoCall(DWORD targetId, DWORD extra)
{
    CUserObject* own = SessionOwnUser();
    if (targetId == 0 || !own || static_cast<std::int32_t>(targetId) == own->userid || !Builder()) return;
    Builder()->SendVideoCallInvite(extra, targetId, kActionRequest, ActionText(2));
}

// Same guards as RequestVideoCall, but the record is of kind 3 and its text is the caller's code.
// Code 2 travels as "2", the value at which OnVideoCallRequest makes the receiving side stop
// sending.
void CMainFrame::SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode)
{
    CUserObject* own = SessionOwnUser();
    if (targetId == 0 || !own || static_cast<std::int32_t>(targetId) == own->userid || !Builder()) return;
    Builder()->SendVideoCallInvite(extra, targetId, kActionEndSending, ActionText(actionCode));
}

// False as well when no room window exists, so a handler that got true here may use m_roomWindow
// without another test.
bool CMainFrame::IsOpenRoom(DWORD roomId) const { return m_roomWindow && m_roomWindow->RoomId() == roomId; }

void CMainFrame::AppendPrivateLine(const std::u16string& html)
{
    if (m_roomWindow && m_roomWindow->ChatWindow())
        m_roomWindow->ChatWindow()->AppendChatLine(html, GetSafeHwnd(), chatlines::kSystemLine,
                                                   chatlines::kPrivatePane);
}

// Names the receiver first, then starts the captures. Each capture depends on its own switch: with
// the camera on and the microphone not sending, just the video capture is run.
void CMainFrame::StartSendingTo(DWORD callerId)
{
    if (!m_mediaManager) return;
    m_mediaManager->StartSending(callerId);
    if (m_mediaManager->CameraOn()) m_mediaManager->RunVideoCapture();
    if (m_mediaManager->MicrophoneSending()) m_mediaManager->RunAudioCapture();
}

// wParam tells the direction: 1 is a record from another member, 2 and 3 are answers to a request
// of our own. Other values do nothing, yet the record is still freed.
LRESULT CMainFrame::OnVideoCallRequest(WPARAM wParam, LPARAM lParam)
{
    // Built before the first return, so that each way out frees the record. Nothing called below
    // may keep a pointer to it.
    const PostedRecord posted{wParam, lParam};
    VideoCallRecord* record = posted.get();
    if (!record) return 0;
    CUserObject* own = SessionOwnUser();
    switch (wParam) {
    case 1:
        if (record->kind == kActionRequest) OnIncomingVideoCall(*record);
        // An end-of-sending record counts when it is addressed to the own user and its code is 2.
        // It then ends the sending to that one sender.
        if (record->kind == kActionEndSending && own && static_cast<std::int32_t>(record->target) == own->userid &&
            m_mediaManager && videocall::ActionCode(*record) == kStopSendingCode)
            m_mediaManager->StopSending(record->sender);
        break;
    case 2:
    case 3: {
        if (!own || !m_roomWindow) break;
        // The classifier gets the own id and the open room's id along with the answer. A result
        // that is neither Accepted nor Refused falls through without effect.
        const videocall::OwnRequestAnswer answer =
            videocall::ClassifyOwnRequestAnswer(wParam, *record, own->userid, m_roomWindow->RoomId());
        if (answer == videocall::OwnRequestAnswer::Accepted) m_roomWindow->OnVideoRequestAccepted(*record);
        if (answer == videocall::OwnRequestAnswer::Refused) m_roomWindow->OnVideoRequestRefused(*record);
        break;
    }
    default: break;
    }
    return 0;
}

// Decides on a call addressed to the own user: refuse it, show an invitation line, or accept it at
// once. The record comes by non-const reference because the accept path rewrites its text before
// sending it back. A caller who is not in the room gets no answer.
void CMainFrame::OnIncomingVideoCall(VideoCallRecord& record)
{
    CUserObject* own = SessionOwnUser();
    CClientRoomObject* room = SessionRoom();
    CClientInputMsg* builder = Builder();
    if (!m_roomWindow || !own || !builder || !room) return;
    if (static_cast<std::int32_t>(record.target) != own->userid) return;
    CRefPtr<CUserObject> caller = room->GetUser(static_cast<std::int32_t>(record.sender));
    if (!caller) return;
    std::uint32_t status = 0;
    // QueryUserStatus returns 0 on success. The flag lets Decide tell a failed lookup from a
    // member whose status really is 0.
    const bool known = room->QueryUserStatus(own->userid, &status) == 0;
    switch (videocall::Decide(known, status, caller->level, own->level)) {
    case videocall::Answer::Refuse: builder->SendVideoCallRefuse(record); return;
    case videocall::Answer::Invite: {
        std::u16string line;
        // A request whose texts cannot travel in a link is answered at once rather than left
        // without a way to answer it.
        if (!videocall::BuildInvitationLine(record, caller->nickname, static_cast<std::int32_t>(record.sender), line)) {
            builder->SendVideoCallRefuse(record);
            return;
        }
        // No answer goes to the caller on this path; the line is what the user replies through.
        AppendPrivateLine(line);
        return;
    }
    case videocall::Answer::Accept: {
        const MediaServerPair& video = room->VideoServers();
        // Has to come before SendVideoCallAccept, which sends this same record. The host and port
        // are those of the room's video server for the own nettype; if the rewrite fails, the
        // caller is refused instead of left waiting.
        if (!videocall::RewriteAcceptText(record, video.HostFor(own->nettype), video.PortFor(own->nettype))) {
            builder->SendVideoCallRefuse(record);
            return;
        }
        builder->SendVideoCallAccept(record);
        StartSendingTo(record.sender);
        return;
    }
    }
}

// The user's reply to a call: wParam 0 accepts, anything else refuses. The result is 0 for an
// accepted call and 1 for a refusal or when nothing could be sent.
LRESULT CMainFrame::OnVideoCallAccept(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const VideoCallRecord*>(lParam);
    CClientInputMsg* builder = Builder();
    if (!record || !builder) return 1;
    if (wParam != 0) {
        builder->SendVideoCallRefuse(*record);
        return 1;
    }
    builder->SendVideoCallAccept(*record);
    if (m_mediaManager) {
        StartSendingTo(record->sender);
        AppendPrivateLine(videocall::AcceptedLine(static_cast<std::int32_t>(record->sender)));
    }
    return 0;
}

// wParam is the room and lParam the member. News of another room, or an id of zero or below, is
// dropped.
LRESULT CMainFrame::OnMicStateChanged(WPARAM wParam, LPARAM lParam)
{
    if (!IsOpenRoom(static_cast<DWORD>(wParam)) || static_cast<std::int32_t>(lParam) <= 0) return 0;
    m_roomWindow->OnMicStateChanged(static_cast<std::int32_t>(lParam));
    return 0;
}

LRESULT CMainFrame::OnMediaServersChanged(WPARAM wParam, LPARAM)
{
    CClientRoomObject* room = SessionRoom();
    CUserObject* own = SessionOwnUser();
    if (!IsOpenRoom(static_cast<DWORD>(wParam)) || !room || !own || !m_mediaManager) return 0;
    // The server pairs are read for nettype 0 and 1; with another value the addresses set earlier
    // stay in force.
    if (own->nettype != 0 && own->nettype != 1) return 0;
    const MediaServerPair& video = room->VideoServers();
    const MediaServerPair& audio = room->AudioServers();
    // The address is stored first and applied after that, and applied just when a transport
    // already exists. Video and audio are handled separately, so one may be running without the
    // other.
    m_mediaManager->SetVideoServer(video.HostFor(own->nettype).c_str(), static_cast<WORD>(video.PortFor(own->nettype)));
    if (m_mediaManager->VideoTransport()) m_mediaManager->ApplyVideoServer();
    m_mediaManager->SetAudioServer(audio.HostFor(own->nettype).c_str(), static_cast<WORD>(audio.PortFor(own->nettype)));
    if (m_mediaManager->AudioTransport()) m_mediaManager->ApplyAudioServer();
    return 0;
}

// With wParam set this opens the video window and ignores lParam. With wParam 0, lParam is the
// device number, and it is selected before the local video restarts so that the restart picks it
// up.
LRESULT CMainFrame::OnMediaSetVideoDevice(WPARAM wParam, LPARAM lParam)
{
    if (!m_mediaManager || !m_roomWindow) return 0;
    if (wParam != 0) {
        m_roomWindow->OpenVideoWindow();
        return 0;
    }
    m_mediaManager->SelectVideoDevice(static_cast<int>(lParam));
    m_roomWindow->RestartLocalVideo();
    return 0;
}

LRESULT CMainFrame::OnMediaSetPlayback(WPARAM, LPARAM lParam)
{
    if (!m_mediaManager || !m_roomWindow) return 0;
    CAudioManager* audio = m_mediaManager->Audio();
    const bool mute = lParam != 0;
    // Every slot, the floating ones too: a member shown beyond the allowed count is heard as well.
    CVideoWndManager& windows = m_roomWindow->VideoManager();
    for (int i = 0; i < CVideoWndManager::kSlotCount; ++i) {
        const CVideoWndManager::Slot slot = windows.SlotAt(i);
        // An empty slot, or a window with no member in it, has no playback to change.
        if (!slot.window || slot.userId == 0) continue;
        CWnd* box = slot.window->GetDlgItem(CWndVideo::kMuteBox);
        if (!box) break;
        if (audio) {
            if (mute)
                audio->MuteUserPlayback(static_cast<DWORD>(slot.userId));
            else
                audio->ResumeUserPlayback(static_cast<DWORD>(slot.userId));
        }
        // BM_SETCHECK changes the mark without a BN_CLICKED notice, so the playback has to be
        // switched by the calls above. The mark is set even when there is no audio manager.
        box->SendMessage(BM_SETCHECK, mute ? BST_CHECKED : BST_UNCHECKED, 0);
        if (mute) slot.window->SetLevel(0);
    }
    return 0;
}

// Brings the microphone in line with the stored setting: the switch is set first, then a running
// capture is stopped, or one is started for a member who holds a microphone.
LRESULT CMainFrame::OnMediaSetClosed(WPARAM, LPARAM)
{
    if (!m_mediaManager) return 0;
    const bool speaking = g_clientSettings.ownAudioSending != 0;
    m_mediaManager->SetMicrophoneSending(speaking);
    // Taking a microphone starts the capture only for a member who is not muted: one who lets
    // his microphone speak while he already holds one is heard from now on, and one who mutes it
    // records nothing more.
    CWaveInCapture* capture = m_mediaManager->WaveIn();
    if (!speaking) {
        if (capture && capture->IsRunning()) capture->Stop();
        return 0;
    }
    CUserObject* own = SessionOwnUser();
    CClientRoomObject* room = SessionRoom();
    std::uint32_t status = 0;
    // Any one microphone bit is enough: status 0x0200 masked with 0x0701 leaves 0x0200 and starts
    // the capture, while 0x0002 leaves 0 and does not. A failed status lookup starts nothing.
    if (own && room && room->QueryUserStatus(own->userid, &status) == 0 && (status & kMicStatusBits) != 0)
        m_mediaManager->RunAudioCapture();
    return 0;
}

// Passes the current setting to the media manager; a nonzero value mutes incoming audio. Without a
// manager nothing is changed.
LRESULT CMainFrame::OnChatInput7457(WPARAM, LPARAM)
{
    if (m_mediaManager) m_mediaManager->SetIncomingAudioMuted(g_clientSettings.muteIncomingAudio != 0);
    return 0;
}

LRESULT CMainFrame::OnChatInput7458(WPARAM, LPARAM)
{
    if (m_mediaManager) m_mediaManager->SetIncomingVideoOff(g_clientSettings.dropIncomingVideo != 0);
    return 0;
}
