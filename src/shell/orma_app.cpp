// Start-up, the main frame's creation and shut-down.
#include "shell/orma_app.h"

#include "app/config_values.h"
#include "app/crash_filter.h"
#include "app/crash_report.h"
#include "app/hardware_id.h"
#include "app/local_database.h"
#include "foundation/util/net_utils.h"
#include "lobby/wnd_minor.h"
#include "platform/base/sockerr.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"
#include "session/user_manager.h"
#include "shell/frame/main_frame.h"
#include "shell/startup_trace.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/web/html_ctrl_creator.h"

#include <clocale>
#include <string>

namespace {

constexpr char kInit[] = "InitInstance";
constexpr char kExit[] = "ExitInstance";

// The session's login connection is closed on every way out of the login side.
void CloseLoginConnection()
{
    if (g_pClientApp) g_pClientApp->CloseLoginConnection();
}

// The own-user record of a session, through its user manager; null when it has none.
CUserObject* OwnUserOf(IApplication* session)
{
    auto* users = session ? dynamic_cast<CClientUserManager*>(session->GetUserManager()) : nullptr;
    return users ? users->OwnUser() : nullptr;
}

}  // namespace

COrmaApp::COrmaApp() { m_wndLogin.SetAcceptedStep(&CreateMainFrame); }

COrmaApp::~COrmaApp() = default;

IApplication* COrmaApp::StartSession()
{
    CClientApplication* session = CClientApplication::GetInstance();
    if (!session) return nullptr;
    session->Init();
    return session;
}

int COrmaApp::RunLogin() { return m_wndLogin.DoModal(); }

BOOL COrmaApp::InitInstance()
{
    TraceStartupStep(kInit, 1);
    SetRegistryKey(u"Local AppWizard-Generated Applications");

    TraceStartupStep(kInit, 2);
    if (SkinKit::SetSkinPath() != 0) {
        plat::ui::AfxMessageBox(u"Failed to set the ui path or the ui path isn't exist!");
        return FALSE;
    }

    TraceStartupStep(kInit, 3);
    AfxEnableControlContainer();
    // The skins' HTML controls (the login logo, the check and wait pages) are made from here on.
    SkinKit::InstallHtmlCtrlCreator();

    TraceStartupStep(kInit, 4);
    WSAStartup(MAKEWORD(2, 2), nullptr);

    TraceStartupStep(kInit, 5);
    (void)GetCrashReportInfo();

    TraceStartupStep(kInit, 6);
    RetireSetupInfo();
    MoveUpdatedFiles();

    TraceStartupStep(kInit, 7);
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    InstallCrashFilter();
    LockCrashFilter();

    TraceStartupStep(kInit, 8);
    InitClientSettings();

    TraceStartupStep(kInit, 9);
    IApplication* session = StartSession();
    if (!session) return FALSE;
    if (!OwnUserOf(session)) return FALSE;

    TraceStartupStep(kInit, 10);
    ConvertUserSettingToUnicode();

    TraceStartupStep(kInit, 11);
    if (ShouldShowMinorNotice()) {
        CWndMinor notice;
        if (notice.DoModal() == 0) {
            CloseLoginConnection();
            notice.DestroyWindow();
            return FALSE;
        }
        notice.DestroyWindow();
    }

    TraceStartupStep(kInit, 12);
    const std::u16string database = GetModuleDirectory() + u"\\omlocal.db";
    CLocalDatabase::GetInstance()->Open(database.c_str());

    TraceStartupStep(kInit, 13);
    std::setlocale(LC_ALL, "");
    // Numbers are written and read with a '.' whatever the member's language: a locale with a
    // decimal comma would break every number text the program makes or parses.
    std::setlocale(LC_NUMERIC, "C");

    TraceStartupStep(kInit, 14);
    if (RunLogin() == 0) {
        CloseLoginConnection();
        return FALSE;
    }

    TraceStartupStep(kInit, 15);
    Res_SetNotifyWindow(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);

    TraceStartupStep(kInit, 16);
    if (!m_bFrameCreated) return FALSE;

    TraceStartupStep(kInit, 17);
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();

    TraceStartupStep(kInit, 18);
    if (g_pClientApp) g_pClientApp->SetReceiverWindow(m_pMainWnd->GetSafeHwnd());

    TraceStartupStep(kInit, 19);
    return TRUE;
}

int COrmaApp::ExitInstance()
{
    TraceStartupStep(kExit, 1);
    if (m_pMainFrame) {
        if (m_pMainFrame->GetSafeHwnd()) m_pMainFrame->DestroyWindow();
        if (m_pMainWnd == m_pMainFrame) m_pMainWnd = nullptr;
        delete m_pMainFrame;
        m_pMainFrame = nullptr;
    }

    TraceStartupStep(kExit, 2);
    DeleteTempFiles();

    TraceStartupStep(kExit, 3);
    SkinKit::ReleaseSkin();

    TraceStartupStep(kExit, 4);
    CLocalDatabase::GetInstance()->Close();
    CLocalDatabase::DeleteInstance();

    TraceStartupStep(kExit, 5);
    Res_UnInitializeResMrg();

    // The session's worker threads deliver into the session's objects: they are stopped (with
    // the image transfer and its work folders) before anything of the session goes.
    TraceStartupStep(kExit, 6);
    if (g_pClientApp) g_pClientApp->Shutdown();

    // Then the session object itself; none is made again after this.
    TraceStartupStep(kExit, 7);
    CClientApplication::DeleteInstance();

    TraceStartupStep(kExit, 8);
    WSACleanup();

    TraceStartupStep(kExit, 9);
    return CWinApp::ExitInstance();
}

void COrmaApp::InitClientSettings()
{
    ::InitClientSettings();
    ReadAdapterMac();
}

void CreateMainFrame()
{
    CClientApplication* session = CClientApplication::GetInstance();
    if (session) session->CloseLoginConnection();
    auto* frame = new CMainFrame;
    theApp.m_pMainFrame = frame;
    theApp.m_pMainWnd = frame;
    theApp.m_bFrameCreated = frame->Create(128, 0x860B0000, nullptr);
}
