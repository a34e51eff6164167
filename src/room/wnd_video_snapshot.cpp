// The video window's picture: the snapshot under LocalSave, the picture sent to the image
// server, and the AVI recording commands.
#include "room/wnd_video.h"

void CWndVideo::TakeSnapshot() { }
int CWndVideo::SendSnapshotPicture(const std::u16string&, std::u16string&) { return 0; }
void CWndVideo::OnSnapshot() { TakeSnapshot(); }
void CWndVideo::OnStartRecording() { }
void CWndVideo::OnPauseRecording() { }
void CWndVideo::OnContinueRecording() { }
void CWndVideo::OnStopRecording() { }
void CWndVideo::InitializeRecorder() { }
void CWndVideo::UpdateRecordingRect() { }
void CWndVideo::RecordAcrossResize() { }
void CWndVideo::StopRecordingIfActive() { }
HBITMAP CWndVideo::TakePicture(DWORD) { return nullptr; }
