// The message table against the maps that really dispatch: the frame's map as CMainFrame builds
// it holds an entry for every number of the table that reaches the frame and nothing the table
// and its list of standard entries do not name; the windows the table names as receivers have an
// entry for each of their rows in their own maps (searched down to their bases, as dispatch does).
#include "app/frame_messages.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "lobby/wnd_egg_game.h"
#include "lobby/wnd_lobby.h"
#include "lobby/wnd_login.h"
#include "lobby/wnd_navigate.h"
#include "lobby/wnd_reg.h"
#include "lobby/wnd_room_list.h"
#include "shell/frame/main_frame.h"

#include "frame_test_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mainframe::kMessageTable;
using mainframe::MessageRow;
using mainframe::Receiver;

// Each window's own map, as its class builds it (the map getter is the class's protected part).
template <typename Window>
struct MapOf : Window {
    static const MsgMap* Get() { return Window::GetThisMessageMap(); }
};

// The entries of a map and of its bases, most derived first, as dispatch searches them.
std::vector<MsgMapEntry> Chain(const MsgMap* map)
{
    std::vector<MsgMapEntry> out;
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MsgMapEntry* e = map->entries; e && e->thunk; ++e) out.push_back(*e);
    }
    return out;
}

std::vector<MsgMapEntry> Own(const MsgMap* map)
{
    std::vector<MsgMapEntry> out;
    for (const MsgMapEntry* e = map->entries; e && e->thunk; ++e) out.push_back(*e);
    return out;
}

bool HasMessage(const std::vector<MsgMapEntry>& entries, UINT message)
{
    for (const MsgMapEntry& e : entries)
        if (e.message == message) return true;
    return false;
}

// The standard entry that covers a map entry of the frame (a command by its id range).
const mainframe::StandardEntry* StandardEntryFor(const MsgMapEntry& e)
{
    for (const mainframe::StandardEntry& s : mainframe::kStandardEntries) {
        if (s.message != e.message) continue;
        if (e.message != WM_COMMAND) return &s;
        if (e.id >= s.firstCommand && (e.lastId == 0 ? e.id : e.lastId) <= s.lastCommand) return &s;
    }
    return nullptr;
}

TEST(MessageMaps, TheFramesMapHoldsTheTablesNumbersAndTheListedStandardEntriesOnly)
{
    const std::vector<MsgMapEntry> own = Own(MapOf<CMainFrame>::Get());
    ASSERT_FALSE(own.empty());
    // Every entry of the frame's own map is a row of the frame's or one of the listed standard
    // entries; a row of another receiver never lands in the frame's map.
    for (const MsgMapEntry& e : own) {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << e.message << " id " << std::dec << e.id);
        const MessageRow* row = mainframe::FindMessage(e.message);
        if (row) continue;
        EXPECT_NE(StandardEntryFor(e), nullptr) << "an entry that neither the table nor its standard list names";
    }
    // Every number of the table that reaches the frame has its entry, once. The map builder gives
    // a row that no handler group lists the entry that only frees its record, after all the
    // groups' entries: only the rows that no window acts on (or that nothing answers but 0) may
    // end there, so a handler that fell out of its group's list shows here.
    std::size_t groupEntries = 0;
    for (const auto& group : FrameTestAccess::HandlerGroups())
        for (const MsgMapEntry* e = group.second; e->thunk; ++e) ++groupEntries;
    for (const MessageRow& r : kMessageTable) {
        if (r.receiver != Receiver::MainFrame) continue;
        SCOPED_TRACE(r.name);
        int entries = 0;
        std::size_t at = own.size();
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (own[i].message != r.number) continue;
            ++entries;
            at = i;
        }
        EXPECT_EQ(entries, 1);
        const bool freedOnly =
            r.handling == mainframe::Handling::Unhandled || r.handling == mainframe::Handling::NoAction;
        EXPECT_EQ(at >= groupEntries, freedOnly) << mainframe::HandlingDescription(r.handling);
    }
    // The tray menu's three commands are in the map with the ids the standard list gives them.
    for (const UINT command : {kTrayShowCommand, kTrayHideCommand, kTrayExitCommand}) {
        bool found = false;
        for (const MsgMapEntry& e : own) found = found || (e.message == WM_COMMAND && e.id == command);
        EXPECT_TRUE(found) << command;
    }
}

// The rows of another window, and the classes that window is.
struct ReceiverMaps {
    Receiver receiver;
    const char* what;
    std::vector<std::vector<MsgMapEntry>> maps;
};

TEST(MessageMaps, EveryWindowTheTableNamesHasAnEntryForEachOfItsRows)
{
    const std::vector<ReceiverMaps> receivers = {
        {Receiver::LoginWindow, "the login window", {Chain(MapOf<CWndLogin>::Get())}},
        {Receiver::ChatWindow, "the chat window", {Chain(MapOf<CWndChatWindow>::Get())}},
        {Receiver::ChatInput, "the chat input", {Chain(MapOf<CWndChatInput>::Get())}},
    };
    for (const ReceiverMaps& r : receivers) {
        SCOPED_TRACE(r.what);
        int rows = 0;
        for (const MessageRow& row : kMessageTable) {
            if (row.receiver != r.receiver) continue;
            ++rows;
            for (const auto& map : r.maps) EXPECT_TRUE(HasMessage(map, row.number)) << row.name;
        }
        EXPECT_GT(rows, 0);
    }
    // The parents the table names: each window that owns a browser pane takes its navigations,
    // each window that holds a split bar takes its moves.
    const MessageRow* navigate = mainframe::FindMessage(0x07EC, Receiver::ParentWindow);
    ASSERT_NE(navigate, nullptr);
    for (const auto& map : {Chain(MapOf<CWndReg>::Get()), Chain(MapOf<CWndNavigate>::Get()),
                            Chain(MapOf<CWndRoomList>::Get()), Chain(MapOf<CWndEggGame>::Get())})
        EXPECT_TRUE(HasMessage(map, navigate->number));
    const MessageRow* split = mainframe::FindMessage(0x2642, Receiver::ParentWindow);
    ASSERT_NE(split, nullptr);
    for (const auto& map : {Chain(MapOf<CWndLobby>::Get()), Chain(MapOf<CWndChatWindow>::Get())})
        EXPECT_TRUE(HasMessage(map, split->number));
    // The login window's numbers never reach the frame's map.
    const std::vector<MsgMapEntry> frame = Own(MapOf<CMainFrame>::Get());
    for (const MessageRow& row : kMessageTable)
        if (row.receiver == Receiver::LoginWindow) {
            EXPECT_FALSE(HasMessage(frame, row.number)) << row.name;
        }
}

}  // namespace
