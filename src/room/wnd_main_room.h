// The room window (skin window 1012): the main frame's child (control id 10004) while the
// member is in a room, made with the room's record and id. It keeps the pointer to its maximise
// button, which the frame checks while it is maximised.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>

class CClientRoomObject;

class CWndMainRoom : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kControlId = 10004;
    static constexpr UINT kMaximizeButton = 1020;

    CWndMainRoom(CClientRoomObject* room, std::uint32_t roomId);
    ~CWndMainRoom() override;

    using CWnd::Create;
    void SetSkinWindowID() override { m_skinWindowId = 1012; }

    CClientRoomObject* RoomObject() const { return m_roomObject; }
    std::uint32_t RoomId() const { return m_roomId; }
    // The maximise button, taken at the end of creation; null before.
    CWnd* MaximizeButton() const { return m_maxButton; }
    // Where its creator placed it (in the parent's client coordinates), before the skin gave it
    // its size.
    const RECT& CreationRect() const { return m_creationRect; }

    // Leaving: the leave request (when `sendLeave` and the connection is open) and the window's
    // own tear-down, in that order, called by the frame.
    void SendLeaveRoom(int sendLeave);
    void CloseRoom();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    DECLARE_MESSAGE_MAP()

private:
    CClientRoomObject* m_roomObject;
    std::uint32_t m_roomId;
    CWnd* m_maxButton = nullptr;
    RECT m_creationRect{0, 0, 0, 0};
};
