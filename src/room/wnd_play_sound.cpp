/*
 * Plays one effect sound at a time through a media graph tied to a hidden child window. The first
 * Play creates that window, and its creation makes the graph and ties the notifications to it;
 * later calls use both again and render only when the file changes. Graph events seen in
 * pre-translation or dispatched as a message both end in PollGraphEvent, which sets the state back
 * to idle on completion. The graph and the last file name are dropped together.
 */
#include "room/wnd_play_sound.h"

namespace {

constexpr char16_t kClassName[] = u"OrmaWndPlaySound";

bool RegisterPlaySoundClass()
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return AfxRegisterClass(&wc) != FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndPlaySound, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_MESSAGE(CWndPlaySound::kGraphNotify, OnGraphNotify)
END_MESSAGE_MAP()

CWndPlaySound::CWndPlaySound() = default;

CWndPlaySound::~CWndPlaySound()
{
    // The graph goes first, while the window it notifies still exists.
    ReleaseGraph();
    if (m_hWnd) DestroyWindow();
}

int CWndPlaySound::OnCreate(CREATESTRUCTW* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_graph = plat::CreateMediaGraph();
    if (!m_graph || FAILED(m_graph->SetNotifyWindow(m_hWnd, kGraphNotify, 0))) {
        m_graph.reset();
        return -1;
    }
    m_state = kStateIdle;
    return 0;
}

BOOL CWndPlaySound::Play(CWnd* parent, const std::u16string& file)
{
    if (!m_hWnd) {
        const bool made = parent && IsWindow(parent->GetSafeHwnd()) && RegisterPlaySoundClass() &&
                          CreateEx(WS_EX_TOOLWINDOW, kClassName, u"ToolTip", WS_CHILD, CRect(0, 0, 0, 0), parent, 0);
        if (!made && m_state != kStateIdle) return FALSE;
    }
    if (!m_graph) return FALSE;
    // The state is set ahead of the work, so each failure below must put it back to idle.
    m_state = kStatePlaying;
    if (file != m_lastFile) {
        // A new file replaces the chain; the same file is only played again from its start.
        if (FAILED(m_graph->RenderFile(file))) {
            m_state = kStateIdle;
            return FALSE;
        }
        // Kept only after a successful render, so a file that failed is rendered again at the next
        // try.
        m_lastFile = file;
    }
    if (FAILED(m_graph->put_CurrentPosition(0.0)) || FAILED(m_graph->Run())) {
        m_state = kStateIdle;
        return FALSE;
    }
    return TRUE;
}

BOOL CWndPlaySound::PreTranslateMessage(MSG* msg)
{
    PollGraphEvent();
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CWndPlaySound::OnGraphNotify(WPARAM, LPARAM)
{
    PollGraphEvent();
    return 0;
}

void CWndPlaySound::PollGraphEvent()
{
    if (!m_graph) return;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (FAILED(m_graph->GetEvent(&code, &p1, &p2))) return;
    // The parameters of each event taken must be freed; the code is a plain number and stays
    // usable afterwards.
    m_graph->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) m_state = kStateIdle;
}

void CWndPlaySound::OnClose()
{
    ReleaseGraph();
    CWnd::OnClose();
}

void CWndPlaySound::ReleaseGraph()
{
    // Unhooked before the release, so that the graph sends nothing more to this window.
    if (m_graph) m_graph->SetNotifyWindow(nullptr, 0, 0);
    m_graph.reset();
    // What the released graph rendered is gone with it: a new graph renders the file again.
    m_lastFile.clear();
}
