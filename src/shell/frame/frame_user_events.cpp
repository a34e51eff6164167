// The frame's user events, system notices, user-menu forwarding and frame commands, the handling
// group "UserEvents" of the message table (app/frame_messages.h).
//
// A handler of the group is a CMainFrame member declared with the group's in main_frame.h and
// defined here; its entry goes in the list below (ON_MESSAGE(number, handler), which needs
// `using ThisClass = CMainFrame;` in the function). Until a row has its handler, the map's entry
// for it frees what the message carries, as the row says, and answers 0; a handler frees the
// record itself, on every way out (mainframe::FreeFrameMessageRecord).
#include "shell/frame/main_frame.h"

const MsgMapEntry* CMainFrame::UserEventMessageEntries()
{
    static const MsgMapEntry entries[] = {
        {0, 0, 0, 0, nullptr},
    };
    return entries;
}
