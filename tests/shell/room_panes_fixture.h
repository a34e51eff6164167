// A room fixture that reads and empties the room's chat panes and fences the conversation with
// the server: alice's room entered through the real frame (room_test_fixture.h).
#pragma once

#include "room_test_fixture.h"

#include "chat_view_probe.h"

#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/session_messages.h"
#include "session/user_object.h"

#include <cstddef>
#include <string>
#include <vector>

namespace roomtest {

class RoomPanesTest : public RoomEntryTest {
protected:
    CWndChatWindow* Chat() { return Inside(*m_frame).RoomWindow()->ChatWindow(); }
    // Pane 1 the public pane, any other the private one.
    CChatOutputPane& Pane(int pane)
    {
        return pane == 1 ? static_cast<CChatOutputPane&>(*Chat()->GetPublicPane())
                         : static_cast<CChatOutputPane&>(*Chat()->GetPrivatePane());
    }
    std::string Text(int pane) { return chattest::PaneBody(Pane(pane)).text; }
    std::vector<chattest::PageDiv> Lines(int pane) { return chattest::PaneDivs(Pane(pane)); }
    void ClearPanes()
    {
        ASSERT_TRUE(chattest::ResetPane(Pane(1)));
        ASSERT_TRUE(chattest::ResetPane(Pane(2)));
    }

    // The server changes the own member's levels (0x1057), as it does when a manager promotes her.
    void SetOwnLevel(int level)
    {
        ASSERT_TRUE(m_server->Control("event room info event=-1 user=1001 level=" + std::to_string(level) +
                                      " userlevel=" + std::to_string(level)));
        CUserObject* own = CClientApplication::GetInstance()->OwnUser();
        ASSERT_TRUE(Wait([&] { return own->level == level; })) << m_server->Log();
    }

    // A user menu's command to the frame, as the menus send it.
    LRESULT Command(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendMessageW(m_frame->GetSafeHwnd(), message, wParam, lParam);
    }

    // Everything sent before has reached the server and everything it answered has been handled:
    // the own microphone request is the last frame on the connection, and its answer to the room
    // (0x102D) the last message the frame hears.
    void Fence()
    {
        const std::size_t requests = Bodies(0x102B).size();
        const std::size_t heard = MicNews();
        Inside(*m_frame).SetMicState(4);
        ASSERT_TRUE(WaitBodies(0x102B, requests + 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() > heard; })) << m_server->Log();
        plat::ui::PumpMessages();
    }
    std::size_t MicNews() const
    {
        std::size_t n = 0;
        for (const auto& r : m_frame->received)
            if (r.message == WM_MIC_STATE_CHANGED && r.lParam == static_cast<LPARAM>(kOwnId)) ++n;
        return n;
    }
};

}  // namespace roomtest
