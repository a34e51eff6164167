// The main frame (skin window 1000): the one top-level window after login. It hosts the lobby
// and, while the member is in a room, the room window as children that fill its client area;
// owns the tray icon and its menu, the navigation menu, the banned-word list and the open room's
// media manager; and receives the session's event messages (app/frame_messages.h). Every
// number of the message table has an entry in its map; a handler whose work is not built yet
// frees what the message carries, as the table says, and answers 0.
//
// The windows it hosts reach it only through IFrameHost and IRoomHost (src/app), which it hands
// them when it makes them; the application object makes it (CreateMainFrame) and destroys it.
// Everything else is private: tests reach it through their FrameTestAccess.
//
// Its handlers come in the handling groups of the message table, one file each with the group's
// entry list beside its handlers: the frame itself (main_frame.cpp), room entry
// (frame_room_entry.cpp), the room's chat (frame_room_chat.cpp), rights and administration
// (frame_room_admin.cpp), microphone, calls and media settings (frame_media.cpp), gifts and
// games (frame_gifts.cpp), user events and commands (frame_user_events.cpp).
//
// Which thread calls: the UI thread, except OnDecodedVideoFrame (the media engine's video
// thread).
#pragma once

#include "app/frame_host.h"
#include "app/frame_messages.h"
#include "app/room_host.h"
#include "lobby/web_nav_menu.h"
#include "lobby/wnd_lobby.h"
#include "media/video/decoded_picture.h"
#include "platform/respack/resource_mrg.h"
#include "room/wnd_play_sound.h"
#include "room/wnd_user_information.h"
#include "platform/ui/copy_data.h"
#include "shell/frame/banned_words.h"
#include "shell/frame/egg_timer.h"
#include "shell/tray_icon.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CClientMediaManager;
class CClientRoomObject;
class CWndMainRoom;
class CWndRoomPasswd;
class CWndWaitToJoinRoom;
struct VideoCallRecord;

// The frame's timers.
constexpr UINT_PTR kTimerReconnect = 101112;
constexpr UINT_PTR kTimerShake = 101113;
constexpr UINT_PTR kTimerRequest5 = 101119;
constexpr UINT_PTR kTimerRequest6 = 101120;
constexpr UINT_PTR kTimerTreatThrottle = 101121;
constexpr UINT_PTR kTimerPictureUpload = 102222;

class CMainFrame : public SkinKit::CSkinBaseWnd, public IFrameHost, public IRoomHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    void SetSkinWindowID() override { m_skinWindowId = 1000; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    friend struct FrameTestAccess;

    // A handling group of the message table and its entry list (ended by an empty entry). The
    // map takes the groups' lists in this order, then an entry that frees the record for every
    // number of the table that reaches the frame and has none.
    struct HandlerGroup {
        mainframe::Handling handling;
        const MsgMapEntry* (*entries)();
    };
    static const std::array<HandlerGroup, 7>& HandlerGroups();

    // ---- what the windows ask (IFrameHost) ----
    HWND FrameWindow() const override { return GetSafeHwnd(); }
    void DragFrame(POINT point) override;
    void ToggleMaximize() override;
    void MinimizeFrame() override;
    bool IsFrameMinimized() const override;
    void FlashFrame() override;
    void ShowLobby() override;
    void LeaveRoomOrClose() override;
    // Enters a room from the lobby (frame_room_entry.cpp).
    void EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password) override;
    DWORD OpenRoomId() const override;

    // ---- what the room's windows ask (IRoomHost) ----
    // The own microphone state: kinds 0-4 (0x0001, 0x0100, 0x0200, 0x0400, 0); others nothing
    // (frame_room_entry.cpp).
    void SetMicState(int kind) override;
    HMENU NavigationMenu() override;
    void NavigationCommand(UINT id) override;
    void BalanceChanged(int amount) override;
    LRESULT UserCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    DWORD AskFrame(UINT question, LPARAM value) override;
    // A gift or a treat (frame_gift_sending.cpp).
    void SendGift(int receiverId, int giftId, int count, int value, int kind) override;
    CClientMediaManager* MediaManager() override { return m_mediaManager; }
    // A call request to `targetId` (kind 1, action "2"); `extra` (the room id) travels as the
    // caller value. Nothing for 0, without the own user, or to the own member.
    void RequestVideoCall(DWORD targetId, DWORD extra) override;
    // The same with kind 3 and the action code (3 with "2": the member stops sending).
    void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode) override;

    // ---- the frame itself (main_frame.cpp) ----
    static const MsgMapEntry* FrameMessageEntries();
    // The lobby and the room window fill the client area less one pixel all round.
    void RecalcLayout();
    // Makes the room window for `room` when there is none (-1 when it cannot be created), then
    // shows it in place of the lobby.
    int CreateRoomWindow(CClientRoomObject* room);
    void ShowRoom();
    // out := text with the banned words starred.
    void MaskBannedWords(std::u16string* out, const char16_t* text) const;
    // The media engine's decoded-picture callback: hands the picture to the window attached to
    // the stream (without waiting), or drops it. Which thread calls: the video thread.
    static void OnDecodedVideoFrame(DWORD userId, DecodedPicture* picture, void* context, void* window);
    // True when the frame's message map has an entry for the message.
    static bool MapHandles(UINT message);

    void OnTrayShow();
    void OnTrayHide();
    void OnTrayExit();
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginFailed(WPARAM wParam, LPARAM lParam);
    void MoveChild(CWnd* child, const RECT& client);
    void CheckMaximizeButtons(BOOL checked);
    void ShakeStep();

    // ---- room entry (frame_room_entry.cpp) ----
    static const MsgMapEntry* RoomEntryMessageEntries();
    // Leaves the open room: the microphone, the leave request (`sendLeave` 1), the lobby shown,
    // the media manager, the wait window and the room window gone; the room stage becomes 0.
    void LeaveRoom(int sendLeave);
    void ShowWaitWindow();
    void HideWaitWindow();
    // Opens the room connection; false when the connect request fails.
    bool ConnectRoomServer(DWORD address, WORD port);
    void SendRoomLogin();
    // The room window, the media manager and the first room requests once the server accepted
    // the entry; -1 when a piece is missing.
    int SetUpRoom();
    LRESULT OnNetConnectResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomConnectLost(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomLoginOk(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomEntered(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomEnterRefused(WPARAM wParam, LPARAM lParam);
    LRESULT OnResumePendingRoom(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomEvent740D(WPARAM wParam, LPARAM lParam);
    LRESULT OnUserEnterRoom(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomDisconnected(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomDisconnected005(WPARAM wParam, LPARAM lParam);
    // The room password check: true when the entry may go on (no window needed, or the right
    // password typed).
    bool CheckRoomPassword(DWORD ownerId, const std::u16string& password);
    // Wait window, connect, and the failure box when the connect request fails.
    void ConnectStep(DWORD address, WORD port);
    void OnReconnectTimeout();
    // The box with the room rules link, and the plain box captioned with the application name.
    void ShowRulesBox(const char16_t* text);
    void ShowPlainBox(const char16_t* text);

    // ---- the room's chat (frame_room_chat.cpp) ----
    static const MsgMapEntry* RoomChatMessageEntries();

    // ---- the room's chat: received lines (frame_room_chat.cpp) ----
    // A received chat record rendered (chat/room_chat_text.h): public and private lines and owner
    // posts of the open room go to the room window's chat window, horn and plain broadcasts, big
    // presents and treasure boxes to its broadcast area; wParam the room id, lParam the chat
    // record, freed here on every way out.
    LRESULT OnRoomChatMessage(WPARAM wParam, LPARAM lParam);

    // ---- rights and room administration (frame_room_admin.cpp) ----
    static const MsgMapEntry* RoomAdminMessageEntries();
    // A manager's action on a member (lParam the member's id): the right by the two members'
    // levels, then the request, or the refusal line (result 2 where the sender reads one).
    LRESULT OnUiPutOnMic(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiKickUser(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiKickUser2(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiAutoBan(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiBlacklistUser(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiMuteUser(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiAddManager(WPARAM wParam, LPARAM lParam);
    // The management tab takes a member off the kicked list: 0 once the request went out, else 1.
    LRESULT OnRoomMgr7465(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiRoomBroadcast(WPARAM wParam, LPARAM lParam);
    // The server's verdicts and reports.
    LRESULT OnRoomInfoChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomOpFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnMuted(WPARAM wParam, LPARAM lParam);
    LRESULT OnMuteLifted(WPARAM wParam, LPARAM lParam);
    LRESULT OnUnmuteFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnKickLifted(WPARAM wParam, LPARAM lParam);
    LRESULT OnUnkickResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnKickMuteReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnUserActionReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnUserAddedToList(WPARAM wParam, LPARAM lParam);
    LRESULT OnReloadUserMgrLists(WPARAM wParam, LPARAM lParam);
    // Has the open management dialog's member lists follow the room record once the message at
    // hand is through (WM_RELOAD_USER_MGR_LISTS to itself): after every answer and notice of the
    // server that changes a list, refusals included.
    void ReloadMemberListsLater();
    // A line of the room's chat window (nothing without one).
    void AppendAdminLine(const std::u16string& html, int kind, int pane);
    void ShowSkinnedBox(const std::u16string& text);

    // ---- the chat input's questions (frame_room_admin.cpp) and its block toggle
    // (frame_user_events.cpp) ----
    // Each question's answer goes through wParam (a 32-bit flag the sender preset to 0): 1 when the
    // own member may, else a refusal line and 0.
    LRESULT OnChatCmd7444(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatCmd7445(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatCmd7446(WPARAM wParam, LPARAM lParam);
    LRESULT OnRights7477(WPARAM wParam, LPARAM lParam);
    LRESULT OnPublicChatForbidden(WPARAM wParam, LPARAM lParam);
    void AnswerChatRight(WPARAM wParam, int right);
    LRESULT OnToggleBlockUser(WPARAM wParam, LPARAM lParam);

    // ---- gift sending (frame_gift_sending.cpp) ----
    // A gift's unit price from the resource manager; -1 when the lookup fails.
    static int GetGiftPrice(int giftId);
    // The recharge page with the member's id, password digest and `roomId`.
    static std::u16string RechargeLink(DWORD roomId);
    // The skinned box with `message` and the recharge link (owned by `owner`, else the frame).
    void ShowRechargeBox(const std::u16string& message, DWORD roomId, CWnd* owner = nullptr);

    // ---- the golden-egg countdown (egg_timer.cpp) and its handlers (frame_gifts.cpp) ----
    LRESULT OnEggStart(WPARAM wParam, LPARAM lParam);
    LRESULT OnEggCountdown(WPARAM wParam, LPARAM lParam);
    LRESULT OnEggQuotaFull(WPARAM wParam, LPARAM lParam);
    LRESULT OnEggResult(WPARAM wParam, LPARAM lParam);

    // ---- gifts, money, effects, votes and games (frame_gifts.cpp) ----
    static const MsgMapEntry* GiftMessageEntries();
    LRESULT OnBalanceChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnPropResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnBalanceTooLow(WPARAM wParam, LPARAM lParam);
    LRESULT OnDailyNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnGiftExchangeResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnTreatCost(WPARAM wParam, LPARAM lParam);
    LRESULT OnSystemHintLine(WPARAM wParam, LPARAM lParam);
    // The treasure-box request when the day's totals call for one.
    void CheckDailyBoxes();
    // The private pane's line (system flag `kind`) of the open room's chat window, if any.
    void AppendGiftLine(const std::u16string& html, int kind);
    // The treat throttle lifted before its time: the server answered the treat.
    void LiftTreatThrottle();

    // ---- gifts: effects, votes and games (frame_gifts.cpp, second half) ----
    LRESULT OnFireworksSent(WPARAM wParam, LPARAM lParam);
    // A window shake or a fireworks show; wParam the room id, lParam the horn record.
    LRESULT OnHornMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGiftNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcastBanned(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiVote(WPARAM wParam, LPARAM lParam);
    LRESULT OnVoteOk(WPARAM wParam, LPARAM lParam);
    LRESULT OnVoteRefused(WPARAM wParam, LPARAM lParam);
    LRESULT OnVoteReceived(WPARAM wParam, LPARAM lParam);
    LRESULT OnDiceRoll(WPARAM wParam, LPARAM lParam);
    LRESULT OnGameHint(WPARAM wParam, LPARAM lParam);
    // Starts the shake (timer 101113) unless one runs: the frame flashes and the shake sound
    // plays once.
    void StartShake();
    // The shake's sound, a hidden child of the frame made on first use.
    CWndPlaySound m_shakeSound;

    // ---- user events, notices and commands (frame_user_events.cpp) ----
    static const MsgMapEntry* UserEventMessageEntries();
    // The member a user menu or list acted on becomes the room's target.
    LRESULT OnUiSetTargetUser(WPARAM wParam, LPARAM lParam);
    // -- user event lines and system messages --
    // A user event (lParam a copy of the 0x1034 record, freed here): its line from the event
    // template of kind 11, in the private pane with the good mark when the own member received,
    // and the item announcement queued or the line shown as the gift-display switch says.
    LRESULT OnUserEventLine(WPARAM wParam, LPARAM lParam);
    // A system message (lParam the 501-byte UTF-8 record, freed here) in the broadcast area.
    LRESULT OnSystemMessage(WPARAM wParam, LPARAM lParam);
    // The user menus' commands handed to the room window (each needs one; records freed).
    LRESULT OnBannerMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSiegeBanner(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiRequestVideo(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiUserDialog(WPARAM wParam, LPARAM lParam);
    // The target member's id (8-bit text) and nickname (Unicode text) onto the clipboard.
    LRESULT OnUiCopyUserId(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiCopyNickname(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatInputSmoke(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiSendShake(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiShowProps(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomTitleNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnUserInfoUpdated(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerRecord7475(WPARAM wParam, LPARAM lParam);
    // Server events about members and the session.
    LRESULT OnUserListUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNicknameExists(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomReconnectFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnForcedOffline(WPARAM wParam, LPARAM lParam);
    LRESULT OnUiLocateUser(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerDelayRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerRecord745C(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerRecord745F(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerRecord7478(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerRecord7479(WPARAM wParam, LPARAM lParam);
    LRESULT OnSystemLine7476(WPARAM wParam, LPARAM lParam);
    LRESULT OnAutoReply(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatWindowCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnPictureUpload(WPARAM wParam, LPARAM lParam);
    // The navigation menu's commands: 8000-8256 a top entry, 9000-34600 (entry + 90) * 100 +
    // position; the room's control bar, which shows the menu, hands them here.
    void OnNavCommand(UINT id);
    void OnNavSubCommand(UINT id);
    void OpenNavigationLink(int entry, int position);
    // A room-entry request from another process (lobby/room_link_data.h).
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    // Opens the endpoint other processes send WM_COPYDATA to (from OnCreate).
    void OpenCopyDataEndpoint();
    void OnDestroy();
    void OnShowWindow(BOOL show, UINT status);

    // ---- microphone, private video calls and media settings (frame_media.cpp) ----
    static const MsgMapEntry* MediaMessageEntries();
    LRESULT OnVideoCallRequest(WPARAM wParam, LPARAM lParam);
    // wParam 0 accepts the clicked call (result 0), anything else refuses it (result 1); the
    // record stays its sender's.
    LRESULT OnVideoCallAccept(WPARAM wParam, LPARAM lParam);
    LRESULT OnMicStateChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMediaServersChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMediaSetVideoDevice(WPARAM wParam, LPARAM lParam);
    LRESULT OnMediaSetPlayback(WPARAM wParam, LPARAM lParam);
    LRESULT OnMediaSetClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatInput7457(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatInput7458(WPARAM wParam, LPARAM lParam);
    void OnIncomingVideoCall(VideoCallRecord& record);
    bool IsOpenRoom(DWORD roomId) const;
    void AppendPrivateLine(const std::u16string& html);
    // Sends the own media to the caller: the send set, then the camera and the microphone when on.
    void StartSendingTo(DWORD callerId);

    // An entry asked for while another room was open: resumed once the server answered the leave.
    struct PendingRoom {
        int flag = 0;
        DWORD roomId = 0;
        DWORD ownerId = 0;
        DWORD address = 0;
        WORD port = 0;
        std::u16string password;
    };

    // The mute a manager gave the member: set by WM_MUTED, cleared when it is lifted in that room.
    int m_muted = 0;
    DWORD m_mutedRoom = 0;
    std::int64_t m_muteTime = 0;

    // 1 from a treat until timer 101121 fires.
    BYTE m_treatThrottle = 0;
    // ---- gifts and money: the day's totals for the treasure boxes, the golden-egg countdown ----
    // Coins spent today (-1 until the server has told them), gift coins received today, and
    // the boxes won today.
    std::int64_t m_spentToday = -1;
    std::int64_t m_giftCoinsToday = 0;
    int m_silverBoxes = 0;
    int m_goldBoxes = 0;
    CEggTimer m_eggTimer;
    // 1 while the room window is hidden behind the lobby.
    int m_roomHidden = 1;
    // The window shake's step counter and state.
    int m_shakeTick = 1;
    int m_shaking = 0;
    int m_uploadFailures = 0;

    std::vector<std::u16string> m_videoDevices;
    CWndWaitToJoinRoom* m_waitWindow = nullptr;
    CWndRoomPasswd* m_roomPasswd = nullptr;
    std::u16string m_roomPassword;
    DWORD m_roomId = 0;
    PendingRoom m_pending;
    // The frame's hint record (152 bytes, made on first use).
    struct HintRecord {
        std::uint8_t bytes[152];
    };
    HintRecord* m_hintRecord = nullptr;
    CWndMainRoom* m_roomWindow = nullptr;
    CWebNavMenu m_navMenu;
    CClientMediaManager* m_mediaManager = nullptr;
    CWndLobby m_lobby{this};
    CTrayIcon m_trayIcon;
    CMenuEx m_trayMenu;
    CBannedWords m_bannedWords;

    // ---- user events and commands (frame_user_events.cpp) ----
    // Where other processes send WM_COPYDATA, open while the window exists.
    plat::ui::CopyDataEndpoint m_copyData;
    // The user information window, run for the member a user menu or a video window names.
    CWndUserInformation m_userInformation{this};
    // The picture upload's image transfer, set up on the first upload step.
    bool m_imageTransferSetUp = false;
};
