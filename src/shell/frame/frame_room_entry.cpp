// The main frame's room entry, the handling group "RoomEntry" of the message table: the password
// check, the wait window, the room connection with its login, acceptance, refusals, loss and
// silent re-establishment, the server's notices of a member leaving, and leaving the room.
#include "shell/frame/main_frame.h"
#include "shell/frame/posted_record.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/hardware_id.h"
#include "app/room_connected.h"
#include "chat/chat_window.h"
#include "lobby/wnd_wait_join_room.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/msgbox.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "room/wnd_media_set.h"
#include "room/wnd_message_box.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_passwd.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/user_object.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr UINT kWaitWindowId = 1221;
constexpr DWORD kWaitWindowStyle = 0x90000000;  // WS_POPUP | WS_VISIBLE
// Thirty seconds for a silent reconnection. OnRoomConnectLost starts this timer; a new greeting in
// OnNetConnectResult stops it, otherwise OnReconnectTimeout gives the room up.
constexpr UINT kReconnectTimeoutMs = 30000;
constexpr UINT_PTR kRoomWindowRefreshTimer = 20005;
constexpr UINT kRoomWindowRefreshMs = 500;
constexpr int kRightSkipRoomPassword = 27;

// The room session's connection states and room stages.
constexpr std::uint32_t kStateIdle = 1;
// ConnectRoomServer sets Connecting, a successful connect result sets Greeted, and a loss with the
// room open sets Reconnecting, from which a new greeting leads back to Greeted and a timeout to
// Idle.
constexpr std::uint32_t kStateConnecting = 2;
constexpr std::uint32_t kStateGreeted = 4;
constexpr std::uint32_t kStateReconnecting = 5;
constexpr std::uint32_t kStageNone = 0;
// The stage follows the entry into the room, separately from the connection: OnRoomConnectLost
// reads it to tell an entry cut short, which needs a message, from one already refused.
constexpr std::uint32_t kStageEntering = 1;
constexpr std::uint32_t kStageEntered = 2;
constexpr std::uint32_t kStageRefused = 4;

// Microphone flags of the own state, by kind.
constexpr DWORD kMicFlags[] = {0x0001, 0x0100, 0x0200, 0x0400, 0};

// Reasons of a room notice for the own user.
enum NoticeReason : DWORD {
    kReasonKicked = 1,
    kReasonEnded2 = 2,
    // The meaning depends on whom the notice names: for the own user it ends the process, for
    // another member it is reported as a kick for advertising.
    kReasonEnded3 = 3,
    kReasonDropped = 4,
    kReasonElsewhere = 5,
    kReasonRoomClosed = 6,
};

// These accessors read g_pClientApp anew on each call and give null while there is no application
// object, so callers test the result before using it.
CClientApplication* Session() { return g_pClientApp; }
CClientInputMsg* Builder() { return g_pClientApp ? g_pClientApp->InputMsg() : nullptr; }
ConnectionSession* RoomBlock() { return g_pClientApp ? &g_pClientApp->RoomSession() : nullptr; }
COrmaTcpClient* RoomClient() { return g_pClientApp ? g_pClientApp->RoomConnection() : nullptr; }

void SetState(std::uint32_t state)
{
    if (ConnectionSession* block = RoomBlock()) block->state = state;
}
std::uint32_t State()
{
    const ConnectionSession* block = RoomBlock();
    // Without a session the answer is 0, which equals none of the connection states above, so
    // every comparison with one fails.
    return block ? block->state : 0;
}
void SetStage(std::uint32_t stage)
{
    if (ConnectionSession* block = RoomBlock()) block->roomStage = stage;
}
std::uint32_t Stage()
{
    const ConnectionSession* block = RoomBlock();
    return block ? block->roomStage : 0;
}

void ClearReconnectMark()
{
    if (g_pReconnector.load()) {
        if (COrmaTcpClient* room = RoomClient()) room->SetReconnectMark(false);
    }
}

// A member's own level grants the right on any of its three levels (asked in this order).
bool OwnLevelsGrant(const CUserObject& own, int right)
{
    for (int level : {own.userlevel, own.auxlevel2, own.templevel}) {
        // CheckUserRight needs somewhere to put a value; only its return decides here.
        int value = 0;
        if (CheckUserRight(level, 0, right, &value)) return true;
    }
    return false;
}

// The skinned box's pages come from the settings block as fixed wide fields.
std::u16string SettingsText(const char16_t* field, std::size_t capacity)
{
    // Counts up to the first zero or to the capacity, so a field filled to its last character
    // needs no terminator. With capacity 4 and the content a, b, 0, x, n stops at 2 and the result
    // is "ab".
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

std::u16string MacText()
{
    // The length is bounded by the array's size, so an address that fills the array without a
    // closing zero is not read past its end.
    return plat::Utf8ToUtf16(std::string(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac)));
}

}  // namespace

// ---- the group's entries -------------------------------------------------------------------------

const MsgMapEntry* CMainFrame::RoomEntryMessageEntries()
{
    using ThisClass = CMainFrame;
    // Static, because the caller receives a pointer to the table and uses it after this function
    // has returned. The all-zero row marks the end and must stay last.
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_NET_CONNECT_RESULT, OnNetConnectResult)
        ON_MESSAGE(WM_ROOM_CONNECT_LOST, OnRoomConnectLost)
        ON_MESSAGE(WM_ROOM_LOGIN_OK, OnRoomLoginOk)
        ON_MESSAGE(WM_ROOM_ENTERED, OnRoomEntered)
        ON_MESSAGE(WM_ROOM_ENTER_REFUSED, OnRoomEnterRefused)
        ON_MESSAGE(WM_RESUME_PENDING_ROOM, OnResumePendingRoom)
        ON_MESSAGE(WM_ROOM_EVENT_740D, OnRoomEvent740D)
        ON_MESSAGE(WM_USER_ENTER_ROOM, OnUserEnterRoom)
        ON_MESSAGE(WM_ROOM_DISCONNECTED, OnRoomDisconnected)
        ON_MESSAGE(WM_ROOM_DISCONNECTED_005, OnRoomDisconnected005)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// ---- boxes -------------------------------------------------------------------------------------

void CMainFrame::ShowPlainBox(const char16_t* text) { MessageBoxW(GetSafeHwnd(), text, g_szAppName, MB_OK); }

void CMainFrame::ShowRulesBox(const char16_t* text)
{
    // DoModal returns only when the member closes the box, so whatever a caller does after
    // ShowRulesBox waits for that, while other messages can still be handled.
    CWndMessageBox box(this);
    box.SetTexts(text, u"点此查看聊天室管理条例",
                 SettingsText(g_clientSettings.failurePage, std::size(g_clientSettings.failurePage)));
    box.DoModal();
}

// ---- entering --------------------------------------------------------------------------------

bool CMainFrame::CheckRoomPassword(DWORD ownerId, const std::u16string& password)
{
    CUserObject* own = SessionOwnUser();
    if (!own) return false;
    // The order matters: members with the right, then the room's owner, then rooms with an empty
    // password pass without a question. Only the remaining case opens the dialog.
    if (OwnLevelsGrant(*own, kRightSkipRoomPassword)) return true;
    if (static_cast<DWORD>(own->userid) == ownerId) return true;
    if (password.empty()) return true;
    // The dialog object is made at the first question and kept for later ones.
    if (!m_roomPasswd) m_roomPasswd = new CWndRoomPasswd(this);
    // Anything but 1 (IDOK) counts as giving up, and the entry ends without a message; only a
    // wrong password brings up the box.
    if (m_roomPasswd->DoModal() != 1) return false;
    if (m_roomPasswd->EnteredPassword() != password) {
        ShowRulesBox(u"对不起房间密码错误，无法进入房间！");
        return false;
    }
    return true;
}

void CMainFrame::ConnectStep(DWORD address, WORD port)
{
    // Shown before the attempt, because success is reported later through OnNetConnectResult. Only
    // a failure known at once is handled here; a later one hides the window in OnNetConnectResult
    // or OnRoomConnectLost.
    ShowWaitWindow();
    // Room addresses travel in host order (as the lobby's links decode them); the connection
    // wants them as they go on the wire.
    if (!ConnectRoomServer(htonl(address), port)) {
        HideWaitWindow();
        ShowRulesBox(u" 连接房间服务器失败,请检查网络！ ");
    }
}

// Handles three cases: the wanted room is already open and is just shown; another room is open and
// must be left first, with the request parked in m_pending; or no room is open and the password
// check and connection follow directly.
void CMainFrame::EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password)
{
    if (!SessionOwnUser()) return;
    const std::u16string pw = password ? password : u"";
    // Kept as members because the login is sent only after the server's greeting, when
    // SendRoomLogin reads both. A parked request relies on them too: OnResumePendingRoom does not
    // set them again.
    m_roomPassword = pw;
    m_roomId = roomId;
    if (m_roomWindow && m_roomWindow->RoomId() != 0) {
        if (m_roomWindow->RoomId() == roomId) {
            ShowRoom();
            return;
        }
        // The flag must be 1 before LeaveRoom: while it is set, OnRoomConnectLost ignores the loss
        // of the old connection instead of reporting it. OnResumePendingRoom then carries on with
        // the stored address and password.
        m_pending = PendingRoom{1, roomId, ownerId, address, port, pw};
        LeaveRoom(1);
        return;
    }
    // No room is open, so no leave answer can resume an older request: a flag left from one
    // would make every later connection loss go unheard.
    m_pending.flag = 0;
    if (!CheckRoomPassword(ownerId, pw)) return;
    ConnectStep(address, port);
}

LRESULT CMainFrame::OnResumePendingRoom(WPARAM, LPARAM)
{
    // The old connection counts as finished whether or not a request waits, so both values are
    // reset before the flag is tested.
    SetState(kStateIdle);
    g_bRoomConnected = 0;
    if (m_pending.flag != 1) return 0;
    // Cleared before connecting, otherwise OnRoomConnectLost would stay silent if the new
    // connection failed.
    m_pending.flag = 0;
    // A copy, since the password dialog lets other messages run, and a new EnterRoom in that time
    // may overwrite m_pending.
    const PendingRoom pending = m_pending;
    if (!SessionOwnUser()) return 0;
    if (!CheckRoomPassword(pending.ownerId, pending.password)) return 0;
    ConnectStep(pending.address, pending.port);
    return 0;
}

void CMainFrame::ShowWaitWindow()
{
    if (!m_waitWindow) {
        m_waitWindow = new CWndWaitToJoinRoom(this);
        if (!m_waitWindow->Create(kWaitWindowId, kWaitWindowStyle, this)) {
            // Dropping the failed object leaves the pointer null, so the next call tries to create
            // the window again; the connection attempt itself goes on without it.
            delete m_waitWindow;
            m_waitWindow = nullptr;
            return;
        }
    }
    // The window is created once and then only shown and hidden. The redraw below paints it
    // immediately, without waiting for the message loop, because the connection attempt follows
    // straight after.
    m_waitWindow->ShowWindow(SW_SHOW);
    ::RedrawWindow(m_waitWindow->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CMainFrame::HideWaitWindow()
{
    if (m_waitWindow && m_waitWindow->GetSafeHwnd()) m_waitWindow->ShowWindow(SW_HIDE);
}

bool CMainFrame::ConnectRoomServer(DWORD address, WORD port)
{
    ConnectionSession* block = RoomBlock();
    COrmaTcpClient* room = RoomClient();
    if (!block || !room) return false;
    // Undoes the htonl of ConnectStep, so the block keeps host order while Connect gets network
    // order: 0x7F000001 given to ConnectStep is stored here as 0x7F000001 again.
    block->serverAddress = ntohl(address);
    block->serverPort = port;
    // State and stage are set before Connect, so that a result or loss that follows is judged as
    // belonging to a new entry.
    block->state = kStateConnecting;
    block->roomStage = kStageEntering;
    block->attempts = 0;
    block->stageTime = plat_time(nullptr);
    return room->Connect(port, address);
}

// A nonzero wParam is a failure whose lParam may point to a text; zero is a greeting. A greeting
// means either a first entry, which needs a login, or a restored connection, which with the room
// still open does not.
LRESULT CMainFrame::OnNetConnectResult(WPARAM wParam, LPARAM lParam)
{
    if (!Builder()) {
        mainframe::FreeFrameMessageRecord(WM_NET_CONNECT_RESULT, wParam, lParam);
        return 0;
    }
    if (wParam != 0) {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        MessageBoxW(GetSafeHwnd(), text ? text : u"", u"提示：", MB_OK);
        // Freed only after the box has closed, since the box shows the text from this very record.
        mainframe::FreeFrameMessageRecord(WM_NET_CONNECT_RESULT, wParam, lParam);
        // The frame is never run modally: ending a modal run of it must not hide it.
        if (IsModal()) EndDialog(0);
        // An entry that was greeted with an error goes no further: without this the wait window
        // and the connecting state would stay for good.
        if (State() == kStateConnecting) {
            HideWaitWindow();
            if (COrmaTcpClient* room = RoomClient()) room->Close();
            SetState(kStateIdle);
        }
        return 0;
    }
    if (ConnectionSession* block = RoomBlock()) {
        block->attempts = 0;
        block->stageTime = plat_time(nullptr);
    }
    // Tested before SetState below replaces the state, as it is the only sign that this greeting
    // ends a reconnection. The signed comparison that follows lets through neither room id 0 nor
    // ids from 0x80000000 up.
    if (State() == kStateReconnecting) {
        KillTimer(kTimerReconnect);
        ClearReconnectMark();
        if (m_roomWindow && SessionOwnUser() && static_cast<std::int32_t>(m_roomId) > 0 && g_bRoomConnected == 1)
            Builder()->SendMsg1058(m_roomId);
        // The room window went away during the reconnection, so there is no room to restore and a
        // full login is sent.
        if (!m_roomWindow) SendRoomLogin();
    } else if (!m_roomWindow) {
        SendRoomLogin();
    }
    SetState(kStateGreeted);
    // Set after the test above, so a value of 1 found there comes from an earlier greeting, not
    // from this one.
    g_bRoomConnected = 1;
    return 0;
}

void CMainFrame::SendRoomLogin()
{
    if (!SessionOwnUser() || !Builder()) return;
    Builder()->SendLoginRoom(MacText(), m_roomId, m_roomPassword.c_str());
}

LRESULT CMainFrame::OnRoomLoginOk(WPARAM, LPARAM)
{
    // The time is dropped when there is no window, which on a first entry is created only by
    // SetUpRoom.
    if (m_roomWindow) m_roomWindow->SetLoginTime(static_cast<std::uint32_t>(plat_time(nullptr)));
    return 0;
}

LRESULT CMainFrame::OnRoomEntered(WPARAM, LPARAM)
{
    HideWaitWindow();
    // If the setup fails, the stage stays at Entering, so a later loss of the greeted connection
    // is still reported as a failed entry.
    if (SetUpRoom() < 0) return 0;
    SetStage(kStageEntered);
    return 0;
}

int CMainFrame::SetUpRoom()
{
    CClientApplication* session = Session();
    CClientRoomObject* room = session && session->RoomManager() ? session->RoomManager()->Room() : nullptr;
    if (!room) return -1;
    // The window comes first: the steps below use m_roomWindow without testing it.
    if (CreateRoomWindow(room) != 0) return -1;
    CClientInputMsg* builder = Builder();
    CUserObject* own = SessionOwnUser();
    if (!builder || !own) return -1;

    // A manager left from before must have its threads stopped before it is deleted, as in
    // LeaveRoom.
    if (m_mediaManager) {
        m_mediaManager->StopThreads();
        delete m_mediaManager;
        m_mediaManager = nullptr;
    }
    m_mediaManager = new CClientMediaManager();
    // The owner, the callbacks and the servers are all set before Start and StartThreads, so the
    // threads begin with them in place.
    m_mediaManager->SetOwnUserId(static_cast<DWORD>(own->userid));
    m_mediaManager->SetDecodedPictureCallback(&CMainFrame::OnDecodedVideoFrame);
    // Each member's audio chain feeds the sound level of the video window that shows him.
    m_mediaManager->SetAudioLevelCallback(&CWndVideo::FeedLevelSamples);

    // The net type picks one host and port of each pair; with any value other than 0 or 1 no
    // server is set.
    if (own->nettype == 0 || own->nettype == 1) {
        const MediaServerPair& video = room->VideoServers();
        const MediaServerPair& audio = room->AudioServers();
        m_mediaManager->SetVideoServer(video.HostFor(own->nettype).c_str(),
                                       static_cast<WORD>(video.PortFor(own->nettype)));
        m_mediaManager->SetAudioServer(audio.HostFor(own->nettype).c_str(),
                                       static_cast<WORD>(audio.PortFor(own->nettype)));
    }
    m_mediaManager->Start();
    m_mediaManager->StartThreads();

    // The media window is given this list's address, not a local copy, so the list has to be a
    // member that outlives this call.
    m_videoDevices.clear();
    m_mediaManager->GetVideoDeviceList(m_videoDevices);
    if (!m_videoDevices.empty() && m_roomWindow->MediaSet()) m_roomWindow->MediaSet()->SetVideoDevices(&m_videoDevices);

    m_mediaManager->SetMicrophoneSending(g_clientSettings.ownAudioSending != 0);
    m_mediaManager->SetIncomingVideoOff(g_clientSettings.dropIncomingVideo != 0);
    m_mediaManager->SetIncomingAudioMuted(g_clientSettings.muteIncomingAudio != 0);

    // With the application name "App", nickname "Ann" and id 1234 the title reads "App--Ann
    // (1234)".
    const std::u16string caption = std::u16string(g_szAppName) + u"--" + own->nickname + u" (" +
                                   plat::Utf8ToUtf16(std::to_string(own->userid)) + u")";
    SetWindowText(caption.c_str());

    // Sent straight through the builder: SetMicState would take 2 or 0 as a kind, translate it
    // through kMicFlags and open the video window.
    builder->SendMicState(m_roomId, m_mediaManager->CaptureBuilt() ? 2 : 0);

    // The control bar shows the balances the login reported until the server changes them.
    CWndRoomControl& bar = m_roomWindow->RoomControl();
    if (bar.GetSafeHwnd()) {
        bar.ShowMoney(own->money);
        bar.ShowGiftMoney(own->giftmoney);
    }
    return 0;
}

LRESULT CMainFrame::OnRoomEnterRefused(WPARAM, LPARAM lParam)
{
    HideWaitWindow();
    SetStage(kStageRefused);
    // With a room window open, the refusal takes the ordinary way out, without a box. LeaveRoom
    // then sets the stage back to None.
    if (m_roomWindow) {
        LeaveRoom(1);
        return 0;
    }
    switch (static_cast<DWORD>(lParam)) {
    case 0x8002: ShowRulesBox(u"对不起,您在黑名单中!"); break;
    case 0x8004: ShowPlainBox(u"对不起该房间未加载成功!"); break;
    case 0x8005: {
        CWndMessageBox box(this);
        box.SetTexts(u"房间人数已满,请升级为VIP会员！", u"点此查看如何加入VIP",
                     SettingsText(g_clientSettings.entryRefusedPage, std::size(g_clientSettings.entryRefusedPage)));
        box.DoModal();
        break;
    }
    case 0x8006:
    case 0x8008: ShowPlainBox(u"对不起,房间密码不正确!"); break;
    case 0x8007:
    case 0x8027: ShowPlainBox(u"对不起,请重新登陆再进房间!"); break;
    case 0x801E: ShowRulesBox(u"您已被踢出房间,请稍后进入!"); break;
    // An unknown code shows nothing, yet the connection is still closed below.
    default: break;
    }
    ClearReconnectMark();
    if (COrmaTcpClient* room = RoomClient()) room->Close();
    return 0;
}

// ---- a lost connection ---------------------------------------------------------------------------

LRESULT CMainFrame::OnRoomConnectLost(WPARAM, LPARAM lParam)
{
    // The Builder test also proves that the application object exists, which the use of Session()
    // below depends on.
    if (m_pending.flag == 1 || !Builder()) return 0;
    const auto* from = reinterpret_cast<const COrmaTcpClient*>(lParam);
    // The pointer is only compared, never followed. It must be the current room connection, so the
    // login connection and any earlier client are ignored; it also shows that RoomClient() is not
    // null further down.
    if (!from || from == Session()->LoginConnection() || from != RoomClient()) return 0;
    switch (State()) {
    case kStateConnecting:
        HideWaitWindow();
        SetState(kStateIdle);
        ShowPlainBox(u"对不起连接不上房间服务器,请重试!");
        return 0;
    case kStateGreeted:
        if (m_roomWindow && g_bRoomConnected == 1) {
            // Set before the reconnector is armed, so the next greeting is recognised as a
            // restored connection.
            SetState(kStateReconnecting);
            if (NK_Socket_Reconnector* reconnector = g_pReconnector.load()) RoomClient()->ArmReconnect(reconnector);
            SetTimer(kTimerReconnect, kReconnectTimeoutMs);
            // Lines the closed socket had not written are gone: the member hears which.
            if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) chat->OnRoomConnectionLost();
            // The only path that answers 1: the loss is being repaired and the member keeps his
            // room.
            return 1;
        }
        HideWaitWindow();
        // After a refusal the stage is no longer Entering, so the member does not get a second
        // message on top of the refusal's own.
        if (Stage() == kStageEntering) {
            if (m_roomWindow) LeaveRoom(0);
            ShowPlainBox(u"001-由于网络不稳定,链接失败,请重试!");
        }
        return 0;
    // A further loss while reconnecting ends up here: the timer keeps running and decides the
    // outcome.
    default: return 0;
    }
}

void CMainFrame::OnReconnectTimeout()
{
    // A window timer repeats until it is killed, so without this the timeout would strike again
    // every 30 seconds.
    KillTimer(kTimerReconnect);
    HideWaitWindow();
    SetState(kStateIdle);
    ClearReconnectMark();
    if (m_roomWindow && (g_bRoomConnected == 1 || m_roomWindow->GetSafeHwnd())) {
        LeaveRoom(1);
        ShowLobby();
        ShowPlainBox(u"002-由于网络不稳定,与房间服务器断开,请重新进入房间!");
    }
}

// ---- notices of leaving ---------------------------------------------------------------------------

LRESULT CMainFrame::OnRoomDisconnected(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    if (!record) return 0;
    // Reads the i-th 32-bit word, so word(2) is bytes 8 to 11. Copying with memcpy avoids any
    // demand on the record's alignment.
    auto word = [record](int i) {
        DWORD v = 0;
        std::memcpy(&v, record + 4 * i, 4);
        return v;
    };
    const DWORD detail = word(1);
    const DWORD userId = word(2);
    const DWORD reason = word(3);
    // Quitting is put off until the record has been freed at the end.
    bool endProcess = false;
    // The session puts a kicked member on the room's kicked list once this send returns.
    ReloadMemberListsLater();

    if (reason == kReasonRoomClosed && m_roomWindow) {
        g_bRoomConnected = 0;
        // Leaving sets m_roomWindow to null, so for a closed room the branches below that need the
        // window do nothing more, whoever the notice names.
        LeaveRoom(1);
        ShowPlainBox(u"对不起房间关闭!");
    }
    CUserObject* own = SessionOwnUser();
    if (own && userId == static_cast<DWORD>(own->userid)) {
        switch (reason) {
        case kReasonDropped:
            if (m_roomWindow && m_roomWindow->GetSafeHwnd()) {
                LeaveRoom(1);
                ShowPlainBox(u"003-由于网络不稳定,与服务器断开!");
            }
            break;
        case kReasonElsewhere:
            if (m_roomWindow) {
                g_bRoomConnected = 0;
                LeaveRoom(0);
                ShowPlainBox(u"您的帐号在其它地方登陆!");
            }
            break;
        case kReasonKicked:
            if (m_roomWindow) {
                g_bRoomConnected = 0;
                LeaveRoom(1);
                ShowRulesBox(u"对不起,您被 管理员 踢出房间!");
            }
            break;
        case kReasonEnded2:
        case kReasonEnded3: endProcess = true; break;
        // Already dealt with above; listed to keep it out of the default.
        case kReasonRoomClosed: break;
        default:
            if (m_roomWindow) {
                LeaveRoom(1);
                ShowPlainBox(u"004-由于网络不稳定,与服务器断开!");
            }
            break;
        }
    } else if (own && m_roomWindow && static_cast<DWORD>(wParam) == m_roomWindow->RoomId()) {
        // Another member of the open room: kicked for advertising, or gone (expelled by the
        // manager the detail names, or left).
        const auto member = static_cast<std::int32_t>(userId);
        const auto manager = static_cast<std::int32_t>(detail);
        if (reason == kReasonEnded3)
            m_roomWindow->OnUserKickedForAds(member, manager);
        else
            m_roomWindow->OnUserLeaveRoom(member, manager);
    }
    // The fields were copied into locals at the start, and every branch comes through here, so the
    // record is freed once.
    mainframe::FreeFrameMessageRecord(WM_ROOM_DISCONNECTED, 0, lParam);
    if (endProcess) {
        // The video windows go first; the process then ends with code 1 through the normal
        // shut-down, which stops the media threads before anything else of the room goes.
        if (m_roomWindow) m_roomWindow->VideoManager().DestroyAll();
        // Only queues the quit message: the handler still returns normally.
        PostQuitMessage(1);
    }
    return 0;
}

LRESULT CMainFrame::OnRoomDisconnected005(WPARAM wParam, LPARAM lParam)
{
    const mainframe::PostedRecord posted{WM_ROOM_DISCONNECTED_005, wParam, lParam};
    const auto* departure = reinterpret_cast<const DepartureRecord*>(lParam);
    CUserObject* own = SessionOwnUser();
    // Notices for a room other than the open one are dropped, as the member lists on screen belong
    // to the open room.
    if (!departure || !own || !m_roomWindow || static_cast<DWORD>(wParam) != m_roomWindow->RoomId()) return 0;
    if (departure->userId == own->userid)
        ShowPlainBox(u"005-由于网络不稳定,与服务器断开!");
    else
        // The room has let the member go by now: his record comes with the message.
        m_roomWindow->OnUserLeaveRoom(departure->userId, 0, departure->user.Get());
    return 0;
}

LRESULT CMainFrame::OnUserEnterRoom(WPARAM wParam, LPARAM lParam)
{
    // The room id is compared because a notice from a room just left may still arrive after
    // another was opened.
    if (m_roomWindow && static_cast<DWORD>(wParam) == m_roomWindow->RoomId())
        m_roomWindow->OnUserEnterRoom(static_cast<std::int32_t>(lParam));
    return 0;
}

LRESULT CMainFrame::OnRoomEvent740D(WPARAM, LPARAM)
{
    if (m_roomWindow && m_roomWindow->GetSafeHwnd())
        m_roomWindow->SetTimer(kRoomWindowRefreshTimer, kRoomWindowRefreshMs);
    return 0;
}

// ---- leaving ---------------------------------------------------------------------------------------

void CMainFrame::SetMicState(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(std::size(kMicFlags))) return;
    if (!SessionOwnUser() || !Builder()) return;
    // Kinds 0 to 3 each give a bit contained in 0x0701 and so open the video window: kind 2 gives
    // 0x0200. Kind 4 gives 0, which switches the microphone off and closes the member's own video
    // below.
    const DWORD flags = kMicFlags[kind];
    // The window's id comes first, because EnterRoom has already put the next room's id into
    // m_roomId when it leaves the old one.
    Builder()->SendMicState(m_roomWindow ? m_roomWindow->RoomId() : m_roomId, flags);
    if (!m_roomWindow) return;
    // Any microphone shows the member's own camera; leaving it ends his own video.
    if (flags & 0x0701) m_roomWindow->OpenVideoWindow();
    if (kind == 4) m_roomWindow->CloseUserVideo(SessionOwnUser()->userid);
}

// Takes the room apart in a fixed order: notices to the server, streams, media threads, then the
// window. Without a window only the stage is reset. The connection state is left alone;
// OnResumePendingRoom or the caller sets it.
void CMainFrame::LeaveRoom(int sendLeave)
{
    if (m_roomWindow) {
        // Needs the window still in place, since SetMicState closes the member's own video through
        // it.
        SetMicState(4);
        m_roomWindow->SendLeaveRoom(sendLeave);
        if (m_lobby.GetSafeHwnd()) m_lobby.ShowWindow(SW_SHOW);
        // Every shown member's streams end while the media manager still runs them.
        m_roomWindow->CloseAllVideo();
        // The manager's callbacks feed the frame and the video windows, so its threads must have
        // ended before the room window is destroyed.
        if (m_mediaManager) {
            m_mediaManager->StopThreads();
            delete m_mediaManager;
            m_mediaManager = nullptr;
        }
        HideWaitWindow();
        m_roomWindow->CloseRoom();
        if (m_roomWindow->GetSafeHwnd()) m_roomWindow->DestroyWindow();
        delete m_roomWindow;
        // Other handlers take a non-null pointer to mean an open room, so it is cleared right
        // after the delete.
        m_roomWindow = nullptr;
        m_roomHidden = 1;
        if (m_lobby.GetSafeHwnd()) m_lobby.ReopenSavedPage();
        // The golden-egg countdown was the room's.
        m_eggTimer.Reset();
    }
    // Outside the condition, so an entry that never got a window also returns to None.
    SetStage(kStageNone);
}
