// The login window's creation and closing.
#include "lobby/wnd_login.h"

#include "app/config_values.h"
#include "platform/base/sync.h"
#include "session/client_application.h"

namespace {
constexpr UINT kCloseButton = 1063;
constexpr int kWakeTries = 5;
}  // namespace

BEGIN_MESSAGE_MAP(CWndLogin, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kCloseButton, OnClose)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CWndLogin::CWndLogin(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndLogin::~CWndLogin() = default;

int CWndLogin::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // The session's events come here until the main frame takes them over.
    if (CClientApplication* session = CClientApplication::GetInstance()) session->SetReceiverWindow(m_hWnd);
    LoadConfigDb();
    SetWindowText(g_szAppName);
    return 0;
}

void CWndLogin::OnClose() { EndLogin(0); }

void CWndLogin::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == SC_CLOSE) {
        EndLogin(0);
        return;
    }
    CSkinBaseWnd::OnSysCommand(id, lParam);
}

void CWndLogin::EndLogin(int result)
{
    EndDialog(result);
    WakeModalLoop();
}

bool WakeModalLoop()
{
    for (int i = 0; i < kWakeTries; ++i) {
        if (PostThreadMessageW(GetCurrentThreadId(), WM_WAKE_MODAL_LOOP, 0, 0)) return true;
    }
    return false;
}
