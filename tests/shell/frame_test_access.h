// The main frame's private parts as the tests reach them: CMainFrame names FrameTestAccess its
// friend, and nothing but tests includes this header. A test writes Inside(frame).RoomWindow().
#pragma once

#include "shell/frame/main_frame.h"

#include <utility>
#include <vector>

// Wraps a reference to a live frame and forwards each call to it, keeping no state of its own, so
// a read gives the frame's value at that moment. The accessors are const, yet that covers only the
// reference: those returning a non-const reference let a test change the frame. The wrapper must
// not outlive the frame, while the static helpers need none.
struct FrameTestAccess {
    CMainFrame& frame;

    CWndMainRoom* RoomWindow() const { return frame.m_roomWindow; }
    CWndLobby& Lobby() const { return frame.m_lobby; }
    CClientMediaManager* MediaManager() const { return frame.m_mediaManager; }
    CWndWaitToJoinRoom* WaitWindow() const { return frame.m_waitWindow; }
    CWebNavMenu& NavMenu() const { return frame.m_navMenu; }
    CTrayIcon& TrayIcon() const { return frame.m_trayIcon; }
    CMenuEx& TrayMenu() const { return frame.m_trayMenu; }
    const CBannedWords& BannedWords() const { return frame.m_bannedWords; }
    DWORD CurrentRoomId() const { return frame.m_roomId; }
    const std::u16string& RoomPassword() const { return frame.m_roomPassword; }
    bool HasPendingRoom() const { return frame.m_pending.flag != 0; }
    // Writable so a test can set the state a timer acts on: write 1, run the 30000 ms timer, read
    // 0.
    BYTE& TreatThrottle() const { return frame.m_treatThrottle; }
    int& RoomHidden() const { return frame.m_roomHidden; }
    int& ShakeTick() const { return frame.m_shakeTick; }
    int& Shaking() const { return frame.m_shaking; }

    IFrameHost& FrameHost() const { return frame; }
    IRoomHost& RoomHost() const { return frame; }
    void EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password) const
    {
        frame.EnterRoom(roomId, ownerId, address, port, password);
    }
    void LeaveRoom(int sendLeave) const { frame.LeaveRoom(sendLeave); }
    void LeaveRoomOrClose() const { frame.LeaveRoomOrClose(); }
    void ShowLobby() const { frame.ShowLobby(); }
    void ShowRoom() const { frame.ShowRoom(); }
    // The tests expect 0 both when the window is made and when a second call keeps the existing
    // one; they also pass a null room.
    int CreateRoomWindow(CClientRoomObject* room) const { return frame.CreateRoomWindow(room); }
    void SetMicState(int kind) const { frame.SetMicState(kind); }
    void RequestVideoCall(DWORD targetId, DWORD extra) const { frame.RequestVideoCall(targetId, extra); }
    void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode) const
    {
        frame.SendVideoCallSignal(targetId, extra, actionCode);
    }
    void MaskBannedWords(std::u16string* out, const char16_t* text) const { frame.MaskBannedWords(out, text); }
    static bool MapHandles(UINT message) { return CMainFrame::MapHandles(message); }
    // The handling groups as the map takes them: (group, its entry list).
    static std::vector<std::pair<mainframe::Handling, const MsgMapEntry*>> HandlerGroups()
    {
        std::vector<std::pair<mainframe::Handling, const MsgMapEntry*>> out;
        for (const CMainFrame::HandlerGroup& group : CMainFrame::HandlerGroups()) {
            // Stores the list's pointer, not a copy; callers walk it until an entry with a null
            // thunk.
            out.emplace_back(group.handling, group.entries());
        }
        return out;
    }
};

// The temporary dies with the full expression, but references obtained through it point into the
// frame and stay usable while that lives.
inline FrameTestAccess Inside(CMainFrame& frame) { return FrameTestAccess{frame}; }
