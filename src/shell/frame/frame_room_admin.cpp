// The frame's rights checks and room administration, the handling group "RoomAdministration" of
// the message table (app/frame_messages.h): the chat input's questions, the member actions that
// need a right (kick, blacklist, mute, the microphone for others, managers) and the server's
// answers to them.
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "chat/chat_lines.h"
#include "chat/chat_window.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"

namespace {

constexpr char16_t kNoRight[] = u"<font color=green>对不起,您没有权限!</font>";
constexpr char16_t kNoPublicChat[] =
    u"<font color=green>【系统】对不起,当前房间禁止公聊,请勾选上悄悄话,与对方私聊!。</font>";
constexpr char16_t kNoPrivateChat[] = u"<font color=green>【系统】对不起,当前房间禁止私聊,请与对方公聊!。</font>";
constexpr char16_t kNoGuestPublicChat[] =
    u"<font color=green>【系统】对不起,只有注册会员才可\"对大家\"公聊！！您可以选定对方昵称与对方说悄悄话。</font>";

// Room flags the chat questions read.
constexpr std::uint32_t kRoomNoPublicChat = 0x0800;
constexpr std::uint32_t kRoomNoGuestPublicChat = 0x1000;
constexpr std::uint32_t kRoomNoPrivateChat = 0x4000;

bool OwnHas(int right)
{
    CUserObject* own = SessionOwnUser();
    int value = 0;
    return own && CheckUserRight(own->level, 0, right, &value) && value != 0;
}

}  // namespace

const MsgMapEntry* CMainFrame::RoomAdminMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        // The chat input's questions.
        ON_MESSAGE(WM_UI_CHAT_CMD_7444, OnChatCmd7444)
        ON_MESSAGE(WM_UI_CHAT_CMD_7445, OnChatCmd7445)
        ON_MESSAGE(WM_UI_CHAT_CMD_7446, OnChatCmd7446)
        ON_MESSAGE(WM_UI_RIGHTS_7477, OnRights7477)
        ON_MESSAGE(WM_PUBLIC_CHAT_FORBIDDEN, OnPublicChatForbidden)
        // clang-format on
        {0, 0, 0, 0, nullptr},
    };
    return entries;
}

// ---- the chat input's questions ------------------------------------------------------------------

void CMainFrame::AnswerChatRight(WPARAM wParam, int right)
{
    auto* answer = reinterpret_cast<DWORD*>(wParam);
    if (!m_roomWindow || !answer) return;
    *answer = 0;
    if (OwnHas(right)) {
        *answer = 1;
    } else if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendChatLine(kNoRight, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
    }
}

LRESULT CMainFrame::OnChatCmd7444(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 7);
    return 0;
}

LRESULT CMainFrame::OnChatCmd7445(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 8);
    return 0;
}

LRESULT CMainFrame::OnChatCmd7446(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 5);
    return 0;
}

LRESULT CMainFrame::OnRights7477(WPARAM wParam, LPARAM)
{
    AnswerChatRight(wParam, 9);
    return 0;
}

LRESULT CMainFrame::OnPublicChatForbidden(WPARAM wParam, LPARAM lParam)
{
    auto* answer = reinterpret_cast<DWORD*>(wParam);
    if (!m_roomWindow || !answer) return 0;
    *answer = 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    const std::uint32_t flags = room ? room->flags : 0;
    const bool privateLine = lParam != 0;
    const char16_t* refusal = nullptr;
    if (!privateLine && (flags & kRoomNoPublicChat) && !OwnHas(56)) {
        refusal = kNoPublicChat;
    } else if (privateLine && (flags & kRoomNoPrivateChat) && !OwnHas(55)) {
        refusal = kNoPrivateChat;
    } else if (!privateLine && (flags & kRoomNoGuestPublicChat) && !OwnHas(66)) {
        refusal = kNoGuestPublicChat;
    }
    if (!refusal) {
        *answer = 1;
    } else if (CWndChatWindow* chat = m_roomWindow->ChatWindow()) {
        chat->AppendChatLine(refusal, GetSafeHwnd(), chatlines::kChatLine, chatlines::kPrivatePane);
    }
    return 0;
}
