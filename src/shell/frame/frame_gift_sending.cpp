// The frame's gift and treat sending: what the room's gift and props windows and gift buttons
// ask through IRoomHost::SendGift.
#include "shell/frame/main_frame.h"

void CMainFrame::SendGift(int, int, int, int, int) { }

int CMainFrame::GetGiftPrice(int) { return -1; }
