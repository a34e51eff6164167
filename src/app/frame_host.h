// The main frame as the windows below it reach it: the lobby, the room window and what they
// make. The frame implements it and hands it to each window when the window is made; the frame
// stays the window's parent. What a window asks of the frame goes through this interface (or,
// for a room's windows, IRoomHost), never through the frame's class.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

class IFrameHost {
public:
    // The frame's window (null before it has one): the owner of the windows' message boxes.
    virtual HWND FrameWindow() const = 0;
    // A press at `point` drags the frame (WM_NCLBUTTONDOWN with HTCAPTION to the frame).
    virtual void DragFrame(POINT point) = 0;
    // Restores a maximised frame, maximises a normal one; a minimised frame stays as it is.
    virtual void ToggleMaximize() = 0;
    // Minimises the frame (WM_SYSCOMMAND with SC_MINIMIZE to it).
    virtual void MinimizeFrame() = 0;
    virtual bool IsFrameMinimized() const = 0;
    // Flashes the frame's caption and task bar entry once.
    virtual void FlashFrame() = 0;
    // Hides the room window, when there is one, and shows the lobby.
    virtual void ShowLobby() = 0;
    // Leaves the open room, or closes the frame when there is none.
    virtual void LeaveRoomOrClose() = 0;
    // Enters a room: `address` is the room server's IPv4 address and `port` its port, both in
    // host order; the password window runs when the room asks for one. Entering the open room
    // only shows it.
    virtual void EnterRoom(DWORD roomId, DWORD ownerId, DWORD address, WORD port, const char16_t* password) = 0;
    // The id of the room whose window the frame holds; 0 when it holds none.
    virtual DWORD OpenRoomId() const = 0;

protected:
    ~IFrameHost() = default;
};
