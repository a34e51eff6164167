// The frame's user events, system notices, user-menu forwarding and frame commands, the handling
// group "UserEvents" of the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "room/wnd_main_room.h"

const MsgMapEntry* CMainFrame::UserEventMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_UI_SET_TARGET_USER, OnUiSetTargetUser)
        ON_MESSAGE(WM_UI_TOGGLE_BLOCK_USER, OnToggleBlockUser)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// ---- the user menus' commands the frame hands on ----------------------------------------------------

LRESULT CMainFrame::OnUiSetTargetUser(WPARAM, LPARAM lParam)
{
    if (m_roomWindow) m_roomWindow->SetTargetUser(static_cast<std::int32_t>(lParam));
    return 0;
}

// ---- the chat input's block toggle for the user menus ------------------------------------------------

LRESULT CMainFrame::OnToggleBlockUser(WPARAM, LPARAM lParam)
{
    CWndChatWindow* chat = m_roomWindow ? m_roomWindow->ChatWindow() : nullptr;
    if (CWndChatInput* bar = chat ? chat->GetChatInput() : nullptr)
        bar->ToggleBlockUser(static_cast<std::int32_t>(lParam));
    return 0;
}
