// The main frame (skin window 1000): the one top-level window after login. It hosts the lobby
// and, while the member is in a room, the room window as children that fill its client area;
// owns the tray icon and its menu, the navigation menu, the banned-word list and the open room's
// media manager; and receives the session's event messages (main_frame_messages.h). Every
// number of the message table has an entry in its map; a handler whose work is not built yet
// frees what the message carries, as the table says, and answers 0.
//
// Which thread calls: the UI thread, except OnDecodedVideoFrame (the media engine's video
// thread).
#pragma once

#include "shell/frame/banned_words.h"
#include "shell/tray_icon.h"
#include "lobby/web_nav_menu.h"
#include "lobby/wnd_lobby.h"
#include "media/video/decoded_picture.h"
#include "platform/respack/resource_mrg.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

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

class CMainFrame : public SkinKit::CSkinBaseWnd {
public:
    static constexpr DWORD kChildStyle = 0x56000000;  // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN

    CMainFrame();
    ~CMainFrame() override;

    void SetSkinWindowID() override { m_skinWindowId = 1000; }

    // The lobby and the room window fill the client area less one pixel all round.
    void RecalcLayout();
    // Makes the room window for `room` when there is none (-1 when it cannot be created), then
    // shows it in place of the lobby.
    int CreateRoomWindow(CClientRoomObject* room);
    void ShowRoom();
    void ShowLobby();
    void ToggleMaximize();
    // Leaves the open room, or closes the frame when there is none.
    void LeaveRoomOrClose();
    // Leaves the open room: the microphone, the leave request (`sendLeave` 1), the lobby shown,
    // the media manager, the wait window and the room window gone; the room stage becomes 0.
    void LeaveRoom(int sendLeave);

    // ---- room entry (room_entry.cpp) ----
    // Enters a room from the lobby: `address` is the room server's IPv4 address and `port` its
    // port, both in host order. The password window runs when the room asks for one.
    void EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password);
    void ShowWaitWindow();
    void HideWaitWindow();
    // Opens the room connection; false when the connect request fails.
    bool ConnectRoomServer(DWORD address, WORD port);
    void SendRoomLogin();
    // The room window, the media manager and the first room requests once the server accepted
    // the entry; -1 when a piece is missing.
    int SetUpRoom();
    // The own microphone state: kinds 0-4 (0x0001, 0x0100, 0x0200, 0x0400, 0); others nothing.
    void SetMicState(int kind);
    // ---- microphone, private video calls and media settings (room_media.cpp) ----
    // A call request to `targetId` (kind 1, action "2"); `extra` (the room id) travels as the
    // caller value. Nothing for 0, without the own user, or to the own member.
    void RequestVideoCall(DWORD targetId, DWORD extra);
    // The same with kind 3 and the action code (3 with "2": the member stops sending).
    void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode);
    // The message-map entries of these handlers, ended by an empty entry.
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
    // ---- end of microphone, calls and media settings ----
    CWndWaitToJoinRoom* WaitWindow() const { return m_waitWindow; }
    DWORD CurrentRoomId() const { return m_roomId; }
    const std::u16string& RoomPassword() const { return m_roomPassword; }
    bool HasPendingRoom() const { return m_pending.flag != 0; }
    // out := text with the banned words starred.
    void MaskBannedWords(std::u16string* out, const char16_t* text) const;

    // The media engine's decoded-picture callback: hands the picture to the window attached to
    // the stream (without waiting), or drops it. Which thread calls: the video thread.
    static void OnDecodedVideoFrame(DWORD userId, DecodedPicture* picture, void* context, void* window);

    // True when the frame's message map has an entry for the message.
    static bool MapHandles(UINT message);

    CWndLobby& Lobby() { return m_lobby; }
    CWndMainRoom* RoomWindow() const { return m_roomWindow; }
    CTrayIcon& TrayIcon() { return m_trayIcon; }
    CMenuEx& TrayMenu() { return m_trayMenu; }
    CWebNavMenu& NavMenu() { return m_navMenu; }
    const CBannedWords& BannedWords() const { return m_bannedWords; }
    CClientMediaManager* MediaManager() const { return m_mediaManager; }

    // 1 from a treat until timer 101121 fires.
    BYTE m_treatThrottle = 0;
    // 1 while the room window is hidden behind the lobby.
    int m_roomHidden = 1;
    // The window shake's step counter and state.
    int m_shakeTick = 1;
    int m_shaking = 0;
    int m_uploadFailures = 0;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnTrayShow();
    void OnTrayHide();
    void OnTrayExit();
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginFailed(WPARAM wParam, LPARAM lParam);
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
    DECLARE_MESSAGE_MAP()

private:
    void MoveChild(CWnd* child, const RECT& client);
    void CheckMaximizeButtons(BOOL checked);
    void ShakeStep();

    // An entry asked for while another room was open: resumed once the server answered the leave.
    struct PendingRoom {
        int flag = 0;
        DWORD roomId = 0;
        DWORD ownerId = 0;
        DWORD address = 0;
        WORD port = 0;
        std::u16string password;
    };

    std::vector<std::u16string> m_videoDevices;
    CWndWaitToJoinRoom* m_waitWindow = nullptr;
    CWndRoomPasswd* m_roomPasswd = nullptr;
    std::u16string m_roomPassword;
    DWORD m_roomId = 0;
    PendingRoom m_pending;
    ChatLineRecord* m_hintRecord = nullptr;
    CWndMainRoom* m_roomWindow = nullptr;
    CWebNavMenu m_navMenu;
    CClientMediaManager* m_mediaManager = nullptr;
    CWndLobby m_lobby;
    CTrayIcon m_trayIcon;
    CMenuEx m_trayMenu;
    CBannedWords m_bannedWords;
};
