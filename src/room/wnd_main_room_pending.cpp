// The room window's operations that the frame already forwards to but whose work is still to
// come: each notes its call and returns. Replace a body by the real one and drop its note.
#include "room/wnd_main_room.h"

#include <string>

void CWndMainRoom::ShowPropsWindow() { m_pendingCalls.push_back("ShowPropsWindow()"); }
