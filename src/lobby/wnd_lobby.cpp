// The lobby's creation and layout.
#include "lobby/wnd_lobby.h"

BEGIN_MESSAGE_MAP(CWndLobby, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CWndLobby::CWndLobby() = default;

CWndLobby::~CWndLobby() = default;

int CWndLobby::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_maxButton = GetDlgItem(kMaximizeButton);
    return 0;
}

void CWndLobby::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    RecalcLayout(client);
}

void CWndLobby::RecalcLayout(const RECT&) { }
