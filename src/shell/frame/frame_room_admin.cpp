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

const MsgMapEntry* CMainFrame::RoomAdminMessageEntries()
{
    static const MsgMapEntry entries[] = {
        {0, 0, 0, 0, nullptr},
    };
    return entries;
}
