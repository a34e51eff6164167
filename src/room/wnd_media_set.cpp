// The sound and camera pane.
#include "room/wnd_media_set.h"

#include "app/frame_host.h"
#include "skinui/skin_wnd.h"

CWndMediaSet::CWndMediaSet(IFrameHost* frame) : m_frame(frame) { }

CWndMediaSet::~CWndMediaSet() = default;

BOOL CWndMediaSet::Create(CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, kChildWindowStyle, RECT{0, 0, 0, 0}, parent, id);
}
