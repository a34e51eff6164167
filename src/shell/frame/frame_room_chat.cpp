// The frame's share of the room's chat display, the handling group "RoomChat" of the message
// table (app/frame_messages.h): the received chat lines it hands the room window's chat window.
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

const MsgMapEntry* CMainFrame::RoomChatMessageEntries()
{
    static const MsgMapEntry entries[] = {
        {0, 0, 0, 0, nullptr},
    };
    return entries;
}
