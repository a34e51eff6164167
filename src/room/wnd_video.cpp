// The video window: its messages, members and media, pictures, level meter and size.
#include "room/wnd_video.h"

#include "app/frame_host.h"
#include "app/frame_messages.h"
#include "app/room_host.h"
#include "media/display/video_show_wnd.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"

BEGIN_MESSAGE_MAP(CWndVideo, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_VIDEO_DISPLAY_NEEDED, OnDisplayNeeded)
ON_MESSAGE(CWndVideo::kPictureMessage, OnPicture)
ON_COMMAND(CWndVideo::kCloseButton, OnClose)
ON_COMMAND(CWndVideo::kMuteBox, OnMute)
ON_COMMAND(CWndVideo::kVideoOffBox, OnVideoOff)
ON_COMMAND(CWndVideo::kEnlargeBox, OnEnlarge)
ON_COMMAND_RANGE(CWndVideo::kMenuUserInfo, CWndVideo::kMenuTakeMic, OnMemberCommand)
ON_COMMAND(CWndVideo::kMenuSnapshot, OnSnapshot)
ON_COMMAND(CWndVideo::kMenuStartRecording, OnStartRecording)
ON_COMMAND(CWndVideo::kMenuPauseRecording, OnPauseRecording)
ON_COMMAND(CWndVideo::kMenuContinueRecording, OnContinueRecording)
ON_COMMAND(CWndVideo::kMenuStopRecording, OnStopRecording)
END_MESSAGE_MAP()

CWndVideo::CWndVideo(CWndMainRoom* room, IFrameHost* frame, IRoomHost* host)
    : m_room(room), m_frame(frame), m_host(host)
{
    InitializeCriticalSection(&m_bufferLock);
}

CWndVideo::~CWndVideo() { DeleteCriticalSection(&m_bufferLock); }

BOOL CWndVideo::Create(CWnd* parent)
{
    m_parent = parent;
    return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT{0, 0, 0, 0},
                        parent, 0);
}

BOOL CWndVideo::PreTranslateMessage(MSG* msg) { return CSkinBaseWnd::PreTranslateMessage(msg); }

void CWndVideo::SetUser(std::int32_t userId, const std::u16string& name)
{
    m_userId = userId;
    m_nickname = name;
}

void CWndVideo::SetSelf(BOOL self) { m_self = self; }
void CWndVideo::StartMedia() { }
void CWndVideo::StopMedia() { }
void CWndVideo::BuildDisplay() { }
void CWndVideo::DestroyDisplay() { }
void CWndVideo::OnVideoFrame(CWndVideo*, const BYTE*, DWORD) { }
void CWndVideo::FeedLevelSamples(const BYTE*, DWORD, void*) { }
void CWndVideo::ComputeLevel() { }
void CWndVideo::ToggleEnlarge() { }

int CWndVideo::OnCreate(CREATESTRUCTW* cs) { return CSkinBaseWnd::OnCreate(cs); }
void CWndVideo::OnTimer(UINT_PTR id) { CSkinBaseWnd::OnTimer(id); }
void CWndVideo::OnLButtonDown(UINT flags, CPoint point) { CSkinBaseWnd::OnLButtonDown(flags, point); }
void CWndVideo::OnLButtonDblClk(UINT flags, CPoint point) { CSkinBaseWnd::OnLButtonDblClk(flags, point); }
void CWndVideo::OnRButtonDown(UINT flags, CPoint point) { CSkinBaseWnd::OnRButtonDown(flags, point); }
void CWndVideo::OnSize(UINT type, int cx, int cy) { CSkinBaseWnd::OnSize(type, cx, cy); }
void CWndVideo::OnDestroy() { CSkinBaseWnd::OnDestroy(); }
LRESULT CWndVideo::OnDisplayNeeded(WPARAM, LPARAM) { return 0; }
LRESULT CWndVideo::OnPicture(WPARAM, LPARAM) { return 0; }
void CWndVideo::OnClose() { }
void CWndVideo::OnMute() { }
void CWndVideo::OnVideoOff() { }
void CWndVideo::OnEnlarge() { }
void CWndVideo::OnMemberCommand(UINT) { }
