// The test build of the client: the product's shell (globals, InitInstance, the frame,
// ExitInstance) with one difference, its login step. Everything it does beyond that is chosen by
// the environment, so one executable serves every start-up journey:
//
//   ORMA_TEST_LOGIN       "window" (default): the product's login window;
//                         "fake": logs in (as alice unless ORMA_TEST_ACCOUNT says) through the
//                         real session against the fake login server at
//                         127.0.0.1:ORMA_TEST_LOGIN_PORT, runs InitResourceManager with the
//                         reply's text and line 0 as the update check will, calls
//                         CreateMainFrame and answers 1;
//                         "noframe": answers 1 without making the frame.
//   ORMA_TEST_ACCOUNT     with "fake": the account and its password ("name:password").
//   ORMA_TEST_SESSION     "noinit": the session is made but not initialised (no own user).
//   ORMA_TEST_CLICKS      "title:id,title:id,...": in order, waits for the top-level window of
//                         that title and clicks its control `id` with real mouse events.
//   ORMA_TEST_REPORT      a file that gets "frame <hwnd>", "receiver <hwnd>", "notify <hwnd>"
//                         and "tray x y w h" once the frame is up.
//   ORMA_TEST_EXIT_REPORT a file that gets, once the application object's run has returned,
//                         "session gone" when no session object is left (and none is made when
//                         asked for), else "session kept".

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/tray.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"
#include "shell/app_entry.h"
#include "shell/entry_globals.h"
#include "shell/frame/main_frame.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- the clicker ------------------------------------------------------------------------------

struct Click {
    std::u16string title;
    int id = 0;
};

std::vector<Click> g_clicks;
std::size_t g_nextClick = 0;

std::vector<Click> ParseClicks(const std::string& text)
{
    std::vector<Click> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        const std::size_t colon = item.rfind(':');
        if (colon != std::string::npos)
            out.push_back({plat::Utf8ToUtf16(item.substr(0, colon)), std::atoi(item.c_str() + colon + 1)});
        at = end + 1;
    }
    return out;
}

// One look for the next window to click; a click is a press and a release on the control's
// widget, as a member's mouse would make them.
void ClickStep()
{
    if (g_nextClick >= g_clicks.size()) return;
    const Click& c = g_clicks[g_nextClick];
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle().toStdU16String() != c.title) continue;
        const HWND window = plat::ui::detail::HandleOfWidget(top);
        const HWND control = window ? GetDlgItem(window, c.id) : nullptr;
        QWidget* target = control ? plat::ui::WidgetForWindow(control) : nullptr;
        if (!target || !target->isVisible()) continue;
        ++g_nextClick;
        const QPoint centre = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
        return;
    }
}

void StartClicker()
{
    g_clicks = ParseClicks(Env("ORMA_TEST_CLICKS"));
    if (g_clicks.empty()) return;
    auto* timer = new QTimer(QApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { ClickStep(); });
    timer->start(50);
}

// ---- the fake login ---------------------------------------------------------------------------

// The receiver of the session's login events while the test build logs in.
class LoginReceiver : public CWnd {
public:
    BOOL Make()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"OrmaTestLoginReceiver";
        RegisterClassW(&wc);
        return CreateEx(0, u"OrmaTestLoginReceiver", u"", WS_POPUP, 0, 0, 1, 1, nullptr, 0);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NET_CONNECT_RESULT) {
            if (wParam == 0 && !sent && g_pClientApp && g_pClientApp->InputMsg()) {
                sent = true;
                g_pClientApp->InputMsg()->SendXmlLogin(0, account.c_str(), 0);
            } else if (wParam != 0) {
                failed = true;
            }
            FreeSessionRecord(message, wParam, lParam);
            return 0;
        }
        if (message == WM_LOGIN_REPLY) {
            acceptText = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
            accepted = true;
            FreeSessionRecord(message, wParam, lParam);
            return 0;
        }
        if (message == WM_LOGIN_FAILED) {
            failed = true;
            FreeSessionRecord(message, wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::u16string account = u"alice";
    bool sent = false;
    bool accepted = false;
    bool failed = false;
    std::u16string acceptText;
};

int FakeLogin()
{
    CClientApplication* session = CClientApplication::GetInstance();
    if (!session || !session->OwnUser() || !session->LoginConnection()) return 0;
    // What the login window's creation does first.
    LoadConfigDb();
    LoginReceiver receiver;
    if (!receiver.Make()) return 0;
    session->SetReceiverWindow(receiver.GetSafeHwnd());
    // "name:password"; alice's by default.
    const std::string account = Env("ORMA_TEST_ACCOUNT");
    const std::size_t colon = account.find(':');
    if (colon != std::string::npos) receiver.account = plat::Utf8ToUtf16(account.substr(0, colon));
    session->OwnUser()->password = colon != std::string::npos ? account.substr(colon + 1) : "secret";
    const int port = std::atoi(Env("ORMA_TEST_LOGIN_PORT").c_str());
    if (!session->LoginConnection()->Connect(static_cast<std::uint16_t>(port), htonl(INADDR_LOOPBACK))) return 0;
    plat::ui::PumpUntil([&] { return receiver.accepted || receiver.failed; }, 20000);
    session->SetReceiverWindow(nullptr);
    receiver.DestroyWindow();
    if (!receiver.accepted) return 0;
    if (!InitResourceManager(receiver.acceptText, 0)) return 0;
    // As the update check does once the manager is up: the colour file, then the manager.
    LoadSkinColorsFromIni(GetModuleDirectory() + u"\\skins\\color.ini");
    LoadSkinColorsFromResMrg();
    CreateMainFrame();
    return 1;
}

// ---- the room and the command channel ------------------------------------------------------------

// True once the report holds the tray icon's place (the tray host may embed the icon after the
// frame's first layout).
bool Report()
{
    const std::string path = Env("ORMA_TEST_REPORT");
    if (path.empty()) return true;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return true;
    bool trayWritten = false;
    auto* frame = theApp.m_pMainFrame;
    const HWND hwnd = frame ? frame->GetSafeHwnd() : nullptr;
    std::fprintf(f, "frame %p\n", static_cast<void*>(hwnd));
    std::fprintf(f, "receiver %p\n", static_cast<void*>(g_pClientApp ? g_pClientApp->GetReceiverWindow() : nullptr));
    std::fprintf(f, "notify %p\n", static_cast<void*>(Res_GetNotifyWindow()));
    if (hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        std::fprintf(f, "framerect %ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                     static_cast<long>(r.right), static_cast<long>(r.bottom));
        if (HWND lobby = GetDlgItem(hwnd, CWndLobby::kControlId)) {
            RECT c{};
            GetWindowRect(lobby, &c);
            RECT client{};
            GetClientRect(hwnd, &client);
            POINT origin{0, 0};
            ClientToScreen(hwnd, &origin);
            std::fprintf(f, "lobby %ld %ld %ld %ld client %ld %ld\n", static_cast<long>(c.left - origin.x),
                         static_cast<long>(c.top - origin.y), static_cast<long>(c.right - c.left),
                         static_cast<long>(c.bottom - c.top), static_cast<long>(client.right),
                         static_cast<long>(client.bottom));
        }
        RECT tray{};
        if (plat::ui::TrayIconGeometry(hwnd, kTrayIconId, &tray)) {
            std::fprintf(f, "tray %ld %ld %ld %ld\n", static_cast<long>(tray.left), static_cast<long>(tray.top),
                         static_cast<long>(tray.right - tray.left), static_cast<long>(tray.bottom - tray.top));
            trayWritten = true;
        }
    }
    std::fclose(f);
    return trayWritten;
}

// Writes the report again every 300 ms until the tray icon has its place, at most `tries` times.
void ReportUntilTray(int tries)
{
    if (Report() || tries <= 1) return;
    QTimer::singleShot(300, [tries] { ReportUntilTray(tries - 1); });
}

}  // namespace

class CTestOrmaApp : public COrmaApp {
public:
    BOOL InitInstance() override
    {
        StartClicker();
        const BOOL ok = COrmaApp::InitInstance();
        if (ok) {
            // The report once the frame has been through its first layout.
            QTimer::singleShot(300, [] { ReportUntilTray(100); });
        }
        return ok;
    }

protected:
    IApplication* StartSession() override
    {
        if (Env("ORMA_TEST_SESSION") == "noinit") return CClientApplication::GetInstance();
        return COrmaApp::StartSession();
    }
    int RunLogin() override
    {
        const std::string mode = Env("ORMA_TEST_LOGIN");
        if (mode == "fake") return FakeLogin();
        if (mode == "noframe") return 1;
        return COrmaApp::RunLogin();
    }
};

ORMA_ENTRY_GLOBALS(CTestOrmaApp);

int main(int argc, char** argv)
{
    const int code = RunOrmaApplication(argc, argv);
    const std::string exitReport = Env("ORMA_TEST_EXIT_REPORT");
    if (!exitReport.empty()) {
        if (FILE* f = std::fopen(exitReport.c_str(), "wb")) {
            const bool gone = !g_pClientApp && !CClientApplication::GetInstance();
            std::fprintf(f, "session %s\n", gone ? "gone" : "kept");
            std::fclose(f);
        }
    }
    return code;
}
