// What the message table's handling kinds mean, and freeing a frame message's record as its row
// says.
#include "app/frame_messages.h"

#include <string>

namespace mainframe {

const char* HandlingDescription(Handling handling)
{
    switch (handling) {
    case Handling::Frame: return "the frame itself: layout, tray, system commands, timers";
    case Handling::RoomEntry: return "room entry, the room connection and leaving";
    case Handling::RoomChat: return "the room's chat display";
    case Handling::RoomAdministration: return "rights checks and room administration";
    case Handling::MediaAndCalls: return "microphone state, private video calls and media settings";
    case Handling::GiftsAndGames: return "gifts, money, effects, votes and room games";
    case Handling::UserEvents: return "user events, system notices, user-menu forwarding and frame commands";
    case Handling::NoAction: return "nothing: the handler answers 0";
    case Handling::Unhandled: return "no window acts on it; its record is freed";
    case Handling::OtherWindow: return "the receiving window's own handler";
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above.
    return "";
}

// Call it at most once per message: the parameters still hold the old pointers afterwards, so a
// second call would free the record again.
void FreeFrameMessageRecord(UINT number, WPARAM wParam, LPARAM lParam)
{
    // Only the frame's own row counts. WM_REG_DONE, whose strings belong to the login window,
    // finds no row here and is left alone.
    const MessageRow* row = FindMessage(number, Receiver::MainFrame);
    if (!row) return;
    // Used by the text cases alone: WM_NET_CONNECT_RESULT has its text in lParam,
    // WM_SYSTEM_LINE_7476 in wParam.
    const std::uintptr_t record =
        row->recordIn == RecordIn::WParam ? static_cast<std::uintptr_t>(wParam) : static_cast<std::uintptr_t>(lParam);
    switch (row->record) {
    case Record::SessionRecord: FreeSessionRecord(number, wParam, lParam); break;
    case Record::HeapText:
    // Frees the text unconditionally, so a handler that keeps it for showing must not come here. A
    // 0 parameter is harmless to delete[].
    case Record::TextUnlessShown: delete[] reinterpret_cast<char16_t*>(record); break;
    case Record::HeapStrings:
        // Each test excludes only the opposite parameter, so Both passes the two of them and frees
        // both strings.
        if (row->recordIn != RecordIn::LParam) delete reinterpret_cast<std::u16string*>(wParam);
        if (row->recordIn != RecordIn::WParam) delete reinterpret_cast<std::u16string*>(lParam);
        break;
    case Record::None:
    case Record::NotOwned:
    case Record::OwnRecord: break;  // only other windows get such a record, and free it themselves
    }
}

}  // namespace mainframe
