// The application object and the framework's entry.
#include "platform/ui/winapp.h"

#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
CWinApp* g_app = nullptr;  // the UI thread's; constant-initialised, so built before any object
}  // namespace

CWinApp::CWinApp(const char16_t* appName) : m_appName(appName ? appName : u"") { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_quitCode; }

int CWinApp::Run()
{
    m_quitCode = plat::ui::RunMessageLoop();
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const char16_t* key) { m_registryKey = key ? key : u""; }

CWinApp* AfxGetApp() { return g_app; }

void AfxEnableControlContainer() { }

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    plat::ui::InstallMessagePump();
    int code = 0;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd()) app->m_pMainWnd->DestroyWindow();
        code = app->ExitInstance();
    } else {
        code = app->Run();
    }
    // The widgets of the windows destroyed on the way out wait for a turn of the event loop
    // that will not come: they go now, while the QApplication and the web engine's profiles
    // still exist, so a web page is never left behind its profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

namespace plat::ui {

void OnWindowObjectGone(CWnd* wnd)
{
    CWinApp* app = AfxGetApp();
    if (app && wnd && app->m_pMainWnd == wnd) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

}  // namespace plat::ui
