// The room window's microphones and video: members' microphone changes, the video windows they
// get, the own preview, and the answers to the member's requests to see someone.
#include "room/wnd_main_room.h"

#include "room/wnd_video.h"
#include "session/room_records.h"

void CWndMainRoom::OnMicStateChanged(std::int32_t) { }
void CWndMainRoom::OpenVideoWindow() { }
void CWndMainRoom::CloseUserVideo(std::int32_t) { }
void CWndMainRoom::CloseAllVideo() { }
void CWndMainRoom::RequestUserVideo(std::int32_t) { }
void CWndMainRoom::OnVideoRequestAccepted(const VideoCallRecord&) { }
void CWndMainRoom::OnVideoRequestRefused(const VideoCallRecord&) { }
void CWndMainRoom::RestartLocalVideo() { }
