// The frame's share of the room's chat display, the handling group "RoomChat" of the message
// table (app/frame_messages.h): the received chat lines it hands the room window's chat window.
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
#include "chat/room_chat_text.h"
#include "platform/respack/client_settings.h"
#include "room/wnd_main_room.h"
#include "session/room_records.h"

const MsgMapEntry* CMainFrame::RoomChatMessageEntries()
{
    using ThisClass = CMainFrame;
    static const MsgMapEntry entries[] = {
        // clang-format off
        ON_MESSAGE(WM_ROOM_CHAT_MESSAGE, OnRoomChatMessage)
        {0, 0, 0, 0, nullptr},
        // clang-format on
    };
    return entries;
}

// ---- received lines ------------------------------------------------------------------------------

namespace {

// Frees the posted chat record whatever path the handler leaves by.
struct PostedChatRecord {
    WPARAM wParam;
    LPARAM lParam;
    ~PostedChatRecord() { mainframe::FreeFrameMessageRecord(WM_ROOM_CHAT_MESSAGE, wParam, lParam); }
    RoomChatRecord* get() const { return reinterpret_cast<RoomChatRecord*>(lParam); }
};

roomchat::Blocks MemberBlocks()
{
    roomchat::Blocks blocks;
    blocks.publicChat = g_clientSettings.blockPublicChat != 0;
    blocks.privateChat = g_clientSettings.blockPrivateChat != 0;
    blocks.ownerPosts = g_clientSettings.blockOwnerPosts != 0;
    blocks.moodBars = g_clientSettings.blockMoodBars != 0;
    return blocks;
}

}  // namespace

LRESULT CMainFrame::OnRoomChatMessage(WPARAM wParam, LPARAM lParam)
{
    const PostedChatRecord posted{wParam, lParam};
    RoomChatRecord* record = posted.get();
    if (!record || !m_roomWindow) return 0;
    // Horn and plain broadcasts, big presents and treasure boxes go to the room's broadcast area,
    // which does not take lines yet.
    if (record->kind < 1 || record->kind > 3) return 0;
    const std::u16string line =
        roomchat::RenderChatText(record->kind, static_cast<std::int32_t>(record->word44), record->text, MemberBlocks(),
                                 &chatlines::LevelHasRight, [this](std::u16string& text) {
                                     std::u16string masked;
                                     m_bannedWords.Mask(masked, text);
                                     text = std::move(masked);
                                 });
    if (line.empty() || !IsOpenRoom(static_cast<DWORD>(wParam))) return 0;
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    if (!chat || !chat->GetSafeHwnd()) return 0;
    record->text = line;
    chat->ShowChatMessage(record, GetSafeHwnd());
    return 0;
}
