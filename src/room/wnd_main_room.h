// The room window (skin window 1012): the main frame's child (control id 10004) while the
// member is in a room, made with the room's record and id. It makes and lays out the room's
// panes, runs the room's timed work (periodic requests, the room notice, the level-timed coin
// notice, the crash report fields, the item announcement queue, the fireworks player), answers
// its buttons 1014-1020 and offers the operations through which the frame applies room events
// and leaves the room. It and what it makes reach the frame only through the two hosts it is
// made with (the frame stays its parent window).
//
// Which thread calls: the UI thread.
#pragma once

#include "app/frame_host.h"
#include "app/room_host.h"
#include "chat/chat_template.h"
#include "foundation/socket/refptr.h"
#include "platform/base/sync.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_room_control.h"
#include "room/wnd_horn.h"
#include "room/wnd_my_cost.h"
#include "room/wnd_my_right.h"
#include "room/wnd_room_dialogs.h"
#include "room/wnd_set_my_info.h"
#include "room/wnd_smoke.h"
#include "room/wnd_user_define_reply.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CClientRoomObject;
class CUserObject;
class CChatOutputView;
class CWndChatWindow;
class CWndUserList;
class CSkinWnd;
class CRoomEffects;
class CWndMediaSet;
class CWndRoomPresent;
class CWndPropsPackage;
struct VideoCallRecord;

class CWndMainRoom : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kControlId = 10004;
    static constexpr UINT kTitleControl = 1013;
    static constexpr UINT kMaximizeButton = 1020;
    // Control ids of the children.
    static constexpr UINT kRoomControlId = 20007;
    static constexpr UINT kUserListId = 20008;
    static constexpr UINT kMediaSetId = 20009;
    static constexpr UINT kSiegeViewId = 20010;
    static constexpr UINT kBannerViewId = 20011;
    static constexpr UINT kBroadcastViewId = 20012;
    static constexpr UINT kGiftWindowId = 20013;
    static constexpr UINT kChatWindowId = 20014;
    static constexpr UINT kPropsWindowId = 1169;
    // Timers.
    static constexpr UINT_PTR kTimerKeepAlive = 20000;
    static constexpr UINT_PTR kTimer105C = 20001;
    static constexpr UINT_PTR kTimerNotices = 20002;
    static constexpr UINT_PTR kTimerSettle = 20003;
    static constexpr UINT_PTR kTimerRoomNotice = 20004;
    static constexpr UINT_PTR kTimerUserList = 20005;
    static constexpr UINT_PTR kTimerItemQueue = 20015;
    static constexpr UINT_PTR kTimerFireworks = 20016;
    static constexpr UINT_PTR kTimerDailyBox = 20017;
    static constexpr UINT_PTR kTimerLevelNotice = 10100;
    static constexpr UINT_PTR kTimerCrashReport = 10200;

    // An item announcement waiting in the queue.
    struct ItemAnnouncement {
        UserEventRecord record;
        std::int32_t steps = 0;
        std::int32_t stepsDone = 0;
    };

    // `frame` and `host`: what the window and what it makes ask of the frame (none: nothing).
    CWndMainRoom(CClientRoomObject* room, std::uint32_t roomId, IFrameHost* frame = nullptr, IRoomHost* host = nullptr);
    ~CWndMainRoom() override;

    using CWnd::Create;
    void SetSkinWindowID() override { m_skinWindowId = 1012; }

    CClientRoomObject* RoomObject() const { return m_roomObject; }
    CUserObject* OwnUser() const { return m_ownUser; }
    std::uint32_t RoomId() const { return m_roomId; }
    // When the room server last accepted the room login (seconds since 1970, low 32 bits).
    std::uint32_t LoginTime() const { return m_loginTime; }
    void SetLoginTime(std::uint32_t seconds) { m_loginTime = seconds; }
    // The maximise button, taken at the end of creation; null before.
    CWnd* MaximizeButton() const { return m_maxButton; }
    CWnd* TitleControl() const { return m_titleControl; }
    // Where its creator placed it (in the parent's client coordinates), before the skin gave it
    // its size.
    const RECT& CreationRect() const { return m_creationRect; }

    IFrameHost* FrameHost() const { return m_frame; }
    IRoomHost* RoomHost() const { return m_host; }
    CWndRoomControl& RoomControl() { return m_roomControl; }
    CWndChatWindow* ChatWindow() const { return m_chatWindow; }
    CWndUserList* UserList() const { return m_userList; }
    CWndMediaSet* MediaSet() const { return m_mediaSet; }
    CWndRoomPresent* GiftWindow() const { return m_giftWindow; }
    CWndPropsPackage* PropsWindow() const { return m_propsWindow; }
    CChatOutputView* SiegeView() const { return m_siegeView; }
    CChatOutputView* BannerView() const { return m_bannerView; }
    CChatOutputView* BroadcastView() const { return m_broadcastView; }
    // The most video windows the room may show (6 unless the own level's right 67 allows more).
    int VideoWindowCount() const { return m_videoManager.AllowedCount(); }
    CVideoWndManager& VideoManager() { return m_videoManager; }
    int LevelNoticeCount() const { return m_levelNoticeCount; }
    CRoomEffects& Effects() { return *m_effects; }

    // The coin-sound switch of the chat input's menu: flips it and answers 1 when the sound is
    // now blocked, 2 when it plays again.
    int ToggleCoinSound();
    BYTE CoinSoundBlocked() const { return m_coinSoundBlocked; }

    // Leaving: the leave request (when `sendLeave` and the connection is logged in) and the
    // window's own tear-down, in that order, called by the frame.
    void SendLeaveRoom(int sendLeave);
    void CloseRoom();
    // The own video window's display built again (after the camera changed).
    void RestartLocalVideo();
    void RefreshUserList();
    // Queues one item announcement (a copy of the record).
    void QueueItemAnnouncement(const UserEventRecord& record);
    std::size_t ItemQueueSize() const { return m_itemQueue.size(); }
    // Queues one fireworks show: show number index - 1 of the resource manager, the sender's
    // alias and id and the text.
    void PlayFireworks(int index, const std::u16string& senderAlias, std::int32_t senderId, const std::u16string& text);
    std::size_t FireworksQueueSize() const { return m_fireworksQueue.size(); }
    // The player started for the shows: the configured program (ORMA_FIREWORKS_PLAYER, else
    // "OMFlash" in the module folder), handed per show three arguments: the show's file, the
    // caption "<alias>(<id>) 的烟花" and the text.
    static std::string FireworksPlayer();
    int FireworksPid() const { return m_playerPid; }

    // Operations through which the frame applies room events.
    // ---- members arriving and leaving (wnd_main_room_users.cpp) ----
    // A member entered: the row, then the entry line.
    void OnUserEnterRoom(std::int32_t userId);
    // Adds or refreshes the member's row with the state icon of the room status word `status`.
    void UpdateUserInList(std::uint32_t status, CRefPtr<CUserObject> user);
    // A member left (`managerId` 0 or the member's own id) or was expelled by `managerId`: the
    // line, then the member is taken out of every list. `departed` is the member's record as the
    // room knew it when he left, for a departure the room record has already let go of: it
    // decides the line (his name, his level's right 63, his hidden entry) when the room no longer
    // knows him.
    void OnUserLeaveRoom(std::int32_t userId, std::int32_t managerId, const CUserObject* departed = nullptr);
    // A member expelled for advertising: the expel line (only with a manager), then as leaving.
    void OnUserKickedForAds(std::int32_t userId, std::int32_t managerId);
    void RemoveUserEverywhere(std::int32_t userId);
    // Makes the member in the room the target of the room's actions and of the chat input.
    void SetTargetUser(std::int32_t userId);
    std::int32_t TargetUserId() const { return m_targetUserId; }
    const std::u16string& TargetNickname() const { return m_targetNickname; }
    void SendDailyBoxRequest();
    // A line of the broadcast area: the emoticon codes become pictures, the horn and gift markers
    // ("<{image_horn}>", "<{image_gift}>") the skin's pictures, in the area's 12px type; the frame
    // flashes once. An empty (or blank) text adds nothing. `flag` is what the caller passes
    // beside the text (a receiver id for some chat lines); every line shows alike.
    void AddBroadcastMessage(std::uint32_t flag, const std::u16string& text);

    // The dialogs the buttons run.
    CWndSetMyInfo& SetMyInfoDialog() { return m_setMyInfo; }
    CWndMyCost& MyCostDialog() { return m_myCost; }
    CWndMyRight& MyRightDialog() { return m_myRight; }
    CWndUserDefineReply& UserDefineReplyDialog() { return m_userDefineReply; }
    // The horn composer the frame runs for a room broadcast.
    CWndHorn& HornDialog() { return m_horn; }

    // ---- microphones and video (wnd_main_room_video.cpp) ----
    // A member's microphone changed: the line, the list's mark, the own capture, his window.
    void OnMicStateChanged(std::int32_t userId);
    // The own video window (the box says why when none can be had).
    void OpenVideoWindow();
    // Ends the member's video: the signal 2 and his media for another member, then his window.
    void CloseUserVideo(std::int32_t userId);
    // Leaving: every shown member's media ends; the windows go with the room window.
    void CloseAllVideo();
    // The member list's request to see a member, checked against the rights of his microphone.
    void RequestUserVideo(std::int32_t userId);
    // The answers to the own request: the callee's window starts, or is freed.
    void OnVideoRequestAccepted(const VideoCallRecord& record);
    void OnVideoRequestRefused(const VideoCallRecord& record);

    // ---- user events and commands the frame forwards (wnd_main_room_events.cpp) ----
    // The smoke dialog the chat input's button opens (through the frame).
    CWndSmoke& SmokeDialog() { return m_smoke; }
    // A member's data changed: his row is made again with his status.
    void OnUserInfoChanged(std::int32_t userId);
    // The title control shows the room's name again.
    void UpdateRoomTitle();
    // The announcements: the session's byte records (banner 848 bytes, siege 92), read during
    // the call. The banner view shows the banner's entries in one scrolling bar; the siege view
    // the siege's bar, and the broadcast view its line when the record asks for it.
    void ShowBannerMessage(const std::uint8_t* record);
    void ShowSiegeBanner(const std::uint8_t* record);
    // Shakes the target member's window (right 10, at most once in ten seconds).
    void SendShake();

    // ---- the props window (wnd_main_room_props.cpp) ----
    // With right 74: the props window's page loaded again, and the window centred and shown
    // when hidden; without it the refusal line in the private pane.
    void ShowPropsWindow();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnShowWindow(BOOL show, UINT status);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnShowLobby();
    void OnSetMyInfo();
    void OnMyCost();
    void OnMyRight();
    void OnMinimize();
    void OnLeave();
    void OnMaximize();
    DECLARE_MESSAGE_MAP()

private:
    bool CreateChildren();
    // The chat bar's private box, unticked for the levels that may only send short lines.
    void UntickWhisperForShortLevels();
    void LayoutChildren(int width, int height);
    void StepItemQueue();
    void CheckFireworks();
    void LevelNoticeTick();
    void FillCrashReport();
    void EndEmbeddedDialogs();
    // A system line of the chat window's `pane` (nothing without the chat window).
    void AppendVideoLine(const std::u16string& line, int pane);
    // The own member's id (the room's record, else the session's; 0 without either).
    std::int32_t OwnUserId() const;

    CChatOutputView* m_siegeView = nullptr;
    CChatOutputView* m_bannerView = nullptr;
    CChatOutputView* m_broadcastView = nullptr;
    CVideoWndManager m_videoManager;

    std::list<ItemAnnouncement> m_itemQueue;
    CRITICAL_SECTION m_itemLock;
    std::list<std::vector<std::string>> m_fireworksQueue;
    CRITICAL_SECTION m_fireworksLock;
    int m_playerPid = -1;

    std::int64_t m_startTime = 0;
    std::int64_t m_lastShakeTime = 0;
    bool m_dailyBoxFirstRun = true;

    CWndMediaSet* m_mediaSet = nullptr;
    CWndChatWindow* m_chatWindow = nullptr;
    CWndRoomControl m_roomControl;
    CWndUserList* m_userList = nullptr;
    CWndRoomPresent* m_giftWindow = nullptr;
    CWnd* m_titleControl = nullptr;
    CWnd* m_maxButton = nullptr;

    CWndSetMyInfo m_setMyInfo;
    CWndMyCost m_myCost;
    CWndMyRight m_myRight;
    CWndSmoke m_smoke;
    CWndHorn m_horn;
    CWndUserDefineReply m_userDefineReply;

    CWndPropsPackage* m_propsWindow = nullptr;

    std::uint32_t m_roomId;
    std::uint32_t m_loginTime = 0;
    std::int32_t m_targetUserId = 0;
    std::u16string m_targetNickname;
    bool m_refreshUserList = true;
    CClientRoomObject* m_roomObject;
    CUserObject* m_ownUser = nullptr;

    int m_levelNoticeCount = 0;
    int m_levelNoticeAmount = 0;
    BYTE m_coinSoundBlocked = 0;
    std::unique_ptr<CRoomEffects> m_effects;

    RECT m_creationRect{0, 0, 0, 0};
    IFrameHost* m_frame;
    IRoomHost* m_host;
};
