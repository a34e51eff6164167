// The frame's share of the room's chat display, the handling group "RoomChat" of the message
// table (app/frame_messages.h): the received chat lines it hands the room window's chat window
// (public and private lines, owner posts) or its broadcast area (horn and plain broadcasts, big
// presents, treasure boxes).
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
#include "platform/base/clock.h"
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
    blocks.broadcasts = g_clientSettings.blockBroadcasts != 0;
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
    // The rights and the templates are the resource manager's: without it nothing is shown.
    IResourceMrg* res = g_pResourceMrg.load();
    if (!res) return 0;

    roomchat::ChatRecordFields fields;
    fields.kind = record->kind;
    fields.senderLevel = static_cast<std::int32_t>(record->word44);
    fields.text = record->text;
    fields.present.senderId = record->senderId;
    fields.present.senderName = record->name;
    fields.present.receiverId = record->word48;
    fields.present.receiverName = record->kind6Text2;
    fields.present.presentId = record->kind6Words[0];
    fields.present.presentCount = record->kind6Words[1];
    fields.present.roomId = record->eventWord;
    fields.present.roomName = record->kind6Text1;
    fields.boxFlags = record->kind7Word;

    roomchat::RenderContext context;
    context.blocks = MemberBlocks();
    context.hasRight = &chatlines::LevelHasRight;
    context.mask = [this](std::u16string& text) {
        std::u16string masked;
        m_bannedWords.Mask(masked, text);
        text = std::move(masked);
    };
    context.templates = [res](std::u16string& out, int id, const TokenMap& tokens, int kind) {
        return res->GetChatTemplate(out, id, tokens, kind);
    };
    context.now = plat_time(nullptr);

    std::u16string line = roomchat::RenderRoomChat(fields, context);
    if (line.empty()) return 0;
    CWndChatWindow* chat = m_roomWindow->ChatWindow();
    switch (record->kind) {
    case roomchat::kKindHorn:
    case roomchat::kKindBroadcast:
        if (!chat) return 0;
        CWndChatWindow::ExpandMessageCodes(line, chat, static_cast<std::int32_t>(record->word1452));
        // The receiver's id travels beside the line as the broadcast area's flag.
        m_roomWindow->AddBroadcastMessage(record->word48, line);
        return 0;
    case roomchat::kKindBigPresent:
    case roomchat::kKindTreasureBoxes:
        if (chat) m_roomWindow->AddBroadcastMessage(0, line);
        return 0;
    default: break;
    }
    if (!IsOpenRoom(static_cast<DWORD>(wParam))) return 0;
    if (!chat || !chat->GetSafeHwnd()) return 0;
    record->text = std::move(line);
    chat->ShowChatMessage(record, GetSafeHwnd());
    return 0;
}
