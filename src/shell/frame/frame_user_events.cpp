// The frame's user events, system notices, user-menu forwarding and frame commands, the handling
// group "UserEvents" of the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

#include "app/config_values.h"
#include "chat/chat_template.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "room/wnd_main_room.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <cstring>

const MsgMapEntry* CMainFrame::UserEventMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_UI_SET_TARGET_USER, OnUiSetTargetUser)
        ON_MESSAGE(WM_UI_TOGGLE_BLOCK_USER, OnToggleBlockUser)
        // user event lines and system messages
        ON_MESSAGE(WM_USER_EVENT_LINE, OnUserEventLine)
        ON_MESSAGE(WM_SYSTEM_MESSAGE, OnSystemMessage)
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

// ---- user event lines and system messages -------------------------------------------------------------

namespace {

// Frees a posted record whatever path the handler leaves by.
struct PostedRecord {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    ~PostedRecord() { mainframe::FreeFrameMessageRecord(message, wParam, lParam); }
};

constexpr char16_t kSystemMessageHead[] = u"<font color=red><b>系统消息: </b></font>";
constexpr std::size_t kSystemMessageBytes = 500;

// The mark after an event line addressed to the own member.
std::u16string GoodMark() { return u"  <img src=\"" + GetModuleDirectory() + u"\\skins\\ui\\good.gif\"/>"; }

}  // namespace

LRESULT CMainFrame::OnUserEventLine(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_USER_EVENT_LINE, wParam, lParam};
    const auto* record = reinterpret_cast<const UserEventRecord*>(lParam);
    if (!record || !m_roomWindow) return 0;
    CClientRoomObject* room = m_roomWindow->RoomObject();
    const CUserObject* own = m_roomWindow->OwnUser();
    const ChatTemplateRoom context{room, room ? room->name : std::u16string(), own};
    std::u16string line;
    GetChatTemplateFormatter()->FormatUserEvent(line, record, 11, &context);

    const auto ownId = static_cast<std::uint32_t>(own ? own->userid : 0);
    const bool received = own && record->words[2] == ownId;
    const bool acted = own && record->words[1] == ownId;
    // While gifts are shown, the room announces the item step by step (a copy of the record: this
    // one is freed on return) and only the receiver reads the event itself; with the gift display
    // blocked, every event line is shown instead.
    const bool announce = g_blockGifts == 0;
    if (announce) m_roomWindow->QueueItemAnnouncement(*record);
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    if (line.empty() || !chat) return 0;
    const HWND self = GetSafeHwnd();
    if (received)
        chat->AppendChatLine(line + GoodMark(), self, 1, 2);
    else if (!announce && acted)
        chat->AppendChatLine(line, self, 1, 2);
    else if (!announce)
        chat->AppendChatLine(line, self, 1, 1);
    return 0;
}

LRESULT CMainFrame::OnSystemMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedRecord posted{WM_SYSTEM_MESSAGE, wParam, lParam};
    const auto* bytes = reinterpret_cast<const char*>(lParam);
    if (!bytes || !m_roomWindow) return 0;
    const std::string text(bytes, strnlen(bytes, kSystemMessageBytes));
    m_roomWindow->AddBroadcastMessage(0, kSystemMessageHead + plat::Utf8ToUtf16(text));
    return 0;
}
